/*
 * Checks the behaviour of TBaseIndicator through a minimal subclass, TProbe, which supplies a
 * value writer and counts its writes and resizes. The tests cover the published properties and
 * their stored rules, the room a header takes on the four sides, the painted frame and header
 * strip, and the exchange of a value through a slot. Expected sizes start from the probe's 100 x
 * 25 and from header text measured in the probe's own font, so they hold whatever font the machine
 * provides. Painting is compared pixel by pixel in the picture that Image() returns.
 */
#include "instruments/BaseIndicator.h"
#include "toolkit/Canvas.h"

#include <QMetaProperty>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(TBaseIndicator::TPlaceHeader)
Q_DECLARE_METATYPE(TBaseIndicator::TBevelCut)

namespace {

// The smallest instrument there is: it keeps what it is given, draws nothing
// of its own and reports a changed value.
class TProbe : public TBaseIndicator
{
public:
    explicit TProbe(QWidget *parent = nullptr)
        : TBaseIndicator(parent)
    {
        // The geometry expected in the tests counts from this size. Both calls run in the
        // constructor's body, after writes and resizes have been set to zero, so a Resize they
        // cause already reaches the override below.
        setWidth(100);
        setHeight(25);
    }

    // The old value has to be read before storeCurrent replaces it, and Change comes last so that
    // a listener reading Current() finds the new value. Writing an equal value still counts in
    // writes but reports nothing.
    void WriteCurrent(double value) override
    {
        const double previous = Current();
        storeCurrent(value);
        ++writes;
        if (value != previous)
            Change();
    }

    // Counts calls, equal values included, so syncValue can tell a sync that wrote nothing from
    // one that wrote the same number again.
    int writes = 0;
    // Also holds the resizes of construction; a test that counts from a known size has to zero it
    // first.
    int resizes = 0;

protected:
    void Resize() override
    {
        TBaseIndicator::Resize();
        ++resizes;
    }
};

// Its width matters: headerMakesRoom needs it wider than the probe is high, yet narrower than the
// probe is wide.
const QString HeaderText = QStringLiteral("Temperature");

// The header size in the probe's font on this machine.
QSize textSize(const TBaseIndicator &instrument, const QString &text)
{
    // The size is that of the text lying flat, also when the header stands on its side; callers
    // swap width and height for the left and right places.
    TCanvas canvas;
    canvas.setFont(*instrument.Font());
    return {canvas.TextWidth(text), canvas.TextHeight(text)};
}

// QImage::pixel gives a QRgb, so expected colours are brought to the same form, fully opaque,
// before they are compared.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// What the component stream asks: a property with an is<Name>Stored rule is
// written when the rule says so, any other one always.
bool writtenByStream(QObject &object, const QString &property)
{
    const QMetaObject *meta = object.metaObject();
    // indexOfMethod matches the whole normalised signature, brackets included: Hint is looked up
    // as isHintStored().
    const QByteArray rule = "is" + property.toLatin1() + "Stored()";
    const int index = meta->indexOfMethod(rule.constData());
    if (index < 0)
        return true;
    bool stored = false;
    // The direct connection runs the rule within this call, so stored is filled before it is
    // returned. Should the invocation fail, the property counts as not stored.
    meta->method(index).invoke(&object, Qt::DirectConnection, Q_RETURN_ARG(bool, stored));
    return stored;
}

} // namespace

