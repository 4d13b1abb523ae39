/*
 * Tests the data exchange of a running station: values of controls go out to files, input files
 * are read into slots, and the display carries the slots on to the instruments. A test builds its
 * rooms, instruments and variables with the helpers of the test class, names the files with
 * setOutFiles and setInFiles, then starts the exchange. It calls ExchangeTimerTimer and
 * DisplayTimerTimer itself, so that file traffic and display happen at known points. Results are
 * read from the files' bytes, the slots in InValues, and the widgets of the main window. Many
 * tests run in two modes: stream mode, which keeps handles from the start, and "Dos Mode", which
 * lets events run during its attempts.
 */
#include "app/MainForm.h"
#include "channels/GXServer.h"
#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace {

// legacyOutputFile compares this with the text the dialogs recorded, letter for letter, so a
// change of the message has to be made here too.
const QString CannotCreate = QStringLiteral("Файл создать не удалось, попробуйте изменить имя файла");

// The smallest control instrument: a value of its own that reports every change.
class TTestControl : public TBaseIndicator
{
    Q_OBJECT

public:
    explicit TTestControl(QWidget *parent = nullptr)
        : TBaseIndicator(parent)
    {
        setMode(Control);
    }

    // The value is stored before Change() reports it, so whoever is told of the change and asks
    // Current() gets the new value. The tests rely on this report: after a start, a WriteCurrent
    // is what makes OutputsChanged() true.
    void WriteCurrent(double value) override
    {
        storeCurrent(value);
        Change();
    }
};

// The bits of the double are taken as one 64-bit integer and laid out low-order byte first,
// whatever the byte order of the machine. 3.25 has the bits 0x400A000000000000 and gives 00 00 00
// 00 00 00 0a 40.
QByteArray valueBytes(double value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint64>(std::bit_cast<quint64>(value), bytes.data());
    return bytes;
}

// An exchange file: the count, then the values.
QByteArray exchangeBytes(qint32 count, const QList<double> &values)
{
    // The count is written as given and is not compared with the number of values. Tests use that
    // to build files that contradict themselves: exchangeBytes(7, {10.0, 20.0, 30.0}) is 28 bytes
    // long and claims seven values.
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(count, bytes.data());
    for (double value : values)
        bytes += valueBytes(value);
    return bytes;
}

// The count is the length of the list here. An empty list gives the four zero bytes of a count of
// 0.
QByteArray exchangeBytes(const QList<double> &values)
{
    return exchangeBytes(qint32(values.size()), values);
}

// An existing file is truncated and filled in place, so it stays the same file and a handle held
// by the exchange sees the new contents. To put a different file under the name, remove the old
// one first or use renameOver. A failed check leaves just this helper: the test is marked as
// failed, but its own body goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty file. Where the difference
// matters, the test asks QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QCOMPARE takes doubles as equal when they differ by a tiny fraction, so a changed low-order byte
// would slip through. Comparing the bits shows it.
quint64 bitsOf(double value)
{
    return std::bit_cast<quint64>(value);
}

// The file that had the target name loses it but lives on for whoever has it open. That is the
// case the exchange must notice: its handle still works, yet leads to the former file.
bool renameOver(const QString &from, const QString &to)
{
    // QFile::rename refuses to replace a file; programs that write safely do exactly that.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// mkfifo refuses a name already in use, so a FIFO that is to take the place of a file is made
// under another name and moved with renameOver.
bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whoever waits in an open of the FIFO for a writer is let go after a
// second: a regression then fails on its time instead of hanging the test.
class TFifoRelease
{
public:
    explicit TFifoRelease(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { run(); })
    {
    }
    // Sets the flag, wakes the thread and waits for its end, so the test pays the full second just
    // when something really hung. The thread uses the members of this object, therefore the join
    // has to come before they are destroyed.
    ~TFifoRelease()
    {
        {
            // The flag is changed under the mutex the waiting thread uses. Otherwise the change
            // and the wake-up could fall between its look at the flag and its sleep, and the
            // destructor would sit out the rest of the second.
            const std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Q_DISABLE_COPY(TFifoRelease)

private:
    void run()
    {
        // wait_for returns what the predicate says at the end: true after a dismissal, when the
        // FIFO is left alone, and false once the second is over. The predicate also covers a
        // dismissal that came before the wait began, and wake-ups without a cause.
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_dismissed; }))
            return;
        // Opening both ends never waits, and counts as the writer the reader waits for.
        if (const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK); fd >= 0)
            ::close(fd);
    }

    // Encoded once before the thread starts and constant from then on, so the thread reads it
    // without the lock.
    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    // Declared last because members are initialised in the order of declaration: the thread starts
    // in the initialiser list and at once uses the mutex, the condition and the flag, which must
    // exist by then.
    std::thread m_thread;
};

// A menu item of the View kind with the tool bar or list it shows and hides; the tests check that
// the tick of the one and the visibility of the other agree.
struct TView
{
    QAction *item;
    QWidget *control;
};

} // namespace

// The window, project, exchange, scripted dialogs and temporary folder (m_main, m_project,
// m_exchange, m_dialogs, m_dir) come from the base class. A slot whose name ends in _data supplies
// the rows for the test of the same name, and init and cleanup run around each row, so no row sees
// the files or variables of another.
class TestExchange : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startWithoutFilesRunsOnlyTheDisplay();
    void startCompactsTheWindow_data();
    void startCompactsTheWindow();
    void sizeIsRememberedOnlyAboveTheCompactSize_data();
    void sizeIsRememberedOnlyAboveTheCompactSize();
    void streamStartFailsOnAMissingFile_data();
    void streamStartFailsOnAMissingFile();
    void reopeningOnAMissingFileStops();
    void dosModeStartsWithMissingFiles();
    void exchangeFilesAreRegularFiles_data();
    void exchangeFilesAreRegularFiles();
    void replacedFileIsOpenedAgain_data();
    void replacedFileIsOpenedAgain();
    void shrunkVarsKeepTheFormerTail_data();
    void shrunkVarsKeepTheFormerTail();
    void startWritesTheControlAndTheDisplayReadsItBack_data();
    void startWritesTheControlAndTheDisplayReadsItBack();
    void controlChangesWhileStoppedAreNotNoted();
    void inputFileIsReadIntoTheSlots_data();
    void inputFileIsReadIntoTheSlots();
    void shortInputFile_data();
    void shortInputFile();
    void intervalZeroGivesNoExchangeTicks();
    void stopAndStartAgainReopensTheFiles();
    void restoreBringsBackTheListsAndTheSize();
    void runCommandStartsAndStops();
    void dosUnknownNumbersArePassedOver_data();
    void dosUnknownNumbersArePassedOver();
    void dosStartGivesEveryOutputFileOneAttempt();
    void dosLoopSurvivesWhatEventsDo_data();
    void dosLoopSurvivesWhatEventsDo();
    void listsChangedWhileRunning();
    void unknownInputNumbersKeepTheOthersInPlace();
    void inputInSeveralPlacesTakesTheLastValueRead_data();
    void inputInSeveralPlacesTakesTheLastValueRead();
    void displayFollowsItsInputThroughNewLayouts_data();
    void displayFollowsItsInputThroughNewLayouts();
    void controlsFollowTheirOutputsThroughLinkChanges_data();
    void controlsFollowTheirOutputsThroughLinkChanges();
    void outputsWithoutAValueTakeTheirEightBytes_data();
    void outputsWithoutAValueTakeTheirEightBytes();
    void defaultExchangeFile_data();
    void defaultExchangeFile();
    void legacyOutputFile_data();
    void legacyOutputFile();
    void legacyInputFileIsOnlyNamed();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    TCRForm *addRoom();
    TIndicatorLabel *addLabel(TCRForm *room, int input);
    TTestControl *addControl(TCRForm *room, double value);
    int addInput(double value = 0.0);
    int addOutput(double *slot);
    QList<TView> designViews() const;
    // Runs `step` at each of the next passes of the event loop until it returns true.
    void everyPass(std::function<bool(int pass)> step);

    // Set by everyPass and owned here rather than by the window, so the timer outlives a step that
    // destroys the window.
    std::unique_ptr<QTimer> m_passes;
};

// The window is shown because isVisible() of a tool bar or list is false as long as its window is
// hidden, and many checks rest on it.
void TestExchange::init()
{
    startStation();
    m_main->show();
}

// The timer goes first: its step reaches for the window, the project and the exchange, and must
// not fire while the station is taken down.
void TestExchange::cleanup()
{
    m_passes.reset();
    stopStation();
}

// The number in the name is the count of rooms plus one, so the first room is "Панель 1" and the
// second "Панель 2".
TCRForm *TestExchange::addRoom()
{
    return m_project->CreateNewControlRoom(QStringLiteral("Панель %1").arg(m_project->Rooms.size() + 1));
}

