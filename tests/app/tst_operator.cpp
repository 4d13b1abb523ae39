#include "FindControl.h"
#include "StationTest.h"
#include "instruments/BaseIndicator.h"
#include "instruments/Edit.h"
#include "instruments/ControlKey.h"
#include "instruments/ControlWatch.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/TimerSpeedButton.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/IndicatorEditForm.h"
#include "rooms/InstrumentKinds.h"
#include "rooms/LinesEditForm.h"
#include "rooms/Resizer.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Cursors.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtEndian>

#include <cerrno>

// The station as an operator meets it: the main window on the screen, rooms
// made and filled with the mouse, the exchange started with its button, and
// every click, drag and key sent to the widget under the pointer. What is
// checked is what the operator and the simulation program see: the exchange
// file's bytes, the room's pixels, the windows that exist.
class TestOperator : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyClicksReachTheOutputFile();
    void trackBarDraggedAndStepped();
    void dialControlDraggedAndStepped();
    void dialControlDragsLeaveNoTrace();
    void numericEditTypedInto();
    void displayInstrumentsShowTheInputOnTheScreen();
    void barScaleSetInThePropertiesDialog();
    void propertiesDialogCentredOnTheScreen();
    void recorderDrawsTheInputFileOnTheScreen();
    void reopenedRoomSelectsWhatIsClicked();
    void recorderLineChosenOnItsSample();
    void pasteAtThePointerLeavesNothingBehind_data();
    void pasteAtThePointerLeavesNothingBehind();
    void controlModeMovesNothing_data();
    void controlModeMovesNothing();
    void exitWithRoomsOpenLeavesNoWindow();
    void exitWhileRunningStopsTheExchange();
    void startThatCannotOpenAFileSaysWhich_data();
    void startThatCannotOpenAFileSaysWhich();
    void statusTextOfTheVariableUnderThePointerFits_data();
    void statusTextOfTheVariableUnderThePointerFits();
    void fileDialogsStartInTheProjectsFolder_data();
    void fileDialogsStartInTheProjectsFolder();
    void realFileDialogStartsInTheProjectsFolder();

private:
    TBaseIndicator *place(TCRForm *room, int tag, QPoint at);
    void startWithTheRunButton();
    void tick();
    double outputValue(int index) const;
    // The widget a pointer at `pos` of the room's client area hits, and the
    // point in that widget's own coordinates.
    static std::pair<QWidget *, QPoint> hit(TCRForm *room, QPoint pos);
    static void click(TCRForm *room, QPoint pos);
    static void drag(TCRForm *room, QPoint from, QPoint to);
    static QPoint centreOf(const TBaseIndicator *instrument);
    // Opens the room's main menu `menu` and clicks its item `item`.
    static void chooseFromMenu(TCRForm *room, int menu, int item);
    // "&Своиства" from the room's main menu, the dialog closed with its Cancel
    // button: the captions of the pages it showed.
    QStringList propertiesCancelled(TCRForm *room);
    // A right click at `pos` of the room and item `item` of its pop-up menu.
    static void chooseFromPopup(TCRForm *room, QPoint pos, int item);
    // Opens the room's menu with a click on its menu bar and clicks the item of that caption.
    static void chooseFromRoomMenu(TCRForm *room, const QString &menuCaption, const QString &itemCaption);
    // Opens the instrument's properties from its pop-up menu, clicks the
    // page's tab and then `button` of the dialog; the dialog is cancelled.
    void clickInProperties(TCRForm *room, TBaseIndicator *instrument, int page,
                           const char *button);
    // Saves the project under prj/ of the test's folder, as "save as" does.
    QString saveProjectInItsFolder();
    // Asks for the room's panel file, or for an instrument's picture or
    // sound, as the row `dialog` says.
    void askForAFile(TCRForm *room, const QString &dialog);
    QString outputFile() const { return m_project->ProgramDir + QStringLiteral("000.dat"); }
};

void TestOperator::init()
{
    startStation();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // The new-room dialog is answered with its proposed name.
    m_dialogs->ExecHandler = [](QDialog &) { return int(QDialog::Accepted); };
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton11"), Qt::LeftButton);
}

void TestOperator::cleanup()
{
    Screen::setCursor(crDefault);
    stopStation();
}

// Arms the tool button of the kind and clicks the room's background.
TBaseIndicator *TestOperator::place(TCRForm *room, int tag, QPoint at)
{
    QToolButton *button = m_main->ToolButton(tag);
    if (!button)
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    const int before = room->InstrumentCount();
    QTest::mouseMove(room->Client(), at);
    click(room, at);
    return room->InstrumentCount() == before + 1 ? room->Instrument(before) : nullptr;
}

void TestOperator::startWithTheRunButton()
{
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());
}

// One exchange tick and one display tick, as the timers give them.
void TestOperator::tick()
{
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();
}

double TestOperator::outputValue(int index) const
{
    QFile file(outputFile());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 4 + 8 * (index + 1))
        return -1;
    return qFromLittleEndian<double>(bytes.constData() + 4 + 8 * index);
}

std::pair<QWidget *, QPoint> TestOperator::hit(TCRForm *room, QPoint pos)
{
    QWidget *client = room->Client();
    QWidget *target = client->childAt(pos);
    if (!target)
        target = client;
    return {target, target->mapFrom(client, pos)};
}

void TestOperator::click(TCRForm *room, QPoint pos)
{
    const auto [target, local] = hit(room, pos);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
}

