/*
 * Checks TCanvas pixel by pixel on small QImages. The usual path is to draw, turn the picture into
 * a set of coordinates with the helpers below and compare that with a set built from the drawing
 * rule, so that missing and stray pixels both fail. Rectangles include their left and top and
 * exclude their right and bottom, and a line leaves out its end point; many expected values rest
 * on these two rules. A canvas draws straight into the image whose address it was given, so a test
 * may refill that image and go on with the same canvas.
 */
#include "toolkit/Canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using PixelSet = QSet<QPair<int, int>>;

// White suits most tests, since any other colour then counts as drawn. A different fill is needed
// where white itself is drawn, as in the stretching test.
QImage blank(int w = 40, int h = 40, QRgb fill = 0xFFFFFFFF)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A picture where every pixel differs from its neighbours, so that a stray
// XOR or a missed restore cannot hide.
QImage patterned(int w = 40, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The masks keep each channel within 0 to 255. For example (1, 0) becomes (37, 5, 0) and its
    // neighbour (0, 1) becomes (11, 53, 0).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 53) & 0xFF, (x * y) & 0xFF));
    return image;
}

// Any value other than the background counts, so a blended shade at an edge is caught too.
// Comparing this set with that of pixelsOf for the drawing colour proves that nothing in between
// was drawn.
PixelSet pixelsNot(const QImage &image, QRgb background)
{
    PixelSet set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                set.insert({x, y});
    return set;
}

// Only exact matches count, alpha included.
PixelSet pixelsOf(const QImage &image, QRgb color)
{
    PixelSet set;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color)
                set.insert({x, y});
    return set;
}

// Rect(2, 3, 7, 9) gives columns 2 to 6 and rows 3 to 8, which is 30 pixels. An empty or inverted
// rectangle gives an empty set, and coordinates outside a picture are kept, so a caller has to
// drop those itself.
PixelSet area(const TRect &r)
{
    PixelSet set;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            set.insert({x, y});
    return set;
}

// The loops run over the size of the first picture, so both must have the same size.
PixelSet difference(const QImage &a, const QImage &b)
{
    PixelSet set;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                set.insert({x, y});
    return set;
}

// A null rectangle united with a pixel gives just that pixel, so an empty set returns a null
// rectangle. As usual with QRect, right() and bottom() of the result are the last column and row
// that hold a pixel.
QRect boundsOf(const PixelSet &set)
{
    QRect r;
    for (const auto &p : set)
        r |= QRect(p.first, p.second, 1, 1);
    return r;
}

// An RGB32 image reports its pixels with alpha 0xFF, so the constants carry it as well; without it
// no comparison with pixel() would match.
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb black = 0xFF000000;
constexpr QRgb red = 0xFFFF0000;
constexpr QRgb blue = 0xFF0000FF;

using PixelList = QList<QPoint>;
using Drawing = std::function<void(TCanvas &)>;

} // namespace

// These let test data columns carry the types. The macro specializes a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TRect)
Q_DECLARE_METATYPE(Drawing)
Q_DECLARE_METATYPE(TPenStyle)

class TestCanvas : public QObject
{
    Q_OBJECT

private slots:
    void fillRectExcludesRightAndBottom();
    void lineExcludesEndPoint_data();
    void lineExcludesEndPoint();
    void slopedLineIsConnected();
    void wideLineOfNoLengthIsADot_data();
    void wideLineOfNoLengthIsADot();
    void widePenIsAsThickAsThePen_data();
    void widePenIsAsThickAsThePen();
    void widePenCoversItsThinLine_data();
    void widePenCoversItsThinLine();
    void lineBeyondImageKeepsItsPixels_data();
    void lineBeyondImageKeepsItsPixels();
    void endlessLinesCostTheirVisiblePixels();
    void closedPathDrawsEveryPixelOnce();
    void rectangleEdgesAndInside();
    void rectangleWithClearBrushKeepsInside();
    void frame3D_data();
    void frame3D();
    void frame3DShrinksRect();
    void focusRect_data();
    void focusRect();
    void textOutBackgroundIsTextBox();
    void textOutClearBrushLeavesBackground();
    void textTurnedReadsUpward();
    void thinPolygonIsSolid();
    void arcSweepsCounterClockwise_data();
    void arcSweepsCounterClockwise();
    void xorTwiceRestores_data();
    void xorTwiceRestores();
    void notModeInverts();
    void pixelsOutsideImage();
    void systemColorsResolve();
    void stretchDrawWithoutSmoothing();
    void copyRectReplacesPixels();
    void copyRectWithinOnePicture_data();
    void copyRectWithinOnePicture();
};

void TestCanvas::fillRectExcludesRightAndBottom()
{
    QImage image = blank();
    TCanvas canvas(&image);
    canvas.setBrushColor(clRed);
    canvas.FillRect(Rect(2, 3, 7, 9));
    // The first comparison shows that no pixel outside the rectangle was touched, the second that
    // those inside have the brush colour itself.
    QCOMPARE(pixelsNot(image, white), area(Rect(2, 3, 7, 9)));
    QCOMPARE(pixelsOf(image, red), area(Rect(2, 3, 7, 9)));
}

