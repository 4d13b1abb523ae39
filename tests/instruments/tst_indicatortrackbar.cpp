/*
 * Checks a track bar whose value is set by dragging a thumb or, once it has an Increment, by two
 * step buttons placed beyond the ends of the track. The tests set the bar up on a shown window,
 * send it real mouse events and compare the value, the count of Changed reports, the geometry and
 * single pixels. Increment ties much of this together: above 0 it creates the buttons, enlarges
 * the bar and makes values snap to steps, and back at 0 it undoes all that. Range and step must be
 * set before the value, since a bar with a parent limits what is written to it.
 */
#include "instruments/IndicatorTrackBar.h"
#include "instruments/TimerSpeedButton.h"
#include "toolkit/ComponentStream.h"
#include "rooms/InstrumentKinds.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A track bar on a shown window, with every report counted.
struct TFixture
{
    // Only a style that differs from the bar's own is written, so a horizontal fixture holds the
    // bar just as its constructor left it.
    explicit TFixture(TBaseIndicator::TIndicatorStyle style = TBaseIndicator::isHorizontal)
    {
        window.resize(400, 400);
        bar = new TIndicatorTrackBar(&window);
        if (style != bar->Style())
            bar->WriteStyle(style);
        // Connected after the style was set, so turning the bar is not counted. The lambda keeps a
        // pointer to this fixture, which must therefore stay where it was made.
        QObject::connect(bar, &TBaseIndicator::Changed, [this] { ++changes; });
        // The window has to be shown for isVisible() of the step buttons to mean anything. The
        // Image() after it does the first paint, so that later paint counts start from a finished
        // picture.
        window.show();
        bar->Image();
    }
    // Owns the bar as its child, so no test deletes it.
    QWidget window;
    TIndicatorTrackBar *bar = nullptr;
    // Reports since the start, including those caused by a test's own preparations; tests that
    // prepare a value set it back to 0 first.
    int changes = 0;
};

// QColor::rgb() has an alpha of 255, like the pixels of an opaque image.
QRgb rgbOf(TColor color)
{
    return ColorToQColor(color).rgb();
}

// Image() paints first when the picture is out of date, so reading a pixel can raise
// FullPaintCount. Tests that count paints read the count after their first pixel.
QRgb pixel(TIndicatorTrackBar &bar, int x, int y)
{
    return bar.Image().pixel(x, y);
}

// The left button held on the instrument and moved to `pos`.
void moveHeld(QWidget *widget, const QPoint &pos)
{
    // A move has no button that caused it, hence NoButton, while LeftButton is given as held down.
    // sendEvent delivers the event before it returns, so the result can be checked at once.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The middle across the track, not along it: x for a vertical bar and y for a horizontal one.
int trackMiddle(const TRect &track, TBaseIndicator::TIndicatorStyle style)
{
    return style == TBaseIndicator::isVertical ? (track.Left + track.Right) / 2
                                               : (track.Top + track.Bottom) / 2;
}

// Runs the button's repeat timer as if it was held for `held` milliseconds.
void holdFor(TTimerSpeedButton &button, int held)
{
    // Time is only added up, nobody waits. The interval is read again every round because the
    // first one is longer than the rest: with 400 ms and then 100 ms, holding for 1010 ms fires at
    // 400, 500 and so on up to 1000, which is 7 times.
    int elapsed = 0;
    while (button.RepeatTimer()->isActive()) {
        elapsed += button.RepeatTimer()->interval();
        // A tick due exactly at held still fires; the first one after it does not.
        if (elapsed > held)
            break;
        button.RepeatTimerExpired();
    }
}

} // namespace

// Slots ending in _data fill the rows for the slot they are named after, and that slot runs once
// for each row. Every test builds a bar of its own, so no state passes from one to the next.
class TestIndicatorTrackBar : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void buttonSizeFromFont_data();
    void buttonSizeFromFont();
    void dragValue_data();
    void dragValue();

    void incrementAddsButtons_data();
    void incrementAddsButtons();
    void incrementSnapsValues_data();
    void incrementSnapsValues();
    void incrementChangedKeepsButtons();
    void negativeIncrementIgnored();
    void incrementBackToZero_data();
    void incrementBackToZero();
    void thinBarGetsThicker();

    void stepUpAndDown_data();
    void stepUpAndDown();
    void buttonHeldOverOneSecond_data();
    void buttonHeldOverOneSecond();

    void buttonsDroppedByTheirOwnStep_data();
    void buttonsDroppedByTheirOwnStep();

    void thumbPixels();
    void continualDragReportsEveryMove();
    void continualDragErasesOldThumb();
    void discreteDragSnaps();
    void pressWithoutMovingKeepsValue();

    void styleTurnsButtons_data();
    void styleTurnsButtons();
    void buttonsFollowAxisPosition_data();
    void buttonsFollowAxisPosition();

    void writeCurrentWithoutParent();
    void streamRoundTrip_data();
    void streamRoundTrip();
    void placedByItsKind();
};

