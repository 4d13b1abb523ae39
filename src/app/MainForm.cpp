#include "MainForm.h"

#include "AboutBox.h"
#include "LinkForm.h"
#include "channels/GXServer.h"
#include "channels/GetServerVar.h"
#include "channels/SettingFilesForm.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Cursors.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

constexpr QSize WindowSize(460, 330);
constexpr int TreeWidth = 237;
constexpr int InputsWidth = 100;
constexpr int StatusPanelWidth = 50;
constexpr QSize RunButtonSize(32, 23);
constexpr QSize ToolButtonSize(32, 31);
constexpr QSize ToolIconSize(25, 25);
constexpr QSize RunIconSize(16, 16);
constexpr int NoImage = -1;
constexpr int CompactHeight = 120;
constexpr int CompactWidth = 200;
constexpr int SavedMessageTime = 5000;  // ms
constexpr const char *TagProperty = "Tag";

// The pictures live in the resources; a missing one only leaves a blank icon.
QList<QIcon> IconList(std::initializer_list<const char *> names)
{
    QList<QIcon> icons;
    for (const char *name : names)
        icons << QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
    return icons;
}

// 0 for the root, 1 for a room, 2 for an instrument, 3 for a link.
int NodeLevel(const QStandardItem *node)
{
    int level = 0;
    for (const QStandardItem *p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Its position under its parent: the room number - 1 or the instrument number.
int NodePosition(const QStandardItem *node)
{
    return node->parent() ? node->row() : 0;
}

// The list's only column follows its width, a little short of the frame.
void FitColumn(QTreeView *list)
{
    list->setColumnWidth(0, list->width() - 4);
}

QStandardItem *ItemOf(const QTreeView *view, const QModelIndex &index)
{
    auto *model = static_cast<QStandardItemModel *>(view->model());
    return index.isValid() ? model->itemFromIndex(index) : nullptr;
}

QStandardItem *CurrentItem(const QTreeView *view)
{
    return ItemOf(view, view->currentIndex());
}

// Hiding or showing the views only posts a layout request to the splitter,
// whose answer in turn dirties the window's layout. The window's minimum
// size must follow before the resize, or the one of the full window would
// hold it above the compact height. Only layout requests are delivered
// here, no user events.
void ResizeNow(QMainWindow &main, int width, int height)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *layout = main.layout())
        layout->activate();
    main.resize(width, height);
}

void ShowView(QAction *item, QWidget *control, bool shown)
{
    item->setChecked(shown);
    control->setVisible(shown);
}

// A new label goes through the main window's rules before it is written: the
// tree's root and link nodes refuse it, a variable's name is made unique.
class TLabelDelegate final : public QStyledItemDelegate
{
public:
    using TEdited = std::function<void(QStandardItem *item, QString &text)>;

    TLabelDelegate(QTreeView &view, TEdited edited)
        : QStyledItemDelegate(&view), m_view(view), m_edited(std::move(edited))
    {
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QStandardItem *item = ItemOf(&m_view, index);
        if (!line || !item) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        QString text = line->text();
        m_edited(item, text);
        model->setData(index, text, Qt::EditRole);
    }

    // The node a dragged variable would land on (none: an invalid index).
    void setDropTarget(const QModelIndex &index)
    {
        if (m_dropTarget == index)
            return;
        m_dropTarget = index;
        m_view.viewport()->update();
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_dropTarget.isValid() || index != m_dropTarget) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Drawn as picked, and framed as well, so that it stands out on the
        // node that is picked already.
        QStyleOptionViewItem target(option);
        target.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, target, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::HighlightedText));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    QTreeView &m_view;
    TEdited m_edited;
    QPersistentModelIndex m_dropTarget;
};

// Marks a drag that carries a variable from one of the two lists.
constexpr const char *VariableDragFormat = "application/x-tarvel-variable";

// A variable list whose drags link the variable to an instrument of the tree.
class TVariableList final : public QTreeView
{
public:
    explicit TVariableList(std::function<void(TVariableList *list, bool started)> dragged)
        : m_dragged(std::move(dragged))
    {
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        m_dragged(this, true);
        // The drag carries no entry: which variable it is, the main window
        // remembered when it started, and only a copy is ever offered, so
        // the list keeps its entry whatever the tree does with it.
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(VariableDragFormat), QByteArray());
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
        m_dragged(this, false);
    }

