#include "Edit.h"

#include "toolkit/Color.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

TEdit::TEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_font(std::make_unique<TFont>())
{
    // Moves without a button reach the room too, as they would on the instrument.
    setMouseTracking(true);
    connect(m_font.get(), &TFont::Changed, this, [this] { applyFont(); });
    applyFont();
}

TEdit::~TEdit() = default;

void TEdit::setEditFont(const TFont &font)
{
    m_font->Assign(font);
    // Assign reports only a different font; the box fits itself either way.
    resize(width(), AutoHeight());
}

int TEdit::AutoHeight() const
{
    return sizeHint().height();
}

void TEdit::applyFont()
{
    setFont(m_font->toQFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ColorToQColor(m_font->Color()));
    setPalette(colours);
    resize(width(), AutoHeight());
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    QChar key;
    if (IsEnterKey(event->key()))
        key = QChar(u'\r');
    else if (!event->text().isEmpty())
        key = event->text().at(0);
    if (!key.isNull() && OnKeyPress) {
        OnKeyPress(key);
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // A held key repeats its press; it is released once, at the end.
    if (event->isAutoRepeat())
        return;
    if (OnKeyUp)
        OnKeyUp(event->key(), event->modifiers());
}

void TEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_clickPressed = true;
    if (OnMouseDown)
        OnMouseDown(*event);
}

void TEdit::mouseMoveEvent(QMouseEvent *event)
{
    QLineEdit::mouseMoveEvent(event);
    if (OnMouseMove)
        OnMouseMove(*event);
}

void TEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A click is a left press and release both on the box.
    const bool click = event->button() == Qt::LeftButton && m_clickPressed
        && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_clickPressed = false;
    if (OnMouseUp)
        OnMouseUp(*event);
    if (click && OnClick)
        OnClick();
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a menu leaves the focus where it was.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (OnExit)
        OnExit(QApplication::focusWidget());
}
