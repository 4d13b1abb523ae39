// The demo plant on the other side of the station. Every period it takes the
// station's outputs (pump, valve, set point, amplitude), advances the plant
// by the time that passed and gives the station its inputs (level,
// temperature, sine, noise, high-level alarm). Three ways, one for each of
// the station's channels:
//   files       reads the station's output file, writes its input file;
//   automation  reads the outputs and sets the inputs through the station's
//               automation interface on the session bus, by their names;
//   tcp         is the data server the station's TCP/IP client talks to and
//               takes the output values it sends, by the names described;
//               the inputs still go through the input file.

#include "AutomationLink.h"
#include "DataSession.h"
#include "ExchangeFile.h"
#include "Plant.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int DefaultPeriod = 100;

enum class Mode { Files, Automation, Tcp };

struct Options
{
    QString StationOutputs;
    QString StationInputs;
    int Period = DefaultPeriod;
    bool Verbose = false;
    Mode Channel = Mode::Files;
    quint16 TcpPort = 0;
};

bool ParseOptions(const QCoreApplication &app, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo plant for the Tarvel station: its exchange files, its "
                                                    "automation interface or its TCP/IP client."));
    parser.addHelpOption();
    const QCommandLineOption period(QStringLiteral("period"), QStringLiteral("Milliseconds between two steps (default 100)."),
                                    QStringLiteral("ms"), QString::number(DefaultPeriod));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Prints the readings once a second."));
    const QCommandLineOption automation(
        QStringLiteral("automation"),
        QStringLiteral("Reads the outputs and sets the inputs through the running station's automation interface on "
                       "the session bus; the input file is left empty."));
    const QCommandLineOption tcpPort(
        QStringLiteral("tcp-port"),
        QStringLiteral("Serves the station's TCP/IP client on 127.0.0.1:PORT (0 takes a free one and prints it) and "
                       "takes the output values it sends; the inputs still go to the input file."),
        QStringLiteral("PORT"));
    parser.addOptions({period, verbose, automation, tcpPort});
    parser.addPositionalArgument(QStringLiteral("station-out"), QStringLiteral("The station's output file, read."));
    parser.addPositionalArgument(QStringLiteral("station-in"), QStringLiteral("The station's input file, written."));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    bool periodOk = false;
    options.Period = parser.value(period).toInt(&periodOk);
    bool portOk = true;
    if (parser.isSet(tcpPort)) {
        const uint port = parser.value(tcpPort).toUInt(&portOk);
        portOk = portOk && port <= 65535;
        options.TcpPort = quint16(port);
        options.Channel = Mode::Tcp;
    } else if (parser.isSet(automation)) {
        options.Channel = Mode::Automation;
    }
    const bool oneMode = !(parser.isSet(automation) && parser.isSet(tcpPort));
    if (files.size() != 2 || !periodOk || options.Period < 1 || !portOk || !oneMode) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    options.StationOutputs = files[0];
    options.StationInputs = files[1];
    options.Verbose = parser.isSet(verbose);
    return true;
}

void Print(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

std::vector<double> ReadingValues(const Plant &plant)
{
    const Plant::Readings readings = plant.Read();
    return {readings.begin(), readings.end()};
}

// The plant's readings as a data server offers them: the demo's names, and
// the value at the moment of asking, with its unit, as the status.
QList<TServerVariable> ServerVariables(const Plant &plant)
{
    static constexpr std::array<const char *, Plant::ReadingCount> Units{" %", " °C", "", "", ""};
    static constexpr std::array<int, Plant::ReadingCount> Decimals{1, 1, 2, 2, 0};
    const Plant::Readings readings = plant.Read();
    QList<TServerVariable> variables;
    for (size_t i = 0; i < readings.size(); ++i)
        variables.append({QString::fromUtf8(Plant::ReadingNames[i]), 0,
                          QString::number(readings[i], 'f', Decimals[i]) + QString::fromUtf8(Units[i])});
    return variables;
}

// A client's values set the controls whose names it described; the rest of
// its outputs are not the plant's.
void TakeValues(const TDataSession &session, const QList<double> &values, std::vector<double> &controls)
{
    QStringList taken;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = session.Outputs().value(i);
        for (size_t control = 0; control < Plant::ControlNames.size(); ++control) {
            if (name != QString::fromUtf8(Plant::ControlNames[control]))
                continue;
            controls[control] = values[i];
            taken.append(QStringLiteral("%1=%2").arg(name, QString::number(values[i], 'g', QLocale::FloatingPointShortest)));
            break;
        }
    }
    Print(QStringLiteral("client %1: %2").arg(session.Number()).arg(
        taken.isEmpty() ? QStringLiteral("values, none of them the plant's") : taken.join(QStringLiteral(", "))));
}

