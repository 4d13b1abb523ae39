/*
 * Checks an indicator bar from construction to stream: its defaults, the rules of its setters, its
 * drawing, its scale and what survives being written and read back. A case builds a bar,
 * configures it through the setters and then compares geometry, or pixels taken from Image() and
 * ScaleBitmap(). Given a parent widget, the bar draws a new value at once, and FullPaintCount
 * tells whether that took a full paint; without a parent the value is stored but not drawn. Many
 * expected numbers follow from the 200 x 25 default size, which leaves a bar of 196 pixels. The
 * order of setter calls matters, because Max, Min and the limits are checked against the values in
 * force at that moment.
 */
#include "TestSupport.h"

#include "instruments/IndicatorBar.h"
#include "instruments/LinearScale.h"
#include "instruments/ScaleRules.h"
#include "toolkit/ComponentStream.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Canvas.h"
#include "toolkit/Numbers.h"

#include <QMetaProperty>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Turns a TColor, including system colours such as clBtnShadow, into the form QImage::pixel
// returns. QColor::rgb always sets the alpha to 255, as QImage::pixel does for an opaque pixel, so
// the two can be compared with ==.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// Measures with the same canvas class that the tests draw with, so expected label positions follow
// the fonts of the machine instead of fixed numbers.
int textWidth(const TFont &font, const QString &text)
{
    TCanvas canvas;
    canvas.setFont(font);
    return canvas.TextWidth(text);
}

// The counterpart of textWidth. The thickness of the econom scale is derived from this height, so
// the expectations for the room a scale takes are built on it.
int textHeight(const TFont &font, const QString &text)
{
    TCanvas canvas;
    canvas.setFont(font);
    return canvas.TextHeight(text);
}

// Every pixel of `area` has the colour.
bool filledWith(const QImage &image, const TRect &area, QRgb color)
{
    // Right and Bottom are exclusive, so Rect(x, 0, x + 1, 8) is one column of rows 0 to 7. An
    // empty area passes without looking at a pixel, so callers have to pass a rectangle that
    // really has a size.
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (image.pixel(x, y) != color)
                return false;
    return true;
}

// Looks for one exact match of the colour. Pixels blended with the background by font smoothing do
// not count, so a text is found by the pixels that carry its full colour.
bool hasInk(const QImage &image, const TRect &area, QRgb ink)
{
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (image.pixel(x, y) == ink)
                return true;
    return false;
}

// Counts over the whole image, which lets a test prove that a colour appears nowhere else: an
// exact count for a zone fails on a single stray pixel, where a check of its rectangle would pass.
int countOf(const QImage &image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color ? 1 : 0;
    return n;
}

// The columns of one row that hold the colour.
QVector<int> columnsOf(const QImage &image, int y, QRgb color)
{
    // The columns come out in ascending order, so the result can be compared directly with a
    // sorted list of tick positions.
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == color)
            columns.append(x);
    return columns;
}

// The usual example bar: 0 to 100 on a white background, the axis
// font in blue so that ticks and labels stand apart from the zones.
void setUpScaleColours(TIndicatorBar &bar)
{
    // UpLimit sits on Max at creation, so setMax(100) takes it along to 100 and no upper zone
    // appears until a test lowers the limit.
    bar.setColor(clWhite);
    bar.AxisFont()->setColor(clBlue);
    bar.setMax(100);
}

// A bar with a step, as the track bar has one.
class TSteppedBar : public TIndicatorBar
{
public:
    using TIndicatorBar::TIndicatorBar;
    // Hands the step to the inherited storeIncrement. While the step is not 0, the bar refuses to
    // go back to vcContinual; storing 0 lifts that again.
    void setStep(double step) { storeIncrement(step); }
};

// Registers the one class that readBack needs. The reader is given this registry to find the class
// of the object in the stream.
TClassRegistry barClasses()
{
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorBar>();
    return classes;
}

// Writes the bar to bytes and builds a second one from them, owned by the caller. It returns null
// when the object read is not a TIndicatorBar, so a caller has to check the pointer before using
// it.
std::unique_ptr<TIndicatorBar> readBack(const TIndicatorBar &bar)
{
    const QByteArray bytes = ComponentStream::ComponentBytes(bar);
    std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, barClasses());
    auto *asBar = qobject_cast<TIndicatorBar *>(read.get());
    if (!asBar)
        return nullptr;
    // Ownership is given up only after the cast has succeeded. On the early return above, `read`
    // still owns the object and deletes it; releasing before the check would leak it.
    read.release();
    return std::unique_ptr<TIndicatorBar>(asBar);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data is not a test
// of its own: it fills the table for the slot with the same name, which then runs once per row,
// with QFETCH picking the columns by name. A column name in addColumn and the variable in QFETCH
// must therefore match.
class TestIndicatorBar : public QObject
{
    Q_OBJECT

private slots:
    // Construction, properties, kind
    void construction();
    void propertiesInStreamOrder();
    void storedRules();
    void kindTwoMakesABar();

    // Geometry and the value
    void geometryOf200x25();
    void pixelPosition_data();
    void pixelPosition();
    void writeCurrentFillsOnlyTheStrip_data();
    void writeCurrentFillsOnlyTheStrip();
    void clampAndChangeCounts();
    void subPixelChangesNeitherDrawnNorReported();
    void nothingDrawnWithoutParent();
    void discreteSnapping_data();
    void discreteSnapping();
    void continualRefusedWhileStepped();
    void barColourRedrawsTheBar();
    void barBevelFramesTheBar_data();
    void barBevelFramesTheBar();

    // Setters
    void maxAndMinRules();
    void limitRules_data();
    void limitRules();
    void rangeChangeRedrawsAtCurrent();

    // The scale
    void tickPositions();
    void economScalePixels();
    void upperZoneOnlyInsideTheRange();
    void lowerZonePixels();
    void exponentMarker();
    void wideScaleStandsAcrossAVerticalBar();
    void wideScaleGrowsPastTheWorkStrip();
    void ticksAreBoundByPixels_data();
    void ticksAreBoundByPixels();
    void hugeTickCountsCostNoMoreThanThePixels();
    void placementTable_data();
    void placementTable();
    void sidesAndBarRect_data();
    void sidesAndBarRect();
    void axisPositionAfterTheScaleWentAway();
    void graduationsRoom_data();
    void graduationsRoom();
    void fontOutAdjustsTheRoom();
    void axisFontRebuildsAndAdjusts();
    void fontChangedKeepsTheScale();
    void scaleFollowsTheBackground();

    // Style, size, reading back
    void styleSwap_data();
    void styleSwap();
    void twoResizesRebuildTwice();
    void readBackGivesTheSameBar_data();
    void readBackGivesTheSameBar();
    void currentIsLimitedWhileReading();
};

// ---------------------------------------------------------------------------
// Construction, properties, kind

void TestIndicatorBar::construction()
{
    TIndicatorBar bar;
    QCOMPARE(bar.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(bar.ValueSlot(), nullptr);
    QCOMPARE(bar.Width(), 200);
    QCOMPARE(bar.Height(), 25);
    QCOMPARE(bar.Max(), 1.0);
    QCOMPARE(bar.Min(), 0.0);
    QCOMPARE(bar.UpLimit(), 1.0);
    QCOMPARE(bar.LowLimit(), 0.0);
    QCOMPARE(bar.UpLColor(), clRed);
    QCOMPARE(bar.LowLColor(), clAqua);
    QCOMPARE(bar.BarColor(), clRed);
    QCOMPARE(bar.BarBevel(), TBaseIndicator::bvLowered);
    QCOMPARE(bar.Style(), TBaseIndicator::isHorizontal);
    QCOMPARE(bar.AxisPosition(), TBaseIndicator::apBottomRight);
    QCOMPARE(bar.Graduations(), 0);
    QCOMPARE(bar.MinorGraduations(), 0);
    QCOMPARE(bar.FontOut(), TBaseIndicator::foEconom);
    QCOMPARE(bar.ValueChange(), TBaseIndicator::vcContinual);
    QCOMPARE(bar.Increment(), 0.0);
    // One pixel goes to the instrument's edge and one to the bar's frame on each side: 200 x 25
    // gives a work rectangle of (1, 1, 199, 24) and a bar of (2, 2, 198, 23).
    QCOMPARE(bar.BarRect(), Rect(2, 2, 198, 23));
    // The edge and the two steps below are creation values, not results of the geometry. 1.0 / 196
    // would be about 0.0051, not 0.005, and the edge for the value 0 would be 2. A setter such as
    // setMax replaces them with computed ones.
    QCOMPARE(bar.BarEdge(), 100);
    QCOMPARE(bar.ValuePerPixel(), 0.005);
    QCOMPARE(bar.DiscreteStep(), 0.005);
    QCOMPARE(bar.DrawnValue(), 0.0);
    QVERIFY(bar.ScaleBitmap().isNull());
    QVERIFY(!bar.ScaleShown());
    QVERIFY(bar.RebuildOnResize());

    // A copy of Font at creation, not Font itself.
    QVERIFY(bar.AxisFont() != bar.Font());
    QVERIFY(bar.AxisFont()->sameAs(*bar.Font()));
    // Changing Font afterwards must leave AxisFont at its default height, which would fail if both
    // shared one object.
    bar.Font()->setHeight(-20);
    QCOMPARE(bar.AxisFont()->Height(), TFont::DefaultHeight);
}

void TestIndicatorBar::propertiesInStreamOrder()
{
    // Starting at propertyOffset skips the properties inherited from the base classes. The meta
    // object lists the rest in the order of their Q_PROPERTY lines, so moving one of those lines
    // breaks this comparison. The order matters for reading as well: Max comes before Min, and the
    // range checks depend on which is applied first.
    const QMetaObject &meta = TIndicatorBar::staticMetaObject;
    QStringList own;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({"BarBevel", "BarColor", "Max", "Min", "AxisPosition", "MinorGraduations",
                               "Style", "FontOut", "ValueChange", "AxisFont", "Graduations", "UpLimit",
                               "LowLimit", "LowLColor", "UpLColor"}));

    // Enumerations travel by literal name.
    TIndicatorBar bar;
    // Looks a property up by name, reads it from the bar as an integer and translates that to the
    // enumerator's key. An enumeration unknown to the meta object system would give a null key and
    // fail the comparison.
    const auto literal = [&](const char *name) {
        const QMetaProperty p = meta.property(meta.indexOfProperty(name));
        return QByteArray(p.enumerator().valueToKey(p.read(&bar).toInt()));
    };
    QCOMPARE(literal("BarBevel"), QByteArray("bvLowered"));
    QCOMPARE(literal("AxisPosition"), QByteArray("apBottomRight"));
    QCOMPARE(literal("Style"), QByteArray("isHorizontal"));
    QCOMPARE(literal("FontOut"), QByteArray("foEconom"));
    QCOMPARE(literal("ValueChange"), QByteArray("vcContinual"));
}

