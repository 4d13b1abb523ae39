#pragma once

#include "BaseIndicator.h"
#include "ScaleRules.h"
#include "ScaleMap.h"

#include <QVector>

#include <memory>
#include <optional>

// The pointer meter: a circular scale arc with major and minor ticks, value
// labels, the zones of the two limits and a thin triangular needle turning
// about the arc's centre. Five layouts (MetrType): half circles opening
// downwards, to the left, to the right or upwards, and a three-quarter watch
// dial open at the bottom.
//
// The face is drawn by every full paint; between paints a new value only
// erases the needle in the background colour and draws it again, and only
// when the value moved by more than Resolution (about one pixel of arc).
//
// Angles are radians; the point at angle a on a circle of radius r about
// (cx, cy) is (cx - r cos a, cy - r sin a): 0 is the leftmost point, pi/2 the
// top, and angles grow clockwise on the screen. Every layout runs clockwise
// from Min to Max.
class TVoltIndicator : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(TColor ArrowColor READ ArrowColor WRITE setArrowColor)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(double UpLimit READ UpLimit WRITE setUpLimit)
    Q_PROPERTY(double LowLimit READ LowLimit WRITE setLowLimit)
    Q_PROPERTY(TColor LowLColor READ LowLColor WRITE setLowLColor)
    Q_PROPERTY(TColor UpLColor READ UpLColor WRITE setUpLColor)
    Q_PROPERTY(int MinorGraduations READ MinorGraduations WRITE setMinorGraduations)
    Q_PROPERTY(TVoltType MetrType READ MetrType WRITE setMetrType)
    Q_PROPERTY(int Graduations READ Graduations WRITE setGraduations)
    Q_PROPERTY(TFont *AxisFont READ AxisFont)
    Q_PROPERTY(TBaseIndicator::TFontOut FontOut READ FontOut WRITE setFontOut)

