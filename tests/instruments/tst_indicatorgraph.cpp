/*
 * Exercises the recorder chart component through its public interface: line records, range
 * setters, streaming, axis layout, scrolling, traces, and recording with replay. Drawing tests
 * share one path: setUp attaches a hand-moved clock, wait() moves it, SyncValue() makes the graph
 * take the elapsed time, and the image is then searched for exact colours. Expected pixels follow
 * from a plot 198 pixels long in time and 98 across, covering 40 s unless a test changes it. In
 * the vertical style values run up and time runs sideways with the newest column at the right; in
 * the horizontal style values run to the right and the newest row is at the top.
 */
#include "TestSupport.h"

#include "instruments/IndicatorGraph.h"
#include "toolkit/ComponentStream.h"

#include <QTest>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// QColor::rgb() gives a fully opaque value, so the result can be compared directly with
// QImage::pixel(), whose value includes alpha.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// Writes the graph to component bytes and builds a second graph from them, which the caller owns.
// Reading goes through a registry local to the call, so the class has to be registered in it
// before the bytes are read.
std::unique_ptr<TIndicatorGraph> roundTrip(const TIndicatorGraph &graph)
{
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorGraph>();
    return ComponentStream::ComponentFromBytesAs<TIndicatorGraph>(ComponentStream::ComponentBytes(graph),
                                                                  classes);
}

// Fetches a copy of the record of line k; changes to it reach the graph only through SetLine. The
// caller must pass the number of an existing line, counted from 0 without the main line.
TLineRecord lineOf(const TIndicatorGraph &graph, int k)
{
    TLineRecord line;
    const bool found = graph.GetLine(k, line);
    // QVERIFY cannot stand here: on failure it returns without a value, which a function with a
    // result does not allow.
    Q_ASSERT(found);
    return line;
}

// A clock the test moves by hand, in milliseconds.
class TFakeClock : public TRecorderClock
{
public:
    // The time is given in days, as 86400000 ms make one day; a wait of 1000 ms therefore raises
    // it by 1/86400.
    double Now() const override { return Ms / 86400000.0; }
    void wait(int ms) { Ms += ms; }
    double Ms = 1000.0;
};

// A recorder on a white plot with a blue grid, reading the fake clock.
void setUp(TIndicatorGraph &graph, const TFakeClock &clock, TBaseIndicator::TIndicatorStyle style)
{
    graph.setStyle(style);
    graph.setFonColor(clWhite);
    graph.setGridColor(clBlue);
    // The graph goes on reading this same clock object after the call, so the clock must outlive
    // it. The tests declare the clock ahead of the graph, which makes the graph the first to be
    // destroyed.
    graph.setClock(clock);
}

// Whether a column (vertical) or a row (horizontal) of the plot holds the colour.
bool lineHas(const QImage &image, const TRect &plot, bool vertical, int at, QRgb color)
{
    // Top and Left belong to the plot while Bottom and Right are one past it, so the scan runs
    // over a half-open range and never touches the frame at the far side.
    const int from = vertical ? plot.Top : plot.Left;
    const int to = vertical ? plot.Bottom : plot.Right;
    for (int i = from; i < to; ++i)
        if ((vertical ? image.pixel(at, i) : image.pixel(i, at)) == color)
            return true;
    return false;
}

