// The display tick as the operator waits for it: a project file the station
// wrote, opened with its rooms in control mode, and per tick a new value in
// every input, the exchange's display tick, and one pass of the event loop in
// which Qt paints what the tick asked for. The figure is the process's CPU
// time per tick (wall time beside it; "paint_us" is the CPU time of the event
// loop pass alone).
//
// Two baselines run in the same process with the same bars at the same
// places and the same values on every tick:
//  - plain Qt: one sibling widget per bar, each with a backing image of its
//    own; a tick fills the strip a bar's value moved over in that image and
//    asks for that strip with update(), and paintEvent copies the dirty part;
//  - one room image: the same strips filled in one image of the whole room
//    and one update() of their union on the one widget that shows it.
//
// The cases: 1,000 bars of 200 x 25 on one room; the same 1,000 bars on 20
// rooms of 50; 5,000 bars of 60 x 20 on one room (5,000 bars of 200 x 25 would
// need a room of four 4K screens; these fill one). It also measures the
// resident memory a bar costs in the opened 1,000-bar project, with its room
// in control mode hidden before it ever painted and then shown, and in each
// baseline with its window shown.
#include "instruments/IndicatorBar.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Dialogs.h"

#include "MedianReporter.h"
#include "TickSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 5;

// Every bar shows 0..100; its input is a triangle wave over the whole scale in
// steps of 2 (about 4 pixels of a 200-pixel bar, more than one of a 60-pixel
// one), so every value changes on every tick. Each bar has its own phase.
constexpr double ScaleMax = 100.0;
constexpr int Period = 100;

double inputValue(int tick, int bar)
{
    const int p = (tick + 7 * bar) % Period;
    return p < Period / 2 ? 2.0 * p : 2.0 * (Period - p);
}

// Where the bars of a case lie: rows of Columns bars, Gap pixels apart, the
// same on every room.
struct TLayout
{
    const char *Name;
    int Rooms;
    int BarsPerRoom;
    int Width;
    int Height;
    int Columns;
    int Gap;

    int Bars() const { return Rooms * BarsPerRoom; }
    int Rows() const { return (BarsPerRoom + Columns - 1) / Columns; }
    QSize RoomSize() const { return {Columns * (Width + Gap) + Gap, Rows() * (Height + Gap) + Gap}; }
    // Bar `index` of a room, in the room's coordinates.
    QRect BarAt(int index) const
    {
        return {Gap + (index % Columns) * (Width + Gap), Gap + (index / Columns) * (Height + Gap), Width, Height};
    }
};

enum TCase { OneRoom, TwentyRooms, FiveThousand, CaseCount };

constexpr std::array<TLayout, CaseCount> Layouts{{
    {"1000_bars_one_room", 1, 1000, 200, 25, 18, 5},   // 3,695 x 1,685
    {"1000_bars_20_rooms", 20, 50, 200, 25, 5, 5},     // 1,030 x 305 each
    {"5000_bars_one_room", 1, 5000, 60, 20, 60, 3},    // 3,783 x 1,935
}};
// One bar on one room: opened once before anything is measured, so that what
// the first project of a process loads (fonts, styles) is no instrument's.
constexpr TLayout WarmUp{"warm_up", 1, 1, 200, 25, 1, 5};

QString projectFile(const QString &dir, const TLayout &layout)
{
    return QDir(dir).filePath(QString::fromLatin1(layout.Name) + QStringLiteral(".cp"));
}

// Freed memory goes back to the system first: a window's first paint frees
// a picture of the window's size again, which would otherwise stay resident
// and be counted, or taken by whatever is measured next.
double residentBytes()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// ---------------------------------------------------------------------------
// The project files, written through the station the way an operator builds
// a project: rooms, bars from the kind table, an input linked to each bar.

