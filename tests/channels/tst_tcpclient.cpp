/*
 * Drives one TTCPChannel against one TLoopbackServer, both built afresh for each test, and checks
 * three things: the bytes the server received, the channel's state and lists, and the dialogs
 * shown. Most tests first call connectToServer, then issue a command on the channel or send bytes
 * from the server, and wait with the QTRY macros, because the sockets make progress while the
 * event loop runs. Where a test must prove that nothing more comes, it waits a fixed few
 * milliseconds and then compares the whole result. The record tests need no connection: they pin
 * down the 264-byte layout and the rounding that the list tests later rely on.
 */
#include "LoopbackServer.h"
#include "StationTest.h"
#include "channels/TCPClient.h"
#include "channels/VariableRecord.h"
#include "project/Variables.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtEndian>

#include <memory>

// The client against a server on the loopback interface: the bytes each
// command puts on the wire, the variable list taken only while it is asked
// for, and servers that misbehave.
class TestTcpClient : public TStationTest
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every test function and every data row, so
    // received bytes, lists and state don't carry over from one row to the next.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the suffix,
    // which then runs once per row; the names must stay paired.
    void recordCount_data();
    void recordCount();
    void recordFields();
    void serverPort_data();
    void serverPort();

    void commandsGoOutAsTwentySixBytes_data();
    void commandsGoOutAsTwentySixBytes();
    void listInOneReadGivesTwoVariables();
    void listCutShortKeepsTheBytesThatCame_data();
    void listCutShortKeepsTheBytesThatCame();
    void listSplitOverReadsIsTakenWhole();
    void floodWhileWaitingCostsOnlyTheNewBytes();
    void dataOutsideStateTwoStaysInTheSocket();
    void subscriptionSendsTheChosenNumbers();
    void noSubscriptionWithoutAChoice();
    void outputDescriptionsNameTheSendList();
    void outputValues_data();
    void outputValues();
    void commandsWithoutAConnectionOnlyChangeTheState();
    void garbageAndEarlyCloseLeaveTheStationRunning();
    void refusedConnectionIsReported();

private:
    void connectToServer();

    // The channel is built on the fixture's project, so its life must lie between startProject and
    // stopStation.
    std::unique_ptr<TLoopbackServer> m_server;
    std::unique_ptr<TTCPChannel> m_channel;
};

void TestTcpClient::init()
{
    startProject();
    m_server = std::make_unique<TLoopbackServer>();
    QVERIFY(m_server->Listening());
    m_channel = std::make_unique<TTCPChannel>(*m_project);
}

void TestTcpClient::cleanup()
{
    // Reverse order of init: the channel refers to the project and may hold a connection to the
    // server, so it goes first.
    m_channel.reset();
    m_server.reset();
    stopStation();
}

void TestTcpClient::connectToServer()
{
    QVERIFY(m_channel->Connect(TTCPChannel::DefaultAddress()));
    // This state tells that an attempt was started, not that it succeeded:
    // refusedConnectionIsReported finds the same state with no server there.
    QCOMPARE(m_channel->Client.State, TTCPState::ConnectionOpened);
    QVERIFY(m_server->WaitForPeer());
    // The server can accept before the client's socket has learned of it, so both ends are
    // awaited; otherwise a command right after this could meet a socket that is still connecting.
    QTRY_COMPARE(m_channel->GXClientSocket->state(), QAbstractSocket::ConnectedState);
}

// The count is length / 264 rounded to the nearest whole number, with exact halves going to the
// even neighbour: 396 / 264 = 1.5 gives 2, and 660 / 264 = 2.5 gives 2 as well, while one byte
// more gives 3.
void TestTcpClient::recordCount_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("records");
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("under half a record") << 131 << 0;
    QTest::newRow("half a record rounds to even 0") << 132 << 0;
    QTest::newRow("over half a record") << 133 << 1;
    QTest::newRow("one") << 264 << 1;
    QTest::newRow("one and a half rounds to even 2") << 396 << 2;
    QTest::newRow("two") << 528 << 2;
    QTest::newRow("two and a half rounds to even 2") << 660 << 2;
    QTest::newRow("just over two and a half") << 661 << 3;
}

void TestTcpClient::recordCount()
{
    QFETCH(int, length);
    QFETCH(int, records);
    QCOMPARE(TcpMessages::RecordCount(length), qsizetype(records));
    // Records must split by the same rule as RecordCount, so a tail over half a record becomes a
    // record of its own and a shorter one is dropped.
    QCOMPARE(TcpMessages::Records(QByteArray(length, 'x')).size(), qsizetype(records));
}

