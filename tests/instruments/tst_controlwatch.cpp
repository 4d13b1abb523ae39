/*
 * Tests the dial control TControlWatch: its geometry, its painted face, dragging with the mouse,
 * the step buttons with their value box, and streaming. Tests that need a painted or dragged
 * control build a TFixture, which shows it in a window and counts its Changed reports from zero.
 * Mouse events are then sent to it, and the outcome is read from Current, PointerTip and the
 * pixels of Image. The expected pointer length is worked out from font metrics in
 * scalePointerLength, so that the control is not measured against itself. Functions ending in
 * _data supply the rows for the test of the same name.
 */
#include "instruments/ControlWatch.h"
#include "instruments/ScaleRules.h"
#include "instruments/TimerSpeedButton.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Numbers.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// A dial control on a shown window, with every report counted.
struct TFixture
{
    TFixture()
    {
        window.resize(300, 300);
        // The window is the parent and deletes the control, so the fixture needs no destructor.
        knob = new TControlWatch(&window);
        QObject::connect(knob, &TBaseIndicator::Changed, [this] { ++changes; });
        window.show();
        knob->Image();
        // Showing and painting may already have reported, so the count starts afresh here.
        changes = 0;
    }
    QWidget window;
    TControlWatch *knob = nullptr;
    int changes = 0;
};

QRgb rgbOf(TColor color)
{
    return ColorToQColor(color).rgb();
}

// Looks for the colour in a square around the point, 3 by 3 pixels for a reach of 1 and 5 by 5 for
// 2, because rounding may put a drawn line a pixel off. Points outside the image are passed over
// before their pixel is read.
bool colourNear(const QImage &image, int x, int y, TColor color, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.rect().contains(x + dx, y + dy) && image.pixel(x + dx, y + dy) == rgbOf(color))
                return true;
    return false;
}

// The left button held on the control and moved to `pos`.
void moveHeld(QWidget *widget, const QPoint &pos)
{
    // A move has no button that caused it; the held one goes into the argument after it.
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Delivered before the call returns, so a test can read the control's new state on its next
    // line.
    QApplication::sendEvent(widget, &move);
}

// Pressed at the centre, dragged to centre + offset, released there.
void dragBy(TControlWatch &knob, QPoint offset)
{
    // The centre is where a press gives no direction, so only the move decides the value.
    const QPoint centre(knob.CenterX(), knob.CenterY());
    QTest::mousePress(&knob, Qt::LeftButton, Qt::NoModifier, centre);
    moveHeld(&knob, centre + offset);
    QTest::mouseRelease(&knob, Qt::LeftButton, Qt::NoModifier, centre + offset);
}

// The pointer length the scale leaves, from the axis font's metrics here.
int scalePointerLength(TControlWatch &knob)
{
    TCanvas canvas;
    canvas.setFont(*knob.AxisFont());
    const TRect work = knob.WorkRect();
    const int S = knob.AxisFont()->Size();
    const int h = canvas.TextHeight(QStringLiteral("10"));
    const int w00 = canvas.TextWidth(QStringLiteral("00"));
    // Half of what the labels leave of the width or of the height, whichever is smaller, less 2.
    // For a 130 by 130 area with S = 8, h = 13 and w00 = 12, the width gives (130 - 24 - 32) / 2 =
    // 37 and the height (130 - 52) / 2 = 39, so the length is 35.
    return std::min(Round((work.width() - 2 * w00 - 4 * S) / 2.0), Round((work.height() - 4 * h) / 2.0)) - 2;
}

// Division seldom gives an exact whole number for steps such as 0.05, so a small distance is
// allowed, measured in steps and not in units of the value.
bool onGrid(double value, double step)
{
    const double k = value / step;
    return std::abs(k - std::nearbyint(k)) < 1e-9;
}

} // namespace

class TestControlWatch : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void layoutWithoutPainting_data();
    void layoutWithoutPainting();
    void knobRing_data();
    void knobRing();
    void drags_data();
    void drags();
    void dragOverTheCentre();
    void discreteDrags();
    void movesWithoutTheButtonDoNothing();
    void incrementShowsButtonsAndBox();
    void incrementChangedKeepsButtons();
    void incrementSteps_data();
    void incrementSteps();
    void stepAfterADrag();
    void repaintReportsOnce();
    void streamRoundTrip_data();
    void streamRoundTrip();
    void placedByItsKind();
};

