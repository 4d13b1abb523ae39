/*
 * Checks the dialog that links an instrument to the project's variables, first by itself over a
 * bare project, then through TLinkForm::Run() on rooms of a running station. A display instrument
 * is linked to inputs and a control instrument to outputs; a link record names a room, counted
 * from 1, and an instrument in it, counted from 0. Activation copies the variable list into rows
 * and checks the linked ones, the mouse changes the check marks, and OK writes them back to the
 * project while Cancel drops them. In the station tests a script runs in place of the modal loop
 * and has to end by pressing a button, because the button sets the result that Run() receives.
 */
#include "app/LinkForm.h"
#include "app/MainForm.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "toolkit/Dialogs.h"
#include "StationTest.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A control instrument and nothing else: it keeps the value it is given.
class TControlProbe : public TBaseIndicator
{
    Q_OBJECT

public:
    explicit TControlProbe(QWidget *parent = nullptr)
        : TBaseIndicator(parent)
    {
        // The mode decides the direction: Run() is expected to pass it on to the dialog, which
        // then lists outputs instead of inputs.
        setMode(Control);
    }

    void WriteCurrent(double value) override { storeCurrent(value); }
};

// The marks of the dialog's rows: 'x' checked, '.' not.
QString marks(const TLinkForm &dialog)
{
    // Row 0 gives the first character, so three rows with the outer two checked read "x.x". An
    // empty list gives an empty string.
    QString text;
    for (int row = 0; row < dialog.EntryCount(); ++row)
        text += dialog.Checked(row) ? QLatin1Char('x') : QLatin1Char('.');
    return text;
}

// Sets the check states directly, without mouse events, so it can also produce states that clicks
// would not. The pattern may not be longer than the list, because topLevelItem() returns null past
// the last row; rows beyond a shorter pattern keep their state.
void setMarks(TLinkForm &dialog, const QString &pattern)
{
    for (int row = 0; row < pattern.size(); ++row)
        dialog.ExistingLV->topLevelItem(row)->setCheckState(0, pattern[row] == QLatin1Char('x') ? Qt::Checked
                                                                                               : Qt::Unchecked);
}

// Gives -1 when no row is current, which is what the tests expect if nothing is linked.
int currentRow(const TLinkForm &dialog)
{
    return dialog.ExistingLV->indexOfTopLevelItem(dialog.ExistingLV->currentItem());
}

// A null node gives an empty list, so a missing tree node shows up as a failed comparison and not
// as a crash.
QStringList childTexts(const QStandardItem *node)
{
    QStringList texts;
    for (int i = 0; node && i < node->rowCount(); ++i)
        texts << node->child(i)->text();
    return texts;
}

// "-" is no link list, "" an empty one, "1/0,2/3" records (room/instrument).
std::optional<TLinkList> parseLinks(const QString &text)
{
    if (text == QLatin1String("-"))
        return std::nullopt;
    TLinkList links;
    // Skipping empty parts is what makes "" an empty list; otherwise it would yield one record
    // 0/0. "2/0,1/0" gives the records {2, 0} and {1, 0}, in that order.
    for (const QString &record : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(QLatin1Char('/'));
        links.append({parts.value(0).toInt(), parts.value(1).toInt()});
    }
    return links;
}

// Treats an input without a link list like one with an empty list, for tests that ask only which
// instruments are linked.
TLinkList linksOf(const QStandardItem *input)
{
    return Variables::InputLinks(input).value_or(TLinkList());
}

// Where a mouse event goes on the list: the name of a row, its check box, or
// the empty space below the rows.
enum class Spot { Name, CheckBox, Empty };

// Returns a point in viewport coordinates. For Spot::Empty the row is ignored; for the other spots
// it must exist, since its rectangle is read.
QPoint spotPoint(const TLinkForm &dialog, int row, Spot spot)
{
    const TLinkListView *list = dialog.ExistingLV;
    // Three pixels above the lower edge lies below the rows only while the list is short enough
    // not to fill the viewport. The tests here use few rows for that reason as well.
    if (spot == Spot::Empty)
        return {list->columnWidth(0) / 2, list->viewport()->height() - 3};
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    if (spot == Spot::Name)
        return {list->columnWidth(0) / 2, r.center().y()};
    // Where the style draws the check indicator of an item view cell.
    const QStyle *style = list->style();
    // Half the indicator's width past the cell margin hits the middle of the box. With a margin of
    // 2 and an indicator of 13 pixels, x is 2 + 1 + 6 = 9 from the left edge of the row.
    const int x = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1
                  + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) / 2;
    return {r.left() + x, r.center().y()};
}

void click(TLinkForm &dialog, Qt::MouseButton button, int row, Spot spot)
{
    // The viewport, not the tree widget, receives the mouse events of a scroll area, and
    // spotPoint() is measured in it.
    QTest::mouseClick(dialog.ExistingLV->viewport(), button, {}, spotPoint(dialog, row, spot));
}

void doubleClick(TLinkForm &dialog, int row, Spot spot)
{
    QTest::mouseDClick(dialog.ExistingLV->viewport(), Qt::LeftButton, {}, spotPoint(dialog, row, spot));
}

// What a scripted run of the dialog does with it; it ends by pressing a button.
using Script = std::function<void(TLinkForm &)>;

} // namespace