// Tells whether some pixel in the area has exactly the ink colour. Right and Bottom are exclusive,
// and an empty area gives false.
bool hasInk(const QImage &image, const TRect &area, QRgb ink)
{
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (image.pixel(x, y) == ink)
                return true;
    return false;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot named with _data first to supply the
// rows for its namesake. Each test builds its own graph, so no state passes from one to the next.
// A new test has to be declared under private slots to be run.
class TestIndicatorGraph : public QObject
{
    Q_OBJECT

private slots:
    void lineRecords();
    void writersKeepRangeAndLimits();
    void seriesBytes();
    void roundTripKeepsEverything_data();
    void roundTripKeepsEverything();
    void graduationsAddAndRemoveTheAxis_data();
    void graduationsAddAndRemoveTheAxis();
    void chartMovesWithTheClock();
    void timeGridLines_data();
    void timeGridLines();
    void linesAndLimits_data();
    void linesAndLimits();
    void valuesFarOutsideTheRange_data();
    void valuesFarOutsideTheRange();
    void traceWidths_data();
    void traceWidths();
    void withoutMainInputStillScrolls();
    void repaintKeepsTheChart();
    void recordAndReset();
    void replayRunsToTheEnd();
    void recordLogKeepsTheNewest();
};

// Checks how added lines take over the main line's settings and how line numbers relate to input
// slots. Slot 0 belongs to the main line, so line k uses slot k + 1.
void TestIndicatorGraph::lineRecords()
{
    TIndicatorGraph graph;
    QCOMPARE(graph.SeriesCount(), 0);
    // With no added lines the list still has one entry, the slot of the main line.
    QCOMPARE(graph.LinesList().size(), 1);

    graph.setLineColor(clLime);
    graph.setLineWidth(3);
    graph.WriteCurrent(0.25);
    graph.AddLine();
    graph.setLineColor(clBlue);
    graph.AddLine();
    QCOMPARE(graph.SeriesCount(), 2);
    QCOMPARE(graph.LinesList().size(), 3);
    // A new line starts without an input slot.
    QCOMPARE(graph.LinesList().at(2), nullptr);

    TLineRecord first = lineOf(graph, 0);
    QCOMPARE(first.PenStyle, quint8(0));
    QCOMPARE(first.Color, quint32(clLime));
    QCOMPARE(first.Width, 3);
    QCOMPARE(first.Value, 0.25);
    QCOMPARE(first.LastPixel, graph.LastPixel());
    QCOMPARE(lineOf(graph, 1).Color, quint32(clBlue));

    // Line numbers beyond the last are ignored.
    TLineRecord none;
    QVERIFY(!graph.GetLine(2, none));
    first.Value = 7.5;
    graph.SetLine(2, first);
    graph.DeleteLine(2);
    QCOMPARE(graph.SeriesCount(), 2);

    // The slot of a line goes with it.
    double slot = 1.0;
    graph.setLineSlot(2, &slot);
    graph.SetLine(0, first);
    QCOMPARE(lineOf(graph, 0).Value, 7.5);
    graph.DeleteLine(0);
    QCOMPARE(graph.SeriesCount(), 1);
    QCOMPARE(lineOf(graph, 0).Color, quint32(clBlue));
    QCOMPARE(graph.LinesList().size(), 2);
    QCOMPARE(graph.LinesList().at(1), &slot);
}

// Checks what the setters do with values that break the order of the range. The calls build on one
// another, as each one is judged against the range left by those before.
void TestIndicatorGraph::writersKeepRangeAndLimits()
{
    TIndicatorGraph graph;
    // A maximum below the current minimum of 0 is refused and the old value of 1 stays.
    graph.setMax(-1.0);
    QCOMPARE(graph.Max(), 1.0);
    graph.setMax(10.0);
    // The upper limit stood at the old maximum and moves with it from 1 to 10.
    QCOMPARE(graph.UpLimit(), 10.0);
    // A minimum equal to the maximum is refused too, since the range would be empty and a value
    // could not be scaled to a pixel.
    graph.setMin(10.0);
    QCOMPARE(graph.Min(), 0.0);
    graph.setMin(-10.0);
    QCOMPARE(graph.LowLimit(), -10.0);

    graph.setUpLimit(5.0);
    QCOMPARE(graph.UpLimit(), 5.0);
    // A limit beyond the range is brought back to its end: 11 becomes 10, not the 5 set before.
    graph.setUpLimit(11.0);
    QCOMPARE(graph.UpLimit(), 10.0);
    graph.setLowLimit(-20.0);
    QCOMPARE(graph.LowLimit(), -10.0);
    // Value units per pixel: the range from -10 to 10 spread over the plot's height.
    QCOMPARE(graph.Resolution(), 20.0 / graph.PlotRect().height());

    graph.setMinorGrad(-3);
    QCOMPARE(graph.MinorGrad(), 0);
    graph.setSaveInterval(15);
    QCOMPARE(graph.SaveInterval(), 0);

    // A chart with no time extent stands still.
    graph.setTimeInterval(0);
    QCOMPARE(graph.PixelsPerMs(), 0.0);
    // The interval is in seconds and the speed in pixels per millisecond, hence 20 becomes 20000.
    graph.setTimeInterval(20);
    QCOMPARE(graph.PixelsPerMs(), graph.PlotRect().width() / 20000.0);
}

// Pins the byte layout of the Series value: a 4-byte little-endian head followed by 32 bytes for
// each line. The head is the number of lines less one, so no lines give -1, which is ffffffff, and
// two lines give 1.
void TestIndicatorGraph::seriesBytes()
{
    TIndicatorGraph graph;
    QCOMPARE(graph.Series(), QByteArray::fromHex("ffffffff"));

    graph.WriteCurrent(0.5);
    graph.AddLine();
    graph.AddLine();
    TLineRecord line = lineOf(graph, 1);
    line.PenStyle = 2;
    // A recognisable pattern in a reserved field shows that the bytes are carried through
    // unchanged instead of being cleared.
    line.Reserved2 = 0xdeadbeef;
    graph.SetLine(1, line);
    const QByteArray series = graph.Series();
    QCOMPARE(series.size(), 4 + 64);
    QCOMPARE(series.left(4), QByteArray::fromHex("01000000"));
    // Each record exactly as held, little-endian, reserved bytes included.
    const QByteArray second = series.mid(4 + 32, 32);
    QCOMPARE(quint8(second[0]), quint8(2));
    // The colour of a line added with the default settings: clYellow is 0x0000ffff, with red in
    // the lowest byte.
    QCOMPARE(second.mid(4, 4), QByteArray::fromHex("ffff0000"));
    QCOMPARE(second.mid(8, 4), QByteArray::fromHex("01000000"));
    QCOMPARE(second.mid(12, 4), QByteArray::fromHex("efbeadde"));
    double value = 0.0;
    // memcpy takes the double out of the byte array without needing the data to be aligned for it.
    std::memcpy(&value, second.constData() + 16, 8);
    QCOMPARE(value, 0.5);

    // The stream carries the value and rebuilds the lines from it.
    const auto read = roundTrip(graph);
    QCOMPARE(read->SeriesCount(), 2);
    QCOMPARE(read->Series(), series);
    QCOMPARE(read->LinesList().size(), 3);
    QVERIFY(ComponentStream::ComponentBytes(graph).contains("\x06Series\x0a\x44\x00\x00\x00\x01\x00\x00\x00"));
}

// The rows pair both styles with and without an axis, and include ranges that end at or below
// zero, which the graph can reach only if minimum and maximum are set in the right order.
void TestIndicatorGraph::roundTripKeepsEverything_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<int>("graduations");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::newRow("vertical") << TBaseIndicator::isVertical << 0 << 1.0 << 0.0;
    QTest::newRow("horizontal") << TBaseIndicator::isHorizontal << 0 << 1.0 << 0.0;
    QTest::newRow("horizontal with axis") << TBaseIndicator::isHorizontal << 4 << 50.0 << -50.0;
    QTest::newRow("vertical with axis") << TBaseIndicator::isVertical << 5 << 0.0 << -8.0;
    QTest::newRow("range below zero") << TBaseIndicator::isVertical << 0 << -2.0 << -6.0;
}

