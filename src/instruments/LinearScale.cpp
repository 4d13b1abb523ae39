/*
 * Lays out, paints and places the image of the scale beside a bar. LayOutLinearScale measures the
 * fonts and lets TLayoutBuilder turn the settings into an ordered list of line and text items;
 * DrawLinearScaleStrip paints that list and gives the upright foWide drawing its quarter turn;
 * PlaceScaleStrip copies the strip's rows to where the bar's style and side want them.
 * BuildLinearScale runs the three in that order. Painting must get the settings the layout was
 * made with, since it reads the font and FontOut again. A length of 0 or less gives an empty
 * layout, which ends as a null image.
 */
#include "LinearScale.h"

#include "ScaleRules.h"
#include "toolkit/Canvas.h"
#include "toolkit/Numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// The work strip of foWide is this wide; longer labels are cut.
constexpr int WideWorkWidth = 100;

// Everything the layout measures with, taken once per build.
struct TScaleFonts
{
    explicit TScaleFonts(const TFont &axisFont)
        : Axis(axisFont)
        , Small(ScaleExponentFont(axisFont))
    {
        axisCanvas.setFont(Axis);
        smallCanvas.setFont(Small);
    }

    int width(const QString &text) const { return axisCanvas.TextWidth(text); }
    int smallWidth(const QString &text) const { return smallCanvas.TextWidth(text); }
    int height(const QString &text) const { return axisCanvas.TextHeight(text); }

    // Only a reference: the font given to the constructor must outlive this object. The two
    // canvases paint nothing, they measure, one for each font so that neither has to be switched.
    const TFont &Axis;
    TFont Small;
    TCanvas axisCanvas;
    TCanvas smallCanvas;
};

// The values every item of the layout is computed from.
struct TScaleFrame
{
    int L = 0;
    int size = 0;
    int half = 0;
    int th = 0;
    int n = 0;
    int r = 0;
    int G = 0;
    int M = 0;
    double e = 0.0;
    double f = 0.0;
    double step = 0.0;
    TColor ink = clBlack;
};

// Good for one layout: econom() and wide() both append to m_layout, so a second call would add its
// items to those of the first. Settings and fonts are held by reference and must outlive the
// builder.
class TLayoutBuilder
{
public:
    TLayoutBuilder(const TLinearScaleSettings &settings, const TScaleFonts &fonts)
        : m_s(settings)
        , m_fonts(fonts)
    {
        TScaleFrame &c = m_c;
        c.L = settings.Length;
        c.size = ScaleTickLength(fonts.Axis);
        c.half = ScaleMinorTickLength(fonts.Axis);
        c.th = fonts.height(QStringLiteral("0"));
        c.n = ScaleExponent(settings.Max - settings.Min);
        c.r = ScaleResolution(settings.ValuePerPixel);
        c.G = settings.Graduations;
        c.M = settings.MinorGraduations;
        // Without graduations e, f and step stay 0 and the loops over G do not run, which leaves
        // the end ticks and their labels. Length 200, Min 0, Max 50, G 5 and M 4 give e = 40, step
        // = 10 and f = 10.
        if (c.G >= 1) {
            c.e = double(c.L) / c.G;
            c.step = (settings.Max - settings.Min) / c.G;
        }
        c.f = c.M >= 1 ? c.e / c.M : 0.0;
        c.ink = fonts.Axis.Color();
        m_layout.TickLength = c.size;
    }

