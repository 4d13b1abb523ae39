#include "RoomPicture.h"

#include "instruments/BaseIndicator.h"

#include <QRegion>

#include <algorithm>
#include <cstring>

namespace {

// The instrument's own drawing is all of it: one with widgets inside (an
// edit field, buttons) is left to be a widget.
bool composable(const TBaseIndicator &instrument)
{
    return instrument.Mode() == TBaseIndicator::Indicator
        && !instrument.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// Copies `area` (client coordinates) of a picture whose top left corner lies
// at `origin` into the client's picture; both are 32-bit images and the area
// lies inside both.
void copyPart(QImage &to, const QImage &from, const QPoint &origin, const QRect &area)
{
    const qsizetype bytes = qsizetype(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(to.scanLine(y) + qsizetype(area.left()) * 4,
                    from.constScanLine(y - origin.y()) + qsizetype(area.left() - origin.x()) * 4, size_t(bytes));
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

TRoomPicture::TRoomPicture(TBufferedControl &client, const std::vector<TBaseIndicator *> &instruments)
    : m_client(client)
    , m_instruments(instruments)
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
}

void TRoomPicture::Stop()
{
    m_active = false;
    releaseAll();
    m_composed.clear();
    m_coveredBy.clear();
    m_indexOf.clear();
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
    findCovers();
    m_client.Invalidate();
}

void TRoomPicture::findCovers()
{
    const size_t count = m_instruments.size();
    m_coveredBy.assign(count, {});
    // Sorted by their left edge, the instruments that can overlap one are
    // those that start before it ends.
    std::vector<int> byLeft;
    for (size_t i = 0; i < count; ++i)
        if (m_composed[i])
            byLeft.push_back(int(i));
    std::sort(byLeft.begin(), byLeft.end(),
              [this](int a, int b) { return m_instruments[size_t(a)]->x() < m_instruments[size_t(b)]->x(); });
    for (size_t k = 0; k < byLeft.size(); ++k) {
        const int a = byLeft[k];
        const QRect first = m_instruments[size_t(a)]->geometry();
        for (size_t n = k + 1; n < byLeft.size(); ++n) {
            const int b = byLeft[n];
            const QRect second = m_instruments[size_t(b)]->geometry();
            if (second.left() > first.right())
                break;
            if (!first.intersects(second))
                continue;
            // The one later in z-order covers the other.
            if (a < b)
                m_coveredBy[size_t(a)].push_back(b);
            else
                m_coveredBy[size_t(b)].push_back(a);
        }
    }
    for (std::vector<int> &covers : m_coveredBy)
        std::sort(covers.begin(), covers.end());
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
        // The whole client is drawn anew: nothing pending needs a copy.
        Relayout();
        m_pending.clear();
        return;
    }
    if (!m_active || m_pending.empty())
        return;
    // A picture drawn anew holds every instrument already; then it only has
    // to reach the screen.
    m_client.Image();
    QImage &picture = *m_client.Canvas().target();
    std::vector<QRect> changed;
    changed.reserve(m_pending.size());
    // Drawing an instrument anew may add to the list: walk it by position.
    for (size_t k = 0; k < m_pending.size(); ++k) {
        const auto [control, area] = m_pending[k];
        const auto found = m_indexOf.find(control);
        if (found == m_indexOf.end() || !m_composed[size_t(found->second)])
            continue;
        const size_t i = size_t(found->second);
        TBaseIndicator *instrument = m_instruments[i];
        if (!instrument->Visible())
            continue;
        const QRect target = area.translated(instrument->pos()) & picture.rect();
        if (target.isEmpty())
            continue;
        copyPart(picture, instrument->Image(), instrument->pos(), target);
        for (int j : m_coveredBy[i]) {
            TBaseIndicator *above = m_instruments[size_t(j)];
            const QRect covered = target & above->geometry();
            if (above->Visible() && !covered.isEmpty())
                copyPart(picture, above->Image(), above->pos(), covered);
        }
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
