/*
 * Tests the meter widget TVoltIndicator by comparing the pixels it paints and the values it
 * reports with positions computed from its own geometry. A typical face test gives the meter a
 * parent, changes settings, takes Image() and Geometry(), turns values into angles with AngleOf
 * and angles into pixels with PointAt, and looks for a colour there. Text is checked against a
 * reference image drawn separately in the same font. Value tests follow WriteCurrent and the
 * needle, and count full paints to tell a redraw in place from a whole one. Stream tests write a
 * meter to bytes, read it into a new one and compare the two. The tests share no meter, so none
 * depends on another having run.
 */
#include "TestSupport.h"

#include "instruments/ScaleRules.h"
#include "instruments/VoltIndicator.h"
#include "toolkit/Canvas.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Numbers.h"

#include <QMetaProperty>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using TVoltType = TVoltIndicator::TVoltType;
constexpr double pi = std::numbers::pi;

// QColor::rgb() gives an alpha of 255, as QImage::pixel() does for an opaque image, so the two can
// be compared as whole numbers.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// The colour within one pixel of the point.
bool inkNear(const QImage &image, TPoint p, QRgb ink)
{
    // A window of 3 by 3 pixels absorbs the rounding of computed points. Pixels outside the image
    // are skipped, so a point beyond the edge counts as having no ink instead of reading out of
    // range. The colour must match exactly; a blended shade is no hit.
    for (int y = p.Y - 1; y <= p.Y + 1; ++y)
        for (int x = p.X - 1; x <= p.X + 1; ++x)
            if (image.rect().contains(x, y) && image.pixel(x, y) == ink)
                return true;
    return false;
}

int countOf(const QImage &image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color ? 1 : 0;
    return n;
}

// The text as the meter draws it: in the font, on the background, at its
// top-left corner (turned when an escapement is given).
QImage textImage(const TFont &font, TColor background, const QString &text, int escapement = 0)
{
    // The text's reference corner is put at the middle of a 200 by 200 image, so text turned to
    // any direction has about 100 pixels to run in. showsText relies on this 100, 100 offset;
    // change both together.
    QImage image(200, 200, QImage::Format_RGB32);
    TCanvas canvas(&image);
    canvas.setBrushColor(background);
    canvas.FillRect(Rect(0, 0, 200, 200));
    canvas.setFont(font);
    canvas.TextOutTurned(100, 100, text, escapement);
    return image;
}

// The pixels of `area` in `image` are those of the text image drawn at
// `corner` (the text's reference corner) in the same places.
bool showsText(const QImage &image, TPoint corner, const QImage &text, const TRect &area)
{
    // Both images are read at the same offset from the reference corner: with corner (10, 20),
    // pixel (12, 25) is compared with text pixel (102, 105). The background has to match as well
    // as the glyphs, so a tick or arc crossing the area makes the test fail. The area must lie
    // inside the image, and within 100 pixels of the corner.
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (image.pixel(x, y) != text.pixel(x - corner.X + 100, y - corner.Y + 100))
                return false;
    return true;
}

bool showsText(const QImage &image, TPoint corner, const TFont &font, TColor background,
               const QString &text)
{
    // A canvas without an image serves only to measure the text. The compared area is the level
    // text box with `corner` at its top left; turned text needs the other overload, with an area
    // of its own.
    TCanvas canvas;
    canvas.setFont(font);
    const TRect area = Bounds(corner.X, corner.Y, canvas.TextWidth(text), canvas.TextHeight(text));
    return showsText(image, corner, textImage(font, background, text), area);
}

// A meter of a layout, on a white face with blue ticks and labels, so that
// the needle (black) and the zones stand apart.
void prepare(TVoltIndicator &meter, TVoltType type)
{
    meter.setMetrType(type);
    meter.setColor(clWhite);
    meter.AxisFont()->setColor(clBlue);
}

std::unique_ptr<TVoltIndicator> readBack(const TVoltIndicator &meter)
{
    // The registry is what lets the reader turn the class name in the bytes into an object. Only
    // the meter's class is registered, so the stream must not depend on other classes being
    // creatable.
    TClassRegistry classes;
    classes.RegisterClass<TVoltIndicator>();
    const QByteArray bytes = ComponentStream::ComponentBytes(meter);
    std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *asMeter = qobject_cast<TVoltIndicator *>(read.get());
    // The cast takes no ownership. If the object is of another class, `read` still holds it and
    // destroys it on return, and the caller gets null. Otherwise `read` lets go first and the new
    // pointer takes over, so the meter has one owner throughout.
    if (!asMeter)
        return nullptr;
    read.release();
    return std::unique_ptr<TVoltIndicator>(asMeter);
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data runs before
// its namesake and fills the table, and the test then runs once per row, fetching the columns by
// name with QFETCH. Column names and types must therefore agree between the pair.
class TestVoltIndicator : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void propertiesInStreamOrder();
    void layoutWithoutPainting_data();
    void layoutWithoutPainting();
    void anglesOfTheLayouts_data();
    void anglesOfTheLayouts();
    void labelQuadrant_data();
    void labelQuadrant();

    // The face
    void newMeterFace();
    void layouts_data();
    void layouts();
    void limitZones_data();
    void limitZones();
    void exponentMarker_data();
    void exponentMarker();
    void economLabelsRunAlongTheArc();
    void tickCountsBeyondThePixels_data();
    void tickCountsBeyondThePixels();
    void innerBevelFramesTheFace();

    // The value
    void writeCurrentThreshold_data();
    void writeCurrentThreshold();
    void clampsAtTheEnds();
    void arrowColourRedrawsTheNeedle();

    // Setters, type, reading back
    void setterRules();
    void typeChanges_data();
    void typeChanges();
    void readBackKeepsTheMeter_data();
    void readBackKeepsTheMeter();
    void watchReadBackIsSquare_data();
    void watchReadBackIsSquare();
};

// ---------------------------------------------------------------------------

