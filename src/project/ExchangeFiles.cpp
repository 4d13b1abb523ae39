#include "ExchangeFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ExchangeFiles {

namespace {

constexpr double LegacyValue = 0.5;

void ToFile(double value, char *bytes)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), bytes);
}

// The output slots as a plain array for the value loop: a store through a
// char pointer might, for all the compiler knows, change the vector, which
// it would then read again at every value.
class TSlotView
{
public:
    explicit TSlotView(const TOutputSlots &valueSlots)
        : m_data(valueSlots.data())
        , m_count(quint32(std::min<size_t>(valueSlots.size(), size_t(std::numeric_limits<qint32>::max()) + 1)))
    {
    }

    // The slot a variable number names; a zero for a number that names none
    // or an output linked to nothing, so that the loop has no branch to
    // mispredict. A negative number turns into one above every nameable
    // slot, so one comparison rejects both kinds.
    const double *operator[](qint32 number) const
    {
        const double *slot = quint32(number) < m_count ? m_data[quint32(number)] : nullptr;
        return slot ? slot : &Zero;
    }

private:
    static constexpr double Zero = 0.0;
    double *const *m_data;
    quint32 m_count;
};

// Positioned transfers: on POSIX one pread or pwrite per file and tick, with
// no seek before it. The files are opened unbuffered, so QFile keeps nothing
// that these could leave stale.
qint64 ReadAt(QFile &file, qint64 offset, char *data, qint64 size)
{
#ifdef Q_OS_UNIX
    if (const int fd = file.handle(); fd >= 0) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t got = ::pread(fd, data + done, size_t(size - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }
#endif
    return file.seek(offset) ? file.read(data, size) : -1;
}

void WriteAt(QFile &file, qint64 offset, const char *data, qint64 size)
{
#ifdef Q_OS_UNIX
    if (const int fd = file.handle(); fd >= 0) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t put = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            done += put;
        }
        return;
    }
#endif
    if (file.seek(offset))
        file.write(data, size);
}

} // namespace