private:
    std::function<void(TVariableList *list, bool started)> m_dragged;
};

// Takes every drag over the project tree, so that nothing but a variable
// lands there and a variable only on an instrument of its kind.
class TTreeDropFilter final : public QObject
{
public:
    TTreeDropFilter(TMainForm &main, QTreeView &tree, TLabelDelegate &marks)
        : QObject(&tree), m_main(main), m_tree(tree), m_marks(marks)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            dragEvent(static_cast<QDropEvent *>(event));
            return true;
        case QEvent::DragLeave:
            m_marks.setDropTarget({});
            return false;
        default:
            return false;
        }
    }

private:
    void dragEvent(QDropEvent *event)
    {
        if (!event->mimeData() || !event->mimeData()->hasFormat(QString::fromLatin1(VariableDragFormat))) {
            event->ignore();
            return;
        }
        // Refusing the enter would stop the moves that tell node from node.
        if (event->type() == QEvent::DragEnter) {
            event->acceptProposedAction();
            return;
        }
        QStandardItem *node = ItemOf(&m_tree, m_tree.indexAt(event->position().toPoint()));
        const bool takes = m_main.ProjectTreeViewDragOver(node);
        m_marks.setDropTarget(takes && event->type() == QEvent::DragMove ? node->index() : QModelIndex());
        if (!takes) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            m_main.ProjectTreeViewDragDrop(node);
    }

    TMainForm &m_main;
    QTreeView &m_tree;
    TLabelDelegate &m_marks;
};

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_project(new TProject(this))
    , m_automation(new TGXServer(*m_project, this))
    , m_channel(new TTCPChannel(*m_project, this))
{
    setWindowTitle(QStringLiteral("Control Center "));
    buildImageLists();
    buildToolBars();
    buildClientArea();
    buildMenus();
    buildStatusBar();
    // Hidden until a settings dialog asks for it; it lives as long as the window.
    GetServerVar = new TGetServerVar(this);
    nameControls();
    // Fixed pixels: the layout was drawn for this size, whatever the screen's font.
    resize(WindowSize);
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The rooms go before the window whose views show them.
    m_project->CloseAllRooms();
    m_project->ClearVariables();
}

void TMainForm::FormCreate()
{
    m_automationStarted = false;
    m_channelMode = 0;
    m_dragIndex = -1;
    connect(m_project, &TProject::roomAdded, this, &TMainForm::roomAdded);
    connect(m_project, &TProject::saved, this, &TMainForm::projectSaved);
    connect(&m_project->Exchange(), &TExchange::started, this, &TMainForm::exchangeStarted);
    connect(&m_project->Exchange(), &TExchange::stopped, this, &TMainForm::exchangeStopped);
    connect(m_automation, &TGXServer::automationStarted, this, [this] { m_automationStarted = true; });
}

// ---------------------------------------------------------------------------
// Building the window

void TMainForm::buildImageLists()
{
    PlayImageList = IconList({"run", "stop", "restore", "new", "open", "save", "help", "exchange-files", "exit",
                              "tcpip", "send", "add-output", "add-input", "add", "delete", "new-room"});
}

void TMainForm::buildToolBars()
{
    RunTollBar = addToolBar(QStringLiteral("RunTollBar"));
    addToolBarBreak();
    IndicatorToolBar = addToolBar(QStringLiteral("IndicatorToolBar"));
    addToolBarBreak();
    ControlToolBar = addToolBar(QStringLiteral("ControlToolBar"));
    for (QToolBar *bar : {RunTollBar, IndicatorToolBar, ControlToolBar}) {
        bar->setObjectName(bar->windowTitle());
        bar->setMovable(false);
        bar->setFloatable(false);
    }
    RunTollBar->setIconSize(RunIconSize);
    IndicatorToolBar->setIconSize(ToolIconSize);
    ControlToolBar->setIconSize(ToolIconSize);
    IndicatorToolBar->installEventFilter(this);
    ControlToolBar->installEventFilter(this);
    buildRunToolBar();
    buildToolButtons();
}

