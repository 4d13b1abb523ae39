/*
 * Checks a two-state lamp that shows one half of a picture for off and the other half for on, and
 * the key derived from it. The helpers paint pictures in known colours and compare regions of the
 * instrument's image, so pixels tell which half was drawn. A typical test gives the instrument a
 * parent widget and a picture, writes a value, then looks at State, Current, the number of Changed
 * reports and the image. Without a parent nothing is painted and the State writer leaves Current
 * alone. The last tests write the instrument to bytes and read it back.
 */
#include "instruments/ControlKey.h"
#include "instruments/IndicatorLed.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "TestSupport.h"

#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// QColor::rgb() gives an alpha of 255, as QImage::pixel does for an opaque image, so the two can
// be compared directly.
QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// A picture whose off half and on half each have one colour of their own.
QImage twoColourPicture(int width, int height, QRgb off, QRgb on)
{
    // The colours meet at HalfWidth, the same place where the instrument splits its picture. A
    // shift of that split would therefore go unseen here; halfWidth and the tests with
    // columnPicture pin it down.
    QImage picture(width, height, QImage::Format_RGB32);
    const int half = TIndicatorLed::HalfWidth(width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, x < half ? off : on);
    return picture;
}

// A picture in which every column has a colour of its own, so that one can
// tell which columns a half was made of.
QImage columnPicture(int width, int height)
{
    // Red rises and green falls by 7 a column, so column 32 has a red of 224. Up to 37 columns the
    // values stay within a byte (7 * 36 = 252).
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(7 * x, 255 - 7 * x, 100));
    return picture;
}

// QImage's == also compares the pixel format, so the cut-out is brought to the RGB32 of the test
// pictures first.
QImage part(const QImage &image, const TRect &r)
{
    return image.copy(r.toQRect()).convertToFormat(QImage::Format_RGB32);
}

// Every pixel of `r` in the image has `colour`.
bool filledWith(const QImage &image, const TRect &r, QRgb colour)
{
    // Right and Bottom are one past the last pixel. An empty rectangle passes, since there is no
    // pixel to object to.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (image.pixel(x, y) != colour)
                return false;
    return true;
}

// The result has two owners, the unique_ptr and the parent widget. Callers declare the parent
// first, so the instrument is destroyed before it and takes itself off the parent's child list;
// the other way round it would be deleted twice.
std::unique_ptr<TIndicatorLed> twoStateInstrument(bool key, QWidget *parent)
{
    if (key)
        return std::make_unique<TControlKey>(parent);
    return std::make_unique<TIndicatorLed>(parent);
}

// Blue and green, so that neither can be taken for the red lamps of the built-in picture.
const QRgb OffColour = qRgb(0, 0, 200);
const QRgb OnColour = qRgb(0, 200, 0);

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is no test itself: it fills the table of rows for the slot it is named after, which then runs
// once a row.
class TestIndicatorLed : public QObject
{
    Q_OBJECT

private slots:
    // Creation and the built-in picture
    void construction();
    void builtInPicture();
    void publishedProperties();
    void kindAndRegistry();

    // Halves of the picture
    void halfWidth_data();
    void halfWidth();
    void oddPictureSplitsAtRound();
    void oddPictureOnAnInstrument();
    void degeneratePicturesShowNothing_data();
    void degeneratePicturesShowNothing();

    // Values and states
    void oneShowsTheOnHalf();
    void defaultSizeShrinksHalvesInto14();
    void builtInLampColours();
    void changeCounts();
    void ignoredValues_data();
    void ignoredValues();
    void stateWriterWithParent();
    void stateWriterWithoutParent();
    void valuesWithoutParentDrawNothing();
    void replacementPictureShowsOnNextPaint();

    // Reading back
    void streamRoundTrip_data();
    void streamRoundTrip();
    void storedPropertiesInOrder();
};

// ---------------------------------------------------------------------------
// Creation and the built-in picture

