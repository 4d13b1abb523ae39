/*
 * Checks the toolkit's rounding, exact decimal and number-to-text functions against fixed
 * expectations. For a table-driven test Qt Test first calls the slot ending in _data to fill rows,
 * then calls the slot of the same name once per row, where QFETCH picks columns by name. Names and
 * types must therefore agree between the two halves. The slots share one piece of state, the
 * process-wide default locale: it is set to C before the first test, and a test that changes it
 * has to put it back.
 */
#include "toolkit/Numbers.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    // Calls that give no separator take it from the default locale, so the machine's regional
    // settings must not reach the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void round_data();
    void round();
    void trunc_data();
    void trunc();

    void decimalIsExact();
    void roundedToDecimals_data();
    void roundedToDecimals();

    void floatToStr_data();
    void floatToStr();
    void floatToStrFollowsLocale();

    void tryStrToFloat_data();
    void tryStrToFloat();
    void tryStrToInt_data();
    void tryStrToInt();
};

// Ties go to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4. Values
// outside the range of int are held at its ends, since a plain cast would be undefined there, and
// NaN gives 0.
void TestNumbers::round_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5 to even") << 2.5 << 2;
    QTest::newRow("3.5 to even") << 3.5 << 4;
    QTest::newRow("-2.5 to even") << -2.5 << -2;
    QTest::newRow("0.5 to even") << 0.5 << 0;
    QTest::newRow("-1.5 to even") << -1.5 << -2;
    QTest::newRow("below half") << 2.4999999 << 2;
    // Off the tie the nearer integer wins, odd or not: -2.5000001 gives -3 where -2.5 gives -2.
    QTest::newRow("above half") << -2.5000001 << -3;
    QTest::newRow("too large") << 1e12 << std::numeric_limits<int>::max();
    QTest::newRow("too small") << -1e12 << std::numeric_limits<int>::min();
    QTest::newRow("nan") << std::nan("") << 0;
}

void TestNumbers::round()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(Round(value), expected);
}

void TestNumbers::trunc_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("negative toward zero") << -1.7 << -1;
    QTest::newRow("positive toward zero") << 1.7 << 1;
    // 3e9 is above 2147483647, so the result is held at the maximum of int, as with Round.
    QTest::newRow("too large") << 3e9 << std::numeric_limits<int>::max();
}

void TestNumbers::trunc()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(Trunc(value), expected);
}

void TestNumbers::decimalIsExact()
{
    const TDecimal tenth = DecimalOf(0.1);
    QCOMPARE(tenth.Digits, QByteArray("1000000000000000055511151231257827021181583404541015625"));
    QCOMPARE(tenth.Exponent, 0);
    QVERIFY(!tenth.Negative);

    // The smallest denormal has 751 significant digits; all of them count.
    const TDecimal tiny = DecimalOf(-std::numeric_limits<double>::denorm_min());
    QVERIFY(tiny.Negative);
    QCOMPARE(tiny.Digits.size(), 751);
    QVERIFY(tiny.Digits.startsWith("49406564584124654"));
    QCOMPARE(tiny.Exponent, -323);

    QVERIFY(DecimalOf(0.0).isZero());
}

// Here ties go away from zero, unlike in Round, and the exact digits decide what a tie is. The
// double nearest 1.005 lies slightly below it, so two decimals give 1.00, printed as 1.
void TestNumbers::roundedToDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // Rounding 9.99 to one decimal carries through both nines, so the result needs one more digit
    // before the point than the input had.
    QTest::newRow("carry adds a digit") << 9.99 << 1 << "10";
    QTest::newRow("exact half away from zero") << 0.5 << 0 << "1";
    QTest::newRow("negative half away from zero") << -2.5 << 0 << "-3";
    QTest::newRow("below half") << 0.049 << 1 << "0";
    QTest::newRow("0.05 is a bit above half") << 0.05 << 1 << "0.1";
    QTest::newRow("1.005 is a bit below half") << 1.005 << 2 << "1";
    // Negative decimals round left of the point: -2 means hundreds, and 1250 is an exact tie
    // between 1200 and 1300.
    QTest::newRow("tens") << 1250.0 << -2 << "1300";
    // The deciding third decimal lies ahead of the first significant digit, so no digit remains
    // and the result must be a plain zero.
    QTest::newRow("far below") << 0.0004 << 2 << "0";
}

void TestNumbers::roundedToDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(DecimalToStr(RoundedToDecimals(DecimalOf(value), decimals), u'.'), expected);
}

