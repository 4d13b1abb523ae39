/*
 * Plays the operator in the dialog that places the project's variables into exchange files, with
 * mouse and key events on widgets found by name. There are two ways in: openDialog loads lists
 * straight into a dialog so that its working copies can be watched, while run goes through the
 * dialog's own command, to see what reaches the exchange after OK or Cancel. A file is a path with
 * a list of variable numbers, which are indexes into the names. File dialogs are answered from
 * m_dialogs, which also records what was shown.
 */
#include "channels/SettingFilesForm.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"
#include "StationTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

using Files = QList<TFileDescription>;
using Script = std::function<void(TSettingFilesForm &)>;

// Real clicks on the places an operator would hit.
void clickRow(QTreeWidget *view, int row)
{
    // topLevelItem gives null for a row that is not there. The click goes to the viewport because
    // item views take their mouse events there, and visualItemRect is in its coordinates.
    QTreeWidgetItem *item = view->topLevelItem(row);
    QVERIFY(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(item).center());
}

void clickPosition(QListWidget *view, int position)
{
    // The position is a place within the chosen file, not the number of a variable: in a file
    // holding {2, 0}, position 0 is variable 2.
    QListWidgetItem *item = view->item(position);
    QVERIFY(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualItemRect(item).center());
}

void click(QAbstractButton *button)
{
    // A disabled button ignores a click, so without this check the test would go on as if the
    // click had worked and fail somewhere less clear.
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// The combo box's entry chosen with the keyboard, as the operator moves through it.
void chooseFile(QComboBox *box, int index)
{
    // Sends one key for each step and none when the entry is already chosen. The index has to be
    // one the box holds, since the loops end on reaching it. From -1, no file chosen, one Down
    // leads to the first entry.
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

// A widget of the dialog, found by its name.
template<typename Widget>
Widget *child(const QWidget &dialog, const char *name)
{
    Widget *widget = dialog.findChild<Widget *>(QLatin1String(name));
    // Callers use the pointer unchecked, so a wrong name ends the whole program here, with the
    // name in the message.
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The four transfer buttons as 'x' enabled, '.' disabled: to, from, all to, all from.
QString transfer(const TSettingFilesForm &dialog)
{
    // For example "x.x." means that variables can be put into the file but not taken out, and
    // ".x.x" the reverse.
    QString text;
    for (const QToolButton *button :
         {child<QToolButton>(dialog, "ToFileBitBtn"), child<QToolButton>(dialog, "FromFileBitBtn"),
          child<QToolButton>(dialog, "AllToFileBitBtn"), child<QToolButton>(dialog, "AllFromFileBitBtn")})
        text += button->isEnabled() ? QLatin1Char('x') : QLatin1Char('.');
    return text;
}

// The variable rows' icons as '1' or '0'.
QString icons(const TSettingFilesForm &dialog)
{
    // One digit for each variable, in the order of the rows: "101" says that variables 0 and 2
    // stand in some file and variable 1 in none.
    QString text;
    for (int row = 0; row < child<QTreeWidget>(dialog, "VariableListView")->topLevelItemCount(); ++row)
        text += dialog.RowInFile(row) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

QStringList fileRows(const TSettingFilesForm &dialog)
{
    // The names in the order of the chosen file; an output that stands there twice is listed
    // twice.
    QStringList rows;
    for (int i = 0; i < child<QListWidget>(dialog, "VarInFilesListView")->count(); ++i)
        rows << child<QListWidget>(dialog, "VarInFilesListView")->item(i)->text();
    return rows;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // Several tests expect an empty file, so one that cannot be opened must not look like an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // WriteOnly cuts an existing file to nothing first, so the file ends up with just these bytes.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// WorkInFiles and WorkOutFiles are the copies that the dialog edits. The exchange keeps its own
// lists until OK hands the copies over, so most tests look at the copies and the last group looks
// at the exchange.
class TestSettingFilesForm : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // What it shows.
    void layout();
    void openingShowsTheFirstInputFile();
    void kindSwitchShowsTheOtherLists();
    void choosingAFileShowsItsVariables();
    void selectingRowsSetsTheTransferButtons();

    // Placing and removing.
    void inputInOneFileIsRefusedForAnother();
    void outputsMayStandInManyPlaces();
    void removingFromTheFile();
    void order_data();
    void order();

    // Files.
    void newFileDialogs();
    void newOutputFileIsEmptiedAtOnce();
    void listedNameIsIgnored();
    void outputFileThatCannotBeMade_data();
    void outputFileThatCannotBeMade();
    void deletingAFile();
    void changingAFile();
    void helpShowsItsTopic();

    // The hand-over.
    void okHandsTheEditsOver();
    void periodZeroIsAccepted();
    void cancelChangesNothingButKeepsTheFileMade();
    void aProjectOpenedMeanwhileKeepsItsFiles();

private:
    // Gives null when the window does not appear in time, so a test checks the pointer before
    // using it.
    std::unique_ptr<TSettingFilesForm> openDialog(const QStringList &inputs, const QStringList &outputs,
                                                  const Files &in, const Files &out);
    // Plays the script in the dialog that the command itself creates and returns when that command
    // is done.
    void run(const Script &script);
    // Puts the name into the test's own folder without creating a file there.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The project's variables and exchange files for the hand-over tests.
    void fillProject();
};

void TestSettingFilesForm::init()
{
    startProject();
}

void TestSettingFilesForm::cleanup()
{
    stopStation();
}

std::unique_ptr<TSettingFilesForm> TestSettingFilesForm::openDialog(const QStringList &inputs,
                                                                    const QStringList &outputs, const Files &in,
                                                                    const Files &out)
{
    auto dialog = std::make_unique<TSettingFilesForm>();
    // Dos mode and period are read from the dialog's own widgets, so that Load leaves them at
    // their initial values; the tests that use this helper deal with the lists.
    const TExchange::TSettings settings{in, out, child<QCheckBox>(*dialog, "FileVarCheckBox")->isChecked(),
                                        child<QSpinBox>(*dialog, "IntervalSpinEdit")->value()};
    dialog->Load(settings, inputs, outputs, m_project->ProgramDir);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    return dialog;
}

void TestSettingFilesForm::run(const Script &script)
{
    // Stands in for the modal loop: shows the dialog, plays the script and reports the result that
    // the script's clicks have set. The cast relies on the settings dialog being the one that is
    // run while the handler is in place.
    m_dialogs->ExecHandler = [script](QDialog &shown) {
        auto &dialog = static_cast<TSettingFilesForm &>(shown);
        dialog.show();
        if (QTest::qWaitForWindowExposed(&dialog))
            script(dialog);
        // A click on OK or Cancel has normally hidden the dialog already; this covers a script
        // that ends without closing it.
        dialog.hide();
        return dialog.result();
    };
    TSettingFilesForm::Run(*m_project, nullptr);
    // Removed at once, so that no later dialog is cast to the wrong type or given an old script.
    m_dialogs->ExecHandler = nullptr;
}

void TestSettingFilesForm::fillProject()
{
    // Gives two inputs and two outputs. Input stands in the input file, Input1 in none; both
    // outputs stand in the output file, with Output1 first.
    m_project->AddInput();
    m_project->AddInput();
    m_project->AddOutPut();
    m_project->AddOutPut();
    m_exchange->setInFiles({{path("a.dat"), {0}}});
    // The same path as the input file: a file may serve both directions, as the two lists are kept
    // apart.
    m_exchange->setOutFiles({{path("a.dat"), {1, 0}}});
    m_exchange->setExchangeInterval(40);
}

// ---------------------------------------------------------------------------
// What it shows

void TestSettingFilesForm::layout()
{
    // Neither loaded nor shown, so these are the texts and states that the constructor alone sets
    // up.
    TSettingFilesForm dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка файлов обмена данными"));
    QCOMPARE(child<QToolButton>(dialog, "InputToolButton")->toolTip(), QStringLiteral("Входы"));
    QCOMPARE(child<QToolButton>(dialog, "OutputToolButton")->toolTip(), QStringLiteral("Выходы"));
    QVERIFY(child<QToolButton>(dialog, "InputToolButton")->isCheckable()
            && child<QToolButton>(dialog, "InputToolButton")->isChecked());
    QVERIFY(child<QToolButton>(dialog, "OutputToolButton")->isCheckable()
            && !child<QToolButton>(dialog, "OutputToolButton")->isChecked());
    QCOMPARE(child<QToolButton>(dialog, "ToFileBitBtn")->toolTip(), QStringLiteral("В файл"));
    QCOMPARE(child<QToolButton>(dialog, "FromFileBitBtn")->toolTip(), QStringLiteral("Из файла"));
    QCOMPARE(child<QToolButton>(dialog, "AllToFileBitBtn")->toolTip(), QStringLiteral("Все в файл"));
    QCOMPARE(child<QToolButton>(dialog, "AllFromFileBitBtn")->toolTip(), QStringLiteral("Все из файла"));
    // Nothing is selected yet, so there is nothing to transfer in either direction.
    QCOMPARE(transfer(dialog), QStringLiteral("...."));
    QCOMPARE(child<QPushButton>(dialog, "NewFile")->text(), QStringLiteral(" + &Файл"));
    QCOMPARE(child<QPushButton>(dialog, "DelFileBtn")->text(), QStringLiteral("&Удалить"));
    QCOMPARE(child<QPushButton>(dialog, "ChangeBtn")->text(), QStringLiteral(" &Изменить"));
    QCOMPARE(child<QPushButton>(dialog, "UpButton")->text(), QStringLiteral("&Вверх"));
    QCOMPARE(child<QPushButton>(dialog, "DownButton")->text(), QStringLiteral("В&низ"));
    QCOMPARE(child<QCheckBox>(dialog, "FileVarCheckBox")->text(), QStringLiteral("Dos Mode"));
    QCOMPARE(child<QLabel>(dialog, "IntervalLabel")->text(), QStringLiteral("Период файлового обмена :"));
    QCOMPARE(child<QLabel>(dialog, "UnitLabel")->text(), QStringLiteral("миллисекунд"));
    QCOMPARE(child<QSpinBox>(dialog, "IntervalSpinEdit")->minimum(), 0);
    QCOMPARE(child<QSpinBox>(dialog, "IntervalSpinEdit")->maximum(), 10000);
    QCOMPARE(child<QSpinBox>(dialog, "IntervalSpinEdit")->value(), 40);
    QCOMPARE(child<QPushButton>(dialog, "OkBitBtn")->text(), QStringLiteral("&OK"));
    QCOMPARE(child<QPushButton>(dialog, "CancelBitBtn")->text(), QStringLiteral("&Cancel"));
    QCOMPARE(child<QLabel>(dialog, "StatusPanel")->width(), 150);
    QCOMPARE(child<QTreeWidget>(dialog, "VariableListView")->columnWidth(0), 130);
    QVERIFY(child<QTreeWidget>(dialog, "VariableListView")->isColumnHidden(1));
    QCOMPARE(child<QTreeWidget>(dialog, "VariableListView")->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(child<QTreeWidget>(dialog, "VariableListView")->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(child<QListWidget>(dialog, "VarInFilesListView")->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!child<QComboBox>(dialog, "FileComboBox")->isEditable());

    // Every control lies inside the window, none over another.
    const QList<QWidget *> controls = dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *control : controls) {
        QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(control->metaObject()->className()));
        // Compares the controls in pairs. Labels are left out of the overlap check, though they
        // too must lie inside the window. The search above took direct children alone, so a view
        // is not compared with its own viewport.
        for (const QWidget *other : controls)
            if (other != control && !qobject_cast<const QLabel *>(control) && !qobject_cast<const QLabel *>(other))
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(QStringLiteral("%1 / %2").arg(control->metaObject()->className(),
                                                                  other->metaObject()->className())));
    }
}

void TestSettingFilesForm::openingShowsTheFirstInputFile()
{
    // The first file lists 2 before 0 on purpose: its rows must come out as In2, In, while the
    // icons follow the order of the variables and read "101".
    const auto dialog = openDialog({"In", "In1", "In2"}, {"Out"}, {{path("a.dat"), {2, 0}}, {path("b.dat"), {}}},
                                   {{path("o.dat"), {0}}});
    QVERIFY(dialog);
    QVERIFY(!dialog->ShowsOutputs());
    QVERIFY(child<QToolButton>(*dialog, "InputToolButton")->isChecked()
            && !child<QToolButton>(*dialog, "OutputToolButton")->isChecked());
    QCOMPARE(child<QTreeWidget>(*dialog, "VariableListView")->headerItem()->text(0), QStringLiteral("Входы"));
    QCOMPARE(child<QLabel>(*dialog, "FileTypeLabel")->text(), QStringLiteral("Файл входа :"));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->count(), 2);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path("a.dat"));
    QCOMPARE(fileRows(*dialog), QStringList({"In2", "In"}));
    QCOMPARE(icons(*dialog), QStringLiteral("101"));
    // The file that holds the row's variable; empty for In1, which is in none.
    QCOMPARE(dialog->RowFileName(2), path("a.dat"));
    QCOMPARE(dialog->RowFileName(1), QString());
    QCOMPARE(transfer(*dialog), QStringLiteral("...."));

    // Selecting a row is what enables them.
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    // In1 is in no file and a file is chosen, so this one input can be placed, and so can the rest
    // together.
    QCOMPARE(transfer(*dialog), QStringLiteral("x.x."));
}

void TestSettingFilesForm::kindSwitchShowsTheOtherLists()
{
    // The first output file holds variable 1 twice and the second holds variable 0, so both
    // outputs stand in a file although neither file has them both.
    const auto dialog = openDialog({"In"}, {"Out", "Out1"}, {{path("a.dat"), {0}}},
                                   {{path("o.dat"), {1, 1}}, {path("p.dat"), {0}}});
    QVERIFY(dialog);
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 0);
    // In already stands in a file, so it cannot be placed again by itself. The button for placing
    // all stays on, as a row is selected and there is a file to take variables.
    QCOMPARE(transfer(*dialog), QStringLiteral("..x."));

    click(child<QToolButton>(*dialog, "OutputToolButton"));
    QVERIFY(dialog->ShowsOutputs());
    QVERIFY(child<QToolButton>(*dialog, "OutputToolButton")->isChecked()
            && !child<QToolButton>(*dialog, "InputToolButton")->isChecked());
    // The switch fills the list anew with nothing selected, so the buttons that were on go off.
    QCOMPARE(transfer(*dialog), QStringLiteral("...."));
    QCOMPARE(child<QTreeWidget>(*dialog, "VariableListView")->headerItem()->text(0), QStringLiteral("Выходы"));
    QCOMPARE(child<QLabel>(*dialog, "FileTypeLabel")->text(), QStringLiteral("Файл выхода :"));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path("o.dat"));
    QCOMPARE(fileRows(*dialog), QStringList({"Out1", "Out1"}));
    QCOMPARE(icons(*dialog), QStringLiteral("11"));
    // The other file is the chosen one: icons and file names are taken from all files of the kind,
    // not just from the one on view.
    QCOMPARE(dialog->RowFileName(0), path("p.dat"));

    // The button that is down stays down when clicked again.
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    QVERIFY(child<QToolButton>(*dialog, "OutputToolButton")->isChecked() && dialog->ShowsOutputs());

    click(child<QToolButton>(*dialog, "InputToolButton"));
    QVERIFY(!dialog->ShowsOutputs());
    QCOMPARE(fileRows(*dialog), QStringList({"In"}));

    // Shown again, the dialog starts from the first file of its kind.
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 0);
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 1);
    dialog->hide();
    dialog->show();
    // Hiding keeps the kind, which is still outputs, but forgets the second file, which was chosen
    // a moment before.
    QVERIFY(dialog->ShowsOutputs());
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), 0);
    QCOMPARE(fileRows(*dialog), QStringList({"Out1", "Out1"}));
}

