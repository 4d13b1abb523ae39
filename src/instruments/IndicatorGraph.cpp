/*
 * Draws a chart that scrolls with time. WriteCurrent turns the clock time since the last value
 * into chart milliseconds, and Advance shifts an off-screen plot image by the whole pixels that
 * time is worth, draws the fresh strip and copies the plot onto the instrument. In gmRecord the
 * values also go into an in-memory log, and in gmPlay a timer feeds Advance from that log while
 * live values are ignored. The geometry is a chain in which order matters: LayoutPlot sets the
 * plot rectangle, recompute derives the scales from it, and BuildAxis reads both.
 */
#include "IndicatorGraph.h"

#include "LinearScale.h"
#include "ScaleMap.h"
#include "toolkit/Numbers.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr double MsPerDay = 86400000.0;
// A record's time at or below 0 is replayed after this many milliseconds.
constexpr int ShortestReplayStep = 10;

class TSystemClock : public TRecorderClock
{
public:
    // Readings are in days as a double, so a difference of two is multiplied by MsPerDay to get
    // milliseconds.
    double Now() const override { return QDateTime::currentMSecsSinceEpoch() / MsPerDay; }
};

} // namespace

const TRecorderClock &TRecorderClock::System()
{
    // Built on first use and alive until the program ends, so the address the constructor keeps
    // stays valid.
    static const TSystemClock clock;
    return clock;
}

TIndicatorGraph::TIndicatorGraph(QWidget *parent)
    : TBaseIndicator(parent)
    , m_axisFont(std::make_unique<TFont>(*Font()))
    , m_clock(&TRecorderClock::System())
{
    m_gridColor = m_axisFont->Color();
    // Entry 0 stands for the main line, whose input is ValueSlot. Extra line k therefore has its
    // slot at m_linesList[k] but its record at m_lines[k - 1].
    m_linesList.append(nullptr);
    m_log.open(QIODevice::ReadWrite);
    m_clockRef = m_clock->Now();
    setMode(Indicator);
    setWidth(200);
    setHeight(100);
    Resize();
    // Replaces the resolution Resize has just computed; it holds until the next recompute.
    m_resolution = 0.001;
    updatePlotFont();
    connect(m_axisFont.get(), &TFont::Changed, this, [this] { axisFontChanged(); });
}

TIndicatorGraph::~TIndicatorGraph() = default;

void TIndicatorGraph::setClock(const TRecorderClock &clock)
{
    // Only the address is kept, so the clock must outlive the instrument or be replaced first. The
    // reference is read anew because a difference between two clocks is not elapsed time.
    m_clock = &clock;
    m_clockRef = clock.Now();
}

// ---------------------------------------------------------------------------
// Values

void TIndicatorGraph::WriteCurrent(double value)
{
    // During a replay Current comes from the log, and a live value would mix into it and shift the
    // chart time.
    if (m_graphMode == gmPlay)
        return;
    storeCurrent(value);
    const double now = m_clock->Now();
    // A clock set back gives no time: the chart waits for nothing and
    // goes on from the new reading.
    const int elapsed = std::max(Round((now - m_clockRef) * MsPerDay), 0);
    m_clockRef = now;
    // Chart time wraps round after 24 days of exchange rather than overflow.
    Advance(int(quint32(m_timeBase) + quint32(elapsed)));
    // Recorded after Advance, which has set m_timeBase to the time of this value.
    if (m_graphMode == gmRecord)
        appendRecord(value);
}

void TIndicatorGraph::appendRecord(double value)
{
    // Full, the oldest eighth goes at once: one move of the log's bytes now
    // and then rather than one for every value.
    if (m_log.size() >= qint64(MaxLogRecords) * LogRecordSize)
        dropOldestRecords(MaxLogRecords / 8);
    // A record is four bytes of little-endian chart time followed by the eight bytes of the double
    // in the machine's own byte order. StartPlayback and replayStep depend on this order.
    char record[LogRecordSize];
    qToLittleEndian<qint32>(m_timeBase, record);
    std::memcpy(record + 4, &value, 8);
    // A replay or a cut of the buffer can leave the position elsewhere, so writing starts with a
    // seek to the end.
    m_log.seek(m_log.size());
    m_log.write(record, sizeof record);
}