// Press, move in steps with the button held, release: all to the widget the
// press hit, as the pointer's grab delivers them.
void TestOperator::drag(TCRForm *room, QPoint from, QPoint to)
{
    const auto [target, local] = hit(room, from);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 4; ++i) {
        // QTest's own move carries no held button to a widget: this one does.
        const QPoint at = local + step * i;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local + step * 4);
}

QPoint TestOperator::centreOf(const TBaseIndicator *instrument)
{
    return instrument->geometry().center();
}

void TestOperator::chooseFromMenu(TCRForm *room, int menu, int item)
{
    QMenuBar *bar = room->menuBar();
    QAction *title = bar->actions().value(menu);
    QVERIFY(title && title->menu());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
    QMenu *opened = title->menu();
    QTRY_VERIFY(opened->isVisible());
    QAction *chosen = opened->actions().value(item);
    QVERIFY(chosen);
    QTest::mouseClick(opened, Qt::LeftButton, Qt::NoModifier, opened->actionGeometry(chosen).center());
    QTRY_VERIFY(!opened->isVisible());
}

void TestOperator::chooseFromPopup(TCRForm *room, QPoint pos, int item)
{
    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, pos);
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QAction *chosen = menu->actions().value(item);
    QVERIFY(chosen && chosen->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
    QTRY_VERIFY(!menu->isVisible());
}

QStringList TestOperator::propertiesCancelled(TCRForm *room)
{
    QStringList pages;
    m_dialogs->ExecHandler = [&pages](QDialog &shown) {
        auto *dialog = qobject_cast<TIndicatorEditForm *>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        const QTabWidget *pageControl = FindControl<QTabWidget>(*dialog, "PageControl");
        for (int i = 0; i < pageControl->count(); ++i)
            pages << pageControl->tabText(i);
        QTimer::singleShot(0, dialog, [dialog] {
            QTest::mouseClick(FindControl<QPushButton>(*dialog, "CancelBtn"), Qt::LeftButton);
            // Whatever went wrong, the modal run ends.
            if (dialog->isVisible())
                dialog->reject();
        });
        return dialog->exec();
    };
    chooseFromMenu(room, 1, 4);
    return pages;
}

void TestOperator::keyClicksReachTheOutputFile()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *key = qobject_cast<TControlKey *>(place(room, 3, {40, 40}));
    QVERIFY(key);
    startWithTheRunButton();
    QCOMPARE(outputValue(0), 0.0);

    click(room, centreOf(key));
    tick();
    QCOMPARE(outputValue(0), 1.0);
    click(room, centreOf(key));
    tick();
    QCOMPARE(outputValue(0), 0.0);
}

void TestOperator::trackBarDraggedAndStepped()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *bar = qobject_cast<TIndicatorTrackBar *>(place(room, 5, {30, 30}));
    QVERIFY(bar);
    bar->setIncrement(0.1);
    startWithTheRunButton();
    QCOMPARE(outputValue(0), bar->Current());

    // The thumb dragged to the end of the track that gives Max.
    const TRect track = bar->BarRect();
    const QPoint end = bar->Style() == TBaseIndicator::isHorizontal ? QPoint(track.Right, track.Top + track.height() / 2)
                                                    : QPoint(track.Left + track.width() / 2, track.Top);
    // The thumb stands at Min, the track's first pixel.
    const QPoint thumb = bar->Style() == TBaseIndicator::isHorizontal
                             ? QPoint(track.Left, track.Top + track.height() / 2)
                             : QPoint(track.Left + track.width() / 2, track.Bottom - 1);
    drag(room, bar->mapTo(room->Client(), thumb), bar->mapTo(room->Client(), end));
    tick();
    QCOMPARE(bar->Current(), bar->Max());
    QCOMPARE(outputValue(0), bar->Max());

    // The lower step button held: one step at the press, one at each repeat.
    TTimerSpeedButton *down = bar->StepDownButton();
    QVERIFY(down && down->isVisible());
    const QPoint centre = down->rect().center();
    QTest::mousePress(down, Qt::LeftButton, Qt::NoModifier, centre);
    down->RepeatTimerExpired();
    down->RepeatTimerExpired();
    QTest::mouseRelease(down, Qt::LeftButton, Qt::NoModifier, centre);
    tick();
    QCOMPARE(outputValue(0), bar->Current());
    QVERIFY(bar->Current() < bar->Max());
}

void TestOperator::dialControlDraggedAndStepped()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *knob = qobject_cast<TControlWatch *>(place(room, 9, {30, 30}));
    QVERIFY(knob);
    knob->setIncrement(0.1);
    startWithTheRunButton();
    QCOMPARE(outputValue(0), knob->Current());

    // The pointer taken from the centre to the left: a quarter of the way
    // round from the Min end.
    const QPoint centre(knob->CenterX(), knob->CenterY());
    drag(room, knob->mapTo(room->Client(), centre), knob->mapTo(room->Client(), centre + QPoint(-40, 0)));
    tick();
    QCOMPARE(outputValue(0), 5.0 / 22);
    QCOMPARE(knob->Current(), 5.0 / 22);

    // The increment button held: one step at each repeat and one at the release.
    TTimerSpeedButton *up = knob->IncButton();
    QVERIFY(up && up->isVisible());
    const QPoint middle = up->rect().center();
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, middle);
    up->RepeatTimerExpired();
    up->RepeatTimerExpired();
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, middle);
    tick();
    QVERIFY(std::abs(knob->Current() - (5.0 / 22 + 0.3)) < 1e-12);
    QCOMPARE(outputValue(0), knob->Current());
}