void TestSettingFilesForm::choosingAFileShowsItsVariables()
{
    const auto dialog =
        openDialog({"In", "In1"}, {}, {{path("a.dat"), {0}}, {path("b.dat"), {1}}}, {});
    QVERIFY(dialog);
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 1);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), 1);
    // The rows follow the choice in the box; both directions are tried, so a list left over from
    // the other file would be noticed.
    QCOMPARE(fileRows(*dialog), QStringList({"In1"}));
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 0);
    QCOMPARE(fileRows(*dialog), QStringList({"In"}));
}

void TestSettingFilesForm::selectingRowsSetsTheTransferButtons()
{
    // No file of the kind: nothing can be placed.
    const auto none = openDialog({"In"}, {}, {}, {});
    QVERIFY(none);
    clickRow(child<QTreeWidget>(*none, "VariableListView"), 0);
    QCOMPARE(transfer(*none), QStringLiteral("...."));

    const auto dialog = openDialog({"In", "In1"}, {}, {{path("a.dat"), {0}}}, {});
    QVERIFY(dialog);
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    QCOMPARE(transfer(*dialog), QStringLiteral("x.x."));
    clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), 0);
    // The click in the file's list turns the buttons round, although the row on the variables'
    // side stays selected. The list clicked last decides the direction.
    QCOMPARE(transfer(*dialog), QStringLiteral(".x.x"));
    // The row that stayed selected, clicked again, has the buttons back.
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    QCOMPARE(transfer(*dialog), QStringLiteral("x.x."));
}

