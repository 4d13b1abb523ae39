#include "MainForm.h"

#include "instruments/BaseIndicator.h"
#include "project/Variables.h"
#include "rooms/CRForm.h"
#include "rooms/CreateCRDlg.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/Cursors.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>

namespace {

constexpr int TimerInterval = 40;
constexpr QSize WindowSize(460, 330);
constexpr int TreeWidth = 237;
constexpr int InputsWidth = 100;
constexpr int StatusPanelWidth = 50;
constexpr QSize RunButtonSize(32, 23);
constexpr QSize ToolButtonSize(32, 31);
constexpr QSize ToolIconSize(25, 25);
constexpr QSize RunIconSize(16, 16);
constexpr int RoomImage = 0;
// Tree images from this one on stand for control instruments.
constexpr int FirstControlImage = 7;
constexpr int NoImage = -1;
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
int NodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Its position under its parent: the room number - 1 or the instrument number.
int NodePosition(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    return parent ? parent->indexOfChild(node) : 0;
}

// The list's only column follows its width, a little short of the frame.
void FitColumn(QTreeWidget *list)
{
    list->setColumnWidth(0, list->width() - 4);
}

// A new label goes through the main window's rules before it is written: the
// tree's root and link nodes refuse it, a variable's name is made unique.
class TLabelDelegate final : public QStyledItemDelegate
{
public:
    using TEdited = std::function<void(QTreeWidgetItem *item, QString &text)>;

    TLabelDelegate(QTreeWidget &view, TEdited edited)
        : QStyledItemDelegate(&view), m_view(view), m_edited(std::move(edited))
    {
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *item = m_view.itemFromIndex(index);
        if (!line || !item) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        QString text = line->text();
        m_edited(item, text);
        model->setData(index, text, Qt::EditRole);
    }

private:
    QTreeWidget &m_view;
    TEdited m_edited;
};

// Marks a drag that carries a variable from one of the two lists.
constexpr const char *VariableDragFormat = "application/x-tarvel-variable";

// A variable list whose drags link the variable to an instrument of the tree.
class TVariableList final : public QTreeWidget
{
public:
    explicit TVariableList(std::function<void(TVariableList *list, bool started)> dragged)
        : m_dragged(std::move(dragged))
    {
    }

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        QMimeData *data = QTreeWidget::mimeData(items);
        if (data)
            data->setData(QString::fromLatin1(VariableDragFormat), QByteArray());
        return data;
    }

    void startDrag(Qt::DropActions) override
    {
        m_dragged(this, true);
        // Only ever a copy: a move would take the entry out of the list once the tree took it.
        QTreeWidget::startDrag(Qt::CopyAction);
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
    explicit TTreeDropFilter(TMainForm &main)
        : QObject(main.ProjectTreeView), m_main(main)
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
        QTreeWidgetItem *node = m_main.ProjectTreeView->itemAt(event->position().toPoint());
        if (!m_main.ProjectTreeViewDragOver(node)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            m_main.ProjectTreeViewDragDrop(node);
    }

    TMainForm &m_main;
};

// A new instrument starts with a variable of its own, already in the first
// exchange file of its direction.
void GiveOwnVariable(TMainForm &main, void (TMainForm::*add)(), QTreeWidget *list,
                     QList<TFileDescription> &files, TBaseIndicator *instrument)
{
    (main.*add)();
    QTreeWidgetItem *variable = list->topLevelItem(list->topLevelItemCount() - 1);
    main.MakeLink(variable, instrument);
    if (!files.isEmpty())
        files.first().Vars.append(Variables::Number(variable));
}

// A plain box with the program's name and version until the animated one exists.
void RunAboutBox(QWidget *parent)
{
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("О программе"));
    auto *layout = new QVBoxLayout(&box);
    auto *name = new QLabel(QStringLiteral("Tarvel"), &box);
    QFont big = name->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 6);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("Версия %1").arg(QStringLiteral(TARVEL_VERSION)), &box));
    layout->addWidget(new QLabel(QStringLiteral("Станция контроля и управления"), &box));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    layout->addWidget(buttons);
    TDialogs::instance().Exec(box);
}

} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Control Center "));
    buildImageLists();
    buildToolBars();
    buildClientArea();
    buildMenus();
    buildStatusBar();
    DisplayTimer = new QTimer(this);
    DisplayTimer->setInterval(TimerInterval);
    ExchangeTimer = new QTimer(this);
    ExchangeTimer->setInterval(TimerInterval);
    connect(DisplayTimer, &QTimer::timeout, this, &TMainForm::DisplayTimerTimer);
    connect(ExchangeTimer, &QTimer::timeout, this, &TMainForm::ExchangeTimerTimer);
    // Fixed pixels: the layout was drawn for this size, whatever the screen's font.
    resize(WindowSize);
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormsDestroy();
}

