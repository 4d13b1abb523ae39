// The display tick of pointer instruments: 500 pointer meters and 500 round
// dials on one room in control mode, every input moved on every tick, with
// Qt's painting (one pass of the event loop a tick), in process CPU time.
// The baseline is the same room in the same run with every instrument
// repainted whole on every value: the station only erases and draws the
// needle. Meters come in when their kind can be created.
#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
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

constexpr int PerKind = 500;
constexpr int Columns = 40;
constexpr int Repetitions = 5;
constexpr const char *Kinds[] = {"TVoltIndicator", "TIndicatorWatch"};

// One room of meters and dials in control mode, each linked to an input of
// its own, built through the station as a project file would be read.
struct TPointerRoom
{
    TScopedScriptedDialogs Dialogs;
    TProject Project;
    TCRForm *Room = nullptr;
    std::vector<TBaseIndicator *> Instruments;
    int Tick = 0;

    TPointerRoom()
    {
        Project.NewPrjInitiate();
        Room = Project.CreateNewControlRoom(QStringLiteral("Pointers"));
        QSize cell;
        for (const char *className : Kinds) {
            const TInstrumentKind *kind = KindOfClass(QString::fromLatin1(className));
            if (!kind || !kind->Create)
                continue;
            for (int i = 0; i < PerKind; ++i) {
                std::unique_ptr<TBaseIndicator> instrument = kind->Create();
                cell = cell.expandedTo(instrument->size());
                Instruments.push_back(instrument.get());
                Project.InsertReadInstrument(Room, std::move(instrument));
            }
        }
        for (size_t i = 0; i < Instruments.size(); ++i) {
            Instruments[i]->setLeft(int(i % Columns) * cell.width());
            Instruments[i]->setTop(int(i / Columns) * cell.height());
            Project.AddInput();
            Project.MakeLink(Project.Inputs()->item(int(i)), Instruments[i]);
        }
        const int rows = int((Instruments.size() + Columns - 1) / Columns);
        Room->resize(Columns * cell.width(), rows * cell.height() + 60);
        Room->show();
        Room->setControlMode(true);
        TickSupport::Settle();
    }

    ~TPointerRoom() { Project.setProjectFileName(QString()); }

    // Every input walks its scale in 20 steps, each instrument at its own phase.
    void moveInputs()
    {
        ++Tick;
        for (size_t i = 0; i < Instruments.size(); ++i) {
            const int phase = (Tick + int(i)) % 40;
            *Project.InValues[i] = (phase < 20 ? phase : 40 - phase) / 20.0;
        }
    }
};

TPointerRoom &room()
{
    static TPointerRoom shared;
    return shared;
}

void runTicks(benchmark::State &state, bool wholeRepaint)
{
    TPointerRoom &pointers = room();
    if (pointers.Instruments.empty()) {
        state.SkipWithError("no pointer instrument can be created");
        return;
    }
    for (auto _ : state) {
        const double start = TickSupport::ProcessCpuSeconds();
        pointers.moveInputs();
        pointers.Project.Exchange().DisplayTimerTimer();
        if (wholeRepaint)
            for (TBaseIndicator *instrument : pointers.Instruments)
                instrument->Invalidate();
        QCoreApplication::processEvents();
        state.SetIterationTime(TickSupport::ProcessCpuSeconds() - start);
    }
    state.counters["instruments"] = double(pointers.Instruments.size());
}

class TPointerReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        const auto needle = Median("needle_only");
        const auto whole = Median("whole_repaint");
        if (needle && whole)
            std::printf("\n%zu pointer instruments on one room: %.0f us a tick, %.0f us repainted whole, %.1fx cheaper\n",
                        room().Instruments.size(), *needle, *whole, *whole / *needle);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TickSupport::RegisterTicks("needle_only", [](benchmark::State &state) { runTicks(state, false); }, Repetitions);
    TickSupport::RegisterTicks("whole_repaint", [](benchmark::State &state) { runTicks(state, true); }, Repetitions);
    TPointerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