void Follow(TDataSession *session, std::vector<double> &controls)
{
    const auto say = [number = session->Number()](const QString &text) {
        Print(QStringLiteral("client %1: %2").arg(number).arg(text));
    };
    say(QStringLiteral("connected from %1").arg(session->Socket()->peerAddress().toString()));
    QObject::connect(session, &TDataSession::variableListSent, session, [say](qsizetype count) {
        say(QStringLiteral("variable list sent, %1 readings").arg(count));
    });
    QObject::connect(session, &TDataSession::subscribed, session, [say](const QList<qint32> &numbers) {
        QStringList chosen;
        for (const qint32 number : numbers)
            chosen.append(number >= 0 && number < Plant::ReadingCount ? QString::fromUtf8(Plant::ReadingNames[size_t(number)])
                                                                     : QStringLiteral("%1 (no such reading)").arg(number));
        say(QStringLiteral("subscription: %1").arg(chosen.join(QStringLiteral(", "))));
    });
    QObject::connect(session, &TDataSession::outputsDescribed, session, [say](const QStringList &names) {
        say(QStringLiteral("outputs: %1").arg(names.join(QStringLiteral(", "))));
    });
    QObject::connect(session, &TDataSession::ready, session, [say] { say(QStringLiteral("ready")); });
    QObject::connect(session, &TDataSession::valuesReceived, session,
                     [session, &controls](const QList<double> &values) { TakeValues(*session, values, controls); });
    QObject::connect(session, &TDataSession::notUnderstood, session, [say](qsizetype bytes) {
        say(QStringLiteral("%1 bytes not understood").arg(bytes));
    });
    QObject::connect(session, &TDataSession::gone, session, [say] { say(QStringLiteral("gone")); });
}

// The station opens its exchange files without making them: both are there
// from the start, the station's outputs empty until it writes them. With
// the automation the input file stays empty, so that the station's reading
// of it changes no input that the plant sets through the bus.
bool MakeFiles(const Options &options, const Plant &plant)
{
    QFile inputs(options.StationInputs);
    const bool inputsMade = options.Channel == Mode::Automation
                                ? inputs.open(QIODevice::WriteOnly | QIODevice::Truncate)
                                : ExchangeFile::Write(options.StationInputs, ReadingValues(plant));
    inputs.close();
    QFile outputs(options.StationOutputs);
    return inputsMade && (outputs.exists() || outputs.open(QIODevice::WriteOnly));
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
    if (!MakeFiles(options, plant)) {
        std::fprintf(stderr, "tarvel-simulator: cannot make %s and %s\n", qPrintable(options.StationInputs),
                     qPrintable(options.StationOutputs));
        return 1;
    }

    std::unique_ptr<TAutomationLink> link;
    if (options.Channel == Mode::Automation) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            std::fprintf(stderr, "tarvel-simulator: no session bus: %s\n", qPrintable(bus.lastError().message()));
            return 1;
        }
        link = std::make_unique<TAutomationLink>(bus);
    }
    std::unique_ptr<TDataServer> server;
    if (options.Channel == Mode::Tcp) {
        server = std::make_unique<TDataServer>([&plant] { return ServerVariables(plant); });
        QString error;
        if (!server->Listen(QHostAddress::LocalHost, options.TcpPort, error)) {
            std::fprintf(stderr, "tarvel-simulator: %s\n", qPrintable(error));
            return 1;
        }
        Print(QStringLiteral("listening on %1:%2").arg(server->Address().toString()).arg(server->Port()));
        QObject::connect(server.get(), &TDataServer::sessionStarted,
                         [&controls](TDataSession *session) { Follow(session, controls); });
    }

    QElapsedTimer clock;
    clock.start();
    qint64 lastReport = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        switch (options.Channel) {
        case Mode::Files:
            // A missing output file (the station not started yet) leaves the controls as they were.
            ExchangeFile::Read(options.StationOutputs, controls);
            break;
        case Mode::Automation:
            controls.assign(link->Controls().begin(), link->Controls().end());
            break;
        case Mode::Tcp:
            // The clients' values came in between.
            break;
        }
        plant.Step({controls[0], controls[1], controls[2], controls[3]}, clock.restart() / 1000.0);
        if (link)
            link->Exchange(plant.Read());
        else
            ExchangeFile::Write(options.StationInputs, ReadingValues(plant));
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