// Holds two groups of tests with different needs. The first builds a dialog with newDialog() and
// looks at its rows; the second places instruments in rooms, opens the dialog through run() and
// looks at what the project holds afterwards. init() picks the start-up for the group by the name
// of the test.
class TestLinkForm : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void toolButtons_data();
    void toolButtons();
    void toolBarHoldsAllFiveButtons();
    void listFillsTheDialogBelowTheToolBar();
    void columnsShareTheListWidth_data();
    void columnsShareTheListWidth();
    void activationMarksTheLinkedEntries_data();
    void activationMarksTheLinkedEntries();
    void activationCopiesTheListOfTheInstrumentsDirection_data();
    void activationCopiesTheListOfTheInstrumentsDirection();
    void activationRunsOncePerShowing();
    void leftClicks_data();
    void leftClicks();
    void rightClicks_data();
    void rightClicks();
    void rightClickLeavesNothingForTheNextClickToMark();
    void addingAVariable_data();
    void addingAVariable();
    void helpOpensTheLinkTopicBesideTheDialog();

    void runHandsTheDialogTheInstrumentsPlace_data();
    void runHandsTheDialogTheInstrumentsPlace();
    void sharedInputSurvivesOkWithoutChanges_data();
    void sharedInputSurvivesOkWithoutChanges();
    void clickingAnotherInputMovesTheDisplay_data();
    void clickingAnotherInputMovesTheDisplay();
    void controlInstrumentCarriesSeveralOutputs();
    void rightClickUnlinksAnOutput();
    void addedVariableStaysUnlinkedAfterCancel_data();
    void addedVariableStaysUnlinkedAfterCancel();
    void addedInputCanBeLinkedAtOnce();
    void roomClosedWhileTheDialogIsOpen();

private:
    TCRForm *newRoom();
    template<typename T>
    T *place(TCRForm *room);
    // A dialog over the project's lists, as a room would set it up.
    std::unique_ptr<TLinkForm> newDialog(TBaseIndicator::TControlMode mode, bool recorder = false);
    // Shows the dialog (which activates it) as the modal run would.
    void showDialog(TLinkForm &dialog);
    // Runs the room's command with `script` as the user.
    void run(TCRForm *room, TBaseIndicator *instrument, const Script &script);
    // Variables are numbered from 0 here; a number past the end gives null.
    QStandardItem *input(int number) const { return m_project->Inputs()->item(number); }
    QStandardItem *output(int number) const { return m_project->Outputs()->item(number); }
    // The address of the number that belongs to this input. Comparing it with an instrument's
    // ValueSlot() proves that the two share storage, which comparing values could not.
    double *inputSlot(int number) const { return m_project->InValues[size_t(number)].get(); }

};

// The dialog by itself needs only the project; the room's command runs in
// the station, on rooms made by its menu command.
void TestLinkForm::init()
{
    // A test that makes rooms or calls run() has to be named in this set. Any other gets only
    // startProject(), without the main window that newRoom() uses. Data rows need no entries of
    // their own, because currentTestFunction() gives the name of the function.
    static const QSet<QByteArray> stationTests{
        "runHandsTheDialogTheInstrumentsPlace", "sharedInputSurvivesOkWithoutChanges",
        "clickingAnotherInputMovesTheDisplay", "controlInstrumentCarriesSeveralOutputs", "rightClickUnlinksAnOutput",
        "addedVariableStaysUnlinkedAfterCancel", "addedInputCanBeLinkedAtOnce", "roomClosedWhileTheDialogIsOpen"};
    if (!stationTests.contains(QTest::currentTestFunction())) {
        startProject();
        return;
    }
    startStation();
    m_main->show();
}

void TestLinkForm::cleanup()
{
    // Called after either kind of start-up.
    stopStation();
}

// Goes through the main window's command and accepts the dialog it opens. The handler is cleared
// afterwards so that it cannot accept a later dialog unnoticed. The new room is taken from the end
// of the list; null means that no room exists.
TCRForm *TestLinkForm::newRoom()
{
    m_dialogs->ExecHandler = [](QDialog &) { return int(QDialog::Accepted); };
    m_main->NewControlRoom1Click();
    m_dialogs->ExecHandler = nullptr;
    return m_project->Rooms.isEmpty() ? nullptr : m_project->Rooms.last().data();
}

// Placed as if read from a file: no variable of its own, each test links what it needs.
template<typename T>
T *TestLinkForm::place(TCRForm *room)
{
    auto owned = std::make_unique<T>();
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty. The
    // project owns the instrument from then on, and the caller only borrows it.
    T *instrument = owned.get();
    m_project->InsertReadInstrument(room, std::move(owned));
    return instrument;
}

// Sets the fields that Run() would set. The dialog stands for instrument 0 of room 1, so the
// record {1, 0} is the one that gets a mark; neither the room nor the instrument has to exist. The
// rows stay empty until the dialog is activated.
std::unique_ptr<TLinkForm> TestLinkForm::newDialog(TBaseIndicator::TControlMode mode, bool recorder)
{
    auto dialog = std::make_unique<TLinkForm>(*m_project);
    dialog->Mode = mode;
    dialog->Recorder = recorder;
    dialog->Room = 1;
    dialog->Instrument = 0;
    return dialog;
}