    TLinearScaleLayout econom()
    {
        const TScaleFrame &c = m_c;
        m_layout.SurfaceWidth = c.L;
        // The height comes from the font alone, not from the labels: th = 13 gives Round(19.5) =
        // 20 rows.
        m_layout.SurfaceHeight = Round(1.5 * c.th);
        m_layout.Thickness = m_layout.SurfaceHeight;
        zones(false);

        // The Max label goes in before the others, ending at the last pixel, because its width
        // marks off the room that later labels must keep out of.
        const QString maxText = label(m_s.Max);
        const int wMax = m_fonts.width(maxText);
        line({c.L - 1, 0}, {c.L - 1, c.size});
        text({c.L - 1 - wMax, c.size}, maxText);

        QString first = label(m_s.Min);
        if (c.n != 0)
            first += QStringLiteral("*10");
        text({0, c.size}, first);
        // From here on g is the first x at which another label may start, 2 pixels clear of the
        // one before. It is above 0, so division 0 gets its tick below but not a second Min label.
        int g = m_fonts.width(first) + 2;
        if (c.n != 0) {
            const QString exponent = QString::number(c.n);
            text({g, c.size - 2}, exponent, true);
            g += m_fonts.smallWidth(exponent);
        }

        for (int i = 0; i < c.G;) {
            const double at = i * c.e;
            const int x = Round(at);
            line({x, 0}, {x, c.size});
            // With e = 20, a label 22 wide at x = 20 moves g to 44: the division at 40 gets only
            // its tick, the one at 60 is labelled again. The second test drops a label that would
            // run into the Max label.
            if (at >= g) {
                const QString t = label(m_s.Min + i * c.step);
                g = x + m_fonts.width(t) + 2;
                if (g < c.L - 1 - wMax)
                    text({x, c.size}, t);
            }
            const int last = lastOfGroup(i, x, g);
            minorTicks(i, last, [&](int mx) { line({mx, 0}, {mx, c.half}); });
            i = last + 1;
        }
        return m_layout;
    }

    TLinearScaleLayout wide()
    {
        const TScaleFrame &c = m_c;
        m_layout.SurfaceWidth = WideWorkWidth;
        m_layout.SurfaceHeight = c.L;
        zones(true);

        const QString maxText = label(m_s.Max);
        // Unlike in econom(), g is the widest extent across the axis so far and becomes the
        // Thickness; the next free place along the axis is kept in h.
        int g = m_fonts.width(maxText) + c.size + 1;
        line({0, 0}, {c.size, 0});
        text({c.size, 0}, maxText);

        line({0, c.L - 1}, {c.size, c.L - 1});
        const int bottom = c.L - c.th;
        const QString minText = label(m_s.Min);
        text({c.size, bottom}, minText);
        // The Max label hangs below its tick instead of being centred on it, so it fills the first
        // th rows and the next text may start 2 rows further down.
        int h = c.th + 2;
        g = std::max(g, m_fonts.width(minText) + c.size + 1);

        if (c.n != 0) {
            const QString times = QStringLiteral("*10");
            const QString exponent = QString::number(c.n);
            text({c.size, h}, times);
            const int x2 = c.size + m_fonts.width(times);
            text({x2, h - 2}, exponent, true);
            h += c.th;
            g = std::max(g, x2 + m_fonts.width(exponent));
        }

        const int halfText = Round(c.th / 2.0);
        for (int i = 0; i < c.G;) {
            const double at = i * c.e;
            const int y = Round(at);
            line({0, y}, {c.size, y});
            // Labels are centred on their ticks, hence the half text height on both sides. With th
            // = 12 and h = 14, a tick at 20 or beyond can be labelled; one at 20 moves h to 27. A
            // label reaching the row where the Min label starts is left out.
            if (at - halfText >= h) {
                h = halfText + y + 1;
                if (h < bottom) {
                    const QString t = label(m_s.Max - i * c.step);
                    text({c.size, Round(at - halfText)}, t);
                    g = std::max(g, m_fonts.width(t) + c.size + 1);
                }
            }
            // h limits the top of a label while lastOfGroup compares tick positions, so half a
            // text height is added back.
            const int last = lastOfGroup(i, y, h + halfText);
            minorTicks(i, last, [&](int my) { line({0, my}, {c.half, my}); });
            i = last + 1;
        }
        m_layout.Thickness = std::max(g, 0);
        return m_layout;
    }

private:
    QString label(double x) const { return ScaleLabelText(m_c.r, m_c.n, x); }

