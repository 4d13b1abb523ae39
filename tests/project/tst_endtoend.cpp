#include "app/MainForm.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorGraph.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Dialogs.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <memory>

// A whole loop through the default exchange file: a key drives an output,
// the simulation side is the file itself, a bar shows the input read back.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void keyDrivesBarThroughTheDefaultFile();
    void exchangeRunsWithoutWindow();
    void recorderDrawsAndRecordsTheInputFile();
};

namespace {

// The default file as the first exchange writes it: the count, then the key's value.
void checkDefaultFile(const QString &name, double value)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 12);
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), 1);
    QCOMPARE(qFromLittleEndian<double>(bytes.constData() + 4), value);
}

// The exchange file as a simulation program writes it: the count, then the values.
void writeInputFile(const QString &name, const QList<double> &values)
{
    QByteArray bytes(4 + 8 * values.size(), '\0');
    qToLittleEndian<qint32>(qint32(values.size()), bytes.data());
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian<double>(values[i], bytes.data() + 4 + 8 * i);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The recorder's time, moved by the test.
class TFakeClock : public TRecorderClock
{
public:
    double Now() const override { return Ms / 86400000.0; }
    double Ms = 5000.0;
};

} // namespace

void TestEndToEnd::keyDrivesBarThroughTheDefaultFile()
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TMainForm main;
    TProject &project = main.Project();
    TExchange &exchange = project.Exchange();
    project.ProgramDir = dir.path() + QLatin1Char('/');
    main.NewProjectClick();
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->InsertIndicator(CreateInstrumentOfKind(3));
    room->InsertIndicator(CreateInstrumentOfKind(2));
    auto *key = qobject_cast<TControlKey *>(room->Instrument(0));
    auto *bar = qobject_cast<TIndicatorBar *>(room->Instrument(1));
    QVERIFY(key && bar);
    QCOMPARE(exchange.OutFiles().first().Vars, QList<qint32>{0});
    QCOMPARE(exchange.InFiles().first().Vars, QList<qint32>{0});

    key->WriteCurrent(1);
    exchange.StartExchange();
    QVERIFY(exchange.IsDisplaying());

    QFile file(project.ProgramDir + QStringLiteral("000.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 12);
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), 1);
    double written = 0;
    std::memcpy(&written, bytes.constData() + 4, sizeof written);
    QCOMPARE(written, 1.0);

    exchange.ExchangeTimerTimer();
    exchange.DisplayTimerTimer();
    QCOMPARE(bar->Current(), 1.0);
    // The bar is filled to its end in its colour.
    const TRect r = bar->BarRect();
    QCOMPARE(bar->Image().pixel(r.Right - 1, (r.Top + r.Bottom) / 2), ColorToQColor(bar->BarColor()).rgb());

    // A click while running goes out at the next tick and comes back to the bar.
    key->WriteCurrent(0);
    exchange.ExchangeTimerTimer();
    exchange.ExchangeTimerTimer();
    exchange.DisplayTimerTimer();
    QCOMPARE(bar->Current(), 0.0);
    QCOMPARE(bar->Image().pixel(r.Left + 1, (r.Top + r.Bottom) / 2), ColorToQColor(bar->Color()).rgb());

    exchange.StopExchange();
    project.setProjectFileName(QString());
}

// The project runs the same loop alone, as the automation drives it.
void TestEndToEnd::exchangeRunsWithoutWindow()
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TProject project;
    TExchange &exchange = project.Exchange();
    project.ProgramDir = dir.path() + QLatin1Char('/');
    exchange.CreateDefaultOutInFiles();
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->InsertIndicator(std::make_unique<TControlKey>());
    room->InsertIndicator(std::make_unique<TIndicatorBar>());
    auto *key = qobject_cast<TControlKey *>(room->Instrument(0));
    auto *bar = qobject_cast<TIndicatorBar *>(room->Instrument(1));
    QVERIFY(key && bar);
    QCOMPARE(project.Outputs()->rowCount(), 1);
    QCOMPARE(project.Inputs()->rowCount(), 1);
    QCOMPARE(exchange.OutFiles().first().Vars, QList<qint32>{0});
    QCOMPARE(exchange.InFiles().first().Vars, QList<qint32>{0});

    key->WriteCurrent(1);
    QVERIFY(exchange.StartExchange());
    QVERIFY(room->Controlling());
    exchange.ExchangeTimerTimer();
    exchange.DisplayTimerTimer();

    checkDefaultFile(project.ProgramDir + QStringLiteral("000.dat"), 1.0);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bar->Current(), 1.0);
    const TRect r = bar->BarRect();
    QCOMPARE(bar->Image().pixel(r.Right - 1, (r.Top + r.Bottom) / 2), ColorToQColor(bar->BarColor()).rgb());

    exchange.StopExchange();
    project.setProjectFileName(QString());
}

