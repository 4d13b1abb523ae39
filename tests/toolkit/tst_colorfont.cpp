/*
 * Checks the toolkit's colours, fonts and cursors against fixed tables, both as plain values and
 * as the Qt objects they turn into. A test with a _data partner runs once per table row: Qt Test
 * calls the partner first, and QFETCH then picks the row's columns by name and exact type. The
 * test object has no data members, so rows depend on each other only through application-wide
 * state. That state is the palette and the stack of override cursors, and the tests that change it
 * put it back before the next row.
 */
#include "toolkit/Color.h"
#include "toolkit/Cursors.h"
#include "toolkit/Font.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot ending in _data is not run as a test itself, so renaming a test means
// renaming its partner too.
class TestColorFont : public QObject
{
    Q_OBJECT

private slots:
    void colorIdents_data();
    void colorIdents();
    void unnamedColorHasNoIdent();
    void identsIgnoreCase();
    void rgbByteOrder();
    void flagColorsResolve_data();
    void flagColorsResolve();
    void systemColorsFollowPalette_data();
    void systemColorsFollowPalette();

    void sizeToHeight_data();
    void sizeToHeight();
    void heightToSize_data();
    void heightToSize();
    void changedOncePerChange();
    void assignEmitsOnce();
    void qtFont_data();
    void qtFont();
    void charsetIdents();

    void cursorIdents();
    void screenCursorRoundTrip_data();
    void screenCursorRoundTrip();
    void defaultCursorRemovesEveryOverride();
};

void TestColorFont::colorIdents_data()
{
    // Numbers must be streamed with exactly the column's type, hence the quint32 casts below.
    // String literals are an exception: Qt Test turns them into QString.
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("ident");
    QTest::newRow("black") << quint32(0x000000) << "clBlack";
    // A colour keeps red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
    // notation. 0x0000FF is therefore red and 0xFF0000 blue.
    QTest::newRow("red is the low byte") << quint32(0x0000FF) << "clRed";
    QTest::newRow("blue is the high byte") << quint32(0xFF0000) << "clBlue";
    QTest::newRow("money green") << quint32(0xC0DCC0) << "clMoneyGreen";
    // With the top bit set the value stands for a system colour, and its low bits are not red,
    // green and blue. Such a colour still has to keep its exact value through the name and back.
    QTest::newRow("button face") << quint32(0x8000000F) << "clBtnFace";
    QTest::newRow("button shadow") << quint32(0x80000010) << "clBtnShadow";
    QTest::newRow("button highlight") << quint32(0x80000014) << "clBtnHighlight";
    QTest::newRow("3-D dark shadow") << quint32(0x80000015) << "cl3DDkShadow";
    QTest::newRow("menu bar") << quint32(0x8000001E) << "clMenuBar";
    QTest::newRow("none") << quint32(0x1FFFFFFF) << "clNone";
    QTest::newRow("default") << quint32(0x20000000) << "clDefault";
}

void TestColorFont::colorIdents()
{
    QFETCH(quint32, value);
    QFETCH(QString, ident);
    QString name;
    QVERIFY(ColorToIdent(ColorFromValue(value), name));
    QCOMPARE(name, ident);
    // White is the value of no row, so a lookup that returned true without storing a colour would
    // fail the comparison.
    TColor color = clWhite;
    QVERIFY(IdentToColor(ident, color));
    QCOMPARE(quint32(color), value);
}

void TestColorFont::unnamedColorHasNoIdent()
{
    // The text is filled in beforehand to show that a failed lookup leaves the output argument as
    // it was. The colour below is preset for the same reason.
    QString name = QStringLiteral("untouched");
    QVERIFY(!ColorToIdent(RGBColor(1, 2, 3), name));
    QCOMPARE(name, QStringLiteral("untouched"));
    TColor color = clWhite;
    QVERIFY(!IdentToColor(QStringLiteral("clChartreuse"), color));
    QCOMPARE(color, clWhite);
}