void TestLinkForm::showDialog(TLinkForm &dialog)
{
    dialog.show();
    // A failed QVERIFY returns only from this helper; the calling test goes on.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// Replaces the modal loop by a handler that shows the dialog, lets the script act on it and
// returns the result left by the pressed button. When Run() returns, its work on the project is
// finished, so the caller can compare at once. The dialog may be gone by then, so a script has to
// copy out what the test wants to see.
void TestLinkForm::run(TCRForm *room, TBaseIndicator *instrument, const Script &script)
{
    m_dialogs->ExecHandler = [script](QDialog &shown) {
        // The cast is valid only as long as the link dialog is the one dialog opened during the
        // run.
        auto &dialog = static_cast<TLinkForm &>(shown);
        dialog.show();
        script(dialog);
        return dialog.result();
    };
    TLinkForm::Run(*m_project, *room, instrument);
    m_dialogs->ExecHandler = nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void TestLinkForm::toolButtons_data()
{
    // The position is an index into the array in toolButtons(), which lists the buttons from left
    // to right. Their names do not follow that order: ToolButton3 comes last.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("image");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("AddToolButton") << 0 << "&Добавить" << 1 << true;
    QTest::newRow("ToolButton1") << 1 << "&Удалить" << 0 << false;
    QTest::newRow("ToolButton4") << 2 << "&OK" << 3 << true;
    QTest::newRow("ToolButton5") << 3 << "&Помощь" << 4 << true;
    QTest::newRow("ToolButton3") << 4 << "О&тмена" << 2 << true;
}

void TestLinkForm::toolButtons()
{
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(int, image);
    QFETCH(bool, enabled);

    const auto dialog = newDialog(TBaseIndicator::Indicator);
    QToolButton *const buttons[] = {dialog->AddToolButton, dialog->ToolButton1, dialog->ToolButton4,
                                    dialog->ToolButton5, dialog->ToolButton3};
    const QToolButton *button = buttons[position];
    QCOMPARE(button->text(), caption);
    // Copies of an icon share one cache key, so equal keys mean the same picture. Two missing
    // icons would also have equal keys, which is why the next check rules out a null icon.
    QCOMPARE(button->icon().cacheKey(), dialog->ImageList1.value(image).cacheKey());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->size(), QSize(63, 36));
    QVERIFY(button->autoRaise());
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

void TestLinkForm::toolBarHoldsAllFiveButtons()
{
    const auto dialog = newDialog(TBaseIndicator::Indicator);
    showDialog(*dialog);
    QCOMPARE(dialog->ToolBar1->geometry(), QRect(0, 0, dialog->width(), 37));
    // At the activated width nothing may go into the tool bar's overflow menu.
    const QToolButton *const order[] = {dialog->AddToolButton, dialog->ToolButton1, dialog->ToolButton4,
                                        dialog->ToolButton5, dialog->ToolButton3};
    // Starts at -1 so that a first button at x = 0 passes the strict comparison below.
    int left = -1;
    for (const QToolButton *button : order) {
        QVERIFY2(button->isVisible(), qPrintable(button->text()));
        QVERIFY(button->x() > left);
        // right() is the last pixel inside the button, so being less than the width means that the
        // button fits entirely.
        QVERIFY(button->geometry().right() < dialog->ToolBar1->width());
        left = button->x();
    }
}

void TestLinkForm::listFillsTheDialogBelowTheToolBar()
{
    const auto dialog = newDialog(TBaseIndicator::Indicator);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Определение связи для элемента"));
    // The size before activation. Showing the dialog changes the width to 5 * 63 + 10 = 325, the
    // five buttons and ten pixels more, and the list has to follow.
    QCOMPARE(dialog->size(), QSize(329, 312));
    QCOMPARE(dialog->ExistingLV->geometry(), QRect(0, 37, 329, 312 - 37));
    QCOMPARE(dialog->ExistingLV->headerItem()->text(0), QStringLiteral("Порты"));
    QCOMPARE(dialog->ExistingLV->headerItem()->text(1), QStringLiteral("Элементы"));

    showDialog(*dialog);
    QCOMPARE(dialog->width(), 5 * 63 + 10);
    QCOMPARE(dialog->ExistingLV->geometry(), QRect(0, 37, 5 * 63 + 10, dialog->height() - 37));
    QCOMPARE(dialog->focusWidget(), dialog->ExistingLV);
}

void TestLinkForm::columnsShareTheListWidth_data()
{
    // The second column gets what the first leaves, less 4 pixels: 325 - 162 - 4 = 159 and 400 -
    // 200 - 4 = 196. Both 162.5 and 163.5 are needed, since one is rounded down and the other up.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // Halves go to the even neighbour.
    QTest::newRow("325, half 162.5") << 325 << 162 << 159;
    QTest::newRow("327, half 163.5") << 327 << 164 << 159;
    QTest::newRow("201, half 100.5") << 201 << 100 << 97;
    QTest::newRow("400, even") << 400 << 200 << 196;
}

void TestLinkForm::columnsShareTheListWidth()
{
    QFETCH(int, width);
    QFETCH(int, first);
    QFETCH(int, second);

    const auto dialog = newDialog(TBaseIndicator::Indicator);
    showDialog(*dialog);
    // Has to come after showing, because activation sets a width of its own.
    dialog->resize(width, dialog->height());
    QCOMPARE(dialog->ExistingLV->width(), width);
    QCOMPARE(dialog->ExistingLV->columnWidth(0), first);
    QCOMPARE(dialog->ExistingLV->columnWidth(1), second);
}

// ---------------------------------------------------------------------------
// Activation

void TestLinkForm::activationMarksTheLinkedEntries_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QStringList>("links");  // one per variable, see parseLinks
    QTest::addColumn<QString>("expected");
    // The row that becomes current, or -1 for none. If several rows are marked, it is the last of
    // them.
    QTest::addColumn<int>("focused");

    // The dialog is for instrument 0 of room 1.
    QTest::newRow("display: no list, empty list, other instrument, other room, among others")
        << false << QStringList{"-", "", "1/1", "2/0", "2/0,1/0"} << "....x" << 4;
    QTest::newRow("display: nothing names it") << false << QStringList{"-", "1/1"} << ".." << -1;
    QTest::newRow("display: the last of two takes the focus") << false << QStringList{"1/0", "-", "1/0"} << "x.x" << 2;
    QTest::newRow("control: its record") << true << QStringList{"-", "1/0", "1/1", "2/0"} << ".x.." << 1;
    QTest::newRow("control: several outputs") << true << QStringList{"1/0", "0/1", "1/0"} << "x.x" << 2;
    QTest::newRow("control: nothing names it") << true << QStringList{"-", "-"} << ".." << -1;
}

void TestLinkForm::activationMarksTheLinkedEntries()
{
    QFETCH(bool, control);
    QFETCH(QStringList, links);
    QFETCH(QString, expected);
    QFETCH(int, focused);

    for (const QString &text : links) {
        const std::optional<TLinkList> records = parseLinks(text);
        if (control) {
            m_project->AddOutPut();
            // A new variable is appended, so the last row is the one just added.
            QStandardItem *entry = m_project->Outputs()->item(m_project->Outputs()->rowCount() - 1);
            // An output holds at most one record, so only the first of the parsed list is used.
            // With "-" the output stays as AddOutPut() made it.
            if (records)
                Variables::setOutputLink(entry, records->value(0));
        } else {
            m_project->AddInput();
            Variables::setInputLinks(m_project->Inputs()->item(m_project->Inputs()->rowCount() - 1), records);
        }
    }

    const auto dialog = newDialog(control ? TBaseIndicator::Control : TBaseIndicator::Indicator);
    // Called directly, since filling the rows does not need a visible window.
    dialog->FormActivate();
    QCOMPARE(marks(*dialog), expected);
    QCOMPARE(currentRow(*dialog), focused);
    // Focused, not selected: a click on empty space must not mark it again.
    QVERIFY(dialog->ExistingLV->selectedItems().isEmpty());
}

void TestLinkForm::activationCopiesTheListOfTheInstrumentsDirection_data()
{
    QTest::addColumn<bool>("control");
    QTest::newRow("display shows the inputs") << false;
    QTest::newRow("control shows the outputs") << true;
}

void TestLinkForm::activationCopiesTheListOfTheInstrumentsDirection()
{
    QFETCH(bool, control);

    m_project->AddInput();
    m_project->AddInput();
    // Two sub-items, so that the comparison of the second column can tell the first from the last.
    Variables::setSubItems(input(1), {QStringLiteral("No links"), QStringLiteral("Панель 1/TIndicatorLabel")});
    m_project->AddOutPut();
    Variables::setSubItems(output(0), {QStringLiteral("Котельная/TControlKey")});

    const auto dialog = newDialog(control ? TBaseIndicator::Control : TBaseIndicator::Indicator);
    // Whatever the dialog held before, activation starts from the main window's list.
    dialog->AddToolButtonClick();
    // The dialog already has a row from the button, and activation must replace it. The inputs
    // then number 2 + 1 = 3, and so must the rows; appending to the old row would give 4.
    dialog->FormActivate();

    const QStandardItemModel *source = control ? m_project->Outputs() : m_project->Inputs();
    QCOMPARE(dialog->EntryCount(), source->rowCount());
    for (int row = 0; row < dialog->EntryCount(); ++row) {
        const QTreeWidgetItem *entry = dialog->ExistingLV->topLevelItem(row);
        QCOMPARE(dialog->EntryName(row), Variables::Name(source->item(row)));
        QCOMPARE(entry->text(0), Variables::Name(source->item(row)));
        // The second column shows the first sub-item only.
        QCOMPARE(entry->text(1), Variables::SubItems(source->item(row)).value(0));
    }
}

void TestLinkForm::activationRunsOncePerShowing()
{
    m_project->AddInput();
    m_project->AddInput();
    Variables::setInputLinks(input(0), TLinkList{{1, 0}});

    const auto dialog = newDialog(TBaseIndicator::Indicator);
    showDialog(*dialog);
    QCOMPARE(marks(*dialog), QStringLiteral("x."));
    // Moves the mark away from what the project holds, so that a repeated activation would show
    // itself by bringing "x." back.
    click(*dialog, Qt::LeftButton, 1, Spot::Name);
    QCOMPARE(marks(*dialog), QStringLiteral(".x"));

    // Going to the help window and back activates the dialog again; the marks stay.
    dialog->ToolButton5Click();
    auto *help = dialog->findChild<QTextBrowser *>();
    QVERIFY(help);
    // Switches the active window by force, so the test does not depend on a window manager to do
    // it.
    QApplication::setActiveWindow(help);
    QApplication::setActiveWindow(dialog.get());
    QCOMPARE(marks(*dialog), QStringLiteral(".x"));
    QCOMPARE(dialog->EntryCount(), 2);

    // A new showing is a new copy.
    dialog->hide();
    // The click never reached the project, where input 0 still holds the link, so the fresh copy
    // shows the first row marked again.
    showDialog(*dialog);
    QCOMPARE(marks(*dialog), QStringLiteral("x."));
}

// ---------------------------------------------------------------------------
// Marking by mouse

void TestLinkForm::leftClicks_data()
{
    // The three modes differ in what a click does to the other marks. A plain display keeps only
    // the row that was clicked, while a control and a recorder add it to those already there.
    QTest::addColumn<int>("mode");  // 0 display, 1 control, 2 recorder
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("spot");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("focused");

    const int name = int(Spot::Name);
    const int box = int(Spot::CheckBox);
    const int empty = int(Spot::Empty);
    // Before every click the focus is on row 0 and nothing is selected.
    QTest::newRow("display: another input takes the only mark") << 0 << "x.." << false << 2 << name << "..x" << 2;
    QTest::newRow("display: double click") << 0 << "x.." << true << 1 << name << ".x." << 1;
    QTest::newRow("display: the marked input stays") << 0 << ".x." << false << 1 << name << ".x." << 1;
    QTest::newRow("display: the check box of another input") << 0 << "x.." << false << 2 << box << "..x" << 2;
    // The focus moves from row 0 to the marked row 1, but the marks stay. In the control case with
    // empty space below, the focus remains on row 0.
    QTest::newRow("display: empty space focuses the mark") << 0 << ".x." << false << 0 << empty << ".x." << 1;
    QTest::newRow("display: empty space, no mark") << 0 << "..." << false << 0 << empty << "..." << 0;
    QTest::newRow("control: marks add up") << 1 << "x.." << false << 2 << name << "x.x" << 2;
    QTest::newRow("control: double click") << 1 << "x.." << true << 1 << name << "xx." << 1;
    // The tree would clear a checked box by itself when it is clicked, so the expected "x.x" shows
    // that the dialog sets it again.
    QTest::newRow("control: a check box never unmarks") << 1 << "x.x" << false << 0 << box << "x.x" << 0;
    QTest::newRow("control: a check box marks") << 1 << "x.." << false << 1 << box << "xx." << 1;
    QTest::newRow("control: empty space changes nothing") << 1 << ".x." << false << 0 << empty << ".x." << 0;
    QTest::newRow("recorder: marks add up") << 2 << ".x." << false << 0 << name << "xx." << 0;
    QTest::newRow("recorder: a check box never unmarks") << 2 << ".x." << true << 1 << box << ".x." << 1;
}

void TestLinkForm::leftClicks()
{
    QFETCH(int, mode);
    QFETCH(QString, before);
    QFETCH(bool, twice);
    QFETCH(int, row);
    QFETCH(int, spot);
    QFETCH(QString, after);
    QFETCH(int, focused);

    const bool control = mode == 1;
    // One variable for each character of the pattern, so that setMarks() finds a row for each.
    for (int i = 0; i < before.size(); ++i)
        control ? m_project->AddOutPut() : m_project->AddInput();
    // Mode 2 is a display with the recorder flag set, and so it lists inputs too.
    const auto dialog = newDialog(control ? TBaseIndicator::Control : TBaseIndicator::Indicator, mode == 2);
    showDialog(*dialog);
    // Marks have to be set after showing, because activation overwrites them with the links of the
    // project.
    setMarks(*dialog, before);
    // The Clear flag makes row 0 current without selecting it; a plain setCurrentItem() would
    // select it as well.
    dialog->ExistingLV->setCurrentItem(dialog->ExistingLV->topLevelItem(0), 0, QItemSelectionModel::Clear);

    if (twice)
        doubleClick(*dialog, row, Spot(spot));
    else
        click(*dialog, Qt::LeftButton, row, Spot(spot));
    QCOMPARE(marks(*dialog), after);
    QCOMPARE(currentRow(*dialog), focused);
}

void TestLinkForm::rightClicks_data()
{
    // Only the clicked row may lose its mark. The display rows begin with two marks, which left
    // clicks would not leave there, so that a handler clearing the whole list is noticed.
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("spot");
    QTest::addColumn<QString>("after");

    // The rows start marked "x.x".
    QTest::newRow("display: a marked entry loses its mark") << false << 0 << int(Spot::Name) << "..x";
    QTest::newRow("display: an unmarked entry stays so") << false << 1 << int(Spot::Name) << "x.x";
    QTest::newRow("display: empty space") << false << 0 << int(Spot::Empty) << "x.x";
    QTest::newRow("control: on the check box") << true << 2 << int(Spot::CheckBox) << "x..";
    QTest::newRow("control: an unmarked entry stays so") << true << 1 << int(Spot::Name) << "x.x";
}

void TestLinkForm::rightClicks()
{
    QFETCH(bool, control);
    QFETCH(int, row);
    QFETCH(int, spot);
    QFETCH(QString, after);

    // Three variables to match the three marks of the pattern.
    for (int i = 0; i < 3; ++i)
        control ? m_project->AddOutPut() : m_project->AddInput();
    const auto dialog = newDialog(control ? TBaseIndicator::Control : TBaseIndicator::Indicator);
    showDialog(*dialog);
    setMarks(*dialog, QStringLiteral("x.x"));
    click(*dialog, Qt::RightButton, row, Spot(spot));
    QCOMPARE(marks(*dialog), after);
}

void TestLinkForm::rightClickLeavesNothingForTheNextClickToMark()
{
    for (int i = 0; i < 2; ++i)
        m_project->AddOutPut();
    const auto dialog = newDialog(TBaseIndicator::Control);
    showDialog(*dialog);
    setMarks(*dialog, QStringLiteral("x."));
    click(*dialog, Qt::RightButton, 0, Spot::Name);
    QCOMPARE(marks(*dialog), QStringLiteral(".."));
    // A row still selected from the right click could be marked again by this click on empty
    // space, and the link just removed would be back.
    click(*dialog, Qt::LeftButton, 0, Spot::Empty);
    QCOMPARE(marks(*dialog), QStringLiteral(".."));
}

// ---------------------------------------------------------------------------
// Adding, help

void TestLinkForm::addingAVariable_data()
{
    QTest::addColumn<bool>("control");
    QTest::addColumn<QString>("expected");
    QTest::newRow("control adds an output") << true << "Output1";
    QTest::newRow("display adds an input") << false << "Input1";
}

void TestLinkForm::addingAVariable()
{
    QFETCH(bool, control);
    QFETCH(QString, expected);

    // The names "X" and "X2" leave "X1" free: the first free name, not a count.
    QStandardItemModel *list = control ? m_project->Outputs() : m_project->Inputs();
    for (int i = 0; i < 2; ++i)
        control ? m_project->AddOutPut() : m_project->AddInput();
    // Renaming the second variable leaves a gap: with "Input" and "Input2" taken, the next name
    // has to be "Input1", whereas counting the rows would not lead there.
    Variables::setName(list->item(1), (control ? QStringLiteral("Output") : QStringLiteral("Input")) + "2");

    const auto dialog = newDialog(control ? TBaseIndicator::Control : TBaseIndicator::Indicator);
    showDialog(*dialog);
    QTest::mouseClick(dialog->AddToolButton, Qt::LeftButton);

    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(Variables::Name(list->item(2)), expected);
    // The values have to grow together with the list, since both are addressed by the same number.
    QCOMPARE(control ? m_project->OutValues.size() : m_project->InValues.size(), size_t(3));
    QCOMPARE(dialog->EntryCount(), 3);
    QCOMPARE(dialog->EntryName(2), expected);
    QCOMPARE(dialog->ExistingLV->topLevelItem(2)->text(1), QStringLiteral("No links"));
    // Adding a variable does not link it; the user still has to mark the new row.
    QCOMPARE(marks(*dialog), QStringLiteral("..."));
}

void TestLinkForm::helpOpensTheLinkTopicBesideTheDialog()
{
    const auto dialog = newDialog(TBaseIndicator::Indicator);
    showDialog(*dialog);
    QTest::mouseClick(dialog->ToolButton5, Qt::LeftButton);
    auto *help = dialog->findChild<QTextBrowser *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    // The help is a window of its own although it is a child of the dialog. That is why
    // findChild() can reach it, and why it is destroyed with the dialog.
    QVERIFY(help->isWindow());
    QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/help/portlink.html")));
    QVERIFY(!help->toPlainText().isEmpty());
    // Asking again reuses the window.
    QTest::mouseClick(dialog->ToolButton5, Qt::LeftButton);
    QCOMPARE(dialog->findChildren<QTextBrowser *>().size(), 1);
    QVERIFY(dialog->isVisible());
}

// ---------------------------------------------------------------------------
// The room's command

void TestLinkForm::runHandsTheDialogTheInstrumentsPlace_data()
{
    // The recorder row has the same mode as the label and differs only in the flag, so both fields
    // have to be handed over.
    QTest::addColumn<int>("kind");  // 0 label, 1 control, 2 recorder
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("recorder");
    QTest::newRow("label") << 0 << int(TBaseIndicator::Indicator) << false;
    QTest::newRow("control") << 1 << int(TBaseIndicator::Control) << false;
    QTest::newRow("recorder") << 2 << int(TBaseIndicator::Indicator) << true;
}

void TestLinkForm::runHandsTheDialogTheInstrumentsPlace()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(bool, recorder);

    // An extra room and an extra label come first, so the instrument under test is number 1 in
    // room 2. With a single room and instrument a dialog left at 1 and 0 would pass unnoticed.
    newRoom();
    TCRForm *room = newRoom();
    place<TIndicatorLabel>(room);
    TBaseIndicator *instrument = kind == 0   ? static_cast<TBaseIndicator *>(place<TIndicatorLabel>(room))
                                 : kind == 1 ? static_cast<TBaseIndicator *>(place<TControlProbe>(room))
                                             : place<TIndicatorGraph>(room);

    // Starts with values that no row expects, so a script that never ran fails the comparisons.
    struct Seen
    {
        int Mode = -1;
        bool Recorder = false;
        int Room = 0;
        int Instrument = -1;
        QWidget *Parent = nullptr;
    } seen;
    // Turns null when the dialog is destroyed, which is how the last check sees that Run() does
    // not keep it.
    QPointer<TLinkForm> shown;
    run(room, instrument, [&](TLinkForm &dialog) {
        seen = {int(dialog.Mode), dialog.Recorder, dialog.Room, dialog.Instrument, dialog.parentWidget()};
        shown = &dialog;
        // Cancel ends the run without touching the links.
        QTest::mouseClick(dialog.ToolButton3, Qt::LeftButton);
    });
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("Определение связи для элемента"));
    QCOMPARE(seen.Mode, mode);
    QCOMPARE(seen.Recorder, recorder);
    QCOMPARE(seen.Room, 2);
    QCOMPARE(seen.Instrument, 1);
    QCOMPARE(seen.Parent, room);
    QVERIFY2(!shown, "the dialog outlives its use");
}