void TestOperator::numericEditTypedInto()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *edit = qobject_cast<TIndicatorEdit *>(place(room, 6, {20, 20}));
    QVERIFY(edit);
    startWithTheRunButton();

    TEdit *box = edit->Edit();
    QVERIFY(box);
    click(room, box->mapTo(room->Client(), box->rect().center()));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QStringLiteral("2.5"));
    QTest::keyClick(box, Qt::Key_Return);
    tick();
    QCOMPARE(edit->Current(), 2.5);
    QCOMPARE(outputValue(0), 2.5);
}

// What the screen shows of the room's client area: the window's pixels as
// Qt last put them there, not a fresh rendering.
static QImage onScreen(TCRForm *room, const QRect &area)
{
    const QPoint at = room->Client()->mapTo(room, area.topLeft());
    return room->screen()->grabWindow(room->winId(), at.x(), at.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void TestOperator::displayInstrumentsShowTheInputOnTheScreen()
{
    // A track bar sets output 0, which comes back as input 0 of the bar
    // beside it; a label laid over the bar's end stays on top of it.
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *slider = qobject_cast<TIndicatorTrackBar *>(place(room, 5, {20, 20}));
    QVERIFY(slider);
    TBaseIndicator *bar = place(room, 2, {20, 150});
    QVERIFY(bar);
    TBaseIndicator *label = place(room, 1, {bar->x() + bar->width() / 2, bar->y() + 10});
    QVERIFY(label && label->geometry().intersects(bar->geometry()));
    startWithTheRunButton();
    QTRY_COMPARE(onScreen(room, bar->geometry()).pixel(5, 5), bar->Image().pixel(5, 5));
    const QImage before = onScreen(room, bar->geometry());

    const TRect track = slider->BarRect();
    const QPoint thumb = slider->Style() == TBaseIndicator::isHorizontal
                             ? QPoint(track.Left, track.Top + track.height() / 2)
                             : QPoint(track.Left + track.width() / 2, track.Bottom - 1);
    const QPoint end = slider->Style() == TBaseIndicator::isHorizontal
                           ? QPoint(track.Right, track.Top + track.height() / 2)
                           : QPoint(track.Left + track.width() / 2, track.Top);
    drag(room, slider->mapTo(room->Client(), thumb), slider->mapTo(room->Client(), end));
    tick();
    tick();
    QCOMPARE(bar->Current(), slider->Max());

    // The bar's new picture reaches the screen, under the label where that covers it.
    QImage expected = bar->Image().copy();
    QPainter(&expected).drawImage(label->pos() - bar->pos(), label->Image());
    QVERIFY(expected != before);
    QTRY_COMPARE(onScreen(room, bar->geometry()), expected);
}

// The pointer taken round the scale by several drags: the room shows no
// pixel of the pointers wiped on the way, only the one a control that was
// never dragged shows for the same value.
void TestOperator::dialControlDragsLeaveNoTrace()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *knob = qobject_cast<TControlWatch *>(place(room, 9, {30, 30}));
    QVERIFY(knob);
    startWithTheRunButton();

    const QPoint centre = knob->mapTo(room->Client(), QPoint(knob->CenterX(), knob->CenterY()));
    const QList<QPair<QPoint, QPoint>> drags{{{-40, 25}, {-40, -40}}, {{-40, -40}, {40, -35}},
                                             {{40, -35}, {35, 30}},   {{35, 30}, {-10, -40}},
                                             {{-10, -40}, {-45, 10}}, {{-45, 10}, {25, -45}}};
    for (const auto &[from, to] : drags)
        drag(room, centre + from, centre + to);
    tick();
    QCOMPARE(outputValue(0), knob->Current());

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QWidget holder;
    const std::unique_ptr<TControlWatch> fresh =
        ComponentStream::ComponentFromBytesAs<TControlWatch>(ComponentStream::ComponentBytes(*knob), classes);
    QVERIFY(fresh);
    fresh->setParent(&holder);
    QCOMPARE(fresh->Current(), knob->Current());
    const QImage expected = fresh->Image().convertToFormat(QImage::Format_RGB32);
    // The pointer's colour where the fresh control has none. (The wiping
    // pen's round end may take a pixel off the knob's ring at some angles:
    // the pointer ends less than a pixel inside it.)
    const QRgb pointer = ColorToQColor(knob->ArrowColor()).rgb();
    QTRY_COMPARE(onScreen(room, knob->geometry()), knob->Image().convertToFormat(QImage::Format_RGB32));
    const QImage shown = onScreen(room, knob->geometry());
    int leftOver = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            leftOver += shown.pixel(x, y) == pointer && expected.pixel(x, y) != pointer;
    QCOMPARE(leftOver, 0);
}

// The operator selects a bar, opens its properties from the room's pop-up
// menu, types a new range and graduations, presses OK: the room shows the
// bar with its scale, and the saved project holds the new settings.
void TestOperator::barScaleSetInThePropertiesDialog()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *bar = qobject_cast<TIndicatorBar *>(place(room, 2, {30, 30}));
    QVERIFY(bar);
    QVERIFY(!bar->ScaleShown());
    const int heightBefore = bar->height();

    const auto type = [](QWidget *field, const QString &text) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    };
    bool accepted = false;
    // The dialog runs modally, as the station runs it; the operator acts
    // once it is on the screen.
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        auto *dialog = qobject_cast<TIndicatorEditForm *>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        QTimer::singleShot(0, dialog, [&, dialog] {
            // The offscreen platform gives the dialog the focus while the
            // menu is still closing, and the widgets miss it: they are told.
            dialog->activateWindow();
            if (QTest::qWaitForWindowActive(dialog) && !dialog->isActiveWindow())
                QApplication::setActiveWindow(dialog);
            if (dialog->isActiveWindow()) {
                QTabBar *tabs = FindControl<QTabWidget>(*dialog, "PageControl")->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
                type(FindControl<QLineEdit>(*dialog, "MaxEdit"), QStringLiteral("100"));
                type(FindControl<QLineEdit>(*dialog, "MinEdit"), QStringLiteral("20"));
                type(FindControl<QSpinBox>(*dialog, "GradEdit"), QStringLiteral("4"));
                type(FindControl<QSpinBox>(*dialog, "MinorEdit"), QStringLiteral("2"));
                QTest::mouseClick(FindControl<QPushButton>(*dialog, "OKBtn"), Qt::LeftButton);
            }
            // Whatever went wrong, the modal run ends.
            if (dialog->isVisible())
                dialog->reject();
        });
        const int result = dialog->exec();
        accepted = result == QDialog::Accepted;
        return result;
    };

    // A right click on the bar selects it and opens the pop-up menu.
    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, centreOf(bar));
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QAction *properties = menu->actions().first();
    QCOMPARE(properties->text(), QStringLiteral("&Свойства"));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(properties).center());
    QTRY_VERIFY(accepted);

    QCOMPARE(bar->Max(), 100.0);
    QCOMPARE(bar->Min(), 20.0);
    QCOMPARE(bar->Graduations(), 4);
    QCOMPARE(bar->MinorGraduations(), 2);
    QVERIFY(bar->ScaleShown());
    QVERIFY(bar->height() > heightBefore);
    // The room took the bar's new picture: its scale is in the room's picture.
    QCOMPARE(room->Resizer(0).Bounds, bar->BoundsRect());
    const QImage scale = bar->ScaleBitmap();
    const QRect scaleArea(bar->pos() + QPoint(bar->ScalePos().X, bar->ScalePos().Y), scale.size());
    // The selected frame's handles cover the corners: the scale between them.
    const QRect between(6, 0, scale.width() - 12, scale.height() - 6);
    QCOMPARE(room->Client()->Image().copy(scaleArea).convertToFormat(QImage::Format_RGB32).copy(between),
             scale.convertToFormat(QImage::Format_RGB32).copy(between));
    QTRY_COMPARE(onScreen(room, scaleArea).copy(between), scale.convertToFormat(QImage::Format_RGB32).copy(between));

    const QString path = m_dir->filePath(QStringLiteral("scaled.cp"));
    m_dialogs->FileAnswers = {path};
    FindControl<QAction>(*m_main, "SaveAs")->trigger();
    TProject readBack;
    readBack.ProgramDir = m_project->ProgramDir;
    QVERIFY(readBack.OpenPrjFile(path));
    auto *stored = qobject_cast<TIndicatorBar *>(readBack.Room(1) ? readBack.Room(1)->Instrument(0) : nullptr);
    QVERIFY(stored);
    QCOMPARE(stored->Max(), 100.0);
    QCOMPARE(stored->Min(), 20.0);
    QCOMPARE(stored->Graduations(), 4);
    QCOMPARE(stored->MinorGraduations(), 2);
    readBack.setProjectFileName(QString());
}

