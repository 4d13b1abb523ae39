/*
 * Runs the modal dialog in which the operator spreads the project's inputs and outputs over
 * exchange files, orders them within a file and sets the exchange period. Run copies the
 * exchange's settings into the dialog through Load, and showing the dialog fills the widgets for
 * one kind at a time, inputs or outputs. A variable is known by its number, which is at once its
 * row in the project's list, its row in VariableListView and the value stored in a file's Vars.
 * The button handlers change the working file lists and the widgets side by side, so FileComboBox
 * stays parallel to the shown kind's files and VarInFilesListView to the selected file's Vars. The
 * exchange sees the result only when Run applies Edited after OK.
 */
#include "SettingFilesForm.h"

#include "project/Exchange.h"
#include "project/ExchangeFiles.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

// The window's outer size is 477 x 411; on a frame of 4 pixels a side and a
// title of 19 that leaves this client area.
constexpr QSize ClientSize(469, 384);
constexpr int ToolBarHeight = 29;
constexpr QSize IconSize(16, 16);
constexpr int VariableColumnWidth = 130;
constexpr int StatusPanelWidth = 150;
constexpr int StatusBarHeight = 19;
// The spin box clamps to 0..MaxInterval, so a period of 12000 handed to Load is shown as 10000,
// and Edited returns 10000.
constexpr int MaxInterval = 10000;
// Stands in the spin box only until Load puts the exchange's own period there.
constexpr int DesignInterval = 40;

// The variable rows: the name in column 0, the file holding the variable in
// the hidden column 1, and whether it is in a file in a role of column 0.
constexpr int FileColumn = 1;
constexpr int InFileRole = Qt::UserRole;

const QString InputFilter = QStringLiteral("Файлы обмена с ОРТАН|*.dat");
const QString OutputFilter = QStringLiteral("Файлы обмены с ОРТАН|*.dat");
// Serves twice in FileDialog: as the default extension of a new output file and as the name of the
// folder where the choice of an input file begins.
const QString DatExtension = QStringLiteral("dat");

// The position of a name in the result is the variable's number, so no row may be skipped or
// reordered here.
QStringList NamesOf(const QStandardItemModel *list)
{
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names << Variables::Name(list->item(row));
    return names;
}

} // namespace

// The order matters: buildLists ends by disabling the transfer buttons it has just made, and
// nameWidgets goes through every widget pointer, so it must come after all the build steps. No
// rows are filled here; that waits for the first showing, after Load.
TSettingFilesForm::TSettingFilesForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Настройка файлов обмена данными"));
    setFixedSize(ClientSize);
    // refreshRow picks by position: 0 is a variable in no file, 1 a variable that some file of the
    // shown kind holds.
    ImageList1 = {QIcon(QStringLiteral(":/icons/var-free.svg")), QIcon(QStringLiteral(":/icons/var-in-file.svg"))};
    buildToolBar();
    buildLists();
    buildButtons();
    buildBottom();
    nameWidgets();
}

TSettingFilesForm::~TSettingFilesForm() = default;

// Gives each widget its member's name as object name, by which findChild and style sheets can
// reach it. A widget added to the dialog needs a line here, and must exist before this runs, since
// the loop dereferences each pointer.
void TSettingFilesForm::nameWidgets()
{
    const std::pair<QObject *, const char *> named[] = {
        {ToolBar1, "ToolBar1"},
        {InputToolButton, "InputToolButton"},
        {OutputToolButton, "OutputToolButton"},
        {FileTypeLabel, "FileTypeLabel"},
        {FileComboBox, "FileComboBox"},
        {VariableListView, "VariableListView"},
        {ToFileBitBtn, "ToFileBitBtn"},
        {FromFileBitBtn, "FromFileBitBtn"},
        {AllToFileBitBtn, "AllToFileBitBtn"},
        {AllFromFileBitBtn, "AllFromFileBitBtn"},
        {VarInFilesListView, "VarInFilesListView"},
        {NewFile, "NewFile"},
        {DelFileBtn, "DelFileBtn"},
        {ChangeBtn, "ChangeBtn"},
        {UpButton, "UpButton"},
        {DownButton, "DownButton"},
        {FileVarCheckBox, "FileVarCheckBox"},
        {IntervalLabel, "IntervalLabel"},
        {IntervalSpinEdit, "IntervalSpinEdit"},
        {UnitLabel, "UnitLabel"},
        {OkBitBtn, "OkBitBtn"},
        {HelpBitBtn, "HelpBitBtn"},
        {CancelBitBtn, "CancelBitBtn"},
        {StatusBar1, "StatusBar1"},
        {StatusPanel, "StatusPanel"},
    };
    for (const auto &[widget, name] : named)
        widget->setObjectName(QLatin1String(name));
}

