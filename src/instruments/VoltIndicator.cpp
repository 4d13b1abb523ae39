#include "VoltIndicator.h"

#include "ScaleRules.h"
#include "toolkit/Numbers.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr long double PiL = std::numbers::pi_v<long double>;

// The doubles nearest to the multiples of pi the layouts start and end at.
constexpr double piTimes(long double numerator, long double denominator)
{
    return double(numerator * PiL / denominator);
}

// How far a limit zone turns for the whole range: the watch's three
// quarters and a bit, a half circle for the others.
double zoneSweep(TVoltIndicator::TVoltType type)
{
    return type == TVoltIndicator::vtWatchMetr ? piTimes(11, 6) : piTimes(1, 1);
}

bool horizontalFamily(TVoltIndicator::TVoltType type)
{
    return type == TVoltIndicator::vtTopMetr || type == TVoltIndicator::vtBottomMetr;
}

bool verticalFamily(TVoltIndicator::TVoltType type)
{
    return type == TVoltIndicator::vtLeftMetr || type == TVoltIndicator::vtRightMetr;
}

int fontSize(const TFont &font)
{
    return font.Size();
}

} // namespace

TVoltIndicator::TVoltIndicator(QWidget *parent)
    : TBaseIndicator(parent)
    , m_axisFont(std::make_unique<TFont>(*Font()))
    , m_startAngle(StartAngleOf(vtTopMetr))
    , m_endAngle(EndAngleOf(vtTopMetr))
{
    setWidth(130);
    setHeight(70);
    storeCurrent(0.5);
    setMode(Indicator);
    // Whatever the resizes above computed, a new meter starts from this.
    m_resolution = 0.001;
    layOut();
    // The properties dialog and the stream change the axis font in place.
    connect(m_axisFont.get(), &TFont::Changed, this, [this] {
        layOut();
        Invalidate();
    });
}

TVoltIndicator::~TVoltIndicator() = default;

// ---------------------------------------------------------------------------
// Angles and geometry

double TVoltIndicator::StartAngleOf(TVoltType type)
{
    switch (type) {
    case vtTopMetr: return 0.0;
    case vtLeftMetr: return -piTimes(1, 2);
    case vtRightMetr: return piTimes(1, 2);
    case vtBottomMetr: return -piTimes(1, 1);
    case vtWatchMetr: return -piTimes(5, 12);
    }
    return 0.0;
}

double TVoltIndicator::EndAngleOf(TVoltType type)
{
    switch (type) {
    case vtTopMetr: return piTimes(1, 1);
    case vtLeftMetr: return piTimes(1, 2);
    case vtRightMetr: return piTimes(3, 2);
    case vtBottomMetr: return 0.0;
    case vtWatchMetr: return piTimes(17, 12);
    }
    return piTimes(1, 1);
}

TPoint TVoltIndicator::PointAt(int cx, int cy, double radius, double angle)
{
    return {cx - Round(radius * std::cos(angle)), cy - Round(radius * std::sin(angle))};
}

QVector<TPoint> TVoltIndicator::PointerTriangle(int cx, int cy, TPoint tip, int pointerLength)
{
    // Across the needle by two pixels on each side at the centre; a needle
    // of no length gives NaN, which Round takes as 0.
    const int p = Round(2.0 * (cx - tip.X) / pointerLength);
    const int q = Round(2.0 * (cy - tip.Y) / pointerLength);
    return {TPoint{cx - q, cy + p}, tip, TPoint{cx + q, cy - p}};
}

int TVoltIndicator::LabelQuadrant(TVoltType type, double angle)
{
    // Compared in extended precision: the stored ends (the doubles nearest
    // pi, 3 pi / 2 and -pi) fall on the closed side of each boundary.
    const long double a = angle;
    const long double halfPi = PiL / 2;
    int q = 1;
    if (-halfPi <= a && a <= 0)
        q = 4;
    else if (0 < a && a < halfPi - 0.001L)
        q = 1;
    else if (halfPi - 0.001L <= a && a <= PiL)
        q = 2;
    else if (PiL < a || (-PiL <= a && a < -halfPi))
        q = 3;
    else if (a < -PiL)
        q = 4;
    if (type == vtTopMetr && q == 4)
        q = 1;
    else if (type == vtLeftMetr && q == 2)
        q = 1;
    else if (type == vtBottomMetr && q == 2)
        q = 3;
    return q;
}

