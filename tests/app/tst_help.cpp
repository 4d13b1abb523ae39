/*
 * Checks the help pages built into the program, both as raw HTML and as the viewer shows them. The
 * page tests read the resource folder directly: they match topics to pages, follow the links found
 * in the text and walk from the contents to every page. The last test alone starts the station,
 * opens help with its button and moves about by clicking a link and the navigation strip.
 */
#include "app/MainForm.h"
#include "toolkit/HelpViewer.h"
#include "FindControl.h"
#include "StationTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

namespace {

// The resource path as QFile and QDir take it; the viewer's addresses name the same folder as
// "qrc:/help/".
const QString HelpDir = QStringLiteral(":/help");

// A page that can't be opened gives an empty string, which the tests take to mean that there is no
// such page.
QString pageText(const QString &name)
{
    QFile file(HelpDir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList pages()
{
    return QDir(HelpDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// Takes the text between the double quotes of each href, fragment included: href="tcp.html#port"
// gives tcp.html#port. An address in single quotes is not found.
QStringList links(const QString &html)
{
    QStringList found;
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*\"([^\"]*)\""));
    for (const QRegularExpressionMatch &m : href.globalMatch(html))
        found << m.captured(1);
    return found;
}

// Where the link to `target` is drawn in the viewer, in viewport coordinates.
QPoint linkPoint(QTextBrowser &viewer, const QString &target)
{
    for (QTextBlock block = viewer.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text in one format, so its format carries the link address,
            // compared here in full.
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != target)
                continue;
            QTextCursor cursor(viewer.document());
            // The middle of the link's text, so that the click lands inside the link and not on
            // its edge.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            viewer.setTextCursor(cursor);
            // Scrolling has to come before measuring: cursorRect depends on the scroll position,
            // and a link further down would lie outside the viewport.
            viewer.ensureCursorVisible();
            return viewer.cursorRect(cursor).center();
        }
    // A point outside any viewport, so the caller's check of the rectangle fails when the link is
    // not there.
    return QPoint(-1, -1);
}

QToolButton *buttonOf(THelpViewer &viewer, QAction *action)
{
    return qobject_cast<QToolButton *>(viewer.findChild<QToolBar *>()->widgetForAction(action));
}

} // namespace

class TestHelp : public TStationTest
{
    Q_OBJECT

private slots:
    // Runs after every test, also those that never called startStation, so stopStation has to
    // accept that.
    void cleanup() { stopStation(); }

    void everyTopicHasItsPage_data();
    void everyTopicHasItsPage();
    void unknownTopicOpensTheContents();
    void linksBetweenPagesResolve();
    void everyPageIsReachedFromTheContents();
    void helpButtonOpensTheContentsAndItsLinksWalk();
};

void TestHelp::everyTopicHasItsPage_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("page");
    // An empty topic stands for the contents; the topics below are each named like their page, so
    // "tcp" expects tcp.html.
    QTest::newRow("contents") << QString() << "index.html";
    for (const char *topic : {"portlink", "lines_edit", "filelink", "header_tab", "axis_tab", "view_tab",
                              "change_tab", "format_tab", "picture_tab", "sound_setup_tab", "writer_tab", "tcp",
                              "limit_tab"})
        QTest::newRow(topic) << QString::fromLatin1(topic) << QString::fromLatin1(topic) + QStringLiteral(".html");
}

void TestHelp::everyTopicHasItsPage()
{
    QFETCH(QString, topic);
    QFETCH(QString, page);
    QCOMPARE(THelpViewer::TopicUrl(topic), QUrl(QStringLiteral("qrc:/help/") + page));

    const QString html = pageText(page);
    QVERIFY2(!html.isEmpty(), qPrintable(page));
    // Matches a heading with no attributes and no tags inside, so the pages have to keep their h1
    // plain.
    static const QRegularExpression heading(QStringLiteral("<h1>([^<]+)</h1>"));
    const QRegularExpressionMatch h1 = heading.match(html);
    QVERIFY2(h1.hasMatch(), qPrintable(page));
    // A guide, not a stub: a heading and some paragraphs of text.
    QVERIFY(h1.captured(1).trimmed().size() >= 5);

    THelpViewer viewer;
    viewer.setSource(THelpViewer::TopicUrl(topic));
    // Topic pages begin with the word of their link back to the contents; the contents page itself
    // is exempt.
    QVERIFY(viewer.toPlainText().startsWith(QStringLiteral("Содержание")) || topic.isEmpty());
    QVERIFY(viewer.toPlainText().contains(h1.captured(1).trimmed()));
    // Counted on the text shown, so markup does not help a short page reach the limit.
    QVERIFY2(viewer.toPlainText().size() > 400, qPrintable(page));
    QCOMPARE(viewer.documentTitle(), h1.captured(1).trimmed());
}