void TestLinkForm::sharedInputSurvivesOkWithoutChanges_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("first label") << 0;
    QTest::newRow("second label") << 1;
}

// Links two labels to one input, opens the dialog for either of them and presses OK at once.
// Writing the marks back must not drop the record of the other label or detach its value.
void TestLinkForm::sharedInputSurvivesOkWithoutChanges()
{
    QFETCH(int, which);

    TCRForm *room = newRoom();
    TIndicatorLabel *labels[] = {place<TIndicatorLabel>(room), place<TIndicatorLabel>(room)};
    m_project->AddInput();
    m_project->AddInput();
    for (TIndicatorLabel *label : labels)
        m_project->MakeLink(input(0), label);

    QString shownMarks;
    run(room, labels[which], [&](TLinkForm &dialog) {
        shownMarks = marks(dialog);
        QTest::mouseClick(dialog.ToolButton4, Qt::LeftButton);
    });
    QCOMPARE(shownMarks, QStringLiteral("x."));
    const TLinkList links = linksOf(input(0));
    QCOMPARE(links.size(), 2);
    // The order of the two records is left open, since relinking one label may move its record to
    // the end.
    QVERIFY(links.contains(TLinkRecord{1, 0}));
    QVERIFY(links.contains(TLinkRecord{1, 1}));
    QVERIFY(linksOf(input(1)).isEmpty());
    for (int i = 0; i < 2; ++i) {
        // Both labels have to read the same number, the one that belongs to input 0.
        QCOMPARE(labels[i]->ValueSlot(), inputSlot(0));
        QCOMPARE(childTexts(m_project->InstrumentNode(1, i)), QStringList(QStringLiteral("Input")));
    }
}

