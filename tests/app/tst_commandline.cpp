/*
 * Runs the built station as a separate process and checks what its command line leads to: exit
 * codes, error texts, files and folders written, and the name it takes on the bus. One helper runs
 * a station to its end and another leaves one running on a private bus. Projects are written in
 * the test process with the station's own classes and then read by the child. Each test and data
 * row has its own temporary folder for project, home and data. The choice of the home folder is
 * also checked directly in the test process, without a child.
 */
#include "app/Translations.h"
#include "channels/AutomationBus.h"
#include "channels/GXServer.h"
#include "instruments/IndicatorLabel.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"
#include "PrivateBus.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cerrno>
#include <memory>

#include <signal.h>

namespace {

// What is left of a finished run. ExitCode stays -1 when the station did not start, did not end in
// time or crashed, so a test that expects a refusal asks for a code above 0 and not just for one
// other than 0.
struct TRun
{
    int ExitCode = -1;
    QString Errors;
};

// `home` becomes the station's $TARVEL_HOME (none when empty); `extra` adds
// to its environment.
TRun runStation(const QStringList &arguments, const QString &home,
                const QList<QPair<QString, QString>> &extra = {})
{
    QProcess station;
    // The child gets the environment of the test, less what could change the result: a platform or
    // display set for the test, and a home folder set in the developer's shell.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // --snapshot must manage without a display of any kind.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("TARVEL_HOME"));
    if (!home.isEmpty())
        environment.insert(QStringLiteral("TARVEL_HOME"), home);
    // Entered last, so a pair given by the caller replaces a value set above.
    for (const auto &[name, value] : extra)
        environment.insert(name, value);
    station.setProcessEnvironment(environment);
    station.start(QStringLiteral(TARVEL_BINARY), arguments);
    // This also fails when the program could not be started. Either way the caller gets the
    // default TRun, with -1 and no text.
    if (!station.waitForFinished(60000)) {
        station.kill();
        return {};
    }
    // exitCode() means something only after a normal exit, so a crash is reported as -1.
    return {station.exitStatus() == QProcess::NormalExit ? station.exitCode() : -1,
            QString::fromLocal8Bit(station.readAllStandardError())};
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void snapshotWritesEveryRoom();
    void snapshotOfADamagedProjectFails();
    void snapshotNeedsAProject();
    void versionAndHelpNeedNoDisplay();
    void homeFolderChoice_data();
    void homeFolderChoice();
    void homeFolderIsMadeAtStart_data();
    void homeFolderIsMadeAtStart();
    void serviceFileRegistration_data();
    void serviceFileRegistration();
    void busStartsTheStationForAClient();
    void secondStationRunsWithoutAutomation();
    void startThatCannotOpenAFileSaysWhich_data();
    void startThatCannotOpenAFileSaysWhich();

private:
    // A station left running on `bus`, on Qt's offscreen platform.
    std::unique_ptr<QProcess> startRunningStation(const TPrivateBus &bus, const QStringList &arguments = {});
    // Handed to the station as XDG_DATA_HOME, so that service files land in the test's folder and
    // not among the user's own.
    QString dataHome() const { return m_dir->filePath(QStringLiteral("data")); }
    // Two rooms of a label each; `outputFile`, when given, is the only output file.
    QString makeProject(const QString &outputFile = {});
    // Only a path: nothing here creates the folder. The service file test relies on that, taking
    // its absence as proof that the station did not start.
    QString home() const { return m_dir->filePath(QStringLiteral("home")); }

    // Replaced by init() before each test and each data row. The old object removes its folder
    // when it is destroyed, so no file passes from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommandLine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestCommandLine::makeProject(const QString &outputFile)
{
    // Declared before the project, so it is still in place while the project is being destroyed.
    TScopedScriptedDialogs dialogs;
    TProject project;
    // ProgramDir ends with a slash, just as the folder that HomeFolder() returns does.
    project.ProgramDir = m_dir->path() + QLatin1Char('/');
    project.Exchange().CreateDefaultOutInFiles();
    if (!outputFile.isEmpty())
        project.Exchange().setOutFiles({{outputFile, {}}});
    for (const QString &name : {QStringLiteral("Панель 1"), QStringLiteral("Панель 2")}) {
        TCRForm *room = project.CreateNewControlRoom(name);
        auto label = std::make_unique<TIndicatorLabel>();
        // The snapshot test reads the pixel at exactly this place, 20 and 30, so the two must be
        // changed together.
        label->setLeft(20);
        label->setTop(30);
        label->WriteCurrent(42);
        // The room takes over the label; the local pointer is empty afterwards.
        room->InsertIndicator(std::move(label));
    }
    const QString path = m_dir->filePath(QStringLiteral("station.cp"));
    const bool saved = project.SaveProjectTo(path);
    project.setProjectFileName(QString());
    // An empty path tells the caller that saving failed.
    return saved ? path : QString();
}

void TestCommandLine::snapshotWritesEveryRoom()
{
    const QString project = makeProject();
    QVERIFY(!project.isEmpty());
    // The test does not create this folder; the station has to make it.
    const QString shots = m_dir->filePath(QStringLiteral("shots"));
    const TRun run = runStation({QStringLiteral("--snapshot"), shots, project}, home());
    QCOMPARE(run.ExitCode, 0);
    for (int room : {1, 2}) {
        // Rooms count from 1 in the file names. A missing or unreadable file gives a null image,
        // and the station's own error text is then shown as the reason.
        const QImage image(shots + QStringLiteral("/room-%1.png").arg(room));
        QVERIFY2(!image.isNull(), qPrintable(run.Errors));
        // In control mode the live label stands at its place: its raised bevel.
        QCOMPARE(image.pixel(20, 30), ColorToQColor(clBtnHighlight).rgb());
    }
    // The project has two rooms, so a third picture would mean that something other than a room
    // was drawn.
    QVERIFY(!QFile::exists(shots + QStringLiteral("/room-3.png")));
}

void TestCommandLine::snapshotOfADamagedProjectFails()
{
    const QString project = makeProject();
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Cutting off the last 30 bytes leaves a project that can be opened but ends too early.
    QVERIFY(file.resize(file.size() - 30));
    file.close();
    const TRun run =
        runStation({QStringLiteral("--snapshot"), m_dir->filePath(QStringLiteral("shots")), project}, home());
    QVERIFY(run.ExitCode > 0);
    QVERIFY2(run.Errors.contains(
                 QStringLiteral("Невозможно открыть полностью файл проекта! Возможны, но не обязательны, ошибки!\n")
                 + project),
             qPrintable(run.Errors));
}

void TestCommandLine::snapshotNeedsAProject()
{
    // The folder is taken as the value of --snapshot, so no project is left among the arguments.
    const TRun run = runStation({QStringLiteral("--snapshot"), m_dir->filePath(QStringLiteral("shots"))}, home());
    QVERIFY(run.ExitCode > 0);
    QVERIFY(run.Errors.contains(QStringLiteral("--snapshot")));
}

void TestCommandLine::versionAndHelpNeedNoDisplay()
{
    // Started by hand because the help goes to standard output, which runStation() does not
    // return.
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    station.setProcessEnvironment(environment);
    station.start(QStringLiteral(TARVEL_BINARY), {QStringLiteral("--help")});
    QVERIFY(station.waitForFinished(30000));
    QCOMPARE(station.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(station.readAllStandardOutput());
    QVERIFY(help.contains(QStringLiteral("--snapshot")));
    QVERIFY(help.contains(QStringLiteral("--run")));
    QVERIFY(help.contains(QStringLiteral("--home <DIR>")));
    QVERIFY(help.contains(QStringLiteral("TARVEL_HOME")));
}

void TestCommandLine::homeFolderChoice_data()
{
    QTest::addColumn<QString>("option");       // relative to the test's folder
    QTest::addColumn<QString>("environment");  // $TARVEL_HOME
    QTest::addColumn<QString>("expected");     // empty: the user's data folder
    QTest::newRow("the option wins") << "chosen" << "from-env" << "chosen";
    QTest::newRow("the environment") << "" << "from-env" << "from-env";
    QTest::newRow("neither") << "" << "" << "";
    // "a/../chosen/" must come out as "chosen" with a single slash at the end, although no folder
    // "a" exists.
    QTest::newRow("a path to tidy") << "a/../chosen/" << "" << "chosen";
}

void TestCommandLine::homeFolderChoice()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    // A null value means that the variable was not set. It is then removed again at the end and
    // not left behind as an empty one.
    const QByteArray saved = qgetenv("TARVEL_HOME");
    // The environment belongs to the whole process, so it is put back also when a failed check
    // leaves the function early.
    const auto restore = qScopeGuard([&saved] {
        if (saved.isNull())
            qunsetenv("TARVEL_HOME");
        else
            qputenv("TARVEL_HOME", saved);
    });
    if (environment.isEmpty())
        qunsetenv("TARVEL_HOME");
    else
        qputenv("TARVEL_HOME", m_dir->filePath(environment).toLocal8Bit());
    const QString want =
        (expected.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                            : m_dir->filePath(expected))
        + QLatin1Char('/');

    QCOMPARE(TProject::HomeFolder(option.isEmpty() ? QString() : m_dir->filePath(option)), want);
    // A project made without an option can know only the environment and the default, so rows with
    // an option are left out here.
    if (option.isEmpty())
        QCOMPARE(TProject().ProgramDir, want);
}

void TestCommandLine::homeFolderIsMadeAtStart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("environment");  // $TARVEL_HOME, relative to the test's folder
    QTest::addColumn<QString>("made");         // the folder the station made, likewise
    QTest::addColumn<int>("exitCode");
    QTest::newRow("option") << QStringList{"--home", "opt/home"} << "" << "opt/home" << 0;
    QTest::newRow("environment") << QStringList() << "env/home" << "env/home" << 0;
    QTest::newRow("option over environment") << QStringList{"--home", "opt/home"} << "env/home" << "opt/home" << 0;
    // With neither option nor variable, the station falls back to XDG_DATA_HOME, which the test
    // points at its own "data" folder.
    QTest::newRow("user's data folder") << QStringList() << "" << "data/Tarvel" << 0;
    // station.cp is the project file itself, and no folder can be made below a plain file. The
    // station must give up with code 1.
    QTest::newRow("cannot be made") << QStringList{"--home", "station.cp/home"} << "" << "" << 1;
}

void TestCommandLine::homeFolderIsMadeAtStart()
{
    QFETCH(QStringList, options);
    QFETCH(QString, environment);
    QFETCH(QString, made);
    QFETCH(int, exitCode);
    const QString project = makeProject();
    QVERIFY(!project.isEmpty());
    // The rows hold paths relative to the temporary folder, whose name is known only now.
    if (options.size() == 2)
        options[1] = m_dir->filePath(options[1]);
    // An empty value has to stay empty: filePath() would turn it into the test's own folder, which
    // exists in any case.
    const QString folder = made.isEmpty() ? QString() : m_dir->filePath(made);
    const TRun run = runStation(options + QStringList{"--snapshot", m_dir->filePath(QStringLiteral("shots")), project},
                                environment.isEmpty() ? QString() : m_dir->filePath(environment),
                                {{QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data"))}});
    QCOMPARE(run.ExitCode, exitCode);
    if (!folder.isEmpty())
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(run.Errors));
    // Only the folder that was chosen.
    for (const char *other : {"opt/home", "env/home", "data/Tarvel"})
        if (made != QLatin1String(other))
            QVERIFY2(!QFileInfo::exists(m_dir->filePath(QLatin1String(other))), other);
    // Only the row that cannot be made gets here. The message must name the folder that was asked
    // for.
    if (exitCode != 0)
        QVERIFY2(run.Errors.contains(options[1]), qPrintable(run.Errors));
}

void TestCommandLine::serviceFileRegistration_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("before");  // a service file is there before
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("after");
    QTest::newRow("register") << QStringList{"--regserver"} << false << 0 << true;
    QTest::newRow("register again") << QStringList{"--regserver"} << true << 0 << true;
    QTest::newRow("unregister") << QStringList{"--unregserver"} << true << 0 << false;
    QTest::newRow("unregister with none") << QStringList{"--unregserver"} << false << 0 << false;
    // The two options contradict each other, so the station refuses with code 2 and the existing
    // file must still be there.
    QTest::newRow("both") << QStringList{"--regserver", "--unregserver"} << true << 2 << true;
}

void TestCommandLine::serviceFileRegistration()
{
    QFETCH(QStringList, options);
    QFETCH(bool, before);
    QFETCH(int, exitCode);
    QFETCH(bool, after);
    // Below the user's data folder, this is where a session bus looks for services it can start.
    const QString file = dataHome() + QStringLiteral("/dbus-1/services/Tarvel.GXServer.service");
    if (before) {
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old entry names another program. Since the whole text is compared below, registering
        // again passes only if this entry was replaced.
        old.write("[D-BUS Service]\nName=Tarvel.GXServer\nExec=/old/place/tarvel --automation\n");
    }
    // No display needed, and no station window: it ends at once.
    const TRun run = runStation(options, home(), {{QStringLiteral("XDG_DATA_HOME"), dataHome()}});
    QCOMPARE(run.ExitCode, exitCode);
    QCOMPARE(QFile::exists(file), after);
    // A starting station makes its home folder, so a missing one shows that the run ended before
    // that point.
    QVERIFY2(!QFileInfo::exists(home()), "the station itself never started");
    if (exitCode == 0 && after) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The entry must hold the full path with links resolved, because the bus starts the
        // program without knowing the folder of the test.
        const QString binary = QFileInfo(QStringLiteral(TARVEL_BINARY)).canonicalFilePath();
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("[D-BUS Service]\nName=Tarvel.GXServer\nExec='%1' --automation\n").arg(binary));
    }
}