void TestTcpClient::recordFields()
{
    // Length bytes that claim more than their fields hold read only the field.
    QByteArray wire(264, 'A');
    // Offsets in a record: 0 is the name's length, 1 to 200 the name, 201 the status length, 202
    // to 251 the status, 252 the kind, and 253 to 263 the rest.
    wire[0] = char(255);
    wire[201] = char(255);
    wire[252] = char(7);
    const TVariableRecord claimed = TVariableRecord::FromBytes(wire);
    QCOMPARE(claimed.Name().size(), 200);
    QCOMPARE(claimed.Status().size(), 50);
    QCOMPARE(claimed.Kind(), quint8(7));

    // Our own record: the name in the code page, cut to 200, kind 1, zeros elsewhere.
    const TVariableRecord output = TVariableRecord::ForOutput(QStringLiteral("Давление") + QString(300, QLatin1Char('x')));
    // The name has 8 + 300 = 308 characters; at one byte each in the code page, the cut leaves
    // exactly 200, which still fits the length byte.
    QCOMPARE(quint8(output.Bytes[0]), quint8(200));
    // These are the eight Cyrillic letters in Windows-1251, one byte per letter; UTF-8 would take
    // sixteen.
    QCOMPARE(QByteArray(output.Bytes.data() + 1, 8), QByteArray("\xc4\xe0\xe2\xeb\xe5\xed\xe8\xe5"));
    QCOMPARE(output.Name(), (QStringLiteral("Давление") + QString(300, QLatin1Char('x'))).left(200));
    QCOMPARE(output.Kind(), quint8(1));
    // 51 bytes cover the status length at 201 and the 50 status bytes after it, so the status
    // reads as empty.
    QCOMPARE(QByteArray(output.Bytes.data() + 201, 51), QByteArray(51, '\0'));
    QCOMPARE(QByteArray(output.Bytes.data() + 253, 11), QByteArray(11, '\0'));
}

// An unusable environment value falls back to 1024, but an unusable chosen value gives no port at
// all, not the environment's or the default. Zero and 65536 lie just outside the range 1 to 65535.
void TestTcpClient::serverPort_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<int>("port");  // -1: no port
    QTest::newRow("nothing set") << QString() << QByteArray() << 1024;
    QTest::newRow("environment") << QString() << QByteArray("3000") << 3000;
    QTest::newRow("environment no port") << QString() << QByteArray("http") << 1024;
    QTest::newRow("chosen before environment") << QStringLiteral("2000") << QByteArray("3000") << 2000;
    QTest::newRow("chosen zero") << QStringLiteral("0") << QByteArray() << -1;
    QTest::newRow("chosen too large") << QStringLiteral("65536") << QByteArray() << -1;
    QTest::newRow("chosen no number") << QStringLiteral("x") << QByteArray() << -1;
}

void TestTcpClient::serverPort()
{
    QFETCH(QString, chosen);
    QFETCH(QByteArray, environment);
    QFETCH(int, port);
    // The environment belongs to the whole process and outlives a row, so each row sets or removes
    // the variable before asking.
    if (environment.isEmpty())
        qunsetenv("TARVEL_SERVER_PORT");
    else
        qputenv("TARVEL_SERVER_PORT", environment);
    const std::optional<quint16> found = TTCPChannel::ServerPort(chosen);
    QCOMPARE(found.has_value(), port >= 0);
    if (found)
        QCOMPARE(int(*found), port);
}

void TestTcpClient::commandsGoOutAsTwentySixBytes_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<TTCPState>("state");
    QTest::newRow("ReadyToStart") << QByteArray("ReadyToStart") << TTCPState::Ready;
    QTest::newRow("NeedServerVariable") << QByteArray("NeedServerVariable") << TTCPState::WaitingForList;
}

