/*
 * Drives a control room form through saving, opening, copying, cutting and pasting of instruments,
 * and checks the room, its frames and the dialogs afterwards. A fresh station with one room is set
 * up before each test; tests of reading make a second room in the same project and compare it with
 * the first. Dialogs do not wait for a user: a file name put into m_dialogs->FileAnswers before
 * the click answers the file dialog, and m_dialogs->texts returns what was shown, by kind.
 */
#include "app/MainForm.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"
#include "rooms/Resizer.h"
#include "FindControl.h"
#include "StationTest.h"
#include "toolkit/Dialogs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cerrno>
#include <memory>

namespace {

// The room takes ownership on insertion, so the plain pointer is taken before the move and is good
// only while the room keeps the label. The tests use precision as a tag that tells one label from
// another after a file or clipboard round trip.
TIndicatorLabel *addLabel(TCRForm &room, int left, int top, int precision)
{
    auto label = std::make_unique<TIndicatorLabel>();
    TIndicatorLabel *raw = label.get();
    label->setLeft(left);
    label->setTop(top);
    label->setPrecision(precision);
    room.InsertIndicator(std::move(label));
    return raw;
}

// Gives the tags in the room's own index order, which is how the tests see the order of
// instruments. The cast result is used unchecked, so the room may hold nothing but labels here.
QList<int> precisions(const TCRForm &room)
{
    QList<int> result;
    for (int i = 0; i < room.InstrumentCount(); ++i)
        result << qobject_cast<TIndicatorLabel *>(room.Instrument(i))->Precision();
    return result;
}

// The menu is found by its visible caption, ampersand included, so a change of that caption makes
// this return null. The caller checks for that before using the menu.
QMenu *editMenu(TCRForm &room)
{
    for (QAction *item : room.menuBar()->actions())
        if (item->text() == QStringLiteral("Р&едактирование"))
            return item->menu();
    return nullptr;
}

} // namespace

class TestRoomFiles : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelFileHoldsTheInstrumentsLastFirst();
    void everyKindComesBackFromAPanelFile();
    void openingAddsToTheRoomWithNewVariables();
    void damagedPanelFileKeepsWhatWasRead();
    void instrumentOfNoWidthBeforeAnEditOpens();
    void saveWithoutANameAsksForOne();
    void uncreatablePanelFileIsReported();
    void fullDiskKeepsTheOldPanelFile();
    void pasteFromTheMenuLaysTheCopyOverTheOriginal();
    void pasteFromThePopupGoesToThePointer();
    void pasteIsOfferedOnlyWithAnInstrumentOnTheClipboard();
    void cutCopiesAndDeletes();

private:
    // Made by init through the project and not deleted by this class; cleanup only drops the
    // pointer before the station stops.
    TCRForm *m_room = nullptr;
};

// The station has to start first, because the room is made through m_project. The clipboard
// outlives a single test, so it is emptied here; a copy left by one test would otherwise enable
// pasting in the next.
void TestRoomFiles::init()
{
    startStation();
    m_room = m_project->CreateNewControlRoom(QStringLiteral("Панель 1"));
    m_room->show();
    QGuiApplication::clipboard()->clear();
}

void TestRoomFiles::cleanup()
{
    m_room = nullptr;
    stopStation();
}

void TestRoomFiles::panelFileHoldsTheInstrumentsLastFirst()
{
    addLabel(*m_room, 10, 10, 0);
    addLabel(*m_room, 10, 40, 1);
    addLabel(*m_room, 10, 70, 2);
    const QString path = m_dir->filePath(QStringLiteral("room.cr"));
    QVERIFY(m_room->SaveComponents(path));
    QCOMPARE(m_room->RoomFileName(), path);
    // The instruments stay hidden in edit mode after saving.
    QVERIFY(m_room->Instrument(0)->isHidden());

    TCRForm *second = m_project->CreateNewControlRoom(QStringLiteral("Панель 2"));
    QVERIFY(second->ReadComponents(path));
    // The labels went in as 0, 1, 2 and come back as 2, 1, 0, so index 0 of the second room
    // matches index 2 of the first.
    QCOMPARE(precisions(*second), (QList<int>{2, 1, 0}));
    QCOMPARE(second->Instrument(0)->BoundsRect(), m_room->Instrument(2)->BoundsRect());
    QCOMPARE(second->RoomFileName(), path);
    QCOMPARE(m_project->RoomNode(2)->rowCount(), 3);
}

