/*
 * Shows a room of instruments in a window and lets the user either arrange them or operate them.
 * In edit mode the instruments are hidden and the client's canvas shows an image of each, held by
 * a frame; in control mode the room picture draws the instruments themselves. Instruments and
 * frames lie in two parallel vectors, so an index, the selected one included, means the same
 * instrument in both, and each insertion or removal must change both. The client passes mouse
 * events to the room, which turns them into selecting, moving, sizing or placing. A changed
 * instrument is captured into its frame again, and the frames around it are redrawn. Panel files
 * and the clipboard carry instruments as component streams, which come in through the same
 * insertion as a newly placed one.
 */
#include "CRForm.h"

#include "IndicatorEditForm.h"
#include "InstrumentKinds.h"
#include "Resizer.h"
#include "RoomPicture.h"
#include "RoomHost.h"
#include "instruments/BaseIndicator.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Canvas.h"
#include "toolkit/Cursors.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Numbers.h"
#include "toolkit/SafeSave.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace {

constexpr int StatusPanelWidth = 50;

} // namespace

// ---------------------------------------------------------------------------
// Client area

TRoomClient::TRoomClient(TCRForm &room)
    : TBufferedControl(&room)
    , m_room(room)
{
    // Without tracking, moves would arrive only while a button is held, and neither the pointer's
    // shape over a frame nor the last point used by the pop-up's paste would follow the mouse.
    setMouseTracking(true);
}

TColor TRoomClient::Color() const
{
    return m_room.Color();
}

// Fills the background first, as the grid and the frames are drawn over it. In control mode
// paintRoom adds nothing and the instruments come from the picture.
void TRoomClient::Paint()
{
    Canvas().setBrushColor(m_room.Color());
    Canvas().FillRect(Rect(0, 0, width(), height()));
    m_room.paintRoom(Canvas(), true);
    m_room.m_picture->DrawAll(*Canvas().target());
}

void TRoomClient::paintEvent(QPaintEvent *event)
{
    // An active picture paints the exposed region straight from the instruments, past the buffered
    // image that serves edit mode.
    if (!m_room.m_picture->Active()) {
        TBufferedControl::paintEvent(event);
        return;
    }
    QPainter painter(this);
    m_room.m_picture->Paint(painter, event->region());
}

bool TRoomClient::event(QEvent *event)
{
    // A composed instrument is no widget: its hint is shown from here.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (TBaseIndicator *instrument = m_room.m_picture->ComposedAt(help->pos())) {
            // An instrument without a hint takes down one that may still show from its neighbour.
            if (instrument->toolTip().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), instrument->toolTip(), this, instrument->geometry());
            return true;
        }
    }
    return TBufferedControl::event(event);
}

void TRoomClient::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_room.FormMouseDown(event->button(), p.x(), p.y());
}

void TRoomClient::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // In edit mode the pointer's shape is left to FormMouseMove, which chooses it by the selected
    // frame's zones.
    if (m_room.m_controlling) {
        // Over a composed instrument the pointer takes the instrument's shape.
        if (TBaseIndicator *instrument = m_room.m_picture->ComposedAt(p))
            setCursor(instrument->cursor());
        else
            unsetCursor();
    }
    m_room.FormMouseMove(event->buttons(), p.x(), p.y());
}

void TRoomClient::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    m_room.FormMouseUp(event->button(), p.x(), p.y());
}

// The base class handles the new size first; then the room takes the frames again that were
// clipped at the old one.
void TRoomClient::resizeEvent(QResizeEvent *event)
{
    TBufferedControl::resizeEvent(event);
    m_room.FormResize();
}

// ---------------------------------------------------------------------------
// Room

TCRForm::TCRForm(TRoomHost &host)
    : m_host(host)
{
    // An accepted close deletes the room, so it has to be created with new, and holders of a
    // pointer to it must expect it to go.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Control Room"));
    m_client = new TRoomClient(*this);
    // The client has to exist by now, as the picture takes a reference to it. The colour is passed
    // as a function, so that each call reads the room's colour of that moment.
    m_picture = std::make_unique<TRoomPicture>(*m_client, m_instruments, [this] { return m_color; });
    setCentralWidget(m_client);
    buildMenus();
    m_statusMode = new QLabel(this);
    m_statusCount = new QLabel(this);
    m_statusMode->setFixedWidth(StatusPanelWidth);
    m_statusCount->setFixedWidth(StatusPanelWidth);
    statusBar()->addWidget(m_statusMode);
    statusBar()->addWidget(m_statusCount);
    statusBar()->setSizeGripEnabled(false);
    setGeometry(403, 138, 296, 231);
    // Comes last: it writes to the menu items and the status labels made above.
    FormCreate();
}

TCRForm::~TCRForm()
{
    // Frames first: they refer to nothing, the instruments go with the client.
    m_resizers.clear();
}

void TCRForm::FormCreate()
{
    m_moving = false;
    m_sizing = false;
    Edit1->setChecked(true);
    Control1->setChecked(false);
    m_controlling = false;
    setStatus(0, QStringLiteral("Edit"));
    // With two rooms counted by the host, the tag becomes 3.
    m_tag = m_host.RoomCount() + 1;
    m_roomFileName.clear();
    m_gridVisible = false;
    m_gridSpacing = 5;
    m_gridDotColor = clBlack;
}

