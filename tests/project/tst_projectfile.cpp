/*
 * Checks the exact byte layout of saved project files, how the reader rebuilds a project from
 * good, damaged and cut files, and how the New, Open, Save and Save As commands behave. Expected
 * files are put together byte by byte with small helpers, then compared with what the project
 * writes or handed to the reader through a temporary folder. Each test starts with a fresh
 * project, folder and set of scripted dialogs, reached through two shared pointers. Tests of the
 * commands must first swap the lone project for the main window's, before they add a room or
 * variable, since the old project is destroyed in the swap.
 */
#include "FindControl.h"
#include "TestSupport.h"
#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "instruments/ControlKey.h"
#include "instruments/ControlWatch.h"
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorLed.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/IndicatorWatch.h"
#include "instruments/SoundAlarm.h"
#include "instruments/VoltIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "toolkit/ComponentStream.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QtEndian>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <csignal>
#include <memory>

// The only control instrument the tests need: the base with Mode Control.
class TTestKnob : public TBaseIndicator
{
    Q_OBJECT

public:
    // Control mode makes the knob a target for outputs. In the default tests of links a display
    // label takes inputs and refuses an output, while this knob does the reverse, so the mode set
    // here decides which links the reader accepts.
    explicit TTestKnob(QWidget *parent = nullptr)
        : TBaseIndicator(parent)
    {
        setMode(Control);
    }
    // Hands the value straight to the base without rounding or range checks of its own, so a test
    // can expect the number it wrote.
    void WriteCurrent(double value) override { storeCurrent(value); }
};

