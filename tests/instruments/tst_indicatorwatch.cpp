/*
 * Checks the round dial gauge by setting it up through its writers and comparing layout numbers,
 * single pixels of its picture, change reports and stored bytes with values worked out here. Tests
 * that look at pixels or reports build a TFixture, whose dial is already painted once, while a
 * dial without a parent serves for pure state and arithmetic. Expected radii come from
 * scaleRadius, which repeats the layout formula of the dial, so a change to that layout has to be
 * made in both places. Angles grow clockwise as seen on screen: 0 is the leftmost point, pi/2 the
 * top and pi the rightmost point.
 */
#include "instruments/IndicatorWatch.h"
#include "instruments/ScaleRules.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Numbers.h"
#include "TestSupport.h"

#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// A dial on a shown window, with every report counted.
struct TFixture
{
    // The report counter is connected before the window is shown, so a report sent by the first
    // painting would be counted as well. The closing Image() call gets that painting done before a
    // test starts to measure.
    TFixture()
    {
        window.resize(300, 300);
        dial = new TIndicatorWatch(&window);
        QObject::connect(dial, &TBaseIndicator::Changed, [this] { ++changes; });
        window.show();
        dial->Image();
    }
    QWidget window;
    // Owned by the window through Qt parenting, so it is not deleted here.
    TIndicatorWatch *dial = nullptr;
    int changes = 0;
};

// System colours such as clBtnShadow are turned into real ones first. rgb() gives full opacity,
// which lets the result be compared directly with a pixel of an opaque image.
QRgb rgbOf(TColor color)
{
    return ColorToQColor(color).rgb();
}

// Whether a pixel of that colour lies within `reach` of (x, y).
bool colourNear(const QImage &image, int x, int y, TColor color, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.rect().contains(x + dx, y + dy) && image.pixel(x + dx, y + dy) == rgbOf(color))
                return true;
    return false;
}

// The scale radius of a dial face, from the axis font's metrics here.
int scaleRadius(TIndicatorWatch &dial)
{
    TCanvas canvas;
    canvas.setFont(*dial.AxisFont());
    const TRect work = dial.WorkRect();
    const int S = dial.AxisFont()->Size();
    const int h = canvas.TextHeight(QStringLiteral("10"));
    const int w00 = canvas.TextWidth(QStringLiteral("00"));
    return std::min(Round((work.width() - 2 * w00 - 4 * S) / 2.0), Round((work.height() - 4 * h) / 2.0));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name, which then runs once per row. No state is kept between them: each test
// makes its own dials.
class TestIndicatorWatch : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void newDialFace();
    void layoutWithoutPainting_data();
    void layoutWithoutPainting();
    void pointerAngles_data();
    void pointerAngles();
    void labelQuadrants_data();
    void labelQuadrants();
    void arcColour_data();
    void arcColour();
    void upperZone();
    void rangeWriters();
    void graduationCounts();
    void discreteValues_data();
    void discreteValues();
    void discreteStepsFollowTheScale();
    void changeReports_data();
    void changeReports();
    void outOfRangeValues();
    void arrowColourRecolours();
    void repaintShowsCurrent();
    void streamRoundTrip();
    void valueAboveMaxReadFromAFile();
    void placedByItsKind();
};

