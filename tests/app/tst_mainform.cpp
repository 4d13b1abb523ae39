/*
 * Drives the station's main window the way an operator would, by menus, clicks, tree edits and
 * direct slot calls, and checks the resulting project model, widgets, dialogs and files. Qt Test
 * calls init() before every test and data row and cleanup() after it, so the station is started
 * and stopped around each one. Dialogs are answered by m_dialogs: a test has to set its handler or
 * answers before the action that asks, and can read back afterwards what was asked. Most of the
 * tests that need rooms get them from newRoom(), which goes through the real menu command. Room
 * numbers count from 1, instrument indexes within a room from 0.
 */
#include "app/MainForm.h"
#include "instruments/IndicatorLabel.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Cursors.h"
#include "toolkit/Dialogs.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QStandardItem>
#include <QTreeView>

#include <iterator>
#include <memory>

namespace {

// Lists direct children only. A null node fails the loop condition before it is dereferenced and
// gives an empty list.
QStringList childTexts(const QStandardItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->rowCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// Separators are dropped, but the & mnemonic marks and any stray spaces stay in the text, so
// expected lists must contain them exactly.
QStringList itemTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

// Types a new label into the tree's own editor and commits it with Return.
void editLabel(QTreeView *tree, QStandardItem *node, const QString &text)
{
    // The node may sit in a collapsed branch, and an editor needs a laid-out item to open over.
    tree->expandAll();
    tree->setCurrentIndex(node->index());
    tree->edit(node->index());
    // edit(index) returns nothing, so the line edit that the delegate creates inside the viewport
    // is the evidence that editing began. This holds for nodes whose renaming is refused as well:
    // the editor must open there too, and the refusal shows only after the commit.
    auto *editor = tree->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, "no label editor opened");
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits through a queued call.
    QCoreApplication::processEvents();
}

// One row ties a menu item and the control it shows or hides, both by object name, to the slot
// that flips them.
struct ViewToggle
{
    const char *item;
    const char *control;
    // A pointer to member lets viewToggles() call the slot without going through the menu item.
    void (TMainForm::*handler)();
};

// The strings go to FindControl() as they stand, so they must match the object names letter for
// letter, RunTollBar included.
const ViewToggle viewToggleTable[] = {
    {"ControlsToolBar1", "ControlToolBar", &TMainForm::ControlsToolBar1Click},
    {"IndicatorToolBar1", "IndicatorToolBar", &TMainForm::IndicatorToolBar1Click},
    {"RunToolBar1", "RunTollBar", &TMainForm::RunToolBar1Click},
    {"ProjectTree1", "ProjectTreeView", &TMainForm::ProjectTree1Click},
    {"Outs1", "OutListView", &TMainForm::Outs1Click},
    {"InPuts1", "InListView", &TMainForm::InPuts1Click},
};

} // namespace

// Qt Test runs the private slots in declaration order and feeds each X() from X_data() where there
// is one. newRoom() is declared outside the slots section so that it is not run as a test.
class TestMainForm : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newRoomIsPresetWithTheNextNumber();
    void projectNameIsTheFirstFreeOne_data();
    void projectNameIsTheFirstFreeOne();
    void closingTheSecondOfThreeRooms();
    void closeAllRoomsAsksNothing();
    void treeLabelEditing_data();
    void treeLabelEditing();
    void instrumentNodesFollowTheRooms();
    void doubleClickSelectsTheInstrument();
    void selectIndicator_data();
    void selectIndicator();
    void closeQuery_data();
    void closeQuery();
    void closeQueryStaysWhenTheFileCannotBeCreated();
    void noQuestionWithoutAProject();
    void exitCancelledKeepsTheExchangeShowing();
    void aboutAndHelpGoThroughTheirWindows();
    void helpOpensOnTheScreen_data();
    void helpOpensOnTheScreen();
    void toolButtons_data();
    void toolButtons();
    void viewToggles_data();
    void viewToggles();
    void menuCaptions_data();
    void menuCaptions();
    void runToolBarHints();
    void savingSaysSo_data();
    void savingSaysSo();
    void fileDialogsStartAtHome_data();
    void fileDialogsStartAtHome();

