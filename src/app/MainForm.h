#pragma once

#include "toolkit/ComponentStream.h"
#include "project/Types.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QFile;
class QIODevice;
class QLabel;
class QMenu;
class QSplitter;
class QTextBrowser;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBaseIndicator;
class TCRForm;
class TCreateCRDlg;

// The station's hub: tool bars to arm an instrument kind, the project tree,
// the two variable lists, the menus, the status bar and the timers. It owns
// the control rooms and keeps them in room-number order.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;
    Q_DISABLE_COPY(TMainForm)

    // State shared with the rooms and the project subsystems.
    QString ProgramDir;
    QString ProjectFileName;
    QList<QPointer<TCRForm>> Rooms;
    int CurrentRoom = 0;
    bool RoomClosed = false;
    int SelectedTool = 0;
    bool Loading = false;
    bool OutputsChanged = false;
    bool ExchangeBusy = false;
    bool ExchangeRunning = false;
    bool DosMode = false;
    bool AutomationStarted = false;
    quint8 ChannelMode = 0;
    quint8 DragKind = 0;
    int DragIndex = -1;
    int SavedHeight = 0;
    int SavedWidth = 0;

    // Value slots: InValues[i] is input i's own slot; OutValues[i] refers to
    // the slot of the control instrument linked to output i, or is null.
    std::vector<std::unique_ptr<double>> InValues;
    std::vector<double *> OutValues;
    // Exchange files and, while the exchange runs, their open handles.
    QList<TFileDescription> InFiles;
    QList<TFileDescription> OutFiles;
    struct TExchangeHandle
    {
        QString FilePath;
        std::unique_ptr<QFile> File;  // stream mode only; "Dos Mode" binds the name
    };
    std::vector<TExchangeHandle> InHandles;
    std::vector<TExchangeHandle> OutHandles;
    QString LegacyInFile;
    QString LegacyOutFile;

    // The classes that component streams may name.
    TClassRegistry Classes;

    // Sets ProjectFileName; the tree's root node always shows it.
    void setProjectFileName(const QString &name);

    // The dialog that asks for a new room's name (created at start, lives on).
    void setCreateRoomDialog(TCreateCRDlg *dialog) { m_createDlg = dialog; }
    TCreateCRDlg *CreateRoomDialog() const { return m_createDlg; }

    // Controls.
    QToolBar *RunTollBar = nullptr;
    QToolBar *IndicatorToolBar = nullptr;
    QToolBar *ControlToolBar = nullptr;
    QToolButton *ToolButton1 = nullptr;   // TControlKey, Tag 3
    QToolButton *ToolButton2 = nullptr;   // TIndicatorLabel, Tag 1
    QToolButton *ToolButton3 = nullptr;   // TIndicatorBar, Tag 2
    QToolButton *ToolButton4 = nullptr;   // TIndicatorTrackBar, Tag 5
    QToolButton *ToolButton5 = nullptr;   // TIndicatorLed, Tag 4
    QToolButton *ToolButton6 = nullptr;   // TIndicatorEdit, Tag 6
    QToolButton *ToolButton7 = nullptr;   // TVoltIndicator, Tag 7
    QToolButton *ToolButton8 = nullptr;   // TSoundAlarm, Tag 10
    QToolButton *ToolButton9 = nullptr;   // TControlWatch, Tag 9
    QToolButton *ToolButton10 = nullptr;  // TIndicatorGraph, Tag 11
    QToolButton *ToolButton11 = nullptr;
    QToolButton *ToolButton12 = nullptr;
    QToolButton *ToolButton13 = nullptr;
    QToolButton *RunBtn = nullptr;
    QToolButton *StopBtn = nullptr;
    QToolButton *RestoreTB = nullptr;
    QToolButton *HelpTB = nullptr;
    QToolButton *ToolButton17 = nullptr;
    QTreeWidget *ProjectTreeView = nullptr;
    QTreeWidget *OutListView = nullptr;
    QTreeWidget *InListView = nullptr;
    QSplitter *Splitter = nullptr;
    QTimer *DisplayTimer = nullptr;
    QTimer *ExchangeTimer = nullptr;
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

    // Image lists: the run tool bar and menus, the tree, the two tool bars.
    QList<QIcon> PlayImageList;
    QList<QIcon> TreeViewImLIst;
    QList<QIcon> IndicatorImageList;
    QList<QIcon> ControlImageList;

    // Status bar panels 0 and 1.
    QString StatusText(int panel) const;
    void setStatusText(int panel, const QString &text);

    // Tool selection.
    void ToolButtonClick(QToolButton *button);
    void FreeBotton();
    QList<QToolButton *> ToolButtons() const;

    // Rooms.
    void NewControlRoom1Click();
    TCRForm *CreateNewControlRoom(const QString &name);
    void CloseAllRooms();
    TCRForm *Room(int number) const;  // 1-based; nullptr when out of range
    int RoomNumber(const TCRForm *room) const;
    QTreeWidgetItem *RoomNode(int number) const;
    QTreeWidgetItem *InstrumentNode(int room, int instrument) const;

    // What the rooms call when instruments come and go.
    void AddControl(int tag, const QString &className);
    void DelControl(int room, int instrument);
    void FreeLink(TBaseIndicator *instrument);
    void UpdateOutFile(TBaseIndicator *sender);

    // Variables and links.
    void AddInput();
    void AddOutPut();
    static QString FindName(const QString &base, const QTreeWidget *list);
    void MakeLink(QTreeWidgetItem *variable, TBaseIndicator *instrument);
    void MakeLinkToGraph(QTreeWidgetItem *input, TBaseIndicator *recorder);
    void BreakLink(QTreeWidgetItem *variable, TBaseIndicator *instrument);
    void UpdateIndicatorIndex(int room, int instrument);
    void FreeIndicator(QTreeWidgetItem *variable, int kind);
    void DeleteVarFromFile(QTreeWidgetItem *variable, int kind);
    static bool FindInArray(qint32 value, const QList<qint32> &array);
    void ClearVariables();
    // Link records after room `room` left the project: its records go, later rooms move up.
    void RoomRemoved(int room);
    // The instrument a link record names, or nullptr.
    TBaseIndicator *InstrumentAt(const TLinkRecord &record) const;
    // The room number and instrument number of an instrument on a room of the project.
    std::optional<TLinkRecord> PlaceOf(const TBaseIndicator *instrument) const;
    void InListViewEdited(QTreeWidgetItem *entry, QString &text);
    void InListViewMouseMove(QTreeWidgetItem *entry);
    void OutListViewMouseMove(QTreeWidgetItem *entry);
    void InListViewStartDrag();
    void OutListViewStartDrag();
    void InListViewEndDrag();
    bool ProjectTreeViewDragOver(QTreeWidgetItem *node);
    void ProjectTreeViewDragDrop(QTreeWidgetItem *node);

    // Project file.
    void SaveProject(QIODevice &file);
    // Reads into the cleared project; throws EStreamError, keeping what was read.
    void OpenProject(QIODevice &file, const QString &fileName);
    bool OpenPrjFile(const QString &fileName);
    void NewPrjInitiate();
    // The save question of new and open: false when the user cancels.
    bool SaveQuestion();

    // Exchange.
    void StartExchange();
    void StopExchange();
    bool FileStreamsInit();
    void FileStreamsFree();
    bool FilesVarInit();
    void FileVarFree();
    void UpdateInFiles();
    void UpdateInFilesVar();
    void UpdateOutFiles();
    void UpdateOutFilesVar();
    void ExchangeTimerTimer();
    void DisplayTimerTimer();
    void CreateDefaultOutInFiles();
    void OpenInputsFile(const QString &name, QTreeWidget *list);
    // The ExchangeTimer interval; while the exchange runs, 0 stops the
    // exchange ticks and any other value starts them again.
    void setExchangeInterval(int milliseconds);

    // The tree image of an instrument class (greater than 6 = control).
    static int SelectIndicator(const QString &className);

    // The tree's root node ("Project" until a project file is named).
    QTreeWidgetItem *RootNode() const;

    // Tree events.
    void ProjectTreeViewEdited(QTreeWidgetItem *node, QString &text);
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
    void InListPopupMenuPopup(QTreeWidget *list);
    void HelpTBClick();
    void AboutClick();
    void Exit1Click();
    void TCP_IP_Click() {}
    void UpdateDDEServer() {}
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

    // Switches rooms to control mode and writes the project to the file; the
    // old file is replaced only by a complete new one. False, with the error
    // shown, when it cannot be written.
    bool SaveProjectTo(const QString &fileName);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A press on a tool bar beside its buttons releases the armed tool; the
    // variable lists keep their column as wide as the list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormsDestroy();
    void buildImageLists();
    void buildToolBars();
    void buildMenus();
    void buildClientArea();
    void buildStatusBar();
    void buildRunToolBar();
    void buildToolButtons();
    QToolButton *addRunButton(const QString &hint, int image, void (TMainForm::*handler)());
    QToolButton *addToolButton(QToolBar *bar, int tag, int image, const QString &className);
    QAction *addMenuItem(QMenu *menu, const QString &caption, int image, void (TMainForm::*handler)());
    QAction *addViewToggle(QMenu *menu, const QString &caption, QWidget *control, void (TMainForm::*handler)());
    QTreeWidget *buildVariableList(const QString &caption, bool multiSelect);
    void showListPopup(QTreeWidget *list, const QPoint &pos);
    QTreeWidgetItem *addTreeNode(QTreeWidgetItem *parent, const QString &text, int image);
    void showRoom(TCRForm *room);
    void toggleView(QAction *item);
    void chooseDefaultProjectName();

    TCreateCRDlg *m_createDlg = nullptr;
    // The variable list the pop-up menu last opened over.
    QTreeWidget *m_popupList = nullptr;
    QLabel *m_statusPanels[2] = {nullptr, nullptr};
    QTextBrowser *m_help = nullptr;
};
