#include "IndicatorTrackBar.h"

#include "Glyphs.h"
#include "TimerSpeedButton.h"

#include <QMouseEvent>
#include <QScopeGuard>

#include <algorithm>

TIndicatorTrackBar::TIndicatorTrackBar(QWidget *parent)
    : TIndicatorBar(parent)
{
    setMode(Control);
    // The filled part of the track takes the instrument's colour, so only
    // the thumb marks the value on a room of that colour.
    setBarColor(Color());
    // The bar's constructor sized the bar before this class existed: the
    // track has to leave the thumb its room now.
    Resize();
}

TIndicatorTrackBar::~TIndicatorTrackBar() = default;

// ---------------------------------------------------------------------------
// Geometry

int TIndicatorTrackBar::ButtonSizeFor(int fontSize)
{
    return std::max(fontSize, MinButtonSize);
}

TRect TIndicatorTrackBar::TrackRectFor(const TRect &barRect, TIndicatorStyle style, int buttonSize)
{
    const int cut = buttonSize + TrackMargin;
    TRect track = barRect;
    if (style == isVertical) {
        track.Top += cut;
        track.Bottom -= cut;
    } else {
        track.Left += cut;
        track.Right -= cut;
    }
    return track;
}

TRect TIndicatorTrackBar::ThumbRectFor(const TRect &trackRect, TIndicatorStyle style, int edge)
{
    TRect thumb = trackRect;
    if (style == isVertical) {
        thumb.Top = edge - ThumbHalf;
        thumb.Bottom = edge + ThumbHalf;
    } else {
        thumb.Left = edge - ThumbHalf;
        thumb.Right = edge + ThumbHalf;
    }
    return thumb;
}

std::pair<TRect, TRect> TIndicatorTrackBar::ButtonRectsFor(const TRect &trackRect,
                                                           TIndicatorStyle style, int buttonSize)
{
    if (style == isVertical) {
        const int w = trackRect.width();
        return {Bounds(trackRect.Left, trackRect.Top - buttonSize - ButtonGap, w, buttonSize),
                Bounds(trackRect.Left, trackRect.Bottom + ButtonGap, w, buttonSize)};
    }
    const int h = trackRect.height();
    return {Bounds(trackRect.Right + ButtonGap, trackRect.Top, buttonSize, h),
            Bounds(trackRect.Left - buttonSize - ButtonGap, trackRect.Top, buttonSize, h)};
}

QSize TIndicatorTrackBar::SizeWithButtons(const QSize &size, const TRect &trackRect,
                                          TIndicatorStyle style, int buttonSize)
{
    QSize result = size;
    if (style == isVertical) {
        result.rheight() += 2 * buttonSize;
        if (trackRect.width() < buttonSize)
            result.rwidth() += buttonSize - trackRect.width();
    } else {
        result.rwidth() += 2 * buttonSize;
        if (trackRect.height() < buttonSize)
            result.rheight() += buttonSize - trackRect.height();
    }
    return result;
}

std::optional<double> TIndicatorTrackBar::DragValue(const TRect &trackRect, TIndicatorStyle style,
                                                    double min, double max, double valuePerPixel,
                                                    const QPoint &pos)
{
    // Both ends of the track belong to it: the last pixel gives Max (or Min).
    const TScaleMap track = BarMapFor(trackRect, style, min, max);
    const int along = style == isHorizontal ? pos.x() : pos.y();
    if (!track.contains(along))
        return std::nullopt;
    return track.valueAt(along, valuePerPixel);
}

// ---------------------------------------------------------------------------
// Value and steps

void TIndicatorTrackBar::WriteCurrent(double value)
{
    if (value == Current())
        return;
    // Current comes before Max and Min in a file: read without a parent it
    // keeps what was stored, and is limited the first time it is written
    // on a room.
    if (!HasParent()) {
        storeCurrent(value);
        return;
    }
    TIndicatorBar::WriteCurrent(value);
}

void TIndicatorTrackBar::StepUp()
{
    WriteCurrent(Current() + Increment());
    Change();
}

void TIndicatorTrackBar::StepDown()
{
    WriteCurrent(Current() - Increment());
    Change();
}

void TIndicatorTrackBar::setIncrement(double increment)
{
    if (increment < 0 || increment == Increment())
        return;
    if (increment == 0) {
        storeIncrement(0);
        destroyButtons();
        giveBackButtonRoom();
        setValueChange(vcContinual);
        Invalidate();
        return;
    }
    const bool hadButtons = Increment() > 0;
    if (hadButtons)
        storeIncrement(increment);
    setValueChange(vcDiscrete);
    setDiscreteStep(increment);
    if (hadButtons)
        return;
    makeButtonRoom();
    createButtons();
    storeIncrement(increment);
}

// ---------------------------------------------------------------------------
// Buttons

