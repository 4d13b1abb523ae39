/*
 * Checks how TScaleMap turns values between a Min and a Max into positions between an origin and
 * an end, and back. A _data slot fills a table, and Qt Test then runs the slot of the same name
 * once for each row, which builds a new map from the row, so rows share no state. Real results are
 * compared bit for bit, the round trips within a tolerance, and pixels as integers. The rows cover
 * both directions, values beyond the range, NaN, infinity, and tracks with no length or a negative
 * one.
 */
#include "instruments/ScaleMap.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = std::numbers::pi;

// Lets the tables carry the direction as a plain bool column. True stands for a track whose
// positions fall while values rise, such as y going up a screen.
TScaleMap::TDirection direction(bool backward)
{
    return backward ? TScaleMap::TDirection::Backward : TScaleMap::TDirection::Forward;
}

// The maps stand in for the instruments' own arithmetic, so they have to
// give the very same doubles: compared bit for bit (any NaN is a NaN).
bool same(double a, double b)
{
    // NaN has many bit patterns, so it has to be handled before the bits are compared.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Unlike ==, this tells -0.0 from 0.0, so a row expecting 0.0 fails if the map returns a
    // negative zero.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// 17 significant digits are enough to tell any two doubles apart, so a difference in the last bit
// shows in the message. Both arguments are expanded more than once and must have no side effects.
// On failure QVERIFY2 returns from the enclosing function, so use this directly in a test slot.
#define COMPARE_EXACT(actual, expected)                                                            \
    QVERIFY2(same(actual, expected), qPrintable(QStringLiteral("%1, expected %2")                 \
                                                    .arg(actual, 0, 'g', 17)                       \
                                                    .arg(expected, 0, 'g', 17)))

} // namespace

class TestScaleMap : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a table with its test by the _data suffix alone; rename both together.
    void places_data();
    void places();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void placesFromTheEnd_data();
    void placesFromTheEnd();
    void placesOnTrack_data();
    void placesOnTrack();
    void pixels_data();
    void pixels();
    void trackToValue_data();
    void trackToValue();
    void resolution_data();
    void resolution();
    void valuesOfTheRange_data();
    void valuesOfTheRange();
};

// The column names and types must match the QFETCH lines of places(), and every row must stream
// its cells in column order.
void TestScaleMap::places_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("place");
    // A bar's pixels, 0 to 100 on 196 pixels from x = 2.
    QTest::newRow("bar, Min") << 0.0 << 100.0 << 2.0 << 198.0 << false << 0.0 << 0.0 << 2.0;
    // 50 x 196 / 100 gives an offset of 98, and 2 + 98 is the place 100.
    QTest::newRow("bar, half") << 0.0 << 100.0 << 2.0 << 198.0 << false << 50.0 << 98.0 << 100.0;
    QTest::newRow("bar, Max") << 0.0 << 100.0 << 2.0 << 198.0 << false << 100.0 << 196.0 << 198.0;
    // Neither offset nor place is held to the track: 150 lies 98 pixels past the end.
    QTest::newRow("bar, beyond Max") << 0.0 << 100.0 << 2.0 << 198.0 << false << 150.0 << 294.0 << 296.0;
    // Upward: y = 10 at 0, y = 2 at 4.
    QTest::newRow("upward, between") << 0.0 << 4.0 << 10.0 << 2.0 << true << 0.25 << 0.5 << 9.5;
    // The offset counts along the direction of the track, so it is +8 although y falls: 10 - 8 =
    // 2.
    QTest::newRow("upward, Max") << 0.0 << 4.0 << 10.0 << 2.0 << true << 4.0 << 8.0 << 2.0;
    QTest::newRow("upward, below Min") << 0.0 << 4.0 << 10.0 << 2.0 << true << -1.0 << -2.0 << 12.0;
    // A dial's angles: Start + (End - Start) x (v - Min) / (Max - Min).
    QTest::newRow("half circle, Min") << 0.0 << 1.0 << 0.0 << pi << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("half circle, middle") << 0.0 << 1.0 << 0.0 << pi << false << 0.5 << pi / 2 << pi / 2;
    QTest::newRow("half circle, Max") << 0.0 << 1.0 << 0.0 << pi << false << 1.0 << pi << pi;
    // In the very order of that formula, so that a dial gets its own doubles.
    const double start = -pi / 4;
    const double stop = 5 * pi / 4;
    // The product comes before the division; grouped another way, the last bit could differ and
    // the exact comparison fail. Here it is 3 pi / 2 x 5 / 20 = 3 pi / 8.
    const double quarter = (stop - start) * (-5.0 - -10.0) / (10.0 - -10.0);
    QTest::newRow("three quarters, a quarter")
        << -10.0 << 10.0 << start << stop << false << -5.0 << quarter << start + quarter;
}

