#include "app/MainForm.h"
#include "instruments/ControlKey.h"
#include "instruments/IndicatorBar.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Dialogs.h"

#include <QFile>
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
};

void TestEndToEnd::keyDrivesBarThroughTheDefaultFile()
{
    TScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    TMainForm main;
    main.ProgramDir = dir.path() + QLatin1Char('/');
    main.NewProjectClick();
    TCRForm *room = main.CreateNewControlRoom(QStringLiteral("Панель 1"));
    room->InsertIndicator(CreateInstrumentOfKind(3));
    room->InsertIndicator(CreateInstrumentOfKind(2));
    auto *key = qobject_cast<TControlKey *>(room->Instrument(0));
    auto *bar = qobject_cast<TIndicatorBar *>(room->Instrument(1));
    QVERIFY(key && bar);
    QCOMPARE(main.OutFiles.first().Vars, QList<qint32>{0});
    QCOMPARE(main.InFiles.first().Vars, QList<qint32>{0});

    key->WriteCurrent(1);
    main.StartExchange();
    QVERIFY(main.DisplayTimer->isActive());

    QFile file(main.ProgramDir + QStringLiteral("000.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size(), 12);
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), 1);
    double written = 0;
    std::memcpy(&written, bytes.constData() + 4, sizeof written);
    QCOMPARE(written, 1.0);

    main.ExchangeTimerTimer();
    main.DisplayTimerTimer();
    QCOMPARE(bar->Current(), 1.0);
    // The bar is filled to its end in its colour.
    const TRect r = bar->BarRect();
    QCOMPARE(bar->Image().pixel(r.Right - 1, (r.Top + r.Bottom) / 2), ColorToQColor(bar->BarColor()).rgb());

    // A click while running goes out at the next tick and comes back to the bar.
    key->WriteCurrent(0);
    main.ExchangeTimerTimer();
    main.ExchangeTimerTimer();
    main.DisplayTimerTimer();
    QCOMPARE(bar->Current(), 0.0);
    QCOMPARE(bar->Image().pixel(r.Left + 1, (r.Top + r.Bottom) / 2), ColorToQColor(bar->Color()).rgb());

    main.StopExchange();
    main.setProjectFileName(QString());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