private:
    TCRForm *newRoom(const QString &name = QString());

    // The names the new-room dialog offered, in order, noted before any typed name replaces them.
    QStringList m_presets;
};

// The window has to be shown, since many tests check isVisible() on it or its children, which is
// false while the parent window is hidden.
void TestMainForm::init()
{
    startStation();
    m_main->show();
    m_presets.clear();
}

// The cursor is reset here because a test that fails between choosing a tool and dropping it would
// leave the drag cursor to the next one.
void TestMainForm::cleanup()
{
    stopStation();
    Screen::setCursor(crDefault);
}

// Runs the new-room command, accepting the name dialog (with `name` typed in, if given).
TCRForm *TestMainForm::newRoom(const QString &name)
{
    // The handler stays installed after newRoom() returns, so `name` is captured by value. The
    // cast holds only while the dialog being run is the new-room one; a test that opens another
    // dialog through ExecHandler must install its own handler first.
    m_dialogs->ExecHandler = [this, name](QDialog &dialog) {
        auto &nameDialog = static_cast<TCreateCRDlg &>(dialog);
        m_presets << nameDialog.NameEdit->text();
        if (!name.isEmpty())
            nameDialog.NameEdit->setText(name);
        return int(QDialog::Accepted);
    };
    m_main->NewControlRoom1Click();
    // Relies on the command appending the new room at the end of Rooms.
    return m_project->Rooms.isEmpty() ? nullptr : m_project->Rooms.last().data();
}

// The first two rooms keep their preset names and the third is typed over. Its preset must still
// be number 3, and the typed name must reach both the room's caption and its tree node.
void TestMainForm::newRoomIsPresetWithTheNextNumber()
{
    newRoom();
    newRoom();
    TCRForm *third = newRoom(QStringLiteral("Котельная"));
    QCOMPARE(m_presets, QStringList({QStringLiteral("Панель 1"), QStringLiteral("Панель 2"), QStringLiteral("Панель 3")}));
    QCOMPARE(m_project->Rooms.size(), 3);
    QCOMPARE(m_project->Room(3), third);
    QCOMPARE(third->Caption(), QStringLiteral("Котельная"));
    QCOMPARE(childTexts(m_project->RootNode()),
             QStringList({QStringLiteral("Панель 1"), QStringLiteral("Панель 2"), QStringLiteral("Котельная")}));
    QVERIFY(third->isVisible());

    // Anything but OK creates nothing.
    m_dialogs->ExecHandler = [](QDialog &) { return int(QDialog::Rejected); };
    m_main->NewControlRoom1Click();
    QCOMPARE(m_project->Rooms.size(), 3);
    QCOMPARE(m_project->RootNode()->rowCount(), 3);
}

// The search tries Project_0.cp first and then NewProject_1.cp, NewProject_2.cp and so on. With
// Project_0.cp and NewProject_1.cp present the answer is NewProject_2.cp; with only
// NewProject_1.cp present it is still Project_0.cp, because that name is tried first.
void TestMainForm::projectNameIsTheFirstFreeOne_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing there") << QStringList() << "Project_0.cp";
    QTest::newRow("Project_0 taken") << QStringList{"Project_0.cp"} << "NewProject_1.cp";
    QTest::newRow("two taken") << QStringList{"Project_0.cp", "NewProject_1.cp"} << "NewProject_2.cp";
    QTest::newRow("only a later one taken") << QStringList{"NewProject_1.cp"} << "Project_0.cp";
}

