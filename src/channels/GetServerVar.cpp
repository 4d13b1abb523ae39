/*
 * Fills and runs a dialog of two lists between which rows are chosen. A use starts with Prepare,
 * may go on with Preselect to bring back an earlier choice, and ends with the caller reading
 * Selection. Additions go through include, which turns away bad and repeated positions; removals
 * take the same index out of Selection and the right list. Each handler ends with SetButtons,
 * since the buttons depend on what the lists hold.
 */
#include "GetServerVar.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

QTreeWidget *makeList(QWidget *parent, QRect geometry, QAbstractItemView::SelectionMode mode)
{
    auto *list = new QTreeWidget(parent);
    list->setGeometry(geometry);
    list->setRootIsDecorated(false);
    list->setSelectionMode(mode);
    list->setHeaderLabels({QStringLiteral("Переменная"), QStringLiteral("Статус")});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 81);
    return list;
}

QPushButton *makeButton(QWidget *parent, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(geometry);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them.
    button->setAutoDefault(false);
    return button;
}

QTreeWidgetItem *makeItem(const TGetServerVar::TRow &row)
{
    auto *item = new QTreeWidgetItem(QStringList{row.Caption} + row.Cells);
    // An Icon outside the list gives an empty picture, not an error.
    item->setIcon(0, TGetServerVar::ImageList().value(row.Icon));
    return item;
}

} // namespace

TGetServerVar::TGetServerVar(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор переменных"));
    setFixedSize(447, 254);
    SrcLabel = new QLabel(this);
    SrcLabel->setGeometry(8, 4, 180, 16);
    DstLabel = new QLabel(this);
    DstLabel->setGeometry(259, 4, 180, 16);
    SourseListView = makeList(this, QRect(8, 22, 180, 188), QAbstractItemView::SingleSelection);
    DestListView = makeList(this, QRect(259, 22, 180, 188), QAbstractItemView::ExtendedSelection);
    IncludeBtn = makeButton(this, QStringLiteral(">"), QRect(200, 40, 47, 25));
    IncAllBtn = makeButton(this, QStringLiteral(">>"), QRect(200, 72, 47, 25));
    ExcludeBtn = makeButton(this, QStringLiteral("<"), QRect(200, 120, 47, 25));
    ExAllBtn = makeButton(this, QStringLiteral("<<"), QRect(200, 152, 47, 25));
    OKBtn = makeButton(this, QStringLiteral("OK"), QRect(196, 220, 75, 25));
    CancelBtn = makeButton(this, QStringLiteral("Cancel"), QRect(280, 220, 75, 25));
    HelpBtn = makeButton(this, QStringLiteral("Help"), QRect(364, 220, 75, 25));
    connect(IncludeBtn, &QPushButton::clicked, this, &TGetServerVar::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TGetServerVar::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TGetServerVar::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TGetServerVar::ExAllBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    SetButtons();
}

const QList<QIcon> &TGetServerVar::ImageList()
{
    // Built once, at the first call. The order of the names is what TRow::Icon counts, from 0: 3
    // gives server-output.svg.
    static const QList<QIcon> images = [] {
        QList<QIcon> icons;
        for (const char *name : {"variable", "exchange-files", "tcpip", "server-output", "server-other"})
            icons.append(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))));
        return icons;
    }();
    return images;
}

void TGetServerVar::Prepare(const QString &source, const QString &destination, const QList<TRow> &rows)
{
    SrcLabel->setText(source);
    DstLabel->setText(destination);
    // Kept because include makes the right-hand row afresh from here; the left one stays where it
    // is.
    m_rows = rows;
    SourseListView->clear();
    for (const TRow &row : rows)
        SourseListView->addTopLevelItem(makeItem(row));
    DestListView->clear();
    Selection.clear();
    SetButtons();
}

void TGetServerVar::Preselect(const QList<qint32> &positions)
{
    // Bad entries drop out without a word: after Prepare with 3 rows, {2, 2, 7, 0} leaves
    // Selection as {2, 0}.
    for (const qint32 position : positions)
        include(position);
    SetButtons();
}

void TGetServerVar::IncludeBtnClick()
{
    const QList<QTreeWidgetItem *> selected = SourseListView->selectedItems();
    if (!selected.isEmpty())
        include(SourseListView->indexOfTopLevelItem(selected.first()));
    SetButtons();
}

void TGetServerVar::IncAllBtnClick()
{
    // Rows chosen earlier keep their places and the rest follow in source order: of 4 rows, {2}
    // becomes {2, 0, 1, 3}.
    for (int position = 0; position < m_rows.size(); ++position)
        include(position);
    SetButtons();
}

void TGetServerVar::ExcludeBtnClick()
{
    const QList<QTreeWidgetItem *> selected = DestListView->selectedItems();
    if (!selected.isEmpty()) {
        const int row = DestListView->indexOfTopLevelItem(selected.first());
        // takeTopLevelItem hands the item over, so it is deleted here.
        delete DestListView->takeTopLevelItem(row);
        // Goes by place, not by value: with {4, 1} and row 1 selected, {4} is left.
        Selection.removeAt(row);
    }
    SetButtons();
}

void TGetServerVar::ExAllBtnClick()
{
    DestListView->clear();
    Selection.clear();
    SetButtons();
}

void TGetServerVar::include(int position)
{
    if (position < 0 || position >= m_rows.size() || Selection.contains(position))
        return;
    Selection.append(position);
    DestListView->addTopLevelItem(makeItem(m_rows[position]));
}

void TGetServerVar::SetButtons()
{
    // Choosing a row does not take it out of the left list, so the first two buttons stay on even
    // when nothing is left to choose; include then does nothing.
    const bool source = SourseListView->topLevelItemCount() > 0;
    const bool destination = DestListView->topLevelItemCount() > 0;
    IncludeBtn->setEnabled(source);
    IncAllBtn->setEnabled(source);
    ExcludeBtn->setEnabled(destination);
    ExAllBtn->setEnabled(destination);
}
