#pragma once

#include "Color.h"

#include <QFont>
#include <QFontDialog>

class QPushButton;
class TFont;

// The desktop's font dialog for one of our fonts. That dialog works in
// points and has no colour, so it opens on the family the desktop draws the
// font with, the font's size in points at 96 dpi and its style, carries a
// colour button, and gives back only what the user changed: OK on an
// untouched dialog leaves the font exactly as it was, a stored name that
// the desktop lacks ("MS Sans Serif") included.
class TFontDialog : public QFontDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TFontDialog)

public:
    explicit TFontDialog(const TFont &font, QWidget *parent = nullptr);

    // Writes what the user changed into `font`.
    void ChosenFont(TFont &font) const;
    TColor Color() const { return m_color; }

    QPushButton *ColorBtn = nullptr;

private:
    void ColorBtnClick();
    void showColor();

    // What the dialog showed when it opened.
    QFont m_opened;
    TColor m_color;
};