void TestControlWatch::construction()
{
    TControlWatch knob;
    QCOMPARE(knob.Mode(), TBaseIndicator::Control);
    QVERIFY(knob.ValueSlot());
    QCOMPARE(knob.size(), QSize(130, 130));
    QCOMPARE(knob.Current(), 0.5);
    // An Increment of 0 means no buttons and no value box, and therefore no children to stream.
    QCOMPARE(knob.Increment(), 0.0);
    QCOMPARE(knob.ValueChange(), TBaseIndicator::vcContinual);
    QVERIFY(!knob.IncButton() && !knob.DecButton());
    QVERIFY(knob.ValueBox().isNull());
    QVERIFY(!knob.Dragging());
    QVERIFY(ComponentStream::StreamChildren(knob).isEmpty());
}

void TestControlWatch::layoutWithoutPainting_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("made") << QString();
    QTest::newRow("resized") << QStringLiteral("resize");
    QTest::newRow("axis font") << QStringLiteral("axis font");
}

void TestControlWatch::layoutWithoutPainting()
{
    // Without a parent the control paints nothing: the length a drag turns
    // the pointer at is there before any face is.
    QFETCH(QString, change);
    TControlWatch k;
    if (change == QLatin1String("resize"))
        k.setWidth(60);
    else if (change == QLatin1String("axis font"))
        k.AxisFont()->setHeight(-15);
    const int scale = scalePointerLength(k);
    // The geometry must already follow the new width or font, though nothing has been painted
    // since.
    QCOMPARE(k.Geometry().PointerLength, scale);
    // The pointer ends inside the ring: a scale length of 19 has a ring 2 wide and leaves 19 - 1 -
    // 2 = 16.
    QCOMPARE(k.DragLength(), scale - 1 - TControlWatch::RingWidthFor(scale));
    QCOMPARE(k.PointerLength(), k.DragLength());
}

// The rows stand on both sides of 10 and 20, where the ring becomes one pixel wider.
void TestControlWatch::knobRing_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("width");
    QTest::newRow("short") << 9 << 1;
    QTest::newRow("from 10") << 10 << 2;
    QTest::newRow("to 19") << 19 << 2;
    QTest::newRow("from 20") << 20 << 3;
}

void TestControlWatch::knobRing()
{
    QFETCH(int, length);
    QFETCH(int, width);
    QCOMPARE(TControlWatch::RingWidthFor(length), width);

    // The default face: light over the upper left, dark over the lower
    // right, and the pointer shortened to stay inside the ring.
    TFixture f;
    TControlWatch &k = *f.knob;
    const QImage image = k.Image();
    const int ringLength = scalePointerLength(k);
    QCOMPARE(k.PointerLength(), k.DragLength());
    // The ring is sampled at 45 degrees, where its light and dark halves are furthest from their
    // borders. Since y grows downwards, subtracting both offsets leads to the upper left.
    const int r = ringLength - 1;
    const int w = TControlWatch::RingWidthFor(ringLength);
    QCOMPARE(k.DragLength(), ringLength - 1 - w);
    QVERIFY(colourNear(image, k.CenterX() - Round(r * std::cos(pi / 4)), k.CenterY() - Round(r * std::sin(pi / 4)),
                       clBtnHighlight, 2));
    QVERIFY(colourNear(image, k.CenterX() + Round(r * std::cos(pi / 4)), k.CenterY() + Round(r * std::sin(pi / 4)),
                       clBtnShadow, 2));
    // The pointer is a plain line straight up.
    QCOMPARE(k.PointerTip(), (TPoint{k.CenterX(), k.CenterY() - k.DragLength()}));
    QCOMPARE(image.pixel(k.CenterX(), k.CenterY() - k.DragLength() / 2), rgbOf(clBlack));
    // The pixel beside the line is still background, so the pointer has not grown thicker to the
    // right.
    QCOMPARE(image.pixel(k.CenterX() + 1, k.CenterY() - k.DragLength() / 2), rgbOf(k.Color()));
}

