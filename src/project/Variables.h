#pragma once

#include "Types.h"

#include <QStringList>

#include <optional>

class QStandardItem;
class QStandardItemModel;

// What an entry of the inputs or outputs list carries besides its name (the
// entry's text): its sub-item texts and its link reference. An input has no
// link list or a list of records; an output no record or one.
namespace Variables {

QString Name(const QStandardItem *entry);
void setName(QStandardItem *entry, const QString &name);

QStringList SubItems(const QStandardItem *entry);
void setSubItems(QStandardItem *entry, const QStringList &subItems);

std::optional<TLinkList> InputLinks(const QStandardItem *entry);
void setInputLinks(QStandardItem *entry, const std::optional<TLinkList> &links);

std::optional<TLinkRecord> OutputLink(const QStandardItem *entry);
void setOutputLink(QStandardItem *entry, const std::optional<TLinkRecord> &link);

// A new entry at the end of the list, editable in place.
QStandardItem *AppendEntry(QStandardItemModel *list, const QString &name);
// The entry's variable number: its position in its list.
int Number(const QStandardItem *entry);

} // namespace Variables