void TestScaleMap::places()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    QFETCH(double, value);
    QFETCH(double, offset);
    QFETCH(double, place);
    const TScaleMap map(min, max, origin, end, direction(backward));
    COMPARE_EXACT(map.offset(value), offset);
    // The place is the origin plus the offset going forward, and the origin minus the offset going
    // backward.
    COMPARE_EXACT(map.transform(value), place);
}

void TestScaleMap::valuesRoundTrip_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::newRow("bar, rightward") << 0.0 << 100.0 << 2.0 << 198.0 << false;
    QTest::newRow("bar, upward") << -40.0 << 60.0 << 97.0 << 3.0 << true;
    // A range only 0.004 wide, which an absolute tolerance suited to the wider ranges would hardly
    // test.
    QTest::newRow("recorder, upward") << 1e-3 << 5e-3 << 180.0 << 20.0 << true;
    QTest::newRow("recorder, across") << -1e6 << 1e6 << 20.0 << 380.0 << false;
    QTest::newRow("dial, three quarters") << 0.0 << 1.0 << -5 * pi / 12 << -5 * pi / 12 + 11 * pi / 6 << false;
    QTest::newRow("meter, half circle") << -10.0 << 10.0 << 0.0 << pi << false;
    // Max lies below Min here, so the width of the range is -10 and values fall as the angle
    // grows.
    QTest::newRow("knob, counting down from Max") << 5.0 << -5.0 << -5 * pi / 12 << -5 * pi / 12 + 11 * pi / 6
                                                 << false;
}

void TestScaleMap::valuesRoundTrip()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    const TScaleMap map(min, max, origin, end, direction(backward));
    // At the origin the distance travelled is zero, so Min has to come back without any rounding.
    // The far end is only held to the tolerance.
    COMPARE_EXACT(map.value(origin), min);
    // Scaled to the range: 4e-15 for a width of 0.004, 2e-6 for one of 2e6. Without std::abs a
    // range that counts down would give a negative tolerance, which no difference could meet.
    const double tolerance = 1e-12 * std::abs(max - min);
    QVERIFY(std::abs(map.value(end) - max) <= tolerance);
    // Steps of a tenth from 20% before the start to 20% past the end, so the round trip also has
    // to hold outside the range. It would break if either conversion limited its result.
    for (int i = -2; i <= 12; ++i) {
        const double v = min + (max - min) * i / 10;
        QVERIFY2(std::abs(map.value(map.transform(v)) - v) <= tolerance, qPrintable(QString::number(i)));
        // end - origin is negative on an upward track, so this walks from the origin towards the
        // end in both directions: from 97 to 3, i = 5 gives 50.
        const double place = origin + (end - origin) * i / 10;
        QVERIFY2(std::abs(map.transform(map.value(place)) - place) <= 1e-12 * std::abs(end - origin),
                 qPrintable(QString::number(i)));
    }
}

void TestScaleMap::placesFromTheEnd_data()
{
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("place");
    // A round dial's pointer, 0 to 1 over 11 pi / 6 up to -7 pi / 12,
    // counted back from Max: end - (Max - v) x length / (Max - Min).
    const double sweep = 11 * pi / 6;
    const double stop = -7 * pi / 12;
    // At Max the distance back is zero, so the result is the end itself. Adding the sweep to the
    // rounded origin need not give that same double.
    QTest::newRow("dial, Max lands on the end") << stop - sweep << stop << false << 1.0 << stop;
    QTest::newRow("dial, middle") << stop - sweep << stop << false << 0.5 << stop - 0.5 * sweep / 1.0;
    QTest::newRow("dial, Min") << stop - sweep << stop << false << 0.0 << stop - sweep / 1.0;
    // Upward: y = 10 at 0, y = 2 at 1; a quarter below Max lies 2 pixels down.
    QTest::newRow("upward") << 10.0 << 2.0 << true << 0.75 << 4.0;
}