void TIndicatorGraph::dropOldestRecords(int count)
{
    // Cutting the byte array does not move the device's position; a caller has to seek before it
    // reads or writes again.
    QByteArray &bytes = m_log.buffer();
    const qsizetype dropped = std::min<qsizetype>(qsizetype(count) * LogRecordSize, bytes.size());
    // With less than one whole record to drop there is no last time to read, and the log stays as
    // it is.
    if (dropped < LogRecordSize)
        return;
    // A replay starts from the last record gone, as recording went on from it.
    m_logStart = qFromLittleEndian<qint32>(bytes.constData() + dropped - LogRecordSize);
    bytes.remove(0, dropped);
}

void TIndicatorGraph::SyncValue()
{
    // The extra lines take their values first, so that a strip drawn by the calls below shows them
    // up to date.
    for (int k = 1; k <= SeriesCount() && k < m_linesList.size(); ++k)
        if (m_linesList[k])
            m_lines[k - 1].Value = *m_linesList[k];
    TBaseIndicator::SyncValue();
    // Without a main input the chart still has to move for the extra lines. Writing Min advances
    // the time, and Advance leaves the main line out while there is no slot.
    if (!ValueSlot())
        WriteCurrent(m_range.Min);
}

void TIndicatorGraph::ResetTime()
{
    // In gmRecord the log starts again empty at time 0. In gmPlay the log is kept and the replay
    // begins again, which sets the time base to the log's start.
    m_timeBase = 0;
    if (m_graphMode == gmRecord) {
        m_log.buffer().clear();
        m_log.seek(0);
        m_logStart = 0;
    } else if (m_graphMode == gmPlay) {
        StartPlayback();
    }
}

// ---------------------------------------------------------------------------
// Extra lines

void TIndicatorGraph::AddLine()
{
    // A new line begins with the main line's present value and last pixel, and has no slot yet.
    // Both lists grow together to keep their indices one apart.
    TLineRecord line;
    line.Color = quint32(m_lineColor);
    line.Width = m_lineWidth;
    line.Value = Current();
    line.LastPixel = m_lastPixel;
    m_lines.append(line);
    m_linesList.append(nullptr);
}

void TIndicatorGraph::DeleteLine(int line)
{
    if (line < 0 || line >= SeriesCount())
        return;
    m_lines.remove(line);
    if (line + 1 < m_linesList.size())
        m_linesList.remove(line + 1);
}

bool TIndicatorGraph::GetLine(int line, TLineRecord &record) const
{
    if (line < 0 || line >= SeriesCount())
        return false;
    record = m_lines[line];
    return true;
}

void TIndicatorGraph::SetLine(int line, const TLineRecord &record)
{
    if (line < 0 || line >= SeriesCount())
        return;
    m_lines[line] = record;
}

void TIndicatorGraph::setLineSlot(int entry, double *slot)
{
    // Entry 0 is refused because the main input lives in ValueSlot; setInputSlot sends it there.
    if (entry >= 1 && entry < m_linesList.size())
        m_linesList[entry] = slot;
}

int TIndicatorGraph::InputSlotCount() const
{
    return std::max(1, int(m_linesList.size()));
}

double *TIndicatorGraph::InputSlot(int entry) const
{
    // An entry outside the list gives null.
    return entry == 0 ? ValueSlot() : m_linesList.value(entry);
}

void TIndicatorGraph::setInputSlot(int entry, double *slot)
{
    if (entry == 0)
        setValueSlot(slot);
    else
        setLineSlot(entry, slot);
}

void TIndicatorGraph::AddInputSlot(double *slot)
{
    AddLine();
    // After AddLine the count is also the index of the new entry: the first extra line makes it 1.
    setLineSlot(SeriesCount(), slot);
}

void TIndicatorGraph::ReleaseInputSlot(const double *slot)
{
    TBaseIndicator::ReleaseInputSlot(slot);
    if (!slot)
        return;
    // The index stands still after a deletion, since the next entry has moved into its place. A
    // slot linked to several lines loses them all.
    for (int entry = 1; entry <= SeriesCount();) {
        if (m_linesList.value(entry) != slot) {
            ++entry;
            continue;
        }
        setLineSlot(entry, nullptr);
        DeleteLine(entry - 1);
    }
}

