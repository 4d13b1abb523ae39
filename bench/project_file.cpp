// Opening and saving projects of 1,000 and of 10,000 instruments (every kind
// the station can place, in turn, 50 to a room, each on a variable of its
// own), each beside a baseline of the same run:
//   - opening beside reading the same component streams and creating the
//     same instruments with no project around them (no rooms, no tree, no
//     links): what the project adds to the instruments themselves;
//   - saving beside the safe save of the same bytes: what making the bytes
//     costs on top of putting them on the disk.
// The figures that matter are the ratios printed at the end, and how opening
// grows from the small project to the large one.
#include "project/Exchange.h"
#include "project/Project.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Dialogs.h"
#include "toolkit/SafeSave.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SmallProject = 1000;
constexpr int LargeProject = 10000;
constexpr int InstrumentsPerRoom = 50;
constexpr int Repetitions = 5;

// The project, built once per size: the station writes it, the baselines
// read its instruments' streams and save its bytes.
struct TBenchProject
{
    QTemporaryDir Dir;
    TScopedScriptedDialogs Dialogs;
    std::unique_ptr<TProject> Main;
    QString File;
    QByteArray Bytes;
    // The instruments' component streams, one after the other, as the file holds them.
    QByteArray Streams;
    int Count = 0;

    explicit TBenchProject(int count)
        : Count(count)
    {
        Main = std::make_unique<TProject>();
        Main->ProgramDir = Dir.path() + QLatin1Char('/');
        File = Dir.filePath(QStringLiteral("bench.cp"));
        build();
        Main->SaveProjectTo(File);
        QFile file(File);
        file.open(QIODevice::ReadOnly);
        Bytes = file.readAll();
        for (const QPointer<TCRForm> &room : Main->Rooms)
            for (int i = 0; i < room->InstrumentCount(); ++i)
                Streams += ComponentStream::ComponentBytes(*room->Instrument(i));
    }

    ~TBenchProject() { Main->setProjectFileName(QString()); }

    void build()
    {
        QList<const TInstrumentKind *> kinds;
        for (const TInstrumentKind &kind : InstrumentKinds())
            if (kind.Create)
                kinds.append(&kind);
        Main->NewPrjInitiate();
        Main->Exchange().CreateDefaultOutInFiles();
        TCRForm *room = nullptr;
        for (int n = 0; n < Count; ++n) {
            const int place = n % InstrumentsPerRoom;
            if (place == 0) {
                room = Main->CreateNewControlRoom(QStringLiteral("Панель %1").arg(n / InstrumentsPerRoom + 1));
                room->resize(800, 600);
            }
            std::unique_ptr<TBaseIndicator> instrument = kinds.at(n % kinds.size())->Create();
            instrument->setLeft(10 + (place % 10) * 78);
            instrument->setTop(10 + (place / 10) * 115);
            TBaseIndicator *placed = instrument.get();
            Main->InsertReadInstrument(room, std::move(instrument));
            const bool control = placed->Mode() == TBaseIndicator::Control;
            const QString variable = QStringLiteral("Канал %1").arg(n);
            if (control)
                Main->AddOutPut(variable);
            else
                Main->AddInput(variable);
            QStandardItemModel *list = control ? Main->Outputs() : Main->Inputs();
            Main->MakeLink(list->item(list->rowCount() - 1), placed);
            TExchange &exchange = Main->Exchange();
            QList<TFileDescription> files = control ? exchange.OutFiles() : exchange.InFiles();
            files[0].Vars.append(list->rowCount() - 1);
            if (control)
                exchange.setOutFiles(files);
            else
                exchange.setInFiles(files);
        }
    }
};

std::map<int, std::unique_ptr<TBenchProject>> g_projects;

TBenchProject &Project(int count)
{
    std::unique_ptr<TBenchProject> &project = g_projects[count];
    if (!project)
        project = std::make_unique<TBenchProject>(count);
    return *project;
}

std::string Name(const char *what, int count)
{
    return std::string(what) + '/' + std::to_string(count);
}