void TestIndicatorBar::storedRules()
{
    TIndicatorBar bar;
    // Min has to go down first, since a Max of 0 is refused while Min is 0. Both limits move
    // along: LowLimit goes from 0 to -5 with Min, and UpLimit from 1 to 0 with Max.
    bar.setMin(-5);
    bar.setMax(0);
    // 0 is now Max, and a lower limit on Max falls back to Min, so -5 is stored rather than 0.
    bar.setLowLimit(0);
    QCOMPARE(bar.Max(), 0.0);
    QCOMPARE(bar.UpLimit(), 0.0);
    QCOMPARE(bar.LowLimit(), -5.0);
    // Max and UpLimit are written at 0 too: their value at creation is 1.
    QVERIFY(ComponentStream::IsPropertyStored(bar, "Max"));
    QVERIFY(ComponentStream::IsPropertyStored(bar, "UpLimit"));
    QVERIFY(ComponentStream::IsPropertyStored(bar, "Min"));
    QVERIFY(ComponentStream::IsPropertyStored(bar, "LowLimit"));

    // Min and LowLimit are left out of the stream while they are 0, which is also their value at
    // creation, so a reader ends up with the same value. The properties in the list below are
    // written even when untouched.
    TIndicatorBar fresh;
    QVERIFY(!ComponentStream::IsPropertyStored(fresh, "Min"));
    QVERIFY(!ComponentStream::IsPropertyStored(fresh, "LowLimit"));
    for (const char *always : {"BarBevel", "BarColor", "Max", "AxisPosition", "MinorGraduations", "Style",
                               "FontOut", "ValueChange", "AxisFont", "Graduations", "UpLimit", "LowLColor",
                               "UpLColor"})
        QVERIFY2(ComponentStream::IsPropertyStored(fresh, always), always);

    const QByteArray bytes = ComponentStream::ComponentBytes(bar);
    // The byte 3 in front equals the length of the three-letter name, which keeps the search from
    // matching the letters inside a longer name. The escape ends before the M because M is not a
    // hexadecimal digit.
    QVERIFY(bytes.contains(QByteArray("\x03Max")));
    QVERIFY(!ComponentStream::ComponentBytes(fresh).contains(QByteArray("\x03Min")));
}

void TestIndicatorBar::kindTwoMakesABar()
{
    // Ties the number 2 to this class, and checks below that the class is also registered under
    // its name, which is how a stream finds it.
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(2);
    QVERIFY(qobject_cast<TIndicatorBar *>(made.get()));
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered(QStringLiteral("TIndicatorBar")));
}

// ---------------------------------------------------------------------------
// Geometry and the value

void TestIndicatorBar::geometryOf200x25()
{
    TIndicatorBar bar;
    bar.setMax(100);
    QCOMPARE(bar.WorkRect(), Rect(1, 1, 199, 24));
    QCOMPARE(bar.BarRect(), Rect(2, 2, 198, 23));
    QCOMPARE(bar.BarLength(), 196);
    QCOMPARE(bar.ValuePerPixel(), 100.0 / 196);
    // The static function must agree with the bar's own rectangle; an empty QSize is passed for
    // the scale, so no room is taken off for one.
    QCOMPARE(TIndicatorBar::BarRectFor(bar.WorkRect(), TBaseIndicator::isHorizontal,
                                       TBaseIndicator::apBottomRight, QSize()),
             Rect(2, 2, 198, 23));
}

void TestIndicatorBar::pixelPosition_data()
{
    // The square rectangle gives both styles the same length of 196 pixels, so one value can be
    // checked in both directions. Horizontally the position is 2 + Round(value x 1.96); vertically
    // it is 198 minus that distance, because Min lies at the bottom. For 50 both give 100.
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    const auto h = TBaseIndicator::isHorizontal;
    const auto v = TBaseIndicator::isVertical;
    const double inf = std::numeric_limits<double>::infinity();
    // BarRect (2, 2, 198, 198), length 196, range 0 to 100.
    QTest::newRow("h min") << h << 0.0 << 2;
    QTest::newRow("h half") << h << 50.0 << 100;
    QTest::newRow("h max") << h << 100.0 << 198;
    // 0.255 x 1.96 = 0.4998, 0.7653 x 1.96 = 1.5000 (exactly 1.5 for 75/98).
    QTest::newRow("h half pixel to even (down)") << h << 25.0 / 98 << 2 + 0;
    QTest::newRow("h 1.5 pixels to even (up)") << h << 75.0 / 98 << 2 + 2;
    QTest::newRow("h 2.5 pixels to even (down)") << h << 125.0 / 98 << 2 + 2;
    QTest::newRow("h above max") << h << 150.0 << 198;
    QTest::newRow("h below min") << h << -30.0 << 2;
    // Values far outside the range, infinity and NaN must end on a bar end. Converting such a
    // double to int without limiting it first is undefined in C++.
    QTest::newRow("h far above") << h << 1e300 << 198;
    QTest::newRow("h far below") << h << -1e300 << 2;
    QTest::newRow("h infinite") << h << inf << 198;
    QTest::newRow("h nan at the min end") << h << std::nan("") << 2;
    QTest::newRow("v min") << v << 0.0 << 198;
    QTest::newRow("v half") << v << 50.0 << 100;
    QTest::newRow("v max") << v << 100.0 << 2;
    QTest::newRow("v above max") << v << 150.0 << 2;
    QTest::newRow("v far below") << v << -1e300 << 198;
}

void TestIndicatorBar::pixelPosition()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(double, value);
    QFETCH(int, expected);
    // The static form takes rectangle, style, range and value as arguments, so no bar has to be
    // built and brought into the state of the row.
    QCOMPARE(TIndicatorBar::PixelPositionIn(Rect(2, 2, 198, 198), style, 0, 100, value), expected);
}

void TestIndicatorBar::writeCurrentFillsOnlyTheStrip_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal") << false;
    QTest::newRow("vertical") << true;
}

void TestIndicatorBar::writeCurrentFillsOnlyTheStrip()
{
    QFETCH(bool, vertical);
    QWidget parent;
    TIndicatorBar bar(&parent);
    if (vertical)
        bar.WriteStyle(TBaseIndicator::isVertical);
    bar.setMax(100);
    // The image is taken before the counter is read, so a paint that was still pending is already
    // counted and cannot be blamed on WriteCurrent.
    const QImage before = bar.Image();
    const int fullPaints = bar.FullPaintCount();
    const TRect r = bar.BarRect();
    QCOMPARE(bar.BarEdge(), vertical ? r.Bottom : r.Left);
    const QRgb barColor = rgb(bar.BarColor());
    const QRgb background = rgb(bar.Color());
    QVERIFY(filledWith(before, r, background));

    // Along the bar, the strip from the edge at 0 to the pixel of 50.
    const auto strip = [&](int from, int to) {
        // `from` is the end nearer to 0 and `to` the end nearer to Max. On a vertical bar the
        // higher value has the smaller y, so `to` becomes the top of the rectangle.
        return vertical ? Rect(r.Left, to, r.Right, from) : Rect(from, r.Top, to, r.Bottom);
    };
    // 50 of 100 is half of 196 pixels, so 98 from the zero end; 25 is a quarter, so 49. On the
    // vertical bar the distances are taken upwards from the bottom.
    const int zero = vertical ? r.Bottom : r.Left;
    const int fifty = vertical ? r.Bottom - 98 : r.Left + 98;
    const int twentyFive = vertical ? r.Bottom - 49 : r.Left + 49;

    bar.WriteCurrent(50);
    QCOMPARE(bar.BarEdge(), fifty);
    // The counter must stand still both after the write and after fetching the image: the first
    // shows that the strip was drawn directly, the second that no full paint was left pending.
    QCOMPARE(bar.FullPaintCount(), fullPaints);
    const QImage grown = bar.Image();
    QCOMPARE(bar.FullPaintCount(), fullPaints);
    if (vertical) {
        QVERIFY(filledWith(grown, Rect(r.Left, fifty, r.Right, zero), barColor));
        QVERIFY(filledWith(grown, Rect(r.Left, r.Top, r.Right, fifty), background));
    } else {
        // Half of 0..100 on 196 pixels: x from 2 to 100 (exclusive).
        QCOMPARE(fifty, 100);
        QVERIFY(filledWith(grown, Rect(2, r.Top, 100, r.Bottom), barColor));
        QVERIFY(filledWith(grown, Rect(100, r.Top, r.Right, r.Bottom), background));
    }
    // Nothing outside the strip changed.
    QImage outside = grown;
    {
        // Copies the old strip back over the new image, after which the two images must be equal
        // everywhere. The inner block ends the canvas before `outside` is compared.
        TCanvas canvas(&outside);
        canvas.CopyRect(strip(zero, fifty), before, strip(zero, fifty));
    }
    QCOMPARE(outside, before);

    // Going down from 50 to 25 has to paint background over the pixels between the two edges,
    // where going up only adds bar colour.
    bar.WriteCurrent(25);
    const QImage shrunk = bar.Image();
    QCOMPARE(bar.FullPaintCount(), fullPaints);
    QCOMPARE(bar.BarEdge(), twentyFive);
    const TRect kept = vertical ? Rect(r.Left, twentyFive, r.Right, zero) : Rect(zero, r.Top, twentyFive, r.Bottom);
    const TRect cleared =
        vertical ? Rect(r.Left, r.Top, r.Right, twentyFive) : Rect(twentyFive, r.Top, r.Right, r.Bottom);
    QVERIFY(filledWith(shrunk, kept, barColor));
    QVERIFY(filledWith(shrunk, cleared, background));

    // What was drawn at once is what a full paint shows.
    bar.Invalidate();
    QCOMPARE(bar.Image(), shrunk);
}

