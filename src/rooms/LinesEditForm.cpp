/*
 * Shows the recorder's lines as a list of drawn samples and lets the operator change their colour
 * and width. Row i of the list stands for Entries[i]; selecting it copies the entry into CurColor,
 * CurWidth and CurStyle and into the controls, whose handlers write changes straight back to the
 * selected entry. BackColor and GridColorValue belong to the whole recorder rather than to one
 * line. The list and the width picker do the painting but call back into the dialog for each
 * sample. OK and Cancel only set the dialog's result; neither handler touches Entries.
 */
#include "LinesEditForm.h"

#include "toolkit/Canvas.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Numbers.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QStylePainter>


namespace {

constexpr QSize FormSize(353, 244);
constexpr int InputColumnWidth = 35;
constexpr int MinLineWidth = 1;
// The spin edit accepts widths up to this one, while the picker has items for 1 to 6 only, so 7 to
// 10 can be set in the spin edit alone.
constexpr int MaxLineWidth = 10;

// A pen style as the line records store it; the toolkit's styles beyond
// psClear draw solid lines.
TPenStyle penStyleOf(quint8 style)
{
    return style <= quint8(TPenStyle::psClear) ? TPenStyle(style) : TPenStyle::psSolid;
}

QPushButton *glyphButton(QWidget *parent, const QString &caption, const QIcon &glyph, const QRect &place)
{
    auto *button = new QPushButton(glyph, caption, parent);
    button->setGeometry(place);
    return button;
}

QLabel *label(QWidget *parent, const QString &caption, QPoint at)
{
    auto *label = new QLabel(caption, parent);
    label->move(at);
    // No layout manages these labels, so the size is taken from the text and font of this moment;
    // a later change of font needs another adjustSize.
    label->adjustSize();
    return label;
}

// The popup of the owner-drawn list: each item is its owner's picture.
class TOwnerDrawItemDelegate : public QStyledItemDelegate
{
public:
    // The combo box is also the delegate's parent and deletes it, so m_combo stays valid as long
    // as the delegate is in use.
    explicit TOwnerDrawItemDelegate(TOwnerDrawComboBox *combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The picture is made in exactly the size of the item's rectangle, so it is drawn
        // unscaled.
        painter->drawImage(option.rect.topLeft(), m_combo->ItemImage(index.row(), option.rect.size(), selected));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), TOwnerDrawComboBox::ItemHeight};
    }

private:
    TOwnerDrawComboBox *m_combo;
};

} // namespace

// ---------------------------------------------------------------------------
// The list

TLinesListView::TLinesListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("вход")});
    // Stretching would widen the single column to the whole list; without it the column keeps its
    // 35 pixels and the rest of the row is left to the sample.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setColumnWidth(0, InputColumnWidth);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Makes the whole row clickable. The base class finds no item to the right of the last column, so
// a point there, say x = 100, is looked up again at the left edge of column 0 with the same y.
// Points below the last row still give an invalid index.
QModelIndex TLinesListView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QTreeWidget::indexAt(point);
    if (index.isValid() || point.x() < 0 || point.x() >= viewport()->width())
        return index;
    return QTreeWidget::indexAt(QPoint(columnViewportPosition(0), point.y()));
}

void TLinesListView::setColor(TColor color)
{
    // The paint pass calls this for every row through OnPrepareItem. Without the early return each
    // paint would request the next one and the list would repaint endlessly.
    if (m_color == color)
        return;
    m_color = color;
    viewport()->update();
}

void TLinesListView::setFontColor(TColor color)
{
    if (m_fontColor == color)
        return;
    m_fontColor = color;
    viewport()->update();
}

