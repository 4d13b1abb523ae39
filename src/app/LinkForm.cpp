#include "LinkForm.h"

#include "project/Project.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Numbers.h"

#include <QHeaderView>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr QSize FormSize(329, 312);
constexpr int ToolBarHeight = 37;
constexpr QSize ButtonSize(63, 36);
constexpr int ButtonCount = 5;
constexpr QSize IconSize(16, 16);

const QString NoLinks = QStringLiteral("No links");

} // namespace

// ---------------------------------------------------------------------------
// The list

TLinkListView::TLinkListView(QWidget *parent)
    : QTreeWidget(parent)
{
}

void TLinkListView::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // Qt leaves the selection alone when the press lands on a check box. We
    // select the entry all the same: the dialog's rules go by the selected
    // entry, and a click anywhere on a row has to mean that row.
    const QPoint pos = event->position().toPoint();
    if (QTreeWidgetItem *entry = itemAt(pos); entry && !entry->isSelected())
        setCurrentItem(entry);
    emit mousePressed(event->button(), pos);
}

void TLinkListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

void TLinkListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

// ---------------------------------------------------------------------------
// The dialog

TLinkForm::TLinkForm(TProject &project, QWidget *parent)
    : QDialog(parent)
    , m_project(project)
{
    setWindowTitle(QStringLiteral("Определение связи для элемента"));
    ImageList1 = {QIcon(QStringLiteral(":/icons/delete.svg")), QIcon(QStringLiteral(":/icons/add.svg")),
                  QIcon(QStringLiteral(":/icons/stop.svg")), QIcon(QStringLiteral(":/icons/run.svg")),
                  QIcon(QStringLiteral(":/icons/help.svg"))};
    buildToolBar();
    buildList();
    resize(FormSize);
    // A hidden dialog hears of its size only when it is shown; the controls
    // take their places now so that the dialog is complete before that.
    alignControls();
    FormResize();
}

TLinkForm::~TLinkForm() = default;

void TLinkForm::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(IconSize);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Five buttons side by side fill the dialog's width exactly; any margin
    // or spacing would push the last one into the overflow menu.
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBar1->layout()->setSpacing(0);

    AddToolButton = addToolButton(QStringLiteral("&Добавить"), 1);
    ToolButton1 = addToolButton(QStringLiteral("&Удалить"), 0);
    ToolButton4 = addToolButton(QStringLiteral("&OK"), 3);
    ToolButton5 = addToolButton(QStringLiteral("&Помощь"), 4);
    ToolButton3 = addToolButton(QStringLiteral("О&тмена"), 2);

    ToolButton1->setEnabled(false);
    connect(AddToolButton, &QToolButton::clicked, this, &TLinkForm::AddToolButtonClick);
    connect(ToolButton4, &QToolButton::clicked, this, &QDialog::accept);
    connect(ToolButton5, &QToolButton::clicked, this, &TLinkForm::ToolButton5Click);
    connect(ToolButton3, &QToolButton::clicked, this, &QDialog::reject);
}

QToolButton *TLinkForm::addToolButton(const QString &caption, int image)
{
    auto *button = new QToolButton(ToolBar1);
    button->setText(caption);
    button->setIcon(ImageList1.value(image));
    button->setIconSize(IconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(ButtonSize);
    // Tool buttons never take the focus away from the list.
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(button);
    return button;
}

void TLinkForm::buildList()
{
    ExistingLV = new TLinkListView(this);
    ExistingLV->setColumnCount(2);
    ExistingLV->setHeaderLabels({QStringLiteral("Порты"), QStringLiteral("Элементы")});
    ExistingLV->header()->setStretchLastSection(false);
    ExistingLV->setRootIsDecorated(false);
    ExistingLV->setItemsExpandable(false);
    ExistingLV->setUniformRowHeights(true);
    ExistingLV->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ExistingLV, &TLinkListView::listClicked, this, &TLinkForm::ExistingLVClick);
    connect(ExistingLV, &TLinkListView::mousePressed, this, &TLinkForm::ExistingLVMouseDown);
}

// The tool bar along the top, the list filling the rest.
void TLinkForm::alignControls()
{
    ToolBar1->setGeometry(0, 0, width(), ToolBarHeight);
    ExistingLV->setGeometry(0, ToolBarHeight, width(), std::max(0, height() - ToolBarHeight));
}

void TLinkForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring a minimised dialog is no new showing: the marks stay as the user left them.
    if (!event->spontaneous())
        FormActivate();
}

void TLinkForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    alignControls();
    FormResize();
}

QStandardItemModel *TLinkForm::MainList() const
{
    return m_project.Variables(Mode == TBaseIndicator::Control ? TProject::OutputKind : TProject::InputKind);
}

void TLinkForm::FormActivate()
{
    resize(ButtonCount * ButtonSize.width() + 10, height());
    alignControls();
    FormResize();

    ExistingLV->clear();
    const QStandardItemModel *list = MainList();
    for (int i = 0; i < list->rowCount(); ++i)
        copyEntry(list->item(i));
    ExistingLV->setFocus();
}

void TLinkForm::FormResize()
{
    const int width = ExistingLV->width();
    const int first = Round(width / 2.0);
    ExistingLV->setColumnWidth(0, first);
    ExistingLV->setColumnWidth(1, width - first - 4);
}

