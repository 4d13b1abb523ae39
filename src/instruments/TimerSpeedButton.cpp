#include "TimerSpeedButton.h"

#include "Glyphs.h"
#include "toolkit/Rect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

TTimerSpeedButton::TTimerSpeedButton(QWidget *parent)
    : QToolButton(parent)
    , m_repeatTimer(new QTimer(this))
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    connect(m_repeatTimer, &QTimer::timeout, this, &TTimerSpeedButton::RepeatTimerExpired);
    connect(this, &QToolButton::clicked, this, &TTimerSpeedButton::Click);
}

void TTimerSpeedButton::setFocusRect(bool on)
{
    if (m_focusRect == on)
        return;
    m_focusRect = on;
    update();
}

void TTimerSpeedButton::setGlyph(const QImage &glyph)
{
    // The glyph's background (its bottom-left colour) lets the face show through.
    setIcon(QIcon(QPixmap::fromImage(TransparentGlyph(glyph))));
    setIconSize(glyph.size());
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (m_autoRepeat && event->button() == Qt::LeftButton && isDown())
        m_repeatTimer->start(FirstRepeatDelay);
}

void TTimerSpeedButton::RepeatTimerExpired()
{
    m_repeatTimer->setInterval(RepeatInterval);
    // Hidden or disabled while held, it never sees the release: stop here.
    if (isHidden() || !isEnabled()) {
        m_repeatTimer->stop();
        return;
    }
    // Only while it is shown pressed: dragged off the button it waits, released it stops.
    if (!isDown())
        return;
    try {
        emit Click();
    } catch (...) {
        // A step that failed must not be retried ten times a second behind
        // the error box; the failure goes on to whoever drives the timer.
        m_repeatTimer->stop();
        throw;
    }
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_repeatTimer->stop();
    QToolButton::mouseReleaseEvent(event);
}

void TTimerSpeedButton::hideEvent(QHideEvent *event)
{
    m_repeatTimer->stop();
    setDown(false);
    QToolButton::hideEvent(event);
}

void TTimerSpeedButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!m_focusRect)
        return;
    // Every other pixel of a rectangle 3 pixels inside the edges, shifted while pressed.
    const int shift = isDown() ? 1 : 0;
    const TRect r = Rect(3 + shift, 3 + shift, width() - 3 + shift, height() - 3 + shift);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ButtonText));
    for (int x = r.Left; x < r.Right; ++x)
        for (int y : {r.Top, r.Bottom - 1})
            if ((x + y) % 2 == 0)
                painter.drawPoint(x, y);
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
        for (int x : {r.Left, r.Right - 1})
            if ((x + y) % 2 == 0)
                painter.drawPoint(x, y);
}
