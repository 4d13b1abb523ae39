#pragma once

#include "toolkit/BufferedControl.h"

#include <QObject>
#include <QRect>

#include <unordered_map>
#include <utility>
#include <vector>

class TBaseIndicator;

// The room's picture in control mode. Display instruments with nothing live
// beneath them are no widgets on the screen: their changed strips are copied
// into the room client's image in z-order, and the client asks Qt for one
// repaint of their union once the events of the moment are handled, so a
// tick costs one paint however many instruments changed. Control instruments,
// instruments with widgets of their own and display instruments over one of
// them stay widgets on top of the picture.
class TRoomPicture : public QObject, public TPictureSink
{
    Q_OBJECT

public:
    // `instruments` is the room's list in z-order (the last one on top).
    TRoomPicture(TBufferedControl &client, const std::vector<TBaseIndicator *> &instruments);
    ~TRoomPicture() override;
    Q_DISABLE_COPY(TRoomPicture)

    bool Active() const { return m_active; }
    // Control mode: every instrument shows, composed where it can be.
    void Start();
    // Edit mode: every instrument is a widget again (hidden or shown as the
    // room then says).
    void Stop();
    // Instruments came, went or changed: which are composed is decided again
    // and the client is drawn anew. A hidden widget stays one.
    void Relayout() { relayout(false); }
    // The instrument leaves the room: nothing pending for it is kept.
    void Forget(const TBaseIndicator *instrument);

    bool IsComposed(const TBaseIndicator *instrument) const;
    // Every composed instrument that shows, in z-order, over the client's image.
    void DrawAll(QImage &image) const;
    // The topmost composed instrument showing at a point of the client.
    TBaseIndicator *ComposedAt(const QPoint &point) const;

    void PictureChanged(TBufferedControl &control, const QRect &area) override;
    void PictureMoved(TBufferedControl &control) override;

private:
    void relayout(bool starting);
    void releaseAll();
    void findCovers();
    void scheduleFlush();
    void flush();

    TBufferedControl &m_client;
    const std::vector<TBaseIndicator *> &m_instruments;
    bool m_active = false;
    bool m_flushPending = false;
    bool m_relayoutPending = false;
    std::unordered_map<const TBufferedControl *, int> m_indexOf;
    std::vector<char> m_composed;
    // For each composed instrument, the composed ones above it that overlap it.
    std::vector<std::vector<int>> m_coveredBy;
    std::vector<std::pair<const TBufferedControl *, QRect>> m_pending;
};
