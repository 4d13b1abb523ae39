/*
 * Gives the station files and clipboard data in which a property name has an unusual letter case
 * and its value breaks a bound, and expects a refusal each time. spellings() supplies the rows for
 * the three tests, and the helpers in the unnamed namespace build the byte streams by hand. The
 * tests go the operator's way, with mouse clicks in real menus, while m_dialogs supplies the
 * scripted answers and records the messages. In the panel file and the project an intact label
 * stream comes before the damaged one, which shows that what was read earlier survives.
 */
#include "FindControl.h"
#include "StationTest.h"
#include "rooms/CRForm.h"
#include "toolkit/Rect.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QtEndian>

// A place, size or font height that a file spells in another letter case
// is the same property to the station, and the same bounds hold for it:
// the operator who opens such a panel file, pastes such a clipboard or
// opens such a project sees it refused, and saves nothing he cannot open.
class TestLetterCase : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelFileOpenedFromTheRoomMenu_data() { spellings(); }
    void panelFileOpenedFromTheRoomMenu();
    void clipboardPastedFromThePopupMenu_data() { spellings(); }
    void clipboardPastedFromThePopupMenu();
    void projectOpenedFromTheMainMenu_data() { spellings(); }
    void projectOpenedFromTheMainMenu();

private:
    static void spellings();
    // Opens the menu of the bar with the mouse and clicks its item.
    static bool choose(QMenuBar *bar, const QString &menu, const QString &item);
    static bool chooseIn(QMenu *menu, const QString &item);
};

namespace {

// The length goes into a single byte, so the text may not exceed 255 bytes. "WIDTH" becomes the
// byte 5 and its five letters.
QByteArray shortString(const QByteArray &text)
{
    return char(text.size()) + text;
}

QByteArray int32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A label's stream holding one property entry, the integer `value`.
QByteArray labelStream(const QByteArray &path, qint32 value)
{
    // The zeros have to be char values: a string literal "\0" would append nothing and shift the
    // bytes after it.
    return "TPF0" + shortString("TIndicatorLabel") + '\0' + shortString(path) + '\x04' + int32(value) + '\0' + '\0';
}

QByteArray labelStream()
{
    return "TPF0" + shortString("TIndicatorLabel") + '\0' + '\0' + '\0';
}

QByteArray textField(const QByteArray &text = {})
{
    // The field is 251 bytes, one for the length and 250 for the text, padded with zeros. "Room"
    // puts 4 in byte 0 and its letters in bytes 1 to 4. A text over 250 bytes would make replace()
    // lengthen the field and shift what follows.
    QByteArray field(251, '\0');
    field[0] = char(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// One room holding the streams, no variables, no files.
QByteArray projectOf(const QList<QByteArray> &streams)
{
    QByteArray bytes = textField() + textField() + int32(1);
    bytes += textField("Room") + int32(10) + int32(10) + int32(300) + int32(200);
    bytes += int32(qint32(0x8000000F)) + int32(0) + '\0' + int32(5);
    // The count goes before the streams and must equal the number appended below.
    bytes += int32(qint32(streams.size()));
    for (const QByteArray &stream : streams)
        bytes += stream;
    for (int i = 0; i < 4; ++i)
        bytes += int32(-1);
    return bytes;
}

QString refusal(const QByteArray &path)
{
    // The path is expected back in the file's own spelling, so a message that changes its case
    // fails the test.
    return QStringLiteral("Invalid value for property ") + QString::fromLatin1(path);
}

} // namespace

void TestLetterCase::spellings()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint32>("value");
    const qint32 pastExtent = StoredGeometry::MaxExtent + 1;
    const qint32 pastPosition = StoredGeometry::MaxPosition + 1;
    const qint32 pastFont = StoredGeometry::MaxFontHeight + 1;
    QTest::newRow("WIDTH") << QByteArray("WIDTH") << pastExtent;
    QTest::newRow("width") << QByteArray("width") << pastExtent;
    QTest::newRow("wIdTh") << QByteArray("wIdTh") << pastExtent;
    QTest::newRow("HEIGHT") << QByteArray("HEIGHT") << pastExtent;
    QTest::newRow("LEFT") << QByteArray("LEFT") << pastPosition;
    // The lower side of the range: with a limit of 100, pastPosition is 101 and the value is -102.
    QTest::newRow("top") << QByteArray("top") << -pastPosition - 1;
    QTest::newRow("Font.HEIGHT") << QByteArray("Font.HEIGHT") << -pastFont;
    QTest::newRow("font.height") << QByteArray("font.height") << pastFont;
    // The value is the height limit itself, not one past it, and a refusal is expected all the
    // same.
    QTest::newRow("LabelFont.SIZE") << QByteArray("LabelFont.SIZE") << qint32(StoredGeometry::MaxFontHeight);
}

void TestLetterCase::init()
{
    startStation();
    m_main->show();
    // The clicks aim at menu geometry, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_dialogs->ExecHandler = [](QDialog &) { return int(QDialog::Accepted); };
    // Without this a row could paste what an earlier one left.
    QGuiApplication::clipboard()->clear();
}

void TestLetterCase::cleanup()
{
    stopStation();
}

// Captions are compared with their ampersands, so the caller passes them as the menu holds them.
// The result is false if the bar has no such menu, the popup does not appear in time or chooseIn()
// fails. The bar action that matches must own a menu.
bool TestLetterCase::choose(QMenuBar *bar, const QString &menu, const QString &item)
{
    for (QAction *action : bar->actions()) {
        if (action->text() != menu)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(action).center());
        if (!QTest::qWaitFor([action] { return action->menu()->isVisible(); }))
            return false;
        return chooseIn(action->menu(), item);
    }
    return false;
}

