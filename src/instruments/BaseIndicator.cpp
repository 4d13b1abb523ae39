#include "BaseIndicator.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariant>

namespace {

// A panel's size before its class gives it one; every instrument class sets
// its own, this only keeps a fresh parentless instrument from taking the
// size of a top-level window.
constexpr int PanelWidth = 185;
constexpr int PanelHeight = 41;

// The picture turned by 90 degrees counter-clockwise, so that text reads from
// bottom to top: (x, y) goes to (y, width - 1 - x).
QImage turnedCounterClockwise(const QImage &source)
{
    const int w = source.width();
    const int h = source.height();
    QImage turned(h, w, source.format());
    for (int y = 0; y < h; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb *>(turned.scanLine(w - 1 - x))[y] = from[x];
    }
    return turned;
}

bool isSideways(TBaseIndicator::TPlaceHeader side)
{
    return side == TBaseIndicator::phLeft || side == TBaseIndicator::phRight;
}

} // namespace

TBaseIndicator::TBaseIndicator(QWidget *parent)
    : TBufferedControl(parent)
    , m_font(std::make_unique<TFont>())
{
    resize(PanelWidth, PanelHeight);
    m_resizedSize = size();
    // The font is the instrument's own: the stream always writes it.
    m_parentFont = false;
    connect(m_font.get(), &TFont::Changed, this, [this] { FontChanged(); });
    if (m_parentColor)
        followParentColor();
}

TBaseIndicator::~TBaseIndicator()
{
    // Whatever a subclass asks for while it goes away gets the frame without
    // the header strip.
    m_destroying = true;
    m_headerBitmap = QImage();
    setMode(Indicator);
}

// ---------------------------------------------------------------------------
// Position and size

void TBaseIndicator::setLeft(int left)
{
    move(left, y());
    boundsChanged();
}

void TBaseIndicator::setTop(int top)
{
    move(x(), top);
    boundsChanged();
}

void TBaseIndicator::setWidth(int width)
{
    resize(width, height());
    sizeChanged();
    boundsChanged();
}

void TBaseIndicator::setHeight(int height)
{
    resize(width(), height);
    sizeChanged();
    boundsChanged();
}

void TBaseIndicator::setBoundsRect(const TRect &r)
{
    setGeometry(r.toQRect());
    sizeChanged();
    boundsChanged();
}

void TBaseIndicator::boundsChanged()
{
    if (PictureSink())
        PictureSink()->PictureMoved(*this);
}

void TBaseIndicator::sizeChanged()
{
    // A hidden or parentless widget gets its resize event only when it is
    // shown; the writers of the stream and the header arithmetic need the
    // subclasses to follow every size at once. The size seen last keeps the
    // late event from running the handler a second time.
    if (size() == m_resizedSize)
        return;
    m_resizedSize = size();
    Resize();
}

void TBaseIndicator::Resize()
{
    // WorkRect follows from the size and the header, so nothing is kept here;
    // the picture has to be made again for the new size.
    Invalidate();
}

void TBaseIndicator::resizeEvent(QResizeEvent *event)
{
    TBufferedControl::resizeEvent(event);
    sizeChanged();
}

void TBaseIndicator::setCursor(TCursor cursor)
{
    m_cursor = cursor;
    QWidget::setCursor(CursorShape(cursor));
}

void TBaseIndicator::setHint(const QString &hint)
{
    if (m_hint == hint)
        return;
    m_hint = hint;
    applyToolTip();
}

void TBaseIndicator::setShowHint(bool show)
{
    // Set explicitly, the setting is the instrument's own and gets stored.
    m_parentShowHint = false;
    if (m_showHint == show)
        return;
    m_showHint = show;
    applyToolTip();
}

void TBaseIndicator::applyToolTip()
{
    setToolTip(m_showHint ? m_hint : QString());
}

void TBaseIndicator::setVisible(bool visible)
{
    if (PictureSink()) {
        if (m_visible != visible) {
            m_visible = visible;
            PictureSink()->PictureMoved(*this);
        }
        return;
    }
    m_visible = visible;
    // Without a parent the widget would become a window of its own; the
    // setting waits until the room shows or hides the instrument.
    if (HasParent())
        QWidget::setVisible(visible);
}