void TestIndicatorTrackBar::construction()
{
    // Without a parent, these are the values a bar has before anything is read or set.
    TIndicatorTrackBar bar;
    QCOMPARE(bar.Mode(), TBaseIndicator::Control);
    QVERIFY(bar.ValueSlot());
    QCOMPARE(bar.BarColor(), bar.Color());
    QCOMPARE(bar.Color(), clBtnFace);
    QCOMPARE(bar.Increment(), 0.0);
    QCOMPARE(bar.ButtonSize(), 0);
    QVERIFY(!bar.StepUpButton());
    QVERIFY(!bar.StepDownButton());
    QVERIFY(!bar.Dragging());
    QCOMPARE(bar.size(), QSize(200, 25));
    // Without buttons the track leaves the thumb 6 pixels at either end.
    const TRect full = bar.WorkRect().inflated(-1, -1);
    QCOMPARE(bar.BarRect(), Rect(full.Left + 6, full.Top, full.Right - 6, full.Bottom));
    // The range is 1 from end to end, so a pixel is worth one part of the track's length.
    QCOMPARE(bar.ValuePerPixel(), 1.0 / bar.BarRect().width());
    QVERIFY(ComponentStream::StreamChildren(bar).isEmpty());
}

void TestIndicatorTrackBar::buttonSizeFromFont_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("size");
    // The size is the font's point size but at least 10, so 1 and 8 points both give 10 while 14
    // gives 14.
    QTest::newRow("default font") << 8 << 10;
    QTest::newRow("tiny") << 1 << 10;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("large") << 14 << 14;
}

void TestIndicatorTrackBar::buttonSizeFromFont()
{
    QFETCH(int, points);
    QFETCH(int, size);
    QCOMPARE(TIndicatorTrackBar::ButtonSizeFor(points), size);
    TIndicatorTrackBar bar;
    // Set before the increment, because the buttons take their size from the font when they are
    // made.
    bar.Font()->setSize(points);
    const int width = bar.Width();
    bar.setIncrement(1.0 / 8);
    QCOMPARE(bar.ButtonSize(), size);
    // The bar grows by one button at either end: 20 pixels for a size of 10, and 28 for a size of
    // 14.
    QCOMPARE(bar.Width(), width + 2 * size);
}

void TestIndicatorTrackBar::dragValue_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<double>("value");
    // A track from 10 to 110 across x (or y), 0 to 50 at half a unit a pixel.
    const auto h = TBaseIndicator::isHorizontal;
    const auto v = TBaseIndicator::isVertical;
    // Only the coordinate along the track counts, so 500 pixels off to the side is still inside.
    // Both end positions belong to the track: (110 - 10) * 0.5 is 50, while 9 and 111 are outside.
    QTest::newRow("horizontal, left end") << h << QPoint(10, 500) << true << 0.0;
    QTest::newRow("horizontal, right end") << h << QPoint(110, 5) << true << 50.0;
    QTest::newRow("horizontal, inside") << h << QPoint(30, 0) << true << 10.0;
    QTest::newRow("horizontal, before") << h << QPoint(9, 20) << false << 0.0;
    QTest::newRow("horizontal, after") << h << QPoint(111, 20) << false << 0.0;
    QTest::newRow("vertical, top is Max") << v << QPoint(500, 10) << true << 50.0;
    QTest::newRow("vertical, bottom is Min") << v << QPoint(0, 110) << true << 0.0;
    // A vertical bar counts up from the bottom, so y = 30 gives (110 - 30) * 0.5 = 40.
    QTest::newRow("vertical, inside") << v << QPoint(0, 30) << true << 40.0;
    QTest::newRow("vertical, above") << v << QPoint(0, 9) << false << 0.0;
    QTest::newRow("vertical, below") << v << QPoint(0, 111) << false << 0.0;
}

void TestIndicatorTrackBar::dragValue()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(QPoint, pos);
    QFETCH(bool, inside);
    QFETCH(double, value);
    const TRect track = style == TBaseIndicator::isHorizontal ? Rect(10, 0, 110, 20) : Rect(0, 10, 20, 110);
    // The answer is empty outside the track, which keeps it apart from a real 0. In those rows the
    // value column is just a filler.
    const std::optional<double> result = TIndicatorTrackBar::DragValue(track, style, 0, 50, 0.5, pos);
    QCOMPARE(result.has_value(), inside);
    if (inside)
        QCOMPARE(*result, value);
}

void TestIndicatorTrackBar::incrementAddsButtons_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::newRow("horizontal") << TBaseIndicator::isHorizontal;
    QTest::newRow("vertical") << TBaseIndicator::isVertical;
}