// The properties dialog comes up in the middle of the screen, wherever the
// room that opens it stands.
void TestOperator::propertiesDialogCentredOnTheScreen()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    const QRect screen = room->screen()->availableGeometry();
    room->move(screen.topLeft());
    auto *bar = place(room, 2, {30, 30});
    QVERIFY(bar);
    // Over the room would be somewhere else.
    QVERIFY((room->frameGeometry().center() - screen.center()).manhattanLength() > 100);

    QRect shownAt;
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        QTimer::singleShot(0, &shown, [&] {
            if (QTest::qWaitForWindowExposed(&shown))
                shownAt = shown.frameGeometry();
            shown.reject();
        });
        return shown.exec();
    };
    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, centreOf(bar));
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().first()).center());
    QTRY_VERIFY(shownAt.isValid());
    const QPoint offset = shownAt.center() - screen.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2 from the centre").arg(offset.x()).arg(offset.y())));
}

namespace {

// The recorder's time, moved by the test.
class TFakeClock : public TRecorderClock
{
public:
    double Now() const override { return Ms / 86400000.0; }
    double Ms = 1000.0;
};

} // namespace

// A recorder placed with its tool button reads the input made for it from
// the default file; what the simulation program writes there runs across
// the room's screen from the right edge of the chart.
void TestOperator::recorderDrawsTheInputFileOnTheScreen()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *recorder = qobject_cast<TIndicatorGraph *>(place(room, 11, {30, 30}));
    QVERIFY(recorder);
    QCOMPARE(recorder->pos(), QPoint(30, 30));
    QCOMPARE(m_exchange->InFiles().first().Vars, QList<qint32>{0});
    QVERIFY(recorder->ValueSlot());
    TFakeClock clock;
    recorder->setClock(clock);
    startWithTheRunButton();

    QByteArray bytes(12, '\0');
    qToLittleEndian<qint32>(1, bytes.data());
    qToLittleEndian<double>(0.75, bytes.data() + 4);
    QFile file(outputFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), 12);
    file.close();
    for (int second = 0; second < 3; ++second) {
        clock.Ms += 1000;
        tick();
    }
    QCOMPARE(recorder->Current(), 0.75);

    const TRect plot = recorder->PlotRect();
    const QPoint sample(plot.Right - 3, recorder->ValueToPixel(0.75));
    const QRgb line = ColorToQColor(recorder->LineColor()).rgb();
    QCOMPARE(recorder->Image().pixel(sample), line);
    QTRY_COMPARE(onScreen(room, recorder->geometry()), recorder->Image().convertToFormat(QImage::Format_RGB32));
    const QImage screen = onScreen(room, recorder->geometry());
    QCOMPARE(screen.pixel(sample), line);
    QVERIFY(screen.pixel(sample + QPoint(0, 3)) != line);
}

