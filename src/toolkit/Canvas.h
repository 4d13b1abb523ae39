#pragma once

#include "Color.h"
#include "Font.h"
#include "Rect.h"

#include <QImage>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// pmCopy draws the pen colour; pmXor combines it with what is there; pmNot inverts.
enum class TPenMode { pmCopy, pmXor, pmNot };
enum class TBrushStyle { bsSolid, bsClear };

// Drawing on an image with the rules of the Windows GDI that the instrument
// geometry is written for: rectangles exclude Right and Bottom, lines exclude
// their end point, text is drawn at its top-left corner on an opaque
// background of the brush colour (unless the brush is clear), no antialiasing.
// The canvas does not own its image; it opens a painter per operation, so the
// image may be read or copied between calls.
class TCanvas
{
public:
    explicit TCanvas(QImage *target = nullptr);
    ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    void setTarget(QImage *target) { m_target = target; }
    QImage *target() const { return m_target; }

    // Pen
    TColor PenColor() const { return m_penColor; }
    void setPenColor(TColor c) { m_penColor = c; }
    int PenWidth() const { return m_penWidth; }
    void setPenWidth(int w) { m_penWidth = w < 1 ? 1 : w; }
    TPenStyle PenStyle() const { return m_penStyle; }
    void setPenStyle(TPenStyle s) { m_penStyle = s; }
    TPenMode PenMode() const { return m_penMode; }
    void setPenMode(TPenMode m) { m_penMode = m; }

    // Brush
    TColor BrushColor() const { return m_brushColor; }
    void setBrushColor(TColor c) { m_brushColor = c; }
    TBrushStyle BrushStyle() const { return m_brushStyle; }
    void setBrushStyle(TBrushStyle s) { m_brushStyle = s; }

    // Font: the canvas keeps a copy.
    TFont &Font() { return m_font; }
    const TFont &Font() const { return m_font; }
    void setFont(const TFont &font) { m_font.Assign(font); }

    TPoint PenPos() const { return m_penPos; }

    // Fills the rectangle (Right and Bottom excluded) with the brush colour.
    void FillRect(const TRect &r);
    // Outline with the pen on the rectangle's edge pixels (Right-1, Bottom-1 the
    // last ones), inside filled with the brush unless the brush is clear.
    void Rectangle(const TRect &r);
    // A one-pixel frame in the brush colour (the GDI's FrameRect).
    void FrameRect(const TRect &r);
    void MoveTo(int x, int y);
    // Line from the pen position to (x, y) without the end point; pen moves there.
    void LineTo(int x, int y);
    void Polyline(const QVector<TPoint> &points);
    // Filled with the brush, outlined with the pen.
    void Polygon(const QVector<TPoint> &points);
    void Ellipse(const TRect &r);
    // Counter-clockwise from the ray through (x3, y3) to the ray through (x4, y4),
    // on the ellipse inscribed in (x1, y1, x2, y2) with x2, y2 exclusive.
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

    void TextOut(int x, int y, const QString &text);
    // Text turned counter-clockwise by escapement tenths of a degree about its
    // top-left corner (900 reads bottom to top).
    void TextOutTurned(int x, int y, const QString &text, int escapement);
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;

    // One ring per pixel of width: left and top edges in `top`, right and bottom
    // edges in `bottom` (the top-right and bottom-left corners take `bottom`);
    // `r` shrinks by `width` on every side.
    void Frame3D(TRect &r, TColor top, TColor bottom, int width);
    // The dotted focus rectangle, drawn by XOR: drawing it twice removes it.
    void DrawFocusRect(const TRect &r);

    TColor Pixel(int x, int y) const;
    void setPixel(int x, int y, TColor c);

    void Draw(int x, int y, const QImage &image);
    void StretchDraw(const TRect &dest, const QImage &image);
    void CopyRect(const TRect &dest, const QImage &source, const TRect &sourceRect);

private:
    void paintWith(const std::function<void(QPainter &)> &draw);
    bool copyPixelsDirectly(const TRect &dest, const QImage &source, const TRect &sourceRect);

    QImage *m_target = nullptr;
    TColor m_penColor = clBlack;
    int m_penWidth = 1;
    TPenStyle m_penStyle = TPenStyle::psSolid;
    TPenMode m_penMode = TPenMode::pmCopy;
    TColor m_brushColor = clWhite;
    TBrushStyle m_brushStyle = TBrushStyle::bsSolid;
    TFont m_font;
    TPoint m_penPos;
};