void TMainForm::FormCreate()
{
    Loading = false;
    ProgramDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    ProjectFileName.clear();

    // The instrument classes that project files, panel files and the clipboard may name.
    RegisterInstrumentClasses(Classes);

    RoomClosed = false;
    Rooms.clear();
    addTreeNode(nullptr, QStringLiteral("Project"), RoomImage);
    OutputsChanged = false;
    AutomationStarted = false;
    ChannelMode = 0;
    DragIndex = -1;
    DosMode = false;
    ExchangeRunning = false;
}

void TMainForm::FormsDestroy()
{
    CloseAllRooms();
    Rooms.clear();
    ClearVariables();
}

// ---------------------------------------------------------------------------
// Building the window

void TMainForm::buildImageLists()
{
    PlayImageList = IconList({"run", "stop", "restore", "new", "open", "save", "help", "exchange-files", "exit",
                              "tcpip", "send", "add-output", "add-input", "add", "delete", "new-room"});
    TreeViewImLIst = IconList({"project", "label", "bar", "led", "meter", "alarm", "recorder", "key", "trackbar",
                               "edit", "dial-control", "round-dial", "input-link", "output-link"});
    IndicatorImageList = IconList({"label", "bar", "led", "meter", "alarm", "recorder"});
    ControlImageList = IconList({"key", "trackbar", "edit", "dial-control"});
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
    ToolButton2 = addToolButton(IndicatorToolBar, 1, 0, QStringLiteral("TIndicatorLabel"));
    ToolButton3 = addToolButton(IndicatorToolBar, 2, 1, QStringLiteral("TIndicatorBar"));
    ToolButton5 = addToolButton(IndicatorToolBar, 4, 2, QStringLiteral("TIndicatorLed"));
    ToolButton7 = addToolButton(IndicatorToolBar, 7, 3, QStringLiteral("TVoltIndicator"));
    ToolButton8 = addToolButton(IndicatorToolBar, 10, 4, QStringLiteral("TSoundAlarm"));
    ToolButton10 = addToolButton(IndicatorToolBar, 11, 5, QStringLiteral("TIndicatorGraph"));
    ToolButton1 = addToolButton(ControlToolBar, 3, 0, QStringLiteral("TControlKey"));
    ToolButton4 = addToolButton(ControlToolBar, 5, 1, QStringLiteral("TIndicatorTrackBar"));
    ToolButton6 = addToolButton(ControlToolBar, 6, 2, QStringLiteral("TIndicatorEdit"));
    ToolButton9 = addToolButton(ControlToolBar, 9, 3, QStringLiteral("TControlWatch"));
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

QToolButton *TMainForm::addToolButton(QToolBar *bar, int tag, int image, const QString &className)
{
    const QList<QIcon> &images = bar == IndicatorToolBar ? IndicatorImageList : ControlImageList;
    auto *button = new QToolButton(bar);
    button->setFixedSize(ToolButtonSize);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(images.value(image));
    button->setToolTip(className);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty(TagProperty, tag);
    connect(button, &QToolButton::clicked, this, [this, button] { ToolButtonClick(button); });
    bar->addWidget(button);
    return button;
}

void TMainForm::buildClientArea()
{
    ProjectTreeView = new QTreeWidget;
    ProjectTreeView->setObjectName(QStringLiteral("ProjectTreeView"));
    ProjectTreeView->setHeaderHidden(true);
    ProjectTreeView->setIndentation(28);
    // A double click opens the room, so labels are edited by F2 or a second click.
    ProjectTreeView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ProjectTreeView->setItemDelegate(new TLabelDelegate(
        *ProjectTreeView, [this](QTreeWidgetItem *node, QString &text) { ProjectTreeViewEdited(node, text); }));
    ProjectTreeView->viewport()->setAcceptDrops(true);
    ProjectTreeView->viewport()->installEventFilter(new TTreeDropFilter(*this));
    connect(ProjectTreeView, &QTreeWidget::itemDoubleClicked, this, [this] { ProjectTreeViewDblClick(); });

    OutListView = buildVariableList(QStringLiteral("Выходы"), true);
    OutListView->setObjectName(QStringLiteral("OutListView"));
    InListView = buildVariableList(QStringLiteral("Входы"), false);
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

QTreeWidget *TMainForm::buildVariableList(const QString &caption, bool multiSelect)
{
    auto *list = new TVariableList([this](TVariableList *dragged, bool started) {
        if (!started)
            InListViewEndDrag();
        else if (dragged == InListView)
            InListViewStartDrag();
        else
            OutListViewStartDrag();
    });
    list->setColumnCount(1);
    list->setHeaderLabels({caption});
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
    list->setItemDelegate(
        new TLabelDelegate(*list, [this](QTreeWidgetItem *entry, QString &text) { InListViewEdited(entry, text); }));
    connect(list, &QTreeWidget::itemEntered, this, [this, list](QTreeWidgetItem *entry) {
        if (list == InListView)
            InListViewMouseMove(entry);
        else
            OutListViewMouseMove(entry);
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &pos) { showListPopup(list, pos); });
    return list;
}

void TMainForm::showListPopup(QTreeWidget *list, const QPoint &pos)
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

void TMainForm::buildStatusBar()
{
    for (QLabel *&panel : m_statusPanels) {
        panel = new QLabel(this);
        panel->setFixedWidth(StatusPanelWidth);
        statusBar()->addWidget(panel);
    }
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
    return {ToolButton2, ToolButton3, ToolButton5, ToolButton7, ToolButton8,
            ToolButton10, ToolButton1, ToolButton4, ToolButton6, ToolButton9};
}

void TMainForm::ToolButtonClick(QToolButton *button)
{
    for (QToolButton *b : ToolButtons())
        b->setChecked(false);
    button->setChecked(true);
    SelectedTool = button->property(TagProperty).toInt();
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
        FitColumn(static_cast<QTreeWidget *>(watched));
    return QMainWindow::eventFilter(watched, event);
}

int TMainForm::SelectIndicator(const QString &className)
{
    static const QHash<QString, int> images = {
        {QStringLiteral("TIndicatorLabel"), 1}, {QStringLiteral("TIndicatorBar"), 2},
        {QStringLiteral("TIndicatorLed"), 3},   {QStringLiteral("TVoltIndicator"), 4},
        {QStringLiteral("TSoundAlarm"), 5},     {QStringLiteral("TIndicatorGraph"), 6},
        {QStringLiteral("TControlKey"), 7},     {QStringLiteral("TIndicatorTrackBar"), 8},
        {QStringLiteral("TIndicatorEdit"), 9},  {QStringLiteral("TControlWatch"), 10},
    };
    return images.value(className, 0);
}

// ---------------------------------------------------------------------------
// Rooms and the tree

void TMainForm::setProjectFileName(const QString &name)
{
    ProjectFileName = name;
    if (QTreeWidgetItem *root = RootNode())
        root->setText(0, name);
}

QTreeWidgetItem *TMainForm::RootNode() const
{
    return ProjectTreeView->topLevelItem(0);
}

QTreeWidgetItem *TMainForm::addTreeNode(QTreeWidgetItem *parent, const QString &text, int image)
{
    auto *node = new QTreeWidgetItem({text});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setIcon(0, TreeViewImLIst.value(image));
    if (parent)
        parent->addChild(node);
    else
        ProjectTreeView->addTopLevelItem(node);
    return node;
}

TCRForm *TMainForm::Room(int number) const
{
    return number >= 1 && number <= Rooms.size() ? Rooms[number - 1].data() : nullptr;
}

int TMainForm::RoomNumber(const TCRForm *room) const
{
    for (int i = 0; i < Rooms.size(); ++i)
        if (room && Rooms[i] == room)
            return i + 1;
    return 0;
}

QTreeWidgetItem *TMainForm::RoomNode(int number) const
{
    QTreeWidgetItem *root = RootNode();
    return root && number >= 1 && number <= root->childCount() ? root->child(number - 1) : nullptr;
}

QTreeWidgetItem *TMainForm::InstrumentNode(int room, int instrument) const
{
    QTreeWidgetItem *roomNode = RoomNode(room);
    return roomNode && instrument >= 0 && instrument < roomNode->childCount() ? roomNode->child(instrument) : nullptr;
}

void TMainForm::NewControlRoom1Click()
{
    if (!m_createDlg)
        m_createDlg = new TCreateCRDlg(this);
    TCreateCRDlg &dialog = *m_createDlg;
    dialog.NameEdit->setText(QStringLiteral("Панель %1").arg(Rooms.size() + 1));
    if (TDialogs::instance().Exec(dialog) != QDialog::Accepted)
        return;
    showRoom(CreateNewControlRoom(dialog.NameEdit->text()));
    chooseDefaultProjectName();
}

TCRForm *TMainForm::CreateNewControlRoom(const QString &name)
{
    // A top-level window of its own; we delete it, or it deletes itself on close.
    auto *room = new TCRForm(*this);
    room->setAttribute(Qt::WA_DeleteOnClose);
    Rooms.append(room);
    room->setCaption(name);
    addTreeNode(RootNode(), name, RoomImage);
    return room;
}

void TMainForm::showRoom(TCRForm *room)
{
    if (!room)
        return;
    room->show();
    room->raise();
    room->activateWindow();
}

// Every new room renames the project, even one that already had a file.
void TMainForm::chooseDefaultProjectName()
{
    setProjectFileName(ProgramDir + QStringLiteral("Project_0.cp"));
    for (int n = 1; QFileInfo::exists(ProjectFileName); ++n)
        setProjectFileName(ProgramDir + QStringLiteral("NewProject_%1.cp").arg(n));
}

void TMainForm::CloseAllRooms()
{
    StopExchange();
    for (int i = Rooms.size() - 1; i >= 0; --i) {
        if (const QPointer<TCRForm> room = Rooms[i]) {
            room->ProjectClosing = true;
            room->close();
            // Closing only schedules the deletion; the project ends now.
            delete room.data();
        }
        Rooms.removeAt(i);
    }
    // The rooms flag their own closing, but nothing is left for FormActivate to remove.
    RoomClosed = false;
}

void TMainForm::FormActivate()
{
    if (!RoomClosed)
        return;
    const int index = CurrentRoom - 1;
    if (index >= 0 && index < Rooms.size())
        Rooms.removeAt(index);
    RoomClosed = false;
    delete RoomNode(CurrentRoom);
    RoomRemoved(CurrentRoom);
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::AddControl(int, const QString &className)
{
    QTreeWidgetItem *roomNode = RoomNode(CurrentRoom);
    if (!roomNode)
        return;
    const int image = SelectIndicator(className);
    addTreeNode(roomNode, className, image);
    // A project being read brings its own variables and links.
    if (Loading)
        return;
    const TCRForm *room = Room(CurrentRoom);
    TBaseIndicator *instrument = room ? room->Instrument(room->InstrumentCount() - 1) : nullptr;
    if (!instrument)
        return;
    if (image >= FirstControlImage)
        GiveOwnVariable(*this, &TMainForm::AddOutPut, OutListView, OutFiles, instrument);
    else
        GiveOwnVariable(*this, &TMainForm::AddInput, InListView, InFiles, instrument);
}

void TMainForm::DelControl(int room, int instrument)
{
    delete InstrumentNode(room, instrument);
}

void TMainForm::ProjectTreeViewEdited(QTreeWidgetItem *node, QString &text)
{
    switch (NodeLevel(node)) {
    case 1:
        if (TCRForm *room = Room(NodePosition(node) + 1))
            room->setCaption(text);
        break;
    case 2:
        break;
    default:
        // The root shows the project file and a link shows its variable: neither is renamed here.
        text = node->text(0);
        break;
    }
}

void TMainForm::ProjectTreeViewDblClick()
{
    QTreeWidgetItem *node = ProjectTreeView->currentItem();
    if (!node)
        return;
    const int level = NodeLevel(node);
    if (level == 1) {
        showRoom(Room(NodePosition(node) + 1));
    } else if (level == 2) {
        TCRForm *room = Room(NodePosition(node->parent()) + 1);
        if (!room)
            return;
        room->SelectedIndex = NodePosition(node);
        showRoom(room);
        room->FormPaint();
        room->Client()->update();
    }
}

// ---------------------------------------------------------------------------
// Commands

void TMainForm::SaveOutputsFile1Click()
{
}

void TMainForm::OpenInputsFile1Click()
{
}

void TMainForm::TimeIntervalClick()
{
}

// One handler for the pop-up and the menu: the menu follows the pop-up's last use.
void TMainForm::AddInput1Click()
{
    if (m_popupList == OutListView)
        AddOutPut();
    else
        AddInput();
}

void TMainForm::AddOutput1Click()
{
    AddOutPut();
}

void TMainForm::Delete1Click()
{
    QTreeWidgetItem *entry = m_popupList ? m_popupList->currentItem() : nullptr;
    if (!entry)
        return;
    const int kind = m_popupList == OutListView ? 1 : 0;
    FreeIndicator(entry, kind);
    DeleteVarFromFile(entry, kind);
    const size_t number = size_t(Variables::Number(entry));
    if (kind == 0 && number < InValues.size())
        InValues.erase(InValues.begin() + std::ptrdiff_t(number));
    else if (kind == 1 && number < OutValues.size())
        OutValues.erase(OutValues.begin() + std::ptrdiff_t(number));
    delete entry;
}

// The list the pop-up opens over is the one the right button gave the focus.
void TMainForm::InListPopupMenuPopup(QTreeWidget *list)
{
    if (list == InListView || list == OutListView)
        m_popupList = list;
    PopupDelete->setEnabled(m_popupList && m_popupList->currentItem());
}

void TMainForm::HelpTBClick()
{
    if (!m_help) {
        m_help = new QTextBrowser(this);
        m_help->setWindowFlag(Qt::Window);
        m_help->setWindowTitle(QStringLiteral("GX.HLP"));
        m_help->resize(560, 420);
    }
    m_help->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void TMainForm::AboutClick()
{
    RunAboutBox(this);
}

void TMainForm::Exit1Click()
{
    DisplayTimer->stop();
    close();
}

// ---------------------------------------------------------------------------
// Closing

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TMainForm::FormCloseQuery(bool &canClose)
{
    if (ProjectFileName.isEmpty()) {
        canClose = true;
        return;
    }
    const TModalResult answer =
        TDialogs::instance().MessageDlg(QStringLiteral("Сохранить существующий проект? ") + ProjectFileName,
                                        TMsgDlgType::mtConfirmation, {mbYes, mbNo, mbCancel});
    switch (answer) {
    case TModalResult::mrNo:
        canClose = true;
        break;
    case TModalResult::mrYes:
        // Saving switches the rooms to control mode first.
        canClose = SaveProjectTo(ProjectFileName);
        break;
    default:
        canClose = false;
        break;
    }
}