void TestMainForm::projectNameIsTheFirstFreeOne()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    // An empty file is enough to make a name count as taken; the QFile closes itself at the end of
    // each pass.
    for (const QString &name : existing) {
        QFile file(m_project->ProgramDir + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A name the project already had is replaced too.
    m_project->setProjectFileName(QStringLiteral("/elsewhere/old.cp"));
    // It is the creation of the first room that gives the project its file name, and the root node
    // shows that name in full.
    newRoom();
    QCOMPARE(m_project->ProjectFileName, m_project->ProgramDir + expected);
    QCOMPARE(m_project->RootNode()->text(), m_project->ProjectFileName);
}

// Closing a room takes two steps. close() only raises RoomClosed and leaves the room's number in
// CurrentRoom; the next FormActivate() removes the room and its node and lowers the flag. The
// rooms behind it move up, so "C" goes from number 3 to number 2.
void TestMainForm::closingTheSecondOfThreeRooms()
{
    newRoom(QStringLiteral("A"));
    const QPointer<TCRForm> second = newRoom(QStringLiteral("B"));
    TCRForm *third = newRoom(QStringLiteral("C"));
    // Closing a room asks for confirmation, so the answer must be queued before close().
    m_dialogs->ConfirmAnswers = {TModalResult::mrOk};
    QVERIFY(second->close());
    QVERIFY(m_project->RoomClosed);
    QCOMPARE(m_project->CurrentRoom, 2);

    m_main->FormActivate();
    QVERIFY(!m_project->RoomClosed);
    QCOMPARE(m_project->Rooms.size(), 2);
    QCOMPARE(m_project->Room(1)->Caption(), QStringLiteral("A"));
    QCOMPARE(m_project->Room(2), third);
    QCOMPARE(m_project->RoomNumber(third), 2);
    QCOMPARE(childTexts(m_project->RootNode()), QStringList({QStringLiteral("A"), QStringLiteral("C")}));

    // A second activation has nothing left to remove.
    m_main->FormActivate();
    QCOMPARE(m_project->Rooms.size(), 2);
    QCOMPARE(m_project->RootNode()->rowCount(), 2);
}

void TestMainForm::closeAllRoomsAsksNothing()
{
    const QPointer<TCRForm> first = newRoom();
    const QPointer<TCRForm> second = newRoom();
    // Unlike closing a single room, this destroys the rooms before it returns: the guarded
    // pointers read null without a turn of the event loop, no question is asked, and RoomClosed
    // stays down.
    m_project->CloseAllRooms();
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QVERIFY(m_project->Rooms.isEmpty());
    QVERIFY(!m_project->RoomClosed);
    QVERIFY(m_dialogs->texts(QStringLiteral("confirm")).isEmpty());
    // The caller rebuilds the tree.
    QCOMPARE(m_project->RootNode()->rowCount(), 2);
}

// `level` is the node's depth in the tree and also its index into nodes[] in treeLabelEditing().
// Rooms and instruments accept a new label, but only a room's label is carried over to a caption.
void TestMainForm::treeLabelEditing_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("renamesRoom");
    QTest::newRow("root") << 0 << false << false;
    QTest::newRow("room") << 1 << true << true;
    QTest::newRow("instrument") << 2 << true << false;
    QTest::newRow("link") << 3 << false << false;
}

void TestMainForm::treeLabelEditing()
{
    QFETCH(int, level);
    QFETCH(bool, accepted);
    QFETCH(bool, renamesRoom);
    newRoom(QStringLiteral("Other"));
    // "Hall" is the second room, so the check on room 1 at the end would catch a rename that
    // reached the wrong room.
    TCRForm *room = newRoom(QStringLiteral("Hall"));
    m_project->InsertReadInstrument(room, CreateInstrumentOfKind(2));
    auto *link = new QStandardItem(QStringLiteral("Input"));
    // The link is explicitly editable, so its editor opens and the label's return to the old text
    // comes from the refusal, not from the item's flags.
    link->setFlags(link->flags() | Qt::ItemIsEditable);
    m_project->InstrumentNode(2, 0)->appendRow(link);

    QStandardItem *nodes[] = {m_project->RootNode(), m_project->RoomNode(2), m_project->InstrumentNode(2, 0), link};
    QStandardItem *node = nodes[level];
    const QString old = node->text();
    editLabel(FindControl<QTreeView>(*m_main, "ProjectTreeView"), node, QStringLiteral("Renamed"));
    // A failed QVERIFY2 inside editLabel() returns only from that helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(node->text(), accepted ? QStringLiteral("Renamed") : old);
    QCOMPARE(room->Caption(), renamesRoom ? QStringLiteral("Renamed") : QStringLiteral("Hall"));
    QCOMPARE(m_project->Room(1)->Caption(), QStringLiteral("Other"));
}