// Instruments come in as a project file brings them, without variables of
// their own; each test links them by hand.
TIndicatorLabel *TestExchange::addLabel(TCRForm *room, int input)
{
    // The project takes the instrument over, and the new one is found as the last of the room. The
    // pointer handed back is borrowed. The input must exist already, because its number is used as
    // an index into InValues without a check.
    m_project->InsertReadInstrument(room, std::make_unique<TIndicatorLabel>());
    auto *label = static_cast<TIndicatorLabel *>(room->Instrument(room->InstrumentCount() - 1));
    label->setValueSlot(m_project->InValues[size_t(input)].get());
    return label;
}

// The value is set before the control is linked to an output. The caller passes the control's
// ValueSlot() to addOutput, or links it with MakeLink when the project itself has to know of the
// link.
TTestControl *TestExchange::addControl(TCRForm *room, double value)
{
    m_project->InsertReadInstrument(room, std::make_unique<TTestControl>());
    auto *control = static_cast<TTestControl *>(room->Instrument(room->InstrumentCount() - 1));
    control->WriteCurrent(value);
    return control;
}

// Returns the number that a file's Vars use for this input, which is its index in InValues. A
// starting value other than zero lets a test tell a slot nobody wrote to from one that was read as
// zero.
int TestExchange::addInput(double value)
{
    m_project->AddInput();
    *m_project->InValues.back() = value;
    return int(m_project->InValues.size()) - 1;
}

// The slot is attached to the output just appended. A null slot is allowed and gives an output
// linked to nothing, which the files must show as 0.0.
int TestExchange::addOutput(double *slot)
{
    m_project->AddOutPut();
    m_project->OutValues.setSlot(m_project->OutValues.size() - 1, slot);
    return int(m_project->OutValues.size()) - 1;
}

// These five vanish at a start and are on view while the station is being designed. The run tool
// bar is left out on purpose, since a start treats it differently for the operator and for
// automation.
QList<TView> TestExchange::designViews() const
{
    return {{FindControl<QAction>(*m_main, "IndicatorToolBar1"), FindControl<QToolBar>(*m_main, "IndicatorToolBar")},
            {FindControl<QAction>(*m_main, "ControlsToolBar1"), FindControl<QToolBar>(*m_main, "ControlToolBar")},
            {FindControl<QAction>(*m_main, "InPuts1"), FindControl<QTreeView>(*m_main, "InListView")},
            {FindControl<QAction>(*m_main, "Outs1"), FindControl<QTreeView>(*m_main, "OutListView")},
            {FindControl<QAction>(*m_main, "ProjectTree1"), FindControl<QTreeView>(*m_main, "ProjectTreeView")}};
}

// An interval of 0 makes the timer fire once per pass of the event loop. In "Dos Mode" the
// exchange lets events run inside StartExchange and ExchangeTimerTimer, so the step acts in the
// middle of those calls. The first call gets pass 1. The step is copied into the connection, so
// what it captures by reference must still exist whenever it runs.
void TestExchange::everyPass(std::function<bool(int pass)> step)
{
    m_passes = std::make_unique<QTimer>();
    m_passes->setInterval(0);
    // Shared, so that the count lives as long as the connection and goes on from one timeout to
    // the next after this function has returned.
    auto pass = std::make_shared<int>(0);
    QTimer *timer = m_passes.get();
    connect(timer, &QTimer::timeout, timer, [timer, pass, step] {
        if (step(++*pass))
            timer->stop();
    });
    timer->start();
}

// ---------------------------------------------------------------------------

void TestExchange::startWithoutFilesRunsOnlyTheDisplay()
{
    const int input = addInput(4.5);
    TIndicatorLabel *label = addLabel(addRoom(), input);

    m_exchange->StartExchange();
    QVERIFY(m_exchange->IsStarted());
    QVERIFY(m_exchange->IsDisplaying());
    QVERIFY(m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());

    // Asks for the outputs to be written although no output file is named: the tick must come to
    // its end, leave the input's value alone and create no file.
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();
    QVERIFY(!m_exchange->IsBusy());
    QCOMPARE(*m_project->InValues[size_t(input)], 4.5);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());

    // The slot has held 4.5 since before the start, but the label still shows 0.0. The exchange
    // tick moves values between files and slots, and it takes the display tick to bring them into
    // the instruments.
    QCOMPARE(label->Current(), 0.0);
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 4.5);
}

void TestExchange::startCompactsTheWindow_data()
{
    QTest::addColumn<bool>("automation");
    QTest::newRow("operator") << false;
    QTest::newRow("automation") << true;
}

// Both ways of starting must hide the design views, shrink the window and switch the rooms to
// controlling. They differ in the run tool bar: a start by the operator brings it back even if it
// had been hidden, while one through Automation() leaves it out of sight.
void TestExchange::startCompactsTheWindow()
{
    QFETCH(bool, automation);
    TCRForm *room = addRoom();
    QVERIFY(!room->Controlling());
    // The operator had hidden the run tool bar.
    m_main->RunToolBar1Click();
    QVERIFY(!FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible());
    const QSize before = m_main->size();

    if (automation)
        m_main->Automation().StartExchange();
    else
        m_exchange->StartExchange();

    QCOMPARE(FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible(), !automation);
    QCOMPARE(FindControl<QAction>(*m_main, "RunToolBar1")->isChecked(), !automation);
    for (const TView &view : designViews()) {
        QVERIFY2(!view.item->isChecked(), qPrintable(view.item->text()));
        QVERIFY2(!view.control->isVisible(), qPrintable(view.item->text()));
    }
    QVERIFY(FindControl<QToolButton>(*m_main, "StopBtn")->isEnabled());
    QVERIFY(!FindControl<QToolButton>(*m_main, "RunBtn")->isEnabled());
    QVERIFY(FindControl<QToolButton>(*m_main, "RestoreTB")->isEnabled());
    // The width stays and the height becomes 120. The former size is kept in SavedHeight and
    // SavedWidth, from which the restore command brings it back.
    QCOMPARE(m_main->size(), QSize(before.width(), 120));
    QCOMPARE(m_main->SavedHeight(), before.height());
    QCOMPARE(m_main->SavedWidth(), before.width());
    QVERIFY(room->Controlling());
    QCOMPARE(FindControl<QAction>(*m_main, "StartExcahge1")->text(), QStringLiteral("&Останов"));
    QVERIFY(m_exchange->IsStarted());
}

void TestExchange::sizeIsRememberedOnlyAboveTheCompactSize_data()
{
    QTest::addColumn<QSize>("second");
    QTest::addColumn<QSize>("remembered");
    // The first start remembers 460 x 330.
    QTest::newRow("still compact") << QSize(460, 120) << QSize(460, 330);
    // The limits are 200 in width and 120 in height, and a size exactly on them does not count. At
    // 460 x 120 the width alone is above its limit and the old size stays remembered; 201 x 121 is
    // the smallest size that replaces it.
    QTest::newRow("narrow and compact") << QSize(200, 120) << QSize(460, 330);
    QTest::newRow("just above both") << QSize(201, 121) << QSize(201, 121);
    QTest::newRow("enlarged") << QSize(520, 400) << QSize(520, 400);
}

// The first start stores 460 x 330 and leaves the window compact, and the stop does not enlarge it
// again. The resize then stands for what the user does between two runs, and the second start has
// to decide whether that size is worth remembering.
void TestExchange::sizeIsRememberedOnlyAboveTheCompactSize()
{
    QFETCH(QSize, second);
    QFETCH(QSize, remembered);
    QCOMPARE(m_main->size(), QSize(460, 330));
    m_exchange->StartExchange();
    m_exchange->StopExchange();
    m_main->resize(second);
    // Makes sure the window really took the size. Were it held back by a minimum size, the second
    // start would judge another size than the row names.
    QCOMPARE(m_main->size(), second);

    m_exchange->StartExchange();
    QCOMPARE(QSize(m_main->SavedWidth(), m_main->SavedHeight()), remembered);
}

void TestExchange::streamStartFailsOnAMissingFile_data()
{
    QTest::addColumn<bool>("outputThere");
    QTest::addColumn<bool>("inputThere");
    QTest::newRow("output missing") << false << true;
    QTest::newRow("input missing") << true << false;
}

