#include "PrivateBus.h"
#include "SimulatorProcess.h"
#include "FindControl.h"
#include "StationTest.h"

#include "channels/AutomationBus.h"
#include "channels/GXServer.h"
#include "channels/GetServerVar.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QProcess>
#include <QSet>
#include <QStandardItemModel>
#include <QStringEncoder>

// The demo project of the tree, as a newcomer's first run opens it.
class TestDemo : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyKindIsThereAndLinked();
    void pumpKeyFillsTheTankThroughTheSimulator();
    void simulatorDrivesTheStationThroughAutomation();
    void pumpValueSentOverTcpFillsTheTank();
    void noFileOfTheTreeNamesAFolderOfTheMachineItWasMadeOn_data();
    void noFileOfTheTreeNamesAFolderOfTheMachineItWasMadeOn();

private:
    bool openDemo();
    QString demoCopy() const { return m_dir->filePath(QStringLiteral("demo.cp")); }
    QString demoFile(const char *name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // The tank room's pump key and level label, once the room is on the screen.
    bool findTank();
    // A click on the pump key where the operator would hit it.
    void clickPump();

    TControlKey *m_pump = nullptr;
    TIndicatorLabel *m_level = nullptr;
};

void TestDemo::init()
{
    startStation();
    QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/examples/demo.cp"), demoCopy()));
}

void TestDemo::cleanup()
{
    m_pump = nullptr;
    m_level = nullptr;
    stopStation();
}

bool TestDemo::findTank()
{
    TCRForm *tank = m_project->Room(1);
    if (!QTest::qWaitForWindowExposed(tank))
        return false;
    for (int i = 0; i < tank->InstrumentCount(); ++i) {
        if (auto *key = qobject_cast<TControlKey *>(tank->Instrument(i)))
            m_pump = key;
        if (auto *label = qobject_cast<TIndicatorLabel *>(tank->Instrument(i)))
            m_level = label;
    }
    return m_pump && m_level;
}

void TestDemo::clickPump()
{
    QWidget *client = m_project->Room(1)->Client();
    const QPoint centre = m_pump->geometry().center();
    QWidget *target = client->childAt(centre) ? client->childAt(centre) : client;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(client, centre));
}

bool TestDemo::openDemo()
{
    return m_project->OpenPrjFile(demoCopy()) && m_project->RoomCount() == 2;
}

void TestDemo::everyKindIsThereAndLinked()
{
    QVERIFY(openDemo());
    QVERIFY2(m_dialogs->History.isEmpty(), qPrintable(m_dialogs->lastText()));

    QSet<QString> kinds;
    for (int number = 1; number <= m_project->RoomCount(); ++number) {
        const TCRForm *room = m_project->Room(number);
        for (int i = 0; i < room->InstrumentCount(); ++i) {
            const TBaseIndicator *instrument = room->Instrument(i);
            const QString name = QString::fromLatin1(instrument->metaObject()->className());
            kinds.insert(name);
            QVERIFY2(instrument->ValueSlot(), qPrintable(name));
            if (const auto *recorder = qobject_cast<const TIndicatorGraph *>(instrument))
                for (int entry = 1; entry <= recorder->SeriesCount(); ++entry)
                    QVERIFY2(recorder->LinesList().value(entry), qPrintable(name));
        }
    }
    for (const TInstrumentKind &kind : InstrumentKinds())
        QVERIFY2(kinds.contains(QString::fromLatin1(kind.ClassName)), kind.ClassName);

    // The plant's files, found beside the project wherever it was copied.
    QCOMPARE(m_exchange->InFiles().size(), 1);
    QCOMPARE(m_exchange->OutFiles().size(), 1);
    QCOMPARE(m_exchange->InFiles()[0].FilePath, m_dir->filePath(QStringLiteral("demo-in.dat")));
    QCOMPARE(m_exchange->OutFiles()[0].FilePath, m_dir->filePath(QStringLiteral("demo-out.dat")));
    QStringList inputs;
    for (qint32 number : m_exchange->InFiles()[0].Vars)
        inputs << Variables::Name(m_project->Inputs()->item(number));
    QCOMPARE(inputs, QStringList({"Уровень", "Температура", "Синус", "Шум", "Перелив"}));
    QStringList outputs;
    for (qint32 number : m_exchange->OutFiles()[0].Vars)
        outputs << Variables::Name(m_project->Outputs()->item(number));
    QCOMPARE(outputs, QStringList({"Насос", "Клапан", "Уставка", "Амплитуда"}));
}