void TestIndicatorWatch::construction()
{
    TIndicatorWatch dial;
    QCOMPARE(dial.size(), QSize(130, 130));
    QCOMPARE(dial.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(dial.Current(), 0.5);
    QCOMPARE(dial.Max(), 1.0);
    QCOMPARE(dial.Min(), 0.0);
    QCOMPARE(dial.Graduations(), 10);
    QCOMPARE(dial.MinorGraduations(), 2);
    QCOMPARE(dial.ValueChange(), TBaseIndicator::vcContinual);
    QCOMPARE(dial.UpLimit(), 1.0);
    QCOMPARE(dial.LowLimit(), 0.0);
    QCOMPARE(dial.UpLColor(), clRed);
    QCOMPARE(dial.LowLColor(), clAqua);
    QCOMPARE(dial.ArrowColor(), clBlack);
    QCOMPARE(dial.BevelInner(), TBaseIndicator::bvNone);
    QCOMPARE(dial.Resolution(), 0.001);
    // Differs from Current, which starts at 0.5. A write is judged against this value, so on a new
    // dial a write close to 0 is ignored although Current is far away from it.
    QCOMPARE(dial.LastShown(), 0.0);
    // The axis font is an object of its own that merely starts out equal, so changing it must not
    // touch the general font.
    QVERIFY(dial.AxisFont() != dial.Font());
    QVERIFY(dial.AxisFont()->sameAs(*dial.Font()));
}

void TestIndicatorWatch::layoutWithoutPainting_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("made") << QString();
    QTest::newRow("resized") << QStringLiteral("resize");
    QTest::newRow("axis font") << QStringLiteral("axis font");
    QTest::newRow("header") << QStringLiteral("header");
    QTest::newRow("range") << QStringLiteral("range");
}

void TestIndicatorWatch::layoutWithoutPainting()
{
    // Without a parent a dial paints nothing, so whatever geometry it has
    // it laid out itself.
    QFETCH(QString, change);
    TIndicatorWatch d;
    if (change == QLatin1String("resize")) {
        d.setWidth(210);
        d.setHeight(170);
    } else if (change == QLatin1String("axis font")) {
        // Reaches the dial only through its font object, so the new layout depends on the dial
        // noticing the change of the font.
        d.AxisFont()->setHeight(-17);
    } else if (change == QLatin1String("header")) {
        d.setHeader(QStringLiteral("Давление"));
    } else if (change == QLatin1String("range")) {
        // Longer labels must not shrink the scale: the expected radius measures the fixed texts
        // "00" and "10", whatever numbers the range brings.
        d.setMax(1000);
        d.setMin(-500);
    }
    const TRect work = d.WorkRect();
    const int rho = scaleRadius(d);
    QCOMPARE(d.CenterX(), work.Left + Round(work.width() / 2.0));
    QCOMPARE(d.CenterY(), work.Top + Round(work.height() / 2.0));
    QCOMPARE(d.Geometry().Radius, rho);
    // The pointer stops two pixels short of the arc, so moving or recolouring it leaves the arc
    // alone.
    QCOMPARE(d.PointerLength(), rho - 2);
}

void TestIndicatorWatch::newDialFace()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    const TRect work = d.WorkRect();
    const int rho = scaleRadius(d);
    QCOMPARE(d.CenterX(), work.Left + Round(work.width() / 2.0));
    QCOMPARE(d.CenterY(), work.Top + Round(work.height() / 2.0));
    QCOMPARE(d.PointerLength(), rho - 2);
    // At 0.5 the pointer points straight up.
    QCOMPARE(d.PointerTip(), (TPoint{d.CenterX(), d.CenterY() - d.PointerLength()}));
    const QImage image = d.Image();
    // Sampled halfway along the pointer, away from both the hub and the tip.
    QCOMPARE(image.pixel(d.CenterX(), d.CenterY() - d.PointerLength() / 2), rgbOf(clBlack));
    QCOMPARE(f.changes, 0);

    // 11 major ticks in the axis colour, one minor tick between each two.
    const int k = d.AxisFont()->Size();
    for (int i = 0; i <= 10; ++i) {
        const double a = TIndicatorWatch::StartAngle + i * TIndicatorWatch::Sweep / 10;
        // A major tick is one font size long, counted outwards from the arc, and the 1 taken off
        // aims at its last pixel. A minor tick has half that length.
        const TPoint end = TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), rho + k - 1, a);
        QVERIFY2(colourNear(image, end.X, end.Y, clBlack), qPrintable(QString::number(i)));
        // Eleven major ticks enclose ten divisions, so there is no minor tick to look for after
        // the last one.
        if (i == 10)
            break;
        const double b = a + TIndicatorWatch::Sweep / 20;
        const TPoint minor = TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), rho + k / 2.0 - 1, b);
        QVERIFY(colourNear(image, minor.X, minor.Y, clBlack));
        // Not as long as a major tick.
        const TPoint beyond = TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), rho + k - 1, b);
        // Compared without tolerance, because a search around the point could touch the end of a
        // neighbouring drawing.
        QCOMPARE(image.pixel(beyond.X, beyond.Y), rgbOf(d.Color()));
    }
    // No tick in the gap at the bottom.
    const TPoint gap = TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), rho + k - 1, -pi / 2);
    QVERIFY(!colourNear(image, gap.X, gap.Y, clBlack));
}