TVoltIndicator::TGeometry TVoltIndicator::GeometryFor(TVoltType type, const TRect &work,
                                                      const TMeasures &m)
{
    const int L = work.Left;
    const int T = work.Top;
    const int R = work.Right;
    const int B = work.Bottom;
    const int W = R - L;
    const int H = B - T;
    const int S = m.AxisSize;
    const int F = m.FontSize;
    TGeometry g;
    int across = 0;
    int along = 0;
    switch (type) {
    case vtTopMetr:
    case vtBottomMetr:
        across = Round((W - m.MinWidth - m.MaxWidth - 4 * S) / 2.0);
        along = H - 2 * S - 10;
        g.Radius = std::min(along, across);
        g.CenterX = L + Round(W / 2.0);
        g.CenterY = type == vtTopMetr ? Round((2 * S + B + T + g.Radius) / 2.0)
                                      : Round((T + B - g.Radius - 2 * S) / 2.0);
        break;
    case vtLeftMetr:
    case vtRightMetr:
        across = W - F - m.ThirdWidth;
        along = Round((H - 2 * m.ZeroHeight - 2 * S) / 2.0);
        g.Radius = std::min(along, across);
        g.CenterX = type == vtLeftMetr ? Round((m.MaxWidth + R + L + g.Radius + S) / 2.0)
                                       : Round((R + L - m.MaxWidth - g.Radius - S) / 2.0);
        g.CenterY = T + Round(H / 2.0);
        break;
    case vtWatchMetr:
        across = Round((W - 2 * S - 2 * m.HalfWidth) / 2.0);
        along = Round((H - 4 * F) / 2.0) - 4;
        g.Radius = std::min(along, across);
        g.CenterX = L + Round(W / 2.0);
        g.CenterY = T + Round(H / 2.0);
        break;
    }
    g.PointerLength = g.Radius - 2;
    return g;
}

TVoltIndicator::TMeasures TVoltIndicator::measures(const TCanvas &canvas) const
{
    const int r = ScaleResolution(m_resolution);
    const int n = ScaleExponent(m_range.Max - m_range.Min);
    TMeasures m;
    m.AxisSize = fontSize(*m_axisFont);
    m.FontSize = fontSize(*Font());
    m.MinWidth = canvas.TextWidth(ScaleLabelText(r, n, m_range.Min));
    m.MaxWidth = canvas.TextWidth(ScaleLabelText(r, n, m_range.Max));
    m.ThirdWidth = canvas.TextWidth(ScaleLabelText(r, n, m_range.Max / 3));
    m.HalfWidth = canvas.TextWidth(ScaleLabelText(r, n, m_range.Max / 2));
    m.ZeroHeight = canvas.TextHeight(QStringLiteral("0"));
    return m;
}

TVoltIndicator::TGeometry TVoltIndicator::Geometry() const
{
    TCanvas canvas;
    canvas.setFont(*m_axisFont);
    return GeometryFor(m_metrType, WorkRect(), measures(canvas));
}

void TVoltIndicator::layOut()
{
    m_geometry = Geometry();
}

// ---------------------------------------------------------------------------
// The value

void TVoltIndicator::WriteCurrent(double value)
{
    if (IsLoading()) {
        // Current comes before the range in the stream: it is limited to
        // the range read with it once everything is in (Loaded).
        storeCurrent(value);
        return;
    }
    if (std::abs(value - Current()) <= m_resolution && Current() != m_range.Min)
        return;
    // The needle goes over the finished face.
    if (HasParent())
        Image();
    drawPointer(m_pointerTip, Color());
    storeCurrent(AngleMap().limited(value));
    m_pointerTip = PointAt(m_geometry.CenterX, m_geometry.CenterY, m_geometry.PointerLength,
                           AngleOf(value));
    drawPointer(m_pointerTip, m_arrowColor);
}

void TVoltIndicator::forcePointer()
{
    const double kept = m_resolution;
    m_resolution = -1.0;
    WriteCurrent(Current());
    m_resolution = kept;
}