void TestVoltIndicator::construction()
{
    TVoltIndicator meter;
    QCOMPARE(meter.Width(), 130);
    QCOMPARE(meter.Height(), 70);
    QCOMPARE(meter.Current(), 0.5);
    QCOMPARE(meter.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(meter.BevelInner(), TBaseIndicator::bvNone);
    QCOMPARE(meter.ArrowColor(), clBlack);
    QCOMPARE(meter.Max(), 1.0);
    QCOMPARE(meter.Min(), 0.0);
    QCOMPARE(meter.UpLimit(), 1.0);
    QCOMPARE(meter.LowLimit(), 0.0);
    QCOMPARE(meter.LowLColor(), clAqua);
    QCOMPARE(meter.UpLColor(), clRed);
    QCOMPARE(meter.MinorGraduations(), 2);
    QCOMPARE(meter.MetrType(), TVoltIndicator::vtTopMetr);
    QCOMPARE(meter.Graduations(), 5);
    QCOMPARE(meter.FontOut(), TBaseIndicator::foWide);
    // This is a starting value, not the result of the formula the range setters use. For the same
    // range of 0 to 1, range / (pi * 64) would give about 0.005. Tests that need the computed
    // value change Max first.
    QCOMPARE(meter.Resolution(), 0.001);
    QCOMPARE(meter.StartAngle(), 0.0);
    QCOMPARE(meter.EndAngle(), pi);
    // Two separate font objects with equal contents: the labels can be given another size or
    // colour without touching Font.
    QVERIFY(meter.AxisFont() != meter.Font());
    QVERIFY(meter.AxisFont()->sameAs(*meter.Font()));
}

void TestVoltIndicator::layoutWithoutPainting_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("made") << QString();
    QTest::newRow("resized") << QStringLiteral("resize");
    QTest::newRow("range") << QStringLiteral("range");
    QTest::newRow("font") << QStringLiteral("font");
    QTest::newRow("axis font") << QStringLiteral("axis font");
    QTest::newRow("layout") << QStringLiteral("layout");
}

void TestVoltIndicator::layoutWithoutPainting()
{
    // Without a parent a meter paints nothing: the geometry it holds is
    // the one it laid out itself, and it is that of its settings now.
    QFETCH(QString, change);
    TVoltIndicator meter;
    // Each row but "made" matches one branch. "made" changes nothing and so checks the geometry
    // left by the constructor.
    if (change == QLatin1String("resize")) {
        meter.setWidth(260);
        meter.setHeight(110);
    } else if (change == QLatin1String("range")) {
        meter.setMax(25000);
        meter.setMin(-12000);
    } else if (change == QLatin1String("font")) {
        meter.Font()->setHeight(-19);
    } else if (change == QLatin1String("axis font")) {
        meter.AxisFont()->setHeight(-16);
    } else if (change == QLatin1String("layout")) {
        meter.setMetrType(TVoltIndicator::vtLeftMetr);
    }
    const TVoltIndicator::TGeometry g = meter.Geometry();
    // Guards the comparisons below: a meter that had laid out nothing could hold zeros on both
    // sides and pass them. Geometry() is compared with the centre and needle length the meter
    // reports separately, which must not lag behind the last setting.
    QVERIFY(g.Radius > 0);
    QCOMPARE(meter.CenterX(), g.CenterX);
    QCOMPARE(meter.CenterY(), g.CenterY);
    QCOMPARE(meter.PointerLength(), g.PointerLength);
}

void TestVoltIndicator::propertiesInStreamOrder()
{
    // propertyOffset() skips what the base classes declare, so the list holds the meter's own
    // properties in declaration order. Current is missing here although it is stored, because it
    // is inherited. Adding, renaming or moving a property means changing this list, and it changes
    // the stream.
    const QMetaObject &meta = TVoltIndicator::staticMetaObject;
    QStringList own;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({"BevelInner", "ArrowColor", "Max", "Min", "UpLimit", "LowLimit", "LowLColor",
                               "UpLColor", "MinorGraduations", "MetrType", "Graduations", "AxisFont",
                               "FontOut"}));
    // The stream holds the name of the type, as the MetrType bytes below show, so the key must
    // keep its spelling. The value 4 is pinned to it too.
    const QMetaEnum types = QMetaEnum::fromType<TVoltIndicator::TVoltType>();
    QCOMPARE(QByteArray(types.valueToKey(4)), QByteArray("vtWatchMetr"));

    TVoltIndicator fresh;
    // These four are left out of the stream while they hold their initial values. The second group
    // is written even when unchanged, so a reader finds them there.
    for (const char *left : {"BevelInner", "Min", "LowLimit", "FontOut"})
        QVERIFY2(!ComponentStream::IsPropertyStored(fresh, left), left);
    for (const char *always : {"ArrowColor", "Max", "UpLimit", "LowLColor", "UpLColor", "MinorGraduations",
                               "MetrType", "Graduations", "AxisFont", "Current"})
        QVERIFY2(ComponentStream::IsPropertyStored(fresh, always), always);

    // Max, UpLimit and Current are written at 0 too.
    TVoltIndicator meter;
    // Min has to go down first: with Min still at 0, setMax(0) would be ignored, since Max must
    // lie above Min. UpLimit stood at the old Max of 1, so it follows Max to 0 without being set.
    meter.setMin(-5);
    meter.setMax(0);
    meter.WriteCurrent(0);
    meter.setLowLimit(-2);
    meter.setFontOut(TBaseIndicator::foEconom);
    meter.setBevelInner(TBaseIndicator::bvRaised);
    QCOMPARE(meter.UpLimit(), 0.0);
    const QByteArray bytes = ComponentStream::ComponentBytes(meter);
    // A property name stands in the bytes behind its length: 3 for Max, 8 for MetrType, and 9
    // before the value vtTopMetr. Some literals are split after the escape because C++ would read
    // a following B, C or F as another hex digit. The message uses name + 1 to leave out the
    // length byte.
    for (const char *name : {"\x03Max", "\x07UpLimit", "\x07""Current", "\x03Min", "\x08LowLimit",
                             "\x07""FontOut", "\x0a""BevelInner", "\x08MetrType\x07\x09vtTopMetr"})
        QVERIFY2(bytes.contains(QByteArray(name)), name + 1);
}