// A command is one length byte and a 25-byte field padded with zeros. ReadyToStart has 12 letters,
// so it goes out as the byte 12, the letters and 13 zeros.
void TestTcpClient::commandsGoOutAsTwentySixBytes()
{
    QFETCH(QByteArray, word);
    QFETCH(TTCPState, state);
    connectToServer();
    if (word == "ReadyToStart")
        m_channel->ReadyToStart();
    else
        m_channel->NeedServerVariable();
    QCOMPARE(m_channel->Client.State, state);
    QVERIFY(m_server->WaitForBytes(26));
    // WaitForBytes is asked for 26 bytes; the pause gives any surplus time to arrive, so that the
    // comparison of the whole buffer would catch it.
    QTest::qWait(20);
    QCOMPARE(m_server->Received, char(word.size()) + word + QByteArray(25 - word.size(), '\0'));
}

void TestTcpClient::listInOneReadGivesTwoVariables()
{
    connectToServer();
    m_channel->NeedServerVariable();
    QVERIFY(m_server->WaitForBytes(26));
    QSignalSpy changed(m_channel.get(), &TTCPChannel::serverVariablesChanged);
    m_server->Send(ServerRecord("Pressure", "bar", 0) + ServerRecord("\xc2\xe5\xed\xf2\xe8\xeb\xfc", "open", 2));
    QTRY_COMPARE(m_channel->ServerVariables.size(), 2);
    // The signal comes once for the read, not once for each of the two records.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(m_channel->ServerVariables[0].Name(), QStringLiteral("Pressure"));
    QCOMPARE(m_channel->ServerVariables[0].Status(), QStringLiteral("bar"));
    QCOMPARE(m_channel->ServerVariables[0].Kind(), quint8(0));
    QCOMPARE(m_channel->ServerVariables[1].Name(), QStringLiteral("Вентиль"));
    QCOMPARE(m_channel->ServerVariables[1].Kind(), quint8(2));
    QCOMPARE(m_channel->GXClientSocket->bytesAvailable(), 0);
}

void TestTcpClient::listCutShortKeepsTheBytesThatCame_data()
{
    // The total decides the count: 264 + 140 = 404 bytes is 1.53 records and gives 2, whereas 264
    // + 100 = 364 is 1.38 and gives 1.
    QTest::addColumn<int>("tail");     // bytes of the second record that come
    QTest::addColumn<int>("records");
    QTest::newRow("most of a second record") << 200 << 2;
    QTest::newRow("its name's first bytes") << 140 << 2;
    QTest::newRow("under half of it") << 100 << 1;
}

void TestTcpClient::listCutShortKeepsTheBytesThatCame()
{
    QFETCH(int, tail);
    QFETCH(int, records);
    connectToServer();
    m_channel->NeedServerVariable();
    const QByteArray second = ServerRecord("Flow", "l/min", 1);
    m_server->Send(ServerRecord("Level", "m", 0) + second.first(tail));
    QTRY_COMPARE(m_channel->ServerVariables.size(), records);
    QTest::qWait(20);
    QCOMPARE(m_channel->ServerVariables.size(), records);
    QCOMPARE(m_channel->ServerVariables[0].Name(), QStringLiteral("Level"));
    if (records == 2) {
        const TVariableRecord &cut = m_channel->ServerVariables[1];
        QCOMPARE(QByteArray(cut.Bytes.data(), tail), second.first(tail));
        // What hasn't come is filled with zeros. Both longer tails end before offset 201, so the
        // name is whole while the status is empty and the kind is 0, although the server's record
        // says 1.
        QCOMPARE(QByteArray(cut.Bytes.data() + tail, 264 - tail), QByteArray(264 - tail, '\0'));
        QCOMPARE(cut.Name(), QStringLiteral("Flow"));
        QCOMPARE(cut.Status(), QString());
        QCOMPARE(cut.Kind(), quint8(0));
    }
}

// TCP cuts a long list where it likes; the pieces make the list together.
void TestTcpClient::listSplitOverReadsIsTakenWhole()
{
    connectToServer();
    m_channel->NeedServerVariable();
    const QByteArray list = ServerRecord("A", "", 0) + ServerRecord("B", "", 1) + ServerRecord("C", "", 2);
    // 400 bytes are one record and 136 bytes of B, over half, so B is listed already though it is
    // incomplete.
    m_server->Send(list.first(400));
    QTRY_COMPARE(m_channel->ServerVariables.size(), 2);
    // The remaining 392 bytes start with the missing 128 of B. Only if these complete B does C
    // start at the right place; parsing this piece on its own would shift every field.
    m_server->Send(list.sliced(400));
    QTRY_COMPARE(m_channel->ServerVariables.size(), 3);
    QCOMPARE(m_channel->ServerVariables[1].Name(), QStringLiteral("B"));
    QCOMPARE(m_channel->ServerVariables[2].Name(), QStringLiteral("C"));

    // Asking again starts a new list.
    m_channel->NeedServerVariable();
    m_server->Send(ServerRecord("D", "", 0));
    // The count must fall from 3 to 1; a list that was merely continued would hold 4.
    QTRY_COMPARE(m_channel->ServerVariables.size(), 1);
    QCOMPARE(m_channel->ServerVariables[0].Name(), QStringLiteral("D"));
}