// Stream mode opens its files at the start, and one that fails undoes the whole start: no timer,
// no handle, no change to window or rooms. In the row "input missing" the output file is there and
// can be opened, yet it must keep its old bytes, so nothing may be written before every file is
// open.
void TestExchange::streamStartFailsOnAMissingFile()
{
    QFETCH(bool, outputThere);
    QFETCH(bool, inputThere);
    const QByteArray outputBefore = exchangeBytes({1.0, 2.0});
    if (outputThere)
        writeFile(path("out.dat"), outputBefore);
    if (inputThere)
        writeFile(path("in.dat"), exchangeBytes({3.0}));
    TCRForm *room = addRoom();
    const int output = addOutput(addControl(room, 9.0)->ValueSlot());
    const int input = addInput();
    m_exchange->setOutFiles({{path("out.dat"), {output}}});
    m_exchange->setInFiles({{path("in.dat"), {input}}});
    const QSize before = m_main->size();

    m_exchange->StartExchange();

    QVERIFY(!m_exchange->IsStarted());
    QVERIFY(!m_exchange->IsDisplaying());
    QVERIFY(!m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    QVERIFY(m_exchange->OutHandleCount() == 0);
    QVERIFY(m_exchange->InHandleCount() == 0);
    QCOMPARE(FindControl<QAction>(*m_main, "StartExcahge1")->text(), QStringLiteral("&Старт"));
    QVERIFY(FindControl<QToolButton>(*m_main, "RunBtn")->isEnabled());
    QVERIFY(!FindControl<QToolButton>(*m_main, "StopBtn")->isEnabled());
    QVERIFY(!FindControl<QToolButton>(*m_main, "RestoreTB")->isEnabled());
    for (const TView &view : designViews())
        QVERIFY2(view.item->isChecked() && view.control->isVisible(), qPrintable(view.item->text()));
    QCOMPARE(m_main->size(), before);
    QVERIFY(!room->Controlling());
    // Nothing was created, and nothing opened was written.
    QCOMPARE(QFile::exists(path("out.dat")), outputThere);
    QCOMPARE(QFile::exists(path("in.dat")), inputThere);
    if (outputThere)
        QCOMPARE(readFile(path("out.dat")), outputBefore);
}

// Files changed while running are opened anew; one that cannot be opened
// stops the exchange as it would have kept it from starting.
void TestExchange::reopeningOnAMissingFileStops()
{
    writeFile(path("in.dat"), exchangeBytes({3.0}));
    const int input = addInput();
    m_exchange->setInFiles({{path("in.dat"), {input}}});
    QVERIFY(m_exchange->StartExchange());
    QVERIFY(m_exchange->ReopenFiles());
    QVERIFY(m_exchange->IsRunning());
    QCOMPARE(m_exchange->InHandleCount(), size_t(1));

    // Naming the missing file does not stop the exchange by itself; ReopenFiles does, when it
    // fails to open it. It then returns false with the handles closed and the buttons back in
    // their stopped state.
    m_exchange->setInFiles({{path("gone.dat"), {input}}});
    QVERIFY(!m_exchange->ReopenFiles());
    QVERIFY(!m_exchange->IsRunning());
    QVERIFY(!m_exchange->IsStarted());
    QVERIFY(m_exchange->InHandleCount() == 0);
    QVERIFY(FindControl<QToolButton>(*m_main, "RunBtn")->isEnabled());
    QVERIFY(!FindControl<QToolButton>(*m_main, "StopBtn")->isEnabled());
}

// A missing file is no obstacle in this mode, neither at the start nor at a tick. It is not
// created, and the input keeps its 2.5.
void TestExchange::dosModeStartsWithMissingFiles()
{
    m_exchange->setDosMode(true);
    const int output = addOutput(addControl(addRoom(), 9.0)->ValueSlot());
    const int input = addInput(2.5);
    m_exchange->setOutFiles({{path("out.dat"), {output}}});
    m_exchange->setInFiles({{path("in.dat"), {input}}});

    m_exchange->StartExchange();
    QVERIFY(m_exchange->IsStarted());
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();
    QVERIFY(!QFile::exists(path("out.dat")));
    QVERIFY(!QFile::exists(path("in.dat")));
    QCOMPARE(*m_project->InValues[size_t(input)], 2.5);

    // Once the files are there, the next tick uses them.
    writeFile(path("out.dat"), {});
    writeFile(path("in.dat"), exchangeBytes({4.0}));
    // Marked once more, so that the check does not depend on whether the tick that found no file
    // kept the mark.
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(readFile(path("out.dat")), exchangeBytes({9.0}));
    QCOMPARE(*m_project->InValues[size_t(input)], 4.0);
}

// Twelve rows: two modes, two directions and three kinds of things that can be opened under a file
// name but are no regular files.
void TestExchange::exchangeFilesAreRegularFiles_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("kind");
    for (bool dosMode : {false, true})
        for (bool output : {false, true})
            for (const char *kind : {"FIFO", "folder", "device"}) {
                const QByteArray name = QByteArray(dosMode ? "Dos Mode, " : "stream, ")
                                        + (output ? "output " : "input ") + kind;
                QTest::newRow(name.constData()) << dosMode << output << QString::fromLatin1(kind);
            }
}

// Something that is not a regular file has to be treated like a missing one: it refuses the start
// in stream mode and is passed over at each tick in "Dos Mode". With a FIFO the open itself is the
// danger, since it can wait for the other end. Such a wait ends after about a second through
// TFifoRelease, and the limits of 1000 ms turn it into a failure.
void TestExchange::exchangeFilesAreRegularFiles()
{
    QFETCH(bool, dosMode);
    QFETCH(bool, output);
    QFETCH(QString, kind);
    m_exchange->setDosMode(dosMode);
    // A device that would give zeros to every read and take every write.
    QString file = QStringLiteral("/dev/zero");
    if (kind == QLatin1String("FIFO")) {
        file = path("x.dat");
        QVERIFY(makeFifo(file));
    } else if (kind == QLatin1String("folder")) {
        file = path("x.dat");
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x.dat")));
    }
    TCRForm *room = addRoom();
    const int input = addInput(2.5);
    if (output)
        m_exchange->setOutFiles({{file, {addOutput(addControl(room, 9.0)->ValueSlot())}}});
    else
        m_exchange->setInFiles({{file, {input}}});
    std::optional<TFifoRelease> release;
    if (kind == QLatin1String("FIFO"))
        release.emplace(file);
    QElapsedTimer clock;
    clock.start();

    const bool started = m_exchange->StartExchange();
    if (!dosMode) {
        // As for a missing file: nothing runs.
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!started);
        QVERIFY(!m_exchange->IsStarted());
        QVERIFY(!m_exchange->IsDisplaying());
        QVERIFY(m_exchange->OutHandleCount() == 0 && m_exchange->InHandleCount() == 0);
        QVERIFY(!room->Controlling());
        return;
    }
    // "Dos Mode" passes the file over at every tick, as a missing one.
    QVERIFY(started);
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(m_exchange->IsStarted());
    QVERIFY(!m_exchange->IsBusy());
    QCOMPARE(*m_project->InValues[size_t(input)], 2.5);
}

void TestExchange::replacedFileIsOpenedAgain_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("how");
    for (bool output : {false, true})
        for (const char *how : {"written anew", "renamed over", "missing at one tick", "a FIFO at one tick"}) {
            const QByteArray name = (output ? "output, " : "input, ") + QByteArray(how);
            QTest::newRow(name.constData()) << output << QString::fromLatin1(how);
        }
}

