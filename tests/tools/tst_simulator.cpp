/*
 * Tests a simulated plant on three levels: the model stepped in this process, the exchange file
 * read and written directly, and the simulator program run as a process of its own. The program is
 * watched from outside, through the lines it prints, its exit code and the file of readings it
 * keeps writing. In the TCP tests the printed lines also set the pace: a step that depends on an
 * earlier one waits until the simulator has reported it. Readings that change with time are polled
 * with a time limit.
 */
#include "ExchangeFile.h"
#include "Plant.h"
#include "SimulatorProcess.h"
#include "StationTest.h"
#include "channels/TCPClient.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Of the station fixture only the test with the station's own client uses the project; the others
// need no more than a folder and a process.
class TestSimulator : public TStationTest
{
    Q_OBJECT

private slots:
    void plantFollowsItsControls_data();
    void plantFollowsItsControls();
    void temperatureLagsBehindItsSetPoint();
    void fileKeepsBytesBeyondItsValues();
    void simulatorAnswersTheStationsOutputs();
    void tcpModeTakesTheControlsByName();
    void tcpModeOutlivesBadClients_data();
    void tcpModeOutlivesBadClients();
    void automationModeWithoutABusEnds();
};

namespace {

// Starts from a fresh plant each time, so a result depends on the controls and the time alone.
Plant::Readings Run(const Plant::Controls &controls, double seconds)
{
    Plant plant;
    for (double t = 0; t < seconds; t += 0.1)
        plant.Step(controls, 0.1);
    return plant.Read();
}

// Builds an exchange file's content: a little-endian 32-bit count, then eight bytes for each
// value. The count is passed apart from the values and is not checked against them. Doubles(3, {7,
// 8, 9}) gives 4 + 3 * 8 = 28 bytes.
QByteArray Doubles(qint32 count, const std::vector<double> &values)
{
    QByteArray bytes(4 + qsizetype(values.size()) * 8, Qt::Uninitialized);
    qToLittleEndian<qint32>(count, bytes.data());
    for (size_t i = 0; i < values.size(); ++i) {
        quint64 bits;
        // The bits are copied, not converted, so NaN and infinities would keep their exact pattern
        // as well.
        std::memcpy(&bits, &values[i], sizeof bits);
        qToLittleEndian<quint64>(bits, bytes.data() + 4 + i * 8);
    }
    return bytes;
}

// Reads one value back from such content; index 2 starts at byte 4 + 2 * 8 = 20. The caller must
// have checked the size first, as nothing here does.
double ValueAt(const QByteArray &bytes, int index)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + 4 + index * 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The readings the simulator wrote last into the station's input file.
Plant::Readings ReadingsIn(const QString &path)
{
    // What the file does not supply stays NaN. NaN fails every comparison with a number used in
    // these tests, so a missing or short file makes a check fail or a polling check try again, and
    // never pass.
    std::vector<double> values(Plant::ReadingCount, std::numeric_limits<double>::quiet_NaN());
    ExchangeFile::Read(path, values);
    Plant::Readings readings;
    std::copy(values.begin(), values.end(), readings.begin());
    return readings;
}

QByteArray Command(const QByteArray &word)
{
    return TcpMessages::Command(word);
}

// Bare values as they go over TCP, without the count that the file format has in front.
QByteArray Values(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double value : values) {
        char raw[8];
        qToLittleEndian<double>(value, raw);
        bytes.append(raw, 8);
    }
    return bytes;
}

} // namespace