void TestIndicatorWatch::pointerAngles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("angle");
    // The sweep is 22 pi/12, so Min lies at -7 pi/12 - 22 pi/12 = -29 pi/12. Adding a full turn
    // gives -5 pi/12, the same direction as the first label at -75 degrees.
    QTest::newRow("Min") << 0.0 << -29 * pi / 12 + 2 * pi;
    // Half the sweep back from the Max end: -7 pi/12 - 11 pi/12 = -18 pi/12, which is pi/2 less a
    // full turn.
    QTest::newRow("middle, straight up") << 0.5 << pi / 2 - 2 * pi;
    QTest::newRow("Max") << 1.0 << -7 * pi / 12;
    QTest::newRow("above Max rests at the Max end") << 3.0 << -7 * pi / 12;
    QTest::newRow("below Min rests at the Min end") << -3.0 << -5 * pi / 12;
}

void TestIndicatorWatch::pointerAngles()
{
    QFETCH(double, value);
    QFETCH(double, angle);
    const double a = TIndicatorWatch::PointerAngle(value, 0, 1);
    // Angles a full turn apart point the same way, so the difference is reduced by 2 pi before it
    // is measured. The rows may therefore name either form.
    QVERIFY2(std::abs(std::remainder(a - angle, 2 * pi)) < 1e-12, qPrintable(QString::number(a)));
    // Counted back from the Max end, as the dial always did.
    if (0 <= value && value <= 1)
        QCOMPARE(a, -7 * pi / 12 - (1 - value) * (11 * pi / 6) / 1.0);
}

void TestIndicatorWatch::labelQuadrants_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("quadrant");
    QTest::newRow("first label, -75 degrees") << -5 * pi / 12 << 4;
    QTest::newRow("just below the leftmost point") << -0.1 << 4;
    // Exactly 0 yields neither 4, as just below it, nor 1, as above it, but 3, the number also
    // returned beyond pi.
    QTest::newRow("leftmost point") << 0.0 << 3;
    QTest::newRow("upper left") << 1.0 << 1;
    QTest::newRow("top") << pi / 2 << 2;
    // This double is slightly smaller than the true pi, so its sine is still positive and it
    // counts as the upper right. The next row takes the smallest possible step across that border.
    QTest::newRow("the double nearest pi") << pi << 2;
    QTest::newRow("the next double above pi") << std::nextafter(pi, 4.0) << 3;
    QTest::newRow("last label, 255 degrees") << 17 * pi / 12 << 3;
}

void TestIndicatorWatch::labelQuadrants()
{
    QFETCH(double, angle);
    QFETCH(int, quadrant);
    QCOMPARE(TIndicatorWatch::LabelQuadrant(angle), quadrant);
}

void TestIndicatorWatch::arcColour_data()
{
    QTest::addColumn<TBaseIndicator::TBevelCut>("outer");
    QTest::addColumn<TBaseIndicator::TBevelCut>("inner");
    QTest::addColumn<TColor>("colour");
    using B = TBaseIndicator;
    QTest::newRow("raised outer frame") << B::bvRaised << B::bvNone << TColor(clBtnShadow);
    QTest::newRow("lowered outer frame") << B::bvLowered << B::bvNone << TColor(clBtnHighlight);
    // An inner frame decides the colour whenever there is one. The outer frame is asked only if
    // the inner is bvNone, and the axis font only if both are.
    QTest::newRow("inner frame counts") << B::bvLowered << B::bvRaised << TColor(clBtnShadow);
    QTest::newRow("lowered inner frame") << B::bvRaised << B::bvLowered << TColor(clBtnHighlight);
    QTest::newRow("space frame") << B::bvNone << B::bvSpace << TColor(clBtnShadow);
    // No frame at all: the axis font's colour (blue here).
    QTest::newRow("no frame") << B::bvNone << B::bvNone << TColor(clBlue);
}

