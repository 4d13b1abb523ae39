/*
 * Exercises how a project keeps its input and output variables consistent with the instruments
 * that use them. A test builds rooms and instruments through the placing helpers, changes
 * something through a project call, a list, a menu or a drag event, and then compares the copies
 * of one link: the record on the list entry, the child in the project tree, the instrument's slot
 * and hint, and the number held by an exchange file. Places are pairs of a room counted from 1 and
 * an instrument counted from 0, so {1, 0} is the first instrument of the first room. Values run in
 * opposite directions: a display points at storage the project owns for an input, while the
 * project points at storage a control owns for an output. Tests that touch the main window must be
 * named in init(), which otherwise starts a project alone.
 */
#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorLabel.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

using namespace Variables;

// The control classes come later; this one stands in for any of them.
class TTestControl final : public TBaseIndicator
{
    Q_OBJECT

public:
    // The mode is set during construction, so it is already in place when the project looks at the
    // instrument to choose between an input and an output.
    TTestControl() { setMode(Control); }
    using QObject::isSignalConnected;

    void WriteCurrent(double value) override
    {
        // The value is stored before Change() runs, so whatever that sets off already finds the
        // new number.
        storeCurrent(value);
        Change();
    }
};

namespace {

QStringList names(const QStandardItemModel *list)
{
    QStringList texts;
    for (int i = 0; i < list->rowCount(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// A null node gives the same empty list as a node without children, so a comparison with
// QStringList() does not prove that the node exists.
QStringList childTexts(const QStandardItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->rowCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// Every link node of the tree as "room/instrument:name,name".
QStringList linkNodes(const TProject &project)
{
    QStringList lines;
    const QStandardItem *root = project.RootNode();
    // The room number is the row plus one and the instrument number is the bare row, which matches
    // the link records. A control on row 3 of the first room that carries two outputs gives
    // "1/3:Output1,Output"; one without links gives "1/2:".
    for (int r = 0; r < root->rowCount(); ++r)
        for (int i = 0; i < root->child(r)->rowCount(); ++i)
            lines << QStringLiteral("%1/%2:%3").arg(r + 1).arg(i).arg(childTexts(root->child(r)->child(i)).join(','));
    return lines;
}

// Works out what linkNodes() should return after a rename. It compares whole child names, because
// a plain text replacement of "Output" would also change "Output1": with Output becoming Output2,
// "1/3:Output1,Output" turns into "1/3:Output1,Output2".
QStringList replaced(QStringList lines, const QString &from, const QString &to)
{
    for (QString &line : lines) {
        // The part before the names holds only digits and a slash, so the first colon is the
        // separator even if a variable name contains one.
        const qsizetype colon = line.indexOf(':');
        // An instrument without links has nothing after the colon; it yields no children here and
        // joins back to the same line.
        QStringList children = line.mid(colon + 1).split(',', Qt::SkipEmptyParts);
        for (QString &child : children)
            if (child == from)
                child = to;
        line = line.left(colon + 1) + children.join(',');
    }
    return lines;
}

// Separates an entry with no link record from one whose record is an empty list. A missing record
// becomes the place {-99, -99}, which no test expects, so a comparison with TLinkList() passes
// only when the record exists and is empty.
TLinkList links(const QStandardItem *input)
{
    return InputLinks(input).value_or(TLinkList{{-99, -99}});
}

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // A move has no button of its own, so callers pass NoButton as the button and give the ones
    // held down in the last argument. The position is in the widget's own coordinates, and the
    // global one is derived from it.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data, if there is one. The project, the exchange, the window and the
// dialogs used below are set up by the base class, so helpers may use them only between init() and
// cleanup().
class TestVariables : public TStationTest
{
    Q_OBJECT

private slots:
    // Runs before each data row, not just once for each test function, so rows share no variables,
    // rooms or files.
    void init();
    void cleanup();

    void findName_data();
    void findName();
    void newVariablesAndNameReuse();
    void renameInPlace_data();
    void renameInPlace();
    void linkingADisplayAgainMovesIt();
    void twoOutputsOnOneControl();
    void makeLinkKeepsKindsApart();
    void breakLink();
    void drops_data();
    void drops();
    void dragWithoutSelectionLinksNothing();
    void dragFromTheListReportsStartAndEnd();
    void dropTargetIsMarked_data();
    void dropTargetIsMarked();
    void deletingAnInput();
    void deletingAnOutput();
    void deleteWithoutFocusedEntry();
    void deleteVarFromFile_data();
    void deleteVarFromFile();
    void deletingAnInstrumentRenumbers();
    void deletingAControlFreesItsOutputs();
    void statusTexts_data();
    void statusTexts();
    void statusFollowsThePointer();
    void addControl_data();
    void addControl();
    void popupServesTheListItOpensOver_data();
    void popupServesTheListItOpensOver();
    void removingARoomKeepsLinksInStep();
    void clearVariables();
    void recordsNamingNothingAreSkipped();

private:
    TCRForm *addRoom(const QString &caption = QStringLiteral("Hall"));
    TIndicatorLabel *placeLabel(TCRForm *room, bool quiet = false);
    TTestControl *placeControl(TCRForm *room, bool quiet = false);
    // The pointer is null if the list has no such row. It belongs to the list and must not be used
    // after its entry is deleted.
    QStandardItem *input(int i) const { return m_project->Inputs()->item(i); }
    QStandardItem *output(int i) const { return m_project->Outputs()->item(i); }
    // Gives the bare address of the storage for input i, which InValues goes on owning. An index
    // past the end throws instead of returning null.
    double *inSlot(int i) const { return m_project->InValues.at(size_t(i)).get(); }
    void deleteEntry(QTreeView *list, int index);
    void editEntry(QTreeView *list, QStandardItem *entry, const QString &text);
    bool sendDrag(QEvent::Type type, QPoint pos, const QMimeData *data);
    QPoint nodePoint(QStandardItem *node) const;
    void verifyInvariants() const;

};

// What the project does by itself runs on a project alone; the tests that
// drive the window's lists, tree, menu or status bar bring the window.
void TestVariables::init()
{
    // The names must match the slots exactly, since the current test function is looked up by its
    // plain name without the data row. A new test that uses the main window has to be added here,
    // and so does a renamed one, or it runs with a project alone.
    static const QSet<QByteArray> windowTests{
        "newVariablesAndNameReuse", "renameInPlace", "drops", "dragWithoutSelectionLinksNothing",
        "dragFromTheListReportsStartAndEnd", "dropTargetIsMarked", "deletingAnInput", "deletingAnOutput", "deleteWithoutFocusedEntry",
        "statusTexts", "statusFollowsThePointer", "popupServesTheListItOpensOver", "removingARoomKeepsLinksInStep",
        "recordsNamingNothingAreSkipped"};
    if (!windowTests.contains(QTest::currentTestFunction())) {
        startProject();
        return;
    }
    startStation();
    // The window is shown so that its lists and tree are laid out; the tests aim mouse and drag
    // events at the rectangles of their rows.
    m_main->show();
}

// Qt Test calls this after a failed test as well, so a failure does not leave its station to the
// next row. The one call ends both kinds of start made in init().
void TestVariables::cleanup()
{
    stopStation();
}

TCRForm *TestVariables::addRoom(const QString &caption)
{
    // Rooms are numbered in the order they are made, so the first call in a test gives room 1 and
    // the next gives room 2.
    return m_project->CreateNewControlRoom(caption);
}

// Quietly placed instruments get no variable of their own, as while a project is read.
TIndicatorLabel *TestVariables::placeLabel(TCRForm *room, bool quiet)
{
    auto owned = std::make_unique<TIndicatorLabel>();
    // The plain pointer is taken before the move empties the owner. Ownership then goes to the
    // project or the room, and the returned pointer is good only while the instrument stays
    // placed.
    TIndicatorLabel *label = owned.get();
    if (quiet)
        m_project->InsertReadInstrument(room, std::move(owned));
    else
        room->InsertIndicator(std::move(owned));
    return label;
}

// A control of a class the kind table does not know: the project still
// gives it an output, since the instrument's mode decides.
TTestControl *TestVariables::placeControl(TCRForm *room, bool quiet)
{
    auto owned = std::make_unique<TTestControl>();
    // As with the label, the address is kept before ownership is handed over. The louder path also
    // creates an output and links it, so tests that place controls normally can count on one
    // output for each.
    TTestControl *control = owned.get();
    if (quiet)
        m_project->InsertReadInstrument(room, std::move(owned));
    else
        room->InsertIndicator(std::move(owned));
    return control;
}

void TestVariables::deleteEntry(QTreeView *list, int index)
{
    // The entry is made current before the pop-up handler runs, because that handler decides from
    // the current entry whether deleting is enabled, and from the list passed to it which list the
    // menu serves.
    list->setCurrentIndex(list->model()->index(index, 0));
    m_main->InListPopupMenuPopup(list);
    // A failed check here leaves only this helper. The calling test carries on unless it asks
    // QTest::currentTestFailed() itself.
    QVERIFY(FindControl<QAction>(*m_main, "PopupDelete")->isEnabled());
    FindControl<QAction>(*m_main, "PopupDelete")->trigger();
}

// Types a new name into the list's own editor and commits it with Return.
void TestVariables::editEntry(QTreeView *list, QStandardItem *entry, const QString &text)
{
    list->setCurrentIndex(entry->index());
    list->edit(entry->index());
    // The open editor is a child of the view's viewport, not of the view's model or the window, so
    // that is where it is looked up.
    auto *editor = list->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, "no label editor opened");
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // On Return the item delegate commits its editor through a queued call, so the model gets the
    // new text only once the events are processed. Without this step the caller would still see
    // the old name.
    QCoreApplication::processEvents();
}

// Gives the drag event to the tree as the drag machinery would; true when accepted.
bool TestVariables::sendDrag(QEvent::Type type, QPoint pos, const QMimeData *data)
{
    // An item view receives drag events on its viewport, and positions are in viewport
    // coordinates, as nodePoint() returns them.
    QWidget *viewport = FindControl<QTreeView>(*m_main, "ProjectTreeView")->viewport();
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }
    if (type == QEvent::DragMove) {
        QDragMoveEvent event(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }
    // Any type other than enter and move is treated as a drop.
    QDropEvent event(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
    return event.isAccepted();
}

QPoint TestVariables::nodePoint(QStandardItem *node) const
{
    // Scrolling comes first, because the rectangle of a node outside the visible area is no use as
    // a target. scrollTo() also opens collapsed parents. The point holds only until the tree
    // scrolls or changes its layout.
    FindControl<QTreeView>(*m_main, "ProjectTreeView")->scrollTo(node->index());
    return FindControl<QTreeView>(*m_main, "ProjectTreeView")->visualRect(node->index()).center();
}

// Row i of a list and slot i of its values belong together, so the counts must agree after each
// operation that adds or removes variables. This checks the counts alone; tests that care about
// which slot sits where compare addresses themselves.
void TestVariables::verifyInvariants() const
{
    QCOMPARE(m_project->InValues.size(), size_t(m_project->Inputs()->rowCount()));
    QCOMPARE(m_project->OutValues.size(), size_t(m_project->Outputs()->rowCount()));
}

// ---------------------------------------------------------------------------

void TestVariables::findName_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list") << QStringList() << "Input" << "Input";
    QTest::newRow("base taken") << QStringList{"Input"} << "Input" << "Input1";
    QTest::newRow("two taken") << QStringList{"Input", "Input1"} << "Input" << "Input2";
    // The order of the list must not matter. A single pass that only moved on at each match would
    // skip Input1, then meet Input and settle on Input1, which is taken.
    QTest::newRow("taken in reverse order") << QStringList{"Input1", "Input"} << "Input" << "Input2";
    // The lowest free number wins, not the one after the highest: Input1 is free although Input2
    // exists.
    QTest::newRow("gap") << QStringList{"Input", "Input2"} << "Input" << "Input1";
    QTest::newRow("only numbers taken") << QStringList{"Input1", "Input2"} << "Input" << "Input";
    QTest::newRow("case matters") << QStringList{"input", "INPUT"} << "Input" << "Input";
    QTest::newRow("scrambled") << QStringList{"P3", "P2", "P", "P1"} << "P" << "P4";
    // The number is added to the base as it stands and does not count up its last digits. Input1
    // is taken, so Input11 is tried, then Input12, which is free; Input2 is never a candidate.
    QTest::newRow("number after a number") << QStringList{"Input1", "Input11"} << "Input1" << "Input12";
}

void TestVariables::findName()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QStandardItemModel list;
    for (const QString &name : taken)
        AppendEntry(&list, name);
    QCOMPARE(TProject::FindName(base, &list), expected);
}

void TestVariables::newVariablesAndNameReuse()
{
    // Both kinds of file exist and are empty before the variables are made, so the later check
    // that nothing joined them has something to look at.
    m_exchange->setInFiles({{QStringLiteral("/d/in.dat"), {}}});
    m_exchange->setOutFiles({{QStringLiteral("/d/out.dat"), {}}});
    m_project->AddInput();
    m_project->AddInput();
    m_project->AddInput();
    QCOMPARE(names(m_project->Inputs()), QStringList({"Input", "Input1", "Input2"}));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(SubItems(input(i)), QStringList{"No links"});
        // A new input has no link record at all, which differs from the empty record left behind
        // when its last link goes.
        QVERIFY(!InputLinks(input(i)));
        QVERIFY(input(i)->flags() & Qt::ItemIsEditable);
        QCOMPARE(Number(input(i)), i);
        QCOMPARE(*inSlot(i), 0.0);
    }
    // Each input has storage of its own; a shared address would make one display follow another's
    // value.
    QVERIFY(inSlot(0) != inSlot(1) && inSlot(1) != inSlot(2));

    m_project->AddOutPut();
    m_project->AddOutPut();
    QCOMPARE(names(m_project->Outputs()), QStringList({"Output", "Output1"}));
    QCOMPARE(SubItems(output(1)), QStringList{"No links"});
    QVERIFY(!OutputLink(output(1)));
    // An output has no storage in the project. Its slot stays null until a control is linked and
    // lends its own.
    QCOMPARE(m_project->OutValues.Slots(), (std::vector<double *>{nullptr, nullptr}));
    // A new variable joins no exchange file by itself.
    QVERIFY(m_exchange->InFiles()[0].Vars.isEmpty());
    QVERIFY(m_exchange->OutFiles()[0].Vars.isEmpty());

    // The addresses are noted before the deletion to show that removing Input1 shifts the slots
    // without reallocating them. The slot of Input2 moves from index 2 to index 1 at the same
    // address, so displays that hold it stay valid.
    double *first = inSlot(0);
    double *third = inSlot(2);
    deleteEntry(FindControl<QTreeView>(*m_main, "InListView"), 1);
    QCOMPARE(names(m_project->Inputs()), QStringList({"Input", "Input2"}));
    QCOMPARE(inSlot(0), first);
    QCOMPARE(inSlot(1), third);
    m_project->AddInput();
    // The freed name is used again, but the new entry goes to the end, so names and rows part
    // company: Input1 now sits on row 2. Code must go by the row number, never by the digits in
    // the name.
    QCOMPARE(names(m_project->Inputs()), QStringList({"Input", "Input2", "Input1"}));
    verifyInvariants();
}

// Each row starts from Input and Input1, Output and Output1. A typed name passes through the same
// search as a new variable's, and the entry's own old name still counts as taken.
void TestVariables::renameInPlace_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("output to a new name") << true << 0 << "Pump" << "Pump";
    // Output is held by the other entry and Output1 by the edited one itself, so the first free
    // name is Output2.
    QTest::newRow("output to another's name") << true << 1 << "Output" << "Output2";
    // Typing the unchanged name is a clash with itself: Output1 is taken, and adding 1 to that
    // base gives Output11.
    QTest::newRow("output to its own name") << true << 1 << "Output1" << "Output11";
    QTest::newRow("output to a name taken by none") << true << 0 << "Output2" << "Output2";
    QTest::newRow("input to a new name") << false << 0 << "Level" << "Level";
    QTest::newRow("input to another's name") << false << 1 << "Input" << "Input2";
    // Input is taken by the entry itself and Input1 by its neighbour, which leaves Input2.
    QTest::newRow("input to its own name") << false << 0 << "Input" << "Input2";
}

void TestVariables::renameInPlace()
{
    QFETCH(bool, outputs);
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TCRForm *room = addRoom();
    placeLabel(room);                          // 1/0 Input
    TIndicatorLabel *second = placeLabel(room);  // 1/1 Input1
    placeControl(room);                        // 1/2 Output
    TTestControl *key = placeControl(room);    // 1/3 Output1
    // Input on two displays, Output1 and Output on one control.
    TIndicatorLabel *third = placeLabel(room, true);
    // An input may be shown by several displays, so the first label keeps it and the tree shows
    // Input under both 1/0 and 1/4.
    m_project->MakeLink(input(0), third);
    // An output belongs to one control at a time. Linking Output to the second control takes it
    // from the first, which is why 1/2 ends up without children.
    m_project->MakeLink(output(0), key);
    QCOMPARE(linkNodes(*m_project),
             QStringList({"1/0:Input", "1/1:Input1", "1/2:", "1/3:Output1,Output", "1/4:Input"}));

    QTreeView *list = FindControl<QTreeView>(*m_main, outputs ? "OutListView" : "InListView");
    QStandardItem *entry = (outputs ? m_project->Outputs() : m_project->Inputs())->item(index);
    // The old name and the tree are copied before the edit, because both change with it.
    const QString old = entry->text();
    const QStringList before = linkNodes(*m_project);
    editEntry(list, entry, typed);
    // A failure inside editEntry() only left that helper, so the test stops here instead of
    // reporting the follow-up errors as well.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(entry->text(), expected);
    // The whole tree is compared, so a rename that missed the second display, or touched a name
    // that merely starts the same, would show.
    QCOMPARE(linkNodes(*m_project), replaced(before, old, expected));
    // Hints say what they said until the next link.
    QCOMPARE(second->Hint(), QStringLiteral("Input1"));
    QCOMPARE(key->Hint(), QStringLiteral("Output1/Output"));
    verifyInvariants();
}

void TestVariables::linkingADisplayAgainMovesIt()
{
    TCRForm *room = addRoom(QStringLiteral("Boiler"));
    TIndicatorLabel *label = placeLabel(room);
    placeLabel(room);
    // A display reads straight from the project's storage for its input; the two hold the same
    // address, not copies of the value.
    QCOMPARE(label->ValueSlot(), inSlot(0));
    QCOMPARE(label->Hint(), QStringLiteral("Input"));
    QCOMPARE(links(input(0)), (TLinkList{{1, 0}}));
    // For an input, the "No links" line stays first and the places are added after it, one for
    // each display.
    QCOMPARE(SubItems(input(0)), QStringList({"No links", "Boiler/TIndicatorLabel"}));

    m_project->MakeLink(input(1), label);
    // The old input keeps an empty record instead of losing it; links() would return its marker if
    // the record were gone.
    QCOMPARE(links(input(0)), TLinkList());
    // The moved display is added behind the one already there, so the order is that of linking,
    // not of position in the room.
    QCOMPARE(links(input(1)), (TLinkList{{1, 1}, {1, 0}}));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList{"Input1"});
    QCOMPARE(label->ValueSlot(), inSlot(1));
    QCOMPARE(label->Hint(), QStringLiteral("Input1"));
    // The tag follows the number of the input that is shown.
    QCOMPARE(label->Tag(), 1);
    QCOMPARE(SubItems(input(1)),
             QStringList({"No links", "Boiler/TIndicatorLabel", "Boiler/TIndicatorLabel"}));
    *inSlot(1) = 12.5;
    // Writing to the slot does not reach the display by itself; SyncValue() makes it take the
    // value over.
    label->SyncValue();
    QCOMPARE(label->Current(), 12.5);
}