// The whole loop of the demo: the operator clicks the pump's key, the
// station writes it, the simulator fills the tank, and the level shown rises.
void TestDemo::pumpKeyFillsTheTankThroughTheSimulator()
{
    QProcess simulator;
    simulator.start(QStringLiteral(TARVEL_SIMULATOR), {QStringLiteral("--period"), QStringLiteral("20"),
                                                       m_dir->filePath(QStringLiteral("demo-out.dat")),
                                                       m_dir->filePath(QStringLiteral("demo-in.dat"))});
    QVERIFY(simulator.waitForStarted());
    QTRY_VERIFY(QFile::exists(m_dir->filePath(QStringLiteral("demo-out.dat"))));
    QVERIFY(openDemo());
    m_main->show();
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());
    QVERIFY(findTank());
    // The valve stands open a little: with the pump off the tank drains.
    QTRY_VERIFY(m_level->Current() > 0 && m_level->Current() < 50);
    const double drained = m_level->Current();

    clickPump();
    QCOMPARE(m_pump->Current(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_level->Current() > drained + 2, 10000);

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "StopBtn"), Qt::LeftButton);
    simulator.kill();
    simulator.waitForFinished();
}

// The simulator in its automation mode: it waits for a station on the bus,
// starts its exchange when it comes, sets the level through the bus while
// the input file stays empty, takes the pump key from the station's
// outputs, and waits again, unhurt, when the station goes.
void TestDemo::simulatorDrivesTheStationThroughAutomation()
{
    TPrivateBus bus;
    QVERIFY(bus.IsUp());
    QVERIFY(openDemo());
    m_main->show();
    TSimulatorProcess simulator({QStringLiteral("--automation"), QStringLiteral("--period"), QStringLiteral("20"),
                                 demoFile("demo-out.dat"), demoFile("demo-in.dat")},
                                bus.Environment());
    const QString waiting = QStringLiteral("waiting for the station");
    QVERIFY(simulator.WaitForError(waiting));
    QVERIFY(QFile::exists(demoFile("demo-out.dat")));
    QCOMPARE(QFileInfo(demoFile("demo-in.dat")).size(), 0);

    QDBusConnection station = bus.Connect(QStringLiteral("station"));
    QString why;
    QVERIFY2(AutomationBus::Offer(m_main->Automation(), station, why), qPrintable(why));
    QTRY_VERIFY(m_exchange->IsRunning());
    QVERIFY(findTank());
    // The valve stands open a little: with the pump off the tank drains.
    QTRY_VERIFY(m_level->Current() > 0 && m_level->Current() < 49);
    const double drained = m_level->Current();
    clickPump();
    QTRY_VERIFY_WITH_TIMEOUT(m_level->Current() > drained + 2, 10000);
    QCOMPARE(QFileInfo(demoFile("demo-in.dat")).size(), 0);
    QCOMPARE(simulator.Errors().count(waiting), 1);

    // The station leaves the bus: the simulator says once that it waits.
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "StopBtn"), Qt::LeftButton);
    QVERIFY(station.interface()->unregisterService(TGXServer::ServiceName));
    station.unregisterObject(TGXServer::ObjectPath);
    QVERIFY(simulator.WaitForError(waiting, 2));
    QTest::qWait(200);
    QVERIFY(simulator.IsRunning());
    QCOMPARE(simulator.Errors().count(waiting), 2);

    // A station that comes back is a new one: started, and driven again.
    QVERIFY2(AutomationBus::Offer(m_main->Automation(), station, why), qPrintable(why));
    QTRY_VERIFY(m_exchange->IsRunning());
    QVERIFY(simulator.WaitForError(QStringLiteral("the station is there"), 2));
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "StopBtn"), Qt::LeftButton);
}