void TestColorFont::identsIgnoreCase()
{
    TColor color = clWhite;
    QVERIFY(IdentToColor(QStringLiteral("CLBTNFACE"), color));
    QCOMPARE(color, clBtnFace);
}

void TestColorFont::rgbByteOrder()
{
    // clRed is 0x0000FF, and its low byte must arrive as QColor's red.
    QCOMPARE(ColorToQColor(clRed), QColor(255, 0, 0));
    QCOMPARE(ColorToQColor(clNavy), QColor(0, 0, 128));
    // Red 0x12 goes to bits 0-7, green 0x34 to bits 8-15 and blue 0x56 to bits 16-23, which gives
    // 0x563412. Three different bytes make any swap visible.
    QCOMPARE(quint32(QColorToColor(QColor(0x12, 0x34, 0x56))), quint32(0x563412));
    QCOMPARE(ColorToRGB(RGBColor(0x12, 0x34, 0x56)), quint32(0x563412));
}

void TestColorFont::flagColorsResolve_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("rgb");
    // These two values are flags, yet drawing needs a real colour. Both results equal the low 24
    // bits: 0x1FFFFFFF leaves 0xFFFFFF and 0x20000000 leaves 0.
    QTest::newRow("none shows white") << quint32(clNone) << quint32(0xFFFFFF);
    QTest::newRow("default shows black") << quint32(clDefault) << quint32(0x000000);
}

void TestColorFont::flagColorsResolve()
{
    QFETCH(quint32, value);
    QFETCH(quint32, rgb);
    QCOMPARE(ColorToRGB(ColorFromValue(value)), rgb);
}

void TestColorFont::systemColorsFollowPalette_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::newRow("button face") << quint32(clBtnFace) << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("button shadow") << quint32(clBtnShadow) << int(QPalette::Active) << int(QPalette::Dark);
    QTest::newRow("button highlight") << quint32(clBtnHighlight) << int(QPalette::Active) << int(QPalette::Light);
    QTest::newRow("window text") << quint32(clWindowText) << int(QPalette::Active) << int(QPalette::WindowText);
    // clWindow is the background of text fields, so it follows Base and not the role that Qt calls
    // Window.
    QTest::newRow("window") << quint32(clWindow) << int(QPalette::Active) << int(QPalette::Base);
    QTest::newRow("highlight") << quint32(clHighlight) << int(QPalette::Active) << int(QPalette::Highlight);
    QTest::newRow("button text") << quint32(clBtnText) << int(QPalette::Active) << int(QPalette::ButtonText);
    // Gray text has no role of its own: it is the Text role of the Disabled group. Changing active
    // Text would not move it.
    QTest::newRow("gray text") << quint32(clGrayText) << int(QPalette::Disabled) << int(QPalette::Text);
    QTest::newRow("3-D dark shadow") << quint32(cl3DDkShadow) << int(QPalette::Active) << int(QPalette::Shadow);
    QTest::newRow("info background") << quint32(clInfoBk) << int(QPalette::Active) << int(QPalette::ToolTipBase);
}

void TestColorFont::systemColorsFollowPalette()
{
    QFETCH(quint32, value);
    QFETCH(int, group);
    QFETCH(int, role);
    // A palette no platform ships, so a fixed table cannot pass by accident.
    const QPalette original = QGuiApplication::palette();
    QPalette palette = original;
    // Only one role in one group changes, so a lookup in the wrong group or role shows the old
    // colour and fails.
    palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), QColor(0x12, 0x34, 0x56));
    QGuiApplication::setPalette(palette);
    const QColor shown = ColorToQColor(ColorFromValue(value));
    // The palette goes back before the comparison, because a failing QCOMPARE returns at once and
    // would leave the changed palette to the next rows.
    QGuiApplication::setPalette(original);
    QCOMPARE(shown, QColor(0x12, 0x34, 0x56));
}

