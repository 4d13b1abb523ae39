#pragma once

#include <QMouseEvent>
#include <QPoint>

#include <optional>

// The left button held over a control: a press starts the drag, a release
// ends it, and every move in between drags the control to the pointer. The
// other buttons leave it as it is.
class TLeftButtonDrag
{
public:
    bool Active() const { return m_active; }

    void Press(const QMouseEvent &event)
    {
        if (event.button() == Qt::LeftButton)
            m_active = true;
    }

    void Release(const QMouseEvent &event)
    {
        if (event.button() == Qt::LeftButton)
            m_active = false;
    }

    // Where a move drags the control to; none while no drag is on.
    std::optional<QPoint> MoveTo(const QMouseEvent &event) const
    {
        if (!m_active)
            return std::nullopt;
        return event.position().toPoint();
    }

private:
    bool m_active = false;
};