// An open handle stays with the old file when another takes over its name, so the exchange has to
// compare the name with the handle from time to time. Traced for an input: 1.0 is read from the
// first file, 2.0 from the one put in its place, and 3.0 after that one is rewritten.
void TestExchange::replacedFileIsOpenedAgain()
{
    QFETCH(bool, output);
    QFETCH(QString, how);
    const QString file = path("x.dat");
    const QString aside = path("x.new");
    writeFile(file, exchangeBytes({1.0}));
    TTestControl *control = addControl(addRoom(), 9.0);
    const int input = addInput();
    if (output)
        m_exchange->setOutFiles({{file, {addOutput(control->ValueSlot())}}});
    else
        m_exchange->setInFiles({{file, {input}}});
    QVERIFY(m_exchange->StartExchange());
    m_exchange->ExchangeTimerTimer();
    if (output)
        QCOMPARE(readFile(file), exchangeBytes({9.0}));
    else
        QCOMPARE(*m_project->InValues[size_t(input)], 1.0);

    // What the other side puts in place: a value to read, or one that ours must replace.
    const QByteArray replacement = exchangeBytes({2.0});
    if (how == QLatin1String("written anew")) {
        // The exchange still holds the old file open, so that file goes on existing without a name
        // and the one written next is certainly a different one.
        QVERIFY(QFile::remove(file));
        writeFile(file, replacement);
    } else {
        if (how == QLatin1String("missing at one tick")) {
            QVERIFY(QFile::remove(file));
        } else if (how == QLatin1String("a FIFO at one tick")) {
            QVERIFY(makeFifo(aside));
            QVERIFY(renameOver(aside, file));
        }
        // These two rows put an extra tick between the old file and the new one. At that tick the
        // name leads to nothing, or to a FIFO, and the exchange must keep working with the handle
        // it has.
        if (how != QLatin1String("renamed over")) {
            // Meanwhile the old file stays in use, and the tick does not wait.
            std::optional<TFifoRelease> release;
            if (how == QLatin1String("a FIFO at one tick"))
                release.emplace(file);
            // The name is looked at again only after this interval, so the test waits a little
            // longer than that. qSleep runs no events, so neither timer can tick in the meantime.
            QTest::qSleep(TExchange::ReplacementCheckInterval + 5);
            QElapsedTimer clock;
            clock.start();
            m_exchange->ExchangeTimerTimer();
            QVERIFY(clock.elapsed() < 1000);
            if (!output)
                QCOMPARE(*m_project->InValues[size_t(input)], 1.0);
        }
        writeFile(aside, replacement);
        QVERIFY(renameOver(aside, file));
    }

    // The first tick after the check interval follows the name to the new file.
    QTest::qSleep(TExchange::ReplacementCheckInterval + 5);
    m_exchange->ExchangeTimerTimer();
    if (output) {
        // The new file gets the current value at once, and every change after it.
        QCOMPARE(readFile(file), exchangeBytes({9.0}));
        control->WriteCurrent(4.0);
        m_exchange->ExchangeTimerTimer();
        QCOMPARE(readFile(file), exchangeBytes({4.0}));
    } else {
        QCOMPARE(*m_project->InValues[size_t(input)], 2.0);
        // Written in place from now on: the same file, still read.
        writeFile(file, exchangeBytes({3.0}));
        // No wait is needed here: the interval applies to the check for a replaced file, while the
        // contents are read at each tick.
        m_exchange->ExchangeTimerTimer();
        QCOMPARE(*m_project->InValues[size_t(input)], 3.0);
    }
}

void TestExchange::shrunkVarsKeepTheFormerTail_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::newRow("stream") << false;
    QTest::newRow("Dos Mode") << true;
}

void TestExchange::shrunkVarsKeepTheFormerTail()
{
    QFETCH(bool, dosMode);
    m_exchange->setDosMode(dosMode);
    const QByteArray before = exchangeBytes({1.0, 2.0, 3.0});
    writeFile(path("out.dat"), before);
    const int output = addOutput(addControl(addRoom(), 9.0)->ValueSlot());
    m_exchange->setOutFiles({{path("out.dat"), {output}}});

    m_exchange->StartExchange();

    const QByteArray after = readFile(path("out.dat"));
    // The writer does not cut the file. Of the 28 bytes (4 for the count and three values of 8),
    // the first 12 are replaced by count 1 and 9.0, and the 16 bytes of the two former values stay
    // as they were.
    QCOMPARE(after.size(), 28);
    QCOMPARE(after.left(12), exchangeBytes({9.0}));
    QCOMPARE(after.mid(12), before.mid(12));
}

void TestExchange::startWritesTheControlAndTheDisplayReadsItBack_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::newRow("stream") << false;
    QTest::newRow("Dos Mode") << true;
}

// The default file is both the output and the input file, so a value written by one tick comes
// back as an input at the next. The whole way is covered: control, output slot, file, input slot,
// label.
void TestExchange::startWritesTheControlAndTheDisplayReadsItBack()
{
    QFETCH(bool, dosMode);
    m_exchange->setDosMode(dosMode);
    m_exchange->CreateDefaultOutInFiles();
    const QString file = m_project->ProgramDir + QStringLiteral("000.dat");
    TCRForm *room = addRoom();
    // The control gets its output as a placed key would.
    TTestControl *control = addControl(room, 3.25);
    m_project->AddOutPut();
    m_project->MakeLink(m_project->Outputs()->item(0), control);
    QList<TFileDescription> changedOutFiles = m_exchange->OutFiles();
    // Adding an output and linking it does not put it into a file. Its number has to be entered in
    // the file's Vars, which the test does here by hand.
    changedOutFiles[0].Vars << 0;
    m_exchange->setOutFiles(changedOutFiles);
    // A label placed by the operator gets an input of its own in the same file.
    room->InsertIndicator(std::make_unique<TIndicatorLabel>());
    auto *label = static_cast<TIndicatorLabel *>(room->Instrument(1));
    // InsertIndicator, unlike addLabel, creates an input for the instrument and enters it in the
    // input file.
    QCOMPARE(m_exchange->InFiles()[0].Vars, QList<qint32>{0});
    const int input = 0;

    m_exchange->StartExchange();
    // Count 1, then 3.25 as a little-endian double.
    QCOMPARE(readFile(file), QByteArray::fromHex("01000000" "0000000000000a40"));
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(input)], 3.25);
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 3.25);

    // The operator moves the control: the next tick writes, the one after reads it back.
    control->WriteCurrent(7.5);
    QVERIFY(m_exchange->OutputsChanged());
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(readFile(file), exchangeBytes({7.5}));
    QVERIFY(!m_exchange->OutputsChanged());
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 7.5);
}

void TestExchange::controlChangesWhileStoppedAreNotNoted()
{
    writeFile(path("out.dat"), {});
    TTestControl *control = addControl(addRoom(), 1.0);
    m_exchange->setOutFiles({{path("out.dat"), {addOutput(control->ValueSlot())}}});
    m_exchange->StartExchange();
    m_exchange->StopExchange();

    // The start copied 1.0 into the control's slot. A change made after the stop sets no mark and
    // does not reach the slot or the file.
    control->WriteCurrent(2.0);
    QVERIFY(!m_exchange->OutputsChanged());
    QCOMPARE(*control->ValueSlot(), 1.0);
    QCOMPARE(readFile(path("out.dat")), exchangeBytes({1.0}));
}

void TestExchange::inputFileIsReadIntoTheSlots_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::newRow("stream") << false;
    QTest::newRow("Dos Mode") << true;
}

void TestExchange::inputFileIsReadIntoTheSlots()
{
    QFETCH(bool, dosMode);
    m_exchange->setDosMode(dosMode);
    // The count in the file says 7: readers go by their own Vars.
    writeFile(path("in.dat"), exchangeBytes(7, {10.0, 20.0, 30.0}));
    const int first = addInput();
    const int second = addInput(5.0);
    const int third = addInput();
    m_exchange->setInFiles({{path("in.dat"), {third, first}}});
    TIndicatorLabel *label = addLabel(addRoom(), first);

    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();

    // The order of Vars decides, not the numbers in it: with {third, first} the value 10.0 goes to
    // the third input and 20.0 to the first. The second input is in no file and keeps 5.0, and the
    // 30.0 has no place in Vars and is ignored.
    QCOMPARE(*m_project->InValues[size_t(third)], 10.0);
    QCOMPARE(*m_project->InValues[size_t(first)], 20.0);
    QCOMPARE(*m_project->InValues[size_t(second)], 5.0);
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 20.0);
}

// The sizes stand for the places where a file can end: empty, inside the count (2), after it (4),
// inside the first value (9), after it (12), and one byte before the end of the second (19) and
// third (27) values.
void TestExchange::shortInputFile_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::addColumn<int>("size");
    for (bool dosMode : {false, true})
        for (int size : {0, 2, 4, 9, 12, 19, 27}) {
            const QByteArray name = (dosMode ? "Dos Mode, " : "stream, ") + QByteArray::number(size) + " bytes";
            QTest::newRow(name.constData()) << dosMode << size;
        }
}

void TestExchange::shortInputFile()
{
    QFETCH(bool, dosMode);
    QFETCH(int, size);
    m_exchange->setDosMode(dosMode);
    // Values whose every byte counts, so a partial value shows.
    const QByteArray full = exchangeBytes({0.1, -2.7, 1e300});
    writeFile(path("in.dat"), full.left(size));
    constexpr double before = 7.77;
    for (int i = 0; i < 3; ++i)
        addInput(before);
    m_exchange->setInFiles({{path("in.dat"), {0, 1, 2}}});

    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();

    for (int j = 0; j < 3; ++j) {
        // The bytes the file holds of value j replace the low-order bytes of the old value.
        QByteArray expected = valueBytes(before);
        // mid() gives fewer than 8 bytes at the end of the file and none beyond it. With 9 bytes,
        // value 0 has five bytes present, which replace the low five of 7.77, while values 1 and 2
        // have none and stay whole.
        const QByteArray present = full.left(size).mid(4 + 8 * j, 8);
        expected.replace(0, present.size(), present);
        QCOMPARE(bitsOf(*m_project->InValues[size_t(j)]), qFromLittleEndian<quint64>(expected.constData()));
    }
    // Reading must not lengthen the file to the size its Vars would need.
    QCOMPARE(readFile(path("in.dat")).size(), size);
}

