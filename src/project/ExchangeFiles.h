#pragma once

#include "Types.h"

#include <QIODevice>
#include <QList>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>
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

// What became of the addresses of value slots when they were laid out anew.
// It keeps the slots of before until it goes, so that an instrument still
// pointing there reads nothing freed until it is pointed at its new slot.
class TSlotMoves
{
public:
    // The new address of a slot that moved (nullptr for the slot of an
    // input removed since), and any other address as it is.
    double *Relinked(double *slot) const;

private:
    friend class TInputSlots;
    friend class TOutputSlots;
    // Old address and new one, in the order of the old addresses.
    using TMove = std::pair<const double *, double *>;
    std::vector<TMove> m_moves;
    std::unique_ptr<double[]> m_block;
    std::deque<double> m_added;
};

// The inputs' value slots. An instrument reads its input through a pointer
// to the input's slot, and every exchange tick fills the slots from the
// input files; so the slots of an input file's variables lie side by side in
// the file's order, and the tick reads the file's values straight into them.
// A variable that the files hold in several places has its slot at the last
// of them, since the last value read is the one a tick leaves; the other
// places are read beside it and copied over. A number that names no
// variable is read into a place that nobody reads.
//
// The places follow the file list, so a new list (or an input that came or
// went) needs a new arrangement. Until Arrange makes it, no slot moves: a
// new input gets a slot beside the arrangement, and a removed input's slot
// stays until then. When Arrange moves the slots, it hands back the moves,
// and whoever gave an address out points it at the new place then.
class TInputSlots
{
public:
    // An input's slot as callers hold it: its address, and the value there.
    class TSlot
    {
    public:
        explicit TSlot(double *slot)
            : m_slot(slot)
        {
        }
        double *get() const { return m_slot; }
        double &operator*() const { return *m_slot; }

    private:
        double *m_slot;
    };

    TInputSlots() = default;
    TInputSlots(const TInputSlots &) = delete;
    TInputSlots &operator=(const TInputSlots &) = delete;

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    TSlot operator[](size_t number) const { return TSlot(m_slots[number]); }
    TSlot at(size_t number) const { return TSlot(m_slots.at(number)); }
    TSlot back() const { return TSlot(m_slots.back()); }

    // A new input at the end, holding `value`.
    void Append(double value = 0.0);
    // Input `number` goes; the later ones take the number below theirs.
    void Remove(size_t number);
    // Every input goes, its slot with it.
    void clear();

    // Lays the slots out after `files`, unless they are laid out after them
    // already and no input came or went since: then nothing moves, and the
    // check costs one comparison of lists that share their data.
    std::optional<TSlotMoves> Arrange(const QList<TFileDescription> &files);

    // The places of the values of file k of the arrangement, in file order;
    // none for a file it does not have.
    std::span<double> FileValues(size_t k) const;
    // The read of file k brought `bytes` bytes of values into its places:
    // the variables whose slot lies elsewhere get theirs.
    void Received(size_t k, qint64 bytes);

private:
    // A place of a file whose variable's slot lies elsewhere.
    struct TCopy
    {
        size_t Position;  // in the file
        size_t Home;      // in the block
    };
    struct TFile
    {
        size_t First = 0;  // in the block
        size_t Count = 0;
        std::vector<TCopy> Copies;  // in file order
    };

    // Input number -> its slot.
    std::vector<double *> m_slots;
    // The arrangement: the files' places one after another, then the slots
    // of the inputs that no file holds.
    std::unique_ptr<double[]> m_block;
    std::vector<TFile> m_files;
    QList<TFileDescription> m_arrangedFor;
    bool m_arranged = false;
    // Since the arrangement: slots of new inputs (a deque never moves what
    // it holds), and those of removed inputs.
    std::deque<double> m_added;
    std::vector<const double *> m_removed;
};