// ---------------------------------------------------------------------------
// Placing and removing

void TestSettingFilesForm::inputInOneFileIsRefusedForAnother()
{
    const auto dialog = openDialog({"In", "In1", "In2"}, {}, {{path("a.dat"), {}}, {path("b.dat"), {}}}, {});
    QVERIFY(dialog);
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    // In1 stands in no file yet, so there is no name to show.
    QCOMPARE(dialog->StatusText(), QString());
    click(child<QToolButton>(*dialog, "ToFileBitBtn"));
    // The file receives the number of the variable, 1, which is its row in the list.
    QCOMPARE(dialog->WorkInFiles()[0].Vars, QList<qint32>({1}));
    QCOMPARE(fileRows(*dialog), QStringList({"In1"}));
    QCOMPARE(icons(*dialog), QStringLiteral("010"));

    // In file B it is refused: A's name in the status bar, "В файл" off.
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 1);
    // Goes by way of another row, so that the next click is a change of selection that has to work
    // out the status and the buttons afresh.
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 0);
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    QCOMPARE(dialog->StatusText(), path("a.dat"));
    QVERIFY(!child<QToolButton>(*dialog, "ToFileBitBtn")->isEnabled());
    // Calls the handler past its disabled button: the refusal must come from the handler too, not
    // just from the button's state.
    dialog->ToFileBitBtnClick();
    QVERIFY(dialog->WorkInFiles()[1].Vars.isEmpty());

    // "Все в файл" passes over it.
    click(child<QToolButton>(*dialog, "AllToFileBitBtn"));
    // In and In2 are appended in the order of their rows. In1 stays in the first file, so the
    // result is {0, 2} and not {0, 1, 2}.
    QCOMPARE(dialog->WorkInFiles()[1].Vars, QList<qint32>({0, 2}));
    QCOMPARE(fileRows(*dialog), QStringList({"In", "In2"}));
    QCOMPARE(dialog->WorkInFiles()[0].Vars, QList<qint32>({1}));
    QCOMPARE(icons(*dialog), QStringLiteral("111"));
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 2);
    // In2 was placed by the command for all, and its row now names the second file.
    QCOMPARE(dialog->StatusText(), path("b.dat"));

    // Nor is an input placed twice in one file.
    dialog->PlaceToFile(0);
    QCOMPARE(dialog->WorkInFiles()[1].Vars, QList<qint32>({0, 2}));
}

