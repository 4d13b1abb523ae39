#pragma once

#include "BaseIndicator.h"
#include "ScaleRules.h"

#include <memory>
#include <optional>

// The round dial: a three-quarter scale open at the bottom, from -75 degrees
// at the lower left over the top to 255 degrees at the lower right, with
// major and minor ticks, horizontal labels, two limit zones and a pointer.
// It may quantise its value to the minor divisions (vcDiscrete) and reports
// every value it takes through Changed. The face is drawn by Paint; a value
// change only erases the pointer and draws it again, and only when the value
// moved by more than Resolution (about one pixel of arc) from the value the
// pointer was last placed at.
//
// Angles are radians growing clockwise on the screen, 0 at the leftmost
// point and pi/2 at the top: the point at angle a and radius r is
// (Cx - r cos a, Cy - r sin a).
//
// The dial control derives from it: the pointer is a virtual operation, a
// needle in Indicator mode and a plain line in Control mode.
class TIndicatorWatch : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(TColor ArrowColor READ ArrowColor WRITE setArrowColor)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(int Graduations READ Graduations WRITE setGraduations)
    Q_PROPERTY(int MinorGraduations READ MinorGraduations WRITE setMinorGraduations)
    Q_PROPERTY(TBaseIndicator::TValueChange ValueChange READ ValueChange WRITE setValueChange)
    Q_PROPERTY(TFont *AxisFont READ AxisFont)
    Q_PROPERTY(double UpLimit READ UpLimit WRITE setUpLimit)
    Q_PROPERTY(double LowLimit READ LowLimit WRITE setLowLimit)
    Q_PROPERTY(TColor LowLColor READ LowLColor WRITE setLowLColor)
    Q_PROPERTY(TColor UpLColor READ UpLColor WRITE setUpLColor)

public:
    // The scale's ends and its sweep.
    static const double StartAngle; // -5 pi / 12, the Min end
    static const double EndAngle;   // 17 pi / 12, the Max end
    static const double Sweep;      // 11 pi / 6

    explicit TIndicatorWatch(QWidget *parent = nullptr);
    ~TIndicatorWatch() override;
    Q_DISABLE_COPY(TIndicatorWatch)

    // Snaps (vcDiscrete), skips a move within Resolution of the value last
    // shown, limits to the range (except while read from a file), moves the
    // pointer and reports through Changed.
    void WriteCurrent(double value) override;
    // Takes a Max that arrived before the Min it lies above.
    void Loaded() override;

    TColor ArrowColor() const { return m_arrowColor; }
    void setArrowColor(TColor color);
    double Max() const { return m_range.Max; }
    void setMax(double value);
    double Min() const { return m_range.Min; }
    void setMin(double value);
    int Graduations() const { return m_graduations; }
    void setGraduations(int graduations);
    int MinorGraduations() const { return m_minorGraduations; }
    void setMinorGraduations(int graduations);
    TValueChange ValueChange() const { return m_valueChange; }
    void setValueChange(TValueChange change);
    TFont *AxisFont() const { return m_axisFont.get(); }
    void setAxisFont(const TFont &font);
    double UpLimit() const { return m_range.UpLimit; }
    void setUpLimit(double value);
    double LowLimit() const { return m_range.LowLimit; }
    void setLowLimit(double value);
    TColor LowLColor() const { return m_range.LowLColor; }
    void setLowLColor(TColor color);
    TColor UpLColor() const { return m_range.UpLColor; }
    void setUpLColor(TColor color);

    using TGeometry = TDialGeometry;

    // State the drawing works from; the geometry follows the size and the
    // axis font as they change.
    double Resolution() const { return m_resolution; }
    const TGeometry &Geometry() const { return m_geometry; }
    int CenterX() const { return m_geometry.CenterX; }
    int CenterY() const { return m_geometry.CenterY; }
    // The pointer's own length: the scale's, or less where the face keeps
    // the pointer inside something.
    int PointerLength() const { return m_pointerLength; }
    TPoint PointerTip() const { return m_pointerTip; }
    double LastShown() const { return m_lastShown; }
    double ValueStep() const { return m_valueStep; }
    double AngleStep() const { return m_angleStep; }
    int LabelExponent() const { return m_labelExponent; }
    // The number of steps of the discrete grid over the whole scale.
    int Divisions() const;

    // Geometry, as plain functions.
    // The pointer's angle for a value: the Max end above Max, the Min end below Min.
    static double PointerAngle(double value, double min, double max);
    // The point at an angle and radius about a centre, each coordinate rounded.
    static TPoint PointAt(int cx, int cy, double radius, double angle);
    // The geometry of a work rectangle for an axis font of that Size whose
    // "00" is pairWidth wide and whose "10" is textHeight high.
    static TGeometry GeometryFor(const TRect &work, int axisSize, int pairWidth, int textHeight);
    // The label quadrant of a tick angle: 1 upper left, 2 upper right, 3
    // lower right, 4 lower left of the tick's outer end.
    static int LabelQuadrant(double angle);
    // The colour the scale arc is drawn in: the lower-right colour of the
    // innermost frame the base painting drew.
    static TColor ArcColorFor(TBevelCut outer, TBevelCut inner, TColor axisColor);

    // Stored rules: floating-point values are left out at 0, except Max,
    // UpLimit and Current, whose values at creation are not 0.
    Q_INVOKABLE bool isMaxStored() const { return true; }
    Q_INVOKABLE bool isMinStored() const { return m_range.Min != 0.0; }
    Q_INVOKABLE bool isUpLimitStored() const { return true; }
    Q_INVOKABLE bool isLowLimitStored() const { return m_range.LowLimit != 0.0; }
    Q_INVOKABLE bool isCurrentStored() const override { return true; }