void TestMainForm::instrumentNodesFollowTheRooms()
{
    newRoom();
    TCRForm *room = newRoom();
    // The tags are out of order on purpose of the check below: nodes must follow the order of
    // insertion (label, key, bar), not the order of tags.
    for (const int tag : {1, 3, 2})
        m_project->InsertReadInstrument(room, CreateInstrumentOfKind(tag));
    QCOMPARE(m_project->RoomNode(1)->rowCount(), 0);
    QCOMPARE(childTexts(m_project->RoomNode(2)),
             QStringList({QStringLiteral("TIndicatorLabel"), QStringLiteral("TControlKey"), QStringLiteral("TIndicatorBar")}));
    // Gives the node about to be removed a child of its own, so the removal has to take a whole
    // branch.
    m_project->InstrumentNode(2, 1)->appendRow(new QStandardItem(QStringLiteral("Output")));

    // Room 2, index 1 is the TControlKey. The bar behind it moves from index 2 to index 1.
    m_project->DelControl(2, 1);
    QCOMPARE(childTexts(m_project->RoomNode(2)), QStringList({QStringLiteral("TIndicatorLabel"), QStringLiteral("TIndicatorBar")}));
    // Numbers that name nothing are ignored.
    m_project->DelControl(2, 5);
    m_project->DelControl(7, 0);
    m_project->DelControl(0, 0);
    QCOMPARE(m_project->RoomNode(2)->rowCount(), 2);
}

void TestMainForm::doubleClickSelectsTheInstrument()
{
    TCRForm *room = newRoom();
    m_project->CurrentRoom = 1;
    room->InsertIndicator(std::make_unique<TIndicatorLabel>());
    room->InsertIndicator(std::make_unique<TIndicatorLabel>());
    QCOMPARE(m_project->RoomNode(1)->rowCount(), 2);
    // Hidden first, so that being visible afterwards proves the double click brought the room
    // back.
    room->hide();

    // The slot takes no argument and works from the tree's current index, so setting that index
    // stands for the place of the click.
    FindControl<QTreeView>(*m_main, "ProjectTreeView")->setCurrentIndex(m_project->InstrumentNode(1, 1)->index());
    m_main->ProjectTreeViewDblClick();
    QCOMPARE(room->SelectedIndex(), 1);
    QVERIFY(room->isVisible());

    // On a room's own node the double click shows the room, with no instrument involved.
    room->hide();
    FindControl<QTreeView>(*m_main, "ProjectTreeView")->setCurrentIndex(m_project->RoomNode(1)->index());
    m_main->ProjectTreeViewDblClick();
    QVERIFY(room->isVisible());
}

// Image 0 is the answer for a class with no picture of its own. TIndicatorWatch gets it just like
// the unknown TEdit, while TControlWatch has image 10, so the two similar names must not be
// merged.
void TestMainForm::selectIndicator_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("image");
    QTest::newRow("label") << "TIndicatorLabel" << 1;
    QTest::newRow("bar") << "TIndicatorBar" << 2;
    QTest::newRow("led") << "TIndicatorLed" << 3;
    QTest::newRow("meter") << "TVoltIndicator" << 4;
    QTest::newRow("alarm") << "TSoundAlarm" << 5;
    QTest::newRow("recorder") << "TIndicatorGraph" << 6;
    QTest::newRow("key") << "TControlKey" << 7;
    QTest::newRow("track bar") << "TIndicatorTrackBar" << 8;
    QTest::newRow("edit") << "TIndicatorEdit" << 9;
    QTest::newRow("dial control") << "TControlWatch" << 10;
    QTest::newRow("round dial") << "TIndicatorWatch" << 0;
    QTest::newRow("unknown") << "TEdit" << 0;
}

void TestMainForm::selectIndicator()
{
    QFETCH(QString, className);
    QFETCH(int, image);
    QCOMPARE(SelectIndicator(className), image);
}

