// The automation server as its clients meet it: calls through a bus of the
// test's own, from other connections, other threads and the gdbus tool.
#include "channels/AutomationBus.h"
#include "channels/GXServer.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorTrackBar.h"
#include "rooms/CRForm.h"
#include "PrivateBus.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

// Station and client live in one thread here, on two connections of a private bus. A plain
// blocking call from the client would wait for an answer that this same thread has to give, so
// call and property go through CallAndServe. Tests with other threads or processes wait in
// qWaitFor, which keeps the event loop turning.
class TestGXServer : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeInputProject_data();
    void threeInputProject();
    void setInputPastTheEndChangesNothing();
    void setInputThenGetInput();
    void negativeIndexIsAnError_data();
    void negativeIndexIsAnError();
    void openProjectIsDeferred_data();
    void openProjectIsDeferred();
    void openProjectOfNoFileDoesNothing_data();
    void openProjectOfNoFileDoesNothing();
    void startExchangeTwice();
    void automationStartKeepsTheRunToolBarHidden_data();
    void automationStartKeepsTheRunToolBarHidden();
    void manyClientsAtOnce();
    void gdbusCalls_data();
    void gdbusCalls();
    void secondServerCannotTakeTheName();
    void serviceFileNamesTheProgram_data();
    void serviceFileNamesTheProgram();

private:
    QDBusMessage call(const QString &member, const QVariantList &arguments = {});
    QDBusMessage property(const QString &name);
    // The station's project: Input (shown by a label), Input1, Input2;
    // Output (a track bar's, at 0.75) and Output1 (linked to nothing).
    void buildThreeInputs();
    // Saves a project with the given number of rooms beside the station's own; an empty string
    // means that the saving failed.
    QString saveOtherProject(int rooms);

    std::unique_ptr<TPrivateBus> m_bus;
    // An empty name gives a connection that is not connected; init puts the real one in its place.
    QDBusConnection m_client{QString()};
    // Not owned: the room holds the label, so the pointer is good while the station's project
    // stands.
    TIndicatorLabel *m_label = nullptr;
};

void TestGXServer::init()
{
    startStation();
    m_bus = std::make_unique<TPrivateBus>();
    QVERIFY(m_bus->IsUp());
    QDBusConnection station = m_bus->Connect(QStringLiteral("station"));
    QString why;
    // Offer registers the server on the given connection and fills in why when it refuses, which
    // then becomes the failure text.
    QVERIFY2(AutomationBus::Offer(m_main->Automation(), station, why), qPrintable(why));
    m_client = m_bus->Connect(QStringLiteral("client"));
    QVERIFY(m_client.isConnected());
    buildThreeInputs();
}

void TestGXServer::cleanup()
{
    // Taken down in the reverse order of init: the client lets go of its connection, then the bus
    // ends, then the station.
    m_client = QDBusConnection(QString());
    m_bus.reset();
    m_label = nullptr;
    stopStation();
}

// Returns the reply as it came, error replies included; callers check the type when it matters to
// them.
QDBusMessage TestGXServer::call(const QString &member, const QVariantList &arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(TGXServer::ServiceName, TGXServer::ObjectPath, TGXServer::InterfaceName, member);
    message.setArguments(arguments);
    return CallAndServe(m_client, message);
}