void TestScaleMap::placesFromTheEnd()
{
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    QFETCH(double, value);
    QFETCH(double, place);
    // With a range of 0 to 1 the distance back is (1 - v) x length. It is subtracted from the end
    // going forward and added going backward: for 0.75 on the upward track, 2 + 0.25 x 8 = 4.
    const TScaleMap map(0, 1, origin, end, direction(backward));
    COMPARE_EXACT(map.transformFromEnd(value), place);
}

void TestScaleMap::placesOnTrack_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("place");
    // A meter's half circle from 0 to pi over -1 to 3: the ends exactly
    // beyond the range, the formula's own double within it.
    const double quarter = pi * (0.0 - -1.0) / (3.0 - -1.0);
    QTest::newRow("within") << 0.0 << quarter;
    QTest::newRow("Min") << -1.0 << 0.0;
    // Multiplying and dividing by 4 is exact in binary, so this is pi to the last bit.
    QTest::newRow("Max") << 3.0 << pi * 4.0 / 4.0;
    QTest::newRow("beyond Max") << 5.0 << pi;
    // The limit has to be the origin itself, a positive zero; -0.0 would fail the comparison.
    QTest::newRow("far below Min") << -1e300 << 0.0;
    QTest::newRow("infinite") << inf << pi;
    // NaN is not limited to either end but comes through as NaN, unlike in the pixel functions,
    // which place it at the origin.
    QTest::newRow("nan") << std::nan("") << std::nan("");
}

void TestScaleMap::placesOnTrack()
{
    QFETCH(double, value);
    QFETCH(double, place);
    COMPARE_EXACT(TScaleMap(-1, 3, 0, pi).transformOnTrack(value), place);
}

void TestScaleMap::pixels_data()
{
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("onTrack");
    const int intMax = std::numeric_limits<int>::max();
    const int intMin = std::numeric_limits<int>::min();
    // Rightward from x = 2 to 198, 0 to 100: 1.96 pixels a unit.
    QTest::newRow("Min") << 2.0 << 198.0 << false << 0.0 << 100.0 << 0.0 << 2 << 2;
    QTest::newRow("Max") << 2.0 << 198.0 << false << 0.0 << 100.0 << 100.0 << 198 << 198;
    // 25/98 x 1.96 = 0.5, 75/98 x 1.96 = 1.5, 125/98 x 1.96 = 2.5.
    QTest::newRow("half a pixel to even") << 2.0 << 198.0 << false << 0.0 << 100.0 << 25.0 / 98 << 2 << 2;
    // The offset 1.5 rounds up to 2 and 2.5 rounds down to 2, so this row and the next share the
    // pixel 2 + 2 = 4.
    QTest::newRow("1.5 pixels to even") << 2.0 << 198.0 << false << 0.0 << 100.0 << 75.0 / 98 << 4 << 4;
    QTest::newRow("2.5 pixels to even") << 2.0 << 198.0 << false << 0.0 << 100.0 << 125.0 / 98 << 4 << 4;
    QTest::newRow("above Max") << 2.0 << 198.0 << false << 0.0 << 100.0 << 150.0 << 296 << 198;
    // -30 x 1.96 = -58.8 rounds to -59, and 2 - 59 = -57.
    QTest::newRow("below Min") << 2.0 << 198.0 << false << 0.0 << 100.0 << -30.0 << -57 << 2;
    // The expected pixels follow from an offset held to the int range and a sum held to it again:
    // intMax + 2 stays intMax, while intMin + 2 fits and is kept.
    QTest::newRow("far above") << 2.0 << 198.0 << false << 0.0 << 100.0 << 1e300 << intMax << 198;
    QTest::newRow("far below") << 2.0 << 198.0 << false << 0.0 << 100.0 << -1e300 << intMin + 2 << 2;
    QTest::newRow("infinite") << 2.0 << 198.0 << false << 0.0 << 100.0 << inf << intMax << 198;
    QTest::newRow("NaN at the origin") << 2.0 << 198.0 << false << 0.0 << 100.0 << std::nan("") << 2 << 2;
    // Just above half a pixel from x = 100: 100 + 0.5000000000000001 is
    // 100.5 in doubles, which would round to 100.
    QTest::newRow("the offset is rounded, not the sum")
        << 100.0 << 101.0 << false << 0.0 << 1.0 << std::nextafter(0.5, 1.0) << 101 << 101;
    // Upward from y = 198 to 2.
    QTest::newRow("up, Min") << 198.0 << 2.0 << true << 0.0 << 100.0 << 0.0 << 198 << 198;
    QTest::newRow("up, half") << 198.0 << 2.0 << true << 0.0 << 100.0 << 50.0 << 100 << 100;
    QTest::newRow("up, Max") << 198.0 << 2.0 << true << 0.0 << 100.0 << 100.0 << 2 << 2;
    // The rounded offset is subtracted going up: 1.5 becomes 2, and 198 - 2 = 196.
    QTest::newRow("up, 1.5 pixels to even") << 198.0 << 2.0 << true << 0.0 << 100.0 << 75.0 / 98 << 196 << 196;
    QTest::newRow("up, above Max") << 198.0 << 2.0 << true << 0.0 << 100.0 << 150.0 << -96 << 2;
    // Far below Min an upward track runs towards large y, so the limit reached is intMax, not
    // intMin.
    QTest::newRow("up, far below") << 198.0 << 2.0 << true << 0.0 << 100.0 << -1e300 << intMax << 198;
    // A track squeezed past nothing holds everything at its origin.
    QTest::newRow("no room, rightward") << 10.0 << 5.0 << false << 0.0 << 1.0 << 0.5 << 8 << 10;
    // Going up, the length is origin - end = -5. Half of it, -2.5, rounds to -2, and 5 - -2 = 7;
    // on the track the result stays at the origin.
    QTest::newRow("no room, upward") << 5.0 << 10.0 << true << 0.0 << 1.0 << 0.5 << 7 << 5;
    QTest::newRow("no length") << 10.0 << 10.0 << false << 0.0 << 1.0 << 1.0 << 10 << 10;
}

