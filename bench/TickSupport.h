#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <functional>

// What the display benchmarks share: they count the process's CPU time, Qt's
// painting included, after the event loop has settled, and each measures a
// tick beside a baseline under the same settings.
namespace TickSupport {

inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Lets the event loop run for a while, so that showing windows and first
// paints are over before anything is measured.
inline void Settle(int milliseconds = 200)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
}

// A benchmark timed by the process CPU time it reports itself, in
// microseconds, as medians of `repetitions` runs.
inline void RegisterTicks(const char *name, std::function<void(benchmark::State &)> run, int repetitions)
{
    benchmark::RegisterBenchmark(name, [run](benchmark::State &state) { run(state); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

} // namespace TickSupport