bool TestLetterCase::chooseIn(QMenu *menu, const QString &item)
{
    for (QAction *action : menu->actions()) {
        // A disabled item counts as missing, since a click on it would do nothing.
        if (action->text() == item && action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            return true;
        }
    }
    // A popup left open would take the next mouse clicks.
    menu->close();
    return false;
}

void TestLetterCase::panelFileOpenedFromTheRoomMenu()
{
    QFETCH(QByteArray, path);
    QFETCH(qint32, value);
    TCRForm *room = newRoom();
    QVERIFY(room);
    const QString file = m_dir->filePath(QStringLiteral("damaged.cr"));
    QVERIFY(WriteFileBytes(file, labelStream() + labelStream(path, value)));
    m_dialogs->FileAnswers = {file};

    QVERIFY(choose(room->menuBar(), QStringLiteral("&Файл"), QStringLiteral("&Открыть")));
    // The whole list is compared, so a second error message fails the test as well.
    QTRY_COMPARE(m_dialogs->texts(QStringLiteral("error")), QStringList{refusal(path)});
    // The stream before it stays; the damaged one left nothing behind.
    QCOMPARE(room->InstrumentCount(), 1);
    QVERIFY(room->Instrument(0)->Width() <= StoredGeometry::MaxExtent);
}

void TestLetterCase::clipboardPastedFromThePopupMenu()
{
    QFETCH(QByteArray, path);
    QFETCH(qint32, value);
    TCRForm *room = newRoom();
    QVERIFY(room);
    // What another program left under our format.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(TCRForm::ClipboardFormat), labelStream(path, value));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);

    QTest::mouseClick(room->Client(), Qt::RightButton, Qt::NoModifier, QPoint(60, 50));
    QMenu *menu = FindControl<QMenu>(*room, "PopupMenu");
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(chooseIn(menu, QStringLiteral("&Вставить")));
    QTRY_COMPARE(m_dialogs->texts(QStringLiteral("error")), QStringList{refusal(path)});
    QCOMPARE(room->InstrumentCount(), 0);
}

void TestLetterCase::projectOpenedFromTheMainMenu()
{
    QFETCH(QByteArray, path);
    QFETCH(qint32, value);
    const QString file = m_dir->filePath(QStringLiteral("damaged.cp"));
    QVERIFY(WriteFileBytes(file, projectOf({labelStream(), labelStream(path, value)})));
    m_dialogs->ConfirmAnswers = {TModalResult::mrNo};
    m_dialogs->FileAnswers = {file};

    QVERIFY(choose(m_main->menuBar(), QStringLiteral("&Файл"), QStringLiteral("Открыть &проект")));
    QTRY_VERIFY(!m_dialogs->texts(QStringLiteral("message")).isEmpty());
    QVERIFY(m_dialogs->lastText().startsWith(
        QStringLiteral("Невозможно открыть полностью файл проекта! Возможны, но не обязательны, ошибки!")));
    // The partly read project keeps no file name, so saving it cannot silently overwrite the
    // damaged file.
    QVERIFY(m_project->ProjectFileName.isEmpty());
    QCOMPARE(m_project->RoomCount(), 1);
    QCOMPARE(m_project->Room(1)->InstrumentCount(), 1);

    // What was read is saved, and that file opens again whole.
    const QString saved = m_dir->filePath(QStringLiteral("saved.cp"));
    // The save command takes its target from this answer.
    m_dialogs->FileAnswers = {saved};
    QVERIFY(choose(m_main->menuBar(), QStringLiteral("&Файл"), QStringLiteral("&Cохранить проект")));
    QTRY_VERIFY(QFile::exists(saved));
    TProject readBack;
    readBack.ProgramDir = m_project->ProgramDir;
    QVERIFY(readBack.OpenPrjFile(saved));
    QCOMPARE(readBack.Room(1)->InstrumentCount(), 1);
    readBack.setProjectFileName(QString());
}

QTEST_MAIN(TestLetterCase)
#include "tst_lettercase.moc"
