#include "IndicatorBar.h"

#include "LinearScale.h"


#include <algorithm>
#include <cmath>

TIndicatorBar::TIndicatorBar(QWidget *parent)
    : TBaseIndicator(parent)
    , m_axisFont(std::make_unique<TFont>(*Font()))
{
    setMode(Indicator);
    setHeight(25);
    setWidth(200);
    // A new bar starts from these, whatever the resizes above computed.
    m_barRect = WorkRect().inflated(-1, -1);
    m_barEdge = 100;
    m_valuePerPixel = 0.005;
    m_discreteStep = 0.005;
    m_drawnValue = 0.0;
    // The properties dialog and the stream change the axis font in place;
    // the scale has to follow either way.
    connect(m_axisFont.get(), &TFont::Changed, this, [this] { axisFontChanged(); });
}

TIndicatorBar::~TIndicatorBar() = default;

// ---------------------------------------------------------------------------
// The value

void TIndicatorBar::WriteCurrent(double value)
{
    const TScaleMap map = BarMap();
    if (m_valueChange == vcDiscrete)
        value = map.snapped(value, m_discreteStep);

    const double previous = Current();
    storeCurrent(map.limited(value));

    // The threshold is what keeps a display tick cheap: a bar that would move
    // by one pixel or less costs nothing.
    if (std::abs(m_drawnValue - Current()) <= m_valuePerPixel && !IsLoading())
        return;
    m_drawnValue = value;
    MoveBarEdge(map.pixelOnTrack(value));

    if (Current() != previous)
        Change();
}

void TIndicatorBar::MoveBarEdge(int position)
{
    if (!HasParent())
        return;
    // The strip goes over the finished picture; rendering it first also puts
    // BarEdge where that picture has it.
    Image();
    const int edge = m_barEdge;
    const TRect strip = barStrip(std::min(edge, position), std::max(edge, position));
    // The bar grows from Min toward Max: rightward, or upward, where a larger
    // y is a shorter bar.
    const bool further = position > edge;
    const bool longer = BarMap().direction() == TScaleMap::TDirection::Forward ? further : !further;
    Canvas().setBrushColor(longer ? m_barColor : Color());
    Canvas().FillRect(strip);
    m_barEdge = position;
    UpdateRect(strip);
}

void TIndicatorBar::RedrawAtCurrent()
{
    const double kept = m_valuePerPixel;
    m_valuePerPixel = -1.0;
    WriteCurrent(Current());
    m_valuePerPixel = kept;
}

// ---------------------------------------------------------------------------
// Range and limits

void TIndicatorBar::setMax(double value)
{
    if (m_range.setMax(value, IsLoading()))
        rangeChanged();
}

// What follows a new Max or Min: the pixel scale, the scale image and its
// room, the discrete step and the bar itself.
void TIndicatorBar::rangeChanged()
{
    m_valuePerPixel = valuePerPixelNow();
    if (m_scaleShown) {
        const QSize before = m_scaleBitmap.size();
        RebuildScale();
        AdjustScaleRoom(before);
    }
    if (m_valueChange == vcDiscrete)
        RecomputeDiscreteStep();
    if (HasParent())
        RedrawAtCurrent();
    Invalidate();
}

void TIndicatorBar::setMin(double value)
{
    if (!m_range.setMin(value, IsLoading()))
        return;
    rangeChanged();
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
}

void TIndicatorBar::scaleChanged()
{
    if (m_scaleShown) {
        RebuildScale();
        Invalidate();
    }
}

void TIndicatorBar::setUpLimit(double value)
{
    if (m_range.setUpLimit(value))
        scaleChanged();
}

void TIndicatorBar::setLowLimit(double value)
{
    if (m_range.setLowLimit(value))
        scaleChanged();
}

void TIndicatorBar::setUpLColor(TColor color)
{
    if (m_range.setUpLColor(color))
        scaleChanged();
}

void TIndicatorBar::setLowLColor(TColor color)
{
    if (m_range.setLowLColor(color))
        scaleChanged();
}

