#pragma once

#include "toolkit/BufferedControl.h"
#include "toolkit/Color.h"
#include "toolkit/Component.h"
#include "toolkit/Cursors.h"
#include "toolkit/Font.h"
#include "toolkit/Rect.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// The base of every instrument: a panel with a value, a direction of flow, an
// optional header strip on one side, two bevels and the link to one project
// variable's value slot.
//
// Published properties are Q_PROPERTYs in stream order (the component stream
// walks them from TBaseIndicator's first property on). When a property is
// written depends on its value: a Q_INVOKABLE `bool is<Name>Stored() const`
// says so for property <Name>; a property without one is always written
// (Qt 6 accepts only constants for STORED). Subclasses append their own
// properties in their stream order.
class TBaseIndicator : public TBufferedControl, public TComponent
{
    Q_OBJECT
    Q_INTERFACES(TComponent)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(TCursor Cursor READ Cursor WRITE setCursor)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE setHelpContext)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(TControlMode Mode READ Mode WRITE setMode)
    Q_PROPERTY(TPlaceHeader PlaceHeader READ PlaceHeader WRITE setPlaceHeader)
    Q_PROPERTY(QString Header READ Header WRITE setHeader)
    Q_PROPERTY(double Current READ Current WRITE WriteCurrent)
    Q_PROPERTY(TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)

public:
    enum TPlaceHeader { phTop, phLeft, phBottom, phRight };
    Q_ENUM(TPlaceHeader)
    enum TIndicatorStyle { isVertical, isHorizontal };
    Q_ENUM(TIndicatorStyle)
    enum TControlMode { Indicator, Control };
    Q_ENUM(TControlMode)
    enum TAxisPosition { apBottomRight, apTopLeft };
    Q_ENUM(TAxisPosition)
    enum TFontOut { foEconom, foWide };
    Q_ENUM(TFontOut)
    enum TValueChange { vcDiscrete, vcContinual };
    Q_ENUM(TValueChange)
    enum TLimitType { ltMore, ltLess, ltMoreAndExact, ltLessAndExact };
    Q_ENUM(TLimitType)
    enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
    Q_ENUM(TBevelCut)

    using TNotifyEvent = std::function<void(TBaseIndicator *sender)>;

    explicit TBaseIndicator(QWidget *parent = nullptr);
    ~TBaseIndicator() override;
    Q_DISABLE_COPY(TBaseIndicator)

    // Position and size (the panel's own properties).
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    int Left() const { return x(); }
    void setLeft(int left);
    int Top() const { return y(); }
    void setTop(int top);
    int Width() const { return width(); }
    void setWidth(int width);
    int Height() const { return height(); }
    void setHeight(int height);
    TRect BoundsRect() const { return Bounds(x(), y(), width(), height()); }
    void setBoundsRect(const TRect &r);
    TCursor Cursor() const { return m_cursor; }
    void setCursor(TCursor cursor);
    int HelpContext() const { return m_helpContext; }
    void setHelpContext(int context) { m_helpContext = context; }
    QString Hint() const { return m_hint; }
    void setHint(const QString &hint);
    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool show);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible) override;
    // Shown through a sink's picture instead of as a widget of its own (the
    // widget stays hidden, the sink draws it and hears of every change), or,
    // with no sink, back to a widget that the owner shows or hides.
    void setComposed(TPictureSink *sink);

    // Colours, font and bevels.
    TColor Color() const { return m_color; }
    void setColor(TColor color);
    bool ParentColor() const { return m_parentColor; }
    void setParentColor(bool parentColor);
    // The parent's colour changed (the parent exposes it as its "Color" property).
    void ParentColorChanged();
    TFont *Font() const { return m_font.get(); }
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut bevel);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut bevel);

    // Value, direction of flow and the linked slot.
    double Current() const { return m_current; }
    // The writer of Current: stores, draws what depends on it when on a
    // parent, and reports through Change as each instrument's rule says.
    virtual void WriteCurrent(double value) = 0;
    TControlMode Mode() const { return m_mode; }
    void setMode(TControlMode mode);
    double *ValueSlot() const { return m_valueSlot; }
    void setValueSlot(double *slot) { m_valueSlot = slot; }
    virtual void SyncValue();
    // Every slot the instrument reads or writes: entry 0 is the value slot,
    // further entries are what a kind reads besides (a recorder's extra
    // lines). An entry may be empty.
    virtual int InputSlotCount() const { return 1; }
    virtual double *InputSlot(int entry) const { return entry == 0 ? m_valueSlot : nullptr; }
    virtual void setInputSlot(int entry, double *slot);
    // A further input beside the value slot, for a kind that reads more
    // than one; the others read one only and take none.
    virtual void AddInputSlot(double *) {}
    // Lets go of `slot` wherever the instrument reads it.
    virtual void ReleaseInputSlot(const double *slot);
    // The exchange stopped: a kind that keeps time starts it anew.
    virtual void ResetTime() {}

    // Header.
    QString Header() const { return m_header; }
    void setHeader(const QString &text);
    TPlaceHeader PlaceHeader() const { return m_placeHeader; }
    void setPlaceHeader(TPlaceHeader side);
    bool HeaderShown() const { return m_headerShown; }
    const QImage &HeaderBitmap() const { return m_headerBitmap; }

    // The drawing rectangle inside the bevels and beside the header.
    TRect WorkRect() const;
    // WorkRect of an instrument of that size with that header bitmap size.
    static TRect WorkRectFor(int width, int height, bool headerShown, TPlaceHeader side,
                             int headerWidth, int headerHeight);
    // Where the header bitmap is drawn for the present side and size.
    TPoint HeaderPos() const;

    // The 3-D frame of a bevel kind, `width` rings of one pixel; `r` shrinks
    // by `width` on every side. Nothing for bvNone.
    static void DrawBevel(TCanvas &canvas, TRect &r, TBevelCut bevel, int width = 1);

    // Reading back from a file: the stream reader sets the flag, applies the
    // properties, then calls Loaded, which clears it. Final, so that the
    // writers, which ask all the time, call it directly.
    bool IsLoading() const final { return m_loading; }
    void BeginLoading() final { m_loading = true; }
    void Loaded() override;

    bool HasParent() const { return parentWidget() != nullptr; }

    // Stored rules of the component stream.
    Q_INVOKABLE bool isTagStored() const { return m_tag != 0; }
    Q_INVOKABLE bool isCursorStored() const { return m_cursor != crDefault; }
    Q_INVOKABLE bool isHelpContextStored() const { return m_helpContext != 0; }
    Q_INVOKABLE bool isHintStored() const { return !m_hint.isEmpty(); }
    Q_INVOKABLE bool isVisibleStored() const { return !m_visible; }
    Q_INVOKABLE bool isHeaderStored() const { return !m_header.isEmpty(); }
    Q_INVOKABLE virtual bool isCurrentStored() const { return m_current != 0.0; }
    Q_INVOKABLE virtual bool isBevelOuterStored() const { return m_bevelOuter != bvRaised; }
    Q_INVOKABLE bool isBevelInnerStored() const { return m_bevelInner != bvNone; }
    Q_INVOKABLE bool isFontStored() const { return !m_parentFont; }
    Q_INVOKABLE bool isColorStored() const { return !m_parentColor && m_color != clBtnFace; }
    Q_INVOKABLE bool isParentColorStored() const { return m_parentColor; }
    Q_INVOKABLE bool isShowHintStored() const { return !m_parentShowHint; }