// The outputs' value slots. Output n reads the slot of the control
// instrument linked to it, or none; the instrument writes its value there.
// So that writing an output file is one write straight from where its bytes
// lie, the instruments' slots that the files hold are kept in one block laid
// out after the output files: for each file its count, then a place for
// each of its variables in file order. A slot goes to the first place that
// holds it; the other places holding it get its value before each write,
// and the place of an output without a slot (or of a number that names no
// output) holds a zero.
//
// Only slots that the block holds already, or that Arrange is told are held
// by instruments, move into it: any other slot stays where it is, and its
// places get its value before each write. A slot in the block that no file
// holds any longer (an output unlinked, or a file changed) moves to the end
// of the block, since its instrument still writes there. Until Arrange
// runs, no slot moves; whoever gave the addresses out points them at the
// new places from the moves it hands back.
class TOutputSlots
{
public:
    TOutputSlots() = default;
    TOutputSlots(const TOutputSlots &) = delete;
    TOutputSlots &operator=(const TOutputSlots &) = delete;

    size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    double *operator[](size_t number) const { return m_slots[number]; }
    double *back() const { return m_slots.back(); }
    const std::vector<double *> &Slots() const { return m_slots; }

    // A new output at the end, reading `slot`.
    void Append(double *slot = nullptr);
    // Output `number` reads `slot` from now on (nullptr: none).
    void setSlot(size_t number, double *slot);
    // Output `number` goes; the later ones take the number below theirs.
    void Remove(size_t number);
    // Every output goes. The block stays until the next Arrange, since
    // instruments may still write into it.
    void clear();

    // Whether the slots are laid out after `files`, with no output given
    // another slot since; it costs one comparison of lists that share their
    // data.
    bool ArrangedFor(const QList<TFileDescription> &files);
    // Lays the slots out after `files`. `held` lists the slots instruments
    // hold now, in any order: those with a place in a file move there, and
    // those in the block stay in it.
    TSlotMoves Arrange(const QList<TFileDescription> &files, std::vector<const double *> held);

    // The bytes of file k of the arrangement, from its count on, with every
    // place holding its value; none for a file it does not have, or when
    // outputs changed since it was made.
    std::span<const char> FileBytes(size_t k);

private:
    // A place whose slot lies elsewhere: in the block or outside it.
    struct TCopy
    {
        size_t Place;
        const double *Source;
    };
    struct TFile
    {
        size_t Header = 0;  // the place before the values, the count in its upper half
        size_t Count = 0;
        std::vector<TCopy> Copies;
    };

    bool InBlock(const double *slot) const;

    // Output number -> the slot it reads.
    std::vector<double *> m_slots;
    std::unique_ptr<double[]> m_block;
    size_t m_blockSize = 0;
    std::vector<TFile> m_files;
    QList<TFileDescription> m_arrangedFor;
    bool m_arranged = false;
};

// Opens a file that is already there and is a regular file. QFile would
// create a missing file for any write mode and empties it for WriteOnly,
// neither of which the simulation program on the other side expects; and a
// FIFO, a device or a folder under an exchange file's name is no exchange
// file (opening a FIFO to read would wait for a writer, and the whole
// station with it), so they fail as a missing file does. Callers pass
// ReadOnly or ReadWrite and get the file unbuffered, so every tick sees the
// disk. On failure `reason`, when given, says why in the system's words.
bool OpenExisting(QFile &file, QIODevice::OpenMode mode, QString *reason = nullptr);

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

// Reads the values of input file k of the slots' arrangement into the slots
// its numbers name. A number that names no slot is passed over with its 8
// bytes, so the values after it stay where the file has them; a value cut by
// the end of the file receives the bytes that are there.
void ReadInputs(QFile &file, TInputSlots &valueSlots, size_t k);

// Writes the count and the values of output file k of the slots'
// arrangement from offset 0, in one write. An output that names no variable
// or is linked to no instrument is written as 0.0, so it still takes its 8
// bytes. The file is never shortened.
void WriteOutputs(QFile &file, TOutputSlots &valueSlots, size_t k);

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

// An empty file of that name: made anew, or a file already there emptied.
// A folder, a FIFO or a device under the name is no file to empty and is
// left alone (opening a FIFO to write would wait for a reader). False, with
// the system's reason in `reason`, when there is no empty file afterwards.
bool CreateEmpty(const QString &path, QString &reason);

} // namespace ExchangeFiles
