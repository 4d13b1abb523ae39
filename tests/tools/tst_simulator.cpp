#include "ExchangeFile.h"
#include "Plant.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void plantFollowsItsControls_data();
    void plantFollowsItsControls();
    void temperatureLagsBehindItsSetPoint();
    void fileKeepsBytesBeyondItsValues();
    void simulatorAnswersTheStationsOutputs();
};

namespace {

Plant::Readings Run(const Plant::Controls &controls, double seconds)
{
    Plant plant;
    for (double t = 0; t < seconds; t += 0.1)
        plant.Step(controls, 0.1);
    return plant.Read();
}

QByteArray Doubles(qint32 count, const std::vector<double> &values)
{
    QByteArray bytes(4 + qsizetype(values.size()) * 8, Qt::Uninitialized);
    qToLittleEndian<qint32>(count, bytes.data());
    for (size_t i = 0; i < values.size(); ++i) {
        quint64 bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToLittleEndian<quint64>(bits, bytes.data() + 4 + i * 8);
    }
    return bytes;
}

double ValueAt(const QByteArray &bytes, int index)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + 4 + index * 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

void TestSimulator::plantFollowsItsControls_data()
{
    QTest::addColumn<double>("pump");
    QTest::addColumn<double>("valve");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("high");

    // The tank starts half full.
    QTest::newRow("still") << 0.0 << 0.0 << 5.0 << 50.0 << 50.0 << 0.0;
    QTest::newRow("pump fills") << 1.0 << 0.0 << 2.0 << 65.9 << 66.1 << 0.0;
    QTest::newRow("full tank stops at the top") << 1.0 << 0.0 << 20.0 << 100.0 << 100.0 << 1.0;
    QTest::newRow("valve drains") << 0.0 << 100.0 << 1.0 << 42.0 << 44.0 << 0.0;
    QTest::newRow("empty tank stays empty") << 0.0 << 100.0 << 60.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("valve beyond its travel") << 0.0 << 1000.0 << 1.0 << 42.0 << 44.0 << 0.0;
}

void TestSimulator::plantFollowsItsControls()
{
    QFETCH(double, pump);
    QFETCH(double, valve);
    QFETCH(double, seconds);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, high);

    const Plant::Readings r = Run({pump, valve, 20, 0}, seconds);
    QVERIFY2(r[Plant::Level] >= lowest && r[Plant::Level] <= highest, qPrintable(QString::number(r[Plant::Level])));
    QCOMPARE(r[Plant::HighLevel], high);
}

void TestSimulator::temperatureLagsBehindItsSetPoint()
{
    // One lag time after a step from 20 to 120 degrees: 63 % of the way.
    const Plant::Readings r = Run({0, 0, 120, 2}, Plant::HeatLag);
    QVERIFY(std::abs(r[Plant::Temperature] - (120 - 100 * std::exp(-1.0))) < 2.0);
    QVERIFY(std::abs(r[Plant::Sine]) <= 2.0);
    QVERIFY(std::abs(r[Plant::Noise]) <= 1.0);

    Plant plant;
    plant.Step({0, 0, 1e9, NAN}, 0);
    plant.Step({0, 0, 20, NAN}, -1);
    QCOMPARE(plant.Read()[Plant::Temperature], 20.0);
    plant.Step({0, 0, 20, NAN}, 1);
    QCOMPARE(plant.Read()[Plant::Sine], 0.0);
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
    QCOMPARE(file.readAll(), Doubles(1, {1}) + Doubles(3, {7, 8, 9}).mid(12));
    file.close();

    // A short file fills what it holds; the rest keeps its values.
    std::vector<double> values{-1, -1, -1, -1};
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
    QTRY_VERIFY_WITH_TIMEOUT(read.open(QIODevice::ReadOnly) && [&] {
        const QByteArray bytes = read.readAll();
        read.close();
        return bytes.size() == 4 + 5 * 8 && qFromLittleEndian<qint32>(bytes.constData()) == 5 && ValueAt(bytes, Plant::Level) > 51;
    }(), 5000);
    simulator.kill();
    simulator.waitForFinished();

    QProcess wrong;
    wrong.start(QStringLiteral(TARVEL_SIMULATOR), {outputs});
    QVERIFY(wrong.waitForFinished());
    QCOMPARE(wrong.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
