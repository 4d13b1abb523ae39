// Writes pictures of typical scenes of the station as PNG files, without a
// display: the main window, a room in edit mode with the grid and three
// labels (one selected), the same room in control mode, a room with every
// instrument of the tool bars in control mode, the new-room dialog, every
// page the properties dialog shows for each kind of instrument, the exchange
// files dialog with its inputs and its outputs, the TCP/IP client's settings
// dialog and variable chooser, the About box as it opens and in the middle of
// its animation, and a help page.

#include "app/AboutBox.h"
#include "app/MainForm.h"
#include "channels/GetServerVar.h"
#include "channels/SettingFilesForm.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorLed.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/SoundAlarm.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/IndicatorEditForm.h"
#include "rooms/InstrumentKinds.h"
#include "rooms/LinesEditForm.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"

#include <QApplication>
#include <QTreeWidget>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

namespace {

// Sets the label up completely while this function still owns it, then hands it to the room.
// Nothing is returned, so a caller reaches a label later only through the room, as main does with
// SelectInstrument.
void placeLabel(TCRForm &room, int left, int top, double value, const QString &header)
{
    auto label = std::make_unique<TIndicatorLabel>();
    label->setLeft(left);
    label->setTop(top);
    label->setPrecision(2);
    label->setSymbolsAmount(6);
    label->WriteCurrent(value);
    // An empty header leaves the label with the header it was constructed with.
    if (!header.isEmpty())
        label->setHeader(header);
    room.InsertIndicator(std::move(label));
}

// Positions an instrument, gives the room ownership and returns a plain pointer of the concrete
// type, so callers can go on setting it up. The pointer is not for deleting and is good only while
// the room keeps the instrument.
template <typename T>
T *place(TCRForm &room, int left, int top, std::unique_ptr<T> instrument)
{
    // Read before the move below, which leaves `instrument` empty.
    T *raw = instrument.get();
    instrument->setLeft(left);
    instrument->setTop(top);
    room.InsertIndicator(std::move(instrument));
    return raw;
}

// Takes the bar and gives it back, so that a call can stand inside place(). The scale, the limits
// of 20 and 80 and any change of style are therefore done before place() sets the position.
std::unique_ptr<TIndicatorBar> scaledBar(std::unique_ptr<TIndicatorBar> bar, TBaseIndicator::TIndicatorStyle style,
                                         TBaseIndicator::TAxisPosition side)
{
    // A change of style turns the instrument round, so it is written only when the bar does not
    // already have the style asked for.
    if (style != bar->Style())
        bar->WriteStyle(style);
    bar->setMax(100);
    bar->setGraduations(5);
    bar->setMinorGraduations(2);
    bar->setUpLimit(80);
    bar->setLowLimit(20);
    bar->setAxisPosition(side);
    return bar;
}

// Every instrument of the first tool bars, horizontal and vertical, with
// scales and limit zones, on a room in control mode.
void placeInstruments(TCRForm &room)
{
    using B = TBaseIndicator;
    // Of the three bar values, 55 and 35 lie between the limits of 20 and 80, while 90 lies above
    // the upper one.
    place(room, 10, 10, scaledBar(std::make_unique<TIndicatorBar>(), B::isHorizontal, B::apBottomRight))->WriteCurrent(55);
    place(room, 10, 75, scaledBar(std::make_unique<TIndicatorBar>(), B::isHorizontal, B::apTopLeft))->WriteCurrent(90);
    place(room, 230, 10, scaledBar(std::make_unique<TIndicatorBar>(), B::isVertical, B::apBottomRight))->WriteCurrent(35);
    auto *horizontal = place(room, 10, 140, std::make_unique<TIndicatorTrackBar>());
    horizontal->setMax(100);
    horizontal->setGraduations(4);
    horizontal->setIncrement(5);
    horizontal->WriteCurrent(40);
    auto *vertical = place(room, 300, 10, std::make_unique<TIndicatorTrackBar>());
    vertical->WriteStyle(B::isVertical);
    vertical->setMax(10);
    vertical->setGraduations(5);
    vertical->setIncrement(1);
    vertical->WriteCurrent(7);
    // The lamps and the keys come in pairs, one given 1 and one given 0, so that both states are
    // in the picture.
    place(room, 10, 215, std::make_unique<TIndicatorLed>())->WriteCurrent(1);
    place(room, 50, 215, std::make_unique<TIndicatorLed>())->WriteCurrent(0);
    place(room, 90, 210, std::make_unique<TControlKey>())->WriteCurrent(1);
    place(room, 140, 210, std::make_unique<TControlKey>())->WriteCurrent(0);
    place(room, 190, 215, std::make_unique<TIndicatorEdit>())->WriteCurrent(2.5);
    place(room, 345, 215, std::make_unique<TSoundAlarm>());
}

// Pictures one window into `dir`. A written path goes to stdout; a failure goes to stderr and
// comes back as false, leaving the caller to carry on with the next scene.
bool save(QWidget &window, const QDir &dir, const QString &name)
{
    // Lets pending show, resize and layout events take effect before the window is grabbed.
    QApplication::processEvents();
    const QString path = dir.filePath(name);
    // The suffix of the name picks the image format, so every name passed in ends in .png.
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "tarvel-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The properties dialog on an instrument of each kind, one picture per page shown.
bool savePropertyPages(QWidget &owner, const QDir &dir)
{
    bool ok = true;
    // The same numbers as the Kind enum of make-demo.cpp, from Label = 1 to Recorder = 11. A
    // number that yields no instrument is passed over.
    for (int kind = 1; kind <= 11; ++kind) {
        std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(kind);
        if (!instrument)
            continue;
        // Declared after the instrument and so destroyed before it: the pointer loaded below stays
        // valid for as long as the dialog lives.
        TIndicatorEditForm dialog(&owner);
        dialog.LoadIndicator(instrument.get());
        dialog.show();
        const QString className = QString::fromLatin1(instrument->metaObject()->className());
        for (int page = 0; page < TIndicatorEditForm::PageCount; ++page) {
            if (!dialog.PageShown(page))
                continue;
            // The file name carries the page's index, not a running count, so hidden pages leave
            // gaps: with pages 0 and 2 shown, the files end in -0 and -2.
            dialog.setCurrentPage(page);
            // save() stands left of && so that it still runs after an earlier failure; the other
            // way round, the first failure would suppress all later pictures. The same holds for
            // each `&& ok` in main.
            ok = save(dialog, dir, QStringLiteral("properties-%1-%2.png").arg(className).arg(page)) && ok;
        }
    }
    return ok;
}

// The recorder's lines dialog with its own line and two extra lines, the second selected.
bool saveLinesDialog(QWidget &owner, const QDir &dir)
{
    TLinesEditForm lines(&owner);
    lines.LineNames = {QStringLiteral("Температура"), QStringLiteral("Синус"), QStringLiteral("Шум")};
    lines.BackColor = clWhite;
    lines.GridColorValue = clSilver;
    lines.Template.Color = quint32(clRed);
    lines.Template.Width = 2;
    // Entry 0 is the recorder's own line; the two appended after it take the rows that follow.
    lines.PutEntry(0, lines.Template);
    TLineRecord extra;
    extra.Color = quint32(clGreen);
    lines.AppendEntry(extra);
    // The record is used again with a new colour and width; the first extra line went in with the
    // default width.
    extra.Color = quint32(clPurple);
    extra.Width = 3;
    lines.AppendEntry(extra);
    lines.show();
    // Rows count from 0, so this is the first extra line.
    lines.LinesListView->setCurrentItem(lines.LinesListView->topLevelItem(1));
    return save(lines, dir, QStringLiteral("lines-dialog.png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Takes the options Qt knows, such as -platform, out of argc and argv, so the count checked
    // next covers only the program's own arguments.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvel-screenshots DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Makes the folder with any missing parents, and succeeds when it already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tarvel-screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    // Declared ahead of the main window, so it is there before any form is built and goes only
    // after they are all destroyed.
    TScopedScriptedDialogs dialogs;

    TMainForm main;
    main.show();
    TCRForm *room = main.Project().CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->resize(420, 260);
    room->show();
    room->FormGridClick();
    placeLabel(*room, 20, 20, 12.5, QString());
    placeLabel(*room, 20, 70, -3.14159, QStringLiteral("Давление"));
    placeLabel(*room, 200, 40, 1000, QString());
    // Instruments count from 0 in the order they were inserted, so this is the label with a
    // header.
    room->SelectInstrument(1);
    room->FormPaint();

    bool ok = save(main, dir, QStringLiteral("main-window.png"));
    ok = save(*room, dir, QStringLiteral("room-edit.png")) && ok;
    // The edit picture has to be taken before this switch, since both pictures show the same room.
    room->setControlMode(true);
    ok = save(*room, dir, QStringLiteral("room-control.png")) && ok;
    TCRForm *instruments = main.Project().CreateNewControlRoom(QStringLiteral("Приборы"));
    instruments->resize(430, 330);
    instruments->show();
    placeInstruments(*instruments);
    instruments->setControlMode(true);
    ok = save(*instruments, dir, QStringLiteral("instruments-control.png")) && ok;

    TCreateCRDlg dialog(&main);
    dialog.NameEdit->setText(QStringLiteral("Панель 2"));
    dialog.show();
    ok = save(dialog, dir, QStringLiteral("new-room-dialog.png")) && ok;
    dialog.hide();

    ok = savePropertyPages(main, dir) && ok;
    ok = saveLinesDialog(main, dir) && ok;

    // The client with an input read from a file, one fed by the server and
    // the server's variables in the chooser.
    TProject &project = main.Project();
    project.AddInput(QStringLiteral("Давление"));
    project.AddInput(QStringLiteral("Уровень"));
    project.Exchange().setInFiles({{QStringLiteral("/tmp/in.dat"), {0}}});
    TTCPChannel &channel = main.Channel();
    for (const char *name : {"Pressure", "Valve", "Pump"})
        channel.ServerVariables.append(TVariableRecord::ForOutput(QString::fromLatin1(name)));
    // Follows the filling of ServerVariables, which is done by hand here, so the scene needs no
    // connection to a server.
    channel.Subscribe({0, 1});
    channel.Client.Address = TTCPChannel::DefaultAddress();
    // The chooser belongs to the main window's object tree; it is borrowed here and must not be
    // deleted.
    TGetServerVar &chooser = *main.findChild<TGetServerVar *>();
    TTCPSettingForm settings(channel, project, chooser, &main);
    settings.show();
    settings.VarListView->setCurrentItem(settings.VarListView->topLevelItem(1));
    ok = save(settings, dir, QStringLiteral("tcp-settings.png")) && ok;
    chooser.Prepare(QStringLiteral("Переменные сервера"), QStringLiteral("Получаемые переменные"),
                    {{QStringLiteral("Pressure"), {QStringLiteral("bar")}, 2},
                     {QStringLiteral("Valve"), {QStringLiteral("open")}, 3},
                     {QStringLiteral("Pump"), {QStringLiteral("auto")}, 4}});
    chooser.Preselect({2, 0});
    chooser.show();
    ok = save(chooser, dir, QStringLiteral("server-variables.png")) && ok;

    TAboutBox about(&main);
    about.show();
    ok = save(about, dir, QStringLiteral("about-box.png")) && ok;
    // The version at its full size, the comments shrinking past the middle.
    for (int tick = 0; tick < 28; ++tick)
        about.Timer1Timer();
    // The handler was called directly 28 times, which moves the animation on without waiting for
    // the timer.
    ok = save(about, dir, QStringLiteral("about-box-animated.png")) && ok;
    about.hide();

    ok = save(*THelpViewer::Show(QStringLiteral("portlink"), &main), dir, QStringLiteral("help-portlink.png")) && ok;

    TSettingFilesForm files(&main);
    // Starts from the dialog's own settings and replaces just the two file lists, so the other
    // settings keep their values.
    TExchange::TSettings shown = files.Edited();
    shown.InFiles = {{QStringLiteral("/home/operator/dat/000.dat"), {0, 1}},
                     {QStringLiteral("/home/operator/dat/pressure.dat"), {}}};
    // The list holds number 0 twice, so the outputs picture has a repeated variable; the second
    // input file above has an empty list.
    shown.OutFiles = {{QStringLiteral("/home/operator/dat/000.dat"), {0, 1, 0}}};
    files.Load(shown, {QStringLiteral("Input"), QStringLiteral("Input1"), QStringLiteral("Давление")},
               {QStringLiteral("Output"), QStringLiteral("Output1")}, QString());
    files.show();
    // Found by object name, so the string must match the name the dialog gives its list.
    auto *variables = files.findChild<QTreeWidget *>(QStringLiteral("VariableListView"));
    variables->setCurrentItem(variables->topLevelItem(1));
    ok = save(files, dir, QStringLiteral("exchange-files-inputs.png")) && ok;
    // Turns the same dialog from its inputs to its outputs, so the inputs picture has to come
    // first.
    files.OutputToolButtonClick();
    ok = save(files, dir, QStringLiteral("exchange-files-outputs.png")) && ok;
    main.Project().setProjectFileName(QString());
    // One failed picture is enough for exit code 1, though the rest have still been tried; wrong
    // usage gives 2.
    return ok ? 0 : 1;
}