void TVoltIndicator::drawPointer(TPoint tip, TColor color)
{
    if (!HasParent())
        return;
    const QVector<TPoint> triangle =
        PointerTriangle(m_geometry.CenterX, m_geometry.CenterY, tip, m_geometry.PointerLength);
    TCanvas &canvas = Canvas();
    canvas.setPenColor(color);
    canvas.setBrushColor(color);
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.Polygon(triangle);
    canvas.setBrushColor(Color());
    int left = triangle[0].X;
    int top = triangle[0].Y;
    int right = left;
    int bottom = top;
    for (const TPoint &corner : triangle) {
        left = std::min(left, corner.X);
        top = std::min(top, corner.Y);
        right = std::max(right, corner.X);
        bottom = std::max(bottom, corner.Y);
    }
    UpdateRect(Rect(left, top, right + 1, bottom + 1));
}

// ---------------------------------------------------------------------------
// Range and limits

void TVoltIndicator::setMax(double value)
{
    if (m_range.setMax(value, IsLoading()))
        rangeChanged();
}

void TVoltIndicator::setMin(double value)
{
    if (!m_range.setMin(value, IsLoading()))
        return;
    rangeChanged();
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
}

void TVoltIndicator::rangeChanged()
{
    m_resolution = resolutionNow();
    layOut();
    paintNow();
}

double TVoltIndicator::resolutionNow() const
{
    // The watch turns through more than a half circle: the arc's own sweep
    // keeps "one pixel of arc" true for every layout and every way here.
    const TRect work = WorkRect();
    const int m = std::min(Round(work.width() / 2.0), work.height());
    return (m_range.Max - m_range.Min) / ((m_endAngle - m_startAngle) * m);
}

void TVoltIndicator::setUpLimit(double value)
{
    if (m_range.setUpLimit(value))
        paintNow();
}

void TVoltIndicator::setLowLimit(double value)
{
    if (m_range.setLowLimit(value))
        paintNow();
}

void TVoltIndicator::setUpLColor(TColor color)
{
    if (m_range.setUpLColor(color))
        paintNow();
}

void TVoltIndicator::setLowLColor(TColor color)
{
    if (m_range.setLowLColor(color))
        paintNow();
}

// ---------------------------------------------------------------------------
// The scale

void TVoltIndicator::setGraduations(int graduations)
{
    if (graduations > 0 && graduations == m_graduations)
        return;
    m_graduations = graduations > 0 ? graduations : 1;
    paintNow();
}

void TVoltIndicator::setMinorGraduations(int graduations)
{
    if (graduations > 0 && graduations == m_minorGraduations)
        return;
    m_minorGraduations = graduations > 0 ? graduations : 0;
    paintNow();
}

void TVoltIndicator::setFontOut(TFontOut fontOut)
{
    if (fontOut == m_fontOut)
        return;
    m_fontOut = fontOut;
    paintNow();
}

void TVoltIndicator::setAxisFont(const TFont &font)
{
    if (&font == m_axisFont.get())
        return;
    // The font's change handler invalidates the meter.
    m_axisFont->Assign(font);
}

// ---------------------------------------------------------------------------
// Needle and layout

void TVoltIndicator::setArrowColor(TColor color)
{
    if (color == m_arrowColor)
        return;
    m_arrowColor = color;
    // The needle is drawn again where it is, in the new colour; going by
    // the threshold would leave it in the old one when Current lies within
    // Resolution of Min.
    forcePointer();
}

void TVoltIndicator::setMetrType(TVoltType type)
{
    if (type == m_metrType)
        return;
    const TVoltType old = m_metrType;
    m_metrType = type;
    // Read from a file, the stored size of a half-circle meter is already
    // the one of its type; a watch meter is squared once it is all in
    // (Loaded), when its header strip is where it will stay.
    if (!IsLoading())
        reshape(old, type);
    m_startAngle = StartAngleOf(type);
    m_endAngle = EndAngleOf(type);
    m_resolution = resolutionNow();
    layOut();
    Invalidate();
}

