// The TCP/IP client in every state: the input is a script of what the
// operator, the settings dialog and a data server on the loopback interface
// do, one step a byte or a few. Whatever the order, the client keeps to its
// states (connect 1 or 0, list asked 2, descriptions 3, subscription or
// ready 4), its list holds only what came (RecordCount of the bytes, no
// name or status past its field), and what it subscribes to lies in the
// list. A list fed in pieces of any size to a client that has seen nothing
// else since asking must be exactly the records of those bytes.
#include "FuzzSupport.h"

#include "TcpScript.h"
#include "channels/GetServerVar.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "channels/VariableRecord.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "toolkit/Dialogs.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHostAddress>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr const char *Harness = "tcp_client";
// Waits for the loopback interface: long enough never to be met there, short
// enough that a step that waits in vain costs little.
constexpr int ConnectWait = 2000;
constexpr int DataWait = 20;

// Callers build the text before the call, so its formatting costs time even when the rule holds.
void Check(bool holds, const QString &what)
{
    if (!holds)
        Fuzz::Violated(Harness, what);
}

// The data server and a port where none listens, made once.
struct TServers
{
    // Port 0 lets the system pick a free port, which connectTo reads back through serverPort.
    QTcpServer Listening;
    quint16 Closed = 0;

    // A closed port is found by listening on one and giving it back: `gone` stops listening when
    // the constructor ends, and its number stays in Closed.
    TServers()
    {
        Listening.listen(QHostAddress::LocalHost, 0);
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        Closed = gone.serverPort();
    }
};

// Made at the first call and kept for the rest of the process, so that later inputs reuse the same
// listening port instead of opening one each.
TServers &Servers()
{
    static TServers servers;
    return servers;
}

// One script played on a fresh project. The order of the members matters: the channel is built
// from the project, and the chooser stands before the form that gets a reference to it.
class TRun
{
public:
    explicit TRun(TScriptReader &script)
        : m_script(script)
        , m_project(Fuzz::FreshProject())
        , m_channel(m_project)
    {
        if (!Servers().Listening.isListening())
            Fuzz::Violated(Harness, QStringLiteral("no loopback server"));
        // Three inputs and three outputs give the Assign and Unassign steps something to hit,
        // while their operands also reach one number further.
        for (int i = 0; i < 3; ++i) {
            m_project.AddInput(QStringLiteral("In%1").arg(i));
            m_project.AddOutPut(QStringLiteral("Out%1").arg(i));
        }
        // Outputs 0 and 2 get a value to send and output 1 gets none, so that sending also meets
        // an output without a slot.
        m_project.OutValues.setSlot(0, &m_values[0]);
        m_project.OutValues.setSlot(2, &m_values[1]);
    }

    // Tears down in reverse order of use: the form before the chooser and the channel it refers
    // to. The project is not owned here and the slots point into m_values, so they are cleared
    // before that array goes.
    ~TRun()
    {
        m_form.reset();
        m_chooser.reset();
        if (m_peer)
            m_peer->deleteLater();
        m_project.OutValues.clear();
    }