void TestIndicatorLed::construction()
{
    TIndicatorLed led;
    QCOMPARE(led.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(led.ValueSlot(), nullptr);
    QCOMPARE(led.Width(), 16);
    QCOMPARE(led.Height(), 16);
    // One pixel is left free on each side of the 16 x 16 instrument, even though both bevels are
    // none.
    QCOMPARE(led.WorkRect(), Rect(1, 1, 15, 15));
    QCOMPARE(led.State(), TIndicatorLed::ksOff);
    QCOMPARE(led.Current(), 0.0);
    QCOMPARE(led.BevelOuter(), TBaseIndicator::bvNone);
    QCOMPARE(led.BevelInner(), TBaseIndicator::bvNone);
}

void TestIndicatorLed::builtInPicture()
{
    TIndicatorLed led;
    const QImage &picture = led.Picture();
    // 32 pixels split into two halves of 16, each as large as the instrument itself.
    QCOMPARE(picture.size(), QSize(32, 16));
    // A 16-colour bitmap.
    QVERIFY(picture.colorCount() > 0 && picture.colorCount() <= 16);

    // The halves differ: the off lamp is dark red, the on lamp bright red.
    const QColor offLamp = QColor(picture.pixel(8, 8));
    // The same spot as in the off lamp, one half-width of 16 further right.
    const QColor onLamp = QColor(picture.pixel(16 + 8, 8));
    QVERIFY(offLamp.red() > offLamp.green() && offLamp.red() > offLamp.blue());
    QVERIFY(onLamp.red() > onLamp.green() && onLamp.red() > onLamp.blue());
    QVERIFY(onLamp.red() > offLamp.red());
}

void TestIndicatorLed::publishedProperties()
{
    // Properties before propertyOffset() are inherited, so the loop collects what the class itself
    // declares. The comparison also fixes their order, which storedPropertiesInOrder finds again
    // in the stream.
    const QMetaObject &meta = TIndicatorLed::staticMetaObject;
    QStringList own;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({QStringLiteral("Image"), QStringLiteral("State")}));

    // The key publishes nothing of its own: OnClick is a callback.
    QCOMPARE(TControlKey::staticMetaObject.propertyOffset(),
             TControlKey::staticMetaObject.propertyCount());

    // The names matter as well as the numbers: the stream holds the state as the text ksOn or
    // ksOff. Note that on is 0 and off is 1, so a state must not be used as a truth value.
    const QMetaProperty state = meta.property(meta.indexOfProperty("State"));
    QVERIFY(state.isEnumType());
    QCOMPARE(state.enumerator().valueToKey(TIndicatorLed::ksOn), "ksOn");
    QCOMPARE(state.enumerator().valueToKey(TIndicatorLed::ksOff), "ksOff");
    QCOMPARE(int(TIndicatorLed::ksOn), 0);
    QCOMPARE(int(TIndicatorLed::ksOff), 1);
}

void TestIndicatorLed::kindAndRegistry()
{
    // The class name is compared exactly, because a cast to TIndicatorLed would succeed for the
    // key too.
    const std::unique_ptr<TBaseIndicator> key = CreateInstrumentOfKind(3);
    const std::unique_ptr<TBaseIndicator> led = CreateInstrumentOfKind(4);
    QVERIFY(key && led);
    QCOMPARE(key->metaObject()->className(), "TControlKey");
    QCOMPARE(led->metaObject()->className(), "TIndicatorLed");

    // Both classes must be registered, since reading a component back from a stream takes a
    // registry of classes.
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered(QStringLiteral("TIndicatorLed")));
    QVERIFY(classes.IsRegistered(QStringLiteral("TControlKey")));
}

// ---------------------------------------------------------------------------
// Halves of the picture

void TestIndicatorLed::halfWidth_data()
{
    // A half that falls on .5 goes to the even neighbour: 16.5 becomes 16 but 17.5 becomes 18.
    // Plain rounding up would fail the 33 and 1 rows, and cutting off the fraction would fail the
    // 35 row.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("half");
    QTest::newRow("led 32") << 32 << 16;
    QTest::newRow("key 64") << 64 << 32;
    QTest::newRow("33 rounds 16.5 down to even") << 33 << 16;
    QTest::newRow("35 rounds 17.5 up to even") << 35 << 18;
    QTest::newRow("34") << 34 << 17;
    QTest::newRow("1 rounds 0.5 to 0") << 1 << 0;
    QTest::newRow("empty") << 0 << 0;
}

void TestIndicatorLed::halfWidth()
{
    QFETCH(int, width);
    QFETCH(int, half);
    QCOMPARE(TIndicatorLed::HalfWidth(width), half);

    const QImage picture(width, 4, QImage::Format_RGB32);
    // Taken from the picture and not written as 4, because a QImage of width 0 is null and has a
    // height of 0.
    const int height = picture.height();
    // The two rectangles share the edge at half and together cover the whole width. With an odd
    // width one of them is a column wider: at 33 off gets 16 and on gets 17, at 35 off gets 18 and
    // on gets 17.
    QCOMPARE(TIndicatorLed::SourceRect(picture, TIndicatorLed::ksOff), Rect(0, 0, half, height));
    QCOMPARE(TIndicatorLed::SourceRect(picture, TIndicatorLed::ksOn), Rect(half, 0, width, height));
}

