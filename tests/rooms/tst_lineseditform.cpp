/*
 * Drives the recorder's line dialog through real mouse clicks and key presses, then checks both
 * its public fields and the pixels it paints. The helpers work in the coordinates of the list's
 * viewport, so a rectangle from rowRect serves equally for clicking a row and for reading it out
 * of a listPicture image. The fixture builds a new set of scripted dialogs and a new form for each
 * test row, and showWithLines gives many tests the same three lines. The last tests go a step
 * further: editLines carries a graph's settings into a form and back, with ExecHandler playing the
 * user.
 */
#include "TestSupport.h"

#include "instruments/IndicatorGraph.h"
#include "rooms/LinesEditForm.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Numbers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Brings a dialog colour into the form QImage::pixel returns for an RGB32 picture, with full
// alpha, so that the two can be compared with a plain ==.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// Sets the three fields the tests vary. PenStyle and LastPixel keep what TLineRecord's own
// initialisation gives them, so a test that needs them sets them afterwards.
TLineRecord line(TColor color, int width, double value = 0.0)
{
    TLineRecord record;
    record.Color = quint32(color);
    record.Width = width;
    record.Value = value;
    return record;
}

// Comparing raw bytes covers the whole record at once, including fields the calling test doesn't
// name. It works as long as the record holds plain values and no pointers to data elsewhere.
QByteArray bytesOf(const TLineRecord &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof record);
}

// What the list shows: its viewport as the screen would get it.
QImage listPicture(TLinesEditForm &form)
{
    // The conversion to RGB32 fixes the pixel format whatever the platform grabs, so pixel() gives
    // opaque values that match rgb().
    return form.LinesListView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rectangle is in viewport coordinates. Ask for it after the form is shown and the rows are
// added, since the layout decides it.
QRect rowRect(TLinesEditForm &form, int row)
{
    return form.LinesListView->visualItemRect(form.LinesListView->topLevelItem(row));
}

// The rows of one column of the picture, top to bottom, that hold `ink`.
int inkRows(const QImage &picture, int x, const QRect &rows, QRgb ink)
{
    // Each comparison adds 0 or 1. QRect::bottom() is the last row inside the rectangle, hence the
    // <=: top 0 and height 16 give bottom 15 and 16 rows looked at.
    int count = 0;
    for (int y = rows.top(); y <= rows.bottom(); ++y)
        count += picture.pixel(x, y) == ink;
    return count;
}

// The click goes to the viewport and not to the list widget, because the viewport is what receives
// mouse events and what the row rectangle is measured in.
void clickRow(TLinesEditForm &form, int row)
{
    QTest::mouseClick(form.LinesListView->viewport(), Qt::LeftButton, Qt::NoModifier, rowRect(form, row).center());
}

void typeWidth(TLinesEditForm &form, int width)
{
    form.WidthEdit->setFocus();
    // Selecting the old text first makes the digits replace it. Without this, typing 8 into a
    // field showing 3 would add to the 3 instead of giving 8.
    QTest::keyClick(form.WidthEdit, Qt::Key_A, Qt::ControlModifier);
    // Digits arrive one key at a time, so a two-digit width would pass through its first digit: 10
    // is seen as 1 before it becomes 10.
    QTest::keyClicks(form.WidthEdit, QString::number(width));
}

// Opens the picker's list and clicks its item.
void pickItem(TLinesEditForm &form, int item)
{
    QTest::mouseClick(form.ComboBox1, Qt::LeftButton);
    QAbstractItemView *list = form.ComboBox1->view();
    // The list opens in a window of its own, and its item rectangles count only once that is on
    // the screen. A failed QVERIFY leaves just this helper, so callers ask
    // QTest::currentTestFailed() before they go on.
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QRect place = list->visualRect(list->model()->index(item, 0));
    // The list takes no release that comes as quickly as a double click's.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    // Returning only when the list has closed makes sure the choice has been handled before the
    // caller reads the form.
    QTRY_VERIFY(!list->window()->isVisible());
}

} // namespace