// A room read from a project file holds one instrument of every kind. In
// edit mode none of them may be live: a click selects the one under the
// pointer, its handles reach the screen, the properties dialog opens on it,
// and no instrument's own widget takes the keyboard.
void TestOperator::reopenedRoomSelectsWhatIsClicked()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    room->resize(800, 460);
    QPoint at(10, 10);
    int rowHeight = 0;
    for (const TInstrumentKind &kind : InstrumentKinds()) {
        if (!kind.Create)
            continue;
        TBaseIndicator *instrument = nullptr;
        if (kind.ToolBar == TInstrumentKind::NoToolBar) {
            // No tool button places it: it comes from files only.
            room->InsertIndicator(kind.Create());
            instrument = room->Instrument(room->InstrumentCount() - 1);
            instrument->move(at);
        } else {
            instrument = place(room, kind.Tag, at);
        }
        QVERIFY2(instrument, kind.ClassName);
        at.rx() += instrument->width() + 10;
        rowHeight = qMax(rowHeight, instrument->height());
        if (at.x() > 550) {
            at = {10, at.y() + rowHeight + 10};
            rowHeight = 0;
        }
    }
    const QString path = m_dir->filePath(QStringLiteral("every.cp"));
    m_dialogs->FileAnswers = {path};
    FindControl<QAction>(*m_main, "SaveAs")->trigger();
    m_dialogs->ConfirmAnswers = {TModalResult::mrNo};
    m_dialogs->FileAnswers = {path};
    FindControl<QAction>(*m_main, "OpenProject1")->trigger();
    room = m_project->Room(1);
    QVERIFY(room && QTest::qWaitForWindowExposed(room));
    QVERIFY(!room->Controlling());
    const auto first = [room](const char *className) -> TBaseIndicator * {
        for (int i = 0; i < room->InstrumentCount(); ++i)
            if (QByteArray(room->Instrument(i)->metaObject()->className()) == className)
                return room->Instrument(i);
        return nullptr;
    };
    TBaseIndicator *bar = first("TIndicatorBar");
    TBaseIndicator *recorder = first("TIndicatorGraph");
    auto *edit = qobject_cast<TIndicatorEdit *>(first("TIndicatorEdit"));
    QVERIFY(bar && recorder && edit);
    const auto pagesOf = [this](TBaseIndicator *instrument) {
        TIndicatorEditForm dialog(nullptr, m_project);
        dialog.LoadIndicator(instrument);
        QStringList pages;
        const QTabWidget *pageControl = FindControl<QTabWidget>(dialog, "PageControl");
        for (int i = 0; i < pageControl->count(); ++i)
            pages << pageControl->tabText(i);
        return pages;
    };
    QVERIFY(pagesOf(bar) != pagesOf(recorder));

    click(room, centreOf(bar));
    QCOMPARE(propertiesCancelled(room), pagesOf(bar));
    click(room, centreOf(recorder));
    click(room, centreOf(bar));
    QCOMPARE(propertiesCancelled(room), pagesOf(bar));

    const auto nothingLive = [&] {
        for (int i = 0; i < room->InstrumentCount(); ++i)
            QVERIFY2(room->Instrument(i)->isHidden(), room->Instrument(i)->metaObject()->className());
        for (QWidget *focus = QApplication::focusWidget(); focus; focus = focus->parentWidget())
            QVERIFY2(!qobject_cast<TBaseIndicator *>(focus), focus->metaObject()->className());
        // Keys typed now, wherever the keyboard focus is, reach no instrument.
        const QString text = edit->Edit()->text();
        QWidget *keyboard = QApplication::focusWidget();
        QTest::keyClicks(keyboard ? keyboard : room, QStringLiteral("7"));
        QCOMPARE(edit->Edit()->text(), text);
    };
    const auto clicksSelect = [&] {
        for (int i = 0; i < room->InstrumentCount(); ++i) {
            TBaseIndicator *instrument = room->Instrument(i);
            const QByteArray name = instrument->metaObject()->className();
            click(room, centreOf(instrument));
            QVERIFY2(room->SelectedIndex() == i, name.constData());
            // The screen shows the room's own picture there: the frame's image with its handles.
            const QRect bounds = instrument->geometry();
            QTRY_VERIFY2(onScreen(room, bounds) == room->Client()->Image().copy(bounds).convertToFormat(QImage::Format_RGB32),
                         name.constData());
            QCOMPARE(onScreen(room, bounds).pixel(1, 1), qRgb(0, 0, 0));
        }
    };
    nothingLive();
    if (QTest::currentTestFailed())
        return;
    clicksSelect();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(propertiesCancelled(room), pagesOf(room->Instrument(room->SelectedIndex())));

    // Control mode, where the operator clicks into the numeric edit's box,
    // and back, from the room's mode menu.
    chooseFromMenu(room, 2, 1);
    QVERIFY(room->Controlling());
    room->activateWindow();
    if (!QTest::qWaitForWindowActive(room))
        QApplication::setActiveWindow(room);
    click(room, edit->Edit()->mapTo(room->Client(), edit->Edit()->rect().center()));
    QTRY_VERIFY(edit->Edit()->hasFocus());
    chooseFromMenu(room, 2, 0);
    QVERIFY(!room->Controlling());
    nothingLive();
    if (QTest::currentTestFailed())
        return;
    clicksSelect();
}