void TestCanvas::lineExcludesEndPoint_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<PixelList>("expected");
    QTest::newRow("horizontal") << QPoint(2, 5) << QPoint(6, 5)
                                << PixelList{{2, 5}, {3, 5}, {4, 5}, {5, 5}};
    // Lines are tried in both directions because the missing pixel depends on the direction: from
    // (6, 5) to (3, 5) it is (3, 5), the other way round it would be (6, 5).
    QTest::newRow("horizontal leftward") << QPoint(6, 5) << QPoint(3, 5)
                                         << PixelList{{6, 5}, {5, 5}, {4, 5}};
    QTest::newRow("vertical") << QPoint(4, 1) << QPoint(4, 4) << PixelList{{4, 1}, {4, 2}, {4, 3}};
    QTest::newRow("vertical upward") << QPoint(4, 4) << QPoint(4, 1) << PixelList{{4, 4}, {4, 3}, {4, 2}};
    QTest::newRow("diagonal") << QPoint(1, 1) << QPoint(5, 5)
                              << PixelList{{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    QTest::newRow("anti-diagonal") << QPoint(5, 1) << QPoint(2, 4) << PixelList{{5, 1}, {4, 2}, {3, 3}};
    QTest::newRow("empty") << QPoint(3, 3) << QPoint(3, 3) << PixelList{};
}

void TestCanvas::lineExcludesEndPoint()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(PixelList, expected);
    QImage image = blank(10, 10);
    TCanvas canvas(&image);
    canvas.MoveTo(from.x(), from.y());
    canvas.LineTo(to.x(), to.y());
    PixelSet expectedSet;
    for (const QPoint &p : expected)
        expectedSet.insert({p.x(), p.y()});
    QCOMPARE(pixelsNot(image, white), expectedSet);
    // No pen colour was set, so this also fixes black as the colour of a new canvas's pen.
    QCOMPARE(pixelsOf(image, black), expectedSet);
    // The pen moves to the end point although that pixel is not drawn; the next LineTo starts
    // there and fills it in.
    QCOMPARE(canvas.PenPos(), (TPoint{to.x(), to.y()}));
}

void TestCanvas::wideLineOfNoLengthIsADot_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("6") << 6;
}

// A wide pen's line ends are round, so a line from a point to itself is a
// dot of the pen's width there (a recorder's flat trace a pixel a step is
// a row of them); a thin pen's draws nothing, its end point being left out.
void TestCanvas::wideLineOfNoLengthIsADot()
{
    QFETCH(int, width);
    QImage image = blank(20, 20);
    TCanvas canvas(&image);
    canvas.setPenColor(clRed);
    canvas.setPenWidth(width);
    canvas.MoveTo(10, 10);
    canvas.LineTo(10, 10);
    const PixelSet drawn = pixelsNot(image, white);
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(pixelsOf(image, red), drawn);
    const QRect bounds = boundsOf(drawn);
    // A round dot may come out one pixel off either way, so width 6 passes with 5 to 7 columns and
    // rows.
    QVERIFY2(qAbs(bounds.width() - width) <= 1 && qAbs(bounds.height() - width) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(bounds.width()).arg(bounds.height())));
    QVERIFY(bounds.adjusted(-1, -1, 1, 1).contains(10, 10));

    // The same canvas goes on with a thin pen on the refilled image, to show that the dot depends
    // on the width alone.
    canvas.setPenWidth(1);
    image.fill(Qt::white);
    canvas.MoveTo(10, 10);
    canvas.LineTo(10, 10);
    QVERIFY(pixelsNot(image, white).isEmpty());
}

void TestCanvas::widePenIsAsThickAsThePen_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("to");
    for (int width = 1; width <= 6; ++width) {
        QTest::addRow("horizontal, width %d", width) << width << QPoint(30, 10);
        QTest::addRow("vertical, width %d", width) << width << QPoint(10, 30);
        // A dot of width 1 has no row, since a thin line of no length draws nothing and there
        // would be no section to measure.
        if (width > 1)
            QTest::addRow("dot, width %d", width) << width << QPoint(10, 10);
    }
}