double TIndicatorBar::valuePerPixelNow() const
{
    return BarMap().valuePerPixel();
}

// ---------------------------------------------------------------------------
// The bar itself

void TIndicatorBar::setBarColor(TColor color)
{
    if (color == m_barColor)
        return;
    const double kept = Current();
    // Cleared in the old colour, drawn again in the new one.
    if (HasParent())
        WriteCurrent(m_range.Min);
    m_barColor = color;
    if (HasParent())
        WriteCurrent(kept);
    else
        Invalidate();
}

void TIndicatorBar::setBarBevel(TBevelCut bevel)
{
    if (bevel == m_barBevel)
        return;
    m_barBevel = bevel;
    Invalidate();
}

void TIndicatorBar::WriteStyle(TIndicatorStyle style)
{
    if (style == m_style)
        return;
    const QString header = Header();
    setHeader(QString());
    m_style = style;
    if (IsLoading()) {
        // The stored size is already the turned one.
        if (m_scaleShown)
            RebuildScale();
    } else {
        const QSize oldImage = m_scaleBitmap.size();
        const QSize before = size();
        // One resize for the swap: it rebuilds the scale for the new length
        // before BarRect makes room for it.
        setBoundsRect(Bounds(x(), y(), height(), width()));
        if (size() == before)
            Resize();
        if (m_scaleShown) {
            RebuildScale();
            const QSize image = m_scaleBitmap.size();
            const auto keepScale = KeepScaleOnResize();
            if (image.width() != oldImage.height())
                setWidth(Width() + image.width() - oldImage.height());
            if (image.height() != oldImage.width())
                setHeight(Height() + image.height() - oldImage.width());
        }
    }
    setHeader(header);
    Invalidate();
}

// ---------------------------------------------------------------------------
// The scale

void TIndicatorBar::setAxisPosition(TAxisPosition position)
{
    m_axisPosition = position;
    const TRect across = BarRectFor(WorkRect(), m_style, position, shownScaleSize());
    if (m_style == isVertical) {
        m_barRect.Left = across.Left;
        m_barRect.Right = across.Right;
    } else {
        m_barRect.Top = across.Top;
        m_barRect.Bottom = across.Bottom;
    }
    if (HasParent() && m_scaleShown && !IsLoading())
        RebuildScale();
    Invalidate();
}

void TIndicatorBar::setGraduations(int graduations)
{
    if (graduations == m_graduations)
        return;
    const int old = m_graduations;
    if (old > 1 && graduations > 1) {
        m_graduations = graduations;
        const QSize before = m_scaleBitmap.size();
        RebuildScale();
        AdjustScaleRoom(before);
    } else if (graduations <= 1 && old > 1) {
        m_graduations = graduations;
        m_scaleShown = false;
        RemoveScaleRoom();
    } else if (graduations > 1 && old <= 1) {
        m_graduations = graduations;
        RebuildScale();
        m_scaleShown = true;
        AddScaleRoom();
    }
    if (m_valueChange == vcDiscrete)
        RecomputeDiscreteStep();
    Invalidate();
}

void TIndicatorBar::setMinorGraduations(int graduations)
{
    if (m_graduations > 0 && graduations != m_minorGraduations) {
        m_minorGraduations = graduations < 1 ? 0 : graduations;
        RebuildScale();
        Invalidate();
        if (m_valueChange == vcDiscrete)
            RecomputeDiscreteStep();
    } else if (graduations >= 1) {
        m_minorGraduations = graduations;
    }
}

void TIndicatorBar::setFontOut(TFontOut fontOut)
{
    if (fontOut == m_fontOut)
        return;
    m_fontOut = fontOut;
    if (m_scaleShown) {
        const QSize before = m_scaleBitmap.size();
        RebuildScale();
        AdjustScaleRoom(before);
    }
    Invalidate();
}

void TIndicatorBar::setAxisFont(const TFont &font)
{
    if (&font == m_axisFont.get())
        return;
    // The font's change handler rebuilds the scale.
    m_axisFont->Assign(font);
}