bool buildProject(const QString &dir, const TLayout &layout)
{
    const TInstrumentKind *barKind = KindOfClass(QString::fromLatin1(TIndicatorBar::staticMetaObject.className()));
    if (!barKind || !barKind->Create)
        return false;
    TProject project;
    project.ProgramDir = dir + QLatin1Char('/');
    project.NewPrjInitiate();
    project.Exchange().CreateDefaultOutInFiles();
    QStandardItemModel *inputs = project.Inputs();
    for (int r = 1; r <= layout.Rooms; ++r) {
        TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Room %1").arg(r));
        for (int i = 0; i < layout.BarsPerRoom; ++i) {
            std::unique_ptr<TBaseIndicator> instrument = barKind->Create();
            auto *bar = qobject_cast<TIndicatorBar *>(instrument.get());
            if (!bar)
                return false;
            const QRect place = layout.BarAt(i);
            bar->setMax(ScaleMax);
            bar->setLeft(place.left());
            bar->setTop(place.top());
            bar->setWidth(place.width());
            bar->setHeight(place.height());
            project.InsertReadInstrument(room, std::move(instrument));
            project.AddInput();
            const int input = inputs->rowCount() - 1;
            project.MakeLink(inputs->item(input), bar);
            QList<TFileDescription> changedInFiles = project.Exchange().InFiles();
            changedInFiles[0].Vars.append(input);
            project.Exchange().setInFiles(changedInFiles);
        }
        // The window is made as large as it takes for its client area to
        // hold every bar: the menu and status bars come on top.
        // A window is never narrower than its menu bar: the first size leaves
        // room for it, and the layout is made current before the client's
        // size is read.
        room->resize(layout.RoomSize().expandedTo(QSize(480, 0)) + QSize(0, 80));
        room->show();
        QCoreApplication::processEvents();
        room->layout()->activate();
        room->resize(room->size() + layout.RoomSize().expandedTo(room->centralWidget()->size().boundedTo(QSize(480, 0)))
                     - room->centralWidget()->size());
        QCoreApplication::processEvents();
        room->layout()->activate();
        const QSize client = room->centralWidget()->size();
        if (client.width() < layout.RoomSize().width() || client.height() < layout.RoomSize().height()) {
            std::fprintf(stderr, "%s: the room's client area is %dx%d, less than %dx%d\n", layout.Name,
                         client.width(), client.height(), layout.RoomSize().width(), layout.RoomSize().height());
            return false;
        }
    }
    const bool saved = project.SaveProjectTo(projectFile(dir, layout));
    project.setProjectFileName(QString());
    return saved;
}

// Written by a child process, so that none of the building's memory is in
// this process when its resident memory is measured.
bool writeProjects(const QString &dir, int argc, char **argv)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int ok = 0;
        {
            QApplication app(argc, argv);
            TScopedScriptedDialogs dialogs;
            ok = buildProject(dir, WarmUp);
            for (const TLayout &layout : Layouts)
                ok = ok && buildProject(dir, layout);
        }
        std::fflush(nullptr);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---------------------------------------------------------------------------
// What every variant does: put its windows on the screen or take them off,
// and one tick's values and drawing (the paint follows in the event loop).

class TRig
{
public:
    virtual ~TRig() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void tick(int tick) = 0;
    // Why the rig cannot be timed, once its windows are on the screen.
    virtual const char *Problem() const { return nullptr; }
    int Ticks = 0;
};

// The station: the project file opened, its rooms in control mode.
class TStationRig : public TRig
{
public:
    TStationRig(const QString &dir, const TLayout &layout)
        : m_layout(layout)
    {
        m_project.ProgramDir = dir + QLatin1Char('/');
        Opened = m_project.OpenPrjFile(projectFile(dir, layout)) && m_project.RoomCount() == layout.Rooms
                 && int(m_project.InValues.size()) == layout.Bars();
        for (const QPointer<TCRForm> &room : m_project.Rooms)
            if (room)
                room->setControlMode(true);
    }

    ~TStationRig() override
    {
        m_project.setProjectFileName(QString());
        m_project.CloseAllRooms();
    }

    bool Opened = false;

    void show() override
    {
        for (const QPointer<TCRForm> &room : m_project.Rooms)
            if (room)
                room->show();
    }

    void hide() override
    {
        for (const QPointer<TCRForm> &room : m_project.Rooms)
            if (room)
                room->hide();
    }

    void tick(int tick) override
    {
        for (int i = 0; i < int(m_project.InValues.size()); ++i)
            *m_project.InValues[size_t(i)] = inputValue(tick, i);
        m_project.Exchange().DisplayTimerTimer();
    }