void TestIndicatorBar::clampAndChangeCounts()
{
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    bar.Image();
    int changes = 0;
    QObject::connect(&bar, &TBaseIndicator::Changed, [&](TBaseIndicator *sender) {
        // A failing QCOMPARE returns from the lambda only, before the counter is raised, so a
        // wrong sender also shows up in the counts below.
        QCOMPARE(sender, &bar);
        ++changes;
    });

    // Current is limited to 100 while DrawnValue keeps the raw 150. The drawn value is what later
    // writes are compared with to decide whether anything has to be drawn.
    bar.WriteCurrent(150);
    QCOMPARE(bar.Current(), 100.0);
    QCOMPARE(bar.DrawnValue(), 150.0);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Right);
    QCOMPARE(changes, 1);
    QVERIFY(filledWith(bar.Image(), bar.BarRect(), rgb(bar.BarColor())));

    // The drawn value 150 is more than a pixel's worth away from 100: drawn
    // again, but Current did not change.
    bar.WriteCurrent(160);
    QCOMPARE(bar.Current(), 100.0);
    QCOMPARE(bar.DrawnValue(), 160.0);
    QCOMPARE(changes, 1);

    // This time Current really moves, from 100 to 0, so a second report is due.
    bar.WriteCurrent(-10);
    QCOMPARE(bar.Current(), 0.0);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Left);
    QCOMPARE(changes, 2);
}

void TestIndicatorBar::subPixelChangesNeitherDrawnNorReported()
{
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    int changes = 0;
    QObject::connect(&bar, &TBaseIndicator::Changed, [&] { ++changes; });
    bar.WriteCurrent(50);
    QCOMPARE(changes, 1);
    // One pixel is worth 100 / 196, about 0.51, so the writes below stay within 0.46 of the drawn
    // value.
    const double pixel = bar.ValuePerPixel();

    // A marker in the bar shows whether anything is drawn over it.
    bar.Canvas().setPixel(60, 10, clLime);
    const QImage marked = bar.Image();
    bar.WriteCurrent(50 + 0.9 * pixel);
    // Current takes the new value even though nothing is drawn or reported, so a caller reading it
    // gets the exact number and not the drawn one.
    QCOMPARE(bar.Current(), 50 + 0.9 * pixel);
    QCOMPARE(bar.DrawnValue(), 50.0);
    QCOMPARE(changes, 1);
    QCOMPARE(bar.Image(), marked);
    // This step is 1.8 pixels away from the previous Current but 0.9 from the drawn 50. It stays
    // silent because the distance is measured from the drawn value; measuring from Current would
    // let many small steps in one direction pile up without a redraw.
    bar.WriteCurrent(50 - 0.9 * pixel);
    QCOMPARE(changes, 1);
    QCOMPARE(bar.Image(), marked);

    // Past one pixel's worth of the drawn value: drawn and reported.
    bar.WriteCurrent(50 + 1.1 * pixel);
    QCOMPARE(changes, 2);
    QCOMPARE(bar.DrawnValue(), 50 + 1.1 * pixel);
    // 50 + 1.1 pixels lies 99.1 pixels from Min, which rounds to 99, and with the left edge at 2
    // that gives 101.
    QCOMPARE(bar.BarEdge(), 101);
}

void TestIndicatorBar::nothingDrawnWithoutParent()
{
    TIndicatorBar bar;
    bar.setMax(100);
    const QImage before = bar.Image();
    int changes = 0;
    QObject::connect(&bar, &TBaseIndicator::Changed, [&] { ++changes; });
    // Storing and reporting do not depend on a parent, but drawing does: Current becomes 50 and
    // one change is reported, while the edge and the picture stay as they were at 0.
    bar.WriteCurrent(50);
    QCOMPARE(bar.Current(), 50.0);
    QCOMPARE(changes, 1);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Left);
    QCOMPARE(bar.Image(), before);
}

void TestIndicatorBar::discreteSnapping_data()
{
    QTest::addColumn<int>("graduations");
    QTest::addColumn<int>("minor");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    // Ties go to even: 3.7 and 3.5 round to 4, 2.5 to 2.
    QTest::newRow("37 to 40") << 10 << 0 << 10.0 << 37.0 << 40.0;
    QTest::newRow("35 to 40") << 10 << 0 << 10.0 << 35.0 << 40.0;
    QTest::newRow("25 to 20") << 10 << 0 << 10.0 << 25.0 << 20.0;
    QTest::newRow("above max snaps, then limits") << 10 << 0 << 10.0 << 123.0 << 100.0;
    // Two minor divisions halve the step to 5. 37 / 5 = 7.4 becomes 7, hence 35, and 12.5 / 5 =
    // 2.5 goes to the even 2, hence 10. A minor count of 0, as in the rows above, leaves the major
    // step undivided.
    QTest::newRow("minor divisions") << 10 << 2 << 5.0 << 37.0 << 35.0;
    QTest::newRow("minor half to even") << 10 << 2 << 5.0 << 12.5 << 10.0;
    // Without graduations the step is one pixel's worth.
    QTest::newRow("no graduations") << 0 << 0 << 100.0 / 196 << 50.0 << 100.0 / 196 * 98;
    QTest::newRow("minor without graduations") << 0 << 3 << 100.0 / 196 << 50.0 << 100.0 / 196 * 98;
}

void TestIndicatorBar::discreteSnapping()
{
    QFETCH(int, graduations);
    QFETCH(int, minor);
    QFETCH(double, step);
    QFETCH(double, value);
    QFETCH(double, stored);
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    bar.setGraduations(graduations);
    bar.setMinorGraduations(minor);
    bar.setValueChange(TBaseIndicator::vcDiscrete);
    // QCOMPARE compares doubles with a small relative tolerance, which the steps of 100 / 196
    // need. Against an expected 0.0 that tolerance vanishes and the value has to be exact.
    QCOMPARE(bar.DiscreteStep(), step);
    bar.WriteCurrent(value);
    QCOMPARE(bar.Current(), stored);
}

void TestIndicatorBar::continualRefusedWhileStepped()
{
    TSteppedBar bar;
    bar.setMax(100);
    bar.setGraduations(10);
    bar.setValueChange(TBaseIndicator::vcDiscrete);
    QCOMPARE(bar.DiscreteStep(), 10.0);
    // With a step stored, setValueChange(vcContinual) is ignored without an error, so a caller has
    // to read ValueChange back to see what holds.
    bar.setStep(0.5);
    bar.setValueChange(TBaseIndicator::vcContinual);
    QCOMPARE(bar.ValueChange(), TBaseIndicator::vcDiscrete);
    // A setting that recomputes the step leaves it alone while stepped.
    bar.setGraduations(5);
    QCOMPARE(bar.DiscreteStep(), 10.0);
    bar.setStep(0);
    bar.setValueChange(TBaseIndicator::vcContinual);
    QCOMPARE(bar.ValueChange(), TBaseIndicator::vcContinual);
}

void TestIndicatorBar::barColourRedrawsTheBar()
{
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    bar.WriteCurrent(50);
    bar.Image();
    const int fullPaints = bar.FullPaintCount();
    int changes = 0;
    QObject::connect(&bar, &TBaseIndicator::Changed, [&] { ++changes; });

    // The setter goes through Min and back to 50, so the old red is cleared and the same length is
    // drawn in lime. Listeners see two changes although Current ends where it began; code reacting
    // to Changed has to cope with the short visit to Min.
    bar.setBarColor(clLime);
    QCOMPARE(bar.BarColor(), clLime);
    QCOMPARE(bar.Current(), 50.0);
    const QImage image = bar.Image();
    QCOMPARE(bar.FullPaintCount(), fullPaints);
    const TRect r = bar.BarRect();
    QVERIFY(filledWith(image, Rect(r.Left, r.Top, 100, r.Bottom), rgb(clLime)));
    QVERIFY(filledWith(image, Rect(100, r.Top, r.Right, r.Bottom), rgb(bar.Color())));
    // Red is also the default colour of the upper zone, but no scale is shown here, so a red pixel
    // could only be left over from the old bar.
    QCOMPARE(countOf(image, rgb(clRed)), 0);
    // Cleared to Min and drawn back: two reports on the way.
    QCOMPARE(changes, 2);

    // Without a parent nothing is drawn, but the colour still has to be stored and Current has to
    // come back unharmed.
    TIndicatorBar alone;
    alone.setBarColor(clLime);
    QCOMPARE(alone.BarColor(), clLime);
    QCOMPARE(alone.Current(), 0.0);
}