void TestLinkForm::clickingAnotherInputMovesTheDisplay_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestLinkForm::clickingAnotherInputMovesTheDisplay()
{
    QFETCH(bool, accept);

    TCRForm *room = newRoom();
    TIndicatorLabel *label = place<TIndicatorLabel>(room);
    m_project->AddInput();
    m_project->AddInput();
    m_project->MakeLink(input(0), label);

    QString clickedMarks;
    run(room, label, [&](TLinkForm &dialog) {
        // In a display this one click marks input 1 and unmarks input 0.
        click(dialog, Qt::LeftButton, 1, Spot::Name);
        clickedMarks = marks(dialog);
        QTest::mouseClick(accept ? dialog.ToolButton4 : dialog.ToolButton3, Qt::LeftButton);
    });
    QCOMPARE(clickedMarks, QStringLiteral(".x"));
    // The input that has to hold the link afterwards: 1 after OK, 0 after Cancel. The other one is
    // 1 - now and has to be free.
    const int now = accept ? 1 : 0;
    QCOMPARE(linksOf(input(now)), TLinkList({{1, 0}}));
    QVERIFY(linksOf(input(1 - now)).isEmpty());
    QCOMPARE(label->ValueSlot(), inputSlot(now));
    // The tree node of the instrument lists the names of its variables, so it has to follow the
    // link too.
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList(Variables::Name(input(now))));
}

