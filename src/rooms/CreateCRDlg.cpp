/*
 * Builds a fixed-size prompt with a text field, OK and Cancel, and centres it on the primary
 * screen. The dialog only reports accept or reject: OK takes any text, an empty one included, and
 * the name stays in NameEdit for the caller to read.
 */
#include "CreateCRDlg.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TCreateCRDlg::TCreateCRDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Новая панель"));
    setFixedSize(212, 80);

    auto *prompt = new QLabel(QStringLiteral("Введите название панели:"), this);
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);
    prompt->setGeometry(4, 4, 205, 16);

    NameEdit = new QLineEdit(this);
    NameEdit->setGeometry(4, 22, 205, 22);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(36, 50, 70, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(112, 50, 70, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // primaryScreen() is null when there is no screen; the dialog then keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