// Across a straight line, and both ways over a dot, a pen takes as many
// pixels as it is wide, an odd one as many on each side of the line's own
// pixel.
void TestCanvas::widePenIsAsThickAsThePen()
{
    QFETCH(int, width);
    QFETCH(QPoint, to);
    QImage image = blank();
    TCanvas canvas(&image);
    canvas.setPenColor(clRed);
    canvas.setPenWidth(width);
    canvas.MoveTo(10, 10);
    canvas.LineTo(to.x(), to.y());
    const PixelSet drawn = pixelsOf(image, red);
    // The rows through the middle of a horizontal line, the columns through
    // a vertical one; both through a dot.
    const QPoint middle = (QPoint(10, 10) + to) / 2;
    // With rows set, this walks down the column through the middle and collects the rows hit;
    // otherwise it walks along the middle row and collects columns. The image is square, so its
    // width bounds both walks.
    const auto section = [&](bool rows) {
        QList<int> hits;
        for (int i = 0; i < image.width(); ++i)
            if (drawn.contains(rows ? qMakePair(middle.x(), i) : qMakePair(i, middle.y())))
                hits.append(i);
        return hits;
    };
    QList<QList<int>> runs;
    // The dot ends at (10, 10) and meets both conditions, so it is measured both ways; a straight
    // line meets only one.
    if (to.y() == 10)
        runs.append(section(true));
    if (to.x() == 10)
        runs.append(section(false));
    for (const QList<int> &across : runs) {
        // As many hits as the pen is wide, with first and last exactly width - 1 apart, means a
        // run without holes.
        QCOMPARE(across.size(), width);
        QCOMPARE(across.last() - across.first(), width - 1);
        QVERIFY(across.contains(10));
        // For width 5 the run has to start at 10 - 2 = 8 and so reach 12. An even width cannot be
        // centred on a pixel, so its side is left open.
        if (width % 2 != 0)
            QCOMPARE(across.first(), 10 - width / 2);
    }
}

void TestCanvas::widePenCoversItsThinLine_data()
{
    QTest::addColumn<int>("width");
    for (int width = 2; width <= 6; ++width)
        QTest::addRow("width %d", width) << width;
}

// Whatever its slope, a line wiped with a wider pen over the same points
// is gone, end point and all: a pointer erased that way leaves nothing.
void TestCanvas::widePenCoversItsThinLine()
{
    QFETCH(int, width);
    for (int degrees = 0; degrees < 360; ++degrees) {
        const double a = degrees * std::numbers::pi / 180;
        // The tip goes round a circle of radius 40 in steps of one degree. The sine is subtracted
        // because rows count downwards: 90 degrees gives (50, 10).
        const QPoint tip(50 + qRound(40 * std::cos(a)), 50 - qRound(40 * std::sin(a)));
        QImage image = blank(100, 100);
        TCanvas canvas(&image);
        canvas.MoveTo(50, 50);
        canvas.LineTo(tip.x(), tip.y());
        // The thin line above was drawn with the black pen of a new canvas. The wide one goes over
        // the same two points in white, so a pixel that is still not white was missed by it.
        canvas.setPenColor(clWhite);
        canvas.setPenWidth(width);
        canvas.MoveTo(50, 50);
        canvas.LineTo(tip.x(), tip.y());
        QVERIFY2(pixelsNot(image, white).isEmpty(), qPrintable(QStringLiteral("%1 degrees").arg(degrees)));
    }
}

void TestCanvas::slopedLineIsConnected()
{
    QImage image = blank(20, 20);
    TCanvas canvas(&image);
    canvas.MoveTo(2, 1);
    canvas.LineTo(7, 15);
    const PixelSet drawn = pixelsNot(image, white);
    // One pixel per row of the major axis, start included, end left out.
    QCOMPARE(drawn.size(), 14);
    QVERIFY(drawn.contains({2, 1}));
    QVERIFY(!drawn.contains({7, 15}));
    // The line spans 5 columns and 14 rows, so rows are its major axis. Counting row by row
    // catches a doubled pixel that makes up for a gap elsewhere, which the total of 14 would hide.
    for (int y = 1; y < 15; ++y) {
        int inRow = 0;
        for (int x = 0; x < 20; ++x)
            inRow += drawn.contains({x, y});
        QCOMPARE(inRow, 1);
    }
}

void TestCanvas::lineBeyondImageKeepsItsPixels_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<TPenStyle>("style");
    QTest::newRow("flat, both ends outside") << QPoint(-70, 12) << QPoint(90, 17) << TPenStyle::psSolid;
    QTest::newRow("steep, upwards") << QPoint(20, 95) << QPoint(3, -60) << TPenStyle::psSolid;
    QTest::newRow("diagonal through a corner") << QPoint(-15, 45) << QPoint(45, -15) << TPenStyle::psSolid;
    // The dashes are counted from the start of the line, far outside the picture. A line clipped
    // to the edge and started afresh there would show its gaps in the wrong places.
    QTest::newRow("dashed, phase from outside") << QPoint(-53, 3) << QPoint(80, 25) << TPenStyle::psDash;
    QTest::newRow("dash-dot, leaving and steep") << QPoint(7, -41) << QPoint(26, 77) << TPenStyle::psDashDot;
    // The rows run from -5 to -30, all above the picture, so the window has to stay blank.
    QTest::newRow("misses the image") << QPoint(-40, -5) << QPoint(70, -30) << TPenStyle::psDot;
}

void TestCanvas::lineBeyondImageKeepsItsPixels()
{
    // The same line on a picture big enough to hold all of it, seen through
    // a 30 x 30 window, is what the small picture must show.
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(TPenStyle, style);
    // The end points lie between -70 and 95, so with this margin they fall between 30 and 195,
    // well inside the large picture of 230 x 230. That line therefore needs no clipping and can
    // serve as the reference.
    const int margin = 100;
    QImage whole = blank(30 + 2 * margin, 30 + 2 * margin);
    TCanvas wholeCanvas(&whole);
    wholeCanvas.setPenStyle(style);
    wholeCanvas.MoveTo(from.x() + margin, from.y() + margin);
    wholeCanvas.LineTo(to.x() + margin, to.y() + margin);
    QImage window = blank(30, 30);
    TCanvas canvas(&window);
    canvas.setPenStyle(style);
    canvas.MoveTo(from.x(), from.y());
    canvas.LineTo(to.x(), to.y());
    QCOMPARE(window, whole.copy(margin, margin, 30, 30));
}

