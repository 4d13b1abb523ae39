/*
 * Builds and runs the dialog that ties the project's inputs and outputs to the variables of a data
 * server. One list shows either the inputs or the outputs, and a row's position in it is the
 * variable's number, the same number the channel's ReceiveMap and SendList hold. For inputs the
 * path is to connect, request the server's list, choose what to receive, and then assign a
 * received variable to a row through a combo box laid over it. For outputs the published ones are
 * chosen first and described to the server by a separate button. Choices go into the channel as
 * they are made, not when OK is pressed.
 */
#include "TCPSettingForm.h"

#include "GetServerVar.h"
#include "TCPClient.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTcpSocket>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The outer size is 520 x 409; this is what lies inside the frame.
constexpr QSize ClientSize(512, 382);
// The icon number is kept as item data beside the picture, because a QIcon cannot be turned back
// into its number and RowIcon needs it.
constexpr int IconRole = Qt::UserRole;
constexpr int StatusPanelWidth = 100;

QToolButton *addToolButton(QToolBar *bar, const QString &hint, const char *picture)
{
    auto *button = new QToolButton(bar);
    button->setToolTip(hint);
    // The picture is the bare resource name: "add-input" loads ":/icons/add-input.svg".
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(picture))));
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

QPushButton *addButton(QBoxLayout *layout, const QString &caption)
{
    auto *button = new QPushButton(caption);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in the
    // address field would press one of them.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

} // namespace

