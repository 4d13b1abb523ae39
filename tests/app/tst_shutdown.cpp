#include "FindControl.h"
#include "StationTest.h"
#include "PrivateBus.h"
#include "channels/GXServer.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

#include <sys/resource.h>

#include <csignal>

namespace {

// An exchange file as the simulation program writes it: the count, then the values.
QByteArray exchangeBytes(const QList<double> &values)
{
    QByteArray bytes(4 + 8 * values.size(), '\0');
    qToLittleEndian<qint32>(qint32(values.size()), bytes.data());
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian<double>(values[i], bytes.data() + 4 + 8 * i);
    return bytes;
}

// A room of one caption with a key (output 0, out.dat) and a label that
// shows 42 (input 0, in.dat), saved to `path`, then opened and saved again:
// a label made in code fits its digits only once it is read.
bool saveProject(const QString &path, const QString &caption, const QString &folder)
{
    {
        TProject project;
        project.ProgramDir = folder + QLatin1Char('/');
        project.Exchange().setInFiles({{folder + QStringLiteral("/in.dat"), {}}});
        project.Exchange().setOutFiles({{folder + QStringLiteral("/out.dat"), {}}});
        TCRForm *room = project.CreateNewControlRoom(caption);
        room->InsertIndicator(std::make_unique<TControlKey>());
        auto label = std::make_unique<TIndicatorLabel>();
        label->setLeft(60);
        label->WriteCurrent(42);
        room->InsertIndicator(std::move(label));
        if (!project.SaveProjectTo(path))
            return false;
        project.setProjectFileName(QString());
    }
    TProject project;
    const bool saved = project.OpenPrjFile(path) && project.SaveProjectTo(path);
    project.setProjectFileName(QString());
    return saved;
}

} // namespace

// How the station ends when it is told to by a signal, and what it keeps:
// the real program, with its exchange running.
class TestShutdown : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalClosesTheFilesAndKeepsTheWork_data();
    void signalClosesTheFilesAndKeepsTheWork();
    void openingAProjectOffersItsRecoveryCopy_data();
    void openingAProjectOffersItsRecoveryCopy();

private:
    QString file(const QString &name) const { return m_folder->filePath(name); }
    // The input of the station's automation object, as the slot holds it.
    static double inputValue(const QDBusConnection &client);
    void chooseFromTheMenu(QAction *item);

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestShutdown::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestShutdown::cleanup()
{
    stopStation();
    m_folder.reset();
}

double TestShutdown::inputValue(const QDBusConnection &client)
{
    QDBusMessage call = QDBusMessage::createMethodCall(TGXServer::ServiceName, TGXServer::ObjectPath,
                                                       TGXServer::InterfaceName, QStringLiteral("GetInputAt"));
    call.setArguments({0});
    const QDBusMessage reply = CallAndServe(client, call);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toDouble() : -1;
}

void TestShutdown::signalClosesTheFilesAndKeepsTheWork_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<double>("input");      // what the simulation program gives the label (42 as saved)
    QTest::addColumn<bool>("fileGone");     // the project file removed while the station runs
    QTest::addColumn<int>("sizeLimit");     // the station's file size limit in bytes (0: none)
    QTest::addColumn<QString>("copy");      // the recovery copy expected, in the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // on standard error; %1 the test's folder
    const QString kept = QStringLiteral("tarvel: the unsaved project is kept in %1/");
    QTest::newRow("SIGTERM, nothing changed") << int(SIGTERM) << 42.0 << false << 0 << "" << 0 << "";
    QTest::newRow("SIGTERM, a value changed")
        << int(SIGTERM) << 7.5 << false << 0 << "station.cp.recovery" << 0 << kept + "station.cp.recovery";
    QTest::newRow("SIGINT, nothing changed") << int(SIGINT) << 42.0 << false << 0 << "" << 0 << "";
    QTest::newRow("SIGINT, a value changed")
        << int(SIGINT) << 7.5 << false << 0 << "station.cp.recovery" << 0 << kept + "station.cp.recovery";
    QTest::newRow("SIGTERM, the project file gone")
        << int(SIGTERM) << 42.0 << true << 0 << "home/Recovery_0.cp" << 0 << kept + "home/Recovery_0.cp";
    // The copy does not fit under the limit: the write fails with its
    // reason, no signal of the system's ends the station half-way.
    QTest::newRow("SIGTERM, a file size limit below the project's size")
        << int(SIGTERM) << 7.5 << false << 2000 << "" << 1
        << QStringLiteral("tarvel: cannot write the recovery copy %1/station.cp.recovery: ") + qt_error_string(EFBIG);
}

