#include "ControlWatch.h"

#include "Glyphs.h"
#include "ScaleMap.h"
#include "ScaleRules.h"
#include "TimerSpeedButton.h"
#include "toolkit/Numbers.h"

#include <QMouseEvent>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// The discrete grid of pointer positions starts here, a little below the
// leftmost point, so that it meets the minor divisions of a scale of 20.
constexpr double GridStart = -Pi / 20;

} // namespace

TControlWatch::TControlWatch(QWidget *parent)
    : TIndicatorWatch(parent)
{
    setMode(Control);
    m_boxCanvas.setTarget(&m_valueBox);
    // The dial laid itself out before there was a ring to keep inside.
    LayOut();
}

TControlWatch::~TControlWatch()
{
    // The buttons go before the dial they step.
    destroyButtons();
}

// ---------------------------------------------------------------------------
// Geometry

std::optional<TControlWatch::TDragTarget> TControlWatch::DragTargetFor(int dx, int dy, double min,
                                                                       double max, double angleStep)
{
    const double d = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (d == 0)
        return std::nullopt;
    // Positive above the centre; the same on both sides, which side the
    // pointer is on tells the two halves of the scale apart.
    double alpha = std::asin(std::clamp(-dy / d, -1.0, 1.0));
    if (angleStep > 0)
        alpha = GridStart + angleStep * Round((alpha - GridStart) / angleStep);
    // The left half counts up from Min at the lower left, the right half
    // (where the angle mirrors) down from Max at the lower right.
    const bool right = dx > 0;
    const TScaleMap half = right ? TScaleMap(max, min, StartAngle, StartAngle + Sweep)
                                 : TScaleMap(min, max, StartAngle, StartAngle + Sweep);
    TDragTarget target;
    target.Value = half.value(alpha);
    if (target.Value > max) {
        target.Value = max;
        alpha = StartAngle;
    } else if (target.Value < min) {
        target.Value = min;
        alpha = StartAngle;
    }
    // On the right the angle mirrors: the Max end lies at pi + 5 pi / 12.
    target.Angle = right ? Pi - alpha : alpha;
    return target;
}

std::pair<TRect, TRect> TControlWatch::ButtonRectsFor(const TRect &workRect, int fontSize)
{
    const int s = std::max(fontSize, MinButtonSize);
    const int top = workRect.Bottom - s - 1;
    return {Bounds(workRect.Left + 1, top, s, s), Bounds(workRect.Right - s - 1, top, s, s)};
}

int TControlWatch::RingWidthFor(int pointerLength)
{
    if (pointerLength <= 9)
        return 1;
    return pointerLength <= 19 ? 2 : 3;
}

TPoint TControlWatch::ValueBoxPos() const
{
    const TRect work = WorkRect();
    return {work.Right - m_valueBox.width() - 2, work.Top + 2};
}

// ---------------------------------------------------------------------------
// Step and value box

void TControlWatch::setIncrement(double increment)
{
    if (increment == m_increment || increment < 0)
        return;
    if (increment == 0) {
        m_increment = 0;
        destroyButtons();
        m_valueBox = QImage();
        Invalidate();
        return;
    }
    if (m_increment == 0) {
        m_increment = increment;
        // Read from a file, the ValueChange stored beside the step stands.
        if (!IsLoading())
            setValueChange(vcContinual);
        createButtons();
    } else {
        m_increment = increment;
    }
    m_valueBox = QImage();
    sizeValueBox();
    renderValueBox(Max() + increment);
    // The box shows on the face from the next painting on.
    Invalidate();
}

void TControlWatch::sizeValueBox()
{
    m_boxDigits = Round(std::log10(m_increment) - 1);
    // As wide as the widest value the steps may show; longer texts are cut.
    m_boxCanvas.setFont(*AxisFont());
    m_boxCanvas.Font().setColor(ArrowColor());
    m_boxCanvas.setBrushColor(Color());
    m_boxCanvas.setBrushStyle(TBrushStyle::bsSolid);
    const QString widest = ScaleLabelText(m_boxDigits, LabelExponent(), Max() + m_increment);
    const QSize size(m_boxCanvas.TextWidth(widest), m_boxCanvas.TextHeight(widest));
    if (m_valueBox.size() != size)
        m_valueBox = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
}

void TControlWatch::renderValueBox(double value)
{
    if (IsLoading() || !HasParent() || m_valueBox.isNull())
        return;
    m_boxCanvas.FillRect(Rect(0, 0, m_valueBox.width(), m_valueBox.height()));
    m_boxCanvas.TextOut(0, 0, ScaleLabelText(m_boxDigits, LabelExponent(), value));
}

void TControlWatch::drawValueBox()
{
    renderValueBox(Current());
    if (m_valueBox.isNull())
        return;
    const TPoint at = ValueBoxPos();
    Canvas().Draw(at.X, at.Y, m_valueBox);
    MarkDrawn(Bounds(at.X, at.Y, m_valueBox.width(), m_valueBox.height()));
}

void TControlWatch::step(double by)
{
    storeCurrent(Current() + by);
    WriteCurrent(Current());
    if (HasParent()) {
        drawValueBox();
        ShowDrawn();
    }
    Change();
}

void TControlWatch::StepUp()
{
    step(m_increment);
}

void TControlWatch::StepDown()
{
    step(-m_increment);
}

// ---------------------------------------------------------------------------
// Buttons