// QTest runs the private slots in the order declared. One whose name ends in _data is no test
// itself: it fills the table whose rows its namesake runs through, one call a row. The class has
// no fields, so the tests pass nothing on to one another.
class TestBaseIndicator : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void propertiesInStreamOrder();
    void storedRulesAtDefaults_data();
    void storedRulesAtDefaults();
    void storedRulesFollowSettings();

    void headerMakesRoom_data();
    void headerMakesRoom();
    void headerMovesToTheLeft();
    void wideHeaderWidensForGood();
    void sameHeaderAgainKeepsTheSize();
    void sideHeaderIsTurnedCounterClockwise();
    void fontChangeRendersTheHeaderAgain();
    void readingBackKeepsTheStoredSize_data();
    void readingBackKeepsTheStoredSize();

    void basePainting_data();
    void basePainting();
    void headerIsDrawnOnItsSide_data();
    void headerIsDrawnOnItsSide();
    void colourChangeRendersTheHeaderAgain();

    void syncValue();
    void modeOwnsItsSlot();
    void resizeRunsOncePerSize();
    void parentlessInstrumentNeverShowsAsWindow();
    void parentColourIsFollowed();
    void hintShowsWhenAsked();
};

void TestBaseIndicator::construction()
{
    TProbe probe;
    QCOMPARE(probe.Font()->Name(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(probe.Font()->Height(), -11);
    QVERIFY(probe.ParentColor());
    QCOMPARE(probe.Color(), clBtnFace);
    QVERIFY(!probe.HeaderShown());
    QVERIFY(probe.HeaderBitmap().isNull());
    QCOMPARE(probe.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(probe.ValueSlot(), nullptr);
    QCOMPARE(probe.BevelOuter(), TBaseIndicator::bvRaised);
    QCOMPARE(probe.BevelInner(), TBaseIndicator::bvNone);
    // One pixel less on each side of 100 x 25. Right and bottom are exclusive: 99 and 24 leave
    // column 99 and row 24 to the frame.
    QCOMPARE(probe.WorkRect(), Rect(1, 1, 99, 24));
    QVERIFY(!probe.IsLoading());
}

void TestBaseIndicator::propertiesInStreamOrder()
{
    const QMetaObject &meta = TBaseIndicator::staticMetaObject;
    QStringList names;
    // Starting at propertyOffset leaves out what QWidget and QObject declare, so the list holds
    // the instrument's own properties in their order of declaration.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    // The order is part of the contract, not just the names. Width and Height stand before
    // PlaceHeader and Header, the order in which readingBackKeepsTheStoredSize replays them, and
    // ParentColor follows Color, whose setter switches it off.
    const QStringList expected = {
        "Tag",    "Left",       "Top",   "Cursor",  "HelpContext", "Width",
        "Height", "Hint",       "Visible", "Mode",  "PlaceHeader", "Header",
        "Current", "BevelOuter", "Font", "Color",   "ParentColor", "ShowHint",
    };
    QCOMPARE(names, expected);

    // Enumerations travel by their literal names.
    TProbe probe;
    probe.setMode(TBaseIndicator::Control);
    const QMetaProperty mode = meta.property(meta.indexOfProperty("Mode"));
    QVERIFY(mode.isEnumType());
    // valueToKey gives null for a number the enumeration does not know, so this checks the value
    // read as well as its name.
    QCOMPARE(mode.enumerator().valueToKey(mode.read(&probe).toInt()), "Control");
    const QMetaProperty side = meta.property(meta.indexOfProperty("PlaceHeader"));
    QCOMPARE(side.enumerator().valueToKey(TBaseIndicator::phRight), "phRight");
}

// The rows describe an untouched probe. Those marked true are written even at their defaults; the
// others wait for a setting that differs, which storedRulesFollowSettings makes.
void TestBaseIndicator::storedRulesAtDefaults_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Tag") << "Tag" << false;
    QTest::newRow("Cursor") << "Cursor" << false;
    QTest::newRow("HelpContext") << "HelpContext" << false;
    QTest::newRow("Width") << "Width" << true;
    QTest::newRow("Height") << "Height" << true;
    QTest::newRow("Hint") << "Hint" << false;
    QTest::newRow("Visible") << "Visible" << false;
    QTest::newRow("Mode") << "Mode" << true;
    QTest::newRow("PlaceHeader") << "PlaceHeader" << true;
    QTest::newRow("Header") << "Header" << false;
    QTest::newRow("Current") << "Current" << false;
    QTest::newRow("BevelOuter") << "BevelOuter" << false;
    QTest::newRow("Font") << "Font" << true;
    QTest::newRow("Color") << "Color" << false;
    QTest::newRow("ParentColor") << "ParentColor" << true;
    QTest::newRow("ShowHint") << "ShowHint" << false;
}

void TestBaseIndicator::storedRulesAtDefaults()
{
    QFETCH(QString, property);
    QFETCH(bool, stored);
    TProbe probe;
    // A misspelt name would have no rule, and writtenByStream would answer true for it; without
    // this check such a row could pass while testing nothing.
    QVERIFY(TBaseIndicator::staticMetaObject.indexOfProperty(property.toLatin1().constData()) >= 0);
    QCOMPARE(writtenByStream(probe, property), stored);
}

// Moves the properties away from their defaults and asks the same rules again, now expecting them
// to be written.
void TestBaseIndicator::storedRulesFollowSettings()
{
    TProbe probe;
    probe.setHint(QStringLiteral("x"));
    probe.setVisible(false);
    probe.setHeader(QStringLiteral("H"));
    probe.WriteCurrent(1.5);
    probe.setBevelOuter(TBaseIndicator::bvLowered);
    probe.setShowHint(false);
    probe.setTag(3);
    probe.setCursor(crHandPoint);
    probe.setHelpContext(7);
    for (const char *name : {"Hint", "Visible", "Header", "Current", "BevelOuter", "Tag", "Cursor",
                             "HelpContext"})
        QVERIFY2(writtenByStream(probe, QString::fromLatin1(name)), name);
    // Set explicitly, even to its default, ShowHint is the instrument's own.
    QVERIFY(writtenByStream(probe, QStringLiteral("ShowHint")));

    // A colour of its own ends the following of the parent, so the two rules change places: Color
    // is written and ParentColor is not.
    probe.setColor(clRed);
    QVERIFY(!probe.ParentColor());
    QVERIFY(writtenByStream(probe, QStringLiteral("Color")));
    QVERIFY(!writtenByStream(probe, QStringLiteral("ParentColor")));
    // Color's rule goes by the value: back at clBtnFace it is not written, although it was set
    // explicitly. ShowHint above behaves the other way.
    probe.setColor(clBtnFace);
    QVERIFY(!writtenByStream(probe, QStringLiteral("Color")));
}

void TestBaseIndicator::headerMakesRoom_data()
{
    QTest::addColumn<TBaseIndicator::TPlaceHeader>("side");
    QTest::newRow("top") << TBaseIndicator::phTop;
    QTest::newRow("left") << TBaseIndicator::phLeft;
    QTest::newRow("bottom") << TBaseIndicator::phBottom;
    QTest::newRow("right") << TBaseIndicator::phRight;
}

// Works out the size and WorkRect for a header of w x h on each side, then clears the header and
// checks which part of the growth goes away again.
void TestBaseIndicator::headerMakesRoom()
{
    QFETCH(TBaseIndicator::TPlaceHeader, side);
    TProbe probe;
    probe.setPlaceHeader(side);
    probe.setHeader(HeaderText);
    const QSize text = textSize(probe, HeaderText);
    const int w = text.width();
    const int h = text.height();
    // Guards the arithmetic below. Above 25, a header on its side has to raise the height; below
    // 100, one at the top or bottom leaves the width alone.
    QVERIFY(w + 2 > 25 && w + 2 < 100);

    int width = 100;
    int height = 25;
    TRect work;
    switch (side) {
    case TBaseIndicator::phTop:
        // With a text of 60 x 13 the height becomes 25 + 13 + 2 = 40 and the work area (1, 15, 99,
        // 39): the strip and its spacing take the first 15 rows.
        height = 25 + h + 2;
        work = Rect(1, h + 2, width - 1, height - 1);
        break;
    case TBaseIndicator::phBottom:
        height = 25 + h + 2;
        // The same 40 rows, but the strip lies below: the work area ends at 40 - 13 - 2 = 25 and
        // starts right under the frame.
        work = Rect(1, 1, width - 1, height - h - 2);
        break;
    case TBaseIndicator::phLeft:
        // The turned strip is h wide and w high; the height rises to hold it.
        width = 100 + h + 2;
        height = w + 2;
        // For 60 x 13 the probe is 100 + 13 + 2 = 115 wide and 60 + 2 = 62 high, and the work area
        // is (15, 1, 114, 61).
        work = Rect(h + 2, 1, width - 1, height - 1);
        break;
    case TBaseIndicator::phRight:
        width = 100 + h + 2;
        height = w + 2;
        // Here the strip takes the right end: 115 - 13 - 2 = 100 is where the work area stops.
        work = Rect(1, 1, width - h - 2, height - 1);
        break;
    }
    QVERIFY(probe.HeaderShown());
    QCOMPARE(probe.Width(), width);
    QCOMPARE(probe.Height(), height);
    QCOMPARE(probe.WorkRect(), work);

    // An empty header gives back the h + 2 pixels that were added for the strip. A dimension
    // raised because the text was longer than the instrument is not lowered again.
    probe.setHeader(QString());
    QVERIFY(!probe.HeaderShown());
    QCOMPARE(probe.WorkRect(), Rect(1, 1, probe.Width() - 1, probe.Height() - 1));
    if (side == TBaseIndicator::phTop || side == TBaseIndicator::phBottom) {
        QCOMPARE(probe.Width(), 100);
        QCOMPARE(probe.Height(), 25);
    } else {
        // The height the strip needed stays.
        QCOMPARE(probe.Width(), 100);
        QCOMPARE(probe.Height(), w + 2);
    }
}

void TestBaseIndicator::headerMovesToTheLeft()
{
    TProbe probe;
    probe.setHeader(HeaderText);
    const QSize text = textSize(probe, HeaderText);
    QCOMPARE(probe.Height(), 25 + text.height() + 2);

    // The rows of the top strip have to be given back before the side strip is measured. For a
    // text of 60 x 13 the height goes from 40 to 62, not to 40 + 62, and the width from 100 to
    // 115.
    probe.setPlaceHeader(TBaseIndicator::phLeft);
    QCOMPARE(probe.Header(), HeaderText);
    QCOMPARE(probe.HeaderBitmap().size(), text.transposed());
    QCOMPARE(probe.Width(), 100 + text.height() + 2);
    QCOMPARE(probe.Height(), qMax(25, text.width() + 2));
    QCOMPARE(probe.WorkRect(),
             Rect(text.height() + 2, 1, probe.Width() - 1, probe.Height() - 1));
}

void TestBaseIndicator::wideHeaderWidensForGood()
{
    TProbe probe;
    // The starting width must be below that of the text; the check on w makes sure of it in
    // whatever font is found.
    probe.setWidth(30);
    const QString text = QStringLiteral("A header far wider than thirty pixels");
    const int w = textSize(probe, text).width();
    QVERIFY(w + 2 > 30);
    probe.setHeader(text);
    QCOMPARE(probe.Width(), w + 2);
    probe.setHeader(QString());
    QCOMPARE(probe.Width(), w + 2);
    // The strip's rows are returned while the widening stays, so the two dimensions have to be
    // treated separately when a header goes.
    QCOMPARE(probe.Height(), 25);
}

void TestBaseIndicator::sameHeaderAgainKeepsTheSize()
{
    TProbe probe;
    probe.setHeader(HeaderText);
    const QSize size = probe.size();
    // Room is added for a header that appears, not for each call of the setter: a probe grown from
    // 25 to 40 must not go on to 55.
    probe.setHeader(HeaderText);
    QCOMPARE(probe.size(), size);
    // Clearing a header that is not there changes nothing.
    probe.setHeader(QString());
    probe.setHeader(QString());
    QCOMPARE(probe.size(), QSize(100, 25));
}

void TestBaseIndicator::sideHeaderIsTurnedCounterClockwise()
{
    TProbe probe;
    probe.setHeader(HeaderText);
    // A copy is kept on purpose, since moving the header replaces the bitmap and the flat one is
    // needed for the comparison.
    const QImage flat = probe.HeaderBitmap();
    probe.setPlaceHeader(TBaseIndicator::phLeft);
    const QImage turned = probe.HeaderBitmap();

    QCOMPARE(turned.width(), flat.height());
    QCOMPARE(turned.height(), flat.width());
    int ink = 0;
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            // Counts what differs from the background; two blank bitmaps would also match pixel
            // for pixel, and the check after the loops rules that out.
            if (flat.pixel(x, y) != rgb(probe.Color()))
                ++ink;
            // A quarter turn to the left takes (x, y) to (y, width - 1 - x). In a flat bitmap 60
            // wide, (0, 0) lands at (0, 59) and (59, 0) at (0, 0), so the text reads from bottom
            // to top.
            if (turned.pixel(y, flat.width() - 1 - x) != flat.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) not carried over").arg(x).arg(y)));
        }
    }
    QVERIFY(ink > 0);
}