// A QTimer with interval 0 would fire at each pass of the event loop. Here 0 means the opposite:
// no exchange ticks, with the display still running. Even a direct call of ExchangeTimerTimer
// leaves the file unread, so the input stays at 0.0.
void TestExchange::intervalZeroGivesNoExchangeTicks()
{
    writeFile(path("in.dat"), exchangeBytes({6.5}));
    const int input = addInput();
    m_exchange->setInFiles({{path("in.dat"), {input}}});
    TIndicatorLabel *label = addLabel(addRoom(), input);
    m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->setInterval(0);

    m_exchange->StartExchange();
    QVERIFY(m_exchange->IsDisplaying());
    QVERIFY(!m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(input)], 0.0);
    *m_project->InValues[size_t(input)] = 1.5;
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 1.5);

    // Setting an interval while the exchange runs starts the timer that the start had left idle,
    // and from then on a tick reads the file.
    m_exchange->setExchangeInterval(25);
    QVERIFY(m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(input)], 6.5);

    // Whoever sets 0 on the running timer: the ticks stop, the display goes on.
    m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->setInterval(0);
    writeFile(path("in.dat"), exchangeBytes({8.0}));
    // setInterval alone does not stop a running timer. The tick finds the interval at 0, stops the
    // timer and reads nothing, so the input keeps 6.5 and not the 8.0 now in the file.
    m_exchange->ExchangeTimerTimer();
    QVERIFY(!m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    QCOMPARE(*m_project->InValues[size_t(input)], 6.5);
    QVERIFY(m_exchange->IsDisplaying());
}

void TestExchange::stopAndStartAgainReopensTheFiles()
{
    writeFile(path("in.dat"), exchangeBytes({1.0}));
    const int input = addInput();
    m_exchange->setInFiles({{path("in.dat"), {input}}});
    TCRForm *room = addRoom();
    // A recording recorder on the input.
    auto owned = std::make_unique<TIndicatorGraph>();
    // Taken before the recorder moves to the project, because the unique_ptr is empty afterwards.
    TIndicatorGraph *recorder = owned.get();
    recorder->setGraphMode(TIndicatorGraph::gmRecord);
    m_project->InsertReadInstrument(room, std::move(owned));
    m_project->MakeLink(m_project->Inputs()->item(input), recorder);
    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(input)], 1.0);
    m_exchange->DisplayTimerTimer();
    QVERIFY(!recorder->RecordLog().isEmpty());

    m_exchange->StopExchange();
    // Every recorder starts its time anew: a recording one empties its log.
    QVERIFY(recorder->RecordLog().isEmpty());
    QVERIFY(!m_exchange->IsStarted());
    QVERIFY(!m_exchange->IsDisplaying());
    QVERIFY(!m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    QVERIFY(m_exchange->InHandleCount() == 0);
    const QString caption = FindControl<QAction>(*m_main, "StartExcahge1")->text();
    QCOMPARE(caption, QStringLiteral("&Cтарт"));
    // The letter after the ampersand is the Latin C, which looks just like the Cyrillic one. Copy
    // the caption rather than retype it, or the comparison fails without a visible difference.
    QCOMPARE(caption.at(1), QLatin1Char('C'));
    QVERIFY(!FindControl<QToolButton>(*m_main, "StopBtn")->isEnabled());
    QVERIFY(FindControl<QToolButton>(*m_main, "RunBtn")->isEnabled());
    // The rooms and the compact window stay as the start left them.
    QVERIFY(room->Controlling());
    QCOMPARE(m_main->height(), 120);
    QVERIFY(!FindControl<QTreeView>(*m_main, "InListView")->isVisible());

    // A new file of the same name: the old one is gone from under any handle kept open.
    QVERIFY(QFile::remove(path("in.dat")));
    writeFile(path("in.dat"), exchangeBytes({2.0}));
    m_exchange->StartExchange();
    QCOMPARE(FindControl<QAction>(*m_main, "StartExcahge1")->text(), QStringLiteral("&Останов"));
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(input)], 2.0);
}

void TestExchange::restoreBringsBackTheListsAndTheSize()
{
    const QSize before = m_main->size();
    m_exchange->StartExchange();
    m_main->RestoreTBClick();

    for (const TView &view : designViews()) {
        const QString name = view.control->objectName();
        // Restoring brings back the three lists but not the two tool bars with instruments, so the
        // view is not quite what it was before the start.
        const bool list = name == QLatin1String("InListView") || name == QLatin1String("OutListView")
                          || name == QLatin1String("ProjectTreeView");
        QCOMPARE(view.item->isChecked(), list);
        QCOMPARE(view.control->isVisible(), list);
    }
    QVERIFY(FindControl<QToolBar>(*m_main, "RunTollBar")->isVisible());
    QVERIFY(!FindControl<QToolButton>(*m_main, "RestoreTB")->isEnabled());
    QCOMPARE(m_main->size(), before);
}

// Goes through the menu command and the buttons instead of calling the exchange. click() does
// nothing on a disabled button, so the test also depends on StopBtn and RunBtn being enabled at
// the right time.
void TestExchange::runCommandStartsAndStops()
{
    FindControl<QAction>(*m_main, "StartExcahge1")->trigger();
    QVERIFY(m_exchange->IsStarted());
    FindControl<QToolButton>(*m_main, "StopBtn")->click();
    QVERIFY(!m_exchange->IsStarted());
    QVERIFY(!m_exchange->IsDisplaying());
    FindControl<QToolButton>(*m_main, "RunBtn")->click();
    QVERIFY(m_exchange->IsStarted());
}

void TestExchange::dosUnknownNumbersArePassedOver_data()
{
    QTest::addColumn<bool>("output");
    QTest::newRow("input file") << false;
    QTest::newRow("output file") << true;
}

void TestExchange::dosUnknownNumbersArePassedOver()
{
    QFETCH(bool, output);
    m_exchange->setDosMode(true);
    // No variable has this number: the test adds at most two, numbered 0 and 1.
    constexpr qint32 unknown = 42;
    if (output) {
        writeFile(path("out.dat"), {});
        const int known = addOutput(addControl(addRoom(), 9.0)->ValueSlot());
        m_exchange->setOutFiles({{path("out.dat"), {known, unknown, known}}});
    } else {
        writeFile(path("in.dat"), exchangeBytes({5.0, 6.0, 7.0}));
        // The elements of a braced list are evaluated from left to right, so the first call gives
        // input 0 and the second input 1. Of the values in the file, 5.0 then belongs to input 0,
        // 6.0 to nobody and 7.0 to input 1.
        m_exchange->setInFiles({{path("in.dat"), {addInput(), unknown, addInput()}}});
    }
    m_exchange->StartExchange();
    QVERIFY(m_exchange->IsStarted());

    // Events run once before the file's one attempt. An attempt made again
    // would come round to a second pass, which stops the exchange so that
    // the test fails instead of waiting for ever.
    int passes = 0;
    everyPass([this, &passes](int pass) {
        passes = pass;
        if (pass < 2)
            return false;
        m_exchange->StopExchange();
        return true;
    });
    // Nothing else asked for the outputs: the tick writes them exactly when the row says.
    QVERIFY(!m_exchange->OutputsChanged());
    if (output)
        m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();

    // One pass means one attempt: the unknown number was passed over within it and did not count
    // as a failure to be tried again.
    QCOMPARE(passes, 1);
    QVERIFY(m_exchange->IsStarted());
    QVERIFY(!m_exchange->IsBusy());
    // As in stream mode: the unknown number takes its 8 bytes, written as 0.0
    // or read into nothing, and the values after it stay in place.
    if (output) {
        QCOMPARE(readFile(path("out.dat")), exchangeBytes({9.0, 0.0, 9.0}));
    } else {
        QCOMPARE(*m_project->InValues[0], 5.0);
        QCOMPARE(*m_project->InValues[1], 7.0);
    }
}

void TestExchange::dosStartGivesEveryOutputFileOneAttempt()
{
    m_exchange->setDosMode(true);
    writeFile(path("a.dat"), {});
    writeFile(path("b.dat"), {});
    const int output = addOutput(addControl(addRoom(), 9.0)->ValueSlot());
    // Number 5 names no output. The start alone, without a tick, must still fill both empty files:
    // a.dat with 20 bytes, a count and two values, and b.dat with 12.
    m_exchange->setOutFiles({{path("a.dat"), {output, 5}}, {path("b.dat"), {output}}});

    m_exchange->StartExchange();

    QVERIFY(m_exchange->IsStarted());
    // The number that names no output is written as 0.0, and the start goes on to the next file.
    QCOMPARE(readFile(path("a.dat")), exchangeBytes({9.0, 0.0}));
    QCOMPARE(readFile(path("b.dat")), exchangeBytes({9.0}));
}