void TestIndicatorBar::barBevelFramesTheBar_data()
{
    QTest::addColumn<TBaseIndicator::TBevelCut>("bevel");
    QTest::addColumn<TColor>("topLeft");
    QTest::addColumn<TColor>("bottomRight");
    QTest::newRow("lowered") << TBaseIndicator::bvLowered << clBtnShadow << clBtnHighlight;
    QTest::newRow("raised") << TBaseIndicator::bvRaised << clBtnHighlight << clBtnShadow;
    QTest::newRow("none") << TBaseIndicator::bvNone << clBtnFace << clBtnFace;
}

void TestIndicatorBar::barBevelFramesTheBar()
{
    QFETCH(TBaseIndicator::TBevelCut, bevel);
    QFETCH(TColor, topLeft);
    QFETCH(TColor, bottomRight);
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setBarBevel(bevel);
    const QImage image = bar.Image();
    // The frame lies one pixel outside the bar rectangle. Because Right and Bottom are exclusive,
    // its last column and row are at Right - 1 and Bottom - 1. The samples sit 5 pixels along each
    // side, away from the corners where two colours meet.
    const TRect frame = bar.BarRect().inflated(1, 1);
    QCOMPARE(image.pixel(frame.Left, frame.Top + 5), rgb(topLeft));
    QCOMPARE(image.pixel(frame.Left + 5, frame.Top), rgb(topLeft));
    QCOMPARE(image.pixel(frame.Right - 1, frame.Top + 5), rgb(bottomRight));
    QCOMPARE(image.pixel(frame.Left + 5, frame.Bottom - 1), rgb(bottomRight));
    QVERIFY(filledWith(image, bar.BarRect(), rgb(bar.Color())));
}

// ---------------------------------------------------------------------------
// Setters

void TestIndicatorBar::maxAndMinRules()
{
    TIndicatorBar bar;
    // Max must be above Min, which is 0 here. Both 0 and -3 are refused and the old 1 stays,
    // rather than being moved to the nearest allowed value.
    bar.setMax(0);
    QCOMPARE(bar.Max(), 1.0);
    bar.setMax(-3);
    QCOMPARE(bar.Max(), 1.0);

    // UpLimit sits on the old Max: it follows.
    bar.setMax(100);
    QCOMPARE(bar.UpLimit(), 100.0);
    bar.setMax(50);
    QCOMPARE(bar.Max(), 50.0);
    QCOMPARE(bar.UpLimit(), 50.0);
    QCOMPARE(bar.ValuePerPixel(), 50.0 / 196);

    // A limit inside the range stays where it is, even when the range leaves it.
    bar.setUpLimit(40);
    bar.setMax(30);
    QCOMPARE(bar.UpLimit(), 40.0);

    // Min may neither reach nor pass Max, which is 30 now, so 30 and 45 are both refused. -10 is
    // accepted and takes along LowLimit, which still sits on the old Min.
    bar.setMin(30);
    QCOMPARE(bar.Min(), 0.0);
    bar.setMin(45);
    QCOMPARE(bar.Min(), 0.0);
    bar.setMin(-10);
    QCOMPARE(bar.Min(), -10.0);
    QCOMPARE(bar.LowLimit(), -10.0);
    bar.setLowLimit(5);
    bar.setMin(-20);
    QCOMPARE(bar.LowLimit(), 5.0);
    // The range is now -20 to 30, a span of 50, so the value per pixel is the same as for 0 to 50
    // above.
    QCOMPARE(bar.ValuePerPixel(), 50.0 / 196);
}

void TestIndicatorBar::limitRules_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    // A limit outside the range, or on the opposite end, falls back to its own end: UpLimit to
    // Max, LowLimit to Min. Thus 0 for the upper limit gives 100, not 0.
    QTest::newRow("up above max") << true << 200.0 << 100.0;
    QTest::newRow("up inside") << true << 80.0 << 80.0;
    QTest::newRow("up on min") << true << 0.0 << 100.0;
    QTest::newRow("up below min") << true << -5.0 << 100.0;
    QTest::newRow("low below min") << false << -5.0 << 0.0;
    QTest::newRow("low inside") << false << 20.0 << 20.0;
    QTest::newRow("low on max") << false << 100.0 << 0.0;
    // Not checked against each other.
    QTest::newRow("low above up") << false << 90.0 << 90.0;
}

void TestIndicatorBar::limitRules()
{
    QFETCH(bool, upper);
    QFETCH(double, value);
    QFETCH(double, stored);
    TIndicatorBar bar;
    bar.setMax(100);
    // Both limits start away from their ends, so a value that falls back to an end can be told
    // from one that was ignored, which would leave 70 or 10.
    bar.setUpLimit(70);
    bar.setLowLimit(10);
    if (upper) {
        bar.setUpLimit(value);
        QCOMPARE(bar.UpLimit(), stored);
    } else {
        bar.setLowLimit(value);
        QCOMPARE(bar.LowLimit(), stored);
    }
}

void TestIndicatorBar::rangeChangeRedrawsAtCurrent()
{
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    bar.WriteCurrent(50);
    int changes = 0;
    QObject::connect(&bar, &TBaseIndicator::Changed, [&] { ++changes; });

    // The same value is now at the far end of a halved range.
    bar.setMax(50);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Right);
    QCOMPARE(changes, 0);
    // 50 no longer fits into 0 to 25, so the range change itself limits Current to 25 and reports
    // it once.
    bar.setMax(25);
    QCOMPARE(bar.Current(), 25.0);
    QCOMPARE(changes, 1);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Right);
    // The value 25 is still Max, so widening the range downwards keeps the edge at the far end.
    // After setMax(75) the range is -25 to 75, and 25 lies in the middle of it.
    bar.setMin(-25);
    QCOMPARE(bar.BarEdge(), bar.BarRect().Right);
    bar.setMax(75);
    QCOMPARE(bar.BarEdge(), bar.PixelPosition(25));
    const QImage drawn = bar.Image();
    bar.Invalidate();
    QCOMPARE(bar.Image(), drawn);
}

// ---------------------------------------------------------------------------
// The scale

void TestIndicatorBar::tickPositions()
{
    // Positions are Round(i x 196 / 5), with a spacing of 39.2: 39.2 gives 39, 117.6 gives 118 and
    // 156.8 gives 157. The tick at the far end is not in this list.
    QCOMPARE(ScaleMajorTicks(196, 5), QVector<int>({0, 39, 78, 118, 157}));
    // With 2 minor divisions there is one minor tick halfway between two majors: 19.6 gives 20 and
    // 58.8 gives 59. One division means no tick in between, and 0 graduations no ticks at all.
    QCOMPARE(ScaleMinorTicks(196, 5, 2), QVector<int>({20, 59, 98, 137, 176}));
    QCOMPARE(ScaleMinorTicks(196, 5, 1), QVector<int>());
    QCOMPARE(ScaleMajorTicks(196, 0), QVector<int>());
    // The zone covers 20 of 100 on 196 pixels, so 39.2, rounded to 39.
    QCOMPARE(ScaleZoneWidth(100 - 80, 100, 196), 39);
    TFont font;
    QCOMPARE(ScaleTickLength(font), 8);
    QCOMPARE(ScaleMinorTickLength(font), 4);
    QCOMPARE(ScaleExponentFont(font).Size(), 6);
}

void TestIndicatorBar::economScalePixels()
{
    // The reference scale: horizontal, foEconom, L = 196, range 0 to 100,
    // Graduations 5, MinorGraduations 2, axis font size 8 (half = 4), UpLimit 80.
    TIndicatorBar bar;
    // The axis ink is blue because the upper zone is red and the lower one aqua. That way each
    // pixel of the strip can be assigned to one part of the scale by its colour.
    setUpScaleColours(bar);
    bar.setGraduations(5);
    bar.setMinorGraduations(2);
    bar.setUpLimit(80);
    QVERIFY(bar.ScaleShown());
    QCOMPARE(bar.AxisFont()->Size(), 8);

    const QImage scale = bar.ScaleBitmap();
    const int th = textHeight(*bar.AxisFont(), QStringLiteral("0"));
    QCOMPARE(scale.size(), QSize(196, Round(1.5 * th)));
    const QRgb ink = rgb(clBlue);
    const QRgb zone = rgb(clRed);
    const QRgb white = rgb(clWhite);

    const QVector<int> major = {0, 39, 78, 118, 157};
    const QVector<int> minor = {20, 59, 98, 137, 176};
    // The columns in row 0 are both lists merged plus 195, the end tick at L - 1. Position 196
    // would already be outside the strip.
    QCOMPARE(columnsOf(scale, 0, ink), QVector<int>({0, 20, 39, 59, 78, 98, 118, 137, 157, 176, 195}));
    // Major and end ticks run `size` = 8 rows (the end point is left out),
    // minor ones `half` = 4.
    for (int x : major + QVector<int>{195})
        QVERIFY(filledWith(scale, Rect(x, 0, x + 1, 8), ink));
    for (int x : minor) {
        QVERIFY(filledWith(scale, Rect(x, 0, x + 1, 4), ink));
        QVERIFY(scale.pixel(x, 4) != ink);
    }
    // Row 7 is the last row of the long ticks, so the minor columns must be missing there.
    QCOMPARE(columnsOf(scale, 7, ink), major + QVector<int>{195});

    // b = Round(39.2) = 39: rows 0 to 4 from x = 196 towards 157, covering
    // 158 to 195, under the ticks.
    for (int y = 0; y <= 4; ++y) {
        for (int x = 158; x <= 194; ++x) {
            // The minor tick at 176 is 4 rows long, so it covers the zone in rows 0 to 3 and the
            // red shows again in row 4.
            const bool tick = x == 176 && y < 4;
            QCOMPARE(scale.pixel(x, y), tick ? ink : zone);
        }
        QCOMPARE(scale.pixel(156, y), white);
        QCOMPARE(scale.pixel(195, y), ink);
    }
    QCOMPARE(columnsOf(scale, 5, zone), QVector<int>());
    // 38 columns by 5 rows are 190 pixels, less 4 under the minor tick and 5 under the end tick,
    // which leaves 181. Comparing the total over the whole strip also shows that no red appears
    // elsewhere.
    QCOMPARE(countOf(scale, zone), 5 * (195 - 158 + 1) - 4 - 5);
    // The lower limit is on Min: no zone.
    QCOMPARE(countOf(scale, rgb(clAqua)), 0);

    // Labels below the ticks: Min from the left end, Max ending at L - 1.
    const int labelTop = 8;
    // The label widths bound the search: the Min label has to show ink within its width from the
    // left, the Max label within its width left of column 195. The last check makes sure that the
    // Max label does not run into the last column.
    const int wMin = textWidth(*bar.AxisFont(), QStringLiteral("0"));
    const int wMax = textWidth(*bar.AxisFont(), QStringLiteral("100"));
    QVERIFY(hasInk(scale, Rect(0, labelTop, wMin, scale.height()), ink));
    QVERIFY(hasInk(scale, Rect(195 - wMax, labelTop, 195, scale.height()), ink));
    QVERIFY(!hasInk(scale, Rect(195, labelTop, 196, scale.height()), ink));
}

