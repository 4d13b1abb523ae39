#include "RoomPicture.h"

#include "instruments/BaseIndicator.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstring>

namespace {

constexpr int CellSide = 64;

// The instrument's own drawing is all of it: one with widgets inside (an
// edit field, buttons) is left to be a widget.
bool composable(const TBaseIndicator &instrument)
{
    return instrument.Mode() == TBaseIndicator::Indicator
        && !instrument.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// Copies `area` (client coordinates) of a picture whose top left corner lies
// at `origin` into an image of the client; both are 32-bit images and the
// area lies inside both.
void copyPart(QImage &to, const QImage &from, const QPoint &origin, const QRect &area)
{
    const size_t bytes = size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(to.scanLine(y) + qsizetype(area.left()) * 4,
                    from.constScanLine(y - origin.y()) + qsizetype(area.left() - origin.x()) * 4, bytes);
}

// The union of many rectangles, joined pairwise so that it costs n log n
// rather than n squared.
QRegion unionOf(const std::vector<QRect> &rects, size_t from, size_t to)
{
    if (to - from == 1)
        return QRegion(rects[from]);
    const size_t middle = from + (to - from) / 2;
    return unionOf(rects, from, middle).united(unionOf(rects, middle, to));
}

} // namespace

TRoomPicture::TRoomPicture(TBufferedControl &client, const std::vector<TBaseIndicator *> &instruments,
                           std::function<TColor()> background)
    : m_client(client)
    , m_instruments(instruments)
    , m_background(std::move(background))
{
}

TRoomPicture::~TRoomPicture()
{
    releaseAll();
}

void TRoomPicture::Start()
{
    m_active = true;
    for (TBaseIndicator *instrument : m_instruments)
        if (!composable(*instrument))
            instrument->setVisible(true);
    relayout(true);
    // The client paints from the instruments: its own image is not needed.
    m_client.ReleaseImage();
}

void TRoomPicture::Stop()
{
    m_active = false;
    releaseAll();
    m_composed.clear();
    m_indexOf.clear();
    m_cells.clear();
    m_cellsStale = true;
}

void TRoomPicture::releaseAll()
{
    m_pending.clear();
    for (TBaseIndicator *instrument : m_instruments)
        if (instrument->PictureSink() == this)
            instrument->setComposed(nullptr);
}

void TRoomPicture::relayout(bool starting)
{
    m_relayoutPending = false;
    if (!m_active)
        return;
    const size_t count = m_instruments.size();
    m_indexOf.clear();
    m_indexOf.reserve(count);
    m_composed.assign(count, 0);
    // An instrument drawn into the picture lies under every widget, so one
    // that overlaps a live widget below it stays a widget itself.
    std::vector<QRect> widgetsBelow;
    for (size_t i = 0; i < count; ++i) {
        TBaseIndicator *instrument = m_instruments[i];
        m_indexOf[instrument] = int(i);
        const QRect bounds = instrument->geometry();
        const bool overWidget = std::any_of(widgetsBelow.begin(), widgetsBelow.end(),
                                            [&bounds](const QRect &below) { return below.intersects(bounds); });
        const bool shown = starting || instrument->PictureSink() == this || !instrument->isHidden();
        if (composable(*instrument) && !overWidget && shown) {
            if (instrument->PictureSink() != this)
                instrument->setComposed(this);
            m_composed[i] = 1;
            continue;
        }
        if (instrument->PictureSink() == this) {
            instrument->setComposed(nullptr);
            instrument->setVisible(instrument->Visible());
        }
        if (!instrument->isHidden())
            widgetsBelow.push_back(bounds);
    }
    m_cellsStale = true;
    m_client.ReleaseImage();
    m_client.update();
}

void TRoomPicture::buildCells()
{
    m_cellsFor = m_client.size();
    m_cellsStale = false;
    m_columns = (m_cellsFor.width() + CellSide - 1) / CellSide;
    m_rows = (m_cellsFor.height() + CellSide - 1) / CellSide;
    m_cells.assign(size_t(m_columns) * size_t(m_rows), {});
    m_seen.assign(m_instruments.size(), 0);
    m_search = 0;
    const QRect client(QPoint(0, 0), m_cellsFor);
    for (size_t i = 0; i < m_composed.size(); ++i) {
        if (!m_composed[i])
            continue;
        const QRect bounds = m_instruments[i]->geometry() & client;
        if (bounds.isEmpty())
            continue;
        for (int row = bounds.top() / CellSide; row <= bounds.bottom() / CellSide; ++row)
            for (int column = bounds.left() / CellSide; column <= bounds.right() / CellSide; ++column)
                m_cells[size_t(row) * size_t(m_columns) + size_t(column)].push_back(int(i));
    }
}

const std::vector<int> &TRoomPicture::instrumentsIn(const QRect &part)
{
    if (m_cellsStale || m_cellsFor != m_client.size())
        buildCells();
    m_found.clear();
    const QRect area = part & QRect(QPoint(0, 0), m_cellsFor);
    if (area.isEmpty())
        return m_found;
    ++m_search;
    for (int row = area.top() / CellSide; row <= area.bottom() / CellSide; ++row)
        for (int column = area.left() / CellSide; column <= area.right() / CellSide; ++column)
            for (int i : m_cells[size_t(row) * size_t(m_columns) + size_t(column)]) {
                if (m_seen[size_t(i)] == m_search)
                    continue;
                m_seen[size_t(i)] = m_search;
                TBaseIndicator *instrument = m_instruments[size_t(i)];
                if (instrument->Visible() && instrument->geometry().intersects(area))
                    m_found.push_back(i);
            }
    std::sort(m_found.begin(), m_found.end());
    return m_found;
}

void TRoomPicture::Paint(QPainter &painter, const QRegion &region)
{
    const QColor background = ColorToQColor(m_background());
    for (const QRect &part : region) {
        const std::vector<int> &found = instrumentsIn(part);
        // The topmost instrument that holds the whole part hides what lies under it.
        size_t first = found.size();
        while (first > 0 && !m_instruments[size_t(found[first - 1])]->geometry().contains(part))
            --first;
        if (first == 0)
            painter.fillRect(part, background);
        else
            --first;
        for (size_t k = first; k < found.size(); ++k) {
            TBaseIndicator *instrument = m_instruments[size_t(found[k])];
            const QRect area = part & instrument->geometry();
            painter.drawImage(area.topLeft(), instrument->Image(), area.translated(-instrument->pos()));
        }
    }
}

void TRoomPicture::Forget(const TBaseIndicator *instrument)
{
    std::erase_if(m_pending, [instrument](const auto &entry) { return entry.first == instrument; });
}

bool TRoomPicture::IsComposed(const TBaseIndicator *instrument) const
{
    const auto found = m_indexOf.find(instrument);
    return m_active && found != m_indexOf.end() && m_composed[size_t(found->second)];
}

void TRoomPicture::DrawAll(QImage &image) const
{
    if (!m_active)
        return;
    for (size_t i = 0; i < m_composed.size(); ++i) {
        TBaseIndicator *instrument = m_instruments[i];
        if (!m_composed[i] || !instrument->Visible())
            continue;
        const QRect area = instrument->geometry() & image.rect();
        if (!area.isEmpty())
            copyPart(image, instrument->Image(), instrument->pos(), area);
    }
}

TBaseIndicator *TRoomPicture::ComposedAt(const QPoint &point) const
{
    for (size_t i = m_composed.size(); i-- > 0;) {
        TBaseIndicator *instrument = m_instruments[i];
        if (m_composed[i] && instrument->Visible() && instrument->geometry().contains(point))
            return instrument;
    }
    return nullptr;
}

void TRoomPicture::PictureChanged(TBufferedControl &control, const QRect &area)
{
    if (!m_active || area.isEmpty())
        return;
    m_pending.emplace_back(&control, area);
    scheduleFlush();
}

void TRoomPicture::PictureMoved(TBufferedControl &)
{
    // Moves come in runs (a resized room takes its frames again one by one):
    // the layout is decided once they are over.
    m_relayoutPending = true;
    scheduleFlush();
}

void TRoomPicture::scheduleFlush()
{
    if (m_flushPending)
        return;
    m_flushPending = true;
    QMetaObject::invokeMethod(this, &TRoomPicture::flush, Qt::QueuedConnection);
}

void TRoomPicture::flush()
{
    m_flushPending = false;
    if (m_relayoutPending) {
        // The whole client is painted anew: nothing pending needs its own repaint.
        Relayout();
        m_pending.clear();
        return;
    }
    if (!m_active || m_pending.empty())
        return;
    // A rendering of the client made meanwhile (for a look at its pixels)
    // would be out of date now.
    m_client.ReleaseImage();
    const QRect client = m_client.rect();
    std::vector<QRect> changed;
    changed.reserve(m_pending.size());
    for (const auto &[control, area] : m_pending) {
        const auto found = m_indexOf.find(control);
        if (found == m_indexOf.end() || !m_composed[size_t(found->second)])
            continue;
        const TBaseIndicator *instrument = m_instruments[size_t(found->second)];
        const QRect target = area.translated(instrument->pos()) & client;
        if (instrument->Visible() && !target.isEmpty())
            changed.push_back(target);
    }
    m_pending.clear();
    if (changed.empty())
        return;
    std::sort(changed.begin(), changed.end(), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    m_client.update(unionOf(changed, 0, changed.size()));
}
