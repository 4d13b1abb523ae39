#include "Cursors.h"

#include "IdentTable.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

struct CursorEntry
{
    TCursor value;
    Qt::CursorShape shape;
    const char *name;
};

// Reading the override back goes through the same table, so where two
// identifiers share a Qt shape the first one listed is the one read back.
// crDefault comes last: it is never installed as an override.
constexpr CursorEntry cursorTable[] = {
    {crArrow, Qt::ArrowCursor, "crArrow"},
    {crNone, Qt::BlankCursor, "crNone"},
    {crCross, Qt::CrossCursor, "crCross"},
    {crIBeam, Qt::IBeamCursor, "crIBeam"},
    {crSizeNESW, Qt::SizeBDiagCursor, "crSizeNESW"},
    {crSizeNS, Qt::SizeVerCursor, "crSizeNS"},
    {crSizeNWSE, Qt::SizeFDiagCursor, "crSizeNWSE"},
    {crSizeWE, Qt::SizeHorCursor, "crSizeWE"},
    {crUpArrow, Qt::UpArrowCursor, "crUpArrow"},
    {crHourGlass, Qt::WaitCursor, "crHourGlass"},
    {crDrag, Qt::DragMoveCursor, "crDrag"},
    {crNoDrop, Qt::ForbiddenCursor, "crNoDrop"},
    {crHSplit, Qt::SplitHCursor, "crHSplit"},
    {crVSplit, Qt::SplitVCursor, "crVSplit"},
    {crMultiDrag, Qt::DragCopyCursor, "crMultiDrag"},
    {crSQLWait, Qt::WaitCursor, "crSQLWait"},
    {crNo, Qt::ForbiddenCursor, "crNo"},
    {crAppStart, Qt::BusyCursor, "crAppStart"},
    {crHelp, Qt::WhatsThisCursor, "crHelp"},
    {crHandPoint, Qt::PointingHandCursor, "crHandPoint"},
    {crSizeAll, Qt::SizeAllCursor, "crSizeAll"},
    {crDefault, Qt::ArrowCursor, "crDefault"},
};

} // namespace

Qt::CursorShape CursorShape(TCursor cursor)
{
    for (const CursorEntry &entry : cursorTable)
        if (entry.value == cursor)
            return entry.shape;
    return Qt::ArrowCursor;
}

namespace Screen {

TCursor Cursor()
{
    if (!qGuiApp)
        return crDefault;
    const QCursor *current = QGuiApplication::overrideCursor();
    if (!current)
        return crDefault;
    for (const CursorEntry &entry : cursorTable)
        if (entry.shape == current->shape())
            return entry.value;
    return crDefault;
}

void setCursor(TCursor cursor)
{
    if (!qGuiApp)
        return;
    if (cursor == crDefault) {
        // Overrides stack; the desktop's own cursors come back only when
        // none is left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor wanted(CursorShape(cursor));
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(wanted);
    else
        QGuiApplication::setOverrideCursor(wanted);
}

} // namespace Screen

bool CursorToIdent(TCursor cursor, QString &ident)
{
    return ValueToIdent(cursorTable, cursor, ident);
}

bool IdentToCursor(const QString &ident, TCursor &cursor)
{
    return IdentToValue(cursorTable, ident, cursor);
}
