#pragma once

#include "instruments/BaseIndicator.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTreeWidget>

class QStandardItem;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class TCRForm;
class TProject;

// The variable list of the link dialog. The dialog's rules want to hear of
// a click anywhere in the list, empty space included, and of a press of any
// button; Qt's view reports neither, so this one does, after its own handling
// (selection, check box toggling) has run.
class TLinkListView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TLinkListView(QWidget *parent = nullptr);

signals:
    // A left click or double click, over an entry or not.
    void listClicked();
    // A mouse button went down at `pos` (viewport coordinates).
    void mousePressed(Qt::MouseButton button, const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// "Определение связи для элемента": which variables one instrument of a room
// is linked to. It shows a copy of the outputs (control instrument) or the
// inputs (display instrument, recorder) with a check mark where the
// instrument is linked; OK turns the marks into links and broken links.
class TLinkForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLinkForm(TProject &project, QWidget *parent = nullptr);
    ~TLinkForm() override;
    Q_DISABLE_COPY(TLinkForm)

    // The room's "Св&язь" command for one of its instruments: opens the
    // dialog modally and, on OK, links and unlinks as the marks say.
    static void Run(TProject &project, TCRForm &room, TBaseIndicator *instrument);

    // Set by the opening room before the dialog is shown.
    TBaseIndicator::TControlMode Mode = TBaseIndicator::Indicator;
    bool Recorder = false;
    int Room = 0;
    int Instrument = 0;

    // Controls.
    QToolBar *ToolBar1 = nullptr;
    QToolButton *AddToolButton = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *ToolButton4 = nullptr;
    QToolButton *ToolButton5 = nullptr;
    QToolButton *ToolButton3 = nullptr;
    TLinkListView *ExistingLV = nullptr;
    // 0 delete, 1 add, 2 cancel, 3 OK, 4 help.
    QList<QIcon> ImageList1;

    // The result: one row per variable of the project's list, in order.
    int EntryCount() const;
    bool Checked(int row) const;
    QString EntryName(int row) const;
    // Makes every checked row a link of `instrument` and breaks the link of
    // every other row. The room calls it after OK.
    void ApplyTo(TBaseIndicator *instrument);

    // Event handlers.
    void FormActivate();
    void FormResize();
    void ExistingLVClick();
    void ExistingLVMouseDown(Qt::MouseButton button, const QPoint &pos);
    void AddToolButtonClick();
    void ToolButton5Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolBar();
    QToolButton *addToolButton(const QString &caption, int image);
    void buildList();
    void alignControls();
    // The project's list this dialog shows: outputs or inputs.
    QStandardItemModel *MainList() const;
    // A new unchecked row at the end of our list.
    QTreeWidgetItem *appendEntry(const QString &name, const QStringList &subItems);
    void copyEntry(const QStandardItem *source);
    bool linkedHere(const QStandardItem *entry) const;
    bool multipleLinks() const { return Mode == TBaseIndicator::Control || Recorder; }
    void setChecked(QTreeWidgetItem *entry, bool checked);
    void focusEntry(QTreeWidgetItem *entry);
    QTreeWidgetItem *selectedEntry() const;
    QTreeWidgetItem *lastCheckedEntry() const;

    TProject &m_project;
};