void TestLinkForm::controlInstrumentCarriesSeveralOutputs()
{
    TCRForm *room = newRoom();
    // Comes first so that the control is instrument 1; its links then have to read {1, 1}.
    place<TIndicatorLabel>(room);
    TControlProbe *key = place<TControlProbe>(room);
    for (int i = 0; i < 3; ++i)
        m_project->AddOutPut();
    m_project->MakeLink(output(0), key);

    QString shownMarks;
    run(room, key, [&](TLinkForm &dialog) {
        shownMarks = marks(dialog);
        // Only the two new marks are clicked. The mark on output 0 comes from activation and has
        // to survive both clicks.
        click(dialog, Qt::LeftButton, 1, Spot::Name);
        click(dialog, Qt::LeftButton, 2, Spot::Name);
        QTest::mouseClick(dialog.ToolButton4, Qt::LeftButton);
    });
    QCOMPARE(shownMarks, QStringLiteral("x.."));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(Variables::OutputLink(output(i)), std::optional<TLinkRecord>(TLinkRecord{1, 1}));
        // The outputs point at the one value of the instrument, so whatever it stores reaches all
        // three. Inputs work the other way round: they own the number and the display points at
        // it.
        QCOMPARE(m_project->OutValues[size_t(i)], key->ValueSlot());
    }
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 1)),
             QStringList({QStringLiteral("Output"), QStringLiteral("Output1"), QStringLiteral("Output2")}));
    // The hint joins the names of the linked variables with slashes, in list order.
    QCOMPARE(key->Hint(), QStringLiteral("Output/Output1/Output2"));
}

