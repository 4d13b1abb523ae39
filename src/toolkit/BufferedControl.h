#pragma once

#include "Canvas.h"
#include "Rect.h"

#include <QImage>
#include <QWidget>

class TBufferedControl;

// Takes the pictures of controls that do not paint on the screen themselves
// but are drawn by their owner into a picture of its own.
class TPictureSink
{
public:
    virtual ~TPictureSink() = default;
    // Part of the control's image (in its own coordinates) changed.
    virtual void PictureChanged(TBufferedControl &control, const QRect &area) = 0;
    // The control moved, changed size or was shown or hidden.
    virtual void PictureMoved(TBufferedControl &control) = 0;
};

// A control that draws into its own image through a TCanvas. Paint() renders
// the whole image; incremental drawing goes straight into the image followed
// by UpdateRect(). paintEvent only copies the image to the screen, so a full
// render happens only after Invalidate() or a change of size.
class TBufferedControl : public QWidget
{
    Q_OBJECT

public:
    explicit TBufferedControl(QWidget *parent = nullptr);

    TCanvas &Canvas() { return m_canvas; }

    // The backing image, fully rendered.
    const QImage &Image();

    // Full render on the next paint (or the next Image()).
    void Invalidate();
    // Frees the image while something else paints the control; the next
    // Image() renders it anew. The screen is not told.
    void ReleaseImage();
    // Full render now, then the screen follows.
    void Repaint();
    // The screen takes the given part of the image that was drawn into directly.
    void UpdateRect(const TRect &r);

    // With a sink the control leaves the screen to it: every change of the
    // image goes there instead of to the control's own window area.
    void setPictureSink(TPictureSink *sink) { m_sink = sink; }
    TPictureSink *PictureSink() const { return m_sink; }

    // Number of full renders so far: lets tests and benchmarks tell an
    // incremental update from a full repaint.
    int FullPaintCount() const { return m_fullPaints; }

protected:
    // Renders the whole control into Canvas().
    virtual void Paint() = 0;

    // Makes the image the widget's size; true when it had to change.
    bool EnsureImageSize();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderImage();
    void changed(const QRect &area);

    QImage m_image;
    TCanvas m_canvas;
    TPictureSink *m_sink = nullptr;
    bool m_dirty = true;
    int m_fullPaints = 0;
};