void TestVoltIndicator::anglesOfTheLayouts_data()
{
    // Angles run clockwise on the screen from the left: 0 is left, pi/2 the top, pi the right and
    // -pi/2 the bottom. So the left layout rises from the bottom over the left side to the top,
    // the right one falls from top to bottom, and the bottom one starts at the right, with Max at
    // the left.
    QTest::addColumn<TVoltType>("type");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    // The doubles nearest to the multiples of pi.
    QTest::newRow("top") << TVoltIndicator::vtTopMetr << 0.0 << 0x1.921fb54442d18p+1;
    QTest::newRow("left") << TVoltIndicator::vtLeftMetr << -0x1.921fb54442d18p+0 << 0x1.921fb54442d18p+0;
    QTest::newRow("right") << TVoltIndicator::vtRightMetr << 0x1.921fb54442d18p+0 << 0x1.2d97c7f3321d2p+2;
    QTest::newRow("bottom") << TVoltIndicator::vtBottomMetr << -0x1.921fb54442d18p+1 << 0.0;
    // These are -5 pi / 12 and 17 pi / 12, a sweep of 22 pi / 12 or 330 degrees. The 30 degrees
    // left open are centred on the bottom.
    QTest::newRow("watch") << TVoltIndicator::vtWatchMetr << -0x1.4f1a6c638d03fp+0 << 0x1.1cd675bb04a9cp+2;
}

void TestVoltIndicator::anglesOfTheLayouts()
{
    QFETCH(TVoltType, type);
    QFETCH(double, start);
    QFETCH(double, end);
    TVoltIndicator meter;
    meter.setMetrType(type);
    QCOMPARE(meter.StartAngle(), start);
    QCOMPARE(meter.EndAngle(), end);
    // The range is now 40 wide, so 10 lies 20 above Min, halfway round: pi/2 for the top layout.
    // Values far outside the range stop at the nearer end angle, so the needle cannot run past the
    // scale.
    meter.setMin(-10);
    meter.setMax(30);
    QCOMPARE(meter.AngleOf(-10), start);
    QCOMPARE(meter.AngleOf(30), end);
    QCOMPARE(meter.AngleOf(10), start + (end - start) * 20 / 40);
    QCOMPARE(meter.AngleOf(1e9), end);
    QCOMPARE(meter.AngleOf(-1e9), start);
}

void TestVoltIndicator::labelQuadrant_data()
{
    // Quadrants say where a label lies from its tick's outer end: 1 is up and left, 2 up and
    // right, 3 down and right, 4 down and left. On the borders the layout decides. At the top,
    // pi/2, the left layout takes 1 while the top and right ones take 2; at the left, angle 0, the
    // top layout takes 1 and the bottom one 4.
    QTest::addColumn<TVoltType>("type");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("quadrant");
    const auto top = TVoltIndicator::vtTopMetr;
    const auto left = TVoltIndicator::vtLeftMetr;
    const auto right = TVoltIndicator::vtRightMetr;
    const auto bottom = TVoltIndicator::vtBottomMetr;
    const auto watch = TVoltIndicator::vtWatchMetr;
    QTest::newRow("top, left end") << top << 0.0 << 1;
    QTest::newRow("top, rising") << top << 1.0 << 1;
    QTest::newRow("top, the top") << top << pi / 2 << 2;
    QTest::newRow("top, right end") << top << pi << 2;
    QTest::newRow("left, bottom end") << left << -pi / 2 << 4;
    QTest::newRow("left, lower half") << left << -0.5 << 4;
    QTest::newRow("left, top end") << left << pi / 2 << 1;
    QTest::newRow("right, top end") << right << pi / 2 << 2;
    QTest::newRow("right, middle") << right << pi << 2;
    QTest::newRow("right, bottom end") << right << 3 * pi / 2 << 3;
    QTest::newRow("bottom, right end") << bottom << -pi << 3;
    QTest::newRow("bottom, right half") << bottom << -2.0 << 3;
    QTest::newRow("bottom, the bottom") << bottom << -pi / 2 << 4;
    QTest::newRow("bottom, left end") << bottom << 0.0 << 4;
    QTest::newRow("watch, start") << watch << -5 * pi / 12 << 4;
    QTest::newRow("watch, upper left") << watch << 0.7 << 1;
    QTest::newRow("watch, upper right") << watch << 2.5 << 2;
    QTest::newRow("watch, end") << watch << 17 * pi / 12 << 3;
}

void TestVoltIndicator::labelQuadrant()
{
    QFETCH(TVoltType, type);
    QFETCH(double, angle);
    QFETCH(int, quadrant);
    QCOMPARE(TVoltIndicator::LabelQuadrant(type, angle), quadrant);
}

// ---------------------------------------------------------------------------
// The face

