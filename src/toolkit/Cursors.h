#pragma once

#include <QString>
#include <Qt>

// Cursor identifiers as the stream stores them; crDefault = 0.
enum TCursor : short {
    crDefault = 0,
    crNone = -1,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crUpArrow = -10,
    crHourGlass = -11,
    crDrag = -12,
    crNoDrop = -13,
    crHSplit = -14,
    crVSplit = -15,
    crMultiDrag = -16,
    crSQLWait = -17,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
};

Qt::CursorShape CursorShape(TCursor cursor);

// The application-wide cursor (an override over every window). Reading it
// back tells whether the station is in the placing state (crDrag).
namespace Screen {
TCursor Cursor();
void setCursor(TCursor cursor);
}

// Identifier names used by the component stream ("crHandPoint", ...).
bool CursorToIdent(TCursor cursor, QString &ident);
bool IdentToCursor(const QString &ident, TCursor &cursor);