void TestRoomFiles::everyKindComesBackFromAPanelFile()
{
    int top = 0;
    for (int kind = 1; kind <= 11; ++kind) {
        std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(kind);
        // A kind number may have no instrument and then gives null. The later check for at least
        // seven keeps this skip from quietly emptying the test.
        if (!instrument)
            continue;
        instrument->setTop(top);
        instrument->setHeader(QStringLiteral("Kind %1").arg(kind));
        // Stacking with a gap of 5 gives the instruments different bounds, so two that changed
        // places would show up in the comparison.
        top += instrument->Height() + 5;
        m_room->InsertIndicator(std::move(instrument));
    }
    QVERIFY(m_room->InstrumentCount() >= 7);
    const QString path = m_dir->filePath(QStringLiteral("kinds.cr"));
    QVERIFY(m_room->SaveComponents(path));

    TCRForm *second = m_project->CreateNewControlRoom(QStringLiteral("Панель 2"));
    QVERIFY(second->ReadComponents(path));
    QCOMPARE(second->InstrumentCount(), m_room->InstrumentCount());
    const int last = m_room->InstrumentCount() - 1;
    for (int i = 0; i <= last; ++i) {
        // The file reverses the order, so the indexes run against each other: with 8 instruments,
        // number 7 of the first room is compared with number 0 of the second.
        const TBaseIndicator *original = m_room->Instrument(last - i);
        const TBaseIndicator *read = second->Instrument(i);
        QCOMPARE(read->metaObject()->className(), original->metaObject()->className());
        QCOMPARE(read->BoundsRect(), original->BoundsRect());
        QCOMPARE(read->Header(), original->Header());
        QCOMPARE(read->Mode(), original->Mode());
    }
    QVERIFY(m_dialogs->texts(QStringLiteral("error")).isEmpty());
}

void TestRoomFiles::openingAddsToTheRoomWithNewVariables()
{
    addLabel(*m_room, 10, 10, 3);
    const QString path = m_dir->filePath(QStringLiteral("one.cr"));
    QVERIFY(m_room->SaveComponents(path));
    const int inputs = m_project->Inputs()->rowCount();
    m_dialogs->FileAnswers = {path};
    m_room->Open1Click();
    QCOMPARE(m_room->InstrumentCount(), 2);
    QCOMPARE(precisions(*m_room), (QList<int>{3, 3}));
    // The label that was read gets an input variable of its own instead of sharing that of the
    // label already in the room, hence exactly one more row.
    QCOMPARE(m_project->Inputs()->rowCount(), inputs + 1);
    QCOMPARE(m_dialogs->texts(QStringLiteral("open")), QStringList{QStringLiteral("Control Room|*.cr")});
}