// Only Cancel keeps the window open, and only Yes writes the file.
void TestMainForm::closeQuery_data()
{
    QTest::addColumn<int>("answer");  // a TModalResult
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Cancel") << int(TModalResult::mrCancel) << false << false;
    QTest::newRow("No") << int(TModalResult::mrNo) << true << false;
    QTest::newRow("Yes") << int(TModalResult::mrYes) << true << true;
}

void TestMainForm::closeQuery()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const QPointer<TCRForm> room = newRoom();
    QVERIFY(!room->Controlling());
    // The save brings the rooms to control mode; then they go with the window.
    bool controllingAtClose = false;
    // The connection's context object. It is declared after controllingAtClose and so destroyed
    // before it, which cuts the connection while the flag still exists. After Cancel the room
    // outlives this function, and its closing signal would otherwise write to a dead variable.
    const QObject listening;
    connect(room, &TCRForm::closing, &listening, [&] { controllingAtClose = room->Controlling(); });
    m_dialogs->ConfirmAnswers = {TModalResult(answer)};

    // close() returns false when the window refuses the close event.
    QCOMPARE(m_main->close(), closes);
    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")),
             QStringList(QStringLiteral("Сохранить существующий проект? ") + m_project->ProjectFileName));
    QCOMPARE(m_main->isVisible(), !closes);
    QCOMPARE(QFile::exists(m_project->ProjectFileName), saved);
    // Rooms are destroyed together with the window, so the guarded pointer is null exactly when
    // the window closed.
    QCOMPARE(room.isNull(), closes);
    if (room)
        QVERIFY(!room->Controlling());
    // After Yes the room is already in control mode when it closes. After No it closes without
    // that switch, and after Cancel the signal never fires, so both leave the flag false.
    QCOMPARE(controllingAtClose, saved);
}

void TestMainForm::closeQueryStaysWhenTheFileCannotBeCreated()
{
    // The parent directories don't exist, so creating the file fails. The answer Yes must then
    // keep the window open and report one error, or the operator would lose the project.
    m_project->setProjectFileName(m_dir->filePath(QStringLiteral("no/such/dir/p.cp")));
    m_dialogs->ConfirmAnswers = {TModalResult::mrYes};
    QVERIFY(!m_main->close());
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
}

void TestMainForm::noQuestionWithoutAProject()
{
    // The timer is started directly, without an exchange, to give Exit1Click() a display to stop.
    // With no project there is nothing to save, so the dialog history must stay empty.
    m_exchange->findChild<QTimer *>(QStringLiteral("DisplayTimer"))->start();
    m_main->Exit1Click();
    QVERIFY(!m_exchange->IsDisplaying());
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_dialogs->History.isEmpty());
}

// Through the File menu with the mouse, the exchange running: Cancel at
// the save question keeps the station as it was, its display ticks going.
void TestMainForm::exitCancelledKeepsTheExchangeShowing()
{
    newRoom();
    m_main->show();
    // Positional clicks need a window that is really on the screen, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    m_exchange->StartExchange();
    QVERIFY(m_exchange->IsRunning());
    m_dialogs->ConfirmAnswers = {TModalResult::mrCancel};

    // The File menu is reached as the parent of its Exit action, which works only while that
    // action is created as the menu's child.
    QMenu *file = qobject_cast<QMenu *>(FindControl<QAction>(*m_main, "Exit1")->parent());
    QVERIFY(file);
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    // The popup may need some turns of the event loop to appear; its item can be clicked only
    // after that.
    QTRY_VERIFY(file->isVisible());
    // The click runs the whole exit command, question included, before it returns, so the checks
    // can follow at once.
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(FindControl<QAction>(*m_main, "Exit1")).center());

    QCOMPARE(m_dialogs->texts(QStringLiteral("confirm")).size(), 1);
    QVERIFY(m_main->isVisible());
    QVERIFY(m_exchange->IsDisplaying());
    QVERIFY(m_exchange->IsRunning());
}