namespace {

// The message names the file it could not read, on a line of its own.
QString openFailed(const QString &file)
{
    // The same text is expected for a file that is absent, cut short or damaged. The path goes
    // through toNativeSeparators because the tests build their paths with forward slashes.
    return QStringLiteral("Невозможно открыть полностью файл проекта! Возможны, но не обязательны, ошибки!\n")
        + QDir::toNativeSeparators(file);
}

// Four bytes, lowest first, whatever the byte order of the machine running the test. 300 gives 2C
// 01 00 00 and -1 gives FF FF FF FF, the value that stands for an empty list in most of the file's
// counts.
QByteArray le32(qint32 value)
{
    // The array must have its four bytes before qToLittleEndian writes through data(), which
    // doesn't grow it.
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A link as the file holds it: rooms count from 1, instruments within a room from 0. pair(1, 2) is
// therefore the third instrument of the first room.
QByteArray pair(qint32 room, qint32 instrument)
{
    return le32(room) + le32(instrument);
}

// A text field from the bytes it should hold.
QByteArray field(const QByteArray &text)
{
    // One length byte plus room for 250 bytes of text, the rest zero. "R" becomes 01 52 and 249
    // zeros. The text must not be longer than 250 bytes: replace() would then lengthen the array
    // and shift everything after it.
    QByteArray bytes(251, '\0');
    bytes[0] = char(text.size());
    bytes.replace(1, text.size(), text);
    return bytes;
}

// For text that Latin-1 can hold, such as the temporary folder's paths. Cyrillic has no place in
// Latin-1, so those tests pass the stored bytes to the other overload.
QByteArray field(const QString &latin)
{
    return field(latin.toLatin1());
}

// Two text fields of 251 bytes, the legacy input and output file names, both empty: a zero length
// byte and zero filling. Whatever follows in the file starts at offset 502.
const QByteArray EmptyHeader = QByteArray(502, '\0');

// Records the options of the file dialogs as well.
class TRecordingDialogs : public TScopedScriptedDialogs
{
public:
    // One entry for each file dialog asked for, oldest first. An empty list is how a test proves
    // that a command stopped before it reached a file dialog.
    QList<TFileDialogOptions> FileOptions;

    QString OpenFileName(const TFileDialogOptions &options) override
    {
        // Recorded before the scripted answer is looked up, so a dialog that ends up cancelled is
        // counted too.
        FileOptions << options;
        return TScopedScriptedDialogs::OpenFileName(options);
    }
    QString SaveFileName(const TFileDialogOptions &options) override
    {
        FileOptions << options;
        return TScopedScriptedDialogs::SaveFileName(options);
    }
};

// A device that takes `room` bytes and then fails every write.
class TShortDevice : public QIODevice
{
public:
    explicit TShortDevice(qint64 room)
        : m_room(room)
    {
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write is taken whole or refused whole. With 97 bytes of room left, a block of 251 bytes
    // returns -1 and none of it is counted as written.
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > m_room)
            return -1;
        m_room -= size;
        return size;
    }

private:
    // Bytes the device can still take; each accepted write lowers it, and it can't go below zero
    // because larger blocks are turned away first.
    qint64 m_room;
};

// A file that can't be opened gives the same empty array as an empty file. Comparing with expected
// bytes that aren't empty therefore also proves that the file is there.
QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The && keeps the write from being tried on a file that failed to
// open, and a short write counts as failure as well.
bool writeAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A null node gives an empty list, so a comparison fails with readable output when a tree node is
// not found, where following the pointer would crash the test.
QStringList childTexts(const QStandardItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->rowCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// Reads names through Variables, in row order. Row order matters because a variable's row is also
// its index in InValues or OutValues and its place in the file.
QStringList names(const QStandardItemModel *list)
{
    QStringList texts;
    for (int i = 0; i < list->rowCount(); ++i)
        texts << Variables::Name(list->item(i));
    return texts;
}

// className() gives the most derived class that has Q_OBJECT. The test knob has its own Q_OBJECT,
// so it shows up as TTestKnob and not as its base.
QStringList classesOf(const TCRForm *room)
{
    QStringList classes;
    for (int i = 0; i < room->InstrumentCount(); ++i)
        classes << QString::fromLatin1(room->Instrument(i)->metaObject()->className());
    return classes;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls init and cleanup around each data
// row, so rows don't share files, rooms or recorded dialogs. A slot ending in _data supplies the
// rows for the slot of the same name without the ending.
class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyInstrumentClassRoundTrips();

    void emptyProjectIs522Bytes();
    void saveWritesFromByteZero();
    void newProjectStoresTheDefaultFiles();
    void roomRecordFields();
    void roomOfNoSizeKeepsItsPlace_data();
    void roomOfNoSizeKeepsItsPlace();
    void captions_data();
    void captions();
    void outputLinkIsStoredAsAPair();
    void inputLinkLists();
    void storedNamesAreTakenAsTheyAre();
    void roundTripGivesIdenticalBytes();
    void cutAtEveryOffset();
    void damagedStream_data();
    void damagedStream();
    void malformedFiles_data();
    void malformedFiles();
    void recorderLinesFollowTheirInputs();
    void linksToMissingInstruments_data();
    void linksToMissingInstruments();
    void missingExchangeFilesAreLookedForBesideTheProject();
    void relativeExchangeFileNamesMeanTheProjectsFolder_data();
    void relativeExchangeFileNamesMeanTheProjectsFolder();
    void openingAMissingFile();
    void newProjectClick_data();
    void newProjectClick();
    void newProjectTakesTheFirstFreeName();
    void aFailedSaveEndsTheCommand();
    void openProject1Click_data();
    void openProject1Click();
    void saveProject1ClickWithAName();
    void saveProject1ClickWithoutAName();
    void saveAsClick();
    void failedSave_data();
    void failedSave();
    void saveThatFailsHalfWayThrows();

private:
    // The commands need the main window: its project replaces the one alone.
    void openWindow();
    // Makes the given project the one under test. The project is borrowed: m_ownProject or m_main
    // keeps owning it.
    void adopt(TProject &project);
    TCRForm *addRoom(const QString &caption);
    // The returned pointer is borrowed from the room. It must not be used after the next
    // OpenPrjFile, which drops the rooms, even if that call fails.
    template <typename T>
    T *place(TCRForm *room, int left, int top);
    QStandardItem *addOutput(const QString &name);
    QStandardItem *addInput(const QString &name);
    QByteArray saved();
    // Only joins the name to the temporary folder; nothing has to exist there. Tests use it just
    // as well for files that must be absent.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void buildSample();
    void checkSample();
    QByteArray sampleTail() const;

    // Declared first, so it is destroyed last among the members, after the window and project
    // whose questions it answers.
    std::unique_ptr<TRecordingDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Reading and writing project files needs no window; the commands do.
    std::unique_ptr<TProject> m_ownProject;
    // Null unless the test called openWindow. While it is set, m_ownProject is null, and the
    // project under test belongs to the window.
    std::unique_ptr<TMainForm> m_main;
    // Points into m_ownProject or into m_main, never owning. m_exchange belongs to the same
    // project, so the two have to change together, which adopt sees to.
    TProject *m_project = nullptr;
    TExchange *m_exchange = nullptr;
};

// The dialogs come first so that anything the project asks is already scripted. The folder has to
// exist before adopt, which uses its path as the program folder.
void TestProjectFile::init()
{
    m_dialogs = std::make_unique<TRecordingDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_ownProject = std::make_unique<TProject>();
    adopt(*m_ownProject);
}

// Call this before adding anything: rooms and variables of the first project go with it. From the
// reset until adopt runs, m_project and m_exchange point at a destroyed object, so nothing may use
// them in between.
void TestProjectFile::openWindow()
{
    m_ownProject.reset();
    m_main = std::make_unique<TMainForm>();
    adopt(m_main->Project());
}

void TestProjectFile::adopt(TProject &project)
{
    m_project = &project;
    m_exchange = &project.Exchange();
    // The slash is part of the value, because names are appended to it directly, as in ProgramDir
    // + "000.dat". Pointing it at the temporary folder also keeps files made by the New command
    // out of the real program folder.
    m_project->ProgramDir = m_dir->path() + QLatin1Char('/');
    // The reader creates instruments from class names in the file, and an unknown name makes it
    // give up. Without this registration no saved test knob could be read back.
    m_project->Classes().RegisterClass<TTestKnob>();
}

void TestProjectFile::cleanup()
{
    // No save question when the window goes.
    m_project->setProjectFileName(QString());
    // The window goes before the folder and the dialogs, so its closing still finds both. The
    // borrowed pointers are cleared once their project is gone.
    m_main.reset();
    m_ownProject.reset();
    m_project = nullptr;
    m_exchange = nullptr;
    m_dir.reset();
    m_dialogs.reset();
}

TCRForm *TestProjectFile::addRoom(const QString &caption)
{
    TCRForm *room = m_project->CreateNewControlRoom(caption);
    // The reader leaves its rooms visible, so rooms built by hand are shown as well to start from
    // the same state.
    room->show();
    return room;
}

// Inserted as the reader inserts: a tree node, no variable of its own.
template <typename T>
T *TestProjectFile::place(TCRForm *room, int left, int top)
{
    auto owned = std::make_unique<T>();
    // The raw pointer is taken before std::move gives the ownership away; afterwards `owned` is
    // null.
    T *instrument = owned.get();
    instrument->setLeft(left);
    instrument->setTop(top);
    m_project->InsertReadInstrument(room, std::move(owned));
    return instrument;
}

QStandardItem *TestProjectFile::addOutput(const QString &name)
{
    // The name is taken as given, even if another output has it. New variables go to the end of
    // the list, so the last row is the one just added.
    m_project->AddOutPut(name);
    return m_project->Outputs()->item(m_project->Outputs()->rowCount() - 1);
}

QStandardItem *TestProjectFile::addInput(const QString &name)
{
    m_project->AddInput(name);
    return m_project->Inputs()->item(m_project->Inputs()->rowCount() - 1);
}

// Writes to memory, with no file, path or dialog involved. Tests compare the result with bytes
// they built, or change it and feed it to the reader.
QByteArray TestProjectFile::saved()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    m_project->SaveProject(buffer);
    return buffer.data();
}

// Two rooms with labels and knobs, outputs and inputs linked both ways, four
// exchange files and both legacy names.
void TestProjectFile::buildSample()
{
    TCRForm *first = addRoom(QStringLiteral("Панель 1"));
    // Position, size, colours and grid all differ from those of the second room, which keeps the
    // default colour and grid. checkSample can then tell stored settings from defaults.
    first->move(40, 50);
    first->resize(320, 240);
    first->setColor(clWhite);
    first->setGridDotColor(clBlack);
    first->setGridVisible(true);
    first->setGridSpacing(8);
    auto *pressure = place<TIndicatorLabel>(first, 10, 10);
    pressure->setHeader(QStringLiteral("Давление"));
    pressure->setSymbolsAmount(6);
    pressure->WriteCurrent(12.5);
    auto *temp = place<TIndicatorLabel>(first, 10, 80);
    temp->setHeader(QStringLiteral("Temp"));
    temp->setPlaceHeader(TBaseIndicator::phLeft);
    temp->setSymbolsAmount(5);
    temp->WriteCurrent(-3.25);
    auto *valve = place<TTestKnob>(first, 150, 10);
    valve->WriteCurrent(1.0);

    TCRForm *second = addRoom(QStringLiteral("Boiler room"));
    second->move(400, 60);
    second->resize(250, 180);
    auto *level = place<TIndicatorLabel>(second, 5, 5);
    level->setPrecision(2);
    level->setSymbolsAmount(4);
    auto *pump = place<TTestKnob>(second, 100, 40);

    // Two outputs lead to the same knob, "Spare" leads nowhere and "Pump" leads to the other room.
    // That covers shared, absent and second-room links in one file.
    m_project->MakeLink(addOutput(QStringLiteral("Клапан")), valve);
    m_project->MakeLink(addOutput(QStringLiteral("Output1")), valve);
    addOutput(QStringLiteral("Spare"));
    m_project->MakeLink(addOutput(QStringLiteral("Pump")), pump);

    m_project->MakeLink(addInput(QStringLiteral("Давление")), pressure);
    // One input feeds two labels in different rooms. The order of the two MakeLink calls is the
    // order of the links in the file: (1, 1) and then (2, 0).
    QStandardItem *shared = addInput(QStringLiteral("Temp"));
    m_project->MakeLink(shared, temp);
    m_project->MakeLink(shared, level);
    // An empty list isn't the same as no list. "Empty" is stored with flag 1 and count -1,
    // "Unused" with flag 0 alone, and reading must keep them apart.
    Variables::setInputLinks(addInput(QStringLiteral("Empty")), TLinkList());
    addInput(QStringLiteral("Unused"));

    // The files must exist, or the reader would look for them beside the project and could change
    // the stored names. A failing QVERIFY here leaves only this function, not the test that called
    // it.
    for (const char *name : {"000.dat", "in2.dat", "out2.dat", "legacy_in.dat", "legacy_out.dat"})
        QVERIFY(writeAll(path(QLatin1String(name)), QByteArray()));
    // The second member of each entry lists variable indexes. The lists have two, three, four and
    // no elements, so each length has to be stored with its own entry.
    m_exchange->setInFiles({{path(QStringLiteral("000.dat")), {0, 1}}, {path(QStringLiteral("in2.dat")), {1, 2, 3}}});
    m_exchange->setOutFiles({{path(QStringLiteral("000.dat")), {0, 1, 2, 3}}, {path(QStringLiteral("out2.dat")), {}}});
    m_exchange->setLegacyFiles(path(QStringLiteral("legacy_in.dat")), path(QStringLiteral("legacy_out.dat")));
}

// The sample as the reader must rebuild it.
void TestProjectFile::checkSample()
{
    // Room() counts from 1 while Instrument() counts from 0, the same numbering the link records
    // use.
    QCOMPARE(m_project->Rooms.size(), 2);
    TCRForm *first = m_project->Room(1);
    TCRForm *second = m_project->Room(2);
    QCOMPARE(first->Caption(), QStringLiteral("Панель 1"));
    QCOMPARE(QRect(first->x(), first->y(), first->width(), first->height()), QRect(40, 50, 320, 240));
    QCOMPARE(first->Color(), clWhite);
    QCOMPARE(first->GridDotColor(), clBlack);
    QVERIFY(first->GridVisible());
    QCOMPARE(first->GridSpacing(), 8);
    QCOMPARE(second->Caption(), QStringLiteral("Boiler room"));
    QCOMPARE(QRect(second->x(), second->y(), second->width(), second->height()), QRect(400, 60, 250, 180));
    QCOMPARE(second->Color(), clBtnFace);
    QVERIFY(!second->GridVisible());
    QCOMPARE(second->GridSpacing(), 5);
    QVERIFY(first->isVisible());
    QVERIFY(second->isVisible());

    QCOMPARE(classesOf(first), QStringList({"TIndicatorLabel", "TIndicatorLabel", "TTestKnob"}));
    QCOMPARE(classesOf(second), QStringList({"TIndicatorLabel", "TTestKnob"}));
    QCOMPARE(first->Instrument(0)->Header(), QStringLiteral("Давление"));
    QCOMPARE(first->Instrument(0)->Current(), 12.5);
    QCOMPARE(first->Instrument(1)->PlaceHeader(), TBaseIndicator::phLeft);
    QCOMPARE(first->Instrument(1)->Current(), -3.25);
    QCOMPARE(first->Instrument(2)->Current(), 1.0);
    QCOMPARE(first->Instrument(2)->Left(), 150);

    QCOMPARE(childTexts(m_project->RootNode()), QStringList({"Панель 1", "Boiler room"}));
    QCOMPARE(childTexts(m_project->RoomNode(1)), QStringList({"TIndicatorLabel", "TIndicatorLabel", "TTestKnob"}));
    // The tree shows linked variables under their instrument: the knob has both of its outputs as
    // children, and the label of the second room has the shared input.
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 2)), QStringList({"Клапан", "Output1"}));
    QCOMPARE(childTexts(m_project->InstrumentNode(2, 0)), QStringList({"Temp"}));

    QCOMPARE(names(m_project->Outputs()), QStringList({"Клапан", "Output1", "Spare", "Pump"}));
    const QStandardItemModel *outs = m_project->Outputs();
    QCOMPARE(Variables::OutputLink(outs->item(0)), std::optional(TLinkRecord{1, 2}));
    QCOMPARE(Variables::OutputLink(outs->item(1)), std::optional(TLinkRecord{1, 2}));
    // An output that was never linked must come back with no link at all, not with a link holding
    // zeros.
    QVERIFY(!Variables::OutputLink(outs->item(2)));
    QCOMPARE(Variables::OutputLink(outs->item(3)), std::optional(TLinkRecord{2, 1}));
    QCOMPARE(m_project->OutValues.size(), size_t(4));
    // Compares addresses, not numbers: the output's entry must be the knob's own value slot, so
    // that a change of the knob reaches the output. An unlinked output has a null entry.
    QCOMPARE(m_project->OutValues[0], first->Instrument(2)->ValueSlot());
    QVERIFY(!m_project->OutValues[2]);

    QCOMPARE(names(m_project->Inputs()), QStringList({"Давление", "Temp", "Empty", "Unused"}));
    const QStandardItemModel *ins = m_project->Inputs();
    QCOMPARE(Variables::InputLinks(ins->item(0)), std::optional(TLinkList{{1, 0}}));
    QCOMPARE(Variables::InputLinks(ins->item(1)), std::optional(TLinkList({{1, 1}, {2, 0}})));
    QCOMPARE(Variables::InputLinks(ins->item(2)), std::optional(TLinkList()));
    QVERIFY(!Variables::InputLinks(ins->item(3)));
    QCOMPARE(m_project->InValues.size(), size_t(4));
    // Here the direction is reversed: the value belongs to the input, and the label is pointed at
    // it. Both labels linked to "Temp" depend on the same stored value.
    QCOMPARE(first->Instrument(0)->ValueSlot(), m_project->InValues[0].get());
    QCOMPARE(second->Instrument(0)->ValueSlot(), m_project->InValues[1].get());

    const QList<TFileDescription> inFiles = {{path("000.dat"), {0, 1}}, {path("in2.dat"), {1, 2, 3}}};
    const QList<TFileDescription> outFiles = {{path("000.dat"), {0, 1, 2, 3}}, {path("out2.dat"), {}}};
    QCOMPARE(m_exchange->InFiles(), inFiles);
    QCOMPARE(m_exchange->OutFiles(), outFiles);
    QCOMPARE(m_exchange->LegacyInFile(), path("legacy_in.dat"));
    QCOMPARE(m_exchange->LegacyOutFile(), path("legacy_out.dat"));
}