void TestLinkForm::rightClickUnlinksAnOutput()
{
    TCRForm *room = newRoom();
    TControlProbe *key = place<TControlProbe>(room);
    for (int i = 0; i < 2; ++i) {
        m_project->AddOutPut();
        m_project->MakeLink(output(i), key);
    }

    run(room, key, [&](TLinkForm &dialog) {
        // The right click clears the mark of output 0 alone; OK then has to remove that link and
        // leave output 1 as it was.
        click(dialog, Qt::RightButton, 0, Spot::Name);
        QTest::mouseClick(dialog.ToolButton4, Qt::LeftButton);
    });
    QCOMPARE(Variables::OutputLink(output(0)), std::nullopt);
    // An output without an instrument holds a null pointer, not the address of the value it had
    // before.
    QCOMPARE(m_project->OutValues[0], nullptr);
    QCOMPARE(Variables::OutputLink(output(1)), std::optional<TLinkRecord>(TLinkRecord{1, 0}));
    QCOMPARE(m_project->OutValues[1], key->ValueSlot());
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList(QStringLiteral("Output1")));
}

void TestLinkForm::addedVariableStaysUnlinkedAfterCancel_data()
{
    QTest::addColumn<bool>("control");
    QTest::newRow("output") << true;
    QTest::newRow("input") << false;
}

