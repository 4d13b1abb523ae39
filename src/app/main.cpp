#include "app/MainForm.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "channels/AutomationBus.h"
#include "channels/GXServer.h"
#include "channels/TCPClient.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Has to run before process(), because --version prints these two values. TARVEL_VERSION must be a
// plain string literal, as QStringLiteral puts a prefix on it.
void describeProgram(QCoreApplication &app)
{
    app.setApplicationName(QStringLiteral("Tarvel"));
    app.setApplicationVersion(QStringLiteral(TARVEL_VERSION));
}

const QCommandLineOption RunOption(QStringLiteral("run"),
                                   QStringLiteral("Start the exchange as soon as the project is open."));
// The value name in the third argument makes an option take a value. main() also looks for
// --snapshot, --regserver and --unregserver as literal text, so a renamed option must change there
// too.
const QCommandLineOption SnapshotOption(
    QStringLiteral("snapshot"),
    QStringLiteral("Open the project, switch every room to control mode, run one exchange tick and one display "
                   "tick, write each room's client area to DIR/room-<room number>.png and exit. Nothing waits for "
                   "a user: messages go to standard error, and no display is needed. Exits non-zero when the "
                   "project cannot be opened completely."),
    QStringLiteral("DIR"));
const QCommandLineOption HomeOption(
    QStringLiteral("home"),
    QStringLiteral("The station's home folder: new projects and the default exchange file 000.dat go there, and "
                   "the project file dialogs start there; it is made when missing. Without this option: "
                   "$TARVEL_HOME, else the user's data folder (~/.local/share/Tarvel)."),
    QStringLiteral("DIR"));
const QCommandLineOption ServerPortOption(
    QStringLiteral("server-port"),
    QStringLiteral("The data server's port for the TCP/IP client. Without this option: $TARVEL_SERVER_PORT, else "
                   "1024."),
    QStringLiteral("PORT"));

const QCommandLineOption RegServerOption(
    QStringLiteral("regserver"),
    QStringLiteral("Write the D-Bus service file that lets the session bus start this station for an automation "
                   "client ($XDG_DATA_HOME/dbus-1/services/Tarvel.GXServer.service) and exit."));
const QCommandLineOption UnregServerOption(QStringLiteral("unregserver"),
                                           QStringLiteral("Remove that service file and exit."));
// The session bus starts the station with --automation; both mean no more
// than that a client asked for it, and the station runs as always.
const QCommandLineOption AutomationOption(QStringLiteral("automation"),
                                          QStringLiteral("Started for an automation client; runs as usual."));
const QCommandLineOption EmbeddingOption(QStringLiteral("embedding"), QStringLiteral("The same as --automation."));

// The branches of main() all register the full set, so --help lists every option and process()
// does not reject an option that matters only to another branch.
void configure(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Tarvel: a monitoring and control station. Build control rooms of instruments, "
                       "link them to project inputs and outputs and exchange values with a simulation program."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(RunOption);
    parser.addOption(SnapshotOption);
    parser.addOption(HomeOption);
    parser.addOption(RegServerOption);
    parser.addOption(UnregServerOption);
    parser.addOption(AutomationOption);
    parser.addOption(EmbeddingOption);
    parser.addOption(ServerPortOption);
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A project file (.cp) to open at start."),
                                 QStringLiteral("[project.cp]"));
}

// Matches a whole argument or a name followed by '=': --snapshot=out counts as --snapshot, while
// --snapshots does not. It works without an application object and skips argv[0], the program's
// name.
bool hasArgument(int argc, char **argv, std::initializer_list<const char *> names)
{
    for (int i = 1; i < argc; ++i)
        for (const char *name : names)
            if (!std::strcmp(argv[i], name) || (std::strncmp(argv[i], name, std::strlen(name)) == 0
                                                 && argv[i][std::strlen(name)] == '='))
                return true;
    return false;
}

// --help and --version answer without a display.
bool onlyAsksForInformation(int argc, char **argv)
{
    return hasArgument(argc, argv, {"--help", "-h", "--help-all", "--version", "-v"});
}