void TestIndicatorWatch::arcColour()
{
    QFETCH(TBaseIndicator::TBevelCut, outer);
    QFETCH(TBaseIndicator::TBevelCut, inner);
    QFETCH(TColor, colour);
    // The rule is checked alone first and then on the painted dial, so a failure tells whether the
    // choice or the drawing is at fault.
    QCOMPARE(TIndicatorWatch::ArcColorFor(outer, inner, clBlue), colour);
    TFixture f;
    f.dial->setBevelOuter(outer);
    f.dial->setBevelInner(inner);
    f.dial->AxisFont()->setColor(clBlue);
    const QImage image = f.dial->Image();
    // Measured after the frames are set, since they may change the work rectangle.
    const int rho = scaleRadius(*f.dial);
    // The top of the arc, beyond the pointer's reach.
    QVERIFY(colourNear(image, f.dial->CenterX(), f.dial->CenterY() - rho, colour));
}

void TestIndicatorWatch::upperZone()
{
    TFixture f;
    const int rho = scaleRadius(*f.dial);
    const int cx = f.dial->CenterX();
    const int cy = f.dial->CenterY();
    // With UpLimit at Max the upper zone is empty, so no red may show yet. The point lies just
    // outside the arc, where the zones are drawn.
    QVERIFY(!colourNear(f.dial->Image(), cx + rho + 1, cy, clRed));
    // From 0.5 to 1: the right half of the scale, the rightmost point included.
    f.dial->setUpLimit(0.5);
    // The rightmost point stands 17 pi/12 past Min out of a sweep of 22 pi/12, which is the value
    // 17/22, about 0.77, and so lies above the limit of 0.5.
    QVERIFY(colourNear(f.dial->Image(), cx + rho + 1, cy, clRed));
    QVERIFY(!colourNear(f.dial->Image(), cx - rho - 1, cy, clRed));
    // The leftmost point is 5/22 of the way, about 0.23, so a lower limit of 0.25 just takes it
    // in.
    f.dial->setLowLimit(0.25);
    QVERIFY(colourNear(f.dial->Image(), cx - rho - 1, cy, clAqua));
}

void TestIndicatorWatch::rangeWriters()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    const TRect work = d.WorkRect();
    // The range writers divide by the height, a resize by half of it.
    d.setMax(4);
    QCOMPARE(d.Max(), 4.0);
    // UpLimit stood at the old Max of 1 and moves along with it. LowLimit does the same with Min
    // below.
    QCOMPARE(d.UpLimit(), 4.0);
    QCOMPARE(d.Resolution(), 4.0 / (std::min(Round(work.width() / 2.0), work.height()) * pi));
    // The two divisors differ once half the work width exceeds half its height, hence a dial made
    // wider than it is high.
    d.setWidth(150);
    const TRect wider = d.WorkRect();
    QCOMPARE(d.Resolution(), 4.0 / (std::min(Round(wider.width() / 2.0), Round(wider.height() / 2.0)) * pi));
    // A Max below Min is refused and the old one kept, rather than clamped. A Min equal to Max is
    // refused in the same way, so the range never becomes empty here.
    d.setMax(-1);
    QCOMPARE(d.Max(), 4.0);
    d.setMin(4);
    QCOMPARE(d.Min(), 0.0);
    d.setMin(-2);
    QCOMPARE(d.LowLimit(), -2.0);
    // Unlike the range ends, a limit outside the range is accepted and pulled to the nearer end.
    d.setUpLimit(9);
    QCOMPARE(d.UpLimit(), 4.0);
    d.setLowLimit(1);
    QCOMPARE(d.LowLimit(), 1.0);
    d.setLowLimit(-7);
    QCOMPARE(d.LowLimit(), -2.0);
}

