/*
 * Checks the geometry behind dragging and resizing a frame, using plain rectangles and points,
 * with no window and no mouse events. The tests go through containment, the zone under a point,
 * one resize step and one move step, and compare each result with worked coordinates. Tables feed
 * the first three; the coarse grid and move tests spell out their cases. No state is shared
 * between tests, so they can run in whatever order is asked for.
 */
#include "rooms/Resizer.h"
#include "TestSupport.h"

#include <QTest>

// QFETCH and addColumn carry values in a QVariant, which needs these declarations for the zone and
// rectangle columns. Cursors travel as int and need none.
Q_DECLARE_METATYPE(THitZone)
Q_DECLARE_METATYPE(TRect)

class TestResizer : public QObject
{
    Q_OBJECT

private slots:
    void containsIsStrict_data();
    void containsIsStrict();
    void hitZones_data();
    void hitZones();
    void resizeSnapsToGrid_data();
    void resizeSnapsToGrid();
    void resizeKeepsAPositiveSizeOnACoarseGrid();
    void moveAdvancesInWholeSteps();
};

void TestResizer::containsIsStrict_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("inside");
    // Frame (10, 20) - (110, 45): the leftmost column and top row lie outside.
    QTest::newRow("left column") << 10 << 30 << false;
    QTest::newRow("one right of left") << 11 << 30 << true;
    QTest::newRow("rightmost column") << 109 << 30 << true;
    QTest::newRow("right edge") << 110 << 30 << false;
    QTest::newRow("top row") << 50 << 20 << false;
    QTest::newRow("below top") << 50 << 21 << true;
    QTest::newRow("bottom row") << 50 << 44 << true;
    QTest::newRow("bottom edge") << 50 << 45 << false;
}

void TestResizer::containsIsStrict()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, inside);
    QCOMPARE(TResizer::BoundsContain(Rect(10, 20, 110, 45), x, y), inside);
}

void TestResizer::hitZones_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<THitZone>("zone");
    QTest::addColumn<int>("cursor");
    // Frame (40, 50) - (100, 90).
    for (int x = 97; x <= 99; ++x)
        for (int y = 51; y <= 53; ++y)
            QTest::addRow("top right %d,%d", x, y) << x << y << hzTopRight << int(crSizeNESW);
    // The corner zone is three pixels square, starting inside the border: columns 97 to 99 and
    // rows 51 to 53 here. Column 96 and row 54 are the first to fall back to the body.
    QTest::newRow("left of top right") << 96 << 52 << hzBody << int(crSizeAll);
    QTest::newRow("below top right") << 98 << 54 << hzBody << int(crSizeAll);
    QTest::newRow("top left") << 41 << 51 << hzTopLeft << int(crSizeNWSE);
    QTest::newRow("top left inner corner") << 43 << 53 << hzTopLeft << int(crSizeNWSE);
    QTest::newRow("past top left") << 44 << 53 << hzBody << int(crSizeAll);
    QTest::newRow("bottom left") << 42 << 88 << hzBottomLeft << int(crSizeNESW);
    QTest::newRow("bottom right") << 99 << 89 << hzBottomRight << int(crSizeNWSE);
    // The zone's inner corner: 100 - 3 = 97 and 90 - 3 = 87. One row higher is body again.
    QTest::newRow("bottom right outer") << 97 << 87 << hzBottomRight << int(crSizeNWSE);
    QTest::newRow("above bottom right") << 97 << 86 << hzBody << int(crSizeAll);
    QTest::newRow("body") << 70 << 70 << hzBody << int(crSizeAll);
}

void TestResizer::hitZones()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(THitZone, zone);
    QFETCH(int, cursor);
    const TRect b = Rect(40, 50, 100, 90);
    QCOMPARE(TResizer::ZoneAt(b, x, y), zone);
    QCOMPARE(int(TResizer::ZoneCursor(zone)), cursor);
}

