/*
 * Keeps what each entry of the inputs and outputs lists carries in the roles of its item, and
 * builds the project's work on variables upon that. A variable is known by its row: row n of a
 * list, value n of InValues or OutValues and the number n in an exchange file mean the same
 * variable. Adding therefore extends list and values together, and deleting takes the variable out
 * of the files and the values before its row goes. Links lead from an entry to instrument nodes,
 * whose children bear the variable's name and are renamed with it.
 */
#include "Variables.h"

#include "Exchange.h"
#include "Project.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"

#include <QFileInfo>
#include <QSet>
#include <QStandardItem>
#include <QStandardItemModel>

// ---------------------------------------------------------------------------
// What an entry carries

namespace {

// Column 0 holds everything: the name as its text, the rest in roles of our own.
constexpr int SubItemsRole = Qt::UserRole;
// Shared by both lists: an input stores a TLinkList here, an output a single TLinkRecord. The type
// of the stored value tells them apart.
constexpr int LinkRole = Qt::UserRole + 1;

// Gives nothing for a null entry, for a role that was never set and for a value of another type. A
// stored but empty link list is still a value, distinct from no list.
template<typename T>
std::optional<T> StoredValue(const QStandardItem *entry)
{
    if (!entry)
        return std::nullopt;
    const QVariant value = entry->data(LinkRole);
    // An exact comparison of types, without conversion: asking an output's entry for a TLinkList
    // yields nothing rather than a list made from its record.
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

// Storing nullopt writes an invalid QVariant, whose type matches no T, so StoredValue reports
// nothing afterwards.
template<typename T>
void StoreValue(QStandardItem *entry, const std::optional<T> &value)
{
    if (entry)
        entry->setData(value ? QVariant::fromValue(*value) : QVariant(), LinkRole);
}

} // namespace

namespace Variables {

QString Name(const QStandardItem *entry)
{
    return entry ? entry->text() : QString();
}

void setName(QStandardItem *entry, const QString &name)
{
    if (entry)
        entry->setText(name);
}

QStringList SubItems(const QStandardItem *entry)
{
    return entry ? entry->data(SubItemsRole).toStringList() : QStringList();
}

void setSubItems(QStandardItem *entry, const QStringList &subItems)
{
    if (entry)
        entry->setData(subItems, SubItemsRole);
}

std::optional<TLinkList> InputLinks(const QStandardItem *entry)
{
    return StoredValue<TLinkList>(entry);
}

void setInputLinks(QStandardItem *entry, const std::optional<TLinkList> &links)
{
    StoreValue(entry, links);
}

std::optional<TLinkRecord> OutputLink(const QStandardItem *entry)
{
    return StoredValue<TLinkRecord>(entry);
}

void setOutputLink(QStandardItem *entry, const std::optional<TLinkRecord> &link)
{
    StoreValue(entry, link);
}

// The model takes ownership of the entry; the returned pointer is valid until its row is removed.
QStandardItem *AppendEntry(QStandardItemModel *list, const QString &name)
{
    auto *entry = new QStandardItem(name);
    entry->setFlags(entry->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    list->appendRow(entry);
    return entry;
}

// Gives -1 for a null entry, one outside a model or a child of another entry. The number is not
// stored: once row 1 is removed, the entry that was number 3 answers 2.
int Number(const QStandardItem *entry)
{
    if (!entry || !entry->model() || entry->parent())
        return -1;
    return entry->row();
}

} // namespace Variables

using namespace Variables;

namespace {

const QString NewVariableSubItem = QStringLiteral("No links");

// Looks at direct children, and renames each one that bears the old name. A null node is passed
// over.
void RenameChildren(QStandardItem *node, const QString &from, const QString &to)
{
    for (int i = 0; node && i < node->rowCount(); ++i)
        if (node->child(i)->text() == from)
            node->child(i)->setText(to);
}

} // namespace

// Accepts a node exactly two levels below a top-level item: root, room, instrument. Rooms count
// from 1 and instruments from 0, so the node in row 2 under the room in row 0 is looked up as {1,
// 2}.
TBaseIndicator *TProject::InstrumentOfNode(const QStandardItem *node) const
{
    const QStandardItem *roomNode = node ? node->parent() : nullptr;
    const QStandardItem *root = roomNode ? roomNode->parent() : nullptr;
    if (!root || root->parent())
        return nullptr;
    return InstrumentAt({roomNode->row() + 1, node->row()});
}

// Each file holding the variable goes in front of those before it: the last file reads first.
QString TProject::FilesHolding(int kind, int number, bool withDirectory) const
{
    QString text;
    // With a.txt before b.txt, both holding the number, the text becomes "b.txt; a.txt; ", the
    // separator at the end included.
    for (const TFileDescription &file : kind == OutputKind ? m_exchange->OutFiles() : m_exchange->InFiles())
        if (FindInArray(number, file.Vars))
            text = (withDirectory ? file.FilePath : QFileInfo(file.FilePath).fileName()) + QStringLiteral("; ") + text;
    return text;
}

// ---------------------------------------------------------------------------
// Variables

QString TProject::FindName(const QString &base, const QStandardItemModel *list)
{
    // The first of base, base1, base2, ... that no entry bears. Restarting a
    // scan of the list after every taken candidate gives the same name; the
    // set keeps a long list (a project being read) from costing a scan per
    // candidate.
    QSet<QString> taken;
    for (int i = 0; list && i < list->rowCount(); ++i)
        taken.insert(list->item(i)->text());
    QString candidate = base;
    // With Input, Input1 and Input3 taken, the result is Input2. Without a list nothing is taken
    // and the base itself is returned.
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

void TProject::AddInput()
{
    AddInput(FindName(QStringLiteral("Input"), m_inputs));
}

void TProject::AddOutPut()
{
    AddOutPut(FindName(QStringLiteral("Output"), m_outputs));
}

// Entry and value are appended together, so that the new row and the new value get the same
// number. The name is used as given; the overload without arguments passes it through FindName
// first.
void TProject::AddInput(const QString &name)
{
    QStandardItem *entry = AppendEntry(m_inputs, name);
    setSubItems(entry, {NewVariableSubItem});
    InValues.Append();
}

void TProject::AddOutPut(const QString &name)
{
    QStandardItem *entry = AppendEntry(m_outputs, name);
    setSubItems(entry, {NewVariableSubItem});
    OutValues.Append();
}

// Needs the variable still in its list, as its row is the number looked for. Deleting number 2
// turns a file's {1, 2, 3, 2, 5} into {1, 2, 4}.
void TProject::DeleteVarFromFile(QStandardItem *variable, int kind)
{
    const int deleted = Number(variable);
    if (deleted < 0)
        return;
    QList<TFileDescription> inFiles = m_exchange->InFiles();
    QList<TFileDescription> outFiles = m_exchange->OutFiles();
    for (TFileDescription &file : kind == InputKind ? inFiles : outFiles) {
        QList<qint32> &vars = file.Vars;
        for (qsizetype i = 0; i < vars.size();) {
            if (vars[i] > deleted) {
                --vars[i];
                ++i;
            } else if (vars[i] == deleted) {
                // The next number slides into place i, so i stays. A number just lowered to the
                // deleted one is not met again, because i has moved past it.
                vars.removeAt(i);
            } else {
                ++i;
            }
        }
    }
    m_exchange->setInFiles(inFiles);
    m_exchange->setOutFiles(outFiles);
}

bool TProject::FindInArray(qint32 value, const QList<qint32> &array)
{
    return array.contains(value);
}

void TProject::ClearVariables()
{
    // A room still open must not keep reading a slot released here.
    for (const QPointer<TCRForm> &room : Rooms)
        for (int i = 0; room && i < room->InstrumentCount(); ++i)
            if (TBaseIndicator *instrument = room->Instrument(i); instrument->Mode() == TBaseIndicator::Indicator)
                instrument->setValueSlot(nullptr);
    for (int i = 0; i < m_inputs->rowCount(); ++i)
        setInputLinks(m_inputs->item(i), std::nullopt);
    for (int i = 0; i < m_outputs->rowCount(); ++i)
        setOutputLink(m_outputs->item(i), std::nullopt);
    InValues.clear();
    OutValues.clear();
    m_exchange->setInFiles({});
    m_exchange->setOutFiles({});
}

// Takes a top-level entry of one of the project's two lists and ignores anything else. The row is
// removed last, since the steps before it find the variable by its position.
void TProject::DeleteVariable(QStandardItem *variable)
{
    QStandardItemModel *list = variable ? variable->model() : nullptr;
    if (!list || variable->parent() || (list != m_inputs && list != m_outputs))
        return;
    const int kind = list == m_outputs ? OutputKind : InputKind;
    FreeIndicator(variable, kind);
    DeleteVarFromFile(variable, kind);
    const size_t number = size_t(Number(variable));
    if (kind == InputKind)
        InValues.Remove(number);
    else if (kind == OutputKind)
        OutValues.Remove(number);
    // Deletes the item as well: the caller's pointer must not be used after this.
    list->removeRow(int(number));
}

// The text goes both ways: the wish comes in, the name really given goes out.
void TProject::RenameVariable(QStandardItem *entry, QString &text)
{
    QStandardItemModel *list = entry ? entry->model() : nullptr;
    if (!list)
        return;
    // Kept from before the change, as the instrument nodes are searched for children bearing the
    // old name.
    const QString old = Name(entry);
    // The entry still bears its old name, so keeping it appends a number.
    text = FindName(text, list);
    setName(entry, text);
    if (list == m_outputs) {
        if (const std::optional<TLinkRecord> link = OutputLink(entry))
            RenameChildren(InstrumentNode(link->Room, link->Instrument), old, text);
    } else if (const std::optional<TLinkList> links = InputLinks(entry)) {
        for (const TLinkRecord &record : *links)
            RenameChildren(InstrumentNode(record.Room, record.Instrument), old, text);
    }
}