void TestSettingFilesForm::outputsMayStandInManyPlaces()
{
    const auto dialog = openDialog({}, {"Out", "Out1"}, {}, {{path("a.dat"), {}}, {path("b.dat"), {}}});
    QVERIFY(dialog);
    // The dialog opens on the inputs, of which there are none here.
    click(child<QToolButton>(*dialog, "OutputToolButton"));

    // Twice into A, once into B.
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 0);
    click(child<QToolButton>(*dialog, "ToFileBitBtn"));
    // Works a second time without a new selection: placing an output leaves its button on, whereas
    // an input's goes off.
    click(child<QToolButton>(*dialog, "ToFileBitBtn"));
    QCOMPARE(dialog->WorkOutFiles()[0].Vars, QList<qint32>({0, 0}));
    QCOMPARE(fileRows(*dialog), QStringList({"Out", "Out"}));
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 1);
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 0);
    // The difference from inputs: Out already stands twice in the first file and may still go into
    // this one.
    QVERIFY(child<QToolButton>(*dialog, "ToFileBitBtn")->isEnabled());
    click(child<QToolButton>(*dialog, "ToFileBitBtn"));
    QCOMPARE(dialog->WorkOutFiles()[1].Vars, QList<qint32>({0}));
    // Out1 has not been placed anywhere yet.
    QCOMPARE(icons(*dialog), QStringLiteral("10"));

    // "Все в файл" takes the outputs in no file only.
    click(child<QToolButton>(*dialog, "AllToFileBitBtn"));
    // Out is held already, so just Out1 is added: {0, 1}, not {0, 0, 1}.
    QCOMPARE(dialog->WorkOutFiles()[1].Vars, QList<qint32>({0, 1}));

    // Out keeps icon 1 while any file still holds it.
    clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), 0);
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    // The entry at the clicked position goes, and Out1 moves up to the first place.
    QCOMPARE(dialog->WorkOutFiles()[1].Vars, QList<qint32>({1}));
    QCOMPARE(icons(*dialog), QStringLiteral("11"));
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 0);
    // Out stands here twice, at positions 0 and 1. Taking out the second leaves one, so its icon
    // stays.
    clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), 1);
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    QCOMPARE(icons(*dialog), QStringLiteral("11"));
    // The remaining row has become the selected one, so the button can be clicked again without
    // choosing a row. This removes the last Out in any file, and its icon finally goes to 0.
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    QVERIFY(dialog->WorkOutFiles()[0].Vars.isEmpty());
    QCOMPARE(icons(*dialog), QStringLiteral("01"));
}

