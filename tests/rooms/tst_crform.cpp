/*
 * Drives a control room window with synthetic mouse events and direct calls to its menu handlers,
 * then checks the room's state and the pixels of its client image. Qt Test runs init() and
 * cleanup() around each test function and data row, so a test begins with a started station and
 * one visible, empty room. Most tests then put labels on the room through placeLabel(), which goes
 * through the main form's tool button and the same mouse path a user takes. Dialogs are answered
 * from lists filled before the call that opens them, and the texts they showed are read back
 * afterwards. Pixel positions follow from the label's size of 121 x 19 and the default grid step
 * of 5.
 */
#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "rooms/RoomPicture.h"
#include "rooms/Resizer.h"
#include "FindControl.h"
#include "StationTest.h"
#include "toolkit/Cursors.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QLabel>
#include <QStatusBar>
#include <QPainter>
#include <QToolTip>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Delivers the event synchronously, so the room's state can be checked as soon as this returns.
// The position is in the widget's own coordinates, and the global one is derived from it.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The event can live on the stack because sendEvent() does not take ownership, unlike
    // postEvent().
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // Qt counts the button that goes down among the held buttons of its own press event, so b is
    // passed twice.
    sendMouse(w, QEvent::MouseButtonPress, p, b, b);
}

void moveHeld(QWidget *w, QPoint p)
{
    // A move has no button that caused it. The held left button in the last argument is what tells
    // a drag from a hover.
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

void hover(QWidget *w, QPoint p)
{
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}

void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // The held set describes the state after the release, so the released button is no longer in
    // it.
    sendMouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}

// Turns a toolkit colour into the form QImage::pixel() returns, so that expected colours and image
// pixels compare directly.
QRgb rgbOf(TColor c)
{
    return ColorToQColor(c).rgb();
}

} // namespace

// Tests of the room's edit mode, control mode, dialogs and closing. The private slots are the test
// functions, and a slot ending in _data fills the table whose rows run the slot of the same name
// one by one.
class TestCRForm : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newRoomStartsInEditMode();
    void placingALabelWithTheMouse();
    void pressSelectsTheTopmostFrameAndDrawsHandles();
    void releaseWithoutMovementChangesNothing();
    void moveGoesInWholeGridSteps();
    void dragDrawsOnlyTheOutline();
    void resizeWithTheBottomRightHandle();
    void gridToggleDrawsAndWipesDots();
    void gridStepInput_data();
    void gridStepInput();
    void gridStepRedrawsTheDots();
    void backgroundColourInvertsTheGrid_data();
    void backgroundColourInvertsTheGrid();
    void controlModeShowsTheLiveInstruments();
    void editModeFramesShowTheLastPicture();
    void composedInstrumentsShowTheirHintAndCursor();
    void roomPictureShowsEveryKindAsItDraws_data();
    void roomPictureShowsEveryKindAsItDraws();
    void deleteRemovesInstrumentFrameAndNode();
    void clippedFrameIsCapturedAgainOnResize();
    void closingAsks_data();
    void closingAsks();
    void closingIsRefusedWhileTheExchangeRuns();
    void mouseEventsInAnyOrder();

private:
    // Places one label with its top left corner at the given client position and returns it.
    TIndicatorLabel *placeLabel(QPoint at);

    // The room of the current test, set in init(). It is a plain pointer that owns nothing, and
    // closingAsks() can destroy the room behind it.
    TCRForm *m_room = nullptr;
};

void TestCRForm::init()
{
    startStation();
    m_room = m_project->CreateNewControlRoom(QStringLiteral("Панель 1"));
    m_room->show();
    // Waits until the window is on screen, since the tests read painted pixels. A failure here
    // makes Qt Test skip the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_room));
}

void TestCRForm::cleanup()
{
    // The screen cursor is shared by the whole application. A test that stops halfway through
    // placing would otherwise hand its cursor on to the next one.
    Screen::setCursor(crDefault);
    m_room = nullptr;
    stopStation();
}

