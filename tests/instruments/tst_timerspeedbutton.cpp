#include "instruments/Glyphs.h"
#include "instruments/TimerSpeedButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// A shown button on a window of its own, as on a room.
struct TFixture
{
    TFixture()
    {
        window.resize(100, 60);
        button = new TTimerSpeedButton(&window);
        button->setGeometry(10, 10, 40, 30);
        window.show();
    }
    QWidget window;
    TTimerSpeedButton *button = nullptr;
};

const QPoint Inside(20, 15);

// The button held with the left button and moved (not released) to `pos`.
void moveHeld(QWidget *widget, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Lets `held` milliseconds pass on the repeat timer: every expiry that falls
// within that time, each after the interval the timer has at that moment.
int expireFor(TTimerSpeedButton &button, int held)
{
    int elapsed = 0;
    int expiries = 0;
    while (button.RepeatTimer()->isActive()) {
        elapsed += button.RepeatTimer()->interval();
        if (elapsed > held)
            break;
        button.RepeatTimerExpired();
        ++expiries;
    }
    return expiries;
}

QRgb pixelAt(QWidget &widget, int x, int y)
{
    return widget.grab().toImage().pixel(x, y);
}

} // namespace

class TestTimerSpeedButton : public QObject
{
    Q_OBJECT

private slots:
    void holdingRepeats_data();
    void holdingRepeats();
    void firstDelayThenInterval();
    void autoRepeatOff();
    void draggedOffDoesNotRepeat();
    void hiddenWhileHeldStops();
    void failingClickStopsTheTimer();
    void focusRectangle_data();
    void focusRectangle();
    void noFocusRectangleByDefault();
    void glyphs_data();
    void glyphs();
};

void TestTimerSpeedButton::holdingRepeats_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("clicks");
    QTest::newRow("short click") << 50 << 1;
    QTest::newRow("just before the first repeat") << 399 << 1;
    QTest::newRow("at the first repeat") << 400 << 2;
    QTest::newRow("half a second") << 550 << 3;
    // 400, 500, ..., 1000 ms and the release.
    QTest::newRow("just over one second") << 1010 << 8;
}

void TestTimerSpeedButton::holdingRepeats()
{
    QFETCH(int, held);
    QFETCH(int, clicks);
    TFixture f;
    QSignalSpy spy(f.button, &TTimerSpeedButton::Click);
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    QVERIFY(f.button->RepeatTimer()->isActive());
    expireFor(*f.button, held);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, Inside);
    QCOMPARE(spy.count(), clicks);
    QVERIFY(!f.button->RepeatTimer()->isActive());
}

void TestTimerSpeedButton::firstDelayThenInterval()
{
    TFixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    QCOMPARE(f.button->RepeatTimer()->interval(), 400);
    f.button->RepeatTimerExpired();
    QCOMPARE(f.button->RepeatTimer()->interval(), 100);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, Inside);
    // A new press waits the long delay again.
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    QCOMPARE(f.button->RepeatTimer()->interval(), 400);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, Inside);
}

void TestTimerSpeedButton::autoRepeatOff()
{
    TFixture f;
    f.button->setAutoRepeat(false);
    QSignalSpy spy(f.button, &TTimerSpeedButton::Click);
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    QVERIFY(!f.button->RepeatTimer()->isActive());
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, Inside);
    QCOMPARE(spy.count(), 1);
}

void TestTimerSpeedButton::draggedOffDoesNotRepeat()
{
    TFixture f;
    QSignalSpy spy(f.button, &TTimerSpeedButton::Click);
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    moveHeld(f.button, QPoint(80, 50));
    QVERIFY(!f.button->isDown());
    f.button->RepeatTimerExpired();
    f.button->RepeatTimerExpired();
    QCOMPARE(spy.count(), 0);
    // Back on the button it repeats again.
    moveHeld(f.button, Inside);
    f.button->RepeatTimerExpired();
    QCOMPARE(spy.count(), 1);
    // Released off the button: no click from the release either.
    moveHeld(f.button, QPoint(80, 50));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(80, 50));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!f.button->RepeatTimer()->isActive());
}

void TestTimerSpeedButton::hiddenWhileHeldStops()
{
    // A button taken away under the pointer never gets its release.
    TFixture f;
    QSignalSpy spy(f.button, &TTimerSpeedButton::Click);
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    f.button->hide();
    QVERIFY(!f.button->RepeatTimer()->isActive());
    f.button->RepeatTimerExpired();
    QCOMPARE(spy.count(), 0);
}