void TestIndicatorGraph::roundTripKeepsEverything()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(int, graduations);
    QFETCH(double, max);
    QFETCH(double, min);

    TIndicatorGraph graph;
    graph.setStyle(style);
    // Lowering the minimum first makes room for any maximum in the rows. For the range -6 to -2
    // the steps are -100 to 1, -100 to -2, then -6 to -2; setting -2 at once would be refused, as
    // it lies below the starting minimum of 0.
    graph.setMin(-100.0);
    graph.setMax(max);
    graph.setMin(min);
    graph.setGraduations(graduations);
    graph.setInnerBevel(TBaseIndicator::bvLowered);
    graph.setLineColor(clLime);
    graph.setTimeInterval(60);
    graph.setShowTimeLabel(true);
    graph.setSaveInterval(9);
    graph.AddLine();
    const QSize size = graph.size();
    // In the horizontal style time runs down the component, so the long side is its height.
    if (style == TBaseIndicator::isHorizontal)
        QVERIFY(size.height() > size.width());

    const auto read = roundTrip(graph);
    QCOMPARE(read->Style(), style);
    QCOMPARE(read->size(), size);
    QCOMPARE(read->PlotRect(), graph.PlotRect());
    // The copy comes back with a save interval of 0, although the source was given 9 before it was
    // written.
    QCOMPARE(read->SaveInterval(), 0);
    comparePublished(graph, *read);
}

void TestIndicatorGraph::graduationsAddAndRemoveTheAxis_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<TBaseIndicator::TAxisPosition>("position");
    QTest::newRow("vertical, right") << TBaseIndicator::isVertical << TBaseIndicator::apBottomRight;
    QTest::newRow("vertical, left") << TBaseIndicator::isVertical << TBaseIndicator::apTopLeft;
    QTest::newRow("horizontal, below") << TBaseIndicator::isHorizontal << TBaseIndicator::apBottomRight;
    QTest::newRow("horizontal, above") << TBaseIndicator::isHorizontal << TBaseIndicator::apTopLeft;
}

// Checks that the axis is added outside the plot: the component grows or shrinks by the axis and
// the plot keeps its extent. Size and plot taken before the axis appears serve as reference for
// the way there and back.
void TestIndicatorGraph::graduationsAddAndRemoveTheAxis()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(TBaseIndicator::TAxisPosition, position);
    TIndicatorGraph graph;
    graph.setStyle(style);
    graph.setAxisPosition(position);
    const QSize size = graph.size();
    const TRect plot = graph.PlotRect();

    // A single graduation is not enough for an axis, so nothing may change size yet.
    graph.setGraduations(1);
    QCOMPARE(graph.size(), size);
    QVERIFY(!graph.AxisShown());

    graph.setGraduations(5);
    QVERIFY(graph.AxisShown());
    const QSize axis = graph.AxisImage().size();
    const bool vertical = style == TBaseIndicator::isVertical;
    // The component grows across the axis by its thickness and one pixel of gap; its other side
    // stays as it was.
    QCOMPARE(graph.size(), vertical ? size + QSize(axis.width() + 1, 0) : size + QSize(0, axis.height() + 1));
    // The plot keeps its size and the axis runs along all of it.
    QCOMPARE(graph.PlotRect().width(), plot.width());
    QCOMPARE(graph.PlotRect().height(), plot.height());
    QCOMPARE(vertical ? axis.height() : axis.width(), vertical ? plot.height() : plot.width());
    QCOMPARE(graph.TickSpacing(), (vertical ? plot.height() : plot.width()) / 5.0);
    const bool moved = position == TBaseIndicator::apTopLeft;
    // An axis at the left or top pushes the plot along by its thickness and the gap, while one at
    // the right or bottom leaves the plot's origin alone.
    QCOMPARE(vertical ? graph.PlotRect().Left : graph.PlotRect().Top,
             (vertical ? plot.Left : plot.Top) + (moved ? (vertical ? axis.width() : axis.height()) + 1 : 0));

    // Turned with its axis, the plot is just turned; back again, all is as it was.
    const QSize withAxis = graph.size();
    graph.setStyle(vertical ? TBaseIndicator::isHorizontal : TBaseIndicator::isVertical);
    QVERIFY(graph.AxisShown());
    QCOMPARE(graph.PlotRect().width(), plot.height());
    QCOMPARE(graph.PlotRect().height(), plot.width());
    QCOMPARE(vertical ? graph.AxisImage().width() : graph.AxisImage().height(),
             vertical ? plot.height() : plot.width());
    graph.setStyle(style);
    QCOMPARE(graph.size(), withAxis);

    graph.setGraduations(0);
    QVERIFY(!graph.AxisShown());
    QCOMPARE(graph.size(), size);
    QCOMPARE(graph.PlotRect(), plot);
}