// ---------------------------------------------------------------------------
// Controls

void TSettingFilesForm::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(IconSize);
    ToolBar1->layout()->setContentsMargins(2, 2, 2, 2);
    ToolBar1->setGeometry(0, 0, ClientSize.width(), ToolBarHeight);

    // The two kind buttons are checkable but not exclusive by themselves; showKind and the click
    // handlers keep exactly one of them down.
    const auto addKindButton = [this](const QString &hint, const QString &icon) {
        auto *button = new QToolButton(ToolBar1);
        button->setIcon(QIcon(icon));
        button->setIconSize(IconSize);
        button->setToolTip(hint);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(button);
        return button;
    };
    InputToolButton = addKindButton(QStringLiteral("Входы"), QStringLiteral(":/icons/input-link.svg"));
    OutputToolButton = addKindButton(QStringLiteral("Выходы"), QStringLiteral(":/icons/output-link.svg"));
    InputToolButton->setChecked(true);
    // The clicked signal, unlike toggled, is not emitted by setChecked, so showKind can set both
    // buttons without calling these handlers again.
    connect(InputToolButton, &QToolButton::clicked, this, &TSettingFilesForm::InputToolButtonClick);
    connect(OutputToolButton, &QToolButton::clicked, this, &TSettingFilesForm::OutputToolButtonClick);
}

void TSettingFilesForm::buildLists()
{
    VariableListView = new QTreeWidget(this);
    VariableListView->setGeometry(8, 36, 152, 268);
    VariableListView->setColumnCount(2);
    VariableListView->setHeaderLabels({QStringLiteral("Входы"), QString()});
    VariableListView->setColumnHidden(FileColumn, true);
    VariableListView->setColumnWidth(0, VariableColumnWidth);
    VariableListView->header()->setStretchLastSection(false);
    VariableListView->header()->setSectionsMovable(false);
    VariableListView->setRootIsDecorated(false);
    VariableListView->setItemsExpandable(false);
    VariableListView->setUniformRowHeights(true);
    VariableListView->setIconSize(IconSize);
    VariableListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several rows can be highlighted, yet the single transfer acts on one row only, the one
    // selectedVariable returns.
    VariableListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on the row already selected says "this one" again, after the
    // file list had the buttons' attention; the selection alone would not.
    connect(VariableListView, &QTreeWidget::itemSelectionChanged, this, &TSettingFilesForm::VariableListViewSelectItem);
    connect(VariableListView, &QTreeWidget::itemClicked, this, &TSettingFilesForm::VariableListViewSelectItem);

    FileTypeLabel = new QLabel(QStringLiteral("Файл входа :"), this);
    FileTypeLabel->setGeometry(208, 34, 170, 16);
    FileComboBox = new QComboBox(this);
    FileComboBox->setGeometry(208, 51, 170, 22);
    FileComboBox->setEditable(false);
    FileComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FileTypeLabel->setBuddy(FileComboBox);
    // The activated signal comes only from the user's choice. Code that changes the current index
    // itself, as showKind, addFile and DelFileBtnClick do, has to refill or clear
    // VarInFilesListView on its own.
    connect(FileComboBox, &QComboBox::activated, this, &TSettingFilesForm::FileComboBoxChange);
    // Full paths rarely fit the box: the whole of the chosen one is its hint.
    connect(FileComboBox, &QComboBox::currentTextChanged, FileComboBox, &QWidget::setToolTip);

    VarInFilesListView = new QListWidget(this);
    VarInFilesListView->setGeometry(208, 80, 170, 224);
    VarInFilesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VarInFilesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(VarInFilesListView, &QListWidget::itemSelectionChanged, this,
            &TSettingFilesForm::VarInFilesListViewSelectItem);
    connect(VarInFilesListView, &QListWidget::itemClicked, this, &TSettingFilesForm::VarInFilesListViewSelectItem);

    ToFileBitBtn = addTransferButton(QStringLiteral("В файл"), QStringLiteral("to-file"), 100);
    FromFileBitBtn = addTransferButton(QStringLiteral("Из файла"), QStringLiteral("from-file"), 132);
    AllToFileBitBtn = addTransferButton(QStringLiteral("Все в файл"), QStringLiteral("all-to-file"), 180);
    AllFromFileBitBtn = addTransferButton(QStringLiteral("Все из файла"), QStringLiteral("all-from-file"), 212);
    connect(ToFileBitBtn, &QToolButton::clicked, this, &TSettingFilesForm::ToFileBitBtnClick);
    connect(FromFileBitBtn, &QToolButton::clicked, this, &TSettingFilesForm::FromFileBitBtnClick);
    connect(AllToFileBitBtn, &QToolButton::clicked, this, &TSettingFilesForm::AllToFileBitBtnClick);
    connect(AllFromFileBitBtn, &QToolButton::clicked, this, &TSettingFilesForm::AllFromFileBitBtnClick);
    // Nothing is selected yet; the two selection handlers switch the buttons on.
    enableTransfer(false);
}