void TestCanvas::endlessLinesCostTheirVisiblePixels()
{
    // Lines billions of pixels long, as a scale of a damaged file asks for:
    // drawn at once, with the pixels they have on the picture.
    QImage image = blank(30, 30);
    TCanvas canvas(&image);
    canvas.setPenStyle(TPenStyle::psDash);
    canvas.MoveTo(-2000000000, 10);
    canvas.LineTo(2000000000, 10);
    // 2,000,000,000 leaves 8 when divided by 24, hence the 8 in the check. Columns 0 to 9 are on,
    // 10 to 15 are off, and from 16 a new dash begins.
    for (int x = 0; x < 30; ++x) // step 2,000,000,000 + x of an 18-on, 6-off pattern
        QCOMPARE(image.pixel(x, 10) == black, (x + 8) % 24 < 18);

    // The canvas still points at this variable, so the assignment gives it a clean picture. The
    // pen style is kept from before and has to be set back to solid.
    image = blank(30, 30);
    canvas.setPenStyle(TPenStyle::psSolid);
    // The height of 4,294,967,294 does not fit into a 32-bit int, so the line cannot be worked out
    // in that type. Row 0 is its exact middle, at column 15, and over 30 rows the slope moves it
    // by far less than a pixel.
    canvas.MoveTo(5, -2147483647);
    canvas.LineTo(25, 2147483647);
    PixelSet column;
    for (int y = 0; y < 30; ++y)
        column.insert({15, y});
    QCOMPARE(pixelsNot(image, white), column);
}

void TestCanvas::closedPathDrawsEveryPixelOnce()
{
    // Joined lines in XOR mode: a joint drawn twice would come out unchanged.
    QImage image = blank(20, 20);
    TCanvas canvas(&image);
    // White XOR white gives black, and a second pass over the same pixel turns it white again. The
    // black count of 34 is thus reached only if each corner is drawn by one line: the line that
    // starts there, as the one before leaves out its end.
    canvas.setPenMode(TPenMode::pmXor);
    canvas.setPenColor(clWhite);
    canvas.MoveTo(2, 2);
    canvas.LineTo(12, 2);
    canvas.LineTo(12, 9);
    canvas.LineTo(2, 9);
    canvas.LineTo(2, 2);
    QCOMPARE(pixelsOf(image, black).size(), 2 * 10 + 2 * 7);
    QVERIFY(pixelsOf(image, black).contains({12, 2}));
    QVERIFY(pixelsOf(image, black).contains({2, 2}));
}

void TestCanvas::rectangleEdgesAndInside()
{
    QImage image = blank(12, 12);
    TCanvas canvas(&image);
    canvas.setPenColor(clBlue);
    canvas.setBrushColor(clRed);
    canvas.Rectangle(Rect(2, 2, 8, 7));
    const PixelSet inside = area(Rect(3, 3, 7, 6));
    PixelSet edge = area(Rect(2, 2, 8, 7));
    // The whole rectangle has 6 x 5 = 30 pixels and the inside 4 x 3 = 12, so the outline drawn by
    // the pen is the remaining 18. The fill must not reach under it.
    edge.subtract(inside);
    QCOMPARE(pixelsOf(image, blue), edge);
    QCOMPARE(pixelsOf(image, red), inside);
    QCOMPARE(pixelsNot(image, white), area(Rect(2, 2, 8, 7)));
}

void TestCanvas::rectangleWithClearBrushKeepsInside()
{
    QImage image = blank(12, 12);
    TCanvas canvas(&image);
    // With a clear brush only the outline may appear; any fill that is not white would show up as
    // extra pixels inside.
    canvas.setBrushStyle(TBrushStyle::bsClear);
    canvas.Rectangle(Rect(2, 2, 8, 7));
    PixelSet edge = area(Rect(2, 2, 8, 7));
    edge.subtract(area(Rect(3, 3, 7, 6)));
    QCOMPARE(pixelsNot(image, white), edge);
}