void TestVariables::twoOutputsOnOneControl()
{
    TCRForm *room = addRoom(QStringLiteral("Pumps"));
    TTestControl *key = placeControl(room);
    TTestControl *other = placeControl(room);
    QCOMPARE(key->Hint(), QStringLiteral("Output"));
    // The direction is the reverse of an input's: the project's slot points into the control, so
    // the control must outlive the link or the slot must be cleared.
    QCOMPARE(m_project->OutValues[0], key->ValueSlot());
    // Placing the control is enough to have something listen to its changes.
    QVERIFY(key->isSignalConnected(QMetaMethod::fromSignal(&TBaseIndicator::Changed)));

    // Output1 belonged to the other control. It moves, and key now feeds two outputs through one
    // address.
    m_project->MakeLink(output(1), key);
    QCOMPARE(key->Hint(), QStringLiteral("Output/Output1"));
    QCOMPARE(m_project->OutValues[0], key->ValueSlot());
    QCOMPARE(m_project->OutValues[1], key->ValueSlot());
    QCOMPARE(OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{1, 0}));
    // For an output, the first line is replaced by the place, since there can be only one; an
    // input keeps its first line and lists places below it.
    QCOMPARE(SubItems(output(1)).value(0), QStringLiteral("Pumps/TTestControl"));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList({"Output", "Output1"}));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 1)), QStringList());
    // The other control keeps the hint it had.
    QCOMPARE(other->Hint(), QStringLiteral("Output1"));

    key->WriteCurrent(4.5);
    key->SyncValue();
    // One write is seen through the second output too, since both slots point at the same storage.
    QCOMPARE(*m_project->OutValues[1], 4.5);

    // Once is enough: the same link again changes nothing.
    m_project->MakeLink(output(1), key);
    // A link added twice would show here as "Output/Output1/Output1", and in the tree as a second
    // child.
    QCOMPARE(key->Hint(), QStringLiteral("Output/Output1"));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList({"Output", "Output1"}));
}

