// Writes pictures of typical scenes of the station as PNG files, without a
// display: the main window, a room in edit mode with the grid and three
// labels (one selected), the same room in control mode and the new-room dialog.

#include "app/MainForm.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void placeLabel(TCRForm &room, int left, int top, double value, const QString &header)
{
    auto label = std::make_unique<TIndicatorLabel>();
    label->setLeft(left);
    label->setTop(top);
    label->setPrecision(2);
    label->setSymbolsAmount(6);
    label->WriteCurrent(value);
    if (!header.isEmpty())
        label->setHeader(header);
    room.InsertIndicator(std::move(label));
}

bool save(QWidget &window, const QDir &dir, const QString &name)
{
    QApplication::processEvents();
    const QString path = dir.filePath(name);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "tarvel-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvel-screenshots DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tarvel-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    TScopedScriptedDialogs dialogs;

    TMainForm main;
    main.show();
    TCRForm *room = main.CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->resize(420, 260);
    room->show();
    room->FormGridClick();
    placeLabel(*room, 20, 20, 12.5, QString());
    placeLabel(*room, 20, 70, -3.14159, QStringLiteral("Давление"));
    placeLabel(*room, 200, 40, 1000, QString());
    room->SelectedIndex = 1;
    room->FormPaint();

    bool ok = save(main, dir, QStringLiteral("main-window.png"));
    ok = save(*room, dir, QStringLiteral("room-edit.png")) && ok;
    room->Control1Click();
    ok = save(*room, dir, QStringLiteral("room-control.png")) && ok;
    TCreateCRDlg dialog(&main);
    dialog.NameEdit->setText(QStringLiteral("Панель 2"));
    dialog.show();
    ok = save(dialog, dir, QStringLiteral("new-room-dialog.png")) && ok;
    main.ProjectFileName.clear();
    return ok ? 0 : 1;
}