// Angles start at 0 on the left, with pi / 2 straight up and pi on the right. The scale covers 11
// pi / 6 from -5 pi / 12 to 17 pi / 12, and the value is (angle + 5 pi / 12) / (11 pi / 6). Left
// therefore gives 5 / 22, up gives 1 / 2 and right 17 / 22. Directions in the gap at the bottom
// stop at the nearer end.
void TestControlWatch::drags_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("angle");
    QTest::newRow("straight up") << QPoint(0, -30) << 0.5 << pi / 2;
    QTest::newRow("left") << QPoint(-30, 0) << 5.0 / 22 << 0.0;
    QTest::newRow("right") << QPoint(30, 0) << 17.0 / 22 << pi;
    QTest::newRow("below the lower left end") << QPoint(-5, 30) << 0.0 << -5 * pi / 12;
    QTest::newRow("below the lower right end") << QPoint(5, 30) << 1.0 << 17 * pi / 12;
    QTest::newRow("straight down counts as left") << QPoint(0, 30) << 0.0 << -5 * pi / 12;
    QTest::newRow("upper right, 45 degrees") << QPoint(20, -20) << 1 - (pi / 4 + 5 * pi / 12) / (11 * pi / 6)
                                             << 3 * pi / 4;
}

void TestControlWatch::drags()
{
    QFETCH(QPoint, offset);
    QFETCH(double, value);
    QFETCH(double, angle);
    TFixture f;
    TControlWatch &k = *f.knob;
    const QPoint centre(k.CenterX(), k.CenterY());
    QTest::mousePress(&k, Qt::LeftButton, Qt::NoModifier, centre);
    QVERIFY(k.Dragging());
    // The press alone starts the drag but neither moves the pointer nor reports.
    QCOMPARE(f.changes, 0);
    moveHeld(&k, centre + offset);
    QVERIFY(std::abs(k.Current() - value) < 1e-12);
    // One move makes one report, even in the row where the value stays at 0.5.
    QCOMPARE(f.changes, 1);
    const TPoint tip = TIndicatorWatch::PointAt(k.CenterX(), k.CenterY(), k.DragLength(), angle);
    QCOMPARE(k.PointerTip(), tip);
    const QImage image = k.Image();
    // The middle of the pointer is looked up in the picture, which shows that the line was drawn
    // and not only its tip calculated.
    QVERIFY(colourNear(image, (centre.x() + tip.X) / 2, (centre.y() + tip.Y) / 2, clBlack));
    // The pointer that stood straight up is gone.
    if (offset.x() != 0)
        QCOMPARE(image.pixel(k.CenterX(), k.CenterY() - k.DragLength() / 2), rgbOf(k.Color()));
    QTest::mouseRelease(&k, Qt::LeftButton, Qt::NoModifier, centre + offset);
    QVERIFY(!k.Dragging());
    // The output hears of it through the slot the next tick.
    k.SyncValue();
    QCOMPARE(*k.ValueSlot(), k.Current());
}

// At the centre itself there is no direction to follow, so the second drag must leave the value
// alone and add no report to the one of the first.
void TestControlWatch::dragOverTheCentre()
{
    TFixture f;
    dragBy(*f.knob, {0, -30});
    dragBy(*f.knob, {0, 0});
    QCOMPARE(f.knob->Current(), 0.5);
    QCOMPARE(f.changes, 1);
}

void TestControlWatch::discreteDrags()
{
    TFixture f;
    TControlWatch &k = *f.knob;
    k.setValueChange(TBaseIndicator::vcDiscrete);
    const QPoint centre(k.CenterX(), k.CenterY());
    QTest::mousePress(&k, Qt::LeftButton, Qt::NoModifier, centre);
    QSet<int> seen;
    // The full turn in steps of 3 degrees cannot jump over a value: 20 steps on a scale of 330
    // degrees are 16.5 degrees apart.
    for (int degrees = 0; degrees < 360; degrees += 3) {
        const double a = degrees * pi / 180;
        moveHeld(&k, centre + QPoint(Round(-40 * std::cos(a)), Round(-40 * std::sin(a))));
        QVERIFY2(onGrid(k.Current(), 0.05), qPrintable(QString::number(k.Current(), 'g', 17)));
        QVERIFY(k.Current() >= 0 && k.Current() <= 1);
        // Kept as step numbers, so that tiny differences between doubles do not count as different
        // values.
        seen.insert(Round(k.Current() / 0.05));
    }
    QTest::mouseRelease(&k, Qt::LeftButton, Qt::NoModifier, centre);
    // Every step of the scale can be reached.
    QCOMPARE(seen.size(), 21);
}