void TestVariables::makeLinkKeepsKindsApart()
{
    TCRForm *room = addRoom();
    TIndicatorLabel *label = placeLabel(room);
    TTestControl *key = placeControl(room);
    const QStringList before = linkNodes(*m_project);
    // Neither call may do anything: an input cannot go to a control, nor an output to a display.
    // The slots, hints and records are checked besides the tree, since a half-done link could
    // change one without the others.
    m_project->MakeLink(input(0), key);
    m_project->MakeLink(output(0), label);
    QCOMPARE(linkNodes(*m_project), before);
    QCOMPARE(m_project->OutValues[0], key->ValueSlot());
    QCOMPARE(label->ValueSlot(), inSlot(0));
    QCOMPARE(key->Hint(), QStringLiteral("Output"));
    QCOMPARE(label->Hint(), QStringLiteral("Input"));
    QCOMPARE(links(input(0)), (TLinkList{{1, 0}}));
    QCOMPARE(OutputLink(output(0)), std::optional<TLinkRecord>(TLinkRecord{1, 1}));
}

void TestVariables::breakLink()
{
    TCRForm *room = addRoom();
    TIndicatorLabel *label = placeLabel(room);
    TTestControl *key = placeControl(room);
    m_project->AddInput();

    // An input the label does not show leaves its slot alone.
    m_project->BreakLink(input(1), label);
    QCOMPARE(label->ValueSlot(), inSlot(0));

    m_project->BreakLink(input(0), label);
    // The record remains and is empty, while the display's slot goes back to null so that it no
    // longer reads the input.
    QCOMPARE(links(input(0)), TLinkList());
    QCOMPARE(label->ValueSlot(), nullptr);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList());

    // The lines are kept for comparison because breaking an output's link leaves them as they
    // were, unlike deleting the control, which resets the first one.
    const QStringList subItems = SubItems(output(0));
    m_project->BreakLink(output(0), key);
    QVERIFY(!OutputLink(output(0)));
    QCOMPARE(m_project->OutValues[0], nullptr);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 1)), QStringList());
    QCOMPARE(SubItems(output(0)), subItems);
    // The control keeps its own storage; only the project's pointer to it is cleared.
    QVERIFY(key->ValueSlot());
}

