/*
 * Checks TControlKey, an on/off switch that is a control instrument and shows one half of a
 * two-part picture for each state. A mouse click is followed through its steps: OnClick fires, the
 * value flips, Changed is emitted, and SyncValue carries the value to the key's own slot. Painting
 * is tested by cutting the work area out of Image() and comparing it with the matching half of
 * Picture(). The remaining tests cover the defaults, which mouse actions count as a click, and
 * values written from outside.
 */
#include "instruments/ControlKey.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

QImage part(const QImage &image, const TRect &r)
{
    // Comparing two QImages takes their format into account. The key's picture has a colour table,
    // so both sides are brought to RGB32 to compare by what is seen.
    return image.copy(r.toQRect()).convertToFormat(QImage::Format_RGB32);
}

// The key's picture half of a state, as the picture itself has it.
QImage pictureHalf(const TControlKey &key, TIndicatorLed::TKeyState state)
{
    // Off is the left half and on the right one: of a picture 64 wide, on is cut from x = 32 and
    // is 32 wide.
    const int half = key.Picture().width() / 2;
    return part(key.Picture(), Bounds(state == TIndicatorLed::ksOn ? half : 0, 0, half, key.Picture().height()));
}

QPoint middle(const QWidget &widget)
{
    // For the key's 34 x 46 this is (16, 22), well inside the frame.
    return widget.rect().center();
}

} // namespace

class TestControlKey : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void builtInPicture();
    void halvesShowUnscaled();
    void twoClicksReturnToTheFirstState();
    void clickFiresOnClickBeforeTheFlip();
    void onlyAClickOfTheLeftButtonOnTheKey_data();
    void onlyAClickOfTheLeftButtonOnTheKey();
    void clickReachesTheOwnSlot();
    void valuesFromOutsideFollowTheLamp();
};

void TestControlKey::construction()
{
    TControlKey key;
    QCOMPARE(key.Mode(), TBaseIndicator::Control);
    // A control instrument owns its slot from creation on.
    QVERIFY(key.ValueSlot() != nullptr);
    QCOMPARE(key.Width(), 34);
    QCOMPARE(key.Height(), 46);
    // The frame takes a pixel on each side of 34 x 46, which leaves 32 x 44, the size of one half
    // of the picture. Changing the key's size or the bevel breaks that match.
    QCOMPARE(key.WorkRect(), Rect(1, 1, 33, 45));
    QCOMPARE(key.WorkRect().width(), 32);
    QCOMPARE(key.WorkRect().height(), 44);
    QCOMPARE(key.BevelOuter(), TBaseIndicator::bvRaised);
    QCOMPARE(key.State(), TIndicatorLed::ksOff);
    QCOMPARE(key.Current(), 0.0);
    QVERIFY(!key.OnClick);
}

void TestControlKey::builtInPicture()
{
    TControlKey key;
    const QImage &picture = key.Picture();
    QCOMPARE(picture.size(), QSize(64, 44));
    // colorCount is zero for an image without a colour table, so the lower bound checks that the
    // picture is an indexed one.
    QVERIFY(picture.colorCount() > 0 && picture.colorCount() <= 16);
    QVERIFY(pictureHalf(key, TIndicatorLed::ksOff) != pictureHalf(key, TIndicatorLed::ksOn));

    // The on half shows a red lamp; the off half has no red at all.
    const auto hasRed = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Red is taken loosely, strong in red and weak in the other two, so the test does
                // not hang on one exact shade.
                const QColor c(image.pixel(x, y));
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    QVERIFY(!hasRed(pictureHalf(key, TIndicatorLed::ksOff)));
    QVERIFY(hasRed(pictureHalf(key, TIndicatorLed::ksOn)));
}

void TestControlKey::halvesShowUnscaled()
{
    QWidget room;
    TControlKey key(&room);
    const TRect work = key.WorkRect();
    // Equality pixel by pixel also proves that the half is neither scaled nor shifted within the
    // work area.
    QCOMPARE(part(key.Image(), work), pictureHalf(key, TIndicatorLed::ksOff));

    // The raised frame round it.
    QCOMPARE(key.Image().pixel(0, 0), rgb(clBtnHighlight));
    QCOMPARE(key.Image().pixel(33, 45), rgb(clBtnShadow));

    // Click() is called directly, so this test depends on painting alone and not on mouse
    // handling.
    key.Click();
    QCOMPARE(part(key.Image(), work), pictureHalf(key, TIndicatorLed::ksOn));
    key.Click();
    QCOMPARE(part(key.Image(), work), pictureHalf(key, TIndicatorLed::ksOff));
}