void TestControlWatch::movesWithoutTheButtonDoNothing()
{
    TFixture f;
    TControlWatch &k = *f.knob;
    const QPoint centre(k.CenterX(), k.CenterY());
    QTest::mouseMove(&k, centre + QPoint(-30, 0));
    // Another button than the left one does not drag either.
    QTest::mousePress(&k, Qt::RightButton, Qt::NoModifier, centre);
    QVERIFY(!k.Dragging());
    // The event claims that the left button is held, yet nothing may move: a drag needs a press of
    // the left button first.
    moveHeld(&k, centre + QPoint(30, 0));
    QTest::mouseRelease(&k, Qt::RightButton, Qt::NoModifier, centre);
    QCOMPARE(k.Current(), 0.5);
    QCOMPARE(f.changes, 0);
}

void TestControlWatch::incrementShowsButtonsAndBox()
{
    TFixture f;
    TControlWatch &k = *f.knob;
    // Set to discrete first to show that a positive Increment puts ValueChange back to continual.
    k.setValueChange(TBaseIndicator::vcDiscrete);
    k.setIncrement(0.5);
    QCOMPARE(k.Increment(), 0.5);
    QCOMPARE(k.ValueChange(), TBaseIndicator::vcContinual);
    QVERIFY(k.IncButton() && k.DecButton());
    QVERIFY(k.IncButton()->isVisible() && k.DecButton()->isVisible());
    // The pair comes with the decreasing button first.
    const auto [dec, inc] = TControlWatch::ButtonRectsFor(k.WorkRect(), k.Font()->Size());
    QCOMPARE(k.DecButton()->geometry(), dec.toQRect());
    QCOMPARE(k.IncButton()->geometry(), inc.toQRect());
    // 15 x 15 in the lower corners for the default font.
    QCOMPARE(dec, Bounds(k.WorkRect().Left + 1, k.WorkRect().Bottom - 16, 15, 15));
    QCOMPARE(inc.Left, k.WorkRect().Right - 16);
    QCOMPARE(k.IncButton()->iconSize(), QSize(6, 9));

    // The box as wide as the text of Max + Increment, in the upper right
    // corner, showing Current.
    QCOMPARE(k.BoxDigits(), Round(std::log10(0.5) - 1));
    TCanvas canvas;
    canvas.setFont(*k.AxisFont());
    // 1.5 is the default Max of 1 plus the Increment of 0.5.
    const QString widest = ScaleLabelText(k.BoxDigits(), k.LabelExponent(), 1.5);
    QCOMPARE(k.ValueBox().size(), QSize(canvas.TextWidth(widest), canvas.TextHeight(widest)));
    const QImage image = k.Image();
    const TPoint at = k.ValueBoxPos();
    QCOMPARE(at, (TPoint{k.WorkRect().Right - k.ValueBox().width() - 2, k.WorkRect().Top + 2}));
    QCOMPARE(image.copy(at.X, at.Y, k.ValueBox().width(), k.ValueBox().height()), k.ValueBox());
    // The expected box is drawn here by hand with the same font, background and text, then
    // compared pixel by pixel.
    QImage expected(k.ValueBox().size(), QImage::Format_RGB32);
    TCanvas text(&expected);
    text.setFont(*k.AxisFont());
    text.setBrushColor(k.Color());
    text.FillRect(Rect(0, 0, expected.width(), expected.height()));
    text.TextOut(0, 0, ScaleLabelText(k.BoxDigits(), k.LabelExponent(), 0.5));
    QCOMPARE(k.ValueBox(), expected);
    QCOMPARE(ComponentStream::StreamChildren(k).size(), 2);

    // A negative Increment is ignored and the old one stays.
    k.setIncrement(-1);
    QCOMPARE(k.Increment(), 0.5);
    k.setIncrement(0);
    QVERIFY(!k.IncButton() && !k.DecButton());
    // The buttons must be gone from the control already, without a turn of the event loop in
    // between.
    QVERIFY(k.findChildren<QWidget *>().isEmpty());
    QVERIFY(k.ValueBox().isNull());
    // Where the box stood, the face shows its background again.
    QCOMPARE(k.Image().pixel(at.X + 1, at.Y + 1), rgbOf(k.Color()));
}