void TMainForm::buildRunToolBar()
{
    ToolButton11 = addRunButton(QStringLiteral("новый"), 3, &TMainForm::NewProjectClick);
    ToolButton12 = addRunButton(QStringLiteral("открыть"), 4, &TMainForm::OpenProject1Click);
    ToolButton13 = addRunButton(QStringLiteral("сохранить"), 5, &TMainForm::SaveProject1Click);
    RunTollBar->addSeparator();
    RunBtn = addRunButton(QStringLiteral("старт"), 0, &TMainForm::StartExcahge1Click);
    StopBtn = addRunButton(QStringLiteral("стоп"), 1, &TMainForm::StartExcahge1Click);
    StopBtn->setEnabled(false);
    RestoreTB = addRunButton(QStringLiteral("востановить"), 2, &TMainForm::RestoreTBClick);
    RestoreTB->setEnabled(false);
    RunTollBar->addSeparator();
    HelpTB = addRunButton(QStringLiteral("помощь"), 6, &TMainForm::HelpTBClick);
    ToolButton17 = addRunButton(QStringLiteral("выход  "), 8, &TMainForm::Exit1Click);
}

void TMainForm::buildToolButtons()
{
    for (const TInstrumentKind &kind : InstrumentKinds()) {
        if (kind.ToolBar == TInstrumentKind::NoToolBar)
            continue;
        QToolBar *bar = kind.ToolBar == TInstrumentKind::DisplayToolBar ? IndicatorToolBar : ControlToolBar;
        auto *button = new QToolButton(bar);
        button->setFixedSize(ToolButtonSize);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kind.Picture))));
        button->setToolTip(QString::fromUtf8(kind.Caption));
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty(TagProperty, kind.Tag);
        connect(button, &QToolButton::clicked, this, [this, button] { ToolButtonClick(button); });
        bar->addWidget(button);
        m_toolButtons.append(button);
    }
}

QToolButton *TMainForm::addRunButton(const QString &hint, int image, void (TMainForm::*handler)())
{
    auto *button = new QToolButton(RunTollBar);
    button->setFixedSize(RunButtonSize);
    button->setAutoRaise(true);
    button->setIcon(PlayImageList.value(image));
    button->setToolTip(hint);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QToolButton::clicked, this, handler);
    RunTollBar->addWidget(button);
    return button;
}

void TMainForm::buildClientArea()
{
    ProjectTreeView = new QTreeView;
    ProjectTreeView->setModel(m_project->Tree());
    ProjectTreeView->setObjectName(QStringLiteral("ProjectTreeView"));
    ProjectTreeView->setHeaderHidden(true);
    ProjectTreeView->setIndentation(28);
    // A double click opens the room, so labels are edited by F2 or a second click.
    ProjectTreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto *labels = new TLabelDelegate(
        *ProjectTreeView, [this](QStandardItem *node, QString &text) { ProjectTreeViewEdited(node, text); });
    ProjectTreeView->setItemDelegate(labels);
    ProjectTreeView->viewport()->setAcceptDrops(true);
    ProjectTreeView->viewport()->installEventFilter(new TTreeDropFilter(*this, *ProjectTreeView, *labels));
    connect(ProjectTreeView, &QTreeView::doubleClicked, this, [this] { ProjectTreeViewDblClick(); });

    OutListView = buildVariableList(TProject::OutputKind, true);
    OutListView->setObjectName(QStringLiteral("OutListView"));
    InListView = buildVariableList(TProject::InputKind, false);
    InListView->setObjectName(QStringLiteral("InListView"));

    InListPopupMenu = new QMenu(this);
    PopupAdd = addMenuItem(InListPopupMenu, QStringLiteral("Добавить"), 13, &TMainForm::AddInput1Click);
    PopupDelete = addMenuItem(InListPopupMenu, QStringLiteral("Удалить"), 14, &TMainForm::Delete1Click);
    PopupElement = InListPopupMenu->addAction(QStringLiteral("Элемент"));
    PopupElement->setEnabled(false);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setChildrenCollapsible(false);
    Splitter->addWidget(ProjectTreeView);
    Splitter->addWidget(OutListView);
    Splitter->addWidget(InListView);
    // The outputs list takes whatever the window gains or loses.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    const int outputsWidth = WindowSize.width() - TreeWidth - InputsWidth - 2 * Splitter->handleWidth();
    Splitter->setSizes({TreeWidth, outputsWidth, InputsWidth});
    connect(Splitter, &QSplitter::splitterMoved, this, [this](int, int index) {
        if (index == 1)
            Splitter1Moved();
        else
            Splitter2Moved();
    });
    setCentralWidget(Splitter);
}

