#pragma once

#include "VariableRecord.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QIODevice;
class QTcpSocket;
class TProject;

// Where the client stands with its server; the numbers are those the
// settings dialog and the help speak of.
enum class TTCPState : quint8 {
    NoConnection = 0,
    ConnectionOpened = 1,
    WaitingForList = 2,
    OutputsDescribed = 3,
    // The subscription sent, or the client ready.
    Ready = 4,
};

// What the client knows of its server for the whole run; none of it goes
// into the project file.
struct TTCPClient
{
    // The server's address as the user typed it.
    QString Address;
    TTCPState State = TTCPState::NoConnection;
    // Per subscribed server variable, in subscription order: the input it
    // is assigned to, or -1.
    QList<qint32> ReceiveMap;
    // The outputs published to the server, in the order chosen.
    QList<qint32> SendList;
};

// The station's client of a data server: one connection, events on the
// user-interface thread. It fetches the server's variable list, subscribes
// to some of them, describes the outputs it publishes and sends their
// values on request. It works on the project's outputs; the settings dialog
// and the main window's commands drive it.
class TTCPChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 1024;
    // The address the connect box offers.
    static QString DefaultAddress() { return QStringLiteral("127.0.0.1"); }
    // A variable list longer than this is cut there: whatever a server
    // sends, the list stays of a size one can show.
    static constexpr qsizetype MaxServerVariables = 10000;

    explicit TTCPChannel(TProject &project, QObject *parent = nullptr);
    ~TTCPChannel() override;
    Q_DISABLE_COPY(TTCPChannel)

    // The server's port: `chosen` (the command line's) when given, else
    // $TARVEL_SERVER_PORT, else 1024. Nothing when `chosen` is no port;
    // an environment value that is no port is passed over.
    static std::optional<quint16> ServerPort(const QString &chosen = QString());
    // The port the next connection goes to; until set, ServerPort() at
    // the moment of connecting.
    void setPort(quint16 port) { m_port = port; }
    quint16 Port() const;

    TTCPClient Client;
    // The records of the server's last variable list, and copies of those
    // chosen to be received, in subscription order.
    QList<TVariableRecord> ServerVariables;
    QList<TVariableRecord> ReceivedVariables;
    QTcpSocket *GXClientSocket = nullptr;

    // Closes a connection that is open and opens one to `address` in the
    // background: State 1. False when that fails at once (State 0).
    bool Connect(const QString &address);
    // Closes the connection; State stays.
    void Disconnect();
    // Asks for the variable list: State 2, and the bytes that come from
    // now on are the list.
    void NeedServerVariable();
    // The server variables at these positions of ServerVariables become the
    // received ones, assigned to no input yet; when there are any, the
    // subscription goes out: State 4.
    void Subscribe(const QList<qint32> &selection);
    // Received variable `received` (from 0) feeds input `input`.
    void AssignReceived(int received, int input);
    // No received variable feeds input `input` any longer.
    void UnassignInput(int input);
    // Describes the outputs of SendList by their names: State 3.
    void SendOutputDescriptions();
    // The client is ready: State 4.
    void ReadyToStart();
    // The values of the outputs of SendList, in one piece.
    void UpdateTCPClient();

    // The read event's work in State 2: takes every byte `from` has and
    // makes ServerVariables of all that came since the list was asked for.
    void TakeServerVariables(QIODevice &from);
    // How many records the gathering has made since the channel was made:
    // each read makes the records its bytes complete, and once more the
    // one they leave cut short.
    qint64 ParsedRecords() const { return m_parsedRecords; }

signals:
    void serverVariablesChanged();
    // A connection being made in the background failed before it was
    // open, as an immediate failure would have (State 0).
    void connectFailed();

private:
    void GXClientSocketRead();
    void GXClientSocketError(QAbstractSocket::SocketError error);
    // Whatever the socket allows: while nothing is open the bytes go nowhere.
    void send(const QByteArray &message);

    TProject &m_project;
    quint16 m_port = 0;
    // How many bytes of the variable list came since it was asked for, and
    // the last of them that make no whole record yet.
    qsizetype m_listSize = 0;
    QByteArray m_cutShort;
    qint64 m_parsedRecords = 0;
};