// Checks that the chart advances by whole pixels and carries the fraction to the next step, so
// many short steps come as far as one long one.
void TestIndicatorGraph::chartMovesWithTheClock()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    const TRect plot = graph.PlotRect();
    QCOMPARE(plot.width(), 198);
    QCOMPARE(graph.PixelsPerMs(), 198 / 40000.0);
    double input = 0.5;
    graph.setValueSlot(&input);

    // About one pixel every 200 ms: shorter steps only carry the time.
    const int count = graph.FullPaintCount();
    // The first call for the image makes the one full paint this test allows; the count was taken
    // just before it.
    graph.Image();
    for (int i = 0; i < 5; ++i) {
        clock.wait(40);
        graph.SyncValue();
    }
    QCOMPARE(graph.TimeBase(), 200);
    // 200 ms are worth 0.99 of a pixel, so the whole amount is still being carried and no column
    // has been drawn. The sum comes from five steps, and QCOMPARE allows for the small rounding
    // difference between doubles.
    QCOMPARE(graph.PixelCarry(), 200 * 198 / 40000.0);
    QVERIFY(!lineHas(graph.Image(), plot, true, plot.Right - 1, rgb(clYellow)));
    // 240 ms make 1.188 pixels: one column is drawn and 0.188 is carried on.
    clock.wait(40);
    graph.SyncValue();
    QVERIFY(lineHas(graph.Image(), plot, true, plot.Right - 1, rgb(clYellow)));
    QVERIFY(!lineHas(graph.Image(), plot, true, plot.Right - 2, rgb(clYellow)));

    // Eight seconds later the line has come Trunc(8240 x 198 / 40000) pixels.
    for (int i = 0; i < 200; ++i) {
        clock.wait(40);
        graph.SyncValue();
    }
    // Integer division cuts 40.788 down to 40. Dropping the fraction at each 40 ms step would
    // leave the chart where it was, since one step is worth only 0.198 of a pixel.
    const int drawn = 8240 * 198 / 40000;
    QVERIFY(lineHas(graph.Image(), plot, true, plot.Right - drawn, rgb(clYellow)));
    QVERIFY(!lineHas(graph.Image(), plot, true, plot.Right - drawn - 1, rgb(clYellow)));
    // Drawn in place: no full repaint.
    QCOMPARE(graph.FullPaintCount(), count + 1);

    // A clock set back costs no time: the next steps move the chart again.
    clock.wait(-60000);
    // The graph takes the earlier time as its new starting point without moving its time base. If
    // it kept the old reading, the next second would still lie about a minute in the past and
    // would not count.
    graph.SyncValue();
    QCOMPARE(graph.TimeBase(), 8240);
    clock.wait(1000);
    graph.SyncValue();
    QCOMPARE(graph.TimeBase(), 9240);
}

void TestIndicatorGraph::timeGridLines_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::newRow("vertical") << TBaseIndicator::isVertical;
    QTest::newRow("horizontal") << TBaseIndicator::isHorizontal;
}

