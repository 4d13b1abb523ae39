/*
 * Draws a round instrument dial and moves its pointer without redrawing the face behind it. Size
 * and axis font feed LayOut, whose geometry both the scale and the pointer are drawn from, so it
 * has to run before either. A full Paint goes through PaintInstrument: face first, pointer on top.
 * WriteCurrent instead paints over the pointer at m_pointerTip in the background colour, places
 * the new tip and draws again, which works only while m_pointerTip matches what is on the image.
 * Drawing gathers its rectangles in m_drawn, and ShowDrawn hands them to the screen in one go.
 */
#include "IndicatorWatch.h"

#include "ScaleMap.h"
#include "ScaleRules.h"
#include "toolkit/Numbers.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// The Max end counted the other way round (-7 pi / 12 and 17 pi / 12 are one
// direction): values map onto angles counted back from it.
constexpr double MaxStop = -7 * Pi / 12;
// Above this the labels stand right of their ticks.
constexpr double UpperLeftEnd = Pi / 2 - 0.001;

// The rectangle holding a straight stroke between two points.
TRect strokeBounds(const TPoint &a, const TPoint &b, int penWidth)
{
    // The padding leaves room for the pen's width around both ends, and the further 1 widens the
    // right and bottom edges. Points (10,10) and (20,15) with pen 1 give pad 2 and the rectangle
    // (8,8)-(23,18).
    const int pad = penWidth + 1;
    return Rect(std::min(a.X, b.X) - pad, std::min(a.Y, b.Y) - pad, std::max(a.X, b.X) + pad + 1,
                std::max(a.Y, b.Y) + pad + 1);
}

} // namespace

// In degrees -75, 255 and 330. StartAngle + Sweep must equal EndAngle, and MaxStop must stay
// EndAngle less a full turn, or pointer and ticks part company.
const double TIndicatorWatch::StartAngle = -5 * Pi / 12;
const double TIndicatorWatch::EndAngle = 17 * Pi / 12;
const double TIndicatorWatch::Sweep = 11 * Pi / 6;

// Virtual calls made while this constructor runs reach this class's LayOut; the font handler,
// called later, reaches a derived class's override.
TIndicatorWatch::TIndicatorWatch(QWidget *parent)
    : TBaseIndicator(parent)
    , m_axisFont(std::make_unique<TFont>(*Font()))
{
    setMode(Indicator);
    setWidth(130);
    setHeight(130);
    storeCurrent(0.5);
    // The sizes above ran Resize; a new dial starts from this.
    m_resolution = 0.001;
    // The properties dialog and the stream change the axis font in place.
    connect(m_axisFont.get(), &TFont::Changed, this, [this] {
        LayOut();
        Invalidate();
    });
}

TIndicatorWatch::~TIndicatorWatch() = default;

// ---------------------------------------------------------------------------
// Geometry

double TIndicatorWatch::PointerAngle(double value, double min, double max)
{
    // Values outside the range stop at the scale's ends. Inside, for 0..100 and value 50, the map
    // goes back half the sweep from the stop: -7 pi/12 - 11 pi/12 = -3 pi/2, the same direction as
    // pi/2, the top of the dial.
    if (value > max)
        return MaxStop;
    if (value < min)
        return StartAngle;
    // The origin lies a whole sweep before the stop, so the map's length is
    // the sweep itself, to the last bit.
    return TScaleMap(min, max, MaxStop - Sweep, MaxStop).transformFromEnd(value);
}

TPoint TIndicatorWatch::PointAt(int cx, int cy, double radius, double angle)
{
    // Both terms are subtracted because angle 0 points left and screen Y grows downwards: centre
    // (65,65), radius 50 and angle pi/2 give (65,15).
    return {cx - Round(radius * std::cos(angle)), cy - Round(radius * std::sin(angle))};
}

TIndicatorWatch::TGeometry TIndicatorWatch::GeometryFor(const TRect &work, int axisSize, int pairWidth,
                                                         int textHeight)
{
    const int W = work.width();
    const int H = work.height();
    TGeometry g;
    // Both sides give up room for ticks and labels, and the tighter direction wins. A 126 x 126
    // rectangle with axisSize 8, pairWidth 12 and textHeight 13 gives min(35, 37) = 35.
    g.Radius = std::min(Round((W - 2 * pairWidth - 4 * axisSize) / 2.0), Round((H - 4 * textHeight) / 2.0));
    g.CenterX = work.Left + Round(W / 2.0);
    g.CenterY = work.Top + Round(H / 2.0);
    // Two pixels short of the arc, so that erasing the pointer does not eat into the scale line.
    g.PointerLength = g.Radius - 2;
    return g;
}