void TestExchange::dosLoopSurvivesWhatEventsDo_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("duringStart");
    for (bool duringStart : {false, true}) {
        const QByteArray when = duringStart ? ", during the start" : ", during a tick";
        for (const char *action :
             {"close the project", "clear the variables", "lose the slots", "shrink the lists", "destroy the window"})
            QTest::newRow((action + when).constData()) << QString::fromLatin1(action) << duringStart;
    }
}

// While a "Dos Mode" attempt lets events run, an event may take away what the loop works on. The
// step does so at the first pass, in the middle of a start or of a tick, and the loop must then
// come to an end without touching anything freed.
void TestExchange::dosLoopSurvivesWhatEventsDo()
{
    QFETCH(QString, action);
    QFETCH(bool, duringStart);
    m_exchange->setDosMode(true);
    writeFile(path("in.dat"), exchangeBytes({5.0, 6.0}));
    writeFile(path("out.dat"), exchangeBytes({0.0}));
    TCRForm *room = addRoom();
    const int first = addInput();
    TIndicatorLabel *label = addLabel(room, first);
    m_exchange->setInFiles({{path("in.dat"), {first, addInput()}}});
    m_exchange->setOutFiles({{path("out.dat"), {addOutput(addControl(room, 9.0)->ValueSlot())}}});
    if (!duringStart)
        m_exchange->StartExchange();

    everyPass([this, action, label](int pass) {
        // The window is gone, and with it the exchange that a further step would call.
        if (!m_main)
            return true;
        if (pass == 1) {
            if (action == QLatin1String("close the project")) {
                m_project->CloseAllRooms();
                m_project->ClearVariables();
            } else if (action == QLatin1String("clear the variables")) {
                m_project->ClearVariables();
            } else if (action == QLatin1String("lose the slots")) {
                // The files keep numbers that name nothing now: the attempts pass them over.
                label->setValueSlot(nullptr);
                // The label lets go of its slot first, because clearing InValues frees the slots
                // and the later display tick would otherwise read freed memory.
                m_project->InValues.clear();
                m_project->OutValues.clear();
            } else if (action == QLatin1String("shrink the lists")) {
                m_exchange->setInFiles({});
                m_exchange->setOutFiles({});
            } else {
                m_project->ProjectFileName.clear();
                m_main.reset();
                // Ends the passes. The timer belongs to the test and not to the window, so it can
                // still be stopped here.
                return true;
            }
            return false;
        }
        // The next pass stops the exchange inside the loop, which ends there.
        m_exchange->StopExchange();
        return true;
    });
    // Taken before the call, since the window, project and exchange may disappear while it runs.
    TExchange *exchange = m_exchange;
    if (duringStart) {
        exchange->StartExchange();
    } else {
        exchange->MarkOutputsChanged();
        exchange->ExchangeTimerTimer();
    }

    // With the window destroyed there is nothing left to ask. What the row shows is that the call
    // came back at all.
    if (!m_main)
        return;
    QVERIFY(!m_exchange->IsBusy());
    if (action == QLatin1String("close the project")) {
        QVERIFY(!m_exchange->IsStarted());
        QVERIFY(!m_exchange->IsDisplaying());
        QCOMPARE(FindControl<QAction>(*m_main, "StartExcahge1")->text(), QStringLiteral("&Cтарт"));
    }
    // The station goes on: a later tick finds nothing freed (and a loop
    // still under way ends at the stop of the second pass).
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();
}

void TestExchange::listsChangedWhileRunning()
{
    writeFile(path("in.dat"), exchangeBytes({1.0, 2.0}));
    writeFile(path("other.dat"), exchangeBytes({3.0, 4.0}));
    const int first = addInput();
    const int second = addInput();
    m_exchange->setInFiles({{path("in.dat"), {first}}});
    m_exchange->StartExchange();

    // New Vars for the same file take effect at the next tick.
    QList<TFileDescription> changedInFiles = m_exchange->InFiles();
    // The handle is tied to the file and not to its variables, so a new Vars works on the open
    // file: 1.0, the first value, now goes to the second input and 2.0 to the first.
    changedInFiles[0].Vars = {second, first};
    m_exchange->setInFiles(changedInFiles);
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(second)], 1.0);
    QCOMPARE(*m_project->InValues[size_t(first)], 2.0);

    // The handle belongs to in.dat: another file in its place, or a file
    // added, waits for the next start.
    m_exchange->setInFiles({{path("other.dat"), {first}}, {path("other.dat"), {second}}});
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(*m_project->InValues[size_t(second)], 1.0);
    QCOMPARE(*m_project->InValues[size_t(first)], 2.0);
    m_exchange->StopExchange();
    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();
    // Both entries name other.dat and each has a single number, so each reads the value at the
    // first place: both inputs get 3.0, and the 4.0 is not read.
    QCOMPARE(*m_project->InValues[size_t(first)], 3.0);
    QCOMPARE(*m_project->InValues[size_t(second)], 3.0);
}

// The stream mode counterpart of dosUnknownNumbersArePassedOver. Numbers -1 and 7 name no input,
// so 2.0 and 3.0 are dropped, but their places still count: the second input gets the fourth
// value, 4.0.
void TestExchange::unknownInputNumbersKeepTheOthersInPlace()
{
    writeFile(path("in.dat"), exchangeBytes({1.0, 2.0, 3.0, 4.0}));
    const int first = addInput();
    const int second = addInput();
    m_exchange->setInFiles({{path("in.dat"), {first, -1, 7, second}}});

    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();

    QVERIFY(!m_exchange->IsBusy());
    QCOMPARE(*m_project->InValues[size_t(first)], 1.0);
    QCOMPARE(*m_project->InValues[size_t(second)], 4.0);
}

void TestExchange::inputInSeveralPlacesTakesTheLastValueRead_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::addColumn<QList<QList<qint32>>>("vars");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QByteArray>("expected");  // input 0, as the file's bytes
    const QByteArray one = valueBytes(1.0);
    const QByteArray two = valueBytes(2.0);
    const QByteArray other = valueBytes(-3.5);  // input 1
    // A count of 0 in front of the values: readers go by Vars, so the rows need no true count.
    const QByteArray count = exchangeBytes({}).left(4);
    const QList<QList<qint32>> oneFile{{0, 1, 0}};
    const QList<QList<qint32>> twoFiles{{0}, {1, 0}};
    for (bool dosMode : {false, true}) {
        const auto row = [dosMode](const char *name, const QList<QList<qint32>> &vars,
                                   const QList<QByteArray> &contents, const QByteArray &expected) {
            const QByteArray mode = dosMode ? "Dos Mode, " : "stream, ";
            QTest::newRow((mode + name).constData()) << dosMode << vars << contents << expected;
        };
        row("twice in one file", oneFile, {count + one + other + two}, two);
        // An absent place changes nothing, so the value of the first place stands.
        row("the file missing its second place", oneFile, {count + one + other}, one);
        // The bytes there replace the low-order bytes of the value read before.
        row("the file cut inside its second place", oneFile, {count + one + other + "\x33"},
            "\x33" + one.mid(1));
        // Files are read in the order of the list, so the place in the second file is the later
        // one and wins.
        row("in two files", twoFiles, {count + one, count + other + two}, two);
        row("the later file too short", twoFiles, {count + one, count + other}, one);
        row("the later file cut inside it", twoFiles, {count + one, count + other + "\x11\x22"},
            "\x11\x22" + one.mid(2));
    }
}

void TestExchange::inputInSeveralPlacesTakesTheLastValueRead()
{
    QFETCH(bool, dosMode);
    QFETCH(QList<QList<qint32>>, vars);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QByteArray, expected);
    m_exchange->setDosMode(dosMode);
    // Both inputs begin at 7.0, a value that no row expects, so a slot that was not read shows up.
    addInput(7.0);
    addInput(7.0);
    for (qsizetype k = 0; k < vars.size(); ++k) {
        const QString file = path(QStringLiteral("in%1.dat").arg(k));
        writeFile(file, contents[k]);
        QList<TFileDescription> changedInFiles = m_exchange->InFiles();
        changedInFiles.append({file, vars[k]});
        m_exchange->setInFiles(changedInFiles);
    }
    TIndicatorLabel *label = addLabel(addRoom(), 0);

    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();

    // Compared as bits, because the rows with cut values differ from 1.0 in the lowest bytes
    // alone: 0x33 in the first byte gives 0x3FF0000000000033, which a comparison of doubles would
    // take for 1.0.
    QCOMPARE(bitsOf(*m_project->InValues[0]), qFromLittleEndian<quint64>(expected.constData()));
    QCOMPARE(bitsOf(label->Current()), bitsOf(*m_project->InValues[0]));
    QCOMPARE(*m_project->InValues[1], -3.5);
}

