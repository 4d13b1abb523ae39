/*
 * Checks the rules that give a scale its factor of ten and its label rounding, and those that keep
 * a range's ends and limits in order. Two tables test ScaleExponent and ScaleResolution alone, and
 * labelOfScale then feeds both results into ScaleLabelText. rangeRules has no table: its checks
 * are steps on the same range object, so their order matters.
 */
#include "instruments/ScaleRules.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestScaleRules : public QObject
{
    Q_OBJECT

private slots:
    void scaleExponent_data();
    void scaleExponent();
    void scaleResolution_data();
    void scaleResolution();
    void labelOfScale_data();
    void labelOfScale();
    void rangeRules();
};

void TestScaleRules::scaleExponent_data()
{
    QTest::addColumn<double>("span");
    QTest::addColumn<int>("expected");
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("1000") << 1000.0 << 0;
    // The exponent is one less than the power of ten, 4 - 1 = 3, so the end of this scale would be
    // labelled 10 and not 1.
    QTest::newRow("10000") << 10000.0 << 3;
    QTest::newRow("30000") << 30000.0 << 3;
    QTest::newRow("0.1") << 0.1 << -3;
    // 0.1 and 0.01 share the exponent -3; from 0.001 on it goes further down.
    QTest::newRow("0.01") << 0.01 << -3;
    QTest::newRow("0.001") << 0.001 << -4;
    QTest::newRow("0.0005") << 0.0005 << -4;
    QTest::newRow("1E8") << 1e8 << 7;
    // log10 crosses 3.5 between 3162 and 3163, and -0.5 between 0.316 and 0.317.
    QTest::newRow("3162 has no factor") << 3162.0 << 0;
    // log10 of 3163 is just above 3.5 and rounds to 4, which is the first power to get a factor.
    QTest::newRow("3163 has a factor") << 3163.0 << 3;
    QTest::newRow("0.317 has no factor") << 0.317 << 0;
    QTest::newRow("0.316 has a factor") << 0.316 << -3;
    // A span of zero or less, or one that is not finite, gives no usable logarithm and counts as
    // having no factor.
    QTest::newRow("zero span") << 0.0 << 0;
    QTest::newRow("negative span") << -10.0 << 0;
    QTest::newRow("nan") << std::nan("") << 0;
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << 0;
}

void TestScaleRules::scaleExponent()
{
    QFETCH(double, span);
    QFETCH(int, expected);
    QCOMPARE(ScaleExponent(span), expected);
}

void TestScaleRules::scaleResolution_data()
{
    QTest::addColumn<double>("valuePerPixel");
    QTest::addColumn<int>("expected");
    // log10 of 0.5 is about -0.3 and rounds to 0: whole units.
    QTest::newRow("0.5 rounds to 0") << 0.5 << 0;
    QTest::newRow("0.001") << 0.001 << -3;
    QTest::newRow("5 rounds to 1") << 5.0 << 1;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestScaleRules::scaleResolution()
{
    QFETCH(double, valuePerPixel);
    QFETCH(int, expected);
    QCOMPARE(ScaleResolution(valuePerPixel), expected);
}

// Rows are whole scales: the label goes through r and n exactly the way a
// scale computes them from its range and its length in pixels.
void TestScaleRules::labelOfScale_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0..100 on 200 px") << 0.0 << 100.0 << 200 << 37.4 << "37";
    QTest::newRow("0..0.2 on 200 px") << 0.0 << 0.2 << 200 << 0.05 << "50";
    // 0.2 / 200 = 0.001 a pixel gives r = -3, and the span 0.2 gives n = -3. So 0.1234 is rounded
    // to 0.123 and shown in thousandths as 123.
    QTest::newRow("0..0.2, resolved to a pixel") << 0.0 << 0.2 << 200 << 0.1234 << "123";
    // 10000 / 100 = 100 a pixel gives r = 2, and n = 3: 2500 is already whole hundreds and reads
    // 2.5 in thousands.
    QTest::newRow("0..10000 on 100 px") << 0.0 << 10000.0 << 100 << 2500.0 << "2.5";
    QTest::newRow("0..1 on 1000 px") << 0.0 << 1.0 << 1000 << 0.3 << "0.3";
    QTest::newRow("negative value") << -50.0 << 50.0 << 100 << -12.6 << "-13";
    QTest::newRow("exact half to even") << 0.0 << 100.0 << 100 << 0.5 << "0";
    // 0.002 / 200 = 0.00001 gives r = -5, and log10 of 0.002 rounds to -3, which gives n = -4:
    // 0.00123 / 0.0001 = 12.3.
    QTest::newRow("0..0.002 on 200 px") << 0.0 << 0.002 << 200 << 0.00123 << "12.3";
}

void TestScaleRules::labelOfScale()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, pixels);
    QFETCH(double, x);
    QFETCH(QString, expected);
    const int r = ScaleResolution((max - min) / pixels);
    const int n = ScaleExponent(max - min);
    QCOMPARE(ScaleLabelText(r, n, x), expected);
}

// Nothing here draws, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestScaleRules)
void TestScaleRules::rangeRules()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TScaleRange range;
    // Nothing that is no number, and Max stays above Min.
    QVERIFY(!range.setMax(nan, false));
    QVERIFY(!range.setMin(nan, false));
    // 1.0 equals the default Max, so an equal end is refused too: the range may not be empty.
    QVERIFY(!range.setMin(1.0, false));
    QCOMPARE(range.Max, 1.0);
    // Limits on an end follow it; one outside the range goes to its end.
    QVERIFY(range.setMax(10.0, false));
    // The upper limit sat on the old Max of 1 and moved along with it to 10.
    QCOMPARE(range.UpLimit, 10.0);
    QVERIFY(range.setLowLimit(-3.0));
    // -3 lies below Min, so the limit becomes Min, 0, and the call still reports success.
    QCOMPARE(range.LowLimit, 0.0);
    QVERIFY(range.setLowLimit(2.0));
    QVERIFY(range.setMin(1.0, false));
    // The limit of 2 was not on the old Min of 0, so moving Min to 1 leaves it alone.
    QCOMPARE(range.LowLimit, 2.0);

    // Read from a file: a Max below the default Min waits for its Min, and
    // limits do not follow.
    TScaleRange read;
    // Refused for now, since -5 is below the default Min of 0, but kept aside for takeHeldMax.
    QVERIFY(!read.setMax(-5.0, true));
    QVERIFY(read.setMin(-10.0, true));
    QCOMPARE(read.LowLimit, 0.0);
    const std::optional<double> held = read.takeHeldMax();
    QVERIFY(held && *held == -5.0);
    // Taking the held Max clears it, so it cannot be applied twice.
    QVERIFY(!read.takeHeldMax());
    QVERIFY(read.setMax(*held, true));
    // The limit keeps its default of 1 although Max is now -5; while reading, limits are left as
    // they are.
    QCOMPARE(read.UpLimit, 1.0);
}

#include "tst_scalerules.moc"