void TLinesListView::paintEvent(QPaintEvent *event)
{
    // The owner sets the colours and captions before any row is drawn, so
    // that this pass already shows them.
    if (OnPrepareItem)
        for (int row = 0; row < topLevelItemCount(); ++row)
            OnPrepareItem(row);
    // The buffer has the viewport's size, so a row has the same coordinates in both. New pixels
    // are undefined, which is harmless as long as the row handler fills its rectangle before
    // returning true.
    if (m_rows.size() != viewport()->size())
        m_rows = QImage(viewport()->size(), QImage::Format_RGB32);
    {
        // This painter lives in its own block because it must be finished before the base class
        // opens another one on the same viewport.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), ColorToQColor(m_color));
    }
    QTreeWidget::paintEvent(event);
}

// Lets the owner draw the row into the m_rows buffer, copies that strip to the viewport and puts
// the row's name on top. Without a handler, or when it returns false, the standard drawing is used
// and nothing is taken from the buffer.
void TLinesListView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row across the whole visible width, whatever the columns cover.
    const TRect rect{0, option.rect.top(), viewport()->width(), option.rect.top() + option.rect.height()};
    // The selected row is the one the buttons below act on: it is marked
    // whether or not the list holds the keyboard focus, as the selection stays
    // visible while the operator works the other controls.
    const bool focused = selectionModel()->isSelected(index);
    TCanvas canvas(&m_rows);
    if (!OnCustomDrawItem || !OnCustomDrawItem(canvas, index.row(), rect, focused)) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    painter->drawImage(rect.toQRect(), m_rows, rect.toQRect());

    // The caption in the font colour, on the brush the row was left with.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The name is confined to the 35 pixel column less its margins, so a longer one ends in an
    // ellipsis.
    const QRect cell = visualRect(index).adjusted(margin, 0, -margin, 0);
    const QString caption = fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, cell.width());
    if (caption.isEmpty())
        return;
    // A named row shows its name as a label in the first column, the sample
    // beside it.
    painter->save();
    // The handler's last brush colour is the background here: the line's own colour for a selected
    // row, BackColor for the others. The fill also covers the part of the sample that runs under
    // the name.
    painter->fillRect(visualRect(index), ColorToQColor(canvas.BrushColor()));
    painter->setPen(ColorToQColor(m_fontColor));
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter->restore();
}

// ---------------------------------------------------------------------------
// The width picker

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setItemDelegate(new TOwnerDrawItemDelegate(this));
}

// Gives the popup and the closed field one common drawing path, so an item looks alike in both.
// The white fill comes first because a new QImage has undefined pixels and OnDrawItem may be
// unset.
QImage TOwnerDrawComboBox::ItemImage(int index, const QSize &size, bool selected) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (OnDrawItem) {
        TCanvas canvas(&image);
        OnDrawItem(canvas, index, {0, 0, size.width(), size.height()}, selected);
    }
    return image;
}

void TOwnerDrawComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    // This draws the frame and the arrow but not the item's label; the label's place is filled
    // with the item's picture below.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The field shows the chosen item as the list does, selected while the
    // picker has the focus; with no item chosen it stays empty.
    if (currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.drawImage(field.topLeft(), ItemImage(currentIndex(), field.size(), hasFocus()));
}

// ---------------------------------------------------------------------------
// The dialog

TLinesEditForm::TLinesEditForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Свойства линий самописца"));
    setFixedSize(FormSize);
    // The places of the controls are made for the toolkit's default font.
    setFont(TFont().toQFont());
    // The controls come first, since FormCreate sets the index of ComboBox1. The font is set
    // earlier still, because the labels measure themselves while being built.
    buildControls();
    FormCreate();
}

TLinesEditForm::~TLinesEditForm() = default;