void TestIndicatorTrackBar::incrementAddsButtons()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    TFixture f(style);
    // The size before the buttons, against which the growth is measured.
    const QSize before = f.bar->size();
    const bool vertical = style == TBaseIndicator::isVertical;
    f.bar->setIncrement(0.1);

    QCOMPARE(f.bar->Increment(), 0.1);
    QCOMPARE(f.bar->ButtonSize(), 10);
    // Two buttons of 10 pixels make 20 along the track, and the other dimension stays as it was.
    QCOMPARE(f.bar->size(), vertical ? before + QSize(0, 20) : before + QSize(20, 0));
    // Having an increment is what switches the bar to discrete values, with the increment as the
    // step.
    QCOMPARE(f.bar->ValueChange(), TBaseIndicator::vcDiscrete);
    QCOMPARE(f.bar->DiscreteStep(), 0.1);

    // The track keeps its length; the buttons sit 7 pixels off its ends.
    const TRect full = f.bar->WorkRect().inflated(-1, -1);
    const TRect track = f.bar->BarRect();
    // The size of a button plus the 6 pixels that the thumb needs at the end anyway. As the bar
    // grew by 10 at each end and the cut by 10 as well, the track's length is unchanged.
    const int cut = 10 + 6;
    QCOMPARE(track, vertical ? Rect(full.Left, full.Top + cut, full.Right, full.Bottom - cut)
                             : Rect(full.Left + cut, full.Top, full.Right - cut, full.Bottom));
    TTimerSpeedButton *up = f.bar->StepUpButton();
    TTimerSpeedButton *down = f.bar->StepDownButton();
    QVERIFY(up && down);
    QCOMPARE(up->parentWidget(), f.bar);
    // Qt does not show a child by itself when it is added to a window that is already visible, so
    // the bar must show its buttons.
    QVERIFY(up->isVisible() && down->isVisible());
    QVERIFY(up->isEnabled() && up->AutoRepeat() && !up->FocusRect());
    if (vertical) {
        // Up lies towards Max, which is at the top of a vertical bar. Its far edge is 17 pixels
        // from the track and the cut is 16, so the button ends exactly on the edge of WorkRect.
        QCOMPARE(up->geometry(), QRect(track.Left, track.Top - 10 - 7, track.width(), 10));
        QCOMPARE(down->geometry(), QRect(track.Left, track.Bottom + 7, track.width(), 10));
        QCOMPARE(up->iconSize(), QSize(9, 6));
    } else {
        // On a horizontal bar Max is at the right, so the two buttons change ends: down comes
        // first and up last.
        QCOMPARE(down->geometry(), QRect(track.Left - 10 - 7, track.Top, 10, track.height()));
        QCOMPARE(up->geometry(), QRect(track.Right + 7, track.Top, 10, track.height()));
        QCOMPARE(up->iconSize(), QSize(6, 9));
    }
    // The order is part of the check, up before down in both styles.
    QCOMPARE(ComponentStream::StreamChildren(*f.bar), (QObjectList{up, down}));
}

void TestIndicatorTrackBar::incrementSnapsValues_data()
{
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("stored");
    // 0.37 is 3.7 steps of 0.1 and goes to the nearest, 4. Values outside the range end at its
    // limits, 1 and 0.
    QTest::newRow("up") << 0.37 << 0.4;
    QTest::newRow("down") << 0.33 << 0.3;
    QTest::newRow("near the top") << 0.96 << 1.0;
    QTest::newRow("above the range") << 1.5 << 1.0;
    QTest::newRow("below the range") << -0.3 << 0.0;
}

void TestIndicatorTrackBar::incrementSnapsValues()
{
    QFETCH(double, written);
    QFETCH(double, stored);
    TFixture f;
    f.bar->setIncrement(0.1);
    // Starts from a value that no row expects, so a write that did nothing would be noticed, also
    // in the row that expects 0.
    f.bar->WriteCurrent(0.5);
    QCOMPARE(f.bar->Current(), 0.5);
    f.bar->WriteCurrent(written);
    // QCOMPARE allows doubles a tiny relative error, so a multiple of 0.1 need not match to the
    // last bit.
    QCOMPARE(f.bar->Current(), stored);
    // A new range keeps snapping to the step, not to the graduations.
    f.bar->setMax(2);
    f.bar->WriteCurrent(1.62);
    QCOMPARE(f.bar->Current(), 1.6);
}

void TestIndicatorTrackBar::incrementChangedKeepsButtons()
{
    TFixture f;
    f.bar->setIncrement(0.1);
    const QSize size = f.bar->size();
    // A QPointer turns null when its object is deleted. A new button that happened to get the old
    // address could therefore not pass for the old one below.
    QPointer<TTimerSpeedButton> up = f.bar->StepUpButton();
    f.bar->setIncrement(0.25);
    QCOMPARE(f.bar->Increment(), 0.25);
    QCOMPARE(f.bar->DiscreteStep(), 0.25);
    QCOMPARE(f.bar->size(), size);
    QCOMPARE(f.bar->StepUpButton(), up.data());
    // 0.6 is 2.4 steps of 0.25 and goes to 2 steps, 0.5. With the old step it would have stayed
    // 0.6.
    f.bar->WriteCurrent(0.6);
    QCOMPARE(f.bar->Current(), 0.5);
}

