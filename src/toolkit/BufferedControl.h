#pragma once

#include "Canvas.h"
#include "Rect.h"

#include <QImage>
#include <QWidget>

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
    // Full render now, then the screen follows.
    void Repaint();
    // The screen takes the given part of the image that was drawn into directly.
    void UpdateRect(const TRect &r);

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

    QImage m_image;
    TCanvas m_canvas;
    bool m_dirty = true;
    int m_fullPaints = 0;
};