void TLinesEditForm::buildControls()
{
    const QIcon palette(QStringLiteral(":/icons/palette.svg"));

    LinesListView = new TLinesListView(this);
    LinesListView->setGeometry(4, 4, 250, 145);
    // The row of entry 0.
    LinesListView->addTopLevelItem(new QTreeWidgetItem);
    // Runs for each row at the start of a paint. The text is set only when it differs, as a change
    // of text requests another paint. Rows beyond the end of LineNames keep the caption they have.
    LinesListView->OnPrepareItem = [this](int row) {
        LinesListView->setColor(BackColor);
        if (row < LineNames.size() && LinesListView->topLevelItem(row)->text(0) != LineNames.at(row))
            LinesListView->topLevelItem(row)->setText(0, LineNames.at(row));
    };
    LinesListView->OnCustomDrawItem = [this](TCanvas &canvas, int row, const TRect &rect, bool focused) {
        return LinesListViewCustomDrawItem(canvas, row, rect, focused);
    };
    connect(LinesListView, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The signal also comes when the selection is cleared; the row is then -1 and the controls
        // keep the last values.
        if (const int row = selectedRow(); row >= 0)
            LinesListViewSelectItem(row);
    });

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bevel1->setGeometry(4, 152, 249, 89);

    Label1 = label(this, QStringLiteral("Свойства линии:"), {84, 156});
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    Label1->setFont(bold);
    // The bold 13 pixel font needs more room than the one the label was measured with.
    Label1->adjustSize();

    BitBtn3 = glyphButton(this, QStringLiteral("Цвет &Линии"), palette, {8, 176, 97, 29});
    connect(BitBtn3, &QPushButton::clicked, this, &TLinesEditForm::BitBtn3Click);

    Label2 = label(this, QStringLiteral("&Толщина линии"), {112, 188});
    WidthEdit = new QSpinBox(this);
    WidthEdit->setRange(MinLineWidth, MaxLineWidth);
    WidthEdit->setValue(1);
    WidthEdit->setGeometry(196, 184, 49, 22);
    Label2->setBuddy(WidthEdit);
    // With its buddy the label shows its '&' as an underline, no longer as a character.
    Label2->adjustSize();
    // Connected after the start value is set, because the handler uses ComboBox1, which is created
    // further down.
    connect(WidthEdit, &QSpinBox::valueChanged, this, &TLinesEditForm::WidthEditChange);

    Label3 = label(this, QStringLiteral("Вид линии"), {24, 216});
    ComboBox1 = new TOwnerDrawComboBox(this);
    // These texts are not painted. Item i is drawn as a line i + 1 pixels wide, and choosing it
    // sets that width, so the number of items decides which widths the picker offers.
    ComboBox1->addItems({QStringLiteral("psSolid"), QStringLiteral("psDash"), QStringLiteral("psDot"),
                         QStringLiteral("psDashDot"), QStringLiteral("psDashDotDot"), QStringLiteral("psClear")});
    ComboBox1->setGeometry(88, 212, 157, 22);
    ComboBox1->OnDrawItem = [this](TCanvas &canvas, int index, const TRect &rect, bool selected) {
        ComboBox1DrawItem(canvas, index, rect, selected);
    };
    // The activated signal comes from the operator's choice only. Handlers can therefore call
    // setCurrentIndex without being led back into ComboBox1Change.
    connect(ComboBox1, &QComboBox::activated, this, &TLinesEditForm::ComboBox1Change);

    BitBtn1 = glyphButton(this, QStringLiteral("&Add"), QIcon(QStringLiteral(":/icons/add.svg")), {268, 8, 75, 25});
    BitBtn1->setEnabled(false);
    BitBtn2 = glyphButton(this, QStringLiteral("&Del"), QIcon(QStringLiteral(":/icons/delete.svg")), {268, 36, 75, 25});
    BitBtn2->setEnabled(false);

    BitBtn4 = glyphButton(this, QStringLiteral("&Фон"), palette, {268, 80, 85, 29});
    connect(BitBtn4, &QPushButton::clicked, this, &TLinesEditForm::BitBtn4Click);
    BitBtn8 = glyphButton(this, QStringLiteral("&Сетка"), palette, {268, 116, 85, 29});
    connect(BitBtn8, &QPushButton::clicked, this, &TLinesEditForm::BitBtn8Click);

    const QStyle *look = style();
    BitBtn5 = glyphButton(this, QStringLiteral("OK"), look->standardIcon(QStyle::SP_DialogOkButton), {272, 152, 75, 25});
    BitBtn5->setDefault(true);
    connect(BitBtn5, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn7 = glyphButton(this, QStringLiteral("&Help"), look->standardIcon(QStyle::SP_DialogHelpButton),
                          {272, 184, 75, 25});
    connect(BitBtn7, &QPushButton::clicked, this, &TLinesEditForm::BitBtn7Click);
    BitBtn6 = glyphButton(this, QStringLiteral("Cancel"), look->standardIcon(QStyle::SP_DialogCancelButton),
                          {272, 216, 75, 25});
    connect(BitBtn6, &QPushButton::clicked, this, &QDialog::reject);

    // The picker sits in the frame that groups the line properties.
    Bevel1->lower();
}

