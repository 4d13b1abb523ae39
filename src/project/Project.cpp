// The project's rooms and the tree that mirrors them.
#include "Project.h"

#include "Exchange.h"
#include "Variables.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"
#include "rooms/InstrumentKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QScopedValueRollback>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Stands for the root and the rooms, and for instruments whose class KindOfClass does not know.
const QString RoomImage = QStringLiteral("project");

// A new instrument starts with a variable of its own, already in the first
// exchange file of its direction.
void GiveOwnVariable(TProject &project, int kind, TBaseIndicator *instrument)
{
    if (kind == TProject::OutputKind)
        project.AddOutPut();
    else
        project.AddInput();
    // The new variable is taken to be the last row, so AddInput and AddOutPut have to append.
    QStandardItemModel *list = project.Variables(kind);
    QStandardItem *variable = list->item(list->rowCount() - 1);
    project.MakeLink(variable, instrument);
    TExchange &exchange = project.Exchange();
    // This is a copy of the exchange's list; the change takes effect only through the setter
    // below. With no files the variable stays linked but enters no exchange file.
    QList<TFileDescription> files = kind == TProject::OutputKind ? exchange.OutFiles() : exchange.InFiles();
    if (files.isEmpty())
        return;
    files.first().Vars.append(Variables::Number(variable));
    if (kind == TProject::OutputKind)
        exchange.setOutFiles(files);
    else
        exchange.setInFiles(files);
}

} // namespace

TProject::TProject(QObject *parent)
    : QObject(parent)
    , m_tree(new QStandardItemModel(this))
    , m_inputs(new QStandardItemModel(this))
    , m_outputs(new QStandardItemModel(this))
{
    m_exchange = new TExchange(*this);
    // The exchange reaches the instruments through this callback, so it sees the rooms as they are
    // at each visit and needs no list of its own.
    m_exchange->setSlotUsers([this](const TSlotUserVisit &visit) { ForEachSlotUser(visit); });
    connect(m_exchange, &TExchange::started, this, &TProject::switchRoomsToControl);
    connect(m_exchange, &TExchange::stopped, this, &TProject::exchangeStopped);
    ProgramDir = HomeFolder();
    // The instrument classes that project files, panel files and the clipboard may name.
    RegisterInstrumentClasses(m_classes);
    m_outputs->setHorizontalHeaderLabels({QStringLiteral("Выходы")});
    m_inputs->setHorizontalHeaderLabels({QStringLiteral("Входы")});
    // The root has to exist before the first room, since rooms are hung below RootNode().
    addRootNode();
}

TProject::~TProject()
{
    // Rooms go first because their instruments hold pointers to the variables' values; cleared
    // earlier, the values would leave those pointers dangling.
    CloseAllRooms();
    ClearVariables();
}

