#include "ControlKey.h"

#include <QMouseEvent>

namespace {

const QString KeyResource = QStringLiteral(":/bitmaps/KEY.bmp");

// One half of the key's picture is 32 x 44: with the one-pixel frame round
// WorkRect the key shows it unscaled.
constexpr int KeyWidth = 34;
constexpr int KeyHeight = 46;

} // namespace

TControlKey::TControlKey(QWidget *parent)
    : TIndicatorLed(parent)
{
    setMode(Control);
    setWidth(KeyWidth);
    setHeight(KeyHeight);
    setBevelOuter(bvRaised);
    setPicture(QImage(KeyResource));
}

TControlKey::~TControlKey() = default;

void TControlKey::Click()
{
    if (OnClick)
        OnClick(this);
    // Flipping the state sets Current, draws and reports the change.
    setState(State() == ksOn ? ksOff : ksOn);
    if (HasParent())
        DrawPicture();
}

void TControlKey::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    TIndicatorLed::mousePressEvent(event);
}

void TControlKey::mouseReleaseEvent(QMouseEvent *event)
{
    // A click is a press and a release of the left button, both on the key:
    // letting go elsewhere takes the press back.
    const bool clicked = event->button() == Qt::LeftButton && m_pressed
                         && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    TIndicatorLed::mouseReleaseEvent(event);
    if (clicked)
        Click();
}