void TestShutdown::signalClosesTheFilesAndKeepsTheWork()
{
    QFETCH(int, signal);
    QFETCH(double, input);
    QFETCH(bool, fileGone);
    QFETCH(int, sizeLimit);
    QFETCH(QString, copy);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString project = file(QStringLiteral("station.cp"));
    {
        TScopedScriptedDialogs quiet;
        QVERIFY(saveProject(project, QStringLiteral("Панель 1"), m_folder->path()));
    }
    const QByteArray saved = FileBytes(project);
    QVERIFY(WriteFileBytes(file(QStringLiteral("in.dat")), exchangeBytes({input})));
    // What the station writes at the start goes over the first 12 bytes only.
    QVERIFY(WriteFileBytes(file(QStringLiteral("out.dat")), QByteArray(16, '\xEE')));

    TPrivateBus bus;
    QVERIFY(bus.IsUp());
    QDBusConnection client = bus.Connect(QStringLiteral("client"));
    QProcess station;
    QProcessEnvironment environment = bus.Environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARVEL_HOME"), file(QStringLiteral("home")));
    station.setProcessEnvironment(environment);
    if (sizeLimit > 0)
        station.setChildProcessModifier([sizeLimit] {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(sizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    station.start(QStringLiteral(TARVEL_BINARY), {QStringLiteral("--run"), project});
    QVERIFY(station.waitForStarted());
    // The exchange runs once the input reached its slot; a display tick
    // later the label shows it.
    QVERIFY(QTest::qWaitFor([&] { return inputValue(client) == input; }, 30000));
    QTest::qWait(500);
    if (fileGone)
        QVERIFY(QFile::remove(project));

    QCOMPARE(::kill(pid_t(station.processId()), signal), 0);
    QVERIFY(station.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(station.readAllStandardError());
    QCOMPARE(station.exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.exitCode(), exitCode);
    if (!message.isEmpty())
        QVERIFY2(errors.contains(message.arg(m_folder->path())), qPrintable(errors));
    QCOMPARE(FileBytes(file(QStringLiteral("out.dat"))), exchangeBytes({0.0}) + QByteArray(4, '\xEE'));
    if (!fileGone)
        QCOMPARE(FileBytes(project), saved);

    const QStringList left = QDir(m_folder->path()).entryList(QDir::Files)
                             + QDir(file(QStringLiteral("home"))).entryList(QDir::Files);
    QCOMPARE(left.filter(QStringLiteral("saving")), QStringList());
    if (copy.isEmpty()) {
        QCOMPARE(left.filter(QStringLiteral("ecovery")), QStringList());
        return;
    }
    // The copy is the project as it stood, the label at the changed value.
    startProject();
    QVERIFY(m_project->OpenPrjFile(file(copy)));
    TCRForm *room = m_project->Room(1);
    QVERIFY(room && room->InstrumentCount() == 2);
    QCOMPARE(room->Instrument(1)->Current(), input);
}

void TestShutdown::chooseFromTheMenu(QAction *item)
{
    auto *menu = qobject_cast<QMenu *>(item->parent());
    QVERIFY(menu);
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
}

void TestShutdown::openingAProjectOffersItsRecoveryCopy_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("caption");  // of the room that opens
    QTest::addColumn<bool>("copyKept");
    QTest::newRow("yes: the recovery copy") << int(TModalResult::mrYes) << "Аварийная" << true;
    QTest::newRow("no: the saved file") << int(TModalResult::mrNo) << "Сохранённая" << false;
}

// The operator opens a project that a signal ended with unsaved changes.
void TestShutdown::openingAProjectOffersItsRecoveryCopy()
{
    QFETCH(int, answer);
    QFETCH(QString, caption);
    QFETCH(bool, copyKept);
    startStation();
    const QString project = file(QStringLiteral("station.cp"));
    const QString copy = project + QStringLiteral(".recovery");
    // Each saved under a name of its own: a save takes its file's copy away.
    QVERIFY(saveProject(file(QStringLiteral("a.cp")), QStringLiteral("Сохранённая"), m_folder->path()));
    QVERIFY(saveProject(file(QStringLiteral("b.cp")), QStringLiteral("Аварийная"), m_folder->path()));
    QVERIFY(QFile::rename(file(QStringLiteral("a.cp")), project));
    QVERIFY(QFile::rename(file(QStringLiteral("b.cp")), copy));
    const QByteArray recovered = FileBytes(copy);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

    m_dialogs->FileAnswers = {project};
    m_dialogs->ConfirmAnswers = {TModalResult(answer)};
    chooseFromTheMenu(FindControl<QAction>(*m_main, "OpenProject1"));
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")),
             QStringList{QStringLiteral("Найдена аварийная копия проекта! Открыть её вместо сохранённого файла? "
                                        "Нет - копия будет удалена. ")
                         + copy});
    QCOMPARE(m_project->RoomCount(), 1);
    TCRForm *room = m_project->Room(1);
    QVERIFY(room->isVisible());
    QCOMPARE(room->Caption(), caption);
    QCOMPARE(m_project->ProjectFileName, project);
    QCOMPARE(m_project->RootNode()->text(), project);
    QCOMPARE(QFileInfo::exists(copy), copyKept);
    if (!copyKept)
        return;

    // Saved with its button, the recovered project is the project's file,
    // and the copy is spent.
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton13"), Qt::LeftButton);
    QCOMPARE(FileBytes(project), recovered);
    QVERIFY(!QFileInfo::exists(copy));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