    const char *Problem() const override
    {
        if (!Opened)
            return "the project file did not open";
        for (const QPointer<TCRForm> &room : m_project.Rooms)
            if (!room || room->centralWidget()->width() < m_layout.RoomSize().width()
                || room->centralWidget()->height() < m_layout.RoomSize().height())
                return "a room is too small to show all of its bars";
        return nullptr;
    }

private:
    TProject m_project;
    const TLayout &m_layout;
};

// A bar of the baselines: its scale fills the instrument but a frame of two
// pixels, and a value is the pixel where the filled part ends.
constexpr QRgb BarColor = 0xFFFF0000u;
constexpr QRgb FaceColor = 0xFFF0F0F0u;

QRect barTrack(const QRect &place)
{
    return place.adjusted(2, 2, -2, -2);
}

int edgeOf(const QRect &track, double value)
{
    return track.left() + qRound(value / ScaleMax * track.width());
}

// The strip between the drawn end of a bar and the new one, filled straight
// into the pixels the way the station's own bars do it.
QRect moveEdge(QImage &image, const QRect &track, int &drawn, int edge)
{
    if (edge == drawn)
        return {};
    const QRect strip(std::min(drawn, edge), track.top(), std::abs(edge - drawn), track.height());
    const QRgb color = edge > drawn ? BarColor : FaceColor;
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)) + strip.left(), strip.width(), color);
    drawn = edge;
    return strip;
}

void drawFrame(QImage &image, const QRect &place)
{
    QPainter painter(&image);
    painter.setPen(QColor(0xFF808080u));
    painter.drawRect(place.adjusted(0, 0, -1, -1));
    painter.fillRect(place.adjusted(1, 1, -1, -1), QColor(FaceColor));
}

// Plain Qt: one widget per bar with a backing image of its own.
class TPlainBar : public QWidget
{
public:
    TPlainBar(QWidget *parent, const QRect &place)
        : QWidget(parent)
        , m_image(place.size(), QImage::Format_RGB32)
        , m_track(barTrack(QRect(QPoint(0, 0), place.size())))
        , m_drawn(m_track.left())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(place);
        drawFrame(m_image, m_image.rect());
    }

    void setValue(double value)
    {
        const QRect strip = moveEdge(m_image, m_track, m_drawn, edgeOf(m_track, value));
        if (!strip.isEmpty())
            update(strip);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), m_image, event->rect());
    }

private:
    QImage m_image;
    QRect m_track;
    int m_drawn;
};

class TPlainRig : public TRig
{
public:
    explicit TPlainRig(const TLayout &layout)
    {
        for (int r = 0; r < layout.Rooms; ++r) {
            auto window = std::make_unique<QWidget>();
            window->resize(layout.RoomSize());
            for (int i = 0; i < layout.BarsPerRoom; ++i)
                m_bars.push_back(new TPlainBar(window.get(), layout.BarAt(i)));
            m_windows.push_back(std::move(window));
        }
    }

    void show() override
    {
        for (const auto &window : m_windows)
            window->show();
    }

    void hide() override
    {
        for (const auto &window : m_windows)
            window->hide();
    }

    void tick(int tick) override
    {
        for (int i = 0; i < int(m_bars.size()); ++i)
            m_bars[size_t(i)]->setValue(inputValue(tick, i));
    }

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
    std::vector<TPlainBar *> m_bars;
};

// The union of many rectangles, merged pairwise up a tree: each merge joins
// two regions of about the same size, where adding the rectangles one by one
// to a growing region costs the square of their number.
QRegion unionOf(const std::vector<QRect> &rects)
{
    std::vector<QRegion> level(rects.begin(), rects.end());
    while (level.size() > 1) {
        size_t merged = 0;
        for (size_t i = 0; i + 1 < level.size(); i += 2)
            level[merged++] = level[i].united(level[i + 1]);
        if (level.size() % 2 == 1)
            level[merged++] = std::move(level.back());
        level.resize(merged);
    }
    return level.empty() ? QRegion() : level.front();
}

