#include "IndicatorLed.h"

#include <cmath>

namespace {

const QString LedResource = QStringLiteral(":/bitmaps/LED.bmp");

// As large as one half of the lamp's picture; without a frame the halves
// shrink into the 14 x 14 of WorkRect.
constexpr int LedSize = 16;

} // namespace

TIndicatorLed::TIndicatorLed(QWidget *parent)
    : TBaseIndicator(parent)
{
    setMode(Indicator);
    setWidth(LedSize);
    setHeight(LedSize);
    m_state = ksOff;
    setBevelOuter(bvNone);
    setPicture(QImage(LedResource));
}

TIndicatorLed::~TIndicatorLed() = default;

void TIndicatorLed::WriteCurrent(double value)
{
    if (value == Current())
        return;
    // Only the two states have a picture; whatever else an input carries
    // leaves the lamp as it is, without a report.
    if (value == 1.0)
        m_state = ksOn;
    else if (value == 0.0)
        m_state = ksOff;
    else
        return;
    storeCurrent(m_state == ksOn ? 1.0 : 0.0);
    if (HasParent())
        DrawPicture();
    Change();
}

void TIndicatorLed::setState(TKeyState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Without a parent (being read back) Current keeps what the stream gave
    // it; it was applied before State and already chose the same state.
    if (HasParent()) {
        storeCurrent(m_state == ksOn ? 1.0 : 0.0);
        DrawPicture();
    }
    Change();
}

void TIndicatorLed::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_halves[ksOn] = HalfPicture(m_picture, ksOn);
    m_halves[ksOff] = HalfPicture(m_picture, ksOff);
    m_fitted = {};
    // Nothing is drawn now, but the backing image must not keep the old
    // picture beyond the next paint.
    Invalidate();
}

int TIndicatorLed::HalfWidth(int pictureWidth)
{
    return int(std::nearbyint(pictureWidth / 2.0));
}

TRect TIndicatorLed::SourceRect(const QImage &picture, TKeyState state)
{
    const int half = HalfWidth(picture.width());
    if (state == ksOn)
        return Rect(half, 0, picture.width(), picture.height());
    return Rect(0, 0, half, picture.height());
}

QImage TIndicatorLed::HalfPicture(const QImage &picture, TKeyState state)
{
    const int half = HalfWidth(picture.width());
    const TRect source = SourceRect(picture, state);
    if (half <= 0 || source.isEmpty())
        return {};
    const QImage part = picture.copy(source.toQRect()).convertToFormat(QImage::Format_RGB32);
    if (part.width() == half)
        return part;
    return part.scaled(half, part.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TIndicatorLed::PaintPicture(TCanvas &canvas) const
{
    const TRect work = WorkRect();
    const QImage &fitted = FittedHalf(m_state);
    if (!fitted.isNull())
        canvas.Draw(work.Left, work.Top, fitted);
}

const QImage &TIndicatorLed::FittedHalf(TKeyState state) const
{
    const TRect work = WorkRect();
    QImage &fitted = m_fitted[state];
    const QSize size(work.width(), work.height());
    if (m_halves[state].isNull() || size.isEmpty()) {
        fitted = QImage();
    } else if (fitted.size() != size || m_fittedBackground[state] != Color()) {
        // Stretched the way the canvas stretches it onto the instrument.
        fitted = QImage(size, QImage::Format_RGB32);
        fitted.fill(ColorToQColor(Color()));
        m_fittedBackground[state] = Color();
        TCanvas(&fitted).StretchDraw(Rect(0, 0, size.width(), size.height()), m_halves[state]);
    }
    return fitted;
}

void TIndicatorLed::DrawPicture()
{
    // Drawing goes over the finished picture.
    Image();
    PaintPicture(Canvas());
    UpdateRect(WorkRect());
}

void TIndicatorLed::Paint()
{
    TBaseIndicator::Paint();
    PaintPicture(Canvas());
}
