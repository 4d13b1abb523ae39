/*
 * Keeps the frame that stands for an instrument in edit mode and works out the geometry of
 * dragging it. Capture and Place both set Bounds and then refresh Clipped, while only Capture
 * renews Image. HitTest turns a pointer position into a zone, remembers it in Zone and gives the
 * matching cursor. MoveStep and ResizeStep hold no state: they return new rectangles, and a frame
 * changes only when one is handed to Place or Capture.
 */
#include "Resizer.h"

#include "CRForm.h"
#include "toolkit/Canvas.h"
#include "toolkit/Numbers.h"

namespace {

constexpr int HandleSize = 4;
constexpr int MinimumSide = 10;

int Snap(int v, int spacing)
{
    return Round(double(v) / spacing) * spacing;
}

} // namespace

TResizer::TResizer(TCRForm &room, const TRect &r)
{
    Place(room, r);
}

void TResizer::Capture(TCRForm &room, const TRect &r, const TBaseIndicator *subject)
{
    Image = room.RenderClient(r, subject);
    Place(room, r);
}

void TResizer::Place(TCRForm &room, const TRect &r)
{
    Bounds = r;
    updateClipped(room);
}

void TResizer::updateClipped(TCRForm &room)
{
    // Only the right and bottom edges count; a frame reaching past the left or top is not marked.
    // The flag reflects the client size at this call, so a later change of the room's size needs
    // another Place.
    const QSize client = room.Client()->size();
    Clipped = client.width() < Bounds.Right || client.height() < Bounds.Bottom;
}

bool TResizer::BoundsContain(const TRect &b, int x, int y)
{
    return b.Left < x && x < b.Right && b.Top < y && y < b.Bottom;
}

bool TResizer::Contains(int x, int y) const
{
    return BoundsContain(Bounds, x, y);
}

// The point is not checked against the bounds, so one outside still gets a zone; Contains has to
// be asked separately.
THitZone TResizer::ZoneAt(const TRect &b, int s, int t)
{
    if (s > b.Right - HandleSize && t < b.Top + HandleSize)
        return hzTopRight;
    if (s < b.Left + HandleSize && t > b.Bottom - HandleSize)
        return hzBottomLeft;
    if (s > b.Right - HandleSize && t > b.Bottom - HandleSize)
        return hzBottomRight;
    if (s < b.Left + HandleSize && t < b.Top + HandleSize)
        return hzTopLeft;
    return hzBody;
}

TCursor TResizer::ZoneCursor(THitZone zone)
{
    switch (zone) {
    case hzTopRight:
    case hzBottomLeft:
        return crSizeNESW;
    case hzTopLeft:
    case hzBottomRight:
        return crSizeNWSE;
    case hzBody:
        break;
    }
    return crSizeAll;
}

TCursor TResizer::HitTest(int x, int y)
{
    Zone = ZoneAt(Bounds, x, y);
    return ZoneCursor(Zone);
}

void TResizer::DrawImage(TCanvas &canvas) const
{
    canvas.Draw(Bounds.Left, Bounds.Top, Image);
}

void TResizer::DrawHandles(TCanvas &canvas) const
{
    const TRect &b = Bounds;
    canvas.setBrushColor(clBlack);
    canvas.FillRect(Rect(b.Left, b.Top, b.Left + HandleSize, b.Top + HandleSize));
    canvas.FillRect(Rect(b.Right - HandleSize, b.Top, b.Right, b.Top + HandleSize));
    canvas.FillRect(Rect(b.Right - HandleSize, b.Bottom - HandleSize, b.Right, b.Bottom));
    canvas.FillRect(Rect(b.Left, b.Bottom - HandleSize, b.Left + HandleSize, b.Bottom));
    canvas.setBrushColor(clBtnFace);
}

// Fills the current Bounds, so to clear a frame's old position it has to run before Place moves
// them.
void TResizer::Erase(TCRForm &room, TCanvas &canvas) const
{
    canvas.setBrushColor(room.Color());
    canvas.FillRect(Bounds);
}

// With spacing 8, last.X 100 and x 119 the frame moves 16 and last.X becomes 116; the other 3
// pixels count towards the next step. The frame keeps its offset from the grid, as only the travel
// is rounded.
TMoveStep MoveStep(const TRect &r, const TPoint &last, int x, int y, int spacing)
{
    // Integer division truncates toward zero, so travel shorter than a step stays in `last`.
    const int dx = ((x - last.X) / spacing) * spacing;
    const int dy = ((y - last.Y) / spacing) * spacing;
    return {r.translated(dx, dy), {last.X + dx, last.Y + dy}};
}

TRect ResizeStep(const TRect &r, THitZone zone, int x, int y, int spacing)
{
    TRect result = r;
    // The minimum is tested on the raw pointer, before snapping: with Left 0, spacing 8 and x 11
    // the right side lands on 8. A pointer nearer than 10 pixels, or past the fixed side, gives
    // exactly 10, off the grid if need be.
    const auto dragLeft = [&] { result.Left = r.Right - x >= MinimumSide ? Snap(x, spacing) : r.Right - MinimumSide; };
    const auto dragRight = [&] { result.Right = x - r.Left >= MinimumSide ? Snap(x, spacing) : r.Left + MinimumSide; };
    const auto dragTop = [&] { result.Top = r.Bottom - y >= MinimumSide ? Snap(y, spacing) : r.Bottom - MinimumSide; };
    const auto dragBottom = [&] { result.Bottom = y - r.Top >= MinimumSide ? Snap(y, spacing) : r.Top + MinimumSide; };
    switch (zone) {
    case hzTopLeft: dragLeft(); dragTop(); break;
    case hzTopRight: dragRight(); dragTop(); break;
    case hzBottomLeft: dragLeft(); dragBottom(); break;
    case hzBottomRight: dragRight(); dragBottom(); break;
    case hzBody: break;
    }
    // A coarse grid can snap a dragged side onto or past the fixed one; the
    // dragged side then stays one grid step (at least a pixel) off it.
    const int step = qMax(spacing, 1);
    const bool leftDragged = zone == hzTopLeft || zone == hzBottomLeft;
    const bool topDragged = zone == hzTopLeft || zone == hzTopRight;
    // For example, Left 5, spacing 40 and x 15 snap Right to 0, which becomes 45 here.
    if (result.Right <= result.Left) {
        if (leftDragged)
            result.Left = result.Right - step;
        else
            result.Right = result.Left + step;
    }
    if (result.Bottom <= result.Top) {
        if (topDragged)
            result.Top = result.Bottom - step;
        else
            result.Bottom = result.Top + step;
    }
    return result;
}