// The simulation program writes two inputs: the first is the recorder's own
// value, the second feeds its extra line. Each second of chart time the
// exchange reads the file and the display tick moves the chart on; the
// recorder draws both values where they belong and records its own.
void TestEndToEnd::recorderDrawsAndRecordsTheInputFile()
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TMainForm main;
    TProject &project = main.Project();
    TExchange &exchange = project.Exchange();
    project.ProgramDir = dir.path() + QLatin1Char('/');
    main.NewProjectClick();
    TCRForm *room = project.CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->InsertIndicator(CreateInstrumentOfKind(11));
    auto *recorder = qobject_cast<TIndicatorGraph *>(room->Instrument(0));
    QVERIFY(recorder);
    project.AddInput();
    project.MakeLink(project.Inputs()->item(1), recorder);
    QCOMPARE(recorder->SeriesCount(), 1);
    // The new input goes into the file after the recorder's own, as the
    // exchange files dialog puts it there.
    QList<TFileDescription> changedInFiles = exchange.InFiles();
    changedInFiles.first().Vars.append(1);
    exchange.setInFiles(changedInFiles);

    TFakeClock clock;
    recorder->setClock(clock);
    recorder->setFonColor(clWhite);
    TLineRecord line;
    QVERIFY(recorder->GetLine(0, line));
    line.Color = quint32(clFuchsia);
    recorder->SetLine(0, line);
    recorder->setGraphMode(TIndicatorGraph::gmRecord);
    QVERIFY(exchange.StartExchange());

    const QString inputFile = project.ProgramDir + QStringLiteral("000.dat");
    const QList<QList<double>> written{{0.75, 0.1}, {0.75, 0.1}, {0.75, 0.1}, {0.25, 0.9}, {0.25, 0.9}};
    for (const QList<double> &values : written) {
        writeInputFile(inputFile, values);
        if (QTest::currentTestFailed())
            return;
        clock.Ms += 1000;
        exchange.ExchangeTimerTimer();
        exchange.DisplayTimerTimer();
    }
    QCOMPARE(recorder->Current(), 0.25);

    // The newest second at the right edge, the seconds before it to its left:
    // about 5 pixels a second on a 198-pixel plot of 40 s, each step a line
    // from the value before to the new one.
    const QImage image = recorder->Image();
    const TRect plot = recorder->PlotRect();
    const QRgb own = ColorToQColor(recorder->LineColor()).rgb();
    const QRgb extra = ColorToQColor(clFuchsia).rgb();
    const int newest = plot.Right - 2;
    const int before = plot.Right - 15;
    QCOMPARE(image.pixel(newest, recorder->ValueToPixel(0.25)), own);
    QCOMPARE(image.pixel(newest, recorder->ValueToPixel(0.9)), extra);
    QCOMPARE(image.pixel(before, recorder->ValueToPixel(0.75)), own);
    QCOMPARE(image.pixel(before, recorder->ValueToPixel(0.1)), extra);
    QCOMPARE(image.pixel(before, recorder->ValueToPixel(0.25)), ColorToQColor(clWhite).rgb());
    QCOMPARE(image.pixel(newest, recorder->ValueToPixel(0.75)), ColorToQColor(clWhite).rgb());
    // Nothing yet in the oldest part of the chart.
    QVERIFY(image.pixel(plot.Left + 10, recorder->ValueToPixel(0.75)) != own);
    QVERIFY(image.pixel(plot.Left + 10, recorder->ValueToPixel(0.1)) != extra);

    // The record: one 12-byte entry a display tick, the chart time in
    // milliseconds and the value the file held.
    const QByteArray log = recorder->RecordLog();
    QCOMPARE(log.size(), 12 * written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        QCOMPARE(qFromLittleEndian<qint32>(log.constData() + 12 * i), qint32(1000 * (i + 1)));
        QCOMPARE(qFromLittleEndian<double>(log.constData() + 12 * i + 4), written[i][0]);
    }

    exchange.StopExchange();
    project.setProjectFileName(QString());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
