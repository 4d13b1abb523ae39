#include "Canvas.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

QRgb toQRgb(TColor c)
{
    const quint32 bgr = ColorToRGB(c);
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void preparePainter(QPainter &p)
{
    // The instrument geometry is pixel-exact: no grey edges anywhere.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

bool hasDirectPixels(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

QRgb readPixel(const QImage &image, int x, int y)
{
    if (hasDirectPixels(image))
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    return image.pixel(x, y);
}

void writePixel(QImage &image, int x, int y, QRgb value)
{
    if (hasDirectPixels(image))
        reinterpret_cast<QRgb *>(image.scanLine(y))[x] = value;
    else
        image.setPixel(x, y, value);
}

// Where one drawing operation puts its pixels. In copy mode that is the
// target itself. For XOR and NOT the operation is first drawn opaque onto a
// clear layer, which is then combined with the target pixel by pixel: every
// covered pixel is changed exactly once, however often the strokes overlap,
// so drawing the same thing twice restores the image.
class ModeSurface
{
public:
    ModeSurface(QImage &target, TPenMode mode)
        : m_target(target)
        , m_mode(mode)
    {
        if (m_mode != TPenMode::pmCopy) {
            m_layer = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
            m_layer.fill(Qt::transparent);
        }
    }
    ~ModeSurface() { commit(); }
    ModeSurface(const ModeSurface &) = delete;
    ModeSurface &operator=(const ModeSurface &) = delete;

    QImage &image() { return m_mode == TPenMode::pmCopy ? m_target : m_layer; }

    void put(int x, int y, QRgb color)
    {
        QImage &img = image();
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
            return;
        writePixel(img, x, y, color | 0xFF000000u);
    }

    template<typename Draw>
    void paint(Draw draw)
    {
        QPainter p(&image());
        preparePainter(p);
        draw(p);
    }

private:
    void commit()
    {
        if (m_mode == TPenMode::pmCopy)
            return;
        for (int y = 0; y < m_layer.height(); ++y) {
            const auto *layerLine = reinterpret_cast<const QRgb *>(m_layer.constScanLine(y));
            for (int x = 0; x < m_layer.width(); ++x) {
                const QRgb drawn = layerLine[x];
                if (qAlpha(drawn) == 0)
                    continue;
                const QRgb mask = m_mode == TPenMode::pmXor ? (drawn & 0x00FFFFFFu) : 0x00FFFFFFu;
                writePixel(m_target, x, y, readPixel(m_target, x, y) ^ mask);
            }
        }
    }

    QImage &m_target;
    TPenMode m_mode;
    QImage m_layer;
};

// On and off runs of the one-pixel styled pens, in pixels, as the desktop
// draws its cosmetic pens.
std::vector<int> dashRuns(TPenStyle style)
{
    switch (style) {
    case TPenStyle::psDash: return {18, 6};
    case TPenStyle::psDot: return {3, 3};
    case TPenStyle::psDashDot: return {9, 6, 3, 6};
    case TPenStyle::psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

// Walks a styled pen along the pixels of a polyline: the pattern carries on
// from one segment to the next, as it does within one GDI call.
class DashWalker
{
public:
    explicit DashWalker(TPenStyle style)
        : m_runs(dashRuns(style))
    {
        for (int run : m_runs)
            m_period += run;
    }

    // True when the next pixel is drawn.
    bool next()
    {
        if (m_runs.empty())
            return true;
        int pos = m_step;
        m_step = (m_step + 1) % m_period;
        for (size_t i = 0; i < m_runs.size(); ++i) {
            if (pos < m_runs[i])
                return i % 2 == 0;
            pos -= m_runs[i];
        }
        return true;
    }

    // Moves the pattern on by n pixels that are not drawn.
    void skip(qint64 n)
    {
        if (!m_runs.empty())
            m_step = int((m_step + n % m_period) % m_period);
    }

private:
    std::vector<int> m_runs;
    int m_period = 0;
    int m_step = 0;
};

// The pixels of a one-pixel line from (x0, y0) towards (x1, y1), the end
// point left out as GDI does. The minor coordinate is the exact one rounded
// (halves away from the start), so the line is symmetric and predictable.
// Only the steps that land inside `bounds` are visited: a line of any length
// costs the pixels it has on the image. `skip(n)` hears of the n steps left
// out, so that a dash pattern keeps its phase along the whole line.
template<typename Plot, typename Skip>
void walkLine(int x0, int y0, int x1, int y1, QSize bounds, Plot plot, Skip skip)
{
    using Wide = __int128;  // 2 * step * delta outgrows 64 bits for the longest lines
    const qint64 dx = std::abs(qint64(x1) - x0);
    const qint64 dy = std::abs(qint64(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1;
    const int sy = y1 >= y0 ? 1 : -1;
    const qint64 steps = std::max(dx, dy);
    if (steps == 0)
        return;
    const bool xMajor = dx >= dy;
    const qint64 major = xMajor ? dx : dy;
    const qint64 minor = xMajor ? dy : dx;
    auto offAt = [&](qint64 i) { return qint64((Wide(2) * i * minor + major) / (Wide(2) * major)); };
    // Steps whose coordinate c0 + s * k (k the step's own or its offset)
    // stays within [0, size): an interval of k.
    auto inside = [](qint64 c0, int s, qint64 size, qint64 &lo, qint64 &hi) {
        lo = s > 0 ? -c0 : c0 - size + 1;
        hi = s > 0 ? size - 1 - c0 : c0;
    };
    qint64 first = 0, last = steps - 1;
    qint64 lo, hi;
    inside(xMajor ? x0 : y0, xMajor ? sx : sy, xMajor ? bounds.width() : bounds.height(), lo, hi);
    first = std::max(first, lo);
    last = std::min(last, hi);
    inside(xMajor ? y0 : x0, xMajor ? sy : sx, xMajor ? bounds.height() : bounds.width(), lo, hi);
    // The offset never falls as the steps go on: find where it enters and
    // leaves its interval by halving.
    auto firstStepWithOffsetAtLeast = [&](qint64 value, qint64 from, qint64 to) {
        while (from < to) {
            const qint64 mid = from + (to - from) / 2;
            if (offAt(mid) >= value)
                to = mid;
            else
                from = mid + 1;
        }
        return from;
    };
    if (first <= last) {
        first = firstStepWithOffsetAtLeast(lo, first, last + 1);
        last = firstStepWithOffsetAtLeast(hi + 1, first, last + 1) - 1;
    }
    if (first > last) {
        skip(steps);
        return;
    }
    skip(first);
    for (qint64 i = first; i <= last; ++i) {
        const qint64 off = offAt(i);
        if (xMajor)
            plot(int(x0 + sx * i), int(y0 + sy * off));
        else
            plot(int(x0 + sx * off), int(y0 + sy * i));
    }
    skip(steps - 1 - last);
}

QPolygon toQPolygon(const QVector<TPoint> &points)
{
    QPolygon polygon;
    polygon.reserve(points.size());
    for (const TPoint &pt : points)
        polygon << QPoint(pt.X, pt.Y);
    return polygon;
}

// Wide pens are geometric: round ends, end point included, no styles; the
// stroke is as thick as the pen and covers every pixel a one-pixel pen
// takes along the same points.
void strokeWide(ModeSurface &surface, const QVector<TPoint> &points, QRgb pen, int width)
{
    const bool dot = std::all_of(points.begin(), points.end(), [&](const TPoint &q) {
        return q.X == points.front().X && q.Y == points.front().Y;
    });
    surface.paint([&](QPainter &p) {
        // Qt strokes about the pixels' corners: an even pen spreads evenly
        // from there, an odd one loses a row or column to its edges unless
        // it is moved onto the pixels' centres.
        if (width % 2 != 0)
            p.translate(0.5, 0.5);
        p.setPen(QPen(QColor(pen), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A line of no length still has its two round ends: a dot as wide
        // as the pen, where Qt would draw nothing.
        if (dot)
            p.drawPoint(points.front().X, points.front().Y);
        else
            p.drawPolyline(toQPolygon(points));
    });
    // On a slope the stroke's edges may pass beside a pixel of the thin
    // line of the same points; it belongs to the wide one all the same, so
    // that a line drawn thin and wiped with a wider pen leaves nothing.
    const QSize bounds = surface.image().size();
    const auto put = [&](int x, int y) { surface.put(x, y, pen); };
    for (qsizetype i = 1; i < points.size(); ++i)
        walkLine(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y, bounds, put, [](qint64) {});
    put(points.back().X, points.back().Y);
}

TRect normalized(TRect r)
{
    if (r.Left > r.Right)
        std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom)
        std::swap(r.Top, r.Bottom);
    return r;
}

// Every pixel on the edge of a rectangle, each exactly once.
template<typename Visit>
void forEachEdgePixel(const TRect &r, Visit visit)
{
    if (r.isEmpty())
        return;
    if (r.width() <= 2 || r.height() <= 2) {
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                visit(x, y);
        return;
    }
    for (int x = r.Left; x < r.Right; ++x) {
        visit(x, r.Top);
        visit(x, r.Bottom - 1);
    }
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        visit(r.Left, y);
        visit(r.Right - 1, y);
    }
}

// Angle, in degrees counter-clockwise as seen on the screen, at which the ray
// from the centre through (x, y) meets an ellipse with semi-axes a and b, in
// the parametric form QPainter::drawArc expects.
double arcAngle(double cx, double cy, double a, double b, int x, int y)
{
    const double t = std::atan2(-(y - cy) / b, (x - cx) / a);
    return t * 180.0 / std::numbers::pi;
}

} // namespace

TCanvas::TCanvas(QImage *target)
    : m_target(target)
{
}

TCanvas::~TCanvas() = default;

void TCanvas::paintWith(const std::function<void(QPainter &)> &draw)
{
    if (!m_target || m_target->isNull())
        return;
    QPainter p(m_target);
    preparePainter(p);
    draw(p);
}

void TCanvas::FillRect(const TRect &r)
{
    // A clear brush still fills here: FillRect is how every instrument wipes
    // its background, and it always means the brush colour.
    if (r.isEmpty())
        return;
    const QRgb color = toQRgb(m_brushColor);
    if (m_target && m_target->format() == QImage::Format_RGB32) {
        // Instruments fill small strips on every value change: straight into
        // the pixels, since setting up a painter costs more than the strip.
        const QRect area = r.toQRect() & m_target->rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(m_target->scanLine(y)) + area.left(), area.width(), color | 0xFF000000u);
        return;
    }
    paintWith([&](QPainter &p) { p.fillRect(r.toQRect(), QColor(color)); });
}

void TCanvas::Rectangle(const TRect &rect)
{
    if (!m_target || m_target->isNull())
        return;
    const TRect r = normalized(rect);
    if (r.isEmpty())
        return;
    const bool fill = m_brushStyle != TBrushStyle::bsClear;
    const QColor brush(toQRgb(m_brushColor));
    ModeSurface surface(*m_target, m_penMode);

    if (m_penStyle == TPenStyle::psClear) {
        // Without a pen the desktop fills one pixel less to the right and bottom.
        if (fill)
            surface.paint([&](QPainter &p) {
                p.fillRect(QRect(r.Left, r.Top, r.width() - 1, r.height() - 1), brush);
            });
        return;
    }
    if (fill && r.width() > 2 && r.height() > 2)
        surface.paint([&](QPainter &p) {
            p.fillRect(QRect(r.Left + 1, r.Top + 1, r.width() - 2, r.height() - 2), brush);
        });

    const QRgb pen = toQRgb(m_penColor);
    if (m_penWidth > 1) {
        surface.paint([&](QPainter &p) {
            p.setPen(QPen(QColor(pen), m_penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(r.Left, r.Top, r.width() - 1, r.height() - 1));
        });
        return;
    }
    if (m_penStyle == TPenStyle::psSolid) {
        forEachEdgePixel(r, [&](int x, int y) { surface.put(x, y, pen); });
        return;
    }
    // Styled outline: walk the frame clockwise so that the dashes run round it.
    DashWalker dashes(m_penStyle);
    auto plot = [&](int x, int y) {
        if (dashes.next())
            surface.put(x, y, pen);
    };
    if (r.width() <= 2 || r.height() <= 2) {
        forEachEdgePixel(r, plot);
        return;
    }
    const int right = r.Right - 1;
    const int bottom = r.Bottom - 1;
    const QSize bounds = m_target->size();
    auto skip = [&](qint64 n) { dashes.skip(n); };
    walkLine(r.Left, r.Top, right, r.Top, bounds, plot, skip);
    walkLine(right, r.Top, right, bottom, bounds, plot, skip);
    walkLine(right, bottom, r.Left, bottom, bounds, plot, skip);
    walkLine(r.Left, bottom, r.Left, r.Top, bounds, plot, skip);
}

void TCanvas::FrameRect(const TRect &rect)
{
    const TRect r = normalized(rect);
    if (r.isEmpty())
        return;
    const QColor color(toQRgb(m_brushColor));
    paintWith([&](QPainter &p) {
        p.fillRect(QRect(r.Left, r.Top, r.width(), 1), color);
        p.fillRect(QRect(r.Left, r.Bottom - 1, r.width(), 1), color);
        p.fillRect(QRect(r.Left, r.Top, 1, r.height()), color);
        p.fillRect(QRect(r.Right - 1, r.Top, 1, r.height()), color);
    });
}

void TCanvas::MoveTo(int x, int y)
{
    m_penPos = {x, y};
}

void TCanvas::LineTo(int x, int y)
{
    Polyline({m_penPos, TPoint{x, y}});
    m_penPos = {x, y};
}

void TCanvas::Polyline(const QVector<TPoint> &points)
{
    if (!m_target || m_target->isNull() || points.size() < 2
        || m_penStyle == TPenStyle::psClear)
        return;
    ModeSurface surface(*m_target, m_penMode);
    const QRgb pen = toQRgb(m_penColor);
    if (m_penWidth > 1) {
        strokeWide(surface, points, pen, m_penWidth);
        return;
    }
    DashWalker dashes(m_penStyle);
    for (qsizetype i = 1; i < points.size(); ++i) {
        walkLine(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y, m_target->size(),
                 [&](int px, int py) {
                     if (dashes.next())
                         surface.put(px, py, pen);
                 },
                 [&](qint64 n) { dashes.skip(n); });
    }
}

void TCanvas::Polygon(const QVector<TPoint> &points)
{
    if (!m_target || m_target->isNull() || points.size() < 2)
        return;
    ModeSurface surface(*m_target, m_penMode);
    const QPolygon polygon = toQPolygon(points);
    if (m_brushStyle != TBrushStyle::bsClear) {
        const QColor brush(toQRgb(m_brushColor));
        surface.paint([&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(brush);
            // Qt fills the pixels whose centres (x + 0.5, y + 0.5) lie inside;
            // the outline below plots a vertex (x, y) on pixel (x, y). Moved by
            // half a pixel, the fill samples the pixels where the outline
            // puts them, so a thin polygon has no holes between its edges.
            p.translate(0.5, 0.5);
            p.drawPolygon(polygon, Qt::OddEvenFill);
        });
    }
    if (m_penStyle == TPenStyle::psClear)
        return;
    const QRgb pen = toQRgb(m_penColor);
    if (m_penWidth > 1) {
        surface.paint([&](QPainter &p) {
            p.setPen(QPen(QColor(pen), m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(polygon);
        });
        return;
    }
    // The closing edge back to the first point is part of the outline; each
    // edge leaves out its end, which is where the next one starts.
    DashWalker dashes(m_penStyle);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const TPoint &a = points[i];
        const TPoint &b = points[(i + 1) % points.size()];
        walkLine(a.X, a.Y, b.X, b.Y, m_target->size(),
                 [&](int px, int py) {
                     if (dashes.next())
                         surface.put(px, py, pen);
                 },
                 [&](qint64 n) { dashes.skip(n); });
    }
}

// The pen for outlines that QPainter strokes (ellipses, arcs).
static QPen strokePen(TColor color, int width, TPenStyle style)
{
    if (style == TPenStyle::psClear)
        return Qt::NoPen;
    QPen pen(QColor(toQRgb(color)));
    if (width > 1) {
        pen.setWidth(width);
        return pen;
    }
    pen.setWidth(1);
    pen.setCosmetic(true);
    const std::vector<int> runs = dashRuns(style);
    if (!runs.empty()) {
        QList<qreal> pattern;
        for (int run : runs)
            pattern << run;
        pen.setDashPattern(pattern);
    }
    return pen;
}

void TCanvas::Ellipse(const TRect &rect)
{
    if (!m_target || m_target->isNull())
        return;
    const TRect r = normalized(rect);
    if (r.isEmpty())
        return;
    ModeSurface surface(*m_target, m_penMode);
    surface.paint([&](QPainter &p) {
        p.setPen(strokePen(m_penColor, m_penWidth, m_penStyle));
        if (m_brushStyle == TBrushStyle::bsClear)
            p.setBrush(Qt::NoBrush);
        else
            p.setBrush(QColor(toQRgb(m_brushColor)));
        // A stroked QRect covers width + 1 columns; the ellipse must end at
        // Right - 1.
        p.drawEllipse(QRect(r.Left, r.Top, r.width() - 1, r.height() - 1));
    });
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!m_target || m_target->isNull() || m_penStyle == TPenStyle::psClear)
        return;
    const TRect r = normalized(Rect(x1, y1, x2, y2));
    const double a = (r.width() - 1) / 2.0;
    const double b = (r.height() - 1) / 2.0;
    if (a <= 0 || b <= 0)
        return;
    const double cx = r.Left + a;
    const double cy = r.Top + b;
    const double start = arcAngle(cx, cy, a, b, x3, y3);
    double span = std::fmod(arcAngle(cx, cy, a, b, x4, y4) - start, 360.0);
    // Equal rays mean the whole ellipse.
    if (span <= 0)
        span += 360.0;
    ModeSurface surface(*m_target, m_penMode);
    surface.paint([&](QPainter &p) {
        p.setPen(strokePen(m_penColor, m_penWidth, m_penStyle));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRect(r.Left, r.Top, r.width() - 1, r.height() - 1),
                  int(std::lround(start * 16)), int(std::lround(span * 16)));
    });
}

int TCanvas::TextWidth(const QString &text) const
{
    return QFontMetrics(m_font.toQFont()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString &) const
{
    return QFontMetrics(m_font.toQFont()).height();
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    const QFont font = m_font.toQFont();
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    paintWith([&](QPainter &p) {
        if (m_brushStyle != TBrushStyle::bsClear)
            p.fillRect(QRect(x, y, width, metrics.height()), QColor(toQRgb(m_brushColor)));
        p.setFont(font);
        p.setPen(QColor(toQRgb(m_font.Color())));
        // (x, y) is the top of the ascent.
        p.drawText(QPoint(x, y + metrics.ascent()), text);
    });
    // The pen ends behind the text, ready for the next piece of it.
    m_penPos = {x + width, y};
}

void TCanvas::TextOutTurned(int x, int y, const QString &text, int escapement)
{
    if (!m_target || m_target->isNull())
        return;
    const int turn = ((escapement % 3600) + 3600) % 3600;
    if (turn == 0) {
        TextOut(x, y, text);
        return;
    }
    const QFont font = m_font.toQFont();
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const bool opaque = m_brushStyle != TBrushStyle::bsClear;
    const QColor background(toQRgb(m_brushColor));
    const QColor ink(toQRgb(m_font.Color()));

    if (turn % 900 == 0) {
        // Quarter turns go through an exactly rotated image, so the glyphs
        // keep their pixels instead of being resampled.
        if (width <= 0 || height <= 0)
            return;
        QImage strip(width, height, QImage::Format_ARGB32_Premultiplied);
        strip.fill(opaque ? background : QColor(Qt::transparent));
        {
            QPainter p(&strip);
            preparePainter(p);
            p.setFont(font);
            p.setPen(ink);
            p.drawText(QPoint(0, metrics.ascent()), text);
        }
        const QImage turned = strip.transformed(QTransform().rotate(-turn / 10.0));
        // Where the strip's top-left corner goes when turned about (x, y).
        QPoint topLeft;
        switch (turn) {
        case 900: topLeft = QPoint(x, y - width); break;
        case 1800: topLeft = QPoint(x - width, y - height); break;
        default: topLeft = QPoint(x - height, y); break;
        }
        paintWith([&](QPainter &p) { p.drawImage(topLeft, turned); });
        return;
    }
    paintWith([&](QPainter &p) {
        p.translate(x, y);
        p.rotate(-turn / 10.0);
        if (opaque)
            p.fillRect(QRect(0, 0, width, height), background);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QPoint(0, metrics.ascent()), text);
    });
}

void TCanvas::Frame3D(TRect &r, TColor top, TColor bottom, int width)
{
    const QColor topColor(toQRgb(top));
    const QColor bottomColor(toQRgb(bottom));
    const int rings = qMax(width, 0);
    paintWith([&](QPainter &p) {
        TRect ring = r;
        for (int i = 0; i < rings; ++i, ring = ring.inflated(-1, -1)) {
            if (ring.isEmpty())
                continue;
            const int right = ring.Right - 1;
            const int bottomRow = ring.Bottom - 1;
            const int h = ring.height();
            // Top colour first; the bottom colour then takes the right
            // column and the bottom row, corners included.
            p.fillRect(QRect(ring.Left, ring.Top, 1, h), topColor);
            p.fillRect(QRect(ring.Left, ring.Top, ring.width() - 1, 1), topColor);
            p.fillRect(QRect(right, ring.Top, 1, h), bottomColor);
            p.fillRect(QRect(ring.Left, bottomRow, ring.width(), 1), bottomColor);
        }
    });
    r = r.inflated(-rings, -rings);
}

void TCanvas::DrawFocusRect(const TRect &rect)
{
    if (!m_target || m_target->isNull())
        return;
    const TRect r = normalized(rect);
    QImage &image = *m_target;
    // Every other pixel of the edge, on the (x + y) even checkerboard, so the
    // dots line up wherever the rectangle moves; each is inverted once.
    forEachEdgePixel(r, [&](int x, int y) {
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= image.width() || y >= image.height())
            return;
        writePixel(image, x, y, readPixel(image, x, y) ^ 0x00FFFFFFu);
    });
}

TColor TCanvas::Pixel(int x, int y) const
{
    if (!m_target || !m_target->valid(x, y))
        return clNone;
    const QRgb v = readPixel(*m_target, x, y);
    return RGBColor(qRed(v), qGreen(v), qBlue(v));
}

void TCanvas::setPixel(int x, int y, TColor c)
{
    if (!m_target || !m_target->valid(x, y))
        return;
    writePixel(*m_target, x, y, toQRgb(c));
}

void TCanvas::Draw(int x, int y, const QImage &image)
{
    if (image.isNull())
        return;
    if (m_target && &image != m_target && image.format() == QImage::Format_RGB32
        && m_target->format() == QImage::Format_RGB32) {
        // Opaque pixels of the same format are copied row by row without a painter.
        const QRect area = QRect(x, y, image.width(), image.height()) & m_target->rect();
        for (int row = area.top(); row <= area.bottom(); ++row)
            std::copy_n(reinterpret_cast<const QRgb *>(image.constScanLine(row - y)) + (area.left() - x), area.width(),
                        reinterpret_cast<QRgb *>(m_target->scanLine(row)) + area.left());
        return;
    }
    // Drawing an image onto itself needs a copy to read from.
    const QImage source = &image == m_target ? image.copy() : image;
    paintWith([&](QPainter &p) { p.drawImage(QPoint(x, y), source); });
}

void TCanvas::StretchDraw(const TRect &dest, const QImage &image)
{
    if (image.isNull() || dest.isEmpty())
        return;
    const QImage source = &image == m_target ? image.copy() : image;
    paintWith([&](QPainter &p) { p.drawImage(dest.toQRect(), source); });
}

// A copy of the same size between pictures of one exact 32-bit format is
// plain memory: rows moved in place (in the order that reads every row
// before it is written over, for a copy within one picture), no painter.
// Recorders scroll their charts this way on every tick.
bool TCanvas::copyPixelsDirectly(const TRect &dest, const QImage &source, const TRect &sourceRect)
{
    const QImage::Format format = m_target->format();
    if (source.format() != format || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QRect from = sourceRect.toQRect();
    if (dest.width() != sourceRect.width() || dest.height() != sourceRect.height() || !source.rect().contains(from))
        return false;
    const QRect to = dest.toQRect() & m_target->rect();
    if (to.isEmpty())
        return true;
    const QPoint shift = from.topLeft() - dest.toQRect().topLeft();
    // Rows going down within one picture are moved from the bottom up.
    const bool bottomUp = &source == m_target && shift.y() < 0;
    const qsizetype rowBytes = qsizetype(to.width()) * 4;
    for (int i = 0; i < to.height(); ++i) {
        const int y = bottomUp ? to.bottom() - i : to.top() + i;
        const uchar *in = source.constScanLine(y + shift.y()) + qsizetype(to.left() + shift.x()) * 4;
        uchar *out = m_target->scanLine(y) + qsizetype(to.left()) * 4;
        std::memmove(out, in, size_t(rowBytes));
    }
    return true;
}

void TCanvas::CopyRect(const TRect &dest, const QImage &source, const TRect &sourceRect)
{
    if (source.isNull() || dest.isEmpty() || sourceRect.isEmpty() || !m_target || m_target->isNull())
        return;
    if (copyPixelsDirectly(dest, source, sourceRect))
        return;
    const QImage part = source.copy(sourceRect.toQRect());
    paintWith([&](QPainter &p) {
        // A copy replaces what is there, transparent pixels included.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest.toQRect(), part);
    });
}
