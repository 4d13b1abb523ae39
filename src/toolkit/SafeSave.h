#pragma once

#include <QString>

#include <functional>

class QIODevice;

// How a safe save ended: nothing failed, the new file could not be made,
// or writing it failed (the old file is then left as it was).
struct TSaveOutcome
{
    enum TFailure { None, Create, Write };

    TFailure Failure = None;
    // The system's reason for a failure.
    QString Reason;

    explicit operator bool() const { return Failure == None; }
};

// Writes a file through `write` beside the old one (as "<name>.saving-" and
// six letters or digits); the new file takes the old one's place only when
// it is complete and on the disk. New files that a killed save of the same
// file left behind go first. A link is followed: the file it names is
// replaced. `write` may throw a std::exception (a stream that cannot be
// written): the new file is dropped and the exception's text becomes the
// reason. Throws nothing.
TSaveOutcome SaveSafely(const QString &fileName, const std::function<void(QIODevice &file)> &write);