// A server that sends the longest list and then floods on: each read makes
// only the records its own bytes bring, and once the list is full what
// comes is dropped unparsed. The work over the whole flood is the list's
// records and at most one record cut short per read event.
void TestTcpClient::floodWhileWaitingCostsOnlyTheNewBytes()
{
    connectToServer();
    m_channel->NeedServerVariable();
    QVERIFY(m_server->WaitForBytes(26));
    // Counts read events for the bound at the end, so it must be in place before the server sends.
    QSignalSpy reads(m_channel->GXClientSocket, &QIODevice::readyRead);
    QByteArray list;
    for (qsizetype i = 0; i < TTCPChannel::MaxServerVariables; ++i)
        list += ServerRecord("V" + QByteArray::number(i), "", 1);
    // Filler that would parse if it were tried: 4 MiB would make over 15,000 further records and
    // break the bound below.
    const QByteArray flood(4 * 1024 * 1024, '\x5A');
    // Pieces whose ends fall inside records, as TCP cuts them.
    for (qsizetype at = 0; at < list.size(); at += 100000)
        m_server->Send(list.mid(at, 100000));
    m_server->Send(flood);
    // Reaching the full list isn't enough, since the flood follows it. The server must have handed
    // over all its bytes and the client must have emptied its socket; the pause after this allows
    // for bytes still on their way between the two.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->Peer->bytesToWrite() == 0
                                 && m_channel->GXClientSocket->bytesAvailable() == 0
                                 && m_channel->ParsedRecords() >= TTCPChannel::MaxServerVariables,
                             20000);
    QTest::qWait(50);
    QCOMPARE(m_channel->ServerVariables.size(), TTCPChannel::MaxServerVariables);
    QCOMPARE(m_channel->ServerVariables.first().Name(), QStringLiteral("V0"));
    QCOMPARE(m_channel->ServerVariables.last().Name(),
             QStringLiteral("V%1").arg(TTCPChannel::MaxServerVariables - 1));
    // With a single read the bound below would say nothing about repeated work.
    QVERIFY(reads.size() > 1);
    // A record cut by the end of a read may be made again when its rest arrives, hence one extra
    // per read. The first piece of 100000 bytes, for example, ends 208 bytes into a record.
    // Parsing the whole list anew at each read would go far over this.
    QVERIFY2(m_channel->ParsedRecords() <= TTCPChannel::MaxServerVariables + reads.size(),
             qPrintable(QStringLiteral("%1 records made in %2 reads").arg(m_channel->ParsedRecords()).arg(reads.size())));
}

void TestTcpClient::dataOutsideStateTwoStaysInTheSocket()
{
    connectToServer();
    m_server->Send(ServerRecord("Early", "", 0));
    QTRY_COMPARE(m_channel->GXClientSocket->bytesAvailable(), 264);
    QVERIFY(m_channel->ServerVariables.isEmpty());

    m_channel->NeedServerVariable();
    // Nothing new is sent here, and readyRead isn't emitted again for bytes already buffered, so
    // asking for the list must itself lead to the waiting record being read.
    QTRY_COMPARE(m_channel->ServerVariables.size(), 1);
    m_channel->Subscribe({0});
    QCOMPARE(m_channel->Client.State, TTCPState::Ready);
    m_server->Send(QByteArray(528, '\x01'));
    // Subscribe has ended the wait for the list, so these two records' worth of bytes stay unread
    // and the list keeps its one entry.
    QTRY_COMPARE(m_channel->GXClientSocket->bytesAvailable(), 528);
    QCOMPARE(m_channel->ServerVariables.size(), 1);
    QCOMPARE(m_channel->ServerVariables[0].Name(), QStringLiteral("Early"));
}