void TBaseIndicator::setComposed(TPictureSink *sink)
{
    if (sink == PictureSink())
        return;
    setPictureSink(sink);
    if (sink) {
        m_visible = true;
        QWidget::setVisible(false);
    }
}

// ---------------------------------------------------------------------------
// Colours, font and bevels

void TBaseIndicator::setColor(TColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    m_parentColor = false;
    Canvas().setBrushColor(m_color);
    // A header rendered on the old colour is rendered again by the next paint.
    Invalidate();
}

void TBaseIndicator::setParentColor(bool parentColor)
{
    if (m_parentColor == parentColor)
        return;
    m_parentColor = parentColor;
    if (m_parentColor)
        followParentColor();
}

void TBaseIndicator::ParentColorChanged()
{
    if (m_parentColor)
        followParentColor();
}

void TBaseIndicator::followParentColor()
{
    if (!HasParent())
        return;
    const QVariant value = parentWidget()->property("Color");
    if (!value.isValid())
        return;
    TColor color;
    if (value.metaType() == QMetaType::fromType<TColor>())
        color = value.value<TColor>();
    else if (value.canConvert<quint32>())
        color = ColorFromValue(value.toUInt());
    else
        return;
    if (m_color == color)
        return;
    m_color = color;
    Canvas().setBrushColor(m_color);
    Invalidate();
}

void TBaseIndicator::setBevelOuter(TBevelCut bevel)
{
    if (m_bevelOuter == bevel)
        return;
    m_bevelOuter = bevel;
    Invalidate();
}

void TBaseIndicator::setBevelInner(TBevelCut bevel)
{
    if (m_bevelInner == bevel)
        return;
    m_bevelInner = bevel;
    Invalidate();
}

void TBaseIndicator::FontChanged()
{
    // The header canvas takes the font when the header is rendered, so only a
    // shown header has anything to follow.
    if (m_headerShown) {
        const QString text = m_header;
        setHeader(QString());
        setHeader(text);
    }
    Invalidate();
}

void TBaseIndicator::DrawBevel(TCanvas &canvas, TRect &r, TBevelCut bevel, int width)
{
    if (bevel == bvNone)
        return;
    const bool lowered = bevel == bvLowered;
    canvas.Frame3D(r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
                   width);
}

// ---------------------------------------------------------------------------
// Value, direction of flow and the linked slot

void TBaseIndicator::setMode(TControlMode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    if (m_mode == Control) {
        // A control instrument's value lives in its own slot; the output
        // variable linked to it refers to this very double.
        m_ownSlot = std::make_unique<double>();
        m_valueSlot = m_ownSlot.get();
    } else {
        m_ownSlot.reset();
        m_valueSlot = nullptr;
    }
}

void TBaseIndicator::setInputSlot(int entry, double *slot)
{
    if (entry == 0)
        m_valueSlot = slot;
}

void TBaseIndicator::ReleaseInputSlot(const double *slot)
{
    if (slot && m_valueSlot == slot)
        m_valueSlot = nullptr;
}

void TBaseIndicator::SyncValue()
{
    if (!m_valueSlot)
        return;
    if (m_mode == Indicator)
        WriteCurrent(*m_valueSlot);
    else
        *m_valueSlot = m_current;
}

void TBaseIndicator::Change()
{
    emit Changed(this);
}

// ---------------------------------------------------------------------------
// Header

void TBaseIndicator::renderHeader(const QString &text)
{
    TCanvas canvas(&m_headerBitmap);
    canvas.setFont(*m_font);
    canvas.setBrushColor(m_color);
    const int w = canvas.TextWidth(text);
    const int h = canvas.TextHeight(text);
    m_headerBitmap = QImage(qMax(w, 0), qMax(h, 0), QImage::Format_RGB32);
    m_headerColor = m_color;
    if (m_headerBitmap.isNull())
        return;
    canvas.FillRect(Rect(0, 0, w, h));
    canvas.TextOut(0, 0, text);
    if (isSideways(m_placeHeader))
        m_headerBitmap = turnedCounterClockwise(m_headerBitmap);
}

