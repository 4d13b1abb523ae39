#pragma once

#include <QImage>
#include <QToolButton>

class QTimer;

// A flat push button with a glyph that repeats its click while it is held:
// once after 400 ms, then every 100 ms, plus the click of the release itself.
class TTimerSpeedButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int FirstRepeatDelay = 400;
    static constexpr int RepeatInterval = 100;

    explicit TTimerSpeedButton(QWidget *parent = nullptr);

    bool AutoRepeat() const { return m_autoRepeat; }
    void setAutoRepeat(bool on) { m_autoRepeat = on; }
    // A dotted focus rectangle 3 pixels inside the edges, one pixel right and down while pressed.
    bool FocusRect() const { return m_focusRect; }
    void setFocusRect(bool on);
    // The glyph is shown with its bottom-left colour transparent (TransparentGlyph).
    void setGlyph(const QImage &glyph);

    // The repeat timer; tests fire it through RepeatTimerExpired() instead of waiting.
    QTimer *RepeatTimer() const { return m_repeatTimer; }
    void RepeatTimerExpired();

signals:
    // Every click: the release over the button and each repeat while held.
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_repeatTimer = nullptr;
    bool m_autoRepeat = true;
    bool m_focusRect = false;
};