void TestTcpClient::subscriptionSendsTheChosenNumbers()
{
    connectToServer();
    m_channel->NeedServerVariable();
    m_server->Send(ServerRecord("V0", "", 0) + ServerRecord("V1", "", 0) + ServerRecord("V2", "", 0)
                   + ServerRecord("V3", "", 0));
    QTRY_COMPARE(m_channel->ServerVariables.size(), 4);
    // Takes the list request out of the server's buffer, since the subscription is compared with
    // all that was received.
    m_server->Take();

    m_channel->Subscribe({3, 1});
    QVERIFY(m_server->WaitForBytes(8));
    QTest::qWait(20);
    // Each number goes out as four little-endian bytes, in the order chosen and not sorted: 3,
    // then 1.
    QCOMPARE(m_server->Received, QByteArray::fromHex("0300000001000000"));
    // One entry per subscribed variable, in the same order; -1 means that no input takes its value
    // yet.
    QCOMPARE(m_channel->Client.ReceiveMap, QList<qint32>({-1, -1}));
    QCOMPARE(m_channel->Client.State, TTCPState::Ready);
    QCOMPARE(m_channel->ReceivedVariables.size(), 2);
    QCOMPARE(m_channel->ReceivedVariables[0].Name(), QStringLiteral("V3"));
    QCOMPARE(m_channel->ReceivedVariables[1].Name(), QStringLiteral("V1"));

    m_channel->AssignReceived(1, 5);
    QCOMPARE(m_channel->Client.ReceiveMap, QList<qint32>({-1, 5}));
    // The argument is the input number, not the position: the entry holding 5 returns to -1 and
    // the map keeps its length.
    m_channel->UnassignInput(5);
    QCOMPARE(m_channel->Client.ReceiveMap, QList<qint32>({-1, -1}));
}

void TestTcpClient::noSubscriptionWithoutAChoice()
{
    connectToServer();
    // Set by hand to a state other than the one Subscribe leads to, so a wrong change would show.
    m_channel->Client.State = TTCPState::OutputsDescribed;
    m_channel->Subscribe({});
    QTest::qWait(50);
    QVERIFY(m_server->Received.isEmpty());
    QCOMPARE(m_channel->Client.State, TTCPState::OutputsDescribed);
    QVERIFY(m_channel->Client.ReceiveMap.isEmpty());
}

void TestTcpClient::outputDescriptionsNameTheSendList()
{
    m_project->AddOutPut(QStringLiteral("Клапан"));
    m_project->AddOutPut(QStringLiteral("Pump"));
    m_project->AddOutPut(QString(250, QLatin1Char('n')));
    connectToServer();
    // Output numbers in sending order. Output 1 is left out, so two records of 264 bytes are due,
    // with output 2 first.
    m_channel->Client.SendList = {2, 0};
    m_channel->SendOutputDescriptions();
    QCOMPARE(m_channel->Client.State, TTCPState::OutputsDescribed);
    QVERIFY(m_server->WaitForBytes(528));
    QTest::qWait(20);
    const QByteArray bytes = m_server->Received;
    QCOMPARE(bytes.size(), 528);
    const TVariableRecord first = TVariableRecord::FromBytes(bytes);
    const TVariableRecord second = TVariableRecord::FromBytes(bytes.sliced(264));
    // The 250-letter name must give the same record as one of 200 letters, byte for byte.
    QCOMPARE(first, TVariableRecord::ForOutput(QString(200, QLatin1Char('n'))));
    QCOMPARE(second, TVariableRecord::ForOutput(QStringLiteral("Клапан")));
    QCOMPARE(second.Kind(), quint8(1));
}

void TestTcpClient::outputValues_data()
{
    QTest::addColumn<QList<qint32>>("sendList");
    // The values expected on the wire, in order. A missing slot or output still takes its eight
    // bytes, so later values keep their places; a negative entry takes none.
    QTest::addColumn<QList<double>>("values");
    // Outputs 0 and 2 have slots holding 1.5 and -2; output 1 has none.
    QTest::newRow("2, 0 in that order") << QList<qint32>{2, 0} << QList<double>{-2.0, 1.5};
    QTest::newRow("an output without a slot sends 0") << QList<qint32>{1, 0} << QList<double>{0.0, 1.5};
    QTest::newRow("a number past the outputs sends 0") << QList<qint32>{7} << QList<double>{0.0};
    QTest::newRow("negative entries are passed over") << QList<qint32>{-1, 2} << QList<double>{-2.0};
    QTest::newRow("nothing published, nothing sent") << QList<qint32>{} << QList<double>{};
}