// Kind 0 is an input and kind 1 an output, the same numbers the window reports for its drag. Only
// an instrument node of the matching mode takes the drop.
void TestVariables::drops_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("input on a display") << 0 << "display" << true;
    QTest::newRow("output on a control") << 1 << "control" << true;
    QTest::newRow("input on a control") << 0 << "control" << false;
    QTest::newRow("output on a display") << 1 << "display" << false;
    QTest::newRow("input on a room") << 0 << "room" << false;
    QTest::newRow("output on a room") << 1 << "room" << false;
    // The link node lies under a display, which would accept an input itself. A child does not
    // stand in for its instrument.
    QTest::newRow("input on a link") << 0 << "link" << false;
    QTest::newRow("output on a link") << 1 << "link" << false;
    QTest::newRow("input on the root") << 0 << "root" << false;
    QTest::newRow("output below the nodes") << 1 << "nothing" << false;
}

void TestVariables::drops()
{
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    TCRForm *room = addRoom();
    placeLabel(room);                                  // 1/0 shows Input
    placeControl(room);                                // 1/1 carries Output
    // Placed quietly, so these two have no variable and any link found on them later must come
    // from the drop.
    TIndicatorLabel *display = placeLabel(room, true);   // 1/2 unlinked
    TTestControl *control = placeControl(room, true);    // 1/3 unlinked
    // The new input and the new output both land on row 1 and are linked to nothing, so they can
    // be dragged without taking a link from elsewhere.
    m_project->AddInput();
    m_project->AddOutPut();

    QTreeView *tree = FindControl<QTreeView>(*m_main, "ProjectTreeView");
    tree->expandAll();
    QStandardItem *node = nullptr;
    if (target == "display")
        node = m_project->InstrumentNode(1, 2);
    else if (target == "control")
        node = m_project->InstrumentNode(1, 3);
    else if (target == "room")
        node = m_project->RoomNode(1);
    else if (target == "link")
        node = m_project->InstrumentNode(1, 0)->child(0);
    else if (target == "root")
        node = m_project->RootNode();
    // The default point lies near the bottom of the viewport, below the last node. The comparison
    // with indexAt() further down confirms that each target point really hits what it is meant to
    // hit.
    QPoint point(5, tree->viewport()->height() - 2);
    if (node) {
        point = nodePoint(node);
        // Collapsing hides only rows below the node, so the point still lies on it. It also gives
        // the hover something to do: the node must be open again after the move.
        tree->collapse(node->index());
    }
    QCOMPARE(tree->indexAt(point), node ? node->index() : QModelIndex());

    // Drag the second variable of the list.
    QTreeView *list = FindControl<QTreeView>(*m_main, kind == 1 ? "OutListView" : "InListView");
    // Only the selection is set, not the current index, because the start of a drag goes by the
    // selected entry.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    kind == 1 ? m_main->OutListViewStartDrag() : m_main->InListViewStartDrag();
    QCOMPARE(int(m_main->DragKind()), kind);
    QCOMPARE(m_main->DragIndex(), 1);
    // What the list's drags carry: the mark of a variable; which one, the window remembered.
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("application/x-tarvel-variable"), QByteArray());
    const QStringList before = linkNodes(*m_project);

    // Entering is accepted for any variable, whatever lies under the pointer. The move and the
    // drop then decide by node, and they must agree with each other.
    QVERIFY(sendDrag(QEvent::DragEnter, point, data.get()));
    QCOMPARE(sendDrag(QEvent::DragMove, point, data.get()), accepted);
    if (node && node->rowCount() > 0)
        QVERIFY(tree->isExpanded(node->index()));
    QCOMPARE(sendDrag(QEvent::Drop, point, data.get()), accepted);
    // This one call ends the drag for both kinds and sets the remembered index back to -1.
    m_main->InListViewEndDrag();
    QCOMPARE(m_main->DragIndex(), -1);

    // A refused drop must leave no trace: the tree is the same, and both unlinked instruments and
    // the free output's slot are still without a partner.
    if (!accepted) {
        QCOMPARE(linkNodes(*m_project), before);
        QCOMPARE(display->ValueSlot(), nullptr);
        QCOMPARE(m_project->OutValues[1], nullptr);
    } else if (kind == 0) {
        QCOMPARE(display->ValueSlot(), inSlot(1));
        QCOMPARE(childTexts(node), QStringList{"Input1"});
    } else {
        QCOMPARE(m_project->OutValues[1], control->ValueSlot());
        QCOMPARE(control->Hint(), QStringLiteral("Output1"));
        QCOMPARE(childTexts(node), QStringList{"Output1"});
    }
    verifyInvariants();
}

void TestVariables::dragWithoutSelectionLinksNothing()
{
    TCRForm *room = addRoom();
    TIndicatorLabel *display = placeLabel(room, true);
    m_project->AddInput();
    FindControl<QTreeView>(*m_main, "InListView")->clearSelection();
    m_main->InListViewStartDrag();
    // With nothing selected the remembered index is -1, so the events below carry the mark of a
    // variable but name none.
    QCOMPARE(m_main->DragIndex(), -1);

    FindControl<QTreeView>(*m_main, "ProjectTreeView")->expandAll();
    const QPoint point = nodePoint(m_project->InstrumentNode(1, 0));
    QMimeData data;
    data.setData(QStringLiteral("application/x-tarvel-variable"), QByteArray());
    // The enter is still accepted, as it looks at the kind of data and not at the remembered
    // index. What matters for the move and the drop is that they link nothing, so their answers
    // are not compared.
    QVERIFY(sendDrag(QEvent::DragEnter, point, &data));
    sendDrag(QEvent::DragMove, point, &data);
    sendDrag(QEvent::Drop, point, &data);
    QCOMPARE(display->ValueSlot(), nullptr);
    QCOMPARE(m_project->InstrumentNode(1, 0)->rowCount(), 0);

    // Drags that carry no variable are not taken at all.
    QMimeData foreign;
    // Plain text that happens to spell a variable's name is refused: the data format decides, not
    // the content.
    foreign.setText(QStringLiteral("Input"));
    QVERIFY(!sendDrag(QEvent::DragEnter, point, &foreign));
    QVERIFY(!sendDrag(QEvent::Drop, point, &foreign));
    QCOMPARE(m_project->InstrumentNode(1, 0)->rowCount(), 0);
}

// The desktop-less platform ends every drag at once: what is left to see is
// that the list reported its start and end and kept its entry.
void TestVariables::dragFromTheListReportsStartAndEnd()
{
    m_project->AddOutPut();
    m_project->AddOutPut();
    // A linked entry carries its link record, which no drag may try to write out.
    m_project->MakeLink(output(1), placeControl(addRoom(), true));
    // Set before the mouse events so that it covers the whole drag. An item view's usual drag data
    // writes out every role of the entry, and a type without stream operators, such as a link
    // record, makes QVariant::save warn.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QVariant::save")));
    QTreeView *list = FindControl<QTreeView>(*m_main, "OutListView");
    QWidget *viewport = list->viewport();
    const QPoint from = list->visualRect(output(1)->index()).center();
    // Three times the start distance is clearly past the limit at which Qt turns a held move into
    // a drag.
    const QPoint to = from + QPoint(0, 3 * QApplication::startDragDistance());
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // An item view takes two moves to begin a drag: the first puts it into its dragging state, and
    // a later one beyond the start distance starts the drag. A single long move would only do the
    // first part.
    sendMouse(viewport, QEvent::MouseMove, from + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The kind outlasts the drag, while the index is back to -1; a caller must check the index to
    // know whether a drag is under way.
    QCOMPARE(int(m_main->DragKind()), 1);
    QCOMPARE(m_main->DragIndex(), -1);
    QCOMPARE(names(m_project->Outputs()), QStringList({"Output", "Output1"}));
}

void TestVariables::dropTargetIsMarked_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("marked");
    QTest::newRow("display instrument") << "display" << true;
    QTest::newRow("control instrument") << "control" << false;
    QTest::newRow("room") << "room" << false;
}

