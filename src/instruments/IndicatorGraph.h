#pragma once

#include "BaseIndicator.h"
#include "ScaleRules.h"
#include "toolkit/Canvas.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>

// Where the recorder reads the time: a date and time in days, as the
// station's clock gives it. Tests put a clock of their own in its place.
class TRecorderClock
{
public:
    virtual ~TRecorderClock() = default;
    virtual double Now() const = 0;
    // The wall clock, shared by every recorder that was given no other.
    static const TRecorderClock &System();
};

// One extra line of the recorder, exactly as the "Series" value stores it
// (32 bytes, little-endian).
#pragma pack(push, 1)
struct TLineRecord
{
    quint8 PenStyle = 0;
    quint8 Reserved1[3] = {0, 0, 0};
    quint32 Color = 0;
    qint32 Width = 1;
    quint32 Reserved2 = 0;
    double Value = 0.0;
    // Where the line was last drawn across the time axis.
    qint32 LastPixel = 0;
    quint32 Reserved3 = 0;
};
#pragma pack(pop)
static_assert(sizeof(TLineRecord) == 32);

// The recorder: a strip chart through which time runs at a fixed number of
// pixels a second. Every value written advances the chart by the clock time
// passed since the previous one; the chart is kept in PlotImage, scrolled by
// whole pixels (the rest of a pixel is carried over), and only the new strip
// is drawn before the plot area is copied onto the instrument's picture.
//
// Vertical style: the value axis is vertical and new samples enter at the
// right edge; horizontal style: the value axis is horizontal and new samples
// enter at the top. Beside the main line it draws one line per extra input
// (LinesList), dotted time-grid lines, the two limits and an optional value
// axis, which is the bar's linear scale.
class TIndicatorGraph : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(TColor LineColor READ LineColor WRITE setLineColor)
    Q_PROPERTY(int LineWidth READ LineWidth WRITE setLineWidth)
    Q_PROPERTY(TColor FonColor READ FonColor WRITE setFonColor)
    Q_PROPERTY(int TimeInterval READ TimeInterval WRITE setTimeInterval)
    Q_PROPERTY(int SaveInterval READ SaveInterval WRITE setSaveInterval)
    Q_PROPERTY(TBaseIndicator::TBevelCut InnerBevel READ InnerBevel WRITE setInnerBevel)
    Q_PROPERTY(int MinorGrad READ MinorGrad WRITE setMinorGrad)
    Q_PROPERTY(TBaseIndicator::TFontOut FontOut READ FontOut WRITE setFontOut)
    Q_PROPERTY(TBaseIndicator::TAxisPosition AxisPosition READ AxisPosition WRITE setAxisPosition)
    Q_PROPERTY(TBaseIndicator::TIndicatorStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(TFont *AxisFont READ AxisFont)
    Q_PROPERTY(int Graduations READ Graduations WRITE setGraduations)
    Q_PROPERTY(TColor GridColor READ GridColor WRITE setGridColor)
    Q_PROPERTY(int LineInterval READ LineInterval WRITE setLineInterval)
    Q_PROPERTY(bool ShowTimeLabel READ ShowTimeLabel WRITE setShowTimeLabel)
    Q_PROPERTY(TGraphMode GraphMode READ GraphMode WRITE setGraphMode)
    Q_PROPERTY(int SeriesCount READ SeriesCount)
    Q_PROPERTY(double UpLimit READ UpLimit WRITE setUpLimit)
    Q_PROPERTY(double LowLimit READ LowLimit WRITE setLowLimit)
    Q_PROPERTY(TColor LowLColor READ LowLColor WRITE setLowLColor)
    Q_PROPERTY(TColor UpLColor READ UpLColor WRITE setUpLColor)
    // The line descriptions: the count less one, then 32 bytes a line.
    Q_PROPERTY(QByteArray Series READ Series WRITE setSeries)

public:
    enum TGraphMode { gmRecord, gmPlay, gmDisplay };
    Q_ENUM(TGraphMode)

    // The record log keeps the newest records, about three hours of values
    // at the display's 40 ms (3 MB a recorder); past that the oldest go.
    static constexpr int MaxLogRecords = 1 << 18;
    // Its time (4 bytes), then its value (8).
    static constexpr int LogRecordSize = 12;

    explicit TIndicatorGraph(QWidget *parent = nullptr);
    ~TIndicatorGraph() override;
    Q_DISABLE_COPY(TIndicatorGraph)

    // The clock the elapsed time is read from (not owned; it must outlive
    // the recorder). Taking a clock takes its present reading as the last.
    void setClock(const TRecorderClock &clock);

    // Stores the value and advances the chart (gmDisplay), and appends it to
    // the log (gmRecord); ignored while replaying.
    void WriteCurrent(double value) override;
    // The extra lines' inputs first, then the main input, or Min without
    // one, so that the chart keeps moving.
    void SyncValue() override;
    // Chart time back to 0; in gmRecord the log is emptied, in gmPlay the
    // replay starts again.
    void ResetTime() override;
    void Loaded() override;

    // Extra lines.
    int SeriesCount() const { return int(m_lines.size()); }
    void AddLine();
    void DeleteLine(int line);
    bool GetLine(int line, TLineRecord &record) const;
    void SetLine(int line, const TLineRecord &record);
    // Entry 0 stays empty; entry k is the value slot feeding line k - 1.
    const QVector<double *> &LinesList() const { return m_linesList; }
    void setLineSlot(int entry, double *slot);
    int InputSlotCount() const override;
    double *InputSlot(int entry) const override;
    void setInputSlot(int entry, double *slot) override;
    // A new line, fed by `slot`.
    void AddInputSlot(double *slot) override;
    // As the main value, and on every line it fed, which goes with it.
    void ReleaseInputSlot(const double *slot) override;
    QByteArray Series() const;
    void setSeries(const QByteArray &bytes);

    // Replay of the log, one record per timer event.
    void StartPlayback();
    void StopPlayback();
    const QByteArray &RecordLog() const { return m_log.buffer(); }
    const QTimer *PlayTimer() const { return m_playTimer.get(); }

    // Properties.
    double Max() const { return m_range.Max; }
    void setMax(double value);
    double Min() const { return m_range.Min; }
    void setMin(double value);
    TColor LineColor() const { return m_lineColor; }
    void setLineColor(TColor color) { m_lineColor = color; }
    int LineWidth() const { return m_lineWidth; }
    void setLineWidth(int width) { m_lineWidth = width; }
    TColor FonColor() const { return m_fonColor; }
    void setFonColor(TColor color) { m_fonColor = color; }
    int TimeInterval() const { return m_timeInterval; }
    void setTimeInterval(int seconds);
    int SaveInterval() const { return 0; }
    void setSaveInterval(int) {}
    TBevelCut InnerBevel() const { return m_innerBevel; }
    void setInnerBevel(TBevelCut bevel);
    int MinorGrad() const { return m_minorGrad; }
    void setMinorGrad(int parts);
    TFontOut FontOut() const { return m_fontOut; }
    void setFontOut(TFontOut fontOut);
    TAxisPosition AxisPosition() const { return m_axisPosition; }
    void setAxisPosition(TAxisPosition position);
    TIndicatorStyle Style() const { return m_style; }
    void setStyle(TIndicatorStyle style);
    TFont *AxisFont() const { return m_axisFont.get(); }
    void setAxisFont(const TFont &font);
    int Graduations() const { return m_graduations; }
    void setGraduations(int graduations);
    TColor GridColor() const { return m_gridColor; }
    void setGridColor(TColor color);
    int LineInterval() const { return m_lineInterval; }
    void setLineInterval(int seconds) { m_lineInterval = seconds; }
    bool ShowTimeLabel() const { return m_showTimeLabel; }
    void setShowTimeLabel(bool show) { m_showTimeLabel = show; }
    TGraphMode GraphMode() const { return m_graphMode; }
    void setGraphMode(TGraphMode mode);
    double UpLimit() const { return m_range.UpLimit; }
    void setUpLimit(double value);
    double LowLimit() const { return m_range.LowLimit; }
    void setLowLimit(double value);
    TColor LowLColor() const { return m_range.LowLColor; }
    void setLowLColor(TColor color);
    TColor UpLColor() const { return m_range.UpLColor; }
    void setUpLColor(TColor color);

    // State the drawing works from.
    TRect PlotRect() const { return m_plotRect; }
    const QImage &PlotImage() const { return m_plotImage; }
    const QImage &AxisImage() const { return m_axisImage; }
    bool AxisShown() const { return m_axisShown; }
    double Resolution() const { return m_resolution; }
    double PixelsPerMs() const { return m_pixelsPerMs; }
    double PixelCarry() const { return m_pixelCarry; }
    int TimeBase() const { return m_timeBase; }
    int GridTime() const { return m_gridTime; }
    int LastPixel() const { return m_lastPixel; }
    double TickSpacing() const { return m_tickSpacing; }
    // The coordinate of a value across the plot (y vertical, x horizontal).
    int ValueToPixel(double value) const;
    // Moves the chart on to chart time `time` (milliseconds).
    void Advance(int time);

    // Stored rules: the doubles are left out at 0, except Max and UpLimit,
    // whose value at creation is 1.
    Q_INVOKABLE bool isMaxStored() const { return true; }
    Q_INVOKABLE bool isMinStored() const { return m_range.Min != 0.0; }
    Q_INVOKABLE bool isUpLimitStored() const { return true; }
    Q_INVOKABLE bool isLowLimitStored() const { return m_range.LowLimit != 0.0; }

protected:
    void Resize() override;
    void Paint() override;

private:
    // The axis drawn anew when it is shown (range, limits or their colours changed).
    void axisChanged();
    void LayoutPlot();
    void BuildAxis();
    void recompute();
    void axisFontChanged();
    void rebuildAxisAndRoom();
    void addAxisRoom();
    void removeAxisRoom();
    void adjustAxisRoom(const QSize &before);
    void updatePlotFont();
    void takePendingMax();
    void rangeChanged();
    void appendRecord(double value);
    void dropOldestRecords(int count);
    void replayStep();
    void copyPlot();
    int plotExtentAlongTime() const;
    int plotExtentAlongValue() const;
    // Builds the axis again when it no longer runs along the whole plot.
    void axisFollowsPlot();

    TScaleRange m_range;
    TColor m_lineColor = clYellow;
    int m_lineWidth = 1;
    TColor m_fonColor = clBtnFace;
    int m_timeInterval = 40;
    TBevelCut m_innerBevel = bvNone;
    int m_minorGrad = 0;
    TFontOut m_fontOut = foEconom;
    TAxisPosition m_axisPosition = apBottomRight;
    TIndicatorStyle m_style = isVertical;
    std::unique_ptr<TFont> m_axisFont;
    int m_graduations = 0;
    TColor m_gridColor = clWindowText;
    int m_lineInterval = 10;
    bool m_showTimeLabel = false;
    TGraphMode m_graphMode = gmDisplay;

    QVector<TLineRecord> m_lines;
    QVector<double *> m_linesList;

    const TRecorderClock *m_clock = nullptr;
    TRect m_plotRect;
    QImage m_plotImage;
    TCanvas m_plotCanvas;
    TFont m_plotFont;
    QImage m_axisImage;
    bool m_axisShown = false;
    double m_resolution = 0.001;
    double m_pixelsPerMs = 0.0;
    double m_pixelCarry = 0.0;
    int m_timeBase = 0;
    double m_clockRef = 0.0;
    int m_gridTime = 0;
    int m_lastPixel = 0;
    // Whether the plot holds a trace yet.
    bool m_traced = false;
    double m_tickSpacing = 5.0;
    QBuffer m_log;
    // The chart time a replay starts from: 0, or the time of the last
    // record dropped from the log.
    int m_logStart = 0;
    std::unique_ptr<QTimer> m_playTimer;
    // A Max read from a file before the Min it lies above.
};
