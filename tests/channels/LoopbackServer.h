#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// A data server on the loopback interface that a test plays: it takes one
// client, keeps every byte it receives and sends what the test gives it.
// Its port goes to the station through the port setting.
class TLoopbackServer
{
public:
    TLoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            Peer = m_server.nextPendingConnection();
            QObject::connect(Peer, &QTcpSocket::readyRead, [this] { Received += Peer->readAll(); });
        });
        qputenv("TARVEL_SERVER_PORT", QByteArray::number(Port()));
    }
    ~TLoopbackServer() { qunsetenv("TARVEL_SERVER_PORT"); }

    quint16 Port() const { return m_server.serverPort(); }
    bool Listening() const { return m_server.isListening(); }

    bool WaitForPeer() { return QTest::qWaitFor([this] { return !Peer.isNull(); }); }
    // Until at least `count` bytes have come in all.
    bool WaitForBytes(qsizetype count)
    {
        return QTest::qWaitFor([this, count] { return Received.size() >= count; });
    }
    // Takes what came so far, so that the next message is seen alone.
    QByteArray Take()
    {
        const QByteArray bytes = Received;
        Received.clear();
        return bytes;
    }
    void Send(const QByteArray &bytes)
    {
        Peer->write(bytes);
        Peer->flush();
    }

    QPointer<QTcpSocket> Peer;
    QByteArray Received;

private:
    QTcpServer m_server;
};

// A server variable as a server writes it.
inline QByteArray ServerRecord(const QByteArray &name, const QByteArray &status, quint8 kind)
{
    QByteArray record(264, '\0');
    record[0] = char(name.size());
    record.replace(1, name.size(), name);
    record[201] = char(status.size());
    record.replace(202, status.size(), status);
    record[252] = char(kind);
    return record;
}