// Returns as soon as the start is requested, so the caller waits for the process itself. The
// station runs on the given bus with windows that need no display, and the caller has to end it.
std::unique_ptr<QProcess> TestCommandLine::startRunningStation(const TPrivateBus &bus, const QStringList &arguments)
{
    auto station = std::make_unique<QProcess>();
    QProcessEnvironment environment = bus.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARVEL_HOME"), home());
    station->setProcessEnvironment(environment);
    station->start(QStringLiteral(TARVEL_BINARY), arguments);
    return station;
}

void TestCommandLine::busStartsTheStationForAClient()
{
    // Registered before the bus is started, so that the service file is already in place when the
    // bus looks for its services.
    const TRun registered = runStation({QStringLiteral("--regserver")}, home(),
                                       {{QStringLiteral("XDG_DATA_HOME"), dataHome()}});
    QCOMPARE(registered.ExitCode, 0);
    // The bus reads the service file from its user's data folder, and gives
    // the program it starts its own environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARVEL_HOME"), home());
    TPrivateBus bus(environment);
    QVERIFY(bus.IsUp());
    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    // Nobody owns the name yet, so an answer to the call below can only come from a station that
    // the bus has started.
    QVERIFY(!client.interface()->isServiceRegistered(TGXServer::ServiceName).value());

    // A call to a name without an owner makes the bus start the program registered for it. Reading
    // a property is enough for that.
    QDBusMessage count = QDBusMessage::createMethodCall(TGXServer::ServiceName, TGXServer::ObjectPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    count.setArguments({TGXServer::InterfaceName, QStringLiteral("InputCount")});
    // The long limit covers the whole start of the station, not just the call.
    const QDBusMessage reply = CallAndServe(client, count, 60000);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    // Properties.Get wraps its value in a D-Bus variant, which has to be unpacked first. A station
    // without a project has no inputs.
    QCOMPARE(reply.arguments().first().value<QDBusVariant>().variant(), QVariant(0));

    const uint pid = client.interface()->servicePid(TGXServer::ServiceName).value();
    QVERIFY(pid > 0);
    // The system separates the arguments here with null bytes. "tarvel", "--automation" and an
    // empty end come out of the split, and mid(1, 1) picks the second.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QCOMPARE(commandLine.readAll().split('\0').mid(1, 1), QList<QByteArray>{"--automation"});
    // The bus started it for us: we end it.
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    // No QProcess belongs to this station, so its end is seen by the name becoming free. Waiting
    // for it keeps the station from outliving the bus.
    QVERIFY(QTest::qWaitFor(
        [&] { return !client.interface()->isServiceRegistered(TGXServer::ServiceName).value(); }, 20000));
}

void TestCommandLine::secondStationRunsWithoutAutomation()
{
    TPrivateBus bus;
    QVERIFY(bus.IsUp());
    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    const std::unique_ptr<QProcess> first = startRunningStation(bus);
    QVERIFY(first->waitForStarted());
    // The second station may start only once the first owns the name, or either of them could win
    // it.
    QVERIFY(QTest::qWaitFor([&] { return client.interface()->isServiceRegistered(TGXServer::ServiceName).value(); },
                            30000));

    const std::unique_ptr<QProcess> second = startRunningStation(bus);
    QVERIFY(second->waitForStarted());
    const QByteArray refusal =
        "tarvel: the bus name Tarvel.GXServer belongs to another program: this station runs without automation\n";
    // Error output arrives in pieces and each read empties the buffer. The pieces are collected,
    // so a message split between two reads is still found.
    QByteArray errors;
    QVERIFY(QTest::qWaitFor(
        [&] {
            errors += second->readAllStandardError();
            return errors.contains(refusal);
        },
        30000));
    // It goes on running, and the name stays with the first.
    QVERIFY(!second->waitForFinished(300));
    // waitForFinished() also returns false for reasons other than a running process, so the state
    // is checked as well.
    QCOMPARE(second->state(), QProcess::Running);
    // The owner is compared by process id, since the name alone would not tell which of the two
    // stations holds it.
    QCOMPARE(client.interface()->servicePid(TGXServer::ServiceName).value(), uint(first->processId()));
    QVERIFY2(!first->readAllStandardError().contains("automation"), errors.constData());
    // Both are ended and waited for, so that neither QProcess is destroyed with its station still
    // running.
    for (QProcess *station : {first.get(), second.get()}) {
        station->kill();
        QVERIFY(station->waitForFinished());
    }
}


void TestCommandLine::startThatCannotOpenAFileSaysWhich_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::newRow("--run") << false;
    QTest::newRow("--snapshot") << true;
}