void TestVoltIndicator::newMeterFace()
{
    // The parent is what makes the meter paint. It is declared first so that the meter is
    // destroyed before it; the other way round, the parent would delete a child that lives on the
    // stack.
    QWidget parent;
    TVoltIndicator meter(&parent);
    const QImage image = meter.Image();
    const TVoltIndicator::TGeometry g = meter.Geometry();
    QCOMPARE(meter.CenterX(), g.CenterX);
    QCOMPARE(meter.CenterY(), g.CenterY);
    // The needle ends two pixels short of the arc's radius, so drawing and erasing it stays clear
    // of the arc and the ticks outside it.
    QCOMPARE(meter.PointerLength(), g.Radius - 2);
    const int cx = g.CenterX;
    const int cy = g.CenterY;
    const double rho = g.Radius;
    const QRgb ink = rgb(meter.AxisFont()->Color());
    const QRgb face = rgb(meter.Color());
    QVERIFY(ink != face);

    // An upper half circle: its top and both ends, nothing below the centre.
    QVERIFY(inkNear(image, {cx, cy - g.Radius}, ink));
    // The arc lies within its bounding square's right and bottom edges:
    // half a pixel inside the circle of radius rho.
    QVERIFY(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho - 1, 0.05), ink));
    QVERIFY(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho - 1, pi - 0.05), ink));
    QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho, -0.2), ink));
    QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho, pi + 0.2), ink));

    // Six major ticks at 0, 0.2, ..., 1, one minor tick half as long halfway
    // between them, nothing in the quarters between.
    const double k = meter.AxisFont()->Size();
    // Five graduations give six major ticks, and two minor graduations split each interval in two,
    // leaving one minor tick between. That makes ten half intervals of pi / 10: i = 4 is the major
    // at 0.4, i = 5 the minor at 0.5. The probe pi / 20 further on falls midway between two ticks,
    // and i = 10 has none after it.
    for (int i = 0; i <= 10; ++i) {
        const double a = pi * i / 10;
        const bool major = i % 2 == 0;
        QVERIFY2(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho + 3, a), ink), qPrintable(QString::number(i)));
        QCOMPARE(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho + k - 2, a), ink), major);
        if (i < 10)
            QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho + 3, a + pi / 20), ink));
    }
    // The label of Min, up and left of its tick (the overlap test never
    // hides the first one).
    const TPoint outer = TVoltIndicator::PointAt(cx, cy, rho + k, 0);
    TCanvas canvas;
    canvas.setFont(*meter.AxisFont());
    QVERIFY(showsText(image, {outer.X - canvas.TextWidth("0"), outer.Y - canvas.TextHeight("0")},
                      *meter.AxisFont(), meter.Color(), QStringLiteral("0")));

    // The needle at 0.5 points straight up: its tip above the centre, four
    // pixels wide at the centre.
    QCOMPARE(meter.PointerTip(), (TPoint{cx, cy - meter.PointerLength()}));
    const QRgb needle = rgb(meter.ArrowColor());
    // The tip must lie exactly on PointerLength, with plain face one pixel further out. Across the
    // centre, two pixels either side belong to the needle and four do not; three is left
    // unchecked, which allows for how the edge is rounded.
    QCOMPARE(image.pixel(cx, cy - meter.PointerLength()), needle);
    QCOMPARE(image.pixel(cx, cy - meter.PointerLength() - 1), face);
    QCOMPARE(image.pixel(cx - 2, cy), needle);
    QCOMPARE(image.pixel(cx + 2, cy), needle);
    QCOMPARE(image.pixel(cx - 4, cy), face);
    QCOMPARE(image.pixel(cx + 4, cy), face);
}

void TestVoltIndicator::layouts_data()
{
    // Each row gives the size expected once the type is chosen on a new 130 by 70 meter, a
    // direction in which no arc may appear, and the quadrant of the first label. For the watch
    // layout that direction is the middle of its gap.
    QTest::addColumn<TVoltType>("type");
    QTest::addColumn<QSize>("size");
    // A point of the circle the layout leaves open.
    QTest::addColumn<double>("open");
    QTest::addColumn<int>("quadrantOfMin");
    QTest::newRow("top") << TVoltIndicator::vtTopMetr << QSize(130, 70) << -pi / 2 << 1;
    QTest::newRow("left") << TVoltIndicator::vtLeftMetr << QSize(70, 130) << pi << 4;
    QTest::newRow("right") << TVoltIndicator::vtRightMetr << QSize(70, 130) << 0.0 << 2;
    QTest::newRow("bottom") << TVoltIndicator::vtBottomMetr << QSize(130, 70) << pi / 2 << 3;
    QTest::newRow("watch") << TVoltIndicator::vtWatchMetr << QSize(130, 130) << -pi / 2 << 4;
}

void TestVoltIndicator::layouts()
{
    QFETCH(TVoltType, type);
    QFETCH(QSize, size);
    QFETCH(double, open);
    QFETCH(int, quadrantOfMin);
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, type);
    QCOMPARE(meter.size(), size);
    const QImage image = meter.Image();
    const TVoltIndicator::TGeometry g = meter.Geometry();
    const int cx = g.CenterX;
    const int cy = g.CenterY;
    const double rho = g.Radius;
    // Keeps the probes meaningful: at a radius of 20, 0.2 radians is 4 pixels along the arc,
    // beyond the one pixel that inkNear allows. On a smaller face the end of the arc itself could
    // be found there.
    QVERIFY(rho > 20);
    const QRgb blue = rgb(clBlue);

    // The arc runs from the start angle to the end angle and no further.
    const double start = meter.StartAngle();
    const double end = meter.EndAngle();
    // (Half a pixel inside the circle of radius rho: see newMeterFace.)
    QVERIFY(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho - 1, start + 0.05), blue));
    QVERIFY(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho - 1, end - 0.05), blue));
    QVERIFY(inkNear(image, TVoltIndicator::PointAt(cx, cy, rho - 1, (start + end) / 2), blue));
    // 0.2 radians is about 11.5 degrees, so even the watch layout's gap of 30 degrees has room for
    // a probe past either end.
    QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho, start - 0.2), blue));
    QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho, end + 0.2), blue));
    QVERIFY(!inkNear(image, TVoltIndicator::PointAt(cx, cy, rho, open), blue));

    // The label of Min in its quadrant of the tick's outer end.
    const TPoint outer = TVoltIndicator::PointAt(cx, cy, rho + meter.AxisFont()->Size(), start);
    TCanvas canvas;
    canvas.setFont(*meter.AxisFont());
    const int tw = canvas.TextWidth("0");
    const int th = canvas.TextHeight("0");
    // The four possible top left corners of the label, in quadrant order, hence the index
    // quadrantOfMin - 1. For the left layout, quadrant 4 gives (outer.X - tw, outer.Y): the text
    // hangs below the tick's end and to its left.
    const TPoint corner[] = {{outer.X - tw, outer.Y - th}, {outer.X, outer.Y - th}, {outer.X, outer.Y},
                             {outer.X - tw, outer.Y}};
    QCOMPARE(TVoltIndicator::LabelQuadrant(type, start), quadrantOfMin);
    QVERIFY(showsText(image, corner[quadrantOfMin - 1], *meter.AxisFont(), clWhite, QStringLiteral("0")));

    // The needle at 0.5: halfway round, in black.
    const TPoint tip = TVoltIndicator::PointAt(cx, cy, meter.PointerLength(), (start + end) / 2);
    QCOMPARE(meter.PointerTip(), tip);
    QCOMPARE(image.pixel(tip.X, tip.Y), rgb(clBlack));
}

void TestVoltIndicator::limitZones_data()
{
    QTest::addColumn<TVoltType>("type");
    QTest::newRow("top") << TVoltIndicator::vtTopMetr;
    QTest::newRow("right") << TVoltIndicator::vtRightMetr;
    QTest::newRow("watch") << TVoltIndicator::vtWatchMetr;
}

