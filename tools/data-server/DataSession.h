#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

// The data server's side of the station's TCP/IP protocol, shared by the
// example data server and the demo plant. The protocol frames nothing: a
// message is known by its size and by what came before it. Commands (26
// bytes) are recognised by their word. Once the client is ready and has
// described its outputs, every 8 bytes per output are a set of values.
// Anything else before that is a burst of the user's doing (a subscription
// or output descriptions), taken whole once the client has been quiet for
// a moment.

// One variable the server offers.
struct TServerVariable
{
    QString Name;
    quint8 Kind = 0;
    QString Status;
};

namespace DataProtocol {

constexpr qsizetype RecordSize = 264;
constexpr int NameLimit = 200;
constexpr int StatusOffset = 201;
constexpr int StatusLimit = 50;
constexpr int KindOffset = 252;
constexpr qsizetype CommandSize = 26;
constexpr qsizetype ValueSize = 8;
// How long the client stays quiet before a burst counts as one message.
constexpr int QuietMs = 100;
// More than any message of a client holds (the descriptions of 10,000
// outputs are 2.6 MB): a burst that grows past it is dropped unread, with
// all that follows until the client pauses.
constexpr qsizetype BurstLimit = 16 * 1024 * 1024;

// The 264-byte record of a server variable: name and status in
// Windows-1251, cut to their fields.
QByteArray Record(const TServerVariable &variable);
// The name of a record; a length byte larger than the field reads the field.
QString RecordName(QByteArrayView record);
// An output description as the client writes it: a name that fits, kind 1,
// no status.
bool IsDescription(QByteArrayView record);

} // namespace DataProtocol

// One client's connection: it answers the request for the variable list
// and reports every other message it makes out. It lives as a child of its
// socket.
class TDataSession : public QObject
{
    Q_OBJECT

public:
    // The variables offered, asked for each time the client wants the list.
    using VariableList = std::function<QList<TServerVariable>()>;

    TDataSession(QTcpSocket *socket, int number, VariableList variables);
    Q_DISABLE_COPY(TDataSession)

    // The client's number, counted from 1 in the order they came.
    int Number() const { return m_number; }
    QTcpSocket *Socket() const { return m_socket; }
    // The names of the outputs the client described last, in its order.
    const QStringList &Outputs() const { return m_outputs; }

signals:
    void variableListSent(qsizetype count);
    void ready();
    void subscribed(const QList<qint32> &numbers);
    void outputsDescribed(const QStringList &names);
    // One value per output of Outputs(), in the same order.
    void valuesReceived(const QList<double> &values);
    void notUnderstood(qsizetype bytes);
    // The client closed the connection; the session goes with its socket.
    void gone();

private:
    // The command at the head of the pending bytes: its word, nothing when
    // the head is no command, an empty word when it may be one still coming.
    std::optional<QByteArray> HeadCommand() const;
    void Process(bool burstOver);
    void Command(const QByteArray &word);
    void Burst(const QByteArray &bytes);

    QTcpSocket *m_socket;
    int m_number;
    VariableList m_variables;
    QByteArray m_pending;
    // Bytes of a burst too long to be a message, dropped so far.
    qsizetype m_discarded = 0;
    QTimer m_quiet;
    QStringList m_outputs;
    bool m_ready = false;
};

// Listens for clients and gives each a session.
class TDataServer : public QObject
{
    Q_OBJECT

public:
    explicit TDataServer(TDataSession::VariableList variables, QObject *parent = nullptr);

    // False, with the reason in `error`, when the address cannot be taken.
    bool Listen(const QHostAddress &address, quint16 port, QString &error);
    QHostAddress Address() const { return m_server.serverAddress(); }
    quint16 Port() const { return m_server.serverPort(); }

signals:
    // A client connected; connect to the session's signals here.
    void sessionStarted(TDataSession *session);

private:
    QTcpServer m_server;
    TDataSession::VariableList m_variables;
    int m_clients = 0;
};
