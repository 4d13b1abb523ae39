/*
 * Turns a scale's span and value per pixel into powers of ten, label texts and label places, and
 * keeps a range consistent with its limits. The exponent comes from the span and the resolution
 * from the value per pixel; the label text needs both. The range setters report whether the owner
 * has to redraw, and a maximum refused during loading waits until the owner takes it back.
 */
#include "ScaleRules.h"

#include "toolkit/Numbers.h"

#include <cmath>

namespace {

// 10^k; exact up to 10^22, which covers every scale we draw. Going through a
// table keeps 10^-3 and its friends from picking up pow()'s last-bit noise.
double powerOfTen(int k)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (k >= 0 && k <= 22)
        return exact[k];
    return std::pow(10.0, k);
}

// x * 10^k, dividing by the exact power when k is negative (0.001 is not
// exact, 1000 is).
double timesPowerOfTen(double x, int k)
{
    return k >= 0 ? x * powerOfTen(k) : x / powerOfTen(-k);
}

bool usable(double v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

int ScaleExponent(double span)
{
    if (!usable(span))
        return 0;
    // A span of 5000 gives 4 here and so 3 as the result; 0.05 gives -1 and so -3.
    const int n = Round(std::log10(span));
    if (n >= 0 && n <= 3)
        return 0;
    if (n == -1 || n == -2)
        return -3;
    return n - 1;
}

QString ScaleLabelText(int r, int n, double x)
{
    // Rounds to whole steps of 10^r, then factors out 10^n: x = 2500 with r = 1 and n = 3 gives q
    // = 250 and the label 2.5.
    const int q = Round(timesPowerOfTen(x, -r));
    return FloatToStr(timesPowerOfTen(double(q), r - n));
}

int ScaleResolution(double valuePerPixel)
{
    if (!usable(valuePerPixel))
        return 0;
    return Round(std::log10(valuePerPixel));
}

// Two comparisons suffice because labels are placed clockwise, so the previous one can only lie on
// the side the dial came from.
TDialLabelPlace PlaceDialLabel(int quadrant, TPoint tickEnd, int width, int height, const TRect &previous)
{
    const int xo = tickEnd.X;
    const int yo = tickEnd.Y;
    switch (quadrant) {
    case 1:
        return {{xo - width, yo - height}, xo - width < previous.Right && yo > previous.Top};
    case 2:
        return {{xo, yo - height}, xo < previous.Right && yo - height < previous.Bottom};
    case 3:
        return {{xo, yo}, xo + width > previous.Left && yo < previous.Bottom};
    default:
        return {{xo - width, yo}, yo + height > previous.Top && xo > previous.Left};
    }
}

bool TScaleRange::setMax(double value, bool loading)
{
    if (value == Max)
        return false;
    // Written so that a NaN is refused as well.
    if (!(value > Min)) {
        if (loading)
            m_heldMax = value;
        return false;
    }
    // Must run before Max is overwritten, since equality with the old Max is what marks a limit
    // that follows.
    if (UpLimit == Max && !loading)
        UpLimit = value;
    Max = value;
    return true;
}

bool TScaleRange::setMin(double value, bool loading)
{
    // NaN fails the comparison and is refused; unlike a refused Max, a refused Min is not held.
    if (value == Min || !(value < Max))
        return false;
    if (LowLimit == Min && !loading)
        LowLimit = value;
    Min = value;
    return true;
}

bool TScaleRange::setUpLimit(double value)
{
    if (value == UpLimit)
        return false;
    UpLimit = (Min < value && value < Max) ? value : Max;
    return true;
}

bool TScaleRange::setLowLimit(double value)
{
    if (value == LowLimit)
        return false;
    LowLimit = (Min < value && value < Max) ? value : Min;
    return true;
}

bool TScaleRange::setUpLColor(TColor color)
{
    if (color == UpLColor)
        return false;
    UpLColor = color;
    return true;
}

bool TScaleRange::setLowLColor(TColor color)
{
    if (color == LowLColor)
        return false;
    LowLColor = color;
    return true;
}

std::optional<double> TScaleRange::takeHeldMax()
{
    std::optional<double> held;
    // The swap empties the member; moving from an optional would leave it engaged.
    held.swap(m_heldMax);
    return held;
}
