#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

// Picks a subset of a list: the source rows on the left, the chosen ones on
// the right in the order chosen. Selection holds the source positions of
// the chosen rows, in their order; it and the destination list always
// change together. One dialog lives as long as the program and is filled
// anew for each use.
class TGetServerVar : public QDialog
{
    Q_OBJECT

public:
    // A row as both lists show it.
    struct TRow
    {
        QString Caption;
        QStringList Cells;  // the columns after the first
        int Icon = 0;       // into the channel's image list
    };

    explicit TGetServerVar(QWidget *parent = nullptr);
    Q_DISABLE_COPY(TGetServerVar)

    // The pictures of the rows: variable, read from a file, exchanged with
    // the server, server variables of kind 1 and of other kinds.
    static const QList<QIcon> &ImageList();

    // A new use: these labels and source rows, nothing chosen.
    void Prepare(const QString &source, const QString &destination, const QList<TRow> &rows);
    // Chooses these source positions in this order, as if one by one.
    void Preselect(const QList<qint32> &positions);

    QList<qint32> Selection;

    QLabel *SrcLabel = nullptr;
    QLabel *DstLabel = nullptr;
    QTreeWidget *SourseListView = nullptr;
    QTreeWidget *DestListView = nullptr;
    QPushButton *IncludeBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExcludeBtn = nullptr;
    QPushButton *ExAllBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HelpBtn = nullptr;

    void IncludeBtnClick();
    void IncAllBtnClick();
    void ExcludeBtnClick();
    void ExAllBtnClick();

private:
    void include(int position);
    void SetButtons();

    QList<TRow> m_rows;
};
