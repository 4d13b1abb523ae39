#pragma once

#include "ExchangeFiles.h"
#include "SlotUser.h"
#include "Types.h"
#include "rooms/RoomHost.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/SafeSave.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QIcon;
class QIODevice;
class QStandardItem;
class QStandardItemModel;
class TBaseIndicator;
class TCRForm;
class TExchange;

// The project: its file, its rooms in number order, its inputs and outputs
// with their value slots and link records, and the exchange that moves the
// values. It runs without any window of its own; the main window shows its
// three models (the tree, the outputs, the inputs) and calls its operations.
//
// The tree model holds one root ("Project" or the file name) with a node per
// room, under it a node per instrument in instrument-number order, and under
// those the names of the linked variables. Each entry of the variable models
// is one variable; its number is its row.
class TProject : public QObject, public TRoomHost
{
    Q_OBJECT

public:
    enum TVariableKind { InputKind = 0, OutputKind = 1 };

    explicit TProject(QObject *parent = nullptr);
    ~TProject() override;
    Q_DISABLE_COPY(TProject)

    // The station's home folder: new projects and "000.dat" go here and the
    // project file dialogs start here (ends in '/'). HomeFolder() at first.
    QString ProgramDir;
    QString ProjectFileName;
    QList<QPointer<TCRForm>> Rooms;
    // The room a closing or an instrument concerns, and whether a room
    // closed and is still to be removed.
    int CurrentRoom = 0;
    bool RoomClosed = false;
    // True while a project file is read: instruments bring their links with them.
    bool Loading = false;

    // Value slots: InValues[i] is input i's own slot, laid out after the
    // input files by the exchange; OutValues[i] refers to the slot of the
    // control instrument linked to output i, or is null, and the exchange
    // lays those slots out after the output files.
    ExchangeFiles::TInputSlots InValues;
    ExchangeFiles::TOutputSlots OutValues;

    QStandardItemModel *Tree() const { return m_tree; }
    QStandardItemModel *Inputs() const { return m_inputs; }
    QStandardItemModel *Outputs() const { return m_outputs; }
    QStandardItemModel *Variables(int kind) const { return kind == OutputKind ? m_outputs : m_inputs; }
    TExchange &Exchange() const { return *m_exchange; }

    // The home folder a station takes: `chosen` (the command line's) when
    // given, else $TARVEL_HOME, else the user's data folder; absolute and
    // ending in '/'. The program's own folder is no place for projects: a
    // rebuild wipes it, and an installed program may not write there.
    static QString HomeFolder(const QString &chosen = QString());

    // Sets ProjectFileName; the tree's root node always shows it.
    void setProjectFileName(const QString &name);
    // The tree's root node ("Project" until a project file is named).
    QStandardItem *RootNode() const;
    QStandardItem *RoomNode(int number) const;
    QStandardItem *InstrumentNode(int room, int instrument) const;
    // The tree's picture of that name (":/icons/<name>.svg").
    static const QIcon &TreePicture(const QString &name);

    // The tool kind the next placing click on a room creates (0 = none).
    void setArmedTool(int kind) { m_armedTool = kind; }

    // TRoomHost.
    const TClassRegistry &Classes() const override { return m_classes; }
    TClassRegistry &Classes() { return m_classes; }
    int RoomNumber(const TCRForm *room) const override;
    int RoomCount() const override { return int(Rooms.size()); }
    bool ExchangeRunning() const override;
    int ArmedTool() const override { return m_armedTool; }
    QString InputNameOfSlot(const double *slot) const override;
    QString DialogFolder() const override;

    // Rooms.
    TCRForm *CreateNewControlRoom(const QString &name);
    void CloseAllRooms();
    TCRForm *Room(int number) const;  // 1-based; nullptr when out of range
    void RenameRoom(int number, const QString &caption);
    // Finishes removing a room that closed: its node and its link records go.
    void FinishRoomRemoval();
    // Link records after room `room` left the project: its records go, later rooms move up.
    void RoomRemoved(int room);
    // Every new room renames the project, even one that already had a file.
    void ChooseDefaultProjectName();

    // Adds an instrument to a room as a project file brings it: its tree
    // node, no variable of its own (the file's link records follow).
    void InsertReadInstrument(TCRForm *room, std::unique_ptr<TBaseIndicator> instrument);

    // What the rooms report when instruments come and go: a new instrument's
    // node, and a variable of its own unless a project is being read.
    void AddControl(TCRForm *room, TBaseIndicator *instrument);
    void DelControl(int room, int instrument);
    void FreeLink(TBaseIndicator *instrument);

