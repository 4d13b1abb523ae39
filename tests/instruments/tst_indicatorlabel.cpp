/*
 * Checks a label that shows a number: how the value becomes text, how the control grows to fit it,
 * and when it paints and reports. Precision gives the decimals and SymbolsAmount the significant
 * digits; setting either formats the current value again and may enlarge the label to fit a sample
 * text. Layout tests measure text with the same font on a canvas of their own and expect real
 * metrics only where the label has a parent. Paint tests compare the count of full paints before
 * and after a call to tell drawing in place from a repaint.
 */
#include "instruments/IndicatorLabel.h"
#include "toolkit/Canvas.h"

#include <QLocale>
#include <QMetaProperty>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

QRgb rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// Serves as an independent measure of what the label should need, so the font passed in has to be
// the one the label draws with.
QSize textSize(const TFont &font, const QString &text)
{
    TCanvas canvas;
    canvas.setFont(font);
    return {canvas.TextWidth(text), canvas.TextHeight(text)};
}

// The first column at or right of `fromX` inside `area` holding anything but
// `background`, or -1.
int firstInkColumn(const QImage &image, const TRect &area, int fromX, QRgb background)
{
    // Columns form the outer loop, so the result is the leftmost ink. Soft edges of glyphs count
    // as well, because anything that differs from the background does.
    for (int x = fromX; x < area.Right; ++x)
        for (int y = area.Top; y < area.Bottom; ++y)
            if (image.pixel(x, y) != background)
                return x;
    return -1;
}

} // namespace

class TestIndicatorLabel : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void propertiesFollowTheBase();
    void formatting_data();
    void formatting();
    void amountBelowOneTakesFive();
    void precisionRefitsAndFormatsAgain();
    void unmeasuredSampleWithoutParent();
    void moreSymbolsWidenTheLabel();
    void readingBackKeepsTheStoredSize();
    void shorterTextLeavesNoDigitsBehind();
    void sameValueDrawsAgainWithoutChange();
    void labelFontRepaintsAtOnce();
};

void TestIndicatorLabel::construction()
{
    TIndicatorLabel label;
    QCOMPARE(label.Mode(), TBaseIndicator::Indicator);
    QCOMPARE(label.ValueSlot(), nullptr);
    QCOMPARE(label.Width(), 121);
    QCOMPARE(label.Height(), 19);
    // One pixel of frame on each side takes 121 x 19 down to 119 x 17.
    QCOMPARE(label.WorkRect(), Rect(1, 1, 120, 18));
    QCOMPARE(label.BevelInner(), TBaseIndicator::bvNone);
    QCOMPARE(label.Precision(), 0);
    QCOMPARE(label.SymbolsAmount(), 0);
    QVERIFY(label.ValueText().isEmpty());

    // A copy of Font at creation, not Font itself.
    QVERIFY(label.LabelFont() != label.Font());
    QVERIFY(label.LabelFont()->sameAs(*label.Font()));
    // Changing Font afterwards must not reach the label's font, which keeps its height of -11.
    label.Font()->setHeight(-20);
    QCOMPARE(label.LabelFont()->Height(), -11);
}

void TestIndicatorLabel::propertiesFollowTheBase()
{
    const QMetaObject &meta = TIndicatorLabel::staticMetaObject;
    const QMetaObject &base = TBaseIndicator::staticMetaObject;
    // Counting starts at propertyOffset, which skips inherited properties, so the list holds just
    // those the class declares itself.
    QStringList own;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({"BevelInner", "Precision", "SymbolsAmount", "LabelFont"}));
    // Mode keeps its place among the base's properties.
    QCOMPARE(meta.indexOfProperty("Mode"), base.indexOfProperty("Mode"));

    TIndicatorLabel label;
    const QMetaProperty inner = meta.property(meta.indexOfProperty("BevelInner"));
    QVERIFY(inner.isEnumType());
    QCOMPARE(inner.enumerator().valueToKey(inner.read(&label).toInt()), "bvNone");
    QVERIFY(!label.isBevelInnerStored());
    label.setBevelInner(TBaseIndicator::bvLowered);
    QVERIFY(label.isBevelInnerStored());
    // Precision, SymbolsAmount and LabelFont have no rule: always written.
    for (const char *name : {"isPrecisionStored()", "isSymbolsAmountStored()", "isLabelFontStored()"})
        QCOMPARE(meta.indexOfMethod(name), -1);
}

