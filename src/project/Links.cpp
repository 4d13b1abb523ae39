// Links between variables and instruments, and the tree level that mirrors them.
#include "Variables.h"

#include "Exchange.h"
#include "Project.h"

#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"

#include <QIcon>
#include <QStandardItem>
#include <QStandardItemModel>

using namespace Variables;

namespace {

// AddLinkNode passes these names to TProject::TreePicture, which makes them a resource path:
// "input-link" becomes ":/icons/input-link.svg".
const QString InputLinkImage = QStringLiteral("input-link");
const QString OutputLinkImage = QStringLiteral("output-link");
// LinkControl compares a control's hint with this exact text to tell whether the next name
// replaces the hint or is added to it.
const QString NoLinksHint = QStringLiteral("No links");
// What an output says once its instrument is gone.
const QString FreedOutputSubItem = QStringLiteral("No Links");

// The recorder takes any number of inputs; its class is known here by name only.
bool IsRecorder(const TBaseIndicator *instrument)
{
    // inherits() compares names along the meta-object chain, so subclasses count too. The compiler
    // does not check the string: if the class is renamed, this turns false without a warning and
    // recorders get linked like any other instrument.
    return instrument->inherits("TIndicatorGraph");
}

// MakeLink and FreeIndicator ask IsRecorder first, because a recorder must not take the
// single-input path that this test selects there.
bool IsDisplay(const TBaseIndicator *instrument)
{
    return instrument->Mode() == TBaseIndicator::Indicator;
}

// The label is the only key of a link node: HasChildNamed and DeleteChildrenNamed find it by text,
// so it has to be exactly the variable's name.
void AddLinkNode(QStandardItem *node, const QString &name, const QString &image)
{
    // Editable like every node: the tree's own rule turns a link's new label down.
    auto *link = new QStandardItem(TProject::TreePicture(image), name);
    node->appendRow(link);
}

// A null node counts as one without children.
bool HasChildNamed(const QStandardItem *node, const QString &name)
{
    for (int i = 0; node && i < node->rowCount(); ++i)
        if (node->child(i)->text() == name)
            return true;
    return false;
}

void DeleteChildrenNamed(QStandardItem *node, const QString &name)
{
    // Runs backwards because removeRow moves the later rows up: going forwards, removing row 1
    // would put the old row 2 in its place and the loop would skip it. A null node starts at -1,
    // so nothing happens.
    for (int i = node ? node->rowCount() - 1 : -1; i >= 0; --i)
        if (node->child(i)->text() == name)
            node->removeRow(i);
}

// Gives null when the record points at no existing row; DeleteChildrenNamed accepts that, so
// callers need no check of their own.
QStandardItem *NodeOf(const TProject &main, const TLinkRecord &record)
{
    return main.InstrumentNode(record.Room, record.Instrument);
}

// The link dialog shows where a variable goes as "room caption/class name".
QString PlaceText(const TProject &main, const TLinkRecord &place, const TBaseIndicator *instrument)
{
    // A room whose window is already gone gives an empty caption, so the text becomes "/" and the
    // class name.
    const TCRForm *room = main.Room(place.Room);
    return (room ? room->Caption() : QString()) + QLatin1Char('/')
        + QString::fromLatin1(instrument->metaObject()->className());
}

// A variable's number is its index in InValues. The sign is tested before the cast, since -1 as
// size_t would be a huge index. The pointer stays owned by the project; instruments only borrow
// it.
double *InputSlot(const TProject &main, const QStandardItem *input)
{
    const int number = Number(input);
    return number >= 0 && size_t(number) < main.InValues.size() ? main.InValues[size_t(number)].get() : nullptr;
}

// Data runs the other way here: an output stores a pointer to its control's value. Null detaches
// the output, and a number out of range is ignored.
void SetOutputSlot(TProject &main, const QStandardItem *output, double *slot)
{
    const int number = Number(output);
    if (number >= 0 && size_t(number) < main.OutValues.size())
        main.OutValues.setSlot(size_t(number), slot);
}

// The callback edits a local copy of the list, which is written back after each call, changed or
// not. A callback must therefore change the list it is given: links it sets on the same input
// itself would be overwritten. Inputs without a list are skipped.
template<typename Change>
void ForEachInput(const TProject &main, Change change)
{
    for (int i = 0; i < main.Inputs()->rowCount(); ++i) {
        QStandardItem *input = main.Inputs()->item(i);
        if (std::optional<TLinkList> links = InputLinks(input)) {
            change(input, *links);
            setInputLinks(input, links);
        }
    }
}

// Unlike ForEachInput, this writes nothing back: a callback that changes the record has to call
// setOutputLink or FreeOutput itself.
template<typename Change>
void ForEachLinkedOutput(const TProject &main, Change change)
{
    for (int i = 0; i < main.Outputs()->rowCount(); ++i) {
        QStandardItem *output = main.Outputs()->item(i);
        if (const std::optional<TLinkRecord> link = OutputLink(output))
            change(output, *link);
    }
}

// The output's instrument is gone: no record, no slot, and the link dialog says so.
void FreeOutput(TProject &main, QStandardItem *output)
{
    setOutputLink(output, std::nullopt);
    SetOutputSlot(main, output, nullptr);
    // Only the first sub-item tells the place of the link; the ones after it are kept.
    QStringList subItems = SubItems(output);
    if (subItems.isEmpty())
        subItems << FreedOutputSubItem;
    else
        subItems[0] = FreedOutputSubItem;
    setSubItems(output, subItems);
}

// A display instrument shows one input: linking it again moves it.
void LinkDisplay(TProject &main, QStandardItem *input, TBaseIndicator *instrument, const TLinkRecord &place,
                 QStandardItem *node)
{
    // The node's child holds only the name of the input shown so far, so the inputs are searched
    // by that name to take this place out of their lists. The name is copied first, because
    // removeRow deletes the item it comes from.
    if (node->rowCount() > 0) {
        instrument->setValueSlot(nullptr);
        const QString previous = node->child(0)->text();
        ForEachInput(main, [&](QStandardItem *other, TLinkList &links) {
            if (Name(other) == previous)
                links.removeAll(place);
        });
        node->removeRow(0);
    }
    AddLinkNode(node, Name(input), InputLinkImage);
    // Read only after the loop above, which may have changed this very input's list: an earlier
    // copy would bring the removed place back.
    TLinkList links = InputLinks(input).value_or(TLinkList());
    if (links.contains(place)) {
        setInputLinks(input, links);
        return;
    }
    links.append(place);
    setInputLinks(input, links);
    setSubItems(input, SubItems(input) << PlaceText(main, place, instrument));
    instrument->setHint(Name(input));
    instrument->setTag(Number(input));
    // The instrument gets the address of the input's value, not a copy, so new values need no
    // further call here. It is null when the input has no value.
    instrument->setValueSlot(InputSlot(main, input));
}

// A control instrument carries any number of outputs, all reading its one slot.
void LinkControl(TProject &main, QStandardItem *output, TBaseIndicator *instrument, const TLinkRecord &place,
                 QStandardItem *node)
{
    // An output already shown under this control is left alone; otherwise its name would enter the
    // node and the hint twice.
    const QString name = Name(output);
    if (HasChildNamed(node, name))
        return;
    AddLinkNode(node, name, OutputLinkImage);
    // The output leaves the instrument it had; never the new node just added.
    if (const std::optional<TLinkRecord> old = OutputLink(output); old && *old != place)
        DeleteChildrenNamed(NodeOf(main, *old), name);
    // An output holds one record, so writing the new place over the old one is what moves it. An
    // input, by contrast, keeps a list of places.
    setOutputLink(output, place);
    QStringList subItems = SubItems(output);
    const QString text = PlaceText(main, place, instrument);
    if (subItems.isEmpty())
        subItems << text;
    else
        subItems[0] = text;
    setSubItems(output, subItems);
    // The hint gathers the names: "No links" becomes "A" with the first output and "A/B" with the
    // second.
    instrument->setHint(instrument->Hint() == NoLinksHint ? name : instrument->Hint() + QLatin1Char('/') + name);
    SetOutputSlot(main, output, instrument->ValueSlot());
}

} // namespace