// The lines dialog as the properties dialog uses it: filled with a
// recorder's lines, worked with the mouse and keyboard, then read back.
class TestLinesEditForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, not just around each function, so no row
    // sees entries, colours or dialog answers left by the one before. A slot ending in _data
    // supplies the rows for the slot of the same name.
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void afterCreation();
    void entriesPutAndAppended();
    void rowsDrawTheirLineSample_data();
    void rowsDrawTheirLineSample();
    void selectedRowIsMarked();
    void captionsFromLineNames();
    void selectingARowTakesItsLine_data();
    void selectingARowTakesItsLine();
    void widthTypedIntoTheSpinEdit();
    void pickerItemGivesTheWidth();
    void pickerDrawsLinesOfItsWidths();
    void colourButtons_data();
    void colourButtons();
    void withoutSelectionNoEntryChanges();
    void okCopiesBackAndCancelChangesNothing_data();
    void okCopiesBackAndCancelChangesNothing();
    void helpShowsTheLinesTopic();

private:
    // A dialog on the screen holding a main line and two extra lines.
    void showWithLines();

    // Declared before the form so that the form is destroyed first even if cleanup did not run;
    // the scripted dialogs cover the form's whole life.
    std::unique_ptr<TScopedScriptedDialogs> m_dialogs;
    std::unique_ptr<TLinesEditForm> m_form;
};

void TestLinesEditForm::init()
{
    // The scripted dialogs are in place before the form exists, and cleanup lets them go in the
    // reverse order.
    m_dialogs = std::make_unique<TScopedScriptedDialogs>();
    m_form = std::make_unique<TLinesEditForm>();
}

void TestLinesEditForm::cleanup()
{
    // Resetting is harmless when a test has already dropped the form itself, as the OK and Cancel
    // test does.
    m_form.reset();
    m_dialogs.reset();
}

// Row 0 is red and 1 wide, row 1 blue and 3 wide, row 2 green and 8 wide. The tests rely on these
// numbers: 1 and 3 have a picker item of their own, 8 does not. No row is selected at the end.
void TestLinesEditForm::showWithLines()
{
    m_form->BackColor = clWhite;
    // A new form already holds one entry, so the main line replaces it while the extra lines are
    // appended, which makes three rows and not four.
    m_form->PutEntry(0, line(clRed, 1));
    m_form->AppendEntry(line(clBlue, 3));
    m_form->AppendEntry(line(clGreen, 8));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestLinesEditForm::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Свойства линий самописца"));
    QCOMPARE(m_form->size(), QSize(353, 244));
    // Equal minimum and maximum sizes mean the user can't resize the dialog, which the fixed
    // control positions depend on.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
}

// A place with zero width and height marks a label, for which only the position is fixed. Captions
// are compared for buttons and labels alone, so the empty ones in the other rows are not checked.
void TestLinesEditForm::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("LinesListView") << "LinesListView" << QRect(4, 4, 250, 145) << "" << true;
    QTest::newRow("Bevel1") << "Bevel1" << QRect(4, 152, 249, 89) << "" << true;
    QTest::newRow("BitBtn3") << "BitBtn3" << QRect(8, 176, 97, 29) << "Цвет &Линии" << true;
    QTest::newRow("WidthEdit") << "WidthEdit" << QRect(196, 184, 49, 22) << "" << true;
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(88, 212, 157, 22) << "" << true;
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(268, 8, 75, 25) << "&Add" << false;
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(268, 36, 75, 25) << "&Del" << false;
    QTest::newRow("BitBtn4") << "BitBtn4" << QRect(268, 80, 85, 29) << "&Фон" << true;
    QTest::newRow("BitBtn8") << "BitBtn8" << QRect(268, 116, 85, 29) << "&Сетка" << true;
    QTest::newRow("BitBtn5") << "BitBtn5" << QRect(272, 152, 75, 25) << "OK" << true;
    QTest::newRow("BitBtn7") << "BitBtn7" << QRect(272, 184, 75, 25) << "&Help" << true;
    QTest::newRow("BitBtn6") << "BitBtn6" << QRect(272, 216, 75, 25) << "Cancel" << true;
    QTest::newRow("Label1") << "Label1" << QRect(84, 156, 0, 0) << "Свойства линии:" << true;
    QTest::newRow("Label2") << "Label2" << QRect(112, 188, 0, 0) << "&Толщина линии" << true;
    QTest::newRow("Label3") << "Label3" << QRect(24, 216, 0, 0) << "Вид линии" << true;
}