QTreeView *TMainForm::buildVariableList(int kind, bool multiSelect)
{
    auto *list = new TVariableList([this](TVariableList *dragged, bool started) {
        if (!started)
            InListViewEndDrag();
        else if (dragged == InListView)
            InListViewStartDrag();
        else
            OutListViewStartDrag();
    });
    list->setModel(m_project->Variables(kind));
    // The column fills the list (see eventFilter), however narrow the splitters leave it.
    list->header()->setMinimumSectionSize(1);
    list->header()->setStretchLastSection(true);
    list->installEventFilter(this);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setMouseTracking(true);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    list->setItemDelegate(new TLabelDelegate(
        *list, [this](QStandardItem *entry, QString &text) { m_project->RenameVariable(entry, text); }));
    connect(list, &QTreeView::entered, this, [this, list](const QModelIndex &index) {
        if (list == InListView)
            InListViewMouseMove(ItemOf(list, index));
        else
            OutListViewMouseMove(ItemOf(list, index));
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &pos) { showListPopup(list, pos); });
    return list;
}

void TMainForm::showListPopup(QTreeView *list, const QPoint &pos)
{
    InListPopupMenuPopup(list);
    InListPopupMenu->popup(list->viewport()->mapToGlobal(pos));
}

void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    NewProject = addMenuItem(file, QStringLiteral("&Новый проект"), 3, &TMainForm::NewProjectClick);
    OpenProject1 = addMenuItem(file, QStringLiteral("Открыть &проект"), 4, &TMainForm::OpenProject1Click);
    // The first letter is a Latin C: that is how the menu has always read.
    SaveProject1 = addMenuItem(file, QStringLiteral("&Cохранить проект"), 5, &TMainForm::SaveProject1Click);
    SaveAs = addMenuItem(file, QStringLiteral("Сохранить проект &как..."), NoImage, &TMainForm::SaveAsClick);
    Exit1 = addMenuItem(file, QStringLiteral("Вы&ход"), 8, &TMainForm::Exit1Click);

    QMenu *rooms = bar->addMenu(QStringLiteral("&Панели"));
    NewControlRoom1 = addMenuItem(rooms, QStringLiteral("&Новая панель"), 15, &TMainForm::NewControlRoom1Click);

    QMenu *view = bar->addMenu(QStringLiteral("&Вид"));
    ControlsToolBar1 = addViewToggle(view, QStringLiteral("&Элементы Управления"), ControlToolBar,
                                     &TMainForm::ControlsToolBar1Click);
    IndicatorToolBar1 = addViewToggle(view, QStringLiteral("Элементы &Отображения "), IndicatorToolBar,
                                      &TMainForm::IndicatorToolBar1Click);
    RunToolBar1 = addViewToggle(view, QStringLiteral("&Главная панель"), RunTollBar, &TMainForm::RunToolBar1Click);
    ProjectTree1 = addViewToggle(view, QStringLiteral(" &Дерево Проекта"), ProjectTreeView,
                                 &TMainForm::ProjectTree1Click);
    Outs1 = addViewToggle(view, QStringLiteral("Список Вы&ходов"), OutListView, &TMainForm::Outs1Click);
    InPuts1 = addViewToggle(view, QStringLiteral("Список &Входов"), InListView, &TMainForm::InPuts1Click);

    QMenu *links = bar->addMenu(QStringLiteral("&Связи"));
    AddInput1 = addMenuItem(links, QStringLiteral("Добавить  &Вход"), 12, &TMainForm::AddInput1Click);
    AddOutput1 = addMenuItem(links, QStringLiteral("Добавить В&ыход"), 11, &TMainForm::AddOutput1Click);

    QMenu *run = bar->addMenu(QStringLiteral("&Выполнение"));
    StartExcahge1 = addMenuItem(run, QStringLiteral("&Старт"), NoImage, &TMainForm::StartExcahge1Click);

    QMenu *settings = bar->addMenu(QStringLiteral("&Установки"));
    SaveOutputsFile1 = addMenuItem(settings, QStringLiteral("Файлы &Обмена."), 7, &TMainForm::SaveOutputsFile1Click);
    OpenInputsFile1 = addMenuItem(settings, QStringLiteral("&Клиент TCP/IP"), 9, &TMainForm::OpenInputsFile1Click);
    TimeInterval = addMenuItem(settings, QStringLiteral("SendData"), NoImage, &TMainForm::TimeIntervalClick);

    QMenu *help = bar->addMenu(QStringLiteral("&?"));
    // A Latin O, as the item has always been spelt.
    About = addMenuItem(help, QStringLiteral("&O программе"), NoImage, &TMainForm::AboutClick);
    Contents1 = addMenuItem(help, QStringLiteral("&Содержание"), 6, &TMainForm::HelpTBClick);
}