void TestIndicatorLed::oddPictureSplitsAtRound()
{
    const QImage picture = columnPicture(33, 5);

    // Off: columns 0 to 15, exactly.
    const QImage off = TIndicatorLed::HalfPicture(picture, TIndicatorLed::ksOff);
    QCOMPARE(off, picture.copy(0, 0, 16, 5));

    // On: columns 16 to 32 squeezed into 16, so 16 of their 17 colours and
    // nothing of the off half.
    const QImage on = TIndicatorLed::HalfPicture(picture, TIndicatorLed::ksOn);
    // Both halves come out HalfWidth wide, whatever number of columns they were taken from.
    QCOMPARE(on.size(), QSize(16, 5));
    QSet<QRgb> onColumns;
    // The colours that the on half may contain. Finding only these in the result also shows that
    // the squeezing picks columns and does not blend neighbours into new colours.
    for (int x = 16; x < 33; ++x)
        onColumns.insert(picture.pixel(x, 0));
    QSet<QRgb> seen;
    for (int x = 0; x < on.width(); ++x) {
        QVERIFY2(onColumns.contains(on.pixel(x, 0)), qPrintable(QString::number(x)));
        seen.insert(on.pixel(x, 0));
    }
    // 16 different colours in 16 columns: one source column was dropped and none was used twice.
    QCOMPARE(seen.size(), 16);
}

void TestIndicatorLed::oddPictureOnAnInstrument()
{
    // WorkRect of 16 x 5 takes the halves of a 33 x 5 picture unscaled.
    QWidget room;
    TIndicatorLed led(&room);
    // One pixel goes on each side, so 18 x 7 leaves a WorkRect of 16 x 5, just the size of a half
    // of this picture.
    led.setWidth(18);
    led.setHeight(7);
    const TRect work = led.WorkRect();
    QCOMPARE(work, Rect(1, 1, 17, 6));
    const QImage picture = columnPicture(33, 5);
    led.setPicture(picture);

    QCOMPARE(part(led.Image(), work), picture.copy(0, 0, 16, 5));
    led.WriteCurrent(1);
    // HalfPicture was checked by itself in oddPictureSplitsAtRound, so here it can serve as the
    // expected result.
    QCOMPARE(part(led.Image(), work), TIndicatorLed::HalfPicture(picture, TIndicatorLed::ksOn));
    // Nothing of column 15, the last of the off half, is left.
    for (int x = work.Left; x < work.Right; ++x)
        QVERIFY(led.Image().pixel(x, work.Top) != picture.pixel(15, 0));
}

void TestIndicatorLed::degeneratePicturesShowNothing_data()
{
    QTest::addColumn<QSize>("size");
    // QSize() is not valid and 8 x 0 is empty, so both of these rows end up with a null picture.
    // Only the 1 x 4 row makes one with pixels, and HalfWidth(1) is 0.
    QTest::newRow("null") << QSize();
    QTest::newRow("one column") << QSize(1, 4);
    QTest::newRow("no rows") << QSize(8, 0);
}

void TestIndicatorLed::degeneratePicturesShowNothing()
{
    // A picture loaded from a file may be anything; the lamp then shows its
    // background rather than falling over.
    QFETCH(QSize, size);
    QImage picture;
    if (size.isValid() && !size.isEmpty())
        picture = twoColourPicture(size.width(), size.height(), OffColour, OnColour);
    // A parent is needed here, because without one a value is taken over but nothing is painted.
    QWidget room;
    TIndicatorLed led(&room);
    led.setPicture(picture);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), rgb(led.Color())));
    // Round(0.5) is 0, so not even the on half of a 1-column picture has a width.
    led.WriteCurrent(1);
    // The state changes although there is nothing to show for it: the picture has no say in the
    // value.
    QCOMPARE(led.State(), TIndicatorLed::ksOn);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), rgb(led.Color())));
}

// ---------------------------------------------------------------------------
// Values and states