// While an input is dragged over the tree, the node it would land on stands out.
void TestVariables::dropTargetIsMarked()
{
    QFETCH(QString, target);
    QFETCH(bool, marked);
    TCRForm *room = addRoom();
    // Both instruments are placed without variables, so their nodes have no children and a child
    // found at the end proves that the drop linked something.
    placeLabel(room, true);
    placeControl(room, true);
    m_project->AddInput();
    QTreeView *tree = FindControl<QTreeView>(*m_main, "ProjectTreeView");
    tree->expandAll();
    QStandardItem *node = target == "display" ? m_project->InstrumentNode(1, 0)
                          : target == "control" ? m_project->InstrumentNode(1, 1)
                                                : m_project->RoomNode(1);
    const QPoint point = nodePoint(node);
    // Taken once and used for each picture, so the pictures show the same area and can be compared
    // pixel by pixel.
    const QRect rect = tree->visualRect(node->index());
    const auto look = [tree, rect] { return tree->viewport()->grab(rect).toImage(); };
    // Looks for a single pixel in exactly one of the two highlight colours. Both are accepted
    // because the window may be active or not when the picture is taken.
    const auto highlighted = [tree](const QImage &image) {
        const QRgb colours[] = {tree->palette().color(QPalette::Active, QPalette::Highlight).rgb(),
                                tree->palette().color(QPalette::Inactive, QPalette::Highlight).rgb()};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == colours[0] || image.pixel(x, y) == colours[1])
                    return true;
        return false;
    };
    const QImage before = look();
    // The node must start without a highlight, or a mark found later would prove nothing.
    QVERIFY(!highlighted(before));

    FindControl<QTreeView>(*m_main, "InListView")->setCurrentIndex(input(0)->index());
    m_main->InListViewStartDrag();
    QMimeData data;
    data.setData(QStringLiteral("application/x-tarvel-variable"), QByteArray());
    QVERIFY(sendDrag(QEvent::DragEnter, point, &data));
    QCOMPARE(sendDrag(QEvent::DragMove, point, &data), marked);
    QCOMPARE(highlighted(look()), marked);

    // Leaving the tree takes the mark with it, and so does the drop.
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    // After leaving, the node has to look exactly as before, not merely lack the highlight colour.
    QCOMPARE(look(), before);
    // The leave ended the first drag over the tree, so a fresh enter and move must bring the mark
    // back before the drop can remove it.
    sendDrag(QEvent::DragEnter, point, &data);
    sendDrag(QEvent::DragMove, point, &data);
    sendDrag(QEvent::Drop, point, &data);
    // Only the colour is checked here. A successful drop gives the node a child, and that alone
    // can change its picture.
    QVERIFY(!highlighted(look()));
    // A room node has its instruments as children from the start, so it counts more than zero rows
    // although nothing was dropped on it.
    QCOMPARE(node->rowCount() > 0, marked || target == "room");
}

void TestVariables::deletingAnInput()
{
    TCRForm *room = addRoom();
    QList<TIndicatorLabel *> labels;
    for (int i = 0; i < 4; ++i)
        labels << placeLabel(room);
    // Deleting variable 1 removes each 1 and lowers each larger number: {3, 1, 0, 1} becomes {3,
    // 0} and then {2, 0}, and {1, 2} becomes {1}.
    m_exchange->setInFiles({{QStringLiteral("/d/a.dat"), {3, 1, 0, 1}}, {QStringLiteral("/d/b.dat"), {1, 2}}});
    // These numbers refer to outputs. They include a 1 on purpose of comparison, since an input's
    // deletion must leave them alone.
    m_exchange->setOutFiles({{QStringLiteral("/d/o.dat"), {1, 0}}});
    // Kept so that the slot can be recognised after its index has changed from 2 to 1.
    double *slotOfInput2 = inSlot(2);

    deleteEntry(FindControl<QTreeView>(*m_main, "InListView"), 1);
    QCOMPARE(names(m_project->Inputs()), QStringList({"Input", "Input2", "Input3"}));
    QCOMPARE(m_exchange->InFiles()[0].Vars, (QList<qint32>{2, 0}));
    QCOMPARE(m_exchange->InFiles()[1].Vars, (QList<qint32>{1}));
    QCOMPARE(m_exchange->OutFiles()[0].Vars, (QList<qint32>{1, 0}));
    QCOMPARE(labels[1]->ValueSlot(), nullptr);
    QCOMPARE(m_project->InstrumentNode(1, 1)->rowCount(), 0);
    // The instrument that showed input 2 reads variable 1 now: the same slot.
    QCOMPARE(inSlot(1), slotOfInput2);
    QCOMPARE(labels[2]->ValueSlot(), inSlot(1));
    QCOMPARE(labels[3]->ValueSlot(), inSlot(2));
    QCOMPARE(labels[0]->ValueSlot(), inSlot(0));
    verifyInvariants();
}

void TestVariables::deletingAnOutput()
{
    TCRForm *room = addRoom();
    TTestControl *first = placeControl(room);
    TTestControl *second = placeControl(room);
    // Deleting output 0 turns {1, 0} into {0}: the old 0 goes and the old 1 takes its number. The
    // input file below also holds a 0, which has to stay.
    m_exchange->setOutFiles({{QStringLiteral("/d/o.dat"), {1, 0}}});
    m_exchange->setInFiles({{QStringLiteral("/d/i.dat"), {0}}});

    deleteEntry(FindControl<QTreeView>(*m_main, "OutListView"), 0);
    QCOMPARE(names(m_project->Outputs()), QStringList{"Output1"});
    // The remaining pointer moves from index 1 to index 0 and still points into the second
    // control.
    QCOMPARE(m_project->OutValues.Slots(), std::vector<double *>{second->ValueSlot()});
    QCOMPARE(m_exchange->OutFiles()[0].Vars, QList<qint32>{0});
    QCOMPARE(m_exchange->InFiles()[0].Vars, QList<qint32>{0});
    QCOMPARE(m_project->InstrumentNode(1, 0)->rowCount(), 0);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 1)), QStringList{"Output1"});
    // The first control loses its link but keeps its own storage.
    QVERIFY(first->ValueSlot());
    verifyInvariants();
}

void TestVariables::deleteWithoutFocusedEntry()
{
    m_project->AddInput();
    FindControl<QTreeView>(*m_main, "InListView")->setCurrentIndex(QModelIndex());
    m_main->InListPopupMenuPopup(FindControl<QTreeView>(*m_main, "InListView"));
    QVERIFY(!FindControl<QAction>(*m_main, "PopupDelete")->isEnabled());
    // The disabled menu entry is bypassed and the handler called directly: it has to cope with a
    // missing current entry by itself.
    m_main->Delete1Click();
    QCOMPARE(names(m_project->Inputs()), QStringList{"Input"});
    verifyInvariants();
}