void TestLinesEditForm::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    // The data rows carry names because the form, and so its widgets, is made anew for each row. A
    // name absent from this table gives a null pointer, which the QVERIFY below reports.
    const QHash<QString, QWidget *> controls{
        {"LinesListView", m_form->LinesListView}, {"Bevel1", m_form->Bevel1}, {"BitBtn3", m_form->BitBtn3},
        {"WidthEdit", m_form->WidthEdit},         {"ComboBox1", m_form->ComboBox1}, {"BitBtn1", m_form->BitBtn1},
        {"BitBtn2", m_form->BitBtn2},             {"BitBtn4", m_form->BitBtn4}, {"BitBtn8", m_form->BitBtn8},
        {"BitBtn5", m_form->BitBtn5},             {"BitBtn7", m_form->BitBtn7}, {"BitBtn6", m_form->BitBtn6},
        {"Label1", m_form->Label1},               {"Label2", m_form->Label2}, {"Label3", m_form->Label3}};
    QWidget *control = controls.value(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), m_form.get());
    QCOMPARE(control->isEnabled(), enabled);
    if (place.isEmpty()) {
        // Labels stand at their place and take the size of their text.
        QCOMPARE(control->pos(), place.topLeft());
        // The & marks the shortcut letter and takes no room of its own, so it is removed before
        // measuring. The removal works on a copy because caption is still needed whole further
        // down.
        QVERIFY(control->width() >= control->fontMetrics().horizontalAdvance(QString(caption).remove('&')));
        // Keeps the labels clear of the line colour button, which covers x 8 to 104 and y 176 to
        // 204. Label2 passes by starting at x 112, Label1 by standing at y 156, above the button;
        // Label3 is exempt, being below it at y 216.
        QVERIFY(control == m_form->Label3 || control->x() >= m_form->BitBtn3->x() + m_form->BitBtn3->width()
                || control->y() < m_form->BitBtn3->y());
    } else {
        QCOMPARE(control->geometry(), place);
    }
    // The cast gives null for other kinds of control, so the caption and icon checks apply to
    // buttons only. Here the & counts, since it sets the shortcut key.
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->icon().isNull());
    }
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text().remove('&'), caption.remove('&'));
}