// Outputs, inputs and files of the sample, as bytes.
QByteArray TestProjectFile::sampleTail() const
{
    const QByteArray valve = QByteArray::fromHex("CAEBE0EFE0ED");  // "Клапан"
    const QByteArray pressure = QByteArray::fromHex("C4E0E2EBE5EDE8E5");  // "Давление"
    // Variable and file lists begin with their last index, not their size: four outputs give 3,
    // and an empty list gives -1.
    QByteArray tail = le32(3);
    // After the name comes one byte telling whether a link follows. With 1 an output has a pair of
    // 8 bytes, making 260 in all; with 0 the record ends after 252 bytes.
    tail += field(valve) + '\x01' + pair(1, 2);
    tail += field(QStringLiteral("Output1")) + '\x01' + pair(1, 2);
    tail += field(QStringLiteral("Spare")) + '\x00';
    tail += field(QStringLiteral("Pump")) + '\x01' + pair(2, 1);
    tail += le32(3);
    // An input has a list where an output has a single pair: flag, last index, then the pairs. One
    // link gives index 0, the two links of "Temp" give 1, and the emptied list gives -1 with no
    // pairs.
    tail += field(pressure) + '\x01' + le32(0) + pair(1, 0);
    tail += field(QStringLiteral("Temp")) + '\x01' + le32(1) + pair(1, 1) + pair(2, 0);
    tail += field(QStringLiteral("Empty")) + '\x01' + le32(-1);
    tail += field(QStringLiteral("Unused")) + '\x00';
    tail += le32(1);
    // A file record is its name, the last index of its variable list and then the variable
    // numbers. {0, 1} is stored as 1, 0, 1.
    tail += field(path("000.dat")) + le32(1) + le32(0) + le32(1);
    tail += field(path("in2.dat")) + le32(2) + le32(1) + le32(2) + le32(3);
    tail += le32(1);
    tail += field(path("000.dat")) + le32(3) + le32(0) + le32(1) + le32(2) + le32(3);
    tail += field(path("out2.dat")) + le32(-1);
    return tail;
}

// ---------------------------------------------------------------------------
// Layout

void TestProjectFile::emptyProjectIs522Bytes()
{
    const QByteArray bytes = saved();
    // 502 bytes of header and five counts of four bytes: 502 + 20 = 522. The room count is a true
    // count and is 0; the last indexes of outputs, inputs, input files and output files are -1.
    QCOMPARE(bytes.size(), 522);
    QCOMPARE(bytes, EmptyHeader + le32(0) + le32(-1) + le32(-1) + le32(-1) + le32(-1));
}

void TestProjectFile::saveWritesFromByteZero()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The buffer holds more bytes than the project needs and stands at 700. The result has to be
    // exactly the 522 bytes, so saving must go back to the start and also drop the old remainder.
    buffer.write(QByteArray(2000, 'x'));
    buffer.seek(700);
    m_project->SaveProject(buffer);
    QCOMPARE(buffer.data(), EmptyHeader + le32(0) + le32(-1) + le32(-1) + le32(-1) + le32(-1));
}

void TestProjectFile::newProjectStoresTheDefaultFiles()
{
    openWindow();
    m_main->NewProjectClick();
    // The untouched project has no name, so it is replaced without the question whether to save
    // it.
    QVERIFY(m_dialogs->History.isEmpty());
    const QByteArray file = field(m_project->ProgramDir + QStringLiteral("000.dat")) + le32(-1);
    // Each file list holds one entry, so its last index is 0, and the entry has no variables, so
    // its own is -1. The size comes to 514 + 2 * 259 = 1032 bytes.
    QCOMPARE(saved(), EmptyHeader + le32(0) + le32(-1) + le32(-1) + le32(0) + file + le32(0) + file);
}

void TestProjectFile::roomRecordFields()
{
    TCRForm *room = addRoom(QStringLiteral("R"));
    // A negative position proves that coordinates are stored signed: -20 is EC FF FF FF.
    room->move(-20, 300);
    room->resize(640, 480);
    room->setColor(TColor(0x00123456));
    // A system colour is stored under its own number, 0x80000010, whose bytes are 10 00 00 80. It
    // isn't turned into the RGB value it has on the machine that saves.
    room->setGridDotColor(clBtnShadow);
    room->setGridVisible(true);
    // 300 doesn't fit in one byte, so this shows that the grid step takes four: 2C 01 00 00. The
    // grid's visibility before it takes just one.
    room->setGridSpacing(300);
    // Caption, left, top, width, height, colour, dot colour, visible flag, grid step and
    // instrument count: 251 + 24 + 1 + 4 + 4 = 284 bytes for a room without instruments.
    const QByteArray expected = field(QStringLiteral("R")) + le32(-20) + le32(300) + le32(640) + le32(480)
        + le32(0x00123456) + QByteArray::fromHex("10000080") + '\x01' + le32(300) + le32(0);
    QCOMPARE(saved(), EmptyHeader + le32(1) + expected + le32(-1) + le32(-1) + le32(-1) + le32(-1));
}

void TestProjectFile::roomOfNoSizeKeepsItsPlace_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("no width") << 0 << 200;
    QTest::newRow("no height") << 300 << 0;
    QTest::newRow("neither") << 0 << 0;
}

void TestProjectFile::roomOfNoSizeKeepsItsPlace()
{
    // Such a room opens as small as a window can be, and then stays where
    // and as it is however often it is saved and opened again.
    QFETCH(int, width);
    QFETCH(int, height);
    // Caption and position are kept apart from the size because they must come back unchanged in
    // each generation, while the size may be raised by the window.
    const QByteArray room = field(QStringLiteral("R")) + le32(38) + le32(28);
    QVERIFY(writeAll(path("a.cp"), EmptyHeader + le32(1) + room + le32(width) + le32(height) + le32(0x00FFFFFF)
                                       + le32(0) + '\x01' + le32(8) + le32(0) + le32(-1) + le32(-1) + le32(-1)
                                       + le32(-1)));
    QByteArray previous;
    for (int generation = 0; generation < 3; ++generation) {
        QVERIFY(m_project->OpenPrjFile(path("a.cp")));
        QVERIFY(m_project->SaveProjectTo(path("a.cp")));
        const QByteArray bytes = readAll(path("a.cp"));
        // Skips the header and the four bytes of the room count, so the room record begins at
        // offset 506.
        QVERIFY(bytes.mid(EmptyHeader.size() + 4).startsWith(room));
        QVERIFY(m_project->Room(1)->width() >= 1 && m_project->Room(1)->height() >= 1);
        // The first save may differ from the file written by hand, as the zero size has become a
        // real one. From the second on, each save must equal the one before it.
        if (generation > 0)
            QCOMPARE(bytes, previous);
        previous = bytes;
    }
}

void TestProjectFile::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("readBack");
    // 300 characters, cut below to just fit, to be one too long, or to be far too long.
    const QString digits = QStringLiteral("0123456789").repeated(30);
    QTest::newRow("empty") << QString() << QByteArray() << QString();
    QTest::newRow("latin") << "Room" << QByteArray("Room") << "Room";
    // Cyrillic is stored as Windows-1251, one byte a character, so the 8 characters of this
    // caption take 8 bytes.
    QTest::newRow("cyrillic") << "Панель 1" << QByteArray::fromHex("CFE0EDE5EBFC2031") << "Панель 1";
    QTest::newRow("cyrillic with a numero sign") << "Котельная №2" << QByteArray::fromHex("CAEEF2E5EBFCEDE0FF20B932")
                                                 << "Котельная №2";
    // 250 is the longest caption that comes back whole. With 251 the last character is lost,
    // without an error and without spilling into the next field.
    QTest::newRow("250 characters") << digits.left(250) << digits.left(250).toLatin1() << digits.left(250);
    QTest::newRow("251 characters") << digits.left(251) << digits.left(250).toLatin1() << digits.left(250);
    QTest::newRow("300 characters") << digits << digits.left(250).toLatin1() << digits.left(250);
    // The limit applies to the encoded text. In UTF-8 these letters would take two bytes each and
    // only 125 would fit; here 250 of them survive.
    QTest::newRow("300 cyrillic characters")
        << QStringLiteral("Ж").repeated(300) << QByteArray(250, '\xC6') << QStringLiteral("Ж").repeated(250);
}