void TIndicatorTrackBar::makeButtonRoom()
{
    m_buttonSize = ButtonSizeFor(Font()->Size());
    QSize wanted = SizeWithButtons(size(), BarRect(), Style(), m_buttonSize);
    // Read from a file the size holds the thickness the buttons needed
    // already, and BarRect may still be that of the style before the stored
    // one: only the length is added (and taken away again by Loaded).
    if (IsLoading())
        wanted = SizeWithButtons(size(), Rect(0, 0, m_buttonSize, m_buttonSize), Style(), m_buttonSize);
    setBoundsRect(Bounds(Left(), Top(), wanted.width(), wanted.height()));
}

void TIndicatorTrackBar::giveBackButtonRoom()
{
    const int room = 2 * m_buttonSize;
    m_buttonSize = 0;
    if (Style() == isVertical)
        setHeight(Height() - room);
    else
        setWidth(Width() - room);
    // Without buttons a size that did not change still needs the longer track.
    if (room == 0)
        Resize();
}

void TIndicatorTrackBar::createButtons()
{
    const bool vertical = Style() == isVertical;
    const auto make = [this](const QString &glyph, void (TIndicatorTrackBar::*step)()) {
        auto *button = new TTimerSpeedButton(this);
        button->setAutoRepeat(true);
        button->setFocusRect(false);
        button->setEnabled(true);
        button->setGlyph(LoadGlyph(glyph));
        connect(button, &TTimerSpeedButton::Click, this, [this, step] {
            ++m_stepping;
            const auto done = qScopeGuard([this] { --m_stepping; });
            (this->*step)();
        });
        button->show();
        return button;
    };
    m_stepUp = make(vertical ? QStringLiteral("SpinUp") : QStringLiteral("SpinRight"),
                    &TIndicatorTrackBar::StepUp);
    m_stepDown = make(vertical ? QStringLiteral("SpinDown") : QStringLiteral("SpinLeft"),
                      &TIndicatorTrackBar::StepDown);
    placeButtons();
}

void TIndicatorTrackBar::destroyButtons()
{
    for (TTimerSpeedButton *button : {m_stepUp, m_stepDown}) {
        if (!button)
            continue;
        // A click of this very button may have got us here (a handler of
        // Change that sets Increment or Style): then it goes when the event
        // it is in has finished.
        if (m_stepping > 0) {
            button->hide();
            button->disconnect(this);
            button->deleteLater();
        } else {
            delete button;
        }
    }
    m_stepUp = nullptr;
    m_stepDown = nullptr;
}

void TIndicatorTrackBar::placeButtons()
{
    if (!m_stepUp || !m_stepDown)
        return;
    const auto [up, down] = ButtonRectsFor(BarRect(), Style(), m_buttonSize);
    m_stepUp->setGeometry(up.toQRect());
    m_stepDown->setGeometry(down.toQRect());
    Invalidate();
}

QObjectList TIndicatorTrackBar::StreamChildren() const
{
    if (Increment() <= 0 || !m_stepUp || !m_stepDown)
        return {};
    return {m_stepUp, m_stepDown};
}

// ---------------------------------------------------------------------------
// Style, axis position and loading

void TIndicatorTrackBar::WriteStyle(TIndicatorStyle style)
{
    // The buttons and their room go with the old orientation and come back
    // with the new one.
    const double increment = Increment();
    setIncrement(0);
    TIndicatorBar::WriteStyle(style);
    setIncrement(increment);
}

void TIndicatorTrackBar::setAxisPosition(TAxisPosition position)
{
    TIndicatorBar::setAxisPosition(position);
    placeButtons();
}

void TIndicatorTrackBar::Loaded()
{
    TIndicatorBar::Loaded();
    // The stored size holds the buttons' room already, and setting Increment
    // while reading made it once more; new buttons replace whatever the
    // file said of them.
    const double increment = Increment();
    setIncrement(0);
    setIncrement(increment);
    if (Increment() > 0) {
        if (Style() == isVertical)
            setHeight(Height() - 2 * m_buttonSize);
        else
            setWidth(Width() - 2 * m_buttonSize);
    }
    Resize();
}

// ---------------------------------------------------------------------------
// Resizing and drawing

void TIndicatorTrackBar::Resize()
{
    {
        // The scale is built below, for the track rather than the bar.
        const auto keepScale = KeepScaleOnResize();
        TIndicatorBar::Resize();
    }

    setBarRect(TrackRectFor(BarRect(), Style(), m_buttonSize));
    // A track squeezed to nothing still divides by one pixel.
    const TScaleMap track = BarMap();
    setValuePerPixel(track.length() >= 1 ? track.valuePerPixel() : Max() - Min());
    if (ScaleShown())
        RebuildScale();
    if (Increment() > 0)
        placeButtons();
    // The bar's handling may have drawn into the picture before the track
    // was shortened.
    Invalidate();
}