void TestVariables::deleteVarFromFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<qint32>>("vars");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<qint32>>("expected");
    // Both 1s go, and of the 3 and 0 that are left only the 3 is above the deleted number, giving
    // {2, 0}.
    QTest::newRow("repeated and later") << 0 << QList<qint32>{3, 1, 0, 1} << 1 << QList<qint32>{2, 0};
    // A file that loses its last variable stays in the list with an empty set; the test still
    // reads it at its old index.
    QTest::newRow("every element") << 0 << QList<qint32>{2, 2, 2} << 2 << QList<qint32>{};
    // Deleting 0 removes both zeros and lowers everything else: 2 becomes 1 and 5 becomes 4.
    QTest::newRow("first variable") << 0 << QList<qint32>{0, 2, 0, 5} << 0 << QList<qint32>{1, 4};
    // The file never held variable 2, yet its 4 must become 3, because the numbers behind the
    // deleted entry shift all the same.
    QTest::newRow("not held") << 0 << QList<qint32>{0, 4} << 2 << QList<qint32>{0, 3};
    QTest::newRow("empty file") << 0 << QList<qint32>{} << 0 << QList<qint32>{};
    QTest::newRow("outputs") << 1 << QList<qint32>{3, 1, 0, 1} << 1 << QList<qint32>{2, 0};
}

void TestVariables::deleteVarFromFile()
{
    QFETCH(int, kind);
    QFETCH(QList<qint32>, vars);
    QFETCH(int, deleted);
    QFETCH(QList<qint32>, expected);
    // Makes one more variable than the deleted number, so that the entry exists: for 2, rows 0 to
    // 2. The files may hold larger numbers, such as 5, that no entry stands behind; the shift is
    // plain arithmetic on the numbers.
    for (int i = 0; i <= deleted; ++i)
        kind == 0 ? m_project->AddInput() : m_project->AddOutPut();
    // Contains numbers at, above and below the deleted ones, so shifting the wrong kind of file
    // would show.
    const QList<qint32> untouched{5, 1, 0};
    const QList<TFileDescription> given = {{QStringLiteral("/d/1.dat"), vars}, {QStringLiteral("/d/2.dat"), vars}};
    const QList<TFileDescription> givenOthers = {{QStringLiteral("/d/3.dat"), untouched}};
    m_exchange->setInFiles(kind == 0 ? given : givenOthers);
    m_exchange->setOutFiles(kind == 0 ? givenOthers : given);
    QStandardItemModel *list = kind == 0 ? m_project->Inputs() : m_project->Outputs();
    // The entry is still in its list at this point, since its row supplies the number to remove.
    // Deleting the entry first would leave nothing to go by.
    m_project->DeleteVarFromFile(list->item(deleted), kind);
    const QList<TFileDescription> &files = kind == 0 ? m_exchange->InFiles() : m_exchange->OutFiles();
    const QList<TFileDescription> &others = kind == 0 ? m_exchange->OutFiles() : m_exchange->InFiles();
    QCOMPARE(files[0].Vars, expected);
    QCOMPARE(files[1].Vars, expected);
    QCOMPARE(others[0].Vars, untouched);
}

void TestVariables::deletingAnInstrumentRenumbers()
{
    TCRForm *room = addRoom();
    for (int i = 0; i < 4; ++i)
        placeLabel(room);                      // Input .. Input3 on 1/0 .. 1/3
    TTestControl *key = placeControl(room);    // Output on 1/4
    TCRForm *other = addRoom(QStringLiteral("Other"));
    placeControl(other);                       // Output1 on 2/0, a room that must not move

    // Takes out the display of Input2 at 1/2. Later instruments of this room move down by one, so
    // the control goes from {1, 4} to {1, 3}.
    room->SelectInstrument(2);
    room->Delete1Click();
    QCOMPARE(OutputLink(output(0)), std::optional<TLinkRecord>(TLinkRecord{1, 3}));
    QCOMPARE(m_project->InstrumentAt(*OutputLink(output(0))), key);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 3)), QStringList{"Output"});
    QCOMPARE(OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{2, 0}));
    // The input itself survives and only loses its link; the variable list does not shrink with
    // the room's instruments.
    QCOMPARE(links(input(2)), TLinkList());
    QCOMPARE(links(input(3)), (TLinkList{{1, 2}}));
    // An instrument in front of the deleted one keeps its number.
    QCOMPARE(links(input(1)), (TLinkList{{1, 1}}));
    QCOMPARE(m_project->OutValues[0], key->ValueSlot());
    verifyInvariants();
}

void TestVariables::deletingAControlFreesItsOutputs()
{
    TCRForm *room = addRoom();
    TTestControl *key = placeControl(room);
    TTestControl *other = placeControl(room);
    // The first control now carries Output and Output1, which leaves the other one free.
    m_project->MakeLink(output(1), key);
    m_project->AddOutPut();
    // Gives the other control an output that must survive, so the test can tell freeing the right
    // outputs from freeing them all.
    m_project->MakeLink(output(2), other);

    room->SelectInstrument(0);
    room->Delete1Click();
    for (int i : {0, 1}) {
        QVERIFY(!OutputLink(output(i)));
        QCOMPARE(m_project->OutValues[size_t(i)], nullptr);
        // An output whose control was deleted reads "No Links", whereas a new one reads "No
        // links"; the comparison is case-sensitive.
        QCOMPARE(SubItems(output(i)).value(0), QStringLiteral("No Links"));
    }
    // The surviving control moves from {1, 1} to {1, 0}, and the record of its output has to
    // follow.
    QCOMPARE(OutputLink(output(2)), std::optional<TLinkRecord>(TLinkRecord{1, 0}));
    QCOMPARE(m_project->OutValues[2], other->ValueSlot());
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList{"Output2"});
    verifyInvariants();
}

void TestVariables::statusTexts_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // Variable 2 is in a.dat and b.dat, and the later file is named first. Inputs show the full
    // path and have no space after the colon.
    QTest::newRow("input in two files") << false << 2 << "Файл Входа:/data/b.dat; /data/a.dat; ";
    QTest::newRow("input in one file") << false << 1 << "Файл Входа:/x/c.dat; ";
    QTest::newRow("input in none") << false << 3 << "Файл Входа:";
    // For outputs only the file name is shown, and a space follows the colon, which also remains
    // when no file is listed.
    QTest::newRow("output in two files") << true << 2 << "Файлы Выхода: b.dat; a.dat; ";
    QTest::newRow("output in one file") << true << 0 << "Файлы Выхода: a.dat; ";
    QTest::newRow("output in none") << true << 3 << "Файлы Выхода: ";
}

void TestVariables::statusTexts()
{
    QFETCH(bool, outputs);
    QFETCH(int, number);
    QFETCH(QString, expected);
    // Variable 2 is in two files, 0 and 1 are in one each, and 3 is in none, which covers the
    // three cases of the data rows.
    const QList<TFileDescription> files = {{QStringLiteral("/data/a.dat"), {0, 2}},
                                           {QStringLiteral("/data/b.dat"), {2}},
                                           {QStringLiteral("/x/c.dat"), {1}}};
    outputs ? m_exchange->setOutFiles(files) : m_exchange->setInFiles(files);
    // Four variables give each number used in the rows an entry that the handler can be called
    // with.
    for (int i = 0; i < 4; ++i)
        outputs ? m_project->AddOutPut() : m_project->AddInput();
    QStandardItem *entry = outputs ? output(number) : input(number);
    outputs ? m_main->OutListViewMouseMove(entry) : m_main->InListViewMouseMove(entry);
    QCOMPARE(m_main->StatusText(1), expected);

    // Nothing under the pointer: the text stays.
    outputs ? m_main->OutListViewMouseMove(nullptr) : m_main->InListViewMouseMove(nullptr);
    QCOMPARE(m_main->StatusText(1), expected);
}