// The channel, the project and the chooser are kept by reference, so they must outlive the dialog.
// The lists are filled last, when the widgets they write to exist.
TTCPSettingForm::TTCPSettingForm(TTCPChannel &channel, TProject &project, TGetServerVar &chooser, QWidget *parent)
    : QDialog(parent)
    , m_channel(channel)
    , m_project(project)
    , m_chooser(chooser)
{
    setWindowTitle(QStringLiteral("Настройка клиентской связи по TCP/IP "));
    resize(ClientSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(20, 20));
    InputToolButton = addToolButton(ToolBar1, QStringLiteral("Входы"), "add-input");
    InputToolButton->setCheckable(true);
    InputToolButton->setChecked(true);
    OutputToolButton = addToolButton(ToolBar1, QStringLiteral("Выходы"), "add-output");
    OutputToolButton->setCheckable(true);
    ServerToolBtn = addToolButton(ToolBar1, QStringLiteral("Данные сервера"), "server-output");
    ToolBar1->addSeparator();
    ToolButton1 = addToolButton(ToolBar1, QStringLiteral("Связь"), "tcpip");
    // Two buttons that have never had a command.
    addToolButton(ToolBar1, QString(), "send");
    addToolButton(ToolBar1, QString(), "exchange-files");
    HelpToolButton = addToolButton(ToolBar1, QString(), "help");
    layout->addWidget(ToolBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    VarListView = new QTreeWidget;
    VarListView->setRootIsDecorated(false);
    VarListView->setHeaderLabels({QStringLiteral("Вход"), QStringLiteral("Сервер")});
    VarListView->setColumnWidth(0, 100);
    VarListView->header()->setStretchLastSection(true);
    Splitter1->addWidget(VarListView);
    // A child of the viewport, not of the dialog, so that the cell rectangle from visualRect can
    // be used as its geometry unchanged. It stays hidden until a row that may take a server
    // variable is selected.
    ServerVarComboBox = new QComboBox(VarListView->viewport());
    ServerVarComboBox->hide();

    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(new QLabel(QStringLiteral("IP Сервера:")));
    MaskEdit1 = new QLineEdit;
    // Each 0 in the mask permits a digit without requiring one, and the space after the semicolon
    // stands for an empty place. Incomplete addresses are therefore possible here, and
    // PresetAddress sorts them out.
    MaskEdit1->setInputMask(QStringLiteral("000.000.000.000; "));
    MaskEdit1->setMaxLength(15);
    MaskEdit1->setText(QStringLiteral("   .   .   .   "));
    sideLayout->addWidget(MaskEdit1);
    ConnectBitBtn = addButton(sideLayout, QStringLiteral("Connect"));
    DisConnect = addButton(sideLayout, QStringLiteral("Откл."));
    SendInfBtn = addButton(sideLayout, QStringLiteral("Послать переменные"));
    GetServerVarBtn = addButton(sideLayout, QStringLiteral("Получить переменные"));
    sideLayout->addStretch();
    auto *closing = new QHBoxLayout;
    OKBtn = addButton(closing, QStringLiteral("OK"));
    HelpBtn = addButton(closing, QStringLiteral("&Помощь"));
    CancelBtn = addButton(closing, QStringLiteral("Отмена"));
    sideLayout->addLayout(closing);
    Splitter1->addWidget(side);
    // Extra width goes to the side panel when the dialog grows. At the start the list has 220 of
    // the 512 pixels and the side panel the other 292.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({220, ClientSize.width() - 220});
    layout->addWidget(Splitter1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const QString captions[3] = {QStringLiteral("Client"), QStringLiteral("Address"), QStringLiteral("Status")};
    // The last panel runs to the dialog's edge: the state is read whole.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(captions[i]);
        const bool last = i == 2;
        if (last)
            m_panels[i]->setMinimumWidth(StatusPanelWidth);
        else
            m_panels[i]->setFixedWidth(StatusPanelWidth);
        StatusBar1->addWidget(m_panels[i], last ? 1 : 0);
    }
    layout->addWidget(StatusBar1);

    // A connection left open by an earlier use can still be described to.
    SendInfBtn->setEnabled(m_channel.GXClientSocket->isOpen());

    connect(InputToolButton, &QToolButton::clicked, this, &TTCPSettingForm::InputToolButtonClick);
    connect(OutputToolButton, &QToolButton::clicked, this, &TTCPSettingForm::OutputToolButtonClick);
    connect(ServerToolBtn, &QToolButton::clicked, this, &TTCPSettingForm::ServerToolBtnClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TTCPSettingForm::ConnectBitBtnClick);
    connect(ConnectBitBtn, &QPushButton::clicked, this, &TTCPSettingForm::ConnectBitBtnClick);
    connect(DisConnect, &QPushButton::clicked, this, &TTCPSettingForm::DisConnectClick);
    connect(SendInfBtn, &QPushButton::clicked, this, &TTCPSettingForm::SendInfBtnClick);
    connect(GetServerVarBtn, &QPushButton::clicked, this, &TTCPSettingForm::GetServerVarBtnClick);
    connect(HelpToolButton, &QToolButton::clicked, this, &TTCPSettingForm::HelpBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TTCPSettingForm::HelpBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The current item is null when the list loses its rows, hence the check before the row is
    // looked up.
    connect(VarListView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            VarListViewSelectItem(VarListView->indexOfTopLevelItem(item));
    });
    // The activated signal comes only from the user's choice. The setCurrentIndex call in
    // VarListViewSelectItem does not raise it, so merely selecting a row assigns nothing.
    connect(ServerVarComboBox, &QComboBox::activated, this, &TTCPSettingForm::ServerVarComboBoxChange);
    // Connect may return true and the host name still fail to resolve later. This brings the
    // button and the status panels back in line with State 0.
    connect(&m_channel, &TTCPChannel::connectFailed, this, [this] {
        SendInfBtn->setEnabled(false);
        RefreshStatus();
    });

    // The channel may still hold received variables from an earlier subscription, so the combo box
    // offers them from the start.
    RebuildComboBox();
    FillInputs();
}

QString TTCPSettingForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 3 ? m_panels[panel]->text() : QString();
}

// Gives -1 for a row that does not exist.
int TTCPSettingForm::RowIcon(int row) const
{
    const QTreeWidgetItem *item = VarListView->topLevelItem(row);
    return item ? item->data(0, IconRole).toInt() : -1;
}

// Number, picture and server text are set together so that the number RowIcon reads matches the
// picture shown.
void TTCPSettingForm::setRow(QTreeWidgetItem *item, int icon, const QString &server)
{
    item->setData(0, IconRole, icon);
    item->setIcon(0, TGetServerVar::ImageList().value(icon));
    item->setText(1, server);
}