void TestSettingFilesForm::removingFromTheFile()
{
    const auto dialog = openDialog({"In", "In1", "In2"}, {}, {{path("a.dat"), {0, 1, 2}}}, {});
    QVERIFY(dialog);
    // The middle one of {0, 1, 2}, so that the neighbours on both sides must survive and close up.
    clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), 1);
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    QCOMPARE(dialog->WorkInFiles()[0].Vars, QList<qint32>({0, 2}));
    QCOMPARE(fileRows(*dialog), QStringList({"In", "In2"}));
    QCOMPARE(icons(*dialog), QStringLiteral("101"));
    // With In1 out of the file its row has no file name any more, so it could be placed again.
    QCOMPARE(dialog->RowFileName(1), QString());
    // The next row stands selected, so "Из файла" goes on where it began.
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    QCOMPARE(fileRows(*dialog), QStringList({"In"}));
    // In2, the last row, was removed just before. With no row after it the selection falls back to
    // In, which goes now.
    click(child<QToolButton>(*dialog, "FromFileBitBtn"));
    QVERIFY(fileRows(*dialog).isEmpty());
    // An empty list has no row to select, so the button goes off by itself.
    QVERIFY(!child<QToolButton>(*dialog, "FromFileBitBtn")->isEnabled());
    QCOMPARE(icons(*dialog), QStringLiteral("000"));

    // All back in, and all out again from the last to the first.
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 0);
    click(child<QToolButton>(*dialog, "AllToFileBitBtn"));
    // Placed anew, the inputs come in the order of the rows, whatever order they were removed in.
    QCOMPARE(dialog->WorkInFiles()[0].Vars, QList<qint32>({0, 1, 2}));
    clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), 1);
    click(child<QToolButton>(*dialog, "AllFromFileBitBtn"));
    QVERIFY(dialog->WorkInFiles()[0].Vars.isEmpty());
    QVERIFY(fileRows(*dialog).isEmpty());
    // Nothing is left in the file to take out, and the buttons for placing do not come back by
    // themselves: a row of the variables has to be clicked first.
    QCOMPARE(transfer(*dialog), QStringLiteral("...."));
    QCOMPARE(icons(*dialog), QStringLiteral("000"));
}

void TestSettingFilesForm::order_data()
{
    QTest::addColumn<QList<qint32>>("vars");
    // The row clicked before the move; -1 leaves the list without a selection.
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<qint32>>("expected");
    // Where the selection must stand afterwards, or -1 for none. It goes with the moved variable,
    // so that repeated clicks carry the same one further.
    QTest::addColumn<int>("selected");
    // Variable 1 at position 1 changes places with variable 0: {0, 1, 2} becomes {1, 0, 2}, with
    // the selection at 0.
    QTest::newRow("second up") << QList<qint32>{0, 1, 2} << 1 << true << QList<qint32>{1, 0, 2} << 0;
    QTest::newRow("last up") << QList<qint32>{0, 1, 2} << 2 << true << QList<qint32>{0, 2, 1} << 1;
    // At either end there is no neighbour to change places with, so order and selection stay as
    // they are.
    QTest::newRow("first up") << QList<qint32>{0, 1, 2} << 0 << true << QList<qint32>{0, 1, 2} << 0;
    QTest::newRow("first down") << QList<qint32>{0, 1, 2} << 0 << false << QList<qint32>{1, 0, 2} << 1;
    QTest::newRow("last down") << QList<qint32>{0, 1, 2} << 2 << false << QList<qint32>{0, 1, 2} << 2;
    QTest::newRow("none selected") << QList<qint32>{0, 1} << -1 << true << QList<qint32>{0, 1} << -1;
}

void TestSettingFilesForm::order()
{
    QFETCH(QList<qint32>, vars);
    QFETCH(int, position);
    QFETCH(bool, up);
    QFETCH(QList<qint32>, expected);
    QFETCH(int, selected);
    const QStringList names{"In", "In1", "In2"};
    const auto dialog = openDialog(names, {}, {{path("a.dat"), vars}}, {});
    QVERIFY(dialog);
    if (position >= 0)
        clickPosition(child<QListWidget>(*dialog, "VarInFilesListView"), position);
    // Not through the click helper, which demands an enabled button: this test makes no claim
    // about the button's state, just that the order comes out right.
    QTest::mouseClick(child<QPushButton>(*dialog, up ? "UpButton" : "DownButton"), Qt::LeftButton);
    QCOMPARE(dialog->WorkInFiles()[0].Vars, expected);
    QStringList rows;
    // Turns the expected numbers into names, so the rows on view are checked along with the
    // working copy. {1, 0, 2} must read In1, In, In2.
    for (const qint32 number : expected)
        rows << names[number];
    QCOMPARE(fileRows(*dialog), rows);
    const QList<QListWidgetItem *> selection = child<QListWidget>(*dialog, "VarInFilesListView")->selectedItems();
    QCOMPARE(selection.isEmpty() ? -1 : child<QListWidget>(*dialog, "VarInFilesListView")->row(selection.first()), selected);
}

// ---------------------------------------------------------------------------
// Files