// Checks when the time grid lines appear and where their labels stand, in both styles. One second
// moves the chart by 4.95 pixels, so a line is on the newest column or row only in the second that
// draws it.
void TestIndicatorGraph::timeGridLines()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    const bool vertical = style == TBaseIndicator::isVertical;
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, style);
    graph.setShowTimeLabel(true);
    graph.AxisFont()->setSize(20);
    const TRect plot = graph.PlotRect();
    // The newest line or row, where a line that is due is drawn.
    const int newest = vertical ? plot.Right - 1 : plot.Top + 1;

    // Each line comes with the first advance past half its period.
    QVector<int> linesAt;
    for (int second = 1; second <= 30; ++second) {
        clock.wait(1000);
        graph.SyncValue();
        if (lineHas(graph.PlotImage(), plot, vertical, newest, rgb(clBlue)))
            linesAt.append(second);
    }
    // The period is ten seconds and half of it is five, so with steps of a second the first line
    // comes at 6, then one every ten seconds.
    QCOMPARE(linesAt, (QVector<int>{6, 16, 26}));
    // Thirty seconds are three whole periods, so the grid time is back at 0.
    QCOMPARE(graph.GridTime(), 0);

    // The label of the last line: "26", left of (vertical) or below
    // (horizontal) the line, ending at the plot's bottom or starting at its left.
    TCanvas canvas;
    TFont font(*graph.Font());
    // The label is measured in the graph's own font at size 10, not in the axis font, which was
    // set to 20 above.
    font.setSize(10);
    canvas.setFont(font);
    const QString label = QStringLiteral("26");
    const int w = canvas.TextWidth(label);
    const int h = canvas.TextHeight(label);
    const QImage &image = graph.PlotImage();
    // Where the line is now, four seconds of chart later.
    int at = newest;
    // Walks from the newest end towards older time until it meets the line. Four seconds at 4.95
    // pixels put it about 20 pixels away, so 40 tries are enough and stay inside the plot.
    for (int i = 0; i < 40 && !lineHas(image, plot, vertical, at, rgb(clBlue)); ++i)
        at += vertical ? -1 : 1;
    QVERIFY(lineHas(image, plot, vertical, at, rgb(clBlue)));
    if (vertical) {
        // The area stops short of the line's own column, as the line is blue as well and would
        // pass for label ink.
        QVERIFY(hasInk(image, Rect(at - w - 1, plot.Bottom - h, at - 1, plot.Bottom), rgb(clBlue)));
        QVERIFY(!hasInk(image, Rect(at + 1, plot.Bottom - h, plot.Right, plot.Bottom), rgb(clBlue)));
    } else {
        QVERIFY(hasInk(image, Rect(plot.Left, at + 1, plot.Left + w, at + 1 + h), rgb(clBlue)));
        // Everything newer than the line must be free of blue, which shows that the label stands
        // on the older side.
        QVERIFY(!hasInk(image, Rect(plot.Left, plot.Top, plot.Right, at), rgb(clBlue)));
    }
}

void TestIndicatorGraph::linesAndLimits_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::newRow("vertical") << TBaseIndicator::isVertical;
    QTest::newRow("horizontal") << TBaseIndicator::isHorizontal;
}

// Checks the pixel positions of the main trace, an added line and both limits, and that each is
// one pixel thick. Five seconds bring 24.75 pixels of chart, so 24 columns or rows are drawn and
// the positions probed below lie within them.
void TestIndicatorGraph::linesAndLimits()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    const bool vertical = style == TBaseIndicator::isVertical;
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, style);
    graph.setUpLimit(0.8);
    graph.setLowLimit(0.2);
    graph.setLineColor(clLime);
    graph.AddLine();
    TLineRecord line = lineOf(graph, 0);
    line.Color = quint32(clFuchsia);
    line.Value = 0.25;
    // The added line has no input slot, so it keeps the value written into its record and traces
    // 0.25 from there.
    graph.SetLine(0, line);
    // Set after AddLine, this colours the main line alone.
    graph.setLineColor(clYellow);
    double input = 0.5;
    graph.setValueSlot(&input);
    for (int i = 0; i < 5; ++i) {
        clock.wait(1000);
        graph.SyncValue();
    }

    const TRect plot = graph.PlotRect();
    QCOMPARE(plot, vertical ? Rect(1, 1, 199, 99) : Rect(1, 1, 99, 199));
    // Value to pixel over 98 pixels, ties to even: 0.5 -> 49, 0.8 -> 78,
    // 0.2 -> 20, 0.25 -> 24, counted up from the bottom or right from the left.
    const auto across = [&](int offset) { return vertical ? plot.Bottom - offset : plot.Left + offset; };
    // Offset 0 would land on plot.Bottom, one row outside the plot, so it is held at the last row.
    // In the horizontal style the same happens at the other end: offset 98 gives 99, which is
    // plot.Right, and is held at 98.
    QCOMPARE(graph.ValueToPixel(0.0), vertical ? plot.Bottom - 1 : plot.Left);
    QCOMPARE(graph.ValueToPixel(1.0), vertical ? plot.Top : plot.Right - 1);
    QImage image = graph.Image();
    const auto pixel = [&](int a, int back) {
        return vertical ? image.pixel(plot.Right - back, a) : image.pixel(a, plot.Top + back);
    };
    // The products before rounding are 49, 78.4, 19.6 and 24.5; the last one is the tie that goes
    // to the even 24.
    const struct
    {
        int Offset;
        TColor Color;
    } expected[] = {{49, clYellow}, {78, clRed}, {20, clAqua}, {24, clFuchsia}};
    for (const auto &e : expected) {
        for (int back = 2; back < 15; ++back)
            QCOMPARE(pixel(across(e.Offset), back), rgb(e.Color));
        // White on both sides shows a trace of exactly one pixel.
        QCOMPARE(pixel(across(e.Offset) + 1, 3), rgb(clWhite));
        QCOMPARE(pixel(across(e.Offset) - 1, 3), rgb(clWhite));
    }
    QCOMPARE(graph.LastPixel(), across(49));
    QCOMPARE(lineOf(graph, 0).LastPixel, across(24));
    // No column holds more than one pixel of a steady line: the first
    // trace starts at its value, not at the plot's edge.
    const int extent = vertical ? plot.height() : plot.width();
    const int drawn = vertical ? plot.width() : plot.height();
    for (int back = 1; back <= drawn; ++back) {
        int yellow = 0;
        int fuchsia = 0;
        for (int a = 0; a < extent; ++a) {
            const QRgb p = pixel(vertical ? plot.Top + a : plot.Left + a, back);
            yellow += p == rgb(clYellow);
            fuchsia += p == rgb(clFuchsia);
        }
        QVERIFY2(yellow <= 1 && fuchsia <= 1, qPrintable(QStringLiteral("%1 pixels back").arg(back)));
    }

    // A limit at the end of the range is not traced.
    graph.setUpLimit(1.0);
    // One more second takes the total from 24 drawn pixels to 29, so two pixels back lies in the
    // part drawn after the limit was changed.
    clock.wait(1000);
    graph.SyncValue();
    image = graph.Image();
    QCOMPARE(pixel(across(78), 2), rgb(clWhite));
    QCOMPARE(pixel(across(20), 2), rgb(clAqua));
}

