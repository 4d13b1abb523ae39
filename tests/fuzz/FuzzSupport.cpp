#include "FuzzSupport.h"

#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"
#include "toolkit/MediaPlayer.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// An alarm may sound on any input: its players play nothing, and no beep
// reaches the machine. Unlike the tests' fake, it keeps no list of players,
// which would grow with every input.
class TSilentMedia : public TMediaServices
{
public:
    std::unique_ptr<TMediaPlayer> CreatePlayer() override { return std::make_unique<TFakeMediaPlayer>(); }
    void Beep() override {}
};

struct TState
{
    std::unique_ptr<QApplication> App;
    std::unique_ptr<TScriptedDialogs> Dialogs;
    std::unique_ptr<TSilentMedia> Media;
    QString Folder;
    std::unique_ptr<TProject> Project;
};

TState *State = nullptr;

// Qt wants its arguments alive as long as the application.
int ArgumentCount = 1;
char ProgramName[] = "tarvel-fuzz";
char *Arguments[] = {ProgramName, nullptr};

// libFuzzer ends the process with exit(): by then Qt's own static objects
// may be gone, so nothing of Qt is torn down there; only the scratch
// folder goes, without Qt.
std::string FolderToRemove;

void RemoveFolder()
{
    if (FolderToRemove.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(FolderToRemove, ignored);
    FolderToRemove.clear();
}

bool Verbose = false;

void QuietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!Verbose && (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

namespace Fuzz {

void Start()
{
    if (State)
        return;
    // Whatever display the machine has, no window of ours appears on it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Verbose = !qEnvironmentVariableIsEmpty("TARVEL_FUZZ_VERBOSE");
    qInstallMessageHandler(QuietMessages);
    State = new TState;
    State->App = std::make_unique<QApplication>(ArgumentCount, Arguments);
    State->Dialogs = std::make_unique<TScriptedDialogs>();
    TDialogs::install(State->Dialogs.get());
    State->Media = std::make_unique<TSilentMedia>();
    TMediaServices::install(State->Media.get());
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvel-fuzz-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "fuzz: no scratch folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    folder.setAutoRemove(false);
    State->Folder = folder.path();
    FolderToRemove = QFile::encodeName(State->Folder).toStdString();
    std::atexit(RemoveFolder);
    State->Project = std::make_unique<TProject>();
    State->Project->ProgramDir = WorkFolder() + QLatin1Char('/');
}

void Stop()
{
    if (!State)
        return;
    State->Project->setProjectFileName(QString());
    State->Project->CloseAllRooms();
    State->Project.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TDialogs::install(nullptr);
    TMediaServices::install(nullptr);
    State->App.reset();
    delete State;
    State = nullptr;
    RemoveFolder();
}

QString WorkFolder()
{
    return State->Folder;
}

QString WorkPath(const QString &name)
{
    return State->Folder + QLatin1Char('/') + name;
}

TProject &Project()
{
    return *State->Project;
}

TProject &FreshProject()
{
    TProject &project = *State->Project;
    // No file name: clearing must not ask whether to save.
    project.setProjectFileName(QString());
    project.NewPrjInitiate();
    project.setArmedTool(0);
    State->Dialogs->History.clear();
    State->Dialogs->FileDialogs.clear();
    return project;
}

TCRForm &FreshRoom()
{
    TProject &project = FreshProject();
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Fuzz"));
    project.CurrentRoom = 1;
    // As the new-room command leaves it: on the screen, in edit mode.
    room->show();
    return *room;
}

TScriptedDialogs &Dialogs()
{
    return *State->Dialogs;
}

void Finish()
{
    for (const TScriptedDialogs::Shown &shown : State->Dialogs->History)
        Note(QStringLiteral("shown (%1): %2").arg(shown.Kind, shown.Text));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    State->Dialogs->History.clear();
    State->Dialogs->FileDialogs.clear();
}

QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void Violated(const char *harness, const QString &what)
{
    std::fprintf(stderr, "fuzz %s: %s\n", harness, qPrintable(what));
    std::fflush(stderr);
    // abort() runs no exit handlers: the scratch folder would stay behind.
    RemoveFolder();
    std::abort();
}

void Note(const QString &text)
{
    if (Verbose)
        std::fprintf(stderr, "fuzz: %s\n", qPrintable(text));
}

QString FirstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // The bytes from there on, so that the message shows what changed.
    const auto near = [at](const QByteArray &bytes) { return bytes.mid(at, 16).toHex(' '); };
    return QStringLiteral("%1 bytes against %2, first difference at offset %3: %4 against %5")
        .arg(a.size())
        .arg(b.size())
        .arg(at)
        .arg(QString::fromLatin1(near(a)), QString::fromLatin1(near(b)));
}

} // namespace Fuzz