void TestProjectFile::captions()
{
    QFETCH(QString, caption);
    QFETCH(QByteArray, stored);
    QFETCH(QString, readBack);
    addRoom(caption);
    const QByteArray bytes = saved();
    // The caption follows 502 bytes of header and the four-byte room count, hence 506. Comparing
    // all 251 bytes also checks that the space behind the text is filled with zeros.
    QCOMPARE(bytes.mid(506, 251), field(stored));

    QVERIFY(writeAll(path("p.cp"), bytes));
    QVERIFY(m_project->OpenPrjFile(path("p.cp")));
    QCOMPARE(m_project->Room(1)->Caption(), readBack);
    // The tree node has to show the shortened caption as well, not the one originally given to the
    // room.
    QCOMPARE(m_project->RoomNode(1)->text(), readBack);
}

void TestProjectFile::outputLinkIsStoredAsAPair()
{
    // The empty first room and the three labels before the knob make the link (2, 3). With
    // different numbers, none of them zero, swapping the two or counting from the wrong base would
    // show.
    addRoom(QStringLiteral("one"));
    TCRForm *room = addRoom(QStringLiteral("two"));
    for (int i = 0; i < 3; ++i)
        place<TIndicatorLabel>(room, 10, 10 + 40 * i);
    auto *knob = place<TTestKnob>(room, 100, 10);
    m_project->MakeLink(addOutput(QStringLiteral("Output")), knob);
    const QByteArray tail = le32(0) + field(QStringLiteral("Output")) + '\x01' + le32(2) + le32(3) + le32(-1)
        + le32(-1) + le32(-1);
    QVERIFY(saved().endsWith(tail));
}

void TestProjectFile::inputLinkLists()
{
    TCRForm *room = addRoom(QStringLiteral("one"));
    auto *label = place<TIndicatorLabel>(room, 10, 10);
    addInput(QStringLiteral("Never"));
    QStandardItem *emptied = addInput(QStringLiteral("Emptied"));
    m_project->MakeLink(emptied, label);
    // Breaking the last link leaves an empty list behind, not the state of an input that was never
    // linked, and the file keeps that difference: flag 1 with -1 against flag 0.
    m_project->BreakLink(emptied, label);
    QCOMPARE(Variables::InputLinks(emptied), std::optional(TLinkList()));
    const QByteArray tail = le32(1) + field(QStringLiteral("Never")) + '\x00' + field(QStringLiteral("Emptied"))
        + '\x01' + le32(-1) + le32(-1) + le32(-1);
    QVERIFY(saved().endsWith(tail));
}

// A file may hold a name twice, or the name a new variable would get: the
// reader keeps them; only a variable added afterwards looks for a free name.
void TestProjectFile::storedNamesAreTakenAsTheyAre()
{
    // Giving a name explicitly skips the search for a free one, which is how the duplicates get
    // into the file.
    for (const char *name : {"Output", "Output"})
        addOutput(QLatin1String(name));
    for (const char *name : {"Input1", "Input1", "Input"})
        addInput(QLatin1String(name));
    QVERIFY(m_project->SaveProjectTo(path("names.cp")));
    QVERIFY(m_project->OpenPrjFile(path("names.cp")));
    QCOMPARE(names(m_project->Outputs()), QStringList({"Output", "Output"}));
    QCOMPARE(names(m_project->Inputs()), QStringList({"Input1", "Input1", "Input"}));
    QCOMPARE(m_project->InValues.size(), size_t(3));
    QCOMPARE(m_project->OutValues.size(), size_t(2));
    m_project->AddInput();
    m_project->AddOutPut();
    // "Input" and "Input1" are taken, so the next free name is "Input2". Among the outputs only
    // "Output" is taken, so the number starts at 1.
    QCOMPARE(names(m_project->Inputs()).last(), QStringLiteral("Input2"));
    QCOMPARE(names(m_project->Outputs()).last(), QStringLiteral("Output1"));
}

void TestProjectFile::roundTripGivesIdenticalBytes()
{
    buildSample();
    QVERIFY(m_project->SaveProjectTo(path("a.cp")));
    // Saving to a file switches the rooms to control mode; the command tests check the same after
    // their saves.
    QVERIFY(m_project->Room(1)->Controlling());
    const QByteArray first = readAll(path("a.cp"));
    // Fixes the start of the file: both legacy names, the room count and the first caption. With
    // the tail checked below, only the room records between them are left to the comparison of the
    // two saves.
    QVERIFY(first.startsWith(field(path("legacy_in.dat")) + field(path("legacy_out.dat")) + le32(2)
                             + field(QByteArray::fromHex("CFE0EDE5EBFC2031"))));
    QVERIFY(first.endsWith(sampleTail()));

    // Opened in the same project that still holds the sample. Anything not cleared first would
    // appear twice and upset the counts in checkSample.
    QVERIFY(m_project->OpenPrjFile(path("a.cp")));
    QVERIFY(m_dialogs->History.isEmpty());
    QCOMPARE(m_project->ProjectFileName, path("a.cp"));
    QCOMPARE(m_project->RootNode()->text(), path("a.cp"));
    QVERIFY(!m_project->Loading);
    checkSample();

    QVERIFY(m_project->SaveProjectTo(path("b.cp")));
    // The second file has another name and yet the same bytes, so the project's own file name
    // isn't part of what is stored.
    QCOMPARE(readAll(path("b.cp")), first);
}

// One of every instrument class with settings away from their defaults,
// each linked to a variable of its own direction.
void TestProjectFile::everyInstrumentClassRoundTrips()
{
    TCRForm *room = addRoom(QStringLiteral("Приборы"));
    room->resize(520, 400);
    auto *bar = place<TIndicatorBar>(room, 10, 10);
    bar->setMax(200);
    bar->setGraduations(4);
    bar->setMinorGraduations(3);
    bar->setUpLimit(150);
    bar->setLowLimit(20);
    bar->setHeader(QStringLiteral("Уровень"));
    // A display bar's value comes from its input: read back before Max, it
    // is held in the default range, so it is left at 0 here.
    auto *vertical = place<TIndicatorBar>(room, 250, 10);
    vertical->WriteStyle(TBaseIndicator::isVertical);
    vertical->setGraduations(5);
    vertical->setAxisPosition(TBaseIndicator::apTopLeft);
    auto *track = place<TIndicatorTrackBar>(room, 10, 90);
    // 3.5 is seven steps of 0.5 and lies within 0 to 10, so neither rounding to the increment nor
    // the range can change it. The values of the edit box and the knob are chosen the same way.
    track->setMax(10);
    track->setIncrement(0.5);
    track->WriteCurrent(3.5);
    auto *led = place<TIndicatorLed>(room, 10, 160);
    led->WriteCurrent(1);
    auto *key = place<TControlKey>(room, 50, 160);
    key->WriteCurrent(1);
    auto *edit = place<TIndicatorEdit>(room, 100, 160);
    // The edit box shows the shortest text of the value, as after reading back.
    edit->WriteCurrent(2.75);
    edit->setIncrement(0.25);
    auto *alarm = place<TSoundAlarm>(room, 220, 160);
    alarm->setLimit(7.5);
    alarm->setLimitType(TBaseIndicator::ltLessAndExact);
    auto *label = place<TIndicatorLabel>(room, 10, 220);
    label->setSymbolsAmount(6);
    label->setPrecision(3);
    auto *dial = place<TIndicatorWatch>(room, 250, 220);
    // Zero, the value of an unused display, lies outside -50 to -10. Reading such a range must
    // still give back the same settings.
    dial->setMin(-50);
    dial->setMax(-10);
    dial->setUpLimit(-20);
    dial->setValueChange(TBaseIndicator::vcDiscrete);
    auto *knob = place<TControlWatch>(room, 380, 220);
    knob->setMax(10);
    knob->setIncrement(0.5);
    knob->WriteCurrent(2.5);
    // A meter's value is read before its range and kept to it afterwards.
    auto *meter = place<TVoltIndicator>(room, 520, 220);
    meter->setMax(200);
    meter->setUpLimit(150);
    meter->setLowLimit(20);
    meter->setFontOut(TBaseIndicator::foEconom);
    meter->WriteCurrent(170);
    // Turned on its side, with a header: the size read back is the one saved.
    auto *side = place<TVoltIndicator>(room, 660, 220);
    side->setMetrType(TVoltIndicator::vtLeftMetr);
    side->setHeader(QStringLiteral("Ток"));

    // Eight displays get inputs and four controls get outputs. FindName supplies a new name each
    // time, and the order in these lists sets the index of each variable.
    for (TBaseIndicator *display :
         std::initializer_list<TBaseIndicator *>{bar, vertical, led, alarm, label, dial, meter, side})
        m_project->MakeLink(addInput(TProject::FindName(QStringLiteral("Input"), m_project->Inputs())), display);
    for (TBaseIndicator *control : std::initializer_list<TBaseIndicator *>{track, key, edit, knob})
        m_project->MakeLink(addOutput(TProject::FindName(QStringLiteral("Output"), m_project->Outputs())), control);

    QVERIFY(m_project->SaveProjectTo(path("all.cp")));
    const QByteArray first = readAll(path("all.cp"));
    // Sizes are copied before the file is opened, because the room and its instruments don't
    // outlive that call.
    const QList<QSize> sizes = [room] {
        QList<QSize> result;
        for (int i = 0; i < room->InstrumentCount(); ++i)
            result << room->Instrument(i)->size();
        return result;
    }();

    QVERIFY(m_project->OpenPrjFile(path("all.cp")));
    QVERIFY(m_dialogs->History.isEmpty());
    TCRForm *read = m_project->Room(1);
    QVERIFY(read);
    QCOMPARE(read->InstrumentCount(), 12);
    for (int i = 0; i < read->InstrumentCount(); ++i)
        QCOMPARE(read->Instrument(i)->size(), sizes[i]);
    // Instruments keep the order in which they were placed: the meter is the eleventh, so its
    // index is 10. Its value 170 fits only the range up to 200 that was saved with it.
    QCOMPARE(read->Instrument(10)->Current(), 170.0);
    QCOMPARE(read->Instrument(2)->metaObject()->className(), "TIndicatorTrackBar");
    QCOMPARE(read->Instrument(9)->metaObject()->className(), "TControlWatch");
    // findChildren searches at every depth, so a child widget created a second time during reading
    // would raise this count above 2.
    QCOMPARE(read->Instrument(9)->findChildren<QWidget *>().size(), 2);
    // The key is the second of the linked controls, hence output 1, and the fifth instrument
    // placed, hence index 4.
    QCOMPARE(m_project->OutValues[1], read->Instrument(4)->ValueSlot());

    QVERIFY(m_project->SaveProjectTo(path("again.cp")));
    QCOMPARE(readAll(path("again.cp")), first);
}