void TestIndicatorBar::upperZoneOnlyInsideTheRange()
{
    TIndicatorBar bar;
    setUpScaleColours(bar);
    bar.setGraduations(5);
    // 200 is cut to Max when it is set, so the limit lies on the end of the range and leaves no
    // zone to draw.
    bar.setUpLimit(200);
    QCOMPARE(bar.UpLimit(), 100.0);
    QCOMPARE(countOf(bar.ScaleBitmap(), rgb(clRed)), 0);
    bar.setUpLimit(80);
    QVERIFY(countOf(bar.ScaleBitmap(), rgb(clRed)) > 0);
    // A zone narrower than 2 pixels is not drawn.
    bar.setUpLimit(99.5);
    QCOMPARE(ScaleZoneWidth(0.5, 100, 196), 1);
    QCOMPARE(countOf(bar.ScaleBitmap(), rgb(clRed)), 0);
    // A line from x = L towards L - b leaves out its end and starts outside
    // the strip: b = 2 is the column L - 1 alone, under the end tick.
    bar.setUpLimit(99);
    QCOMPARE(ScaleZoneWidth(1, 100, 196), 2);
    QCOMPARE(countOf(bar.ScaleBitmap(), rgb(clRed)), 0);
    // 2 of 100 is 3.92 pixels, so b = 4: the line covers columns 193 to 195, the end tick hides
    // 195, and 2 columns of 5 rows remain.
    bar.setUpLimit(98);
    QCOMPARE(ScaleZoneWidth(2, 100, 196), 4);
    QCOMPARE(countOf(bar.ScaleBitmap(), rgb(clRed)), 5 * 2);
    QVERIFY(filledWith(bar.ScaleBitmap(), Rect(193, 0, 195, 5), rgb(clRed)));
}

void TestIndicatorBar::lowerZonePixels()
{
    TIndicatorBar bar;
    setUpScaleColours(bar);
    bar.setGraduations(5);
    bar.setLowLimit(20);
    // Lime replaces the default aqua here, which also shows that a new zone colour reaches a scale
    // that already exists.
    bar.setLowLColor(clLime);
    const QImage scale = bar.ScaleBitmap();
    // b = Round(39.2) = 39: x = 0 to 38, rows 0 to 4, under the ticks at 0 and 39.
    for (int y = 0; y <= 4; ++y) {
        QCOMPARE(scale.pixel(0, y), rgb(clBlue));
        QVERIFY(filledWith(scale, Rect(1, y, 39, y + 1), rgb(clLime)));
        QCOMPARE(scale.pixel(39, y), rgb(clBlue));
        QCOMPARE(scale.pixel(40, y), rgb(clWhite));
    }
    // The zone fills 39 columns, and the tick at 0 covers the first one in all 5 rows, leaving 38
    // x 5.
    QCOMPARE(countOf(scale, rgb(clLime)), 5 * 38);
}

void TestIndicatorBar::exponentMarker()
{
    TIndicatorBar bar;
    setUpScaleColours(bar);
    bar.setMax(20000);
    bar.setGraduations(5);
    // A span of 20000 is shown in thousands, so the major step of 4000 appears as 4 and the end as
    // 20.
    QCOMPARE(ScaleExponent(bar.Max() - bar.Min()), 3);

    // Lays out the same scale a second time from plain settings, because the positions and texts
    // of single items cannot be read from the finished bitmap. The settings hold a pointer to the
    // bar's font, so the bar has to outlive them.
    TLinearScaleSettings settings;
    settings.Length = bar.BarLength();
    settings.Max = 20000;
    settings.ValuePerPixel = bar.ValuePerPixel();
    settings.Graduations = 5;
    settings.Background = clWhite;
    settings.Font = bar.AxisFont();
    const TLinearScaleLayout layout = LayOutLinearScale(settings);
    QStringList texts;
    // Both pointers lead into layout.Items, so they stay valid only as long as the layout lives
    // and its list is not changed.
    const TScaleItem *exponent = nullptr;
    const TScaleItem *first = nullptr;
    for (const TScaleItem &item : layout.Items) {
        if (item.Kind != TScaleItem::TKind::Text)
            continue;
        texts << item.Text;
        if (item.Small)
            exponent = &item;
        if (item.Text.endsWith(QStringLiteral("*10")))
            first = &item;
    }
    // Labels divided by 1000; the first one followed by "*10" and the raised 3.
    QCOMPARE(texts, QStringList({"20", "0*10", "3", "4", "8", "12", "16"}));
    QVERIFY(first && exponent);
    QCOMPARE(first->From, (TPoint{0, 8}));
    // The exponent starts 2 pixels right of the text "0*10" and 2 pixels above the label row,
    // which begins at 8 under the ticks.
    const int g = textWidth(*bar.AxisFont(), QStringLiteral("0*10")) + 2;
    QCOMPARE(exponent->From, (TPoint{g, 8 - 2}));

    // On the pixels: the exponent is the text "3" in the font of size
    // Round(8 / 1.3) = 6, not in the axis font.
    const TFont small = ScaleExponentFont(*bar.AxisFont());
    QCOMPARE(small.Size(), 6);
    const auto rendered = [&](const TFont &font) {
        // A new QImage has undefined contents, so the comparison relies on TextOut covering the
        // whole cell with the white brush as well as the glyph.
        QImage image(textWidth(font, QStringLiteral("3")), textHeight(font, QStringLiteral("3")),
                     QImage::Format_RGB32);
        TCanvas canvas(&image);
        canvas.setFont(font);
        canvas.setBrushColor(clWhite);
        canvas.TextOut(0, 0, QStringLiteral("3"));
        return image;
    };
    const QImage expected = rendered(small);
    const QImage drawn = bar.ScaleBitmap().copy(g, 6, expected.width(), expected.height());
    QCOMPARE(drawn, expected);
    // The counterproof: the same place must not match the digit in the axis font. Without it, a
    // scale that ignored the small font could go unnoticed if both fonts gave the same picture.
    const QImage normal = rendered(*bar.AxisFont());
    QVERIFY(bar.ScaleBitmap().copy(g, 6, normal.width(), normal.height()) != normal);

    // Spans without a factor show none.
    TLinearScaleSettings plain = settings;
    // 100 is displayed undivided, so neither a small item nor the marker text may turn up.
    plain.Max = 100;
    for (const TScaleItem &item : LayOutLinearScale(plain).Items) {
        QVERIFY(!item.Small);
        QVERIFY(!item.Text.contains(QStringLiteral("*10")));
    }
}

void TestIndicatorBar::ticksAreBoundByPixels_data()
{
    QTest::addColumn<int>("graduations");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("fontOut");
    for (const int fontOut : {int(TBaseIndicator::foEconom), int(TBaseIndicator::foWide)}) {
        const char *form = fontOut == TBaseIndicator::foEconom ? "econom" : "wide";
        // 5 x 4 leaves room between the ticks, while the other rows crowd them until several fall
        // on one pixel: 777 x 5 asks for 777 major and 3108 minor ticks on 200 pixels.
        QTest::addRow("%s, 5 x 4", form) << 5 << 4 << fontOut;
        QTest::addRow("%s, 150 x 3", form) << 150 << 3 << fontOut;
        QTest::addRow("%s, 199 x 2", form) << 199 << 2 << fontOut;
        QTest::addRow("%s, 401 x 1", form) << 401 << 1 << fontOut;
        QTest::addRow("%s, 777 x 5", form) << 777 << 5 << fontOut;
        QTest::addRow("%s, 7 x 90", form) << 7 << 90 << fontOut;
    }
}