    // A scale cannot show more ticks than it has pixels. Divisions whose
    // major ticks fall on the same pixel draw the same picture as one, so
    // the layout goes from group to group: the last division of the group
    // that starts at `i` on pixel `pixel`, ending early before the first
    // division at or beyond `labelAt`, where the next label may stand.
    int lastOfGroup(int i, int pixel, int labelAt) const
    {
        const double e = m_c.e;
        // Divisions a pixel or more apart never share one, so each is its own group. The second
        // test also keeps a zero or NaN e out of the divisions below.
        if (e >= 1.0 || !(e > 0.0))
            return i;
        const auto onPixel = [&](int j) { return j < m_c.G && Round(j * e) == pixel; };
        // The quotient is only an estimate, which the two loops correct by the rounding the ticks
        // really use. For e = 0.25 and pixel 1 it gives 1.5 / 0.25 = 6, but Round(1.5) is 2, so
        // the group ends at 5.
        int last = int(std::clamp(std::floor((pixel + 0.5) / e), double(i), double(m_c.G - 1)));
        while (last > i && !onPixel(last))
            --last;
        while (onPixel(last + 1))
            ++last;
        // In the same example with i = 3 and labelAt = 1, division 4 is the first at 1.0 or
        // beyond, so the group is cut to 3 and division 4 opens its own, where it can take the
        // label. The result is never below i, so the callers' loops always advance.
        if (i * e < labelAt) {
            int first = int(std::clamp(std::ceil(labelAt / e), double(i + 1), double(m_c.G)));
            while (first > i + 1 && (first - 1) * e >= labelAt)
                --first;
            while (first < m_c.G && first * e < labelAt)
                ++first;
            last = std::min(last, first - 1);
        }
        return last;
    }

    // The minor ticks of divisions `first` to `last`, each pixel once: a
    // run of ticks closer than a pixel covers every pixel it spans (the one
    // it may add lies under a major tick, which covers it).
    template <typename Draw>
    void minorTicks(int first, int last, Draw draw) const
    {
        const TScaleFrame &c = m_c;
        if (c.M < 2)
            return;
        // With e = 2 and M = 4, f is 0.5 and division 0 runs from Round(0.5) = 0 to Round(1.5) =
        // 2. Drawing pixels instead of ticks bounds the work by the length, however many
        // graduations are set.
        if (c.f < 1.0) {
            const int from = Round(first * c.e + c.f);
            const int to = Round(last * c.e + (c.M - 1) * c.f);
            for (int p = from; p <= to; ++p)
                draw(p);
            return;
        }
        // An f of at least 1 with M of at least 2 means e is at least 2, so first and last are the
        // same division here.
        for (int i = first; i <= last; ++i)
            for (int k = 1; k < c.M; ++k)
                draw(Round(i * c.e + k * c.f));
    }

    void line(TPoint from, TPoint to, TColor color)
    {
        TScaleItem item;
        item.Kind = TScaleItem::TKind::Line;
        item.From = from;
        item.To = to;
        item.Color = color;
        m_layout.Items.append(item);
    }
    void line(TPoint from, TPoint to) { line(from, to, m_c.ink); }

    void text(TPoint at, const QString &text, bool small = false)
    {
        TScaleItem item;
        item.Kind = TScaleItem::TKind::Text;
        item.From = at;
        item.Text = text;
        item.Small = small;
        m_layout.Items.append(item);
    }

