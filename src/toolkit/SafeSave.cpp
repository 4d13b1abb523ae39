#include "SafeSave.h"

#include <QSaveFile>

#include <unistd.h>

#include <cerrno>
#include <exception>

namespace {

// A write that failed leaves the system's reason in errno (a full disk, a
// file too large, a read-only medium); Qt's own text for it is often
// "Unknown error", and a stream's only says that it stopped.
QString SystemReason(int code, const QString &otherwise)
{
    return code != 0 ? qt_error_string(code) : otherwise;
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
        const QString reason = SystemReason(errno, QString::fromUtf8(error.what()));
        file.cancelWriting();
        return {TSaveOutcome::Write, reason};
    }
    // QSaveFile's own commit forgets a failed final flush (a full disk then
    // shows up as a short file that replaced a good one), so we ask first,
    // and have the disk hold the bytes before the new file takes the name.
    errno = 0;
    if (!file.flush() || (file.handle() >= 0 && ::fsync(file.handle()) != 0)) {
        const QString reason = SystemReason(errno, file.errorString());
        file.cancelWriting();
        return {TSaveOutcome::Write, reason};
    }
    if (!file.commit())
        return {TSaveOutcome::Write, file.errorString()};
    return {};
}