// Picks the tool, then hovers, presses and releases at one point, so nothing is dragged. A new
// instrument goes to the end of the room's list, which is why the last index is returned. The cast
// gives null if that instrument is not a label.
TIndicatorLabel *TestCRForm::placeLabel(QPoint at)
{
    m_main->ToolButtonClick(m_main->ToolButton(1));
    QWidget *client = m_room->Client();
    hover(client, at);
    press(client, at);
    release(client, at);
    return qobject_cast<TIndicatorLabel *>(m_room->Instrument(m_room->InstrumentCount() - 1));
}

// Pins the defaults the other tests build on: edit mode, a hidden grid with step 5 and black dots,
// and tag 1, the number under which the project's tree nodes are looked up.
void TestCRForm::newRoomStartsInEditMode()
{
    QVERIFY(!m_room->Controlling());
    QVERIFY(FindControl<QAction>(*m_room, "Edit1")->isChecked());
    QVERIFY(!FindControl<QAction>(*m_room, "Control1")->isChecked());
    QCOMPARE(m_room->GridSpacing(), 5);
    QVERIFY(!m_room->GridVisible());
    QCOMPARE(m_room->GridDotColor(), clBlack);
    QCOMPARE(m_room->Tag(), 1);
    QCOMPARE(m_room->InstrumentCount(), 0);
}

void TestCRForm::placingALabelWithTheMouse()
{
    TIndicatorLabel *label = placeLabel(QPoint(23, 31));
    QVERIFY(label);
    QCOMPARE(m_room->InstrumentCount(), 1);
    // Placed at the pointer, not snapped, with the label's own size.
    QCOMPARE(label->BoundsRect(), Bounds(23, 31, 121, 19));
    // It comes with a variable of its own, whose name is its hint.
    QCOMPARE(label->Hint(), QStringLiteral("Input"));
    QCOMPARE(m_project->Inputs()->rowCount(), 1);
    QVERIFY(label->isHidden());
    QCOMPARE(m_room->Resizer(0).Bounds, label->BoundsRect());
    // The placing state is over and the tool bar released.
    QCOMPARE(Screen::Cursor(), crDefault);
    QVERIFY(!m_main->ToolButton(1)->isChecked());
    // The tree shows the instrument under its room.
    QStandardItem *node = m_project->InstrumentNode(1, 0);
    QVERIFY(node);
    QCOMPARE(node->text(), QStringLiteral("TIndicatorLabel"));
    // The room shows the still image: the label's raised bevel at its corner.
    const QImage &image = m_room->Client()->Image();
    // The highlight colour at the corner also shows that placing has not drawn handles yet, as
    // they would make this pixel black. The far corner is 120 and 18 pixels on, because a width of
    // 121 and a height of 19 end there.
    QCOMPARE(image.pixel(23, 31), rgbOf(clBtnHighlight));
    QCOMPARE(image.pixel(23 + 120, 31 + 18), rgbOf(clBtnShadow));
}

// The labels cover x 20 to 140, y 20 to 38 and x 40 to 160, y 25 to 43. The point (60, 30) lies in
// both, while (25, 22) lies in the first alone.
void TestCRForm::pressSelectsTheTopmostFrameAndDrawsHandles()
{
    placeLabel(QPoint(20, 20));
    placeLabel(QPoint(40, 25));
    QWidget *client = m_room->Client();
    // The overlap belongs to the later instrument.
    press(client, QPoint(60, 30));
    QCOMPARE(m_room->SelectedIndex(), 1);
    QVERIFY(m_room->Moving());
    release(client, QPoint(60, 30));
    const QImage &image = m_room->Client()->Image();
    // Black 4 x 4 handles inside the selected frame's corners.
    for (QPoint p : {QPoint(40, 25), QPoint(43, 28), QPoint(160, 25), QPoint(157, 43), QPoint(40, 43)})
        QCOMPARE(image.pixel(p), qRgb(0, 0, 0));
    // One pixel diagonally past the top left handle, which covers x 40 to 43 and y 25 to 28.
    QVERIFY(image.pixel(44, 29) != qRgb(0, 0, 0));
    // Selecting the first one again takes the handles off the second.
    press(client, QPoint(25, 22));
    release(client, QPoint(25, 22));
    QCOMPARE(m_room->SelectedIndex(), 0);
    // Client pixel (160, 25) is pixel (120, 0) of the second frame's own image, since that frame
    // starts at (40, 25). Equality means the still image was put back where the handle had been.
    QCOMPARE(m_room->Client()->Image().pixel(160, 25), m_room->Resizer(1).Image.pixel(120, 0));
    // A press on the leftmost column of the first frame misses it (strict test).
    press(client, QPoint(20, 30));
    QVERIFY(!m_room->Moving() && !m_room->Sizing());
    release(client, QPoint(20, 30));
}