    // Takes one step at a time until the script ends. Events run after each step, so that what the
    // sockets have to report reaches the channel before the list is checked.
    void Play()
    {
        while (!m_script.AtEnd()) {
            // The remainder makes any byte a valid step, so no input is lost to an unknown code.
            step(TcpScript::TStep(m_script.Byte() % TcpScript::StepCount));
            QCoreApplication::processEvents();
            checkList();
        }
        Fuzz::Note(QStringLiteral("State %1, %2 server variables, %3 received, %4 published")
                       .arg(int(m_channel.Client.State))
                       .arg(m_channel.ServerVariables.size())
                       .arg(m_channel.ReceivedVariables.size())
                       .arg(m_channel.Client.SendList.size()));
    }

private:
    // Each case reads its own operands from the script, so the number and order of the reads
    // decide what the following bytes mean. Changing them gives saved inputs another meaning.
    void step(TcpScript::TStep what)
    {
        using namespace TcpScript;
        switch (what) {
        case Connect:
            connectTo(m_script.Byte());
            return;
        case Disconnect: {
            // The state is kept for comparison because disconnecting must leave it as it was,
            // whatever it was.
            const TTCPState state = m_channel.Client.State;
            m_channel.Disconnect();
            Check(m_channel.Client.State == state, QStringLiteral("disconnecting changed the state"));
            return;
        }
        case NeedList:
            m_channel.NeedServerVariable();
            Check(m_channel.Client.State == TTCPState::WaitingForList, QStringLiteral("asking for the list is not State 2"));
            // Only what the harness feeds from now on is the list, unless
            // the server sent on this connection (its bytes may still wait).
            m_model = m_sentOnConnection ? std::nullopt : std::optional<QByteArray>(QByteArray());
            return;
        case Feed: {
            // Arguments in script order: C++ leaves the order of a call's own open.
            const QByteArray bytes = m_script.Bytes(m_script.Length());
            // The piece size runs from 8 bytes for byte 0 to 2048 for byte 255.
            feed(bytes, 8 * (m_script.Byte() + 1));
            return;
        }
        case ServerSends:
            serverSends(m_script.Bytes(m_script.Length()));
            return;
        case ServerCloses:
            serverCloses(m_script.Byte() % 2 == 0);
            return;
        case Subscribe:
            subscribe(m_script.Numbers());
            return;
        case Assign: {
            // Both operands may miss on purpose. The received variable runs from -1 to 2 and the
            // input from -1 to 3: bytes 3 and 9 give 3 % 4 - 1 = 2 and 9 % 5 - 1 = 3.
            const int received = m_script.Byte() % 4 - 1;
            m_channel.AssignReceived(received, m_script.Byte() % 5 - 1);
            checkReceiveMap();
            return;
        }
        case Unassign:
            m_channel.UnassignInput(m_script.Byte() % 5 - 1);
            checkReceiveMap();
            return;
        case Publish:
            // The numbers go in unchecked, so later steps must cope with outputs the project does
            // not have.
            m_channel.Client.SendList = m_script.Numbers();
            return;
        case Describe:
            m_channel.SendOutputDescriptions();
            Check(m_channel.Client.State == TTCPState::OutputsDescribed, QStringLiteral("describing the outputs is not State 3"));
            return;
        case Ready:
            m_channel.ReadyToStart();
            Check(m_channel.Client.State == TTCPState::Ready, QStringLiteral("ready is not State 4"));
            return;
        case SendValues:
            // Gives -128.5 to 126.5, never a whole number. Only output 0 changes; output 2 keeps
            // its first value.
            m_values[0] = m_script.Byte() - 128.5;
            m_channel.UpdateTCPClient();
            return;
        case FormStep:
            formStep(m_script.Byte());
            return;
        // The remainder taken in Play never yields the count itself; the case only completes the
        // switch.
        case StepCount:
            break;
        }
    }

    // --- the connection ------------------------------------------------------