QTreeWidgetItem *TLinkForm::appendEntry(const QString &name, const QStringList &subItems)
{
    auto *entry = new QTreeWidgetItem(ExistingLV);
    // Renaming belongs to the main window's lists, which keep the tree in step.
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    entry->setText(0, name);
    entry->setText(1, subItems.value(0));
    setChecked(entry, false);
    return entry;
}

void TLinkForm::copyEntry(const QStandardItem *source)
{
    QTreeWidgetItem *entry = appendEntry(Variables::Name(source), Variables::SubItems(source));
    if (linkedHere(source)) {
        setChecked(entry, true);
        focusEntry(entry);
    }
}

bool TLinkForm::linkedHere(const QStandardItem *entry) const
{
    const TLinkRecord here{Room, Instrument};
    if (Mode == TBaseIndicator::Control)
        return Variables::OutputLink(entry) == here;
    const std::optional<TLinkList> links = Variables::InputLinks(entry);
    return links && links->contains(here);
}

void TLinkForm::setChecked(QTreeWidgetItem *entry, bool checked)
{
    entry->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The focus rectangle moves; the selection stays as it is.
void TLinkForm::focusEntry(QTreeWidgetItem *entry)
{
    ExistingLV->setCurrentItem(entry, 0, QItemSelectionModel::NoUpdate);
}

QTreeWidgetItem *TLinkForm::selectedEntry() const
{
    return ExistingLV->selectedItems().value(0, nullptr);
}

QTreeWidgetItem *TLinkForm::lastCheckedEntry() const
{
    QTreeWidgetItem *checked = nullptr;
    for (int row = 0; row < EntryCount(); ++row)
        if (Checked(row))
            checked = ExistingLV->topLevelItem(row);
    return checked;
}

void TLinkForm::ExistingLVClick()
{
    QTreeWidgetItem *selected = selectedEntry();
    if (multipleLinks()) {
        if (selected)
            setChecked(selected, true);
        return;
    }
    if (selected) {
        for (int row = 0; row < EntryCount(); ++row) {
            QTreeWidgetItem *entry = ExistingLV->topLevelItem(row);
            setChecked(entry, entry == selected);
        }
        return;
    }
    if (QTreeWidgetItem *checked = lastCheckedEntry())
        focusEntry(checked);
}

// The left button can only check; the right one takes a mark away.
void TLinkForm::ExistingLVMouseDown(Qt::MouseButton button, const QPoint &pos)
{
    if (button != Qt::RightButton)
        return;
    QTreeWidgetItem *entry = ExistingLV->itemAt(pos);
    if (entry && entry->checkState(0) == Qt::Checked)
        setChecked(entry, false);
}

void TLinkForm::AddToolButtonClick()
{
    const bool outputs = Mode == TBaseIndicator::Control;
    if (outputs)
        m_project.AddOutPut();
    else
        m_project.AddInput();
    // Our list is a copy of the project's, so the new variable joins both at the end.
    const QStandardItemModel *list = MainList();
    appendEntry(Variables::Name(list->item(list->rowCount() - 1)), {NoLinks});
}

void TLinkForm::ToolButton5Click()
{
    // A window of the dialog's own: the dialog is modal, and only its own
    // windows stay usable while it is open.
    THelpViewer::Show(QStringLiteral("portlink"), this);
}

// ---------------------------------------------------------------------------
// The result

int TLinkForm::EntryCount() const
{
    return ExistingLV->topLevelItemCount();
}

bool TLinkForm::Checked(int row) const
{
    const QTreeWidgetItem *entry = ExistingLV->topLevelItem(row);
    return entry && entry->checkState(0) == Qt::Checked;
}

QString TLinkForm::EntryName(int row) const
{
    const QTreeWidgetItem *entry = ExistingLV->topLevelItem(row);
    return entry ? entry->text(0) : QString();
}

void TLinkForm::ApplyTo(TBaseIndicator *instrument)
{
    // Row i of our copy is variable i of the project's list. The links are
    // made on the project's own entries, which MakeLink and BreakLink bring
    // up to date (link records, sub-items); our copy is what they were
    // before. Writing it back afterwards would undo the links just made, and
    // before them it would change nothing: the variables added here were
    // added to the project's list at the same moment and under the same
    // name. So nothing is copied back.
    QStandardItemModel *list = MainList();
    const int rows = std::min(EntryCount(), list->rowCount());
    for (int row = 0; row < rows; ++row) {
        QStandardItem *variable = list->item(row);
        if (Checked(row))
            m_project.MakeLink(variable, instrument);
        else
            m_project.BreakLink(variable, instrument);
    }
}

void TLinkForm::Run(TProject &project, TCRForm &room, TBaseIndicator *instrument)
{
    if (!instrument)
        return;
    // The modal loop runs events: a project opened meanwhile (the automation
    // server does it from a timer) takes the room, this dialog and the
    // instrument with it. So the dialog lives on the heap, owned by the room,
    // and everything is looked at again after the loop.
    const QPointer<TBaseIndicator> target(instrument);
    const QPointer<TLinkForm> dialog(new TLinkForm(project, &room));
    dialog->Recorder = instrument->inherits("TIndicatorGraph");
    dialog->Mode = instrument->Mode();
    dialog->Room = room.RoomNumber();
    dialog->Instrument = room.IndexOf(instrument);
    const bool accepted = TDialogs::instance().Exec(*dialog) == QDialog::Accepted;
    if (accepted && dialog && target)
        dialog->ApplyTo(target);
    delete dialog.data();
}
