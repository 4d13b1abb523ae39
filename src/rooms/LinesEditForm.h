#pragma once

#include "instruments/IndicatorGraph.h"
#include "toolkit/Color.h"
#include "toolkit/Rect.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QTreeWidget>
#include <QVector>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class TCanvas;

// The list of the lines dialog: a report list whose rows its owner draws.
// Each row is drawn through a canvas into the list's own image, then the
// caption of the first column goes on top in the list's font colour.
class TLinesListView : public QTreeWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TLinesListView)

public:
    explicit TLinesListView(QWidget *parent = nullptr);

    // The background of the rows and of the empty space below them.
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    // The colour the captions are written in.
    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

    // Draws row `row` on `canvas` (viewport coordinates; `rect` is the row
    // across the whole visible width) and gives true, or gives false to leave
    // the row to the list's normal drawing.
    std::function<bool(TCanvas &canvas, int row, const TRect &rect, bool focused)> OnCustomDrawItem;
    // Asked for every row before the rows are drawn, to bring the list's
    // colours and the row's caption up to date.
    std::function<void(int row)> OnPrepareItem;

    // A point anywhere across a row is that row's item: its line sample runs
    // the whole width, far beyond the name column.
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TColor m_color = clWindow;
    TColor m_fontColor = clWindowText;
    // The rows as the canvas draws them, the size of the viewport.
    mutable QImage m_rows;
};

// A drop-down list whose items, and the field that shows the chosen one, its
// owner draws; every item is ItemHeight pixels high.
class TOwnerDrawComboBox : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY(TOwnerDrawComboBox)

public:
    static constexpr int ItemHeight = 16;

    explicit TOwnerDrawComboBox(QWidget *parent = nullptr);

    // Draws item `index` filling `rect` of `canvas`.
    std::function<void(TCanvas &canvas, int index, const TRect &rect, bool selected)> OnDrawItem;

    // The item drawn into an image of `size`, as the list and the field show it.
    QImage ItemImage(int index, const QSize &size, bool selected) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Свойства линий самописца": the colour and width of each line of a
// recorder and the recorder's background and grid colours. The properties
// dialog fills it, runs it modally and on OK copies the entries and colours
// back; the dialog never touches the recorder itself.
class TLinesEditForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TLinesEditForm)

public:
    explicit TLinesEditForm(QWidget *parent = nullptr);
    ~TLinesEditForm() override;

    // Entry 0 is the recorder's own line, entry k >= 1 its extra line k - 1.
    QVector<TLineRecord> Entries;
    int EntryCount = 1;
    // The line being edited.
    TColor CurColor = clBlack;
    int CurWidth = 1;
    quint8 CurStyle = 0;
    // The recorder's FonColor and GridColor.
    TColor BackColor = clWhite;
    TColor GridColorValue = clBlack;
    // Entry 0 as made; the caller fills it and stores it with PutEntry(0, ...).
    TLineRecord Template;
    // The names of the inputs feeding the lines, in entry order, shown in
    // the rows' captions.
    QStringList LineNames;

    // Entry `index` := `entry` when the entry exists.
    void PutEntry(int index, const TLineRecord &entry);
    // A new last entry with its row; the selection is cleared.
    void AppendEntry(const TLineRecord &entry);

    // Controls.
    TLinesListView *LinesListView = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *WidthEdit = nullptr;
    QLabel *Label3 = nullptr;
    TOwnerDrawComboBox *ComboBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn8 = nullptr;
    QPushButton *BitBtn5 = nullptr;
    QPushButton *BitBtn7 = nullptr;
    QPushButton *BitBtn6 = nullptr;

    // Event handlers.
    void FormCreate();
    void FormActivate();
    bool LinesListViewCustomDrawItem(TCanvas &canvas, int item, const TRect &rect, bool focused);
    void LinesListViewSelectItem(int item);
    void ComboBox1DrawItem(TCanvas &canvas, int index, const TRect &rect, bool selected);
    void BitBtn3Click();
    void WidthEditChange();
    void ComboBox1Change();
    void BitBtn4Click();
    void BitBtn8Click();
    void BitBtn7Click();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    // The row selected in the list, or -1.
    int selectedRow() const;
    // The entry the editing controls act on: the selected row's, if any.
    TLineRecord *selectedEntry();
};