// The first click selects the frame and draws its handles, so the picture kept for comparison
// already contains them. The second click must then leave no difference.
void TestCRForm::releaseWithoutMovementChangesNothing()
{
    TIndicatorLabel *label = placeLabel(QPoint(30, 30));
    QWidget *client = m_room->Client();
    press(client, QPoint(60, 40));
    release(client, QPoint(60, 40));
    // Image() is held by reference elsewhere in these tests. A deep copy is needed here, or later
    // drawing could change the picture being compared against.
    const QImage before = m_room->Client()->Image().copy();
    press(client, QPoint(60, 40));
    release(client, QPoint(60, 40));
    QCOMPARE(label->BoundsRect(), Bounds(30, 30, 121, 19));
    // The outline is gone without a trace.
    QCOMPARE(m_room->Client()->Image(), before);
}

// The pointer's distance from the press is cut down to whole steps of 5 and added to the frame's
// old position. A move of 3 gives 0, so Left stays 13. A move of 6 gives 5, so Left is 18. A move
// of (18, 12) gives (15, 10), so the corner goes from (13, 21) to (28, 31).
void TestCRForm::moveGoesInWholeGridSteps()
{
    TIndicatorLabel *label = placeLabel(QPoint(13, 21));
    QWidget *client = m_room->Client();
    press(client, QPoint(50, 30));
    moveHeld(client, QPoint(53, 31));
    QCOMPARE(m_room->DragRect().Left, 13);
    moveHeld(client, QPoint(56, 30));
    QCOMPARE(m_room->DragRect().Left, 18);
    moveHeld(client, QPoint(68, 42));
    QCOMPARE(m_room->DragRect(), Bounds(28, 31, 121, 19));
    release(client, QPoint(68, 42));
    QVERIFY(!m_room->Moving());
    // Whole steps from where it started: still off the grid lines.
    QCOMPARE(label->BoundsRect(), Bounds(28, 31, 121, 19));
    QCOMPARE(m_room->Resizer(0).Bounds, label->BoundsRect());
    // The old place shows the background again, the new one the image.
    const QImage &image = m_room->Client()->Image();
    QCOMPARE(image.pixel(14, 22), rgbOf(m_room->Color()));
    QCOMPARE(image.pixel(28, 31), qRgb(0, 0, 0));  // handle of the selected frame
    // Taken at x 60, well clear of the corner handles, so the label's own top edge shows.
    QCOMPARE(image.pixel(60, 31), rgbOf(clBtnHighlight));
}

// Dragging must not repaint the room, only draw and remove an XOR outline. Both the paint counter
// and a pixel comparison check this.
void TestCRForm::dragDrawsOnlyTheOutline()
{
    placeLabel(QPoint(20, 20));
    QWidget *client = m_room->Client();
    TRoomClient *room = m_room->Client();
    room->Image();
    press(client, QPoint(50, 25));
    const QImage pressed = room->Image().copy();
    // Read after the image has been fetched, so any painting done for the press is not counted
    // against the drag.
    const int fullPaints = room->FullPaintCount();
    for (int x = 51; x < 120; x += 3)
        moveHeld(client, QPoint(x, 25 + x / 4));
    // Lets paint events queued during the drag arrive before the counter is compared; without this
    // a needless repaint could go unnoticed.
    QCoreApplication::processEvents();
    QCOMPARE(room->FullPaintCount(), fullPaints);
    // XOR: taking the outline back off at the start leaves exactly what was there.
    moveHeld(client, QPoint(50, 25));
    QCOMPARE(m_room->DragRect(), Bounds(20, 20, 121, 19));
    QCOMPARE(room->Image(), pressed);
    release(client, QPoint(50, 25));
}

