#include "HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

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

    // The buttons stand in a strip of their own above the page, which
    // scrolls under them.
    m_navigation = new QToolBar(this);
    m_navigation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_navigation->setIconSize(QSize(16, 16));
    BackAction = m_navigation->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"), this,
                                         &QTextBrowser::backward);
    ForwardAction = m_navigation->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"),
                                            this, &QTextBrowser::forward);
    ContentsAction = m_navigation->addAction(QIcon(QStringLiteral(":/icons/help.svg")), QStringLiteral("Содержание"),
                                             this, [this] { setSource(TopicUrl(QString())); });
    BackAction->setEnabled(false);
    ForwardAction->setEnabled(false);
    connect(this, &QTextBrowser::backwardAvailable, BackAction, &QAction::setEnabled);
    connect(this, &QTextBrowser::forwardAvailable, ForwardAction, &QAction::setEnabled);
    setViewportMargins(0, m_navigation->sizeHint().height(), 0, 0);
}

void THelpViewer::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    const QRect inside = contentsRect();
    m_navigation->setGeometry(inside.left(), inside.top(), inside.width(), m_navigation->sizeHint().height());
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
    // One page a topic; a topic without a page opens the contents.
    const QString page = QStringLiteral("/help/%1.html").arg(topic);
    if (!topic.isEmpty() && QFile::exists(QLatin1Char(':') + page))
        return QUrl(QStringLiteral("qrc:") + page);
    return QUrl(QStringLiteral("qrc:/help/index.html"));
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
