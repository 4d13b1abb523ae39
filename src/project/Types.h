#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One instrument named by its room number (from 1) and its instrument number
// within the room (from 0).
struct TLinkRecord
{
    qint32 Room = 0;
    qint32 Instrument = 0;

    friend bool operator==(const TLinkRecord &, const TLinkRecord &) = default;
};
Q_DECLARE_METATYPE(TLinkRecord)

using TLinkList = QList<TLinkRecord>;
Q_DECLARE_METATYPE(TLinkList)

// An exchange file: its full path and the variable numbers of its values, in file order.
struct TFileDescription
{
    QString FilePath;
    QList<qint32> Vars;

    friend bool operator==(const TFileDescription &, const TFileDescription &) = default;
};
