/*
 * Loads resource bitmaps and keys out their background by colour.
 */
#include "Glyphs.h"

QImage LoadGlyph(const QString &name)
{
    return QImage(QStringLiteral(":/glyphs/%1.bmp").arg(name), "BMP");
}

QImage TransparentGlyph(const QImage &glyph)
{
    // A null image has no corner pixel to read.
    if (glyph.isNull())
        return glyph;
    // Gives each pixel its own alpha, which the writes below need.
    QImage result = glyph.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = result.pixel(0, result.height() - 1);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            if (result.pixel(x, y) == key)
                result.setPixel(x, y, qRgba(0, 0, 0, 0));
    return result;
}