// The simulator as the data server: the operator sets the TCP/IP client up
// in its dialog, and the pump value that "SendData" sends fills the tank,
// whose level comes back through the input file.
void TestDemo::pumpValueSentOverTcpFillsTheTank()
{
    TSimulatorProcess simulator({QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--period"),
                                 QStringLiteral("20"), demoFile("demo-out.dat"), demoFile("demo-in.dat")});
    const quint16 port = simulator.Port();
    QVERIFY(port != 0);
    m_main->Channel().setPort(port);
    QVERIFY(openDemo());
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());
    QVERIFY(findTank());

    m_dialogs->InputAnswers = {TTCPChannel::DefaultAddress()};
    // The operator's steps: connect, ask for the variables and take them
    // all, publish every output and describe them, OK.
    const auto configure = [&](TTCPSettingForm &form) {
        QTest::mouseClick(form.ConnectBitBtn, Qt::LeftButton);
        QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: connected")));
        QTest::mouseClick(form.GetServerVarBtn, Qt::LeftButton);
        QTRY_COMPARE(m_main->Channel().ServerVariables.size(), 5);
        QTest::mouseClick(form.ServerToolBtn, Qt::LeftButton);
        QVERIFY(simulator.WaitForOutput(QStringLiteral("subscription: Уровень, Температура, Синус, Шум, Перелив")));
        QTest::mouseClick(form.OutputToolButton, Qt::LeftButton);
        QTest::mouseClick(form.ServerToolBtn, Qt::LeftButton);
        QTest::mouseClick(form.SendInfBtn, Qt::LeftButton);
        QVERIFY(simulator.WaitForOutput(QStringLiteral("outputs: Насос, Клапан, Уставка, Амплитуда")));
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    m_dialogs->ExecHandler = [&](QDialog &dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        if (auto *chooser = qobject_cast<TGetServerVar *>(&dialog)) {
            QTest::mouseClick(chooser->IncAllBtn, Qt::LeftButton);
            QTest::mouseClick(chooser->OKBtn, Qt::LeftButton);
        } else if (auto *form = qobject_cast<TTCPSettingForm *>(&dialog)) {
            configure(*form);
        }
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
    const auto choose = [this](QAction *item) {
        auto *menu = qobject_cast<QMenu *>(item->associatedObjects().value(0));
        QVERIFY(menu);
        QMenuBar *bar = m_main->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    };
    choose(FindControl<QAction>(*m_main, "OpenInputsFile1"));
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: ready")));

    // Until a value comes the plant's controls rest: the level holds.
    QCOMPARE(m_level->Current(), 50.0);
    clickPump();
    QCOMPARE(m_pump->Current(), 1.0);
    choose(FindControl<QAction>(*m_main, "TimeInterval"));
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: Насос=1, Клапан=30, Уставка=")));
    QTRY_VERIFY_WITH_TIMEOUT(m_level->Current() > 52, 10000);
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "StopBtn"), Qt::LeftButton);
}

void TestDemo::noFileOfTheTreeNamesAFolderOfTheMachineItWasMadeOn_data()
{
    QTest::addColumn<QString>("file");
    const QDir source(QStringLiteral(TARVEL_SOURCE_DIR));
    for (const char *folder : {"examples", "tests"}) {
        QDirIterator files(source.filePath(QLatin1String(folder)), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QTest::newRow(qPrintable(source.relativeFilePath(file))) << file;
        }
    }
}

// The demo and the fixtures travel to other machines: a folder of the one
// they were made on means nothing there, or worse, another file. Texts are
// looked for as the station's files store them (single-byte, Windows-1251)
// and as UTF-8 and UTF-16 would.
void TestDemo::noFileOfTheTreeNamesAFolderOfTheMachineItWasMadeOn()
{
    QFETCH(QString, file);
    QFile opened(file);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const QByteArray bytes = opened.readAll();

    QStringList folders = {QStringLiteral(TARVEL_SOURCE_DIR), QFileInfo(QStringLiteral(TARVEL_BINARY)).absolutePath()};
    for (const char *top : {"home", "work", "tmp", "root", "usr"})
        folders << QStringLiteral("/%1/").arg(QLatin1String(top));
    for (const char *encoding : {"UTF-8", "UTF-16LE", "windows-1251"}) {
        const auto form = [encoding](const QString &text) { return QByteArray(QStringEncoder(encoding).encode(text)); };
        // Where every machine keeps its programs: the scripts' interpreter,
        // an installed station.
        const QByteArray looked = QByteArray(bytes).replace(form(QStringLiteral("/usr/bin/")), QByteArray());
        for (const QString &folder : folders)
            QVERIFY2(!looked.contains(form(folder)), qPrintable(folder));
    }
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
