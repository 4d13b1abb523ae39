#pragma once

#include <QRect>

// Canvas geometry: integer points and rectangles whose Right and Bottom lie one
// pixel past the last column and row. QRect keeps them inclusive; converting
// happens here and nowhere else.
struct TPoint
{
    int X = 0;
    int Y = 0;

    friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int width() const { return Right - Left; }
    constexpr int height() const { return Bottom - Top; }
    constexpr bool isEmpty() const { return Right <= Left || Bottom <= Top; }

    constexpr TRect translated(int dx, int dy) const
    {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    constexpr TRect inflated(int dx, int dy) const
    {
        return {Left - dx, Top - dy, Right + dx, Bottom + dy};
    }

    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect fromQRect(const QRect &r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

    friend bool operator==(const TRect &, const TRect &) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom)
{
    return {left, top, right, bottom};
}

constexpr TRect Bounds(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

// The smallest rectangle holding both; an empty one adds nothing.
constexpr TRect united(const TRect &a, const TRect &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
            a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
}

// What a window, an instrument or a font read from a file may measure. Positions
// keep to 16 bits, as the original platform's coordinates did, and a size
// must fit a screen: anything beyond is a damaged file, refused before the
// station would ask for an image of it. A negative size is a size of 0.
namespace StoredGeometry {

constexpr int MinPosition = -32768;
constexpr int MaxPosition = 32767;
constexpr int MaxExtent = 8192;

constexpr bool ValidPosition(qint64 value)
{
    return value >= MinPosition && value <= MaxPosition;
}

constexpr bool ValidExtent(qint64 value)
{
    return value <= MaxExtent && value >= MinPosition;
}

// A font's Height in pixels (negative: the character height), within what
// a line of text on a screen can be.
constexpr int MaxFontHeight = 1024;

constexpr bool ValidFontHeight(qint64 value)
{
    return value >= -MaxFontHeight && value <= MaxFontHeight;
}

} // namespace StoredGeometry
