#pragma once

#include "toolkit/Color.h"
#include "toolkit/Rect.h"

#include <QString>

#include <optional>

// Rules shared by every scale of the instruments.

// The power of ten a scale factors out of its labels, for a span Max - Min.
int ScaleExponent(double span);

// The label of value x on a scale whose value per pixel is 10^r (r rounded,
// ties to even) and whose factored-out exponent is n.
QString ScaleLabelText(int r, int n, double x);

// r for a scale: the nearest integer to log10(valuePerPixel), ties to even.
int ScaleResolution(double valuePerPixel);

// Where a dial's face puts its scale: the centre of the arc, its radius, and
// the length of the pointer the scale leaves room for (radius - 2).
struct TDialGeometry
{
    int CenterX = 0;
    int CenterY = 0;
    int Radius = 0;
    int PointerLength = 0;

    friend bool operator==(const TDialGeometry &, const TDialGeometry &) = default;
};

// Where a dial's label of `width` x `height` stands against the outer end of
// its tick in quadrant 1 to 4 (the text takes the corner away from the dial),
// and whether it would overlap `previous`, the label drawn before it.
struct TDialLabelPlace
{
    TPoint At;
    bool Overlaps = false;
};
TDialLabelPlace PlaceDialLabel(int quadrant, TPoint tickEnd, int width, int height, const TRect &previous);

// A scale's range and limits with the rules of their writers: Max stays above
// Min, a limit on an end follows that end, a limit outside the range goes to
// its end, and a Max at or below the default Min read from a file (the stream
// applies Max before Min) is held until the Min is read. While reading, the
// limits never follow: the file gives them, and leaves out a limit of 0.
// The colours of the two limit zones go with them.
struct TScaleRange
{
    double Max = 1.0;
    double Min = 0.0;
    double UpLimit = 1.0;
    double LowLimit = 0.0;
    TColor UpLColor = clRed;
    TColor LowLColor = clAqua;

    // Each is true when it changed something.
    bool setMax(double value, bool loading);
    bool setMin(double value, bool loading);
    bool setUpLimit(double value);
    bool setLowLimit(double value);
    bool setUpLColor(TColor color);
    bool setLowLColor(TColor color);
    // The Max held for the Min just read, if any, and only once.
    std::optional<double> takeHeldMax();

private:
    std::optional<double> m_heldMax;
};
