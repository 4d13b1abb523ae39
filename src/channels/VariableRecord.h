#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

// One variable as the data server and the client describe it to each other:
// 264 bytes, kept as they travel so that a copy is exact.
//
//   offset  size  field
//        0     1  length of the name
//        1   200  name, one Windows-1251 byte per character, zeros after it
//      201     1  length of the status text
//      202    50  status text, zeros after it
//      252     1  kind (the client writes 1)
//      253    11  zeros
struct TVariableRecord
{
    static constexpr qsizetype Size = 264;
    static constexpr int NameLimit = 200;
    static constexpr int StatusLimit = 50;
    static constexpr int NameOffset = 0;
    static constexpr int StatusOffset = 201;
    static constexpr int KindOffset = 252;

    std::array<char, Size> Bytes{};

    // A length byte may say more than its field holds (a server can send
    // anything): only the field is read.
    QString Name() const;
    QString Status() const;
    quint8 Kind() const { return quint8(Bytes[KindOffset]); }

    // The first bytes of a record, as many as came (at most 264); the rest zeros.
    static TVariableRecord FromBytes(QByteArrayView bytes);
    // The record describing one of our outputs: its name, cut to 200
    // characters, and kind 1.
    static TVariableRecord ForOutput(const QString &name);

    friend bool operator==(const TVariableRecord &, const TVariableRecord &) = default;
};

// The messages of the TCP/IP channel. Integers are little-endian, values
// IEEE-754 doubles; nothing frames a message but its size.
namespace TcpMessages {

constexpr qsizetype CommandSize = 26;
constexpr qsizetype ValueSize = 8;
inline constexpr char NeedServerVariable[] = "NeedServerVariable";
inline constexpr char ReadyToStart[] = "ReadyToStart";

// 26 bytes: the length of the word, the word in ASCII, zeros.
QByteArray Command(QByteArrayView word);
// The server variables' numbers, 4 bytes each, no count.
QByteArray Subscription(const QList<qint32> &numbers);
// One record per name, in order.
QByteArray OutputDescriptions(const QStringList &names);
// The value of each output that `sendList` names (entries below 0 are
// passed over), 8 bytes each: an output without a slot, or a number that
// names no output, sends 0.0, so that the values keep the places of the
// descriptions sent before.
QByteArray OutputValues(const QList<qint32> &sendList, const std::vector<double *> &outputSlots);

// How many records a variable list of `length` bytes holds: length / 264
// rounded to the nearest whole number, halves to the even one.
qsizetype RecordCount(qsizetype length);
// The records of a variable list, RecordCount of them: a last record cut
// short holds the bytes that came and zeros after them.
QList<TVariableRecord> Records(QByteArrayView list);

} // namespace TcpMessages