// The value is first rounded to the significant digits, then written with the decimals asked for,
// filled up with zeros: 123.456 with three digits is 123 and shows 123.00. When the integer part
// has more digits than allowed, the text turns scientific without trailing zeros, as with 1234,
// which gives 1.23E3.
void TestIndicatorLabel::formatting_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    const QString c = QStringLiteral("C");
    const QString de = QStringLiteral("de_DE");
    QTest::newRow("decimals keep fewer") << 3.14159 << 5 << 2 << c << "3.14";
    QTest::newRow("zeros added") << 12.5 << 5 << 2 << c << "12.50";
    QTest::newRow("digits keep fewer") << 123.456 << 3 << 2 << c << "123.00";
    QTest::newRow("integer part too long") << 1234.0 << 3 << 2 << c << "1.23E3";
    QTest::newRow("scientific five digits") << 1234567.0 << 5 << 2 << c << "1.2346E6";
    QTest::newRow("scientific trailing zeros") << 1200.0 << 3 << 2 << c << "1.2E3";
    QTest::newRow("scientific one digit") << 1e20 << 5 << 2 << c << "1E20";
    QTest::newRow("scientific negative") << -1234.0 << 3 << 2 << c << "-1.23E3";
    QTest::newRow("rounds to zero, no sign") << -0.004 << 5 << 2 << c << "0.00";
    QTest::newRow("rounds away from zero") << -0.006 << 5 << 2 << c << "-0.01";
    QTest::newRow("exact half") << 0.125 << 5 << 2 << c << "0.13";
    // The nearest double to 2.675 is slightly below it and rounds down, while 0.125 is exact and
    // its half rounds away from zero.
    QTest::newRow("binary below half") << 2.675 << 5 << 2 << c << "2.67";
    QTest::newRow("no decimals") << 2.5 << 5 << 0 << c << "3";
    // Rounding can add an integer digit. 99.96 becomes 100, which still fits three digits; 999.96
    // in the next row becomes 1000, which does not, and turns scientific.
    QTest::newRow("carry into integer digit") << 99.96 << 3 << 2 << c << "100.00";
    QTest::newRow("carry past the digits") << 999.96 << 3 << 2 << c << "1E3";
    QTest::newRow("small fraction") << 0.0123 << 5 << 4 << c << "0.0123";
    QTest::newRow("zero") << 0.0 << 5 << 2 << c << "0.00";
    // The digits have a lower bound of two, so 3.14159 is cut to 3.1 and then filled up to 3.10.
    QTest::newRow("one symbol shows two") << 3.14159 << 1 << 2 << c << "3.10";
    QTest::newRow("precision limited to 18") << 1.5 << 18 << 25 << c << "1.500000000000000000";
    QTest::newRow("comma locale") << 3.14159 << 5 << 2 << de << "3,14";
    QTest::newRow("comma locale scientific") << 1234.0 << 3 << 2 << de << "1,23E3";
    QTest::newRow("no thousands separator") << 12345.0 << 5 << 1 << de << "12345,0";
}

void TestIndicatorLabel::formatting()
{
    QFETCH(double, value);
    QFETCH(int, symbols);
    QFETCH(int, precision);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // A default QLocale is a copy of the current default, so it has to be taken before the change.
    // The guard puts it back even when a failed comparison leaves the function early; otherwise
    // later tests would format with a comma.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });

    TIndicatorLabel label;
    label.setPrecision(precision);
    label.setSymbolsAmount(symbols);
    label.WriteCurrent(value);
    QCOMPARE(label.ValueText(), text);
    // Only the text is rounded; the value itself stays exact.
    QCOMPARE(label.Current(), value);
}