// The operator opens a recorder's lines dialog from its properties, clicks
// the sample of its line (not the name cell at the row's left), picks a
// colour and types a width, and closes both dialogs with OK.
void TestOperator::recorderLineChosenOnItsSample()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    auto *recorder = qobject_cast<TIndicatorGraph *>(place(room, 11, {30, 30}));
    QVERIFY(recorder);
    QVERIFY(recorder->LineColor() != clRed && recorder->LineWidth() != 4);
    m_dialogs->ColorAnswers = {clRed};

    bool linesShown = false;
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        if (auto *lines = qobject_cast<TLinesEditForm *>(&shown)) {
            linesShown = true;
            QTimer::singleShot(0, lines, [lines] {
                // Whatever goes wrong, the modal run ends.
                const auto close = qScopeGuard([lines] {
                    if (lines->isVisible())
                        lines->reject();
                });
                QCOMPARE(lines->Label2->pos(), QPoint(112, 188));
                QTreeWidget *list = lines->LinesListView;
                const QRect row = list->visualItemRect(list->topLevelItem(0));
                // Well right of the 35-pixel name cell, on the line itself.
                const QPoint sample(list->viewport()->width() - 40, row.center().y());
                QVERIFY(sample.x() > row.right());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, sample);
                QTest::mouseClick(lines->BitBtn3, Qt::LeftButton);
                QTest::mouseClick(lines->WidthEdit, Qt::LeftButton);
                QTest::keyClick(lines->WidthEdit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(lines->WidthEdit, QStringLiteral("4"));
                QTest::mouseClick(lines->BitBtn5, Qt::LeftButton);
            });
            return lines->exec();
        }
        auto *dialog = qobject_cast<TIndicatorEditForm *>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        QTimer::singleShot(0, dialog, [dialog] {
            const QTabWidget *pageControl = FindControl<QTabWidget>(*dialog, "PageControl");
            QTabBar *tabs = pageControl->tabBar();
            const int graph = pageControl->indexOf(dialog->Sheet(TIndicatorEditForm::GraphPage));
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(graph).center());
            QTest::mouseClick(FindControl<QPushButton>(*dialog, "EditLinesBitBtn"), Qt::LeftButton);
            QTest::mouseClick(FindControl<QPushButton>(*dialog, "OKBtn"), Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        return dialog->exec();
    };
    click(room, centreOf(recorder));
    chooseFromMenu(room, 1, 4);
    QVERIFY(linesShown);
    QCOMPARE(recorder->LineColor(), clRed);
    QCOMPARE(recorder->LineWidth(), 4);
}

void TestOperator::pasteAtThePointerLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut: the bare room") << true;
    QTest::newRow("copied: the selected original with its handles") << false;
}