void TVoltIndicator::reshape(TVoltType from, TVoltType to)
{
    // The face takes the new shape; the header strip is laid out on it anew.
    const QString header = Header();
    setHeader(QString());
    const bool swap = (horizontalFamily(to) && verticalFamily(from)) || (verticalFamily(to) && horizontalFamily(from));
    if (swap)
        setBoundsRect(Bounds(x(), y(), height(), width()));
    else if (to == vtWatchMetr && horizontalFamily(from))
        setHeight(Width());
    else if (to == vtWatchMetr)
        setWidth(Height());
    setHeader(header);
}

// ---------------------------------------------------------------------------
// Painting

void TVoltIndicator::paintNow()
{
    // Without a parent a paint draws nothing, and the image would pass for
    // finished: it is made when the meter has somewhere to be shown.
    if (HasParent())
        Repaint();
    else
        Invalidate();
}

void TVoltIndicator::Paint()
{
    if (!HasParent())
        return;
    TBaseIndicator::Paint();
    TCanvas &canvas = Canvas();
    drawScale(canvas);
    forcePointer();
    TRect work = WorkRect();
    DrawBevel(canvas, work, BevelInner());
}

void TVoltIndicator::drawScale(TCanvas &canvas)
{
    canvas.setFont(*m_axisFont);
    const int r = ScaleResolution(m_resolution);
    const int n = ScaleExponent(m_range.Max - m_range.Min);

    canvas.setBrushColor(Color());
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.FillRect(WorkRect());
    if (n != 0)
        drawExponent(canvas, n);

    canvas.setPenColor(m_axisFont->Color());

    // How far each zone turns from its end of the scale.
    const TScaleMap turn(m_range.Min, m_range.Max, 0, zoneSweep(m_metrType));
    if (m_range.Max - m_range.UpLimit > m_resolution)
        drawZone(canvas, m_endAngle, m_endAngle - turn.offsetFromEnd(m_range.UpLimit), m_range.UpLColor);
    if (m_range.LowLimit - m_range.Min > m_resolution)
        drawZone(canvas, m_startAngle + turn.offset(m_range.LowLimit), m_startAngle, m_range.LowLColor);
    drawTicksAndLabels(canvas, r, n);

    // Counter-clockwise from Max's end to Min's: exactly the scale.
    const int cx = m_geometry.CenterX;
    const int cy = m_geometry.CenterY;
    const int rho = m_geometry.Radius;
    const TPoint from = PointAt(cx, cy, rho, m_endAngle);
    const TPoint to = PointAt(cx, cy, rho, m_startAngle);
    canvas.Arc(cx - rho, cy - rho, cx + rho, cy + rho, from.X, from.Y, to.X, to.Y);
    m_pointerTip = {cx, cy};
}

void TVoltIndicator::drawExponent(TCanvas &canvas, int n)
{
    // "10" with the exponent raised after it, in the axis font itself.
    const QString ten = QStringLiteral("10");
    const QString power = QString::number(n);
    const TRect work = WorkRect();
    const int h = canvas.TextHeight(ten);
    const int tenWidth = canvas.TextWidth(ten);
    if (m_metrType == vtRightMetr || m_metrType == vtBottomMetr) {
        const int powerWidth = canvas.TextWidth(power);
        canvas.TextOut(work.Right - powerWidth - tenWidth - 3, work.Bottom - 1 - h, ten);
        canvas.TextOut(work.Right - powerWidth - 3, work.Bottom - 1 - Round(1.5 * h), power);
    } else {
        canvas.TextOut(work.Left, work.Top + Round(h / 2.0), ten);
        canvas.TextOut(work.Left + tenWidth, work.Top, power);
    }
}

void TVoltIndicator::drawZone(TCanvas &canvas, double from, double to, TColor color)
{
    const int cx = m_geometry.CenterX;
    const int cy = m_geometry.CenterY;
    const int rho = m_geometry.Radius;
    const int length = m_geometry.PointerLength;
    const TColor pen = canvas.PenColor();
    const int width = canvas.PenWidth();
    canvas.setPenColor(color);
    canvas.setPenWidth(2);
    const TPoint start = PointAt(cx, cy, length, from);
    const TPoint stop = PointAt(cx, cy, length, to);
    const int rings = Round(fontSize(*m_axisFont) / 2.0);
    for (int j = 0; j <= rings; ++j)
        canvas.Arc(cx - rho - j, cy - rho - j, cx + rho + j, cy + rho + j, start.X, start.Y, stop.X,
                   stop.Y);
    canvas.setPenColor(pen);
    canvas.setPenWidth(width);
}

