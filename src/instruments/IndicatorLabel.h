#pragma once

#include "BaseIndicator.h"
#include "toolkit/Numbers.h"

#include <QChar>
#include <QString>

#include <memory>

// The text of a value in the label's fixed-point format: rounded once (half
// away from zero) to `symbols` significant digits or `precision` decimals,
// whichever keeps fewer, printed with exactly `precision` decimals; values
// whose integer part needs more than `symbols` digits come out in scientific
// notation (1.23E3). `symbols` is taken in 2..18, `precision` in 0..18.
QString LabelValueText(double value, int symbols, int precision, QChar decimalSeparator);
QString LabelDecimalText(const TDecimal &value, int symbols, int precision, QChar decimalSeparator);

// The numeric label: the value of the linked input as a number in a font of
// its own, drawn inside WorkRect. Always a display instrument.
class TIndicatorLabel : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(int Precision READ Precision WRITE setPrecision)
    Q_PROPERTY(int SymbolsAmount READ SymbolsAmount WRITE setSymbolsAmount)
    Q_PROPERTY(TFont *LabelFont READ LabelFont)

public:
    explicit TIndicatorLabel(QWidget *parent = nullptr);
    ~TIndicatorLabel() override;
    Q_DISABLE_COPY(TIndicatorLabel)

    void WriteCurrent(double value) override;

    int Precision() const { return m_precision; }
    void setPrecision(int precision);
    int SymbolsAmount() const { return m_symbolsAmount; }
    void setSymbolsAmount(int amount);
    TFont *LabelFont() const { return m_labelFont.get(); }
    // Invokable: the properties dialog stores the number font through it,
    // so that the label refits to the font.
    Q_INVOKABLE void setLabelFont(const TFont &font);

    // The text last formatted from Current.
    QString ValueText() const { return m_valueText; }
    // The text the label reserves room for at `amount` significant digits.
    QString SampleText(int amount) const;

protected:
    void Paint() override;

private:
    void refit();

    int m_precision = 0;
    int m_symbolsAmount = 0;
    std::unique_ptr<TFont> m_labelFont;
    QString m_valueText;
};