void TestSimulator::plantFollowsItsControls_data()
{
    QTest::addColumn<double>("pump");
    QTest::addColumn<double>("valve");
    QTest::addColumn<double>("seconds");
    // Lowest and highest bound the level, both ends included; equal bounds ask for that very
    // value.
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("high");

    // The tank starts half full.
    QTest::newRow("still") << 0.0 << 0.0 << 5.0 << 50.0 << 50.0 << 0.0;
    // From 50 to about 66 in 2 seconds is 8 a second. At that rate the tank is full after 6.25
    // seconds, well inside the 20 seconds of the next row.
    QTest::newRow("pump fills") << 1.0 << 0.0 << 2.0 << 65.9 << 66.1 << 0.0;
    QTest::newRow("full tank stops at the top") << 1.0 << 0.0 << 20.0 << 100.0 << 100.0 << 1.0;
    QTest::newRow("valve drains") << 0.0 << 100.0 << 1.0 << 42.0 << 44.0 << 0.0;
    // Long after the tank has run dry the level must be exactly 0, not below it.
    QTest::newRow("empty tank stays empty") << 0.0 << 100.0 << 60.0 << 0.0 << 0.0 << 0.0;
    // Same bounds as for a valve at 100, so a larger finite value works as fully open. An infinite
    // one, three rows down, does not: it leaves the valve's effect out altogether.
    QTest::newRow("valve beyond its travel") << 0.0 << 1000.0 << 1.0 << 42.0 << 44.0 << 0.0;
    // Controls that are no number leave the tank as it is.
    QTest::newRow("pump no number") << double(NAN) << 0.0 << 5.0 << 50.0 << 50.0 << 0.0;
    QTest::newRow("valve no number") << 0.0 << double(NAN) << 5.0 << 50.0 << 50.0 << 0.0;
    QTest::newRow("valve infinite") << 0.0 << double(INFINITY) << 5.0 << 50.0 << 50.0 << 0.0;
}

void TestSimulator::plantFollowsItsControls()
{
    QFETCH(double, pump);
    QFETCH(double, valve);
    QFETCH(double, seconds);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, high);

    // The controls go in the order pump, valve, set point, amplitude. A set point of 20 is the
    // temperature the plant starts with, so only the level is in play.
    const Plant::Readings r = Run({pump, valve, 20, 0}, seconds);
    QVERIFY2(r[Plant::Level] >= lowest && r[Plant::Level] <= highest, qPrintable(QString::number(r[Plant::Level])));
    QCOMPARE(r[Plant::HighLevel], high);
}

void TestSimulator::temperatureLagsBehindItsSetPoint()
{
    // One lag time after a step from 20 to 120 degrees: 63 % of the way.
    const Plant::Readings r = Run({0, 0, 120, 2}, Plant::HeatLag);
    // The rest of the way shrinks to 100 / e, about 36.8, so some 83.2 degrees are expected, give
    // or take 2 for the steps of the calculation.
    QVERIFY(std::abs(r[Plant::Temperature] - (120 - 100 * std::exp(-1.0))) < 2.0);
    QVERIFY(std::abs(r[Plant::Sine]) <= 2.0);
    QVERIFY(std::abs(r[Plant::Noise]) <= 1.0);

    Plant plant;
    // Steps of zero or negative length must not move the temperature, not even towards a huge set
    // point.
    plant.Step({0, 0, 1e9, NAN}, 0);
    plant.Step({0, 0, 20, NAN}, -1);
    QCOMPARE(plant.Read()[Plant::Temperature], 20.0);
    // An amplitude that is no number counts as none: the sine is 0 and not NaN.
    plant.Step({0, 0, 20, NAN}, 1);
    QCOMPARE(plant.Read()[Plant::Sine], 0.0);

    // Without a set point the temperature holds; set points at the ends of
    // the range never leave it stuck at infinity.
    plant.Step({0, 0, NAN, 0}, 1);
    // An infinite set point is passed over like a missing one, so the temperature is still 20.
    plant.Step({0, 0, INFINITY, 0}, 1);
    QCOMPARE(plant.Read()[Plant::Temperature], 20.0);
    plant.Step({0, 0, 1e308, 0}, 100);
    // From near 1e308 to -1e308 the difference can pass the largest double, about 1.8e308, and a
    // plain subtraction would then give infinity.
    plant.Step({0, 0, -1e308, 0}, 1);
    QVERIFY(std::isfinite(plant.Read()[Plant::Temperature]));
    // One very long step must bring the temperature back to its set point from wherever the
    // extremes left it.
    plant.Step({0, 0, 20, 0}, 1e4);
    QCOMPARE(plant.Read()[Plant::Temperature], 20.0);
}