// Rows are added in input order without gaps, so row 3 is input 3. Code that passes a row to the
// channel relies on this.
void TTCPSettingForm::FillInputs()
{
    VarListView->clear();
    const QStandardItemModel *inputs = m_project.Inputs();
    const QList<TFileDescription> &files = m_project.Exchange().InFiles();
    for (int number = 0; number < inputs->rowCount(); ++number) {
        auto *item = new QTreeWidgetItem(QStringList{Variables::Name(inputs->item(number))});
        // One exchange file carrying the input is enough to mark it; such a row gets no combo box
        // in VarListViewSelectItem.
        const bool fromFile = std::any_of(files.begin(), files.end(), [number](const TFileDescription &file) {
            return file.Vars.contains(number);
        });
        setRow(item, fromFile ? icFile : icPlain, fromFile ? QStringLiteral("file") : QString());
        VarListView->addTopLevelItem(item);
    }
}

void TTCPSettingForm::FillOutputs()
{
    VarListView->clear();
    const QStandardItemModel *outputs = m_project.Outputs();
    for (int number = 0; number < outputs->rowCount(); ++number) {
        auto *item = new QTreeWidgetItem(QStringList{Variables::Name(outputs->item(number))});
        setRow(item, icPlain, QString());
        VarListView->addTopLevelItem(item);
    }
}

void TTCPSettingForm::showList(bool outputs)
{
    ShowOutputs = outputs;
    InputToolButton->setChecked(!outputs);
    OutputToolButton->setChecked(outputs);
    // The combo box lies over a row that is about to be removed, so it must not stay visible.
    ServerVarComboBox->hide();
    if (outputs)
        FillOutputs();
    else
        FillInputs();
    VarListView->headerItem()->setText(0, outputs ? QStringLiteral("Выход") : QStringLiteral("Вход"));
}

void TTCPSettingForm::InputToolButtonClick()
{
    if (ShowOutputs)
        showList(false);
    // A click on a checkable button toggles it, so clicking the kind already shown would release
    // the button; this presses it again.
    InputToolButton->setChecked(true);
}

void TTCPSettingForm::OutputToolButtonClick()
{
    if (!ShowOutputs)
        showList(true);
    OutputToolButton->setChecked(true);
}

void TTCPSettingForm::ServerToolBtnClick()
{
    if (ShowOutputs)
        choosePublished();
    else
        chooseReceived();
}

void TTCPSettingForm::chooseReceived()
{
    QList<TGetServerVar::TRow> rows;
    for (const TVariableRecord &record : m_channel.ServerVariables) {
        // Kind 0 takes icon 2, kind 1 icon 3 and any other kind icon 4.
        const int icon = record.Kind() == 0 ? 2 : record.Kind() == 1 ? 3 : 4;
        rows.append({record.Name(), {record.Status()}, icon});
    }
    m_chooser.Prepare(QStringLiteral("Переменные сервера"), QStringLiteral("Получаемые переменные"), rows);
    if (TDialogs::instance().Exec(m_chooser) != QDialog::Accepted)
        return;
    // The rows were added in the order of ServerVariables, so the selection holds positions
    // Subscribe can use directly. Subscribe replaces the received variables and resets their
    // assignments, so the combo box has to be rebuilt after it. With selection {4, 0}, entry 1
    // becomes the record at position 4 and entry 2 the one at position 0.
    m_channel.Subscribe(m_chooser.Selection);
    RebuildComboBox();
}

// Relies on the list showing outputs, since its rows become the chooser's rows and the selected
// positions are then stored as output numbers.
void TTCPSettingForm::choosePublished()
{
    QList<TGetServerVar::TRow> rows;
    for (int row = 0; row < VarListView->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = VarListView->topLevelItem(row);
        rows.append({item->text(0), {item->text(1)}, RowIcon(row)});
    }
    m_chooser.Prepare(QStringLiteral("Существующие переменные"), QStringLiteral("Переменные для сервера"), rows);
    m_chooser.Preselect(m_channel.Client.SendList);
    if (TDialogs::instance().Exec(m_chooser) != QDialog::Accepted)
        return;
    // The new selection replaces the old one whole and in the order chosen. Nothing is sent yet;
    // SendInfBtnClick does that.
    m_channel.Client.SendList = m_chooser.Selection;
    for (const qint32 row : m_chooser.Selection)
        if (QTreeWidgetItem *item = VarListView->topLevelItem(row))
            setRow(item, icServer, item->text(1));
}

