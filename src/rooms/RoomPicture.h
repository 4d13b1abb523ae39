#pragma once

#include "toolkit/BufferedControl.h"
#include "toolkit/Color.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;
class QRegion;
class TBaseIndicator;

// The room's picture in control mode. Display instruments with nothing live
// beneath them are no widgets on the screen: the room client paints them
// from their images in z-order, and their changes are gathered into one
// repaint of their union once the events of the moment are handled, so a
// tick costs one paint however many instruments changed. Control
// instruments, instruments with widgets of their own and display
// instruments over one of them stay widgets on top of the picture.
class TRoomPicture : public QObject, public TPictureSink
{
    Q_OBJECT

public:
    // `instruments` is the room's list in z-order (the last one on top);
    // `background` gives the room's colour.
    TRoomPicture(TBufferedControl &client, const std::vector<TBaseIndicator *> &instruments,
                 std::function<TColor()> background);
    ~TRoomPicture() override;
    Q_DISABLE_COPY(TRoomPicture)

    bool Active() const { return m_active; }
    // Control mode: every instrument shows, composed where it can be.
    void Start();
    // Edit mode: every instrument is a widget again (hidden or shown as the
    // room then says).
    void Stop();
    // Instruments came, went or changed: which are composed is decided again
    // and the client is painted anew. A hidden widget stays one.
    void Relayout() { relayout(false); }
    // The instrument leaves the room: nothing pending for it is kept.
    void Forget(const TBaseIndicator *instrument);

    bool IsComposed(const TBaseIndicator *instrument) const;
    // The client's region as control mode shows it under its widgets.
    void Paint(QPainter &painter, const QRegion &region);
    // Every composed instrument that shows, in z-order, over an image of the client.
    void DrawAll(QImage &image) const;
    // The topmost composed instrument showing at a point of the client.
    TBaseIndicator *ComposedAt(const QPoint &point) const;

    void PictureChanged(TBufferedControl &control, const QRect &area) override;
    void PictureMoved(TBufferedControl &control) override;

private:
    void relayout(bool starting);
    void releaseAll();
    void buildCells();
    // The composed instruments that show in `part`, in z-order.
    const std::vector<int> &instrumentsIn(const QRect &part);
    void scheduleFlush();
    void flush();

    TBufferedControl &m_client;
    const std::vector<TBaseIndicator *> &m_instruments;
    std::function<TColor()> m_background;
    bool m_active = false;
    bool m_flushPending = false;
    bool m_relayoutPending = false;
    std::unordered_map<const TBufferedControl *, int> m_indexOf;
    std::vector<char> m_composed;
    std::vector<std::pair<const TBufferedControl *, QRect>> m_pending;
    // The composed instruments by square cells of the client, each cell's in
    // z-order, so that painting a part looks at the instruments near it only.
    QSize m_cellsFor;
    bool m_cellsStale = true;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<std::vector<int>> m_cells;
    std::vector<unsigned> m_seen;
    unsigned m_search = 0;
    std::vector<int> m_found;
};