QDBusMessage TestGXServer::property(const QString &name)
{
    // InputCount and OutputCount are D-Bus properties, not methods, so they are read through the
    // standard Properties interface, which answers with a variant.
    QDBusMessage message = QDBusMessage::createMethodCall(TGXServer::ServiceName, TGXServer::ObjectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message.setArguments({TGXServer::InterfaceName, name});
    return CallAndServe(m_client, message);
}

// What a reply carries, variants opened.
QVariant Result(const QDBusMessage &reply)
{
    // An error or an empty reply becomes an invalid QVariant, which equals none of the expected
    // values, so a comparison fails without a separate check of the type.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QVariant first = reply.arguments().first();
    // Names and properties travel inside a variant while values come as plain doubles; opened
    // here, both compare the same way.
    return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
}

void TestGXServer::buildThreeInputs()
{
    TCRForm *room = m_project->CreateNewControlRoom(QStringLiteral("Панель 1"));
    auto label = std::make_unique<TIndicatorLabel>();
    // Taken before the move, since the unique_ptr is empty once the room has the label.
    m_label = label.get();
    room->InsertIndicator(std::move(label));
    auto bar = std::make_unique<TIndicatorTrackBar>();
    TIndicatorTrackBar *control = bar.get();
    bar->setLeft(100);
    room->InsertIndicator(std::move(bar));
    // Gives the track bar the 0.75 that GetOutputAt must report for output 0.
    control->WriteCurrent(0.75);
    control->SyncValue();
    m_project->AddInput();
    m_project->AddInput();
    m_project->AddOutPut();
    // The label brings one input and the track bar one output; two more inputs and one more output
    // make 3 and 2.
    QCOMPARE(m_project->Inputs()->rowCount(), 3);
    QCOMPARE(m_project->Outputs()->rowCount(), 2);
}

QString TestGXServer::saveOtherProject(int rooms)
{
    TProject other;
    other.ProgramDir = m_project->ProgramDir;
    // Rooms count from 1, so two rooms are named "Другая 1" and "Другая 2", and Room(2) is the
    // last of them.
    for (int r = 1; r <= rooms; ++r)
        other.CreateNewControlRoom(QStringLiteral("Другая %1").arg(r));
    const QString path = m_dir->filePath(QStringLiteral("other.cp"));
    const bool saved = other.SaveProjectTo(path);
    other.setProjectFileName(QString());
    return saved ? path : QString();
}

void TestGXServer::threeInputProject_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    // Held as QVariant because the rows expect an int, a string or a double, depending on the
    // member.
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("InputCount") << "InputCount" << QVariantList() << QVariant(3);
    QTest::newRow("OutputCount") << "OutputCount" << QVariantList() << QVariant(2);
    QTest::newRow("first name") << "GetInNameAt" << QVariantList{0} << QVariant(QStringLiteral("Input"));
    QTest::newRow("last name") << "GetInNameAt" << QVariantList{2} << QVariant(QStringLiteral("Input2"));
    QTest::newRow("name past the end") << "GetInNameAt" << QVariantList{3} << QVariant(QStringLiteral("Not Found!!"));
    // 1 << 30 is 1073741824, still positive as an int, so it must get the answer for an index past
    // the end and not the error for a negative one.
    QTest::newRow("far past the end") << "GetInNameAt" << QVariantList{1 << 30}
                                      << QVariant(QStringLiteral("Not Found!!"));
    // Past the end a value reads 0.0 and a name "Not Found!!", both in ordinary replies, unlike a
    // negative index.
    QTest::newRow("value past the end") << "GetInputAt" << QVariantList{3} << QVariant(0.0);
    QTest::newRow("output name") << "GetoutNameAt" << QVariantList{1} << QVariant(QStringLiteral("Output1"));
    QTest::newRow("output name past the end")
        << "GetoutNameAt" << QVariantList{2} << QVariant(QStringLiteral("Not Found!!"));
    QTest::newRow("linked output") << "GetOutputAt" << QVariantList{0} << QVariant(0.75);
    QTest::newRow("output linked to nothing") << "GetOutputAt" << QVariantList{1} << QVariant(0.0);
    QTest::newRow("output past the end") << "GetOutputAt" << QVariantList{2} << QVariant(0.0);
}

void TestGXServer::threeInputProject()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariant, expected);
    // The member's name decides the way to the server: "InputCount" is read as a property,
    // "GetInNameAt" is called with its arguments.
    const bool isProperty = member.endsWith(QLatin1String("Count"));
    const QDBusMessage reply = isProperty ? property(member) : call(member, arguments);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QCOMPARE(Result(reply), expected);
    // Result opens variants, so it would hide a name sent as a bare string or a value wrapped in a
    // variant. The signature shows what was really sent: "v" for names, "d" for values.
    if (!isProperty)
        QCOMPARE(reply.signature(), QLatin1String(member.contains(QLatin1String("Name")) ? "v" : "d"));
}