// --regserver and --unregserver: the service file, and nothing else.
int registration(const QCommandLineParser &parser)
{
    if (parser.isSet(RegServerOption) && parser.isSet(UnregServerOption)) {
        std::fprintf(stderr, "tarvel: --regserver or --unregserver, not both\n");
        return 2;
    }
    QString error;
    // With the pair ruled out above, a missing --regserver is taken to mean --unregserver.
    const bool done = parser.isSet(RegServerOption)
                          ? AutomationBus::WriteServiceFile(QCoreApplication::applicationFilePath(), error)
                          : AutomationBus::RemoveServiceFile(error);
    if (!done) {
        std::fprintf(stderr, "tarvel: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// A file that keeps the exchange from starting is named on standard error,
// and to the operator in the windows when there are any.
void reportStartFailure(const TExchange &exchange, bool inWindows)
{
    const QString message = exchange.StartFailureMessage();
    if (message.isEmpty())
        return;
    std::fprintf(stderr, "tarvel: %s\n", qPrintable(message));
    if (inWindows)
        TDialogs::instance().ShowMessage(message);
}

// Qt's PNG writer turns a quality of q into the compression level
// (100 - q) * 9 / 91: 80 to 89 give level 1, the fastest that still
// compresses (90 and above store the pixels as they are; the default is
// level 6). The picture is the same at any level.
constexpr int FastPngQuality = 85;

// Each room's client area, in control mode after one exchange and one display tick.
int writeSnapshots(TProject &project, const QString &directory)
{
    QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tarvel: cannot make the directory %s\n", qPrintable(directory));
        return 1;
    }
    for (const QPointer<TCRForm> &room : project.Rooms)
        if (room)
            room->setControlMode(true);
    TExchange &exchange = project.Exchange();
    if (!exchange.StartExchange())
        reportStartFailure(exchange, false);
    exchange.ExchangeTimerTimer();
    exchange.DisplayTimerTimer();
    QCoreApplication::processEvents();
    int failures = 0;
    for (int number = 1; number <= project.RoomCount(); ++number) {
        TCRForm *room = project.Room(number);
        const QString path = dir.filePath(QStringLiteral("room-%1.png").arg(number));
        if (room && !room->Client()->grab().save(path, "PNG", FastPngQuality)) {
            std::fprintf(stderr, "tarvel: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    exchange.StopExchange();
    return failures == 0 ? 0 : 1;
}

// SIGTERM or SIGINT: the exchange stops and closes its files, a project
// that differs from its file is kept in a recovery copy, and the station
// ends with 0, or with 1 when that copy could not be written. Nobody may be
// there to answer a question.
int endOnSignal(TProject &project)
{
    project.Exchange().StopExchange();
    QString copy;
    const TSaveOutcome outcome = project.SaveRecoveryCopy(copy);
    if (!outcome) {
        std::fprintf(stderr, "tarvel: cannot write the recovery copy %s: %s\n", qPrintable(copy),
                     qPrintable(outcome.Reason));
        return 1;
    }
    if (!copy.isEmpty())
        std::fprintf(stderr, "tarvel: the unsaved project is kept in %s\n", qPrintable(copy));
    return 0;
}

bool hasDisplay()
{
    // Only asks whether a variable is filled, not whether a display answers. Without this check
    // QApplication would abort the process where no display can be reached, instead of returning a
    // status.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    // A file that would outgrow the size limit fails its write with that
    // reason, reported as any failed save is, instead of the system ending
    // the station half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    if (onlyAsksForInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        describeProgram(app);
        QCommandLineParser parser;
        configure(parser);
        parser.process(app);
        return 0;
    }
    if (hasArgument(argc, argv, {"--regserver", "--unregserver"})) {
        QCoreApplication app(argc, argv);
        describeProgram(app);
        QCommandLineParser parser;
        configure(parser);
        parser.process(app);
        return registration(parser);
    }
    const bool snapshot = hasArgument(argc, argv, {"--snapshot"});
    if (snapshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!hasDisplay()) {
        std::fprintf(stderr, "tarvel: no display; start it under a virtual one (xvfb-run -a tarvel) "
                             "or set QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }

    QApplication app(argc, argv);
    describeProgram(app);
    InstallQtTranslations(app);
    QCommandLineParser parser;
    configure(parser);
    parser.process(app);
    const QStringList projects = parser.positionalArguments();
    if (projects.size() > 1) {
        std::fprintf(stderr, "tarvel: one project file at a time\n");
        return 2;
    }
    const QString project = projects.isEmpty() ? QString() : QFileInfo(projects.first()).absoluteFilePath();
    if (snapshot && project.isEmpty()) {
        std::fprintf(stderr, "tarvel: --snapshot needs a project file\n");
        return 2;
    }

    const QString home = TProject::HomeFolder(parser.value(HomeOption));
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "tarvel: cannot make the home folder %s\n", qPrintable(home));
        return 1;
    }

    const std::optional<quint16> serverPort = TTCPChannel::ServerPort(parser.value(ServerPortOption));
    if (!serverPort) {
        std::fprintf(stderr, "tarvel: no port: %s\n", qPrintable(parser.value(ServerPortOption)));
        return 2;
    }

    TConsoleDialogs consoleDialogs;
    if (snapshot)
        TDialogs::install(&consoleDialogs);

    TMainForm mainForm;
    TCreateCRDlg createRoomDialog(&mainForm);
    mainForm.setCreateRoomDialog(&createRoomDialog);
    if (parser.isSet(ServerPortOption))
        mainForm.Channel().setPort(*serverPort);
    if (!snapshot) {
        mainForm.show();
        // Clients reach the station by its bus name from the start, however
        // it was started; a second station leaves the name to the first.
        QDBusConnection bus = QDBusConnection::sessionBus();
        QString why;
        if (!AutomationBus::Offer(mainForm.Automation(), bus, why))
            std::fprintf(stderr, "tarvel: %s: this station runs without automation\n", qPrintable(why));
    }
    TProject &station = mainForm.Project();
    station.ProgramDir = home;
    // Unattended, a recovery copy is neither offered nor given up.
    const bool opened =
        project.isEmpty() || (snapshot ? station.OpenPrjFile(project) : station.OpenOfferingRecovery(project));

    if (snapshot) {
        const int status = opened ? writeSnapshots(station, parser.value(SnapshotOption)) : 1;
        // Nobody is there to answer the save question.
        station.setProjectFileName(QString());
        return status;
    }
    if (parser.isSet(RunOption) && opened && !station.Exchange().StartExchange())
        reportStartFailure(station.Exchange(), true);
    TTerminationSignals termination;
    QObject::connect(&termination, &TTerminationSignals::received, &app,
                     [&station] { QCoreApplication::exit(endOnSignal(station)); });
    return app.exec();
}