void SaveProject(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    const QString target = p.Dir.filePath(QStringLiteral("saved.cp"));
    for (auto _ : state)
        benchmark::DoNotOptimize(p.Main->SaveProjectTo(target));
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// The same bytes through the same safe save.
void SafeWrite(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    const QString target = p.Dir.filePath(QStringLiteral("safe.bin"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveSafely(target, [&p](QIODevice &file) { file.write(p.Bytes); }));
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// The same bytes in one write through a plain QFile.
void PlainWrite(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    const QString target = p.Dir.filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile file(target);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        benchmark::DoNotOptimize(file.write(p.Bytes));
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// Only the reading is timed: closing the project before it is not.
void OpenProject(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    for (auto _ : state) {
        state.PauseTiming();
        p.Main->NewPrjInitiate();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(p.Main->OpenPrjFile(p.File));
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

// The instruments alone: read from the streams and created, then dropped
// untimed.
void ReadInstruments(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    std::vector<std::unique_ptr<TBaseIndicator>> instruments;
    instruments.reserve(size_t(p.Count));
    for (auto _ : state) {
        QBuffer buffer(&p.Streams);
        buffer.open(QIODevice::ReadOnly);
        for (int i = 0; i < p.Count; ++i)
            instruments.push_back(ComponentStream::ReadComponentAs<TBaseIndicator>(buffer, p.Main->Classes()));
        state.PauseTiming();
        instruments.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * p.Streams.size());
}

void PlainRead(benchmark::State &state, int count)
{
    TBenchProject &p = Project(count);
    for (auto _ : state) {
        QFile file(p.File);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
    state.SetBytesProcessed(state.iterations() * p.Bytes.size());
}

void RegisterAll()
{
    const std::pair<const char *, void (*)(benchmark::State &, int)> benches[] = {
        {"BM_SaveProject", SaveProject}, {"BM_SafeWrite", SafeWrite},
        {"BM_PlainWrite", PlainWrite},   {"BM_OpenProject", OpenProject},
        {"BM_ReadInstruments", ReadInstruments}, {"BM_PlainRead", PlainRead},
    };
    for (const int count : {SmallProject, LargeProject})
        for (const auto &[name, bench] : benches)
            benchmark::RegisterBenchmark(Name(name, count).c_str(), bench, count)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(Repetitions)
                ->ReportAggregatesOnly(true);
}

// Prints the usual table, then the medians side by side as ratios.
class TRatioReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        for (const auto &[count, project] : g_projects)
            std::printf("\nproject: %d instruments in %d rooms, %lld bytes\n", count,
                        int(project->Main->Rooms.size()), static_cast<long long>(project->Bytes.size()));
        for (const int count : {SmallProject, LargeProject}) {
            std::printf("\n");
            ratio(Name("BM_OpenProject", count), Name("BM_ReadInstruments", count), "goal 10");
            ratio(Name("BM_SaveProject", count), Name("BM_SafeWrite", count), "goal 5");
            ratio(Name("BM_SaveProject", count), Name("BM_PlainWrite", count), "");
            ratio(Name("BM_OpenProject", count), Name("BM_PlainRead", count), "");
        }
        std::printf("\n");
        ratio(Name("BM_OpenProject", LargeProject), Name("BM_OpenProject", SmallProject), "goal 10");
        ratio(Name("BM_SaveProject", LargeProject), Name("BM_SaveProject", SmallProject), "goal 10");
    }

private:
    void ratio(const std::string &measured, const std::string &baseline, const char *goal) const
    {
        const std::optional<double> m = Median(measured);
        const std::optional<double> b = Median(baseline);
        if (!m || !b || *b <= 0)
            return;
        std::printf("%-20s median %10.3f ms   %-24s median %10.3f ms   ratio %7.1f  %s\n", measured.c_str(),
                    *m, baseline.c_str(), *b, *m / *b, goal);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The projects' windows go before the application does.
    g_projects.clear();
    return 0;
}