// Every prefix of a good file: the message, no crash, and what was read stays.
void TestProjectFile::cutAtEveryOffset()
{
    // A small project with at least one of each kind of record keeps the number of prefixes low,
    // as each byte of the file costs one full open.
    TCRForm *first = addRoom(QStringLiteral("A"));
    auto *label = place<TIndicatorLabel>(first, 0, 0);
    label->setHeader(QStringLiteral("H"));
    auto *knob = place<TTestKnob>(first, 100, 0);
    auto *other = place<TIndicatorLabel>(addRoom(QStringLiteral("B")), 0, 0);
    m_project->MakeLink(addOutput(QStringLiteral("O1")), knob);
    addOutput(QStringLiteral("O2"));
    QStandardItem *input = addInput(QStringLiteral("I1"));
    m_project->MakeLink(input, label);
    m_project->MakeLink(input, other);
    addInput(QStringLiteral("I2"));
    QVERIFY(writeAll(path("000.dat"), QByteArray()));
    m_exchange->setInFiles({{path("000.dat"), {0, 1}}});
    m_exchange->setOutFiles({{path("000.dat"), {1, 0}}});
    QVERIFY(m_project->SaveProjectTo(path("whole.cp")));

    const QByteArray whole = readAll(path("whole.cp"));
    const QByteArray outputs =
        le32(1) + field(QStringLiteral("O1")) + '\x01' + pair(1, 1) + field(QStringLiteral("O2")) + '\x00';
    const QByteArray inputs = le32(1) + field(QStringLiteral("I1")) + '\x01' + le32(1) + pair(1, 0) + pair(2, 0)
        + field(QStringLiteral("I2")) + '\x00';
    const QByteArray files = le32(0) + field(path("000.dat")) + le32(1) + le32(0) + le32(1) + le32(0)
        + field(path("000.dat")) + le32(1) + le32(1) + le32(0);
    // The offsets below are worked out from the sizes of these parts. This check proves that the
    // parts really are the end of the file; otherwise the offsets would mean nothing.
    QVERIFY(whole.endsWith(outputs + inputs + files));
    // The first room appears once its caption is complete, at 502 + 4 + 251 = 757 bytes.
    const qsizetype firstCaptionEnd = 502 + 4 + 251;
    const qsizetype roomsEnd = whole.size() - outputs.size() - inputs.size() - files.size();
    const qsizetype outputsEnd = roomsEnd + outputs.size();
    // An input joins the list as soon as its name has been read, before its links. That's why the
    // limit is the list's index and one text field past the outputs.
    const qsizetype firstInputEnd = outputsEnd + 4 + 251;

    // Starts with an empty file and ends one byte short of the whole one; each length in between
    // must fail.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        QVERIFY(writeAll(path("cut.cp"), whole.left(cut)));
        // Cleared so that exactly one message per attempt can be expected.
        m_dialogs->History.clear();
        QVERIFY2(!m_project->OpenPrjFile(path("cut.cp")), qPrintable(QString::number(cut)));
        QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList(openFailed(path("cut.cp"))));
        QVERIFY(m_project->ProjectFileName.isEmpty());
        QCOMPARE(m_project->RootNode()->text(), QStringLiteral("Project"));
        QVERIFY(!m_project->Loading);
        // Rooms that were only partly read must still be live windows that are shown. A null
        // QPointer would mean that a room was deleted while the list still named it.
        for (const QPointer<TCRForm> &room : m_project->Rooms)
            QVERIFY(room && room->isVisible());
        QCOMPARE(m_project->RootNode()->rowCount(), m_project->Rooms.size());
        if (cut < firstCaptionEnd)
            QCOMPARE(m_project->Rooms.size(), 0);
        // Once the room part is complete, a later error must not take away a room or any of the
        // three instruments.
        if (cut >= roomsEnd) {
            QCOMPARE(m_project->Rooms.size(), 2);
            QCOMPARE(m_project->Room(1)->InstrumentCount() + m_project->Room(2)->InstrumentCount(), 3);
        }
        // Between the first output's name and the end of the outputs the number of rows isn't
        // checked; only before and after that stretch is it certain.
        if (cut < roomsEnd + 4 + 251)
            QCOMPARE(m_project->Outputs()->rowCount(), 0);
        if (cut >= outputsEnd)
            QCOMPARE(m_project->Outputs()->rowCount(), 2);
        if (cut < firstInputEnd)
            QCOMPARE(m_project->Inputs()->rowCount(), 0);
        else
            QVERIFY(m_project->Inputs()->rowCount() > 0);
        // Values and list rows must stay in step even after a failure, since a row number is used
        // as an index into the values.
        QCOMPARE(m_project->InValues.size(), size_t(m_project->Inputs()->rowCount()));
        QCOMPARE(m_project->OutValues.size(), size_t(m_project->Outputs()->rowCount()));
        QVERIFY(m_exchange->InFiles().size() <= 1);
        // The record of the only output file ends with the file itself, so in each prefix it is
        // incomplete and must not be kept.
        QVERIFY(m_exchange->OutFiles().isEmpty());
    }
    // The same project has failed at each cut by now. That it still opens the whole file shows
    // that the failures left nothing behind.
    QVERIFY(m_project->OpenPrjFile(path("whole.cp")));
    QCOMPARE(m_exchange->OutFiles().size(), 1);
}

void TestProjectFile::damagedStream_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // The byte in front is the length of the name, 15 for the class and 6 for the property.
    // Changing just the last letter keeps the lengths right, so the name is unknown but the stream
    // around it stays readable.
    QTest::newRow("unknown class") << QByteArray("\x0FTIndicatorLabel") << QByteArray("\x0FTIndicatorLabeZ");
    QTest::newRow("unknown property") << QByteArray("\x06Header") << QByteArray("\x06Headez");
}

void TestProjectFile::damagedStream()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    TCRForm *first = addRoom(QStringLiteral("first"));
    place<TIndicatorLabel>(first, 0, 0)->setHeader(QStringLiteral("A"));
    place<TIndicatorLabel>(first, 0, 50)->setHeader(QStringLiteral("B"));
    TCRForm *second = addRoom(QStringLiteral("second"));
    place<TIndicatorLabel>(second, 0, 0)->setHeader(QStringLiteral("C"));
    // Comes after the damaged instrument in the file. Its absence later on shows that reading
    // stopped at the error and did not skip over it.
    addOutput(QStringLiteral("Output"));
    QByteArray bytes = saved();
    // The last instrument of all is the damaged one.
    const qsizetype at = bytes.lastIndexOf(from);
    // lastIndexOf gives -1 when nothing is found, which would mean that the stream no longer holds
    // the name in this form.
    QVERIFY(at > 0);
    bytes.replace(at, from.size(), to);
    QVERIFY(writeAll(path("damaged.cp"), bytes));

    QVERIFY(!m_project->OpenPrjFile(path("damaged.cp")));
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList(openFailed(path("damaged.cp"))));
    QVERIFY(m_project->ProjectFileName.isEmpty());
    QCOMPARE(m_project->Rooms.size(), 2);
    // Only the damaged instrument is dropped: the first room keeps both of its labels, and the
    // second stays as an empty, visible room.
    QCOMPARE(m_project->Room(1)->InstrumentCount(), 2);
    QCOMPARE(m_project->Room(2)->InstrumentCount(), 0);
    QCOMPARE(childTexts(m_project->RoomNode(1)), QStringList({"TIndicatorLabel", "TIndicatorLabel"}));
    QCOMPARE(m_project->Outputs()->rowCount(), 0);
    QVERIFY(m_project->Room(2)->isVisible());
}