void TestGXServer::setInputPastTheEndChangesNothing()
{
    // Three different values, 0, 1 and 2, so that a write into the wrong slot shows up.
    for (size_t i = 0; i < 3; ++i)
        *m_project->InValues[i] = double(i);
    // With three inputs, 3 is the first index past the end. The call still succeeds; the checks
    // below show that it neither wrote a value nor lengthened the list.
    const QDBusMessage reply = call(QStringLiteral("SetInputAt"), {3, 1.5});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(*m_project->InValues[i], double(i));
    QCOMPARE(m_project->InValues.size(), size_t(3));
}

void TestGXServer::setInputThenGetInput()
{
    QVERIFY(m_exchange->StartExchange());
    QCOMPARE(call(QStringLiteral("SetInputAt"), {0, 2.5}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Result(call(QStringLiteral("GetInputAt"), {0})), QVariant(2.5));
    // The neighbouring input still reads 0.0, so the write reached index 0 alone.
    QCOMPARE(Result(call(QStringLiteral("GetInputAt"), {1})), QVariant(0.0));
    // The label linked to the input shows it at the next display tick.
    m_exchange->DisplayTimerTimer();
    QCOMPARE(m_label->Current(), 2.5);
}

void TestGXServer::negativeIndexIsAnError_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    // The getters take just an index and share one argument list; SetInputAt needs a value too and
    // has a row of its own.
    for (const char *member : {"GetInputAt", "GetOutputAt", "GetInNameAt", "GetoutNameAt"})
        QTest::newRow(member) << member << QVariantList{-1};
    QTest::newRow("SetInputAt") << "SetInputAt" << QVariantList{-1, 9.0};
    QTest::newRow("most negative") << "GetInputAt" << QVariantList{std::numeric_limits<int>::min()};
}

void TestGXServer::negativeIndexIsAnError()
{
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    // Differs from the 9.0 that the SetInputAt row sends, so a stray write would be seen.
    for (size_t i = 0; i < 3; ++i)
        *m_project->InValues[i] = 1.25;
    const QDBusMessage reply = call(member, arguments);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), TGXServer::ListIndexError);
    // The message repeats the index asked for, for instance "List index out of bounds (-1)".
    QCOMPARE(reply.errorMessage(), QStringLiteral("List index out of bounds (%1)").arg(arguments.first().toInt()));
    for (size_t i = 0; i < 3; ++i)
        QCOMPARE(*m_project->InValues[i], 1.25);
    // The server goes on serving.
    QCOMPARE(Result(property(QStringLiteral("InputCount"))), QVariant(3));
}

void TestGXServer::openProjectIsDeferred_data()
{
    // The state of the exchange when the opening is asked for. Together with the next column it
    // shows that a start or a stop made in between does not lose the pending opening.
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("then");  // what the client calls at once after OpenProject
    QTest::newRow("exchange stopped") << false << "";
    QTest::newRow("exchange running") << true << "";
    QTest::newRow("stopped, then started") << false << "StartExchange";
    QTest::newRow("running, then stopped") << true << "StopExchange";
}

void TestGXServer::openProjectIsDeferred()
{
    QFETCH(bool, running);
    QFETCH(QString, then);
    const QString other = saveOtherProject(2);
    QVERIFY(!other.isEmpty());
    if (running)
        QVERIFY(m_exchange->StartExchange());
    // Made after the start, so it counts the stops from the request onwards.
    QSignalSpy stopped(m_exchange, &TExchange::stopped);

    QElapsedTimer clock;
    clock.start();
    const QDBusMessage reply = call(QStringLiteral("OpenProject"), {other});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // The answer came before the project changed.
    QCOMPARE(m_project->RoomCount(), 1);
    QVERIFY(m_project->ProjectFileName != other);
    QCOMPARE(m_exchange->IsRunning(), running);
    if (!then.isEmpty()) {
        QCOMPARE(call(then).type(), QDBusMessage::ReplyMessage);
        // The second call takes effect at once, while the opening still waits.
        QCOMPARE(m_exchange->IsRunning(), then == QLatin1String("StartExchange"));
    }

    QVERIFY(QTest::qWaitFor([&] { return m_project->ProjectFileName == other; }, 5000));
    // Carried by the display timer's next event, about 40 ms after the call.
    QVERIFY2(clock.elapsed() >= 30, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_project->RoomCount(), 2);
    QCOMPARE(m_project->Room(2)->windowTitle(), QStringLiteral("Другая 2"));
    // The opened project finds the exchange stopped, even when the client had started it after
    // asking for the opening.
    QVERIFY(!m_exchange->IsRunning());
    QVERIFY(!m_exchange->IsDisplaying());
    // Stopped with no second call gives 0. The other rows give 1: the opening stops a running
    // exchange, and after the client's own StopExchange it has nothing left to stop.
    QCOMPARE(stopped.count(), running || !then.isEmpty() ? 1 : 0);
    QVERIFY(m_dialogs->History.isEmpty());
    // The display timer ticks for the exchange again.
    QVERIFY(m_exchange->StartExchange());
    QVERIFY(m_exchange->IsDisplaying());
}

void TestGXServer::openProjectOfNoFileDoesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.cp";
    // Joined to the test's folder, "." names that folder itself, which exists but is not a file.
    QTest::newRow("folder") << ".";
    QTest::newRow("empty") << "";
}

void TestGXServer::openProjectOfNoFileDoesNothing()
{
    QFETCH(QString, name);
    // An empty name goes out as it is; joined to the folder it would only repeat the folder case.
    const QString path = name.isEmpty() ? name : m_dir->filePath(name);
    QCOMPARE(call(QStringLiteral("OpenProject"), {path}).type(), QDBusMessage::ReplyMessage);
    // An opening is carried by the display timer, so with no demand for display nothing has been
    // put off for later.
    QVERIFY(!m_exchange->HasDisplayDemand());
    QVERIFY(!m_exchange->IsDisplaying());
    // About two display ticks of 40 ms, time enough for a deferred opening to show itself.
    QTest::qWait(80);
    QCOMPARE(m_project->RoomCount(), 1);
    QVERIFY(m_dialogs->History.isEmpty());
}

void TestGXServer::startExchangeTwice()
{
    QSignalSpy started(m_exchange, &TExchange::started);
    QSignalSpy stopped(m_exchange, &TExchange::stopped);
    QCOMPARE(call(QStringLiteral("StartExchange")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(m_exchange->IsRunning());
    QCOMPARE(call(QStringLiteral("StartExchange")).type(), QDBusMessage::ReplyMessage);
    // Two calls, both answered with success, but one signal: starting a running exchange does
    // nothing more. Stopping twice is checked in the same way below.
    QCOMPARE(started.count(), 1);
    QCOMPARE(call(QStringLiteral("StopExchange")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(!m_exchange->IsRunning());
    QCOMPARE(call(QStringLiteral("StopExchange")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(stopped.count(), 1);
    // Files that cannot be opened keep the exchange stopped; the call succeeds.
    QList<TFileDescription> changedOutFiles = m_exchange->OutFiles();
    changedOutFiles.append({m_dir->filePath(QStringLiteral("missing.dat")), {}});
    m_exchange->setOutFiles(changedOutFiles);
    QCOMPARE(call(QStringLiteral("StartExchange")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(!m_exchange->IsRunning());
}

// The operator's way to a menu item: a click on the menu bar, then on the item.
void ClickMenuItem(TMainForm &main, QAction *item)
{
    // Looks through the menus standing directly on the bar, without going down into submenus, and
    // fails the test when none of them holds the item.
    QMenuBar *bar = main.menuBar();
    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (!menu || !menu->actions().contains(item))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        // The menu has to be on the screen before the second click, since the place of the item is
        // taken from its geometry there.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return;
    }
    QFAIL("no menu holds the item");
}

void TestGXServer::automationStartKeepsTheRunToolBarHidden_data()
{
    QTest::addColumn<bool>("automation");
    QTest::newRow("after an automation start") << true;
    QTest::newRow("never started by automation") << false;
}

void TestGXServer::automationStartKeepsTheRunToolBarHidden()
{
    QFETCH(bool, automation);
    // A tool bar in a hidden window reports itself as not visible, so without this the checks
    // below would say nothing about the tool bar itself.
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // Hides the run tool bar the way the operator does; both rows start from this state.
    ClickMenuItem(*m_main, FindControl<QAction>(*m_main, "RunToolBar1"));
    QVERIFY(!FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible());
    if (automation) {
        QCOMPARE(call(QStringLiteral("StartExchange")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(m_exchange->IsRunning());
        QVERIFY(!FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible());
        QCOMPARE(call(QStringLiteral("StopExchange")).type(), QDBusMessage::ReplyMessage);
    }
    // The mark of an automation start outlasts the StopExchange above.
    QCOMPARE(m_main->AutomationStarted(), automation);

    // The operator starts the exchange from the menu.
    ClickMenuItem(*m_main, FindControl<QAction>(*m_main, "StartExcahge1"));
    QVERIFY(m_exchange->IsRunning());
    // Without automation the operator's start brings the hidden tool bar back. Once automation has
    // started the exchange, the tool bar stays hidden even for the operator's own start, and the
    // menu item's check mark agrees with it.
    QCOMPARE(FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible(), !automation);
    QCOMPARE(FindControl<QAction>(*m_main, "RunToolBar1")->isChecked(), !automation);
}

void TestGXServer::manyClientsAtOnce()
{
    constexpr int Clients = 20;
    constexpr int Rounds = 25;
    // One input for each client, so that clients do not overwrite one another's values.
    while (m_project->Inputs()->rowCount() < Clients)
        m_project->AddInput();
    const QString address = m_bus->Address();
    // Atomic because the worker threads raise the counters while this thread reads them.
    std::atomic<int> failures{0};
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < Clients; ++c) {
        threads.emplace_back(QThread::create([c, address, &failures, &finished] {
            // Qt keeps connections by name; a different name for each thread gives it a connection
            // of its own.
            const QString name = QStringLiteral("crowd-%1").arg(c);
            {
                // The inner block ends the life of this handle before disconnectFromBus closes the
                // connection by its name.
                QDBusConnection bus = QDBusConnection::connectToBus(address, name);
                for (int round = 0; round < Rounds && bus.isConnected(); ++round) {
                    // Tells both client and round: client 3 in round 7 writes 3007. With 25 rounds
                    // the ranges of two clients cannot meet, so an answer given to the wrong
                    // client is noticed.
                    const double value = c * 1000 + round;
                    auto make = [](const QString &member, const QVariantList &arguments) {
                        QDBusMessage m = QDBusMessage::createMethodCall(TGXServer::ServiceName, TGXServer::ObjectPath,
                                                                        TGXServer::InterfaceName, member);
                        m.setArguments(arguments);
                        return m;
                    };
                    // A blocking call is right here: this thread may wait, because the main thread
                    // serves meanwhile.
                    const QDBusMessage set = bus.call(make(QStringLiteral("SetInputAt"), {c, value}));
                    const QDBusMessage get = bus.call(make(QStringLiteral("GetInputAt"), {c}));
                    const QDBusMessage named = bus.call(make(QStringLiteral("GetInNameAt"), {c}));
                    if (set.type() != QDBusMessage::ReplyMessage || Result(get) != QVariant(value)
                        || Result(named).toString().isEmpty())
                        ++failures;
                }
                // A connection that was refused or lost ends the loop early, or before its first
                // round, and would otherwise pass for success.
                if (!bus.isConnected())
                    ++failures;
            }
            QDBusConnection::disconnectFromBus(name);
            // Raised last, when the connection is already closed, so the main thread stops serving
            // after the last client is through.
            ++finished;
        }));
    }
    for (const auto &thread : threads)
        thread->start();
    // The server answers from this thread's event loop, one call at a time.
    QVERIFY(QTest::qWaitFor([&] { return finished == Clients; }, 60000));
    // The counter is raised shortly before the thread function returns. Waiting here makes sure
    // that no QThread is destroyed while it still runs.
    for (const auto &thread : threads)
        QVERIFY(thread->wait(10000));
    QCOMPARE(failures.load(), 0);
    // The value of the last round, 24, must remain: 3024 for client 3.
    for (int c = 0; c < Clients; ++c)
        QCOMPARE(*m_project->InValues[size_t(c)], double(c * 1000 + Rounds - 1));
}

void TestGXServer::gdbusCalls_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // what standard output (or error) holds
    const QString method = QStringLiteral("Tarvel.IGXServer.");
    // gdbus prints the reply as a tuple and puts a variant in angle brackets, so names and counts
    // have them and the plain 0.75 has not.
    QTest::newRow("name") << QStringList{method + "GetInNameAt", "1"} << 0 << "(<'Input1'>,)";
    QTest::newRow("name past the end") << QStringList{method + "GetInNameAt", "3"} << 0 << "(<'Not Found!!'>,)";
    QTest::newRow("value") << QStringList{method + "GetOutputAt", "0"} << 0 << "(0.75,)";
    QTest::newRow("count") << QStringList{"org.freedesktop.DBus.Properties.Get", "Tarvel.IGXServer", "InputCount"} << 0
                           << "(<3>,)";
    // The "--" ends the options; without it gdbus would take -1 for one of them.
    QTest::newRow("negative index") << QStringList{method + "GetInputAt", "--", "-1"} << 1
                                    << "Tarvel.GXServer.Error.ListIndex: List index out of bounds (-1)";
}

void TestGXServer::gdbusCalls()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess gdbus;
    // With this environment --session leads to the test's private bus and not to the session bus
    // of whoever runs the test.
    gdbus.setProcessEnvironment(m_bus->Environment());
    gdbus.start(QStringLiteral("gdbus"), QStringList{"call", "--session", "--dest", TGXServer::ServiceName,
                                                     "--object-path", TGXServer::ObjectPath, "--method"}
                                             + arguments);
    // gdbus waits for the answer that this thread gives.
    QVERIFY(QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000));
    QCOMPARE(gdbus.exitCode(), exitCode);
    // A failed call is reported on standard error, so the exit code expected by the row chooses
    // the stream.
    const QString text = QString::fromUtf8(exitCode == 0 ? gdbus.readAllStandardOutput() : gdbus.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
}

void TestGXServer::secondServerCannotTakeTheName()
{
    // Another station's server on the same bus leaves the name where it is.
    TProject project;
    TGXServer second(project);
    QDBusConnection other = m_bus->Connect(QStringLiteral("second station"));
    QString why;
    QVERIFY(!AutomationBus::Offer(second, other, why));
    QCOMPARE(why, QStringLiteral("the bus name Tarvel.GXServer belongs to another program"));
    // A refused offer must not leave the object behind on the connection either.
    QVERIFY(!other.objectRegisteredAt(TGXServer::ObjectPath));
    // The answer still comes from the station with three inputs, not from the second server's bare
    // project.
    QCOMPARE(Result(property(QStringLiteral("InputCount"))), QVariant(3));
}

void TestGXServer::serviceFileNamesTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");  // the Exec= line; empty: no service file is written
    QTest::newRow("plain") << "/usr/bin/tarvel" << "Exec='/usr/bin/tarvel' --automation";
    QTest::newRow("blanks") << "/opt/my station/tarvel" << "Exec='/opt/my station/tarvel' --automation";
    // Inside single quotes the dollar sign stands for itself. A quote is written by closing the
    // string, adding an escaped quote and opening it again: it's becomes it'\''s.
    QTest::newRow("quote and dollar") << "/opt/it's $HOME/tarvel" << "Exec='/opt/it'\\''s $HOME/tarvel' --automation";
    // Written out, this path would put a second Exec= line into the file, so it has to be refused.
    QTest::newRow("line break") << "/opt/a\nExec=/bin/false/tarvel" << "";
    QTest::newRow("relative") << "build/tarvel" << "";
}

void TestGXServer::serviceFileNamesTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    // Put back before the first check, because a failing check leaves the function and would pass
    // the changed variable on to later tests.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toLocal8Bit());
    QString error;
    const bool written = AutomationBus::WriteServiceFile(program, error);
    // Asked for while the variable still points into the test's folder, since the path depends on
    // it.
    const QString path = AutomationBus::ServiceFilePath();
    // qgetenv gives a null array for a variable that was not set and an empty one for a variable
    // set to nothing; the two are restored differently.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    QVERIFY(path.startsWith(m_dir->path()));
    QCOMPARE(written, !exec.isEmpty());
    if (!written) {
        // A refusal names the offending program and leaves no file behind.
        QVERIFY(error.contains(program));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("[D-BUS Service]\nName=Tarvel.GXServer\n") + exec
                                                    + QLatin1Char('\n'));
}

QTEST_MAIN(TestGXServer)
#include "tst_gxserver.moc"