void TestRoomFiles::damagedPanelFileKeepsWhatWasRead()
{
    addLabel(*m_room, 10, 10, 1);
    addLabel(*m_room, 10, 40, 2);
    const QString path = m_dir->filePath(QStringLiteral("damaged.cr"));
    QVERIFY(m_room->SaveComponents(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // The second stream loses its tail.
    QVERIFY(file.resize(whole.size() - 7));
    file.close();

    TCRForm *second = m_project->CreateNewControlRoom(QStringLiteral("Панель 2"));
    // The label with precision 2 was written first and survives; the cut falls into the one with
    // precision 1. Reading returns false and reports one error, yet the room keeps the first label
    // and takes the file name.
    QVERIFY(!second->ReadComponents(path));
    QCOMPARE(precisions(*second), QList<int>{2});
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(second->RoomFileName(), path);
}

void TestRoomFiles::instrumentOfNoWidthBeforeAnEditOpens()
{
    // Rendering the edit, which holds widgets of its own, hands the room its
    // late size changes while the room is taking its frames.
    std::unique_ptr<TBaseIndicator> alarm = KindOfClass(QStringLiteral("TSoundAlarm"))->Create();
    alarm->setWidth(-11);
    m_room->InsertIndicator(std::move(alarm));
    std::unique_ptr<TBaseIndicator> edit = KindOfClass(QStringLiteral("TIndicatorEdit"))->Create();
    edit->setTop(60);
    m_room->InsertIndicator(std::move(edit));
    const QString path = m_dir->filePath(QStringLiteral("narrow.cr"));
    QVERIFY(m_room->SaveComponents(path));

    auto *second = m_project->CreateNewControlRoom(QStringLiteral("Панель 2"));
    second->show();
    QVERIFY(second->ReadComponents(path));
    // Events still queued are delivered here, and again after the resize below, so that trouble
    // caused by late size changes shows inside this test.
    QCoreApplication::processEvents();
    second->setControlMode(true);
    second->resize(second->width() + 40, second->height() + 40);
    QCoreApplication::processEvents();
    QCOMPARE(second->InstrumentCount(), 2);
    QVERIFY(m_dialogs->texts(QStringLiteral("error")).isEmpty());
}

void TestRoomFiles::saveWithoutANameAsksForOne()
{
    addLabel(*m_room, 10, 10, 1);
    // The name is given without a suffix on purpose: saving has to add .cr and remember the
    // completed name.
    const QString path = m_dir->filePath(QStringLiteral("named"));
    m_dialogs->FileAnswers = {path};
    m_room->Save1Click();
    QCOMPARE(m_dialogs->texts(QStringLiteral("save")), QStringList{QStringLiteral("Cntrol Room|*.cr")});
    QCOMPARE(m_room->RoomFileName(), path + QStringLiteral(".cr"));
    QVERIFY(QFile::exists(path + QStringLiteral(".cr")));
    // The second save goes to the same file without a dialog.
    m_room->Save1Click();
    QCOMPARE(m_dialogs->texts(QStringLiteral("save")).size(), 1);
}

void TestRoomFiles::uncreatablePanelFileIsReported()
{
    addLabel(*m_room, 10, 10, 1);
    // The directories in this path do not exist, so the file cannot be created. SaveComponents
    // shows the error itself as well as returning false, and the room keeps its label.
    QVERIFY(!m_room->SaveComponents(m_dir->filePath(QStringLiteral("missing/dir/room.cr"))));
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_room->InstrumentCount(), 1);
}

void TestRoomFiles::fullDiskKeepsTheOldPanelFile()
{
    // Twenty labels make the panel larger than the 512 byte limit set below, so the save fails
    // while writing and not while opening.
    for (int i = 0; i < 20; ++i)
        addLabel(*m_room, 10 + i, 10, 1);
    const QString path = m_dir->filePath(QStringLiteral("room.cr"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old panel");
    old.close();
    bool saved = true;
    {
        // The save runs from the menu: nothing may escape it, and the old file stays.
        const TFileSizeLimit full(512);
        m_dialogs->FileAnswers = {path};
        m_room->Save1Click();
        saved = m_dialogs->texts(QStringLiteral("error")).isEmpty();
    }
    QVERIFY(!saved);
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_dialogs->lastText(), qt_error_string(EFBIG));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old panel"));
    QCOMPARE(m_room->InstrumentCount(), 20);
}

void TestRoomFiles::pasteFromTheMenuLaysTheCopyOverTheOriginal()
{
    TIndicatorLabel *original = addLabel(*m_room, 23, 31, 2);
    m_room->SelectInstrument(0);
    m_room->Copy1Click();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    // The copy is offered in the room's own format alone, with no plain text beside it.
    QCOMPARE(data->formats(), QStringList{QString::fromLatin1(TCRForm::ClipboardFormat)});
    m_room->Paste1Click();
    QCOMPARE(m_room->InstrumentCount(), 2);
    QCOMPARE(m_room->Instrument(1)->BoundsRect(), original->BoundsRect());
    // Instruments and their frames share an index. The pasted one goes to the end as number 1, and
    // its frame has to lie over the original just as the instrument does.
    QCOMPARE(m_room->Resizer(1).Bounds, original->BoundsRect());
    QCOMPARE(precisions(*m_room), (QList<int>{2, 2}));
    QVERIFY(m_room->Instrument(1)->isHidden());
}

void TestRoomFiles::pasteFromThePopupGoesToThePointer()
{
    const TIndicatorLabel *original = addLabel(*m_room, 23, 31, 2);
    m_room->SelectInstrument(0);
    m_room->Copy1Click();
    // The pop-up opens where the right button went up.
    QTest::mouseClick(m_room->Client(), Qt::RightButton, Qt::NoModifier, QPoint(150, 90));
    QMenu *popup = FindControl<QMenu>(*m_room, "PopupMenu");
    // The pop-up may open only once events are handled, so the check is retried instead of made
    // once.
    QTRY_VERIFY(popup->isVisible());
    popup->hide();
    m_room->Paste2Click();
    const TRect expected = Bounds(150, 90, original->Width(), original->Height());
    QCOMPARE(m_room->Instrument(1)->BoundsRect(), expected);
    QCOMPARE(m_room->Resizer(1).Bounds, expected);
    // The frame's image was taken at the new place.
    QCOMPARE(m_room->Client()->Image().pixel(150, 90), m_room->Resizer(1).Image.pixel(0, 0));
}

void TestRoomFiles::pasteIsOfferedOnlyWithAnInstrumentOnTheClipboard()
{
    QMenu *edit = editMenu(*m_room);
    QVERIFY(edit);
    // The paste item is enabled or disabled when its menu is about to show, so emitting the signal
    // is enough and no menu has to open.
    emit edit->aboutToShow();
    QVERIFY(!FindControl<QAction>(*m_room, "Paste1")->isEnabled());
    // The direct call goes past the disabled item; with an empty clipboard it must still add
    // nothing.
    m_room->Paste1Click();
    QCOMPARE(m_room->InstrumentCount(), 0);

    // Text on the clipboard is no instrument.
    QGuiApplication::clipboard()->setText(QStringLiteral("TPF0"));
    emit FindControl<QMenu>(*m_room, "PopupMenu")->aboutToShow();
    QVERIFY(!FindControl<QAction>(*m_room, "Paste2")->isEnabled());

    addLabel(*m_room, 10, 10, 1);
    m_room->Copy1Click();
    emit edit->aboutToShow();
    QVERIFY(FindControl<QAction>(*m_room, "Paste1")->isEnabled());
    emit FindControl<QMenu>(*m_room, "PopupMenu")->aboutToShow();
    QVERIFY(FindControl<QAction>(*m_room, "Paste2")->isEnabled());

    // A damaged stream under our format is reported and adds nothing.
    auto *damaged = new QMimeData;
    damaged->setData(QString::fromLatin1(TCRForm::ClipboardFormat), QByteArray("TPF0\x0dTIndicatorLa", 17));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(damaged);
    m_room->Paste1Click();
    QCOMPARE(m_room->InstrumentCount(), 1);
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
}

void TestRoomFiles::cutCopiesAndDeletes()
{
    addLabel(*m_room, 10, 10, 1);
    // The bounds are copied before the cut, because the label is gone from the room afterwards.
    // The paste then has to bring back precision 4 at this same place.
    const TRect cutBounds = addLabel(*m_room, 10, 40, 4)->BoundsRect();
    m_room->SelectInstrument(1);
    m_room->CutClick();
    QCOMPARE(precisions(*m_room), QList<int>{1});
    m_room->Paste1Click();
    QCOMPARE(precisions(*m_room), (QList<int>{1, 4}));
    QCOMPARE(m_room->Instrument(1)->BoundsRect(), cutBounds);
}

QTEST_MAIN(TestRoomFiles)
#include "tst_roomfiles.moc"