void TestIndicatorWatch::graduationCounts()
{
    TIndicatorWatch dial;
    dial.setGraduations(0);
    QCOMPARE(dial.Graduations(), 1);
    dial.setGraduations(-4);
    QCOMPARE(dial.Graduations(), 1);
    dial.setMinorGraduations(-3);
    QCOMPARE(dial.MinorGraduations(), 0);
    // The writer never leaves the dial without a major division, so the
    // discrete values always have a step to keep to.
    dial.setValueChange(TBaseIndicator::vcDiscrete);
    QCOMPARE(dial.ValueChange(), TBaseIndicator::vcDiscrete);
    // One major division without minor ones covers the whole range of 0 to 1 in a single step.
    QCOMPARE(dial.ValueStep(), 1.0);
}

void TestIndicatorWatch::discreteValues_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("step");
    // 10 major divisions of 2 parts make 20 steps of 0.05. 0.33 / 0.05 = 6.6 rounds to 7 steps,
    // which is 0.35.
    QTest::newRow("minor divisions, 0.05 steps") << 2 << 0.33 << 0.35 << 0.05;
    // Without minor divisions each major one counts as a single step: 0.33 / 0.1 = 3.3 gives 3
    // steps, or 0.3.
    QTest::newRow("no minor divisions, 0.1 steps") << 0 << 0.33 << 0.3 << 0.1;
    // 0.125 / 0.05 = 2.5 goes to 2 steps, or 0.1; rounding halves upwards would give 0.15.
    QTest::newRow("an exact half rounds to even") << 2 << 0.125 << 0.1 << 0.05;
    QTest::newRow("five minor divisions") << 5 << 0.71 << 0.72 << 0.02;
}

void TestIndicatorWatch::discreteValues()
{
    QFETCH(int, minor);
    QFETCH(double, value);
    QFETCH(double, current);
    QFETCH(double, step);
    TFixture f;
    f.dial->setMinorGraduations(minor);
    f.dial->setValueChange(TBaseIndicator::vcDiscrete);
    QCOMPARE(f.dial->ValueStep(), step);
    QCOMPARE(f.dial->AngleStep(), (11 * pi / 6) / f.dial->Divisions());
    // Written after both settings, because the step in force at the time of writing decides where
    // the value lands.
    f.dial->WriteCurrent(value);
    QCOMPARE(f.dial->Current(), current);
}

void TestIndicatorWatch::discreteStepsFollowTheScale()
{
    TIndicatorWatch dial;
    dial.setValueChange(TBaseIndicator::vcDiscrete);
    dial.setMax(2);
    // The step is the range over all divisions and follows every change: 2 / (10 * 2) = 0.1, then
    // 2 / (4 * 2) = 0.25, then 2 / 4 = 0.5.
    QCOMPARE(dial.ValueStep(), 0.1);
    dial.setGraduations(4);
    QCOMPARE(dial.ValueStep(), 0.25);
    dial.setMinorGraduations(0);
    QCOMPARE(dial.ValueStep(), 0.5);
    QCOMPARE(dial.AngleStep(), (11 * pi / 6) / 4);
    dial.setValueChange(TBaseIndicator::vcContinual);
    QCOMPARE(dial.ValueChange(), TBaseIndicator::vcContinual);
}

void TestIndicatorWatch::changeReports_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("reports");
    QTest::addColumn<double>("current");
    QTest::newRow("the value already shown") << 0.7 << 0.7 << 1 << 0.7;
    // The difference of 0.0005 is below the initial Resolution of 0.001, so the second write
    // changes neither Current nor the count.
    QTest::newRow("within Resolution") << 0.7 << 0.7005 << 1 << 0.7;
    QTest::newRow("beyond Resolution") << 0.7 << 0.75 << 2 << 0.75;
    // 5 is held at Max first, and 1.0 differs enough from 0.7 to count as a second report.
    QTest::newRow("clamped values report too") << 0.7 << 5.0 << 2 << 1.0;
}