void TestCanvas::frame3D_data()
{
    // A two-ring frame round (2, 2, 10, 8): the outer ring's last column is 9,
    // its last row 7; the inner ring runs from (3, 3) to (8, 6).
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("outer top-left") << QPoint(2, 2) << red;
    QTest::newRow("outer top edge") << QPoint(5, 2) << red;
    QTest::newRow("outer top edge end") << QPoint(8, 2) << red;
    QTest::newRow("outer left edge") << QPoint(2, 5) << red;
    QTest::newRow("outer left edge end") << QPoint(2, 6) << red;
    // The top-right and bottom-left corners belong to two edges at once. They go to the second
    // colour, so the first one's top edge ends at column 8 and its left edge at row 6.
    QTest::newRow("outer top-right takes bottom") << QPoint(9, 2) << blue;
    QTest::newRow("outer bottom-left takes bottom") << QPoint(2, 7) << blue;
    QTest::newRow("outer right edge") << QPoint(9, 5) << blue;
    QTest::newRow("outer bottom edge") << QPoint(5, 7) << blue;
    QTest::newRow("outer bottom-right") << QPoint(9, 7) << blue;
    QTest::newRow("inner top-left") << QPoint(3, 3) << red;
    QTest::newRow("inner top edge") << QPoint(6, 3) << red;
    QTest::newRow("inner top-right takes bottom") << QPoint(8, 3) << blue;
    QTest::newRow("inner bottom-left takes bottom") << QPoint(3, 6) << blue;
    QTest::newRow("inner right edge") << QPoint(8, 5) << blue;
    QTest::newRow("inside untouched") << QPoint(5, 5) << white;
    QTest::newRow("right of frame untouched") << QPoint(10, 5) << white;
    QTest::newRow("below frame untouched") << QPoint(5, 8) << white;
}

void TestCanvas::frame3D()
{
    QFETCH(QPoint, pixel);
    QFETCH(QRgb, expected);
    QImage image = blank(12, 12);
    TCanvas canvas(&image);
    // Frame3D changes the rectangle it is given, so it needs a variable and not a temporary.
    TRect r = Rect(2, 2, 10, 8);
    canvas.Frame3D(r, clRed, clBlue, 2);
    QCOMPARE(image.pixel(pixel), expected);
}

void TestCanvas::frame3DShrinksRect()
{
    QImage image = blank(12, 12);
    TCanvas canvas(&image);
    TRect r = Rect(2, 2, 10, 8);
    canvas.Frame3D(r, clRed, clBlue, 2);
    // Each of the two rings takes one pixel from every side: 2 + 2 = 4 at the left and top, 10 - 2
    // = 8 at the right, 8 - 2 = 6 at the bottom. The caller can go on drawing inside what is left.
    QCOMPARE(r, Rect(4, 4, 8, 6));
    QCOMPARE(pixelsNot(image, white), area(Rect(2, 2, 10, 8)).subtract(area(Rect(4, 4, 8, 6))));
}

void TestCanvas::focusRect_data()
{
    QTest::addColumn<TRect>("rect");
    QTest::newRow("ordinary") << Rect(3, 4, 20, 15);
    QTest::newRow("odd corners") << Rect(4, 4, 13, 11);
    // For a rectangle this thin, shrinking by one on every side leaves nothing, so the expected
    // edge is the whole rectangle. Its pixels must still be inverted once and not once for each of
    // two edges that coincide.
    QTest::newRow("one row") << Rect(2, 6, 12, 7);
    QTest::newRow("two columns") << Rect(5, 2, 7, 12);
    QTest::newRow("partly outside") << Rect(-3, -2, 10, 8);
}

void TestCanvas::focusRect()
{
    QFETCH(TRect, rect);
    const QImage original = patterned(30, 20);
    QImage image = original;
    TCanvas canvas(&image);

    canvas.DrawFocusRect(rect);
    const PixelSet changed = difference(image, original);
    PixelSet edge = area(rect);
    edge.subtract(area(rect.inflated(-1, -1)));
    PixelSet dots;
    // Dots sit where column plus row is even, counted from the picture's origin and not from the
    // rectangle's corner. Only negative coordinates have to be dropped, since no rectangle in the
    // table goes past the 30 x 20 picture on the right or below.
    for (const auto &p : edge)
        if ((p.first + p.second) % 2 == 0 && p.first >= 0 && p.second >= 0)
            dots.insert(p);
    // Exactly the dots changed, each inverted once (a corner inverted twice
    // would be missing from the changed set).
    QCOMPARE(changed, dots);
    // The XOR mask inverts the three colour channels and leaves alpha as it is.
    for (const auto &p : changed)
        QCOMPARE(image.pixel(p.first, p.second), original.pixel(p.first, p.second) ^ 0x00FFFFFFu);

    // Drawing the same rectangle again is the way to remove it, so the picture must come back
    // exactly.
    canvas.DrawFocusRect(rect);
    QCOMPARE(image, original);
}

void TestCanvas::textOutBackgroundIsTextBox()
{
    QImage image = blank(80, 40);
    TCanvas canvas(&image);
    canvas.setBrushColor(clYellow);
    canvas.Font().setColor(clBlack);
    const QString text = QStringLiteral("Ag7");
    canvas.TextOut(5, 4, text);
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    // The canvas has to measure just as Qt does for the same font, or text laid out with one would
    // not fit the box filled by the other.
    QCOMPARE(w, QFontMetrics(canvas.Font().toQFont()).horizontalAdvance(text));
    QCOMPARE(h, QFontMetrics(canvas.Font().toQFont()).height());
    QVERIFY(w > 0 && h > 0);
    // The box is yellow and the letters are black, neither of them white, so the pixels that
    // changed are exactly the text box.
    QCOMPARE(pixelsNot(image, white), area(Bounds(5, 4, w, h)));
    QVERIFY(!pixelsOf(image, black).isEmpty());
    // The pen ends at the right of the text and at the same top, so a following text can go on
    // from there.
    QCOMPARE(canvas.PenPos(), (TPoint{5 + w, 4}));
}