void TestIndicatorTrackBar::negativeIncrementIgnored()
{
    TFixture f;
    // Tried from both sides: a bar without buttons must not get them, and one that has them must
    // keep both them and its step.
    f.bar->setIncrement(-1);
    QCOMPARE(f.bar->Increment(), 0.0);
    QVERIFY(!f.bar->StepUpButton());
    f.bar->setIncrement(0.1);
    f.bar->setIncrement(-0.1);
    QCOMPARE(f.bar->Increment(), 0.1);
    QVERIFY(f.bar->StepUpButton());
}

void TestIndicatorTrackBar::incrementBackToZero_data()
{
    // Uses the same two rows, one for each style.
    incrementAddsButtons_data();
}

void TestIndicatorTrackBar::incrementBackToZero()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    TFixture f(style);
    const QSize before = f.bar->size();
    const TRect track = f.bar->BarRect();
    f.bar->setIncrement(0.1);
    // These follow the buttons without keeping them alive, so they tell whether the objects are
    // really deleted or merely forgotten by the bar.
    QPointer<TTimerSpeedButton> up = f.bar->StepUpButton();
    QPointer<TTimerSpeedButton> down = f.bar->StepDownButton();
    f.bar->setIncrement(0);

    QCOMPARE(f.bar->Increment(), 0.0);
    QCOMPARE(f.bar->ButtonSize(), 0);
    // The growth is taken back in full. If it were not, switching the increment on and off would
    // make the bar longer each time.
    QCOMPARE(f.bar->size(), before);
    QCOMPARE(f.bar->BarRect(), track);
    QCOMPARE(f.bar->ValueChange(), TBaseIndicator::vcContinual);
    QVERIFY(!f.bar->StepUpButton() && !f.bar->StepDownButton());
    QVERIFY(ComponentStream::StreamChildren(*f.bar).isEmpty());
    // With no click running, the buttons are deleted at once and need no event loop.
    // buttonsDroppedByTheirOwnStep covers the other case.
    QVERIFY(!up && !down);
    // Continual again: a value between the steps stays.
    f.bar->WriteCurrent(0.37);
    QCOMPARE(f.bar->Current(), 0.37);
}

void TestIndicatorTrackBar::thinBarGetsThicker()
{
    // A horizontal track 5 pixels high cannot hold a 10-pixel button.
    TFixture f;
    // 4 of the 9 pixels lie outside the track, which leaves it 5.
    f.bar->setHeight(9);
    const int thickness = f.bar->BarRect().height();
    QCOMPARE(thickness, 5);
    f.bar->setIncrement(0.1);
    // The bar gets the 5 pixels that the track lacks, so 9 becomes 14 and the track becomes 10,
    // the size of a button.
    QCOMPARE(f.bar->Height(), 9 + 10 - thickness);
    QCOMPARE(f.bar->BarRect().height(), 10);
    QCOMPARE(f.bar->StepUpButton()->height(), 10);
}

void TestIndicatorTrackBar::stepUpAndDown_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("changes");
    // Each step moves more than a pixel's worth: the bar's report and the step's own.
    QTest::newRow("up") << 0.5 << true << 0.6 << 2;
    QTest::newRow("down") << 0.5 << false << 0.4 << 2;
    // At the end nothing moves, and the step still reports once.
    QTest::newRow("up at Max") << 1.0 << true << 1.0 << 1;
    // Stepping past an end stays at the end, so nothing moved and only the step's own report is
    // left.
    QTest::newRow("down at Min") << 0.0 << false << 0.0 << 1;
}

void TestIndicatorTrackBar::stepUpAndDown()
{
    QFETCH(double, from);
    QFETCH(bool, up);
    QFETCH(double, to);
    QFETCH(int, changes);
    TFixture f;
    f.bar->setIncrement(0.1);
    // 0.3 differs from every start value, so the write after it is a real move, also to 0.0, where
    // a new bar already stands.
    f.bar->WriteCurrent(0.3);
    f.bar->WriteCurrent(from);
    // The preparations were reported too and must not be counted with the step.
    f.changes = 0;
    if (up)
        f.bar->StepUp();
    else
        f.bar->StepDown();
    QCOMPARE(f.bar->Current(), to);
    QCOMPARE(f.changes, changes);
}

void TestIndicatorTrackBar::buttonHeldOverOneSecond_data()
{
    QTest::addColumn<bool>("up");
    QTest::newRow("up") << true;
    QTest::newRow("down") << false;
}

