// Panel files: a room reads the instruments of any file into itself, or
// stops with the error shown and keeps what came before it. A panel read
// completely is saved, and the station must read its own file back.
#include "FuzzSupport.h"

#include "rooms/CRForm.h"

namespace {

constexpr const char *Harness = "panel_file";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    const QString file = Fuzz::WorkPath(QStringLiteral("fuzz.cr"));
    if (!Fuzz::WriteFile(file, Fuzz::Bytes(data, size)))
        Fuzz::Violated(Harness, QStringLiteral("cannot write %1").arg(file));
    TCRForm &room = Fuzz::FreshRoom();
    if (room.ReadComponents(file)) {
        const QString saved = Fuzz::WorkPath(QStringLiteral("saved.cr"));
        if (!room.SaveComponents(saved))
            Fuzz::Violated(Harness, QStringLiteral("the panel read cannot be saved"));
        const int count = room.InstrumentCount();
        TCRForm &again = Fuzz::FreshRoom();
        if (!again.ReadComponents(saved))
            Fuzz::Violated(Harness, QStringLiteral("a panel saved by the station cannot be read back"));
        if (again.InstrumentCount() != count)
            Fuzz::Violated(Harness, QStringLiteral("%1 instruments saved, %2 read back").arg(count).arg(again.InstrumentCount()));
        Fuzz::Note(QStringLiteral("the panel reads completely: %1 instruments").arg(count));
    }
    Fuzz::Finish();
    return 0;
}