void TestIndicatorLed::oneShowsTheOnHalf()
{
    QWidget room;
    TIndicatorLed led(&room);
    led.setPicture(twoColourPicture(32, 16, OffColour, OnColour));
    QSignalSpy changes(&led, &TBaseIndicator::Changed);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OffColour));
    // Taken after Image() was asked for above, so that the paint due after setPicture is already
    // counted and does not blur the comparison below.
    const int fullPaints = led.FullPaintCount();

    led.WriteCurrent(1);
    QCOMPARE(led.State(), TIndicatorLed::ksOn);
    QCOMPARE(led.Current(), 1.0);
    QCOMPARE(changes.count(), 1);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OnColour));
    // Drawn straight into the image, not by a full repaint.
    QCOMPARE(led.FullPaintCount(), fullPaints);

    // Writing the value it already has is no change, so the count of reports stays at 1.
    led.WriteCurrent(1);
    QCOMPARE(changes.count(), 1);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OnColour));
}

void TestIndicatorLed::defaultSizeShrinksHalvesInto14()
{
    QWidget room;
    TIndicatorLed led(&room);
    led.setPicture(twoColourPicture(32, 16, OffColour, OnColour));
    // The instrument starts at 0, so the first round checks the picture as first painted and the
    // second one the redrawn lamp. Each half is 16 x 16 and is shrunk to 14 x 14; being of one
    // colour, it shows no trace of the scaling.
    for (const double value : {0.0, 1.0}) {
        led.WriteCurrent(value);
        const QImage &image = led.Image();
        const QRgb lamp = value == 1 ? OnColour : OffColour;
        QVERIFY(filledWith(image, Rect(1, 1, 15, 15), lamp));
        // The outermost ring is the background: no bevel, no picture.
        const QRgb background = rgb(led.Color());
        // Walks all four edges at once. A lamp drawn one pixel too large would show here.
        for (int i = 0; i < 16; ++i) {
            QCOMPARE(image.pixel(i, 0), background);
            QCOMPARE(image.pixel(i, 15), background);
            QCOMPARE(image.pixel(0, i), background);
            QCOMPARE(image.pixel(15, i), background);
        }
    }
}

void TestIndicatorLed::builtInLampColours()
{
    QWidget room;
    TIndicatorLed led(&room);
    // The built-in picture has a colour table, so it is converted to plain RGB32 once and serves
    // as the reference for both lamps.
    const QImage picture = led.Picture().convertToFormat(QImage::Format_RGB32);
    // The lamp's middle is the same colour all round, so the shrunk picture
    // shows it in the middle of WorkRect whatever the sampling.
    QCOMPARE(led.Image().pixel(8, 8), picture.pixel(8, 8));
    led.WriteCurrent(1);
    QCOMPARE(led.Image().pixel(8, 8), picture.pixel(16 + 8, 8));
    // Going back to off must bring the first picture back, which shows that the off lamp is drawn
    // over the on lamp completely.
    led.WriteCurrent(0);
    QCOMPARE(led.Image().pixel(8, 8), picture.pixel(8, 8));
}

void TestIndicatorLed::changeCounts()
{
    QWidget room;
    TIndicatorLed led(&room);
    QSignalSpy changes(&led, &TBaseIndicator::Changed);
    const struct
    {
        // The value to write, followed by the total number of reports so far and the state
        // expected after it.
        double Value;
        int Changes;
        TIndicatorLed::TKeyState State;
    } steps[] = {
        {0, 0, TIndicatorLed::ksOff}, {1, 1, TIndicatorLed::ksOn}, {1, 1, TIndicatorLed::ksOn},
        {0.5, 1, TIndicatorLed::ksOn}, {0, 2, TIndicatorLed::ksOff}, {-0.0, 2, TIndicatorLed::ksOff},
        {1, 3, TIndicatorLed::ksOn},
    };
    // Only steps to the other state count: 0 at the start is no change, the first 1 makes one, 0.5
    // is ignored, and -0.0 equals 0, so the lamp stays off with two reports.
    for (const auto &step : steps) {
        led.WriteCurrent(step.Value);
        QCOMPARE(changes.count(), step.Changes);
        QCOMPARE(led.State(), step.State);
        QCOMPARE(led.Current(), step.State == TIndicatorLed::ksOn ? 1.0 : 0.0);
    }
}