void TestIndicatorLabel::amountBelowOneTakesFive()
{
    TIndicatorLabel label;
    // A new label already holds 0, so this shows that setting the same number still puts 5 in its
    // place.
    label.setSymbolsAmount(0);
    QCOMPARE(label.SymbolsAmount(), 5);
    label.setSymbolsAmount(3);
    // The fallback is 5 as well and not the 3 set just before.
    label.setSymbolsAmount(-7);
    QCOMPARE(label.SymbolsAmount(), 5);
}

void TestIndicatorLabel::precisionRefitsAndFormatsAgain()
{
    TIndicatorLabel label;
    label.WriteCurrent(2.0);
    QCOMPARE(label.ValueText(), QStringLiteral("2"));
    label.setPrecision(3);
    QCOMPARE(label.ValueText(), QStringLiteral("2.000"));
    // The refit set the amount again, so the unset amount became 5.
    QCOMPARE(label.SymbolsAmount(), 5);
    // The sample is a 1 followed by as many zeros as the amount, so it has one integer digit more
    // than the amount, plus the decimals.
    QCOMPARE(label.SampleText(5), QStringLiteral("100000.000"));
}

void TestIndicatorLabel::unmeasuredSampleWithoutParent()
{
    // Without a parent the sample counts as 10 x 20: 117 pixels are wide
    // enough, 15 are not high enough.
    TIndicatorLabel label;
    label.setSymbolsAmount(5);
    QCOMPARE(label.Width(), 121);
    // The 17 pixels of work height less one on each side leave 15. A sample 20 high lacks 5, so
    // the height goes from 19 to 24.
    QCOMPARE(label.Height(), 19 + 20 - 15);
}

void TestIndicatorLabel::moreSymbolsWidenTheLabel()
{
    QWidget parent;
    // With a parent the sample is measured in the label's font instead of taken as 10 x 20.
    TIndicatorLabel label(&parent);
    label.setPrecision(2);
    TFont big;
    big.setHeight(-20);
    label.setLabelFont(big);

    const QSize five = textSize(big, label.SampleText(5));
    QCOMPARE(label.SampleText(5), QStringLiteral("100000.00"));
    // The 4 pixels are the frame and one free pixel inside it, on both sides. The label grows only
    // if the sample needs more than the default size.
    QCOMPARE(label.Width(), qMax(121, five.width() + 4));
    QCOMPARE(label.Height(), qMax(19, five.height() + 4));

    const int before = label.Width();
    const int eight = textSize(big, label.SampleText(8)).width();
    // The test needs a sample that does not fit the present room; otherwise the label would have
    // no reason to grow and the width check would prove nothing.
    QVERIFY2(eight > before - 4, "the sample must be wider than WorkRect for this test");
    label.setSymbolsAmount(8);
    QCOMPARE(label.SymbolsAmount(), 8);
    QCOMPARE(label.Width(), eight + 4);
    QCOMPARE(label.WorkRect().width() - 2, eight);

    const QSize wide = label.size();
    label.setSymbolsAmount(5);
    // Growing goes one way: the smaller amount needs less room, but the size stays.
    QCOMPARE(label.size(), wide);

    // Fewer digits never make room, even when the room is too small for them.
    label.setSymbolsAmount(8);
    label.setWidth(40);
    label.setSymbolsAmount(6);
    QCOMPARE(label.Width(), 40);
}

void TestIndicatorLabel::readingBackKeepsTheStoredSize()
{
    // Sized on a room with real text metrics; read back without a parent,
    // where the sample would count as 10 x 20 and grow the label.
    QWidget room;
    TIndicatorLabel original(&room);
    original.WriteCurrent(12.5);
    original.setPrecision(2);
    original.setSymbolsAmount(6);

    TIndicatorLabel read;
    // Until Loaded is called, the setters below must not fit the size. The values are set in the
    // order a reader would use, with the value before the precision, and the text still has to
    // come out with both applied.
    read.BeginLoading();
    read.setWidth(original.Width());
    read.setHeight(original.Height());
    read.WriteCurrent(12.5);
    read.setPrecision(2);
    read.setSymbolsAmount(6);
    read.LabelFont()->Assign(*original.LabelFont());
    read.Loaded();

    QCOMPARE(read.size(), original.size());
    QCOMPARE(read.ValueText(), QStringLiteral("12.50"));
}