void TestLinesEditForm::afterCreation()
{
    // The form is never without a main line: it starts with one entry, equal to Template, and one
    // list row to go with it.
    QCOMPARE(m_form->EntryCount, 1);
    QCOMPARE(m_form->Entries.size(), 1);
    QCOMPARE(bytesOf(m_form->Entries.first()), bytesOf(line(clBlack, 1)));
    QCOMPARE(bytesOf(m_form->Template), bytesOf(m_form->Entries.first()));
    QCOMPARE(m_form->CurColor, clBlack);
    QCOMPARE(m_form->CurWidth, 1);
    QCOMPARE(m_form->CurStyle, quint8(0));
    QCOMPARE(m_form->BackColor, ColorFromValue(0x00FFFFFF));
    QCOMPARE(m_form->GridColorValue, ColorFromValue(0));
    QCOMPARE(m_form->LinesListView->topLevelItemCount(), 1);
    QCOMPARE(m_form->LinesListView->headerItem()->text(0), QStringLiteral("вход"));
    QCOMPARE(m_form->LinesListView->columnWidth(0), 35);
    QCOMPARE(m_form->WidthEdit->minimum(), 1);
    // The spin edit reaches 10 while the picker has only 6 items, so widths 7 to 10 have no item
    // of their own. Later tests cover what the picker shows then.
    QCOMPARE(m_form->WidthEdit->maximum(), 10);
    QCOMPARE(m_form->WidthEdit->value(), 1);
    QCOMPARE(m_form->ComboBox1->count(), 6);
    QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
    QCOMPARE(m_form->ComboBox1->itemText(5), QStringLiteral("psClear"));
    QCOMPARE(m_form->LinesListView->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(m_form->LinesListView->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestLinesEditForm::entriesPutAndAppended()
{
    TLineRecord main = line(clLime, 2, -5.0);
    // A value other than the default in a field that line() leaves alone, so the byte comparison
    // proves that PutEntry stores the whole record.
    main.LastPixel = 17;
    m_form->PutEntry(0, main);
    // Beyond the entries (and before the first) nothing is stored.
    m_form->PutEntry(1, line(clRed, 4));
    // With one entry, index 0 is the only valid one. Both calls must leave the count and the
    // stored record as they were, and PutEntry must not grow the list.
    m_form->PutEntry(-1, line(clRed, 4));
    QCOMPARE(m_form->EntryCount, 1);
    QCOMPARE(bytesOf(m_form->Entries.at(0)), bytesOf(main));

    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    clickRow(*m_form, 0);
    // A row has to be selected first, or the check that appending clears the selection would hold
    // without proving it.
    QCOMPARE(m_form->LinesListView->selectedItems().size(), 1);
    TLineRecord extra = line(clFuchsia, 5, 2.5);
    extra.PenStyle = 2;
    m_form->AppendEntry(extra);
    QCOMPARE(m_form->EntryCount, 2);
    QCOMPARE(m_form->Entries.size(), 2);
    QCOMPARE(bytesOf(m_form->Entries.at(1)), bytesOf(extra));
    QCOMPARE(m_form->LinesListView->topLevelItemCount(), 2);
    QVERIFY(m_form->LinesListView->selectedItems().isEmpty());
    // Index 1 was ignored above, but is valid now that a second entry exists.
    m_form->PutEntry(1, main);
    QCOMPARE(bytesOf(m_form->Entries.at(1)), bytesOf(main));
}

// Odd and even widths are both needed: an odd line is centred on the middle pixel row, an even one
// can't be, so it shows which way the drawing rounds.
void TestLinesEditForm::rowsDrawTheirLineSample_data()
{
    QTest::addColumn<TColor>("back");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<int>("width");
    QTest::newRow("red 1 on white") << clWhite << clRed << 1;
    QTest::newRow("blue 3 on yellow") << clYellow << clBlue << 3;
    QTest::newRow("black 4 on aqua") << clAqua << clBlack << 4;
}

void TestLinesEditForm::rowsDrawTheirLineSample()
{
    QFETCH(TColor, back);
    QFETCH(TColor, color);
    QFETCH(int, width);
    m_form->BackColor = back;
    // Row 0 gets a colour and width of its own, so a row drawn with its neighbour's line would be
    // noticed.
    m_form->PutEntry(0, line(clGray, 1));
    m_form->AppendEntry(line(color, width));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    const QImage picture = listPicture(*m_form);
    const QRect row = rowRect(*m_form, 1);
    // The row's middle, rounded as everywhere in the station (halves to even).
    const int middle = Round((row.top() + row.top() + row.height()) / 2.0);
    // Right of the caption column the sample runs across the row's middle,
    // as wide as the line, on the background.
    for (int x : {40, 120, picture.width() - 2}) {
        // Column 40 is just right of the 35 pixel caption column, and the last one is close to the
        // right edge, so a sample that starts late or stops short fails.
        QCOMPARE(picture.pixel(x, middle), rgb(color));
        // Counting over the full row height makes the width exact: the black line must give 4
        // pixel rows, no more and no fewer.
        QCOMPARE(inkRows(picture, x, row, rgb(color)), width);
        QCOMPARE(picture.pixel(x, row.top()), rgb(back));
    }
    QCOMPARE(inkRows(picture, 120, rowRect(*m_form, 0), rgb(clGray)), 1);
    // Below the last row the list shows the background.
    QCOMPARE(picture.pixel(120, row.bottom() + 20), rgb(back));
}

void TestLinesEditForm::selectedRowIsMarked()
{
    showWithLines();
    clickRow(*m_form, 1);
    const QImage picture = listPicture(*m_form);
    const QRect row = rowRect(*m_form, 1);
    // A band of the line's colour one pixel inside the row's top and bottom.
    QCOMPARE(inkRows(picture, 120, row, rgb(clBlue)), row.height() - 2);
    QCOMPARE(picture.pixel(120, row.top()), rgb(clWhite));
    QCOMPARE(picture.pixel(120, row.bottom()), rgb(clWhite));
    // The other rows show their samples only.
    QCOMPARE(inkRows(picture, 120, rowRect(*m_form, 0), rgb(clRed)), 1);
}

void TestLinesEditForm::captionsFromLineNames()
{
    // Two names for three rows, to reach the case of a row that has no name.
    m_form->LineNames = {QStringLiteral("In1"), QStringLiteral("In2")};
    m_form->GridColorValue = clRed;
    m_form->AppendEntry(line(clBlue, 1));
    m_form->AppendEntry(line(clBlue, 1));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Activation writes the names in the grid colour.
    QApplication::setActiveWindow(m_form.get());
    // Window activation arrives through the event loop, so the check is repeated until the colour
    // has changed or the time runs out.
    QTRY_COMPARE(m_form->LinesListView->FontColor(), clRed);
    (void)listPicture(*m_form);

    QCOMPARE(m_form->LinesListView->topLevelItem(0)->text(0), QStringLiteral("In1"));
    QCOMPARE(m_form->LinesListView->topLevelItem(1)->text(0), QStringLiteral("In2"));
    // A row without a name keeps an empty caption.
    QCOMPARE(m_form->LinesListView->topLevelItem(2)->text(0), QString());
    const QImage picture = listPicture(*m_form);
    // Limits the search to the caption column. The lines in this test are black and blue, so a red
    // pixel here can only come from the text.
    const QRect caption = rowRect(*m_form, 0).intersected(QRect(0, 0, 35, picture.height()));
    // The shape of the letters depends on the font, so one pixel in the pure colour is enough.
    int red = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = caption.left(); x <= caption.right(); ++x)
            red += picture.pixel(x, y) == rgb(clRed);
    QVERIFY(red > 0);
}

// A picker item stands for the width one above its index, so width 3 gives item 2.
void TestLinesEditForm::selectingARowTakesItsLine_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<TColor>("color");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("item");
    QTest::newRow("main line, width 1") << 0 << clRed << 1 << 0;
    QTest::newRow("width 3") << 1 << clBlue << 3 << 2;
    // A width the picker has no item for selects its last item.
    QTest::newRow("width 8") << 2 << clGreen << 8 << 5;
}

void TestLinesEditForm::selectingARowTakesItsLine()
{
    QFETCH(int, row);
    QFETCH(TColor, color);
    QFETCH(int, width);
    QFETCH(int, item);
    showWithLines();
    TLineRecord styled = m_form->Entries.at(row);
    // The style is put into the entry before the click, so finding 3 in CurStyle shows that it was
    // read from the selected entry.
    styled.PenStyle = 3;
    m_form->PutEntry(row, styled);
    clickRow(*m_form, row);
    QCOMPARE(m_form->CurColor, color);
    QCOMPARE(m_form->CurWidth, width);
    QCOMPARE(m_form->CurStyle, quint8(3));
    QCOMPARE(m_form->WidthEdit->value(), width);
    QCOMPARE(m_form->ComboBox1->currentIndex(), item);
    // Selecting must not write back. For the row of width 8 the picker moves to item 5, which
    // stands for width 6; if that move counted as a choice, the entry would drop from 8 to 6.
    QCOMPARE(m_form->Entries.at(row).Width, width);
}

void TestLinesEditForm::widthTypedIntoTheSpinEdit()
{
    showWithLines();
    clickRow(*m_form, 1);
    typeWidth(*m_form, 8);
    QCOMPARE(m_form->Entries.at(1).Width, 8);
    QCOMPARE(m_form->CurWidth, 8);
    // Typing a width without an item empties the picker, unlike selecting a row of that width,
    // which shows the last item.
    QCOMPARE(m_form->ComboBox1->currentIndex(), -1);
    QCOMPARE(m_form->Entries.at(0).Width, 1);
    QCOMPARE(m_form->Entries.at(2).Width, 8);
    // The row shows its new width.
    QCOMPARE(inkRows(listPicture(*m_form), 120, rowRect(*m_form, 1), rgb(clBlue)), rowRect(*m_form, 1).height() - 2);

    // Selecting the row again selects the picker's last item.
    clickRow(*m_form, 0);
    // Moving to another row and back makes the second click a real change of selection, which is
    // what sets the picker again.
    QCOMPARE(m_form->ComboBox1->currentIndex(), 0);
    clickRow(*m_form, 1);
    QCOMPARE(m_form->ComboBox1->currentIndex(), 5);
    // The picker showing item 5 must leave the typed 8 alone, both in the spin edit and in the
    // entry.
    QCOMPARE(m_form->WidthEdit->value(), 8);
    QCOMPARE(m_form->Entries.at(1).Width, 8);

    // Width 2 typed: the picker follows.
    typeWidth(*m_form, 2);
    QCOMPARE(m_form->Entries.at(1).Width, 2);
    QCOMPARE(m_form->ComboBox1->currentIndex(), 1);
}

void TestLinesEditForm::pickerItemGivesTheWidth()
{
    showWithLines();
    clickRow(*m_form, 2);
    QCOMPARE(m_form->ComboBox1->currentIndex(), 5);
    pickItem(*m_form, 3);
    // A failure inside pickItem ends only that helper, so the test has to stop here itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_form->ComboBox1->currentIndex(), 3);
    // Item 3 gives width 4. The change reaches the selected entry and the spin edit, while the
    // neighbouring row keeps its 3.
    QCOMPARE(m_form->Entries.at(2).Width, 4);
    QCOMPARE(m_form->WidthEdit->value(), 4);
    QCOMPARE(m_form->Entries.at(1).Width, 3);

    // The keyboard picks as well.
    m_form->ComboBox1->setFocus();
    // From item 3 the key moves up to item 2, so the width falls from 4 to 3 without the list
    // being opened.
    QTest::keyClick(m_form->ComboBox1, Qt::Key_Up);
    QCOMPARE(m_form->Entries.at(2).Width, 3);
    QCOMPARE(m_form->WidthEdit->value(), 3);
}

void TestLinesEditForm::pickerDrawsLinesOfItsWidths()
{
    // The picker draws with the form's current colours, so setting the two fields is enough; no
    // row has to be selected.
    m_form->CurColor = clBlue;
    m_form->BackColor = clYellow;
    for (int item = 0; item < 6; ++item) {
        const QImage plain = m_form->ComboBox1->ItemImage(item, {100, 16}, false);
        QCOMPARE(plain.pixel(50, 8), rgb(clBlue));
        // In an image 16 high the lines take 1 to 6 pixel rows around row 8, so row 8 is inked for
        // each item and row 0 stays background.
        QCOMPARE(inkRows(plain, 50, plain.rect(), rgb(clBlue)), item + 1);
        QCOMPARE(plain.pixel(50, 0), rgb(clYellow));
        // Selected: the colours change places.
        const QImage selected = m_form->ComboBox1->ItemImage(item, {100, 16}, true);
        QCOMPARE(inkRows(selected, 50, selected.rect(), rgb(clYellow)), item + 1);
        QCOMPARE(selected.pixel(50, 0), rgb(clBlue));
    }

    // The field of the closed picker shows the chosen item; none, nothing.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Item 4 must show a line of 5 pixel rows. Column 40 is in the field itself, away from the
    // arrow at the right.
    m_form->ComboBox1->setCurrentIndex(4);
    QImage field = m_form->ComboBox1->grab().toImage();
    QCOMPARE(inkRows(field, 40, field.rect(), rgb(clBlue)), 5);
    m_form->ComboBox1->setCurrentIndex(-1);
    field = m_form->ComboBox1->grab().toImage();
    QCOMPARE(inkRows(field, 40, field.rect(), rgb(clBlue)), 0);
}

void TestLinesEditForm::colourButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("line, chosen") << "BitBtn3" << true;
    QTest::newRow("line, cancelled") << "BitBtn3" << false;
    QTest::newRow("background, chosen") << "BitBtn4" << true;
    QTest::newRow("background, cancelled") << "BitBtn4" << false;
    QTest::newRow("grid, chosen") << "BitBtn8" << true;
    QTest::newRow("grid, cancelled") << "BitBtn8" << false;
}