void TestVoltIndicator::limitZones()
{
    QFETCH(TVoltType, type);
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, type);
    // UpLimit stood at the old Max and moves to 100 with it, and LowLimit is still at Min. Both
    // zones are therefore empty, so any red or aqua pixel here would be wrong.
    meter.setMax(100);
    const QRgb red = rgb(clRed);
    const QRgb aqua = rgb(clAqua);
    QCOMPARE(countOf(meter.Image(), red), 0);
    QCOMPARE(countOf(meter.Image(), aqua), 0);

    meter.setUpLimit(80);
    meter.setLowLimit(30);
    const QImage image = meter.Image();
    const TVoltIndicator::TGeometry g = meter.Geometry();
    // Maps a scale value and a distance outside the arc to a pixel. AngleOf is asked each time, so
    // the same values serve all three layouts.
    const auto at = [&](double value, int ring) {
        return TVoltIndicator::PointAt(g.CenterX, g.CenterY, g.Radius + ring, meter.AngleOf(value));
    };
    // A band from the arc outward by half a tick, from the limit to the end.
    for (int ring : {1, 3}) {
        // The probes keep some distance from the limits of 80 and 30: 82 and 28 must be coloured,
        // 74 and 36 must not. On the top layout 6 units are about 0.19 radians, enough to keep the
        // window around the outer probes from touching the zone.
        QVERIFY(inkNear(image, at(90, ring), red));
        QVERIFY(inkNear(image, at(82, ring), red));
        QVERIFY(!inkNear(image, at(74, ring), red));
        QVERIFY(inkNear(image, at(10, ring), aqua));
        QVERIFY(inkNear(image, at(28, ring), aqua));
        QVERIFY(!inkNear(image, at(36, ring), aqua));
    }
    // The band is half a tick deep, so at the full tick length it has already ended.
    QVERIFY(!inkNear(image, at(90, meter.AxisFont()->Size()), red));

    // A limit outside the open range goes to the end: its zone disappears.
    meter.setUpLimit(100);
    QCOMPARE(meter.UpLimit(), 100.0);
    QCOMPARE(countOf(meter.Image(), red), 0);
    meter.setLowLimit(-4);
    QCOMPARE(meter.LowLimit(), 0.0);
    QCOMPARE(countOf(meter.Image(), aqua), 0);
}

void TestVoltIndicator::exponentMarker_data()
{
    QTest::addColumn<TVoltType>("type");
    QTest::newRow("top") << TVoltIndicator::vtTopMetr;
    QTest::newRow("bottom") << TVoltIndicator::vtBottomMetr;
}

void TestVoltIndicator::exponentMarker()
{
    QFETCH(TVoltType, type);
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, type);
    meter.setMax(20000);
    // A range of 20000 gives an exponent of 3: labels are shown in thousands and the marker reads
    // 10 to the power of 3. The text positions below are built on that single digit, so this is
    // checked first.
    QCOMPARE(ScaleExponent(meter.Max() - meter.Min()), 3);
    const QImage image = meter.Image();
    const TFont &font = *meter.AxisFont();
    TCanvas canvas;
    canvas.setFont(font);
    const TRect work = meter.WorkRect();
    const int h = canvas.TextHeight("10");
    const int w10 = canvas.TextWidth("10");
    const int w3 = canvas.TextWidth("3");

    // "10" with a raised "3" after it, in the axis font itself.
    if (type == TVoltIndicator::vtTopMetr) {
        // The top layout puts the marker in the upper left corner. With a text height of 12, "10"
        // starts 6 pixels down and the "3" at the very top, which raises it by half a line.
        QVERIFY(showsText(image, {work.Left, work.Top + Round(h / 2.0)}, font, clWhite, QStringLiteral("10")));
        QVERIFY(showsText(image, {work.Left + w10, work.Top}, font, clWhite, QStringLiteral("3")));
    } else {
        // The bottom layout uses the lower right corner. The marker ends 3 pixels from the right
        // edge, with "10" standing one pixel above the bottom. For h = 12, "10" starts 13 pixels
        // above Bottom and the "3" 19, again half a line higher.
        QVERIFY(showsText(image, {work.Right - w3 - w10 - 3, work.Bottom - 1 - h}, font, clWhite,
                          QStringLiteral("10")));
        const TPoint raised = {work.Right - w3 - 3, work.Bottom - 1 - Round(1.5 * h)};
        QVERIFY(showsText(image, raised, font, clWhite, QStringLiteral("3")));
    }

    // The label of 20000 reads "20", beside the tick at the end angle.
    const TVoltIndicator::TGeometry g = meter.Geometry();
    // Max lies at the right end of the top layout, where its label takes quadrant 2, and at the
    // left end of the bottom layout, where it takes quadrant 4. That is why the corner is worked
    // out in two ways.
    const TPoint outer = TVoltIndicator::PointAt(g.CenterX, g.CenterY, g.Radius + font.Size(), meter.EndAngle());
    const int tw = canvas.TextWidth("20");
    const TPoint corner = type == TVoltIndicator::vtTopMetr ? TPoint{outer.X, outer.Y - h} : TPoint{outer.X - tw, outer.Y};
    QVERIFY(showsText(image, corner, font, clWhite, QStringLiteral("20")));
}