QAction *TMainForm::addMenuItem(QMenu *menu, const QString &caption, int image, void (TMainForm::*handler)())
{
    QAction *item = menu->addAction(caption);
    if (image != NoImage)
        item->setIcon(PlayImageList.value(image));
    connect(item, &QAction::triggered, this, handler);
    return item;
}

// The check mark is the truth: whoever flips it, the control follows.
QAction *TMainForm::addViewToggle(QMenu *menu, const QString &caption, QWidget *control,
                                  void (TMainForm::*handler)())
{
    QAction *item = menu->addAction(caption);
    item->setCheckable(true);
    item->setChecked(true);
    connect(item, &QAction::toggled, control, &QWidget::setVisible);
    // The menu flips the mark before it reports the click; undo that quietly so
    // the handler, which is also called directly, flips it exactly once.
    connect(item, &QAction::triggered, this, [this, item, handler] {
        const QSignalBlocker quiet(item);
        item->toggle();
        (this->*handler)();
    });
    return item;
}

// Tests and tools reach the controls by these names, as a user reaches them
// by their captions; the tool bars and the lists are named where they are built.
void TMainForm::nameControls()
{
    const std::pair<QObject *, const char *> controls[] = {
        {ToolButton11, "ToolButton11"}, {ToolButton12, "ToolButton12"}, {ToolButton13, "ToolButton13"},
        {RunBtn, "RunBtn"}, {StopBtn, "StopBtn"}, {RestoreTB, "RestoreTB"}, {HelpTB, "HelpTB"},
        {ToolButton17, "ToolButton17"}, {Splitter, "Splitter"}, {InListPopupMenu, "InListPopupMenu"},
        {NewProject, "NewProject"}, {OpenProject1, "OpenProject1"}, {SaveProject1, "SaveProject1"},
        {SaveAs, "SaveAs"}, {Exit1, "Exit1"}, {NewControlRoom1, "NewControlRoom1"},
        {ControlsToolBar1, "ControlsToolBar1"}, {IndicatorToolBar1, "IndicatorToolBar1"},
        {RunToolBar1, "RunToolBar1"}, {ProjectTree1, "ProjectTree1"}, {Outs1, "Outs1"}, {InPuts1, "InPuts1"},
        {AddInput1, "AddInput1"}, {AddOutput1, "AddOutput1"}, {StartExcahge1, "StartExcahge1"},
        {SaveOutputsFile1, "SaveOutputsFile1"}, {OpenInputsFile1, "OpenInputsFile1"}, {TimeInterval, "TimeInterval"},
        {About, "About"}, {Contents1, "Contents1"}, {PopupAdd, "PopupAdd"}, {PopupDelete, "PopupDelete"},
        {PopupElement, "PopupElement"},
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

// The last panel runs to the window's edge, so the names of a variable's
// files are read whole; the first keeps its width.
void TMainForm::buildStatusBar()
{
    for (QLabel *&panel : m_statusPanels)
        panel = new QLabel(this);
    m_statusPanels[0]->setFixedWidth(StatusPanelWidth);
    m_statusPanels[1]->setMinimumWidth(StatusPanelWidth);
    statusBar()->addWidget(m_statusPanels[0]);
    statusBar()->addWidget(m_statusPanels[1], 1);
}

QString TMainForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 2 ? m_statusPanels[panel]->text() : QString();
}

void TMainForm::setStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 2)
        m_statusPanels[panel]->setText(text);
}

// ---------------------------------------------------------------------------
// View toggles and splitters

void TMainForm::toggleView(QAction *item)
{
    item->toggle();
}

