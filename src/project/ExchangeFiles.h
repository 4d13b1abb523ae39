#pragma once

#include <QIODevice>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

class QByteArray;
class QFile;
class QString;

// The exchange file: a little-endian 32-bit count at offset 0, then one
// IEEE-754 double per variable of the file, 8 bytes each. These helpers move
// the values of one file between the file and the value slots in one read or
// one write, so the cost of a tick follows the files rather than the values.
namespace ExchangeFiles {

constexpr qint64 CountSize = 4;
constexpr qint64 ValueSize = 8;

using TInputSlots = std::vector<std::unique_ptr<double>>;
using TOutputSlots = std::vector<double *>;

// Opens a file that is already there and is a regular file. QFile would
// create a missing file for any write mode and empties it for WriteOnly,
// neither of which the simulation program on the other side expects; and a
// FIFO, a device or a folder under an exchange file's name is no exchange
// file (opening a FIFO to read would wait for a writer, and the whole
// station with it), so they fail as a missing file does. Callers pass
// ReadOnly or ReadWrite and get the file unbuffered, so every tick sees the
// disk.
bool OpenExisting(QFile &file, QIODevice::OpenMode mode);

// Which file a name or an open handle reaches. A file deleted and written
// anew, or written aside and renamed over the old one (how careful programs
// write), is another file under the same name. While we hold a file open
// its inode cannot go to another file, so equal ids mean the same file.
struct TFileId
{
    quint64 Device = 0;
    quint64 Inode = 0;
    friend bool operator==(const TFileId &, const TFileId &) = default;
};

// The file an open handle reaches; zeros when that cannot be told.
TFileId IdOf(const QFile &file);
// The file a name reaches now (one stat), or nothing when it reaches none.
// The name comes already encoded (QFile::encodeName), as it is asked at
// every tick.
std::optional<TFileId> IdOf(const QByteArray &nativePath);

// Reads the values of an input file into the slots its numbers name. A
// number that names no slot is passed over with its 8 bytes, so the values
// after it stay where the file has them; a value cut by the end of the file
// receives the bytes that are there.
void ReadInputs(QFile &file, const QList<qint32> &vars, TInputSlots &valueSlots);

// Writes the count and the values from offset 0. An output that names no
// variable or is linked to no instrument is written as 0.0, so it still
// takes its 8 bytes. The file is never shortened.
void WriteOutputs(QFile &file, const QList<qint32> &vars, const TOutputSlots &valueSlots);

// The layout the station writes: the file's own count, then at least the
// 4 + 8 * count bytes of its values (older values may follow, since no
// writer shortens a file), or nothing at all yet.
bool HasExchangeShape(QFile &file);

// The file a project names as its old-style output file, made anew with
// `count` values of 0.5. Only a file that does not exist yet or that already
// has the exchange layout is touched: a project can name any path, and
// emptying whatever file that is would lose someone's work. False when the
// file was not written.
bool RewriteLegacyOutputs(const QString &path, int count);

// An empty file, made only when there is none of that name.
bool CreateEmptyIfMissing(const QString &path);

} // namespace ExchangeFiles