void TestVoltIndicator::economLabelsRunAlongTheArc()
{
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, TVoltIndicator::vtTopMetr);
    // With two graduations the major ticks are at 0, 0.5 and 1, so one label falls exactly at the
    // top, where it is not turned.
    meter.setGraduations(2);
    meter.setFontOut(TBaseIndicator::foEconom);
    const QImage image = meter.Image();
    const TFont &font = *meter.AxisFont();
    const TVoltIndicator::TGeometry g = meter.Geometry();
    TCanvas canvas;
    canvas.setFont(font);
    const int th = canvas.TextHeight("0");

    // At the top the label stands level and centred over its tick.
    const QString half = ScaleLabelText(ScaleResolution(meter.Resolution()), 0, 0.5);
    const int tw = canvas.TextWidth(half);
    const TPoint top = TVoltIndicator::PointAt(g.CenterX, g.CenterY, g.Radius + font.Size(), pi / 2);
    QVERIFY(showsText(image, {top.X - Round(tw / 2.0), top.Y - th}, font, clWhite, half));

    // At the left end it reads upward, its foot against the tick's end.
    const TPoint left = TVoltIndicator::PointAt(g.CenterX, g.CenterY, g.Radius + font.Size(), 0);
    const int w0 = canvas.TextWidth("0");
    // The escapement of 900 is a quarter turn in tenths of a degree, so the text runs upward and
    // its reference corner becomes the lower left one. With left at (20, 60), th = 13 and w0 = 6,
    // the corner is (7, 63) and the compared area spans x from 7 to 20 and y from 57 to 63:
    // touching the tick's end and centred on it.
    const TPoint corner = {left.X - th, left.Y + Round(w0 / 2.0)};
    QVERIFY(showsText(image, corner, textImage(font, clWhite, QStringLiteral("0"), 900),
                      Rect(corner.X, corner.Y - w0, corner.X + th, corner.Y)));
}

void TestVoltIndicator::tickCountsBeyondThePixels_data()
{
    QTest::addColumn<int>("graduations");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("solidMajors");
    // Twice the largest int no longer fits an int, so this row also reaches any arithmetic that
    // multiplies the two counts.
    QTest::newRow("majors") << std::numeric_limits<int>::max() << 2 << true;
    QTest::newRow("minors") << 5 << std::numeric_limits<int>::max() << false;
    // On a meter 130 pixels wide, a half circle is at most about 204 pixels long, so 3000 minor
    // ticks lie far closer than a pixel. The single interval keeps the majors to the two ends.
    QTest::newRow("both") << 1 << 3000 << false;
}

void TestVoltIndicator::tickCountsBeyondThePixels()
{
    // Whatever a file asks for, the face is drawn at once, as a solid band
    // where the ticks would lie closer than a pixel.
    QFETCH(int, graduations);
    QFETCH(int, minor);
    QFETCH(bool, solidMajors);
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, TVoltIndicator::vtTopMetr);
    meter.setGraduations(graduations);
    meter.setMinorGraduations(minor);
    const QImage image = meter.Image();
    const TVoltIndicator::TGeometry g = meter.Geometry();
    const int k = meter.AxisFont()->Size();
    const QRgb blue = rgb(clBlue);
    const auto at = [&](int radius, double a) { return TVoltIndicator::PointAt(g.CenterX, g.CenterY, radius, a); };
    // Walks the arc in small steps and demands ink at each one, staying 0.1 radians off the ends.
    // Ring 2 lies within the minors' half length; ring k - 2 is reached by majors alone, so it is
    // checked for full cover only when those are the crowded ones.
    for (double a = 0.1; a < pi - 0.1; a += 0.05) {
        QVERIFY(inkNear(image, at(g.Radius + 2, a), blue));
        if (solidMajors)
            QVERIFY(inkNear(image, at(g.Radius + k - 2, a), blue));
    }
    // Between two majors only the minors' half length is covered.
    if (!solidMajors)
        QVERIFY(!inkNear(image, at(g.Radius + k - 2, 0.1 + pi / 10), blue));
}

void TestVoltIndicator::innerBevelFramesTheFace()
{
    QWidget parent;
    TVoltIndicator meter(&parent);
    meter.setBevelInner(TBaseIndicator::bvLowered);
    const QImage image = meter.Image();
    const TRect work = meter.WorkRect();
    // A lowered frame is dark on the left and light on the right. Right is exclusive, so the last
    // column is Right - 1. Five rows down keeps the probe off the corner, where the edges meet.
    QCOMPARE(image.pixel(work.Left, work.Top + 5), rgb(clBtnShadow));
    QCOMPARE(image.pixel(work.Right - 1, work.Top + 5), rgb(clBtnHighlight));
}

// ---------------------------------------------------------------------------
// The value

void TestVoltIndicator::writeCurrentThreshold_data()
{
    QTest::addColumn<double>("from");
    // In units of Resolution.
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("moves");
    // With a Resolution of about 0.00497, a step of 0.5 asks for 0.50249 and is dropped, while 1.5
    // asks for 0.50746 and is taken. The change has to be larger than one Resolution in either
    // direction. Leaving Min is the exception: from there even half a step counts, so a small
    // first value is not lost.
    QTest::newRow("within, half") << 0.5 << 0.5 << false;
    QTest::newRow("within, exactly one") << 0.5 << 1.0 << false;
    QTest::newRow("within, downward") << 0.5 << -0.9 << false;
    QTest::newRow("beyond") << 0.5 << 1.5 << true;
    QTest::newRow("beyond, downward") << 0.5 << -3.0 << true;
    QTest::newRow("from Min, within") << 0.0 << 0.5 << true;
    QTest::newRow("from Min, the same") << 0.0 << 0.0 << true;
}

void TestVoltIndicator::writeCurrentThreshold()
{
    QFETCH(double, from);
    QFETCH(double, step);
    QFETCH(bool, moves);
    QWidget parent;
    TVoltIndicator meter(&parent);
    // Going to 2 and back leaves the range at 0 to 1 but replaces the initial Resolution of 0.001
    // by the computed one, which the steps are measured in.
    meter.setMax(2);
    meter.setMax(1);
    QCOMPARE(meter.Resolution(), 1.0 / (pi * 64));
    meter.WriteCurrent(from);
    QCOMPARE(meter.Current(), from);
    const QImage before = meter.Image();
    int changes = 0;
    QObject::connect(&meter, &TBaseIndicator::Changed, [&] { ++changes; });

    // Read after Image(), so that painting still owed to the settings above is not counted against
    // WriteCurrent.
    const int painted = meter.FullPaintCount();

    const double value = from + step * meter.Resolution();
    meter.WriteCurrent(value);
    QCOMPARE(meter.Current(), moves ? value : from);
    // Only the needle is drawn, never the face.
    QCOMPARE(meter.FullPaintCount(), painted);
    // Setting the value from code does not emit Changed; whoever calls WriteCurrent must not wait
    // for the signal.
    QCOMPARE(changes, 0);
    const QImage after = meter.Image();
    // The tip is derived from Current, not from the value asked for, so a refused step must leave
    // the needle where it was.
    const TPoint tip = TVoltIndicator::PointAt(meter.CenterX(), meter.CenterY(), meter.PointerLength(),
                                               meter.AngleOf(meter.Current()));
    QCOMPARE(meter.PointerTip(), tip);
    if (!moves)
        QCOMPARE(after, before);
    // What was drawn in place is what a full paint shows.
    meter.Invalidate();
    QCOMPARE(meter.Image(), after);
}