void TVoltIndicator::drawTicksAndLabels(TCanvas &canvas, int r, int n)
{
    const int G = m_graduations;
    const int minor = m_minorGraduations;
    if (G < 0)
        return;
    const int cx = m_geometry.CenterX;
    const int cy = m_geometry.CenterY;
    const double rho = m_geometry.Radius;
    const double k = fontSize(*m_axisFont);
    const long double sweep = (long double)m_endAngle - m_startAngle;
    const double span = m_range.Max - m_range.Min;
    // The box of the last label drawn, for the overlap test of foWide.
    TRect box = Rect(cx, cy, cx, cy);

    // Four ticks a pixel along the ticks' outer ends are already a solid
    // band: a file asking for more divisions gets them drawn that densely,
    // so that the face costs its pixels, not the count.
    const double band = 4 * (rho + k) * std::abs(double(sweep)) + 1;
    const qint64 majorStep = std::max<qint64>(1, qint64(std::ceil(G / band)));
    const qint64 minorStep =
        std::max<qint64>(1, qint64(std::ceil(double(G) * minor / band)));

    for (qint64 i = 0; i <= G; i = i < G ? std::min<qint64>(i + majorStep, G) : qint64(G) + 1) {
        const double a = double(m_startAngle + sweep * i / G);
        const double v = m_range.Min + span * i / G;
        const TPoint inner = PointAt(cx, cy, rho, a);
        const TPoint outer = PointAt(cx, cy, rho + k, a);
        canvas.MoveTo(inner.X, inner.Y);
        canvas.LineTo(outer.X, outer.Y);

        if (i < G && majorStep == 1) {
            for (qint64 j = 0; j < minor; j += minorStep) {
                const double b = double(a + sweep * j / ((long double)G * minor));
                const TPoint from = PointAt(cx, cy, rho, b);
                const TPoint to = PointAt(cx, cy, rho + k / 2, b);
                canvas.MoveTo(from.X, from.Y);
                canvas.LineTo(to.X, to.Y);
            }
        }

        const QString text = ScaleLabelText(r, n, v);
        const int tw = canvas.TextWidth(text);
        const int th = canvas.TextHeight(text);
        const int xo = outer.X;
        const int yo = outer.Y;
        if (m_fontOut == foEconom) {
            // Along the arc: the baseline turned with the tick's tangent.
            const int escapement = Round(900 - 1800 * a / std::numbers::pi);
            const int x = xo - Round(th * std::cos(a)) - Round(tw * std::sin(a) / 2);
            const int y = yo - Round(th * std::sin(a)) + Round(tw * std::cos(a) / 2);
            canvas.TextOutTurned(x, y, text, escapement);
            continue;
        }
        const TDialLabelPlace place = PlaceDialLabel(LabelQuadrant(m_metrType, a), {xo, yo}, tw, th, box);
        if (place.Overlaps)
            continue;
        canvas.TextOut(place.At.X, place.At.Y, text);
        box = Bounds(place.At.X, place.At.Y, tw, th);
    }
}

// ---------------------------------------------------------------------------
// Size, fonts, reading back

void TVoltIndicator::Resize()
{
    TBaseIndicator::Resize();
    m_resolution = resolutionNow();
    layOut();
}

void TVoltIndicator::FontChanged()
{
    TBaseIndicator::FontChanged();
    Canvas().setFont(*Font());
    layOut();
    paintNow();
}

void TVoltIndicator::Loaded()
{
    TBaseIndicator::Loaded();
    // The stream's type took the place of the top meter of construction.
    if (m_metrType == vtWatchMetr)
        reshape(vtTopMetr, vtWatchMetr);
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
    storeCurrent(AngleMap().limited(Current()));
    Resize();
}

void TVoltIndicator::changeEvent(QEvent *event)
{
    TBaseIndicator::changeEvent(event);
    // What was painted without a parent is empty.
    if (event->type() == QEvent::ParentChange)
        Invalidate();
}