    // Drawn first, so that ticks and labels lie over them.
    void zones(bool wide)
    {
        const TScaleFrame &c = m_c;
        const double span = m_s.Max - m_s.Min;
        const int L = c.L;
        // Both comparisons are strict: a limit resting on an end has no zone, and the span divided
        // by in ScaleZoneWidth is sure to be above 0.
        if (m_s.Min < m_s.UpLimit && m_s.UpLimit < m_s.Max) {
            const int b = ScaleZoneWidth(m_s.Max - m_s.UpLimit, span, L);
            if (b >= 2) {
                for (int i = 0; i <= c.half; ++i) {
                    if (wide)
                        line({i, 0}, {i, b}, m_s.UpLColor);
                    else
                        line({L, i}, {L - b, i}, m_s.UpLColor);
                }
            }
        }
        if (m_s.Min < m_s.LowLimit && m_s.LowLimit < m_s.Max) {
            const int b = ScaleZoneWidth(m_s.LowLimit - m_s.Min, span, L);
            if (b >= 2) {
                for (int i = 0; i <= c.half; ++i) {
                    if (wide)
                        line({i, L}, {i, L - b}, m_s.LowLColor);
                    else
                        line({0, i}, {b, i}, m_s.LowLColor);
                }
            }
        }
    }

    const TLinearScaleSettings &m_s;
    const TScaleFonts &m_fonts;
    TScaleFrame m_c;
    TLinearScaleLayout m_layout;
};

// QRgb is one 32-bit pixel, so both overloads need a Format_RGB32 image. The const one reads
// through constScanLine, which does not detach shared pixel data.
QRgb *row(QImage &image, int y)
{
    return reinterpret_cast<QRgb *>(image.scanLine(y));
}

const QRgb *row(const QImage &image, int y)
{
    return reinterpret_cast<const QRgb *>(image.constScanLine(y));
}

// Pixel (x, y) of the upright work strip goes to (L - 1 - y, x): a quarter
// turn clockwise, Min at the left and the axis along the top.
// The strip may be thicker than the work strip (wide labels in a large
// font): its rows beyond it show the strip's background.
QImage turnedWideStrip(const QImage &work, int thickness, TColor background)
{
    const int L = work.height();
    const int T = std::min(thickness, work.width());
    QImage strip(L, std::max(thickness, 0), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the loop writes only the first T rows. For L = 200
    // the Max tick at (0, 0) lands at (199, 0), the Min tick at (0, 199) at (0, 0).
    strip.fill(ColorToQColor(background));
    for (int y = 0; y < L; ++y) {
        const QRgb *from = row(work, y);
        for (int x = 0; x < T; ++x)
            row(strip, x)[L - 1 - y] = from[x];
    }
    return strip;
}

} // namespace

int ScaleTickLength(const TFont &font)
{
    return font.Size();
}

int ScaleMinorTickLength(const TFont &font)
{
    return Round(font.Size() / 2.0);
}

TFont ScaleExponentFont(const TFont &font)
{
    TFont small(font);
    small.setSize(Round(font.Size() / 1.3));
    return small;
}

// Length 100 with 3 graduations gives 0, 33 and 67; the far end is not among them. Multiplying
// afresh for each tick keeps rounding errors from adding up.
QVector<int> ScaleMajorTicks(int length, int graduations)
{
    QVector<int> ticks;
    if (graduations < 1)
        return ticks;
    const double e = double(length) / graduations;
    for (int i = 0; i < graduations; ++i)
        ticks.append(Round(i * e));
    return ticks;
}

QVector<int> ScaleMinorTicks(int length, int graduations, int minorGraduations)
{
    QVector<int> ticks;
    if (graduations < 1 || minorGraduations < 1)
        return ticks;
    const double e = double(length) / graduations;
    const double f = e / minorGraduations;
    // Starting k at 1 leaves out the major ticks: length 100 with 2 x 5 graduations gives 10 to 40
    // and 60 to 90.
    for (int i = 0; i < graduations; ++i)
        for (int k = 1; k < minorGraduations; ++k)
            ticks.append(Round(i * e + k * f));
    return ticks;
}

// The span must not be 0. A part of 20 in a span of 100 on 200 pixels is 40 wide.
int ScaleZoneWidth(double part, double span, int length)
{
    return Round(part * length / span);
}

TLinearScaleLayout LayOutLinearScale(const TLinearScaleSettings &settings)
{
    if (settings.Length <= 0)
        return {};
    // Declared ahead of the fonts and the builder, which keep a reference to it when the settings
    // have no font.
    const TFont fallback;
    const TScaleFonts fonts(settings.Font ? *settings.Font : fallback);
    TLayoutBuilder builder(settings, fonts);
    return settings.FontOut == TBaseIndicator::foWide ? builder.wide() : builder.econom();
}