// The icon is given by its bare name: "to-file" becomes ":/icons/to-file.svg". The buttons stand
// in the gap between the two lists, from x 168 to 200, and only their top differs.
QToolButton *TSettingFilesForm::addTransferButton(const QString &hint, const QString &icon, int top)
{
    auto *button = new QToolButton(this);
    button->setGeometry(168, top, 32, 26);
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    button->setIconSize(IconSize);
    button->setToolTip(hint);
    return button;
}

QPushButton *TSettingFilesForm::addButton(const QString &caption, QRect place)
{
    auto *button = new QPushButton(caption, this);
    button->setGeometry(place);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the one with the focus
    // would then take over the Enter key. Switched off, the default stays with OK, which
    // buildBottom makes the default button.
    button->setAutoDefault(false);
    return button;
}

void TSettingFilesForm::buildButtons()
{
    constexpr int Left = 386;
    constexpr int Width = 76;
    constexpr int Height = 25;
    NewFile = addButton(QStringLiteral(" + &Файл"), {Left, 50, Width, Height});
    DelFileBtn = addButton(QStringLiteral("&Удалить"), {Left, 80, Width, Height});
    ChangeBtn = addButton(QStringLiteral(" &Изменить"), {Left, 110, Width, Height});
    UpButton = addButton(QStringLiteral("&Вверх"), {Left, 180, Width, Height});
    DownButton = addButton(QStringLiteral("В&низ"), {Left, 210, Width, Height});
    connect(NewFile, &QPushButton::clicked, this, &TSettingFilesForm::NewFileClick);
    connect(DelFileBtn, &QPushButton::clicked, this, &TSettingFilesForm::DelFileBtnClick);
    connect(ChangeBtn, &QPushButton::clicked, this, &TSettingFilesForm::ChangeBtnClick);
    connect(UpButton, &QPushButton::clicked, this, &TSettingFilesForm::UpButtonClick);
    connect(DownButton, &QPushButton::clicked, this, &TSettingFilesForm::DownButtonClick);
}

void TSettingFilesForm::buildBottom()
{
    FileVarCheckBox = new QCheckBox(QStringLiteral("Dos Mode"), this);
    FileVarCheckBox->setGeometry(8, 312, 100, 20);

    IntervalLabel = new QLabel(QStringLiteral("Период файлового обмена :"), this);
    IntervalLabel->setGeometry(8, 338, 172, 22);
    IntervalSpinEdit = new QSpinBox(this);
    IntervalSpinEdit->setGeometry(180, 338, 66, 22);
    // The range is set before any value, because a QSpinBox cuts a value to the range it has at
    // that moment and starts with a maximum of 99.
    IntervalSpinEdit->setRange(0, MaxInterval);
    IntervalSpinEdit->setValue(DesignInterval);
    IntervalLabel->setBuddy(IntervalSpinEdit);
    UnitLabel = new QLabel(QStringLiteral("миллисекунд"), this);
    UnitLabel->setGeometry(252, 338, 90, 22);

    OkBitBtn = addButton(QStringLiteral("&OK"), {208, 310, 76, 25});
    OkBitBtn->setDefault(true);
    HelpBitBtn = addButton(QStringLiteral("&Help"), {297, 310, 76, 25});
    CancelBitBtn = addButton(QStringLiteral("&Cancel"), {386, 310, 76, 25});
    connect(OkBitBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpBitBtn, &QPushButton::clicked, this, &TSettingFilesForm::HelpBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    // The bar is placed by hand, as the dialog has no layout: its top is at 384 - 19 = 365, just
    // below the interval row, which ends at 338 + 22 = 360.
    StatusBar1->setGeometry(0, ClientSize.height() - StatusBarHeight, ClientSize.width(), StatusBarHeight);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setFixedWidth(StatusPanelWidth);
    StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusBar1->addWidget(StatusPanel);
}

QString TSettingFilesForm::StatusText() const
{
    return StatusPanel->text();
}

// ---------------------------------------------------------------------------
// What the dialog shows

void TSettingFilesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised dialog is no new showing.
    if (!event->spontaneous())
        FormActivate();
}

