#pragma once

#include "toolkit/Font.h"

#include <QChar>
#include <QLineEdit>
#include <QPoint>

#include <functional>
#include <memory>

class QWidget;

// The single-line edit box of the numeric edit. Streams name its class, so it
// carries its own published properties (position, size, font, text) and hands
// its keys, mouse and focus to whoever routed them here: the instrument that
// owns it sees them as its own.
class TEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    using TKeyPressHandler = std::function<void(QChar &key)>;
    using TKeyHandler = std::function<void(int key, Qt::KeyboardModifiers shift)>;
    using TMouseHandler = std::function<void(const QMouseEvent &event)>;
    using TFocusHandler = std::function<void(QWidget *newFocus)>;
    using TClickHandler = std::function<void()>;

    Q_INVOKABLE explicit TEdit(QWidget *parent = nullptr);
    ~TEdit() override;
    Q_DISABLE_COPY(TEdit)

    int Left() const { return x(); }
    void setLeft(int left) { move(left, y()); }
    int Top() const { return y(); }
    void setTop(int top) { move(x(), top); }
    int Width() const { return width(); }
    void setWidth(int width) { resize(width, height()); }
    int Height() const { return height(); }
    void setHeight(int height) { resize(width(), height); }

    TFont *Font() const { return m_font.get(); }
    // Takes a copy of the font and sizes the box to it, the way an edit box
    // of the desktop follows its font.
    void setEditFont(const TFont &font);
    // The height the box takes for its present font.
    int AutoHeight() const;

    Q_INVOKABLE bool isTextStored() const { return !text().isEmpty(); }

    // The routes: a key press as a character (Enter is '\r'; a handler that
    // clears the character swallows the key), a key release, mouse press,
    // move and release in the box's coordinates, a click, and the focus
    // going to another widget (or to none).
    TKeyPressHandler OnKeyPress;
    TKeyHandler OnKeyUp;
    TMouseHandler OnMouseDown;
    TMouseHandler OnMouseMove;
    TMouseHandler OnMouseUp;
    TClickHandler OnClick;
    TFocusHandler OnExit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyFont();

    std::unique_ptr<TFont> m_font;
    bool m_clickPressed = false;
};

// Enter, on either keyboard.
bool IsEnterKey(int key);