void TBaseIndicator::addHeaderRoom()
{
    const int w = m_headerBitmap.width();
    const int h = m_headerBitmap.height();
    if (isSideways(m_placeHeader)) {
        if (Height() < h + 2)
            setHeight(h + 2);
        setWidth(Width() + w + 2);
    } else {
        if (Width() < w + 2)
            setWidth(w + 2);
        setHeight(Height() + h + 2);
    }
}

void TBaseIndicator::removeHeaderRoom()
{
    // The minimum that adding may have imposed on the other side stays.
    if (isSideways(m_placeHeader))
        setWidth(Width() - m_headerBitmap.width() - 2);
    else
        setHeight(Height() - m_headerBitmap.height() - 2);
}

void TBaseIndicator::setHeader(const QString &text)
{
    if (!text.isEmpty()) {
        if (m_headerShown)
            removeHeaderRoom();
        renderHeader(text);
        m_headerShown = true;
        addHeaderRoom();
        m_header = text;
    } else if (m_headerShown) {
        m_headerShown = false;
        removeHeaderRoom();
        m_header = text;
    } else {
        return;
    }
    Invalidate();
}

void TBaseIndicator::setPlaceHeader(TPlaceHeader side)
{
    if (m_headerShown && side != m_placeHeader) {
        const QString text = m_header;
        setHeader(QString());
        m_placeHeader = side;
        setHeader(text);
    } else {
        m_placeHeader = side;
    }
}

TRect TBaseIndicator::WorkRectFor(int width, int height, bool headerShown, TPlaceHeader side,
                                  int headerWidth, int headerHeight)
{
    TRect r = Rect(1, 1, width - 1, height - 1);
    if (!headerShown)
        return r;
    switch (side) {
    case phTop:
        r.Top = headerHeight + 2;
        break;
    case phLeft:
        r.Left = headerWidth + 2;
        break;
    case phBottom:
        r.Bottom = height - headerHeight - 2;
        break;
    case phRight:
        r.Right = width - headerWidth - 2;
        break;
    }
    return r;
}

TRect TBaseIndicator::WorkRect() const
{
    return WorkRectFor(width(), height(), m_headerShown && !m_destroying, m_placeHeader,
                       m_headerBitmap.width(), m_headerBitmap.height());
}

TPoint TBaseIndicator::HeaderPos() const
{
    switch (m_placeHeader) {
    case phBottom:
        return {1, height() - m_headerBitmap.height() - 2};
    case phRight:
        return {width() - m_headerBitmap.width() - 2, 1};
    case phTop:
    case phLeft:
        break;
    }
    return {1, 1};
}

// ---------------------------------------------------------------------------
// Reading back, painting, events

void TBaseIndicator::Loaded()
{
    // Width and Height were read with the header strip in them, and setting
    // Header made room for it once more.
    if (m_headerShown)
        removeHeaderRoom();
    m_loading = false;
}

void TBaseIndicator::Paint()
{
    TCanvas &canvas = Canvas();
    canvas.setBrushColor(m_color);
    canvas.setBrushStyle(TBrushStyle::bsSolid);
    TRect client = Rect(0, 0, width(), height());
    canvas.FillRect(client);
    DrawBevel(canvas, client, m_bevelOuter);
    TRect work = WorkRect();
    DrawBevel(canvas, work, m_bevelInner);
    if (m_headerShown && !m_destroying) {
        // Same text and font give the same size, so the strip is rendered
        // again in place; going through setHeader would resize the
        // instrument twice in the middle of a paint.
        if (m_headerColor != m_color)
            renderHeader(m_header);
        const TPoint at = HeaderPos();
        canvas.Draw(at.X, at.Y, m_headerBitmap);
    }
}

void TBaseIndicator::changeEvent(QEvent *event)
{
    TBufferedControl::changeEvent(event);
    // Visibility is the room's business once the instrument sits on it.
    if (event->type() == QEvent::ParentChange && m_parentColor)
        followParentColor();
}
