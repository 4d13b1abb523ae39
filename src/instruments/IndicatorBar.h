#pragma once

#include "BaseIndicator.h"
#include "ScaleRules.h"
#include "ScaleMap.h"

#include <QImage>
#include <QScopedValueRollback>
#include <QSize>

#include <memory>
#include <optional>

// The bar: the value of the linked input as a filled bar between Min and Max,
// vertical or horizontal, with an optional linear scale beside it. A new
// value only fills the strip between the old and the new end of the bar, and
// only when it moved by more than one pixel's worth; the scale is rendered
// once into ScaleBitmap whenever one of its settings or the size changes
// (LinearScale.h builds it) and the paint handler only copies it.
//
// The track bar derives from this class and reuses all of it: the state it
// needs is readable here and writable through the protected setters, and
// MoveBarEdge and WriteStyle are the two virtual operations it overrides.
class TIndicatorBar : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TBevelCut BarBevel READ BarBevel WRITE setBarBevel)
    Q_PROPERTY(TColor BarColor READ BarColor WRITE setBarColor)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(TBaseIndicator::TAxisPosition AxisPosition READ AxisPosition WRITE setAxisPosition)
    Q_PROPERTY(int MinorGraduations READ MinorGraduations WRITE setMinorGraduations)
    Q_PROPERTY(TBaseIndicator::TIndicatorStyle Style READ Style WRITE WriteStyle)
    Q_PROPERTY(TBaseIndicator::TFontOut FontOut READ FontOut WRITE setFontOut)
    Q_PROPERTY(TBaseIndicator::TValueChange ValueChange READ ValueChange WRITE setValueChange)
    Q_PROPERTY(TFont *AxisFont READ AxisFont)
    Q_PROPERTY(int Graduations READ Graduations WRITE setGraduations)
    Q_PROPERTY(double UpLimit READ UpLimit WRITE setUpLimit)
    Q_PROPERTY(double LowLimit READ LowLimit WRITE setLowLimit)
    Q_PROPERTY(TColor LowLColor READ LowLColor WRITE setLowLColor)
    Q_PROPERTY(TColor UpLColor READ UpLColor WRITE setUpLColor)

public:
    explicit TIndicatorBar(QWidget *parent = nullptr);
    ~TIndicatorBar() override;
    Q_DISABLE_COPY(TIndicatorBar)

    // Snaps (vcDiscrete), limits to the range, draws the strip that changed
    // and reports a changed Current; a move of one pixel's worth or less is
    // neither drawn nor reported.
    void WriteCurrent(double value) override;
    // Undoes the scale's room that Graduations added to the stored size.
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

    // The bar itself.
    TColor BarColor() const { return m_barColor; }
    void setBarColor(TColor color);
    TBevelCut BarBevel() const { return m_barBevel; }
    void setBarBevel(TBevelCut bevel);
    TIndicatorStyle Style() const { return m_style; }
    // The writer of Style: turns the bar, its size and its scale.
    virtual void WriteStyle(TIndicatorStyle style);

    // The scale.
    TAxisPosition AxisPosition() const { return m_axisPosition; }
    // Moves the bar across to the other side of the scale; virtual for the
    // track bar, whose buttons go with it.
    virtual void setAxisPosition(TAxisPosition position);
    int Graduations() const { return m_graduations; }
    void setGraduations(int graduations);
    int MinorGraduations() const { return m_minorGraduations; }
    void setMinorGraduations(int graduations);
    TFontOut FontOut() const { return m_fontOut; }
    void setFontOut(TFontOut fontOut);
    TFont *AxisFont() const { return m_axisFont.get(); }
    void setAxisFont(const TFont &font);

    // Snapping.
    TValueChange ValueChange() const { return m_valueChange; }
    void setValueChange(TValueChange change);
    // The track bar's step; always 0 in a plain bar. While it is above 0 the
    // bar stays vcDiscrete.
    double Increment() const { return m_increment; }

    // State the drawing works from.
    TRect BarRect() const { return m_barRect; }
    int BarEdge() const { return m_barEdge; }
    double ValuePerPixel() const { return m_valuePerPixel; }
    double DiscreteStep() const { return m_discreteStep; }
    double DrawnValue() const { return m_drawnValue; }
    const QImage &ScaleBitmap() const { return m_scaleBitmap; }
    bool ScaleShown() const { return m_scaleShown; }
    bool RebuildOnResize() const { return m_rebuildOnResize; }

    // Geometry, as plain functions of the state.
    // BarRect's extent along the bar.
    int BarLength() const { return BarLengthOf(m_barRect, m_style); }
    static int BarLengthOf(const TRect &barRect, TIndicatorStyle style);
    // The range laid onto BarRect: Min at the left (isHorizontal) or the
    // bottom (isVertical), Max at the other end.
    TScaleMap BarMap() const { return BarMapFor(m_barRect, m_style, m_range.Min, m_range.Max); }
    static TScaleMap BarMapFor(const TRect &barRect, TIndicatorStyle style, double min, double max);
    // The pixel of a value: an x for isHorizontal, a y for isVertical,
    // limited to BarRect's ends.
    int PixelPosition(double value) const;
    static int PixelPositionIn(const TRect &barRect, TIndicatorStyle style, double min, double max,
                               double value);
    // BarRect for a WorkRect with a scale of that image size beside the bar
    // (scaleSize empty: no scale).
    static TRect BarRectFor(const TRect &workRect, TIndicatorStyle style, TAxisPosition position,
                            const QSize &scaleSize);
    // Where the paint handler draws ScaleBitmap.
    TPoint ScalePos() const;
    static TPoint ScalePosFor(const TRect &barRect, const TRect &workRect, TIndicatorStyle style,
                              TAxisPosition position);

    // Stored rules of the component stream: the doubles are left out at 0,
    // except Max and UpLimit, whose value at creation is 1.
    Q_INVOKABLE bool isMaxStored() const { return true; }
    Q_INVOKABLE bool isMinStored() const { return m_range.Min != 0.0; }
    Q_INVOKABLE bool isUpLimitStored() const { return true; }
    Q_INVOKABLE bool isLowLimitStored() const { return m_range.LowLimit != 0.0; }