QByteArray TIndicatorGraph::Series() const
{
    QByteArray bytes(4 + SeriesCount() * int(sizeof(TLineRecord)), '\0');
    // The header holds the last index, not the count: two lines store 1, no lines store -1.
    qToLittleEndian<qint32>(SeriesCount() - 1, bytes.data());
    // The records are stored as raw memory, so the layout of TLineRecord is the stored format and
    // a change to its fields changes what setSeries reads.
    if (!m_lines.isEmpty())
        std::memcpy(bytes.data() + 4, m_lines.constData(), m_lines.size() * sizeof(TLineRecord));
    return bytes;
}

void TIndicatorGraph::setSeries(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return;
    const qint32 last = qFromLittleEndian<qint32>(bytes.constData());
    // A count beyond the bytes present reads only the lines that are there.
    const qsizetype present = (bytes.size() - 4) / qsizetype(sizeof(TLineRecord));
    // A header of -1 gives a count of 0, and anything lower a negative one; in both cases the loop
    // does not run.
    const qsizetype count = std::min<qsizetype>(qsizetype(last) + 1, present);
    for (qsizetype i = 0; i < count; ++i) {
        TLineRecord record;
        // Copied rather than cast, because a record in the byte array need not be aligned for its
        // type.
        std::memcpy(&record, bytes.constData() + 4 + i * sizeof(TLineRecord), sizeof record);
        // The lines are appended to those already there. AddLine makes the record and its empty
        // slot entry, then SetLine puts the stored record over the defaults.
        AddLine();
        SetLine(SeriesCount() - 1, record);
    }
}

// ---------------------------------------------------------------------------
// Replay

void TIndicatorGraph::StartPlayback()
{
    m_graphMode = gmPlay;
    m_timeBase = m_logStart;
    // Skips the first record's time, so that a step reads a value and then the time of the record
    // after it. The limit covers an empty log.
    m_log.seek(std::min<qint64>(4, m_log.size()));
    m_playTimer = std::make_unique<QTimer>();
    connect(m_playTimer.get(), &QTimer::timeout, this, [this] { replayStep(); });
    // The first step runs at once and sets the interval. With fewer than two records it already
    // stops the replay and gives the timer up, hence the test before starting it.
    replayStep();
    if (m_playTimer)
        m_playTimer->start();
}

void TIndicatorGraph::StopPlayback()
{
    // Set directly, because setGraphMode would call ResetTime and clear the log just replayed. New
    // values are appended behind the old ones.
    m_graphMode = gmRecord;
    if (m_playTimer) {
        // Released from its own timeout: deleted once the event is done.
        m_playTimer->stop();
        m_playTimer.release()->deleteLater();
    }
    m_log.seek(m_log.size());
}

void TIndicatorGraph::replayStep()
{
    if (m_log.atEnd()) {
        StopPlayback();
        return;
    }
    double value = 0.0;
    // The last record has no following time to be shown up to, so it ends the replay: three
    // records make two steps.
    if (m_log.read(reinterpret_cast<char *>(&value), 8) != 8 || m_log.atEnd()) {
        StopPlayback();
        return;
    }
    char timeBytes[4];
    if (m_log.read(timeBytes, 4) != 4) {
        StopPlayback();
        return;
    }
    int time = qFromLittleEndian<qint32>(timeBytes);
    if (time <= 0)
        time = ShortestReplayStep;
    // The chart shows the recorded value over the time up to the next record.
    storeCurrent(value);
    // Must come before Advance, which moves m_timeBase to the new time and would leave a wait of
    // 0. A time that goes backwards waits 0 as well.
    m_playTimer->setInterval(std::max(time - m_timeBase, 0));
    Advance(time);
}

// ---------------------------------------------------------------------------
// Drawing the chart

int TIndicatorGraph::plotExtentAlongTime() const
{
    // isVertical means that the value axis is upright, so time then runs across the width.
    return m_style == isVertical ? m_plotRect.Right - m_plotRect.Left : m_plotRect.Bottom - m_plotRect.Top;
}

