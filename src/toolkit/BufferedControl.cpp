#include "BufferedControl.h"

#include <QPaintEvent>
#include <QPainter>

TBufferedControl::TBufferedControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvas.setTarget(&m_image);
}

const QImage &TBufferedControl::Image()
{
    if (m_dirty || EnsureImageSize())
        renderImage();
    return m_image;
}

void TBufferedControl::Invalidate()
{
    m_dirty = true;
    update();
}

void TBufferedControl::Repaint()
{
    renderImage();
    update();
}

void TBufferedControl::UpdateRect(const TRect &r)
{
    update(r.toQRect());
}

bool TBufferedControl::EnsureImageSize()
{
    const QSize wanted(qMax(1, width()), qMax(1, height()));
    if (m_image.size() == wanted)
        return false;
    m_image = QImage(wanted, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    return true;
}

void TBufferedControl::renderImage()
{
    EnsureImageSize();
    m_dirty = false;
    ++m_fullPaints;
    Paint();
}

void TBufferedControl::paintEvent(QPaintEvent *event)
{
    if (m_dirty || EnsureImageSize())
        renderImage();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_image, event->rect());
}

void TBufferedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dirty = true;
}
