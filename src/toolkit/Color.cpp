#include "Color.h"

#include "IdentTable.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>

namespace {

constexpr quint32 fromRGB(quint32 rrggbb)
{
    // Written as 0xRRGGBB below because that is how the classic scheme is
    // usually quoted; the colour value keeps red in the low byte.
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// The classic desktop scheme, used for the system colours the Qt palette has
// no role for, and for all of them when there is no application yet.
constexpr std::array<quint32, 31> classicSystemColors = {
    fromRGB(0xD4D0C8), // 0 scroll bar
    fromRGB(0x3A6EA5), // 1 background
    fromRGB(0x0A246A), // 2 active caption
    fromRGB(0x808080), // 3 inactive caption
    fromRGB(0xD4D0C8), // 4 menu
    fromRGB(0xFFFFFF), // 5 window
    fromRGB(0x000000), // 6 window frame
    fromRGB(0x000000), // 7 menu text
    fromRGB(0x000000), // 8 window text
    fromRGB(0xFFFFFF), // 9 caption text
    fromRGB(0xD4D0C8), // 10 active border
    fromRGB(0xD4D0C8), // 11 inactive border
    fromRGB(0x808080), // 12 application work space
    fromRGB(0x0A246A), // 13 highlight
    fromRGB(0xFFFFFF), // 14 highlight text
    fromRGB(0xD4D0C8), // 15 button face
    fromRGB(0x808080), // 16 button shadow
    fromRGB(0x808080), // 17 gray text
    fromRGB(0x000000), // 18 button text
    fromRGB(0xD4D0C8), // 19 inactive caption text
    fromRGB(0xFFFFFF), // 20 button highlight
    fromRGB(0x404040), // 21 3-D dark shadow
    fromRGB(0xD4D0C8), // 22 3-D light
    fromRGB(0x000000), // 23 info text
    fromRGB(0xFFFFE1), // 24 info background
    fromRGB(0xB5B5B5), // 25 (unused by the desktop)
    fromRGB(0x000080), // 26 hot light
    fromRGB(0xA6CAF0), // 27 gradient active caption
    fromRGB(0xC0C0C0), // 28 gradient inactive caption
    fromRGB(0x316AC5), // 29 menu highlight
    fromRGB(0xECE9D8), // 30 menu bar
};

struct PaletteEntry
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colours that follow the desktop: these are the ones the
// instruments draw their bevels, faces and texts with.
std::optional<PaletteEntry> paletteEntry(quint32 index)
{
    switch (index) {
    case 5: return PaletteEntry{QPalette::Active, QPalette::Base};
    case 8: return PaletteEntry{QPalette::Active, QPalette::WindowText};
    case 13: return PaletteEntry{QPalette::Active, QPalette::Highlight};
    case 14: return PaletteEntry{QPalette::Active, QPalette::HighlightedText};
    case 15: return PaletteEntry{QPalette::Active, QPalette::Button};
    case 16: return PaletteEntry{QPalette::Active, QPalette::Dark};
    case 17: return PaletteEntry{QPalette::Disabled, QPalette::Text};
    case 18: return PaletteEntry{QPalette::Active, QPalette::ButtonText};
    case 20: return PaletteEntry{QPalette::Active, QPalette::Light};
    case 21: return PaletteEntry{QPalette::Active, QPalette::Shadow};
    case 22: return PaletteEntry{QPalette::Active, QPalette::Midlight};
    case 23: return PaletteEntry{QPalette::Active, QPalette::ToolTipText};
    case 24: return PaletteEntry{QPalette::Active, QPalette::ToolTipBase};
    default: return std::nullopt;
    }
}

quint32 systemColorToRGB(quint32 index)
{
    if (qGuiApp) {
        if (const auto entry = paletteEntry(index)) {
            const QColor c = QGuiApplication::palette().color(entry->group, entry->role);
            return quint32(RGBColor(c.red(), c.green(), c.blue()));
        }
    }
    return index < classicSystemColors.size() ? classicSystemColors[index] : 0;
}

struct ColorName
{
    TColor value;
    const char *name;
};

constexpr ColorName colorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

} // namespace

quint32 ColorToRGB(TColor c)
{
    if (IsSystemColor(c))
        return systemColorToRGB(quint32(c) & 0xFF);
    // The top byte is a flag (clNone, clDefault) that the screen ignores, so
    // clNone shows as white and clDefault as black.
    return quint32(c) & 0xFFFFFF;
}

QColor ColorToQColor(TColor c)
{
    const quint32 rgb = ColorToRGB(c);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

TColor QColorToColor(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

bool ColorToIdent(TColor c, QString &ident)
{
    return ValueToIdent(colorNames, c, ident);
}

bool IdentToColor(const QString &ident, TColor &c)
{
    return IdentToValue(colorNames, ident, c);
}
