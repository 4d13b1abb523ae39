/*
 * Clicks through the exchange files dialog inside a running station and compares the bytes of the
 * files written. The dialog is modal, so each test hands its clicks to openFromTheMenu as a
 * script, and the handler set in init runs that script while the menu click is still in progress.
 * The keys placed in a room supply the output values: clicking one changes its value, and a direct
 * call of ExchangeTimerTimer writes the files without waiting for the timer. The handler has to be
 * in place before a dialog opens, and file names have to be queued in FileAnswers before the
 * script asks for one.
 */
#include "channels/SettingFilesForm.h"
#include "instruments/ControlKey.h"
#include "rooms/CRForm.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QAction>
#include <QFile>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>

#include <bit>
#include <functional>
#include <initializer_list>

namespace {

using Script = std::function<void(TSettingFilesForm &)>;

// A widget of the dialog, found by its name.
template<typename Widget>
Widget *child(const QWidget &dialog, const char *name)
{
    Widget *widget = dialog.findChild<Widget *>(QLatin1String(name));
    // A missing widget ends the whole test program here, so callers use the pointer without a
    // check.
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// An exchange file as the station writes it: the count, then the values.
QByteArray exchangeBytes(std::initializer_list<double> values)
{
    QByteArray bytes(4, '\0');
    // The count takes the four bytes set aside above. {1.0} gives 12 bytes: 01 00 00 00, then 00
    // 00 00 00 00 00 F0 3F, whatever the byte order of the machine running the test.
    qToLittleEndian<qint32>(qint32(values.size()), bytes.data());
    for (const double value : values) {
        char place[8];
        qToLittleEndian<quint64>(std::bit_cast<quint64>(value), place);
        // The length is given because a double's bytes may hold zeros and have no terminator: for
        // 0.0 all eight are zero and still have to be appended.
        bytes.append(place, 8);
    }
    return bytes;
}

// A file that can't be opened gives a marker text instead of nothing, so a missing file never
// compares equal to an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The point is in the widget's own coordinates, and the click goes to that widget, not to a child
// lying under the point.
void clickWidget(QWidget *widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

// The exchange files dialog as the operator reaches it: from the main
// window's menu, driven by clicks inside it, and judged by what the
// simulation program finds in the files afterwards.
class TestExchangeFiles : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void variablePlacedInANewOutputFileIsWritten();
    void movingAnOutputUpPutsItsValueFirst();
    void filesChangedWhileRunningAreExchangedAtOnce_data();
    void filesChangedWhileRunningAreExchangedAtOnce();

private:
    // "&Установки" -> "Файлы &Обмена." with the mouse; the dialog runs `script`.
    void openFromTheMenu(const Script &script);
    // Returns null unless the click added exactly one instrument and that instrument is a key.
    TControlKey *placeKey(TCRForm *room, QPoint at);
    void clickKey(TCRForm *room, TControlKey *key);
    // Joined without a separator, so ProgramDir has to end with one.
    QString home(const QString &name) const { return m_project->ProgramDir + name; }

    // Set while openFromTheMenu runs and null otherwise; without a script the handler just shows
    // the dialog and hides it.
    Script m_script;
    bool m_dialogRan = false;
};

void TestExchangeFiles::init()
{
    startStation();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // The new-room dialog takes its proposed name; the exchange files
    // dialog is shown and worked through by the test's script.
    m_dialogs->ExecHandler = [this](QDialog &shown) {
        auto *files = qobject_cast<TSettingFilesForm *>(&shown);
        if (!files)
            return int(QDialog::Accepted);
        // Set before the window is waited for: it tells that the dialog was reached, even if it
        // never came to the screen.
        m_dialogRan = true;
        files->show();
        if (QTest::qWaitForWindowExposed(files) && m_script)
            m_script(*files);
        files->hide();
        // The result is the one the script's last click or key left, so a script has to finish
        // with OK for its changes to be accepted.
        return files->result();
    };
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton11"), Qt::LeftButton);
}

void TestExchangeFiles::cleanup()
{
    stopStation();
}

void TestExchangeFiles::openFromTheMenu(const Script &script)
{
    m_script = script;
    // Cleared so that an earlier opening can't satisfy the check below.
    m_dialogRan = false;
    QMenuBar *bar = m_main->menuBar();
    // The menu is found as the parent of its action; the title check then makes sure it is the one
    // the operator would open.
    QMenu *settings = qobject_cast<QMenu *>(FindControl<QAction>(*m_main, "SaveOutputsFile1")->parent());
    QVERIFY(settings);
    QCOMPARE(settings->title(), QStringLiteral("&Установки"));
    clickWidget(bar, bar->actionGeometry(settings->menuAction()).center());
    QTRY_VERIFY(settings->isVisible());
    // The handler and the script run inside this click. When it returns the dialog is already
    // closed, so the flag can be checked without waiting.
    clickWidget(settings, settings->actionGeometry(FindControl<QAction>(*m_main, "SaveOutputsFile1")).center());
    QVERIFY(m_dialogRan);
    QVERIFY(!settings->isVisible());
    m_script = nullptr;
}

TControlKey *TestExchangeFiles::placeKey(TCRForm *room, QPoint at)
{
    QTest::mouseClick(m_main->ToolButton(3), Qt::LeftButton);
    const int before = room->InstrumentCount();
    QTest::mouseMove(room->Client(), at);
    clickWidget(room->Client(), at);
    // The new instrument is expected at the end of the list, so its index is the count taken
    // before the click.
    return room->InstrumentCount() == before + 1 ? qobject_cast<TControlKey *>(room->Instrument(before)) : nullptr;
}

void TestExchangeFiles::clickKey(TCRForm *room, TControlKey *key)
{
    QWidget *client = room->Client();
    const QPoint centre = key->geometry().center();
    // The click must be sent to the innermost widget at the key's centre, with the point
    // translated from the room's client area to that widget.
    QWidget *target = client->childAt(centre);
    QVERIFY(target);
    clickWidget(target, target->mapFrom(client, centre));
}

void TestExchangeFiles::variablePlacedInANewOutputFileIsWritten()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    TControlKey *key = placeKey(room, {40, 40});
    QVERIFY(key);

    m_dialogs->FileAnswers = {home(QStringLiteral("sim.dat"))};
    openFromTheMenu([](TSettingFilesForm &dialog) {
        QTest::mouseClick(child<QToolButton>(dialog, "OutputToolButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "NewFile"), Qt::LeftButton);
        QTreeWidget *outputs = child<QTreeWidget>(dialog, "VariableListView");
        // Item rectangles are in viewport coordinates, so the viewport gets the click, not the
        // tree itself.
        QTest::mouseClick(outputs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          outputs->visualItemRect(outputs->topLevelItem(0)).center());
        QTest::mouseClick(child<QToolButton>(dialog, "ToFileBitBtn"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "OkBitBtn"), Qt::LeftButton);
    });
    // Made empty by the dialog, not yet written.
    QCOMPARE(contents(home(QStringLiteral("sim.dat"))), QByteArray());
    // The new sim.dat stands beside the file that was there already, 000.dat.
    QCOMPARE(m_exchange->OutFiles().size(), 2);

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());
    // Starting the exchange writes the file at once: one variable, still 0 because the key has not
    // been clicked.
    QCOMPARE(contents(home(QStringLiteral("sim.dat"))), exchangeBytes({0.0}));
    clickKey(room, key);
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(contents(home(QStringLiteral("sim.dat"))), exchangeBytes({1.0}));
    // Placing the variable in the second file did not take it out of the first: both carry the
    // value.
    QCOMPARE(contents(home(QStringLiteral("000.dat"))), exchangeBytes({1.0}));
}

void TestExchangeFiles::movingAnOutputUpPutsItsValueFirst()
{
    TCRForm *room = newRoom();
    QVERIFY(room);
    TControlKey *first = placeKey(room, {40, 40});
    TControlKey *second = placeKey(room, {40, 140});
    QVERIFY(first && second);
    // Outputs join the first file in the order their keys were placed.
    QCOMPARE(m_exchange->OutFiles().value(0).Vars, QList<qint32>({0, 1}));

    openFromTheMenu([](TSettingFilesForm &dialog) {
        QTest::mouseClick(child<QToolButton>(dialog, "OutputToolButton"), Qt::LeftButton);
        QListWidget *file = child<QListWidget>(dialog, "VarInFilesListView");
        // Row 1 is the second key's output; moving it up turns {0, 1} into {1, 0}.
        QTest::mouseClick(file->viewport(), Qt::LeftButton, Qt::NoModifier,
                          file->visualItemRect(file->item(1)).center());
        QTest::mouseClick(child<QPushButton>(dialog, "UpButton"), Qt::LeftButton);
        // Enter takes the default button.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QCOMPARE(m_exchange->OutFiles().value(0).Vars, QList<qint32>({1, 0}));

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    clickKey(room, second);
    m_exchange->ExchangeTimerTimer();
    // Just the second key is on, so its 1.0 has to come first. In the old order the file would
    // hold 0.0, 1.0.
    QCOMPARE(contents(home(QStringLiteral("000.dat"))), exchangeBytes({1.0, 0.0}));
}

void TestExchangeFiles::filesChangedWhileRunningAreExchangedAtOnce_data()
{
    QTest::addColumn<bool>("dosModeBefore");
    QTest::addColumn<bool>("toggleDosMode");
    QTest::newRow("new file") << false << false;
    QTest::newRow("new file, Dos Mode switched on") << false << true;
    QTest::newRow("new file, Dos Mode switched off") << true << true;
}

// The operator changes the files while the exchange runs: the station goes
// on with them at once, in the mode the dialog left, without a new start.
void TestExchangeFiles::filesChangedWhileRunningAreExchangedAtOnce()
{
    QFETCH(bool, dosModeBefore);
    QFETCH(bool, toggleDosMode);
    TCRForm *room = newRoom();
    QVERIFY(room);
    TControlKey *key = placeKey(room, {40, 40});
    QVERIFY(key);
    // Set before the start, so the exchange is already running in this mode when the dialog opens.
    m_exchange->setDosMode(dosModeBefore);
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "RunBtn"), Qt::LeftButton);
    QVERIFY(m_exchange->IsRunning());

    m_dialogs->FileAnswers = {home(QStringLiteral("sim.dat"))};
    openFromTheMenu([toggleDosMode](TSettingFilesForm &dialog) {
        QTest::mouseClick(child<QToolButton>(dialog, "OutputToolButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "NewFile"), Qt::LeftButton);
        QTreeWidget *outputs = child<QTreeWidget>(dialog, "VariableListView");
        QTest::mouseClick(outputs->viewport(), Qt::LeftButton, Qt::NoModifier,
                          outputs->visualItemRect(outputs->topLevelItem(0)).center());
        QTest::mouseClick(child<QToolButton>(dialog, "ToFileBitBtn"), Qt::LeftButton);
        if (toggleDosMode)
            QTest::mouseClick(child<QCheckBox>(dialog, "FileVarCheckBox"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "OkBitBtn"), Qt::LeftButton);
    });
    // Unequal flags mean Dos Mode is on afterwards: false and true give on, true and true give
    // off, false and false stay off.
    QCOMPARE(m_exchange->DosMode(), dosModeBefore != toggleDosMode);
    QVERIFY(m_exchange->IsRunning());
    m_exchange->ExchangeTimerTimer();
    // The new file is exchanged without a second click on RunBtn; its 0.0 comes from the key not
    // yet clicked.
    QCOMPARE(contents(home(QStringLiteral("sim.dat"))), exchangeBytes({0.0}));
    clickKey(room, key);
    m_exchange->ExchangeTimerTimer();
    QCOMPARE(contents(home(QStringLiteral("sim.dat"))), exchangeBytes({1.0}));
    QCOMPARE(contents(home(QStringLiteral("000.dat"))), exchangeBytes({1.0}));
}

QTEST_MAIN(TestExchangeFiles)
#include "tst_exchangefiles.moc"