// The first non-empty source wins: the argument, then TARVEL_HOME, then the platform's application
// data folder. The result is absolute and ends in one slash, so file names can be appended
// directly: "/opt/x/../cp" gives "/opt/cp/".
QString TProject::HomeFolder(const QString &chosen)
{
    QString folder = chosen;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("TARVEL_HOME");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool TProject::ExchangeRunning() const
{
    return m_exchange->IsRunning();
}

QString TProject::InputNameOfSlot(const double *slot) const
{
    // An entry without a value is a null pointer as well, so a null slot could match it and yield
    // a wrong name.
    if (!slot)
        return {};
    // Finds the slot by address, not by value. The index in InValues is also the row in the input
    // list.
    for (size_t i = 0; i < InValues.size(); ++i)
        if (InValues[i].get() == slot)
            if (const QStandardItem *entry = m_inputs->item(int(i)))
                return Variables::Name(entry);
    return {};
}

QString TProject::DialogFolder() const
{
    // Both cases end in a slash: for "/work/a.cp" the folder is "/work/".
    return ProjectFileName.isEmpty() ? ProgramDir : QFileInfo(ProjectFileName).absolutePath() + QLatin1Char('/');
}

// ---------------------------------------------------------------------------
// The tree

const QIcon &TProject::TreePicture(const QString &name)
{
    // One icon a picture: a project of thousands of nodes shares them.
    static QHash<QString, QIcon> pictures;
    auto found = pictures.find(name);
    if (found == pictures.end())
        found = pictures.insert(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
    // The reference points into the hash, and a later insert may move the entries, so copy the
    // icon instead of keeping the reference.
    return *found;
}

void TProject::addRootNode()
{
    addTreeNode(nullptr, QStringLiteral("Project"), RoomImage);
}

// Without a parent the node goes to the top level. The model owns it from then on; the returned
// pointer is valid until its row is removed.
QStandardItem *TProject::addTreeNode(QStandardItem *parent, const QString &text, const QString &image)
{
    auto *node = new QStandardItem(TreePicture(image), text);
    (parent ? parent : m_tree->invisibleRootItem())->appendRow(node);
    return node;
}

void TProject::setProjectFileName(const QString &name)
{
    ProjectFileName = name;
    if (QStandardItem *root = RootNode())
        root->setText(name);
}

QStandardItem *TProject::RootNode() const
{
    return m_tree->item(0);
}

// Rooms are numbered from 1 and rows from 0. This relies on the root's rows keeping the order of
// Rooms, so both must be extended and shortened together.
QStandardItem *TProject::RoomNode(int number) const
{
    QStandardItem *root = RootNode();
    return root && number >= 1 && number <= root->rowCount() ? root->child(number - 1) : nullptr;
}

// The room counts from 1, the instrument from 0, as in TLinkRecord. The rows below an instrument
// are its links.
QStandardItem *TProject::InstrumentNode(int room, int instrument) const
{
    QStandardItem *roomNode = RoomNode(room);
    return roomNode && instrument >= 0 && instrument < roomNode->rowCount() ? roomNode->child(instrument) : nullptr;
}

// ---------------------------------------------------------------------------
// Rooms

TCRForm *TProject::Room(int number) const
{
    // Null for a number out of range and also for a room whose window has been deleted but whose
    // entry is still in the list.
    return number >= 1 && number <= Rooms.size() ? Rooms[number - 1].data() : nullptr;
}

int TProject::RoomNumber(const TCRForm *room) const
{
    // The null test matters: entries of deleted rooms are null and would otherwise match a null
    // argument. 0 means not found.
    for (int i = 0; i < Rooms.size(); ++i)
        if (room && Rooms[i] == room)
            return i + 1;
    return 0;
}

TCRForm *TProject::CreateNewControlRoom(const QString &name)
{
    // A top-level window of its own; we delete it, or it deletes itself on close.
    auto *room = new TCRForm(*this);
    room->setAttribute(Qt::WA_DeleteOnClose);
    // The list entry and the tree node are both added before the signals are connected, so a first
    // instrument already finds its room's number and node.
    Rooms.append(room);
    room->setCaption(name);
    addTreeNode(RootNode(), name, RoomImage);
    connectRoom(room);
    emit roomAdded(room);
    return room;
}

// The handlers keep the room's pointer and look up its number when they run, because numbers shift
// when an earlier room is removed.
void TProject::connectRoom(TCRForm *room)
{
    connect(room, &TCRForm::instrumentAdded, this,
            [this, room](TBaseIndicator *instrument) { instrumentAdded(room, instrument); });
    connect(room, &TCRForm::instrumentRemoving, this, &TProject::FreeLink);
    connect(room, &TCRForm::instrumentRemoved, this,
            [this, room](int index) { DelControl(RoomNumber(room), index); });
    connect(room, &TCRForm::activated, this, [this, room] { roomActivated(room); });
    connect(room, &TCRForm::closing, this, [this, room] { roomClosing(room); });
}

void TProject::instrumentAdded(TCRForm *room, TBaseIndicator *instrument)
{
    // The new instrument belongs to its own room whichever room was activated last.
    CurrentRoom = RoomNumber(room);
    // UniqueConnection keeps an instrument that is announced twice from reporting each change
    // twice.
    if (instrument->Mode() == TBaseIndicator::Control)
        connect(instrument, &TBaseIndicator::Changed, this, &TProject::ControlChanged, Qt::UniqueConnection);
    AddControl(room, instrument);
}

void TProject::roomActivated(TCRForm *room)
{
    // A room that closed meanwhile is removed before the numbers are read.
    FinishRoomRemoval();
    CurrentRoom = RoomNumber(room);
}

// Only marks the room. Its list entry, node and links stay until FinishRoomRemoval, which relies
// on CurrentRoom still holding the number set here.
void TProject::roomClosing(TCRForm *room)
{
    RoomClosed = true;
    CurrentRoom = RoomNumber(room);
    m_exchange->StopDisplay();
}

void TProject::RenameRoom(int number, const QString &caption)
{
    if (TCRForm *room = Room(number))
        room->setCaption(caption);
}

void TProject::CloseAllRooms()
{
    // Stopped first, so that the exchange does not visit instruments while their rooms are being
    // deleted.
    m_exchange->StopExchange();
    for (int i = Rooms.size() - 1; i >= 0; --i) {
        // The QPointer turns null if closing already destroyed the room, and deleting null does
        // nothing. The entry is removed last, so handlers running during close() can still find
        // the room's number.
        if (const QPointer<TCRForm> room = Rooms[i]) {
            room->setProjectClosing(true);
            room->close();
            // Closing only schedules the deletion; the project ends now.
            delete room.data();
        }
        Rooms.removeAt(i);
    }
    // The rooms flag their own closing, but nothing is left to remove.
    RoomClosed = false;
}

void TProject::FinishRoomRemoval()
{
    if (!RoomClosed)
        return;
    // With no matching room CurrentRoom is 0, the index is -1 and no entry is removed.
    const int index = CurrentRoom - 1;
    if (index >= 0 && index < Rooms.size())
        Rooms.removeAt(index);
    // Cleared before the tree and the links change, so a nested call returns at once instead of
    // removing a second room.
    RoomClosed = false;
    if (QStandardItem *node = RoomNode(CurrentRoom))
        RootNode()->removeRow(node->row());
    // Last step: the list and tree are already renumbered, and the link records now follow. With
    // room 2 of 3 gone, records of room 3 become 2.
    RoomRemoved(CurrentRoom);
}

void TProject::ChooseDefaultProjectName()
{
    setProjectFileName(ProgramDir + QStringLiteral("Project_0.cp"));
    // Tries Project_0.cp, then NewProject_1.cp, NewProject_2.cp and so on until no such file
    // exists. Each try also renames the root node. The name is not reserved, as no file is created
    // here.
    for (int n = 1; QFileInfo::exists(ProjectFileName); ++n)
        setProjectFileName(ProgramDir + QStringLiteral("NewProject_%1.cp").arg(n));
}

// ---------------------------------------------------------------------------
// Instruments

void TProject::AddControl(TCRForm *room, TBaseIndicator *instrument)
{
    QStandardItem *roomNode = RoomNode(RoomNumber(room));
    if (!roomNode)
        return;
    const QString className = QString::fromLatin1(instrument->metaObject()->className());
    const TInstrumentKind *kind = KindOfClass(className);
    // The node comes before GiveOwnVariable, because MakeLink does nothing for an instrument
    // without one. Its row has to equal the instrument's index in the room.
    addTreeNode(roomNode, className, kind ? QString::fromLatin1(kind->Picture) : RoomImage);
    // A project being read brings its own variables and links.
    if (Loading)
        return;
    if (instrument->Mode() == TBaseIndicator::Control)
        GiveOwnVariable(*this, OutputKind, instrument);
    else
        GiveOwnVariable(*this, InputKind, instrument);
}

void TProject::InsertReadInstrument(TCRForm *room, std::unique_ptr<TBaseIndicator> instrument)
{
    // Puts back the former value on every way out, exceptions included. While it is set,
    // AddControl adds the node but no variable.
    const QScopedValueRollback reading(Loading, true);
    room->InsertIndicator(std::move(instrument));
}

// Removes only the tree row, along with the link nodes below it. The link records are FreeLink's
// task and must be dealt with while the instrument is still in its room.
void TProject::DelControl(int room, int instrument)
{
    if (QStandardItem *node = InstrumentNode(room, instrument))
        node->parent()->removeRow(instrument);
}