    void connectTo(quint8 choice)
    {
        // The server, a port where nobody listens, or no address at all.
        static const std::array<QString, 3> addresses = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                                                        QString()};
        // 0 is the listening server, 1 the closed port and 2 the empty address; a choice of 7
        // gives 7 % 3 = 1, the closed port.
        const int which = choice % 3;
        m_channel.setPort(which == 1 ? Servers().Closed : Servers().Listening.serverPort());
        // The old server end goes first, so that m_peer can only mean the connection made below.
        dropPeer();
        const bool opened = m_channel.Connect(addresses[which]);
        // The state must follow what Connect returns, not whether the connection is later
        // accepted.
        Check(m_channel.Client.State == (opened ? TTCPState::ConnectionOpened : TTCPState::NoConnection), QStringLiteral("connecting is neither State 1 nor 0"));
        m_sentOnConnection = false;
        if (!opened)
            return;
        // First the client's end must be connected, then the server must have it waiting. If
        // either fails, m_peer stays null and the server steps do nothing.
        if (m_channel.GXClientSocket->waitForConnected(ConnectWait)
            && Servers().Listening.waitForNewConnection(ConnectWait))
            m_peer = Servers().Listening.nextPendingConnection();
    }

    // Aborting closes at once without sending what is still queued. The pointer is cleared because
    // the object itself lives on until the event loop deletes it.
    void dropPeer()
    {
        if (!m_peer)
            return;
        m_peer->abort();
        m_peer->deleteLater();
        m_peer = nullptr;
    }

    // Sends over the real connection, unlike feed, which hands the bytes to the channel directly.
    void serverSends(const QByteArray &bytes)
    {
        // Empty bytes are turned away too: they would end the model although nothing was sent.
        if (!m_peer || m_peer->state() != QAbstractSocket::ConnectedState || bytes.isEmpty())
            return;
        m_peer->write(bytes);
        m_peer->waitForBytesWritten(DataWait);
        // The channel may read these bytes at any later turn of the event loop, so the harness can
        // no longer tell what the list is made of. The flag outlives the model and keeps NeedList
        // from starting a new one on this connection.
        m_sentOnConnection = true;
        m_model.reset();
        // Gives the bytes a chance to arrive within this step; a wait that runs out is no error.
        if (m_channel.GXClientSocket->state() == QAbstractSocket::ConnectedState)
            m_channel.GXClientSocket->waitForReadyRead(DataWait);
    }

    void serverCloses(bool gently)
    {
        if (!m_peer)
            return;
        // The gentle way lets queued bytes go out before closing, the other throws them away.
        if (gently)
            m_peer->disconnectFromHost();
        else
            m_peer->abort();
        // Lets the client notice the close while the server's end still exists.
        if (m_channel.GXClientSocket->state() == QAbstractSocket::ConnectedState)
            m_channel.GXClientSocket->waitForDisconnected(DataWait);
        dropPeer();
    }

    // --- the list --------------------------------------------------------------

    void feed(const QByteArray &bytes, qsizetype pieceSize)
    {
        // With pieces of 8, 20 bytes arrive as 8, 8 and 4.
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
            QByteArray piece = bytes.sliced(at, std::min(pieceSize, bytes.size() - at));
            QBuffer socket(&piece);
            socket.open(QIODevice::ReadOnly);
            m_channel.TakeServerVariables(socket);
            // Each round has a buffer of its own, so bytes left unread would be lost to the next
            // one.
            Check(socket.bytesAvailable() == 0, QStringLiteral("a read left bytes behind"));
        }
        // The model takes the bytes whole, since the size of the pieces must not show in the list.
        if (m_model)
            m_model->append(bytes);
    }

    // The limits on length and fields hold after any step; the exact comparison needs a model,
    // that is, a list asked for and fed by the harness alone.
    void checkList()
    {
        Check(m_channel.ServerVariables.size() <= TTCPChannel::MaxServerVariables,
              QStringLiteral("a list past the longest"));
        for (const TVariableRecord &record : m_channel.ServerVariables)
            Check(record.Name().size() <= TVariableRecord::NameLimit
                      && record.Status().size() <= TVariableRecord::StatusLimit,
                  QStringLiteral("a name or status past its field"));
        if (!m_model || m_model->isEmpty())
            return;
        // Bytes past the longest list are cut off here, because the channel must take no more
        // records than that.
        const QByteArray taken = m_model->first(std::min(m_model->size(), TTCPChannel::MaxServerVariables * TVariableRecord::Size));
        Check(m_channel.ServerVariables == TcpMessages::Records(taken),
              QStringLiteral("%1 records gathered from %2 bytes that make %3")
                  .arg(m_channel.ServerVariables.size())
                  .arg(taken.size())
                  .arg(TcpMessages::RecordCount(taken.size())));
    }

    void subscribe(const QList<qint32> &selection)
    {
        const TTCPState state = m_channel.Client.State;
        m_channel.Subscribe(selection);
        // An empty selection leaves the state alone; any other leads to Ready, even if none of its
        // numbers lies in the list.
        Check(m_channel.Client.State == (selection.isEmpty() ? state : TTCPState::Ready),
              QStringLiteral("a subscription in the wrong state"));
        // Fewer are allowed, because the script's numbers may point outside the list.
        Check(m_channel.ReceivedVariables.size() <= selection.size(),
              QStringLiteral("more received variables than chosen"));
        for (const TVariableRecord &record : m_channel.ReceivedVariables)
            Check(m_channel.ServerVariables.contains(record), QStringLiteral("a received variable the list lacks"));
        // -1 stands for a received variable that no input takes yet.
        Check(m_channel.Client.ReceiveMap == QList<qint32>(m_channel.ReceivedVariables.size(), -1),
              QStringLiteral("received variables assigned before any choice"));
    }

    // Assigning may change entries but not their number: one for each received variable, even when
    // the operands were out of range.
    void checkReceiveMap()
    {
        Check(m_channel.Client.ReceiveMap.size() == m_channel.ReceivedVariables.size(),
              QStringLiteral("the assignments lost their received variables"));
    }

    // --- the settings dialog -------------------------------------------------

    TTCPSettingForm &form()
    {
        // Made at the first step that needs it, so that a script without form steps runs the
        // channel with no dialog attached.
        if (!m_form) {
            m_chooser = std::make_unique<TGetServerVar>();
            m_form = std::make_unique<TTCPSettingForm>(m_channel, m_project, *m_chooser);
        }
        return *m_form;
    }

    void formStep(quint8 choice)
    {
        TTCPSettingForm &shown = form();
        using namespace TcpScript;
        switch (TFormStep(choice % FormStepCount)) {
        case ShowInputs:
            shown.InputToolButtonClick();
            return;
        case ShowOutputs:
            shown.OutputToolButtonClick();
            return;
        case Choose:
            choose(shown, m_script.Byte());
            return;
        case ConnectButton:
            // An odd byte answers the prompt with the loopback address, an even one leaves it
            // without an answer.
            Fuzz::Dialogs().InputAnswers = {m_script.Byte() % 2 ? std::optional<QString>(QStringLiteral("127.0.0.1"))
                                                                 : std::nullopt};
            m_channel.setPort(Servers().Listening.serverPort());
            dropPeer();
            m_sentOnConnection = false;
            shown.ConnectBitBtnClick();
            // Without a connection under way there is nothing to wait for, and the step ends at
            // once.
            if (m_channel.GXClientSocket->state() != QAbstractSocket::UnconnectedState
                && m_channel.GXClientSocket->waitForConnected(ConnectWait)
                && Servers().Listening.waitForNewConnection(ConnectWait))
                m_peer = Servers().Listening.nextPendingConnection();
            return;
        case GetListButton:
            shown.GetServerVarBtnClick();
            // Asking through the button restarts the model by the same rule as the NeedList step.
            m_model = m_sentOnConnection ? std::nullopt : std::optional<QByteArray>(QByteArray());
            return;
        case SendButton:
            shown.SendInfBtnClick();
            return;
        case SelectRow:
            // Rows 0 to 3, whether or not the view has that many.
            shown.VarListViewSelectItem(m_script.Byte() % 4);
            return;
        case ChooseServerVariable:
            // An empty box would make this a division by zero, so the divisor is at least 1.
            shown.ServerVarComboBoxChange(m_script.Byte() % std::max(1, shown.ServerVarComboBox->count()));
            checkReceiveMap();
            return;
        case FormStepCount:
            break;
        }
    }

    // The chooser on the list the view shows: everything, the first row or
    // nothing, then OK or Cancel.
    void choose(TTCPSettingForm &shown, quint8 choice)
    {
        const bool inputs = !shown.ShowOutputs;
        // Counted before the dialog runs, since accepting it may change what the view holds.
        const qsizetype offered = inputs ? m_channel.ServerVariables.size() : shown.VarListView->topLevelItemCount();
        Fuzz::Dialogs().ExecHandler = [choice](QDialog &dialog) {
            auto *chooser = qobject_cast<TGetServerVar *>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            // The remainder picks the button and the bit of value 4 cancels: 3 takes everything
            // with OK, 6 takes everything but cancels, 4 takes the first row and cancels.
            if (choice % 3 == 0)
                chooser->IncAllBtn->click();
            else if (choice % 3 == 1)
                chooser->IncludeBtn->click();
            else
                chooser->ExAllBtn->click();
            return int(choice & 4 ? QDialog::Rejected : QDialog::Accepted);
        };
        shown.ServerToolBtnClick();
        // Taken back at once, so that no dialog of a later step is answered with this choice.
        Fuzz::Dialogs().ExecHandler = nullptr;
        if (inputs && choice % 3 == 0 && !(choice & 4))
            Check(m_channel.ReceivedVariables.size() == offered,
                  QStringLiteral("not every variable chosen became a received one"));
        if (!inputs && !(choice & 4))
            Check(m_channel.Client.SendList.size() <= offered, QStringLiteral("more outputs published than shown"));
    }

    TScriptReader &m_script;
    TProject &m_project;
    TTCPChannel m_channel;
    std::unique_ptr<TGetServerVar> m_chooser;
    std::unique_ptr<TTCPSettingForm> m_form;
    // The server's end of the current connection, null while there is none.
    QTcpSocket *m_peer = nullptr;
    bool m_sentOnConnection = false;
    // The list as the harness fed it since it was asked for; none when
    // bytes from the server may be part of it.
    std::optional<QByteArray> m_model;
    // The project's output slots point here, so the array must stay in place until the destructor
    // clears them.
    std::array<double, 2> m_values{1.5, -2.0};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    TScriptReader script(Fuzz::Bytes(data, size));
    {
        // The inner scope ends the run, with its dialog and channel, before Finish is called.
        TRun run(script);
        run.Play();
    }
    Fuzz::Finish();
    return 0;
}
