#pragma once

#include "IndicatorLed.h"

class QMouseEvent;

// The key: a toggle switch the operator clicks. It is the lamp turned into a
// control instrument: it owns its value slot, and every click flips its state
// and with it the linked output between 1 (on) and 0 (off).
class TControlKey : public TIndicatorLed
{
    Q_OBJECT

public:
    explicit TControlKey(QWidget *parent = nullptr);
    ~TControlKey() override;
    Q_DISABLE_COPY(TControlKey)

    // Fired by a click before the state flips.
    TNotifyEvent OnClick;

    // What a press and release of the left button on the key does.
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
