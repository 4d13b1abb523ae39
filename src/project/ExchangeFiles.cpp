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
#include <unordered_map>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ExchangeFiles {

namespace {

constexpr double LegacyValue = 0.5;

// A folder, a FIFO or a device under an exchange file's name: the system
// opens them well enough, we refuse them.
QString NotRegularFile()
{
    return QStringLiteral("Not a regular file");
}

void ToFile(double value, char *bytes)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), bytes);
}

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

int OpenRegular(const QByteArray &name, int access, QString *reason)
{
    // Looked at before opening, so that a device is not even opened: some
    // do something on open (a terminal, a tape).
    struct stat status;
    if (::stat(name.constData(), &status) != 0) {
        if (reason)
            *reason = qt_error_string(errno);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        if (reason)
            *reason = NotRegularFile();
        return -1;
    }
    // The name may have gone to a FIFO since: O_NONBLOCK keeps the open from
    // waiting for a writer, and the opened file is looked at again.
    int fd;
    do
        fd = ::open(name.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (reason)
            *reason = qt_error_string(errno);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        if (reason)
            *reason = S_ISREG(status.st_mode) ? qt_error_string(errno) : NotRegularFile();
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace
#endif

bool OpenExisting(QFile &file, QIODevice::OpenMode mode, QString *reason)
{
    // Writers read as well: QFile adds Truncate to a bare WriteOnly, and the
    // old-style output file is looked at before it is emptied.
    if (mode & QIODevice::WriteOnly)
        mode |= QIODevice::ReadOnly;
#ifdef Q_OS_UNIX
    const int fd =
        OpenRegular(QFile::encodeName(file.fileName()), mode & QIODevice::WriteOnly ? O_RDWR : O_RDONLY, reason);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (reason)
            *reason = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    if (!QFileInfo(file.fileName()).isFile()) {
        if (reason)
            *reason = QFileInfo::exists(file.fileName()) ? NotRegularFile() : qt_error_string(ENOENT);
        return false;
    }
    if (file.open(mode | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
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

void WriteOutputs(QFile &file, TOutputSlots &valueSlots, size_t k)
{
    const std::span<const char> bytes = valueSlots.FileBytes(k);
    if (!bytes.empty())
        WriteAt(file, 0, bytes.data(), qint64(bytes.size()));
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

bool CreateEmpty(const QString &path, QString &reason)
{
    QFile created(path);
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    if (!QFileInfo::exists(path)) {
        reason = created.errorString();
        return false;
    }
    QFile existing(path);
    if (!OpenExisting(existing, QIODevice::ReadWrite, &reason))
        return false;
    if (!existing.resize(0)) {
        reason = existing.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The input slots

double *TSlotMoves::Relinked(double *slot) const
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

std::optional<TSlotMoves> TInputSlots::Arrange(const QList<TFileDescription> &files)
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
    TSlotMoves moves;
    moves.m_moves.reserve(count + m_removed.size());
    for (size_t n = 0; n < count; ++n) {
        double *slot = &block[home[n]];
        *slot = *m_slots[n];
        moves.m_moves.emplace_back(m_slots[n], slot);
        m_slots[n] = slot;
    }
    for (const double *removed : m_removed)
        moves.m_moves.emplace_back(removed, nullptr);
    std::ranges::sort(moves.m_moves, std::less<>(), &TSlotMoves::TMove::first);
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

// ---------------------------------------------------------------------------
// The output slots

void TOutputSlots::Append(double *slot)
{
    m_slots.push_back(slot);
    m_arranged = false;
}

void TOutputSlots::setSlot(size_t number, double *slot)
{
    if (number >= m_slots.size())
        return;
    m_slots[number] = slot;
    m_arranged = false;
}

void TOutputSlots::Remove(size_t number)
{
    if (number >= m_slots.size())
        return;
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(number));
    m_arranged = false;
}

void TOutputSlots::clear()
{
    m_slots.clear();
    m_files.clear();
    m_arrangedFor.clear();
    m_arranged = false;
}

bool TOutputSlots::InBlock(const double *slot) const
{
    const std::less<const double *> before;
    return m_block && !before(slot, m_block.get()) && before(slot, m_block.get() + m_blockSize);
}

bool TOutputSlots::ArrangedFor(const QList<TFileDescription> &files)
{
    if (!m_arranged || files != m_arrangedFor)
        return false;
    // Equal lists that no longer share their data share it again, so that
    // the next comparison is as quick.
    m_arrangedFor = files;
    return true;
}

TSlotMoves TOutputSlots::Arrange(const QList<TFileDescription> &files, std::vector<const double *> held)
{
    std::ranges::sort(held);
    const auto movable = [&](const double *slot) {
        return InBlock(slot) || std::ranges::binary_search(held, slot);
    };
    const size_t count = m_slots.size();

    // Every slot that may move goes to the first place that holds it.
    std::vector<TFile> layout;
    layout.reserve(size_t(files.size()));
    std::unordered_map<const double *, size_t> home;
    size_t places = 0;
    for (const TFileDescription &file : files) {
        const TFile placed{places, size_t(file.Vars.size()), {}};
        for (size_t j = 0; j < placed.Count; ++j) {
            const quint32 number = quint32(file.Vars[qsizetype(j)]);
            if (const double *slot = number < count ? m_slots[number] : nullptr; slot && movable(slot))
                home.try_emplace(slot, placed.Header + 1 + j);
        }
        places += 1 + placed.Count;
        layout.push_back(placed);
    }
    // The slots in the block that no file holds now stay in it, after the files.
    const auto keep = [&](const double *slot) {
        if (slot && InBlock(slot) && home.try_emplace(slot, places).second)
            ++places;
    };
    for (const double *slot : m_slots)
        keep(slot);
    for (const double *slot : held)
        keep(slot);

    auto block = std::make_unique<double[]>(places);
    for (const TFile &file : layout)
        qToLittleEndian<qint32>(qint32(file.Count), reinterpret_cast<char *>(&block[file.Header]) + CountSize);
    TSlotMoves moves;
    moves.m_moves.reserve(home.size());
    for (const auto &[slot, place] : home) {
        block[place] = *slot;
        moves.m_moves.emplace_back(slot, &block[place]);
    }
    std::ranges::sort(moves.m_moves, std::less<>(), &TSlotMoves::TMove::first);
    for (double *&slot : m_slots)
        slot = moves.Relinked(slot);

    // Every place that holds a slot lying elsewhere takes its value before a write.
    for (qsizetype k = 0; k < files.size(); ++k) {
        TFile &placed = layout[size_t(k)];
        const QList<qint32> &vars = files[k].Vars;
        for (size_t j = 0; j < placed.Count; ++j) {
            const quint32 number = quint32(vars[qsizetype(j)]);
            const double *slot = number < count ? m_slots[number] : nullptr;
            if (const size_t place = placed.Header + 1 + j; slot && slot != &block[place])
                placed.Copies.push_back({place, slot});
        }
    }

    moves.m_block = std::exchange(m_block, std::move(block));
    m_blockSize = places;
    m_files = std::move(layout);
    m_arrangedFor = files;
    m_arranged = true;
    return moves;
}

std::span<const char> TOutputSlots::FileBytes(size_t k)
{
    if (!m_arranged || k >= m_files.size())
        return {};
    const TFile &file = m_files[k];
    for (const TCopy &copy : file.Copies)
        m_block[copy.Place] = *copy.Source;
    const char *header = reinterpret_cast<const char *>(&m_block[file.Header]);
    return {header + CountSize, size_t(CountSize + qint64(file.Count) * ValueSize)};
}

} // namespace ExchangeFiles