// Going from one positive Increment to another must keep the button objects, while the box adapts
// to the new numbers.
void TestControlWatch::incrementChangedKeepsButtons()
{
    TFixture f;
    TControlWatch &k = *f.knob;
    k.setIncrement(0.1);
    TTimerSpeedButton *inc = k.IncButton();
    const int narrow = k.ValueBox().width();
    k.setMax(1000);
    k.setIncrement(50);
    QCOMPARE(k.IncButton(), inc);
    QCOMPARE(k.findChildren<TTimerSpeedButton *>().size(), 2);
    // log10(50) - 1 is about 0.7, which rounds to 1.
    QCOMPARE(k.BoxDigits(), 1);
    k.Image();
    TCanvas canvas;
    canvas.setFont(*k.AxisFont());
    // The widest text is now that of 1000 + 50.
    QCOMPARE(k.ValueBox().width(), canvas.TextWidth(ScaleLabelText(1, k.LabelExponent(), 1050)));
    QVERIFY(k.ValueBox().width() != narrow);
}

// Both rows start at the default 0.5. The end value stands twice because a further click at the
// end of the scale must change nothing.
void TestControlWatch::incrementSteps_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("up to Max") << true << QList<double>{0.6, 0.7, 0.8, 0.9, 1.0, 1.0};
    QTest::newRow("down to Min") << false << QList<double>{0.4, 0.3, 0.2, 0.1, 0.0, 0.0};
}

void TestControlWatch::incrementSteps()
{
    QFETCH(bool, up);
    QFETCH(QList<double>, values);
    TFixture f;
    TControlWatch &k = *f.knob;
    k.setIncrement(0.1);
    k.Image();
    // Drops reports made while setting up, so that the count below starts with the first click.
    f.changes = 0;
    TTimerSpeedButton *button = up ? k.IncButton() : k.DecButton();
    for (int i = 0; i < values.size(); ++i) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Adding 0.1 repeatedly gathers rounding errors, so the values are compared with a
        // tolerance.
        QVERIFY2(std::abs(k.Current() - values[i]) < 1e-12, qPrintable(QString::number(k.Current())));
        // Each click makes two reports, also the last one, where the value already stands at the
        // end.
        QCOMPARE(f.changes, 2 * (i + 1));
        const TPoint tip = TIndicatorWatch::PointAt(k.CenterX(), k.CenterY(), k.DragLength(),
                                                    TIndicatorWatch::PointerAngle(k.Current(), 0, 1));
        QCOMPARE(k.PointerTip(), tip);
    }
    // The box shows the value reached.
    QImage expected(k.ValueBox().size(), QImage::Format_RGB32);
    TCanvas text(&expected);
    text.setFont(*k.AxisFont());
    text.setBrushColor(k.Color());
    text.FillRect(Rect(0, 0, expected.width(), expected.height()));
    text.TextOut(0, 0, ScaleLabelText(k.BoxDigits(), k.LabelExponent(), values.last()));
    QCOMPARE(k.ValueBox(), expected);
    const TPoint at = k.ValueBoxPos();
    QCOMPARE(k.Image().copy(at.X, at.Y, expected.width(), expected.height()), expected);
}