void TestCanvas::textOutClearBrushLeavesBackground()
{
    QImage image = blank(80, 40);
    TCanvas canvas(&image);
    canvas.setBrushStyle(TBrushStyle::bsClear);
    // Setting the colour after the clear style must not make the brush solid again; a yellow box
    // would fail the comparison of the ink below.
    canvas.setBrushColor(clYellow);
    canvas.Font().setColor(clRed);
    canvas.TextOut(5, 4, QStringLiteral("Hg"));
    const PixelSet ink = pixelsNot(image, white);
    QVERIFY(!ink.isEmpty());
    // Each changed pixel is pure red, so the letters are drawn without smoothed edges.
    QCOMPARE(pixelsOf(image, red), ink);
    // The glyphs hang from y: their top is at or below it, inside the box.
    const QRect inked = boundsOf(ink);
    QVERIFY(QRect(5, 4, canvas.TextWidth("Hg"), canvas.TextHeight("Hg")).contains(inked));
    QVERIFY(inked.top() <= 4 + QFontMetrics(canvas.Font().toQFont()).ascent() / 2);
}

void TestCanvas::textTurnedReadsUpward()
{
    QImage image = blank(60, 80);
    TCanvas canvas(&image);
    canvas.setBrushColor(clYellow);
    const QString text = QStringLiteral("Tarvel");
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    // The angle of 900 gives a quarter turn counter-clockwise.
    canvas.TextOutTurned(10, 70, text, 900);
    // The box turns about (10, 70): h columns to the right, w rows upward.
    QCOMPARE(pixelsNot(image, white), area(Rect(10, 70 - w, 10 + h, 70)));
    // The first letter, drawn first, sits at the bottom end.
    QImage straight = blank(60, 80);
    // Neither canvas has its font changed, so both draw the same letters and can be compared pixel
    // by pixel.
    TCanvas reference(&straight);
    reference.setBrushColor(clYellow);
    reference.TextOut(0, 0, text);
    // Pixel (x, y) of the straight text lands on (10 + y, 69 - x): the top-left corner (0, 0) goes
    // to (10, 69), and the far end of the top row, (w - 1, 0), goes to (10, 70 - w).
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            QCOMPARE(image.pixel(10 + y, 69 - x), straight.pixel(x, y));
}

void TestCanvas::thinPolygonIsSolid()
{
    // A needle: every row from its tip to its base is one run of pixels,
    // the fill meeting the outline without a gap.
    QImage image = blank(60, 60);
    TCanvas canvas(&image);
    canvas.setPenColor(clBlack);
    canvas.setBrushColor(clBlack);
    canvas.Polygon({{28, 52}, {50, 3}, {31, 53}});
    for (int y = 3; y <= 53; ++y) {
        QVector<int> columns;
        for (int x = 0; x < 60; ++x)
            if (image.pixel(x, y) != white)
                columns << x;
        // This has to come first, because first() and last() may not be called on an empty list.
        QVERIFY2(!columns.isEmpty(), qPrintable(QString::number(y)));
        // Columns 30 to 33 give 33 - 30 + 1 = 4 and must hold 4 pixels; a gap would make the count
        // smaller than the span.
        QCOMPARE(columns.last() - columns.first() + 1, columns.size());
    }
}

void TestCanvas::arcSweepsCounterClockwise_data()
{
    // Circle inscribed in (0, 0, 41, 41): centre (20, 20), radius 20.
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::addColumn<QRect>("allowed");   // every drawn pixel lies here
    QTest::addColumn<QRect>("forbidden"); // no drawn pixel lies here
    // The allowed area reaches one pixel past the centre both ways, columns 19 to 40 and rows 0 to
    // 21, which leaves room for rounding at the ends of the arc. The empty QRect contains no
    // point, so it forbids nothing.
    QTest::newRow("right ray to top ray") << QPoint(40, 20) << QPoint(20, 0)
                                          << QRect(19, 0, 22, 22) << QRect();
    // The same rays in the other order give the remaining three quarters. The picture around the
    // circle is allowed, and the upper right quarter, columns 23 to 40 and rows 0 to 17, is
    // forbidden.
    QTest::newRow("top ray to right ray") << QPoint(20, 0) << QPoint(40, 20)
                                          << QRect(0, 0, 41, 41) << QRect(23, 0, 18, 18);
    QTest::newRow("left ray to bottom ray") << QPoint(0, 20) << QPoint(20, 40)
                                            << QRect(0, 19, 22, 22) << QRect();
    // The two points only give directions from the centre and need not lie on the circle, so these
    // must give the same quarter as the first row.
    QTest::newRow("rays given far outside") << QPoint(200, 20) << QPoint(20, -300)
                                            << QRect(19, 0, 22, 22) << QRect();
}

