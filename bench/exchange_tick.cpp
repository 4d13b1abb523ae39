// One exchange tick over 10 input and 10 output files of 1,000 variables
// each, with an output change pending so the outputs are written too, beside
// the same bytes moved with plain pread/pwrite on the same files in the same
// run. The figure that matters is the ratio printed at the end.
#include "instruments/ControlKey.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int FileCount = 10;
constexpr int VariablesPerFile = 1000;
constexpr int Repetitions = 10;
constexpr qint64 FileSize = 4 + 8 * VariablesPerFile;

QByteArray ExchangeFile(int first)
{
    QByteArray bytes(FileSize, Qt::Uninitialized);
    qToLittleEndian<qint32>(VariablesPerFile, bytes.data());
    for (int j = 0; j < VariablesPerFile; ++j)
        qToLittleEndian<quint64>(std::bit_cast<quint64>(double(first + j) * 0.25), bytes.data() + 4 + 8 * j);
    return bytes;
}

// The files and a running exchange over them, built once. Every input and
// every output has a variable of its own, and every output is linked to a
// key of its own, a room of keys for each output file.
struct TRig
{
    QTemporaryDir Dir;
    TScopedScriptedDialogs Dialogs;
    std::unique_ptr<TProject> Project;
    std::vector<int> InputFds;
    std::vector<int> OutputFds;

    TRig()
    {
        Project = std::make_unique<TProject>();
        Project->ProgramDir = Dir.path() + QLatin1Char('/');
        Project->NewPrjInitiate();
        TExchange &exchange = Project->Exchange();
        QStandardItemModel *outputs = Project->Outputs();
        for (int k = 0; k < FileCount; ++k) {
            QList<TFileDescription> changedInFiles = exchange.InFiles();
            changedInFiles.append(makeFile(QStringLiteral("in%1.dat").arg(k), k, Project->InValues.size()));
            exchange.setInFiles(changedInFiles);
            QList<TFileDescription> changedOutFiles = exchange.OutFiles();
            changedOutFiles.append(makeFile(QStringLiteral("out%1.dat").arg(k), k, Project->OutValues.size()));
            exchange.setOutFiles(changedOutFiles);
            TCRForm *room = Project->CreateNewControlRoom(QStringLiteral("Room %1").arg(k + 1));
            for (int j = 0; j < VariablesPerFile; ++j) {
                Project->InValues.Append();
                auto key = std::make_unique<TControlKey>();
                TControlKey *placed = key.get();
                Project->InsertReadInstrument(room, std::move(key));
                // Named here: finding a free name at every output costs a walk of the list.
                Project->AddOutPut(QStringLiteral("Output%1").arg(outputs->rowCount()));
                Project->MakeLink(outputs->item(outputs->rowCount() - 1), placed);
                placed->WriteCurrent(double(j % 2));
            }
        }
        exchange.StartExchange();
        for (const TFileDescription &file : exchange.InFiles())
            InputFds.push_back(::open(QFile::encodeName(file.FilePath).constData(), O_RDONLY));
        for (const TFileDescription &file : exchange.OutFiles())
            OutputFds.push_back(::open(QFile::encodeName(file.FilePath).constData(), O_RDWR));
    }

    ~TRig()
    {
        for (int fd : InputFds)
            ::close(fd);
        for (int fd : OutputFds)
            ::close(fd);
        Project->Exchange().StopExchange();
        Project->setProjectFileName(QString());
    }

    bool running() const
    {
        return Project->Exchange().IsStarted() && Project->Exchange().InHandleCount() == size_t(FileCount);
    }

    // Whether every output file holds its keys' values, as the tick must leave it.
    bool outputsWritten() const
    {
        QByteArray expected(FileSize, Qt::Uninitialized);
        qToLittleEndian<qint32>(VariablesPerFile, expected.data());
        for (int j = 0; j < VariablesPerFile; ++j)
            qToLittleEndian<quint64>(std::bit_cast<quint64>(double(j % 2)), expected.data() + 4 + 8 * j);
        for (const TFileDescription &file : Project->Exchange().OutFiles()) {
            QFile written(file.FilePath);
            if (!written.open(QIODevice::ReadOnly) || written.readAll() != expected)
                return false;
        }
        return true;
    }

private:
    TFileDescription makeFile(const QString &name, int k, size_t firstVariable)
    {
        TFileDescription file{Dir.filePath(name), {}};
        QFile out(file.FilePath);
        out.open(QIODevice::WriteOnly);
        out.write(ExchangeFile(k * VariablesPerFile));
        for (int j = 0; j < VariablesPerFile; ++j)
            file.Vars.append(qint32(firstVariable) + j);
        return file;
    }
};

std::unique_ptr<TRig> g_rig;

TRig &Rig()
{
    if (!g_rig)
        g_rig = std::make_unique<TRig>();
    return *g_rig;
}

constexpr qint64 BytesPerTick = FileCount * (FileSize - 4) + FileCount * FileSize;

void BM_ExchangeTick(benchmark::State &state)
{
    TRig &rig = Rig();
    if (!rig.running()) {
        state.SkipWithError("the exchange did not start");
        return;
    }
    for (auto _ : state) {
        rig.Project->Exchange().MarkOutputsChanged();
        rig.Project->Exchange().ExchangeTimerTimer();
    }
    benchmark::DoNotOptimize(*rig.Project->InValues.back());
    state.SetBytesProcessed(state.iterations() * BytesPerTick);
    if (!rig.outputsWritten())
        state.SkipWithError("the tick wrote other values");
}

// The same bytes with one system call per file: what any tick has to pay.
void BM_RawPreadPwrite(benchmark::State &state)
{
    TRig &rig = Rig();
    std::vector<char> inputs(size_t(FileSize - 4));
    const QByteArray outputs = ExchangeFile(0);
    for (auto _ : state) {
        for (int fd : rig.InputFds)
            benchmark::DoNotOptimize(::pread(fd, inputs.data(), inputs.size(), 4));
        for (int fd : rig.OutputFds)
            benchmark::DoNotOptimize(::pwrite(fd, outputs.constData(), size_t(outputs.size()), 0));
    }
    state.SetBytesProcessed(state.iterations() * BytesPerTick);
}

#define EXCHANGE_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(Repetitions)->ReportAggregatesOnly(true)

EXCHANGE_BENCHMARK(BM_ExchangeTick);
EXCHANGE_BENCHMARK(BM_RawPreadPwrite);

// Prints the usual table, then the two medians side by side as a ratio.
class TRatioReporter : public TMedianReporter
{
protected:
    void Summary() override
    {
        const std::optional<double> tick = Median("BM_ExchangeTick");
        const std::optional<double> raw = Median("BM_RawPreadPwrite");
        if (!tick || !raw || *raw <= 0)
            return;
        std::printf("\n%d input and %d output files of %d variables\n", FileCount, FileCount, VariablesPerFile);
        std::printf("tick median %.2f us   pread/pwrite median %.2f us   ratio %.2f\n", *tick, *raw, *tick / *raw);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The repetitions of the tick and of the baseline run interleaved unless
    // told otherwise, so that a machine busy with something else slows both
    // alike and the ratio stays meaningful.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    const auto chosen = [](const char *arg) {
        return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
    };
    if (std::none_of(args.begin(), args.end(), chosen))
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The window and its handles go before the application does.
    g_rig.reset();
    return 0;
}