void TestLinkForm::addedVariableStaysUnlinkedAfterCancel()
{
    QFETCH(bool, control);

    TCRForm *room = newRoom();
    TBaseIndicator *instrument = control ? static_cast<TBaseIndicator *>(place<TControlProbe>(room))
                                         : place<TIndicatorLabel>(room);
    QStandardItemModel *list = control ? m_project->Outputs() : m_project->Inputs();
    control ? m_project->AddOutPut() : m_project->AddInput();
    m_project->MakeLink(list->item(0), instrument);
    // Kept from before the run, to show that Cancel leaves the instrument on the same storage.
    double *const slot = instrument->ValueSlot();

    run(room, instrument, [&](TLinkForm &dialog) {
        QTest::mouseClick(dialog.AddToolButton, Qt::LeftButton);
        // Marks the new row before Cancel, so there is a change to be dropped. The variable itself
        // stays, because the button adds it to the project at once.
        click(dialog, Qt::LeftButton, 1, Spot::Name);
        QTest::mouseClick(dialog.ToolButton3, Qt::LeftButton);
    });
    QCOMPARE(list->rowCount(), 2);
    QStandardItem *added = list->item(1);
    QCOMPARE(Variables::Name(added), control ? QStringLiteral("Output1") : QStringLiteral("Input1"));
    QCOMPARE(Variables::SubItems(added), QStringList(QStringLiteral("No links")));
    if (control) {
        // Nothing may be left of the cancelled mark: the new output has no record and its pointer
        // is null.
        QCOMPARE(Variables::OutputLink(added), std::nullopt);
        QCOMPARE(m_project->OutValues.size(), size_t(2));
        QCOMPARE(m_project->OutValues[1], nullptr);
    } else {
        QVERIFY(linksOf(added).isEmpty());
        QCOMPARE(m_project->InValues.size(), size_t(2));
    }
    QCOMPARE(instrument->ValueSlot(), slot);
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList(Variables::Name(list->item(0))));
}

void TestLinkForm::addedInputCanBeLinkedAtOnce()
{
    TCRForm *room = newRoom();
    TIndicatorLabel *label = place<TIndicatorLabel>(room);
    m_project->AddInput();
    m_project->MakeLink(input(0), label);

    run(room, label, [&](TLinkForm &dialog) {
        QTest::mouseClick(dialog.AddToolButton, Qt::LeftButton);
        // The new row is appended after input 0, so it is row 1 and can be clicked without opening
        // the dialog again.
        click(dialog, Qt::LeftButton, 1, Spot::Name);
        QTest::mouseClick(dialog.ToolButton4, Qt::LeftButton);
    });
    // A display reads one input, so linking the new one has to release the old.
    QVERIFY(linksOf(input(0)).isEmpty());
    QCOMPARE(linksOf(input(1)), TLinkList({{1, 0}}));
    QCOMPARE(label->ValueSlot(), inputSlot(1));
    QCOMPARE(childTexts(m_project->InstrumentNode(1, 0)), QStringList(QStringLiteral("Input1")));
}

void TestLinkForm::roomClosedWhileTheDialogIsOpen()
{
    // Turns null when the handler deletes the room, which lets the test confirm the deletion.
    QPointer<TCRForm> room = newRoom();
    TIndicatorLabel *label = place<TIndicatorLabel>(room);
    m_project->AddInput();
    m_project->AddInput();
    m_project->MakeLink(input(0), label);

    // The modal loop runs events; the room (and with it the dialog and the
    // instrument) may be gone when it returns.
    m_dialogs->ExecHandler = [&room](QDialog &shown) {
        auto &dialog = static_cast<TLinkForm &>(shown);
        // This handler never shows the dialog, so the rows have to be filled by hand before row 1
        // can be checked.
        dialog.FormActivate();
        dialog.ExistingLV->topLevelItem(1)->setCheckState(0, Qt::Checked);
        // The dialog is a child of the room and dies with it, so the reference must not be used
        // after this. That is why a constant is returned here and not dialog.result().
        delete room.data();
        return int(QDialog::Accepted);
    };
    TLinkForm::Run(*m_project, *room, label);
    QVERIFY(!room);
    // Although the run reports Accepted and row 1 was checked, no link may be written for an
    // instrument that is gone.
    QVERIFY(linksOf(input(1)).isEmpty());
}

QTEST_MAIN(TestLinkForm)
#include "tst_linkform.moc"