void TestControlWatch::stepAfterADrag()
{
    // Dragged away from the value last written, then stepped back onto it:
    // the pointer follows the step.
    TFixture f;
    TControlWatch &k = *f.knob;
    k.setIncrement(0.25);
    k.Image();
    dragBy(k, {30, 0});
    const double dragged = k.Current();
    // Writes the value directly, as opposed to the drag before it, which had left the pointer
    // pointing right.
    k.WriteCurrent(0.5);
    QCOMPARE(k.Current(), 0.5);
    k.StepDown();
    QCOMPARE(k.Current(), 0.25);
    QCOMPARE(k.PointerTip(), TIndicatorWatch::PointAt(k.CenterX(), k.CenterY(), k.DragLength(),
                                                      TIndicatorWatch::PointerAngle(0.25, 0, 1)));
    // Without this the test could pass although the drag had moved nothing.
    QVERIFY(dragged != 0.5);
}

void TestControlWatch::repaintReportsOnce()
{
    TFixture f;
    TControlWatch &k = *f.knob;
    k.Repaint();
    QCOMPARE(f.changes, 1);
    k.setIncrement(0.1);
    k.Repaint();
    // Setting the Increment adds no report of its own: the total is one for each Repaint.
    QCOMPARE(f.changes, 2);
    // In vcDiscrete a repaint puts Current on the grid.
    k.setIncrement(0);
    // Chosen to land between two steps: the drag gives about 0.733, and the grid has 0.70 and
    // 0.75.
    dragBy(k, {30, -7});
    k.setValueChange(TBaseIndicator::vcDiscrete);
    f.changes = 0;
    k.Repaint();
    QCOMPARE(f.changes, 1);
    QVERIFY(onGrid(k.Current(), 0.05));
}

// The last row has buttons and is discrete as well, a state reached only by setting ValueChange
// after the Increment.
void TestControlWatch::streamRoundTrip_data()
{
    QTest::addColumn<double>("increment");
    QTest::addColumn<bool>("discrete");
    QTest::newRow("plain knob") << 0.0 << false;
    QTest::newRow("discrete knob") << 0.0 << true;
    QTest::newRow("with buttons") << 0.1 << false;
    QTest::newRow("with buttons, discrete later") << 0.5 << true;
}

void TestControlWatch::streamRoundTrip()
{
    QFETCH(double, increment);
    QFETCH(bool, discrete);
    TFixture f;
    TControlWatch &k = *f.knob;
    k.setMax(5);
    // Must come before setValueChange, because a positive Increment sets ValueChange to continual.
    k.setIncrement(increment);
    if (discrete)
        k.setValueChange(TBaseIndicator::vcDiscrete);
    k.WriteCurrent(2.5);
    k.setLeft(12);
    k.setTop(34);

    const QByteArray bytes = ComponentStream::ComponentBytes(k);
    // The class name stands in the bytes once for each button streamed as a child.
    QCOMPARE(bytes.count("TTimerSpeedButton"), increment > 0 ? 2 : 0);
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *copy = qobject_cast<TControlWatch *>(read.get());
    QVERIFY(copy);
    comparePublished(k, *copy);
    QCOMPARE(copy->BoundsRect(), k.BoundsRect());
    // Reading both the Increment and the streamed buttons must still end with two buttons, not
    // four.
    QCOMPARE(copy->findChildren<TTimerSpeedButton *>().size(), increment > 0 ? 2 : 0);
    if (increment > 0) {
        QCOMPARE(copy->IncButton()->geometry(), k.IncButton()->geometry());
        QCOMPARE(copy->DecButton()->geometry(), k.DecButton()->geometry());
    }
    // Saving the copy gives the same bytes, which also covers what the comparisons above do not
    // look at.
    QCOMPARE(ComponentStream::ComponentBytes(*copy), bytes);
}

void TestControlWatch::placedByItsKind()
{
    const TInstrumentKind *kind = KindOfTag(9);
    QVERIFY(kind);
    QCOMPARE(kind->ToolBar, TInstrumentKind::ControlToolBar);
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(9);
    QVERIFY(qobject_cast<TControlWatch *>(made.get()));
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered("TControlWatch"));
    // The button class has to be registered too, since a control with an Increment streams its
    // buttons as children.
    QVERIFY(classes.IsRegistered("TTimerSpeedButton"));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestControlWatch)
#include "tst_controlwatch.moc"