// Unlike a move, a resize snaps the dragged edges to grid lines counted from the client's origin.
// The frame's Left of 12 is off the grid and stays there, so widths need not be multiples of 5.
void TestCRForm::resizeWithTheBottomRightHandle()
{
    TIndicatorLabel *label = placeLabel(QPoint(12, 20));
    QWidget *client = m_room->Client();
    const TRect b = label->BoundsRect();
    // Select first, then take the handle.
    press(client, QPoint(40, 25));
    release(client, QPoint(40, 25));
    // Right and Bottom are exclusive: 12 + 121 = 133 and 20 + 19 = 39. The press at (131, 37)
    // therefore falls inside the 4 x 4 handle.
    press(client, QPoint(b.Right - 2, b.Bottom - 2));
    QVERIFY(m_room->Sizing());
    QCOMPARE(m_room->Resizer(0).Zone, hzBottomRight);
    moveHeld(client, QPoint(83, 52));
    // The nearest grid line to 83 is 85, and the nearest to 52 is 50.
    QCOMPARE(m_room->DragRect(), Rect(12, 20, 85, 50));
    moveHeld(client, QPoint(20, 52));  // 8 pixels from Left: held 10 off it
    QCOMPARE(m_room->DragRect(), Rect(12, 20, 22, 50));
    moveHeld(client, QPoint(22, 52));  // 10 from Left: snaps to 20, 8 wide
    QCOMPARE(m_room->DragRect(), Rect(12, 20, 20, 50));
    // 101 snaps to 100 and 58 to 60, which makes the frame 100 - 12 = 88 wide and 60 - 20 = 40
    // high.
    moveHeld(client, QPoint(101, 58));
    release(client, QPoint(101, 58));
    QCOMPARE(label->BoundsRect(), Rect(12, 20, 100, 60));
    // The image was taken from the live instrument at its new size.
    QCOMPARE(m_room->Resizer(0).Image.size(), QSize(88, 40));
    QCOMPARE(m_room->Resizer(0).Image.pixel(87, 39), rgbOf(clBtnShadow));
}

// With step 5, dots sit where both coordinates are multiples of 5. So (5, 10) carries one and (6,
// 10) shows plain background, and a second click wipes the dots again.
void TestCRForm::gridToggleDrawsAndWipesDots()
{
    m_room->FormGridClick();
    QVERIFY(m_room->GridVisible());
    QVERIFY(FindControl<QAction>(*m_room, "FormGrid")->isChecked());
    const QImage &image = m_room->Client()->Image();
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(5, 10), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(6, 10), rgbOf(clBtnFace));
    m_room->FormGridClick();
    QVERIFY(!m_room->GridVisible());
    QCOMPARE(m_room->Client()->Image().pixel(5, 10), rgbOf(clBtnFace));
}

