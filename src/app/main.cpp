#include "app/MainForm.h"
#include "app/Translations.h"
#include "channels/TCPClient.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

void describeProgram(QCoreApplication &app)
{
    app.setApplicationName(QStringLiteral("Tarvel"));
    app.setApplicationVersion(QStringLiteral(TARVEL_VERSION));
}

const QCommandLineOption RunOption(QStringLiteral("run"),
                                   QStringLiteral("Start the exchange as soon as the project is open."));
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
    parser.addOption(ServerPortOption);
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A project file (.cp) to open at start."),
                                 QStringLiteral("[project.cp]"));
}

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
            room->Control1Click();
    TExchange &exchange = project.Exchange();
    exchange.StartExchange();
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

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    if (onlyAsksForInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        describeProgram(app);
        QCommandLineParser parser;
        configure(parser);
        parser.process(app);
        return 0;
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
    if (!snapshot)
        mainForm.show();
    TProject &station = mainForm.Project();
    station.ProgramDir = home;
    const bool opened = project.isEmpty() || station.OpenPrjFile(project);

    if (snapshot) {
        const int status = opened ? writeSnapshots(station, parser.value(SnapshotOption)) : 1;
        // Nobody is there to answer the save question.
        station.setProjectFileName(QString());
        return status;
    }
    if (parser.isSet(RunOption) && opened)
        station.Exchange().StartExchange();
    return app.exec();
}
