#include "TCPClient.h"

#include "project/Project.h"
#include "project/Variables.h"
#include "toolkit/Dialogs.h"

#include <QIODevice>
#include <QStandardItemModel>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Bytes that come outside State 2 wait for us; past this much they wait in
// the system's buffer, and the server waits with them.
constexpr qint64 ReadBufferSize = 64 * 1024;

constexpr qsizetype MaxListBytes = TTCPChannel::MaxServerVariables * TVariableRecord::Size;

std::optional<quint16> PortOf(const QString &text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

TTCPChannel::TTCPChannel(TProject &project, QObject *parent)
    : QObject(parent)
    , GXClientSocket(new QTcpSocket(this))
    , m_project(project)
{
    GXClientSocket->setReadBufferSize(ReadBufferSize);
    connect(GXClientSocket, &QTcpSocket::readyRead, this, &TTCPChannel::GXClientSocketRead);
    connect(GXClientSocket, &QTcpSocket::errorOccurred, this, &TTCPChannel::GXClientSocketError);
}

TTCPChannel::~TTCPChannel()
{
    // No error of a connection that ends with us reaches a message box.
    GXClientSocket->disconnect(this);
    GXClientSocket->abort();
}

std::optional<quint16> TTCPChannel::ServerPort(const QString &chosen)
{
    if (!chosen.isEmpty())
        return PortOf(chosen);
    return PortOf(qEnvironmentVariable("TARVEL_SERVER_PORT")).value_or(DefaultPort);
}

quint16 TTCPChannel::Port() const
{
    return m_port ? m_port : *ServerPort();
}

bool TTCPChannel::Connect(const QString &address)
{
    if (GXClientSocket->state() != QAbstractSocket::UnconnectedState)
        GXClientSocket->abort();
    Client.Address = address;
    Client.State = TTCPState::ConnectionOpened;
    GXClientSocket->connectToHost(address, Port());
    if (GXClientSocket->state() == QAbstractSocket::UnconnectedState) {
        GXClientSocket->abort();
        Client.State = TTCPState::NoConnection;
        return false;
    }
    return true;
}

void TTCPChannel::Disconnect()
{
    GXClientSocket->close();
}

void TTCPChannel::NeedServerVariable()
{
    send(TcpMessages::Command(TcpMessages::NeedServerVariable));
    Client.State = TTCPState::WaitingForList;
    m_listSize = 0;
    m_cutShort.clear();
    // What waits already is the start of the list; no read event may come
    // for it when the buffer is full.
    if (GXClientSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &TTCPChannel::GXClientSocketRead, Qt::QueuedConnection);
}

void TTCPChannel::Subscribe(const QList<qint32> &selection)
{
    ReceivedVariables.clear();
    for (const qint32 position : selection)
        if (position >= 0 && position < ServerVariables.size())
            ReceivedVariables.append(ServerVariables[position]);
    Client.ReceiveMap = QList<qint32>(ReceivedVariables.size(), -1);
    if (selection.isEmpty())
        return;
    send(TcpMessages::Subscription(selection));
    Client.State = TTCPState::Ready;
}

void TTCPChannel::AssignReceived(int received, int input)
{
    if (received >= 0 && received < Client.ReceiveMap.size())
        Client.ReceiveMap[received] = input;
}

void TTCPChannel::UnassignInput(int input)
{
    std::replace(Client.ReceiveMap.begin(), Client.ReceiveMap.end(), qint32(input), qint32(-1));
}

void TTCPChannel::SendOutputDescriptions()
{
    const QStandardItemModel *outputs = m_project.Outputs();
    QStringList names;
    names.reserve(Client.SendList.size());
    for (const qint32 number : Client.SendList) {
        const QStandardItem *entry = number >= 0 ? outputs->item(number) : nullptr;
        names.append(entry ? Variables::Name(entry) : QString());
    }
    send(TcpMessages::OutputDescriptions(names));
    Client.State = TTCPState::OutputsDescribed;
}

void TTCPChannel::ReadyToStart()
{
    send(TcpMessages::Command(TcpMessages::ReadyToStart));
    Client.State = TTCPState::Ready;
}

void TTCPChannel::UpdateTCPClient()
{
    const QByteArray values = TcpMessages::OutputValues(Client.SendList, m_project.OutValues.Slots());
    if (!values.isEmpty())
        send(values);
}

void TTCPChannel::TakeServerVariables(QIODevice &from)
{
    // Beyond the longest list the bytes are taken and dropped unread, so
    // that a server that floods holds up neither itself nor us.
    const QByteArray piece = from.read(MaxListBytes - m_listSize);
    from.skip(from.bytesAvailable());
    if (piece.isEmpty())
        return;
    // The records the earlier bytes completed stay as they are; only the
    // one they left cut short is made again, with the bytes that follow it.
    const qsizetype complete = m_listSize / TVariableRecord::Size;
    m_listSize += piece.size();
    const QByteArray fresh = m_cutShort + piece;
    if (ServerVariables.size() > complete)
        ServerVariables.resize(complete);
    const qsizetype count = TcpMessages::RecordCount(m_listSize);
    for (qsizetype i = complete; i < count; ++i)
        ServerVariables.append(TVariableRecord::FromBytes(fresh.sliced((i - complete) * TVariableRecord::Size)));
    m_parsedRecords += count - complete;
    m_cutShort = fresh.sliced(fresh.size() - m_listSize % TVariableRecord::Size);
    emit serverVariablesChanged();
}

void TTCPChannel::GXClientSocketRead()
{
    if (Client.State == TTCPState::WaitingForList)
        TakeServerVariables(*GXClientSocket);
}

void TTCPChannel::GXClientSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        // The name is resolved in the background; it fails as an address
        // that cannot be opened at all.
        GXClientSocket->abort();
        Client.State = TTCPState::NoConnection;
        emit connectFailed();
        break;
    case QAbstractSocket::RemoteHostClosedError:
        // A server that ends the connection is no failure of ours.
        break;
    default:
        TDialogs::instance().ShowError(GXClientSocket->errorString());
        break;
    }
}

void TTCPChannel::send(const QByteArray &message)
{
    if (GXClientSocket->isOpen())
        GXClientSocket->write(message);
}