void TestTcpClient::outputValues()
{
    QFETCH(QList<qint32>, sendList);
    QFETCH(QList<double>, values);
    double first = 1.5;
    double third = -2.0;
    m_project->AddOutPut();
    m_project->AddOutPut();
    m_project->AddOutPut();
    // The slots are given the addresses of this function's local variables, which is why they are
    // cleared at the end, before those variables go away.
    m_project->OutValues.setSlot(0, &first);
    m_project->OutValues.setSlot(2, &third);
    connectToServer();
    m_channel->Client.SendList = sendList;
    m_channel->UpdateTCPClient();
    QByteArray expected;
    for (const double value : values) {
        char bytes[8];
        // Each value is an eight-byte little-endian double whatever the host's byte order: 1.5
        // becomes 00 00 00 00 00 00 F8 3F.
        qToLittleEndian(value, bytes);
        expected.append(bytes, 8);
    }
    // A fixed wait instead of WaitForBytes, because one row expects no bytes and the others must
    // show no extra ones.
    QTest::qWait(50);
    QCOMPARE(m_server->Received, expected);
    m_project->OutValues.clear();
}

void TestTcpClient::commandsWithoutAConnectionOnlyChangeTheState()
{
    // Any Qt warning now fails the test, such as the one QIODevice gives when a closed device is
    // written to; the commands must therefore notice the missing connection before writing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_channel->NeedServerVariable();
    QCOMPARE(m_channel->Client.State, TTCPState::WaitingForList);
    m_channel->SendOutputDescriptions();
    QCOMPARE(m_channel->Client.State, TTCPState::OutputsDescribed);
    m_channel->ReadyToStart();
    QCOMPARE(m_channel->Client.State, TTCPState::Ready);
    m_channel->Client.SendList = {0};
    m_channel->UpdateTCPClient();
    QVERIFY(!m_server->Peer);
}

void TestTcpClient::garbageAndEarlyCloseLeaveTheStationRunning()
{
    connectToServer();
    m_channel->NeedServerVariable();
    QByteArray garbage;
    // The multiplier is odd, so every run of 256 bytes holds each byte value once, the same on
    // every run of the test. The third record starts at byte 528 with 240, a name length beyond
    // the field's 200.
    for (int i = 0; i < 3000; ++i)
        garbage.append(char((i * 7919) & 0xff));
    m_server->Send(garbage);
    // disconnectFromHost sends what is still queued before closing, so all 3000 bytes reach the
    // client: 3000 / 264 = 11.36, which gives 11 records.
    m_server->Peer->disconnectFromHost();
    QTRY_COMPARE(m_channel->GXClientSocket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_channel->ServerVariables.size(), TcpMessages::RecordCount(3000));
    for (const TVariableRecord &record : m_channel->ServerVariables)
        QVERIFY(record.Name().size() <= 200 && record.Status().size() <= 50);
    // A server that is gone takes what is sent and says nothing.
    m_channel->Client.SendList = {0};
    m_channel->UpdateTCPClient();
    m_channel->ReadyToStart();
    // Neither the server's closing nor the sending afterwards may raise a dialog.
    QVERIFY(m_dialogs->History.isEmpty());

    // One that closes as soon as it accepts.
    QVERIFY(m_channel->Connect(TTCPChannel::DefaultAddress()));
    QTRY_VERIFY(m_server->Peer && m_server->Peer->state() == QAbstractSocket::ConnectedState);
    // abort drops the connection at once, and the next command follows without a wait, so the
    // client may not yet know that its peer is gone.
    m_server->Peer->abort();
    m_channel->NeedServerVariable();
    QTest::qWait(50);
    m_channel->SendOutputDescriptions();
    QCOMPARE(m_channel->Client.State, TTCPState::OutputsDescribed);
}

void TestTcpClient::refusedConnectionIsReported()
{
    // The port is read while the server still exists; once the server is destroyed, nothing of the
    // test listens there and the connection is refused.
    const quint16 closed = m_server->Port();
    m_server.reset();
    m_channel->setPort(closed);
    // Connect returns true because the attempt has begun; the refusal arrives later through the
    // event loop and must give exactly one error dialog.
    QVERIFY(m_channel->Connect(TTCPChannel::DefaultAddress()));
    QTRY_COMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_channel->Client.State, TTCPState::ConnectionOpened);
}

QTEST_MAIN(TestTcpClient)
#include "tst_tcpclient.moc"