void TestVariables::statusFollowsThePointer()
{
    m_exchange->setInFiles({{QStringLiteral("/data/in.dat"), {1}}});
    m_exchange->setOutFiles({{QStringLiteral("/data/out.dat"), {0}}});
    m_project->AddInput();
    m_project->AddInput();
    m_project->AddOutPut();
    QTreeView *inputs = FindControl<QTreeView>(*m_main, "InListView");
    // Qt delivers a move without a pressed button only to widgets that track the mouse, so this
    // also shows that the list's viewport does.
    sendMouse(inputs->viewport(), QEvent::MouseMove, inputs->visualRect(input(1)->index()).center(), Qt::NoButton,
              Qt::NoButton);
    QCOMPARE(m_main->StatusText(1), QStringLiteral("Файл Входа:/data/in.dat; "));
    QTreeView *outputs = FindControl<QTreeView>(*m_main, "OutListView");
    sendMouse(outputs->viewport(), QEvent::MouseMove, outputs->visualRect(output(0)->index()).center(), Qt::NoButton,
              Qt::NoButton);
    // Both lists write to the same status field, so the output's text replaces the input's.
    QCOMPARE(m_main->StatusText(1), QStringLiteral("Файлы Выхода: out.dat; "));
}

void TestVariables::addControl_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<bool>("loading");
    QTest::newRow("display, no files") << false << false << false;
    QTest::newRow("display, files") << false << true << false;
    QTest::newRow("display while loading") << false << true << true;
    QTest::newRow("control, no files") << true << false << false;
    QTest::newRow("control, files") << true << true << false;
    QTest::newRow("control while loading") << true << true << true;
}

void TestVariables::addControl()
{
    QFETCH(bool, control);
    QFETCH(bool, withFiles);
    QFETCH(bool, loading);
    TCRForm *room = addRoom(QStringLiteral("Hall"));
    // One variable of each kind is there already, so the new one is number 1.
    m_project->AddInput();
    m_project->AddOutPut();
    // The files hold 7 and 5, numbers that belong to no variable here, so an added 1 is easy to
    // tell apart.
    if (withFiles) {
        m_exchange->setInFiles({{QStringLiteral("/d/i1.dat"), {7}}, {QStringLiteral("/d/i2.dat"), {5}}});
        m_exchange->setOutFiles({{QStringLiteral("/d/o1.dat"), {7}}, {QStringLiteral("/d/o2.dat"), {5}}});
    }
    // Copies, taken before the instrument is placed, because placing it may extend the files.
    const QList<TFileDescription> inFiles = m_exchange->InFiles();
    const QList<TFileDescription> outFiles = m_exchange->OutFiles();

    TBaseIndicator *instrument = control ? static_cast<TBaseIndicator *>(placeControl(room, loading))
                                         : placeLabel(room, loading);
    QCOMPARE(m_project->RoomNode(1)->rowCount(), 1);
    QCOMPARE(m_project->InstrumentNode(1, 0)->text(), QLatin1String(control ? "TTestControl" : "TIndicatorLabel"));
    verifyInvariants();
    if (loading) {
        QCOMPARE(names(m_project->Inputs()), QStringList{"Input"});
        QCOMPARE(names(m_project->Outputs()), QStringList{"Output"});
        QCOMPARE(m_project->InstrumentNode(1, 0)->rowCount(), 0);
        // While loading, the instrument gets no variable and its hint says so; links are left to
        // whoever reads the project.
        QCOMPARE(instrument->Hint(), QStringLiteral("No links"));
        QCOMPARE(m_exchange->InFiles(), inFiles);
        QCOMPARE(m_exchange->OutFiles(), outFiles);
        return;
    }
    QStandardItemModel *list = control ? m_project->Outputs() : m_project->Inputs();
    const QString name = control ? QStringLiteral("Output1") : QStringLiteral("Input1");
    QCOMPARE(list->rowCount(), 2);
    QCOMPARE(list->item(1)->text(), name);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList{name});
    QCOMPARE(instrument->Hint(), name);
    if (control) {
        QCOMPARE(m_project->OutValues[1], instrument->ValueSlot());
        QCOMPARE(SubItems(output(1)), QStringList{"Hall/TTestControl"});
        QCOMPARE(m_project->Inputs()->rowCount(), 1);
    } else {
        QCOMPARE(instrument->ValueSlot(), inSlot(1));
        QCOMPARE(instrument->Tag(), 1);
        QCOMPARE(SubItems(input(1)), QStringList({"No links", "Hall/TIndicatorLabel"}));
        QCOMPARE(m_project->Outputs()->rowCount(), 1);
    }
    QList<TFileDescription> expectedIn = inFiles;
    QList<TFileDescription> expectedOut = outFiles;
    // A variable made for a placed instrument joins the first file of its own kind: {7} becomes
    // {7, 1}, while the second file keeps {5}. This differs from AddInput() and AddOutPut(), which
    // join no file, and without files nothing is added.
    if (withFiles)
        (control ? expectedOut : expectedIn)[0].Vars.append(1);
    QCOMPARE(m_exchange->InFiles(), expectedIn);
    QCOMPARE(m_exchange->OutFiles(), expectedOut);
}

void TestVariables::popupServesTheListItOpensOver_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<bool>("focusedEntry");
    QTest::newRow("inputs, entry") << false << true;
    QTest::newRow("inputs, no entry") << false << false;
    QTest::newRow("outputs, entry") << true << true;
    QTest::newRow("outputs, no entry") << true << false;
}

void TestVariables::popupServesTheListItOpensOver()
{
    QFETCH(bool, outputs);
    QFETCH(bool, focusedEntry);
    m_project->AddInput();
    m_project->AddOutPut();
    QTreeView *list = FindControl<QTreeView>(*m_main, outputs ? "OutListView" : "InListView");
    QTreeView *otherList = FindControl<QTreeView>(*m_main, outputs ? "InListView" : "OutListView");
    list->setCurrentIndex(focusedEntry ? list->model()->index(0, 0) : QModelIndex());
    // The other list always has a current entry, so an enabled delete action in a row without a
    // focused entry would mean that the wrong list was asked.
    otherList->setCurrentIndex(otherList->model()->index(0, 0));
    m_main->InListPopupMenuPopup(list);
    QCOMPARE(FindControl<QAction>(*m_main, "PopupDelete")->isEnabled(), focusedEntry);

    FindControl<QAction>(*m_main, "PopupAdd")->trigger();
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(otherList->model()->rowCount(), 1);
    // The menu's "add input" goes where the pop-up went last.
    FindControl<QAction>(*m_main, "AddInput1")->trigger();
    // Rows 1, 2, 3: the entry made at the start, the one from the pop-up and the one from the
    // menu.
    QCOMPARE(list->model()->rowCount(), 3);
    FindControl<QAction>(*m_main, "AddOutput1")->trigger();
    // "AddOutput1" always serves the outputs. If the pop-up opened over them they go from 1 to 4
    // in all; otherwise they gain only this one and reach 2.
    QCOMPARE(m_project->Outputs()->rowCount(), outputs ? 4 : 2);
    verifyInvariants();
}