signals:
    // Raised by Change, where each instrument's rule says a change is
    // reported; the outputs linked to the instrument listen to it.
    void Changed(TBaseIndicator *sender);

protected:
    // Reports a change through Changed.
    virtual void Change();
    // The font's change handler: renders the header again.
    virtual void FontChanged();
    // Called after every change of size (subclasses run the base first).
    virtual void Resize();
    // Base painting: background, bevels and header. Subclasses call it first.
    void Paint() override;

    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Stores the value without drawing or reporting (for the writers of subclasses).
    void storeCurrent(double value) { m_current = value; }

private:
    void renderHeader(const QString &text);
    void addHeaderRoom();
    void removeHeaderRoom();
    void followParentColor();
    void applyToolTip();
    // Runs Resize once per new size, from our own size writers and from resizeEvent.
    void sizeChanged();
    // Tells the sink of a composed instrument that it moved or changed size.
    void boundsChanged();

    int m_tag = 0;
    TCursor m_cursor = crDefault;
    int m_helpContext = 0;
    QString m_hint;
    bool m_showHint = false;
    bool m_parentShowHint = true;
    bool m_visible = true;
    TColor m_color = clBtnFace;
    bool m_parentColor = true;
    bool m_parentFont = true;
    std::unique_ptr<TFont> m_font;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    double m_current = 0.0;
    TControlMode m_mode = Indicator;
    double *m_valueSlot = nullptr;
    std::unique_ptr<double> m_ownSlot;
    QString m_header;
    TPlaceHeader m_placeHeader = phTop;
    bool m_headerShown = false;
    QImage m_headerBitmap;
    TColor m_headerColor = clBtnFace;
    bool m_loading = false;
    bool m_destroying = false;
    QSize m_resizedSize;
};