void TestIndicatorWatch::changeReports()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, reports);
    QFETCH(double, current);
    TFixture f;
    // Within Resolution of the 0 shown last after creation: not taken.
    f.dial->WriteCurrent(0.0005);
    QCOMPARE(f.dial->Current(), 0.5);
    QCOMPARE(f.changes, 0);
    f.dial->WriteCurrent(first);
    f.dial->WriteCurrent(second);
    QCOMPARE(f.changes, reports);
    QCOMPARE(f.dial->Current(), current);
    // After a write that is taken, the value last shown and Current agree again, and the next
    // write is measured from there.
    QCOMPARE(f.dial->LastShown(), current);
}

void TestIndicatorWatch::outOfRangeValues()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    d.WriteCurrent(5);
    QCOMPARE(d.Current(), 1.0);
    QCOMPARE(d.PointerTip(), TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), d.PointerLength(), -7 * pi / 12));
    d.WriteCurrent(-5);
    QCOMPARE(d.Current(), 0.0);
    QCOMPARE(d.PointerTip(), TIndicatorWatch::PointAt(d.CenterX(), d.CenterY(), d.PointerLength(), -5 * pi / 12));
}

void TestIndicatorWatch::arrowColourRecolours()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    d.WriteCurrent(0.2);
    const TPoint tip = d.PointerTip();
    // Counted after the write, so that only a painting caused by the colour change could raise it.
    const int paints = d.FullPaintCount();
    const QPoint middle((d.CenterX() + tip.X) / 2, (d.CenterY() + tip.Y) / 2);
    QCOMPARE(d.Image().pixel(middle), rgbOf(clBlack));
    d.setArrowColor(clGreen);
    QCOMPARE(d.PointerTip(), tip);
    QCOMPARE(d.Image().pixel(middle), rgbOf(clGreen));
    // Drawn in place, without a repaint, and nothing is reported.
    QCOMPARE(d.FullPaintCount(), paints);
    // The one report comes from WriteCurrent(0.2) above.
    QCOMPARE(f.changes, 1);
}

void TestIndicatorWatch::repaintShowsCurrent()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    d.WriteCurrent(0.8);
    // This picture came from moving the pointer on a finished face. The full repaint must give the
    // same pixels, so the two ways of drawing cannot drift apart.
    const QImage drawn = d.Image();
    const int changes = f.changes;
    d.Repaint();
    QCOMPARE(d.Image(), drawn);
    QCOMPARE(f.changes, changes);

    // Values written without a parent show with the first painting on one.
    QWidget room;
    // Made with new because the room takes it over in setParent and deletes it.
    auto *loose = new TIndicatorWatch;
    loose->WriteCurrent(0.1);
    loose->setParent(&room);
    loose->Image();
    QCOMPARE(loose->PointerTip(), TIndicatorWatch::PointAt(loose->CenterX(), loose->CenterY(), loose->PointerLength(),
                                                           TIndicatorWatch::PointerAngle(0.1, 0, 1)));
}