void TestCanvas::arcSweepsCounterClockwise()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    QFETCH(QRect, allowed);
    QFETCH(QRect, forbidden);
    QImage image = blank(50, 50);
    TCanvas canvas(&image);
    canvas.Arc(0, 0, 41, 41, start.x(), start.y(), end.x(), end.y());
    const PixelSet drawn = pixelsNot(image, white);
    // An arc that drew nothing would pass the loop below without a single check.
    QVERIFY(drawn.size() > 20);
    for (const auto &p : drawn) {
        QVERIFY2(allowed.contains(p.first, p.second), qPrintable(QString("%1,%2").arg(p.first).arg(p.second)));
        QVERIFY(!forbidden.contains(p.first, p.second));
    }
    // Right and bottom of the bounding rectangle are exclusive.
    QVERIFY(boundsOf(drawn).right() <= 40 && boundsOf(drawn).bottom() <= 40);
}

void TestCanvas::xorTwiceRestores_data()
{
    QTest::addColumn<Drawing>("draw");
    QTest::newRow("line") << Drawing([](TCanvas &c) { c.MoveTo(1, 1); c.LineTo(30, 17); });
    // Pen settings made in a drawing stay on the canvas for its second run. Here that changes
    // nothing, as the second run sets the same style again.
    QTest::newRow("dotted line") << Drawing([](TCanvas &c) {
        c.setPenStyle(TPenStyle::psDot);
        c.MoveTo(2, 30);
        c.LineTo(35, 3);
    });
    QTest::newRow("wide polyline") << Drawing([](TCanvas &c) {
        c.setPenWidth(3);
        c.Polyline({{2, 2}, {30, 10}, {5, 35}});
    });
    QTest::newRow("rectangle") << Drawing([](TCanvas &c) { c.Rectangle(Rect(3, 4, 25, 30)); });
    QTest::newRow("ellipse") << Drawing([](TCanvas &c) { c.Ellipse(Rect(3, 4, 33, 30)); });
    QTest::newRow("polygon") << Drawing([](TCanvas &c) { c.Polygon({{5, 5}, {35, 12}, {12, 35}}); });
    QTest::newRow("arc") << Drawing([](TCanvas &c) { c.Arc(0, 0, 40, 40, 40, 20, 0, 20); });
}

void TestCanvas::xorTwiceRestores()
{
    QFETCH(Drawing, draw);
    const QImage original = patterned();
    QImage image = original;
    TCanvas canvas(&image);
    canvas.setPenMode(TPenMode::pmXor);
    canvas.setPenColor(RGBColor(0x5A, 0xC3, 0x0F));
    // The mode of the pen has to apply to the fill as well: a rectangle filled plainly with this
    // colour would still be there after the second drawing.
    canvas.setBrushColor(RGBColor(0x11, 0x22, 0x33));
    draw(canvas);
    // Without this check a drawing that does nothing would pass as restored.
    QVERIFY(image != original);
    draw(canvas);
    QCOMPARE(image, original);
}

void TestCanvas::notModeInverts()
{
    const QImage original = patterned(10, 10);
    QImage image = original;
    TCanvas canvas(&image);
    canvas.setPenMode(TPenMode::pmNot);
    canvas.MoveTo(1, 3);
    canvas.LineTo(8, 3);
    // The line covers columns 1 to 7, its end at 8 being left out. No pen colour is set, since in
    // this mode the result depends only on what was there.
    QCOMPARE(difference(image, original), area(Rect(1, 3, 8, 4)));
    QCOMPARE(image.pixel(4, 3), original.pixel(4, 3) ^ 0x00FFFFFFu);
}

void TestCanvas::pixelsOutsideImage()
{
    QImage image = blank(4, 4);
    TCanvas canvas(&image);
    canvas.setPixel(2, 1, clRed);
    QCOMPARE(canvas.Pixel(2, 1), clRed);
    // In a picture 4 pixels wide, column 4 is the first one beyond the edge. Writing there or at
    // -1 is ignored, and reading outside gives clNone, which tells it from a real colour.
    canvas.setPixel(4, 0, clRed);
    canvas.setPixel(-1, 2, clRed);
    QCOMPARE(pixelsNot(image, white).size(), 1);
    QCOMPARE(canvas.Pixel(4, 0), clNone);
    QCOMPARE(canvas.Pixel(0, -1), clNone);

    TCanvas detached;
    detached.FillRect(Rect(0, 0, 5, 5)); // no image: nothing happens
    QCOMPARE(detached.Pixel(0, 0), clNone);
}

void TestCanvas::systemColorsResolve()
{
    QImage image = blank(4, 4);
    TCanvas canvas(&image);
    canvas.setBrushColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, 4, 4));
    // A system colour stands for an entry of the application's palette and is looked up there, so
    // the expected value is taken from the palette and not written as a number.
    QCOMPARE(QColor(image.pixel(1, 1)), QGuiApplication::palette().color(QPalette::Active, QPalette::Button));
}

