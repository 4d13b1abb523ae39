#pragma once

#include "toolkit/Rect.h"

#include <QWidget>

class TTimerSpeedButton;

// Two auto-repeat buttons stacked in a narrow control: up above, down below,
// the down button starting one pixel above the middle so that the two share
// an edge. Neither takes the keyboard focus, so the focus stays where the
// user was typing.
class TSpinButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)

public:
    static constexpr int MinimumWidth = 15;

    Q_INVOKABLE explicit TSpinButton(QWidget *parent = nullptr);
    Q_DISABLE_COPY(TSpinButton)

    int Left() const { return x(); }
    void setLeft(int left) { move(left, y()); }
    int Top() const { return y(); }
    void setTop(int top) { move(x(), top); }
    int Width() const { return width(); }
    void setWidth(int width);
    int Height() const { return height(); }
    void setHeight(int height);
    // Position and size at once; never narrower than MinimumWidth.
    void setBounds(const TRect &r);

    TTimerSpeedButton *UpButton() const { return m_up; }
    TTimerSpeedButton *DownButton() const { return m_down; }

    // Where the buttons go in a control of that size.
    static TRect UpButtonRect(int width, int height);
    static TRect DownButtonRect(int width, int height);

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();

    TTimerSpeedButton *m_up = nullptr;
    TTimerSpeedButton *m_down = nullptr;
};