void TestLinesEditForm::colourButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, chosen);
    showWithLines();
    // Three different colours, blue for the line, white for the background and navy for the grid,
    // show which of them a button hands to the colour dialog.
    m_form->GridColorValue = clNavy;
    clickRow(*m_form, 1);
    QPushButton *pressed = button == "BitBtn3" ? m_form->BitBtn3 : button == "BitBtn4" ? m_form->BitBtn4 : m_form->BitBtn8;
    const TColor preset = button == "BitBtn3" ? clBlue : button == "BitBtn4" ? clWhite : clNavy;
    if (chosen)
        m_dialogs->ColorAnswers = {clFuchsia};
    // Taken before the press, to show afterwards which entries the button touched.
    const QVector<TLineRecord> before = m_form->Entries;
    QTest::mouseClick(pressed, Qt::LeftButton);
    // The colour dialog comes preset with the colour it changes.
    QCOMPARE(m_dialogs->texts(QStringLiteral("color")), QStringList{QString::number(quint32(preset), 16)});

    // With no answer scripted the dialog counts as cancelled, and the colour must stay what it
    // was.
    const TColor expected = chosen ? clFuchsia : preset;
    const QImage picture = listPicture(*m_form);
    const QRect unselected = rowRect(*m_form, 0);
    if (button == "BitBtn3") {
        QCOMPARE(m_form->CurColor, expected);
        QCOMPARE(m_form->Entries.at(1).Color, quint32(expected));
        // Row 1 is selected, so its centre lies in the band drawn in the line's colour.
        QCOMPARE(picture.pixel(120, rowRect(*m_form, 1).center().y()), rgb(expected));
        QCOMPARE(m_form->Entries.at(0).Color, before.at(0).Color);
        QCOMPARE(m_form->ComboBox1->ItemImage(0, {50, 16}, false).pixel(25, 8), rgb(expected));
    } else if (button == "BitBtn4") {
        QCOMPARE(m_form->BackColor, expected);
        QCOMPARE(m_form->LinesListView->Color(), expected);
        // The background is looked for at the top of an unselected row, clear of its sample, then
        // near the bottom of the list, where no row is drawn.
        QCOMPARE(picture.pixel(120, unselected.top()), rgb(expected));
        QCOMPARE(picture.pixel(120, picture.height() - 2), rgb(expected));
        QCOMPARE(m_form->ComboBox1->ItemImage(0, {50, 16}, false).pixel(25, 0), rgb(expected));
    } else {
        QCOMPARE(m_form->GridColorValue, expected);
        if (chosen)
            QCOMPARE(m_form->LinesListView->FontColor(), expected);
    }
    // Background and grid colours belong to the form and not to a line, so each record must stay
    // the same byte for byte.
    if (button != "BitBtn3")
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(bytesOf(m_form->Entries.at(i)), bytesOf(before.at(i)));
}