void TSettingFilesForm::FormActivate()
{
    // Each new showing rebuilds the widgets from the working lists for the kind last shown. Load
    // stores the lists without touching the list widgets, so it has to run before the dialog is
    // shown.
    showKind(m_showOutputs ? OutputsKind : InputsKind);
}

void TSettingFilesForm::ChangeVarType(int kind)
{
    // A click on the kind already shown must do nothing, since showKind would drop the selection
    // and jump back to the first file.
    if ((kind == OutputsKind) == m_showOutputs)
        return;
    showKind(kind);
}

void TSettingFilesForm::showKind(int kind)
{
    enableTransfer(false);
    // Set before anything is filled: refreshRow, reached through FillVariableLIst, searches the
    // input or the output files according to this flag, and would otherwise mark the new rows by
    // the files of the other kind.
    m_showOutputs = kind == OutputsKind;
    InputToolButton->setChecked(!m_showOutputs);
    OutputToolButton->setChecked(m_showOutputs);
    FillVariableLIst(ShownNames());
    VariableListView->headerItem()->setText(0, m_showOutputs ? QStringLiteral("Выходы") : QStringLiteral("Входы"));
    FileTypeLabel->setText(m_showOutputs ? QStringLiteral("Файл выхода :") : QStringLiteral("Файл входа :"));
    FileComboBox->clear();
    for (const TFileDescription &file : WorkFiles())
        FileComboBox->addItem(file.FilePath);
    // Setting the index in code does not run FileComboBoxChange, so the variables of the first
    // file are filled in below. With no files the index is -1, SelectedFile returns null and the
    // list stays empty.
    FileComboBox->setCurrentIndex(WorkFiles().isEmpty() ? -1 : 0);
    VarInFilesListView->clear();
    if (const TFileDescription *file = SelectedFile())
        FillVarInFileList(*file);
}

void TSettingFilesForm::FillVariableLIst(const QStringList &names)
{
    VariableListView->clear();
    for (const QString &name : names) {
        auto *row = new QTreeWidgetItem(VariableListView);
        row->setText(0, name);
        // The row is already in the tree here, and has to be: refreshRow finds it by its index,
        // which is also the variable's number. Sorting the tree would break that link.
        refreshRow(VariableListView->indexOfTopLevelItem(row));
    }
}

void TSettingFilesForm::FillVarInFileList(const TFileDescription &file)
{
    // One row is added for each entry of Vars, in the same order, so that a row's position can be
    // used as an index into Vars. A number beyond the names gives an empty caption rather than no
    // row, which keeps the two in step.
    VarInFilesListView->clear();
    for (const qint32 number : file.Vars)
        VarInFilesListView->addItem(ShownNames().value(number));
}

bool TSettingFilesForm::FindInVarFilesList(int number, QString &fileName) const
{
    // Only files of the shown kind are searched, because inputs and outputs are numbered
    // separately: number 2 among the inputs is another variable than number 2 among the outputs.
    const QList<TFileDescription> &files = m_showOutputs ? m_workOutFiles : m_workInFiles;
    const auto found = std::ranges::find_if(files, [number](const TFileDescription &file) {
        return file.Vars.contains(number);
    });
    // When several files hold the variable, the first in list order is reported: an output in the
    // second and third files yields the second. When none does, fileName is left as it was.
    if (found == files.end())
        return false;
    fileName = found->FilePath;
    return true;
}