// The row or column on the exclusive side of the plot, at Bottom or Right, is where values are
// held; at Top and Left they go beyond. That is why the same value is held in one style and put
// outside in the other. Neither 1e300 nor infinity fits an int, and converting them unchecked
// would be undefined.
void TestIndicatorGraph::valuesFarOutsideTheRange_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<double>("value");
    // Held on the last row or column inside the plot, or put beyond it.
    QTest::addColumn<bool>("held");
    const double far = 1e300;
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("vertical, far below") << TBaseIndicator::isVertical << -far << true;
    QTest::newRow("vertical, below for ever") << TBaseIndicator::isVertical << -infinity << true;
    QTest::newRow("vertical, far above") << TBaseIndicator::isVertical << far << false;
    QTest::newRow("horizontal, far above") << TBaseIndicator::isHorizontal << far << true;
    QTest::newRow("horizontal, above for ever") << TBaseIndicator::isHorizontal << infinity << true;
    QTest::newRow("horizontal, far below") << TBaseIndicator::isHorizontal << -far << false;
}

// An input far beyond the range lands on a definite side of the plot on
// every plotted tick, however far it is.
void TestIndicatorGraph::valuesFarOutsideTheRange()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(double, value);
    QFETCH(bool, held);
    const bool vertical = style == TBaseIndicator::isVertical;
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, style);
    // A pen of width 3 reaches one pixel to each side, so a value placed just one pixel beyond the
    // plot would still leave ink on its edge. Set before AddLine, the width applies to the added
    // line too.
    graph.setLineWidth(3);
    graph.AddLine();
    double input = value;
    graph.setValueSlot(&input);
    // Both lines read the same variable, so the main trace and an added one are tested with the
    // same value.
    graph.setLineSlot(1, &input);
    for (int i = 0; i < 5; ++i) {
        clock.wait(1000);
        graph.SyncValue();
    }

    const TRect plot = graph.PlotRect();
    const int last = vertical ? plot.Bottom - 1 : plot.Right - 1;
    const int pixel = graph.ValueToPixel(value);
    if (held)
        QCOMPARE(pixel, last);
    else
        QVERIFY(vertical ? pixel < plot.Top : pixel < plot.Left);
    QCOMPARE(graph.LastPixel(), pixel);
    QCOMPARE(lineOf(graph, 0).LastPixel, pixel);
    // The newest line or row holds the trace at that end, or none of it.
    const int newest = vertical ? plot.Right - 2 : plot.Top + 1;
    QCOMPARE(lineHas(graph.Image(), plot, vertical, newest, rgb(clYellow)), held);
}

// Each width is drawn by the main line and by an added one, both in small steps and in one stroke.
// 100 values 203 ms apart give 100 pixels and a single advance of 20000 ms gives 99, so either way
// the 90 newest columns are covered.
void TestIndicatorGraph::traceWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("extra");
    // Clock time between two values, and how many values.
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("ticks");
    for (int width = 1; width <= 6; ++width) {
        for (const bool extra : {false, true}) {
            const QString line = extra ? QStringLiteral("extra line") : QStringLiteral("main line");
            // 40 s over 198 pixels: a little more than a pixel a value.
            QTest::addRow("%s, width %d, a pixel a value", qPrintable(line), width) << width << extra << 203 << 100;
            QTest::addRow("%s, width %d, one long advance", qPrintable(line), width) << width << extra << 20000 << 1;
        }
    }
}