// Rows of what the user enters, the step expected afterwards and whether a complaint must appear.
// Rejected input keeps the step of 5.
void TestCRForm::gridStepInput_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("complains");
    QTest::newRow("new step") << std::optional<QString>(QStringLiteral("8")) << 8 << false;
    QTest::newRow("blanks around") << std::optional<QString>(QStringLiteral(" 12 ")) << 12 << false;
    QTest::newRow("same step") << std::optional<QString>(QStringLiteral("5")) << 5 << false;
    // An optional without a value stands for a cancelled dialog and must pass silently. The
    // "empty" row holds a value, an empty string, and is a wrong entry that brings the message.
    QTest::newRow("cancelled") << std::optional<QString>() << 5 << false;
    QTest::newRow("letters") << std::optional<QString>(QStringLiteral("abc")) << 5 << true;
    QTest::newRow("empty") << std::optional<QString>(QString()) << 5 << true;
    QTest::newRow("zero") << std::optional<QString>(QStringLiteral("0")) << 5 << true;
    QTest::newRow("negative") << std::optional<QString>(QStringLiteral("-3")) << 5 << true;
    QTest::newRow("fraction") << std::optional<QString>(QStringLiteral("2.5")) << 5 << true;
    // Digits only, but beyond the range of a 32-bit integer.
    QTest::newRow("too big") << std::optional<QString>(QStringLiteral("99999999999")) << 5 << true;
    QTest::newRow("digits and letters") << std::optional<QString>(QStringLiteral("7px")) << 5 << true;
}

void TestCRForm::gridStepInput()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(int, step);
    QFETCH(bool, complains);
    // The answer has to be queued before GridStepClick(), which asks for it during the call.
    m_dialogs->InputAnswers = {answer};
    m_room->GridStepClick();
    QCOMPARE(m_room->GridSpacing(), step);
    QCOMPARE(m_dialogs->texts(QStringLiteral("input")),
             QStringList{QStringLiteral("Изменение шага сетки\nВведите новое значение шага:\n5")});
    const QStringList messages = m_dialogs->texts(QStringLiteral("message"));
    if (complains)
        QCOMPARE(messages, QStringList{QStringLiteral("Не правильно введено целое число! Шаг сетки не изменился - 5")});
    else
        QVERIFY(messages.isEmpty());
}

// Changing the step while the grid is shown must draw new dots and remove old ones: (7, 14) fits
// step 7, and (5, 10) fitted only step 5.
void TestCRForm::gridStepRedrawsTheDots()
{
    m_room->FormGridClick();
    m_dialogs->InputAnswers = {QStringLiteral("7")};
    m_room->GridStepClick();
    QVERIFY(m_room->GridVisible());
    const QImage &image = m_room->Client()->Image();
    QCOMPARE(image.pixel(7, 14), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(5, 10), rgbOf(clBtnFace));
}

void TestCRForm::backgroundColourInvertsTheGrid_data()
{
    QTest::addColumn<quint32>("chosen");
    QTest::addColumn<quint32>("dots");
    QTest::newRow("white") << quint32(clWhite) << quint32(clBlack);
    QTest::newRow("black") << quint32(clBlack) << quint32(clWhite);
    // Each colour channel is inverted on its own: 0x80 becomes 0x7F and 0x00 becomes 0xFF.
    QTest::newRow("teal") << quint32(0x808000) << quint32(0x7F7FFF);
}

void TestCRForm::backgroundColourInvertsTheGrid()
{
    QFETCH(quint32, chosen);
    QFETCH(quint32, dots);
    placeLabel(QPoint(30, 30));
    m_dialogs->ColorAnswers = {ColorFromValue(chosen)};
    m_room->FormColorClick();
    QCOMPARE(quint32(m_room->Color()), chosen);
    QCOMPARE(quint32(m_room->GridDotColor()), dots);
    const QImage &image = m_room->Client()->Image();
    QCOMPARE(image.pixel(2, 2), rgbOf(ColorFromValue(chosen)));
    // The image is not taken again, it is drawn again on the new background.
    QCOMPARE(image.pixel(36, 36), m_room->Resizer(0).Image.pixel(6, 6));
    QCOMPARE(image.pixel(31, 31), qRgb(0, 0, 0));  // and the selected frame's handles
}