// One room image: every bar of a room drawn into one picture of the room,
// shown by one widget.
class TRoomImage : public QWidget
{
public:
    explicit TRoomImage(const TLayout &layout)
        : m_image(layout.RoomSize(), QImage::Format_RGB32)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(layout.RoomSize());
        m_image.fill(FaceColor);
        for (int i = 0; i < layout.BarsPerRoom; ++i) {
            const QRect place = layout.BarAt(i);
            drawFrame(m_image, place);
            m_tracks.push_back(barTrack(place));
            m_drawn.push_back(m_tracks.back().left());
        }
        m_strips.reserve(m_tracks.size());
    }

    // Bar i of this room shows the input of bar firstBar + i.
    void setValues(int tick, int firstBar)
    {
        m_strips.clear();
        for (size_t i = 0; i < m_tracks.size(); ++i) {
            const QRect &track = m_tracks[i];
            const QRect strip = moveEdge(m_image, track, m_drawn[i], edgeOf(track, inputValue(tick, firstBar + int(i))));
            if (!strip.isEmpty())
                m_strips.push_back(strip);
        }
        if (!m_strips.empty())
            update(unionOf(m_strips));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        for (const QRect &r : event->region())
            painter.drawImage(r.topLeft(), m_image, r);
    }

private:
    QImage m_image;
    std::vector<QRect> m_tracks;
    std::vector<int> m_drawn;
    std::vector<QRect> m_strips;
};

class TRoomImageRig : public TRig
{
public:
    explicit TRoomImageRig(const TLayout &layout)
        : m_barsPerRoom(layout.BarsPerRoom)
    {
        for (int r = 0; r < layout.Rooms; ++r)
            m_rooms.push_back(std::make_unique<TRoomImage>(layout));
    }

    void show() override
    {
        for (const auto &room : m_rooms)
            room->show();
    }

    void hide() override
    {
        for (const auto &room : m_rooms)
            room->hide();
    }

    void tick(int tick) override
    {
        for (size_t r = 0; r < m_rooms.size(); ++r)
            m_rooms[r]->setValues(tick, int(r) * m_barsPerRoom);
    }

private:
    std::vector<std::unique_ptr<TRoomImage>> m_rooms;
    int m_barsPerRoom;
};

// ---------------------------------------------------------------------------
// The runs

enum TVariant { Station, PlainQt, RoomImage, VariantCount };
constexpr std::array<const char *, VariantCount> VariantNames{"station", "plain_qt", "room_image"};

QString g_dir;
std::array<std::array<std::unique_ptr<TRig>, CaseCount>, VariantCount> g_rigs;
// The rig whose windows are on the screen; the others are hidden, so that
// only one variant's windows take paints at a time.
TRig *g_shown = nullptr;

std::string benchmarkName(TVariant variant, TCase c)
{
    return std::string(VariantNames[variant]) + "/" + Layouts[c].Name;
}

TRig &rigFor(TVariant variant, TCase c)
{
    std::unique_ptr<TRig> &rig = g_rigs[variant][c];
    if (!rig) {
        if (variant == Station)
            rig = std::make_unique<TStationRig>(g_dir, Layouts[c]);
        else if (variant == PlainQt)
            rig = std::make_unique<TPlainRig>(Layouts[c]);
        else
            rig = std::make_unique<TRoomImageRig>(Layouts[c]);
    }
    return *rig;
}

void bringOnScreen(TRig &rig)
{
    if (g_shown == &rig)
        return;
    if (g_shown)
        g_shown->hide();
    rig.show();
    g_shown = &rig;
    TickSupport::Settle();
}

void runTicks(benchmark::State &state, TVariant variant, TCase c)
{
    TRig &rig = rigFor(variant, c);
    bringOnScreen(rig);
    if (const char *problem = rig.Problem()) {
        state.SkipWithError(problem);
        return;
    }
    double wall = 0;
    double painting = 0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double start = TickSupport::ProcessCpuSeconds();
        rig.tick(++rig.Ticks);
        const double drawn = TickSupport::ProcessCpuSeconds();
        QCoreApplication::processEvents();
        const double end = TickSupport::ProcessCpuSeconds();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        painting += end - drawn;
        state.SetIterationTime(end - start);
    }
    state.counters["wall_us"] = benchmark::Counter(wall * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["paint_us"] = benchmark::Counter(painting * 1e6, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * Layouts[c].Bars());
}

// Resident memory per bar of the 1,000 bars on one room: the station's
// with its room hidden, and each variant's with its windows shown.
struct TMemory
{
    double StationHidden = 0;
    std::array<double, VariantCount> Shown{};
    bool Measured = false;
};
TMemory g_memory;

