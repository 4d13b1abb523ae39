#pragma once

#include <QIODevice>
#include <QList>
#include <QtGlobal>

#include <memory>
#include <vector>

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

// Opens a file that is already there. QFile would create a missing file for
// any write mode and empties it for WriteOnly, neither of which the
// simulation program on the other side expects; callers pass ReadOnly or
// ReadWrite and get the file unbuffered, so every tick sees the disk.
bool OpenExisting(QFile &file, QIODevice::OpenMode mode);

// The position of the first number in `vars` that names none of `count`
// variables, or vars.size() when all of them do.
qsizetype FirstUnknown(const QList<qint32> &vars, size_t count);

// Reads the values of an input file into the slots its first `upTo` numbers
// name. A number that names no slot is passed over with its 8 bytes, so the
// values after it stay where the file has them; a value cut by the end of
// the file receives the bytes that are there.
void ReadInputs(QFile &file, const QList<qint32> &vars, qsizetype upTo, TInputSlots &valueSlots);

// Writes the count (all of `vars`) and the values of the first `upTo`
// numbers from offset 0. An output that names no variable or is linked to no
// instrument is written as 0.0, so it still takes its 8 bytes. The file is
// never shortened.
void WriteOutputs(QFile &file, const QList<qint32> &vars, qsizetype upTo, const TOutputSlots &valueSlots);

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