void TControlWatch::createButtons()
{
    const auto make = [this](const QString &glyph, void (TControlWatch::*stepping)()) {
        auto *button = new TTimerSpeedButton(this);
        button->setAutoRepeat(true);
        button->setFocusRect(false);
        button->setEnabled(true);
        button->setGlyph(LoadGlyph(glyph));
        connect(button, &TTimerSpeedButton::Click, this, [this, stepping] {
            ++m_stepping;
            const auto done = qScopeGuard([this] { --m_stepping; });
            (this->*stepping)();
        });
        button->show();
        return button;
    };
    m_incButton = make(QStringLiteral("SpinRight"), &TControlWatch::StepUp);
    m_decButton = make(QStringLiteral("SpinLeft"), &TControlWatch::StepDown);
    placeButtons();
}

void TControlWatch::destroyButtons()
{
    // Every child control goes, whatever a file may have put there.
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // A click of this very button may have got us here (a handler of
        // Changed that sets Increment to 0): it goes once its event is over.
        if (m_stepping > 0) {
            child->hide();
            child->disconnect(this);
            child->deleteLater();
        } else {
            delete child;
        }
    }
    m_incButton = nullptr;
    m_decButton = nullptr;
}

void TControlWatch::placeButtons()
{
    if (!m_incButton || !m_decButton)
        return;
    const auto [dec, inc] = ButtonRectsFor(WorkRect(), Font()->Size());
    m_decButton->setGeometry(dec.toQRect());
    m_incButton->setGeometry(inc.toQRect());
}

QObjectList TControlWatch::StreamChildren() const
{
    if (m_increment <= 0 || !m_incButton || !m_decButton)
        return {};
    return {m_incButton, m_decButton};
}

// ---------------------------------------------------------------------------
// Size, loading, drawing

void TControlWatch::Resize()
{
    TIndicatorWatch::Resize();
    if (m_increment > 0 && !IsLoading())
        placeButtons();
}

void TControlWatch::LayOut()
{
    TIndicatorWatch::LayOut();
    const int scaleLength = Geometry().PointerLength;
    m_dragLength = scaleLength - 1 - RingWidthFor(scaleLength);
    setPointerLength(m_dragLength);
}

void TControlWatch::Loaded()
{
    TIndicatorWatch::Loaded();
    // The buttons read from the file were dropped; new ones are made from
    // the step. Making them sets vcContinual, which a stored vcDiscrete
    // overrules.
    const double increment = m_increment;
    const TValueChange change = ValueChange();
    setIncrement(0);
    setIncrement(increment);
    setValueChange(change);
    Resize();
}

void TControlWatch::DrawPointer(const TPoint &tip, TColor color, int penWidth)
{
    if (IsLoading())
        return;
    TIndicatorWatch::DrawPointer(tip, color, penWidth);
    if (m_increment > 0 && color != Color())
        drawValueBox();
}

void TControlWatch::PaintInstrument()
{
    PaintFace();

    // The knob: a raised ring just inside the scale, light over the upper
    // left, dark over the lower right.
    const int length = Geometry().PointerLength;
    const int r = length - 1;
    const int w = RingWidthFor(length);
    const int cx = CenterX();
    const int cy = CenterY();
    const int c = Round(r * std::cos(Pi / 4));
    const int s = Round(r * std::sin(Pi / 4));
    const TPoint upperRight{cx + c, cy - s};
    const TPoint lowerLeft{cx - c, cy + s};
    TCanvas &canvas = Canvas();
    canvas.setPenWidth(w);
    canvas.setPenColor(clBtnHighlight);
    canvas.Arc(cx - r, cy - r, cx + r, cy + r, upperRight.X, upperRight.Y, lowerLeft.X, lowerLeft.Y);
    canvas.setPenColor(clBtnShadow);
    canvas.Arc(cx - r, cy - r, cx + r, cy + r, lowerLeft.X, lowerLeft.Y, upperRight.X, upperRight.Y);
    canvas.setPenWidth(1);

    ForceWriteCurrent();
    DrawPointer(PointerTip(), ArrowColor(), 1);
    if (m_increment > 0)
        sizeValueBox();
}

// ---------------------------------------------------------------------------
// Mouse

void TControlWatch::mousePressEvent(QMouseEvent *event)
{
    TIndicatorWatch::mousePressEvent(event);
    m_drag.Press(*event);
}

void TControlWatch::mouseMoveEvent(QMouseEvent *event)
{
    TIndicatorWatch::mouseMoveEvent(event);
    if (const std::optional<QPoint> to = m_drag.MoveTo(*event))
        drag(*to);
}

void TControlWatch::mouseReleaseEvent(QMouseEvent *event)
{
    TIndicatorWatch::mouseReleaseEvent(event);
    m_drag.Release(*event);
}

void TControlWatch::drag(const QPoint &pos)
{
    // The pointer moves over the finished face.
    Image();
    const std::optional<TDragTarget> target =
        DragTargetFor(pos.x() - CenterX(), pos.y() - CenterY(), Min(), Max(),
                      ValueChange() == vcDiscrete ? AngleStep() : 0.0);
    if (!target)
        return;
    storeCurrent(target->Value);
    DrawPointer(PointerTip(), Color(), 2);
    setPointerTip(PointAt(CenterX(), CenterY(), m_dragLength, target->Angle));
    DrawPointer(PointerTip(), ArrowColor(), 1);
    ShowDrawn();
    // The pointer shows the dragged value now: the next WriteCurrent is
    // measured from it, or a value written back to where the last one was
    // would leave the pointer where the drag put it.
    setLastShown(Current());
    Change();
}