void TestIndicatorTrackBar::buttonHeldOverOneSecond()
{
    QFETCH(bool, up);
    TFixture f;
    // A range of 100 leaves room for all the steps from 50 in either direction, so neither end
    // cuts the count short.
    f.bar->setMax(100);
    f.bar->setIncrement(1);
    f.bar->WriteCurrent(50);
    TTimerSpeedButton *button = up ? f.bar->StepUpButton() : f.bar->StepDownButton();
    const QPoint inside = button->rect().center();
    // The press starts the repeat timer but does not step by itself; the total at the end would be
    // one higher if it did.
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    // At 400 ms, then every 100 ms up to 1000 ms, plus the release.
    holdFor(*button, 1010);
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
    // 7 ticks and the release make 8 steps of 1, so 50 becomes 58 or 42.
    QCOMPARE(f.bar->Current(), up ? 58.0 : 42.0);
}

void TestIndicatorTrackBar::buttonsDroppedByTheirOwnStep_data()
{
    // Whether the step comes from the repeat timer or from the release, and whether the handler
    // turns the bar or takes its increment away.
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("turn");
    QTest::newRow("release sets Increment 0") << false << false;
    QTest::newRow("repeat sets Increment 0") << true << false;
    QTest::newRow("release turns the bar") << false << true;
}

void TestIndicatorTrackBar::buttonsDroppedByTheirOwnStep()
{
    // A handler of Change may take away the very button whose click is
    // running: it must outlive the click.
    QFETCH(bool, repeat);
    QFETCH(bool, turn);
    TFixture f;
    f.bar->setIncrement(0.1);
    // Connected after the increment was set, so the handler first runs from inside the button's
    // own click or repeat.
    QObject::connect(f.bar, &TBaseIndicator::Changed, [&f, turn] {
        if (turn)
            f.bar->WriteStyle(TBaseIndicator::isVertical);
        else
            f.bar->setIncrement(0);
    });
    // Must be a QPointer: the test needs to see the button alive after the step and gone after the
    // deferred deletion.
    QPointer<TTimerSpeedButton> up = f.bar->StepUpButton();
    const QPoint inside = up->rect().center();
    QTest::mousePress(up, Qt::LeftButton, {}, inside);
    if (repeat)
        up->RepeatTimerExpired();
    else
        QTest::mouseRelease(up, Qt::LeftButton, {}, inside);
    // The click has returned by now. The button is hidden and the bar no longer refers to it, yet
    // the object is still there, because code of its own was running when it was dropped.
    QVERIFY(up);
    QVERIFY(!up->isVisible());
    QVERIFY(f.bar->StepUpButton() != up);
    // Deletions put off with deleteLater wait for an event loop, and none is running here, so they
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!up);
    // Turning the bar leaves the new pair and nothing else, while an increment of 0 leaves no
    // button.
    QCOMPARE(f.bar->findChildren<TTimerSpeedButton *>().size(), turn ? 2 : 0);
}

void TestIndicatorTrackBar::thumbPixels()
{
    TFixture f;
    f.bar->WriteCurrent(0.5);
    f.bar->Repaint();
    const TRect track = f.bar->BarRect();
    const int edge = f.bar->BarEdge();
    // The edge is the pixel that stands for the value, and the thumb lies around it with 5 pixels
    // on either side.
    QCOMPARE(edge, f.bar->PixelPosition(0.5));
    QCOMPARE(f.bar->ThumbRect(), Rect(edge - 5, track.Top, edge + 5, track.Bottom));
    const int y = trackMiddle(track, TBaseIndicator::isHorizontal);
    // A raised frame 3 pixels wide, the inside in the instrument's colour.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(pixel(*f.bar, edge - 5 + i, y), rgbOf(clBtnHighlight));
        QCOMPARE(pixel(*f.bar, edge + 4 - i, y), rgbOf(clBtnShadow));
        QCOMPARE(pixel(*f.bar, edge, track.Top + i), rgbOf(clBtnHighlight));
        QCOMPARE(pixel(*f.bar, edge, track.Bottom - 1 - i), rgbOf(clBtnShadow));
    }
    // The 4 pixels between the frames: 3 + 4 + 3 make the thumb's width of 10.
    for (int x = edge - 2; x < edge + 2; ++x)
        QCOMPARE(pixel(*f.bar, x, y), rgbOf(f.bar->Color()));
    // The track on either side shows nothing but the instrument's colour.
    QCOMPARE(pixel(*f.bar, edge - 20, y), rgbOf(f.bar->Color()));
    // 20 pixels away is well clear of the thumb, so a track filled up to the value would show on
    // one of the two sides.
    QCOMPARE(pixel(*f.bar, edge + 20, y), rgbOf(f.bar->Color()));
}

