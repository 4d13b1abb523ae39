#pragma once

#include <QLatin1String>
#include <QString>

// Values that the component stream writes by name: a table of entries with a
// `value` and a `name`, looked up either way. Names match without regard to
// case, as the stream reader has always taken them.
template <typename Table, typename Value>
bool ValueToIdent(const Table &table, Value value, QString &ident)
{
    for (const auto &entry : table) {
        if (entry.value == value) {
            ident = QString::fromLatin1(entry.name);
            return true;
        }
    }
    return false;
}

template <typename Table, typename Value>
bool IdentToValue(const Table &table, const QString &ident, Value &value)
{
    for (const auto &entry : table) {
        if (ident.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            value = entry.value;
            return true;
        }
    }
    return false;
}
