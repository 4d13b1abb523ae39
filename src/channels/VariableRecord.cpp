/*
 * Turns names and numbers into the byte messages of the TCP channel and cuts a received variable
 * list back into records. Record text passes through one code page in both directions, with its
 * length in the byte before it. The functions keep no state between calls, so a message depends
 * only on the arguments.
 */
#include "VariableRecord.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The server and the station's project files share the Windows code page.
constexpr const char *CodePage = "windows-1251";

QString Field(const TVariableRecord &record, int offset, int limit)
{
    // The cast keeps a length such as 200 from turning negative where char is signed; the limit
    // then cuts a status length of 255 to 50.
    const int length = std::min<int>(quint8(record.Bytes[offset]), limit);
    QStringDecoder decode(CodePage);
    return decode(QByteArrayView(record.Bytes.data() + offset + 1, length));
}

} // namespace

QString TVariableRecord::Name() const
{
    return Field(*this, NameOffset, NameLimit);
}

QString TVariableRecord::Status() const
{
    return Field(*this, StatusOffset, StatusLimit);
}

TVariableRecord TVariableRecord::FromBytes(QByteArrayView bytes)
{
    TVariableRecord record;
    std::memcpy(record.Bytes.data(), bytes.data(), std::min(bytes.size(), Size));
    return record;
}

TVariableRecord TVariableRecord::ForOutput(const QString &name)
{
    QStringEncoder encode(CodePage);
    const QByteArray text = encode(name.left(NameLimit));
    // The size is limited again after encoding because the field is measured in bytes, not in
    // characters.
    const auto length = std::min<qsizetype>(text.size(), NameLimit);
    TVariableRecord record;
    record.Bytes[NameOffset] = char(length);
    std::memcpy(record.Bytes.data() + NameOffset + 1, text.constData(), length);
    record.Bytes[KindOffset] = 1;
    return record;
}

namespace TcpMessages {

QByteArray Command(QByteArrayView word)
{
    QByteArray message(CommandSize, '\0');
    // One byte goes to the length, so at most 25 bytes of the word fit and a longer word is cut.
    const auto length = std::min<qsizetype>(word.size(), CommandSize - 1);
    message[0] = char(length);
    std::memcpy(message.data() + 1, word.data(), length);
    return message;
}

QByteArray Subscription(const QList<qint32> &numbers)
{
    QByteArray message(numbers.size() * qsizetype(sizeof(qint32)), Qt::Uninitialized);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        qToLittleEndian<qint32>(numbers[i], message.data() + i * sizeof(qint32));
    return message;
}

QByteArray OutputDescriptions(const QStringList &names)
{
    QByteArray message;
    message.reserve(names.size() * TVariableRecord::Size);
    for (const QString &name : names) {
        const TVariableRecord record = TVariableRecord::ForOutput(name);
        message.append(record.Bytes.data(), TVariableRecord::Size);
    }
    return message;
}

QByteArray OutputValues(const QList<qint32> &sendList, const std::vector<double *> &outputSlots)
{
    QByteArray message;
    message.reserve(sendList.size() * ValueSize);
    for (const qint32 number : sendList) {
        if (number < 0)
            continue;
        const double *slot = size_t(number) < outputSlots.size() ? outputSlots[size_t(number)] : nullptr;
        char value[ValueSize];
        qToLittleEndian<double>(slot ? *slot : 0.0, value);
        message.append(value, ValueSize);
    }
    return message;
}

qsizetype RecordCount(qsizetype length)
{
    const qsizetype whole = length / TVariableRecord::Size;
    const qsizetype rest = length % TVariableRecord::Size;
    const qsizetype half = TVariableRecord::Size / 2;
    // With 396 bytes, one whole record and exactly half remain, and the odd count rounds up to 2;
    // 132 bytes round down to 0.
    if (rest > half || (rest == half && whole % 2 == 1))
        return whole + 1;
    return whole;
}

QList<TVariableRecord> Records(QByteArrayView list)
{
    const qsizetype count = RecordCount(list.size());
    QList<TVariableRecord> records;
    records.reserve(count);
    // With 400 bytes the count is 2, and the second slice has only the remaining 136 bytes, which
    // FromBytes pads. A rest that was rounded down is dropped.
    for (qsizetype i = 0; i < count; ++i)
        records.append(TVariableRecord::FromBytes(list.sliced(i * TVariableRecord::Size)));
    return records;
}

} // namespace TcpMessages