void TestIndicatorTrackBar::continualDragReportsEveryMove()
{
    TFixture f;
    const TRect track = f.bar->BarRect();
    const int y = trackMiddle(track, TBaseIndicator::isHorizontal);
    // Min is 0 here, so a place n pixels from the track's left end stands for n * perPixel.
    const double perPixel = f.bar->ValuePerPixel();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(track.Left + 10, y));
    QVERIFY(f.bar->Dragging());
    // Pressing begins the drag but neither moves the thumb nor reports.
    QCOMPARE(f.changes, 0);

    struct TMove
    {
        // Where the pointer goes, followed by the total of reports expected by then and the value
        // after the move.
        int x;
        int changes;
        double value;
    };
    const TMove moves[] = {
        {track.Left + 40, 1, 40 * perPixel},
        // The same place again: the value stays, the move is still reported.
        {track.Left + 40, 2, 40 * perPixel},
        {track.Left + 41, 3, 41 * perPixel},
        // Off the track: ignored, the value stays at the last place inside.
        {track.Left - 3, 3, 41 * perPixel},
        {track.Right + 1, 3, 41 * perPixel},
        {track.Right, 4, 1.0},
        {track.Left, 5, 0.0},
    };
    // The rows depend on each other, since the reports add up and a move off the track keeps the
    // value of the row before. track.Right is still on the track and gives Max, while one pixel
    // further is off it.
    for (const TMove &move : moves) {
        moveHeld(f.bar, QPoint(move.x, y));
        QCOMPARE(f.changes, move.changes);
        QCOMPARE(f.bar->Current(), move.value);
    }
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(track.Left, y));
    QVERIFY(!f.bar->Dragging());
    // Moves after the release are no drag.
    moveHeld(f.bar, QPoint(track.Left + 50, y));
    // moveHeld still claims that the left button is down, so it is the end of the drag, and not
    // the event, that makes the bar ignore this move.
    QCOMPARE(f.changes, 5);
}

void TestIndicatorTrackBar::continualDragErasesOldThumb()
{
    TFixture f;
    const TRect track = f.bar->BarRect();
    const int y = trackMiddle(track, TBaseIndicator::isHorizontal);
    const QRgb face = rgbOf(f.bar->Color());
    // At 0 the thumb sticks out over the left end of the frame.
    QCOMPARE(pixel(*f.bar, track.Left - 5, y), rgbOf(clBtnHighlight));
    // Read after the first pixel() call, which does any paint that is still due.
    const int paints = f.bar->FullPaintCount();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(track.Left + 60, y));
    moveHeld(f.bar, QPoint(track.Left + 60, y));
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(track.Left + 60, y));
    // Drawn in place, not by a full paint.
    QCOMPARE(f.bar->FullPaintCount(), paints);
    // One pixel of the pointer is one pixel of the thumb, so the edge stands exactly where the
    // pointer is.
    QCOMPARE(f.bar->BarEdge(), track.Left + 60);
    // The old thumb is gone, the lowered frame's left edge is back.
    for (int x = track.Left - 5; x < track.Left - 1; ++x)
        QCOMPARE(pixel(*f.bar, x, y), face);
    // The frame runs one pixel outside the track. The old thumb covered it, so erasing must redraw
    // it and not just fill the place with the background.
    QCOMPARE(pixel(*f.bar, track.Left - 1, y), rgbOf(clBtnShadow));
    // Runs up to the new thumb, which begins at 60 - 5 = 55.
    for (int x = track.Left; x < track.Left + 55; ++x)
        QCOMPARE(pixel(*f.bar, x, y), face);
    // The new one stands at the pointer.
    QCOMPARE(pixel(*f.bar, track.Left + 55, y), rgbOf(clBtnHighlight));
    QCOMPARE(pixel(*f.bar, track.Left + 64, y), rgbOf(clBtnShadow));
    QCOMPARE(pixel(*f.bar, track.Left + 60, y), face);
    QCOMPARE(pixel(*f.bar, track.Left + 66, y), face);
}

void TestIndicatorTrackBar::discreteDragSnaps()
{
    TFixture f;
    f.bar->setIncrement(0.1);
    const TRect track = f.bar->BarRect();
    const int y = trackMiddle(track, TBaseIndicator::isHorizontal);
    // The length with the buttons in place, which is the one that the pointer's position is
    // measured against.
    const int length = track.width();
    QTest::mousePress(f.bar, Qt::LeftButton, {}, QPoint(track.Left, y));
    // 0.52 of the way snaps to 0.5 and reports it once.
    const int x = track.Left + int(length * 0.52);
    moveHeld(f.bar, QPoint(x, y));
    QCOMPARE(f.bar->Current(), 0.5);
    QCOMPARE(f.changes, 1);
    // A move that snaps to the same value reports nothing.
    moveHeld(f.bar, QPoint(x + 1, y));
    // One pixel more still lies below 0.55, where the next step would begin. A continual bar would
    // report this move; a discrete one reports only when the value changes.
    QCOMPARE(f.bar->Current(), 0.5);
    QCOMPARE(f.changes, 1);
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, QPoint(x + 1, y));
}