void TestTimerSpeedButton::failingClickStopsTheTimer()
{
    TFixture f;
    QObject::connect(f.button, &TTimerSpeedButton::Click, f.button,
                     [] { throw std::runtime_error("step failed"); });
    QTest::mousePress(f.button, Qt::LeftButton, {}, Inside);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.button->RepeatTimerExpired());
    QVERIFY(!f.button->RepeatTimer()->isActive());
}

void TestTimerSpeedButton::focusRectangle_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::newRow("up") << false;
    QTest::newRow("pressed") << true;
}

void TestTimerSpeedButton::focusRectangle()
{
    QFETCH(bool, pressed);
    TFixture f;
    f.button->setFocusRect(true);
    f.button->setDown(pressed);
    const QImage image = f.button->grab().toImage();
    const QRgb ink = f.button->palette().color(QPalette::ButtonText).rgb();
    // 3 pixels inside the edges, one further right and down while pressed;
    // dotted: every other pixel along each side.
    const int s = pressed ? 1 : 0;
    const int left = 3 + s;
    const int top = 3 + s;
    const int right = f.button->width() - 4 + s;
    const int bottom = f.button->height() - 4 + s;
    const auto dotted = [&](int x, int y) { return (x + y) % 2 == 0; };
    for (int x = left; x <= right; ++x)
        for (int y : {top, bottom})
            if (dotted(x, y))
                QCOMPARE(image.pixel(x, y), ink);
    for (int y = top; y <= bottom; ++y)
        for (int x : {left, right})
            if (dotted(x, y))
                QCOMPARE(image.pixel(x, y), ink);
    // The gaps between the dots and the inside keep the face.
    QVERIFY(image.pixel(left + 1, top) != ink);
    QVERIFY(image.pixel(left + 5, top + 5) != ink);
    // Nothing of it outside the rectangle.
    QVERIFY(image.pixel(left - 1, top - 1) != ink || image.pixel(left - 1, top) != ink);
}

void TestTimerSpeedButton::noFocusRectangleByDefault()
{
    TFixture f;
    const QRgb ink = f.button->palette().color(QPalette::ButtonText).rgb();
    QVERIFY(pixelAt(*f.button, 3, 3) != ink);
    QVERIFY(pixelAt(*f.button, 5, 3) != ink);
}

void TestTimerSpeedButton::glyphs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Where the arrow points to: its tip, and a pixel of the background.
    QTest::addColumn<QPoint>("tip");
    QTest::addColumn<QPoint>("wide");
    QTest::newRow("up") << "SpinUp" << QSize(9, 6) << QPoint(4, 1) << QPoint(1, 4);
    QTest::newRow("down") << "SpinDown" << QSize(9, 6) << QPoint(4, 4) << QPoint(1, 1);
    QTest::newRow("right") << "SpinRight" << QSize(6, 9) << QPoint(4, 4) << QPoint(1, 1);
    QTest::newRow("left") << "SpinLeft" << QSize(6, 9) << QPoint(1, 4) << QPoint(4, 1);
}

void TestTimerSpeedButton::glyphs()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QPoint, tip);
    QFETCH(QPoint, wide);
    const QImage glyph = LoadGlyph(name);
    QCOMPARE(glyph.size(), size);
    const QRgb arrow = qRgb(0, 0, 0);
    QCOMPARE(glyph.pixel(tip), arrow);
    QCOMPARE(glyph.pixel(wide), arrow);
    // The tip is one pixel: its neighbours across the arrow are background.
    const bool vertical = size.width() > size.height();
    const QPoint across = vertical ? QPoint(1, 0) : QPoint(0, 1);
    QVERIFY(glyph.pixel(tip + across) != arrow);
    QVERIFY(glyph.pixel(tip - across) != arrow);

    // On a button the background goes, the arrow stays.
    const QImage shown = TransparentGlyph(glyph);
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(shown.pixel(0, size.height() - 1)), 0);
    QCOMPARE(shown.pixel(tip), qRgba(0, 0, 0, 255));
}

QTEST_MAIN(TestTimerSpeedButton)
#include "tst_timerspeedbutton.moc"