void TSettingFilesForm::refreshRow(int row)
{
    QTreeWidgetItem *item = VariableListView->topLevelItem(row);
    if (!item)
        return;
    // Starts empty, so a variable that has left its last file also loses the name in the hidden
    // column. The row is derived from the working lists, so these must be changed before this
    // method is called.
    QString fileName;
    const bool inFile = FindInVarFilesList(row, fileName);
    item->setIcon(0, ImageList1.value(inFile ? 1 : 0));
    item->setData(0, InFileRole, inFile);
    item->setText(FileColumn, fileName);
}

bool TSettingFilesForm::RowInFile(int row) const
{
    // Reads the mark that refreshRow left instead of searching the files again; it is true for a
    // variable in any file of the shown kind, not just in the selected one. A row that does not
    // exist counts as free.
    const QTreeWidgetItem *item = VariableListView->topLevelItem(row);
    return item && item->data(0, InFileRole).toBool();
}

QString TSettingFilesForm::RowFileName(int row) const
{
    const QTreeWidgetItem *item = VariableListView->topLevelItem(row);
    return item ? item->text(FileColumn) : QString();
}

TFileDescription *TSettingFilesForm::SelectedFile()
{
    // The combo box index is used directly as an index into the working list, so entries must be
    // added to and removed from both together. The pointer leads into that list: do not keep it
    // across an addition or removal of files or a nested event loop.
    const int k = FileComboBox->currentIndex();
    return k >= 0 && k < WorkFiles().size() ? &WorkFiles()[k] : nullptr;
}

void TSettingFilesForm::enableTransfer(bool enabled)
{
    for (QToolButton *button : {ToFileBitBtn, FromFileBitBtn, AllToFileBitBtn, AllFromFileBitBtn})
        button->setEnabled(enabled);
}

QTreeWidgetItem *TSettingFilesForm::selectedVariable() const
{
    // The current row need not be a selected one: a Ctrl+click can deselect it and leave it
    // current. The first selected row is taken then, or null when there is none.
    QTreeWidgetItem *current = VariableListView->currentItem();
    if (current && current->isSelected())
        return current;
    return VariableListView->selectedItems().value(0, nullptr);
}

int TSettingFilesForm::selectedPosition() const
{
    // Gives -1 when nothing is selected; the callers test for that before they index Vars.
    const QListWidgetItem *current = VarInFilesListView->currentItem();
    if (current && current->isSelected())
        return VarInFilesListView->currentRow();
    const QList<QListWidgetItem *> selected = VarInFilesListView->selectedItems();
    return selected.isEmpty() ? -1 : VarInFilesListView->row(selected.first());
}

void TSettingFilesForm::selectPosition(int position)
{
    VarInFilesListView->setCurrentRow(position);
}

// ---------------------------------------------------------------------------
// Choosing

void TSettingFilesForm::InputToolButtonClick()
{
    ChangeVarType(InputsKind);
    // A check-style button clicked while down would come up again.
    InputToolButton->setChecked(true);
    OutputToolButton->setChecked(false);
}

void TSettingFilesForm::OutputToolButtonClick()
{
    ChangeVarType(OutputsKind);
    OutputToolButton->setChecked(true);
    InputToolButton->setChecked(false);
}

void TSettingFilesForm::FileComboBoxChange()
{
    if (const TFileDescription *file = SelectedFile())
        FillVarInFileList(*file);
    else
        VarInFilesListView->clear();
}

void TSettingFilesForm::VariableListViewSelectItem()
{
    // This also runs when the selection is cleared. With no row selected the buttons stay as they
    // were.
    QTreeWidgetItem *row = selectedVariable();
    if (!row)
        return;
    // Without a file of this kind there is nowhere to place a variable, so all four buttons go
    // off.
    if (WorkFiles().isEmpty()) {
        enableTransfer(false);
        return;
    }
    // The list touched last decides the direction: a choice here allows only moves into the file,
    // a choice in VarInFilesListView only moves out of it.
    FromFileBitBtn->setEnabled(false);
    AllFromFileBitBtn->setEnabled(false);
    AllToFileBitBtn->setEnabled(true);
    // An output may be placed repeatedly, so its button is on no matter which files already hold
    // it.
    if (m_showOutputs) {
        ToFileBitBtn->setEnabled(true);
        return;
    }
    const int number = VariableListView->indexOfTopLevelItem(row);
    const bool hasFile = RowInFile(number);
    StatusPanel->setText(hasFile ? RowFileName(number) : QString());
    StatusPanel->setToolTip(StatusPanel->text());
    // An input that any input file holds cannot be placed again; the status panel names that file.
    ToFileBitBtn->setEnabled(!hasFile);
}

