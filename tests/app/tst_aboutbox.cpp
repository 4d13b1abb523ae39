/*
 * Drives the about box as a user would and checks its layout, its label animation, its icon, its
 * links and its opening from the station's menu. Except in the menu case, a test builds the box by
 * itself. The animation is tested by stopping the box's timer and calling its handler a set number
 * of times, so the results do not depend on real time. Only the menu case starts the station and
 * lets the real timer run. The helpers read the animation from label colours and font sizes,
 * because a label that has vanished is still a visible widget painted in the background colour.
 */
#include "app/AboutBox.h"
#include "app/MainForm.h"
#include "toolkit/Font.h"
#include "toolkit/HelpViewer.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Takes the addresses the box hands to the desktop instead of opening them.
class TUrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival, so a test can check both which address came and that no second one
    // did.
    QList<QUrl> Opened;

public slots:
    // setUrlHandler() finds this slot by the string "open", so the name here and the one given
    // there must stay the same.
    void open(const QUrl &url) { Opened << url; }
};

// A vanished label is not hidden for Qt: its text takes the window colour of the box. isVisible()
// would therefore not tell the two states apart, and the colours are compared instead.
bool shown(const TAboutBox &box, const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) != box.palette().color(QPalette::Window);
}

// Which of the three labels are drawn in their own colour, "P", "V", "C".
QString shownLabels(const TAboutBox &box)
{
    // The letters come in this fixed order whichever label has its turn, so version and comments
    // together always read "VC".
    QString labels;
    if (shown(box, box.ProductName))
        labels += QLatin1Char('P');
    if (shown(box, box.Version))
        labels += QLatin1Char('V');
    if (shown(box, box.Comments))
        labels += QLatin1Char('C');
    return labels;
}

// Gives an empty string for null or for a foreign label, so a wrong label fails the comparison
// with its expected letter.
QString letterOf(const TAboutBox &box, const QLabel *label)
{
    return label == box.ProductName ? QStringLiteral("P")
         : label == box.Version     ? QStringLiteral("V")
         : label == box.Comments    ? QStringLiteral("C")
                                    : QString();
}

// The pixel size a label should have, worked out through TFont so that points are converted by the
// toolkit's own rule. The labels are italic, and only the version is bold.
int pixelSize(int points, bool bold)
{
    TFont font;
    font.setSize(points);
    // The empty TFontStyles() gives both branches of the choice the same type.
    font.setStyle(TFont::fsItalic | (bold ? TFont::fsBold : TFont::TFontStyles()));
    return font.toQFont().pixelSize();
}

} // namespace

class TestAboutBox : public TStationTest
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // left the test early.
    void cleanup();

    void layout();
    void turnsOverTheTicks_data();
    void turnsOverTheTicks();
    void iconToggles();
    void linksOpenTheGuideAndTheWebPage();
    void openedFromTheMenu();
};

void TestAboutBox::cleanup()
{
    stopStation();
}

void TestAboutBox::layout()
{
    // The box is neither shown nor activated here, so these are its values before the animation
    // starts: timer idle, size 0, no label in turn, and all three labels in their own colours.
    TAboutBox box;
    QCOMPARE(box.size(), QSize(416, 280));
    QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 397, 225));
    QCOMPARE(box.Image1->geometry(), QRect(8, 8, 202, 165));
    QCOMPARE(box.ProgramIcon->geometry(), QRect(40, 108, 25, 21));
    QCOMPARE(box.OKButton->geometry(), QRect(151, 240, 102, 25));
    QVERIFY(box.OKButton->isDefault());
    // One tick each 40 ms makes 25 ticks a second, so a round of 108 ticks takes about 4.3
    // seconds.
    QCOMPARE(box.Timer1->interval(), 40);
    QVERIFY(!box.Timer1->isActive());
    QCOMPARE(box.FontSize(), 0);
    QCOMPARE(box.ResizingLabel(), nullptr);
    QCOMPARE(shownLabels(box), QStringLiteral("PVC"));
    // The picture is ours and drawn: not one colour all over.
    const QImage picture = box.Image1->grab().toImage();
    QVERIFY(picture.pixelColor(20, 20) != picture.pixelColor(100, 130));
    // The labels that wait for their turn keep their top left corner.
    QCOMPARE(box.Version->pos(), QPoint(240, 156));
    QCOMPARE(box.Comments->geometry().topLeft(), QPoint(236, 16));
}