int TIndicatorGraph::plotExtentAlongValue() const
{
    return m_style == isVertical ? m_plotRect.Bottom - m_plotRect.Top : m_plotRect.Right - m_plotRect.Left;
}

int TIndicatorGraph::ValueToPixel(double value) const
{
    // The map keeps the pixel of a value however far beyond the range
    // within int, on its own side of the plot.
    const TRect &p = m_plotRect;
    if (m_style == isVertical) {
        const TScaleMap upward(m_range.Min, m_range.Max, p.Bottom, p.Top, TScaleMap::TDirection::Backward);
        const int y = upward.pixel(value);
        // Bottom lies one past the last row. In a plot from 0 to 100, Min maps to 100 and is
        // pulled up to 99, as is anything below Min.
        return y >= p.Bottom ? p.Bottom - 1 : y;
    }
    const int x = TScaleMap(m_range.Min, m_range.Max, p.Left, p.Right).pixel(value);
    return x >= p.Right ? p.Right - 1 : x;
}

void TIndicatorGraph::Advance(int time)
{
    const QString label = QString::number(Round(time / 1000.0));
    // Unsigned subtraction keeps the difference right across the wrap: from 2147483647 to
    // -2147483648 is 1 ms.
    const int dt = int(quint32(time) - quint32(m_timeBase));
    m_timeBase = time;
    // Fractions of a pixel are saved up. With 100 pixels for 60 s, 250 ms is worth about 0.417
    // pixels: two values draw nothing, the third reaches 1.25, draws one pixel and carries 0.25
    // on.
    m_pixelCarry += dt * m_pixelsPerMs;
    if (m_lineInterval > 0)
        m_gridTime += dt;
    const int n = Trunc(m_pixelCarry);
    m_pixelCarry -= n;
    // The time, the carry and the grid time have moved on already; only the drawing waits. Of the
    // values in between, just the latest is drawn.
    if (n <= 0 || m_plotImage.isNull())
        return;

    bool gridLine = false;
    if (m_lineInterval > 0) {
        const int period = m_lineInterval * 1000;
        // Rounds to the nearest period. With 10 s, a grid time of 6000 ms gives k = 1 and leaves
        // -4000, so the next line comes about one period later. After a long gap, 23000 ms gives k
        // = 2 and one line, 3000 ms behind the edge.
        const int k = Round(double(m_gridTime) / period);
        if (k > 0) {
            gridLine = true;
            m_gridTime -= k * period;
        }
    }

    const TRect p = m_plotRect;
    const bool vertical = m_style == isVertical;
    // A strip wider than the plot is the whole plot drawn anew.
    const int step = std::min(n, plotExtentAlongTime());
    TCanvas &c = m_plotCanvas;
    c.setPenStyle(TPenStyle::psSolid);
    c.setBrushStyle(TBrushStyle::bsSolid);
    // The chart so far moves left for isVertical and down otherwise, which frees a strip at the
    // right or top edge for the newest time.
    if (vertical)
        c.CopyRect(Rect(p.Left, p.Top, p.Right - step, p.Bottom), m_plotImage,
                   Rect(p.Left + step, p.Top, p.Right, p.Bottom));
    else
        c.CopyRect(Rect(p.Left, p.Top + step, p.Right, p.Bottom), m_plotImage,
                   Rect(p.Left, p.Top, p.Right, p.Bottom - step));

    c.setPenColor(m_gridColor);
    c.setPenWidth(1);
    c.setBrushColor(m_fonColor);
    c.FillRect(vertical ? Rect(p.Right - step, p.Top, p.Right, p.Bottom)
                        : Rect(p.Left, p.Top, p.Right, p.Top + step));

    if (m_axisShown) {
        // The graduations go on across the strip. A length of 100 with 4 graduations gives the
        // offsets 0, 25, 50, 75 and 99, the last pulled in because the far edge lies outside the
        // plot.
        QVector<int> at{vertical ? p.Top : p.Left};
        for (int h = 1; h < m_graduations; ++h)
            at.append((vertical ? p.Top : p.Left) + Round(h * m_tickSpacing));
        at.append(vertical ? p.Bottom - 1 : p.Right - 1);
        for (int a : at) {
            if (vertical) {
                c.MoveTo(p.Right - step, a);
                c.LineTo(p.Right, a);
            } else {
                c.MoveTo(a, p.Top);
                c.LineTo(a, p.Top + step);
            }
        }
    }

    if (gridLine) {
        c.setPenStyle(TPenStyle::psDot);
        // What is left of the period lies behind the newest edge.
        const int back = Round(m_gridTime * m_pixelsPerMs);
        c.setFont(m_plotFont);
        if (vertical) {
            int x = p.Right - back;
            // A negative remainder puts the line beyond the newest edge, so it is held on the last
            // column.
            if (x >= p.Right)
                x = p.Right - 1;
            c.MoveTo(x, p.Top);
            c.LineTo(x, p.Bottom);
            if (m_showTimeLabel)
                c.TextOut(x - c.TextWidth(label) - 1, p.Bottom - c.TextHeight(label), label);
        } else {
            int y = p.Top + back;
            if (y <= p.Top)
                y = p.Top + 1;
            c.MoveTo(p.Left, y);
            c.LineTo(p.Right, y);
            if (m_showTimeLabel)
                c.TextOut(p.Left, y + 1, label);
        }
        // The lines below use the same pen and would come out dotted.
        c.setPenStyle(TPenStyle::psSolid);
    }

    // A line from its last place to its new one across the new strip.
    const auto trace = [&](qint32 &last, int g, int width) {
        if (vertical) {
            c.MoveTo(p.Right - step, last);
            c.LineTo(g == last && width == 1 ? p.Right : p.Right - 1, g);
        } else {
            c.MoveTo(last, p.Top + step);
            c.LineTo(g, p.Top);
        }
        // Written back through the reference, so that the next strip joins on where this one
        // ended.
        last = g;
    };

    c.setPenColor(m_lineColor);
    c.setPenWidth(m_lineWidth);
    const int g = ValueToPixel(Current());
    // A chart that has drawn nothing yet has no last place to come from:
    // every line starts where its first value is, not at the plot's edge.
    if (!m_traced) {
        m_lastPixel = g;
        for (TLineRecord &line : m_lines)
            line.LastPixel = ValueToPixel(line.Value);
        m_traced = true;
    }
    // The main line is drawn only with a linked input, but its pixel is remembered either way, so
    // a link made later starts from the present place.
    if (ValueSlot()) {
        qint32 last = m_lastPixel;
        trace(last, g, m_lineWidth);
    }
    m_lastPixel = g;

    c.setPenWidth(1);
    const auto limit = [&](double value, TColor color) {
        // Start and end are the same pixel, which makes the limit a level line.
        qint32 at = ValueToPixel(value);
        c.setPenColor(color);
        trace(at, at, 1);
    };
    // A limit within one pixel's worth of the range's end would lie on the plot's edge and is left
    // out. With 0 to 100 over 200 pixels the resolution is 0.5, so a LowLimit of 0.5 is not drawn
    // and one of 1 is.
    if (m_range.LowLimit - m_range.Min > m_resolution)
        limit(m_range.LowLimit, m_range.LowLColor);
    if (m_range.Max - m_range.UpLimit > m_resolution)
        limit(m_range.UpLimit, m_range.UpLColor);

    // Drawn last, over the limits and the main line.
    for (TLineRecord &line : m_lines) {
        c.setPenColor(ColorFromValue(line.Color));
        c.setPenWidth(line.Width);
        trace(line.LastPixel, ValueToPixel(line.Value), line.Width);
    }

    copyPlot();
}