void TIndicatorWatch::LayOut()
{
    // A canvas of its own for measuring, so the font set here does not touch the instrument's
    // canvas. The tip is not moved here; the next PaintInstrument places it for the new geometry.
    TCanvas canvas;
    canvas.setFont(*m_axisFont);
    m_geometry = GeometryFor(WorkRect(), m_axisFont->Size(), canvas.TextWidth(QStringLiteral("00")),
                             canvas.TextHeight(QStringLiteral("10")));
    m_pointerLength = m_geometry.PointerLength;
}

int TIndicatorWatch::LabelQuadrant(double angle)
{
    // With 10 graduations the ticks stand 33 degrees apart: -75, -42 and -9 give 4, 24 and 57 give
    // 1, 90, 123 and 156 give 2, and 189, 222 and 255 give 3. The top tick counts as 2 because
    // UpperLeftEnd lies just below pi/2.
    if (-Pi / 2 < angle && angle < 0)
        return 4;
    if (0 < angle && angle < UpperLeftEnd)
        return 1;
    // Below pi itself: the double nearest pi lies under it, the next one above.
    if (UpperLeftEnd < angle && angle <= Pi)
        return 2;
    return 3;
}

TColor TIndicatorWatch::ArcColorFor(TBevelCut outer, TBevelCut inner, TColor axisColor)
{
    const TBevelCut last = inner != bvNone ? inner : outer;
    switch (last) {
    case bvLowered:
        return clBtnHighlight;
    case bvRaised:
    case bvSpace:
        return clBtnShadow;
    case bvNone:
        break;
    }
    // No frame leaves no frame colour behind: the arc takes the ticks' colour.
    return axisColor;
}

int TIndicatorWatch::Divisions() const
{
    // Zero minor graduations means undivided majors, not zero steps; setValueChange divides by
    // this result.
    return m_minorGraduations > 0 ? m_graduations * m_minorGraduations : m_graduations;
}

double TIndicatorWatch::resolutionFor(int heightPart) const
{
    const TRect work = WorkRect();
    const int radius = std::min(Round(work.width() / 2.0), heightPart);
    // The span is spread over a half circle of that radius in pixels: 0..100 at radius 63 gives
    // 100 / 198, about 0.5 per pixel.
    return (m_range.Max - m_range.Min) / (radius * Pi);
}

// ---------------------------------------------------------------------------
// The value

void TIndicatorWatch::WriteCurrent(double value)
{
    // Snapping counts from Min, not from 0. With 0..100 and a step of 5, 13 becomes 15; a tie such
    // as 12.5 goes to the even step, 10, in the default rounding mode. The result may still lie
    // outside the range and is limited further down.
    if (m_valueChange == vcDiscrete && m_valueStep > 0)
        value = m_range.Min + m_valueStep * std::nearbyint((value - m_range.Min) / m_valueStep);
    // A value read from a file is taken as it is: the test against the value
    // last shown would keep the 0.5 of construction for a stored 0.
    if (!IsLoading() && std::abs(value - m_lastShown) <= m_resolution)
        return;

    const bool drawing = HasParent() && !IsLoading();
    if (drawing) {
        // The pointer moves over the finished face.
        Image();
        // Has to come before m_pointerTip changes, since it paints over the pointer where it was
        // last drawn. The wider pen covers the edges of the old line in Control mode.
        DrawPointer(m_pointerTip, Color(), 2);
    }
    // While loading, the raw value stays, because the range it belongs to may not have been read
    // yet. Otherwise the limited value replaces it at once.
    storeCurrent(value);
    if (!IsLoading())
        storeCurrent(std::clamp(value, m_range.Min, m_range.Max));
    // Holds the limited value, whereas the test above compares the value before limiting: on
    // 0..100, writing 150 twice gets past the test both times.
    m_lastShown = Current();
    m_pointerTip = PointAt(m_geometry.CenterX, m_geometry.CenterY, m_pointerLength, PointerAngle(value, m_range.Min, m_range.Max));
    if (drawing) {
        DrawPointer(m_pointerTip, m_arrowColor, 1);
        ShowDrawn();
    }
    // Reached without a parent and while loading too; only the drawing is left out then.
    Change();
}