void TestProjectFile::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("rooms");
    QTest::addColumn<int>("inputs");

    // A room record up to the visible flag. The grid step and the instrument count are left to the
    // rows, which need wrong values in just those places.
    const QByteArray roomFields =
        field(QStringLiteral("R")) + le32(0) + le32(0) + le32(200) + le32(100) + le32(0) + le32(0) + '\0';
    const QByteArray noRooms = EmptyHeader + le32(0);
    // A count is only a claim. The reader has to fail when the bytes run out, not set aside memory
    // or loop for two billion entries.
    QTest::newRow("huge room count") << EmptyHeader + le32(INT_MAX) << false << 0 << 0;
    QTest::newRow("huge instrument count") << EmptyHeader + le32(1) + roomFields + le32(5) + le32(INT_MAX) << false
                                           << 1 << 0;
    QTest::newRow("huge output count") << noRooms + le32(INT_MAX) << false << 0 << 0;
    // Lists store their last index, so the size would be INT_MAX + 1, more than an int can hold.
    // The one input whose name is present is kept.
    QTest::newRow("huge input count") << noRooms + le32(-1) + le32(INT_MAX) + field(QStringLiteral("In")) + '\0'
                                      << false << 0 << 1;
    QTest::newRow("huge link count") << noRooms + le32(-1) + le32(0) + field(QStringLiteral("In")) + '\x01'
                                             + le32(INT_MAX)
                                     << false << 0 << 1;
    QTest::newRow("huge file count") << noRooms + le32(-1) + le32(-1) + le32(INT_MAX) << false << 0 << 0;
    QTest::newRow("huge Vars count") << noRooms + le32(-1) + le32(-1) + le32(0) + field(QStringLiteral("/f.dat"))
                                             + le32(INT_MAX) + le32(7)
                                     << false << 0 << 0;
    // Everything else in this file is complete, so the grid step of 0 is the sole reason for
    // refusing it. The room read so far stays.
    QTest::newRow("grid step 0") << EmptyHeader + le32(1) + roomFields + le32(0) + le32(0) + le32(-1) + le32(-1)
                                        + le32(-1) + le32(-1)
                                 << false << 1 << 0;
    // A complete project with one empty room, so that only the position or size passed in can
    // decide whether it opens.
    const auto room = [](qint32 left, qint32 top, qint32 width, qint32 height) {
        return EmptyHeader + le32(1) + field(QStringLiteral("R")) + le32(left) + le32(top) + le32(width)
               + le32(height) + le32(0) + le32(0) + '\0' + le32(5) + le32(0) + le32(-1) + le32(-1) + le32(-1)
               + le32(-1);
    };
    // A window no screen can show is a damaged file, refused before it is made that big.
    QTest::newRow("room height beyond any screen") << room(0, 0, 200, 2000000000) << false << 1 << 0;
    QTest::newRow("room width beyond any screen") << room(0, 0, 8193, 100) << false << 1 << 0;
    // Left edge plus width, 2147483000 + 2000, doesn't fit in 32 bits. The position has to be
    // refused before anything adds the two.
    QTest::newRow("room left past 16 bits") << room(2147483000, 0, 2000, 100) << false << 1 << 0;
    // The outermost accepted values: -32768 and 32767 for the position, 8192 for the width. A
    // height of 0 is allowed too, while 8193 in the row above is one too many.
    QTest::newRow("room at the limits") << room(-32768, 32767, 8192, 0) << true << 1 << 0;
    // Any negative count reads as an empty list, the room count included, although saving writes 0
    // for no rooms and -1 for the other lists.
    QTest::newRow("counts below -1 mean none") << EmptyHeader + le32(-3) + le32(-9) + le32(-9) + le32(-9) + le32(-9)
                                               << true << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0 << 0;
}

void TestProjectFile::malformedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(int, rooms);
    QFETCH(int, inputs);
    QVERIFY(writeAll(path("bad.cp"), bytes));
    QCOMPARE(m_project->OpenPrjFile(path("bad.cp")), opens);
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")),
             opens ? QStringList() : QStringList(openFailed(path("bad.cp"))));
    QCOMPARE(m_project->Rooms.size(), rooms);
    QCOMPARE(m_project->Inputs()->rowCount(), inputs);
    QVERIFY(!m_project->Loading);
}

void TestProjectFile::recorderLinesFollowTheirInputs()
{
    // Linked to input 5 first, then to input 2: 5 is the main value and 2
    // feeds a line. A file gives each input's links in input order, so the
    // recorder read back has input 2 as its main value and 5 on its line.
    TCRForm *room = addRoom(QStringLiteral("R"));
    // This instrument takes several inputs: the first linked gives its value, later ones become
    // extra lines. The order of linking therefore changes what it shows.
    auto *recorder = place<TIndicatorGraph>(room, 10, 10);
    QList<QStandardItem *> inputs;
    for (int i = 0; i <= 5; ++i)
        inputs << addInput(QStringLiteral("In%1").arg(i));
    m_project->MakeLink(inputs[5], recorder);
    m_project->MakeLink(inputs[2], recorder);
    // Addresses are compared, since all six inputs hold equal values here and the numbers couldn't
    // tell them apart.
    QCOMPARE(recorder->ValueSlot(), m_project->InValues[5].get());
    QCOMPARE(recorder->SeriesCount(), 1);
    QCOMPARE(recorder->LinesList().value(1), m_project->InValues[2].get());

    QVERIFY(m_project->SaveProjectTo(path("graph.cp")));
    QVERIFY(m_project->OpenPrjFile(path("graph.cp")));
    // Gives null if the reader made some other class, which the next check reports before the
    // pointer is used.
    auto *read = qobject_cast<TIndicatorGraph *>(m_project->Room(1)->Instrument(0));
    QVERIFY(read);
    QCOMPARE(read->ValueSlot(), m_project->InValues[2].get());
    QCOMPARE(read->SeriesCount(), 1);
    QCOMPARE(read->LinesList().value(1), m_project->InValues[5].get());

    // Unlinking the line's input takes the line away.
    m_project->BreakLink(m_project->Inputs()->item(5), read);
    // Input 2, the main value, must be untouched when the line goes; only the series count falls
    // from 1 to 0.
    QCOMPARE(read->SeriesCount(), 0);
    QCOMPARE(read->ValueSlot(), m_project->InValues[2].get());
}

void TestProjectFile::linksToMissingInstruments_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("outputLinked");

    // The two empty file lists that close a project.
    const QByteArray noFiles = le32(-1) + le32(-1);
    // One variable, so its last index is 0. The output's link bytes include the flag, while the
    // input helper writes flag 1 itself and takes the list that follows.
    auto output = [](const QByteArray &link) { return le32(0) + field(QStringLiteral("Out")) + link; };
    auto input = [](const QByteArray &links) { return le32(0) + field(QStringLiteral("In")) + '\x01' + links; };
    // The test room holds a label at index 0 and a knob at index 1, so (1, 1) suits an output and
    // (1, 0) an input. An output with an unusable link just loses it and the file still opens; for
    // an input the whole file is refused.
    QTest::newRow("output linked to the knob") << output('\x01' + pair(1, 1)) + le32(-1) + noFiles << true << true;
    QTest::newRow("output to a missing instrument")
        << output('\x01' + pair(1, 5)) + le32(-1) + noFiles << true << false;
    QTest::newRow("output to a missing room") << output('\x01' + pair(3, 0)) + le32(-1) + noFiles << true << false;
    QTest::newRow("output to a display instrument")
        << output('\x01' + pair(1, 0)) + le32(-1) + noFiles << true << false;
    QTest::newRow("input to a missing instrument")
        << le32(-1) + input(le32(0) + pair(1, 7)) + noFiles << false << false;
    // Rooms count from 1, so 0 names no room and must not be taken as an index into the list.
    QTest::newRow("input to room 0") << le32(-1) + input(le32(0) + pair(0, 0)) + noFiles << false << false;
    QTest::newRow("input to a control instrument")
        << le32(-1) + input(le32(0) + pair(1, 1)) + noFiles << false << false;
    QTest::newRow("input linked to the label") << le32(-1) + input(le32(0) + pair(1, 0)) + noFiles << true << false;
}

void TestProjectFile::linksToMissingInstruments()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, opens);
    QFETCH(bool, outputLinked);
    TCRForm *room = addRoom(QStringLiteral("one"));
    place<TIndicatorLabel>(room, 0, 0);
    place<TTestKnob>(room, 100, 0);
    QByteArray bytes = saved();
    // Removes the last four counts, each -1 in four bytes, so that the row's tail can supply the
    // outputs, inputs and both file lists.
    bytes.chop(16);
    QVERIFY(writeAll(path("links.cp"), bytes + tail));

    QCOMPARE(m_project->OpenPrjFile(path("links.cp")), opens);
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")),
             opens ? QStringList() : QStringList(openFailed(path("links.cp"))));
    QCOMPARE(m_project->Room(1)->InstrumentCount(), 2);
    // Rows about inputs have no output, so their outputLinked value isn't looked at.
    if (m_project->Outputs()->rowCount() > 0) {
        QStandardItem *out = m_project->Outputs()->item(0);
        QCOMPARE(Variables::OutputLink(out).has_value(), outputLinked);
        QCOMPARE(m_project->OutValues[0] != nullptr, outputLinked);
    }
    // The refused rows all concern an input link. The input itself had been read by then and stays
    // in the list.
    if (!opens)
        QCOMPARE(m_project->Inputs()->rowCount(), 1);
}