void TestIndicatorLabel::shorterTextLeavesNoDigitsBehind()
{
    QWidget parent;
    TIndicatorLabel label(&parent);
    label.setPrecision(2);
    label.setSymbolsAmount(5);
    // Makes the first full paint now, so that the count taken next changes only if a later write
    // causes another.
    label.Image();
    const int fullPaints = label.FullPaintCount();
    const TRect inside = label.WorkRect().inflated(-1, -1);
    const QRgb background = rgb(label.Color());
    // The text starts at the left inside edge, so this is the first column after 5.00. Ink from
    // here on can only come from a longer text.
    const int shortRight = inside.Left + textSize(*label.LabelFont(), QStringLiteral("5.00")).width();

    label.WriteCurrent(1000.0);
    QCOMPARE(label.ValueText(), QStringLiteral("1000.00"));
    // Confirms that the longer text does reach past this column; without that, finding no ink
    // there later would mean nothing.
    QVERIFY(firstInkColumn(label.Image(), inside, shortRight, background) >= 0);

    label.WriteCurrent(5.0);
    QCOMPARE(label.ValueText(), QStringLiteral("5.00"));
    const QImage drawn = label.Image();
    // The shorter text was drawn in place, so that drawing itself had to clear the old digits.
    QCOMPARE(label.FullPaintCount(), fullPaints);
    QCOMPARE(firstInkColumn(drawn, inside, shortRight, background), -1);
    QVERIFY(firstInkColumn(drawn, inside, inside.Left, background) >= 0);

    // What was drawn at once is what a full paint shows.
    label.Invalidate();
    QCOMPARE(label.Image(), drawn);
    QCOMPARE(label.FullPaintCount(), fullPaints + 1);
}

void TestIndicatorLabel::sameValueDrawsAgainWithoutChange()
{
    QWidget parent;
    TIndicatorLabel label(&parent);
    QSignalSpy changes(&label, &TBaseIndicator::Changed);
    label.WriteCurrent(3.0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<TBaseIndicator *>(), &label);

    const TRect work = label.WorkRect();
    // A lime pixel serves as a marker. It is still there when the image is read, so reading alone
    // does not repaint; it disappears once the same value is written and the text drawn again.
    label.Canvas().setPixel(work.Left + 1, work.Top + 1, clLime);
    QCOMPARE(label.Image().pixel(work.Left + 1, work.Top + 1), rgb(clLime));
    label.WriteCurrent(3.0);
    // Writing an equal value redraws but sends no signal.
    QCOMPARE(changes.count(), 1);
    QVERIFY(label.Image().pixel(work.Left + 1, work.Top + 1) != rgb(clLime));

    label.WriteCurrent(4.0);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(1).at(0).value<TBaseIndicator *>(), &label);
    // Refits format again without reporting.
    label.setPrecision(1);
    QCOMPARE(changes.count(), 2);
}

void TestIndicatorLabel::labelFontRepaintsAtOnce()
{
    QWidget parent;
    TIndicatorLabel label(&parent);
    label.WriteCurrent(8.0);
    label.Image();
    const int fullPaints = label.FullPaintCount();

    TFont red;
    red.setColor(clRed);
    label.setLabelFont(red);
    // The count has gone up before the image is asked for, so the setter itself painted. The same
    // count after Image shows that no second paint was left waiting.
    QCOMPARE(label.FullPaintCount(), fullPaints + 1);
    QCOMPARE(label.LabelFont()->Color(), clRed);
    const TRect work = label.WorkRect();
    const QImage image = label.Image();
    QCOMPARE(label.FullPaintCount(), fullPaints + 1);
    // One pixel of pure red is enough; softened glyph edges are blends and would not match.
    bool redInk = false;
    for (int x = work.Left; x < work.Right && !redInk; ++x)
        for (int y = work.Top; y < work.Bottom && !redInk; ++y)
            redInk = image.pixel(x, y) == rgb(clRed);
    QVERIFY(redInk);
}

QTEST_MAIN(TestIndicatorLabel)
#include "tst_indicatorlabel.moc"