// Starts with one default entry, matching the single row added in buildControls. Picker item 0
// stands for the start width of 1.
void TLinesEditForm::FormCreate()
{
    Entries = {TLineRecord{}};
    EntryCount = 1;
    CurColor = clBlack;
    CurWidth = 1;
    CurStyle = 0;
    BackColor = clWhite;
    GridColorValue = clBlack;
    Template = Entries.first();
    ComboBox1->setCurrentIndex(0);
}

void TLinesEditForm::FormActivate()
{
    // Brings a grid colour assigned without BitBtn8Click to the names in the list. BackColor needs
    // no such step, as OnPrepareItem passes it on with every paint.
    LinesListView->setFontColor(GridColorValue);
}

void TLinesEditForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The event is sent on losing activation as well as on gaining it, hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TLinesEditForm::PutEntry(int index, const TLineRecord &entry)
{
    // An index without an entry is ignored silently: on a new form only 0 is accepted, and 1
    // becomes valid after one AppendEntry.
    if (index >= 0 && index < EntryCount && index < Entries.size())
        Entries[index] = entry;
}

// Adds the entry and its row together, so that EntryCount, Entries and the list keep the same
// length. The selection is cleared, so later edits change no entry until a row is selected again.
void TLinesEditForm::AppendEntry(const TLineRecord &entry)
{
    ++EntryCount;
    Entries.resize(EntryCount);
    Entries.last() = entry;
    LinesListView->addTopLevelItem(new QTreeWidgetItem);
    LinesListView->clearSelection();
    LinesListView->viewport()->update();
}

int TLinesEditForm::selectedRow() const
{
    const QList<QTreeWidgetItem *> selected = LinesListView->selectedItems();
    return selected.isEmpty() ? -1 : LinesListView->indexOfTopLevelItem(selected.first());
}

// The pointer leads into Entries and holds only until the list is resized, so callers use it at
// once. It is nullptr when no row is selected, and the handlers then change just the current
// values.
TLineRecord *TLinesEditForm::selectedEntry()
{
    const int row = selectedRow();
    return row >= 0 && row < EntryCount && row < Entries.size() ? &Entries[row] : nullptr;
}

bool TLinesEditForm::LinesListViewCustomDrawItem(TCanvas &canvas, int item, const TRect &rect, bool focused)
{
    // A row without a record is left to the list's standard drawing.
    if (item >= EntryCount || item >= Entries.size())
        return false;
    const TLineRecord &entry = Entries.at(item);
    const TColor color = ColorFromValue(entry.Color);
    canvas.setPenStyle(penStyleOf(entry.PenStyle));
    canvas.setPenWidth(entry.Width);
    canvas.setPenColor(color);
    canvas.setBrushColor(BackColor);
    canvas.FillRect(rect);
    // A selected row is filled with the line's colour, one pixel short at top and bottom. The
    // outline needs a pen of width 1, so the entry's width is put back for the line. The brush
    // keeps the line's colour, which drawRow then uses behind the name.
    if (focused) {
        canvas.setPenWidth(1);
        canvas.setBrushColor(color);
        canvas.Rectangle({rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1});
        canvas.setPenWidth(entry.Width);
    }
    // The sample runs at half height: a row from 20 to 36 gets its line at 28.
    const int middle = Round((rect.Top + rect.Bottom) / 2.0);
    canvas.MoveTo(rect.Left, middle);
    canvas.LineTo(rect.Right, middle);
    return true;
}

