/*
 * Runs SaveSafely against real files in a temporary folder and judges it by what is left on disk:
 * the bytes of the target, the names beside it and its permission bits. Each test makes a folder
 * of its own, so the rows of a data table cannot disturb one another. The writer callback is the
 * only way into a running save, and the crash test uses it to die in the middle. The checks rest
 * on POSIX calls for processes, file modes and the umask.
 */
#include "TestSupport.h"
#include "toolkit/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

TSaveOutcome save(const QString &path, const QByteArray &bytes)
{
    // The writer holds bytes by reference, so it may run only until SaveSafely returns.
    return SaveSafely(path, [&bytes](QIODevice &file) { file.write(bytes); });
}

QStringList entries(const QTemporaryDir &dir)
{
    // Hidden and System make the list complete, with dot files and dangling links, so a stray file
    // cannot go unnoticed. Sorting by name puts "p.cp" before "p.cp.saving-...", which the crash
    // test relies on when it takes the last entry.
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

} // namespace

class TestSafeSave : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveIsTakenAwayByTheNextSave();
    void onlyOurOwnLeftFilesGo_data();
    void onlyOurOwnLeftFilesGo();
    void newFileTakesTheOldMode_data();
    void newFileTakesTheOldMode();
    void linkIsFollowed();
};

// A save killed half-way (kill -9) keeps the old file and leaves its new
// one beside it; the next save of the same file takes that away.
void TestSafeSave::killedSaveIsTakenAwayByTheNextSave()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("p.cp"));
    QVERIFY(WriteFileBytes(target, "the previous project"));

    // SIGKILL cannot be caught, so the save dies in a child process while the parent lives on to
    // look at the folder.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        SaveSafely(target, [](QIODevice &file) {
            file.write(QByteArray(100000, 'n'));
            ::raise(SIGKILL);
        });
        // Reached only if the kill did not happen. Without it the child would run on into the
        // parent's checks, and its copy of dir would delete the folder under the parent.
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Tells a real kill from the plain exit above, which would leave nothing half-way to test.
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(FileBytes(target), QByteArray("the previous project"));
    const QStringList left = entries(dir);
    QCOMPARE(left.size(), 2);
    QVERIFY2(QRegularExpression(QStringLiteral("^p\\.cp\\.saving-[A-Za-z0-9]{6}$")).match(left.last()).hasMatch(),
             qPrintable(left.join(QLatin1Char(' '))));

    QVERIFY(save(target, "the new project"));
    QCOMPARE(entries(dir), QStringList{QStringLiteral("p.cp")});
    QCOMPARE(FileBytes(target), QByteArray("the new project"));
}

void TestSafeSave::onlyOurOwnLeftFilesGo_data()
{
    QTest::addColumn<QString>("name");  // beside p.cp
    QTest::addColumn<QString>("kind");  // "file", "folder" or "link" (to a file of its own)
    QTest::addColumn<bool>("removed");
    // A leftover is the target's full name, ".saving-" and exactly six ASCII letters or digits;
    // the rows below each break one part of that.
    QTest::newRow("ours") << "p.cp.saving-Ab3xYz" << "file" << true;
    QTest::newRow("ours, letters only") << "p.cp.saving-QwErTy" << "file" << true;
    QTest::newRow("five characters") << "p.cp.saving-Ab3xY" << "file" << false;
    QTest::newRow("seven characters") << "p.cp.saving-Ab3xYz7" << "file" << false;
    QTest::newRow("not a letter") << "p.cp.saving-Ab3x_z" << "file" << false;
    QTest::newRow("another project's") << "q.cp.saving-Ab3xYz" << "file" << false;
    QTest::newRow("a longer name's") << "xp.cp.saving-Ab3xYz" << "file" << false;
    // Six letters after a dot, but without the "saving-" part.
    QTest::newRow("a six-letter extension") << "p.cp.backup" << "file" << false;
    QTest::newRow("a recovery copy") << "p.cp.recovery" << "file" << false;
    // Here and in the next row the name fits exactly, so only the kind of entry can spare it.
    QTest::newRow("a folder") << "p.cp.saving-Ab3xYz" << "folder" << false;
    QTest::newRow("a link") << "p.cp.saving-Ab3xYz" << "link" << false;
}

void TestSafeSave::onlyOurOwnLeftFilesGo()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString neighbour = dir.filePath(name);
    const QString linked = dir.filePath(QStringLiteral("linked.txt"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(name));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(WriteFileBytes(linked, "kept"));
        QVERIFY(QFile::link(linked, neighbour));
    } else {
        QVERIFY(WriteFileBytes(neighbour, "left"));
    }

    QVERIFY(save(dir.filePath(QStringLiteral("p.cp")), "project"));
    // exists() follows links and isSymLink() does not, so a link counts as present even if its
    // target were gone.
    QCOMPARE(QFileInfo::exists(neighbour) || QFileInfo(neighbour).isSymLink(), !removed);
    if (kind == QLatin1String("link"))
        QCOMPARE(FileBytes(linked), QByteArray("kept"));
}

void TestSafeSave::newFileTakesTheOldMode_data()
{
    QTest::addColumn<int>("oldMode");  // -1: no old file
    QTest::newRow("no old file") << -1;
    QTest::newRow("0640") << 0640;
    QTest::newRow("0600") << 0600;
    QTest::newRow("0664") << 0664;
}

void TestSafeSave::newFileTakesTheOldMode()
{
    QFETCH(int, oldMode);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("p.cp"));
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (oldMode >= 0) {
        QVERIFY(WriteFileBytes(target, "old"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)), 0);
    }
    QVERIFY(save(target, "new"));
    struct stat saved {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &saved), 0);
    // 07777 drops the file type bits. With no old file the usual creation mode is expected: a
    // umask of 022 gives 0666 & ~022 = 0644.
    QCOMPARE(int(saved.st_mode & 07777), oldMode >= 0 ? oldMode : int(0666 & ~mask));
}

// A project reached through a link: the file it names takes the new bytes,
// and the link stays a link.
void TestSafeSave::linkIsFollowed()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.cp"));
    const QString link = dir.filePath(QStringLiteral("link.cp"));
    QVERIFY(WriteFileBytes(real, "old"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(save(link, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FileBytes(real), QByteArray("new"));
    // The exact list also shows that no temporary file stayed behind.
    QCOMPARE(entries(dir), (QStringList{QStringLiteral("link.cp"), QStringLiteral("real.cp")}));
}

QTEST_APPLESS_MAIN(TestSafeSave)
#include "tst_safesave.moc"
