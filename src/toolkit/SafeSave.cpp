#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace {

// The new file is written under the old one's name, this mark and six
// letters or digits; no file of the user's looks like that.
const QString SavingMark = QStringLiteral(".saving-");
constexpr int SavingSuffixLength = 6;
constexpr int CreateAttempts = 100;

// A write that failed leaves the system's reason in errno (a full disk, a
// file too large, a read-only medium); Qt's own text for it is often
// "Unknown error", and a stream's only says that it stopped.
QString SystemReason(int code, const QString &otherwise)
{
    return code != 0 ? qt_error_string(code) : otherwise;
}

// A link is followed to the file it names, which the save replaces; the
// link itself stays.
QString FinalName(const QString &fileName)
{
    QFileInfo file(fileName);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? fileName : file.filePath();
}

QString SavingSuffix()
{
    static const QLatin1StringView Characters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString suffix;
    for (int i = 0; i < SavingSuffixLength; ++i)
        suffix += Characters.at(QRandomGenerator::global()->bounded(int(Characters.size())));
    return suffix;
}

// A save that was killed (kill -9, the power gone) leaves its new file
// beside the old one; the next save of that file takes it away. Only our
// own names of exactly that file go, and only plain files.
void RemoveLeftSavingFiles(const QFileInfo &target)
{
    const QRegularExpression ours(QStringLiteral("^%1%2[A-Za-z0-9]{%3}$")
                                      .arg(QRegularExpression::escape(target.fileName()),
                                           QRegularExpression::escape(SavingMark))
                                      .arg(SavingSuffixLength));
    const QDir folder = target.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
}

// Makes the new file under a name of ours, with the old file's mode, or as a
// new file of the user's would be made (the umask applies). -1 with errno set
// when it cannot be made.
int CreateSavingFile(const QString &target, QString &path)
{
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        path = target + SavingMark + SavingSuffix();
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && replacing)
            ::fchmod(fd, old.st_mode & 07777);
        return fd;
    }
    return -1;
}

// The old file, when there is one, must be one we may write: a save does
// not get round a file that was made read-only.
bool MayReplace(const QString &target, int &error)
{
    const QFileInfo old(target);
    if (old.isDir()) {
        error = EISDIR;
        return false;
    }
    if (old.exists() && ::access(QFile::encodeName(target).constData(), W_OK) != 0) {
        error = errno;
        return false;
    }
    return true;
}

} // namespace

TSaveOutcome SaveSafely(const QString &fileName, const std::function<void(QIODevice &file)> &write)
{
    const QString target = FinalName(fileName);
    int error = 0;
    if (!MayReplace(target, error))
        return {TSaveOutcome::Create, qt_error_string(error)};
    RemoveLeftSavingFiles(QFileInfo(target));
    QString savingPath;
    const int fd = CreateSavingFile(target, savingPath);
    if (fd < 0)
        return {TSaveOutcome::Create, qt_error_string(errno)};
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(savingPath);
        return {TSaveOutcome::Create, file.errorString()};
    }
    const auto drop = [&file, &savingPath] {
        file.close();
        QFile::remove(savingPath);
    };
    try {
        errno = 0;
        write(file);
    } catch (const std::exception &failure) {
        const QString reason = SystemReason(errno, QString::fromUtf8(failure.what()));
        drop();
        return {TSaveOutcome::Write, reason};
    }
    // Every byte on the disk before the new file takes the name: a full disk
    // must show up here, not as a short file that replaced a good one.
    errno = 0;
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        const QString reason = SystemReason(errno, file.errorString());
        drop();
        return {TSaveOutcome::Write, reason};
    }
    file.close();
    if (std::rename(QFile::encodeName(savingPath).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = qt_error_string(errno);
        QFile::remove(savingPath);
        return {TSaveOutcome::Write, reason};
    }
    return {};
}