QString TTCPSettingForm::PresetAddress() const
{
    QString typed = MaskEdit1->text();
    typed.remove(QLatin1Char(' '));
    static const QRegularExpression whole(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return whole.match(typed).hasMatch() ? typed : TTCPChannel::DefaultAddress();
}

void TTCPSettingForm::ConnectBitBtnClick()
{
    // The old connection is closed before the address is asked for, so it stays closed even if the
    // user cancels the box.
    if (m_channel.GXClientSocket->isOpen())
        m_channel.Disconnect();
    const std::optional<QString> address = TDialogs::instance().InputQuery(
        QStringLiteral("Computer to connect to"), QStringLiteral("Address Name:"), PresetAddress());
    if (!address || address->trimmed().isEmpty())
        return;
    // True means only that the attempt has begun; a later failure arrives through connectFailed.
    SendInfBtn->setEnabled(m_channel.Connect(address->trimmed()));
    RefreshStatus();
}

void TTCPSettingForm::DisConnectClick()
{
    m_channel.Disconnect();
}

void TTCPSettingForm::SendInfBtnClick()
{
    m_channel.SendOutputDescriptions();
}

// Only sends the request. The records arrive later through the channel's read event, and the
// chooser shows those gathered by the time it is opened.
void TTCPSettingForm::GetServerVarBtnClick()
{
    m_channel.NeedServerVariable();
}

void TTCPSettingForm::HelpBtnClick()
{
    // A window of the dialog's own, usable while the modal dialog is open.
    THelpViewer::Show(QStringLiteral("tcp"), this);
}

// Only States 0 and 1 have a text here; in other states the last panel keeps what it showed.
void TTCPSettingForm::RefreshStatus()
{
    m_panels[1]->setText(m_channel.Client.Address);
    if (m_channel.Client.State == TTCPState::NoConnection)
        m_panels[2]->setText(QStringLiteral("Нет соединения"));
    else if (m_channel.Client.State == TTCPState::ConnectionOpened)
        m_panels[2]->setText(QStringLiteral("Сервер ждет данных"));
}

// Entry 0 means no assignment, so received variable n is always entry n + 1. The two methods below
// depend on that shift.
void TTCPSettingForm::RebuildComboBox()
{
    ServerVarComboBox->clear();
    ServerVarComboBox->addItem(QStringLiteral("не определено"));
    for (const TVariableRecord &record : m_channel.ReceivedVariables)
        ServerVarComboBox->addItem(record.Name());
}

void TTCPSettingForm::VarListViewSelectItem(int row)
{
    SelectedRow = row;
    const int icon = RowIcon(row);
    if (ShowOutputs || (icon != icPlain && icon != icServer)) {
        ServerVarComboBox->hide();
        return;
    }
    int entry = 0;
    if (icon == icServer) {
        // ReceiveMap runs from received variable to input, so the row is searched among its
        // values. Several variables may name the same input, and the last one is shown: with {-1,
        // 7, 7}, row 7 gives position 2 and entry 3. If none is found, entry 0 is shown.
        const qsizetype last = m_channel.Client.ReceiveMap.lastIndexOf(row);
        entry = last < 0 ? 0 : int(last) + 1;
    }
    ServerVarComboBox->setCurrentIndex(entry);
    ServerVarComboBox->setGeometry(VarListView->visualRect(VarListView->model()->index(row, 1)));
    ServerVarComboBox->show();
}

void TTCPSettingForm::ServerVarComboBoxChange(int index)
{
    QTreeWidgetItem *item = VarListView->topLevelItem(SelectedRow);
    if (!item)
        return;
    if (index >= 1) {
        // Entry 2 chosen on row 5 sets ReceiveMap[1] to 5.
        m_channel.AssignReceived(index - 1, SelectedRow);
        setRow(item, icServer, QStringLiteral("Cеть"));
    } else {
        // Clears every received variable that feeds this input, not just the one the combo box
        // showed.
        m_channel.UnassignInput(SelectedRow);
        setRow(item, icPlain, QStringLiteral("Не задано"));
    }
}