// Switches to control mode and back with the grid on. The point (5, 5) is a grid dot outside the
// label, so it shows whether dots are drawn: background colour in control mode, black again in
// edit mode. The grid setting thus survives the switch.
void TestCRForm::controlModeShowsTheLiveInstruments()
{
    TIndicatorLabel *label = placeLabel(QPoint(30, 30));
    m_room->FormGridClick();
    m_room->Control1Click();
    QVERIFY(m_room->Controlling());
    QVERIFY(FindControl<QAction>(*m_room, "Control1")->isChecked());
    QVERIFY(!FindControl<QAction>(*m_room, "Edit1")->isChecked());
    // A display instrument shows in the room's own picture.
    QVERIFY(label->Visible());
    QVERIFY(m_room->Picture().IsComposed(label));
    QCOMPARE(m_room->Client()->Image().copy(label->geometry()), label->Image());
    // Neither grid nor handles in control mode.
    QCOMPARE(m_room->Client()->Image().pixel(5, 5), rgbOf(clBtnFace));
    m_room->Edit1Click();
    QVERIFY(!m_room->Controlling());
    QVERIFY(label->isHidden());
    QCOMPARE(m_room->Client()->Image().pixel(5, 5), qRgb(0, 0, 0));
}

// Deletes the middle one of three labels that do not overlap. The instrument, its frame and its
// tree node must go together, and the third label moves down to index 1 in both the instrument and
// the frame list.
void TestCRForm::deleteRemovesInstrumentFrameAndNode()
{
    placeLabel(QPoint(10, 10));
    placeLabel(QPoint(10, 60));
    placeLabel(QPoint(10, 110));
    // The status bar's second panel counts the room's instruments.
    const QList<QLabel *> panels = m_room->statusBar()->findChildren<QLabel *>();
    QCOMPARE(panels.size(), 2);
    // The macro keeps polling while events run, as the panel need not be up to date the moment an
    // instrument is added.
    QTRY_COMPARE(panels[1]->text(), QStringLiteral("3"));
    QWidget *client = m_room->Client();
    press(client, QPoint(40, 65));
    release(client, QPoint(40, 65));
    QCOMPARE(m_room->SelectedIndex(), 1);
    // A QPointer becomes null when its object is destroyed. No events run between the deletion and
    // the check, so the instrument must be destroyed within Delete1Click() itself.
    QPointer<TBaseIndicator> deleted = m_room->Instrument(1);
    TBaseIndicator *last = m_room->Instrument(2);
    m_room->Delete1Click();
    QVERIFY(deleted.isNull());
    QCOMPARE(m_room->InstrumentCount(), 2);
    QCOMPARE(m_room->Instrument(1), last);
    QCOMPARE(m_room->Resizer(1).Bounds, last->BoundsRect());
    QCOMPARE(m_room->SelectedIndex(), 0);
    QCOMPARE(m_project->RoomNode(1)->rowCount(), 2);
    QTRY_COMPARE(panels[1]->text(), QStringLiteral("2"));
    QCOMPARE(m_room->Client()->Image().pixel(40, 65), rgbOf(m_room->Color()));
    // A press where the deleted frame was hits nothing.
    press(client, QPoint(40, 65));
    QVERIFY(!m_room->Moving() && !m_room->Sizing());
    release(client, QPoint(40, 65));
}

// One row for each kind that has a Create function; kinds without one cannot be made here and are
// passed over.
void TestCRForm::roomPictureShowsEveryKindAsItDraws_data()
{
    QTest::addColumn<int>("kind");
    for (const TInstrumentKind &kind : InstrumentKinds())
        if (kind.Create)
            QTest::newRow(kind.ClassName) << kind.Tag;
}