void TestVariables::removingARoomKeepsLinksInStep()
{
    // A guarded pointer, because the room is destroyed during the test and must be checked
    // afterwards without touching released memory.
    const QPointer<TCRForm> first = addRoom(QStringLiteral("A"));
    TCRForm *second = addRoom(QStringLiteral("B"));
    placeLabel(first);                                    // Input on 1/0
    placeControl(first);                                  // Output on 1/1
    TIndicatorLabel *label = placeLabel(second);          // Input1 on 2/0
    TTestControl *key = placeControl(second);             // Output1 on 2/1
    TIndicatorLabel *shared = placeLabel(second, true);   // 2/2 shows Input too
    // Input is now shown in both rooms, at {1, 0} and {2, 2}, so removing the first room must drop
    // one of its links and renumber the other.
    m_project->MakeLink(input(0), shared);
    m_project->AddOutPut();
    m_project->MakeLink(output(2), key);                     // Output2 on 2/1 as well

    // Closing a room asks for confirmation, so the answer has to be waiting before close() is
    // called.
    m_dialogs->ConfirmAnswers = {TModalResult::mrOk};
    QVERIFY(first->close());
    m_main->FormActivate();
    // Deferred deletions normally wait for the event loop. Sending them here destroys the closed
    // room at once, which the check for a null pointer depends on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QCOMPARE(m_project->Rooms.size(), 1);

    // The place in the removed room is gone and {2, 2} has become {1, 2}: the room number drops by
    // one and the instrument number stays.
    QCOMPARE(links(input(0)), (TLinkList{{1, 2}}));
    QCOMPARE(links(input(1)), (TLinkList{{1, 0}}));
    QCOMPARE(m_project->InstrumentAt({1, 2}), shared);
    QCOMPARE(m_project->InstrumentAt({1, 0}), label);
    // There is no second room any more, so its old places must give null instead of an instrument
    // of some other room.
    QCOMPARE(m_project->InstrumentAt({2, 0}), nullptr);
    // Output was tied to the control that went with the room. Its slot has to be null, or it would
    // point into destroyed storage.
    QVERIFY(!OutputLink(output(0)));
    QCOMPARE(m_project->OutValues[0], nullptr);
    QCOMPARE(SubItems(output(0)).value(0), QStringLiteral("No Links"));
    QCOMPARE(OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{1, 1}));
    QCOMPARE(OutputLink(output(2)), std::optional<TLinkRecord>(TLinkRecord{1, 1}));
    QCOMPARE(m_project->InstrumentAt(*OutputLink(output(1))), key);
    QCOMPARE(m_project->OutValues[1], key->ValueSlot());
    QCOMPARE(linkNodes(*m_project), QStringList({"1/0:Input1", "1/1:Output1,Output2", "1/2:Input"}));
    verifyInvariants();

    // The numbers work for whatever comes next: renaming, deleting, linking.
    editEntry(FindControl<QTreeView>(*m_main, "OutListView"), output(1), QStringLiteral("Valve"));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 1)), QStringList({"Valve", "Output2"}));
    // Removes the display of Input1 at {1, 0}. The shared display then moves from {1, 2} to {1, 1}
    // and the control from {1, 1} to {1, 0}, on top of the earlier change of room number.
    second->SelectInstrument(0);
    second->Delete1Click();
    QCOMPARE(links(input(1)), TLinkList());
    QCOMPARE(links(input(0)), (TLinkList{{1, 1}}));
    QCOMPARE(OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{1, 0}));
    // Input1 had lost its only display; linking the shared one takes it away from Input, which
    // ends with an empty record.
    m_project->MakeLink(input(1), shared);
    QCOMPARE(shared->ValueSlot(), inSlot(1));
    QCOMPARE(links(input(0)), TLinkList());
}

void TestVariables::clearVariables()
{
    TCRForm *room = addRoom();
    TIndicatorLabel *label = placeLabel(room);
    placeControl(room);
    m_exchange->setInFiles({{QStringLiteral("/d/i.dat"), {0}}});
    m_exchange->setOutFiles({{QStringLiteral("/d/o.dat"), {0}}});

    m_project->ClearVariables();
    // The values are released while the list rows stay, so the usual rule of one slot for each row
    // does not hold here and verifyInvariants() is not called.
    QVERIFY(m_project->InValues.empty());
    QVERIFY(m_project->OutValues.empty());
    QVERIFY(m_exchange->InFiles().isEmpty());
    QVERIFY(m_exchange->OutFiles().isEmpty());
    // The record itself is removed, not just emptied, although the entry is still in the list.
    QVERIFY(!InputLinks(input(0)));
    QVERIFY(!OutputLink(output(0)));
    // The label would otherwise read a released slot on the next display tick.
    QCOMPARE(label->ValueSlot(), nullptr);
    // The caller clears the lists and the tree.
    QCOMPARE(m_project->Inputs()->rowCount(), 1);
    QCOMPARE(m_project->Outputs()->rowCount(), 1);
}

void TestVariables::recordsNamingNothingAreSkipped()
{
    TCRForm *room = addRoom();
    TIndicatorLabel *label = placeLabel(room);   // Input on 1/0
    TTestControl *key = placeControl(room);      // Output on 1/1
    m_project->AddInput();
    m_project->AddOutPut();
    // Places that must be tolerated: a room and an instrument number past the end, a room below 1,
    // negative numbers, and {1, 1}, which exists but is a control and so cannot show an input.
    const TLinkList bogus{{9, 0}, {1, 99}, {0, 0}, {-1, -5}, {1, 1}};
    setInputLinks(input(1), bogus);
    // The lines are emptied while the record still has five places, so code that walks both
    // together must not assume equal lengths.
    setSubItems(input(1), {});
    setOutputLink(output(1), TLinkRecord{7, 7});
    setSubItems(output(1), {});
    // Never placed in a room, so it has no place to record in a link. The calls with it must
    // neither find it nor link it.
    TIndicatorLabel loose;

    m_project->MakeLink(input(0), &loose);
    m_project->MakeLink(nullptr, label);
    m_project->MakeLink(input(0), nullptr);
    m_project->BreakLink(input(1), label);
    m_project->BreakLink(output(1), key);
    m_project->MakeLink(output(1), key);
    // Linking replaces the meaningless {7, 7} with the control's real place.
    QCOMPARE(OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{1, 1}));
    QString text = QStringLiteral("Renamed");
    m_project->RenameVariable(input(1), text);
    m_project->RenameVariable(nullptr, text);
    m_main->InListViewMouseMove(input(1));
    // Neither room 4 nor room 5 exists; the numbers of real links must not shift because of these
    // calls.
    m_project->UpdateIndicatorIndex(4, 0);
    m_project->RoomRemoved(5);
    m_project->FreeIndicator(input(1), 0);
    m_project->FreeIndicator(nullptr, 0);
    m_project->DeleteVarFromFile(nullptr, 0);
    QVERIFY(!m_main->ProjectTreeViewDragOver(nullptr));
    m_main->ProjectTreeViewDragDrop(nullptr);
    // A drag begun with no entry picked names no variable to drop.
    FindControl<QTreeView>(*m_main, "InListView")->clearSelection();
    m_main->InListViewStartDrag();
    QCOMPARE(m_main->DragIndex(), -1);
    // The target is a real display, so only the missing variable, index -1, keeps the drop from
    // linking.
    m_main->ProjectTreeViewDragDrop(m_project->InstrumentNode(1, 0));
    m_main->InListViewEndDrag();
    QCOMPARE(m_project->InstrumentAt({9, 0}), nullptr);
    QCOMPARE(m_project->InstrumentAt({1, 99}), nullptr);
    QCOMPARE(m_project->InstrumentAt({0, 0}), nullptr);
    QVERIFY(!m_project->PlaceOf(&loose));
    QVERIFY(!m_project->PlaceOf(nullptr));
    m_project->FreeLink(&loose);
    m_project->FreeLink(nullptr);
    // Deleting the display at {1, 0} moves the control to {1, 0}, while Input1 still holds its
    // invented places. Renumbering has to get past them.
    room->SelectInstrument(0);
    room->Delete1Click();
    // The higher row goes first, so the index of the other entry is still right for the next call.
    deleteEntry(FindControl<QTreeView>(*m_main, "InListView"), 1);
    deleteEntry(FindControl<QTreeView>(*m_main, "InListView"), 0);
    deleteEntry(FindControl<QTreeView>(*m_main, "OutListView"), 1);
    verifyInvariants();
    QCOMPARE(names(m_project->Outputs()), QStringList{"Output"});
    // The one genuine link left has followed its control and still points at its storage, so none
    // of the calls above disturbed it.
    QCOMPARE(OutputLink(output(0)), std::optional<TLinkRecord>(TLinkRecord{1, 0}));
    QCOMPARE(m_project->OutValues[0], key->ValueSlot());
}

// Supplies main() with an application object, which the widgets need. The include after it brings
// in the generated code for the Q_OBJECT classes, which are defined in this source and not in a
// header.
QTEST_MAIN(TestVariables)
#include "tst_variables.moc"