void TestScaleMap::pixels()
{
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(int, pixel);
    QFETCH(int, onTrack);
    const TScaleMap map(min, max, origin, end, direction(backward));
    QCOMPARE(map.pixel(value), pixel);
    QCOMPARE(map.pixelOnTrack(value), onTrack);
}

void TestScaleMap::trackToValue_data()
{
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<double>("value");
    // 0 to 50 on a track from 10 to 110, at half a unit a pixel.
    QTest::newRow("rightward, first end is Min") << 10.0 << 110.0 << false << 10.0 << true << 0.0;
    QTest::newRow("rightward, last end is Max") << 10.0 << 110.0 << false << 110.0 << true << 50.0;
    QTest::newRow("rightward, inside") << 10.0 << 110.0 << false << 30.0 << true << 10.0;
    // The value is not limited: one pixel before the origin is half a unit below Min. Only
    // contains() tells that the position is off the track.
    QTest::newRow("rightward, before") << 10.0 << 110.0 << false << 9.0 << false << -0.5;
    QTest::newRow("rightward, after") << 10.0 << 110.0 << false << 111.0 << false << 50.5;
    // Upward the first end (the top) is Max, and the value counts down from it.
    QTest::newRow("upward, first end is Max") << 110.0 << 10.0 << true << 10.0 << true << 50.0;
    QTest::newRow("upward, last end is Min") << 110.0 << 10.0 << true << 110.0 << true << 0.0;
    // The top is 10, so 50 - (30 - 10) x 0.5 = 40.
    QTest::newRow("upward, inside") << 110.0 << 10.0 << true << 30.0 << true << 40.0;
    QTest::newRow("upward, above") << 110.0 << 10.0 << true << 9.0 << false << 50.5;
    // No room: nothing lies on it, not even its origin.
    QTest::newRow("no room") << 110.0 << 10.0 << false << 110.0 << false << 0.0;
}

void TestScaleMap::trackToValue()
{
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    QFETCH(double, position);
    QFETCH(bool, inside);
    QFETCH(double, value);
    const TScaleMap map(0, 50, origin, end, direction(backward));
    QCOMPARE(map.contains(position), inside);
    // The value per pixel is passed in by the caller; 0.5 matches 50 units on the 100 pixels of
    // the tracks that have room.
    COMPARE_EXACT(map.valueAt(position, 0.5), value);
}