void TestIndicatorBar::ticksAreBoundByPixels()
{
    // However many ticks a file asks for, the layout draws each pixel once,
    // and the picture is the one every tick drawn would give.
    QFETCH(int, graduations);
    QFETCH(int, minor);
    QFETCH(int, fontOut);
    TFont font;
    TLinearScaleSettings settings;
    settings.Length = 200;
    settings.Max = 100;
    settings.ValuePerPixel = 0.5;
    settings.Graduations = graduations;
    settings.MinorGraduations = minor;
    settings.FontOut = TBaseIndicator::TFontOut(fontOut);
    settings.Font = &font;
    const TLinearScaleLayout layout = LayOutLinearScale(settings);
    const bool wide = fontOut == TBaseIndicator::foWide;
    const int size = ScaleTickLength(font);
    const int half = ScaleMinorTickLength(font);
    QSet<int> majors;
    QSet<int> minors;
    for (const TScaleItem &item : layout.Items) {
        // Zones are lines too, but in their own colours, so the font colour filters out the ticks.
        // In the wide form the axis runs along Y and the tick along X; in the econom form it is
        // the other way round.
        if (item.Kind != TScaleItem::TKind::Line || item.Color != font.Color())
            continue;
        const int at = wide ? item.From.Y : item.From.X;
        const int reach = wide ? item.To.X : item.To.Y;
        if (reach == size)
            majors.insert(at);
        else if (reach == half)
            minors.insert(at);
    }
    // The end tick at 199 is as long as a major one and is there whatever the count, and a crowded
    // graduation can round to 199 as well. Taking 199 out of both sets leaves the comparison to
    // the graduations alone.
    majors.remove(settings.Length - 1);
    QSet<int> expectedMajors;
    QSet<int> expectedMinors;
    // Builds the expected positions by going through every tick, with the sets dropping
    // duplicates. For 777 graduations the last one lies at 776 x 200 / 777 = 199.7 and rounds to
    // 200, one past the last pixel; the layout is expected to contain it as well.
    const double e = double(settings.Length) / graduations;
    for (int i = 0; i < graduations; ++i) {
        expectedMajors.insert(Round(i * e));
        for (int k = 1; k < minor; ++k)
            expectedMinors.insert(Round(i * e + k * e / minor));
    }
    expectedMajors.remove(settings.Length - 1);
    QCOMPARE(majors, expectedMajors);
    // A minor tick under a major one changes no pixel.
    QCOMPARE(minors - expectedMajors, expectedMinors - expectedMajors);
    // 800 items are the limit here, far below the 3885 ticks that 777 x 5 would give.
    QVERIFY(layout.Items.size() <= 4 * settings.Length);
}

void TestIndicatorBar::hugeTickCountsCostNoMoreThanThePixels()
{
    TFont font;
    TLinearScaleSettings settings;
    settings.Length = 196;
    settings.Max = 1;
    settings.ValuePerPixel = 1.0 / 196;
    settings.Font = &font;
    // The second pair means a billion tick positions on 196 pixels. The check below limits the
    // number of items, not the time; a layout that walked through them all and dropped the
    // duplicates would pass it, and show only in how long the test runs.
    for (const auto &[graduations, minor] : {std::pair{100000000, 0}, std::pair{1000, 1000000}}) {
        settings.Graduations = graduations;
        settings.MinorGraduations = minor;
        for (const auto form : {TBaseIndicator::foEconom, TBaseIndicator::foWide}) {
            settings.FontOut = form;
            const TLinearScaleLayout layout = LayOutLinearScale(settings);
            QVERIFY2(layout.Items.size() <= 4 * settings.Length, qPrintable(QString::number(layout.Items.size())));
        }
    }
}

void TestIndicatorBar::wideScaleGrowsPastTheWorkStrip()
{
    // Labels wider than the 100-pixel work strip: the strip is as thick as
    // its widest label needs, and what lies beyond the work strip is background.
    TFont font;
    font.setSize(32);
    TLinearScaleSettings settings;
    settings.Length = 200;
    settings.Min = -0.000123;
    settings.Max = 1.234567;
    // Computed from the same span and length, so that the settings agree with each other; as plain
    // data they are not derived from one another.
    settings.ValuePerPixel = (settings.Max - settings.Min) / settings.Length;
    settings.Graduations = 2;
    settings.FontOut = TBaseIndicator::foWide;
    settings.Background = clWhite;
    settings.Font = &font;
    const TLinearScaleLayout layout = LayOutLinearScale(settings);
    int widest = 0;
    // A label needs its own width, the tick in front of it and one pixel between them. The small
    // exponent is left out, as it does not count towards the thickness.
    for (const TScaleItem &item : layout.Items)
        if (item.Kind == TScaleItem::TKind::Text && !item.Small)
            widest = qMax(widest, textWidth(font, item.Text) + ScaleTickLength(font) + 1);
    // A precondition, not a result: if the installed font gave labels of 100 pixels or less, the
    // case would not be reached and the test would prove nothing.
    QVERIFY2(widest > 100, qPrintable(QString::number(widest)));
    QCOMPARE(layout.Thickness, widest);

    const QImage strip = DrawLinearScaleStrip(layout, settings);
    QCOMPARE(strip.size(), QSize(200, widest));
    const QRgb background = ColorToQColor(clWhite).rgb();
    for (int y = 100; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            QCOMPARE(strip.pixel(x, y), background);
}

void TestIndicatorBar::wideScaleStandsAcrossAVerticalBar()
{
    // foWide on a vertical bar: the upright work strip itself, Max at the top.
    TIndicatorBar bar;
    // The style is set before the graduations, so the first scale built is already the upright
    // one.
    bar.WriteStyle(TBaseIndicator::isVertical);
    setUpScaleColours(bar);
    bar.setFontOut(TBaseIndicator::foWide);
    bar.setGraduations(4);
    bar.setMinorGraduations(2);
    const QImage scale = bar.ScaleBitmap();
    const int L = bar.BarLength();
    QCOMPARE(L, 196);
    QCOMPARE(scale.height(), L);
    const TFont &font = *bar.AxisFont();
    // The room for the end labels is the wider of the two texts plus the tick of 8 and one pixel.
    // The next line also allows for "75", since an inner label can be wider than both in some
    // fonts.
    const int g = qMax(textWidth(font, QStringLiteral("100")), textWidth(font, QStringLiteral("0"))) + 8 + 1;
    QCOMPARE(scale.width(), qMax(g, textWidth(font, QStringLiteral("75")) + 9));
    const QRgb ink = rgb(clBlue);
    // Top tick (Max), bottom tick (Min) and the majors at Round(i x 49).
    for (int y : {0, 49, 98, 147, L - 1})
        QVERIFY2(filledWith(scale, Rect(0, y, 8, y + 1), ink), qPrintable(QString::number(y)));
    // f = 24.5: the halves go to the even pixel.
    for (int y : {24, 74, 122, 172}) {
        QVERIFY(filledWith(scale, Rect(0, y, 4, y + 1), ink));
        QVERIFY(scale.pixel(4, y) != ink);
    }
    // Labels stand right of the ticks, the Max label at the top.
    bool labelInk = false;
    for (int x = 8; x < scale.width() && !labelInk; ++x)
        for (int y = 0; y < 13 && !labelInk; ++y)
            labelInk = scale.pixel(x, y) == ink;
    QVERIFY(labelInk);
    // The scale takes its width and one more pixel from outside the bar: the instrument gets wider
    // and the bar keeps its length.
    QCOMPARE(bar.Width(), 25 + scale.width() + 1);
}

void TestIndicatorBar::placementTable_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<TBaseIndicator::TAxisPosition>("position");
    QTest::newRow("horizontal, bottom") << TBaseIndicator::isHorizontal << TBaseIndicator::apBottomRight;
    QTest::newRow("horizontal, top") << TBaseIndicator::isHorizontal << TBaseIndicator::apTopLeft;
    QTest::newRow("vertical, right") << TBaseIndicator::isVertical << TBaseIndicator::apBottomRight;
    QTest::newRow("vertical, left") << TBaseIndicator::isVertical << TBaseIndicator::apTopLeft;
}

void TestIndicatorBar::placementTable()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(TBaseIndicator::TAxisPosition, position);
    // Every pixel of a strip of distinct values, L = 7 wide and T = 5 high,
    // with a tick band of size = 2.
    const int L = 7;
    const int T = 5;
    const int size = 2;
    QImage strip(L, T, QImage::Format_RGB32);
    // Each pixel carries its own coordinates as a colour, so no two are alike and a swapped or
    // mirrored one is noticed.
    for (int v = 0; v < T; ++v)
        for (int u = 0; u < L; ++u)
            strip.setPixel(u, v, qRgb(u, v, 0));
    const QImage placed = PlaceScaleStrip(strip, size, style, position);

    const bool horizontal = style == TBaseIndicator::isHorizontal;
    const bool topLeft = position == TBaseIndicator::apTopLeft;
    QCOMPARE(placed.size(), horizontal ? QSize(L, T) : QSize(T, L));
    // Where the table puts pixel (u, v); the label band is placed after the
    // tick band and wins where they meet.
    const auto target = [&](int u, int v) -> QPoint {
        // At the top or left, the tick band is flipped so that the ticks start at the bar, while
        // the label band moves outwards unmirrored, or the text would be unreadable. With T = 5
        // and size = 2, rows 0 and 1 go to 4 and 3, and rows 2 to 4 go to 0 to 2.
        int across = v;
        if (topLeft)
            across = v >= size ? v - size : T - 1 - v;
        // The vertical case turns the strip by a quarter: u = 0, the Min end, lands in the bottom
        // row L - 1.
        return horizontal ? QPoint(u, across) : QPoint(across, L - 1 - u);
    };
    for (int v = 0; v < T; ++v)
        for (int u = 0; u < L; ++u) {
            const QPoint at = target(u, v);
            QCOMPARE(placed.pixel(at), qRgb(u, v, 0));
        }
}

void TestIndicatorBar::sidesAndBarRect_data()
{
    QTest::addColumn<TBaseIndicator::TIndicatorStyle>("style");
    QTest::addColumn<TBaseIndicator::TAxisPosition>("position");
    QTest::newRow("horizontal, bottom") << TBaseIndicator::isHorizontal << TBaseIndicator::apBottomRight;
    QTest::newRow("horizontal, top") << TBaseIndicator::isHorizontal << TBaseIndicator::apTopLeft;
    QTest::newRow("vertical, right") << TBaseIndicator::isVertical << TBaseIndicator::apBottomRight;
    QTest::newRow("vertical, left") << TBaseIndicator::isVertical << TBaseIndicator::apTopLeft;
}

