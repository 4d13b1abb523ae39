/*
 * Runs the example data server as a process of its own and drives the station's TTCPChannel
 * against it over a real connection. What the server prints is gathered in one string, and a test
 * goes on when the expected text turns up there, so the output is both the signal to proceed and
 * the thing checked. The process object is made before a test but started by the test itself,
 * since the arguments differ.
 */
#include "StationTest.h"
#include "channels/TCPClient.h"

#include <QProcess>
#include <QRegularExpression>

#include <memory>


// The example data server and the station's client, each speaking the
// protocol as it understands it: what the server prints is what the client
// meant to say.
class TestDataServer : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serverAndClientUnderstandEachOther();
    void badVariableIsRefused();

private:
    // Waits for a line of the server's output that contains `text`.
    bool WaitForLine(const QString &text);

    std::unique_ptr<QProcess> m_server;
    QString m_output;
};

void TestDataServer::init()
{
    startProject();
    m_output.clear();
    m_server = std::make_unique<QProcess>();
}

void TestDataServer::cleanup()
{
    // The understanding test leaves its server running, whereas the refused variable makes the
    // server exit by itself.
    if (m_server->state() != QProcess::NotRunning) {
        m_server->kill();
        m_server->waitForFinished();
    }
    m_server.reset();
    stopStation();
}

bool TestDataServer::WaitForLine(const QString &text)
{
    return QTest::qWaitFor([&] {
        // Appended, not replaced: several lines may arrive in one read, and a later wait must
        // still find them.
        m_output += QString::fromLocal8Bit(m_server->readAllStandardOutput());
        return m_output.contains(text);
    }, 5000);
}

void TestDataServer::serverAndClientUnderstandEachOther()
{
    // Port 0 lets the system choose a free port; the number is then read from the output.
    m_server->start(QStringLiteral(TARVEL_DATA_SERVER),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--var"),
                     QStringLiteral("Давление:0:bar"), QStringLiteral("--var"), QStringLiteral("Flow:2")});
    QVERIFY(WaitForLine(QStringLiteral("listening on")));
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral(":(\\d+)")).match(m_output);
    QVERIFY(port.hasMatch());

    m_project->AddOutPut(QStringLiteral("Valve"));
    m_project->AddOutPut(QStringLiteral("Pump"));
    double valve = 0.5;
    double pump = -3;
    // The slots hold addresses of locals, so the later change of pump reaches the channel without
    // another setSlot.
    m_project->OutValues.setSlot(0, &valve);
    m_project->OutValues.setSlot(1, &pump);
    TTCPChannel channel(*m_project);
    channel.setPort(port.captured(1).toUShort());
    QVERIFY(channel.Connect(TTCPChannel::DefaultAddress()));
    QVERIFY(WaitForLine(QStringLiteral("client 1: connected")));

    channel.NeedServerVariable();
    QTRY_COMPARE(channel.ServerVariables.size(), 2);
    QCOMPARE(channel.ServerVariables[0].Name(), QStringLiteral("Давление"));
    QCOMPARE(channel.ServerVariables[0].Status(), QStringLiteral("bar"));
    QCOMPARE(channel.ServerVariables[1].Kind(), quint8(2));

    channel.Subscribe({1, 0});
    QVERIFY(WaitForLine(QStringLiteral("subscription: 1 (Flow), 0 (Давление)")));
    channel.Client.SendList = {1, 0};
    channel.SendOutputDescriptions();
    QVERIFY(WaitForLine(QStringLiteral("outputs: Pump, Valve")));
    channel.ReadyToStart();
    QVERIFY(WaitForLine(QStringLiteral("ready")));
    channel.UpdateTCPClient();
    QVERIFY(WaitForLine(QStringLiteral("values: Pump=-3, Valve=0.5")));
    pump = 1e-7;
    channel.UpdateTCPClient();
    QVERIFY(WaitForLine(QStringLiteral("values: Pump=1e-07, Valve=0.5")));
    channel.Disconnect();
    QVERIFY(WaitForLine(QStringLiteral("client 1: gone")));
    // Drops those addresses before the locals go out of scope.
    m_project->OutValues.clear();
}

void TestDataServer::badVariableIsRefused()
{
    m_server->start(QStringLiteral(TARVEL_DATA_SERVER), {QStringLiteral("--var"), QStringLiteral("X:300")});
    QVERIFY(m_server->waitForFinished());
    // A kind is a quint8, so 300 cannot fit.
    QCOMPARE(m_server->exitCode(), 2);
}

QTEST_MAIN(TestDataServer)
#include "tst_dataserver.moc"
