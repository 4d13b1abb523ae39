#include "HelpViewer.h"

#include <QApplication>
#include <QScreen>

namespace {

constexpr QSize ViewerSize(560, 420);

// A window of `size` centred on `anchor`, then moved (and, if need be,
// shrunk) into `available`.
QRect PlacedWithin(const QSize &size, const QRect &anchor, const QRect &available)
{
    QRect placed(QPoint(), size.boundedTo(available.size()));
    placed.moveCenter(anchor.center());
    placed.moveLeft(qBound(available.left(), placed.left(), available.left() + available.width() - placed.width()));
    placed.moveTop(qBound(available.top(), placed.top(), available.top() + available.height() - placed.height()));
    return placed;
}

} // namespace

THelpViewer::THelpViewer(QWidget *parent)
    : QTextBrowser(parent)
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("GX.HLP"));
    resize(ViewerSize);
}

THelpViewer *THelpViewer::Show(const QString &topic, QWidget *owner)
{
    QWidget *window = owner->window();
    auto *viewer = window->findChild<THelpViewer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!viewer)
        viewer = new THelpViewer(window);
    viewer->ShowTopic(topic);
    return viewer;
}

QUrl THelpViewer::TopicUrl(const QString &topic)
{
    QUrl url(QStringLiteral("qrc:/help/index.html"));
    if (!topic.isEmpty())
        url.setFragment(topic);
    return url;
}

void THelpViewer::ShowTopic(const QString &topic)
{
    setSource(TopicUrl(topic));
    // Placed over the window the operator works in, and all of it on the
    // screen; a viewer already open stays where the operator put it.
    if (!isVisible()) {
        const QWidget *anchor = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
        QScreen *where = anchor ? anchor->screen() : nullptr;
        if (where) {
            // Before its first showing the window knows no frame yet; the anchor's is the same kind.
            QSize frame = frameGeometry().size() - size();
            if (frame.isNull())
                frame = anchor->frameGeometry().size() - anchor->size();
            const QRect placed = PlacedWithin(size() + frame, anchor->frameGeometry(), where->availableGeometry());
            resize(placed.size() - frame);
            move(placed.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}