void TestMainForm::aboutAndHelpGoThroughTheirWindows()
{
    m_main->AboutClick();
    QCOMPARE(m_dialogs->texts(QStringLiteral("exec")).size(), 1);

    // Help is asked for twice and must still yield one viewer. The viewer is a child of the main
    // window, and so goes with it, but is a top-level window of its own.
    m_main->HelpTBClick();
    m_main->HelpTBClick();
    const QList<QTextBrowser *> viewers = m_main->findChildren<QTextBrowser *>();
    QCOMPARE(viewers.size(), 1);
    QCOMPARE(viewers[0]->windowTitle(), QStringLiteral("GX.HLP"));
    QVERIFY(viewers[0]->isWindow());
    QCOMPARE(viewers[0]->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

// 0 puts the main window against the left or top edge and 100 against the right or bottom one;
// values outside that range push it off the screen. With 800 pixels to spare in width, 120 gives x
// = 960, which is 160 pixels past the last position that fits.
void TestMainForm::helpOpensOnTheScreen_data()
{
    QTest::addColumn<QPoint>("mainAt");  // as a share of the room the screen leaves the main window, in %
    QTest::addColumn<bool>("centred");
    QTest::newRow("main window in the middle") << QPoint(50, 50) << true;
    QTest::newRow("main window at the bottom right") << QPoint(100, 100) << false;
    QTest::newRow("main window at the top left") << QPoint(0, 0) << false;
    QTest::newRow("main window partly off the screen") << QPoint(120, -20) << false;
}

void TestMainForm::helpOpensOnTheScreen()
{
    QFETCH(QPoint, mainAt);
    QFETCH(bool, centred);
    const QRect screen = m_main->screen()->availableGeometry();
    // The space left over once the window, frame included, is on the screen. Taking percentages of
    // it keeps the rows independent of the screen's size.
    const QSize room = screen.size() - m_main->frameGeometry().size();
    m_main->move(screen.topLeft() + QPoint(room.width() * mainAt.x() / 100, room.height() * mainAt.y() / 100));

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "HelpTB"), Qt::LeftButton);
    auto *help = m_main->findChild<QTextBrowser *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // The frame counts as well: a title bar off the screen could not be grabbed to move the
    // window.
    const QRect placed = help->frameGeometry();
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                     .arg(placed.width()).arg(placed.height())));
    // In the other rows a centred help window might not fit, so there only staying on the screen
    // is required.
    if (centred)
        QCOMPARE(placed.center(), m_main->frameGeometry().center());

    // Once open, it stays where the operator moved it.
    help->move(screen.topLeft() + QPoint(10, 10));
    QTest::mouseClick(FindControl<QToolButton>(*m_main, "HelpTB"), Qt::LeftButton);
    QCOMPARE(help->frameGeometry().topLeft(), screen.topLeft() + QPoint(10, 10));
}

void TestMainForm::toolButtons_data()
{
    QTest::addColumn<int>("position");  // in ToolButtons()
    QTest::addColumn<int>("tag");
    // The two arrays run in parallel, in the order of ToolButtons(). That order is not the order
    // of tags: position 2, for instance, is ToolButton5 with tag 4.
    const int tags[] = {1, 2, 4, 7, 10, 11, 3, 5, 6, 9};
    const char *names[] = {"ToolButton2", "ToolButton3", "ToolButton5", "ToolButton7", "ToolButton8",
                           "ToolButton10", "ToolButton1", "ToolButton4", "ToolButton6", "ToolButton9"};
    for (int i = 0; i < 10; ++i)
        QTest::newRow(names[i]) << i << tags[i];
}