void TIndicatorBar::axisFontChanged()
{
    if (m_scaleShown) {
        const QSize before = m_scaleBitmap.size();
        RebuildScale();
        AdjustScaleRoom(before);
    }
    Invalidate();
}

void TIndicatorBar::RebuildScale()
{
    TLinearScaleSettings settings;
    settings.Length = BarLength();
    settings.Min = m_range.Min;
    settings.Max = m_range.Max;
    settings.ValuePerPixel = m_valuePerPixel;
    settings.Graduations = m_graduations;
    settings.MinorGraduations = m_minorGraduations;
    settings.FontOut = m_fontOut;
    settings.UpLimit = m_range.UpLimit;
    settings.LowLimit = m_range.LowLimit;
    settings.UpLColor = m_range.UpLColor;
    settings.LowLColor = m_range.LowLColor;
    settings.Background = Color();
    settings.Font = m_axisFont.get();
    m_scaleBitmap = BuildLinearScale(settings, m_style, m_axisPosition);
    m_scaleColor = Color();
}

QSize TIndicatorBar::shownScaleSize() const
{
    // An image left from a scale that was taken away holds no room.
    return m_scaleShown ? m_scaleBitmap.size() : QSize(0, 0);
}

void TIndicatorBar::FontChanged()
{
    const int graduations = m_graduations;
    setGraduations(0);
    TBaseIndicator::FontChanged();
    setGraduations(graduations);
}

// ---------------------------------------------------------------------------
// Snapping

void TIndicatorBar::setValueChange(TValueChange change)
{
    if (change == m_valueChange)
        return;
    if (change == vcDiscrete) {
        m_valueChange = change;
        const double span = m_range.Max - m_range.Min;
        // Without graduations the product with the minor ones would be 0 or
        // negative and the step infinite or turned round.
        if (m_graduations <= 0)
            m_discreteStep = m_valuePerPixel;
        else if (m_minorGraduations > 0)
            m_discreteStep = span / (double(m_graduations) * m_minorGraduations);
        else
            m_discreteStep = span / m_graduations;
    } else if (m_increment <= 0) {
        m_valueChange = change;
    }
}

void TIndicatorBar::RecomputeDiscreteStep()
{
    setValueChange(vcContinual);
    setValueChange(vcDiscrete);
}

// ---------------------------------------------------------------------------
// Geometry

int TIndicatorBar::BarLengthOf(const TRect &barRect, TIndicatorStyle style)
{
    return style == isVertical ? barRect.Bottom - barRect.Top : barRect.Right - barRect.Left;
}

TScaleMap TIndicatorBar::BarMapFor(const TRect &barRect, TIndicatorStyle style, double min, double max)
{
    if (style == isHorizontal)
        return TScaleMap(min, max, barRect.Left, barRect.Right);
    return TScaleMap(min, max, barRect.Bottom, barRect.Top, TScaleMap::TDirection::Backward);
}

int TIndicatorBar::PixelPosition(double value) const
{
    return PixelPositionIn(m_barRect, m_style, m_range.Min, m_range.Max, value);
}

int TIndicatorBar::PixelPositionIn(const TRect &barRect, TIndicatorStyle style, double min, double max,
                                   double value)
{
    return BarMapFor(barRect, style, min, max).pixelOnTrack(value);
}

TRect TIndicatorBar::barStrip(int from, int to) const
{
    if (m_style == isVertical)
        return Rect(m_barRect.Left, from, m_barRect.Right, to);
    return Rect(from, m_barRect.Top, to, m_barRect.Bottom);
}

TRect TIndicatorBar::BarRectFor(const TRect &workRect, TIndicatorStyle style, TAxisPosition position,
                                const QSize &scaleSize)
{
    TRect r = workRect.inflated(-1, -1);
    const bool topLeft = position == apTopLeft;
    // QSize() is -1 x -1: no scale is no thickness.
    const int across = std::max(0, style == isVertical ? scaleSize.width() : scaleSize.height());
    if (style == isVertical) {
        if (topLeft)
            r.Left = workRect.Left + across + 1;
        else
            r.Right = workRect.Right - across - 1;
    } else {
        if (topLeft)
            r.Top = workRect.Top + across + 1;
        else
            r.Bottom = workRect.Bottom - across - 1;
    }
    return r;
}