void TestCRForm::roomPictureShowsEveryKindAsItDraws()
{
    // Two of a kind, the second over the first's corner, and a value change
    // for both: the room shows exactly what each draws, the upper on top,
    // whether it composes them or they are widgets of their own.
    QFETCH(int, kind);
    std::unique_ptr<TBaseIndicator> lower = CreateInstrumentOfKind(kind);
    std::unique_ptr<TBaseIndicator> upper = CreateInstrumentOfKind(kind);
    QVERIFY(lower && upper);
    // Plain pointers are taken now because lower and upper are moved into the room below and are
    // empty from then on.
    TBaseIndicator *below = lower.get();
    TBaseIndicator *above = upper.get();
    below->setBoundsRect(Bounds(10, 10, below->Width(), below->Height()));
    above->setBoundsRect(Bounds(10 + below->Width() / 2, 10 + below->Height() / 2, above->Width(), above->Height()));
    // Twice the instrument's size plus a margin leaves room for the second one, which is shifted
    // by half a width and half a height.
    m_room->resize(below->Width() * 2 + 60, below->Height() * 2 + 120);
    m_room->InsertIndicator(std::move(lower));
    m_room->InsertIndicator(std::move(upper));
    m_room->Control1Click();
    QCoreApplication::processEvents();
    below->WriteCurrent(below->Current() + 1);
    above->WriteCurrent(above->Current() + 1);
    QCoreApplication::processEvents();

    const QImage shown = m_room->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starts from the shown picture and draws both instruments over it in stacking order. If the
    // room already shows them exactly so, this changes nothing, and the background needs no
    // expected value of its own.
    QImage expected = shown.copy();
    {
        // The painter lives in its own block so that it has finished with the image before the
        // comparison.
        QPainter painter(&expected);
        painter.drawImage(below->pos(), below->grab().toImage());
        painter.drawImage(above->pos(), above->grab().toImage());
    }
    QCOMPARE(shown, expected);
}

void TestCRForm::composedInstrumentsShowTheirHintAndCursor()
{
    // A composed instrument is no widget: the pointer over it still meets
    // its hint and its cursor, through the room client it lies on.
    TIndicatorLabel *label = placeLabel(QPoint(30, 30));
    label->setHint(QStringLiteral("Давление в котле"));
    label->setCursor(crHandPoint);
    m_room->Control1Click();
    QVERIFY(m_room->Picture().IsComposed(label));
    QWidget *client = m_room->Client();
    const QPoint over = label->geometry().center();
    // Sending the help event directly avoids depending on the real pointer and the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, over, client->mapToGlobal(over));
    QCoreApplication::sendEvent(client, &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Давление в котле"));
    hover(client, over);
    QCOMPARE(client->cursor().shape(), Qt::PointingHandCursor);
    // A point near the bottom left, off the label, where the client must go back to the arrow.
    hover(client, QPoint(5, client->height() - 5));
    QCOMPARE(client->cursor().shape(), Qt::ArrowCursor);
    // The tooltip belongs to the application, so it is taken down here and not left for the next
    // test.
    QToolTip::hideText();
}

// A value written in control mode must be in the still image taken on the return to edit mode,
// even though the live label is hidden by then.
void TestCRForm::editModeFramesShowTheLastPicture()
{
    TIndicatorLabel *label = placeLabel(QPoint(30, 30));
    m_room->Control1Click();
    // Control mode keeps no still images.
    QVERIFY(m_room->Resizer(0).Image.isNull());
    label->WriteCurrent(42.5);
    m_room->Edit1Click();
    QVERIFY(label->isHidden());
    QCOMPARE(m_room->Resizer(0).Image, label->Image());
    // The room shows it, the selected frame's corner handles aside.
    const QRect inside = label->rect().adjusted(8, 8, -8, -8);
    QCOMPARE(m_room->Client()->Image().copy(inside.translated(label->pos())), label->Image().copy(inside));
}

// The label ends at 200 + 121 = 321, so a narrower client cuts it off and its frame is marked as
// clipped. Widening the room must clear the mark and take the image anew; its last pixel, (120,
// 18), proves that the part once cut off is there.
void TestCRForm::clippedFrameIsCapturedAgainOnResize()
{
    TIndicatorLabel *label = placeLabel(QPoint(200, 30));
    const int clientWidth = m_room->Client()->width();
    QCOMPARE(m_room->Resizer(0).Clipped, clientWidth < 321);
    m_room->resize(400, m_room->height());
    QCoreApplication::processEvents();
    QVERIFY(!m_room->Resizer(0).Clipped);
    QVERIFY(label->isHidden());
    QCOMPARE(m_room->Resizer(0).Image.pixel(120, 18), rgbOf(clBtnShadow));
}

void TestCRForm::closingAsks_data()
{
    QTest::addColumn<TModalResult>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("OK") << TModalResult::mrOk << true;
    QTest::newRow("No") << TModalResult::mrNo << false;
    QTest::newRow("Cancel") << TModalResult::mrCancel << false;
}

// Only OK lets the room close and tells the project so. With No or Cancel the room must still
// exist at the end.
void TestCRForm::closingAsks()
{
    QFETCH(TModalResult, answer);
    QFETCH(bool, closes);
    // The room may be destroyed during this test, so it is watched through a QPointer and m_room
    // is not used again.
    QPointer<TCRForm> room = m_room;
    m_dialogs->ConfirmAnswers = {answer};
    room->close();
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")),
             QStringList{QStringLiteral("Закрытие панели приведет к удалению ее из проекта!Продолжить?")});
    QCOMPARE(m_project->RoomClosed, closes);
    // Deletion through deleteLater() waits for the event loop, so the pending deletions are
    // carried out here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(room.isNull(), closes);
}