// Each row starts from a new box and gives its whole state after that many ticks. The first growth
// ends at tick 19 and each later phase takes 18 more, which gives the turning points 37, 55, 73,
// 91, 109 and 127.
void TestAboutBox::turnsOverTheTicks_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("resizing");  // the label in turn after the ticks
    QTest::addColumn<int>("size");          // the animation's font size
    QTest::addColumn<bool>("growing");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QString>("shownLabels");
    QTest::addColumn<QList<int>>("sizes");  // product name, version, comments
    QTest::addColumn<bool>("iconLarge");

    // A label has this size until its first turn. When a turn passes on, the next label keeps its
    // old font until the following tick, so at tick 37 the name still has this size though the
    // animation stands at 1.
    const int L = TAboutBox::LargestSize;
    // The name vanishes at once and the version grows from 2 ...
    QTest::newRow("first tick") << 1 << "V" << 1 << true << 2 << "VC" << QList<int>{L, L, L} << false;
    QTest::newRow("version grows") << 2 << "V" << 2 << true << 2 << "VC" << QList<int>{L, 2, L} << false;
    // ... to 19, where the comments take over and the icon jumps to the picture's size.
    QTest::newRow("version full") << 19 << "C" << 19 << false << 3 << "VC" << QList<int>{L, 19, L} << true;
    QTest::newRow("comments shrink") << 20 << "C" << 18 << false << 3 << "VC" << QList<int>{L, 19, 18} << true;
    // The comments shrink to 1 and vanish; the name comes back in purple.
    QTest::newRow("comments gone") << 37 << "P" << 1 << true << 1 << "PV" << QList<int>{L, 19, 1} << true;
    QTest::newRow("name grows") << 38 << "P" << 2 << true << 1 << "PV" << QList<int>{2, 19, 1} << true;
    // 37 + 18 = 55. This is the second full size, so the icon, large since tick 19, goes back to
    // small.
    QTest::newRow("name full") << 55 << "V" << 19 << false << 2 << "PV" << QList<int>{19, 19, 1} << false;
    QTest::newRow("version shrinks") << 56 << "V" << 18 << false << 2 << "PV" << QList<int>{19, 18, 1} << false;
    // Reaching 1 does not move the icon, so it stays small from tick 55 until the next full size
    // at 91.
    QTest::newRow("version gone") << 73 << "C" << 1 << true << 3 << "PC" << QList<int>{19, 1, 1} << false;
    QTest::newRow("comments full") << 91 << "P" << 19 << false << 1 << "PC" << QList<int>{19, 1, 19} << true;
    // 1 + 108 = 109, so the turn is the same as after the first tick. The sizes differ, since each
    // label has been animated by now, and the icon is large after three toggles at 19, 55 and 91.
    QTest::newRow("name gone") << 109 << "V" << 1 << true << 2 << "VC" << QList<int>{1, 1, 19} << true;
    // One round of the three takes 108 ticks; the icon toggles at every full size.
    QTest::newRow("round again") << 127 << "C" << 19 << false << 3 << "VC" << QList<int>{1, 19, 19} << false;
}