void TestSimulator::fileKeepsBytesBeyondItsValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Doubles(3, {7, 8, 9}));
    file.close();

    QVERIFY(ExchangeFile::Write(path, {1}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Writing one value replaces the count and the first value, 4 + 8 = 12 bytes; the other 16 of
    // the 28 bytes stay as they were.
    QCOMPARE(file.readAll(), Doubles(1, {1}) + Doubles(3, {7, 8, 9}).mid(12));
    file.close();

    // A short file fills what it holds; the rest keeps its values.
    std::vector<double> values{-1, -1, -1, -1};
    // The count in the file now says 1, yet 8 and 9 are read too: the file's length decides how
    // much is filled, not its count. The fourth value has no bytes and keeps its -1.
    QVERIFY(ExchangeFile::Read(path, values));
    QCOMPARE(values, (std::vector<double>{1, 8, 9, -1}));
    QVERIFY(!ExchangeFile::Read(dir.filePath(QStringLiteral("none.dat")), values));
}

void TestSimulator::simulatorAnswersTheStationsOutputs()
{
    QTemporaryDir dir;
    const QString outputs = dir.filePath(QStringLiteral("out.dat"));
    const QString inputs = dir.filePath(QStringLiteral("in.dat"));
    QFile file(outputs);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Pump on, valve shut: the level climbs from half full.
    file.write(Doubles(4, {1, 0, 20, 0}));
    file.close();

    QProcess simulator;
    simulator.start(QStringLiteral(TARVEL_SIMULATOR), {QStringLiteral("--period"), QStringLiteral("20"), outputs, inputs});
    QVERIFY(simulator.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inputs), 5000);
    QFile read(inputs);
    // Each try opens the file anew, as the simulator goes on writing it. Size and count are
    // checked before the level, so ValueAt never reads past the end and an incomplete file only
    // costs another try. A full set is 4 + 5 * 8 = 44 bytes, and a level above 51 proves that the
    // pump setting arrived, since the tank starts at 50.
    QTRY_VERIFY_WITH_TIMEOUT(read.open(QIODevice::ReadOnly) && [&] {
        const QByteArray bytes = read.readAll();
        read.close();
        return bytes.size() == 4 + 5 * 8 && qFromLittleEndian<qint32>(bytes.constData()) == 5 && ValueAt(bytes, Plant::Level) > 51;
    }(), 5000);
    simulator.kill();
    simulator.waitForFinished();

    // One file, or two modes at once, is no way to run.
    for (const QStringList &arguments : {QStringList{outputs}, QStringList{QStringLiteral("--automation"),
                                          QStringLiteral("--tcp-port"), QStringLiteral("0"), outputs, inputs}}) {
        QProcess wrong;
        wrong.start(QStringLiteral(TARVEL_SIMULATOR), arguments);
        QVERIFY(wrong.waitForFinished());
        // 2 stands for wrong arguments; a failed start in automation mode gives 1 instead.
        QCOMPARE(wrong.exitCode(), 2);
    }
}

