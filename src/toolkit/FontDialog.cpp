#include "FontDialog.h"

#include "Dialogs.h"
#include "Font.h"

#include <QDialogButtonBox>
#include <QFontInfo>
#include <QPixmap>
#include <QPushButton>

namespace {

// The font as the dialog can show it: the family and the style name the
// desktop really draws it with (the dialog's own guess from a weight and a
// slant lands on "Oblique" for DejaVu Sans), and whole points at 96 dpi.
QFont PresetFont(const TFont &font)
{
    const QFont drawn = font.toQFont();
    const QFontInfo info(drawn);
    QFont preset(info.family());
    preset.setStyleName(info.styleName());
    preset.setPointSize(qMax(1, qRound(drawn.pixelSize() * 72.0 / 96.0)));
    preset.setUnderline(drawn.underline());
    preset.setStrikeOut(drawn.strikeOut());
    return preset;
}

// The style flags of `chosen` that differ from `opened`, laid over `style`.
TFont::TFontStyles ChangedStyle(TFont::TFontStyles style, const QFont &opened, const QFont &chosen)
{
    const struct {
        TFont::TFontStyle flag;
        bool (QFont::*isSet)() const;
    } flags[] = {
        {TFont::fsBold, &QFont::bold},
        {TFont::fsItalic, &QFont::italic},
        {TFont::fsUnderline, &QFont::underline},
        {TFont::fsStrikeOut, &QFont::strikeOut},
    };
    for (const auto &f : flags)
        if ((chosen.*f.isSet)() != (opened.*f.isSet)())
            style.setFlag(f.flag, (chosen.*f.isSet)());
    return style;
}

} // namespace

TFontDialog::TFontDialog(const TFont &font, QWidget *parent)
    : QFontDialog(parent)
    , m_color(font.Color())
{
    // The desktop's own dialog would have no room for the colour button.
    setOption(QFontDialog::DontUseNativeDialog);
    setCurrentFont(PresetFont(font));
    m_opened = currentFont();

    ColorBtn = new QPushButton(QStringLiteral("&Цвет..."), this);
    ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
    ColorBtn->setAutoDefault(false);
    if (auto *buttons = findChild<QDialogButtonBox *>())
        buttons->addButton(ColorBtn, QDialogButtonBox::ActionRole);
    connect(ColorBtn, &QPushButton::clicked, this, &TFontDialog::ColorBtnClick);
    showColor();
}

void TFontDialog::ChosenFont(TFont &font) const
{
    const QFont chosen = currentFont();
    if (chosen.family() != m_opened.family())
        font.setName(chosen.family());
    if (chosen.pointSize() > 0 && chosen.pointSize() != m_opened.pointSize())
        font.setSize(chosen.pointSize());
    font.setStyle(ChangedStyle(font.Style(), m_opened, chosen));
    font.setColor(m_color);
}

void TFontDialog::ColorBtnClick()
{
    TColor chosen = m_color;
    if (!TDialogs::instance().ChooseColor(chosen))
        return;
    m_color = chosen;
    showColor();
}

void TFontDialog::showColor()
{
    QPixmap swatch(16, 12);
    swatch.fill(ColorToQColor(m_color));
    ColorBtn->setIcon(swatch);
}