void TestHelp::unknownTopicOpensTheContents()
{
    QCOMPARE(THelpViewer::TopicUrl(QStringLiteral("no_such_topic")), QUrl(QStringLiteral("qrc:/help/index.html")));
    // A topic holding a path must not be pasted into the address: it falls back to the contents
    // like any unknown name.
    QCOMPARE(THelpViewer::TopicUrl(QStringLiteral("../icons/help")), QUrl(QStringLiteral("qrc:/help/index.html")));
}

void TestHelp::linksBetweenPagesResolve()
{
    static const QRegularExpression anchor(QStringLiteral("(?:name|id)\\s*=\\s*\"([^\"]*)\""));
    for (const QString &page : pages()) {
        for (const QString &link : links(pageText(page))) {
            const QString where = page + QStringLiteral(" -> ") + link;
            const QUrl url(link);
            // The pages travel inside the program: no link leaves them.
            QVERIFY2(url.scheme().isEmpty() && url.isRelative(), qPrintable(where));
            // A link such as "#top" has no path and points into its own page; "tcp.html#port" is
            // split into the page tcp.html and the fragment port.
            const QString target = url.path().isEmpty() ? page : url.path();
            const QString html = pageText(target);
            QVERIFY2(!html.isEmpty(), qPrintable(where));
            if (url.hasFragment()) {
                QStringList anchors;
                for (const QRegularExpressionMatch &m : anchor.globalMatch(html))
                    anchors << m.captured(1);
                // The fragment has to match a name or id in the target page, letter for letter.
                QVERIFY2(anchors.contains(url.fragment()), qPrintable(where));
            }
        }
    }
}

void TestHelp::everyPageIsReachedFromTheContents()
{
    // Pages are marked when they are queued, not when they are read, so pages that link to each
    // other are visited once and the walk ends.
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList queue{QStringLiteral("index.html")};
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        for (const QString &link : links(pageText(page))) {
            const QString target = QUrl(link).path();
            if (!target.isEmpty() && !reached.contains(target)) {
                reached.insert(target);
                queue << target;
            }
        }
    }
    // Kept in a variable because begin and end below must come from the same list.
    const QStringList all = pages();
    // Fails both ways: for a page that no chain of links reaches, and for a link to a page that
    // does not exist.
    QCOMPARE(QSet<QString>(all.begin(), all.end()), reached);
    // And every page leads back to the contents.
    for (const QString &page : all)
        QVERIFY2(page == QStringLiteral("index.html") || links(pageText(page)).contains(QStringLiteral("index.html")),
                 qPrintable(page));
}

void TestHelp::helpButtonOpensTheContentsAndItsLinksWalk()
{
    startStation();
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));

    QTest::mouseClick(FindControl<QToolButton>(*m_main, "HelpTB"), Qt::LeftButton);
    auto *viewer = m_main->findChild<THelpViewer *>();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    QVERIFY(viewer->toPlainText().startsWith(QStringLiteral("Tarvel — руководство оператора")));
    // Nothing has been left behind yet, so there is no page to go back to.
    QVERIFY(!viewer->BackAction->isEnabled());

    // A link of the contents, clicked where it is drawn.
    const QPoint link = linkPoint(*viewer, QStringLiteral("portlink.html"));
    QVERIFY(viewer->viewport()->rect().contains(link));
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, link);
    QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/portlink.html")));
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("Определение связи для элемента")));

    // The navigation strip above the page, not over it.
    QToolBar *strip = viewer->findChild<QToolBar *>();
    QVERIFY(strip->isVisible());
    QVERIFY(strip->geometry().bottom() < viewer->viewport()->geometry().top());

    QToolButton *back = buttonOf(*viewer, viewer->BackAction);
    QVERIFY(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    // Forward has somewhere to go just because Back was used: the history holds the contents and
    // portlink.html, and the clicks step between them.
    QTest::mouseClick(buttonOf(*viewer, viewer->ForwardAction), Qt::LeftButton);
    QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/portlink.html")));
    QTest::mouseClick(buttonOf(*viewer, viewer->ContentsAction), Qt::LeftButton);
    QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