// The operator cuts or copies a bar and pastes it elsewhere from the pop-up
// menu: the place the copy came from shows what the room has there.
void TestOperator::pasteAtThePointerLeavesNothingBehind()
{
    QFETCH(bool, cut);
    TCRForm *room = newRoom();
    QVERIFY(room);
    chooseFromMenu(room, 3, 1);
    QVERIFY(room->GridVisible());
    TBaseIndicator *bar = place(room, 2, {20, 20});
    QVERIFY(bar);
    const QRect stored = bar->geometry();
    chooseFromPopup(room, centreOf(bar), cut ? 4 : 1);
    QCOMPARE(room->InstrumentCount(), cut ? 0 : 1);

    const QPoint target(100, 150);
    QVERIFY(!QRect(target, stored.size()).intersects(stored));
    chooseFromPopup(room, target, 2);
    QCOMPARE(room->InstrumentCount(), cut ? 1 : 2);
    TBaseIndicator *copy = room->Instrument(room->InstrumentCount() - 1);
    QCOMPARE(copy->pos(), target);

    QImage expected(stored.size(), QImage::Format_RGB32);
    if (cut) {
        expected.fill(ColorToQColor(room->Color()));
        for (int x = stored.left(); x <= stored.right(); ++x)
            for (int y = stored.top(); y <= stored.bottom(); ++y)
                if (x % room->GridSpacing() == 0 && y % room->GridSpacing() == 0)
                    expected.setPixel(x - stored.left(), y - stored.top(), ColorToQColor(room->GridDotColor()).rgb());
    } else {
        QCOMPARE(room->SelectedIndex(), 0);
        expected = room->Resizer(0).Image.convertToFormat(QImage::Format_RGB32);
        QPainter handles(&expected);
        for (const QPoint corner : {QPoint(0, 0), QPoint(stored.width() - 4, 0), QPoint(0, stored.height() - 4),
                                    QPoint(stored.width() - 4, stored.height() - 4)})
            handles.fillRect(QRect(corner, QSize(4, 4)), Qt::black);
    }
    // Once the screen shows the copy at its new place, it shows the old place too.
    const QRect pasted = copy->geometry();
    QTRY_COMPARE(onScreen(room, pasted), room->Client()->Image().copy(pasted).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(onScreen(room, stored), expected);
}

void TestOperator::controlModeMovesNothing_data()
{
    QTest::addColumn<int>("tag");
    for (const TInstrumentKind &kind : InstrumentKinds())
        if (kind.Create && kind.ToolBar != TInstrumentKind::NoToolBar)
            QTest::newRow(kind.ClassName) << kind.Tag;
}

void TestOperator::controlModeMovesNothing()
{
    QFETCH(int, tag);
    TCRForm *room = newRoom();
    QVERIFY(room);
    room->FormGridClick();
    TBaseIndicator *first = place(room, 1, {200, 200});
    TBaseIndicator *instrument = place(room, tag, {40, 40});
    QVERIFY(first && instrument);
    startWithTheRunButton();
    QVERIFY(room->Controlling());
    const int selected = room->SelectedIndex();
    const TRect bounds = instrument->BoundsRect();
    const TRect frame = room->Resizer(1).Bounds;
    const TRect firstBounds = first->BoundsRect();

    drag(room, centreOf(instrument), centreOf(instrument) + QPoint(40, 30));
    drag(room, centreOf(first), centreOf(first) + QPoint(-60, 25));
    // A press on a handle's place, where a selected frame would resize.
    drag(room, QPoint(bounds.Right - 1, bounds.Bottom - 1), QPoint(bounds.Right + 50, bounds.Bottom + 50));

    QCOMPARE(instrument->BoundsRect(), bounds);
    QCOMPARE(first->BoundsRect(), firstBounds);
    QCOMPARE(room->Resizer(1).Bounds, frame);
    QCOMPARE(room->SelectedIndex(), selected);
    QVERIFY(!room->Moving() && !room->Sizing());
    // No grid dot is drawn on the live room where an instrument was.
    const QImage picture = room->Client()->Image();
    const QRgb background = ColorToQColor(room->Color()).rgb();
    for (int x = 0; x < room->Client()->width(); x += room->GridSpacing())
        for (int y = 0; y < room->Client()->height(); y += room->GridSpacing())
            if (!instrument->geometry().contains(x, y) && !first->geometry().contains(x, y))
                QCOMPARE(picture.pixel(x, y), background);
}

void TestOperator::exitWithRoomsOpenLeavesNoWindow()
{
    QVERIFY(newRoom());
    QVERIFY(newRoom());
    m_dialogs->ConfirmAnswers = {TModalResult::mrYes};
    const QString saved = m_project->ProjectFileName;
    FindControl<QAction>(*m_main, "Exit1")->trigger();

    QVERIFY(!m_main->isVisible());
    QCOMPARE(m_project->RoomCount(), 0);
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || window->inherits("QMenu"), window->metaObject()->className());
    QVERIFY(QFile::exists(saved));
    // No question about a room of a project that is closed.
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")).size(), 1);
}

void TestOperator::exitWhileRunningStopsTheExchange()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    QVERIFY(place(room, 3, {40, 40}));
    startWithTheRunButton();
    QVERIFY(m_exchange->OutHandleCount() != 0);

    m_dialogs->ConfirmAnswers = {TModalResult::mrNo};
    QVERIFY(m_main->close());
    QVERIFY(!m_exchange->IsRunning());
    QVERIFY(m_exchange->OutHandleCount() == 0 && m_exchange->InHandleCount() == 0);
    QCOMPARE(m_project->RoomCount(), 0);
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible() || window->inherits("QMenu"), window->metaObject()->className());
}


void TestOperator::startThatCannotOpenAFileSaysWhich_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    const QString missing = qt_error_string(ENOENT);
    QTest::newRow("output in a folder that is not there") << true << "no-such-folder/out.dat" << missing;
    QTest::newRow("input that is not there") << false << "absent.dat" << missing;
    QTest::newRow("output that is a folder") << true << "folder.dat" << "Not a regular file";
}

void TestOperator::startThatCannotOpenAFileSaysWhich()
{
    QFETCH(bool, output);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    TCRForm *room = newRoom();
    QVERIFY(room);
    QVERIFY(place(room, 3, {40, 40}));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.dat")));
    const QString path = m_dir->filePath(name);
    QList<TFileDescription> files = output ? m_exchange->OutFiles() : m_exchange->InFiles();
    files.append({path, {0}});
    output ? m_exchange->setOutFiles(files) : m_exchange->setInFiles(files);
    const int height = m_main->height();
    m_dialogs->History.clear();

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")),
             QStringList(QStringLiteral("Обмен не запущен: невозможно открыть файл обмена %1! %2").arg(path, reason)));
    // It did not start: the rooms stay in edit mode, the window as it was.
    QVERIFY(!m_exchange->IsRunning());
    QVERIFY(!room->Controlling());
    QVERIFY(FindControl<QToolButton>(*m_main, "RunBtn")->isEnabled());
    QCOMPARE(m_main->height(), height);
}


void TestOperator::statusTextOfTheVariableUnderThePointerFits_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<QString>("text");  // <home>: the station's home folder
    QTest::newRow("an output: its files' names") << 3 << true << "Файлы Выхода: 000.dat; ";
    QTest::newRow("an input: its files' full names") << 2 << false << "Файл Входа:<home>000.dat; ";
}