void TLinesEditForm::LinesListViewSelectItem(int item)
{
    // The selection mark spans the full row, wider than the one column, so the whole viewport is
    // repainted.
    LinesListView->viewport()->update();
    if (item >= EntryCount || item >= Entries.size())
        return;
    const TLineRecord &entry = Entries.at(item);
    CurColor = ColorFromValue(entry.Color);
    CurStyle = entry.PenStyle;
    CurWidth = entry.Width;
    // Setting the spin edit runs its change handler, as typing into it does.
    WidthEdit->setValue(CurWidth);
    // Set after the spin edit, so this choice replaces the one its handler made. Width 3 picks
    // item 2; widths outside 1 to 5 pick item 5.
    ComboBox1->setCurrentIndex(CurWidth >= 1 && CurWidth <= 5 ? CurWidth - 1 : 5);
    // The index may be unchanged while CurColor is new, and then setCurrentIndex alone would not
    // repaint the picker.
    ComboBox1->update();
}

void TLinesEditForm::ComboBox1DrawItem(TCanvas &canvas, int index, const TRect &rect, bool selected)
{
    canvas.setPenColor(CurColor);
    // Item 2 is drawn with a pen of width 3. A selected item swaps the colours: the line in
    // BackColor on a ground of CurColor.
    canvas.setPenWidth(index + 1);
    if (selected) {
        canvas.setPenColor(BackColor);
        canvas.setBrushColor(CurColor);
    } else {
        canvas.setBrushColor(BackColor);
    }
    canvas.FillRect(rect);
    const int middle = (rect.Top + rect.Bottom) / 2;
    canvas.MoveTo(rect.Left, middle);
    canvas.LineTo(rect.Right, middle);
}

void TLinesEditForm::BitBtn3Click()
{
    // The colour dialog works on a copy, so cancelling it leaves CurColor as it was.
    TColor color = CurColor;
    if (!TDialogs::instance().ChooseColor(color))
        return;
    CurColor = color;
    ComboBox1->update();
    // With no row selected the colour still becomes the current one and shows in the picker, but
    // no entry takes it.
    if (TLineRecord *entry = selectedEntry())
        entry->Color = quint32(CurColor);
    LinesListView->viewport()->update();
}

void TLinesEditForm::WidthEditChange()
{
    const int value = WidthEdit->value();
    CurWidth = value;
    // A width the picker has no item for leaves it without a chosen item.
    ComboBox1->setCurrentIndex(value - 1 < ComboBox1->count() ? value - 1 : -1);
    if (TLineRecord *entry = selectedEntry())
        entry->Width = value;
    LinesListView->viewport()->update();
}

void TLinesEditForm::ComboBox1Change()
{
    const int width = ComboBox1->currentIndex() + 1;
    // The entry is written here as well as through the spin edit, because setValue sends no signal
    // when the spin edit already shows this width.
    if (TLineRecord *entry = selectedEntry())
        entry->Width = width;
    WidthEdit->setValue(width);
    LinesListView->viewport()->update();
}

void TLinesEditForm::BitBtn4Click()
{
    TColor color = BackColor;
    if (!TDialogs::instance().ChooseColor(color))
        return;
    // The background is shared by all rows and the picker, so both are repainted and no entry
    // changes.
    BackColor = color;
    ComboBox1->update();
    LinesListView->setColor(color);
    LinesListView->viewport()->update();
}

void TLinesEditForm::BitBtn8Click()
{
    TColor color = GridColorValue;
    if (!TDialogs::instance().ChooseColor(color))
        return;
    GridColorValue = color;
    // The grid colour doubles as the colour of the names in the list; setFontColor requests the
    // repaint itself.
    LinesListView->setFontColor(color);
}

void TLinesEditForm::BitBtn7Click()
{
    THelpViewer::Show(QStringLiteral("lines_edit"), this);
}
