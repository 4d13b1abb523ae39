#pragma once

#include "Types.h"

#include <QStringList>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

// What an entry of the inputs or outputs list carries besides its name (the
// entry's text): its sub-item texts and its link reference. An input has no
// link list or a list of records; an output no record or one.
namespace Variables {

QString Name(const QTreeWidgetItem *entry);
void setName(QTreeWidgetItem *entry, const QString &name);

QStringList SubItems(const QTreeWidgetItem *entry);
void setSubItems(QTreeWidgetItem *entry, const QStringList &subItems);

std::optional<TLinkList> InputLinks(const QTreeWidgetItem *entry);
void setInputLinks(QTreeWidgetItem *entry, const std::optional<TLinkList> &links);

std::optional<TLinkRecord> OutputLink(const QTreeWidgetItem *entry);
void setOutputLink(QTreeWidgetItem *entry, const std::optional<TLinkRecord> &link);

// A new entry at the end of the list, editable in place.
QTreeWidgetItem *AppendEntry(QTreeWidget *list, const QString &name);
// The entry's variable number: its position in its list.
int Number(const QTreeWidgetItem *entry);

} // namespace Variables