// The station's own client against the simulator as its data server: the
// values it sends set the controls whose names it described, in whatever
// order it publishes them, and outputs that are not the plant's change
// nothing.
void TestSimulator::tcpModeTakesTheControlsByName()
{
    startProject();
    const QString inputs = m_dir->filePath(QStringLiteral("in.dat"));
    // Port 0 lets the system pick a free port, so runs side by side do not collide. Port() tells
    // which one it was.
    TSimulatorProcess simulator({QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--period"),
                                 QStringLiteral("20"), m_dir->filePath(QStringLiteral("out.dat")), inputs});
    const quint16 port = simulator.Port();
    QVERIFY(port != 0);

    // Neither the number nor the order of the plant's controls: "Другой" is no control at all, and
    // no set point is described. Only matching by name can get this right.
    const QStringList names{QStringLiteral("Амплитуда"), QStringLiteral("Другой"), QStringLiteral("Клапан"),
                            QStringLiteral("Насос")};
    double values[4] = {0, 0, 0, 1};
    for (qsizetype i = 0; i < names.size(); ++i) {
        m_project->AddOutPut(names[i]);
        // The slot keeps the address, so a later change to the array is what the next
        // UpdateTCPClient sends.
        m_project->OutValues.setSlot(size_t(i), &values[i]);
    }
    TTCPChannel channel(*m_project);
    channel.setPort(port);
    QVERIFY(channel.Connect(TTCPChannel::DefaultAddress()));
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: connected")));

    // The plant's readings, each with its value at the moment of asking.
    channel.NeedServerVariable();
    QTRY_COMPARE(channel.ServerVariables.size(), qsizetype(Plant::ReadingCount));
    for (int i = 0; i < Plant::ReadingCount; ++i)
        QCOMPARE(channel.ServerVariables[i].Name(), QString::fromUtf8(Plant::ReadingNames[size_t(i)]));
    QCOMPARE(channel.ServerVariables[Plant::Level].Status(), QStringLiteral("50.0 %"));
    QCOMPARE(channel.ServerVariables[Plant::Temperature].Status(), QStringLiteral("20.0 °C"));

    // The indices ask for temperature before level, and the reply must name them in that same
    // order.
    channel.Subscribe({1, 0});
    QVERIFY(simulator.WaitForOutput(QStringLiteral("subscription: Температура, Уровень")));
    channel.Client.SendList = {0, 1, 2, 3};
    channel.SendOutputDescriptions();
    QVERIFY(simulator.WaitForOutput(QStringLiteral("outputs: Амплитуда, Другой, Клапан, Насос")));
    channel.ReadyToStart();
    QVERIFY(simulator.WaitForOutput(QStringLiteral("ready")));
    // Ready, but no values sent yet: the pump is still off although its slot already holds 1.
    QCOMPARE(ReadingsIn(inputs)[Plant::Level], 50.0);

    // Pump on: the tank fills.
    channel.UpdateTCPClient();
    // The report leaves out "Другой", which was described and sent like the rest.
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: Амплитуда=0, Клапан=0, Насос=1")));
    QTRY_VERIFY(ReadingsIn(inputs)[Plant::Level] > 52);
    // Pump off, valve open: it drains.
    values[3] = 0;
    values[2] = 100;
    // Drives the output that is not the plant's, which must have no effect.
    values[1] = 100;
    channel.UpdateTCPClient();
    QVERIFY(simulator.WaitForOutput(QStringLiteral("Клапан=100, Насос=0")));
    // How far the tank filled depends on timing, so the drop is measured from here. The report
    // awaited above makes sure that the pump is already off.
    const double filled = ReadingsIn(inputs)[Plant::Level];
    QTRY_VERIFY(ReadingsIn(inputs)[Plant::Level] < filled - 2);
    channel.Disconnect();
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: gone")));
    // The slots point into the local array and must not outlive it.
    m_project->OutValues.clear();
}

