/*
 * Builds a two-button spinner that passes on its buttons' clicks, held repeats included, as
 * UpClick and DownClick. Setter calls and resize events both end in placeButtons, which derives
 * the two button rectangles from the current size.
 */
#include "SpinButton.h"

#include "Glyphs.h"
#include "TimerSpeedButton.h"

#include <QResizeEvent>

namespace {

TTimerSpeedButton *makeButton(QWidget *parent, const QString &glyph)
{
    // The parent widget owns the button and deletes it.
    auto *button = new TTimerSpeedButton(parent);
    button->setAutoRepeat(true);
    button->setGlyph(TransparentGlyph(LoadGlyph(glyph)));
    return button;
}

} // namespace

TSpinButton::TSpinButton(QWidget *parent)
    : QWidget(parent)
    , m_up(makeButton(this, QStringLiteral("SpinUp")))
    , m_down(makeButton(this, QStringLiteral("SpinDown")))
{
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(MinimumWidth);
    resize(MinimumWidth, height());
    connect(m_up, &TTimerSpeedButton::Click, this, &TSpinButton::UpClick);
    connect(m_down, &TTimerSpeedButton::Click, this, &TSpinButton::DownClick);
    placeButtons();
}

TRect TSpinButton::UpButtonRect(int width, int height)
{
    return Bounds(0, 0, width, height / 2);
}

TRect TSpinButton::DownButtonRect(int width, int height)
{
    const int upHeight = height / 2;
    // The extra pixel of height offsets the earlier start, keeping the bottom edge at height: for
    // 21, up covers rows 0 to 9 and down 9 to 20.
    return Bounds(0, upHeight - 1, width, height - upHeight + 1);
}

void TSpinButton::setWidth(int width)
{
    setBounds(Bounds(x(), y(), width, height()));
}

void TSpinButton::setHeight(int height)
{
    setBounds(Bounds(x(), y(), width(), height));
}

void TSpinButton::setBounds(const TRect &r)
{
    setGeometry(r.toQRect());
    // Must follow setGeometry, which raises a width below MinimumWidth; the buttons fit the
    // resulting width.
    placeButtons();
}

void TSpinButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void TSpinButton::placeButtons()
{
    // A hidden control gets its resize event late; the buttons follow at once.
    m_up->setGeometry(UpButtonRect(width(), height()).toQRect());
    m_down->setGeometry(DownButtonRect(width(), height()).toQRect());
}