void TestIndicatorLed::ignoredValues_data()
{
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("value");
    const struct
    {
        // Anything but exactly 0 or 1 is to be ignored. 1 + epsilon is the next double above 1, so
        // a comparison with a tolerance would be caught, and NaN is equal to nothing at all.
        const char *Name;
        double Value;
    } values[] = {
        {"0.999", 0.999},
        {"-1", -1},
        {"2", 2},
        {"0.5", 0.5},
        {"1 + epsilon", 1 + std::numeric_limits<double>::epsilon()},
        {"NaN", std::numeric_limits<double>::quiet_NaN()},
        {"infinity", std::numeric_limits<double>::infinity()},
    };
    // 2 instruments, 2 starting states and 7 values make 28 rows. Both states are needed, since a
    // value wrongly taken for off would go unnoticed on a lamp that is already off.
    for (const bool key : {false, true})
        for (const bool on : {false, true})
            for (const auto &v : values)
                QTest::addRow("%s %s %s", key ? "key" : "led", on ? "on" : "off", v.Name)
                    << key << on << v.Value;
}

void TestIndicatorLed::ignoredValues()
{
    QFETCH(bool, key);
    QFETCH(bool, on);
    QFETCH(double, value);
    QWidget room;
    const std::unique_ptr<TIndicatorLed> lamp = twoStateInstrument(key, &room);
    lamp->setPicture(twoColourPicture(32, 16, OffColour, OnColour));
    lamp->WriteCurrent(on ? 1 : 0);
    // copy() gives the picture pixels of its own, so later drawing into the instrument's image
    // cannot reach it. Asking for the image also gets the outstanding paint done before the paints
    // are counted.
    const QImage before = lamp->Image().copy();
    const int fullPaints = lamp->FullPaintCount();
    // The spy is attached after the starting value was written, so any report it sees comes from
    // the ignored value.
    QSignalSpy changes(lamp.get(), &TBaseIndicator::Changed);

    lamp->WriteCurrent(value);
    QCOMPARE(lamp->Current(), on ? 1.0 : 0.0);
    QCOMPARE(lamp->State(), on ? TIndicatorLed::ksOn : TIndicatorLed::ksOff);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(lamp->FullPaintCount(), fullPaints);
    QCOMPARE(lamp->Image(), before);
}

void TestIndicatorLed::stateWriterWithParent()
{
    QWidget room;
    TIndicatorLed led(&room);
    led.setPicture(twoColourPicture(32, 16, OffColour, OnColour));
    QSignalSpy changes(&led, &TBaseIndicator::Changed);
    // Does the paint left over from setPicture, so that the state change meets an image that is
    // already up to date.
    led.Image();

    // With a parent, State and Current move together, and the two of them make one report, not
    // two.
    led.setState(TIndicatorLed::ksOn);
    QCOMPARE(led.Current(), 1.0);
    QCOMPARE(changes.count(), 1);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OnColour));

    led.setState(TIndicatorLed::ksOn);
    QCOMPARE(changes.count(), 1);

    led.setState(TIndicatorLed::ksOff);
    QCOMPARE(led.Current(), 0.0);
    QCOMPARE(changes.count(), 2);
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OffColour));
}

void TestIndicatorLed::stateWriterWithoutParent()
{
    // Being read back: State follows Current in the stream, so the writer
    // leaves Current alone, but it still reports.
    TIndicatorLed led;
    QSignalSpy changes(&led, &TBaseIndicator::Changed);
    led.setState(TIndicatorLed::ksOn);
    QCOMPARE(led.State(), TIndicatorLed::ksOn);
    QCOMPARE(led.Current(), 0.0);
    QCOMPARE(changes.count(), 1);
    // The same state again is no change, with or without a parent.
    led.setState(TIndicatorLed::ksOn);
    QCOMPARE(changes.count(), 1);
}

void TestIndicatorLed::valuesWithoutParentDrawNothing()
{
    TIndicatorLed led;
    QSignalSpy changes(&led, &TBaseIndicator::Changed);
    // Unlike setState, writing a value changes State without a parent too, and reports it. The
    // painting alone is left out.
    led.WriteCurrent(1);
    QCOMPARE(led.State(), TIndicatorLed::ksOn);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(led.FullPaintCount(), 0);
}