void TestControlKey::twoClicksReturnToTheFirstState()
{
    QWidget room;
    TControlKey key(&room);
    QList<double> reported;
    // The value as it is at the moment of the report.
    QObject::connect(&key, &TBaseIndicator::Changed,
                     [&reported](TBaseIndicator *sender) { reported << sender->Current(); });
    // Taken before the first Image(). Two clicks and two pictures may then add one full painting
    // at most.
    const int fullPaints = key.FullPaintCount();

    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    // The report comes after the value is stored: a listener reading Current() during the signal
    // must get 1, not the old 0.
    QCOMPARE(reported, QList<double>({1.0}));
    QCOMPARE(key.State(), TIndicatorLed::ksOn);
    QCOMPARE(part(key.Image(), key.WorkRect()), pictureHalf(key, TIndicatorLed::ksOn));

    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    QCOMPARE(reported, QList<double>({1.0, 0.0}));
    QCOMPARE(key.State(), TIndicatorLed::ksOff);
    QCOMPARE(key.Current(), 0.0);
    QCOMPARE(part(key.Image(), key.WorkRect()), pictureHalf(key, TIndicatorLed::ksOff));
    // A click draws the picture; it does not repaint the whole key.
    QVERIFY(key.FullPaintCount() <= fullPaints + 1);
}

void TestControlKey::clickFiresOnClickBeforeTheFlip()
{
    QWidget room;
    TControlKey key(&room);
    QStringList events;
    key.OnClick = [&](TBaseIndicator *sender) {
        QCOMPARE(sender, &key);
        // Records the value during the callback. It is still 0 there, so OnClick sees the state
        // the click is about to leave.
        events << QStringLiteral("click at %1").arg(key.Current());
    };
    QObject::connect(&key, &TBaseIndicator::Changed,
                     [&] { events << QStringLiteral("change to %1").arg(key.Current()); });

    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    QCOMPARE(events, QStringList({QStringLiteral("click at 0"), QStringLiteral("change to 1")}));
}

void TestControlKey::onlyAClickOfTheLeftButtonOnTheKey_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("clicks");
    QTest::newRow("left, inside") << int(Qt::LeftButton) << QPoint(17, 23) << 1;
    // In a key of 34 x 46 the last pixel is (33, 45), still a click; x = 34 in the next row is the
    // first column outside.
    QTest::newRow("left, on the corner") << int(Qt::LeftButton) << QPoint(33, 45) << 1;
    QTest::newRow("left, let go beside") << int(Qt::LeftButton) << QPoint(34, 23) << 0;
    QTest::newRow("left, let go above") << int(Qt::LeftButton) << QPoint(17, -1) << 0;
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(17, 23) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << QPoint(17, 23) << 0;
}

void TestControlKey::onlyAClickOfTheLeftButtonOnTheKey()
{
    QFETCH(int, button);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    QWidget room;
    TControlKey key(&room);
    int clicked = 0;
    key.OnClick = [&clicked](TBaseIndicator *) { ++clicked; };
    QSignalSpy changes(&key, &TBaseIndicator::Changed);

    const auto b = Qt::MouseButton(button);
    // The press is inside the key in every row; what varies is the button and the place of
    // release.
    QTest::mousePress(&key, b, {}, QPoint(17, 23));
    QTest::mouseRelease(&key, b, {}, release);
    QCOMPARE(clicked, clicks);
    // A click counts once in both ways, as OnClick and as Changed; a refused one leaves the lamp
    // off.
    QCOMPARE(changes.count(), clicks);
    QCOMPARE(key.State(), clicks ? TIndicatorLed::ksOn : TIndicatorLed::ksOff);

    // A release without its press is no click either.
    QTest::mouseRelease(&key, Qt::LeftButton, {}, QPoint(17, 23));
    QCOMPARE(clicked, clicks);
}

void TestControlKey::clickReachesTheOwnSlot()
{
    // The output variable refers to the key's own slot; the exchange's
    // SyncValue writes the clicked value into it.
    QWidget room;
    TControlKey key(&room);
    // The address is taken once, before the clicks, so the test also shows that the slot stays
    // where it is.
    double *slot = key.ValueSlot();
    // Plays the part of the exchange: without this call the clicked value would stay in Current
    // and not reach the slot.
    QObject::connect(&key, &TBaseIndicator::Changed, [](TBaseIndicator *sender) { sender->SyncValue(); });
    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    QCOMPARE(*slot, 1.0);
    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    QCOMPARE(*slot, 0.0);
}

void TestControlKey::valuesFromOutsideFollowTheLamp()
{
    // The key shares the lamp's writer: a Current of 1 read from a file
    // switches it on, and the next click switches it off.
    QWidget room;
    TControlKey key;
    // Written while the key has no parent yet. The state must survive the adoption, and the first
    // painting afterwards must show the on half.
    key.WriteCurrent(1);
    QCOMPARE(key.State(), TIndicatorLed::ksOn);
    key.setParent(&room);
    QCOMPARE(part(key.Image(), key.WorkRect()), pictureHalf(key, TIndicatorLed::ksOn));
    QTest::mouseClick(&key, Qt::LeftButton, {}, middle(key));
    QCOMPARE(key.State(), TIndicatorLed::ksOff);
    QCOMPARE(key.Current(), 0.0);
}

QTEST_MAIN(TestControlKey)
#include "tst_controlkey.moc"