protected:
    // Moves the drawn end of the bar to a pixel position: fills the strip
    // between BarEdge and it, then BarEdge is the position. Only on a parent.
    virtual void MoveBarEdge(int position);

    // Rebuilds the scale without its room, renders the header, builds it again.
    void FontChanged() override;
    // BarRect, ValuePerPixel, the scale for the new length, the bar at Current.
    void Resize() override;
    // Base painting, bar frame, scale image, bar at Current.
    void Paint() override;

    // For the track bar, which moves the bar's ends and snaps to its step.
    void setBarRect(const TRect &rect) { m_barRect = rect; }
    void setBarEdge(int edge) { m_barEdge = edge; }
    void setValuePerPixel(double valuePerPixel) { m_valuePerPixel = valuePerPixel; }
    void setDiscreteStep(double step) { m_discreteStep = step; }
    // Until the guard goes, a resize lays the bar out around the scale
    // image as it is: the size adjustments that make room for a new image.
    [[nodiscard]] QScopedValueRollback<bool> KeepScaleOnResize()
    {
        return QScopedValueRollback<bool>(m_rebuildOnResize, false);
    }
    void storeIncrement(double increment) { m_increment = increment; }

    // Renders ScaleBitmap for the present settings and bar length.
    void RebuildScale();
    // WriteCurrent(Current) past the one-pixel threshold.
    void RedrawAtCurrent();
    // ValueChange to vcContinual and back, which takes the step anew.
    void RecomputeDiscreteStep();
    // The size adjustments, each keeping the scale on resize.
    void AddScaleRoom();
    void RemoveScaleRoom();
    void AdjustScaleRoom(const QSize &oldImageSize);

private:
    // The scale drawn anew when it is shown (limits or their colours changed).
    void scaleChanged();
    void rangeChanged();
    // Bar frame, scale image and bar over the base painting.
    void paintBar(TCanvas &canvas);
    // The part of BarRect between two places along the bar, from <= to.
    TRect barStrip(int from, int to) const;
    void axisFontChanged();
    // (Max - Min) over the present bar length.
    double valuePerPixelNow() const;
    // The image's thickness across the bar when a scale is shown.
    QSize shownScaleSize() const;

    TScaleRange m_range;
    TColor m_barColor = clRed;
    TBevelCut m_barBevel = bvLowered;
    TIndicatorStyle m_style = isHorizontal;
    TAxisPosition m_axisPosition = apBottomRight;
    int m_graduations = 0;
    int m_minorGraduations = 0;
    TFontOut m_fontOut = foEconom;
    std::unique_ptr<TFont> m_axisFont;
    TValueChange m_valueChange = vcContinual;
    double m_increment = 0.0;

    TRect m_barRect;
    int m_barEdge = 100;
    double m_valuePerPixel = 0.005;
    double m_discreteStep = 0.005;
    double m_drawnValue = 0.0;
    QImage m_scaleBitmap;
    // The background the scale was rendered on.
    TColor m_scaleColor = clBtnFace;
    bool m_scaleShown = false;
    bool m_rebuildOnResize = true;
    // A Max read from a file before the Min it lies above (see setMax).
};