void TestCanvas::stretchDrawWithoutSmoothing()
{
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixel(0, 0, red);
    source.setPixel(1, 0, blue);
    source.setPixel(0, 1, black);
    source.setPixel(1, 1, white);
    // The green ground differs from the four source colours, so the white source pixel can be told
    // from untouched picture.
    QImage image = blank(10, 10, 0xFF00FF00);
    TCanvas canvas(&image);
    canvas.StretchDraw(Rect(2, 2, 6, 6), source);
    // Two source pixels spread over four, so each becomes a 2 x 2 block of its exact colour.
    // Smoothing would put mixed shades at the borders and make these sets too small.
    QCOMPARE(pixelsOf(image, red), area(Rect(2, 2, 4, 4)));
    QCOMPARE(pixelsOf(image, blue), area(Rect(4, 2, 6, 4)));
    QCOMPARE(pixelsOf(image, black), area(Rect(2, 4, 4, 6)));
    QCOMPARE(pixelsOf(image, white), area(Rect(4, 4, 6, 6)));
}

void TestCanvas::copyRectReplacesPixels()
{
    const QImage source = patterned(20, 20);
    QImage image = blank(20, 20);
    TCanvas canvas(&image);
    canvas.CopyRect(Rect(1, 2, 6, 5), source, Rect(10, 11, 15, 14));
    QCOMPARE(pixelsNot(image, white), area(Rect(1, 2, 6, 5)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            QCOMPARE(image.pixel(1 + x, 2 + y), source.pixel(10 + x, 11 + y));

    // Copying within the same image reads the pixels as they were.
    QImage self = source;
    TCanvas onSelf(&self);
    // Source and target overlap, one column apart. Copying pixel by pixel from the left would read
    // what it had just written and smear the first pixel along the row.
    onSelf.CopyRect(Rect(1, 0, 11, 1), self, Rect(0, 0, 10, 1));
    for (int x = 0; x < 10; ++x)
        QCOMPARE(self.pixel(1 + x, 0), source.pixel(x, 0));
}

void TestCanvas::copyRectWithinOnePicture_data()
{
    QTest::addColumn<TRect>("dest");
    QTest::addColumn<TRect>("source");
    QTest::addColumn<int>("format");
    const int rgb = QImage::Format_RGB32;
    const int premultiplied = QImage::Format_ARGB32_Premultiplied;
    // The shifts run in different directions because an overlapping copy in place needs a
    // different order for each: moving left or up has to start at the left or top, moving right or
    // down at the other end.
    QTest::newRow("left, as a chart scrolls") << Rect(2, 3, 30, 20) << Rect(5, 3, 33, 20) << rgb;
    QTest::newRow("right") << Rect(5, 3, 33, 20) << Rect(2, 3, 30, 20) << rgb;
    QTest::newRow("down, as a horizontal chart scrolls") << Rect(4, 6, 30, 36) << Rect(4, 2, 30, 32) << rgb;
    QTest::newRow("up") << Rect(4, 2, 30, 32) << Rect(4, 6, 30, 36) << rgb;
    QTest::newRow("diagonal") << Rect(7, 8, 37, 38) << Rect(3, 1, 33, 31) << premultiplied;
    QTest::newRow("partly off the picture") << Rect(25, 30, 55, 50) << Rect(0, 0, 30, 20) << rgb;
    // Only 5 x 5 of the requested pixels exist. QImage::copy gives zero for the rest, which is
    // black in this format, so the canvas has to write black there and not skip it.
    QTest::newRow("from beyond the picture") << Rect(0, 0, 10, 10) << Rect(35, 35, 45, 45) << rgb;
    QTest::newRow("stretched") << Rect(0, 0, 20, 10) << Rect(10, 10, 20, 15) << rgb;
    // The painter may round colours of low alpha in this format on their way through premultiplied
    // values, so a plain copy of the bytes need not give the same result.
    QTest::newRow("non-premultiplied alpha") << Rect(2, 3, 30, 20) << Rect(5, 3, 33, 20) << int(QImage::Format_ARGB32);
}

// Whatever way the copy is made, it gives the painter's pixels, as if the
// source had been read whole before the first pixel was written.
void TestCanvas::copyRectWithinOnePicture()
{
    QFETCH(TRect, dest);
    QFETCH(TRect, source);
    QFETCH(int, format);
    QImage image = patterned(40, 40).convertToFormat(QImage::Format(format));
    // Row 4 lies inside the source of both rows of the table that have alpha. It gets alpha from 0
    // to 234 in steps of 6, so transparent and half transparent pixels are copied too.
    if (image.hasAlphaChannel())
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, 4, qRgba(x * 6, 20, 200, x * 6));
    QImage expected = image.copy();
    {
        // The part is taken out whole before painting starts, so overlap cannot affect the
        // expected picture. The inner block ends the painter before that picture is compared.
        const QImage part = image.copy(source.toQRect());
        QPainter p(&expected);
        // Source mode replaces the target, alpha included; the painter's default would blend the
        // half transparent pixels with what lies below.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest.toQRect(), part);
    }
    TCanvas canvas(&image);
    canvas.CopyRect(dest, image, source);
    QCOMPARE(image, expected);
}

// The main function made here creates the application object, which fonts and the palette need.
QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
