#pragma once

#include <QImage>
#include <QString>

// The small pictures the instruments draw on their buttons and faces, kept
// as BMP files in the resources (":/glyphs/<name>.bmp"): "SpinUp" and
// "SpinDown" (9 x 6), "SpinRight" and "SpinLeft" (6 x 9). A null image for
// a name that is not there.
QImage LoadGlyph(const QString &name);

// A glyph as a flat button shows it: every pixel of the colour of its
// bottom-left pixel becomes transparent, so the button's face shows through.
QImage TransparentGlyph(const QImage &glyph);