// The text carries at most 15 significant digits without trailing zeros. Values from 0.0001 up to
// below 1E15 are written in fixed notation, others in scientific notation with no plus sign or
// padding in the exponent.
void TestNumbers::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point = u'.';
    QTest::newRow("zero") << 0.0 << point << "0";
    QTest::newRow("negative zero") << -0.0 << point << "0";
    QTest::newRow("small scientific") << 1.5e-5 << point << "1.5E-5";
    QTest::newRow("large scientific") << 1e20 << point << "1E20";
    QTest::newRow("smallest fixed") << 0.0001 << point << "0.0001";
    QTest::newRow("below smallest fixed") << 0.00009 << point << "9E-5";
    QTest::newRow("15 digits") << 123456789012345678.0 << point << "1.23456789012346E17";
    QTest::newRow("tenth") << 0.1 << point << "0.1";
    // The sum is stored as about 0.30000000000000004; the stray 4 is the 17th digit and falls away
    // at 15.
    QTest::newRow("binary noise removed") << 0.1 + 0.2 << point << "0.3";
    QTest::newRow("third") << 1.0 / 3 << point << "0.333333333333333";
    QTest::newRow("negative half") << -0.5 << point << "-0.5";
    QTest::newRow("1E15 is scientific") << 1e15 << point << "1E15";
    QTest::newRow("largest fixed") << 999999999999999.0 << point << "999999999999999";
    // The value itself is below 1E15, but 15 digits round it up to that limit, so the notation
    // must be chosen after rounding.
    QTest::newRow("rounds up to 1E15") << 999999999999999.9 << point << "1E15";
    // This 16-digit integer is exact in a double, so its final 5 is a true tie; rounding to even
    // would give 1E15.
    QTest::newRow("tie at 15 digits goes away from zero") << 1000000000000005.0 << point
                                                          << "1.00000000000001E15";
    QTest::newRow("negative scientific") << -2.5e15 << point << "-2.5E15";
    QTest::newRow("negative exponent") << -1e-20 << point << "-1E-20";
    QTest::newRow("integer") << 100.0 << point << "100";
    QTest::newRow("mixed") << 123.456 << point << "123.456";
    QTest::newRow("comma") << 2.5 << QChar(u',') << "2,5";
    QTest::newRow("comma in scientific") << 1.5e-5 << QChar(u',') << "1,5E-5";
    QTest::newRow("nan") << std::nan("") << point << "NAN";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << point << "INF";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << point << "-INF";
}

void TestNumbers::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(FloatToStr(value, separator), expected);
}

void TestNumbers::floatToStrFollowsLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QString text = FloatToStr(2.5);
    double value = 0;
    const bool parsed = TryStrToFloat(QStringLiteral("2,25"), value);
    // The locale goes back before the first check, because a failing QCOMPARE leaves the function
    // at once and later tests would run with the comma.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(text, QStringLiteral("2,5"));
    QVERIFY(parsed);
    QCOMPARE(value, 2.25);
}

void TestNumbers::tryStrToFloat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    const QChar point = u'.';
    const QChar comma = u',';
    QTest::newRow("plain") << "2.5" << point << true << 2.5;
    QTest::newRow("blanks and sign") << "  -2.5 \t" << point << true << -2.5;
    QTest::newRow("plus sign") << "+7" << point << true << 7.0;
    QTest::newRow("exponent") << "1.5E-5" << point << true << 1.5e-5;
    QTest::newRow("small e, signed exponent") << "3e+2" << point << true << 300.0;
    QTest::newRow("no integer part") << ".5" << point << true << 0.5;
    QTest::newRow("no fraction digits") << "5." << point << true << 5.0;
    // Too small a number is accepted as 0, whereas 1e400, too large for a double, is refused.
    QTest::newRow("underflow reads as zero") << "1e-400" << point << true << 0.0;
    QTest::newRow("comma separator") << "2,5" << comma << true << 2.5;
    QTest::newRow("point with comma separator") << "2.5" << comma << false << 0.0;
    // A separator may occur once; it is not skipped as a thousands mark.
    QTest::newRow("thousands") << "1,2,3" << comma << false << 0.0;
    QTest::newRow("empty") << "" << point << false << 0.0;
    QTest::newRow("blank") << "   " << point << false << 0.0;
    QTest::newRow("letters") << "abc" << point << false << 0.0;
    QTest::newRow("trailing garbage") << "2.5x" << point << false << 0.0;
    QTest::newRow("inner blank") << "2 5" << point << false << 0.0;
    QTest::newRow("sign only") << "-" << point << false << 0.0;
    QTest::newRow("separator only") << "." << point << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << point << false << 0.0;
    QTest::newRow("two signs") << "--1" << point << false << 0.0;
    QTest::newRow("overflow") << "1e400" << point << false << 0.0;
    QTest::newRow("hex") << "0x10" << point << false << 0.0;
}

void TestNumbers::tryStrToFloat()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // No row expects 42, so a failed conversion that still writes to its output is noticed.
    const double untouched = 42.0;
    double value = untouched;
    QCOMPARE(TryStrToFloat(text, value, separator), ok);
    QCOMPARE(value, ok ? expected : untouched);
}

void TestNumbers::tryStrToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "42" << true << 42;
    QTest::newRow("blanks and sign") << " -17 " << true << -17;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<int>::min();
    // One above the maximum must fail rather than wrap or be held at the limit, unlike Round. The
    // next row does not fit 64 bits either.
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "+" << false << 0;
    QTest::newRow("letters") << "12a" << false << 0;
}

void TestNumbers::tryStrToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    // Refused text must leave the caller's value alone; no row expects -5, so a stray write shows.
    int value = -5;
    QCOMPARE(TryStrToInt(text, value), ok);
    QCOMPARE(value, ok ? expected : -5);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