void TestCRForm::closingIsRefusedWhileTheExchangeRuns()
{
    // The running display timer is what makes the room see an exchange in progress, so no real
    // exchange is needed.
    m_exchange->findChild<QTimer *>(QStringLiteral("DisplayTimer"))->start();
    m_room->close();
    // Stopped before the checks, because a failing QVERIFY returns at once and would leave the
    // timer running.
    m_exchange->findChild<QTimer *>(QStringLiteral("DisplayTimer"))->stop();
    QVERIFY(m_room->isVisible());
    QVERIFY(!m_project->RoomClosed);
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Не возможно удалить панель во время выполнения ! Для остановки используйте "
                                        "пункт меню Останов (Выполнение)")});
}

// Sends incomplete and out of range mouse sequences, first to an empty room, then around one
// label, then after its deletion. Mostly the room just has to get through them; the checks in
// between make sure that frame and label agree and that the size stays positive.
void TestCRForm::mouseEventsInAnyOrder()
{
    QWidget *client = m_room->Client();
    // Nothing on the room yet.
    release(client, QPoint(10, 10));
    press(client, QPoint(10, 10), Qt::RightButton);
    release(client, QPoint(10, 10), Qt::RightButton);
    // Puts the context menu away so that it is not open during the mouse events that follow.
    FindControl<QMenu>(*m_room, "PopupMenu")->hide();
    moveHeld(client, QPoint(20, 20));
    TIndicatorLabel *label = placeLabel(QPoint(30, 30));
    // A release without a press, a move with the button held but no press.
    release(client, QPoint(60, 35));
    moveHeld(client, QPoint(80, 80));
    // A drag that leaves the window on both sides.
    press(client, QPoint(60, 35));
    moveHeld(client, QPoint(-500, -400));
    moveHeld(client, QPoint(5000, 4000));
    release(client, QPoint(5000, 4000));
    // The drag ends thousands of pixels to the right and below, so the frame is not fully inside
    // the client, yet it must still match the label's bounds.
    QVERIFY(m_room->Resizer(0).Clipped);
    QCOMPARE(m_room->Resizer(0).Bounds, label->BoundsRect());
    // A resize drag that leaves the window.
    press(client, QPoint(label->BoundsRect().Right - 1, label->BoundsRect().Bottom - 1));
    moveHeld(client, QPoint(-1000, -1000));
    release(client, QPoint(-1000, -1000));
    QVERIFY(label->BoundsRect().width() > 0 && label->BoundsRect().height() > 0);
    // Delete, then press where it was, then delete again on an empty room.
    m_room->Delete1Click();
    press(client, QPoint(60, 35));
    moveHeld(client, QPoint(90, 90));
    release(client, QPoint(90, 90));
    // With no instrument left, deleting and opening the properties must both do nothing harmful to
    // the count, which stays at 0.
    m_room->Delete1Click();
    m_room->PropertiesClick();
    QCOMPARE(m_room->InstrumentCount(), 0);
}

QTEST_MAIN(TestCRForm)
#include "tst_crform.moc"