void TestBaseIndicator::fontChangeRendersTheHeaderAgain()
{
    TProbe probe;
    probe.setHeader(HeaderText);
    // The change goes through the font object, not through a setter of the probe, so the
    // instrument has to notice it by itself, render the header again and exchange the old strip's
    // room for the new one's.
    probe.Font()->setHeight(-24);
    const QSize text = textSize(probe, HeaderText);
    QCOMPARE(probe.HeaderBitmap().size(), text);
    QCOMPARE(probe.Height(), 25 + text.height() + 2);
    QCOMPARE(probe.WorkRect().Top, text.height() + 2);
}

void TestBaseIndicator::readingBackKeepsTheStoredSize_data()
{
    // The columns and rows go into the table of the test now being prepared, so both tests run
    // over the same four sides.
    headerMakesRoom_data();
}

// A stored size already contains the header's room. Between BeginLoading and Loaded, setting the
// header must not add it again: a height stored as 40 would otherwise come back as 55.
void TestBaseIndicator::readingBackKeepsTheStoredSize()
{
    QFETCH(TBaseIndicator::TPlaceHeader, side);
    TProbe original;
    original.setPlaceHeader(side);
    original.setHeader(HeaderText);

    // The reader applies the stored properties in stream order.
    TProbe read;
    read.BeginLoading();
    QVERIFY(read.IsLoading());
    read.setWidth(original.Width());
    read.setHeight(original.Height());
    read.setPlaceHeader(side);
    read.setHeader(HeaderText);
    // Ends the loading state, after which WorkRect must match the original's even though the
    // header caused no growth.
    read.Loaded();

    QVERIFY(!read.IsLoading());
    QCOMPARE(read.Width(), original.Width());
    QCOMPARE(read.Height(), original.Height());
    QCOMPARE(read.WorkRect(), original.WorkRect());
}