void TestProjectFile::missingExchangeFilesAreLookedForBesideTheProject()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("prj")));
    const QString project = path("prj/p.cp");
    QVERIFY(writeAll(path("kept.dat"), QByteArray()));
    QVERIFY(writeAll(path("prj/legacy.dat"), QByteArray()));
    // The first file is absent, so its name moves to the project's folder. The second exists where
    // it was stored and keeps that path, though it lies outside the folder.
    m_exchange->setInFiles({{QStringLiteral("/nonexistent/dir/a.dat"), {0}}, {path("kept.dat"), {}}});
    // A Windows path has to be split at its backslashes on this platform too: only b.dat is kept
    // of it.
    m_exchange->setOutFiles({{QStringLiteral("D:\\old\\b.dat"), {1, 2}}});
    m_exchange->setLegacyFiles(QStringLiteral("/nonexistent/dir/legacy.dat"), QStringLiteral("/nonexistent/dir/gone.dat"));
    QVERIFY(m_project->SaveProjectTo(project));

    QVERIFY(m_project->OpenPrjFile(project));
    const QList<TFileDescription> inFiles = {{path("prj/a.dat"), {0}}, {path("kept.dat"), {}}};
    const QList<TFileDescription> outFiles = {{path("prj/b.dat"), {1, 2}}};
    QCOMPARE(m_exchange->InFiles(), inFiles);
    QCOMPARE(m_exchange->OutFiles(), outFiles);
    // The name is redirected even if nothing is found in the new place, and the reader doesn't
    // create the file.
    QVERIFY(!QFileInfo::exists(path("prj/a.dat")));
    // Legacy names follow a stricter rule: one found beside the project is taken over, one found
    // nowhere becomes empty.
    QCOMPARE(m_exchange->LegacyInFile(), path("prj/legacy.dat"));
    QCOMPARE(m_exchange->LegacyOutFile(), QString());
}

void TestProjectFile::relativeExchangeFileNamesMeanTheProjectsFolder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");  // under the test's folder
    // The station is started from "elsewhere", which has files of the same names too.
    QTest::newRow("a bare name") << "a.dat" << "prj/a.dat";
    QTest::newRow("a name in a folder of the project's") << "sub/b.dat" << "prj/sub/b.dat";
    // This file exists under "elsewhere" alone. It must not be picked up from there; the folder
    // part is dropped, and the name ends up directly beside the project.
    QTest::newRow("not there: beside the project") << "sub/gone.dat" << "prj/gone.dat";
}

void TestProjectFile::relativeExchangeFileNamesMeanTheProjectsFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, read);
    // mkpath also creates the parents, so "prj" and "elsewhere" themselves need no calls.
    for (const char *folder : {"prj/sub", "elsewhere/sub"})
        QVERIFY(QDir(m_dir->path()).mkpath(QLatin1String(folder)));
    for (const char *file : {"prj/a.dat", "prj/sub/b.dat", "elsewhere/a.dat", "elsewhere/sub/b.dat",
                             "elsewhere/sub/gone.dat"})
        QVERIFY(writeAll(path(QLatin1String(file)), QByteArray()));
    const QString project = path("prj/p.cp");
    m_exchange->setInFiles({{stored, {0}}});
    m_exchange->setOutFiles({{stored, {1}}});
    QVERIFY(m_project->SaveProjectTo(project));

    // The current folder belongs to the whole process. It is put back before the result is
    // checked, because a failing QVERIFY returns at once and would leave later tests in a folder
    // that is about to be deleted.
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path("elsewhere")));
    const bool opened = m_project->OpenPrjFile(project);
    QDir::setCurrent(started);
    QVERIFY(opened);
    QCOMPARE(m_exchange->InFiles(), QList<TFileDescription>({{path(read), {0}}}));
    QCOMPARE(m_exchange->OutFiles(), QList<TFileDescription>({{path(read), {1}}}));
}

void TestProjectFile::openingAMissingFile()
{
    addRoom(QStringLiteral("old"));
    QVERIFY(!m_project->OpenPrjFile(path("none.cp")));
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList(openFailed(path("none.cp"))));
    QVERIFY(m_project->ProjectFileName.isEmpty());
    QCOMPARE(m_project->RootNode()->text(), QStringLiteral("Project"));
    // The old room is gone although the file could not be opened: the project is emptied before
    // reading, and a failed open doesn't bring it back.
    QCOMPARE(m_project->Rooms.size(), 0);
}

// ---------------------------------------------------------------------------
// Commands

void TestProjectFile::newProjectClick_data()
{
    // Kept as an int, so that the enum needs no registration with Qt's meta types.
    QTest::addColumn<int>("answer");  // a TModalResult
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("renewed");
    QTest::newRow("Yes") << int(TModalResult::mrYes) << true << true;
    QTest::newRow("No") << int(TModalResult::mrNo) << false << true;
    QTest::newRow("Cancel") << int(TModalResult::mrCancel) << false << false;
}

void TestProjectFile::newProjectClick()
{
    openWindow();
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, renewed);
    const QString old = path("old.cp");
    // Having a name makes the command ask. The file doesn't exist yet, so finding it afterwards
    // proves that the answer led to a save.
    m_project->setProjectFileName(old);
    addRoom(QStringLiteral("room"));
    addInput(QStringLiteral("In"));
    // Sets a flag that a new project has to clear; otherwise the check further down would pass
    // without testing anything.
    m_exchange->MarkOutputsChanged();
    m_dialogs->ConfirmAnswers = {TModalResult(answer)};

    m_main->NewProjectClick();
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")),
             QStringList(QStringLiteral("Сохранить существующий проект? ") + old));
    QCOMPARE(QFileInfo::exists(old), saved);
    // Cancel must leave room, name and variables as they were, so the checks for a new project
    // don't apply.
    if (!renewed) {
        QCOMPARE(m_project->Rooms.size(), 1);
        QCOMPARE(m_project->ProjectFileName, old);
        QCOMPARE(m_project->Inputs()->rowCount(), 1);
        return;
    }
    const QString dat = m_project->ProgramDir + QStringLiteral("000.dat");
    QCOMPARE(m_project->Rooms.size(), 0);
    QCOMPARE(m_project->Inputs()->rowCount(), 0);
    QCOMPARE(m_project->InValues.size(), size_t(0));
    // The tree has one root row. A second would mean that the old project's node was left beside
    // the new one.
    QCOMPARE(FindControl<QTreeView>(*m_main, "ProjectTreeView")->model()->rowCount(), 1);
    QCOMPARE(m_project->RootNode()->rowCount(), 0);
    QCOMPARE(m_project->ProjectFileName, m_project->ProgramDir + QStringLiteral("Project_0.cp"));
    QCOMPARE(m_project->RootNode()->text(), m_project->ProjectFileName);
    QCOMPARE(m_exchange->InFiles(), QList<TFileDescription>({{dat, {}}}));
    QCOMPARE(m_exchange->OutFiles(), QList<TFileDescription>({{dat, {}}}));
    // For the default exchange file the command creates the file itself, not just an entry in the
    // lists.
    QVERIFY(QFileInfo::exists(dat));
    QVERIFY(!m_exchange->OutputsChanged());
    QVERIFY(!m_project->RoomClosed);
    QCOMPARE(m_project->CurrentRoom, 1);
}

void TestProjectFile::newProjectTakesTheFirstFreeName()
{
    openWindow();
    // With Project_0 taken the name changes to NewProject_1, and as that is taken too, the count
    // goes on to 2.
    QVERIFY(writeAll(m_project->ProgramDir + QStringLiteral("Project_0.cp"), QByteArray()));
    QVERIFY(writeAll(m_project->ProgramDir + QStringLiteral("NewProject_1.cp"), QByteArray()));
    m_main->NewProjectClick();
    QVERIFY(m_dialogs->History.isEmpty());
    QCOMPARE(m_project->ProjectFileName, m_project->ProgramDir + QStringLiteral("NewProject_2.cp"));
    QCOMPARE(m_project->RootNode()->text(), m_project->ProjectFileName);
}

// Yes to the question, but the project cannot be written: it stays as it was.
void TestProjectFile::aFailedSaveEndsTheCommand()
{
    openWindow();
    // The folder doesn't exist, so any attempt to write there fails. Two answers are queued below,
    // one for each command.
    const QString old = path("no/such/dir/old.cp");
    m_project->setProjectFileName(old);
    TCRForm *room = addRoom(QStringLiteral("room"));
    m_dialogs->ConfirmAnswers = {TModalResult::mrYes, TModalResult::mrYes};
    m_main->NewProjectClick();
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_project->Rooms.size(), 1);
    QVERIFY(room->Controlling());
    QCOMPARE(m_project->ProjectFileName, old);

    m_main->OpenProject1Click();
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 2);
    // Open must give up after the failed save, before it offers a file to choose; otherwise the
    // unsaved project could be replaced. The error count of 2 includes the one from the first
    // command.
    QVERIFY(m_dialogs->FileOptions.isEmpty());
    QCOMPARE(m_project->Rooms.size(), 1);
}

