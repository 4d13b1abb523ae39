#pragma once

#include <QString>

// Rules shared by every scale of the instruments.

// The power of ten a scale factors out of its labels, for a span Max - Min.
int ScaleExponent(double span);

// The label of value x on a scale whose value per pixel is 10^r (r rounded,
// ties to even) and whose factored-out exponent is n.
QString ScaleLabelText(int r, int n, double x);

// r for a scale: the nearest integer to log10(valuePerPixel), ties to even.
int ScaleResolution(double valuePerPixel);
