#pragma once

#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QAction;
class QToolBar;

// The station's help file "GX.HLP": a window over the HTML pages that travel
// inside the program, one page a topic ("portlink", "lines_edit", ...), opened
// on a topic or on the contents when the topic is empty, with back, forward
// and contents buttons above the page. Each window that asks for help owns
// its viewer, so a modal dialog's help stays usable while the dialog is open.
class THelpViewer : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY(THelpViewer)

public:
    explicit THelpViewer(QWidget *parent = nullptr);

    // Shows the topic in the viewer of `owner`'s window, made on first use.
    static THelpViewer *Show(const QString &topic, QWidget *owner);
    static QUrl TopicUrl(const QString &topic);

    void ShowTopic(const QString &topic);

    QAction *BackAction = nullptr;
    QAction *ForwardAction = nullptr;
    QAction *ContentsAction = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolBar *m_navigation = nullptr;
};