void TestExchange::displayFollowsItsInputThroughNewLayouts_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::addColumn<QString>("change");
    for (bool dosMode : {false, true})
        for (const char *change : {"input added in front", "input before it deleted", "places reordered", "file added"})
            QTest::newRow(((dosMode ? "Dos Mode, " : "stream, ") + QByteArray(change)).constData())
                << dosMode << QString::fromLatin1(change);
}

// The layout of the slots follows the input files and the inputs; whenever
// it changes while the exchange runs, the display linked to an input must
// go on reading that input's slot, and the file's value must land there.
// A recorder's extra line reads its input's slot the same way.
void TestExchange::displayFollowsItsInputThroughNewLayouts()
{
    QFETCH(bool, dosMode);
    QFETCH(QString, change);
    m_exchange->setDosMode(dosMode);
    const int first = addInput();
    const int shown = addInput();
    const int third = addInput();
    writeFile(path("in.dat"), exchangeBytes({1.0, 2.0, 3.0}));
    writeFile(path("more.dat"), exchangeBytes({}));
    // The second file is named without variables so that the start opens it. In stream mode a file
    // added later would wait for the next start, and the row "file added" could not be tested
    // while running.
    m_exchange->setInFiles({{path("in.dat"), {first, shown, third}}, {path("more.dat"), {}}});
    TCRForm *room = addRoom();
    TIndicatorLabel *label = addLabel(room, shown);
    m_project->InsertReadInstrument(room, std::make_unique<TIndicatorGraph>());
    auto *recorder = static_cast<TIndicatorGraph *>(room->Instrument(room->InstrumentCount() - 1));
    m_project->MakeLinkToGraph(m_project->Inputs()->item(third), recorder);
    m_project->MakeLinkToGraph(m_project->Inputs()->item(shown), recorder);
    // The first link made becomes the recorder's own value and the next an extra line. The third
    // input is linked first, so the shown one is the only extra line.
    QCOMPARE(recorder->SeriesCount(), 1);
    TLineRecord line;
    m_exchange->StartExchange();
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();
    QCOMPARE(label->Current(), 2.0);
    QVERIFY(recorder->GetLine(0, line));
    QCOMPARE(line.Value, 2.0);

    // The number of the shown input, followed through the change, because deleting an input in
    // front of it moves it down by one.
    int number = shown;
    if (change == QLatin1String("input added in front")) {
        const int added = addInput();
        QList<TFileDescription> changedInFiles = m_exchange->InFiles();
        // The values follow the new order: 10.0 for the added input, 11.0 for the first, 12.0 for
        // the shown one and 13.0 for the third. In each of the changes the file is written so that
        // the shown input ends at 12.0.
        changedInFiles[0].Vars = {added, first, shown, third};
        m_exchange->setInFiles(changedInFiles);
        writeFile(path("in.dat"), exchangeBytes({10.0, 11.0, 12.0, 13.0}));
    } else if (change == QLatin1String("input before it deleted")) {
        m_project->DeleteVariable(m_project->Inputs()->item(first));
        // Deleting input 0 turns 1 and 2 into 0 and 1. The project renumbers the Vars of the file
        // as well and drops the deleted place, so {0, 1, 2} becomes {0, 1}.
        number = shown - 1;
        QCOMPARE(m_exchange->InFiles()[0].Vars, (QList<qint32>{number, number + 1}));
        writeFile(path("in.dat"), exchangeBytes({12.0, 13.0}));
    } else if (change == QLatin1String("places reordered")) {
        QList<TFileDescription> changedInFiles = m_exchange->InFiles();
        changedInFiles[0].Vars = {shown, third, first};
        m_exchange->setInFiles(changedInFiles);
        writeFile(path("in.dat"), exchangeBytes({12.0, 13.0, 11.0}));
    } else {
        // A file that the start opened, now holding the input as well: its place is the later one.
        QList<TFileDescription> changedInFiles = m_exchange->InFiles();
        // in.dat still holds 2.0 for the shown input, but more.dat is read after it, so its 12.0
        // is the value that stays.
        changedInFiles[1].Vars = {third, shown};
        m_exchange->setInFiles(changedInFiles);
        writeFile(path("more.dat"), exchangeBytes({13.0, 12.0}));
    }
    m_exchange->ExchangeTimerTimer();
    m_exchange->DisplayTimerTimer();

    // The addresses are compared, not just the values: a label left on a slot of the old layout
    // could still show a plausible number.
    QCOMPARE(label->ValueSlot(), m_project->InValues[size_t(number)].get());
    QCOMPARE(*m_project->InValues[size_t(number)], 12.0);
    QCOMPARE(label->Current(), 12.0);
    // This list counts the recorder's own value as entry 0, so the extra line that GetLine knows
    // as 0 is entry 1 here.
    QCOMPARE(recorder->LinesList().value(1), m_project->InValues[size_t(number)].get());
    QVERIFY(recorder->GetLine(0, line));
    QCOMPARE(line.Value, 12.0);
}