void TestAboutBox::turnsOverTheTicks()
{
    QFETCH(int, ticks);
    QFETCH(QString, resizing);
    QFETCH(int, size);
    QFETCH(bool, growing);
    QFETCH(int, turn);
    QFETCH(QString, shownLabels);
    QFETCH(QList<int>, sizes);
    QFETCH(bool, iconLarge);

    TAboutBox box;
    box.FormActivate();
    QVERIFY(box.Timer1->isActive());
    box.Timer1->stop();  // the test is the clock
    for (int i = 0; i < ticks; ++i)
        box.Timer1Timer();

    QCOMPARE(letterOf(box, box.ResizingLabel()), resizing);
    QCOMPARE(box.FontSize(), size);
    QCOMPARE(box.Growing(), growing);
    QCOMPARE(box.Turn(), turn);
    // The fetched variable hides the helper of the same name, so the helper needs the leading
    // "::".
    QCOMPARE(::shownLabels(box), shownLabels);
    const QList<QLabel *> labels{box.ProductName, box.Version, box.Comments};
    for (int i = 0; i < 3; ++i) {
        // The size the box remembers and the font really set on the label are checked separately,
        // so they cannot drift apart unnoticed.
        QCOMPARE(box.LabelSize(labels[i]), sizes[i]);
        QCOMPARE(labels[i]->font().pixelSize(), pixelSize(sizes[i], labels[i] == box.Version));
    }
    QCOMPARE(box.IconLarge(), iconLarge);
    // The small icon has two places. It keeps its first one until it has been large once, and
    // returns from then on to a smaller one, 11 by 10 instead of 25 by 21.
    const QRect small = ticks < TAboutBox::LargestSize ? QRect(40, 108, 25, 21) : QRect(40, 104, 11, 10);
    QCOMPARE(box.ProgramIcon->geometry(), iconLarge ? QRect(8, 8, 202, 165) : small);
    // A label in its own colour keeps it: purple, blue, black.
    if (shown(box, box.ProductName))
        QCOMPARE(box.ProductName->palette().color(QPalette::WindowText), QColor(0x80, 0, 0x80));
    if (shown(box, box.Version))
        QCOMPARE(box.Version->palette().color(QPalette::WindowText), QColor(0, 0, 0xff));
    if (shown(box, box.Comments))
        QCOMPARE(box.Comments->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void TestAboutBox::iconToggles()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QList<QRect> places{QRect(8, 8, 202, 165), QRect(40, 104, 11, 10), QRect(8, 8, 202, 165)};
    for (const QRect &place : places) {
        // The centre is taken anew for each click because the click before changed the size of the
        // icon.
        QTest::mouseClick(box.ProgramIcon, Qt::LeftButton, {}, box.ProgramIcon->rect().center());
        QCOMPARE(box.ProgramIcon->geometry(), place);
    }
    // Drawn over the picture, not under it.
    QCOMPARE(box.Panel1->childAt(QPoint(45, 108)), box.ProgramIcon);
}

void TestAboutBox::linksOpenTheGuideAndTheWebPage()
{
    TUrlRecorder desktop;
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "open");

    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.Label2, Qt::LeftButton, {}, box.Label2->rect().center());
    // The whole list is compared, so opening the page twice would fail as well.
    QCOMPARE(desktop.Opened, QList<QUrl>{QUrl(TAboutBox::WebAddress())});
    QCOMPARE(box.Label2->cursor().shape(), Qt::PointingHandCursor);

    // Not installed beside the test: the guide opens in the station's own help window.
    QVERIFY(!QFileInfo::exists(TAboutBox::InstalledGuide()));
    QVERIFY(TAboutBox::InstalledGuide().endsWith(QStringLiteral("/share/tarvel/help/index.html")));
    QTest::mouseClick(box.URlLabel, Qt::LeftButton, {}, box.URlLabel->rect().center());
    // The help window is looked up as a child of the box, so it is destroyed together with the
    // box.
    auto *viewer = box.findChild<THelpViewer *>();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->source(), THelpViewer::TopicUrl(QString()));
    // Still the one address from the first click: the guide did not go to the desktop.
    QCOMPARE(desktop.Opened.size(), 1);
    // The second red label does nothing.
    QTest::mouseClick(box.Label1, Qt::LeftButton, {}, box.Label1->rect().center());
    QCOMPARE(desktop.Opened.size(), 1);

    // Handlers belong to the whole process while the recorder is a local object, so they must be
    // removed before it goes.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestAboutBox::openedFromTheMenu()
{
    startStation();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

    // QPointer turns null when the box is destroyed, which the last check relies on.
    QPointer<TAboutBox> opened;
    bool startedOnOpening = false;
    int sizeAfterTicks = 0;
    bool stoppedOnClosing = false;
    QPoint centreOffset;
    // The handler returns an int and so cannot use QVERIFY, which leaves with a bare return. It
    // notes what it sees in the locals above, and they are checked after the menu click.
    m_dialogs->ExecHandler = [&](QDialog &dialog) {
        opened = qobject_cast<TAboutBox *>(&dialog);
        if (!opened)
            return int(QDialog::Rejected);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        startedOnOpening = opened->Timer1->isActive();
        // 200 ms hold about five ticks of 40 ms. A busy machine may deliver fewer, so the check
        // below only asks for a size above 0.
        QTest::qWait(200);  // a few ticks of the real timer
        sizeAfterTicks = opened->FontSize();
        centreOffset = dialog.geometry().center() - dialog.screen()->availableGeometry().center();
        QTest::mouseClick(opened->OKButton, Qt::LeftButton);
        stoppedOnClosing = !opened->Timer1->isActive() && !dialog.isVisible();
        return dialog.result();
    };

    QMenuBar *bar = m_main->menuBar();
    QAction *helpMenu = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == QStringLiteral("&?"))
            helpMenu = a;
    QVERIFY(helpMenu);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(helpMenu).center());
    QMenu *menu = helpMenu->menu();
    // The click on the menu needs its final geometry, so the test waits until the menu is open.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(FindControl<QAction>(*m_main, "About")).center());

    QCOMPARE(m_dialogs->texts(QStringLiteral("exec")).size(), 1);
    QVERIFY(startedOnOpening);
    QVERIFY(sizeAfterTicks > 0);
    QVERIFY(stoppedOnClosing);
    // One pixel of difference is allowed, since halving an even width or height in whole pixels
    // rounds.
    QVERIFY2(qAbs(centreOffset.x()) <= 1 && qAbs(centreOffset.y()) <= 1, qPrintable(QStringLiteral("%1,%2").arg(centreOffset.x()).arg(centreOffset.y())));
    // Made for one showing and gone with it.
    QVERIFY(opened.isNull());
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