void TestSettingFilesForm::newFileDialogs()
{
    const auto dialog = openDialog({"In"}, {"Out"}, {}, {});
    QVERIFY(dialog);
    // Each file dialog takes the next answer. The third click on the button finds none left, which
    // counts as a cancel.
    m_dialogs->FileAnswers = {path("in.dat"), path("out")};
    click(child<QPushButton>(*dialog, "NewFile"));
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    click(child<QPushButton>(*dialog, "NewFile"));
    QCOMPARE(m_dialogs->FileDialogs.size(), 2);
    // An input file is picked with an open dialog, as it is there to be read. An output file is
    // about to be emptied, so it takes a save dialog that asks before overwriting.
    QCOMPARE(m_dialogs->History[0].Kind, QStringLiteral("open"));
    QCOMPARE(m_dialogs->FileDialogs[0].Filter, QStringLiteral("Файлы обмена с ОРТАН|*.dat"));
    QCOMPARE(m_dialogs->FileDialogs[0].InitialDir, m_project->ProgramDir + QStringLiteral("dat"));
    QCOMPARE(m_dialogs->History[1].Kind, QStringLiteral("save"));
    QCOMPARE(m_dialogs->FileDialogs[1].Filter, QStringLiteral("Файлы обмены с ОРТАН|*.dat"));
    // The answer was "out" without an extension; listed and created below is "out.dat".
    QCOMPARE(m_dialogs->FileDialogs[1].DefaultExt, QStringLiteral("dat"));
    QVERIFY(m_dialogs->FileDialogs[1].OverwritePrompt);

    // An input file is only named; an output file is made at once.
    QCOMPARE(dialog->WorkInFiles(), Files({{path("in.dat"), {}}}));
    QVERIFY(!QFileInfo::exists(path("in.dat")));
    QCOMPARE(dialog->WorkOutFiles(), Files({{path("out.dat"), {}}}));
    QCOMPARE(contents(path("out.dat")), QByteArray());
    // A new file is chosen at once, so the next variable placed goes into it.
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path("out.dat"));
    QVERIFY(fileRows(*dialog).isEmpty());

    // Cancelled: nothing.
    click(child<QPushButton>(*dialog, "NewFile"));
    QCOMPARE(dialog->WorkOutFiles().size(), 1);
}

void TestSettingFilesForm::newOutputFileIsEmptiedAtOnce()
{
    // Twenty bytes of old content, to make the emptying visible.
    write(path("old.dat"), QByteArray(20, 'x'));
    const auto dialog = openDialog({}, {"Out"}, {}, {{path("a.dat"), {0}}});
    QVERIFY(dialog);
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    m_dialogs->FileAnswers = {path("old.dat")};
    click(child<QPushButton>(*dialog, "NewFile"));
    // The file is empty although the dialog is still open: this happens with the choice of the
    // name, not with OK.
    QCOMPARE(contents(path("old.dat")), QByteArray());
    // The new file goes to the end of the list, after the one already there, and becomes the
    // chosen one.
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path("old.dat"));
    QVERIFY(fileRows(*dialog).isEmpty());
}

void TestSettingFilesForm::listedNameIsIgnored()
{
    // Twelve bytes that must still be there at the end, even after the output side has been given
    // this name.
    write(path("a.dat"), QByteArray(12, 'x'));
    // The path stands in both lists, so the same name is tried once for each kind.
    const auto dialog = openDialog({"In"}, {"Out"}, {{path("a.dat"), {0}}}, {{path("a.dat"), {0}}});
    QVERIFY(dialog);
    m_dialogs->FileAnswers = {path("a.dat"), path("a.dat")};
    click(child<QPushButton>(*dialog, "NewFile"));
    QCOMPARE(dialog->WorkInFiles().size(), 1);
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    click(child<QPushButton>(*dialog, "NewFile"));
    QCOMPARE(dialog->WorkOutFiles().size(), 1);
    // Not even emptied.
    QCOMPARE(contents(path("a.dat")), QByteArray(12, 'x'));
    QCOMPARE(fileRows(*dialog), QStringList({"Out"}));
}

void TestSettingFilesForm::outputFileThatCannotBeMade_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // Here the reason is the system's own text for a folder that does not exist. The other rows
    // name things that do exist but are not regular files, and get a common text.
    QTest::newRow("no folder") << QStringLiteral("missing/out.dat") << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QStringLiteral("folder.dat") << QStringLiteral("Not a regular file");
    // Opening a FIFO to write would wait for a reader, and the station with it.
    QTest::newRow("a FIFO") << QStringLiteral("fifo.dat") << QStringLiteral("Not a regular file");
}

void TestSettingFilesForm::outputFileThatCannotBeMade()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // The folder and the FIFO are made for all rows; the row's name then picks the obstacle.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.dat")));
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.dat")).constData(), 0600), 0);
    const auto dialog = openDialog({}, {"Out"}, {}, {{path("a.dat"), {0}}});
    QVERIFY(dialog);
    click(child<QToolButton>(*dialog, "OutputToolButton"));
    m_dialogs->FileAnswers = {path(name)};
    click(child<QPushButton>(*dialog, "NewFile"));
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")),
             QStringList(QStringLiteral("Cannot create file \"%1\". %2").arg(path(name), reason)));
    // The file is created before its name is listed, so a failure leaves the list as it was.
    QCOMPARE(dialog->WorkOutFiles(), Files({{path("a.dat"), {0}}}));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->count(), 1);

    // " &Изменить" puts the name in place before it reports.
    m_dialogs->FileAnswers = {path(name)};
    click(child<QPushButton>(*dialog, "ChangeBtn"));
    // One error from the new file and one from the change, both for the same name.
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 2);
    // In contrast to a new file, the entry now carries the name that could not be made, and it
    // keeps its variables.
    QCOMPARE(dialog->WorkOutFiles(), Files({{path(name), {0}}}));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path(name));
}