protected:
    // The pointer from the centre to the tip: a needle in Indicator mode, a
    // line of that pen width in Control mode. Drawing only; the caller shows
    // what was drawn through ShowDrawn.
    virtual void DrawPointer(const TPoint &tip, TColor color, int penWidth);
    // The base's Resize, then Resolution and the geometry for the new size.
    void Resize() override;
    // The geometry for the present size and axis font, and the pointer the
    // length of the scale's.
    virtual void LayOut();
    // Nothing without a parent; otherwise PaintInstrument.
    void Paint() final;
    // Face, then the pointer at Current.
    virtual void PaintInstrument();

    // The face alone: base painting, scale and the inner frame.
    void PaintFace();
    // The scale, labels and zones into WorkRect; sets the label exponent.
    void DrawScale();

    void setResolution(double resolution) { m_resolution = resolution; }
    void setPointerLength(int length) { m_pointerLength = length; }
    void setPointerTip(const TPoint &tip) { m_pointerTip = tip; }
    void setLastShown(double value) { m_lastShown = value; }
    // WriteCurrent(Current) past the Resolution test: the pointer is drawn
    // wherever it was.
    void ForceWriteCurrent();

    // Adds a rectangle of the image that was drawn into; ShowDrawn passes
    // what was gathered to the screen (outside a full paint).
    void MarkDrawn(const TRect &r);
    void ShowDrawn();

private:
    // min(Round(W/2), h) of WorkRect, the pixels of radius Resolution divides by.
    double resolutionFor(int heightPart) const;
    void rangeChanged();
    void recomputeSteps();
    void drawZone(TCanvas &canvas, int radius, int tickLength, double from, double to, TColor color);

    TScaleRange m_range;
    TColor m_arrowColor = clBlack;
    int m_graduations = 10;
    int m_minorGraduations = 2;
    TValueChange m_valueChange = vcContinual;
    std::unique_ptr<TFont> m_axisFont;

    double m_resolution = 0.001;
    TGeometry m_geometry;
    int m_pointerLength = 0;
    TPoint m_pointerTip;
    double m_lastShown = 0.0;
    double m_valueStep = 0.0;
    double m_angleStep = 0.0;
    int m_labelExponent = 0;

    // A Max read from a file before the Min it lies above.
    bool m_painting = false;
    TRect m_drawn;
};