void TestCommandLine::startThatCannotOpenAFileSaysWhich()
{
    QFETCH(bool, snapshot);
    // The folder does not exist, so the output file cannot be opened at the path stored in the
    // project.
    const QString project = makeProject(m_dir->filePath(QStringLiteral("no-such-folder/out.dat")));
    QVERIFY(!project.isEmpty());
    // The reader looks for a file that is not where the project says beside the project.
    const QString output = m_dir->filePath(QStringLiteral("out.dat"));
    // The system's reason in the words of the station, which speaks Russian.
    QVERIFY(InstallQtTranslations(*qApp));
    // The text comes from the translators just installed, so the expected message is in the
    // language the station uses.
    const QString reason = qt_error_string(ENOENT);
    // Taken out again at once, so that later tests see Qt's own untranslated texts.
    qDeleteAll(qApp->findChildren<QTranslator *>());
    const QString said =
        QStringLiteral("tarvel: Обмен не запущен: невозможно открыть файл обмена %1! %2\n").arg(output, reason);
    // A snapshot run ends by itself and can be read afterwards. With --run the station stays open,
    // so that row needs a bus and has to watch the output as it comes.
    if (snapshot) {
        const TRun run =
            runStation({QStringLiteral("--snapshot"), m_dir->filePath(QStringLiteral("shots")), project}, home());
        QVERIFY2(run.Errors.contains(said), qPrintable(run.Errors));
        return;
    }
    TPrivateBus bus;
    QVERIFY(bus.IsUp());
    const std::unique_ptr<QProcess> station = startRunningStation(bus, {QStringLiteral("--run"), project});
    // Made after the bus and the station, so it runs before either is destroyed, also when a check
    // fails on the way.
    const auto end = qScopeGuard([&] {
        station->kill();
        station->waitForFinished();
    });
    QVERIFY(station->waitForStarted());
    QString errors;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     errors += QString::fromLocal8Bit(station->readAllStandardError());
                     return errors.contains(said);
                 },
                 30000),
             qPrintable(errors));
    // The operator is told in the windows as well, and the station waits there for the answer.
    QVERIFY(!station->waitForFinished(300));
}

// A full application object is needed although the station runs elsewhere, because makeProject()
// creates rooms and labels in this process.
QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
