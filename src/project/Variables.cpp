#include "Variables.h"

#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "rooms/CRForm.h"

#include <QFileInfo>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItem>

// ---------------------------------------------------------------------------
// What an entry carries

namespace {

// Column 0 holds everything: the name as its text, the rest in roles of our own.
constexpr int SubItemsRole = Qt::UserRole;
constexpr int LinkRole = Qt::UserRole + 1;

template<typename T>
std::optional<T> StoredValue(const QTreeWidgetItem *entry)
{
    if (!entry)
        return std::nullopt;
    const QVariant value = entry->data(0, LinkRole);
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return value.value<T>();
}

template<typename T>
void StoreValue(QTreeWidgetItem *entry, const std::optional<T> &value)
{
    if (entry)
        entry->setData(0, LinkRole, value ? QVariant::fromValue(*value) : QVariant());
}

} // namespace

namespace Variables {

QString Name(const QTreeWidgetItem *entry)
{
    return entry ? entry->text(0) : QString();
}

void setName(QTreeWidgetItem *entry, const QString &name)
{
    if (entry)
        entry->setText(0, name);
}

QStringList SubItems(const QTreeWidgetItem *entry)
{
    return entry ? entry->data(0, SubItemsRole).toStringList() : QStringList();
}

void setSubItems(QTreeWidgetItem *entry, const QStringList &subItems)
{
    if (entry)
        entry->setData(0, SubItemsRole, subItems);
}

std::optional<TLinkList> InputLinks(const QTreeWidgetItem *entry)
{
    return StoredValue<TLinkList>(entry);
}

void setInputLinks(QTreeWidgetItem *entry, const std::optional<TLinkList> &links)
{
    StoreValue(entry, links);
}

std::optional<TLinkRecord> OutputLink(const QTreeWidgetItem *entry)
{
    return StoredValue<TLinkRecord>(entry);
}

void setOutputLink(QTreeWidgetItem *entry, const std::optional<TLinkRecord> &link)
{
    StoreValue(entry, link);
}

QTreeWidgetItem *AppendEntry(QTreeWidget *list, const QString &name)
{
    auto *entry = new QTreeWidgetItem(list, QStringList{name});
    entry->setFlags(entry->flags() | Qt::ItemIsEditable);
    return entry;
}

int Number(const QTreeWidgetItem *entry)
{
    if (!entry || !entry->treeWidget() || entry->parent())
        return -1;
    return entry->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(entry));
}

} // namespace Variables

using namespace Variables;

namespace {

const QString NewVariableSubItem = QStringLiteral("No links");

// The instrument a level-2 node of the project tree stands for, or nullptr.
TBaseIndicator *InstrumentOfNode(const TMainForm &main, QTreeWidgetItem *node)
{
    QTreeWidgetItem *roomNode = node ? node->parent() : nullptr;
    QTreeWidgetItem *root = roomNode ? roomNode->parent() : nullptr;
    if (!root || root->parent())
        return nullptr;
    return main.InstrumentAt({root->indexOfChild(roomNode) + 1, roomNode->indexOfChild(node)});
}

void RenameChildren(QTreeWidgetItem *node, const QString &from, const QString &to)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == from)
            node->child(i)->setText(0, to);
}

