/*
 * Checks the font dialog by building it on a known font, reading or driving its widgets, and
 * copying the result out with ChosenFont(). Each test passes ChosenFont() a copy of the starting
 * font, so a property that should stay put can be compared with the original. Qt Test runs a slot
 * once per row of the function that shares its name plus _data. The colour test instead scripts
 * the answers of the colour dialog.
 */
#include "toolkit/Dialogs.h"
#include "toolkit/Font.h"
#include "toolkit/FontDialog.h"

#include <QFontInfo>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The font dialog opens on the font it is given and hands back only what
// the user changed. Pixel heights do not survive a trip through whole
// points (14 pixels are 10.5 points), so a size left alone keeps its
// height; a size picked in points becomes the stored negative height.
class TestFontDialog : public QObject
{
    Q_OBJECT

private slots:
    void untouchedKeepsTheFont_data();
    void untouchedKeepsTheFont();
    void pickedSizeBecomesAPixelHeight_data();
    void pickedSizeBecomesAPixelHeight();
    void colourButtonChoosesTheFontColour();
};

namespace {

// Finds the size field by its integer validator, so the tests need no access to the dialog's
// members. The first match is used.
void typeSize(TFontDialog &dialog, int points)
{
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
        if (qobject_cast<const QIntValidator *>(edit->validator())) {
            // Selecting the old text makes the typed digits replace it; otherwise 9 could be added
            // to the 12 already there.
            edit->selectAll();
            QTest::keyClicks(edit, QString::number(points));
            return;
        }
    }
    QFAIL("the font dialog has no size field");
}

} // namespace

void TestFontDialog::untouchedKeepsTheFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("points"); // the size the dialog shows

    QTest::newRow("MS Sans Serif, 11 pixels") << "MS Sans Serif" << -11 << 0 << 8;
    // 14 * 72 / 96 = 10.5, shown as 11. Converting 11 back gives 14.67, or 15 pixels, so this row
    // catches a height recomputed from the shown size.
    QTest::newRow("14 pixels, between two sizes") << "MS Sans Serif" << -14 << 0 << 11;
    QTest::newRow("cell height 13") << "MS Sans Serif" << 13 << 0 << 10;
    QTest::newRow("desktop default size") << "MS Sans Serif" << 0 << 0 << 8;
    QTest::newRow("bold italic 20 pixels") << "Arial" << -20 << int(TFont::fsBold | TFont::fsItalic) << 15;
    QTest::newRow("underlined, struck out") << "Courier New" << -11 << int(TFont::fsUnderline | TFont::fsStrikeOut) << 8;
    QTest::newRow("a family nobody has") << "Wingdings" << -16 << 0 << 12;
}

void TestFontDialog::untouchedKeepsTheFont()
{
    QFETCH(QString, name);
    QFETCH(int, height);
    QFETCH(int, style);
    QFETCH(int, points);
    TFont font;
    font.setName(name);
    font.setHeight(height);
    font.setStyle(TFont::TFontStyles(style));
    font.setCharset(RUSSIAN_CHARSET);
    font.setColor(clNavy);

    TFontDialog dialog(font);
    const QFont opened = dialog.currentFont();
    // The requested family may not be installed, so the expected name is the one Qt resolves to on
    // this machine.
    const QFontInfo drawn(font.toQFont());
    QCOMPARE(opened.family(), drawn.family());
    QCOMPARE(opened.pointSize(), points);
    QCOMPARE(opened.bold(), font.Style().testFlag(TFont::fsBold));
    QCOMPARE(opened.italic(), font.Style().testFlag(TFont::fsItalic));
    QCOMPARE(opened.underline(), font.Style().testFlag(TFont::fsUnderline));
    QCOMPARE(opened.strikeOut(), font.Style().testFlag(TFont::fsStrikeOut));

    TFont chosen(font);
    dialog.ChosenFont(chosen);
    QVERIFY(chosen.sameAs(font));
}

void TestFontDialog::pickedSizeBecomesAPixelHeight_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("height");
    // Height is -(points * 96 / 72), rounded: 8 points give 10.67, stored as -11.
    QTest::newRow("8") << 8 << -11;
    QTest::newRow("9") << 9 << -12;
    QTest::newRow("14") << 14 << -19;
    QTest::newRow("72") << 72 << -96;
}

void TestFontDialog::pickedSizeBecomesAPixelHeight()
{
    QFETCH(int, points);
    QFETCH(int, height);
    TFont font;
    font.setHeight(-16);  // 12 points: every row is a change
    TFontDialog dialog(font);
    typeSize(dialog, points);
    TFont chosen(font);
    dialog.ChosenFont(chosen);
    QCOMPARE(chosen.Height(), height);
    QCOMPARE(chosen.Name(), font.Name());
    QCOMPARE(chosen.Style(), font.Style());
}

void TestFontDialog::colourButtonChoosesTheFontColour()
{
    TScopedScriptedDialogs dialogs;
    // One answer is used per click: the empty one leaves the colour unchanged, the second picks
    // teal.
    dialogs.ColorAnswers = {std::nullopt, clTeal};
    TFont font;
    TFontDialog dialog(font);
    QVERIFY(dialog.ColorBtn);
    QTest::mouseClick(dialog.ColorBtn, Qt::LeftButton);
    QCOMPARE(dialog.Color(), clWindowText);
    QTest::mouseClick(dialog.ColorBtn, Qt::LeftButton);
    // The colour dialog came up with the font's colour each time.
    QCOMPARE(dialogs.texts(QStringLiteral("color")),
             QStringList({QString::number(quint32(clWindowText), 16), QString::number(quint32(clWindowText), 16)}));
    QCOMPARE(dialog.Color(), clTeal);
    TFont chosen(font);
    dialog.ChosenFont(chosen);
    QCOMPARE(chosen.Color(), clTeal);
    QCOMPARE(chosen.Height(), font.Height());
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