void TestBaseIndicator::basePainting_data()
{
    QTest::addColumn<TBaseIndicator::TBevelCut>("outer");
    QTest::addColumn<TBaseIndicator::TBevelCut>("inner");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<TColor>("expected");
    using B = TBaseIndicator;
    // 100 x 25, no header: WorkRect (1, 1, 99, 24).
    QTest::newRow("raised top") << B::bvRaised << B::bvNone << QPoint(50, 0) << clBtnHighlight;
    QTest::newRow("raised left") << B::bvRaised << B::bvNone << QPoint(0, 12) << clBtnHighlight;
    QTest::newRow("raised top-left") << B::bvRaised << B::bvNone << QPoint(0, 0) << clBtnHighlight;
    QTest::newRow("raised right") << B::bvRaised << B::bvNone << QPoint(99, 12) << clBtnShadow;
    QTest::newRow("raised bottom") << B::bvRaised << B::bvNone << QPoint(50, 24) << clBtnShadow;
    // The right and bottom lines win the corners they share with the top and left ones, so (99, 0)
    // and (0, 24) are shadow while (0, 0) is highlight.
    QTest::newRow("raised top-right") << B::bvRaised << B::bvNone << QPoint(99, 0) << clBtnShadow;
    QTest::newRow("raised bottom-left") << B::bvRaised << B::bvNone << QPoint(0, 24) << clBtnShadow;
    QTest::newRow("raised inside") << B::bvRaised << B::bvNone << QPoint(1, 1) << clBtnFace;
    // bvSpace is expected to look like bvRaised at the two points tested.
    QTest::newRow("space top") << B::bvSpace << B::bvNone << QPoint(50, 0) << clBtnHighlight;
    QTest::newRow("space bottom") << B::bvSpace << B::bvNone << QPoint(50, 24) << clBtnShadow;
    QTest::newRow("lowered top") << B::bvLowered << B::bvNone << QPoint(50, 0) << clBtnShadow;
    QTest::newRow("lowered right") << B::bvLowered << B::bvNone << QPoint(99, 12) << clBtnHighlight;
    QTest::newRow("none edge") << B::bvNone << B::bvNone << QPoint(0, 0) << clBtnFace;
    // The inner bevel lies one pixel further in, on row 1, column 1, column 98 and row 23, even
    // where the outer one is bvNone. The outermost pixels then keep the face colour.
    QTest::newRow("inner lowered top") << B::bvNone << B::bvLowered << QPoint(50, 1) << clBtnShadow;
    QTest::newRow("inner lowered left") << B::bvNone << B::bvLowered << QPoint(1, 12) << clBtnShadow;
    QTest::newRow("inner lowered right") << B::bvNone << B::bvLowered << QPoint(98, 12) << clBtnHighlight;
    QTest::newRow("inner lowered bottom") << B::bvNone << B::bvLowered << QPoint(50, 23) << clBtnHighlight;
    QTest::newRow("inner leaves edge") << B::bvNone << B::bvLowered << QPoint(0, 12) << clBtnFace;
    QTest::newRow("inner inside") << B::bvNone << B::bvLowered << QPoint(2, 2) << clBtnFace;
}