void TestIndicatorBar::sidesAndBarRect()
{
    QFETCH(TBaseIndicator::TIndicatorStyle, style);
    QFETCH(TBaseIndicator::TAxisPosition, position);
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.WriteStyle(style);
    setUpScaleColours(bar);
    bar.setGraduations(5);
    bar.setAxisPosition(position);
    bar.setColor(clWhite);

    const QSize image = bar.ScaleBitmap().size();
    const TRect work = bar.WorkRect();
    const bool horizontal = style == TBaseIndicator::isHorizontal;
    const bool topLeft = position == TBaseIndicator::apTopLeft;
    // Starts from the rectangle without a scale and moves just the side where the scale stands, by
    // its thickness and one pixel for the bar's frame.
    TRect expected = work.inflated(-1, -1);
    TPoint at;
    if (horizontal) {
        QCOMPARE(bar.Height(), 25 + image.height() + 1);
        if (topLeft)
            expected.Top = work.Top + image.height() + 1;
        else
            expected.Bottom = work.Bottom - image.height() - 1;
        // The position is that of the scale's upper left corner. Below or to the right it starts
        // one pixel after the bar, as the frame lies between; at the top or left it starts at the
        // edge of the work rectangle.
        at = topLeft ? TPoint{expected.Left, work.Top} : TPoint{expected.Left, expected.Bottom + 1};
    } else {
        QCOMPARE(bar.Width(), 25 + image.width() + 1);
        if (topLeft)
            expected.Left = work.Left + image.width() + 1;
        else
            expected.Right = work.Right - image.width() - 1;
        at = topLeft ? TPoint{work.Left, expected.Top} : TPoint{expected.Right + 1, expected.Top};
    }
    QCOMPARE(bar.BarRect(), expected);
    QCOMPARE(bar.BarLength(), 196);
    QCOMPARE(bar.ScalePos(), at);

    // The painted instrument shows the scale image there, its ticks on the
    // side that touches the bar frame.
    const QImage painted = bar.Image();
    QCOMPARE(painted.copy(at.X, at.Y, image.width(), image.height()), bar.ScaleBitmap());
    const QRgb ink = rgb(clBlue);
    // The pixel of Min along the axis: the first column of the bar, or the last row of it, since
    // Bottom is exclusive. The second tick follows 39 pixels on, from 196 / 5 = 39.2.
    const int Min = horizontal ? expected.Left : expected.Bottom - 1;
    if (horizontal) {
        // The row or column right beside the bar belongs to the frame, so the ticks begin one
        // further out: Top - 2 above the bar, and Bottom + 1 below it, where Bottom itself is the
        // frame.
        const int tickRow = topLeft ? expected.Top - 2 : expected.Bottom + 1;
        QCOMPARE(painted.pixel(Min, tickRow), ink);
        QCOMPARE(painted.pixel(Min + 39, tickRow), ink);
    } else {
        const int tickColumn = topLeft ? expected.Left - 2 : expected.Right + 1;
        QCOMPARE(painted.pixel(tickColumn, Min), ink);
        QCOMPARE(painted.pixel(tickColumn, Min - 39), ink);
    }
}

void TestIndicatorBar::axisPositionAfterTheScaleWentAway()
{
    TIndicatorBar bar;
    // Builds a scale and removes it again, so that a leftover bitmap size would show up as lost
    // room when the position changes.
    bar.setGraduations(5);
    bar.setGraduations(0);
    QCOMPARE(bar.Height(), 25);
    // No scale, no room for one on either side.
    bar.setAxisPosition(TBaseIndicator::apTopLeft);
    QCOMPARE(bar.BarRect(), Rect(2, 2, 198, 23));
    bar.setAxisPosition(TBaseIndicator::apBottomRight);
    QCOMPARE(bar.BarRect(), Rect(2, 2, 198, 23));
}

void TestIndicatorBar::graduationsRoom_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal") << false;
    QTest::newRow("vertical") << true;
}

void TestIndicatorBar::graduationsRoom()
{
    QFETCH(bool, vertical);
    TIndicatorBar bar;
    if (vertical)
        bar.WriteStyle(TBaseIndicator::isVertical);
    const QSize start = bar.size();

    bar.setGraduations(5);
    QVERIFY(bar.ScaleShown());
    const QSize image = bar.ScaleBitmap().size();
    QVERIFY(!image.isEmpty());
    QCOMPARE(bar.size(), vertical ? start + QSize(image.width() + 1, 0) : start + QSize(0, image.height() + 1));
    QCOMPARE(bar.BarLength(), 196);
    QVERIFY(bar.RebuildOnResize());

    // Between two scales only the change of the image counts.
    const QSize withScale = bar.size();
    // More graduations alter the ticks but not the size of the image, so the instrument keeps its
    // size. If the room were added for every rebuild, it would grow each time.
    bar.setGraduations(7);
    QCOMPARE(bar.Graduations(), 7);
    QCOMPARE(bar.size(), withScale);

    // One graduation is stored but gives no scale, and the room taken for the former one is handed
    // back completely.
    bar.setGraduations(1);
    QVERIFY(!bar.ScaleShown());
    QCOMPARE(bar.Graduations(), 1);
    QCOMPARE(bar.size(), start);
    QCOMPARE(bar.BarRect(), bar.WorkRect().inflated(-1, -1));

    bar.setGraduations(0);
    // With 1 stored and no scale showing, a 0 is not taken over: Graduations still reads 1.
    QCOMPARE(bar.Graduations(), 1);
    QCOMPARE(bar.size(), start);

    // MinorGraduations waits for Graduations; below 1 it is stored as 0.
    bar.setGraduations(-2);
    // The minor count is kept although there is no scale at this point, so the order in which the
    // two are set does not lose it.
    bar.setMinorGraduations(3);
    QCOMPARE(bar.MinorGraduations(), 3);
    bar.setGraduations(4);
    bar.setMinorGraduations(-1);
    QCOMPARE(bar.MinorGraduations(), 0);
}

void TestIndicatorBar::fontOutAdjustsTheRoom()
{
    TIndicatorBar bar;
    bar.setMax(100);
    bar.setGraduations(5);
    const int economHeight = bar.ScaleBitmap().height();
    QCOMPARE(bar.Height(), 25 + economHeight + 1);
    bar.setFontOut(TBaseIndicator::foWide);
    const int wideHeight = bar.ScaleBitmap().height();
    // The wide form writes the labels along the thickness, so the scale is as thick as "100" is
    // wide, plus the tick of 8 and one pixel.
    const int g = textWidth(*bar.AxisFont(), QStringLiteral("100")) + 8 + 1;
    QCOMPARE(wideHeight, g);
    QCOMPARE(bar.Height(), 25 + wideHeight + 1);
    // With a scale the bar is one pixel thicker than without. For a scale of height h the
    // instrument is 26 + h high and its work rectangle ends at 25 + h; taking off h + 1 leaves 24
    // instead of 23.
    QCOMPARE(bar.BarRect(), Rect(2, 2, 198, 24));
    bar.setFontOut(TBaseIndicator::foEconom);
    QCOMPARE(bar.Height(), 25 + economHeight + 1);
}

void TestIndicatorBar::axisFontRebuildsAndAdjusts()
{
    TIndicatorBar bar;
    bar.setGraduations(5);
    // The cache key of a QImage changes when its contents are replaced or modified, so it tells a
    // rebuild from an untouched bitmap even where the pictures would be equal.
    const qint64 key = bar.ScaleBitmap().cacheKey();
    TFont big;
    big.setHeight(-20);
    bar.setAxisFont(big);
    QCOMPARE(bar.AxisFont()->Height(), -20);
    QVERIFY(bar.ScaleBitmap().cacheKey() != key);
    const int th = textHeight(big, QStringLiteral("0"));
    // Round takes halves to the even number here too: a text height of 13 gives 19.5 and so 20
    // rows, a height of 15 gives 22.5 and so 22.
    QCOMPARE(bar.ScaleBitmap().height(), Round(1.5 * th));
    QCOMPARE(bar.Height(), 25 + Round(1.5 * th) + 1);

    // Changed in place (the stream, the properties dialog), the same happens.
    bar.AxisFont()->setHeight(-11);
    QCOMPARE(bar.Height(), 25 + Round(1.5 * textHeight(*bar.AxisFont(), QStringLiteral("0"))) + 1);
    // Its own font is no change.
    const qint64 same = bar.ScaleBitmap().cacheKey();
    bar.setAxisFont(*bar.AxisFont());
    QCOMPARE(bar.ScaleBitmap().cacheKey(), same);
}

void TestIndicatorBar::fontChangedKeepsTheScale()
{
    TIndicatorBar bar;
    bar.setHeader(QStringLiteral("Level"));
    bar.setGraduations(5);
    const QSize before = bar.size();
    const int headerBefore = bar.HeaderBitmap().height();
    // Font belongs to the header, AxisFont to the scale. The larger header has to push the bar
    // down and add just its own growth to the height, without dropping the scale or its room.
    bar.Font()->setHeight(-16);
    QCOMPARE(bar.Graduations(), 5);
    QVERIFY(bar.ScaleShown());
    const int headerAfter = bar.HeaderBitmap().height();
    QVERIFY(headerAfter > headerBefore);
    QCOMPARE(bar.size(), before + QSize(0, headerAfter - headerBefore));
    QCOMPARE(bar.BarRect().Bottom, bar.WorkRect().Bottom - bar.ScaleBitmap().height() - 1);
}

void TestIndicatorBar::scaleFollowsTheBackground()
{
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setGraduations(5);
    // Taken once before the colour change, so the scale has already been drawn on the old
    // background and a stale bitmap would be visible.
    bar.Image();
    bar.setColor(clYellow);
    const QImage painted = bar.Image();
    const TPoint at = bar.ScalePos();
    // The strip between the ticks shows the new background.
    QCOMPARE(painted.pixel(at.X + 10, at.Y + 1), rgb(clYellow));
    QCOMPARE(bar.ScaleBitmap().pixel(10, 1), rgb(clYellow));
}

