// The component stream alone: the instruments of a run of streams are read
// through the registry of the instrument classes until the bytes end or a
// stream cannot be read. Every instrument read is written again: the
// station must read what it wrote, and the stream must settle.
#include "FuzzSupport.h"

#include "instruments/BaseIndicator.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"

#include <QBuffer>

#include <memory>

namespace {

constexpr const char *Harness = "component_stream";

const TClassRegistry &Classes()
{
    static const TClassRegistry classes = [] {
        TClassRegistry registry;
        RegisterInstrumentClasses(registry);
        return registry;
    }();
    return classes;
}

QByteArray Write(const TBaseIndicator &instrument)
{
    try {
        return ComponentStream::ComponentBytes(instrument);
    } catch (const EStreamError &error) {
        Fuzz::Violated(Harness, QStringLiteral("an instrument read cannot be written: ") + error.message());
    }
}

QByteArray ReadAndWrite(const QByteArray &written)
{
    try {
        return Write(*ComponentStream::ComponentFromBytesAs<TBaseIndicator>(written, Classes()));
    } catch (const EStreamError &error) {
        Fuzz::Violated(Harness, QStringLiteral("the station cannot read its own stream: ") + error.message());
    }
}

// The first stream written may differ from what was read (reading holds a
// value in the range that the properties before it allow); after that the
// stream must stay as it is.
void CheckRoundTrip(const TBaseIndicator &instrument)
{
    const QByteArray second = ReadAndWrite(Write(instrument));
    const QByteArray third = ReadAndWrite(second);
    if (third != second)
        Fuzz::Violated(Harness, QStringLiteral("an instrument read back from its own stream writes another one: ")
                                    + Fuzz::FirstDifference(second, third));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Start();
    QByteArray bytes = Fuzz::Bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        while (!buffer.atEnd()) {
            const std::unique_ptr<TBaseIndicator> instrument = ComponentStream::ReadComponentAs<TBaseIndicator>(buffer, Classes());
            CheckRoundTrip(*instrument);
        }
    } catch (const EStreamError &error) {
        // A stream that cannot be read ends the run, as it ends a file.
        Fuzz::Note(QStringLiteral("the stream stops: ") + error.message());
    }
    Fuzz::Finish();
    return 0;
}