void TestSimulator::tcpModeOutlivesBadClients_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");  // each sent after the client was quiet a while
    const QByteArray ready = Command("ReadyToStart");
    const QByteArray plantOutputs = TcpMessages::OutputDescriptions({"Насос", "Клапан", "Уставка"});
    QByteArray longName = TcpMessages::OutputDescriptions({"Насос"});
    // The first byte now claims a name of 255 bytes, more than the field can hold.
    longName[0] = char(255);

    QTest::newRow("garbage") << QList<QByteArray>{QByteArray(1000, '\xa5')};
    QTest::newRow("half a command") << QList<QByteArray>{Command("NeedServerVariable").first(10)};
    // Without descriptions the simulator cannot know which control the value is for.
    QTest::newRow("values before descriptions") << QList<QByteArray>{ready, Values({1})};
    // Two values make 16 bytes; cut to 12, the second one ends in its middle.
    QTest::newRow("closed inside the values") << QList<QByteArray>{plantOutputs, ready, Values({1, 100}).first(12)};
    QTest::newRow("values that are no number")
        << QList<QByteArray>{plantOutputs, ready, Values({NAN, NAN, INFINITY})};
    QTest::newRow("name longer than its field") << QList<QByteArray>{longName, ready, Values({0})};
    // 17 MiB in one piece, with no quiet moment at which a message could be taken as complete.
    QTest::newRow("no pause past any message") << QList<QByteArray>{QByteArray(17 * 1024 * 1024, '\x01')};
    // One index below the range of readings and one far above it.
    QTest::newRow("subscription of no reading") << QList<QByteArray>{TcpMessages::Subscription({-1, 1 << 30})};
}

// Whatever a client sends, and wherever it stops, the simulator goes on
// serving, and its plant stays where it was.
void TestSimulator::tcpModeOutlivesBadClients()
{
    QFETCH(QList<QByteArray>, messages);
    QTemporaryDir dir;
    const QString inputs = dir.filePath(QStringLiteral("in.dat"));
    TSimulatorProcess simulator({QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--period"),
                                 QStringLiteral("20"), dir.filePath(QStringLiteral("out.dat")), inputs});
    const quint16 port = simulator.Port();
    QVERIFY(port != 0);

    {
        // The inner block ends the client's life, which closes the connection and brings on the
        // "gone" line awaited below.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(client.waitForConnected(5000));
        for (const QByteArray &message : messages) {
            client.write(message);
            // Waiting this way runs the event loop, which the socket needs to send its buffer.
            QVERIFY(QTest::qWaitFor([&] { return client.bytesToWrite() == 0; }, 10000));
            // TCP keeps no message borders, so the pause is what separates this message from the
            // next.
            QTest::qWait(150);
        }
    }
    QVERIFY(simulator.WaitForOutput(QStringLiteral("client 1: gone")));

    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(next.waitForConnected(5000));
    next.write(Command("NeedServerVariable"));
    // A reading's description takes 264 bytes, so the five readings make 1320. A complete answer
    // to a new client shows that the server still works, not merely that its process exists.
    QVERIFY(QTest::qWaitFor([&] { return next.bytesAvailable() >= Plant::ReadingCount * 264; }, 5000));
    QVERIFY(simulator.IsRunning());
    const Plant::Readings readings = ReadingsIn(inputs);
    QCOMPARE(readings[Plant::Level], 50.0);
    QCOMPARE(readings[Plant::Temperature], 20.0);
}

// Without a session bus no station can come: the simulator says so and ends.
void TestSimulator::automationModeWithoutABusEnds()
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The address names a socket that does not exist in the fresh folder, so the connection must
    // fail even where a session bus is running. Only the child's environment is changed.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")));
    QProcess simulator;
    simulator.setProcessEnvironment(environment);
    simulator.start(QStringLiteral(TARVEL_SIMULATOR), {QStringLiteral("--automation"), dir.filePath(QStringLiteral("out.dat")),
                                                       dir.filePath(QStringLiteral("in.dat"))});
    QVERIFY(simulator.waitForFinished(10000));
    QCOMPARE(simulator.exitCode(), 1);
    QVERIFY(simulator.readAllStandardError().contains("no session bus"));
}

// Unlike a test of plain files, this one needs an application object for its sockets, timed waits
// and station parts.
QTEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
