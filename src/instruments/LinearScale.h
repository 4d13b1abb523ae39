#pragma once

#include "BaseIndicator.h"
#include "toolkit/Color.h"
#include "toolkit/Font.h"
#include "toolkit/Rect.h"

#include <QImage>
#include <QString>
#include <QVector>

// The linear scale beside a bar: major and minor ticks, value labels rounded
// to what one pixel resolves, the common power of ten, and the zones of the
// upper and lower limits. It knows nothing of the widget: the bar hands it
// its settings and takes back the finished image.
//
// The scale is laid out in a strip whose first axis u runs along the bar
// (Min at u = 0) and whose second axis v runs across it, v = 0 touching the
// bar; the strip is then placed into the image for the bar's style and side.

// What a scale is built from.
struct TLinearScaleSettings
{
    // L: the bar length in pixels.
    int Length = 0;
    double Min = 0.0;
    double Max = 1.0;
    // Sets the resolution of the labels (ScaleResolution of it).
    double ValuePerPixel = 0.0;
    int Graduations = 0;
    int MinorGraduations = 0;
    TBaseIndicator::TFontOut FontOut = TBaseIndicator::foEconom;
    double UpLimit = 1.0;
    double LowLimit = 0.0;
    TColor UpLColor = clRed;
    TColor LowLColor = clAqua;
    // The instrument's Color: the strip's fill and the labels' background.
    TColor Background = clBtnFace;
    // Font and colour of labels and ticks; null means the toolkit's default.
    const TFont *Font = nullptr;
};

// One drawing operation of the layout, in the order they are drawn.
struct TScaleItem
{
    enum class TKind { Line, Text };

    TKind Kind = TKind::Line;
    // Line: from From towards To, To left out. Text: From is the top-left corner.
    TPoint From;
    TPoint To;
    // The pen of a line; text takes the colour of its font.
    TColor Color = clBlack;
    QString Text;
    // Text in the exponent's smaller font.
    bool Small = false;
};

// The scale drawn out, before it is turned and placed.
struct TLinearScaleLayout
{
    // The surface the items are drawn on: the strip itself for foEconom
    // (L x Thickness), the upright work strip for foWide (100 x L, Max at the
    // top), which is turned into the strip afterwards.
    int SurfaceWidth = 0;
    int SurfaceHeight = 0;
    // The strip's extent across the axis.
    int Thickness = 0;
    // size: the length of the major ticks and the distance of the labels.
    int TickLength = 0;
    QVector<TScaleItem> Items;
};

// size: the point size of the axis font, used as a number of pixels.
int ScaleTickLength(const TFont &font);
// half = Round(size / 2): minor ticks, and the limit zones' half + 1 lines.
int ScaleMinorTickLength(const TFont &font);
// The font of the raised exponent: the axis font at Round(size / 1.3) points.
TFont ScaleExponentFont(const TFont &font);

// Positions along the axis: Round(i x L / G) for i = 0 .. G - 1, and
// Round(i x e + k x e / M) for k = 1 .. M - 1 in each division.
QVector<int> ScaleMajorTicks(int length, int graduations);
QVector<int> ScaleMinorTicks(int length, int graduations, int minorGraduations);
// Width of a limit zone covering `part` of `span` on `length` pixels; a
// zone narrower than 2 pixels is not drawn.
int ScaleZoneWidth(double part, double span, int length);

TLinearScaleLayout LayOutLinearScale(const TLinearScaleSettings &settings);
// The strip S: L wide, Thickness high, the axis along its top edge.
QImage DrawLinearScaleStrip(const TLinearScaleLayout &layout, const TLinearScaleSettings &settings);
// The strip turned and placed for the bar's style and the scale's side.
QImage PlaceScaleStrip(const QImage &strip, int tickLength, TBaseIndicator::TIndicatorStyle style,
                       TBaseIndicator::TAxisPosition position);
// All three: the bar's ScaleBitmap. Null when the bar has no length.
QImage BuildLinearScale(const TLinearScaleSettings &settings, TBaseIndicator::TIndicatorStyle style,
                        TBaseIndicator::TAxisPosition position);