void TestBaseIndicator::basePainting()
{
    QFETCH(TBaseIndicator::TBevelCut, outer);
    QFETCH(TBaseIndicator::TBevelCut, inner);
    QFETCH(QPoint, point);
    QFETCH(TColor, expected);
    // Were two of these colours equal on this machine, a row could pass with the edges exchanged;
    // the test stops here instead.
    QVERIFY(rgb(clBtnHighlight) != rgb(clBtnShadow));
    QVERIFY(rgb(clBtnFace) != rgb(clBtnHighlight) && rgb(clBtnFace) != rgb(clBtnShadow));

    // The parent is declared first so that the probe, destroyed before it, has left its list of
    // children by then. The other tests with a parent on the stack keep the same order.
    QWidget parent;
    TProbe probe(&parent);
    probe.setBevelOuter(outer);
    probe.setBevelInner(inner);
    QCOMPARE(probe.Image().pixel(point), rgb(expected));
}

void TestBaseIndicator::headerIsDrawnOnItsSide_data()
{
    headerMakesRoom_data();
}

// Cuts the strip's place out of the painted instrument and compares it with the header bitmap,
// which also shows that nothing is drawn over it.
void TestBaseIndicator::headerIsDrawnOnItsSide()
{
    QFETCH(TBaseIndicator::TPlaceHeader, side);
    QWidget parent;
    TProbe probe(&parent);
    probe.setPlaceHeader(side);
    probe.setHeader(HeaderText);
    const QImage &header = probe.HeaderBitmap();
    // Top and left strips start right inside the frame. At the far sides a pixel is left between
    // strip and frame: in a height of 40, a strip of 13 starts at 40 - 13 - 2 = 25 and fills rows
    // 25 to 37, with the frame on row 39.
    QPoint at(1, 1);
    if (side == TBaseIndicator::phBottom)
        at = QPoint(1, probe.Height() - header.height() - 2);
    else if (side == TBaseIndicator::phRight)
        at = QPoint(probe.Width() - header.width() - 2, 1);
    QCOMPARE(probe.Image().copy(QRect(at, header.size())), header);
}