TPoint TIndicatorBar::ScalePos() const
{
    return ScalePosFor(m_barRect, WorkRect(), m_style, m_axisPosition);
}

TPoint TIndicatorBar::ScalePosFor(const TRect &barRect, const TRect &workRect, TIndicatorStyle style,
                                  TAxisPosition position)
{
    const bool topLeft = position == apTopLeft;
    if (style == isVertical)
        return topLeft ? TPoint{workRect.Left, barRect.Top} : TPoint{barRect.Right + 1, barRect.Top};
    return topLeft ? TPoint{barRect.Left, workRect.Top} : TPoint{barRect.Left, barRect.Bottom + 1};
}

void TIndicatorBar::Resize()
{
    TBaseIndicator::Resize();
    const TRect work = WorkRect();
    m_barRect = work.inflated(-1, -1);
    m_valuePerPixel = valuePerPixelNow();
    if (m_scaleShown) {
        if (m_rebuildOnResize)
            RebuildScale();
        m_barRect = BarRectFor(work, m_style, m_axisPosition, m_scaleBitmap.size());
    }
    RedrawAtCurrent();
}

// ---------------------------------------------------------------------------
// Size adjustments: the bar keeps its length and makes room for the scale.

void TIndicatorBar::AddScaleRoom()
{
    const QSize image = m_scaleBitmap.size();
    const auto keepScale = KeepScaleOnResize();
    if (m_style == isVertical)
        setWidth(Width() + image.width() + 1);
    else
        setHeight(Height() + image.height() + 1);
}

void TIndicatorBar::RemoveScaleRoom()
{
    const QSize image = m_scaleBitmap.size();
    const auto keepScale = KeepScaleOnResize();
    if (m_style == isVertical)
        setWidth(Width() - image.width() - 1);
    else
        setHeight(Height() - image.height() - 1);
}

void TIndicatorBar::AdjustScaleRoom(const QSize &oldImageSize)
{
    const QSize image = m_scaleBitmap.size();
    const auto keepScale = KeepScaleOnResize();
    if (image.width() != oldImageSize.width())
        setWidth(Width() + image.width() - oldImageSize.width());
    if (image.height() != oldImageSize.height())
        setHeight(Height() + image.height() - oldImageSize.height());
}

// ---------------------------------------------------------------------------
// Reading back, painting

void TIndicatorBar::Loaded()
{
    TBaseIndicator::Loaded();
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
    // Graduations made room for the scale in a size that had it already.
    if (m_scaleShown)
        RemoveScaleRoom();
    Resize();
}

void TIndicatorBar::Paint()
{
    TBaseIndicator::Paint();
    // A full picture shows the bar at Current, wherever the strips drawn in
    // place had left it (a change below one pixel's worth, or values written
    // while there was no parent to draw on); the strips that follow start
    // from this edge. Everything else the picture needs is laid out already.
    m_barEdge = PixelPosition(Current());
    paintBar(Canvas());
}

void TIndicatorBar::paintBar(TCanvas &canvas)
{
    // The frame ring lies just outside BarRect; without a bevel the base's
    // background shows there.
    TRect frame = m_barRect.inflated(1, 1);
    DrawBevel(canvas, frame, m_barBevel);
    frame = m_barRect;

    if (m_scaleShown) {
        // Like the header, a scale rendered on another background is
        // rendered again (same size) before it is shown.
        if (m_scaleColor != Color())
            RebuildScale();
        const TPoint at = ScalePos();
        canvas.Draw(at.X, at.Y, m_scaleBitmap);
    }

    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.setBrushColor(Color());
    canvas.FillRect(frame);
    // Filled from Min's end of the bar to the edge.
    const int origin = int(BarMap().origin());
    canvas.setBrushColor(m_barColor);
    canvas.FillRect(barStrip(std::min(origin, m_barEdge), std::max(origin, m_barEdge)));
    canvas.setBrushColor(Color());
}