void TestScaleMap::resolution_data()
{
    QTest::addColumn<double>("origin");
    QTest::addColumn<double>("end");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("valuePerPixel");
    // 0 to 100 throughout.
    QTest::newRow("rightward") << 2.0 << 198.0 << false << 196.0 << 2.0 << 198.0 << 100.0 / 196;
    // first() and last() give the track's ends in coordinate order, so going up first() is the end
    // and last() is the origin.
    QTest::newRow("upward") << 198.0 << 2.0 << true << 196.0 << 2.0 << 198.0 << 100.0 / 196;
    // 100 / 0.0 is an infinity, and positive only because the length is a positive zero.
    QTest::newRow("no length") << 8.0 << 8.0 << false << 0.0 << 8.0 << 8.0 << inf;
    QTest::newRow("no room") << 8.0 << 3.0 << false << -5.0 << 8.0 << 3.0 << -20.0;
    // The ends are swapped by the direction, not by comparing them: going up, first() is still the
    // end, 8, and last() the origin, 3. With first() beyond last(), no position can lie between
    // them.
    QTest::newRow("no room upward") << 3.0 << 8.0 << true << -5.0 << 8.0 << 3.0 << -20.0;
}

void TestScaleMap::resolution()
{
    QFETCH(double, origin);
    QFETCH(double, end);
    QFETCH(bool, backward);
    QFETCH(double, length);
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, valuePerPixel);
    const TScaleMap map(0, 100, origin, end, direction(backward));
    COMPARE_EXACT(map.length(), length);
    COMPARE_EXACT(map.first(), first);
    COMPARE_EXACT(map.last(), last);
    COMPARE_EXACT(map.valuePerPixel(), valuePerPixel);
}

void TestScaleMap::valuesOfTheRange_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("limited");
    QTest::addColumn<double>("snapped");
    const double nan = std::nan("");
    // Min to Min + 100; ties snap to the even step: 3.7 and 3.5 to 4, 2.5 to 2.
    QTest::newRow("37 in tens") << 0.0 << 37.0 << 10.0 << 37.0 << 40.0;
    QTest::newRow("35 in tens") << 0.0 << 35.0 << 10.0 << 35.0 << 40.0;
    QTest::newRow("25 in tens") << 0.0 << 25.0 << 10.0 << 25.0 << 20.0;
    // (37 - 5) / 10 = 3.2 rounds to 3, and 5 + 3 x 10 = 35; a grid from 0 would give 40.
    QTest::newRow("the grid starts at Min") << 5.0 << 37.0 << 10.0 << 37.0 << 35.0;
    QTest::newRow("104 in tens") << 0.0 << 104.0 << 10.0 << 100.0 << 100.0;
    // Snapping does not limit: 150 is on the grid and stays, though it is above Max. A caller that
    // needs both has to apply both.
    QTest::newRow("above Max") << 0.0 << 150.0 << 10.0 << 100.0 << 150.0;
    QTest::newRow("below Min") << 0.0 << -7.0 << 10.0 << 0.0 << -10.0;
    // Round has 0 for NaN: snapped, it lands on Min.
    QTest::newRow("NaN") << 5.0 << nan << 10.0 << nan << 5.0;
    // Steps that cannot snap leave the value alone.
    QTest::newRow("infinite step") << 0.0 << 37.0 << inf << 37.0 << 37.0;
    // Dividing by a zero step would give an infinity instead of a count of steps.
    QTest::newRow("zero step") << 0.0 << 37.0 << 0.0 << 37.0 << 37.0;
    // The arithmetic would work here and give 40, so leaving 37 alone is a rule of its own: only a
    // step above zero snaps.
    QTest::newRow("negative step") << 0.0 << 37.0 << -10.0 << 37.0 << 37.0;
    QTest::newRow("NaN step") << 0.0 << 37.0 << nan << 37.0 << 37.0;
}

void TestScaleMap::valuesOfTheRange()
{
    QFETCH(double, min);
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(double, limited);
    QFETCH(double, snapped);
    // Max is always Min + 100. The track of 0 to 200 only completes the map; no expected value
    // depends on it.
    const TScaleMap map(min, min + 100, 0, 200);
    COMPARE_EXACT(map.limited(value), limited);
    COMPARE_EXACT(map.snapped(value, step), snapped);
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class, or its meta-object would be missing at link time.
QTEST_MAIN(TestScaleMap)
#include "tst_scalemap.moc"
