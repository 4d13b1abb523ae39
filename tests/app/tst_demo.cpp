#include "TestSupport.h"

#include "instruments/ControlKey.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"

#include <QFile>
#include <QToolButton>
#include <QProcess>
#include <QSet>
#include <QStandardItemModel>

// The demo project of the tree, as a newcomer's first run opens it.
class TestDemo : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyKindIsThereAndLinked();
    void pumpKeyFillsTheTankThroughTheSimulator();

private:
    bool openDemo();
    QString demoCopy() const { return m_dir->filePath(QStringLiteral("demo.cp")); }
};

void TestDemo::init()
{
    startStation();
    QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/examples/demo.cp"), demoCopy()));
}

void TestDemo::cleanup()
{
    stopStation();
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
    QCOMPARE(m_exchange->InFiles.size(), 1);
    QCOMPARE(m_exchange->OutFiles.size(), 1);
    QCOMPARE(m_exchange->InFiles[0].FilePath, m_dir->filePath(QStringLiteral("demo-in.dat")));
    QCOMPARE(m_exchange->OutFiles[0].FilePath, m_dir->filePath(QStringLiteral("demo-out.dat")));
    QStringList inputs;
    for (qint32 number : m_exchange->InFiles[0].Vars)
        inputs << Variables::Name(m_project->Inputs()->item(number));
    QCOMPARE(inputs, QStringList({"Уровень", "Температура", "Синус", "Шум", "Перелив"}));
    QStringList outputs;
    for (qint32 number : m_exchange->OutFiles[0].Vars)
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
    QTest::mouseClick(m_main->RunBtn, Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());

    TCRForm *tank = m_project->Room(1);
    QVERIFY(QTest::qWaitForWindowExposed(tank));
    TControlKey *pump = nullptr;
    TIndicatorLabel *level = nullptr;
    for (int i = 0; i < tank->InstrumentCount(); ++i) {
        if (auto *key = qobject_cast<TControlKey *>(tank->Instrument(i)))
            pump = key;
        if (auto *label = qobject_cast<TIndicatorLabel *>(tank->Instrument(i)))
            level = label;
    }
    QVERIFY(pump && level);
    // The valve stands open a little: with the pump off the tank drains.
    QTRY_VERIFY(level->Current() > 0 && level->Current() < 50);
    const double drained = level->Current();

    QWidget *client = tank->Client();
    const QPoint centre = pump->geometry().center();
    QWidget *target = client->childAt(centre) ? client->childAt(centre) : client;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(client, centre));
    QCOMPARE(pump->Current(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(level->Current() > drained + 2, 10000);

    QTest::mouseClick(m_main->StopBtn, Qt::LeftButton);
    simulator.kill();
    simulator.waitForFinished();
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