// The list's first selected entry in list order (the outputs list selects several).
int FirstSelected(const QTreeWidget *list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

// Each file holding the variable goes in front of those before it: the last file reads first.
QString FilesHolding(const QList<TFileDescription> &files, int number, bool withDirectory)
{
    QString text;
    for (const TFileDescription &file : files)
        if (TMainForm::FindInArray(number, file.Vars))
            text = (withDirectory ? file.FilePath : QFileInfo(file.FilePath).fileName()) + QStringLiteral("; ") + text;
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Variables

QString TMainForm::FindName(const QString &base, const QTreeWidget *list)
{
    // The first of base, base1, base2, ... that no entry bears. Restarting a
    // scan of the list after every taken candidate gives the same name; the
    // set keeps a long list (a project being read) from costing a scan per
    // candidate.
    QSet<QString> taken;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        taken.insert(list->topLevelItem(i)->text(0));
    QString candidate = base;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

void TMainForm::AddInput()
{
    QTreeWidgetItem *entry = AppendEntry(InListView, FindName(QStringLiteral("Input"), InListView));
    setSubItems(entry, {NewVariableSubItem});
    InValues.push_back(std::make_unique<double>(0.0));
}

void TMainForm::AddOutPut()
{
    QTreeWidgetItem *entry = AppendEntry(OutListView, FindName(QStringLiteral("Output"), OutListView));
    setSubItems(entry, {NewVariableSubItem});
    OutValues.push_back(nullptr);
}

void TMainForm::DeleteVarFromFile(QTreeWidgetItem *variable, int kind)
{
    const int deleted = Number(variable);
    if (deleted < 0)
        return;
    for (TFileDescription &file : kind == 0 ? InFiles : OutFiles) {
        QList<qint32> &vars = file.Vars;
        for (qsizetype i = 0; i < vars.size();) {
            if (vars[i] > deleted) {
                --vars[i];
                ++i;
            } else if (vars[i] == deleted) {
                vars.removeAt(i);
            } else {
                ++i;
            }
        }
    }
}

bool TMainForm::FindInArray(qint32 value, const QList<qint32> &array)
{
    return array.contains(value);
}

void TMainForm::ClearVariables()
{
    // A room still open must not keep reading a slot released here.
    for (const QPointer<TCRForm> &room : Rooms)
        for (int i = 0; room && i < room->InstrumentCount(); ++i)
            if (TBaseIndicator *instrument = room->Instrument(i); instrument->Mode() == TBaseIndicator::Indicator)
                instrument->setValueSlot(nullptr);
    for (int i = 0; InListView && i < InListView->topLevelItemCount(); ++i)
        setInputLinks(InListView->topLevelItem(i), std::nullopt);
    for (int i = 0; OutListView && i < OutListView->topLevelItemCount(); ++i)
        setOutputLink(OutListView->topLevelItem(i), std::nullopt);
    InValues.clear();
    OutValues.clear();
    InFiles.clear();
    OutFiles.clear();
}

// ---------------------------------------------------------------------------
// List events

void TMainForm::InListViewEdited(QTreeWidgetItem *entry, QString &text)
{
    QTreeWidget *list = entry ? entry->treeWidget() : nullptr;
    if (!list)
        return;
    const QString old = Name(entry);
    // The entry still bears its old name, so keeping it appends a number.
    text = FindName(text, list);
    setName(entry, text);
    if (list == OutListView) {
        if (const std::optional<TLinkRecord> link = OutputLink(entry))
            RenameChildren(InstrumentNode(link->Room, link->Instrument), old, text);
    } else if (const std::optional<TLinkList> links = InputLinks(entry)) {
        for (const TLinkRecord &record : *links)
            RenameChildren(InstrumentNode(record.Room, record.Instrument), old, text);
    }
}

void TMainForm::InListViewMouseMove(QTreeWidgetItem *entry)
{
    if (!entry)
        return;
    const QString text = FilesHolding(InFiles, Number(entry), true);
    setStatusText(1, QStringLiteral("Файл Входа:") + text);
}

void TMainForm::OutListViewMouseMove(QTreeWidgetItem *entry)
{
    if (!entry)
        return;
    const QString text = FilesHolding(OutFiles, Number(entry), false);
    setStatusText(1, QStringLiteral("Файлы Выхода: ") + text);
}

// ---------------------------------------------------------------------------
// Linking by drag and drop

void TMainForm::InListViewStartDrag()
{
    DragKind = 0;
    DragIndex = FirstSelected(InListView);
}

void TMainForm::OutListViewStartDrag()
{
    DragKind = 1;
    DragIndex = FirstSelected(OutListView);
}

void TMainForm::InListViewEndDrag()
{
    DragIndex = -1;
}

bool TMainForm::ProjectTreeViewDragOver(QTreeWidgetItem *node)
{
    if (!node)
        return false;
    if (!node->isExpanded())
        node->setExpanded(true);
    // Inputs go onto display instruments, outputs onto control instruments.
    const TBaseIndicator *instrument = InstrumentOfNode(*this, node);
    return instrument && int(instrument->Mode()) == int(DragKind);
}

void TMainForm::ProjectTreeViewDragDrop(QTreeWidgetItem *node)
{
    TBaseIndicator *instrument = InstrumentOfNode(*this, node);
    QTreeWidget *list = DragKind == 1 ? OutListView : InListView;
    QTreeWidgetItem *variable = DragIndex >= 0 ? list->topLevelItem(DragIndex) : nullptr;
    if (instrument && variable)
        MakeLink(variable, instrument);
}