void TIndicatorWatch::ForceWriteCurrent()
{
    const double kept = m_resolution;
    // A distance is never negative, so it cannot be within -1 and the test in WriteCurrent lets
    // the unchanged value through.
    m_resolution = -1;
    WriteCurrent(Current());
    m_resolution = kept;
}

// ---------------------------------------------------------------------------
// Property writers

void TIndicatorWatch::setArrowColor(TColor color)
{
    if (m_arrowColor == color)
        return;
    if (!HasParent()) {
        m_arrowColor = color;
        return;
    }
    Image();
    // The old pointer is covered before the colour changes; the tip itself stays where it is.
    DrawPointer(m_pointerTip, Color(), 2);
    m_arrowColor = color;
    DrawPointer(m_pointerTip, m_arrowColor, 1);
    ShowDrawn();
}

void TIndicatorWatch::setMax(double value)
{
    if (m_range.setMax(value, IsLoading()))
        rangeChanged();
}

void TIndicatorWatch::setMin(double value)
{
    if (!m_range.setMin(value, IsLoading()))
        return;
    // The new Min takes effect first, so that a Max held back during loading is then judged
    // against it; setMax repeats this work if it is accepted.
    rangeChanged();
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
}

void TIndicatorWatch::rangeChanged()
{
    // The height, not half of it, as the dial always had.
    m_resolution = resolutionFor(WorkRect().height());
    // The step depends on the span and has to follow it. Current is not snapped or limited again
    // here; the repaint merely stops the pointer at the scale's end.
    if (m_valueChange == vcDiscrete)
        recomputeSteps();
    Invalidate();
}

void TIndicatorWatch::setGraduations(int graduations)
{
    if (graduations > 0 && graduations == m_graduations)
        return;
    // At least 1, because DrawScale and the step calculation divide by it.
    m_graduations = graduations > 0 ? graduations : 1;
    Invalidate();
    if (m_valueChange == vcDiscrete)
        recomputeSteps();
}

void TIndicatorWatch::setMinorGraduations(int graduations)
{
    if (graduations > 0 && graduations == m_minorGraduations)
        return;
    // 0 stands for no subdivision. A count of 1 draws no minor ticks either, as DrawScale starts
    // them at 2.
    m_minorGraduations = graduations > 0 ? graduations : 0;
    Invalidate();
    if (m_valueChange == vcDiscrete)
        recomputeSteps();
}

void TIndicatorWatch::setValueChange(TValueChange change)
{
    if (change == vcContinual) {
        m_valueChange = vcContinual;
        return;
    }
    if (m_graduations <= 0)
        return;
    m_valueChange = vcDiscrete;
    const int n = Divisions();
    // 0..100 with 10 graduations of 2 minors has 20 divisions: a value step of 5 and an angle step
    // of 16.5 degrees. Current moves onto this grid only with a later WriteCurrent.
    m_valueStep = (m_range.Max - m_range.Min) / n;
    m_angleStep = Sweep / n;
}

void TIndicatorWatch::recomputeSteps()
{
    // Ends in vcDiscrete whatever the mode was, so callers test the mode first.
    setValueChange(vcContinual);
    setValueChange(vcDiscrete);
}

void TIndicatorWatch::setAxisFont(const TFont &font)
{
    if (&font == m_axisFont.get())
        return;
    // Assign reports the change, which invalidates the dial.
    m_axisFont->Assign(font);
}

void TIndicatorWatch::setUpLimit(double value)
{
    if (m_range.setUpLimit(value))
        Invalidate();
}

void TIndicatorWatch::setLowLimit(double value)
{
    if (m_range.setLowLimit(value))
        Invalidate();
}

void TIndicatorWatch::setLowLColor(TColor color)
{
    if (m_range.setLowLColor(color))
        Invalidate();
}

void TIndicatorWatch::setUpLColor(TColor color)
{
    if (m_range.setUpLColor(color))
        Invalidate();
}

// ---------------------------------------------------------------------------
// Size, loading

void TIndicatorWatch::Resize()
{
    TBaseIndicator::Resize();
    m_resolution = resolutionFor(Round(WorkRect().height() / 2.0));
    LayOut();
}

void TIndicatorWatch::Loaded()
{
    TBaseIndicator::Loaded();
    // A Min of 0 is left out of the file, so setMin may never run to release a held Max; this is
    // the last chance to take it.
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
}

