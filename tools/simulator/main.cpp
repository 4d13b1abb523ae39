// The demo plant on the other side of the station's exchange files: every
// period it reads the station's output file (pump, valve, set point,
// amplitude), advances the plant by the time that passed and writes the
// station's input file (level, temperature, sine, noise, high-level alarm).

#include "ExchangeFile.h"
#include "Plant.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int DefaultPeriod = 100;

struct Options
{
    QString StationOutputs;
    QString StationInputs;
    int Period = DefaultPeriod;
    bool Verbose = false;
};

bool ParseOptions(const QCoreApplication &app, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo plant for the Tarvel station's exchange files."));
    parser.addHelpOption();
    const QCommandLineOption period(QStringLiteral("period"), QStringLiteral("Milliseconds between two steps (default 100)."),
                                    QStringLiteral("ms"), QString::number(DefaultPeriod));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Prints the readings once a second."));
    parser.addOption(period);
    parser.addOption(verbose);
    parser.addPositionalArgument(QStringLiteral("station-out"), QStringLiteral("The station's output file, read."));
    parser.addPositionalArgument(QStringLiteral("station-in"), QStringLiteral("The station's input file, written."));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    bool periodOk = false;
    options.Period = parser.value(period).toInt(&periodOk);
    if (files.size() != 2 || !periodOk || options.Period < 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    options.StationOutputs = files[0];
    options.StationInputs = files[1];
    options.Verbose = parser.isSet(verbose);
    return true;
}

Plant::Controls ControlsOf(const std::vector<double> &values)
{
    return {values[0], values[1], values[2], values[3]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvel-simulator"));
    Options options;
    if (!ParseOptions(app, options))
        return 2;

    Plant plant;
    const Plant::Controls start;
    std::vector<double> controls{start.Pump, start.Valve, start.SetPoint, start.Amplitude};
    const auto publish = [&] {
        const Plant::Readings readings = plant.Read();
        return ExchangeFile::Write(options.StationInputs, std::vector<double>(readings.begin(), readings.end()));
    };
    // The station opens its exchange files without making them: both are
    // there from the start, the station's outputs empty until it writes them.
    QFile outputs(options.StationOutputs);
    if (!publish() || (!outputs.exists() && !outputs.open(QIODevice::WriteOnly))) {
        std::fprintf(stderr, "tarvel-simulator: cannot make %s and %s\n", qPrintable(options.StationInputs),
                     qPrintable(options.StationOutputs));
        return 1;
    }
    outputs.close();

    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A missing output file (the station not started yet) leaves the controls as they were.
        ExchangeFile::Read(options.StationOutputs, controls);
        plant.Step(ControlsOf(controls), clock.restart() / 1000.0);
        publish();
        lastReport += timer.interval();
        if (options.Verbose && lastReport >= 1000) {
            lastReport = 0;
            const Plant::Readings r = plant.Read();
            std::printf("level %.1f %%  temperature %.1f  sine %.2f  noise %.2f  high %g\n",
                        r[Plant::Level], r[Plant::Temperature], r[Plant::Sine], r[Plant::Noise], r[Plant::HighLevel]);
            std::fflush(stdout);
        }
    });
    timer.start(options.Period);
    return app.exec();
}
