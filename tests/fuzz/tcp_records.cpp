// The TCP/IP client's reading: whatever a data server sends while the
// variable list is asked for, in pieces of any size, the client makes its
// list of the bytes that came (RecordCount of them, no name or status longer
// than its field), the settings dialog shows it in the chooser, and choosing
// every variable makes them all received ones, assigned to no input.
//
// The input's first byte sets the size of the pieces the rest arrives in:
// 8 bytes times (that byte + 1).
#include "FuzzSupport.h"

#include "channels/GetServerVar.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "channels/VariableRecord.h"
#include "toolkit/Dialogs.h"

#include <QBuffer>
#include <QDialog>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr const char *Harness = "tcp_records";

void Feed(TTCPChannel &channel, const QByteArray &bytes, qsizetype pieceSize)
{
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        QByteArray piece = bytes.sliced(at, std::min(pieceSize, bytes.size() - at));
        QBuffer socket(&piece);
        socket.open(QIODevice::ReadOnly);
        channel.TakeServerVariables(socket);
        if (socket.bytesAvailable() != 0)
            Fuzz::Violated(Harness, QStringLiteral("a read left bytes behind"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    if (size == 0)
        return 0;
    TProject &project = Fuzz::FreshProject();
    const qsizetype pieceSize = 8 * (qsizetype(data[0]) + 1);
    const QByteArray list = Fuzz::Bytes(data + 1, size - 1);

    TTCPChannel channel(project);
    channel.NeedServerVariable();
    Feed(channel, list, pieceSize);

    const qsizetype taken = std::min<qsizetype>(list.size(), TTCPChannel::MaxServerVariables * TVariableRecord::Size);
    if (channel.ServerVariables.size() != TcpMessages::RecordCount(taken))
        Fuzz::Violated(Harness, QStringLiteral("%1 records of %2 bytes").arg(channel.ServerVariables.size()).arg(taken));
    for (const TVariableRecord &record : channel.ServerVariables)
        if (record.Name().size() > TVariableRecord::NameLimit || record.Status().size() > TVariableRecord::StatusLimit)
            Fuzz::Violated(Harness, QStringLiteral("a name or status past its field"));

    {
        TGetServerVar chooser;
        TTCPSettingForm form(channel, project, chooser);
        Fuzz::Dialogs().ExecHandler = [](QDialog &dialog) {
            if (auto *chosen = qobject_cast<TGetServerVar *>(&dialog)) {
                chosen->IncAllBtn->click();
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        form.ServerToolBtnClick();
        Fuzz::Dialogs().ExecHandler = nullptr;
        if (chooser.SourseListView && channel.ReceivedVariables.size() != channel.ServerVariables.size())
            Fuzz::Violated(Harness, QStringLiteral("not every variable chosen became a received one"));
        if (channel.Client.ReceiveMap != QList<qint32>(channel.ReceivedVariables.size(), -1))
            Fuzz::Violated(Harness, QStringLiteral("received variables assigned before any choice"));
    }
    Fuzz::Note(QStringLiteral("%1 variables").arg(channel.ServerVariables.size()));
    Fuzz::Finish();
    return 0;
}