void TestLinesEditForm::withoutSelectionNoEntryChanges()
{
    showWithLines();
    QVERIFY(m_form->LinesListView->selectedItems().isEmpty());
    const QVector<TLineRecord> before = m_form->Entries;

    m_dialogs->ColorAnswers = {clMaroon};
    QTest::mouseClick(m_form->BitBtn3, Qt::LeftButton);
    // Without a selected row the choice still becomes the current colour and recolours the picker,
    // but has no entry to go to.
    QCOMPARE(m_form->CurColor, clMaroon);
    QCOMPARE(m_form->ComboBox1->ItemImage(0, {50, 16}, false).pixel(25, 8), rgb(clMaroon));
    typeWidth(*m_form, 6);
    QCOMPARE(m_form->CurWidth, 6);
    // Width 6 is the widest with an item of its own, so item 5 is an exact match here and not the
    // fallback.
    QCOMPARE(m_form->ComboBox1->currentIndex(), 5);
    pickItem(*m_form, 1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_form->WidthEdit->value(), 2);

    QCOMPARE(m_form->EntryCount, before.size());
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(bytesOf(m_form->Entries.at(i)), bytesOf(before.at(i)));
}

// The properties dialog's side of the handover: the recorder's colours and
// lines go in, and only OK brings the results back.
namespace {

// Entry 0 carries the graph's own line and entry k + 1 its series k, in both directions. The work
// callback runs after the dialog closes, whatever the result, while the form still exists, so it
// can look at edits that a Cancel then discards.
void editLines(TIndicatorGraph &graph, const QStringList &names, const std::function<void(TLinesEditForm &)> &work)
{
    TLinesEditForm form;
    form.BackColor = graph.FonColor();
    form.GridColorValue = graph.GridColor();
    form.Template.PenStyle = 0;
    form.Template.Color = quint32(graph.LineColor());
    form.Template.Width = graph.LineWidth();
    form.Template.Value = graph.Min();
    form.Template.LastPixel = 0;
    // The form starts with one entry, so the main line goes in by PutEntry; appending it would
    // move each series one row down and break the k + 1 rule.
    form.PutEntry(0, form.Template);
    for (int k = 0; k < graph.SeriesCount(); ++k) {
        TLineRecord record;
        graph.GetLine(k, record);
        form.AppendEntry(record);
    }
    form.LineNames = names;
    TDialogs::instance().Exec(form);
    work(form);
    // Leaving here is all that Cancel needs: up to this point the graph has only been read.
    if (form.result() != QDialog::Accepted)
        return;
    graph.setLineColor(ColorFromValue(form.Entries.at(0).Color));
    graph.setLineWidth(form.Entries.at(0).Width);
    graph.setFonColor(form.BackColor);
    graph.setGridColor(form.GridColorValue);
    for (int k = 0; k < graph.SeriesCount(); ++k)
        graph.SetLine(k, form.Entries.at(k + 1));
}

} // namespace

