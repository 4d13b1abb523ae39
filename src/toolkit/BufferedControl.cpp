/*
 * Renders a control into an off-screen image and copies from it on paint. Invalidate() only marks
 * the image stale, so repeated calls before the next paint or Image() cost one render, while
 * Repaint() renders at once. Both report the area through changed(), to the sink or to Qt.
 */
#include "BufferedControl.h"

#include <QPaintEvent>
#include <QPainter>

TBufferedControl::TBufferedControl(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The canvas holds the image's address, so assigning a new QImage to m_image keeps it valid.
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
    changed(rect());
}

void TBufferedControl::ReleaseImage()
{
    m_image = QImage();
    m_dirty = true;
}

void TBufferedControl::Repaint()
{
    renderImage();
    changed(rect());
}

void TBufferedControl::UpdateRect(const TRect &r)
{
    changed(r.toQRect());
}

void TBufferedControl::changed(const QRect &area)
{
    if (m_sink)
        m_sink->PictureChanged(*this, area & rect());
    else
        update(area);
}

bool TBufferedControl::EnsureImageSize()
{
    // At least 1x1, since a zero-sized QImage is null and cannot be painted on.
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
    // Cleared before Paint(), so an Invalidate() made during it still counts.
    m_dirty = false;
    ++m_fullPaints;
    Paint();
}

void TBufferedControl::paintEvent(QPaintEvent *event)
{
    if (m_dirty || EnsureImageSize())
        renderImage();
    // Part by part: the union of many small changes has a bounding box far
    // bigger than the changes.
    QPainter painter(this);
    for (const QRect &part : event->region())
        painter.drawImage(part, m_image, part);
}

void TBufferedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_dirty = true;
}