// A steady trace is as thick as its pen across the whole chart, whether it
// came a pixel at a time or in one stroke.
void TestIndicatorGraph::traceWidths()
{
    QFETCH(int, width);
    QFETCH(bool, extra);
    QFETCH(int, wait);
    QFETCH(int, ticks);
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    graph.setLineColor(clLime);
    graph.setLineWidth(width);
    double input = 0.5;
    if (extra) {
        // The line takes its colour and width from the main settings when it is added, so both
        // must be set by now.
        graph.AddLine();
        graph.setLineSlot(1, &input);
    } else {
        graph.setValueSlot(&input);
    }
    for (int i = 0; i < ticks; ++i) {
        clock.wait(wait);
        graph.SyncValue();
    }

    const TRect plot = graph.PlotRect();
    const int g = graph.ValueToPixel(input);
    const QImage image = graph.Image();
    for (int x = plot.Right - 90; x < plot.Right - 1; ++x) {
        QVector<int> rows;
        for (int y = plot.Top; y < plot.Bottom; ++y)
            if (image.pixel(x, y) == rgb(clLime))
                rows.append(y);
        const QString where = QStringLiteral("column %1: rows %2 to %3")
                                  .arg(x).arg(rows.value(0)).arg(rows.value(rows.size() - 1));
        // The size is tested first: with no rows found the condition ends there, before last() and
        // first() are called on an empty list. Equal size and span mean the rows have no gap. The
        // message uses value(), which accepts a missing index.
        QVERIFY2(rows.size() == width && rows.last() - rows.first() == width - 1, qPrintable(where));
        QVERIFY2(rows.contains(g), qPrintable(where));
        // An odd pen stands as far above the value's row as below it.
        if (width % 2 != 0)
            QVERIFY2(rows.first() == g - width / 2, qPrintable(where));
    }
}

// Checks that an added line with an input is enough to move the chart when the main line has none.
void TestIndicatorGraph::withoutMainInputStillScrolls()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    graph.setLineColor(clLime);
    graph.AddLine();
    double input = 0.75;
    graph.setLineSlot(1, &input);
    for (int i = 0; i < 5; ++i) {
        clock.wait(1000);
        graph.SyncValue();
    }
    QCOMPARE(graph.TimeBase(), 5000);
    QCOMPARE(lineOf(graph, 0).Value, 0.75);
    const TRect plot = graph.PlotRect();
    const QImage image = graph.Image();
    const int y = graph.ValueToPixel(0.75);
    QCOMPARE(image.pixel(plot.Right - 5, y), rgb(clLime));
    // No main line: everything else of the new part is the background.
    QCOMPARE(graph.LastPixel(), graph.ValueToPixel(graph.Min()));
    // Five seconds have drawn 24 columns, so the 20 examined here all belong to the new part.
    for (int x = plot.Right - 20; x < plot.Right; ++x)
        for (int row = plot.Top; row < plot.Bottom; ++row)
            QVERIFY(row == y || image.pixel(x, row) == rgb(clWhite));
}

// Checks that a full repaint gives the same picture as the steps drawn in place, with the traces
// kept. The history cannot be worked out again from the input, which holds only its present value.
void TestIndicatorGraph::repaintKeepsTheChart()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    graph.setInnerBevel(TBaseIndicator::bvLowered);
    graph.setGraduations(4);
    double input = 0.5;
    graph.setValueSlot(&input);
    for (int i = 0; i < 5; ++i) {
        clock.wait(1000);
        graph.SyncValue();
    }
    const QImage before = graph.Image();
    graph.Invalidate();
    QCOMPARE(graph.Image(), before);
    // The axis stands right of the plot, beyond the inner frame.
    const TRect plot = graph.PlotRect();
    QCOMPARE(plot.Right, graph.WorkRect().Right - graph.AxisImage().width() - 1);
    QCOMPARE(before.copy(plot.Right + 1, plot.Top, graph.AxisImage().width(), graph.AxisImage().height()),
             graph.AxisImage());
}

// Checks the log layout and when records are taken. A record is 12 bytes: the time in milliseconds
// as a 4-byte little-endian integer, then the value as an 8-byte double.
void TestIndicatorGraph::recordAndReset()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    // Writing outside the record mode sets the value but leaves no record.
    graph.WriteCurrent(0.1);
    QVERIFY(graph.RecordLog().isEmpty());

    graph.setGraphMode(TIndicatorGraph::gmRecord);
    QCOMPARE(graph.TimeBase(), 0);
    clock.wait(250);
    graph.WriteCurrent(0.5);
    clock.wait(300);
    graph.WriteCurrent(-2.0);
    const QByteArray log = graph.RecordLog();
    QCOMPARE(log.size(), 24);
    // The times count from the start of recording: 250 is 0xfa, and 250 + 300 = 550 is 0x0226,
    // stored low byte first.
    QCOMPARE(log.left(4), QByteArray::fromHex("fa000000"));
    QCOMPARE(log.mid(12, 4), QByteArray::fromHex("26020000"));
    double value = 0.0;
    std::memcpy(&value, log.constData() + 16, 8);
    // The log holds the value as written, although -2 lies below the range of 0 to 1.
    QCOMPARE(value, -2.0);

    graph.ResetTime();
    QCOMPARE(graph.TimeBase(), 0);
    QVERIFY(graph.RecordLog().isEmpty());
    // The reset empties the log without leaving the record mode, so this value becomes its first
    // record.
    graph.WriteCurrent(0.5);
    QCOMPARE(graph.RecordLog().size(), 12);
}