void TestSettingFilesForm::deletingAFile()
{
    const auto dialog = openDialog({"In", "In1", "In2"}, {}, {{path("a.dat"), {0, 2}}, {path("b.dat"), {1}}}, {});
    QVERIFY(dialog);
    QCOMPARE(icons(*dialog), QStringLiteral("111"));
    // The first file was chosen on opening, so this removes it and sets its inputs 0 and 2 free.
    click(child<QPushButton>(*dialog, "DelFileBtn"));
    QCOMPARE(dialog->WorkInFiles(), Files({{path("b.dat"), {1}}}));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->count(), 1);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->itemText(0), path("b.dat"));
    // One file is left, but it is not chosen in place of the deleted one, so a second click cannot
    // delete it by accident.
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), -1);
    QVERIFY(fileRows(*dialog).isEmpty());
    QCOMPARE(icons(*dialog), QStringLiteral("010"));

    // Without a file chosen the file commands do nothing.
    click(child<QPushButton>(*dialog, "DelFileBtn"));
    click(child<QPushButton>(*dialog, "ChangeBtn"));
    // Placing a variable directly is tried as well, since no button could be used for it in this
    // state.
    dialog->PlaceToFile(0);
    QCOMPARE(dialog->WorkInFiles(), Files({{path("b.dat"), {1}}}));
    // The change command returns before it asks for a name.
    QVERIFY(m_dialogs->FileDialogs.isEmpty());

    // Once a file is chosen again the same button works, and the last input loses its file.
    chooseFile(child<QComboBox>(*dialog, "FileComboBox"), 0);
    click(child<QPushButton>(*dialog, "DelFileBtn"));
    QVERIFY(dialog->WorkInFiles().isEmpty());
    QCOMPARE(icons(*dialog), QStringLiteral("000"));
}

void TestSettingFilesForm::changingAFile()
{
    // Both files have content, to tell the two kinds apart: the input side must leave it, the
    // output side must clear it.
    write(path("new.dat"), QByteArray(12, 'x'));
    write(path("other.dat"), QByteArray(12, 'x'));
    const auto dialog = openDialog({"In", "In1"}, {"Out"}, {{path("a.dat"), {1}}, {path("b.dat"), {}}},
                                   {{path("o.dat"), {0}}});
    QVERIFY(dialog);
    m_dialogs->FileAnswers = {path("new.dat")};
    click(child<QPushButton>(*dialog, "ChangeBtn"));
    QCOMPARE(m_dialogs->History[0].Kind, QStringLiteral("open"));
    // The dialog starts at the file being changed, its folder and its name, and not in the
    // program's "dat" folder as for a new file.
    QCOMPARE(m_dialogs->FileDialogs[0].InitialDir, m_dir->path());
    QCOMPARE(m_dialogs->FileDialogs[0].FileName, QStringLiteral("a.dat"));
    // Just the path is replaced: the variables, {1}, and the place in the list stay.
    QCOMPARE(dialog->WorkInFiles()[0], TFileDescription({path("new.dat"), {1}}));
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(*dialog, "FileComboBox")->currentText(), path("new.dat"));
    QCOMPARE(fileRows(*dialog), QStringList({"In1"}));
    // An input file is read, never emptied.
    QCOMPARE(contents(path("new.dat")), QByteArray(12, 'x'));
    clickRow(child<QTreeWidget>(*dialog, "VariableListView"), 1);
    // The status is taken from the changed entry, so the old name must not linger there.
    QCOMPARE(dialog->StatusText(), path("new.dat"));

    click(child<QToolButton>(*dialog, "OutputToolButton"));
    m_dialogs->FileAnswers = {path("other.dat")};
    click(child<QPushButton>(*dialog, "ChangeBtn"));
    QCOMPARE(m_dialogs->History[1].Kind, QStringLiteral("save"));
    QCOMPARE(m_dialogs->FileDialogs[1].FileName, QStringLiteral("o.dat"));
    QCOMPARE(dialog->WorkOutFiles(), Files({{path("other.dat"), {0}}}));
    // Emptied on the change, as a new output file is, without waiting for OK.
    QCOMPARE(contents(path("other.dat")), QByteArray());

    // Cancelled: nothing.
    click(child<QPushButton>(*dialog, "ChangeBtn"));
    QCOMPARE(dialog->WorkOutFiles(), Files({{path("other.dat"), {0}}}));
}

void TestSettingFilesForm::helpShowsItsTopic()
{
    const auto dialog = openDialog({}, {}, {}, {});
    QVERIFY(dialog);
    click(child<QPushButton>(*dialog, "HelpBitBtn"));
    // The viewer is looked up among the dialog's children, so it has to be made with the dialog as
    // its ancestor.
    const auto *viewer = dialog->findChild<THelpViewer *>();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->source(), THelpViewer::TopicUrl(QStringLiteral("filelink")));
}

// ---------------------------------------------------------------------------
// The hand-over