public:
    enum TVoltType { vtTopMetr, vtLeftMetr, vtRightMetr, vtBottomMetr, vtWatchMetr };
    Q_ENUM(TVoltType)

    using TGeometry = TDialGeometry;

    // What the geometry is measured from: the axis font's size S, the
    // instrument font's size F, and text sizes in the axis font: the labels
    // of Min, Max, Max / 3 and Max / 2, and the height of "0".
    struct TMeasures
    {
        int AxisSize = 0;
        int FontSize = 0;
        int MinWidth = 0;
        int MaxWidth = 0;
        int ThirdWidth = 0;
        int HalfWidth = 0;
        int ZeroHeight = 0;
    };

    explicit TVoltIndicator(QWidget *parent = nullptr);
    ~TVoltIndicator() override;
    Q_DISABLE_COPY(TVoltIndicator)

    // Moves the needle to the value (limited to the scale), unless it moved
    // by Resolution or less from a Current other than Min. Never reports.
    void WriteCurrent(double value) override;
    void Loaded() override;

    // Range and limits.
    double Max() const { return m_range.Max; }
    void setMax(double value);
    double Min() const { return m_range.Min; }
    void setMin(double value);
    double UpLimit() const { return m_range.UpLimit; }
    void setUpLimit(double value);
    double LowLimit() const { return m_range.LowLimit; }
    void setLowLimit(double value);
    TColor UpLColor() const { return m_range.UpLColor; }
    void setUpLColor(TColor color);
    TColor LowLColor() const { return m_range.LowLColor; }
    void setLowLColor(TColor color);

    // The scale.
    int Graduations() const { return m_graduations; }
    void setGraduations(int graduations);
    int MinorGraduations() const { return m_minorGraduations; }
    void setMinorGraduations(int graduations);
    TFontOut FontOut() const { return m_fontOut; }
    void setFontOut(TFontOut fontOut);
    TFont *AxisFont() const { return m_axisFont.get(); }
    void setAxisFont(const TFont &font);

    // Needle and layout.
    TColor ArrowColor() const { return m_arrowColor; }
    void setArrowColor(TColor color);
    TVoltType MetrType() const { return m_metrType; }
    void setMetrType(TVoltType type);

    // State the drawing works from; the geometry follows the size, the
    // fonts, the range and the layout as they change.
    double Resolution() const { return m_resolution; }
    double StartAngle() const { return m_startAngle; }
    double EndAngle() const { return m_endAngle; }
    int CenterX() const { return m_geometry.CenterX; }
    int CenterY() const { return m_geometry.CenterY; }
    int PointerLength() const { return m_geometry.PointerLength; }
    TPoint PointerTip() const { return m_pointerTip; }

    // The angles of a layout: Min at the first, Max at the second.
    static double StartAngleOf(TVoltType type);
    static double EndAngleOf(TVoltType type);
    // The range laid onto the layout's angles.
    TScaleMap AngleMap() const { return TScaleMap(m_range.Min, m_range.Max, m_startAngle, m_endAngle); }
    // The angle of a value, the scale's end angles beyond the range.
    double AngleOf(double value) const { return AngleMap().transformOnTrack(value); }
    // The pixel at an angle and a radius about a centre, each part rounded.
    static TPoint PointAt(int cx, int cy, double radius, double angle);
    // The needle from the centre to its tip: 4 pixels wide at the centre.
    static QVector<TPoint> PointerTriangle(int cx, int cy, TPoint tip, int pointerLength);
    // The quadrant whose corner a horizontal label takes at a tick of that
    // angle (1 upper left, 2 upper right, 3 lower right, 4 lower left).
    static int LabelQuadrant(TVoltType type, double angle);
    // The arc's centre and radius for a layout in a work rectangle.
    static TGeometry GeometryFor(TVoltType type, const TRect &work, const TMeasures &measures);
    // The same for the present settings, measured in the present fonts.
    TGeometry Geometry() const;

    // Stored rules of the component stream: the doubles are left out at 0,
    // except Max and UpLimit, whose value at creation is 1, and Current,
    // which is 0.5 at creation.
    Q_INVOKABLE bool isCurrentStored() const override { return true; }
    Q_INVOKABLE bool isMaxStored() const { return true; }
    Q_INVOKABLE bool isMinStored() const { return m_range.Min != 0.0; }
    Q_INVOKABLE bool isUpLimitStored() const { return true; }
    Q_INVOKABLE bool isLowLimitStored() const { return m_range.LowLimit != 0.0; }
    Q_INVOKABLE bool isFontOutStored() const { return m_fontOut != foWide; }

protected:
    // The base behaviour, then the geometry and the face in the new font.
    void FontChanged() override;
    // Resolution and the geometry for the new size; no repaint of its own.
    void Resize() override;
    // Base painting, the face, the needle at Current, the inner bevel.
    void Paint() override;
    void changeEvent(QEvent *event) override;

private:
    // A full paint now when there is a parent to paint on, later otherwise.
    void paintNow();
    // The size a change of type gives: width and height exchanged between
    // the families, the watch meter squared.
    void reshape(TVoltType from, TVoltType to);
    // (Max - Min) over the pixels of arc of the present work rectangle.
    double resolutionNow() const;
    // Keeps the geometry to the present settings: after every change of
    // what it is measured from.
    void layOut();
    void rangeChanged();
    TMeasures measures(const TCanvas &canvas) const;
    void drawScale(TCanvas &canvas);
    void drawExponent(TCanvas &canvas, int n);
    void drawZone(TCanvas &canvas, double from, double to, TColor color);
    void drawTicksAndLabels(TCanvas &canvas, int r, int n);
    void drawPointer(TPoint tip, TColor color);
    // Redraws the needle at Current whatever the threshold says.
    void forcePointer();

    TScaleRange m_range;
    TColor m_arrowColor = clBlack;
    int m_graduations = 5;
    int m_minorGraduations = 2;
    TVoltType m_metrType = vtTopMetr;
    TFontOut m_fontOut = foWide;
    std::unique_ptr<TFont> m_axisFont;

    double m_resolution = 0.001;
    double m_startAngle;
    double m_endAngle;
    TGeometry m_geometry;
    TPoint m_pointerTip;
    // A Max read from a file before the Min it lies above (see setMax).
};
