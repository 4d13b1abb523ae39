#include "app/MainForm.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorBar.h"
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
    QCOMPARE(exchange.OutFiles.first().Vars, QList<qint32>{0});
    QCOMPARE(exchange.InFiles.first().Vars, QList<qint32>{0});

    key->WriteCurrent(1);
    exchange.StartExchange();
    QVERIFY(exchange.DisplayTimer->isActive());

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
    QCOMPARE(exchange.OutFiles.first().Vars, QList<qint32>{0});
    QCOMPARE(exchange.InFiles.first().Vars, QList<qint32>{0});

    key->WriteCurrent(1);
    QVERIFY(exchange.StartExchange());
    QVERIFY(room->Controlling);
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

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
