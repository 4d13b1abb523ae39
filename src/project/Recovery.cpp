// Recovery copies: what a station ended by a signal keeps of a project that
// differs from its file, and the question that offers it at the next open.
#include "Project.h"

#include "toolkit/Dialogs.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>

namespace {

const QString RecoverySuffix = QStringLiteral(".recovery");
const QString RecoveryQuestion = QStringLiteral(
    "Найдена аварийная копия проекта! Открыть её вместо сохранённого файла? Нет - копия будет удалена. ");

bool IsSavedFile(const QString &fileName)
{
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

// A file that cannot be read holds nothing of the project.
QByteArray FileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString FreeRecoveryName(const QString &home)
{
    QString name = home + QStringLiteral("Recovery_0.cp");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = home + QStringLiteral("Recovery_%1.cp").arg(n);
    return name;
}

} // namespace

QString TProject::RecoveryFileName(const QString &projectFile)
{
    return projectFile + RecoverySuffix;
}

QByteArray TProject::projectBytes()
{
    switchRoomsToControl();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    SaveProject(buffer);
    return buffer.data();
}

// Nothing marks a project as changed, so what the file would receive is
// set beside what it holds.
TSaveOutcome TProject::SaveRecoveryCopy(QString &copy)
{
    copy.clear();
    const QByteArray bytes = projectBytes();
    if (IsSavedFile(ProjectFileName)) {
        if (bytes == FileBytes(ProjectFileName))
            return {};
        copy = RecoveryFileName(ProjectFileName);
    } else {
        // Never saved: worth keeping once something was made in it.
        if (Rooms.isEmpty() && m_inputs->rowCount() == 0 && m_outputs->rowCount() == 0)
            return {};
        copy = FreeRecoveryName(ProgramDir);
    }
    return SaveSafely(copy, [&bytes](QIODevice &file) {
        if (file.write(bytes) != bytes.size())
            throw EStreamError(file.errorString());
    });
}

bool TProject::OpenOfferingRecovery(const QString &fileName)
{
    const QString copy = RecoveryFileName(fileName);
    if (!QFileInfo(copy).isFile())
        return OpenPrjFile(fileName);
    const TModalResult answer =
        TDialogs::instance().MessageDlg(RecoveryQuestion + copy, TMsgDlgType::mtConfirmation, {mbYes, mbNo});
    if (answer == TModalResult::mrYes)
        return readProjectFile(copy, fileName);
    // Only a plain No gives the copy up; a question closed otherwise keeps it.
    if (answer == TModalResult::mrNo)
        QFile::remove(copy);
    return OpenPrjFile(fileName);
}