// Checks the replay of three records made at 200, 400 and 600 ms. A step shows one record's value
// and moves the time base on to the next record's time.
void TestIndicatorGraph::replayRunsToTheEnd()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    graph.setGraphMode(TIndicatorGraph::gmRecord);
    for (double value : {0.25, 0.5, 0.75}) {
        clock.wait(200);
        graph.WriteCurrent(value);
    }

    graph.setGraphMode(TIndicatorGraph::gmPlay);
    // The first step is made at once: the first value, up to the second time.
    QCOMPARE(graph.Current(), 0.25);
    QCOMPARE(graph.TimeBase(), 400);
    QVERIFY(graph.PlayTimer());
    // The first wait runs from time 0, where the recording began, to the second record at 400 ms.
    QCOMPARE(graph.PlayTimer()->interval(), 400);
    // Values written while replaying are not taken.
    graph.WriteCurrent(0.9);
    QCOMPARE(graph.Current(), 0.25);

    // The replay timer runs in real time, not on the fake clock, so the test has to let the event
    // loop run until the mode changes back.
    QTRY_COMPARE(graph.GraphMode(), TIndicatorGraph::gmRecord);
    // The replay ends as soon as the time base reaches the last record at 600 ms, so 0.75 itself
    // is not made current.
    QCOMPARE(graph.Current(), 0.5);
    QCOMPARE(graph.TimeBase(), 600);
    // Recording goes on at the end of the log.
    graph.WriteCurrent(1.0);
    // The three old records are still there and the new one follows them: 4 x 12 bytes.
    QCOMPARE(graph.RecordLog().size(), 48);

    // An empty log ends the replay at once.
    graph.ResetTime();
    graph.setGraphMode(TIndicatorGraph::gmPlay);
    QCOMPARE(graph.GraphMode(), TIndicatorGraph::gmRecord);
    QVERIFY(!graph.PlayTimer());
}

// Recording for hours holds the newest records only: the oldest go, and a
// replay of what is left runs at the pace it was recorded.
void TestIndicatorGraph::recordLogKeepsTheNewest()
{
    TFakeClock clock;
    TIndicatorGraph graph;
    setUp(graph, clock, TBaseIndicator::isVertical);
    graph.setGraphMode(TIndicatorGraph::gmRecord);
    const int bound = TIndicatorGraph::MaxLogRecords;
    // Past the bound twice, a millisecond a value.
    const int written = bound + bound / 4 + 3;
    for (int i = 1; i <= written; ++i) {
        // Value i is written at i ms, so a record's time and value must agree and also tell its
        // place in the recording. A millisecond is not an exact fraction of a day in a double, so
        // the times show as well that no step is lost to rounding.
        clock.wait(1);
        graph.WriteCurrent(i);
    }

    const QByteArray log = graph.RecordLog();
    QCOMPARE(log.size() % 12, 0);
    const int kept = int(log.size() / 12);
    // The log may be up to an eighth short of the bound, which leaves room for dropping old
    // records in blocks.
    QVERIFY2(kept <= bound && kept >= bound - bound / 8, qPrintable(QString::number(kept)));
    // If 10 values were written and 4 kept, the first one left would be 7.
    const int first = written - kept + 1;
    for (int k = 0; k < kept; ++k) {
        double value = 0.0;
        std::memcpy(&value, log.constData() + 12 * k + 4, 8);
        const int time = qFromLittleEndian<qint32>(log.constData() + 12 * k);
        if (value != first + k || time != first + k)
            QFAIL(qPrintable(QStringLiteral("record %1: %2 at %3 ms").arg(k).arg(value).arg(time)));
    }

    graph.setGraphMode(TIndicatorGraph::gmPlay);
    QCOMPARE(graph.Current(), double(first));
    // The first step shows the oldest record left and goes on to the time of the one after it.
    QCOMPARE(graph.TimeBase(), first + 1);
    // From the last record dropped, as the recording went.
    QVERIFY(graph.PlayTimer());
    // The last record dropped was made at first - 1 and the time base is now first + 1, which
    // makes 2 ms. Counted from 0, the replay would first wait through all the time that was
    // dropped.
    QCOMPARE(graph.PlayTimer()->interval(), 2);
}

// Supplies main(), which creates the application object and runs the tests. The class with
// Q_OBJECT is defined in this source file, so its generated moc code has to be included here,
// after the class.
QTEST_MAIN(TestIndicatorGraph)
#include "tst_indicatorgraph.moc"