#ifdef Q_OS_UNIX
namespace {

TFileId IdFromStatus(const struct stat &status)
{
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

int OpenRegular(const QByteArray &name, int access)
{
    // Looked at before opening, so that a device is not even opened: some
    // do something on open (a terminal, a tape).
    struct stat status;
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // The name may have gone to a FIFO since: O_NONBLOCK keeps the open from
    // waiting for a writer, and the opened file is looked at again.
    int fd;
    do
        fd = ::open(name.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace
#endif

bool OpenExisting(QFile &file, QIODevice::OpenMode mode)
{
    // Writers read as well: QFile adds Truncate to a bare WriteOnly, and the
    // old-style output file is looked at before it is emptied.
    if (mode & QIODevice::WriteOnly)
        mode |= QIODevice::ReadOnly;
#ifdef Q_OS_UNIX
    const int fd = OpenRegular(QFile::encodeName(file.fileName()), mode & QIODevice::WriteOnly ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return QFileInfo(file.fileName()).isFile()
           && file.open(mode | QIODevice::ExistingOnly | QIODevice::Unbuffered);
#endif
}

TFileId IdOf(const QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (const int fd = file.handle(); fd >= 0 && ::fstat(fd, &status) == 0)
        return IdFromStatus(status);
#else
    Q_UNUSED(file);
#endif
    return {};
}

std::optional<TFileId> IdOf(const QByteArray &nativePath)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(nativePath.constData(), &status) == 0)
        return IdFromStatus(status);
#else
    Q_UNUSED(nativePath);
#endif
    return std::nullopt;
}

// The slots hold the file's bytes as they are: the file is little-endian,
// and a value cut by the end of the file keeps the high-order bytes it had.
static_assert(std::endian::native == std::endian::little, "exchange files are read straight into the slots");

void ReadInputs(QFile &file, TInputSlots &valueSlots, size_t k)
{
    const std::span<double> values = valueSlots.FileValues(k);
    if (values.empty())
        return;
    const qint64 got = ReadAt(file, CountSize, reinterpret_cast<char *>(values.data()), qint64(values.size_bytes()));
    valueSlots.Received(k, std::max<qint64>(got, 0));
}

void WriteOutputs(QFile &file, const QList<qint32> &vars, const TOutputSlots &valueSlots, std::vector<double> &buffer)
{
    const qsizetype n = vars.size();
    // The values go at an aligned place of the buffer, the count just before
    // them: a value split across cache lines costs more than the copy.
    buffer.resize(size_t(1 + n));
    char *values = reinterpret_cast<char *>(buffer.data() + 1);
    char *data = values - CountSize;
    qToLittleEndian<qint32>(qint32(vars.size()), data);
    const qint32 *numbers = vars.constData();
    const TSlotView slotOf(valueSlots);
    for (qsizetype j = 0; j < n; ++j)
        ToFile(*slotOf[numbers[j]], values + j * ValueSize);
    WriteAt(file, 0, data, CountSize + n * ValueSize);
}

bool HasExchangeShape(QFile &file)
{
    const qint64 size = file.size();
    if (size == 0)
        return true;
    char count[CountSize];
    if (size < CountSize || !file.seek(0) || file.read(count, CountSize) != CountSize)
        return false;
    // Our writers never shorten a file, so older values may follow the
    // current ones; a count whose values would not fit is no count of ours.
    const qint32 values = qFromLittleEndian<qint32>(count);
    return values >= 0 && CountSize + qint64(values) * ValueSize <= size;
}

bool RewriteLegacyOutputs(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        // Something of that name is there already. The check runs on the
        // opened file, so what we judged is what we empty.
        if (!OpenExisting(file, QIODevice::ReadWrite) || !HasExchangeShape(file) || !file.resize(0))
            return false;
    }
    const qint64 values = std::max(count, 0);
    QByteArray buffer(CountSize + values * ValueSize, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(values), buffer.data());
    for (qint64 j = 0; j < values; ++j)
        ToFile(LegacyValue, buffer.data() + CountSize + j * ValueSize);
    return file.seek(0) && file.write(buffer) == buffer.size();
}

bool CreateEmptyIfMissing(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

// ---------------------------------------------------------------------------
// The input slots

double *TInputSlots::TMoves::Relinked(double *slot) const
{
    const auto found = std::ranges::lower_bound(m_moves, slot, std::less<>(), &TMove::first);
    return found != m_moves.end() && found->first == slot ? found->second : slot;
}

void TInputSlots::Append(double value)
{
    m_added.push_back(value);
    m_slots.push_back(&m_added.back());
    m_arranged = false;
}

void TInputSlots::Remove(size_t number)
{
    if (number >= m_slots.size())
        return;
    m_removed.push_back(m_slots[number]);
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(number));
    m_arranged = false;
}

void TInputSlots::clear()
{
    m_slots.clear();
    m_block.reset();
    m_files.clear();
    m_arrangedFor.clear();
    m_arranged = false;
    m_added.clear();
    m_removed.clear();
}

std::optional<TInputSlots::TMoves> TInputSlots::Arrange(const QList<TFileDescription> &files)
{
    if (m_arranged && files == m_arrangedFor) {
        // Equal lists that no longer share their data (a copy made on a
        // write that changed nothing) share it again, so that the next
        // comparison is as quick.
        m_arrangedFor = files;
        return std::nullopt;
    }
    // Each variable's slot goes to the last place that holds it, or after
    // all the files' places when none does.
    const size_t count = m_slots.size();
    constexpr size_t Nowhere = std::numeric_limits<size_t>::max();
    std::vector<size_t> home(count, Nowhere);
    size_t places = 0;
    for (const TFileDescription &file : files)
        for (const qint32 number : file.Vars) {
            if (quint32(number) < count)
                home[quint32(number)] = places;
            ++places;
        }
    for (size_t &place : home)
        if (place == Nowhere)
            place = places++;

    std::vector<TFile> layout;
    layout.reserve(size_t(files.size()));
    size_t first = 0;
    for (const TFileDescription &file : files) {
        TFile placed{first, size_t(file.Vars.size()), {}};
        for (size_t j = 0; j < placed.Count; ++j) {
            const quint32 number = quint32(file.Vars[qsizetype(j)]);
            if (number < count && home[number] != first + j)
                placed.Copies.push_back({j, home[number]});
        }
        first += placed.Count;
        layout.push_back(std::move(placed));
    }

    auto block = std::make_unique<double[]>(places);
    TMoves moves;
    moves.m_moves.reserve(count + m_removed.size());
    for (size_t n = 0; n < count; ++n) {
        double *slot = &block[home[n]];
        *slot = *m_slots[n];
        moves.m_moves.emplace_back(m_slots[n], slot);
        m_slots[n] = slot;
    }
    for (const double *removed : m_removed)
        moves.m_moves.emplace_back(removed, nullptr);
    std::ranges::sort(moves.m_moves, std::less<>(), &TMoves::TMove::first);
    moves.m_block = std::exchange(m_block, std::move(block));
    moves.m_added = std::exchange(m_added, {});
    m_removed.clear();
    m_files = std::move(layout);
    m_arrangedFor = files;
    m_arranged = true;
    return moves;
}

std::span<double> TInputSlots::FileValues(size_t k) const
{
    if (k >= m_files.size())
        return {};
    return {m_block.get() + m_files[k].First, m_files[k].Count};
}

void TInputSlots::Received(size_t k, qint64 bytes)
{
    if (k >= m_files.size())
        return;
    const TFile &file = m_files[k];
    // How many bytes of the value at a place of the file the read brought.
    const auto present = [bytes](size_t position) {
        return size_t(std::clamp<qint64>(bytes - qint64(position) * ValueSize, 0, ValueSize));
    };
    const char *values = reinterpret_cast<const char *>(m_block.get() + file.First);
    for (const TCopy &copy : file.Copies) {
        const size_t brought = present(copy.Position);
        // The copies go in file order: none after this one was read either.
        if (brought == 0)
            break;
        // A slot later in the same file got its own value, or part of it,
        // from the read itself; the place copied leaves that part alone.
        const size_t homePosition = copy.Home - file.First;
        const size_t own = homePosition < file.Count ? present(homePosition) : 0;
        if (own < brought)
            std::memcpy(reinterpret_cast<char *>(&m_block[copy.Home]) + own,
                        values + copy.Position * ValueSize + own, brought - own);
    }
}

} // namespace ExchangeFiles