void TestBaseIndicator::colourChangeRendersTheHeaderAgain()
{
    QWidget parent;
    TProbe probe(&parent);
    probe.setHeader(HeaderText);
    // Paints once in the old colour, so that a strip kept from this painting would show up in the
    // next one.
    probe.Image();

    probe.setColor(clRed);
    const QImage strip = probe.Image().copy(QRect(QPoint(1, 1), probe.HeaderBitmap().size()));
    int background = 0;
    int ink = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const QRgb pixel = strip.pixel(x, y);
            // The strip may hold two colours, background and ink. Smoothed letters would bring in
            // mixed ones and fail the test.
            if (pixel == rgb(clRed))
                ++background;
            else if (pixel == rgb(probe.Font()->Color()))
                ++ink;
            else
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) neither red nor ink").arg(x).arg(y)));
        }
    }
    // Both counts are needed: a strip of plain red or of plain ink would pass the loop.
    QVERIFY(background > 0);
    QVERIFY(ink > 0);
}

void TestBaseIndicator::syncValue()
{
    TProbe display;
    QSignalSpy changes(&display, &TBaseIndicator::Changed);
    double input = 3.5;
    // Without a slot an indicator has nothing to read, and SyncValue must leave it alone rather
    // than write a zero.
    display.SyncValue();
    QCOMPARE(display.writes, 0);

    // An indicator reads: the value goes from the slot through WriteCurrent to Current, is
    // reported once with the instrument as argument, and the slot keeps its 3.5.
    display.setValueSlot(&input);
    display.SyncValue();
    QCOMPARE(display.writes, 1);
    QCOMPARE(display.Current(), 3.5);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<TBaseIndicator *>(), &display);
    QCOMPARE(input, 3.5);

    // A control works the other way: SyncValue copies Current into the slot. The one write counted
    // is the test's own, so the sync does not pass through WriteCurrent.
    TProbe control;
    control.setMode(TBaseIndicator::Control);
    control.WriteCurrent(2.0);
    control.SyncValue();
    QCOMPARE(*control.ValueSlot(), 2.0);
    QCOMPARE(control.writes, 1);
}