void TestOperator::statusTextOfTheVariableUnderThePointerFits()
{
    QFETCH(int, tag);
    QFETCH(bool, outputs);
    QFETCH(QString, text);
    text.replace(QStringLiteral("<home>"), m_project->ProgramDir);
    TCRForm *room = newRoom();
    QVERIFY(room);
    QVERIFY(place(room, tag, {40, 40}));
    m_main->activateWindow();

    QTreeView *list = FindControl<QTreeView>(*m_main, outputs ? "OutListView" : "InListView");
    QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(m_main->StatusText(1), text);
    QLabel *panel = nullptr;
    for (QLabel *label : m_main->statusBar()->findChildren<QLabel *>())
        if (label->text() == text)
            panel = label;
    QVERIFY(panel && panel->isVisible());
    // The whole text is on the screen, in the font it is drawn with.
    QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(text),
             qPrintable(QString::number(panel->contentsRect().width())));
    QVERIFY(panel->geometry().right() <= m_main->statusBar()->contentsRect().right());
}


void TestOperator::chooseFromRoomMenu(TCRForm *room, const QString &menuCaption, const QString &itemCaption)
{
    QMenuBar *bar = room->menuBar();
    QMenu *menu = nullptr;
    for (QAction *action : bar->actions())
        if (action->text() == menuCaption)
            menu = action->menu();
    QVERIFY(menu);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction *item : menu->actions())
        if (item->text() == itemCaption) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
            return;
        }
    QFAIL(qPrintable(itemCaption));
}

void TestOperator::clickInProperties(TCRForm *room, TBaseIndicator *instrument, int page,
                                     const char *button)
{
    bool done = false;
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        auto *dialog = qobject_cast<TIndicatorEditForm *>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        QTimer::singleShot(0, dialog, [&, dialog] {
            const QTabWidget *pageControl = FindControl<QTabWidget>(*dialog, "PageControl");
            QTabBar *tabs = pageControl->tabBar();
            const int tab = pageControl->indexOf(dialog->Sheet(page));
            QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
            if (dialog->CurrentPage() == page)
                QTest::mouseClick(FindControl<QPushButton>(*dialog, button), Qt::LeftButton);
            dialog->reject();
        });
        const int result = dialog->exec();
        done = true;
        return result;
    };
    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, centreOf(instrument));
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QAction *properties = menu->actions().first();
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(properties).center());
    QTRY_VERIFY(done);
}

QString TestOperator::saveProjectInItsFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("prj"));
    if (!QDir().mkpath(folder))
        return {};
    m_dialogs->FileAnswers = {folder + QStringLiteral("/p.cp")};
    FindControl<QAction>(*m_main, "SaveAs")->trigger();
    return m_project->ProjectFileName == folder + QStringLiteral("/p.cp") ? folder + QLatin1Char('/') : QString();
}

void TestOperator::askForAFile(TCRForm *room, const QString &dialog)
{
    if (dialog == QLatin1String("panel to open")) {
        chooseFromRoomMenu(room, QStringLiteral("&Файл"), QStringLiteral("&Открыть"));
    } else if (dialog == QLatin1String("panel to save as")) {
        chooseFromRoomMenu(room, QStringLiteral("&Файл"), QStringLiteral("Сохранить &как..."));
    } else if (dialog == QLatin1String("picture")) {
        TBaseIndicator *led = place(room, 4, {40, 40});
        QVERIFY(led);
        clickInProperties(room, led, TIndicatorEditForm::PicturePage, "OpenImageBtn");
    } else {
        TBaseIndicator *alarm = place(room, 10, {40, 40});
        QVERIFY(alarm);
        clickInProperties(room, alarm, TIndicatorEditForm::SoundPage, "SpeedButton1");
    }
}

void TestOperator::fileDialogsStartInTheProjectsFolder_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("saved");  // the project has a file of its own, else it is a new one at home
    for (const char *dialog : {"panel to open", "panel to save as", "picture", "sound"}) {
        QTest::addRow("%s, new project", dialog) << QString::fromLatin1(dialog) << false;
        QTest::addRow("%s, saved project", dialog) << QString::fromLatin1(dialog) << true;
    }
}

void TestOperator::fileDialogsStartInTheProjectsFolder()
{
    QFETCH(QString, dialog);
    QFETCH(bool, saved);
    TCRForm *room = newRoom();
    QVERIFY(room);
    const QString folder = saved ? saveProjectInItsFolder() : m_project->ProgramDir;
    QVERIFY(!folder.isEmpty());
    m_dialogs->FileDialogs.clear();

    askForAFile(room, dialog);
    QCOMPARE(m_dialogs->FileDialogs.size(), 1);
    QCOMPARE(m_dialogs->FileDialogs[0].InitialDir, folder);
}

// The folder asked for is where the platform's own dialog opens.
void TestOperator::realFileDialogStartsInTheProjectsFolder()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    const QString folder = saveProjectInItsFolder();
    QVERIFY(!folder.isEmpty());
    QString opened;
    QTimer waiter;
    connect(&waiter, &QTimer::timeout, this, [&] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            opened = dialog->directory().absolutePath() + QLatin1Char('/');
            dialog->reject();
        }
    });
    waiter.start(20);
    TDialogs::install(nullptr);
    chooseFromRoomMenu(room, QStringLiteral("&Файл"), QStringLiteral("&Открыть"));
    TDialogs::install(m_dialogs.get());
    QCOMPARE(opened, folder);
}

QTEST_MAIN(TestOperator)
#include "tst_operator.moc"