void TestProjectFile::openProject1Click_data()
{
    QTest::addColumn<int>("answer");  // to the save question
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("opened");
    QTest::newRow("No, a file chosen") << int(TModalResult::mrNo) << true << true;
    QTest::newRow("No, dialog cancelled") << int(TModalResult::mrNo) << false << false;
    QTest::newRow("Yes, a file chosen") << int(TModalResult::mrYes) << true << true;
    // An answer for the file dialog is ready but must stay unused: cancelling the question ends
    // the command first.
    QTest::newRow("Cancel") << int(TModalResult::mrCancel) << true << false;
}

void TestProjectFile::openProject1Click()
{
    openWindow();
    QFETCH(int, answer);
    QFETCH(bool, chosen);
    QFETCH(bool, opened);
    addRoom(QStringLiteral("stored"));
    addRoom(QStringLiteral("stored too"));
    QVERIFY(m_project->SaveProjectTo(path("stored.cp")));
    // Empties the project after storing it, so that the two stored rooms can come back only by
    // reading the file.
    m_project->NewPrjInitiate();
    const QString old = path("old.cp");
    m_project->setProjectFileName(old);
    addRoom(QStringLiteral("current"));
    m_dialogs->ConfirmAnswers = {TModalResult(answer)};
    if (chosen)
        m_dialogs->FileAnswers = {path("stored.cp")};

    m_main->OpenProject1Click();
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")).size(), 1);
    // The old file is written exactly when the answer was Yes, even if a different file is opened
    // afterwards.
    QCOMPARE(QFileInfo::exists(old), answer == int(TModalResult::mrYes));
    if (answer == int(TModalResult::mrCancel)) {
        QVERIFY(m_dialogs->FileOptions.isEmpty());
    } else {
        QCOMPARE(m_dialogs->FileOptions.size(), 1);
        QCOMPARE(m_dialogs->FileOptions[0].Filter, QStringLiteral("Control Project|*.cp"));
        QCOMPARE(m_dialogs->FileOptions[0].DefaultExt, QStringLiteral("cp"));
        QCOMPARE(m_dialogs->texts(QStringLiteral("open")).size(), 1);
    }
    if (opened) {
        QCOMPARE(m_project->ProjectFileName, path("stored.cp"));
        QCOMPARE(m_project->RootNode()->text(), path("stored.cp"));
        QCOMPARE(childTexts(m_project->RootNode()), QStringList({"stored", "stored too"}));
    } else {
        QCOMPARE(m_project->ProjectFileName, old);
        QCOMPARE(childTexts(m_project->RootNode()), QStringList({"current"}));
    }
    QVERIFY(m_dialogs->texts(QStringLiteral("message")).isEmpty());
}

void TestProjectFile::saveProject1ClickWithAName()
{
    openWindow();
    TCRForm *room = addRoom(QStringLiteral("room"));
    m_project->setProjectFileName(path("named.cp"));
    m_main->SaveProject1Click();
    QVERIFY(m_dialogs->History.isEmpty());
    QVERIFY(room->Controlling());
    // The file is compared with a save into memory made just now. The command must add nothing of
    // its own to the bytes.
    QCOMPARE(readAll(path("named.cp")), saved());
}

void TestProjectFile::saveProject1ClickWithoutAName()
{
    openWindow();
    TCRForm *room = addRoom(QStringLiteral("room"));
    // Given without an extension; the project must be written as "chosen.cp".
    m_dialogs->FileAnswers = {path("chosen")};
    m_main->SaveProject1Click();
    QCOMPARE(m_dialogs->FileOptions.size(), 1);
    QCOMPARE(m_dialogs->FileOptions[0].Filter, QStringLiteral("Control Projcts|*.cp"));
    QCOMPARE(m_dialogs->FileOptions[0].DefaultExt, QStringLiteral("cp"));
    QVERIFY(m_dialogs->FileOptions[0].OverwritePrompt);
    QVERIFY(room->Controlling());
    QCOMPARE(readAll(path("chosen.cp")), saved());
    // Saving an unnamed project this way doesn't give it a name, unlike Save As, which takes over
    // the chosen one.
    QVERIFY(m_project->ProjectFileName.isEmpty());
    QCOMPARE(m_project->RootNode()->text(), QStringLiteral("Project"));

    // Cancelled: nothing is written.
    m_main->SaveProject1Click();
    // The only queued answer was used by the first save, so the second dialog counts as cancelled.
    // The folder still holds the one file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList(QStringLiteral("chosen.cp")));
}

void TestProjectFile::saveAsClick()
{
    openWindow();
    TCRForm *room = addRoom(QStringLiteral("room"));
    m_project->setProjectFileName(path("old.cp"));
    // With no answer queued the dialog is cancelled. The room must not switch to control mode, as
    // that goes with a save being carried out.
    m_main->SaveAsClick();
    QVERIFY(!room->Controlling());
    QCOMPARE(m_project->ProjectFileName, path("old.cp"));
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

    m_dialogs->FileAnswers = {path("new.cp")};
    m_main->SaveAsClick();
    QCOMPARE(m_dialogs->FileOptions.size(), 2);
    QCOMPARE(m_dialogs->FileOptions[1].Filter, QStringLiteral("Control Projcts|*.cp"));
    QVERIFY(m_dialogs->FileOptions[1].OverwritePrompt);
    QVERIFY(room->Controlling());
    QCOMPARE(m_project->ProjectFileName, path("new.cp"));
    QCOMPARE(m_project->RootNode()->text(), path("new.cp"));
    QCOMPARE(readAll(path("new.cp")), saved());
    // The new name takes effect before anything is written, so the old file is not created.
    QVERIFY(!QFileInfo::exists(path("old.cp")));
}

void TestProjectFile::failedSave_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing directory") << "missing";
    QTest::newRow("directory not writable") << "readonly";
    QTest::newRow("file size limit reached half-way") << "limit";
}

// The old file stays as it was, the error is reported, the rooms stay in
// control mode and the project keeps its name.
void TestProjectFile::failedSave()
{
    openWindow();
    QFETCH(QString, kind);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
    const QString target = kind == QLatin1String("missing") ? path("no/such/dir/p.cp") : path("out/p.cp");
    const QByteArray old("the previous project");
    if (kind != QLatin1String("missing"))
        QVERIFY(writeAll(target, old));

    // Header, room count and room record already take 790 bytes, and the twenty labels push the
    // file well over the 1000-byte limit used below. Writing therefore starts normally and fails
    // part of the way through.
    TCRForm *room = addRoom(QStringLiteral("room"));
    for (int i = 0; i < 20; ++i)
        place<TIndicatorLabel>(room, 5 * i, 5 * i)->setHeader(QStringLiteral("Header %1").arg(i));
    m_project->setProjectFileName(path("previous.cp"));
    m_dialogs->FileAnswers = {target};

    if (kind == QLatin1String("readonly")) {
        // Only the folder loses its write permission, not the old file in it. The save still has
        // to fail and leave that file whole, so it can't be overwriting the file in place.
        QVERIFY(QFile::setPermissions(path("out"), QFile::ReadOwner | QFile::ExeOwner));
        // A user such as root may write in spite of the permissions, and the save would then
        // succeed. The permissions are restored before QSKIP leaves the function, so that the
        // temporary folder can be removed.
        if (access(qPrintable(path("out")), W_OK) == 0) {
            QFile::setPermissions(path("out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into any directory");
        }
        m_main->SaveAsClick();
        // Restored before any check, since a failing one returns at once and the folder would then
        // resist removal.
        QFile::setPermissions(path("out"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (kind == QLatin1String("limit")) {
        // The limit needs a name to last through the save; it ends with this branch, so files
        // written later by the test run aren't affected.
        const TFileSizeLimit limit(1000);
        m_main->SaveAsClick();
    } else {
        m_main->SaveAsClick();
    }

    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    // The system's reason, not a placeholder of Qt's or of the stream's.
    if (kind == QLatin1String("limit"))
        QCOMPARE(m_dialogs->lastText(), QStringLiteral("Cannot write file \"%1\". %2").arg(target, qt_error_string(EFBIG)));
    QVERIFY(room->Controlling());
    QCOMPARE(m_project->ProjectFileName, path("previous.cp"));
    if (kind == QLatin1String("missing")) {
        QVERIFY(!QFileInfo::exists(target));
    } else {
        QCOMPARE(readAll(target), old);
        // Hidden files are listed too, so a temporary file left behind by the failed save would be
        // noticed.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("p.cp")));
    }
}

void TestProjectFile::saveThatFailsHalfWayThrows()
{
    TCRForm *room = addRoom(QStringLiteral("room"));
    place<TIndicatorLabel>(room, 0, 0);
    addInput(QStringLiteral("In"));
    const qsizetype whole = saved().size();
    // Each capacity is smaller than the whole, so some write has to fail. Steps of 97 don't match
    // the 251-byte fields or the 4-byte numbers, so the failure falls at many different places in
    // the layout.
    for (qint64 capacity = 0; capacity < whole; capacity += 97) {
        TShortDevice device(capacity);
        device.open(QIODevice::WriteOnly);
        // Writing to a device reports failure by an exception, where OpenPrjFile returns false.
        // Code that calls SaveProject directly has to catch it.
        QVERIFY_THROWS_EXCEPTION(EStreamError, m_project->SaveProject(device));
    }
}

// Supplies main() with the application object the widgets need. The moc output is included below
// because the classes with Q_OBJECT are declared in this source and not in a header.
QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