void TestIndicatorLed::replacementPictureShowsOnNextPaint()
{
    QWidget room;
    TIndicatorLed led(&room);
    // Paints the built-in picture first, so that setPicture really has an image to make out of
    // date.
    led.Image();
    QImage replacement = twoColourPicture(20, 10, OffColour, OnColour);
    led.setPicture(replacement);
    // A copy: what the caller does with its bitmap afterwards is its business.
    replacement.fill(Qt::black);
    QCOMPARE(led.Picture().size(), QSize(20, 10));
    QCOMPARE(led.Picture().pixel(0, 0), OffColour);
    // The 20 x 10 picture has halves of 10 x 10, which are enlarged here to fill the 14 x 14 of
    // WorkRect.
    QVERIFY(filledWith(led.Image(), led.WorkRect(), OffColour));
}

// ---------------------------------------------------------------------------
// Reading back

void TestIndicatorLed::streamRoundTrip_data()
{
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("replaced");
    // All 8 combinations. The odd width of 33 makes a picture whose halves are not alike in width.
    for (const bool key : {false, true})
        for (const bool on : {false, true})
            for (const bool replaced : {false, true})
                QTest::addRow("%s %s %s", key ? "key" : "led", on ? "on" : "off",
                              replaced ? "33-pixel picture" : "built-in picture")
                    << key << on << replaced;
}

void TestIndicatorLed::streamRoundTrip()
{
    QFETCH(bool, key);
    QFETCH(bool, on);
    QFETCH(bool, replaced);
    QWidget room;
    const std::unique_ptr<TIndicatorLed> original = twoStateInstrument(key, &room);
    if (replaced)
        original->setPicture(columnPicture(33, 12));
    // Width and header are moved off the values a new instrument has, so that they must really
    // come from the stream.
    original->setWidth(original->Width() + 5);
    original->setHeader(QStringLiteral("Lamp"));
    original->WriteCurrent(on ? 1 : 0);

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    const QByteArray bytes = ComponentStream::ComponentBytes(*original);
    QVERIFY(bytes.contains("Image.Data"));
    QVERIFY(bytes.contains(on ? "ksOn" : "ksOff"));
    // Declared after room, so when lamp gets room as its parent below, the unique_ptr still
    // destroys it first.
    const std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *lamp = qobject_cast<TIndicatorLed *>(read.get());
    QVERIFY(lamp);
    QCOMPARE(lamp->metaObject()->className(), original->metaObject()->className());
    QCOMPARE(lamp->size(), original->size());
    QCOMPARE(lamp->Mode(), original->Mode());
    QCOMPARE(lamp->BevelOuter(), original->BevelOuter());
    QCOMPARE(lamp->Header(), original->Header());
    QCOMPARE(lamp->State(), original->State());
    // stateWriterWithoutParent shows that State does not move Current without a parent, so Current
    // has to come back in its own right.
    QCOMPARE(lamp->Current(), original->Current());
    // The pixel format may differ after reading, so the pixels are compared in RGB32.
    QCOMPARE(lamp->Picture().size(), original->Picture().size());
    QCOMPARE(lamp->Picture().convertToFormat(QImage::Format_RGB32),
             original->Picture().convertToFormat(QImage::Format_RGB32));

    // On a room it looks as the original did.
    lamp->setParent(&room);
    QCOMPARE(lamp->Image(), original->Image());
}

void TestIndicatorLed::storedPropertiesInOrder()
{
    // Image and State come after the base's last property and are written
    // whatever their value.
    TIndicatorLed led;
    const QByteArray bytes = ComponentStream::ComponentBytes(led);
    const qsizetype showHint = bytes.indexOf("ParentColor");
    // The byte before each name is its length, 10 for Image.Data and 5 for State, so the search
    // finds a whole property name and not the end of a longer one.
    const qsizetype image = bytes.indexOf("\x0A" "Image.Data");
    const qsizetype state = bytes.indexOf("\x05" "State");
    // indexOf gives -1 for what it cannot find. Since the first position must be positive and each
    // later one greater still, a missing name fails as well as a wrong order.
    QVERIFY(showHint > 0);
    QVERIFY(image > showHint);
    QVERIFY(state > image);
    // Searched from the name onwards, so this is the value that follows State.
    QVERIFY(bytes.indexOf("ksOff", state) > state);
    // The LED's frame is none, which is not the base's raised: written.
    QVERIFY(bytes.contains("BevelOuter"));
    // Current is 0 here and is left out of the stream, whereas State is written even when off.
    QVERIFY(!bytes.contains("Current"));
}

// Widgets need an application object before the first of them is made, and QTEST_MAIN provides it.
// The moc file is included below because the class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestIndicatorLed)
#include "tst_indicatorled.moc"