void TestBaseIndicator::modeOwnsItsSlot()
{
    TProbe probe;
    double input = 1.0;
    probe.setValueSlot(&input);
    // Entering Control gives up the slot set from outside for one the instrument owns; otherwise
    // its output would overwrite somebody else's input.
    probe.setMode(TBaseIndicator::Control);
    double *own = probe.ValueSlot();
    QVERIFY(own != nullptr);
    QVERIFY(own != &input);

    // Setting the same mode again must keep the address, because whoever took the pointer from
    // ValueSlot() goes on using it.
    probe.setMode(TBaseIndicator::Control);
    QCOMPARE(probe.ValueSlot(), own);

    // Going back leaves no slot, neither the instrument's own nor the input set before, and
    // SyncValue then has nothing to do.
    probe.setMode(TBaseIndicator::Indicator);
    QCOMPARE(probe.ValueSlot(), nullptr);
    probe.SyncValue();
    QCOMPARE(probe.writes, 0);
}

void TestBaseIndicator::resizeRunsOncePerSize()
{
    QWidget parent;
    parent.resize(400, 300);
    TProbe probe(&parent);
    // Forgets the resizes of construction.
    probe.resizes = 0;

    // Hidden: the subclass follows at once, and WorkRect with it.
    probe.setWidth(150);
    QCOMPARE(probe.resizes, 1);
    QCOMPARE(probe.WorkRect(), Rect(1, 1, 149, 24));
    probe.setWidth(150);
    QCOMPARE(probe.resizes, 1);

    // The resize event that showing delivers late is not a second change.
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(probe.isVisible());
    QCOMPARE(probe.resizes, 1);

    probe.setHeight(60);
    QCOMPARE(probe.resizes, 2);
    // QWidget's own resize has to be noticed like the instrument's setters, and counts as one
    // change.
    probe.resize(170, 60);
    QCOMPARE(probe.resizes, 3);
    // The size stays 170 x 60 and just the position changes, so Resize must not run.
    probe.setBoundsRect(Bounds(5, 5, 170, 60));
    QCOMPARE(probe.resizes, 3);
    QCOMPARE(probe.BoundsRect(), Bounds(5, 5, 170, 60));
}

