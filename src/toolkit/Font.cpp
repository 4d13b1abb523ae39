/*
 * Holds a font's settings and converts them between points, pixel heights, stream identifiers and
 * a drawable QFont. Only the pixel height is stored; the point size is computed from it on reading
 * and turned into it on writing. Setters store a value only if it differs and then report through
 * changed(), while Assign copies all the fields and reports once. A QFont is built afresh on
 * request.
 */
#include "Font.h"

#include "IdentTable.h"

#include <cstdlib>

namespace {

// a * b / c rounded half away from zero, as the desktop's MulDiv does; the
// point size and the pixel height convert through it both ways.
int mulDiv(int a, int b, int c)
{
    // Widened to 64 bits so that the product of two ints cannot overflow before the division.
    const qint64 product = qint64(a) * b;
    qint64 quotient = product / c;
    const qint64 remainder = product % c;
    // Doubling the remainder finds the half without fractions. For 8 points, 8 * 96 / 72 is 10
    // with remainder 48; 96 >= 72, so it becomes 11. The signs of product and divisor decide which
    // way is away from zero.
    if (2 * std::llabs(remainder) >= std::llabs(qint64(c)))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    return int(quotient);
}

constexpr int screenDpi = 96;
constexpr int pointsPerInch = 72;

struct CharsetName
{
    TFontCharset value;
    const char *name;
};

// One table serves both directions, so a name written to the stream reads back as the same
// charset.
constexpr CharsetName charsetNames[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

// Projects name the Windows fonts; we draw them with the DejaVu families
// every Debian desktop has, so that metrics stay the same from machine to machine.
QString qtFamily(const QString &name)
{
    static const char *const sans[] = {"MS Sans Serif", "Microsoft Sans Serif", "Arial",
                                       "Tahoma", "Verdana", "System"};
    static const char *const mono[] = {"Courier New", "Courier", "Fixedsys"};
    // Case is ignored, so "arial" also becomes DejaVu Sans. A name in none of the lists is passed
    // on as it is for Qt to match.
    for (const char *family : sans)
        if (name.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DejaVu Sans");
    for (const char *family : mono)
        if (name.compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
            return QStringLiteral("DejaVu Sans Mono");
    if (name.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Serif");
    return name;
}

} // namespace

bool CharsetToIdent(TFontCharset charset, QString &ident)
{
    return ValueToIdent(charsetNames, charset, ident);
}

bool IdentToCharset(const QString &ident, TFontCharset &charset)
{
    return IdentToValue(charsetNames, ident, charset);
}

TFont::TFont(QObject *parent)
    : QObject(parent)
{
}

// Copies the settings but neither the parent nor the signal connections of the other font.
TFont::TFont(const TFont &other, QObject *parent)
    : QObject(parent)
    , m_charset(other.m_charset)
    , m_color(other.m_color)
    , m_height(other.m_height)
    , m_name(other.m_name)
    , m_pitch(other.m_pitch)
    , m_style(other.m_style)
{
}

void TFont::Assign(const TFont &other)
{
    // Equal fonts return early so that listeners are not told of a change that did not happen.
    if (&other == this || sameAs(other))
        return;
    // Written directly, because going through the setters would emit Changed for each differing
    // field.
    m_charset = other.m_charset;
    m_color = other.m_color;
    m_height = other.m_height;
    m_name = other.m_name;
    m_pitch = other.m_pitch;
    m_style = other.m_style;
    changed();
}

// Covers every stored field; a new one must be added here, in Assign and in the copy constructor,
// or Assign may skip a real difference.
bool TFont::sameAs(const TFont &other) const
{
    return m_charset == other.m_charset && m_color == other.m_color
        && m_height == other.m_height && m_name == other.m_name && m_pitch == other.m_pitch
        && m_style == other.m_style;
}

// The sign flips: height -11 gives size 8, and a positive height gives a negative size.
int TFont::Size() const
{
    return -mulDiv(m_height, pointsPerInch, screenDpi);
}

void TFont::setCharset(TFontCharset charset)
{
    if (m_charset == charset)
        return;
    m_charset = charset;
    changed();
}

void TFont::setColor(TColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    changed();
}

void TFont::setHeight(int height)
{
    if (m_height == height)
        return;
    m_height = height;
    changed();
}

void TFont::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    changed();
}

void TFont::setPitch(TFontPitch pitch)
{
    if (m_pitch == pitch)
        return;
    m_pitch = pitch;
    changed();
}

void TFont::setSize(int points)
{
    // Goes through setHeight, so Changed depends on the pixel height: setting 8 points on the
    // default height of -11 emits nothing.
    setHeight(-mulDiv(points, screenDpi, pointsPerInch));
}

void TFont::setStyle(TFontStyles style)
{
    if (m_style == style)
        return;
    m_style = style;
    changed();
}

// Colour and charset are not carried over, so whoever draws must apply the colour separately.
QFont TFont::toQFont() const
{
    QFont font(qtFamily(m_name));
    // Height 0 asks the desktop for its default size.
    const int pixels = m_height == 0 ? -DefaultHeight : std::abs(m_height);
    // Qt needs a size above zero, so the sign is dropped and 0 was replaced by 11 above; heights
    // 13 and -13 draw at the same size.
    font.setPixelSize(pixels);
    font.setBold(m_style.testFlag(fsBold));
    font.setItalic(m_style.testFlag(fsItalic));
    font.setUnderline(m_style.testFlag(fsUnderline));
    font.setStrikeOut(m_style.testFlag(fsStrikeOut));
    if (m_pitch == fpFixed)
        font.setFixedPitch(true);
    // The instrument geometry is pixel-exact and the tests read pixels:
    // glyphs are drawn without grey edges.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Called after the new value is stored, so a directly connected listener already reads it.
void TFont::changed()
{
    emit Changed();
}
