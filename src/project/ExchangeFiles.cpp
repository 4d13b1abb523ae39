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

double FromFile(const char *bytes)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(bytes));
}

void ToFile(double value, char *bytes)
{
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), bytes);
}

// A value cut by the end of the file: the bytes that are there replace the
// low-order bytes of the slot (the file is little-endian), the rest stay.
double WithLeadingBytes(double old, const char *bytes, qint64 present)
{
    char merged[ValueSize];
    ToFile(old, merged);
    std::memcpy(merged, bytes, size_t(present));
    return FromFile(merged);
}

// The slots as a plain array for the value loops: a store through a char or
// double pointer might, for all the compiler knows, change the vector, which
// it would then read again at every value.
template<typename TSlot>
class TSlotView
{
public:
    explicit TSlotView(const std::vector<TSlot> &valueSlots)
        : m_data(valueSlots.data())
        , m_count(quint32(std::min<size_t>(valueSlots.size(), size_t(std::numeric_limits<qint32>::max()) + 1)))
    {
    }

    // The slot a variable number names, or nullptr for a number that names
    // none. A negative number turns into one above every nameable slot, so
    // one comparison rejects both kinds.
    double *operator[](qint32 number) const
    {
        return quint32(number) < m_count ? SlotPointer(m_data[quint32(number)]) : nullptr;
    }

private:
    static double *SlotPointer(const std::unique_ptr<double> &slot) { return slot.get(); }
    static double *SlotPointer(double *slot) { return slot; }

    const TSlot *m_data;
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

void ReadInputs(QFile &file, const QList<qint32> &vars, TInputSlots &valueSlots)
{
    const qsizetype n = vars.size();
    if (n == 0)
        return;
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(n * ValueSize));
    const char *data = buffer.get();
    const qint64 got = std::max<qint64>(ReadAt(file, CountSize, buffer.get(), n * ValueSize), 0);
    const qint32 *numbers = vars.constData();
    const TSlotView slotOf(valueSlots);
    const qsizetype whole = qsizetype(got / ValueSize);
    for (qsizetype j = 0; j < whole; ++j)
        if (double *slot = slotOf[numbers[j]])
            *slot = FromFile(data + j * ValueSize);
    if (whole < n && got > whole * ValueSize)
        if (double *slot = slotOf[numbers[whole]])
            *slot = WithLeadingBytes(*slot, data + whole * ValueSize, got - whole * ValueSize);
}

void WriteOutputs(QFile &file, const QList<qint32> &vars, const TOutputSlots &valueSlots)
{
    const qsizetype n = vars.size();
    // The values go at an aligned place of the buffer, the count just before
    // them: a value split across cache lines costs more than the copy.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(ValueSize + n * ValueSize));
    char *values = buffer.get() + ValueSize;
    char *data = values - CountSize;
    qToLittleEndian<qint32>(qint32(vars.size()), data);
    const qint32 *numbers = vars.constData();
    const TSlotView slotOf(valueSlots);
    for (qsizetype j = 0; j < n; ++j) {
        const double *slot = slotOf[numbers[j]];
        ToFile(slot ? *slot : 0.0, values + j * ValueSize);
    }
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

} // namespace ExchangeFiles
