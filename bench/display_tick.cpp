// One display tick over a room of 500 bars and 500 LEDs whose inputs change
// on every tick: each instrument's slot is moved, then SyncValue draws what
// changed, the way DisplayTimerTimer runs. Beside it, in the same run, the
// same tick with every instrument repainted whole on every value (Repaint()
// after SyncValue), which is what the incremental drawing saves. The ratios
// are printed at the end.
//
// The plain variants time the instruments' own work (the paints they queue
// run between ticks, untimed); the "screen" variants also time the room
// window painting what the tick asked for (processEvents on the offscreen
// platform), so the copy to the screen is in the figure too.
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorLed.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BarCount = 500;
constexpr int LedCount = 500;
constexpr int Columns = 10;
constexpr int Repetitions = 10;
// A bar's input is a triangle wave over 0..100 in steps of 2 (about four
// pixels of a 196-pixel bar a tick); every instrument has its own phase.
constexpr int Period = 100;

double barValue(int tick, int i)
{
    const int p = (tick + 7 * i) % Period;
    return p < Period / 2 ? 2.0 * p : 2.0 * (Period - p);
}

double ledValue(int tick, int i)
{
    return double((tick + i) % 2);
}

// The room and its instruments, built once. Each instrument borrows a slot
// held here, as a display instrument borrows its input's slot.
struct TRig
{
    QWidget Room;
    std::vector<TIndicatorBar *> Bars;
    std::vector<TIndicatorLed *> Leds;
    std::vector<double> BarSlots = std::vector<double>(BarCount, 0.0);
    std::vector<double> LedSlots = std::vector<double>(LedCount, 0.0);
    int Tick = 0;

    TRig()
    {
        for (int i = 0; i < BarCount; ++i) {
            auto *bar = new TIndicatorBar(&Room);
            bar->setMax(100);
            bar->setLeft((i % Columns) * 205);
            bar->setTop((i / Columns) * 30);
            bar->setValueSlot(&BarSlots[size_t(i)]);
            Bars.push_back(bar);
        }
        const int ledTop = (BarCount / Columns) * 30;
        for (int i = 0; i < LedCount; ++i) {
            auto *led = new TIndicatorLed(&Room);
            led->setLeft((i % 50) * 20);
            led->setTop(ledTop + (i / 50) * 20);
            led->setValueSlot(&LedSlots[size_t(i)]);
            Leds.push_back(led);
        }
        Room.resize(Columns * 205, ledTop + (LedCount / 50) * 20);
        Room.show();
        QApplication::processEvents();
    }

    void moveInputs()
    {
        ++Tick;
        for (int i = 0; i < BarCount; ++i)
            BarSlots[size_t(i)] = barValue(Tick, i);
        for (int i = 0; i < LedCount; ++i)
            LedSlots[size_t(i)] = ledValue(Tick, i);
    }

    template <typename Instruments>
    static void sync(const Instruments &instruments, bool repaint)
    {
        for (auto *instrument : instruments) {
            instrument->SyncValue();
            if (repaint)
                instrument->Repaint();
        }
    }

    void tick(bool bars, bool leds, bool repaint, bool screen)
    {
        moveInputs();
        if (bars)
            sync(Bars, repaint);
        if (leds)
            sync(Leds, repaint);
        if (screen)
            QApplication::processEvents();
    }
};

std::unique_ptr<TRig> g_rig;

TRig &Rig()
{
    if (!g_rig)
        g_rig = std::make_unique<TRig>();
    return *g_rig;
}

void runTicks(benchmark::State &state, bool bars, bool leds, bool repaint, bool screen)
{
    TRig &rig = Rig();
    // Settle whatever an earlier benchmark left queued.
    QApplication::processEvents();
    for (auto _ : state) {
        rig.tick(bars, leds, repaint, screen);
        if (!screen) {
            // The timer fires from the event loop, which paints what the
            // last tick asked for before the next one; left queued, the
            // update requests would merge into ever larger regions.
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(rig.Bars.front()->Current());
    const int count = (bars ? BarCount : 0) + (leds ? LedCount : 0);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Bars(benchmark::State &state) { runTicks(state, true, false, false, false); }
void BM_BarsRepaint(benchmark::State &state) { runTicks(state, true, false, true, false); }
void BM_Leds(benchmark::State &state) { runTicks(state, false, true, false, false); }
void BM_LedsRepaint(benchmark::State &state) { runTicks(state, false, true, true, false); }
void BM_All(benchmark::State &state) { runTicks(state, true, true, false, false); }
void BM_AllRepaint(benchmark::State &state) { runTicks(state, true, true, true, false); }
void BM_AllScreen(benchmark::State &state) { runTicks(state, true, true, false, true); }
void BM_AllRepaintScreen(benchmark::State &state) { runTicks(state, true, true, true, true); }

#define DISPLAY_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions)->ReportAggregatesOnly(true)

DISPLAY_BENCHMARK(BM_Bars);
DISPLAY_BENCHMARK(BM_BarsRepaint);
DISPLAY_BENCHMARK(BM_Leds);
DISPLAY_BENCHMARK(BM_LedsRepaint);
DISPLAY_BENCHMARK(BM_All);
DISPLAY_BENCHMARK(BM_AllRepaint);
DISPLAY_BENCHMARK(BM_AllScreen);
DISPLAY_BENCHMARK(BM_AllRepaintScreen);

// Prints the usual table, then each incremental median beside its
// full-repaint one.
class TRatioReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        std::printf("\n%d bars and %d LEDs, every input moved on every tick (medians)\n", BarCount, LedCount);
        line("bars", "BM_Bars", "BM_BarsRepaint");
        line("LEDs", "BM_Leds", "BM_LedsRepaint");
        line("all 1,000", "BM_All", "BM_AllRepaint");
        line("all 1,000 + screen", "BM_AllScreen", "BM_AllRepaintScreen");
    }

private:
    void line(const char *what, const std::string &incremental, const std::string &repaint) const
    {
        const std::optional<double> a = Median(incremental);
        const std::optional<double> b = Median(repaint);
        if (!a || !b || *a <= 0)
            return;
        std::printf("%-20s incremental %9.1f us   repainted %9.1f us   %5.1fx cheaper\n", what, *a, *b, *b / *a);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The instruments go before the application does.
    g_rig.reset();
    return 0;
}
