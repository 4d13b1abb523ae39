#include "app/MainForm.h"
#include "rooms/CreateCRDlg.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

void describeProgram(QCoreApplication &app)
{
    app.setApplicationName(QStringLiteral("Tarvel"));
    app.setApplicationVersion(QStringLiteral(TARVEL_VERSION));
}

void configure(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Tarvel: a monitoring and control station. Build control rooms of instruments, "
                       "link them to project inputs and outputs and exchange values with a simulation program."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A project file (.cp) to open at start."),
                                 QStringLiteral("[project.cp]"));
}

// --help and --version answer without a display.
bool onlyAsksForInformation(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h") || !std::strcmp(a, "--help-all")
            || !std::strcmp(a, "--version") || !std::strcmp(a, "-v"))
            return true;
    }
    return false;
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
    if (!hasDisplay()) {
        std::fprintf(stderr, "tarvel: no display; start it under a virtual one (xvfb-run -a tarvel) "
                             "or set QT_QPA_PLATFORM=offscreen\n");
        return 1;
    }

    QApplication app(argc, argv);
    describeProgram(app);
    QCommandLineParser parser;
    configure(parser);
    parser.process(app);

    TMainForm mainForm;
    TCreateCRDlg createRoomDialog(&mainForm);
    mainForm.setCreateRoomDialog(&createRoomDialog);
    mainForm.show();
    return app.exec();
}