void TMainForm::ControlsToolBar1Click()
{
    toggleView(ControlsToolBar1);
}

void TMainForm::IndicatorToolBar1Click()
{
    toggleView(IndicatorToolBar1);
}

void TMainForm::RunToolBar1Click()
{
    toggleView(RunToolBar1);
}

void TMainForm::ProjectTree1Click()
{
    toggleView(ProjectTree1);
}

void TMainForm::Outs1Click()
{
    toggleView(Outs1);
}

void TMainForm::InPuts1Click()
{
    toggleView(InPuts1);
}

void TMainForm::Splitter1Moved()
{
    FitColumn(OutListView);
    FitColumn(InListView);
}

void TMainForm::Splitter2Moved()
{
    FitColumn(OutListView);
}

// ---------------------------------------------------------------------------
// Tool selection

QList<QToolButton *> TMainForm::ToolButtons() const
{
    return m_toolButtons;
}

QToolButton *TMainForm::ToolButton(int tag) const
{
    for (QToolButton *button : m_toolButtons)
        if (button->property(TagProperty).toInt() == tag)
            return button;
    return nullptr;
}

void TMainForm::ToolButtonClick(QToolButton *button)
{
    for (QToolButton *b : ToolButtons())
        b->setChecked(false);
    button->setChecked(true);
    m_selectedTool = button->property(TagProperty).toInt();
    m_project->setArmedTool(m_selectedTool);
    Screen::setCursor(crDrag);
}