void TestColorFont::sizeToHeight_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("height");
    // The heights fit size * 96 / 72 rounded to the nearest integer, with the sign turned: 8 gives
    // 10.67 and so -11, 7 gives 9.33 and so -9.
    QTest::newRow("8") << 8 << -11;
    QTest::newRow("7") << 7 << -9;
    QTest::newRow("9") << 9 << -12;
    QTest::newRow("10") << 10 << -13;
    QTest::newRow("12") << 12 << -16;
    QTest::newRow("negative size is a cell height") << -8 << 11;
}

void TestColorFont::sizeToHeight()
{
    QFETCH(int, size);
    QFETCH(int, height);
    TFont font;
    font.setSize(size);
    QCOMPARE(font.Height(), height);
}

void TestColorFont::heightToSize_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    // The way back is height * 72 / 96 with the sign turned. Height -11 gives 8.25 and so 8, -13
    // gives 9.75 and so 10, and -14 gives exactly 10.5, which goes to 11.
    QTest::newRow("-11") << -11 << 8;
    QTest::newRow("-13 rounds up") << -13 << 10;
    QTest::newRow("-14 is a half, away from zero") << -14 << 11;
    QTest::newRow("-15 rounds down") << -15 << 11;
    QTest::newRow("positive height") << 14 << -11;
}

void TestColorFont::heightToSize()
{
    QFETCH(int, height);
    QFETCH(int, size);
    TFont font;
    font.setHeight(height);
    QCOMPARE(font.Size(), size);
}

void TestColorFont::changedOncePerChange()
{
    TFont font;
    QSignalSpy spy(&font, &TFont::Changed);
    font.setColor(clRed);
    QCOMPARE(spy.count(), 1);
    // From here to the next count each setter receives the value the font already has, and none of
    // them may emit. Size 8 counts as unchanged because the comparison is made on the resulting
    // height.
    font.setColor(clRed);
    font.setSize(8); // already Height -11
    font.setName(QString::fromLatin1(TFont::DefaultName));
    font.setStyle({});
    QCOMPARE(spy.count(), 1);
    font.setStyle(TFont::fsBold | TFont::fsItalic);
    font.setSize(10);
    // One signal from the first colour, one from the style and one from the size. Setting two
    // style flags in one call is one change.
    QCOMPARE(spy.count(), 3);
}

void TestColorFont::assignEmitsOnce()
{
    TFont source;
    source.setName(QStringLiteral("Courier New"));
    source.setHeight(-16);
    source.setColor(clBlue);
    source.setStyle(TFont::fsUnderline);
    source.setCharset(RUSSIAN_CHARSET);
    source.setPitch(TFont::fpFixed);

    TFont font;
    // The spy watches only the target and is attached before Assign, so the signals of the
    // source's own setters are not counted.
    QSignalSpy spy(&font, &TFont::Changed);
    font.Assign(source);
    QCOMPARE(spy.count(), 1);
    QVERIFY(font.sameAs(source));
    // The fields are also compared one by one, since sameAs could overlook a field that Assign
    // forgot to copy.
    QCOMPARE(font.Name(), QStringLiteral("Courier New"));
    QCOMPARE(font.Height(), -16);
    QCOMPARE(font.Color(), clBlue);
    QCOMPARE(font.Style(), TFont::TFontStyles(TFont::fsUnderline));
    QCOMPARE(font.Charset(), RUSSIAN_CHARSET);
    QCOMPARE(font.Pitch(), TFont::fpFixed);
    // The fonts are equal by now, so assigning again must stay silent.
    font.Assign(source);
    QCOMPARE(spy.count(), 1);
}

void TestColorFont::qtFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "DejaVu Sans";
    QTest::newRow("Arial") << "Arial" << "DejaVu Sans";
    QTest::newRow("Courier New") << "Courier New" << "DejaVu Sans Mono";
    QTest::newRow("Times New Roman") << "Times New Roman" << "DejaVu Serif";
    QTest::newRow("other names pass") << "Liberation Sans" << "Liberation Sans";
}