void TSettingFilesForm::VarInFilesListViewSelectItem()
{
    // A cleared selection is ignored, so emptying this list does not switch the removing buttons
    // on.
    if (selectedPosition() < 0)
        return;
    FromFileBitBtn->setEnabled(true);
    AllFromFileBitBtn->setEnabled(true);
    ToFileBitBtn->setEnabled(false);
    AllToFileBitBtn->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Placing and removing

void TSettingFilesForm::PlaceToFile(int row)
{
    TFileDescription *file = SelectedFile();
    if (!file || row < 0 || row >= VariableListView->topLevelItemCount())
        return;
    // An output may stand in a file any number of times, an input once.
    if (!m_showOutputs && file->Vars.contains(row))
        return;
    // The number and its row are both added at the end, which keeps positions equal. refreshRow
    // comes last because it searches Vars for the number just added.
    file->Vars.append(row);
    VarInFilesListView->addItem(ShownNames().value(row));
    refreshRow(row);
}

void TSettingFilesForm::RemoveFromFile(int position)
{
    TFileDescription *file = SelectedFile();
    if (!file || position < 0 || position >= file->Vars.size())
        return;
    // The number is taken out first, as refreshRow needs it after the entry is gone. takeItem
    // hands the row over to the caller, hence the delete.
    const qint32 number = file->Vars.takeAt(position);
    delete VarInFilesListView->takeItem(position);
    // The icon says whether the variable is still in some file of its kind.
    refreshRow(number);
}

void TSettingFilesForm::ToFileBitBtnClick()
{
    QTreeWidgetItem *row = selectedVariable();
    if (!row)
        return;
    const int number = VariableListView->indexOfTopLevelItem(row);
    // Stricter than PlaceToFile, which looks only into the selected file: an input held by the
    // first file is refused here even while the second is selected.
    if (!m_showOutputs && RowInFile(number))
        return;
    PlaceToFile(number);
}

void TSettingFilesForm::AllToFileBitBtnClick()
{
    if (!SelectedFile())
        return;
    // Only variables in no file of this kind are added, outputs included. With four variables of
    // which number 1 is already placed, 0, 2 and 3 are appended in that order. The single button
    // is the way to repeat an output.
    for (int row = 0; row < VariableListView->topLevelItemCount(); ++row)
        if (!RowInFile(row))
            PlaceToFile(row);
}

void TSettingFilesForm::FromFileBitBtnClick()
{
    const int position = selectedPosition();
    if (position < 0)
        return;
    RemoveFromFile(position);
    // Counted after the removal. Taking position 4 out of five rows leaves 4, and min(4, 3)
    // selects the new last row; taking position 1 selects position 1 again, which is now the row
    // that followed.
    const int left = VarInFilesListView->count();
    if (left == 0)
        FromFileBitBtn->setEnabled(false);
    else
        // The next row takes the place of the one removed, so that the
        // button goes on removing where the operator started.
        selectPosition(std::min(position, left - 1));
}

void TSettingFilesForm::AllFromFileBitBtnClick()
{
    if (!SelectedFile())
        return;
    // Runs from the end so that the positions still to come do not shift.
    for (int position = VarInFilesListView->count() - 1; position >= 0; --position)
        RemoveFromFile(position);
    // Switched off after the loop, since taking out the selected row can make the list select a
    // neighbour, and VarInFilesListViewSelectItem would then switch both on again.
    FromFileBitBtn->setEnabled(false);
    AllFromFileBitBtn->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Order

void TSettingFilesForm::UpButtonClick()
{
    TFileDescription *file = SelectedFile();
    const int position = selectedPosition();
    // The first row cannot go up, and -1 for no selection is caught by the same test.
    if (!file || position <= 0 || position >= file->Vars.size())
        return;
    // Vars and the visible rows are reordered alike: position 2 is swapped with 1, and its row is
    // taken out and put back at 1. The moved row is selected again, so repeated clicks carry the
    // same variable further.
    file->Vars.swapItemsAt(position - 1, position);
    QListWidgetItem *moved = VarInFilesListView->takeItem(position);
    VarInFilesListView->insertItem(position - 1, moved);
    selectPosition(position - 1);
}

void TSettingFilesForm::DownButtonClick()
{
    TFileDescription *file = SelectedFile();
    const int position = selectedPosition();
    if (!file || position < 0 || position + 1 >= file->Vars.size())
        return;
    // The insert index is right after the row has been taken out: moving position 2 down, the old
    // row 3 slides to 2, and inserting at 3 lands just behind it.
    file->Vars.swapItemsAt(position, position + 1);
    QListWidgetItem *moved = VarInFilesListView->takeItem(position);
    VarInFilesListView->insertItem(position + 1, moved);
    selectPosition(position + 1);
}

// ---------------------------------------------------------------------------
// Files

bool TSettingFilesForm::CreateOutputFile(const QString &fileName)
{
    // CreateEmpty fills in the reason on failure. The user is told here, so callers only need the
    // result.
    QString reason;
    if (ExchangeFiles::CreateEmpty(fileName, reason))
        return true;
    TDialogs::instance().ShowError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason));
    return false;
}