void TestMainForm::toolButtons()
{
    QFETCH(int, position);
    QFETCH(int, tag);
    const QList<QToolButton *> buttons = m_main->ToolButtons();
    QCOMPARE(buttons.size(), 10);
    QToolButton *button = buttons[position];
    // Any button but the one under test: the first, or the last when the first is being tested.
    // Pressing it beforehand makes the test see the selection move, with exactly one button left
    // checked across the whole list.
    QToolButton *other = buttons[position == 0 ? 9 : 0];

    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(other->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_main->SelectedTool(), tag);
    for (QToolButton *b : buttons)
        QCOMPARE(b->isChecked(), b == button);
    QCOMPARE(Screen::Cursor(), crDrag);

    // The pointer resting on the button names the instrument, as the kind table calls it.
    const QPoint centre = button->rect().center();
    // The tooltip event is sent directly, which spares the wait for the hover delay.
    QHelpEvent rest(QEvent::ToolTip, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &rest);
    QCOMPARE(QToolTip::text(), QString::fromUtf8(KindOfTag(tag)->Caption));
    // Hidden at once, so the tip's text can't carry over into the next row.
    QToolTip::hideText();

    auto *bar = qobject_cast<QToolBar *>(button->parentWidget());
    QVERIFY(bar);
    // Three pixels from the right edge, halfway down; childAt() confirms that no button lies
    // there. A click on the bare bar drops the tool, and that must clear all ten buttons and
    // restore the cursor.
    const QPoint beside(bar->width() - 3, bar->height() / 2);
    QVERIFY(!bar->childAt(beside));
    QTest::mouseClick(bar, Qt::LeftButton, {}, beside);
    for (QToolButton *b : buttons)
        QVERIFY(!b->isChecked());
    QCOMPARE(Screen::Cursor(), crDefault);
}

void TestMainForm::viewToggles_data()
{
    // The column carries an index into viewToggleTable, so the member pointer needn't pass through
    // the test data.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(viewToggleTable)); ++i)
        QTest::newRow(viewToggleTable[i].item) << i;
}

// Turns the control off through the menu item and on again through the slot. Since the slot is
// called without the item, it has to update the item's check mark itself.
void TestMainForm::viewToggles()
{
    QFETCH(int, row);
    const ViewToggle &toggle = viewToggleTable[row];
    QAction *item = FindControl<QAction>(*m_main, toggle.item);
    QWidget *control = FindControl<QWidget>(*m_main, toggle.control);
    QVERIFY(item->isChecked());
    QVERIFY(control->isVisible());

    item->trigger();  // from the menu
    QVERIFY(!item->isChecked());
    QVERIFY(control->isHidden());

    (m_main.get()->*toggle.handler)();  // called directly
    QVERIFY(item->isChecked());
    QVERIFY(control->isVisible());
}

// An empty menu name stands for the list's popup menu, which is not on the menu bar. Texts are
// compared exactly, so the doubled, leading and trailing spaces in the captions count.
void TestMainForm::menuCaptions_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // "&C" and "&O" are split off so that their Latin letters cannot be mistyped as Cyrillic.
    QTest::newRow("file") << "&Файл"
                          << QStringList{"&Новый проект", "Открыть &проект", "&C" "охранить проект",
                                         "Сохранить проект &как...", "Вы&ход"};
    QTest::newRow("rooms") << "&Панели" << QStringList{"&Новая панель"};
    QTest::newRow("view") << "&Вид"
                          << QStringList{"&Элементы Управления", "Элементы &Отображения ", "&Главная панель",
                                         " &Дерево Проекта", "Список Вы&ходов", "Список &Входов"};
    QTest::newRow("links") << "&Связи" << QStringList{"Добавить  &Вход", "Добавить В&ыход"};
    QTest::newRow("run") << "&Выполнение" << QStringList{"&Старт"};
    QTest::newRow("settings") << "&Установки" << QStringList{"Файлы &Обмена.", "&Клиент TCP/IP", "SendData"};
    QTest::newRow("help") << "&?" << QStringList{"&O" " программе", "&Содержание"};
    QTest::newRow("list popup") << QString() << QStringList{"Добавить", "Удалить", "Элемент"};
}

void TestMainForm::menuCaptions()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    if (menu.isEmpty()) {
        QCOMPARE(itemTexts(FindControl<QMenu>(*m_main, "InListPopupMenu")), items);
        QVERIFY(!FindControl<QAction>(*m_main, "PopupElement")->isEnabled());
        return;
    }
    // Collected only for the failure message, which then shows the titles the bar does have.
    QStringList titles;
    const QMenu *found = nullptr;
    for (const QAction *a : m_main->menuBar()->actions()) {
        titles << a->text();
        if (a->text() == menu)
            found = a->menu();
    }
    QVERIFY2(found, qPrintable(titles.join(QLatin1Char(','))));
    QCOMPARE(itemTexts(found), items);
}

