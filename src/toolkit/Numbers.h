#pragma once

#include <QByteArray>
#include <QString>

// Number helpers shared by every instrument and dialog.

// Nearest integer, exact halves to the even one (2.5 -> 2, 3.5 -> 4).
int Round(double value);
// Toward zero.
int Trunc(double value);

// The exact decimal expansion of a double: value = 0.d1d2d3... * 10^Exponent,
// Digits without leading or trailing zeros; zero has no digits.
struct TDecimal
{
    bool Negative = false;
    QByteArray Digits;
    int Exponent = 0;

    bool isZero() const { return Digits.isEmpty(); }
};

TDecimal DecimalOf(double value);
// Rounded half away from zero to at most `count` significant digits (count >= 1).
TDecimal RoundedToSignificant(const TDecimal &d, int count);
// Rounded half away from zero to `decimals` digits after the point (may be negative).
TDecimal RoundedToDecimals(const TDecimal &d, int decimals);

// The shortest text of a number: at most 15 significant digits, trailing zeros
// removed, fixed notation for 0 and for 1E-4 <= |v| < 1E15, otherwise
// d[.ddd]E[-]x. The decimal separator is the given one (the user's by default).
QString FloatToStr(double value);
QString FloatToStr(double value, QChar decimalSeparator);
// The same text built from already rounded digits (trailing zeros are dropped).
QString DecimalToStr(const TDecimal &d, QChar decimalSeparator);

// The user's decimal separator (QLocale's default locale).
QChar DecimalSeparator();

// Number input: surrounding blanks, a sign, the user's decimal separator and an
// exponent are allowed; anything else fails and leaves `value` untouched.
bool TryStrToFloat(const QString &text, double &value);
bool TryStrToFloat(const QString &text, double &value, QChar decimalSeparator);
// Integer input: surrounding blanks and a sign allowed, decimal digits, 32 bits.
bool TryStrToInt(const QString &text, int &value);