bool TSettingFilesForm::AddToInputList(const QString &fileName)
{
    return addFile(InputsKind, fileName);
}

bool TSettingFilesForm::AddToOutputList(const QString &fileName)
{
    return addFile(OutputsKind, fileName);
}

bool TSettingFilesForm::addFile(int kind, const QString &fileName)
{
    QList<TFileDescription> &files = kind == OutputsKind ? m_workOutFiles : m_workInFiles;
    // Looked up before an output file is created, so choosing a name already in the list touches
    // neither the list nor the disk.
    const bool listed = std::ranges::any_of(files, [&](const TFileDescription &file) {
        return file.FilePath == fileName;
    });
    if (fileName.isEmpty() || listed)
        return false;
    // An output file that cannot be created is not listed. An input file is listed without being
    // opened or checked here.
    if (kind == OutputsKind && !CreateOutputFile(fileName))
        return false;
    files.append({fileName, {}});
    // The combo box shows one kind only. A file added to the other kind goes just into its working
    // list and appears when showKind next fills the box.
    if ((kind == OutputsKind) == m_showOutputs) {
        FileComboBox->addItem(fileName);
        FileComboBox->setCurrentIndex(FileComboBox->count() - 1);
        FillVarInFileList(files.last());
    }
    return true;
}

TFileDialogOptions TSettingFilesForm::FileDialog() const
{
    TFileDialogOptions options;
    if (m_showOutputs) {
        options.Filter = OutputFilter;
        options.DefaultExt = DatExtension;
        // Choosing a file here empties it: the dialog asks before it does.
        options.OverwritePrompt = true;
        options.InitialDir = m_programDir;
    } else {
        options.Filter = InputFilter;
        // No separator is put in between, so this counts on m_programDir ending with one: "/app/"
        // gives "/app/dat".
        options.InitialDir = m_programDir + DatExtension;
    }
    return options;
}

QString TSettingFilesForm::ChooseFile(const TFileDialogOptions &options) const
{
    return m_showOutputs ? TDialogs::instance().SaveFileName(options) : TDialogs::instance().OpenFileName(options);
}

void TSettingFilesForm::NewFileClick()
{
    const QString fileName = ChooseFile(FileDialog());
    if (fileName.isEmpty())
        return;
    if (m_showOutputs)
        AddToOutputList(fileName);
    else
        AddToInputList(fileName);
}

void TSettingFilesForm::DelFileBtnClick()
{
    // The index is kept from the start because removing the combo box entry moves the current
    // index.
    const int k = FileComboBox->currentIndex();
    const TFileDescription *file = SelectedFile();
    if (!file)
        return;
    // The variables are released while the file is still the selected one, since RemoveFromFile
    // works on the selected file; it also updates the icon of each variable's row. Only then may
    // the file leave the combo box and the working list.
    for (int position = int(file->Vars.size()) - 1; position >= 0; --position)
        RemoveFromFile(position);
    FileComboBox->removeItem(k);
    WorkFiles().removeAt(k);
    // Qt would move on to a neighbouring file. None is selected instead, so SelectedFile returns
    // null until the user picks a file, adds one or switches the kind.
    FileComboBox->setCurrentIndex(-1);
    VarInFilesListView->clear();
}