// Checks order, hints and enabled state in one pass. Separators appear in `hints` as "|" but add
// nothing to `enabled`, so ten hints go with eight states; the two false ones are "стоп" and
// "востановить".
void TestMainForm::runToolBarHints()
{
    QStringList hints;
    QList<bool> enabled;
    for (QAction *a : FindControl<QToolBar>(*m_main, "RunTollBar")->actions()) {
        if (a->isSeparator()) {
            hints << QStringLiteral("|");
            continue;
        }
        // The bar makes its own button for an action; the hint and state are read from that
        // button, as the operator sees them.
        auto *button = qobject_cast<QToolButton *>(FindControl<QToolBar>(*m_main, "RunTollBar")->widgetForAction(a));
        QVERIFY(button);
        hints << button->toolTip();
        enabled << button->isEnabled();
    }
    QCOMPARE(hints, QStringList({"новый", "открыть", "сохранить", "|", "старт", "стоп", "востановить", "|",
                                 "помощь", "выход  "}));
    QCOMPARE(enabled, QList<bool>({true, true, true, true, false, false, true, true}));
}

// The status bar names the file without its directory, and only after a save that worked. The
// answer "chosen" becomes chosen.cp, so the extension is added when missing; a cancelled dialog or
// a failed write leaves the bar empty.
void TestMainForm::savingSaysSo_data()
{
    QTest::addColumn<QString>("command");  // "save" (the tool button) or "save as" (the menu)
    QTest::addColumn<QString>("named");    // the project's file name, beside the test's home
    QTest::addColumn<QString>("chosen");   // the answer of the save dialog
    QTest::addColumn<QString>("shown");
    QTest::newRow("named project") << "save" << "station.cp" << "" << "Проект сохранён: station.cp";
    QTest::newRow("unnamed project") << "save" << "" << "chosen" << "Проект сохранён: chosen.cp";
    QTest::newRow("save as") << "save as" << "station.cp" << "other.cp" << "Проект сохранён: other.cp";
    QTest::newRow("save dialog cancelled") << "save" << "" << "" << "";
    QTest::newRow("file cannot be written") << "save" << "no/such/dir/station.cp" << "" << "";
}

void TestMainForm::savingSaysSo()
{
    QFETCH(QString, command);
    QFETCH(QString, named);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    // Left unnamed, the project has no file to save to, so even the plain save button has to ask
    // for one.
    if (!named.isEmpty())
        m_project->setProjectFileName(m_dir->filePath(named));
    // With no answer queued, the save dialog counts as cancelled.
    if (!chosen.isEmpty())
        m_dialogs->FileAnswers = {m_dir->filePath(chosen)};

    if (command == QLatin1String("save"))
        QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton13"), Qt::LeftButton);
    else
        FindControl<QAction>(*m_main, "SaveAs")->trigger();
    QCOMPARE(m_main->statusBar()->currentMessage(), shown);
}

void TestMainForm::fileDialogsStartAtHome_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << "open";
    QTest::newRow("save") << "save";
    QTest::newRow("save as") << "save as";
}

// No file answer is queued, so the dialog is only recorded and nothing is opened or written.
// "save" belongs here because the project has no name yet and the button therefore asks for one.
void TestMainForm::fileDialogsStartAtHome()
{
    QFETCH(QString, command);
    if (command == QLatin1String("open"))
        QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton12"), Qt::LeftButton);
    else if (command == QLatin1String("save"))
        QTest::mouseClick(FindControl<QToolButton>(*m_main, "ToolButton13"), Qt::LeftButton);
    else
        FindControl<QAction>(*m_main, "SaveAs")->trigger();
    QCOMPARE(m_dialogs->FileDialogs.size(), 1);
    QCOMPARE(m_dialogs->FileDialogs[0].InitialDir, m_project->ProgramDir);
}

// The test class is declared in this .cpp, so its moc output has to be included here, after the
// class, for the slots to be found and linked.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
