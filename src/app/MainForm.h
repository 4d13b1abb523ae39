#pragma once

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QSplitter;
class QStandardItem;
class QToolBar;
class QToolButton;
class QTreeView;
class TBaseIndicator;
class TCRForm;
class TCreateCRDlg;
class TGXServer;
class TGetServerVar;
class TProject;
class TTCPChannel;

// The station's hub: tool bars to arm an instrument kind, the project tree,
// the two variable lists, the menus and the status bar. The project it shows
// (rooms, variables, links, the exchange) is an object of its own; the
// tree and the lists are views of the project's models.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;
    Q_DISABLE_COPY(TMainForm)

    TProject &Project() const { return *m_project; }
    // The automation object working on the project; main() offers it on the bus.
    TGXServer &Automation() const { return *m_automation; }
    // The client of the data server.
    TTCPChannel &Channel() const { return *m_channel; }
    // What the window remembers between events: the armed tool, whether an
    // automation client started the exchange, the TCP/IP client's mode, the
    // variable being dragged, the size before the exchange made it compact.
    int SelectedTool() const { return m_selectedTool; }
    bool AutomationStarted() const { return m_automationStarted; }
    quint8 ChannelMode() const { return m_channelMode; }
    quint8 DragKind() const { return m_dragKind; }
    int DragIndex() const { return m_dragIndex; }
    int SavedHeight() const { return m_savedHeight; }
    int SavedWidth() const { return m_savedWidth; }

    // The dialog that asks for a new room's name (created at start, lives on).
    void setCreateRoomDialog(TCreateCRDlg *dialog) { m_createDlg = dialog; }

    // Status bar panels 0 and 1.
    QString StatusText(int panel) const;
    void setStatusText(int panel, const QString &text);

    // Tool selection: the tool buttons of both bars, in the table's order.
    void ToolButtonClick(QToolButton *button);
    void FreeBotton();
    QList<QToolButton *> ToolButtons() const;
    // The button whose Tag is `tag`, or nullptr.
    QToolButton *ToolButton(int tag) const;

    // Rooms.
    void NewControlRoom1Click();

    // Variable list events.
    void InListViewMouseMove(QStandardItem *entry);
    void OutListViewMouseMove(QStandardItem *entry);
    void InListViewStartDrag();
    void OutListViewStartDrag();
    void InListViewEndDrag();
    bool ProjectTreeViewDragOver(QStandardItem *node);
    void ProjectTreeViewDragDrop(QStandardItem *node);

    // Tree events.
    void ProjectTreeViewEdited(QStandardItem *node, QString &text);
    void ProjectTreeViewDblClick();

    // Commands.
    void NewProjectClick();
    void OpenProject1Click();
    void SaveProject1Click();
    void SaveAsClick();
    void StartExcahge1Click();
    void RestoreTBClick();
    void SaveOutputsFile1Click();
    void OpenInputsFile1Click();
    void TimeIntervalClick();
    void AddInput1Click();
    void AddOutput1Click();
    void Delete1Click();
    // Runs before InListPopupMenu opens over one of the two variable lists.
    void InListPopupMenuPopup(QTreeView *list);
    void HelpTBClick();
    void AboutClick();
    void Exit1Click();
    void ControlsToolBar1Click();
    void IndicatorToolBar1Click();
    void RunToolBar1Click();
    void ProjectTree1Click();
    void Outs1Click();
    void InPuts1Click();
    void Splitter1Moved();
    void Splitter2Moved();

    // Runs when the main window becomes active: finishes removing a closed room.
    void FormActivate();
    void FormCloseQuery(bool &canClose);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A press on a tool bar beside its buttons releases the armed tool; the
    // variable lists keep their column as wide as the list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildImageLists();
    void buildToolBars();
    void buildMenus();
    void buildClientArea();
    void buildStatusBar();
    void buildRunToolBar();
    void buildToolButtons();
    QToolButton *addRunButton(const QString &hint, int image, void (TMainForm::*handler)());
    QAction *addMenuItem(QMenu *menu, const QString &caption, int image, void (TMainForm::*handler)());
    QAction *addViewToggle(QMenu *menu, const QString &caption, QWidget *control, void (TMainForm::*handler)());
    QTreeView *buildVariableList(int kind, bool multiSelect);
    void showListPopup(QTreeView *list, const QPoint &pos);
    void showRoom(TCRForm *room);
    void toggleView(QAction *item);
    void roomAdded(TCRForm *room);
    void projectSaved(const QString &fileName);
    void exchangeStarted();
    void exchangeStopped();
    void nameControls();

    // The chooser of the TCP/IP client's settings, hidden until they ask for it.
    TGetServerVar *GetServerVar = nullptr;

    // Controls: found from outside by their names only (nameControls).
    QToolBar *RunTollBar = nullptr;
    QToolBar *IndicatorToolBar = nullptr;
    QToolBar *ControlToolBar = nullptr;
    QToolButton *ToolButton11 = nullptr;
    QToolButton *ToolButton12 = nullptr;
    QToolButton *ToolButton13 = nullptr;
    QToolButton *RunBtn = nullptr;
    QToolButton *StopBtn = nullptr;
    QToolButton *RestoreTB = nullptr;
    QToolButton *HelpTB = nullptr;
    QToolButton *ToolButton17 = nullptr;
    QTreeView *ProjectTreeView = nullptr;
    QTreeView *OutListView = nullptr;
    QTreeView *InListView = nullptr;
    QSplitter *Splitter = nullptr;
    QMenu *InListPopupMenu = nullptr;

    // Menu items.
    QAction *NewProject = nullptr;
    QAction *OpenProject1 = nullptr;
    QAction *SaveProject1 = nullptr;
    QAction *SaveAs = nullptr;
    QAction *Exit1 = nullptr;
    QAction *NewControlRoom1 = nullptr;
    QAction *ControlsToolBar1 = nullptr;
    QAction *IndicatorToolBar1 = nullptr;
    QAction *RunToolBar1 = nullptr;
    QAction *ProjectTree1 = nullptr;
    QAction *Outs1 = nullptr;
    QAction *InPuts1 = nullptr;
    QAction *AddInput1 = nullptr;
    QAction *AddOutput1 = nullptr;
    QAction *StartExcahge1 = nullptr;
    QAction *SaveOutputsFile1 = nullptr;
    QAction *OpenInputsFile1 = nullptr;
    QAction *TimeInterval = nullptr;
    QAction *About = nullptr;
    QAction *Contents1 = nullptr;
    QAction *PopupAdd = nullptr;
    QAction *PopupDelete = nullptr;
    QAction *PopupElement = nullptr;

    // Image list of the run tool bar and menus.
    QList<QIcon> PlayImageList;

    TProject *m_project = nullptr;
    TGXServer *m_automation = nullptr;
    TTCPChannel *m_channel = nullptr;
    TCreateCRDlg *m_createDlg = nullptr;
    int m_selectedTool = 0;
    bool m_automationStarted = false;
    quint8 m_channelMode = 0;
    quint8 m_dragKind = 0;
    int m_dragIndex = -1;
    int m_savedHeight = 0;
    int m_savedWidth = 0;
    QList<QToolButton *> m_toolButtons;
    // The variable list the pop-up menu last opened over.
    QTreeView *m_popupList = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
};