void TSettingFilesForm::ChangeBtnClick()
{
    if (!SelectedFile())
        return;
    // Keeps its own copy of the path, so it stays valid whatever happens to the file list while
    // the file dialog is open.
    const QFileInfo old(SelectedFile()->FilePath);
    TFileDialogOptions options = FileDialog();
    options.InitialDir = old.absolutePath();
    options.FileName = old.fileName();
    const QString fileName = ChooseFile(options);
    // The file dialog's loop ran events: look the file up again.
    TFileDescription *file = SelectedFile();
    if (fileName.isEmpty() || !file)
        return;
    // Only the path changes; the file keeps its variables, their order and its place in the list.
    file->FilePath = fileName;
    FileComboBox->setItemText(FileComboBox->currentIndex(), fileName);
    // The rows of the file's variables carry its new name.
    for (int row = 0; row < VariableListView->topLevelItemCount(); ++row)
        refreshRow(row);
    if (m_showOutputs)
        CreateOutputFile(fileName);
}

void TSettingFilesForm::HelpBitBtnClick()
{
    // A window of the dialog's own: the dialog is modal, and only its own
    // windows stay usable while it is open.
    THelpViewer::Show(QStringLiteral("filelink"), this);
}

// ---------------------------------------------------------------------------
// The hand-over

void TSettingFilesForm::Load(const TExchange::TSettings &settings, const QStringList &inputNames,
                             const QStringList &outputNames, const QString &programDir)
{
    // Only stores the data and sets the two plain controls. The lists are filled by the showing
    // that follows, so calling this on a visible dialog would leave the old rows standing.
    m_programDir = programDir;
    FileVarCheckBox->setChecked(settings.DosMode);
    m_inputNames = inputNames;
    m_outputNames = outputNames;
    m_workInFiles = settings.InFiles;
    m_workOutFiles = settings.OutFiles;
    IntervalSpinEdit->setValue(settings.Period);
}

TExchange::TSettings TSettingFilesForm::Edited() const
{
    // The values go in by position, so their order has to match the order of the members of
    // TSettings.
    return {m_workInFiles, m_workOutFiles, FileVarCheckBox->isChecked(), IntervalSpinEdit->value()};
}

void TSettingFilesForm::Run(TProject &project, QWidget *parent)
{
    TExchange &exchange = project.Exchange();
    // A copy, kept as the state to compare with once the dialog closes.
    const TExchange::TSettings given = exchange.Settings();
    // The modal loop runs events, and the window that opened the dialog may
    // go with them (and the dialog with it): it lives on the heap.
    const QPointer<TSettingFilesForm> dialog(new TSettingFilesForm(parent));
    // Copies: the dialog's edits reach the exchange only after OK.
    dialog->Load(given, NamesOf(project.Inputs()), NamesOf(project.Outputs()), project.ProgramDir);

    // Turns null if the project is destroyed while the dialog is open. It has to be the first test
    // below, because project and exchange are plain references and must not be used once it is
    // null.
    const QPointer<TProject> alive(&project);
    const bool accepted = TDialogs::instance().Exec(*dialog) == QDialog::Accepted;
    // The edits speak of the variables and files the dialog was given. A
    // project opened meanwhile (the automation server does it from a timer)
    // has others, and keeps them.
    const bool sameProject = alive && exchange.InFiles() == given.InFiles && exchange.OutFiles() == given.OutFiles
                             && dialog && NamesOf(project.Inputs()) == dialog->InputNames()
                             && NamesOf(project.Outputs()) == dialog->OutputNames();
    // The edited files hold variable numbers, not names. If the project's names had changed,
    // number 3 would mean another variable, so edits made against the old lists are dropped even
    // after OK.
    if (accepted && sameProject)
        exchange.Apply(dialog->Edited());
    // If the parent has already destroyed the dialog, the pointer is null and the delete does
    // nothing.
    delete dialog.data();
}