void TestBaseIndicator::parentlessInstrumentNeverShowsAsWindow()
{
    QWidget parent;
    TProbe probe;
    // Visible() tells what was asked for, isVisible() what Qt shows. Qt would open a widget
    // without a parent as a window, so the request is remembered and nothing appears.
    probe.setVisible(true);
    QVERIFY(probe.Visible());
    QVERIFY(!probe.isVisible());

    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Hidden before it is adopted, so that joining a parent already on screen does not bring it
    // up.
    probe.setVisible(false);
    probe.setParent(&parent);
    QVERIFY(!probe.isWindow());
    QVERIFY(!probe.isVisible());

    // show() and hide() come from QWidget and must keep Visible() in step as well.
    probe.show();
    QVERIFY(probe.Visible());
    QVERIFY(probe.isVisible());
    probe.hide();
    QVERIFY(!probe.Visible());
    QVERIFY(!probe.isVisible());
}

void TestBaseIndicator::parentColourIsFollowed()
{
    QWidget room;
    // A plain QWidget has no Color, so this makes a dynamic property, and the probe picks it up by
    // that name when it is created inside.
    room.setProperty("Color", QVariant::fromValue(clYellow));
    TProbe probe(&room);
    QCOMPARE(probe.Color(), clYellow);

    room.setProperty("Color", QVariant::fromValue(clAqua));
    // The changed property is followed by an explicit notice; the test does not expect the probe
    // to watch its parent.
    probe.ParentColorChanged();
    QCOMPARE(probe.Color(), clAqua);

    // Declared after the probe, so it is destroyed earlier and would delete the probe as its
    // child. The guard below runs before that and moves the probe back to room.
    QWidget other;
    other.setProperty("Color", QVariant::fromValue(clLime));
    probe.setParent(&other);
    // Back to the stack's order of destruction.
    const auto restore = qScopeGuard([&] { probe.setParent(&room); });
    QCOMPARE(probe.Color(), clLime);

    // With a colour of its own the probe ignores the parent's notice and stays red, although the
    // parent has turned navy.
    probe.setColor(clRed);
    QVERIFY(!probe.ParentColor());
    other.setProperty("Color", QVariant::fromValue(clNavy));
    probe.ParentColorChanged();
    QCOMPARE(probe.Color(), clRed);

    // Following again takes up the parent's present colour at once, without a new notice, and the
    // painted face shows it.
    probe.setParentColor(true);
    QCOMPARE(probe.Color(), clNavy);
    QCOMPARE(probe.Image().pixel(50, 12), rgb(clNavy));
}

void TestBaseIndicator::hintShowsWhenAsked()
{
    TProbe probe;
    probe.setHint(QStringLiteral("No links"));
    QVERIFY(probe.toolTip().isEmpty());
    // The tool tip carries the hint just while ShowHint is on. It has to follow from both sides:
    // switching ShowHint shows a hint set earlier, and a new hint replaces the one showing.
    probe.setShowHint(true);
    QCOMPARE(probe.toolTip(), QStringLiteral("No links"));
    probe.setHint(QStringLiteral("In1"));
    QCOMPARE(probe.toolTip(), QStringLiteral("In1"));
    probe.setShowHint(false);
    QVERIFY(probe.toolTip().isEmpty());
}

QTEST_MAIN(TestBaseIndicator)
#include "tst_baseindicator.moc"