// After a warm-up project, each variant of the 1,000 bars on one room comes
// in turn, and stays on the screen until all are measured: nothing is freed
// in between that the next one could take again. The rigs stay for the ticks.
void measureMemory()
{
    {
        TStationRig warmUp(g_dir, WarmUp);
        warmUp.show();
        TickSupport::Settle();
    }
    TickSupport::Settle();
    const double bars = Layouts[OneRoom].Bars();
    double before = residentBytes();
    auto &station = static_cast<TStationRig &>(rigFor(Station, OneRoom));
    // The file shows its rooms as it opens them; nothing has painted yet.
    station.hide();
    TickSupport::Settle();
    g_memory.StationHidden = (residentBytes() - before) / bars;
    for (int v = 0; v < VariantCount; ++v) {
        if (v != Station)
            before = residentBytes();
        rigFor(TVariant(v), OneRoom).show();
        TickSupport::Settle();
        g_memory.Shown[size_t(v)] = (residentBytes() - before) / bars;
    }
    for (int v = 0; v < VariantCount; ++v)
        rigFor(TVariant(v), OneRoom).hide();
    g_memory.Measured = station.Opened;
}

// The console table, then one line per case: the station's median beside
// both baselines', for process CPU time and for wall time.
class TDisplayReporter : public TMedianReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                if (const auto wall = run.counters.find("wall_us"); wall != run.counters.end())
                    m_wall[run.run_name.function_name] = wall->second.value;
        TMedianReporter::ReportRuns(runs);
    }

protected:
    void Summary() override
    {
        if (g_memory.Measured)
            std::printf("\nResident memory per bar, 1,000 bars on one room: station %.1f KB shown (%.1f KB with "
                        "the room hidden), plain Qt %.1f KB, one room image %.1f KB\n",
                        g_memory.Shown[Station] / 1024, g_memory.StationHidden / 1024, g_memory.Shown[PlainQt] / 1024,
                        g_memory.Shown[RoomImage] / 1024);
        std::printf("\nDisplay tick with Qt's painting, every input moved on every tick "
                    "(medians; process CPU time, wall time in brackets)\n");
        std::printf("%-20s %20s %20s %20s %14s %14s\n", "case", "station", "plain Qt", "one room image",
                    "st./room img", "st./plain Qt");
        for (int c = 0; c < CaseCount; ++c)
            line(TCase(c));
    }

private:
    void line(TCase c) const
    {
        const std::optional<double> station = Median(benchmarkName(Station, c));
        const std::optional<double> plain = Median(benchmarkName(PlainQt, c));
        const std::optional<double> image = Median(benchmarkName(RoomImage, c));
        if (!station || !plain || !image || *plain <= 0 || *image <= 0)
            return;
        std::printf("%-20s %20s %20s %20s %13.2fx %13.2fx\n", Layouts[c].Name, figure(Station, c, *station).c_str(),
                    figure(PlainQt, c, *plain).c_str(), figure(RoomImage, c, *image).c_str(), *station / *image,
                    *station / *plain);
    }

    std::string figure(TVariant variant, TCase c, double cpu) const
    {
        char text[64];
        const auto wall = m_wall.find(benchmarkName(variant, c));
        std::snprintf(text, sizeof text, "%.0f us (%.0f)", cpu, wall == m_wall.end() ? 0.0 : wall->second);
        return text;
    }

    std::map<std::string, double> m_wall;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (!dir.isValid() || !writeProjects(dir.path(), argc, argv)) {
        std::fprintf(stderr, "bench_display_tick: cannot write the project files\n");
        return 1;
    }
    g_dir = dir.path();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TScopedScriptedDialogs dialogs;
    measureMemory();

    for (int c = 0; c < CaseCount; ++c)
        for (int v = 0; v < VariantCount; ++v)
            TickSupport::RegisterTicks(benchmarkName(TVariant(v), TCase(c)).c_str(),
                                       [v, c](benchmark::State &state) { runTicks(state, TVariant(v), TCase(c)); },
                                       Repetitions);

    TDisplayReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The windows and the projects go before the application does.
    g_shown = nullptr;
    for (auto &variant : g_rigs)
        for (auto &rig : variant)
            rig.reset();
    return 0;
}
