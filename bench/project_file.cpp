// Saving and opening a large project (20 rooms of 50 labels, each label on an
// input of its own), each beside moving the same bytes with a plain QFile in
// the same run. The figures that matter are the ratios printed at the end.
#include "project/Exchange.h"
#include "project/Project.h"
#include "instruments/IndicatorLabel.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int RoomCount = 20;
constexpr int LabelsPerRoom = 50;
constexpr int Repetitions = 5;

// The project, built once: the station writes it, the plain baselines move its bytes.
struct TBigProject
{
    QTemporaryDir Dir;
    TScopedScriptedDialogs Dialogs;
    std::unique_ptr<TProject> Main;
    QString File;
    QByteArray Bytes;

    TBigProject()
    {
        Main = std::make_unique<TProject>();
        Main->ProgramDir = Dir.path() + QLatin1Char('/');
        File = Dir.filePath(QStringLiteral("big.cp"));
        build();
        Main->SaveProjectTo(File);
        QFile file(File);
        file.open(QIODevice::ReadOnly);
        Bytes = file.readAll();
    }

    ~TBigProject() { Main->setProjectFileName(QString()); }

    void build()
    {
        Main->NewPrjInitiate();
        Main->Exchange().CreateDefaultOutInFiles();
        for (int r = 1; r <= RoomCount; ++r) {
            TCRForm *room = Main->CreateNewControlRoom(QStringLiteral("Панель %1").arg(r));
            room->resize(800, 600);
            for (int i = 0; i < LabelsPerRoom; ++i) {
                auto label = std::make_unique<TIndicatorLabel>();
                label->setLeft(10 + (i % 10) * 75);
                label->setTop(10 + (i / 10) * 110);
                label->setHeader(QStringLiteral("Датчик %1").arg(i));
                label->WriteCurrent(i * 0.5);
                TIndicatorLabel *placed = label.get();
                Main->InsertReadInstrument(room, std::move(label));
                Main->AddInput();
                QStandardItemModel *inputs = Main->Inputs();
                Main->MakeLink(inputs->item(inputs->rowCount() - 1), placed);
                Main->Exchange().InFiles[0].Vars.append(inputs->rowCount() - 1);
            }
        }
    }
};

std::unique_ptr<TBigProject> g_project;

TBigProject &BigProject()
{
    if (!g_project)
        g_project = std::make_unique<TBigProject>();
    return *g_project;
}

void BM_SaveProject(benchmark::State &state)
{
    TBigProject &p = BigProject();
    const QString target = p.Dir.filePath(QStringLiteral("saved.cp"));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Main->SaveProjectTo(target));
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// The same bytes in one write through a plain QFile.
void BM_PlainWrite(benchmark::State &state)
{
    TBigProject &p = BigProject();
    const QString target = p.Dir.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        benchmark::DoNotOptimize(file.write(p.Bytes));
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// The same bytes through the replace-when-complete file the save uses, to
// tell the cost of the layout from the cost of the safe replacement.
void BM_PlainSafeWrite(benchmark::State &state)
{
    TBigProject &p = BigProject();
    const QString target = p.Dir.filePath(QStringLiteral("plain-safe.bin"));
    for (auto _ : state) {
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(p.Bytes);
        benchmark::DoNotOptimize(file.commit());
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// Only the reading is timed: closing the project before it is not.
void BM_OpenProject(benchmark::State &state)
{
    TBigProject &p = BigProject();
    for (auto _ : state) {
        state.PauseTiming();
        p.Main->NewPrjInitiate();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(p.Main->OpenPrjFile(p.File));
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

void BM_PlainRead(benchmark::State &state)
{
    TBigProject &p = BigProject();
    for (auto _ : state) {
        QFile file(p.File);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

#define PROJECT_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly(true)

PROJECT_BENCHMARK(BM_SaveProject);
PROJECT_BENCHMARK(BM_PlainWrite);
PROJECT_BENCHMARK(BM_PlainSafeWrite);
PROJECT_BENCHMARK(BM_OpenProject);
PROJECT_BENCHMARK(BM_PlainRead);

// Prints the usual table, then the medians side by side as ratios.
class TRatioReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        if (g_project)
            std::printf("\nproject: %d rooms x %d labels, %lld bytes\n", RoomCount, LabelsPerRoom,
                        static_cast<long long>(g_project->Bytes.size()));
        ratio("BM_SaveProject", "BM_PlainWrite");
        ratio("BM_SaveProject", "BM_PlainSafeWrite");
        ratio("BM_OpenProject", "BM_PlainRead");
    }

private:
    void ratio(const std::string &measured, const std::string &baseline) const
    {
        const std::optional<double> m = Median(measured);
        const std::optional<double> b = Median(baseline);
        if (!m || !b || *b <= 0)
            return;
        std::printf("%-16s median %9.3f ms   %-18s median %9.3f ms   ratio %8.1f\n", measured.c_str(), *m,
                    baseline.c_str(), *b, *m / *b);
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
    // The project's windows go before the application does.
    g_project.reset();
    return 0;
}