// ---------------------------------------------------------------------------
// Drawing

void TIndicatorWatch::MarkDrawn(const TRect &r)
{
    m_drawn = united(m_drawn, r);
}

void TIndicatorWatch::ShowDrawn()
{
    // A full paint shows the whole picture anyway.
    if (!m_painting && !m_drawn.isEmpty())
        UpdateRect(m_drawn);
    // Cleared during a full paint as well, so its rectangles do not swell the next small update.
    m_drawn = TRect();
}

void TIndicatorWatch::DrawPointer(const TPoint &tip, TColor color, int penWidth)
{
    TCanvas &canvas = Canvas();
    const TPoint centre{m_geometry.CenterX, m_geometry.CenterY};
    if (Mode() == Control) {
        canvas.setPenColor(color);
        canvas.setPenWidth(penWidth);
        canvas.MoveTo(centre.X, centre.Y);
        canvas.LineTo(tip.X, tip.Y);
        canvas.setPenWidth(1);
        MarkDrawn(strokeBounds(centre, tip, penWidth));
        return;
    }
    // A needle four pixels wide at the centre, narrowing to the tip.
    const int p = Round(2.0 * (centre.X - tip.X) / m_pointerLength);
    // p and q are the pointer's direction scaled to length 2; swapping them and turning one sign
    // gives the offsets across it. Centre (65,65), tip (65,32) and length 33 give p = 0, q = 2,
    // and a base from (63,65) to (67,65).
    const int q = Round(2.0 * (centre.Y - tip.Y) / m_pointerLength);
    canvas.setPenColor(color);
    canvas.setPenWidth(1);
    canvas.setBrushColor(color);
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.Polygon({{centre.X - q, centre.Y + p}, tip, {centre.X + q, centre.Y - p}});
    canvas.setBrushColor(Color());
    MarkDrawn(united(strokeBounds(centre, tip, 1),
                     strokeBounds({centre.X - q, centre.Y + p}, {centre.X + q, centre.Y - p}, 1)));
}

void TIndicatorWatch::drawZone(TCanvas &canvas, int radius, int tickLength, double from, double to,
                               TColor color)
{
    const int cx = m_geometry.CenterX;
    const int cy = m_geometry.CenterY;
    // These points only fix the directions in which the arcs begin and end, so one pair serves all
    // the radii below. The arc runs from the larger angle to the smaller, hence callers pass the
    // end nearer Max as from.
    const TPoint start = PointAt(cx, cy, m_geometry.PointerLength, from);
    const TPoint end = PointAt(cx, cy, m_geometry.PointerLength, to);
    const TColor keptColor = canvas.PenColor();
    const int keptWidth = canvas.PenWidth();
    canvas.setPenColor(color);
    canvas.setPenWidth(2);
    // Neighbouring radii with a pen of 2 overlap into a solid band half a tick deep: tickLength 8
    // gives five arcs, radius to radius + 4.
    for (int j = 0; j <= Round(tickLength / 2.0); ++j) {
        const int r = radius + j;
        canvas.Arc(cx - r, cy - r, cx + r, cy + r, start.X, start.Y, end.X, end.Y);
    }
    canvas.setPenColor(keptColor);
    canvas.setPenWidth(keptWidth);
}