void TestIndicatorWatch::streamRoundTrip()
{
    TFixture f;
    TIndicatorWatch &d = *f.dial;
    // Min goes first: with Min still at 0, a Max of -2 would be refused. The limits follow the
    // range, since they are held inside it and a limit at an end moves with that end.
    d.setMin(-10);
    d.setMax(-2);
    d.setGraduations(8);
    d.setMinorGraduations(4);
    d.setValueChange(TBaseIndicator::vcDiscrete);
    d.setUpLimit(-3);
    d.setLowLimit(-8);
    d.setArrowColor(clNavy);
    d.setBevelInner(TBaseIndicator::bvLowered);
    d.AxisFont()->setSize(10);
    d.WriteCurrent(-6);
    // 8 major divisions of 4 parts over a range of 8 give steps of 0.25, so -6 lies on a step, 16
    // above Min, and is kept unrounded.
    QCOMPARE(d.Current(), -6.0);

    const QByteArray bytes = ComponentStream::ComponentBytes(d);
    TClassRegistry classes;
    // The reader finds the class by the name in the bytes, so it has to be registered before
    // anything is read.
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    QVERIFY(qobject_cast<TIndicatorWatch *>(read.get()));
    comparePublished(d, *read);
    // Writing the copy again must give identical bytes, which also covers order and left out
    // defaults that comparing properties would not show.
    QCOMPARE(ComponentStream::ComponentBytes(*read), bytes);

    // A fresh dial stores Current, Max and UpLimit, but no zero Min.
    TIndicatorWatch fresh;
    // 0 equals the value last shown on a new dial and would be ignored, leaving Current at 0.5.
    // Moving to 0.2 first makes the write of 0 count.
    fresh.WriteCurrent(0.2);
    fresh.WriteCurrent(0);
    const QByteArray plain = ComponentStream::ComponentBytes(fresh);
    // Names are stored behind a length byte. The literal is split because C is a hex digit and
    // would otherwise be read as part of the escape.
    QVERIFY(plain.contains("\x07" "Current"));
    QVERIFY(plain.contains("\x03" "Max"));
    QVERIFY(plain.contains("\x07" "UpLimit"));
    // The length byte matters here: without it the search would also hit the start of
    // MinorGraduations.
    QVERIFY(!plain.contains("\x03" "Min"));
    QVERIFY(!plain.contains("BevelInner"));
    const std::unique_ptr<TBaseIndicator> zero = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(plain, classes);
    QCOMPARE(zero->Current(), 0.0);
}

void TestIndicatorWatch::valueAboveMaxReadFromAFile()
{
    // A dial stored with Max 10 and Current 5, its Max entry taken out: read
    // back, the value stands above the default Max of 1.
    TIndicatorWatch stored;
    // The range is widened first, as 5 would otherwise be held at the default Max of 1.
    stored.setMax(10);
    stored.WriteCurrent(5);
    QByteArray bytes = ComponentStream::ComponentBytes(stored);
    const qsizetype max = bytes.indexOf("\x03" "Max");
    // indexOf gives -1 if the entry is absent, and the cut below must not be made at a wrong
    // place.
    QVERIFY(max > 0);
    // Cuts the whole entry of 15 bytes: the length byte, the three letters, one type byte and a
    // ten byte number. A different count would leave the rest of the stream unreadable.
    bytes.remove(max, 1 + 3 + 1 + 10);
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *dial = qobject_cast<TIndicatorWatch *>(read.get());
    QVERIFY(dial);
    QCOMPARE(dial->Max(), 1.0);
    QCOMPARE(dial->Current(), 5.0);

    // On a room the pointer rests at the Max end, and Current stays as read.
    QWidget room;
    room.resize(200, 200);
    // The room becomes the owner here, so the smart pointer has to let go. Otherwise the dial
    // would be deleted twice, first by the room, which is destroyed earlier, and then by read.
    dial->setParent(&room);
    read.release();
    room.show();
    dial->Image();
    QCOMPARE(dial->PointerTip(),
             TIndicatorWatch::PointAt(dial->CenterX(), dial->CenterY(), dial->PointerLength(), -7 * pi / 12));
    // Painting limits just the pointer and must not write back, or merely opening a stored dial
    // would alter its value.
    QCOMPARE(dial->Current(), 5.0);
    // Written later, a value above Max is held at Max.
    dial->WriteCurrent(6);
    QCOMPARE(dial->Current(), 1.0);
}

void TestIndicatorWatch::placedByItsKind()
{
    const TInstrumentKind *kind = KindOfTag(8);
    QVERIFY(kind);
    // This kind has no tool bar, so the test looks it up and creates it by its tag.
    QCOMPARE(kind->ToolBar, TInstrumentKind::NoToolBar);
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(8);
    QVERIFY(qobject_cast<TIndicatorWatch *>(made.get()));
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    // Creating by tag and reading by class name are separate ways in, and the dial must be
    // reachable by both.
    QVERIFY(classes.IsRegistered("TIndicatorWatch"));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestIndicatorWatch)
#include "tst_indicatorwatch.moc"
