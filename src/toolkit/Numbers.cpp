#include "Numbers.h"

#include <QLocale>

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace {

// Doubles beyond the int range saturate; NaN has no sensible integer, so the
// instruments get 0 rather than whatever the conversion would produce.
int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

void stripTrailingZeros(QByteArray &digits)
{
    qsizetype n = digits.size();
    while (n > 0 && digits.at(n - 1) == '0')
        --n;
    digits.truncate(n);
}

// Keeps the first `keep` digits (keep may be 0: only the carry can survive),
// rounding half away from zero on the exact digits that follow.
TDecimal roundedToLength(const TDecimal &d, qsizetype keep)
{
    if (keep >= d.Digits.size())
        return d;
    TDecimal result;
    if (keep < 0)
        return result; // every digit lies below the rounding position
    result.Negative = d.Negative;
    result.Exponent = d.Exponent;
    result.Digits = d.Digits.left(keep);
    // The digits are exact, so a 5 at the cut means "at least half".
    if (d.Digits.at(keep) >= '5') {
        qsizetype i = keep - 1;
        while (i >= 0 && result.Digits.at(i) == '9') {
            result.Digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            result.Digits[i] = char(result.Digits.at(i) + 1);
        } else {
            // All nines: 0.999 * 10^e becomes 0.1 * 10^(e+1).
            result.Digits.prepend('1');
            ++result.Exponent;
        }
    }
    stripTrailingZeros(result.Digits);
    if (result.Digits.isEmpty())
        result = TDecimal();
    return result;
}

bool isBlank(QChar c) { return c.unicode() <= ' '; }

QStringView trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return QStringView(text).mid(begin, end - begin);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

int Round(double value)
{
    return clampToInt(std::nearbyint(value));
}

int Trunc(double value)
{
    return clampToInt(std::trunc(value));
}

TDecimal DecimalOf(double value)
{
    TDecimal d;
    if (!std::isfinite(value) || value == 0)
        return d;
    d.Negative = std::signbit(value);
    // A double has at most 767 significant decimal digits (the smallest
    // denormals); asking for more makes to_chars print the exact value.
    char buffer[820];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific, 780);
    if (ec != std::errc())
        return TDecimal();
    // Layout: d.ddddd...e[+-]xx
    const char *p = buffer;
    d.Digits.append(*p++);
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p != 'e')
            d.Digits.append(*p++);
    }
    int exponent = 0;
    if (p < end && *p == 'e') {
        ++p;
        std::from_chars(*p == '+' ? p + 1 : p, end, exponent);
    }
    // d.ddd * 10^x is 0.dddd * 10^(x+1).
    d.Exponent = exponent + 1;
    stripTrailingZeros(d.Digits);
    return d;
}

TDecimal RoundedToSignificant(const TDecimal &d, int count)
{
    return roundedToLength(d, qMax(count, 1));
}

TDecimal RoundedToDecimals(const TDecimal &d, int decimals)
{
    if (d.isZero())
        return d;
    // Digit i (from 0) stands for 10^(Exponent - 1 - i); we keep those at or
    // above 10^-decimals.
    return roundedToLength(d, qsizetype(d.Exponent) + decimals);
}

QString DecimalToStr(const TDecimal &d, QChar decimalSeparator)
{
    QByteArray digits = d.Digits;
    stripTrailingZeros(digits);
    if (digits.isEmpty())
        return QStringLiteral("0");

    QString text;
    if (d.Negative)
        text += u'-';
    const int e = d.Exponent; // |v| lies in [10^(e-1), 10^e)
    const auto n = int(digits.size());
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text += u'0';
            text += decimalSeparator;
            text += QString(-e, u'0');
            text += QString::fromLatin1(digits);
        } else if (e >= n) {
            text += QString::fromLatin1(digits);
            text += QString(e - n, u'0');
        } else {
            text += QString::fromLatin1(digits.left(e));
            text += decimalSeparator;
            text += QString::fromLatin1(digits.mid(e));
        }
    } else {
        text += QChar::fromLatin1(digits.at(0));
        if (n > 1) {
            text += decimalSeparator;
            text += QString::fromLatin1(digits.mid(1));
        }
        text += u'E';
        text += QString::number(e - 1);
    }
    return text;
}

QString FloatToStr(double value)
{
    return FloatToStr(value, DecimalSeparator());
}

QString FloatToStr(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // The notation is chosen on the rounded digits: 999999999999999.9 is 1E15.
    return DecimalToStr(RoundedToSignificant(DecimalOf(value), 15), decimalSeparator);
}

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

bool TryStrToFloat(const QString &text, double &value)
{
    return TryStrToFloat(text, value, DecimalSeparator());
}

bool TryStrToFloat(const QString &text, double &value, QChar decimalSeparator)
{
    const QStringView s = trimmed(text);
    // The text is checked here character by character and rewritten in the
    // C form, so that from_chars never sees a locale or a thousands separator.
    std::string plain;
    plain.reserve(size_t(s.size()));
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        plain += char(s[i++].unicode());
    // Decimal position of the leading non-zero digit, to tell an overflow
    // from an underflow when from_chars gives up.
    int leadingPower = 0;
    bool seenNonZero = false;
    int mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (seenNonZero)
            ++leadingPower;
        else if (s[i] != u'0')
            seenNonZero = true;
        plain += char(s[i++].unicode());
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == decimalSeparator) {
        plain += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            if (!seenNonZero) {
                --leadingPower;
                seenNonZero = s[i] != u'0';
            }
            plain += char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    int exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        plain += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            plain += char(s[i++].unicode());
        }
        int exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            exponent = qMin(exponent * 10 + (s[i].unicode() - '0'), 1000000);
            plain += char(s[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != s.size())
        return false;

    double parsed = 0;
    const char *first = plain.data();
    const char *last = first + plain.size();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    const auto [end, ec] = std::from_chars(first, last, parsed);
    if (end != last)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no number.
        if (leadingPower + exponent >= 0)
            return false;
        parsed = plain.front() == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    const QStringView s = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return false;
    qint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return false;
        magnitude = magnitude * 10 + (s[i].unicode() - '0');
        if (magnitude > qint64(INT_MAX) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN)
        return false;
    value = int(signedValue);
    return true;
}