void TestSettingFilesForm::okHandsTheEditsOver()
{
    fillProject();
    // The one file dialog in the script belongs to the new output file.
    m_dialogs->FileAnswers = {path("b.dat")};
    run([](TSettingFilesForm &dialog) {
        // The names come from the project, in the order in which the variables were added.
        QCOMPARE(dialog.InputNames(), QStringList({"Input", "Input1"}));
        QCOMPARE(dialog.OutputNames(), QStringList({"Output", "Output1"}));
        QVERIFY(!child<QCheckBox>(dialog, "FileVarCheckBox")->isChecked());
        QCOMPARE(child<QSpinBox>(dialog, "IntervalSpinEdit")->value(), 40);
        clickRow(child<QTreeWidget>(dialog, "VariableListView"), 1);
        // The first input file is the chosen one, so Input1 joins Input there and the list becomes
        // {0, 1}.
        click(child<QToolButton>(dialog, "ToFileBitBtn"));
        click(child<QToolButton>(dialog, "OutputToolButton"));
        click(child<QPushButton>(dialog, "NewFile"));
        clickRow(child<QTreeWidget>(dialog, "VariableListView"), 1);
        // The new file is the chosen one, so Output1 goes there although another file holds it
        // already.
        click(child<QToolButton>(dialog, "ToFileBitBtn"));
        click(child<QCheckBox>(dialog, "FileVarCheckBox"));
        child<QSpinBox>(dialog, "IntervalSpinEdit")->setFocus();
        // Selects the whole number first, so that the digits typed next replace the 40 instead of
        // being added to it.
        QTest::keyClick(child<QSpinBox>(dialog, "IntervalSpinEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(child<QSpinBox>(dialog, "IntervalSpinEdit"), QStringLiteral("250"));
        click(child<QPushButton>(dialog, "OkBitBtn"));
    });
    QCOMPARE(m_exchange->InFiles(), Files({{path("a.dat"), {0, 1}}}));
    // The first output file keeps its order, {1, 0}, and the new one follows with Output1.
    QCOMPARE(m_exchange->OutFiles(), Files({{path("a.dat"), {1, 0}}, {path("b.dat"), {1}}}));
    QVERIFY(m_exchange->DosMode());
    QCOMPARE(m_exchange->Settings().Period, 250);

    // The dialog goes with its command.
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TSettingFilesForm *>(window));
}

void TestSettingFilesForm::periodZeroIsAccepted()
{
    fillProject();
    // Both lists name this file, and an exchange whose files cannot be opened does not start, so
    // it is written beforehand.
    write(path("a.dat"), QByteArray(4 + 16, '\0'));
    QVERIFY(m_exchange->StartExchange());
    // Shows that the timer runs at 40, so that finding it stopped later is the work of the new
    // period.
    QVERIFY(m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    run([](TSettingFilesForm &dialog) {
        child<QSpinBox>(dialog, "IntervalSpinEdit")->setFocus();
        QTest::keyClick(child<QSpinBox>(dialog, "IntervalSpinEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(child<QSpinBox>(dialog, "IntervalSpinEdit"), QStringLiteral("0"));
        // Return in the number field accepts the dialog, with no click on OK; the zero found below
        // has come this way.
        QTest::keyClick(child<QSpinBox>(dialog, "IntervalSpinEdit"), Qt::Key_Return);
    });
    QCOMPARE(m_exchange->Settings().Period, 0);
    // No exchange ticks; the display ticks go on.
    QVERIFY(!m_exchange->findChild<QTimer *>(QStringLiteral("ExchangeTimer"))->isActive());
    // Period 0 stops the exchange of files without ending the exchange itself, so the display
    // still has something to follow.
    QVERIFY(m_exchange->IsDisplaying());
    m_exchange->StopExchange();
}

void TestSettingFilesForm::cancelChangesNothingButKeepsTheFileMade()
{
    fillProject();
    // Copies taken before the dialog runs, to compare with what it leaves.
    const Files in = m_exchange->InFiles();
    const Files out = m_exchange->OutFiles();
    m_dialogs->FileAnswers = {path("made.dat")};
    // Touches each part that OK would hand over, namely both lists, Dos mode and the period, so
    // that one of them slipping through on Cancel would be noticed.
    run([](TSettingFilesForm &dialog) {
        clickRow(child<QTreeWidget>(dialog, "VariableListView"), 1);
        click(child<QToolButton>(dialog, "ToFileBitBtn"));
        click(child<QToolButton>(dialog, "OutputToolButton"));
        click(child<QPushButton>(dialog, "NewFile"));
        clickRow(child<QTreeWidget>(dialog, "VariableListView"), 0);
        click(child<QToolButton>(dialog, "ToFileBitBtn"));
        click(child<QCheckBox>(dialog, "FileVarCheckBox"));
        child<QSpinBox>(dialog, "IntervalSpinEdit")->setFocus();
        QTest::keyClick(child<QSpinBox>(dialog, "IntervalSpinEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(child<QSpinBox>(dialog, "IntervalSpinEdit"), QStringLiteral("7"));
        click(child<QPushButton>(dialog, "CancelBitBtn"));
    });
    QCOMPARE(m_exchange->InFiles(), in);
    QCOMPARE(m_exchange->OutFiles(), out);
    QVERIFY(!m_exchange->DosMode());
    QCOMPARE(m_exchange->Settings().Period, 40);
    // An empty array, and not the text for an absent file, shows that the file exists. It was
    // created when its name was chosen, and Cancel does not take that back.
    QCOMPARE(contents(path("made.dat")), QByteArray());

    // Escape is a cancel too.
    run([](TSettingFilesForm &dialog) {
        // This second run gets a new dialog with Dos mode off again, so the click turns it on, and
        // Escape must throw that away.
        click(child<QCheckBox>(dialog, "FileVarCheckBox"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QVERIFY(!m_exchange->DosMode());
}

void TestSettingFilesForm::aProjectOpenedMeanwhileKeepsItsFiles()
{
    // Gives the old project files and a period of its own, so that edits carried over by mistake
    // would differ from what a new project has.
    fillProject();
    run([this](TSettingFilesForm &dialog) {
        // An edit is pending when the project changes, so OK has something that it must not hand
        // over.
        click(child<QCheckBox>(dialog, "FileVarCheckBox"));
        // What the automation server's deferred opening does while the loop runs.
        m_project->NewProject();
        // The dialog is accepted as usual, but its lists speak of the variables of a project that
        // is gone.
        click(child<QPushButton>(dialog, "OkBitBtn"));
    });
    // What stands here are the files of the new project, one name for both directions with no
    // variables in it.
    QCOMPARE(m_exchange->InFiles(), Files({{m_project->ProgramDir + QStringLiteral("000.dat"), {}}}));
    QCOMPARE(m_exchange->OutFiles(), m_exchange->InFiles());
    // The box was ticked in the dialog; the new project has not taken it over.
    QVERIFY(!m_exchange->DosMode());
}

QTEST_MAIN(TestSettingFilesForm)
#include "tst_settingfilesform.moc"