// The plot area from PlotImage onto the instrument's picture.
void TIndicatorGraph::copyPlot()
{
    // Rendering a stale picture first already copies the plot.
    Image();
    Canvas().CopyRect(m_plotRect, m_plotImage, m_plotRect);
    UpdateRect(m_plotRect);
}

// ---------------------------------------------------------------------------
// Layout and axis

void TIndicatorGraph::LayoutPlot()
{
    const TRect work = WorkRect();
    // The bevel frame takes one pixel on the sides. The axis side is then measured from the work
    // rectangle instead: a right edge at 200 and an image 30 wide put the plot's Right at 169.
    m_plotRect = m_innerBevel != bvNone ? work.inflated(-1, -1) : work;
    if (!m_axisShown)
        return;
    const bool topLeft = m_axisPosition == apTopLeft;
    if (m_style == isVertical) {
        if (topLeft)
            m_plotRect.Left = work.Left + m_axisImage.width() + 1;
        else
            m_plotRect.Right = work.Right - m_axisImage.width() - 1;
    } else {
        if (topLeft)
            m_plotRect.Top = work.Top + m_axisImage.height() + 1;
        else
            m_plotRect.Bottom = work.Bottom - m_axisImage.height() - 1;
    }
}

void TIndicatorGraph::recompute()
{
    const int across = plotExtentAlongValue();
    // A plot without extent keeps the old resolution rather than divide by zero.
    if (across > 0)
        m_resolution = (m_range.Max - m_range.Min) / across;
    // Without a time extent the chart stands still.
    m_pixelsPerMs = m_timeInterval > 0 ? plotExtentAlongTime() / (m_timeInterval * 1000.0) : 0.0;
}