void TestVoltIndicator::clampsAtTheEnds()
{
    QWidget parent;
    TVoltIndicator meter(&parent);
    const QImage image = meter.Image();
    // The centre and needle length are read once and reused, because a new value turns the needle
    // without changing the layout.
    const int cx = meter.CenterX();
    const int cy = meter.CenterY();
    const int length = meter.PointerLength();
    QCOMPARE(image.pixel(cx, cy - length), rgb(clBlack));

    // 5 is cut to Max, angle pi, so the needle lies level to the right. Its old tip must show the
    // face colour again, which proves that the redraw restores what lay beneath it. Later, -3 is
    // cut to Min and the needle lies level to the left.
    meter.WriteCurrent(5);
    QCOMPARE(meter.Current(), 1.0);
    QCOMPARE(meter.PointerTip(), (TPoint{cx + length, cy}));
    const QImage atMax = meter.Image();
    QCOMPARE(atMax.pixel(cx + length, cy), rgb(clBlack));
    // The old needle is gone.
    QCOMPARE(atMax.pixel(cx, cy - length), rgb(meter.Color()));

    meter.WriteCurrent(-3);
    QCOMPARE(meter.Current(), 0.0);
    QCOMPARE(meter.PointerTip(), (TPoint{cx - length, cy}));
    // Without a parent the value is kept and nothing is drawn.
    TVoltIndicator alone;
    alone.WriteCurrent(5);
    QCOMPARE(alone.Current(), 1.0);
}

void TestVoltIndicator::arrowColourRedrawsTheNeedle()
{
    QWidget parent;
    TVoltIndicator meter(&parent);
    prepare(meter, TVoltIndicator::vtTopMetr);
    meter.setMax(2);
    meter.setMax(1);
    // Within Resolution of Min, but not at it.
    meter.WriteCurrent(0);
    meter.WriteCurrent(meter.Resolution() / 2);
    // The result is not needed; the call settles outstanding painting before the full paints are
    // counted.
    meter.Image();
    const int fullPaints = meter.FullPaintCount();
    meter.setArrowColor(clRed);
    QCOMPARE(meter.FullPaintCount(), fullPaints);
    const TPoint tip = meter.PointerTip();
    QCOMPARE(meter.Image().pixel(tip.X, tip.Y), rgb(clRed));
    // The labels and ticks are blue, so a black pixel left over could come only from the old
    // needle.
    QCOMPARE(countOf(meter.Image(), rgb(clBlack)), 0);
}

// ---------------------------------------------------------------------------
// Setters, type, reading back

void TestVoltIndicator::setterRules()
{
    TVoltIndicator meter;
    // Max not above Min and Min not below Max are ignored.
    meter.setMax(0);
    meter.setMax(-1);
    QCOMPARE(meter.Max(), 1.0);
    meter.setMin(1);
    meter.setMin(3);
    QCOMPARE(meter.Min(), 0.0);

    // Limits at the range's ends follow it.
    meter.setMax(50);
    QCOMPARE(meter.UpLimit(), 50.0);
    QCOMPARE(meter.Resolution(), 50 / (pi * 64));
    meter.setMin(-10);
    QCOMPARE(meter.LowLimit(), -10.0);
    meter.setUpLimit(40);
    meter.setLowLimit(0);
    meter.setMax(60);
    meter.setMin(-20);
    QCOMPARE(meter.UpLimit(), 40.0);
    QCOMPARE(meter.LowLimit(), 0.0);

    // Limits only inside the open range; anything else snaps to the end.
    for (double outside : {60.0, 61.0, -20.0, -30.0}) {
        meter.setUpLimit(outside);
        QCOMPARE(meter.UpLimit(), 60.0);
        meter.setLowLimit(outside);
        QCOMPARE(meter.LowLimit(), -20.0);
    }

    // Counts: at least one major interval, no minor ticks at or below 0.
    meter.setGraduations(0);
    QCOMPARE(meter.Graduations(), 1);
    meter.setGraduations(-7);
    QCOMPARE(meter.Graduations(), 1);
    meter.setGraduations(8);
    QCOMPARE(meter.Graduations(), 8);
    meter.setMinorGraduations(-3);
    QCOMPARE(meter.MinorGraduations(), 0);
    meter.setMinorGraduations(4);
    QCOMPARE(meter.MinorGraduations(), 4);

    // The axis font is copied, never shared.
    TFont font;
    font.setHeight(-20);
    meter.setAxisFont(font);
    QCOMPARE(meter.AxisFont()->Height(), -20);
    QVERIFY(meter.AxisFont() != &font);
}

void TestVoltIndicator::typeChanges_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<QSize>>("sizes");
    // Held as int because the table's column is a QList<int>; the test casts them back to the
    // type.
    const int top = TVoltIndicator::vtTopMetr;
    const int left = TVoltIndicator::vtLeftMetr;
    const int right = TVoltIndicator::vtRightMetr;
    const int bottom = TVoltIndicator::vtBottomMetr;
    const int watch = TVoltIndicator::vtWatchMetr;
    QTest::newRow("top, left, top") << QList<int>{left, top} << QList<QSize>{{70, 130}, {130, 70}};
    // Starting from 130 by 70, top to bottom keeps the shape, bottom to right swaps the sides, and
    // right to left keeps them again.
    QTest::newRow("within a family") << QList<int>{bottom, right, left} << QList<QSize>{{130, 70}, {70, 130}, {70, 130}};
    QTest::newRow("top to watch") << QList<int>{watch} << QList<QSize>{{130, 130}};
    // Coming from a side layout, the square takes its side from the height, giving 130 by 130 and
    // not 70 by 70. From the top layout it is the width that stands.
    QTest::newRow("left to watch") << QList<int>{left, watch} << QList<QSize>{{70, 130}, {130, 130}};
    // Leaving the watch layout changes nothing, since swapping equal sides gives the same square.
    QTest::newRow("watch, square stays") << QList<int>{watch, right, top} << QList<QSize>{{130, 130}, {130, 130}, {130, 130}};
}