void TestResizer::resizeSnapsToGrid_data()
{
    QTest::addColumn<TRect>("start");
    QTest::addColumn<THitZone>("zone");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<TRect>("expected");
    const TRect r = Rect(12, 20, 60, 70);
    // Only the dragged sides snap: 37 / 5 = 7.4 rounds to 7, giving 35, and 53 / 5 = 10.6 rounds
    // to 11, giving 55.
    QTest::newRow("bottom right snaps") << r << hzBottomRight << 37 << 53 << 5 << Rect(12, 20, 35, 55);
    // The 10-pixel limit applies to the pointer before snapping: 22 is exactly 10 off the left,
    // then snaps to 20, leaving a width of 8.
    QTest::newRow("eight pixels wide") << r << hzBottomRight << 22 << 53 << 5 << Rect(12, 20, 20, 55);
    // Pointer 20 is only 8 off the left side, so the right side is held at 12 + 10 = 22 and is not
    // snapped.
    QTest::newRow("held 10 off the left") << r << hzBottomRight << 20 << 53 << 5 << Rect(12, 20, 22, 55);
    QTest::newRow("held 10 below the top") << r << hzBottomRight << 37 << 25 << 5 << Rect(12, 20, 35, 30);
    // 25 / 10 = 2.5 goes down to 2 while 35 / 10 = 3.5 goes up to 4.
    QTest::newRow("tie goes to even") << r << hzBottomRight << 25 << 35 << 10 << Rect(12, 20, 20, 40);
    QTest::newRow("top left") << r << hzTopLeft << 8 << 13 << 5 << Rect(10, 15, 60, 70);
    QTest::newRow("top left held") << r << hzTopLeft << 55 << 65 << 5 << Rect(50, 60, 60, 70);
    QTest::newRow("top right") << r << hzTopRight << 81 << 4 << 5 << Rect(12, 5, 80, 70);
    // Negative coordinates round to the nearest line too: -3 / 5 = -0.6 becomes -1, so the left
    // side lands on -5.
    QTest::newRow("bottom left") << r << hzBottomLeft << -3 << 99 << 5 << Rect(-5, 20, 60, 100);
    QTest::newRow("body leaves it") << r << hzBody << 0 << 0 << 5 << r;
}

void TestResizer::resizeSnapsToGrid()
{
    QFETCH(TRect, start);
    QFETCH(THitZone, zone);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, spacing);
    QFETCH(TRect, expected);
    QCOMPARE(ResizeStep(start, zone, x, y, spacing), expected);
}

void TestResizer::resizeKeepsAPositiveSizeOnACoarseGrid()
{
    // With a 50-pixel grid the dragged sides snap onto or past the fixed ones;
    // the fixed sides stay and the dragged ones keep one step off them.
    const TRect right = ResizeStep(Rect(12, 60, 200, 200), hzBottomRight, 24, 72, 50);
    QCOMPARE(right, Rect(12, 60, 62, 110));
    // Pointer 76 snaps to 100, past the fixed 90, so the dragged sides stop at 90 - 50 = 40.
    const TRect left = ResizeStep(Rect(0, 0, 90, 90), hzTopLeft, 76, 76, 50);
    QCOMPARE(left, Rect(40, 40, 90, 90));
}

void TestResizer::moveAdvancesInWholeSteps()
{
    TRect r = Bounds(13, 20, 50, 30);
    TPoint last{100, 100};
    // Three pixels: nothing yet, the travel stays in `last`.
    TMoveStep step = MoveStep(r, last, 103, 101, 5);
    QCOMPARE(step.Rect, r);
    QCOMPARE(step.Last, last);
    // Six pixels from `last`: one step; the remainder stays.
    step = MoveStep(r, last, 106, 100, 5);
    QCOMPARE(step.Rect.Left, 18);
    QCOMPARE(step.Last, (TPoint{105, 100}));
    // Backwards truncates toward zero as well.
    step = MoveStep(r, last, 93, 96, 5);
    QCOMPARE(step.Rect.Left, 8);
    QCOMPARE(step.Rect.Top, 20);
    QCOMPARE(step.Last, (TPoint{95, 100}));
    // The rectangle keeps its size and stays off the grid lines it started between.
    QCOMPARE(step.Rect.width(), 50);
    QCOMPARE(step.Rect.Left % 5, 3);
}

QTEST_APPLESS_MAIN(TestResizer)
#include "tst_resizer.moc"
