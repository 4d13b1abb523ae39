#include "instruments/IndicatorLabel.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct TRun
{
    int ExitCode = -1;
    QString Errors;
};

TRun runStation(const QStringList &arguments)
{
    QProcess station;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // --snapshot must manage without a display of any kind.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    station.setProcessEnvironment(environment);
    station.start(QStringLiteral(TARVEL_BINARY), arguments);
    if (!station.waitForFinished(60000)) {
        station.kill();
        return {};
    }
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

private:
    QString makeProject();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommandLine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestCommandLine::makeProject()
{
    TScopedScriptedDialogs dialogs;
    TProject project;
    project.ProgramDir = m_dir->path() + QLatin1Char('/');
    project.Exchange().CreateDefaultOutInFiles();
    for (const QString &name : {QStringLiteral("Панель 1"), QStringLiteral("Панель 2")}) {
        TCRForm *room = project.CreateNewControlRoom(name);
        auto label = std::make_unique<TIndicatorLabel>();
        label->setLeft(20);
        label->setTop(30);
        label->WriteCurrent(42);
        room->InsertIndicator(std::move(label));
    }
    const QString path = m_dir->filePath(QStringLiteral("station.cp"));
    const bool saved = project.SaveProjectTo(path);
    project.setProjectFileName(QString());
    return saved ? path : QString();
}

void TestCommandLine::snapshotWritesEveryRoom()
{
    const QString project = makeProject();
    QVERIFY(!project.isEmpty());
    const QString shots = m_dir->filePath(QStringLiteral("shots"));
    const TRun run = runStation({QStringLiteral("--snapshot"), shots, project});
    QCOMPARE(run.ExitCode, 0);
    for (int room : {1, 2}) {
        const QImage image(shots + QStringLiteral("/room-%1.png").arg(room));
        QVERIFY2(!image.isNull(), qPrintable(run.Errors));
        // In control mode the live label stands at its place: its raised bevel.
        QCOMPARE(image.pixel(20, 30), ColorToQColor(clBtnHighlight).rgb());
    }
    QVERIFY(!QFile::exists(shots + QStringLiteral("/room-3.png")));
}

void TestCommandLine::snapshotOfADamagedProjectFails()
{
    const QString project = makeProject();
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(file.size() - 30));
    file.close();
    const TRun run = runStation({QStringLiteral("--snapshot"), m_dir->filePath(QStringLiteral("shots")), project});
    QVERIFY(run.ExitCode > 0);
    QVERIFY2(run.Errors.contains(
                 QStringLiteral("Невозможно открыть полностью файл проекта! Возможны, но не обязательны, ошибки!\n")
                 + project),
             qPrintable(run.Errors));
}

void TestCommandLine::snapshotNeedsAProject()
{
    const TRun run = runStation({QStringLiteral("--snapshot"), m_dir->filePath(QStringLiteral("shots"))});
    QVERIFY(run.ExitCode > 0);
    QVERIFY(run.Errors.contains(QStringLiteral("--snapshot")));
}

void TestCommandLine::versionAndHelpNeedNoDisplay()
{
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
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