void TestVoltIndicator::typeChanges()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<QSize>, sizes);
    for (const bool header : {false, true}) {
        TVoltIndicator meter;
        int strip = 0;
        if (header) {
            meter.setHeader(QStringLiteral("U, В"));
            // The strip takes the header bitmap's height plus 2 pixels and is added to the height
            // alone. If it were 15, the left layout would measure 70 by 145 and the top one 130 by
            // 85: the face's sides are swapped, not those of the whole widget.
            strip = meter.HeaderBitmap().height() + 2;
        }
        for (qsizetype i = 0; i < types.size(); ++i) {
            meter.setMetrType(TVoltType(types[i]));
            QCOMPARE(meter.MetrType(), TVoltType(types[i]));
            // The header strip is laid out again on the new shape.
            QCOMPARE(meter.size(), sizes[i] + QSize(0, strip));
            QCOMPARE(meter.StartAngle(), TVoltIndicator::StartAngleOf(TVoltType(types[i])));
            QCOMPARE(meter.Header(), header ? QStringLiteral("U, В") : QString());
        }
    }
}

void TestVoltIndicator::readBackKeepsTheMeter_data()
{
    QTest::addColumn<TVoltType>("type");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("header");
    QTest::newRow("left") << TVoltIndicator::vtLeftMetr << QSize(80, 150) << QString();
    QTest::newRow("right, header") << TVoltIndicator::vtRightMetr << QSize(70, 130) << QStringLiteral("Ток");
    QTest::newRow("top, header") << TVoltIndicator::vtTopMetr << QSize(150, 90) << QStringLiteral("Ток");
    QTest::newRow("watch") << TVoltIndicator::vtWatchMetr << QSize(120, 120) << QString();
}

void TestVoltIndicator::readBackKeepsTheMeter()
{
    QFETCH(TVoltType, type);
    QFETCH(QSize, size);
    QFETCH(QString, header);
    TVoltIndicator meter;
    // Type and header come before the size because both change it: the type may swap the sides and
    // the header adds its strip. Set later, they would alter the size the row asks for.
    meter.setMetrType(type);
    meter.setHeader(header);
    meter.setWidth(size.width());
    meter.setHeight(size.height());
    // A range below 0, read Max first, and a Current beyond the default range.
    meter.setMin(-500);
    meter.setMax(-100);
    meter.setUpLimit(-150);
    meter.setLowLimit(-300);
    meter.WriteCurrent(-200);
    meter.setFontOut(TBaseIndicator::foEconom);
    meter.setGraduations(4);
    meter.setMinorGraduations(5);
    meter.AxisFont()->setColor(clBlue);
    // 400 / (pi * 64), about 1.99. It is not among the meter's own properties, yet the meter read
    // back must arrive at the same number from its range.
    const double resolution = meter.Resolution();

    const std::unique_ptr<TVoltIndicator> read = readBack(meter);
    QVERIFY(read);
    QCOMPARE(read->size(), meter.size());
    comparePublished(meter, *read);
    QCOMPARE(read->Resolution(), resolution);
    QCOMPARE(read->StartAngle(), meter.StartAngle());
    // Writing the copy must give the same bytes, which also catches differences in stored
    // properties that the comparison above might pass over.
    QCOMPARE(ComponentStream::ComponentBytes(*read), ComponentStream::ComponentBytes(meter));
}

void TestVoltIndicator::watchReadBackIsSquare_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QSize>("read");
    QTest::newRow("wider") << QSize(200, 150) << QString() << QSize(200, 200);
    QTest::newRow("taller") << QSize(120, 160) << QString() << QSize(120, 120);
    QTest::newRow("square") << QSize(90, 90) << QString() << QSize(90, 90);
    // The face is squared, the header strip stands beside it.
    QTest::newRow("header on top") << QSize(200, 150) << QStringLiteral("Ток") << QSize(200, 200);
}

// A watch meter stored in any shape comes back square, the width standing,
// as choosing the type makes it; read again, it stays as it was read.
void TestVoltIndicator::watchReadBackIsSquare()
{
    QFETCH(QSize, stored);
    QFETCH(QString, header);
    QFETCH(QSize, read);
    TVoltIndicator meter;
    // The type is set first and the sides afterwards, which leaves a watch meter that is not
    // square. Choosing the type last would square it before it was written.
    meter.setMetrType(TVoltIndicator::vtWatchMetr);
    meter.setHeader(header);
    const int strip = header.isEmpty() ? 0 : meter.HeaderBitmap().height() + 2;
    meter.setWidth(stored.width());
    meter.setHeight(stored.height() + strip);

    const std::unique_ptr<TVoltIndicator> first = readBack(meter);
    QVERIFY(first);
    QCOMPARE(first->size(), read + QSize(0, strip));
    // The reference for the rule: a new meter in the top layout takes the same size and header and
    // then chooses the watch type. Reading must end at the size that choice gives.
    TVoltIndicator chosen;
    chosen.setHeader(header);
    chosen.setWidth(stored.width());
    chosen.setHeight(stored.height() + strip);
    chosen.setMetrType(TVoltIndicator::vtWatchMetr);
    QCOMPARE(first->size(), chosen.size());
    QCOMPARE(first->Header(), header);
    QCOMPARE(first->pos(), meter.pos());
    // After the first reading the face is square, so a second one must find nothing to correct and
    // give identical bytes.
    const std::unique_ptr<TVoltIndicator> second = readBack(*first);
    QVERIFY(second);
    QCOMPARE(ComponentStream::ComponentBytes(*second), ComponentStream::ComponentBytes(*first));
}

// QTEST_MAIN creates the application object that widgets need before any test runs. The .moc file
// has to be included after the class, because a Q_OBJECT class declared in a .cpp gets its
// meta-object code from there.
QTEST_MAIN(TestVoltIndicator)
#include "tst_voltindicator.moc"