QImage DrawLinearScaleStrip(const TLinearScaleLayout &layout, const TLinearScaleSettings &settings)
{
    if (layout.SurfaceWidth <= 0 || layout.SurfaceHeight <= 0)
        return {};
    const TFont fallback;
    const TFont &axisFont = settings.Font ? *settings.Font : fallback;
    const TFont small = ScaleExponentFont(axisFont);

    QImage surface(layout.SurfaceWidth, layout.SurfaceHeight, QImage::Format_RGB32);
    TCanvas canvas(&surface);
    canvas.setBrushColor(settings.Background);
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    canvas.FillRect(Rect(0, 0, surface.width(), surface.height()));
    canvas.setPenWidth(1);
    canvas.setFont(axisFont);
    bool smallSet = false;
    for (const TScaleItem &item : layout.Items) {
        if (item.Kind == TScaleItem::TKind::Line) {
            canvas.setPenColor(item.Color);
            canvas.MoveTo(item.From.X, item.From.Y);
            canvas.LineTo(item.To.X, item.To.Y);
            continue;
        }
        // The font is switched only when the size changes, and smallSet must match what the canvas
        // holds: the axis font at the start.
        if (item.Small != smallSet) {
            canvas.setFont(item.Small ? small : axisFont);
            smallSet = item.Small;
        }
        canvas.TextOut(item.From.X, item.From.Y, item.Text);
    }
    if (settings.FontOut == TBaseIndicator::foWide)
        return turnedWideStrip(surface, layout.Thickness, settings.Background);
    return surface;
}

QImage PlaceScaleStrip(const QImage &strip, int tickLength, TBaseIndicator::TIndicatorStyle style,
                       TBaseIndicator::TAxisPosition position)
{
    if (strip.isNull())
        return {};
    const QImage S = strip.convertToFormat(QImage::Format_RGB32);
    const int L = S.width();
    const int T = S.height();
    const bool horizontal = style == TBaseIndicator::isHorizontal;
    QImage placed = horizontal ? QImage(L, T, QImage::Format_RGB32) : QImage(T, L, QImage::Format_RGB32);

    // Row v of the strip goes to column or row `to` of the image.
    const auto put = [&](int v, int to) {
        const QRgb *from = row(S, v);
        if (horizontal) {
            std::copy_n(from, L, row(placed, to));
            return;
        }
        // Upright bars have Min at the bottom, so u = 0 goes to the last row and each strip row
        // becomes a column.
        for (int u = 0; u < L; ++u)
            row(placed, L - 1 - u)[to] = from[u];
    };

    if (position != TBaseIndicator::apTopLeft) {
        for (int v = 0; v < T; ++v)
            put(v, v);
        return placed;
    }
    // On the top or left side the tick band is mirrored against the bar and
    // the label band moves out to the far edge, so that the text still reads
    // the right way round; the label band is put last.
    const int band = std::max(tickLength, 0);
    // With T = 20 and a band of 8, rows 0 to 8 go to 19 down to 11 and rows 8 to 19 go to 0 to 11.
    // Together they fill the image, and the shared row 11 keeps the label band's pixels. A band of
    // T or more mirrors the whole strip.
    for (int v = 0; v <= std::min(band, T - 1); ++v)
        put(v, T - 1 - v);
    for (int v = band; v < T; ++v)
        put(v, v - band);
    return placed;
}

QImage BuildLinearScale(const TLinearScaleSettings &settings, TBaseIndicator::TIndicatorStyle style,
                        TBaseIndicator::TAxisPosition position)
{
    const TLinearScaleLayout layout = LayOutLinearScale(settings);
    return PlaceScaleStrip(DrawLinearScaleStrip(layout, settings), layout.TickLength, style, position);
}