void TestIndicatorTrackBar::pressWithoutMovingKeepsValue()
{
    TFixture f;
    // A value well away from the place pressed, so a thumb that jumped to the pointer would be
    // noticed.
    f.bar->WriteCurrent(0.25);
    f.changes = 0;
    const TRect track = f.bar->BarRect();
    const QPoint pos(track.Left + 100, trackMiddle(track, TBaseIndicator::isHorizontal));
    QTest::mousePress(f.bar, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(f.bar, Qt::LeftButton, {}, pos);
    QCOMPARE(f.bar->Current(), 0.25);
    // Neither the press nor the release counts as a move.
    QCOMPARE(f.changes, 0);
    QVERIFY(!f.bar->Dragging());
    // Other buttons do not start a drag.
    QTest::mousePress(f.bar, Qt::RightButton, {}, pos);
    QVERIFY(!f.bar->Dragging());
    QTest::mouseRelease(f.bar, Qt::RightButton, {}, pos);
}

void TestIndicatorTrackBar::styleTurnsButtons_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("from");
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("to");
    QTest::newRow("to horizontal") << TBaseIndicator::isVertical << TBaseIndicator::isHorizontal;
    QTest::newRow("to vertical") << TBaseIndicator::isHorizontal << TBaseIndicator::isVertical;
}

void TestIndicatorTrackBar::styleTurnsButtons()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, from);
    QFETCH(TBaseIndicator::TIndicatorStyle, to);
    TFixture f(from);
    // The size without buttons, since their 20 pixels have to change direction when the bar turns.
    const QSize plain = f.bar->size();
    f.bar->setIncrement(0.1);
    f.bar->WriteStyle(to);

    QCOMPARE(f.bar->Style(), to);
    QCOMPARE(f.bar->Increment(), 0.1);
    const QSize turned = plain.transposed();
    const bool vertical = to == TBaseIndicator::isVertical;
    // Swapping the sides of the enlarged bar's plain size and adding 20 along the new axis: 200 x
    // 25 is 220 x 25 with buttons and becomes 25 x 220.
    QCOMPARE(f.bar->size(), vertical ? turned + QSize(0, 20) : turned + QSize(20, 0));
    const TRect track = f.bar->BarRect();
    TTimerSpeedButton *up = f.bar->StepUpButton();
    TTimerSpeedButton *down = f.bar->StepDownButton();
    QVERIFY(up && down);
    // The first rectangle is for up and the second for down, in either style.
    const auto [upRect, downRect] = TIndicatorTrackBar::ButtonRectsFor(track, to, 10);
    QCOMPARE(up->geometry(), upRect.toQRect());
    QCOMPARE(down->geometry(), downRect.toQRect());
    if (vertical) {
        // QRect::bottom() is the last row inside, whereas a TRect's Bottom is the first row after
        // it. That is why one comparison is < and the other >=.
        QVERIFY(up->geometry().bottom() < track.Top);
        QVERIFY(down->geometry().top() >= track.Bottom);
        QCOMPARE(up->iconSize(), QSize(9, 6));
    } else {
        QVERIFY(down->geometry().right() < track.Left);
        QVERIFY(up->geometry().left() >= track.Right);
        QCOMPARE(up->iconSize(), QSize(6, 9));
    }
    // The buttons of the old orientation are gone.
    QCOMPARE(f.bar->findChildren<TTimerSpeedButton *>().size(), 2);
    // Were the old pair still among the children to be stored, a saved bar would carry four
    // buttons.
    QCOMPARE(ComponentStream::StreamChildren(*f.bar).size(), 2);
}

void TestIndicatorTrackBar::buttonsFollowAxisPosition_data()
{
    // The same two styles again.
    incrementAddsButtons_data();
}

void TestIndicatorTrackBar::buttonsFollowAxisPosition()
{
    // The setter lays the buttons and the thumb out with the track; painting
    // then only draws, and leaves the picture it drew valid.
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    TFixture f(style);
    f.bar->setGraduations(5);
    f.bar->setIncrement(0.1);
    f.bar->WriteCurrent(0.5);
    // Paints now, so that the setter below has a finished picture to make out of date.
    f.bar->Image();
    const TRect before = f.bar->BarRect();
    f.bar->setAxisPosition(TBaseIndicator::apTopLeft);
    const TRect track = f.bar->BarRect();
    // Makes sure that the track has moved at all; otherwise the geometry checks after it would
    // prove nothing.
    QVERIFY(track != before);
    const auto [up, down] = TIndicatorTrackBar::ButtonRectsFor(track, style, 10);
    QCOMPARE(f.bar->StepUpButton()->geometry(), up.toQRect());
    QCOMPARE(f.bar->StepDownButton()->geometry(), down.toQRect());
    // The thumb is compared before any new paint, so it must have been laid out by the setter.
    QCOMPARE(f.bar->ThumbRect(), TIndicatorTrackBar::ThumbRectFor(track, style, f.bar->BarEdge()));

    // Two calls of Image() follow and only the first may paint. If painting moved a button or the
    // thumb, it could make its own picture out of date and the count would rise by 2.
    const int paints = f.bar->FullPaintCount();
    const QImage painted = f.bar->Image();
    QCOMPARE(f.bar->Image(), painted);
    QCOMPARE(f.bar->FullPaintCount(), paints + 1);
    // The same places as before the paint.
    QCOMPARE(f.bar->StepUpButton()->geometry(), up.toQRect());
    QCOMPARE(f.bar->StepDownButton()->geometry(), down.toQRect());
}