void TIndicatorWatch::DrawScale()
{
    TCanvas &canvas = Canvas();
    canvas.setFont(*m_axisFont);
    const int r = ScaleResolution(m_resolution);
    const int n = ScaleExponent(m_range.Max - m_range.Min);
    m_labelExponent = n;

    const TRect work = WorkRect();
    const int L = work.Left;
    const int T = work.Top;
    // Wipes the old face and pointer, so it must precede everything else drawn here.
    canvas.setBrushColor(Color());
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.FillRect(work);

    // The exponent as a raised index after "10".
    const QString ten = QStringLiteral("10");
    const int h = canvas.TextHeight(ten);
    if (n != 0) {
        canvas.TextOut(L, T + Round(h / 2.0), ten);
        canvas.TextOut(L + canvas.TextWidth(ten), T, QString::number(n));
    }

    const int rho = m_geometry.Radius;
    const int k = m_axisFont->Size();
    const int cx = m_geometry.CenterX;
    const int cy = m_geometry.CenterY;

    canvas.setPenWidth(1);
    canvas.setPenColor(ArcColorFor(BevelOuter(), BevelInner(), m_axisFont->Color()));
    const TPoint maxEnd = PointAt(cx, cy, rho, EndAngle);
    const TPoint minEnd = PointAt(cx, cy, rho, StartAngle);
    canvas.Arc(cx - rho, cy - rho, cx + rho, cy + rho, maxEnd.X, maxEnd.Y, minEnd.X, minEnd.Y);

    const double span = m_range.Max - m_range.Min;
    // How far each zone turns from its end of the scale.
    const TScaleMap turn(m_range.Min, m_range.Max, 0, Sweep);
    // A zone no wider than the resolution is skipped. On 0..100 an UpLimit of 80 turns 66 degrees
    // back from the Max end, covering 255 to 189. Zones come before the ticks so that the ticks
    // stay visible on top.
    if (m_range.Max - m_range.UpLimit > m_resolution)
        drawZone(canvas, rho, k, EndAngle, EndAngle - turn.offsetFromEnd(m_range.UpLimit), m_range.UpLColor);
    if (m_range.LowLimit - m_range.Min > m_resolution)
        drawZone(canvas, rho, k, StartAngle + turn.offset(m_range.LowLimit), StartAngle, m_range.LowLColor);

    canvas.setPenColor(m_axisFont->Color());
    canvas.setBrushColor(Color());
    // The box of the last label drawn; the first one, at the lower left,
    // only reads its left and top edges.
    TRect box = Rect(Width(), Height(), Width(), Height());
    for (int i = 0; i <= m_graduations; ++i) {
        // Worked out from i afresh, not by adding steps, so rounding errors do not build up
        // towards Max.
        const double a = i * Sweep / m_graduations + StartAngle;
        const double v = m_range.Min + span * i / m_graduations;
        const TPoint inner = PointAt(cx, cy, rho, a);
        const TPoint outer = PointAt(cx, cy, rho + k, a);
        canvas.MoveTo(inner.X, inner.Y);
        canvas.LineTo(outer.X, outer.Y);
        // No minors follow the last major tick, which already stands at Max.
        if (m_minorGraduations >= 2 && i < m_graduations) {
            for (int j = 1; j < m_minorGraduations; ++j) {
                const double b = a + j * Sweep / (m_graduations * m_minorGraduations);
                const TPoint from = PointAt(cx, cy, rho, b);
                const TPoint to = PointAt(cx, cy, rho + k / 2.0, b);
                canvas.MoveTo(from.X, from.Y);
                canvas.LineTo(to.X, to.Y);
            }
        }

        const QString text = ScaleLabelText(r, n, v);
        const int tw = canvas.TextWidth(text);
        const int th = canvas.TextHeight(text);
        const TDialLabelPlace place = PlaceDialLabel(LabelQuadrant(a), outer, tw, th, box);
        // The tick stays, only its label is dropped. box keeps the last label really drawn, so the
        // next one is tested against that.
        if (place.Overlaps)
            continue;
        canvas.TextOut(place.At.X, place.At.Y, text);
        box = Bounds(place.At.X, place.At.Y, tw, th);
    }
    // The fresh face carries no pointer, so the remembered tip falls back to the centre until
    // PaintInstrument sets the real one.
    m_pointerTip = {cx, cy};
}

void TIndicatorWatch::PaintFace()
{
    TBaseIndicator::Paint();
    DrawScale();
    TRect work = WorkRect();
    // After DrawScale, whose fill of the work rectangle would otherwise cover the frame.
    DrawBevel(Canvas(), work, BevelInner());
}

void TIndicatorWatch::Paint()
{
    if (!HasParent())
        return;
    // Covers the whole of PaintInstrument, so an override that moves the pointer through
    // WriteCurrent triggers no partial screen update; the flag is restored on leaving, even by an
    // exception.
    const QScopedValueRollback painting(m_painting, true);
    PaintInstrument();
    ShowDrawn();
}

void TIndicatorWatch::PaintInstrument()
{
    PaintFace();
    // Placed for Current without going through WriteCurrent: a repaint of
    // the dial changes nothing and reports nothing.
    m_pointerTip = PointAt(m_geometry.CenterX, m_geometry.CenterY, m_pointerLength, PointerAngle(Current(), m_range.Min, m_range.Max));
    DrawPointer(m_pointerTip, m_arrowColor, 1);
}
