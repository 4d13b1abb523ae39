// Paste: whatever another program (or a damaged copy) left on the clipboard
// under our format, the room's paste command adds the instrument or shows
// the error, and nothing else. An instrument pasted is copied again, and
// the station must paste its own copy.
#include "FuzzSupport.h"

#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr const char *Harness = "clipboard";

void PutOnClipboard(const QByteArray &bytes)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(TCRForm::ClipboardFormat), bytes);
    // The clipboard takes the data, and lets the previous input's go.
    QGuiApplication::clipboard()->setMimeData(mime);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    TCRForm &room = Fuzz::FreshRoom();
    PutOnClipboard(Fuzz::Bytes(data, size));
    room.Paste1Click();
    if (room.InstrumentCount() == 1) {
        room.SelectInstrument(0);
        room.Copy1Click();
        Fuzz::Dialogs().History.clear();
        room.Paste1Click();
        if (room.InstrumentCount() != 2)
            Fuzz::Violated(Harness, QStringLiteral("the station cannot paste its own copy: ")
                                        + Fuzz::Dialogs().lastText());
    }
    Fuzz::Finish();
    return 0;
}