void TMainForm::FreeBotton()
{
    for (QToolButton *b : ToolButtons())
        b->setChecked(false);
    if (Screen::Cursor() == crDrag)
        Screen::setCursor(crDefault);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Presses on the buttons never reach the bar, so this is the bare bar.
    if (event->type() == QEvent::MouseButtonPress && (watched == IndicatorToolBar || watched == ControlToolBar))
        FreeBotton();
    // A stretched column never shrinks below a width it once had; setting the
    // width again after every resize keeps the list free of a scroll bar.
    if (event->type() == QEvent::Resize && (watched == OutListView || watched == InListView))
        FitColumn(static_cast<QTreeView *>(watched));
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Rooms and the tree

void TMainForm::NewControlRoom1Click()
{
    if (!m_createDlg)
        m_createDlg = new TCreateCRDlg(this);
    TCreateCRDlg &dialog = *m_createDlg;
    dialog.NameEdit->setText(QStringLiteral("Панель %1").arg(m_project->RoomCount() + 1));
    if (TDialogs::instance().Exec(dialog) != QDialog::Accepted)
        return;
    showRoom(m_project->CreateNewControlRoom(dialog.NameEdit->text()));
    m_project->ChooseDefaultProjectName();
}

// What a room asks of the station's windows.
void TMainForm::roomAdded(TCRForm *room)
{
    connect(room, &TCRForm::instrumentPlaced, this, &TMainForm::FreeBotton);
    connect(room, &TCRForm::linkRequested, this,
            [this, room](TBaseIndicator *instrument) { TLinkForm::Run(*m_project, *room, instrument); });
    connect(room, &TCRForm::activated, this, [this, room] { setStatusText(0, QString::number(room->Tag())); });
}

// A save shows nothing of itself: a word in the status bar says it went well.
void TMainForm::projectSaved(const QString &fileName)
{
    statusBar()->showMessage(QStringLiteral("Проект сохранён: %1").arg(QFileInfo(fileName).fileName()),
                             SavedMessageTime);
}

void TMainForm::showRoom(TCRForm *room)
{
    if (!room)
        return;
    room->show();
    room->raise();
    room->activateWindow();
}

void TMainForm::FormActivate()
{
    m_project->FinishRoomRemoval();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::ProjectTreeViewEdited(QStandardItem *node, QString &text)
{
    switch (NodeLevel(node)) {
    case 1:
        m_project->RenameRoom(NodePosition(node) + 1, text);
        break;
    case 2:
        break;
    default:
        // The root shows the project file and a link shows its variable: neither is renamed here.
        text = node->text();
        break;
    }
}

void TMainForm::ProjectTreeViewDblClick()
{
    QStandardItem *node = CurrentItem(ProjectTreeView);
    if (!node)
        return;
    const int level = NodeLevel(node);
    if (level == 1) {
        showRoom(m_project->Room(NodePosition(node) + 1));
    } else if (level == 2) {
        TCRForm *room = m_project->Room(NodePosition(node->parent()) + 1);
        if (!room)
            return;
        showRoom(room);
        room->SelectInstrument(NodePosition(node));
    }
}

// ---------------------------------------------------------------------------
// Commands

void TMainForm::SaveOutputsFile1Click()
{
    TSettingFilesForm::Run(*m_project, this);
}

void TMainForm::OpenInputsFile1Click()
{
    m_channelMode = 2;
    TTCPSettingForm form(*m_channel, *m_project, *GetServerVar, this);
    if (TDialogs::instance().Exec(form) == QDialog::Accepted)
        m_channel->ReadyToStart();
    else
        m_channelMode = 0;
}

void TMainForm::TimeIntervalClick()
{
    if (m_channelMode == 2)
        m_channel->UpdateTCPClient();
}

// One handler for the pop-up and the menu: the menu follows the pop-up's last use.
void TMainForm::AddInput1Click()
{
    if (m_popupList == OutListView)
        m_project->AddOutPut();
    else
        m_project->AddInput();
}

void TMainForm::AddOutput1Click()
{
    m_project->AddOutPut();
}

void TMainForm::Delete1Click()
{
    if (QStandardItem *entry = m_popupList ? CurrentItem(m_popupList) : nullptr)
        m_project->DeleteVariable(entry);
}

// The list the pop-up opens over is the one the right button gave the focus.
void TMainForm::InListPopupMenuPopup(QTreeView *list)
{
    if (list == InListView || list == OutListView)
        m_popupList = list;
    PopupDelete->setEnabled(m_popupList && CurrentItem(m_popupList));
}

void TMainForm::HelpTBClick()
{
    THelpViewer::Show(QString(), this);
}

void TMainForm::AboutClick()
{
    TAboutBox box(this);
    TDialogs::instance().Exec(box);
}

void TMainForm::Exit1Click()
{
    // An exit the operator cancelled at the save question leaves a running
    // exchange running, its instruments with it.
    const TExchange::TDisplayPause pause(m_project->Exchange(), [this] { return isVisible(); });
    close();
}

// ---------------------------------------------------------------------------
// Closing

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // The rooms are windows of their own: they go with the station, the
    // exchange stopped and its files closed, so the program ends here.
    m_project->CloseAllRooms();
    event->accept();
}

void TMainForm::FormCloseQuery(bool &canClose)
{
    // Saving switches the rooms to control mode first.
    canClose = m_project->SaveQuestion();
}


// ---------------------------------------------------------------------------
// Variable lists and linking by drag and drop

namespace {

// The list's first selected entry in list order (the outputs list selects several).
int FirstSelected(const QTreeView *list)
{
    int first = -1;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

} // namespace

void TMainForm::InListViewMouseMove(QStandardItem *entry)
{
    if (!entry)
        return;
    const QString text = m_project->FilesHolding(TProject::InputKind, Variables::Number(entry), true);
    setStatusText(1, QStringLiteral("Файл Входа:") + text);
}

void TMainForm::OutListViewMouseMove(QStandardItem *entry)
{
    if (!entry)
        return;
    const QString text = m_project->FilesHolding(TProject::OutputKind, Variables::Number(entry), false);
    setStatusText(1, QStringLiteral("Файлы Выхода: ") + text);
}

void TMainForm::InListViewStartDrag()
{
    m_dragKind = 0;
    m_dragIndex = FirstSelected(InListView);
}

void TMainForm::OutListViewStartDrag()
{
    m_dragKind = 1;
    m_dragIndex = FirstSelected(OutListView);
}

void TMainForm::InListViewEndDrag()
{
    m_dragIndex = -1;
}

bool TMainForm::ProjectTreeViewDragOver(QStandardItem *node)
{
    if (!node)
        return false;
    if (const QModelIndex index = node->index(); !ProjectTreeView->isExpanded(index))
        ProjectTreeView->expand(index);
    // Inputs go onto display instruments, outputs onto control instruments.
    const TBaseIndicator *instrument = m_project->InstrumentOfNode(node);
    return instrument && int(instrument->Mode()) == int(m_dragKind);
}

void TMainForm::ProjectTreeViewDragDrop(QStandardItem *node)
{
    TBaseIndicator *instrument = m_project->InstrumentOfNode(node);
    QStandardItemModel *list = m_project->Variables(m_dragKind == 1 ? TProject::OutputKind : TProject::InputKind);
    QStandardItem *variable = m_dragIndex >= 0 ? list->item(m_dragIndex) : nullptr;
    if (instrument && variable)
        m_project->MakeLink(variable, instrument);
}

// ---------------------------------------------------------------------------
// Exchange: the window's side of starting and stopping

void TMainForm::StartExcahge1Click()
{
    TExchange &exchange = m_project->Exchange();
    if (exchange.IsRunning())
        exchange.StopExchange();
    else if (!exchange.StartExchange() && !exchange.StartFailureMessage().isEmpty())
        TDialogs::instance().ShowMessage(exchange.StartFailureMessage());
}

void TMainForm::exchangeStarted()
{
    StopBtn->setEnabled(true);
    RunBtn->setEnabled(false);
    if (!m_automationStarted)
        ShowView(RunToolBar1, RunTollBar, true);
    ShowView(IndicatorToolBar1, IndicatorToolBar, false);
    ShowView(ControlsToolBar1, ControlToolBar, false);
    ShowView(InPuts1, InListView, false);
    ShowView(Outs1, OutListView, false);
    ShowView(ProjectTree1, ProjectTreeView, false);
    if (height() > CompactHeight)
        m_savedHeight = height();
    if (width() > CompactWidth)
        m_savedWidth = width();
    RestoreTB->setEnabled(true);
    ResizeNow(*this, width(), CompactHeight);
    StartExcahge1->setText(QStringLiteral("&Останов"));
}

void TMainForm::exchangeStopped()
{
    // The first letter is a Latin C: the item has always read that way after a stop.
    StartExcahge1->setText(QStringLiteral("&Cтарт"));
    StopBtn->setEnabled(false);
    RunBtn->setEnabled(true);
}

void TMainForm::RestoreTBClick()
{
    ShowView(InPuts1, InListView, true);
    ShowView(Outs1, OutListView, true);
    ShowView(ProjectTree1, ProjectTreeView, true);
    RestoreTB->setEnabled(false);
    // A size never remembered (the window was compact already) is left as it is.
    ResizeNow(*this, m_savedWidth > 0 ? m_savedWidth : width(), m_savedHeight > 0 ? m_savedHeight : height());
}

// ---------------------------------------------------------------------------
// Project file commands

namespace {

const QString ProjectFilter = QStringLiteral("Control Project|*.cp");
// The save dialog has always spelt its filter this way.
const QString SaveFilter = QStringLiteral("Control Projcts|*.cp");
const QString ProjectExt = QStringLiteral("cp");

// The dialogs start in the station's home folder, where new projects go.
TFileDialogOptions SaveDialogOptions(const QString &home)
{
    TFileDialogOptions options;
    options.InitialDir = home;
    options.Filter = SaveFilter;
    options.DefaultExt = ProjectExt;
    options.OverwritePrompt = true;
    return options;
}

} // namespace

void TMainForm::NewProjectClick()
{
    if (m_project->SaveQuestion())
        m_project->NewProject();
}

void TMainForm::OpenProject1Click()
{
    if (!m_project->SaveQuestion())
        return;
    TFileDialogOptions options;
    options.InitialDir = m_project->ProgramDir;
    options.Filter = ProjectFilter;
    options.DefaultExt = ProjectExt;
    const QString name = TDialogs::instance().OpenFileName(options);
    if (!name.isEmpty())
        m_project->OpenOfferingRecovery(name);
}

void TMainForm::SaveProject1Click()
{
    if (!m_project->ProjectFileName.isEmpty()) {
        m_project->SaveProjectTo(m_project->ProjectFileName);
        return;
    }
    // Saved under the chosen name, yet the project stays unnamed.
    const QString name = TDialogs::instance().SaveFileName(SaveDialogOptions(m_project->ProgramDir));
    if (!name.isEmpty())
        m_project->SaveProjectTo(name);
}

void TMainForm::SaveAsClick()
{
    const QString name = TDialogs::instance().SaveFileName(SaveDialogOptions(m_project->ProgramDir));
    if (!name.isEmpty() && m_project->SaveProjectTo(name))
        m_project->setProjectFileName(name);
}