    // Variables and links.
    // A new variable under the first free name of "Input", "Input1", ...
    // (of "Output", ... for an output).
    void AddInput();
    void AddOutPut();
    // A new variable under exactly this name, as a project file stores it.
    void AddInput(const QString &name);
    void AddOutPut(const QString &name);
    static QString FindName(const QString &base, const QStandardItemModel *list);
    void MakeLink(QStandardItem *variable, TBaseIndicator *instrument);
    void MakeLinkToGraph(QStandardItem *input, TBaseIndicator *recorder);
    void BreakLink(QStandardItem *variable, TBaseIndicator *instrument);
    void UpdateIndicatorIndex(int room, int instrument);
    void FreeIndicator(QStandardItem *variable, int kind);
    void DeleteVarFromFile(QStandardItem *variable, int kind);
    // Removes the variable with its links, its place in the files and its slot.
    void DeleteVariable(QStandardItem *variable);
    static bool FindInArray(qint32 value, const QList<qint32> &array);
    void ClearVariables();
    // A variable's new name, made unique in its list; the tree's link nodes follow.
    void RenameVariable(QStandardItem *variable, QString &text);
    // The files holding variable `number`, the last file first.
    QString FilesHolding(int kind, int number, bool withDirectory) const;
    // The instrument a link record names, or nullptr.
    TBaseIndicator *InstrumentAt(const TLinkRecord &record) const;
    // The instrument a node of the tree stands for, or nullptr.
    TBaseIndicator *InstrumentOfNode(const QStandardItem *node) const;
    // The room number and instrument number of an instrument on a room of the project.
    std::optional<TLinkRecord> PlaceOf(const TBaseIndicator *instrument) const;

    // Project file.
    void SaveProject(QIODevice &file);
    // Reads into the cleared project; throws EStreamError, keeping what was read.
    void OpenProject(QIODevice &file, const QString &fileName);
    bool OpenPrjFile(const QString &fileName);
    void NewPrjInitiate();
    // A new project with the default exchange file and a default name.
    void NewProject();
    // The save question of new, open and exit: false when the user cancels
    // or the save fails.
    bool SaveQuestion();
    // Switches rooms to control mode and writes the project to the file; the
    // old file is replaced only by a complete new one. False, with the error
    // shown, when it cannot be written.
    bool SaveProjectTo(const QString &fileName);

    // Recovery copies keep what an ending by a signal would lose: the
    // project as it stands when it differs from its saved file. A saved
    // project's copy is "<project file>.recovery" beside it; a project
    // never saved, or whose file is gone, goes to the first free
    // "Recovery_<n>.cp" in the home folder. A save to a file takes that
    // file's copy away.
    static QString RecoveryFileName(const QString &projectFile);
    // Writes the recovery copy when the project holds work its file does
    // not; `copy` gets the copy's name (empty when nothing needed keeping).
    TSaveOutcome SaveRecoveryCopy(QString &copy);
    // OpenPrjFile, and first, when the file has a recovery copy, the
    // question which of the two to open. The copy is read under the saved
    // file's name and stays until a save; the answer No removes it.
    bool OpenOfferingRecovery(const QString &fileName);

    // A control instrument reports a new value: it goes out at the next tick.
    void ControlChanged(TBaseIndicator *control);

signals:
    // A room joined the project (created or read from a file).
    void roomAdded(TCRForm *room);
    // The whole project is on disk in `fileName`.
    void saved(const QString &fileName);

private:
    void connectRoom(TCRForm *room);
    void roomActivated(TCRForm *room);
    void roomClosing(TCRForm *room);
    void instrumentAdded(TCRForm *room, TBaseIndicator *instrument);
    // The exchange's view of the instruments: every instrument of every open room.
    void ForEachSlotUser(const TSlotUserVisit &visit) const;
    // Recorders start their time axis (and their log or replay) anew.
    void exchangeStopped();
    QStandardItem *addTreeNode(QStandardItem *parent, const QString &text, const QString &image);
    void addRootNode();
    // Rooms in edit mode hide their live instruments; a file stores them shown.
    void switchRoomsToControl();
    // The bytes SaveProject writes now.
    QByteArray projectBytes();
    bool readProjectFile(const QString &source, const QString &fileName);

    TClassRegistry m_classes;
    QStandardItemModel *m_tree = nullptr;
    QStandardItemModel *m_inputs = nullptr;
    QStandardItemModel *m_outputs = nullptr;
    TExchange *m_exchange = nullptr;
    int m_armedTool = 0;
};