// ---------------------------------------------------------------------------
// Style, size, reading back

void TestIndicatorBar::styleSwap_data()
{
    QTest::addColumn<int>("graduations");
    QTest::addColumn<TBaseIndicator::TFontOut>("fontOut");
    QTest::addColumn<QString>("header");
    QTest::newRow("no scale") << 0 << TBaseIndicator::foEconom << QString();
    QTest::newRow("econom scale") << 5 << TBaseIndicator::foEconom << QString();
    QTest::newRow("wide scale") << 5 << TBaseIndicator::foWide << QString();
    QTest::newRow("scale and header") << 5 << TBaseIndicator::foEconom << QStringLiteral("Tank");
}

void TestIndicatorBar::styleSwap()
{
    QFETCH(int, graduations);
    QFETCH(TBaseIndicator::TFontOut, fontOut);
    QFETCH(QString, header);
    QWidget parent;
    TIndicatorBar bar(&parent);
    bar.setMax(100);
    bar.setFontOut(fontOut);
    bar.setGraduations(graduations);
    if (graduations == 0) {
        bar.WriteStyle(TBaseIndicator::isVertical);
        QCOMPARE(bar.size(), QSize(25, 200));
        QCOMPARE(bar.BarRect(), Rect(2, 2, 23, 198));
        QCOMPARE(bar.BarLength(), 196);
        QCOMPARE(bar.ValuePerPixel(), 100.0 / 196);
        // Setting the style it already has must do nothing. A second swap of width and height
        // would turn the instrument back to 200 x 25 while it still called itself vertical.
        bar.WriteStyle(TBaseIndicator::isVertical);
        QCOMPARE(bar.size(), QSize(25, 200));
        return;
    }
    bar.setHeader(header);
    const QSize horizontal = bar.size();
    const int length = bar.BarLength();

    bar.WriteStyle(TBaseIndicator::isVertical);
    QCOMPARE(bar.Style(), TBaseIndicator::isVertical);
    QCOMPARE(bar.Header(), header);
    QVERIFY(bar.ScaleShown());
    const QSize image = bar.ScaleBitmap().size();
    QCOMPARE(image.height(), bar.BarLength());
    QCOMPARE(bar.BarRect().Right, bar.WorkRect().Right - image.width() - 1);
    // With a header the sizes cannot simply be transposed, because the header takes room from the
    // height in both styles. The way back to the first size is therefore checked for all rows
    // further down.
    if (header.isEmpty()) {
        QCOMPARE(bar.size(), horizontal.transposed());
        QCOMPARE(bar.BarLength(), length);
    }

    bar.WriteStyle(TBaseIndicator::isHorizontal);
    QCOMPARE(bar.size(), horizontal);
    QCOMPARE(bar.BarLength(), length);
    QCOMPARE(bar.BarRect().Bottom, bar.WorkRect().Bottom - bar.ScaleBitmap().height() - 1);
}

void TestIndicatorBar::twoResizesRebuildTwice()
{
    TIndicatorBar bar;
    bar.setMax(100);
    bar.setGraduations(5);
    const qint64 first = bar.ScaleBitmap().cacheKey();
    // The bar is 4 pixels shorter than the instrument, so widths of 300 and 250 give 296 and 246.
    bar.setWidth(300);
    QCOMPARE(bar.BarLength(), 296);
    QCOMPARE(bar.ScaleBitmap().width(), 296);
    const qint64 second = bar.ScaleBitmap().cacheKey();
    QVERIFY(second != first);
    // The second resize is the point of the test: it has to rebuild again, which would fail if the
    // first one had left rebuilding switched off.
    bar.setWidth(250);
    QCOMPARE(bar.ScaleBitmap().width(), 246);
    QVERIFY(bar.ScaleBitmap().cacheKey() != second);
    QCOMPARE(bar.ValuePerPixel(), 100.0 / 246);
    // The spacing is now 49.2, so 147.6 becomes 148 and 196.8 becomes 197.
    QCOMPARE(ScaleMajorTicks(246, 5), QVector<int>({0, 49, 98, 148, 197}));
    QVERIFY(bar.RebuildOnResize());
}

void TestIndicatorBar::readBackGivesTheSameBar_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("upLimit");
    QTest::addColumn<double>("lowLimit");
    QTest::addColumn<int>("graduations");
    QTest::addColumn<QString>("header");
    // Header and graduations also steer other settings in the test: a header of one letter puts
    // the scale at the top or left, and more than 3 graduations select the wide form.
    QTest::newRow("plain") << false << 0.0 << 1.0 << 1.0 << 0.0 << 0 << QString();
    QTest::newRow("scale and header") << true << 0.0 << 100.0 << 80.0 << 20.0 << 5 << QStringLiteral("Tank");
    QTest::newRow("horizontal scale on top") << false << 10.0 << 20.0 << 18.0 << 12.0 << 4 << QStringLiteral("T");
    // A lower limit of 0 is left out of the stream; it must not follow Min.
    QTest::newRow("lower limit 0 inside") << false << -20.0 << 80.0 << 60.0 << 0.0 << 5 << QString();
    // Max is applied before Min: a Max of 0 or below waits for its Min.
    QTest::newRow("max 0") << false << -5.0 << 0.0 << 0.0 << -5.0 << 5 << QString();
    QTest::newRow("negative range") << true << -10.0 << -1.0 << -2.0 << -9.0 << 3 << QString();
}

void TestIndicatorBar::readBackGivesTheSameBar()
{
    QFETCH(bool, vertical);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, upLimit);
    QFETCH(double, lowLimit);
    QFETCH(int, graduations);
    QFETCH(QString, header);
    TIndicatorBar bar;
    // A range below 0 needs its Min first.
    if (max <= 0)
        bar.setMin(-1000);
    // A Max of 0 or -1 would be refused against the Min of 0 at creation, which is why -1000 is
    // set first for those rows; the real Min follows once Max stands.
    bar.setMax(max);
    bar.setMin(min);
    bar.setUpLimit(upLimit);
    bar.setLowLimit(lowLimit);
    // Confirms that the setters accepted the row as given. A value refused here would make the
    // comparison after reading pass for a bar other than the one intended.
    QCOMPARE(bar.Max(), max);
    QCOMPARE(bar.Min(), min);
    QCOMPARE(bar.UpLimit(), upLimit);
    QCOMPARE(bar.LowLimit(), lowLimit);
    if (vertical)
        bar.WriteStyle(TBaseIndicator::isVertical);
    bar.setBarColor(clLime);
    bar.setBarBevel(TBaseIndicator::bvRaised);
    bar.setUpLColor(clFuchsia);
    bar.setLowLColor(clNavy);
    bar.AxisFont()->setColor(clMaroon);
    bar.setMinorGraduations(2);
    bar.setGraduations(graduations);
    bar.setFontOut(graduations > 3 ? TBaseIndicator::foWide : TBaseIndicator::foEconom);
    bar.setAxisPosition(header.size() == 1 ? TBaseIndicator::apTopLeft : TBaseIndicator::apBottomRight);
    bar.setValueChange(TBaseIndicator::vcDiscrete);
    bar.setHeader(header);

    const std::unique_ptr<TIndicatorBar> read = readBack(bar);
    // readBack gives null for an object of another class, so this check has to come before the
    // first access through the pointer.
    QVERIFY(read);
    QVERIFY(!read->IsLoading());
    const QMetaObject &meta = TIndicatorBar::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        // Each bar has a font object of its own, so this property is compared by content with
        // sameAs below.
        if (p.name() == QByteArray("AxisFont"))
            continue;
        QVERIFY2(p.read(read.get()) == p.read(&bar), p.name());
    }
    QVERIFY(read->AxisFont()->sameAs(*bar.AxisFont()));
    QCOMPARE(read->Header(), bar.Header());
    // The total size, the room for the scale and the bar rectangle have to come out together. If
    // the reader added the room for the scale on top of a size that already includes it, the
    // instrument would grow with each saving.
    QCOMPARE(read->size(), bar.size());
    QCOMPARE(read->ScaleShown(), bar.ScaleShown());
    QCOMPARE(read->BarRect(), bar.BarRect());
    // The loaded handler's resize computes it; a bar never resized still
    // has the value of its creation (0.005).
    QCOMPARE(read->ValuePerPixel(), (read->Max() - read->Min()) / read->BarLength());
    QCOMPARE(read->DiscreteStep(), bar.DiscreteStep());
    QCOMPARE(read->ScaleBitmap(), bar.ScaleBitmap());
    QVERIFY(read->RebuildOnResize());
}

void TestIndicatorBar::currentIsLimitedWhileReading()
{
    // Current is applied before the range: a display bar is limited to the
    // range at creation until its input writes it again.
    TIndicatorBar bar;
    bar.setMax(100);
    bar.WriteCurrent(40);
    const std::unique_ptr<TIndicatorBar> high = readBack(bar);
    QCOMPARE(high->Max(), 100.0);
    // 40 is cut to 1, the Max of a new bar, and the wider range that arrives later does not bring
    // it back.
    QCOMPARE(high->Current(), 1.0);

    bar.WriteCurrent(0.25);
    // 0.25 already fits into the range at creation, so it comes through unchanged.
    QCOMPARE(readBack(bar)->Current(), 0.25);
}

// Supplies main with the application object that the widgets need. The include after it is
// required because the class with Q_OBJECT is declared in this source file, so its generated code
// has to be compiled here.
QTEST_MAIN(TestIndicatorBar)
#include "tst_indicatorbar.moc"
