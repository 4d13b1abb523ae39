#include "IndicatorLabel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Without a parent there is nothing to measure with; the label reserves room
// as if the sample were this size, which normally keeps a size read from a file.
constexpr int UnmeasuredWidth = 10;
constexpr int UnmeasuredHeight = 20;

} // namespace

QString LabelDecimalText(const TDecimal &value, int symbols, int precision, QChar decimalSeparator)
{
    const int s = std::clamp(symbols, 2, 18);
    const int d = std::clamp(precision, 0, 18);

    // One rounding, at whichever position keeps fewer digits.
    TDecimal r = value;
    if (!value.isZero()) {
        if (qint64(value.Exponent) + d < s)
            r = RoundedToDecimals(value, d);
        else
            r = RoundedToSignificant(value, s);
    }
    if (r.isZero())
        r = TDecimal();

    const auto digitAt = [&r](qint64 i) {
        return i >= 0 && i < r.Digits.size() ? QChar::fromLatin1(r.Digits.at(i)) : QChar(u'0');
    };

    QString text;
    if (r.Negative)
        text += u'-';

    if (r.Exponent > s) {
        // More integer digits than significant ones: the digits kept by the
        // rounding, as d[.ddd]E<x>.
        QByteArray digits = r.Digits;
        while (digits.size() > 1 && digits.endsWith('0'))
            digits.chop(1);
        text += QChar::fromLatin1(digits.at(0));
        if (digits.size() > 1) {
            text += decimalSeparator;
            text += QString::fromLatin1(digits.mid(1));
        }
        text += u'E';
        text += QString::number(qint64(r.Exponent) - 1);
        return text;
    }

    if (r.Exponent <= 0) {
        text += u'0';
    } else {
        for (int i = 0; i < r.Exponent; ++i)
            text += digitAt(i);
    }
    if (d > 0) {
        text += decimalSeparator;
        for (int i = 0; i < d; ++i)
            text += digitAt(qint64(r.Exponent) + i);
    }
    return text;
}

QString LabelValueText(double value, int symbols, int precision, QChar decimalSeparator)
{
    // A slot may hold anything a simulation wrote into an exchange file.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return LabelDecimalText(DecimalOf(value), symbols, precision, decimalSeparator);
}

TIndicatorLabel::TIndicatorLabel(QWidget *parent)
    : TBaseIndicator(parent)
{
    setMode(Indicator);
    m_labelFont = std::make_unique<TFont>(*Font());
    connect(m_labelFont.get(), &TFont::Changed, this, [this] { refit(); });
    setHeight(19);
    setWidth(121);
}

TIndicatorLabel::~TIndicatorLabel() = default;

QString TIndicatorLabel::SampleText(int amount) const
{
    // 10^amount, with one digit more than the label shows.
    const int digits = amount < INT_MAX ? amount + 1 : amount;
    TDecimal sample;
    sample.Digits = "1";
    sample.Exponent = digits;
    return LabelDecimalText(sample, digits, m_precision, DecimalSeparator());
}

void TIndicatorLabel::WriteCurrent(double value)
{
    const double previous = Current();
    storeCurrent(value);
    const QString drawnBefore = m_valueText;
    m_valueText = LabelValueText(value, m_symbolsAmount, m_precision, DecimalSeparator());

    if (HasParent()) {
        // Drawing goes over the finished picture, whose paint also left
        // LabelFont on the canvas.
        Image();
        TCanvas &canvas = Canvas();
        canvas.setBrushColor(Color());
        canvas.setBrushStyle(TBrushStyle::bsSolid);
        const TRect work = WorkRect();
        const int width = canvas.TextWidth(m_valueText);
        TRect dirty = Bounds(work.Left + 1, work.Top + 1, width, canvas.TextHeight(m_valueText));
        // A shorter text would leave the tail of the longer one standing.
        if (width < canvas.TextWidth(drawnBefore)) {
            const TRect inside = work.inflated(-1, -1);
            canvas.FillRect(inside);
            dirty = united(dirty, inside);
        }
        canvas.TextOut(work.Left + 1, work.Top + 1, m_valueText);
        UpdateRect(dirty);
    }

    if (value != previous)
        Change();
}

void TIndicatorLabel::setPrecision(int precision)
{
    if (m_precision == precision)
        return;
    m_precision = precision;
    refit();
}

void TIndicatorLabel::setSymbolsAmount(int amount)
{
    if (amount < 1)
        amount = 5;
    if (m_symbolsAmount == amount)
        return;

    const QString sample = SampleText(amount);
    Canvas().setFont(*m_labelFont);
    int sampleWidth = UnmeasuredWidth;
    int sampleHeight = UnmeasuredHeight;
    if (HasParent()) {
        sampleWidth = Canvas().TextWidth(sample);
        sampleHeight = Canvas().TextHeight(sample);
    }

    // The label only grows by itself: fewer digits keep the room. One being
    // read back already has the size it was saved with.
    if (amount > m_symbolsAmount && !IsLoading()) {
        const TRect work = WorkRect();
        if (work.width() - 2 < sampleWidth)
            setWidth(Width() + sampleWidth - (work.width() - 2));
        if (work.height() - 2 < sampleHeight)
            setHeight(Height() + sampleHeight - (work.height() - 2));
    }

    m_symbolsAmount = amount;
    WriteCurrent(Current());
}

void TIndicatorLabel::refit()
{
    // Setting the amount anew runs the size check with the present settings.
    const int amount = m_symbolsAmount;
    m_symbolsAmount = 0;
    setSymbolsAmount(amount);
}

void TIndicatorLabel::setLabelFont(const TFont &font)
{
    m_labelFont->Assign(font);
    refit();
    if (HasParent())
        Repaint();
    else
        Invalidate();
}

void TIndicatorLabel::Paint()
{
    TBaseIndicator::Paint();
    TCanvas &canvas = Canvas();
    canvas.setFont(*m_labelFont);
    canvas.setBrushColor(Color());
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    const TRect work = WorkRect();
    canvas.TextOut(work.Left + 1, work.Top + 1, m_valueText);
}
