#pragma once

#include "toolkit/Cursors.h"
#include "toolkit/Rect.h"

#include <QImage>

class TBaseIndicator;
class TCanvas;
class TCRForm;

enum THitZone : quint8 { hzTopLeft = 0, hzTopRight = 1, hzBottomLeft = 2, hzBottomRight = 3, hzBody = 4 };

// The edit-mode stand-in of one instrument: its still image, its rectangle in
// the room's client coordinates and the zone of the last hit test.
class TResizer
{
public:
    // A frame at r whose image is taken when edit mode needs it.
    TResizer(TCRForm &room, const TRect &r);

    QImage Image;
    TRect Bounds;
    bool Clipped = false;
    bool Marked = true;
    THitZone Zone = hzBody;

    // Takes the image of R from the room's rendering as it would look now,
    // with `subject` in it even while it is hidden.
    void Capture(TCRForm &room, const TRect &r, const TBaseIndicator *subject = nullptr);
    // Moves the frame without taking a new image.
    void Place(TCRForm &room, const TRect &r);
    bool Contains(int x, int y) const;
    TCursor HitTest(int x, int y);
    void DrawImage(TCanvas &canvas) const;
    void DrawHandles(TCanvas &canvas) const;
    void Erase(TCRForm &room, TCanvas &canvas) const;

    // Strictly inside: the leftmost column and top row of the bounds are outside.
    static bool BoundsContain(const TRect &bounds, int x, int y);
    // The zone of a point inside a frame's bounds.
    static THitZone ZoneAt(const TRect &bounds, int x, int y);
    static TCursor ZoneCursor(THitZone zone);

private:
    void updateClipped(TCRForm &room);
};

// One step of a move drag: the rectangle and the last point advance by whole
// grid steps of the pointer's travel from `last`.
struct TMoveStep
{
    TRect Rect;
    TPoint Last;
};
TMoveStep MoveStep(const TRect &r, const TPoint &last, int x, int y, int spacing);

// One step of a resize drag of the given corner: dragged sides snap to grid
// lines while the pointer stays 10 pixels off the opposite side.
TRect ResizeStep(const TRect &r, THitZone zone, int x, int y, int spacing);