// ---------------------------------------------------------------------------
// Where instruments are

TBaseIndicator *TProject::InstrumentAt(const TLinkRecord &record) const
{
    // Null if the room number is out of range or the room's window no longer exists.
    const TCRForm *room = Room(record.Room);
    return room ? room->Instrument(record.Instrument) : nullptr;
}

// Rooms count from 1 and instruments from 0, so the first instrument of the first room is {1, 0}.
// No value means that the instrument is null or that no open room lists it.
std::optional<TLinkRecord> TProject::PlaceOf(const TBaseIndicator *instrument) const
{
    // An instrument lies on the room it belongs to: that room is asked
    // first, so a link costs no walk through every instrument of a large
    // project.
    const QObject *holder = instrument ? instrument->parent() : nullptr;
    // Climbs the parents because the instrument may sit in a widget inside the room. The loop ends
    // at a room or at null, which makes the static_cast below valid; RoomNumber answers 0 for
    // null, and the test for a number above 0 keeps Rooms[number - 1] in range.
    while (holder && !qobject_cast<const TCRForm *>(holder))
        holder = holder->parent();
    if (const int number = RoomNumber(static_cast<const TCRForm *>(holder)); number > 0)
        if (const int index = Rooms[number - 1]->IndexOf(instrument); index >= 0)
            return TLinkRecord{number, index};
    // Fallback for an instrument whose parents lead to no listed room, or to one that does not
    // list it. Closed rooms are null entries and are passed over.
    for (int i = 0; instrument && i < Rooms.size(); ++i) {
        const TCRForm *room = Rooms[i];
        if (const int index = room ? room->IndexOf(instrument) : -1; index >= 0)
            return TLinkRecord{i + 1, index};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Linking and unlinking

void TProject::MakeLink(QStandardItem *variable, TBaseIndicator *instrument)
{
    if (!variable || !instrument)
        return;
    // Linking needs the instrument both in a room and in the tree. An instrument whose node has
    // not been added yet is silently not linked, so the node has to come first.
    const std::optional<TLinkRecord> place = PlaceOf(instrument);
    QStandardItem *node = place ? InstrumentNode(place->Room, place->Instrument) : nullptr;
    if (!node)
        return;
    // Must come before the display case, where LinkDisplay would drop the recorder's earlier input
    // for the new one.
    if (IsRecorder(instrument)) {
        MakeLinkToGraph(variable, instrument);
        return;
    }
    // An input on a control instrument, or an output on a display, would break the slots.
    const bool display = IsDisplay(instrument);
    // The model an item belongs to tells inputs from outputs; the item itself carries no other
    // mark that is read here.
    if (variable->model() != (display ? m_inputs : m_outputs))
        return;
    if (display)
        LinkDisplay(*this, variable, instrument, *place, node);
    else
        LinkControl(*this, variable, instrument, *place, node);
}

void TProject::MakeLinkToGraph(QStandardItem *input, TBaseIndicator *recorder)
{
    if (!input || !recorder || input->model() != m_inputs)
        return;
    const std::optional<TLinkRecord> place = PlaceOf(recorder);
    QStandardItem *node = place ? InstrumentNode(place->Room, place->Instrument) : nullptr;
    if (!node)
        return;
    TLinkList links = InputLinks(input).value_or(TLinkList());
    setInputLinks(input, links);
    // The same input is taken once per recorder, so linking it again adds neither a node nor a
    // line.
    if (links.contains(*place))
        return;
    AddLinkNode(node, Name(input), InputLinkImage);
    links.append(*place);
    setInputLinks(input, links);
    setSubItems(input, SubItems(input) << PlaceText(*this, *place, recorder));
    // Hint and tag are overwritten each time and so belong to the input linked last, while the
    // value slot keeps the first.
    recorder->setHint(Name(input));
    recorder->setTag(Number(input));
    // The first input is the main value; further inputs feed lines: the
    // lines a file read brings are filled in order, a new link adds one.
    double *slot = InputSlot(*this, input);
    if (!recorder->ValueSlot()) {
        recorder->setValueSlot(slot);
        return;
    }
    // While a file is read, the entries are there already and wait for their slots. With three
    // entries, the second input goes to entry 1 and the third to entry 2. If no entry is free, the
    // link is recorded but no line is added.
    if (Loading) {
        for (int entry = 1; entry < recorder->InputSlotCount(); ++entry)
            if (!recorder->InputSlot(entry)) {
                recorder->setInputSlot(entry, slot);
                return;
            }
        return;
    }
    recorder->AddInputSlot(slot);
}

// Undoes one link, chosen by variable and instrument, and leaves the other links of both in place.
// A variable from the wrong list changes nothing.
void TProject::BreakLink(QStandardItem *variable, TBaseIndicator *instrument)
{
    if (!variable || !instrument)
        return;
    const std::optional<TLinkRecord> place = PlaceOf(instrument);
    if (!place)
        return;
    QStandardItem *node = InstrumentNode(place->Room, place->Instrument);
    const QString name = Name(variable);
    if (IsDisplay(instrument)) {
        if (variable->model() != m_inputs)
            return;
        if (std::optional<TLinkList> links = InputLinks(variable)) {
            links->removeAll(*place);
            setInputLinks(variable, links);
            DeleteChildrenNamed(node, name);
        }
        // Names the slot to let go instead of clearing the value slot, since a recorder may hold
        // the slots of other inputs too. It is called even if the input had no link list.
        instrument->ReleaseInputSlot(InputSlot(*this, variable));
        return;
    }
    if (variable->model() != m_outputs)
        return;
    if (const std::optional<TLinkRecord> link = OutputLink(variable)) {
        // The record and slot are cleared only if the output really points at this instrument; an
        // output linked elsewhere keeps its link.
        if (*link == *place) {
            setOutputLink(variable, std::nullopt);
            SetOutputSlot(*this, variable, nullptr);
        }
        DeleteChildrenNamed(node, name);
    }
}

// Connected to the room's instrumentRemoving signal. It needs the instrument still listed in its
// room, because PlaceOf has to find the index that the records use.
void TProject::FreeLink(TBaseIndicator *instrument)
{
    const std::optional<TLinkRecord> place = instrument ? PlaceOf(instrument) : std::nullopt;
    if (!place)
        return;
    if (IsDisplay(instrument)) {
        ForEachInput(*this, [&](QStandardItem *, TLinkList &links) { links.removeAll(*place); });
    } else {
        ForEachLinkedOutput(*this, [&](QStandardItem *output, const TLinkRecord &link) {
            if (link == *place)
                FreeOutput(*this, output);
        });
    }
    // Renumber only after the records of this place are gone. If instrument 2 goes, records of 3
    // become 2; a leftover record of 2 would then point at the wrong instrument.
    UpdateIndicatorIndex(place->Room, place->Instrument);
}

// Closes the gap an instrument leaves. For room 1, instrument 2, a record {1, 3} becomes {1, 2},
// while {1, 1} and {2, 3} stay as they are.
void TProject::UpdateIndicatorIndex(int room, int instrument)
{
    const auto renumber = [room, instrument](TLinkRecord &record) {
        if (record.Room == room && record.Instrument > instrument)
            --record.Instrument;
    };
    // The record is taken by value, so renumbering changes a copy that has to be stored again. The
    // inputs below are edited by reference and stored by ForEachInput.
    ForEachLinkedOutput(*this, [&](QStandardItem *output, TLinkRecord link) {
        renumber(link);
        setOutputLink(output, link);
    });
    ForEachInput(*this, [&](QStandardItem *, TLinkList &links) {
        for (TLinkRecord &record : links)
            renumber(record);
    });
}

// The room's instruments are gone with its window: their links go the way
// FreeLink takes them for one instrument, and the later rooms move up by one.
void TProject::RoomRemoved(int room)
{
    ForEachInput(*this, [room](QStandardItem *, TLinkList &links) {
        // Removal comes before renumbering. When room 2 goes, records of room 3 become 2; done the
        // other way round, they would be deleted with those of room 2.
        links.removeIf([room](const TLinkRecord &record) { return record.Room == room; });
        for (TLinkRecord &record : links)
            if (record.Room > room)
                --record.Room;
    });
    ForEachLinkedOutput(*this, [&](QStandardItem *output, TLinkRecord link) {
        if (link.Room == room) {
            FreeOutput(*this, output);
        } else if (link.Room > room) {
            --link.Room;
            setOutputLink(output, link);
        }
    });
}

// The counterpart of FreeLink: here the variable goes and the instruments are told. The variable's
// own record or list is left untouched. Kind 1 takes the output path, any other value the input
// path.
void TProject::FreeIndicator(QStandardItem *variable, int kind)
{
    if (!variable)
        return;
    const QString name = Name(variable);
    if (kind == 1) {
        if (const std::optional<TLinkRecord> link = OutputLink(variable))
            DeleteChildrenNamed(NodeOf(*this, *link), name);
        return;
    }
    const std::optional<TLinkList> links = InputLinks(variable);
    if (!links)
        return;
    double *slot = InputSlot(*this, variable);
    for (const TLinkRecord &record : *links) {
        // Done before the instrument is looked up, so the tree node goes even when the room can no
        // longer give the instrument.
        DeleteChildrenNamed(NodeOf(*this, record), name);
        TBaseIndicator *instrument = InstrumentAt(record);
        if (!instrument)
            continue;
        // A recorder gives up just this slot and keeps its other inputs; a plain display has one
        // input, so its value slot is simply cleared.
        if (IsRecorder(instrument))
            instrument->ReleaseInputSlot(slot);
        else if (IsDisplay(instrument))
            instrument->setValueSlot(nullptr);
    }
}

// ---------------------------------------------------------------------------
// The instruments as the exchange sees them

namespace {

// Lets the exchange read and set an instrument's slots through TSlotUser, without using
// TBaseIndicator. It holds a reference and must not outlive the instrument.
class TInstrumentSlotUser final : public TSlotUser
{
public:
    explicit TInstrumentSlotUser(TBaseIndicator &instrument)
        : m_instrument(instrument)
    {
    }
    bool IsControl() const override { return m_instrument.Mode() == TBaseIndicator::Control; }
    int SlotCount() const override { return m_instrument.InputSlotCount(); }
    double *Slot(int entry) const override { return m_instrument.InputSlot(entry); }
    void setSlot(int entry, double *slot) override { m_instrument.setInputSlot(entry, slot); }
    void SyncValue() override { m_instrument.SyncValue(); }

private:
    TBaseIndicator &m_instrument;
};

} // namespace

void TProject::ForEachSlotUser(const TSlotUserVisit &visit) const
{
    for (qsizetype r = 0; r < Rooms.size(); ++r) {
        TCRForm *room = Rooms[r].data();
        for (int i = 0; room && i < room->InstrumentCount(); ++i)
            if (TBaseIndicator *instrument = room->Instrument(i)) {
                // The adapter lives for this one call, so a visitor must not keep its address.
                TInstrumentSlotUser user(*instrument);
                visit(user);
            }
    }
}

// Reached through the Changed signal, which instrumentAdded connects for control instruments. It
// hands the exchange just this control, with no walk over the rooms.
void TProject::ControlChanged(TBaseIndicator *control)
{
    if (!control)
        return;
    TInstrumentSlotUser user(*control);
    m_exchange->UpdateOutFile(user);
}

// Runs on the exchange's stopped signal. Entries of Rooms turn null when a window is deleted,
// hence the test.
void TProject::exchangeStopped()
{
    for (const QPointer<TCRForm> &room : Rooms)
        if (room)
            for (int i = 0; i < room->InstrumentCount(); ++i)
                if (TBaseIndicator *instrument = room->Instrument(i))
                    instrument->ResetTime();
}
