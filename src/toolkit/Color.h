#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// A colour value as the project files store it: 0x00BBGGRR for an RGB colour,
// or 0x80000000 + index for a system colour that follows the desktop palette.
enum TColor : quint32 {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clMoneyGreen = 0xC0DCC0,
    clSkyBlue = 0xF0CAA6,
    clCream = 0xF0FBFF,
    clMedGray = 0xA4A0A0,

    clScrollBar = 0x80000000,
    clBackground = 0x80000001,
    clActiveCaption = 0x80000002,
    clInactiveCaption = 0x80000003,
    clMenu = 0x80000004,
    clWindow = 0x80000005,
    clWindowFrame = 0x80000006,
    clMenuText = 0x80000007,
    clWindowText = 0x80000008,
    clCaptionText = 0x80000009,
    clActiveBorder = 0x8000000A,
    clInactiveBorder = 0x8000000B,
    clAppWorkSpace = 0x8000000C,
    clHighlight = 0x8000000D,
    clHighlightText = 0x8000000E,
    clBtnFace = 0x8000000F,
    clBtnShadow = 0x80000010,
    clGrayText = 0x80000011,
    clBtnText = 0x80000012,
    clInactiveCaptionText = 0x80000013,
    clBtnHighlight = 0x80000014,
    cl3DDkShadow = 0x80000015,
    cl3DLight = 0x80000016,
    clInfoText = 0x80000017,
    clInfoBk = 0x80000018,
    clHotLight = 0x8000001A,
    clGradientActiveCaption = 0x8000001B,
    clGradientInactiveCaption = 0x8000001C,
    clMenuHighlight = 0x8000001D,
    clMenuBar = 0x8000001E,

    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

constexpr TColor ColorFromValue(quint32 value) { return static_cast<TColor>(value); }
constexpr TColor RGBColor(int r, int g, int b)
{
    return ColorFromValue(quint32(r & 0xFF) | quint32(g & 0xFF) << 8 | quint32(b & 0xFF) << 16);
}
constexpr bool IsSystemColor(TColor c) { return (quint32(c) & 0x80000000u) != 0; }

// The RGB value (0x00BBGGRR) a colour shows as now: system colours resolve
// through the application palette.
quint32 ColorToRGB(TColor c);
QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor &c);

// Identifier names used by the component stream ("clBtnFace", "clRed", ...).
// ColorToIdent gives false for a value without a name.
bool ColorToIdent(TColor c, QString &ident);
bool IdentToColor(const QString &ident, TColor &c);