void TCRForm::buildMenus()
{
    const auto add = [this](QMenu *menu, const QString &caption, void (TCRForm::*handler)()) {
        QAction *item = menu->addAction(caption);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };

    QMenu *file1 = menuBar()->addMenu(QStringLiteral("&Файл"));
    add(file1, QStringLiteral("&Открыть"), &TCRForm::Open1Click);
    add(file1, QStringLiteral("&Сохранить"), &TCRForm::Save1Click);
    add(file1, QStringLiteral("Сохранить &как..."), &TCRForm::SaveFormClick);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("Р&едактирование"));
    add(edit, QStringLiteral("&Копировать"), &TCRForm::Copy1Click);
    add(edit, QStringLiteral("Выре&зать"), &TCRForm::CutClick);
    Paste1 = add(edit, QStringLiteral("&Вставить"), &TCRForm::Paste1Click);
    add(edit, QStringLiteral("&Удалить"), &TCRForm::Delete1Click);
    add(edit, QStringLiteral("&Своиства"), &TCRForm::PropertiesClick);
    add(edit, QStringLiteral("Св&язь"), &TCRForm::LinksClick);
    // Decided each time the menu opens, as the clipboard can change at any time, also through
    // another program.
    connect(edit, &QMenu::aboutToShow, this, [this] { Paste1->setEnabled(ClipboardHasInstrument()); });

    QMenu *mode1 = menuBar()->addMenu(QStringLiteral("&Режим"));
    Edit1 = add(mode1, QStringLiteral("&Реактирование"), &TCRForm::Edit1Click);
    Edit1->setCheckable(true);
    Control1 = add(mode1, QStringLiteral("&Управление"), &TCRForm::Control1Click);
    Control1->setCheckable(true);

    QMenu *formView = menuBar()->addMenu(QStringLiteral("&Вид"));
    add(formView, QStringLiteral("&Цвет"), &TCRForm::FormColorClick);
    FormGrid = add(formView, QStringLiteral("&Сетка"), &TCRForm::FormGridClick);
    FormGrid->setCheckable(true);
    add(formView, QStringLiteral("&Шаг Сетки"), &TCRForm::GridStepClick);

    PopupMenu = new QMenu(this);
    add(PopupMenu, QStringLiteral("&Свойства"), &TCRForm::PropertiesClick);
    add(PopupMenu, QStringLiteral("&Копировать"), &TCRForm::Copy1Click);
    Paste2 = add(PopupMenu, QStringLiteral("&Вставить"), &TCRForm::Paste2Click);
    add(PopupMenu, QStringLiteral("&Удалить"), &TCRForm::Delete1Click);
    add(PopupMenu, QStringLiteral("Выре&зать"), &TCRForm::CutClick);
    add(PopupMenu, QStringLiteral("Св&язь"), &TCRForm::LinksClick);
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { Paste2->setEnabled(ClipboardHasInstrument()); });
    nameControls();
}