void TIndicatorTrackBar::drawThumb(TCanvas &canvas)
{
    TRect frame = ThumbRect();
    DrawBevel(canvas, frame, bvRaised, 3);
    canvas.setBrushColor(Color());
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.FillRect(frame);
}

void TIndicatorTrackBar::Paint()
{
    TIndicatorBar::Paint();
    drawThumb(Canvas());
}

void TIndicatorTrackBar::restoreFrameEnds(TCanvas &canvas, const TRect &thumb, TRect &dirty)
{
    const TRect bar = BarRect();
    const bool vertical = Style() == isVertical;
    const bool lowered = BarBevel() == bvLowered;
    const TColor before = lowered ? clBtnShadow : clBtnHighlight;
    const TColor after = lowered ? clBtnHighlight : clBtnShadow;
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.setPenWidth(1);

    // The thumb sticks out at the start of the track (top, or left).
    const int thumbStart = vertical ? thumb.Top : thumb.Left;
    const int trackStart = vertical ? bar.Top : bar.Left;
    if (thumbStart < trackStart) {
        TRect outside = thumb;
        (vertical ? outside.Bottom : outside.Right) = trackStart;
        canvas.setBrushColor(Color());
        canvas.FillRect(outside);
        dirty = united(dirty, outside);
        if (BarBevel() != bvNone) {
            canvas.setPenColor(before);
            if (vertical) {
                canvas.MoveTo(bar.Left, bar.Top - 1);
                canvas.LineTo(bar.Right, bar.Top - 1);
            } else {
                canvas.MoveTo(bar.Left - 1, bar.Top);
                canvas.LineTo(bar.Left - 1, bar.Bottom);
            }
        }
    }
    // And at its end (bottom, or right).
    const int thumbEnd = vertical ? thumb.Bottom : thumb.Right;
    const int trackEnd = vertical ? bar.Bottom : bar.Right;
    if (thumbEnd > trackEnd) {
        TRect outside = thumb;
        (vertical ? outside.Top : outside.Left) = trackEnd;
        canvas.setBrushColor(Color());
        canvas.FillRect(outside);
        dirty = united(dirty, outside);
        if (BarBevel() != bvNone) {
            canvas.setPenColor(after);
            if (vertical) {
                canvas.MoveTo(bar.Left, bar.Bottom);
                canvas.LineTo(bar.Right, bar.Bottom);
            } else {
                canvas.MoveTo(bar.Right, bar.Top);
                canvas.LineTo(bar.Right, bar.Bottom);
            }
        }
    }
}

void TIndicatorTrackBar::MoveBarEdge(int position)
{
    if (!HasParent()) {
        TIndicatorBar::MoveBarEdge(position);
        return;
    }
    // Drawing goes over the finished picture.
    Image();
    TCanvas &canvas = Canvas();
    const TRect oldThumb = ThumbRect();
    TRect dirty = oldThumb.inflated(1, 1);
    restoreFrameEnds(canvas, oldThumb, dirty);

    // The bar repaints from the edge to the new position; starting 5 pixels
    // further back makes that strip cover the old thumb, within the track.
    const TScaleMap track = BarMap();
    const int edge = BarEdge();
    if (edge < position)
        setBarEdge(std::max(edge - ThumbHalf, int(track.first())));
    else
        setBarEdge(std::min(edge + ThumbHalf, int(track.last())));
    TIndicatorBar::MoveBarEdge(position);

    const TRect thumb = ThumbRect();
    canvas.setBrushColor(Color());
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.FillRect(thumb);
    drawThumb(canvas);
    UpdateRect(united(dirty, thumb.inflated(1, 1)));
}

// ---------------------------------------------------------------------------
// Mouse

void TIndicatorTrackBar::mousePressEvent(QMouseEvent *event)
{
    TIndicatorBar::mousePressEvent(event);
    m_drag.Press(*event);
}

void TIndicatorTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    TIndicatorBar::mouseMoveEvent(event);
    if (const std::optional<QPoint> to = m_drag.MoveTo(*event))
        drag(*to);
}

void TIndicatorTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    TIndicatorBar::mouseReleaseEvent(event);
    m_drag.Release(*event);
}

void TIndicatorTrackBar::drag(const QPoint &pos)
{
    const TRect track = BarRect();
    const std::optional<double> value =
        DragValue(track, Style(), Min(), Max(), ValuePerPixel(), pos);
    if (!value)
        return;
    if (ValueChange() == vcDiscrete) {
        WriteCurrent(*value);
        return;
    }
    // Continual: the thumb follows the pointer pixel by pixel, and every
    // move is reported, even one that keeps the value.
    storeCurrent(*value);
    MoveBarEdge(Style() == isHorizontal ? pos.x() : pos.y());
    Change();
}