void TIndicatorGraph::BuildAxis()
{
    // Length and resolution come from the plot as last laid out, so LayoutPlot and recompute must
    // have run for the present size and style.
    const int length = plotExtentAlongValue();
    if (m_graduations > 0)
        m_tickSpacing = double(length) / m_graduations;
    TLinearScaleSettings settings;
    settings.Length = length;
    settings.Min = m_range.Min;
    settings.Max = m_range.Max;
    settings.ValuePerPixel = m_resolution;
    settings.Graduations = m_graduations;
    settings.MinorGraduations = m_minorGrad;
    settings.FontOut = m_fontOut;
    settings.UpLimit = m_range.UpLimit;
    settings.LowLimit = m_range.LowLimit;
    settings.UpLColor = m_range.UpLColor;
    settings.LowLColor = m_range.LowLColor;
    settings.Background = Color();
    settings.Font = m_axisFont.get();
    m_axisImage = BuildLinearScale(settings, m_style, m_axisPosition);
}

void TIndicatorGraph::Resize()
{
    TBaseIndicator::Resize();
    LayoutPlot();
    // The picture is replaced only when the size differs. The old one is copied to the top left
    // corner, so the chart drawn so far survives a resize.
    if (m_plotImage.size() != size()) {
        // At least one pixel each way, since an image of size 0 would be null and could not be
        // drawn on.
        QImage grown(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        grown.fill(ColorToQColor(m_fonColor));
        if (!m_plotImage.isNull())
            TCanvas(&grown).Draw(0, 0, m_plotImage);
        m_plotImage = grown;
        m_plotCanvas.setTarget(&m_plotImage);
    }
    recompute();
    axisFollowsPlot();
}

void TIndicatorGraph::axisFollowsPlot()
{
    if (!m_axisShown)
        return;
    // Compares the image's length along the value axis, so that a resize along time alone does not
    // render it again.
    const int axisLength = m_style == isVertical ? m_axisImage.height() : m_axisImage.width();
    if (axisLength != plotExtentAlongValue())
        BuildAxis();
}

void TIndicatorGraph::addAxisRoom()
{
    // The extra pixel is the gap LayoutPlot leaves beside the image. removeAxisRoom takes off the
    // same sum, so the image and the style must not change between the two.
    if (m_style == isVertical)
        setWidth(Width() + m_axisImage.width() + 1);
    else
        setHeight(Height() + m_axisImage.height() + 1);
}

void TIndicatorGraph::removeAxisRoom()
{
    if (m_style == isVertical)
        setWidth(Width() - m_axisImage.width() - 1);
    else
        setHeight(Height() - m_axisImage.height() - 1);
}

void TIndicatorGraph::adjustAxisRoom(const QSize &before)
{
    // Only the difference is applied: an image that goes from 30 to 36 wide makes the instrument 6
    // wider, and the plot keeps its extent.
    const QSize now = m_axisImage.size();
    if (now.width() != before.width())
        setWidth(Width() + now.width() - before.width());
    if (now.height() != before.height())
        setHeight(Height() + now.height() - before.height());
}

void TIndicatorGraph::rebuildAxisAndRoom()
{
    // Has to be read before BuildAxis replaces the image.
    const QSize before = m_axisImage.size();
    BuildAxis();
    adjustAxisRoom(before);
    LayoutPlot();
    recompute();
}

void TIndicatorGraph::updatePlotFont()
{
    m_plotFont.Assign(*Font());
    // Time labels are half the axis font's size: 10 becomes 5.
    m_plotFont.setSize(Round(m_axisFont->Size() / 2.0));
    m_plotFont.setColor(m_gridColor);
}

void TIndicatorGraph::axisFontChanged()
{
    updatePlotFont();
    if (m_axisShown)
        rebuildAxisAndRoom();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Property writers

void TIndicatorGraph::setMax(double value)
{
    if (m_range.setMax(value, IsLoading()))
        rangeChanged();
}

// What follows a new Max or Min: the pixel scale and the axis.
void TIndicatorGraph::rangeChanged()
{
    recompute();
    axisChanged();
}

void TIndicatorGraph::setMin(double value)
{
    if (!m_range.setMin(value, IsLoading()))
        return;
    // The new Min must be in force before the held Max is tried again, as setMax judges it against
    // the range.
    rangeChanged();
    takePendingMax();
}

void TIndicatorGraph::takePendingMax()
{
    if (const std::optional<double> max = m_range.takeHeldMax())
        setMax(*max);
}

void TIndicatorGraph::axisChanged()
{
    // Renders the image only, leaving the size and layout alone. Limit lines already in the chart
    // stay, and changed ones show from the next strip on.
    if (m_axisShown) {
        BuildAxis();
        Invalidate();
    }
}

void TIndicatorGraph::setUpLimit(double value)
{
    if (m_range.setUpLimit(value))
        axisChanged();
}

void TIndicatorGraph::setLowLimit(double value)
{
    if (m_range.setLowLimit(value))
        axisChanged();
}

void TIndicatorGraph::setLowLColor(TColor color)
{
    if (m_range.setLowLColor(color))
        axisChanged();
}

void TIndicatorGraph::setUpLColor(TColor color)
{
    if (m_range.setUpLColor(color))
        axisChanged();
}

void TIndicatorGraph::setGridColor(TColor color)
{
    // Nothing is redrawn: the strips and time labels drawn from now on take the colour, the older
    // ones keep theirs.
    m_gridColor = color;
    m_plotFont.setColor(color);
}

void TIndicatorGraph::setTimeInterval(int seconds)
{
    // The seconds that fit across the plot. What is drawn already keeps the old time scale.
    m_timeInterval = seconds;
    recompute();
}

void TIndicatorGraph::setInnerBevel(TBevelCut bevel)
{
    if (bevel == m_innerBevel)
        return;
    // The frame takes a pixel on every side but the axis's, which the
    // layout keeps: the same plot a resize would give.
    m_innerBevel = bevel;
    LayoutPlot();
    recompute();
    axisFollowsPlot();
    Invalidate();
}

void TIndicatorGraph::setMinorGrad(int parts)
{
    if (parts == m_minorGrad)
        return;
    // A negative number is stored as 0.
    m_minorGrad = std::max(parts, 0);
    if (m_graduations > 0) {
        BuildAxis();
        m_axisShown = true;
        Invalidate();
    }
}

void TIndicatorGraph::setGraduations(int graduations)
{
    // An axis needs at least two graduations; a smaller number takes a shown axis away and stores
    // 0.
    if (graduations >= 2) {
        if (graduations == m_graduations && m_axisShown)
            return;
        m_graduations = graduations;
        if (m_axisShown) {
            rebuildAxisAndRoom();
        } else {
            // Brings the plot rectangle up to the size read so far, since BuildAxis takes its
            // length from it.
            if (IsLoading())
                Resize();
            BuildAxis();
            // Set before the size grows, so that a layout during the change already leaves the
            // strip for the axis.
            m_axisShown = true;
            addAxisRoom();
        }
        Invalidate();
    } else if (m_axisShown) {
        m_graduations = 0;
        // Cleared before the size shrinks, so that a layout during the change no longer reserves
        // the strip. The image stays, as its thickness is the room to take off.
        m_axisShown = false;
        removeAxisRoom();
        Invalidate();
    }
}

void TIndicatorGraph::setFontOut(TFontOut fontOut)
{
    if (fontOut == m_fontOut)
        return;
    m_fontOut = fontOut;
    if (m_axisShown)
        rebuildAxisAndRoom();
    Invalidate();
}

void TIndicatorGraph::setAxisFont(const TFont &font)
{
    // Assigning the font to itself would change nothing.
    if (&font == m_axisFont.get())
        return;
    // The font's change handler does the rest.
    m_axisFont->Assign(font);
}

void TIndicatorGraph::setAxisPosition(TAxisPosition position)
{
    if (position == m_axisPosition)
        return;
    m_axisPosition = position;
    if (m_axisShown)
        BuildAxis();
    LayoutPlot();
    Invalidate();
}

void TIndicatorGraph::setStyle(TIndicatorStyle style)
{
    if (style == m_style)
        return;
    // While loading, the style is taken without swapping width and height.
    if (IsLoading()) {
        m_style = style;
        LayoutPlot();
        recompute();
        if (m_axisShown)
            BuildAxis();
        Invalidate();
        return;
    }
    // The strip leaves with the old style and comes back along the new
    // one, so that the plot itself is just turned.
    const bool axis = m_axisShown;
    if (axis) {
        // Comes before the new style is stored, because the style decides whether width or height
        // gives up the room.
        removeAxisRoom();
        m_axisShown = false;
    }
    m_style = style;
    const QSize before = size();
    // A 200 by 100 chart without its axis becomes 100 by 200; the axis room is then added to the
    // other dimension.
    setBoundsRect(Bounds(x(), y(), before.height(), before.width()));
    // A square instrument keeps its size, so the layout for the new style has to be asked for
    // here.
    if (size() == before)
        Resize();
    if (axis) {
        BuildAxis();
        m_axisShown = true;
        addAxisRoom();
    }
    LayoutPlot();
    recompute();
    Invalidate();
}

void TIndicatorGraph::setGraphMode(TGraphMode mode)
{
    if (mode == m_graphMode)
        return;
    // A change of mode can come from within the timer's own timeout, so the timer is deleted
    // later, not here.
    if (m_graphMode == gmPlay && m_playTimer) {
        m_playTimer->stop();
        m_playTimer.release()->deleteLater();
    }
    m_graphMode = mode;
    // Entering gmRecord empties the log and entering gmPlay starts the replay. gmDisplay leaves
    // time and log alone, so a recording can still be played after it.
    if (mode != gmDisplay)
        ResetTime();
}

// ---------------------------------------------------------------------------
// Reading back, painting

void TIndicatorGraph::Loaded()
{
    TBaseIndicator::Loaded();
    // A Max still held back from loading gets its turn here.
    takePendingMax();
    // Graduations made room for the axis in a size that had it already.
    if (m_axisShown)
        removeAxisRoom();
    Resize();
}

void TIndicatorGraph::Paint()
{
    TBaseIndicator::Paint();
    TCanvas &canvas = Canvas();
    if (m_innerBevel != bvNone) {
        // One pixel outside the plot, the room LayoutPlot left for the frame.
        TRect frame = m_plotRect.inflated(1, 1);
        DrawBevel(canvas, frame, m_innerBevel);
    }
    if (m_axisShown) {
        const bool topLeft = m_axisPosition == apTopLeft;
        const TRect work = WorkRect();
        // The image starts level with the plot. At the right it begins at the plot's Right, one
        // pixel further with a frame; at the bottom it begins one pixel below the plot with or
        // without one.
        TPoint at;
        if (m_style == isVertical)
            at = topLeft ? TPoint{work.Left, m_plotRect.Top}
                         : TPoint{m_plotRect.Right + (m_innerBevel != bvNone ? 1 : 0), m_plotRect.Top};
        else
            at = topLeft ? TPoint{m_plotRect.Left, work.Top} : TPoint{m_plotRect.Left, m_plotRect.Bottom + 1};
        canvas.Draw(at.X, at.Y, m_axisImage);
    }
    // A repaint keeps the chart drawn so far.
    canvas.CopyRect(m_plotRect, m_plotImage, m_plotRect);
}
