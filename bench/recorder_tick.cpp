// The display tick of recorders: 20 recorders of 400 x 200 on one room in
// control mode, each with its own input and three extra lines fed by inputs
// of their own, every input moved on every 40 ms tick, with Qt's painting
// (one pass of the event loop a tick), in process CPU time. The recorders
// read a clock that the benchmark moves on by 40 ms a tick, so that every
// tick scrolls every chart. The baseline is the same room in the same run
// with every recorder repainted whole on every tick.
#include "instruments/IndicatorGraph.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include "MedianReporter.h"
#include "TickSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Recorders = 20;
constexpr int ExtraLines = 3;
constexpr int Columns = 4;
constexpr QSize RecorderSize(400, 200);
constexpr int TickMs = 40;
// Ten seconds across 398 pixels: one or two pixels a tick.
constexpr int TimeInterval = 10;
constexpr int Repetitions = 5;

class TTickClock : public TRecorderClock
{
public:
    double Now() const override { return Ms / 86400000.0; }
    double Ms = 1000.0;
};

// One room of recorders in control mode, every line linked to an input of
// its own, built through the station as a project file would be read.
struct TRecorderRoom
{
    TScopedScriptedDialogs Dialogs;
    TTickClock Clock;
    TProject Project;
    TCRForm *Room = nullptr;
    std::vector<TIndicatorGraph *> Instruments;
    int Tick = 0;

    TRecorderRoom()
    {
        Project.NewPrjInitiate();
        Room = Project.CreateNewControlRoom(QStringLiteral("Recorders"));
        for (int i = 0; i < Recorders; ++i) {
            auto recorder = std::make_unique<TIndicatorGraph>();
            recorder->setClock(Clock);
            recorder->setTimeInterval(TimeInterval);
            recorder->setWidth(RecorderSize.width());
            recorder->setHeight(RecorderSize.height());
            recorder->setLeft(i % Columns * RecorderSize.width());
            recorder->setTop(i / Columns * RecorderSize.height());
            Instruments.push_back(recorder.get());
            Project.InsertReadInstrument(Room, std::move(recorder));
        }
        int input = 0;
        const TColor colors[ExtraLines] = {clRed, clBlue, clFuchsia};
        for (TIndicatorGraph *recorder : Instruments)
            for (int line = 0; line <= ExtraLines; ++line) {
                if (line > 0)
                    recorder->setLineColor(colors[line - 1]);
                Project.AddInput();
                Project.MakeLinkToGraph(Project.Inputs()->item(input++), recorder);
            }
        for (TIndicatorGraph *recorder : Instruments)
            recorder->setLineColor(clYellow);
        const int rows = (Recorders + Columns - 1) / Columns;
        Room->resize(Columns * RecorderSize.width(), rows * RecorderSize.height() + 60);
        Room->show();
        Room->setControlMode(true);
        TickSupport::Settle();
    }

    ~TRecorderRoom() { Project.setProjectFileName(QString()); }

    // Every input walks the range in 20 steps, each at its own phase; the
    // clock moves on by one tick.
    void moveInputs()
    {
        ++Tick;
        Clock.Ms += TickMs;
        for (size_t i = 0; i < Project.InValues.size(); ++i) {
            const int phase = (Tick + int(i) * 3) % 40;
            *Project.InValues[i] = (phase < 20 ? phase : 40 - phase) / 20.0;
        }
    }
};

TRecorderRoom &room()
{
    static TRecorderRoom shared;
    return shared;
}

void runTicks(benchmark::State &state, bool wholeRepaint)
{
    TRecorderRoom &recorders = room();
    const int scrolled = recorders.Instruments.front()->TimeBase();
    for (auto _ : state) {
        const double start = TickSupport::ProcessCpuSeconds();
        recorders.moveInputs();
        recorders.Project.Exchange().DisplayTimerTimer();
        if (wholeRepaint)
            for (TIndicatorGraph *recorder : recorders.Instruments)
                recorder->Invalidate();
        QCoreApplication::processEvents();
        state.SetIterationTime(TickSupport::ProcessCpuSeconds() - start);
    }
    if (recorders.Instruments.front()->TimeBase() == scrolled)
        state.SkipWithError("the charts did not move");
    state.counters["recorders"] = double(recorders.Instruments.size());
    state.counters["lines"] = double(recorders.Instruments.front()->SeriesCount() + 1);
}

class TRecorderReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        const auto advance = Median("advance");
        const auto whole = Median("whole_repaint");
        if (advance && whole)
            std::printf("\n%d recorders %d x %d with %d lines: %.0f us a tick, %.0f us repainted whole, %.2fx cheaper\n",
                        Recorders, RecorderSize.width(), RecorderSize.height(), ExtraLines + 1, *advance, *whole,
                        *whole / *advance);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TickSupport::RegisterTicks("advance", [](benchmark::State &state) { runTicks(state, false); }, Repetitions);
    TickSupport::RegisterTicks("whole_repaint", [](benchmark::State &state) { runTicks(state, true); }, Repetitions);
    TRecorderReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