void TestLinesEditForm::okCopiesBackAndCancelChangesNothing_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestLinesEditForm::okCopiesBackAndCancelChangesNothing()
{
    QFETCH(bool, ok);
    // editLines makes its own form, so the fixture's is not needed.
    m_form.reset();
    TIndicatorGraph graph;
    graph.setLineColor(clLime);
    graph.setLineWidth(2);
    graph.setFonColor(clWhite);
    graph.setGridColor(clGray);
    // An added line takes the line colour in force at that moment, so the colour is blue just for
    // AddLine and then goes back to lime. That gives the main and the extra line colours that can
    // be told apart.
    graph.setLineColor(clBlue);
    graph.AddLine();
    graph.setLineColor(clLime);
    const QByteArray series = graph.Series();

    // Answers are used in the order the dialogs open, so the handler must press the line,
    // background and grid buttons in that order.
    m_dialogs->ColorAnswers = {clRed, clYellow, clNavy};
    // Stands in for the modal loop: it shows the form, acts as the user and returns the result, so
    // nothing blocks waiting for input.
    m_dialogs->ExecHandler = [&](QDialog &dialog) {
        // The cast relies on editLines passing nothing but a TLinesEditForm to Exec.
        auto &form = static_cast<TLinesEditForm &>(dialog);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return int(QDialog::Rejected);
        // The main line red and 5 wide, the extra line 7 wide, both colours new.
        clickRow(form, 0);
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);
        typeWidth(form, 5);
        clickRow(form, 1);
        typeWidth(form, 7);
        QTest::mouseClick(form.BitBtn4, Qt::LeftButton);
        QTest::mouseClick(form.BitBtn8, Qt::LeftButton);
        QTest::mouseClick(ok ? form.BitBtn5 : form.BitBtn6, Qt::LeftButton);
        return form.result();
    };
    editLines(graph, {QStringLiteral("In1"), QStringLiteral("In2")}, [&](TLinesEditForm &form) {
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Holds for Cancel too: the form did take the edit, so an unchanged graph later shows that
        // the edit was held back and not that it failed to happen.
        QCOMPARE(form.Entries.at(0).Color, quint32(clRed));
    });
    QCOMPARE(m_dialogs->texts(QStringLiteral("exec")), QStringList{QStringLiteral("Свойства линий самописца")});

    TLineRecord extra;
    QVERIFY(graph.GetLine(0, extra));
    if (ok) {
        QCOMPARE(graph.LineColor(), clRed);
        QCOMPARE(graph.LineWidth(), 5);
        QCOMPARE(graph.FonColor(), clYellow);
        QCOMPARE(graph.GridColor(), clNavy);
        QCOMPARE(extra.Width, 7);
        // Only the width of the extra line was edited, so its blue must come through the round
        // trip unchanged.
        QCOMPARE(extra.Color, quint32(clBlue));
    } else {
        QCOMPARE(graph.LineColor(), clLime);
        QCOMPARE(graph.LineWidth(), 2);
        QCOMPARE(graph.FonColor(), clWhite);
        QCOMPARE(graph.GridColor(), clGray);
        // The whole series data is compared, so a change to the extra line that the checks above
        // don't name would show as well.
        QCOMPARE(graph.Series(), series);
    }
}

void TestLinesEditForm::helpShowsTheLinesTopic()
{
    showWithLines();
    QTest::mouseClick(m_form->BitBtn7, Qt::LeftButton);
    auto *help = m_form->findChild<THelpViewer *>();
    QVERIFY(help);
    // The viewer is a child of the form in ownership but a window of its own on the screen.
    QVERIFY(help->isVisible() && help->isWindow());
    QCOMPARE(help->source(), THelpViewer::TopicUrl(QStringLiteral("lines_edit")));
    // The address alone doesn't prove that the topic was found; its text, which holds the dialog's
    // title, does.
    QVERIFY(help->toPlainText().contains(QStringLiteral("Свойства линий самописца")));
    QVERIFY(m_form->isVisible());
}

// Supplies a main with the QApplication that widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestLinesEditForm)
#include "tst_lineseditform.moc"
