#pragma once

#include "BaseIndicator.h"

#include <QImage>

#include <array>

// The lamp: a display instrument that is on while its input is exactly 1 and
// off while it is exactly 0. It shows one half of a two-picture bitmap, the
// left half for off and the right half for on, stretched over WorkRect.
//
// The bitmap is published as "Image" (the stream writes it as Image.Data);
// its accessors are Picture()/setPicture() because Image() is already the
// backing image every control draws into.
class TIndicatorLed : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(QImage Image READ Picture WRITE setPicture)
    Q_PROPERTY(TKeyState State READ State WRITE setState)

public:
    enum TKeyState { ksOn, ksOff };
    Q_ENUM(TKeyState)

    explicit TIndicatorLed(QWidget *parent = nullptr);
    ~TIndicatorLed() override;
    Q_DISABLE_COPY(TIndicatorLed)

    // Takes exactly 0 and 1; any other value leaves the lamp as it is.
    void WriteCurrent(double value) override;

    TKeyState State() const { return m_state; }
    void setState(TKeyState state);

    const QImage &Picture() const { return m_picture; }
    // Takes a copy; the new picture shows from the next full paint on.
    void setPicture(const QImage &picture);

    // Where a picture of that width splits: Round(width / 2), halves to even,
    // so that a 33-pixel picture gives 16 columns to off and 17 to on.
    static int HalfWidth(int pictureWidth);
    // The part of the picture that shows the state.
    static TRect SourceRect(const QImage &picture, TKeyState state);
    // That part as a picture of HalfWidth x height: the wider half of an odd
    // picture is squeezed by its extra column. Null when there is nothing to show.
    static QImage HalfPicture(const QImage &picture, TKeyState state);

protected:
    void Paint() override;
    // The present state's half over WorkRect, drawn into the image at once.
    void DrawPicture();
    // The picture of the present state over WorkRect of the canvas.
    void PaintPicture(TCanvas &canvas) const;

private:
    TKeyState m_state = ksOff;
    QImage m_picture;
    // The half of a state already stretched to WorkRect's size.
    const QImage &FittedHalf(TKeyState state) const;

    // HalfPicture of each state, made once per picture, and each stretched to
    // the present WorkRect once: a value change then only copies pixels.
    std::array<QImage, 2> m_halves;
    mutable std::array<QImage, 2> m_fitted;
    mutable std::array<TColor, 2> m_fittedBackground = {clNone, clNone};  // the background under a transparent picture
};