// Tests reach these items by their names, as a user reaches them by their captions.
void TCRForm::nameControls()
{
    const std::pair<QObject *, const char *> controls[] = {
        {Edit1, "Edit1"}, {Control1, "Control1"}, {FormGrid, "FormGrid"},
        {Paste1, "Paste1"}, {Paste2, "Paste2"}, {PopupMenu, "PopupMenu"},
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

void TCRForm::setStatus(int panel, const QString &text)
{
    (panel == 0 ? m_statusMode : m_statusCount)->setText(text);
}

void TCRForm::showCount()
{
    // Once the events of the moment are over: a room filled from a file
    // would otherwise set its label (and queue its repaint) per instrument.
    if (m_countPending)
        return;
    m_countPending = true;
    // However many instruments arrive before the event loop runs again, one update follows, and it
    // reads the count at that time. If the room is destroyed first, Qt drops the queued call.
    QMetaObject::invokeMethod(this, [this] {
        m_countPending = false;
        setStatus(1, QString::number(InstrumentCount()));
    }, Qt::QueuedConnection);
}

int TCRForm::RoomNumber() const
{
    return m_host.RoomNumber(this);
}

// An index out of range gives null. The commands rely on this: the selected index is 0 in an empty
// room too, and they then find no instrument.
TBaseIndicator *TCRForm::Instrument(int index) const
{
    return index >= 0 && index < InstrumentCount() ? m_instruments[size_t(index)] : nullptr;
}

int TCRForm::IndexOf(const TBaseIndicator *instrument) const
{
    for (size_t i = 0; i < m_instruments.size(); ++i)
        if (m_instruments[i] == instrument)
            return int(i);
    return -1;
}

// Unlike Instrument, a bad index throws std::out_of_range here; a negative one becomes a huge
// size_t and throws as well.
TResizer &TCRForm::Resizer(int index) const
{
    return *m_resizers.at(size_t(index));
}

void TCRForm::setColor(TColor color)
{
    if (m_color == color)
        return;
    // Stored before the instruments are told and before anything is painted, as both work from the
    // room's new colour.
    m_color = color;
    for (TBaseIndicator *instrument : m_instruments)
        instrument->ParentColorChanged();
    // In control mode the client paints from its instruments and keeps no image.
    if (m_picture->Active())
        m_client->update();
    else
        m_client->Repaint();
}

// ---------------------------------------------------------------------------
// Instruments

void TCRForm::SelectInstrument(int index)
{
    if (!Instrument(index))
        return;
    m_selectedIndex = index;
    FormPaint();
}

// The pointer must not be null. Ownership passes from it to the client as the instrument's parent,
// and the instrument gets the last index, with a frame of its bounds at the same index.
void TCRForm::InsertIndicator(std::unique_ptr<TBaseIndicator> owned)
{
    TBaseIndicator *instrument = owned.release();
    instrument->setParent(m_client);
    instrument->setHint(QStringLiteral("No links"));
    instrument->setShowHint(true);
    m_instruments.push_back(instrument);
    // Follows the instrument's own push at once, to keep both vectors equally long for whatever
    // looks up an index below.
    m_resizers.push_back(std::make_unique<TResizer>(*this, instrument->BoundsRect()));
    // Control mode shows the instrument itself; edit mode its frame's image.
    if (!m_controlling) {
        takeFrame(int(m_instruments.size()) - 1);
        // Hidden outright: a room filled before it is first shown (a project
        // being read) would otherwise show it live when the window comes up.
        instrument->setVisible(false);
        m_resizers.back()->DrawImage(m_client->Canvas());
        m_client->UpdateRect(m_resizers.back()->Bounds);
    }
    m_picture->Relayout();
    // Emitted once both vectors hold the instrument, so a receiver can already find its index and
    // its frame.
    emit instrumentAdded(instrument);
    showCount();
}

// Fills the frame's image from the instrument. One without child widgets is handed to Capture and
// may stay hidden; one with children is shown for the capture and then put back as it was.
void TCRForm::takeFrame(int index)
{
    TBaseIndicator *instrument = m_instruments[size_t(index)];
    TResizer &frame = *m_resizers[size_t(index)];
    // Widgets inside an instrument are rendered only while it shows.
    if (!instrument->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        frame.Capture(*this, frame.Bounds, instrument);
        return;
    }
    // isHidden tells the instrument's own state even while the window is not yet on screen, where
    // isVisible would be false for a shown instrument too.
    const bool hidden = instrument->isHidden();
    instrument->setVisible(true);
    frame.Capture(*this, frame.Bounds);
    if (hidden)
        instrument->setVisible(false);
}

// ---------------------------------------------------------------------------
// Painting

void TCRForm::paintRoom(TCanvas &canvas, bool withHandles) const
{
    if (m_controlling)
        return;
    if (m_gridVisible) {
        // A width of 296 with a step of 5 gives 59, and as the loop includes it the points run
        // from 0 to 295.
        const int columns = width() / m_gridSpacing;
        const int rows = height() / m_gridSpacing;
        for (int i = 0; i <= columns; ++i)
            for (int j = 0; j <= rows; ++j)
                canvas.setPixel(i * m_gridSpacing, j * m_gridSpacing, m_gridDotColor);
    }
    if (m_resizers.empty())
        return;
    // The selected frame is left out of the loop and drawn last, so that it and its handles lie
    // above the frames it overlaps.
    const int selected = m_selectedIndex;
    for (int i = 0; i < int(m_resizers.size()); ++i)
        if (i != selected)
            m_resizers[size_t(i)]->DrawImage(canvas);
    if (selected >= 0 && selected < int(m_resizers.size())) {
        m_resizers[size_t(selected)]->DrawImage(canvas);
        if (withHandles)
            m_resizers[size_t(selected)]->DrawHandles(canvas);
    }
}

void TCRForm::FormPaint()
{
    // A grid drawn on the canvas is painted over with the room's colour; paintRoom then returns at
    // once in control mode.
    if (m_controlling && m_gridVisible)
        drawGridPoints(m_color);
    paintRoom(m_client->Canvas(), true);
    m_client->update();
}

// Draws a part of the room into an image of its own, without touching the canvas: background,
// grid, frames and then the instruments that show. The subject is included even while it is
// hidden. Handles are not drawn, so they do not get into the image.
QImage TCRForm::RenderClient(const TRect &area, const TBaseIndicator *subject) const
{
    // An empty area still gives one pixel, because a QImage without size is null and cannot be
    // painted on.
    QImage rendering(qMax(1, area.width()), qMax(1, area.height()), QImage::Format_RGB32);
    rendering.fill(ColorToQColor(m_color));
    QPainter painter(&rendering);
    // From here the painter takes client coordinates: with an area at (100, 40), the room's point
    // (105, 45) lands on (5, 5) of the image.
    painter.translate(-area.Left, -area.Top);
    // Right and Bottom lie outside a rectangle, so one ending at 50 and one beginning at 50 do not
    // overlap.
    const auto overlaps = [&area](const TRect &b) {
        return b.Left < area.Right && area.Left < b.Right && b.Top < area.Bottom && area.Top < b.Bottom;
    };
    if (!m_controlling) {
        if (m_gridVisible) {
            // Only the grid points inside the area: a room with many frames
            // captures one of them without drawing the whole room.
            const QRgb dot = ColorToQColor(m_gridDotColor).rgb();
            // The last point inside the area, but not beyond the grid that paintRoom draws. With
            // Right at 31 and a step of 5 it is 30 / 5 = 6, the point at 30.
            const int lastColumn = qMin(width() / m_gridSpacing, (area.Right - 1) / m_gridSpacing);
            const int lastRow = qMin(height() / m_gridSpacing, (area.Bottom - 1) / m_gridSpacing);
            // Rounds up to the first point inside: with Left at 12 and a step of 5, (12 + 4) / 5 =
            // 3, the point at 15. setPixel ignores the painter's translation, hence the
            // subtraction of Left and Top.
            for (int i = qMax(0, (area.Left + m_gridSpacing - 1) / m_gridSpacing); i <= lastColumn; ++i)
                for (int j = qMax(0, (area.Top + m_gridSpacing - 1) / m_gridSpacing); j <= lastRow; ++j)
                    rendering.setPixel(i * m_gridSpacing - area.Left, j * m_gridSpacing - area.Top, dot);
        }
        const int selected = m_selectedIndex;
        for (int i = 0; i < int(m_resizers.size()); ++i)
            if (i != selected && overlaps(m_resizers[size_t(i)]->Bounds))
                painter.drawImage(m_resizers[size_t(i)]->Bounds.Left, m_resizers[size_t(i)]->Bounds.Top,
                                  m_resizers[size_t(i)]->Image);
        if (selected >= 0 && selected < int(m_resizers.size()) && overlaps(m_resizers[size_t(selected)]->Bounds))
            painter.drawImage(m_resizers[size_t(selected)]->Bounds.Left, m_resizers[size_t(selected)]->Bounds.Top,
                              m_resizers[size_t(selected)]->Image);
    }
    for (TBaseIndicator *instrument : m_instruments) {
        // A composed instrument is no shown widget, so its own Visible flag decides for it.
        const bool shown = !instrument->isHidden() || instrument == subject
            || (m_picture->IsComposed(instrument) && instrument->Visible());
        if (!shown || !overlaps(instrument->BoundsRect()))
            continue;
        // The instrument's image is all of it unless it holds widgets of its own.
        if (instrument->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            instrument->render(&painter, instrument->pos());
        else
            painter.drawImage(instrument->pos(), instrument->Image());
    }
    return rendering;
}

// Given the room's colour, this erases the grid. The step must then still be the one the points
// were drawn with, or they are missed.
void TCRForm::drawGridPoints(TColor color)
{
    TCanvas &canvas = m_client->Canvas();
    const int columns = width() / m_gridSpacing;
    const int rows = height() / m_gridSpacing;
    for (int i = 0; i <= columns; ++i)
        for (int j = 0; j <= rows; ++j)
            canvas.setPixel(i * m_gridSpacing, j * m_gridSpacing, color);
    m_client->update();
}

// Puts the grid back where the room's colour was just filled in. The division rounds down: with
// Left at 12 and a step of 5 the first column is the grid's point at 10.
void TCRForm::FillRectGrid(const TRect &r)
{
    TCanvas &canvas = m_client->Canvas();
    for (int i = r.Left / m_gridSpacing; i <= r.Right / m_gridSpacing; ++i)
        for (int j = r.Top / m_gridSpacing; j <= r.Bottom / m_gridSpacing; ++j)
            canvas.setPixel(i * m_gridSpacing, j * m_gridSpacing, m_gridDotColor);
    m_client->UpdateRect(r.inflated(1, 1));
}

// Marks the frames that RedrawImages has to repair after something in r is erased: those touching
// r, a shared edge included, and the selected one in any case. The marks last until the next call,
// so a press can set them for the release.
void TCRForm::ArangeImages(const TRect &r)
{
    for (int i = 0; i < int(m_resizers.size()); ++i) {
        TResizer &frame = *m_resizers[size_t(i)];
        const TRect &b = frame.Bounds;
        const bool touches = b.Top <= r.Bottom && b.Right >= r.Left && b.Left <= r.Right && b.Bottom >= r.Top;
        frame.Marked = i == m_selectedIndex || touches;
    }
}

void TCRForm::RedrawImages()
{
    for (const auto &frame : m_resizers)
        if (frame->Marked) {
            frame->DrawImage(m_client->Canvas());
            m_client->UpdateRect(frame->Bounds);
        }
}

// Drawn by XOR, so a second call with the same rectangle removes the outline again. m_dragRect may
// therefore change only between the call that removes the old outline and the one that draws the
// new.
void TCRForm::drawOutline()
{
    m_client->Canvas().DrawFocusRect(m_dragRect);
    // Only the four edges changed: the rest of the room is left alone.
    const TRect &r = m_dragRect;
    m_client->UpdateRect(Rect(r.Left, r.Top, r.Right, r.Top + 1));
    m_client->UpdateRect(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    m_client->UpdateRect(Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
    m_client->UpdateRect(Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
}

// ---------------------------------------------------------------------------
// Modes

void TCRForm::Edit1Click()
{
    setControlMode(false);
}

void TCRForm::Control1Click()
{
    setControlMode(true);
}

void TCRForm::setControlMode(bool controlling)
{
    // A checkable menu item flips its own mark before its handler runs, so
    // the marks are set whether or not there is anything else to do.
    Edit1->setChecked(!controlling);
    Control1->setChecked(controlling);
    if (m_controlling == controlling)
        return;
    if (controlling)
        startControlling();
    else
        startEditing();
}

void TCRForm::startEditing()
{
    // The frames take the instruments as they look now, while they still show.
    for (const auto &frame : m_resizers)
        frame->Capture(*this, frame->Bounds);
    // From here paintRoom draws the frames again, so this must precede the Repaint at the end. It
    // follows the captures, which are taken while the room still counts as controlling.
    m_controlling = false;
    setStatus(0, QStringLiteral("Edit"));
    m_picture->Stop();
    for (TBaseIndicator *instrument : m_instruments)
        instrument->setVisible(false);
    // Switched from a menu, the window keeps its focus on an edit box inside
    // a hidden instrument and gives it back when the menu closes.
    if (QWidget *focus = focusWidget(); focus && m_client->isAncestorOf(focus))
        focus->clearFocus();
    m_client->Repaint();
}

void TCRForm::startControlling()
{
    // Set before the images go, so that a paint from now on does not ask the frames for them.
    m_controlling = true;
    setStatus(0, QStringLiteral("Control"));
    // Control mode draws the instruments themselves: the frames' images go
    // until edit mode needs them again.
    for (const auto &frame : m_resizers)
        frame->Image = QImage();
    m_picture->Start();
}

// ---------------------------------------------------------------------------
// Grid and colour

void TCRForm::FormGridClick()
{
    if (m_gridVisible) {
        m_gridVisible = false;
        FormGrid->setChecked(false);
        drawGridPoints(m_color);
    } else {
        m_gridVisible = true;
        FormGrid->setChecked(true);
    }
    // Erasing the points also went across the frames' images; FormPaint draws those anew, and the
    // points too if the grid was switched on. In control mode the choice shows on the return to
    // editing.
    if (!m_controlling)
        FormPaint();
}

void TCRForm::GridStepClick()
{
    const QString answer = TDialogs::instance().InputBox(QStringLiteral("Изменение шага сетки"),
                                                         QStringLiteral("Введите новое значение шага:"),
                                                         QString::number(m_gridSpacing));
    int step = 0;
    // The step divides the room's size and coordinates, so 0 must not get through; negative
    // numbers and text that is no number are refused with it.
    if (!TryStrToInt(answer, step) || step < 1) {
        TDialogs::instance().ShowMessage(QStringLiteral("Не правильно введено целое число! Шаг сетки не изменился - ")
                                         + QString::number(m_gridSpacing));
        return;
    }
    if (step == m_gridSpacing)
        return;
    if (m_gridVisible) {
        // The first call erases the points at the old step, the second draws them at the new one.
        // Changing the step in between leaves no old points behind.
        FormGridClick();
        m_gridSpacing = step;
        FormGridClick();
    } else {
        m_gridSpacing = step;
    }
}

void TCRForm::FormColorClick()
{
    TColor chosen = m_color;
    if (!TDialogs::instance().ChooseColor(chosen))
        return;
    setColor(chosen);
    // Inverts each colour byte so that the dots stand out: on 0xFFFFFF they become 0x000000, on
    // 0x00FF00 they become 0xFF00FF.
    m_gridDotColor = ColorFromValue(quint32(m_color) ^ 0xFFFFFFu);
    TCanvas &canvas = m_client->Canvas();
    for (const auto &frame : m_resizers)
        frame->DrawImage(canvas);
    if (TResizer *selected = m_selectedIndex < int(m_resizers.size()) ? m_resizers[size_t(m_selectedIndex)].get() : nullptr)
        selected->DrawHandles(canvas);
    m_client->update();
}

// ---------------------------------------------------------------------------
// Commands on the selected instrument

void TCRForm::Delete1Click()
{
    TBaseIndicator *instrument = Instrument(m_selectedIndex);
    if (!instrument)
        return;
    const int index = m_selectedIndex;
    emit instrumentRemoving(instrument);
    m_picture->Forget(instrument);
    m_instruments.erase(m_instruments.begin() + index);
    delete instrument;
    m_picture->Relayout();
    TResizer &frame = *m_resizers[size_t(index)];
    frame.Erase(*this, m_client->Canvas());
    if (m_gridVisible)
        FillRectGrid(frame.Bounds);
    m_client->UpdateRect(frame.Bounds);
    m_resizers.erase(m_resizers.begin() + index);
    // Both vectors are already shorter here; the index is the place the instrument had, and those
    // behind it have moved down by one.
    emit instrumentRemoved(index);
    // The selection falls to the first instrument. If the room is now empty, Instrument(0) gives
    // null and the commands do nothing.
    m_selectedIndex = 0;
    showCount();
    FormPaint();
}

void TCRForm::EditProperties(TBaseIndicator *instrument)
{
    TIndicatorEditForm dialog(this, &m_host);
    dialog.LoadIndicator(instrument);
    // Becomes null if the instrument is deleted while the dialog is open; an accepted dialog then
    // stores nothing.
    const QPointer<TBaseIndicator> alive(instrument);
    if (TDialogs::instance().Exec(dialog) == QDialog::Accepted && alive)
        dialog.StoreIndicator(instrument);
}

void TCRForm::PropertiesClick()
{
    TBaseIndicator *instrument = Instrument(m_selectedIndex);
    if (!instrument)
        return;
    EditProperties(instrument);
    // The room may have lost the instrument while the dialog was open.
    if (Instrument(m_selectedIndex) != instrument)
        return;
    // The dialog may change the size: the image is taken from the live instrument.
    ArangeImages(m_resizers[size_t(m_selectedIndex)]->Bounds);
    retakeFrame(m_selectedIndex, true, false);
}

void TCRForm::LinksClick()
{
    if (TBaseIndicator *instrument = Instrument(m_selectedIndex))
        emit linkRequested(instrument);
}

// ---------------------------------------------------------------------------
// Clipboard

bool TCRForm::ClipboardHasInstrument()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(ClipboardFormat));
}

void TCRForm::Copy1Click()
{
    copySelected();
}

// Returns true only when the instrument has been put on the clipboard. CutClick deletes on that
// answer, so a failed stream leaves the instrument in the room.
bool TCRForm::copySelected()
{
    TBaseIndicator *instrument = Instrument(m_selectedIndex);
    if (!instrument)
        return false;
    QByteArray bytes;
    try {
        bytes = ComponentStream::ComponentBytes(*instrument);
    } catch (const EStreamError &error) {
        TDialogs::instance().ShowError(error.message());
        return false;
    }
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(ClipboardFormat), bytes);
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

void TCRForm::CutClick()
{
    // Only what is safely on the clipboard leaves the room.
    if (copySelected())
        Delete1Click();
}

void TCRForm::Paste1Click()
{
    pasteInstrument(false);
}

void TCRForm::Paste2Click()
{
    pasteInstrument(true);
}

// Reads the instrument completely before inserting it, so a damaged stream leaves the room as it
// was. In edit mode InsertIndicator first draws it at its stored place; the rest here moves it if
// asked to and captures it again.
void TCRForm::pasteInstrument(bool atPointer)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(ClipboardFormat)))
        return;
    std::unique_ptr<TBaseIndicator> pasted;
    try {
        pasted = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(data->data(QString::fromLatin1(ClipboardFormat)), m_host.Classes());
    } catch (const EStreamError &error) {
        TDialogs::instance().ShowError(error.message());
        return;
    }
    // Kept for the steps below, as the move in the next line empties the owning pointer.
    TBaseIndicator *instrument = pasted.get();
    InsertIndicator(std::move(pasted));
    // From the pop-up the copy goes where the pointer was; from the menu it
    // lies exactly over the instrument it was copied from.
    TResizer &frame = *m_resizers.back();
    // A copy, not a reference: the capture below gives the frame its new bounds, and the old place
    // is still needed for the comparison and the clearing.
    const TRect stored = frame.Bounds;
    if (atPointer)
        instrument->setBoundsRect(Bounds(m_lastPoint.X, m_lastPoint.Y, instrument->Width(), instrument->Height()));
    instrument->setVisible(true);
    frame.Capture(*this, instrument->BoundsRect());
    if (!m_controlling)
        instrument->setVisible(false);
    // The copy was drawn at its stored place first: the room shows again
    // what lies there.
    if (!m_controlling && frame.Bounds != stored) {
        TCanvas &canvas = m_client->Canvas();
        canvas.setBrushColor(m_color);
        canvas.FillRect(stored);
        if (m_gridVisible)
            FillRectGrid(stored);
        FormPaint();
    }
    // Drawn once more, because FormPaint puts the selected frame on top and that need not be the
    // new copy.
    frame.DrawImage(m_client->Canvas());
    m_client->update();
}

// ---------------------------------------------------------------------------
// Panel files

void TCRForm::Open1Click()
{
    TFileDialogOptions options;
    options.InitialDir = m_host.DialogFolder();
    options.Filter = QStringLiteral("Control Room|*.cr");
    const QString fileName = TDialogs::instance().OpenFileName(options);
    if (!fileName.isEmpty())
        ReadComponents(fileName);
}

void TCRForm::Save1Click()
{
    if (m_roomFileName.isEmpty())
        SaveFormClick();
    else
        SaveComponents(m_roomFileName);
}

void TCRForm::SaveFormClick()
{
    TFileDialogOptions options;
    options.InitialDir = m_host.DialogFolder();
    options.Filter = QStringLiteral("Cntrol Room|*.cr");
    options.DefaultExt = QStringLiteral("cr");
    options.OverwritePrompt = true;
    const QString fileName = TDialogs::instance().SaveFileName(options);
    if (!fileName.isEmpty())
        SaveComponents(fileName);
}

bool TCRForm::SaveComponents(const QString &fileName)
{
    m_roomFileName = fileName;
    // The old file is replaced only by a complete new one.
    const TSaveOutcome outcome = SaveSafely(fileName, [this](QIODevice &file) {
        // Written from the last to the first, while reading appends in file order: A, B, C are
        // stored as C, B, A and come back in that order.
        for (int i = InstrumentCount() - 1; i >= 0; --i) {
            TBaseIndicator *instrument = m_instruments[size_t(i)];
            // Shown while it is written, as the edit mode's hiding is not part of the instrument.
            // The guard hides it again even when writing throws.
            instrument->setVisible(true);
            const auto hide = qScopeGuard([this, instrument] {
                if (!m_controlling)
                    instrument->setVisible(false);
            });
            ComponentStream::WriteComponent(file, *instrument);
        }
    });
    if (!outcome)
        TDialogs::instance().ShowError(outcome.Reason);
    return bool(outcome);
}

// Adds the file's instruments to those already in the room, one component after another until the
// end of the file.
bool TCRForm::ReadComponents(const QString &fileName)
{
    m_roomFileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TDialogs::instance().ShowError(file.errorString());
        return false;
    }
    try {
        while (!file.atEnd())
            InsertIndicator(ComponentStream::ReadComponentAs<TBaseIndicator>(file, m_host.Classes()));
    } catch (const EStreamError &error) {
        // What was read before the damaged stream stays in the room.
        TDialogs::instance().ShowError(error.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Mouse

void TCRForm::FormMouseMove(Qt::MouseButtons buttons, int x, int y)
{
    const bool placing = Screen::Cursor() == crDrag;
    // The drag cursor means a tool waits to be placed: the room under the pointer comes to the
    // front to receive the click.
    if (placing && !isActiveWindow()) {
        raise();
        activateWindow();
    }
    // In control mode the live instruments take the mouse: the frames stay put.
    if (m_controlling) {
        m_lastPoint = {x, y};
        return;
    }
    // Only the selected frame has handles, so only over it does the pointer take a zone's shape.
    // During a drag the shape stays as it is.
    if (!m_resizers.empty() && !placing && !m_moving && !m_sizing) {
        TResizer *selected = m_selectedIndex < int(m_resizers.size()) ? m_resizers[size_t(m_selectedIndex)].get() : nullptr;
        if (selected && selected->Contains(x, y))
            m_client->setCursor(CursorShape(selected->HitTest(x, y)));
        else
            m_client->setCursor(Qt::ArrowCursor);
    }
    if (buttons & Qt::LeftButton) {
        if (m_moving) {
            // Takes the outline away at its old place before the rectangle changes; the second
            // call draws it at the new one.
            drawOutline();
            const TMoveStep step = MoveStep(m_dragRect, m_lastPoint, x, y, m_gridSpacing);
            m_dragRect = step.Rect;
            m_lastPoint = step.Last;
            drawOutline();
            // Leaves early because MoveStep has already supplied the last point, which the
            // assignment at the end would overwrite with the pointer's position.
            return;
        }
        if (m_sizing && m_selectedIndex < int(m_resizers.size())) {
            drawOutline();
            m_dragRect = ResizeStep(m_dragRect, m_resizers[size_t(m_selectedIndex)]->Zone, x, y, m_gridSpacing);
            drawOutline();
        }
    }
    m_lastPoint = {x, y};
}

void TCRForm::FormMouseDown(Qt::MouseButton, int x, int y)
{
    m_pressed = true;
    // Remembered now, because hitFrame may replace the drag cursor with the shape of the zone that
    // was hit, and the release could no longer tell a placing click.
    m_placingPress = Screen::Cursor() == crDrag;
    m_lastPoint = {x, y};
    if (m_controlling)
        return;
    hitFrame(x, y);
    // Marks the frames around the place where the drag starts, for the repair after it. It needs
    // the rectangle that hitFrame has just set.
    ArangeImages(m_dragRect);
}

// Searches from the last frame to the first, as later ones are drawn over earlier ones: where two
// overlap, the later is hit. A press beside all frames keeps the selection and starts no drag.
void TCRForm::hitFrame(int x, int y)
{
    for (int k = int(m_resizers.size()) - 1; k >= 0; --k) {
        TResizer &frame = *m_resizers[size_t(k)];
        if (!frame.Contains(x, y))
            continue;
        TCanvas &canvas = m_client->Canvas();
        if (TResizer *previous = m_selectedIndex < int(m_resizers.size()) ? m_resizers[size_t(m_selectedIndex)].get() : nullptr) {
            // Its plain image covers the handles it bore while it was selected.
            previous->DrawImage(canvas);
            m_client->UpdateRect(previous->Bounds);
        }
        m_selectedIndex = k;
        frame.DrawImage(canvas);
        frame.DrawHandles(canvas);
        m_client->UpdateRect(frame.Bounds);
        m_dragRect = frame.Bounds;
        Screen::setCursor(frame.HitTest(x, y));
        // The first outline of the drag. Each step in FormMouseMove and the finish begin by
        // removing the one that is there, so they depend on it.
        drawOutline();
        if (frame.Zone == hzBody)
            m_moving = true;
        else
            m_sizing = true;
        return;
    }
}

// Ends whatever the press began. Placing comes first, and the drag is finished afterwards, since a
// placing click on top of a frame has also started a move or a sizing there.
void TCRForm::FormMouseUp(Qt::MouseButton button, int x, int y)
{
    // The click that places an instrument comes before the release itself.
    if (button == Qt::LeftButton && m_pressed && m_placingPress)
        placeInstrument();
    m_pressed = false;
    m_placingPress = false;

    Screen::setCursor(crDefault);
    if (m_controlling)
        return;
    if (m_moving) {
        m_moving = false;
        finishMove();
    } else if (m_sizing) {
        m_sizing = false;
        finishSize();
    }
    if (button == Qt::RightButton) {
        // The pop-up's paste item is left out, as its state follows the clipboard when the menu
        // opens.
        for (QAction *item : PopupMenu->actions())
            if (item != Paste2)
                item->setEnabled(true);
        PopupMenu->popup(m_client->mapToGlobal(QPoint(x, y)));
    }
}

// An armed tool that yields no instrument places nothing, yet the cursor is reset, the signal is
// sent and the room goes to edit mode just the same.
void TCRForm::placeInstrument()
{
    std::unique_ptr<TBaseIndicator> instrument = CreateInstrumentOfKind(m_host.ArmedTool());
    if (instrument) {
        // The position is set before the insertion, because InsertIndicator builds the frame from
        // the bounds it finds.
        instrument->setTop(m_lastPoint.Y);
        instrument->setLeft(m_lastPoint.X);
        InsertIndicator(std::move(instrument));
    }
    Screen::setCursor(crDefault);
    emit instrumentPlaced();
    Edit1Click();
}

void TCRForm::finishMove()
{
    TBaseIndicator *instrument = Instrument(m_selectedIndex);
    if (!instrument)
        return;
    // Whatever follows, the outline goes first, so no XOR trace is left in the image.
    drawOutline();
    // A plain click ends here: the frame was selected but not moved, and its image is still right.
    if (instrument->Left() == m_dragRect.Left && instrument->Top() == m_dragRect.Top)
        return;
    instrument->setBoundsRect(m_dragRect);
    // The room's rendering shows the frame's own image at its new place,
    // unless part of it was never on the room.
    retakeFrame(m_selectedIndex, m_resizers[size_t(m_selectedIndex)]->Clipped, true);
}

void TCRForm::finishSize()
{
    TBaseIndicator *instrument = Instrument(m_selectedIndex);
    if (!instrument)
        return;
    drawOutline();
    if (instrument->BoundsRect() == m_dragRect)
        return;
    instrument->setBoundsRect(m_dragRect);
    // The old image does not fit the new size, so it is taken from the shown instrument.
    retakeFrame(m_selectedIndex, true, false);
}

// Replaces a frame's image after its instrument has changed: the old place is erased, the new
// image captured, and the marked neighbours are drawn before the frame itself, which ends on top.
// ArangeImages must have marked the frames around the old place before. With live the instrument
// is shown for the capture; with placeFirst the frame moves to the new bounds beforehand.
void TCRForm::retakeFrame(int index, bool live, bool placeFirst)
{
    TBaseIndicator *instrument = m_instruments[size_t(index)];
    TResizer &frame = *m_resizers[size_t(index)];
    // Copied, as placing and capturing change the frame's bounds. With the grid visible, its
    // points are put back at this old place.
    const TRect old = frame.Bounds;
    const TRect bounds = instrument->BoundsRect();
    if (live)
        instrument->setVisible(true);
    frame.Erase(*this, m_client->Canvas());
    if (m_gridVisible)
        FillRectGrid(old);
    if (placeFirst)
        frame.Place(*this, bounds);
    frame.Capture(*this, bounds);
    if (!m_controlling)
        instrument->setVisible(false);
    RedrawImages();
    frame.DrawImage(m_client->Canvas());
    frame.DrawHandles(m_client->Canvas());
    m_client->update();
}

void TCRForm::FormResize()
{
    // Control mode keeps no frame images: edit mode takes them all anew.
    // Rendering an instrument with widgets inside delivers the size changes
    // Qt still holds back, the client's among them: the frames are being
    // taken already then.
    if (m_retakingClipped || m_controlling)
        return;
    // Set back on each way out of the function, an exception included, so a failed capture does
    // not block later resizes.
    const QScopedValueRollback retaking(m_retakingClipped, true);
    for (size_t i = 0; i < m_resizers.size(); ++i) {
        // A frame that lay wholly on the room has a complete image and keeps it; a clipped one may
        // now have more of its instrument in view.
        if (m_resizers[i]->Clipped)
            takeFrame(int(i));
    }
}

// ---------------------------------------------------------------------------
// Activation and closing

void TCRForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The same event also reports that the window lost activation; that case is passed over.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TCRForm::FormActivate()
{
    // A drag left unfinished, for instance because its release went to another window, is not
    // carried on when the room becomes active again.
    m_moving = false;
    m_sizing = false;
    emit activated();
}

// Three cases in order: a closing project takes its rooms along without a question, a running
// exchange refuses, and otherwise the user decides. Any answer but OK keeps the room.
void TCRForm::FormCloseQuery(bool &canClose)
{
    if (m_projectClosing) {
        canClose = true;
        return;
    }
    if (m_host.ExchangeRunning()) {
        TDialogs::instance().ShowMessage(QStringLiteral(
            "Не возможно удалить панель во время выполнения ! Для остановки используйте пункт меню Останов (Выполнение)"));
        canClose = false;
        return;
    }
    const TModalResult answer = TDialogs::instance().MessageDlg(
        QStringLiteral("Закрытие панели приведет к удалению ее из проекта!Продолжить?"), TMsgDlgType::mtConfirmation,
        {mbNo, mbOK, mbCancel});
    canClose = answer == TModalResult::mrOk;
}

void TCRForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    // Sent after the consent and before the close is accepted, so receivers still find the room
    // with its instruments; deletion follows the accepted close.
    emit closing();
    event->accept();
}
