#include "SafeSave.h"

#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <exception>

namespace {

// Qt leaves "Unknown error" behind for some failed writes; the system's own
// word for the last failure (a full disk, a read-only medium) says more.
QString ReasonOf(const QFileDevice &file, int error)
{
    return error != 0 ? qt_error_string(error) : file.errorString();
}

} // namespace

TSaveOutcome SaveSafely(const QString &fileName, const std::function<void(QIODevice &file)> &write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {TSaveOutcome::Create, file.errorString()};
    try {
        errno = 0;
        write(file);
    } catch (const std::exception &error) {
        const int code = errno;
        file.cancelWriting();
        return {TSaveOutcome::Write, code != 0 ? qt_error_string(code) : QString::fromUtf8(error.what())};
    }
    // QSaveFile's own commit forgets a failed final flush (a full disk then
    // shows up as a short file that replaced a good one), so we ask first,
    // and have the disk hold the bytes before the new file takes the name.
    errno = 0;
    if (!file.flush() || (file.handle() >= 0 && ::fsync(file.handle()) != 0)) {
        const int code = errno;
        file.cancelWriting();
        return {TSaveOutcome::Write, ReasonOf(file, code)};
    }
    if (!file.commit())
        return {TSaveOutcome::Write, file.errorString()};
    return {};
}