// Outputs 0, 1 and 2 start on controls 0, 1 and 2, with {0, 1, 2, 1} in out.dat and {2} in
// more.dat. Moving output 1 to the last control therefore gives 11, 13, 13, 13. Deleting output 0
// renumbers the others, leaving {0, 1, 0} with 12, 13, 12.
void TestExchange::controlsFollowTheirOutputsThroughLinkChanges_data()
{
    QTest::addColumn<bool>("dosMode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QList<double>>("out");
    QTest::addColumn<QList<double>>("more");
    // After the change the controls hold 11, 12 and 13.
    const QList<std::tuple<const char *, QList<double>, QList<double>>> rows{
        {"output unlinked", {11.0, 0.0, 13.0, 0.0}, {13.0}},
        {"unlinked and linked again", {11.0, 12.0, 13.0, 12.0}, {13.0}},
        {"output moved to another control", {11.0, 13.0, 13.0, 13.0}, {13.0}},
        {"second output on a control", {11.0, 12.0, 13.0, 12.0}, {13.0, 11.0}},
        {"control deleted", {11.0, 0.0, 13.0, 0.0}, {13.0}},
        {"output deleted", {12.0, 13.0, 12.0}, {13.0}},
        {"places reordered", {13.0, 11.0, 12.0}, {13.0}},
    };
    for (bool dosMode : {false, true})
        for (const auto &[change, out, more] : rows)
            QTest::newRow(((dosMode ? "Dos Mode, " : "stream, ") + QByteArray(change)).constData())
                << dosMode << QString::fromLatin1(change) << out << more;
}

// The files are written straight from where the controls keep their values,
// a layout that follows the links and the files. Whenever that changes while
// the exchange runs, every control must go on writing where its outputs are
// read, and an output left without a control must read zero.
void TestExchange::controlsFollowTheirOutputsThroughLinkChanges()
{
    QFETCH(bool, dosMode);
    QFETCH(QString, change);
    QFETCH(QList<double>, out);
    QFETCH(QList<double>, more);
    m_exchange->setDosMode(dosMode);
    TCRForm *room = addRoom();
    // Guarded pointers, because one row deletes a control: its entry turns null and the loops
    // below skip it.
    QList<QPointer<TTestControl>> controls;
    for (int i = 0; i < 3; ++i) {
        controls.append(addControl(room, 1.0 + i));
        m_project->AddOutPut();
        // Linked through the project, not by handing over a slot as addOutput does, because
        // BreakLink and the later changes work on links the project knows.
        m_project->MakeLink(m_project->Outputs()->item(i), controls[i]);
    }
    const auto output = [this](int number) { return m_project->Outputs()->item(number); };
    writeFile(path("out.dat"), {});
    writeFile(path("more.dat"), {});
    m_exchange->setOutFiles({{path("out.dat"), {0, 1, 2, 1}}, {path("more.dat"), {2}}});
    m_exchange->StartExchange();
    QCOMPARE(readFile(path("out.dat")), exchangeBytes({1.0, 2.0, 3.0, 2.0}));
    QCOMPARE(readFile(path("more.dat")), exchangeBytes({3.0}));

    if (change == QLatin1String("output unlinked")) {
        m_project->BreakLink(output(1), controls[1]);
    } else if (change == QLatin1String("unlinked and linked again")) {
        // The tick between the two links lets the exchange lay out its slots without this control,
        // and the control changes its value while unlinked. Linking it again must bring it back
        // into a layout that had dropped it.
        m_project->BreakLink(output(1), controls[1]);
        m_exchange->MarkOutputsChanged();
        m_exchange->ExchangeTimerTimer();
        controls[1]->WriteCurrent(5.0);
        m_project->MakeLink(output(1), controls[1]);
    } else if (change == QLatin1String("output moved to another control")) {
        m_project->MakeLink(output(1), controls[2]);
    } else if (change == QLatin1String("second output on a control")) {
        m_project->AddOutPut();
        m_project->MakeLink(output(3), controls[0]);
        QList<TFileDescription> changedOutFiles = m_exchange->OutFiles();
        changedOutFiles[1].Vars = {2, 3};
        m_exchange->setOutFiles(changedOutFiles);
    } else if (change == QLatin1String("control deleted")) {
        room->SelectInstrument(1);
        room->Delete1Click();
        // The control must be destroyed at once, not at a later pass of the event loop, so that
        // the following tick runs without it.
        QVERIFY(!controls[1]);
    } else if (change == QLatin1String("output deleted")) {
        m_project->DeleteVariable(output(0));
        QCOMPARE(m_exchange->OutFiles()[0].Vars, (QList<qint32>{0, 1, 0}));
    } else {
        QList<TFileDescription> changedOutFiles = m_exchange->OutFiles();
        changedOutFiles[0].Vars = {2, 0, 1};
        m_exchange->setOutFiles(changedOutFiles);
    }
    // One tick lays the slots out anew; the values written after it must
    // reach the files at the next.
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();
    for (int i = 0; i < controls.size(); ++i)
        if (controls[i])
            controls[i]->WriteCurrent(11.0 + i);
    QVERIFY(m_exchange->OutputsChanged());
    m_exchange->ExchangeTimerTimer();

    const QByteArray written = exchangeBytes(out);
    // Just the leading part is compared. Two rows go from four values to three, and since the
    // writer does not cut the file, 8 old bytes remain behind the 28 new ones.
    QCOMPARE(readFile(path("out.dat")).left(written.size()), written);
    QCOMPARE(readFile(path("more.dat")), exchangeBytes(more));
    for (const QPointer<TTestControl> &control : controls)
        if (control)
            QCOMPARE(*control->ValueSlot(), control->Current());
}

// In the first row -1 and 9 name nothing and the second output is linked, giving 1.5, 0.0, 0.0,
// 2.5. In the second row output 1 exists without a control, so 0.0 comes first and 1.5 keeps its
// place behind it.
void TestExchange::outputsWithoutAValueTakeTheirEightBytes_data()
{
    QTest::addColumn<QList<qint32>>("vars");
    QTest::addColumn<bool>("secondLinked");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("numbers naming no output") << QList<qint32>{0, -1, 9, 1} << true
                                              << exchangeBytes({1.5, 0.0, 0.0, 2.5});
    QTest::newRow("output linked to nothing") << QList<qint32>{1, 0} << false << exchangeBytes({0.0, 1.5});
}

void TestExchange::outputsWithoutAValueTakeTheirEightBytes()
{
    QFETCH(QList<qint32>, vars);
    QFETCH(bool, secondLinked);
    QFETCH(QByteArray, written);
    // A file full of 0xEE shows which bytes were written.
    const QByteArray before(48, char(0xEE));
    writeFile(path("out.dat"), before);
    TCRForm *room = addRoom();
    addOutput(addControl(room, 1.5)->ValueSlot());
    TTestControl *second = addControl(room, 2.5);
    addOutput(secondLinked ? second->ValueSlot() : nullptr);
    m_exchange->setOutFiles({{path("out.dat"), vars}});

    m_exchange->StartExchange();
    m_exchange->MarkOutputsChanged();
    m_exchange->ExchangeTimerTimer();

    QVERIFY(!m_exchange->IsBusy());
    // The start and the tick write the same bytes twice, and nothing after them: four values take
    // 36 of the 48 bytes and leave 12 at 0xEE, two values take 20 and leave 28.
    QCOMPARE(readFile(path("out.dat")), written + before.mid(written.size()));
}

void TestExchange::defaultExchangeFile_data()
{
    QTest::addColumn<bool>("there");
    QTest::newRow("none there") << false;
    QTest::newRow("one there") << true;
}

void TestExchange::defaultExchangeFile()
{
    QFETCH(bool, there);
    const QString file = m_project->ProgramDir + QStringLiteral("000.dat");
    const QByteArray before = exchangeBytes({1.0, 2.0});
    if (there)
        writeFile(file, before);

    m_exchange->CreateDefaultOutInFiles();

    // Both lists get the same file with no variables yet. The file is created empty if it is
    // missing, and one already there keeps its contents.
    const QList<TFileDescription> expected{{file, {}}};
    QCOMPARE(m_exchange->OutFiles(), expected);
    QCOMPARE(m_exchange->InFiles(), expected);
    QVERIFY(QFile::exists(file));
    QCOMPARE(readFile(file), there ? before : QByteArray());
}

// A file may be overwritten if it is absent from an existing folder, empty, or looks like an
// exchange file: a count of zero or more, with at least 4 + 8 * count bytes present. Count 1
// before two values needs 12 of 20 bytes and passes; count 3 before two values needs 28 and is
// refused. The text fails too, because its first four letters read as a count far beyond its
// length.
void TestExchange::legacyOutputFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // "none", "file" or "directory"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("rewritten");
    QTest::newRow("not there yet") << "legacy.dat" << "none" << QByteArray() << true;
    QTest::newRow("empty") << "legacy.dat" << "file" << QByteArray() << true;
    QTest::newRow("count only") << "legacy.dat" << "file" << exchangeBytes({}) << true;
    QTest::newRow("exchange file") << "legacy.dat" << "file" << exchangeBytes({1.0, 2.0, 3.0}) << true;
    QTest::newRow("someone's text") << "thesis.tex" << "file"
                                    << QByteArray("\\documentclass{article}\n\\begin{document}\n") << false;
    // What our writers leave after a file lost variables: the current count and values, then older ones.
    QTest::newRow("count 1, then older values") << "legacy.dat" << "file" << exchangeBytes(1, {1.0, 2.0}) << true;
    QTest::newRow("count 0, then older values") << "legacy.dat" << "file" << exchangeBytes(0, {1.0, 2.0, 3.0})
                                                << true;
    QTest::newRow("older bytes short of a value") << "legacy.dat" << "file" << exchangeBytes(1, {1.0}) + "xyz"
                                                  << true;
    QTest::newRow("values beyond the end") << "legacy.dat" << "file" << exchangeBytes(3, {1.0, 2.0}) << false;
    QTest::newRow("a value cut by the end") << "legacy.dat" << "file" << exchangeBytes(2, {1.0}) + "abc" << false;
    QTest::newRow("count without its value") << "legacy.dat" << "file" << exchangeBytes(1, {}) << false;
    QTest::newRow("negative count") << "legacy.dat" << "file" << exchangeBytes(-1, {}) << false;
    QTest::newRow("negative count, then bytes") << "legacy.dat" << "file" << exchangeBytes(-1, {1.0, 2.0}) << false;
    QTest::newRow("shorter than a count") << "legacy.dat" << "file" << QByteArray("ab") << false;
    QTest::newRow("a directory") << "folder" << "directory" << QByteArray() << false;
    QTest::newRow("in no directory") << "no/such/legacy.dat" << "none" << QByteArray() << false;
}

void TestExchange::legacyOutputFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, rewritten);
    const QString file = path(name);
    if (kind == QLatin1String("file"))
        writeFile(file, content);
    else if (kind == QLatin1String("directory"))
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    m_project->AddOutPut();
    m_project->AddOutPut();

    m_exchange->OpenInputsFile(file, TProject::OutputKind);

    // The name is remembered even when the file is refused.
    QCOMPARE(m_exchange->LegacyOutFile(), file);
    if (rewritten) {
        // Count 2, then 0.5 twice.
        QCOMPARE(readFile(file), QByteArray::fromHex("02000000" "000000000000e03f" "000000000000e03f"));
        QCOMPARE(m_dialogs->History.size(), 0);
        return;
    }
    // A refusal gives this single message and leaves things as they were: a file keeps its bytes,
    // a directory stays one, and a missing file is not created.
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList(CannotCreate));
    if (kind == QLatin1String("file"))
        QCOMPARE(readFile(file), content);
    else
        QCOMPARE(QFileInfo(file).isDir(), kind == QLatin1String("directory"));
    QCOMPARE(QFileInfo::exists(file), kind != QLatin1String("none"));
}

// For inputs the name is stored without a look at the contents, so even a text that would be
// refused as an output file brings no message and stays untouched.
void TestExchange::legacyInputFileIsOnlyNamed()
{
    const QByteArray content("not an exchange file");
    writeFile(path("in.txt"), content);
    m_exchange->OpenInputsFile(path("in.txt"), TProject::InputKind);
    QCOMPARE(m_exchange->LegacyInFile(), path("in.txt"));
    QVERIFY(m_exchange->LegacyOutFile().isEmpty());
    QCOMPARE(readFile(path("in.txt")), content);
    QVERIFY(m_dialogs->History.isEmpty());
}

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