void TestColorFont::qtFont()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    TFont font;
    font.setName(name);
    font.setSize(12);
    font.setStyle(TFont::fsBold | TFont::fsStrikeOut);
    const QFont qfont = font.toQFont();
    // QFont::family() returns the family that was asked for, not the one the system found, so the
    // test does not need these fonts installed.
    QCOMPARE(qfont.family(), family);
    // Size 12 is height -16, and a negative height becomes the pixel size without its sign.
    QCOMPARE(qfont.pixelSize(), 16);
    QVERIFY(qfont.bold());
    QVERIFY(!qfont.italic());
    QVERIFY(qfont.strikeOut());
    QVERIFY(qfont.styleStrategy() & QFont::NoAntialias);
}

void TestColorFont::charsetIdents()
{
    QString name;
    QVERIFY(CharsetToIdent(RUSSIAN_CHARSET, name));
    QCOMPARE(name, QStringLiteral("RUSSIAN_CHARSET"));
    TFontCharset charset = ANSI_CHARSET;
    QVERIFY(IdentToCharset(QStringLiteral("DEFAULT_CHARSET"), charset));
    QCOMPARE(charset, DEFAULT_CHARSET);
    // Charset 3 has no name, so the lookup must fail and not make one up.
    QVERIFY(!CharsetToIdent(TFontCharset(3), name));
}

void TestColorFont::cursorIdents()
{
    QString name;
    QVERIFY(CursorToIdent(crHandPoint, name));
    QCOMPARE(name, QStringLiteral("crHandPoint"));
    TCursor cursor = crDefault;
    QVERIFY(IdentToCursor(QStringLiteral("crSizeNWSE"), cursor));
    QCOMPARE(cursor, crSizeNWSE);
    QVERIFY(!IdentToCursor(QStringLiteral("crPointer"), cursor));
}

void TestColorFont::screenCursorRoundTrip_data()
{
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("shape");
    QTest::newRow("drag") << int(crDrag) << int(Qt::DragMoveCursor);
    QTest::newRow("hand") << int(crHandPoint) << int(Qt::PointingHandCursor);
    QTest::newRow("NE-SW") << int(crSizeNESW) << int(Qt::SizeBDiagCursor);
    QTest::newRow("NW-SE") << int(crSizeNWSE) << int(Qt::SizeFDiagCursor);
    QTest::newRow("N-S") << int(crSizeNS) << int(Qt::SizeVerCursor);
    QTest::newRow("W-E") << int(crSizeWE) << int(Qt::SizeHorCursor);
    QTest::newRow("all") << int(crSizeAll) << int(Qt::SizeAllCursor);
}

void TestColorFont::screenCursorRoundTrip()
{
    QFETCH(int, cursor);
    QFETCH(int, shape);
    Screen::setCursor(TCursor(cursor));
    // overrideCursor() is null while no override is set, so this check has to come before the
    // pointer is used.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(int(QGuiApplication::overrideCursor()->shape()), shape);
    QCOMPARE(int(Screen::Cursor()), cursor);
    // Takes the override off again, so that the next row's shape cannot come from this one.
    Screen::setCursor(crDefault);
}

void TestColorFont::defaultCursorRemovesEveryOverride()
{
    // Someone else's override underneath ours must go as well.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Two settings in a row check that the later one wins and that one return to crDefault undoes
    // both.
    Screen::setCursor(crDrag);
    Screen::setCursor(crHandPoint);
    QCOMPARE(Screen::Cursor(), crHandPoint);
    Screen::setCursor(crDefault);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(Screen::Cursor(), crDefault);
}

// The moc file included below holds the meta-object code of the class. A class with Q_OBJECT that
// is defined in a .cpp file needs that include at the end of the same file.
QTEST_MAIN(TestColorFont)
#include "tst_colorfont.moc"