void TestIndicatorTrackBar::writeCurrentWithoutParent()
{
    // Read back before its range: a stored value is kept as it is.
    QWidget room;
    auto *bar = new TIndicatorTrackBar;
    // Far beyond the default range of 0 to 1. When a stream is read, a value limited at this point
    // would be lost before its Max arrived.
    bar->WriteCurrent(50);
    QCOMPARE(bar->Current(), 50.0);
    bar->setParent(&room);
    // With a parent the range applies again, so 70 ends at the default Max of 1.
    bar->WriteCurrent(70);
    QCOMPARE(bar->Current(), 1.0);
}

void TestIndicatorTrackBar::streamRoundTrip_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<double>("increment");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("graduations");
    const auto h = TBaseIndicator::isHorizontal;
    const auto v = TBaseIndicator::isVertical;
    // Each value lies within its range and, where there is a step, on one: 3.5 is 7 steps of 0.5
    // and 55 is 11 steps of 5. So none of them is changed when it is written.
    QTest::newRow("continual") << h << 0.0 << 1.0 << 0.25 << 0;
    QTest::newRow("horizontal with buttons") << h << 0.1 << 1.0 << 0.7 << 0;
    QTest::newRow("vertical with buttons") << v << 0.5 << 10.0 << 3.5 << 0;
    QTest::newRow("value beyond the default range") << v << 5.0 << 100.0 << 55.0 << 0;
    QTest::newRow("horizontal with a scale") << h << 0.1 << 1.0 << 0.3 << 5;
    QTest::newRow("vertical with a scale") << v << 2.0 << 20.0 << 8.0 << 4;
}

void TestIndicatorTrackBar::streamRoundTrip()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(double, increment);
    QFETCH(double, max);
    QFETCH(double, current);
    QFETCH(int, graduations);
    TFixture f(style);
    f.bar->setGraduations(graduations);
    // The order matters: the bar has a parent, so writing 55 before Max is 100 would leave only 1.
    f.bar->setMax(max);
    f.bar->setIncrement(increment);
    f.bar->WriteCurrent(current);
    f.bar->setLeft(12);
    f.bar->setTop(34);
    // Guards the test itself; a value altered here would make the comparison with the copy say
    // little.
    QCOMPARE(f.bar->Current(), current);

    const QByteArray bytes = ComponentStream::ComponentBytes(*f.bar);
    // The buttons go in as two children while there is a step.
    QCOMPARE(bytes.count("TTimerSpeedButton"), increment > 0 ? 2 : 0);

    // The registry must know the button class too, because the buttons are stored as children of
    // the bar.
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *copy = qobject_cast<TIndicatorTrackBar *>(read.get());
    QVERIFY(copy);
    comparePublished(*f.bar, *copy);
    // The stored size already contains the buttons, so reading an increment must not enlarge the
    // bar a second time.
    QCOMPARE(copy->BoundsRect(), f.bar->BoundsRect());
    QCOMPARE(copy->BarRect(), f.bar->BarRect());
    QCOMPARE(copy->ButtonSize(), f.bar->ButtonSize());
    // Two new buttons, none from the file.
    QCOMPARE(copy->findChildren<TTimerSpeedButton *>().size(), increment > 0 ? 2 : 0);
    // With no increment there are no buttons, and asking for their geometry would follow a null
    // pointer.
    if (increment > 0) {
        QCOMPARE(copy->StepUpButton()->geometry(), f.bar->StepUpButton()->geometry());
        QCOMPARE(copy->StepDownButton()->geometry(), f.bar->StepDownButton()->geometry());
    }
    // And it writes the same stream again.
    QCOMPARE(ComponentStream::ComponentBytes(*copy), bytes);
}

void TestIndicatorTrackBar::placedByItsKind()
{
    // The kind number must give this very class, and not merely some instrument.
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(5);
    QVERIFY(qobject_cast<TIndicatorTrackBar *>(made.get()));
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered("TIndicatorTrackBar"));
    // Registered although it is no instrument to be placed: a stored bar with an increment brings
    // two of them along.
    QVERIFY(classes.IsRegistered("TTimerSpeedButton"));
}

// Provides the application object that widgets and mouse events need. The moc file follows because
// the class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestIndicatorTrackBar)
#include "tst_indicatortrackbar.moc"
