// Placeholder until the project file is written.
#include "app/MainForm.h"
#include "toolkit/Dialogs.h"

#include <QDir>
#include <QFile>

void TMainForm::NewProjectClick() {}
void TMainForm::OpenProject1Click() {}
void TMainForm::SaveProject1Click() {}
void TMainForm::SaveAsClick() {}
bool TMainForm::SaveProjectTo(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TDialogs::instance().ShowError(QStringLiteral("Cannot create file \"%1\". %2")
                                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return false;
    }
    return true;
}
