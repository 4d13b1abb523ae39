/*
 * Runs each test against a fresh station and a loopback server, with dialogs opened through real
 * menu clicks. A test stores its script for the settings dialog, and if needed the chooser, in a
 * member function object. It then clicks a menu item, and the dialog handler installed by init()
 * shows the dialog, runs the matching script and hands back the dialog's result. Checks inside a
 * script look at the dialog while it is up; checks after the menu click look at the channel state
 * and the bytes that reached the server.
 */
#include "LoopbackServer.h"
#include "FindControl.h"
#include "StationTest.h"
#include "channels/GetServerVar.h"
#include "channels/TCPClient.h"
#include "channels/TCPSettingForm.h"
#include "toolkit/HelpViewer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>

#include <functional>
#include <memory>

// The TCP/IP client as the operator uses it: the menu opened with the mouse,
// the settings dialog's buttons clicked, variables chosen row by row in the
// chooser, and what the server on the other end receives.
class TestTcpOperator : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configureFromTheMenuThenSendData();
    void cancelLeavesTheChannelUnconfigured();
    void settingsRowsAndAssignments();
    void chooserButtonsFollowTheLists();
    void connectBox_data();
    void connectBox();
    void statusPanelsShowTheirWholeText();
    void helpOpensTheClientsPage_data();
    void helpOpensTheClientsPage();

private:
    // Opens the menu "&Установки" with a click on the menu bar and clicks `item` in it.
    void chooseFromMenu(QAction *item);
    static void clickRow(QTreeWidget *list, int row);
    static double valueAt(const QByteArray &bytes, int index);

    std::unique_ptr<TLoopbackServer> m_server;
    // Scripts for the two dialogs, called while the dialog is on screen. An empty one is skipped,
    // so the dialog then gives back whatever result it already holds.
    std::function<void(TTCPSettingForm &)> m_settings;
    std::function<void(TGetServerVar &)> m_chooser;
};

void TestTcpOperator::init()
{
    startStation();
    // The server has to be listening before a script presses a connect button, so it is created
    // here and not in the tests.
    m_server = std::make_unique<TLoopbackServer>();
    QVERIFY(m_server->Listening());
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    // Stands in for a blocking exec(): the script plays the operator in the same call stack, so no
    // timer or second event loop is needed to reach the buttons. A dialog that never gets exposed
    // counts as rejected.
    m_dialogs->ExecHandler = [this](QDialog &dialog) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        // The chooser is opened from inside the settings script, so this handler runs nested: the
        // outer call is still in m_settings while the inner one runs m_chooser.
        if (auto *form = qobject_cast<TTCPSettingForm *>(&dialog); form && m_settings)
            m_settings(*form);
        else if (auto *chooser = qobject_cast<TGetServerVar *>(&dialog); chooser && m_chooser)
            m_chooser(*chooser);
        // A click on OK or Cancel inside the script has already set the result. It is read before
        // the handler hides the dialog itself.
        const int result = dialog.result();
        dialog.hide();
        return result;
    };
}

void TestTcpOperator::cleanup()
{
    // The scripts capture locals of the finished test by reference, so they are dropped before the
    // station is taken down and can't be called with dangling references.
    m_settings = nullptr;
    m_chooser = nullptr;
    m_server.reset();
    stopStation();
}

void TestTcpOperator::chooseFromMenu(QAction *item)
{
    // Relies on the menu being the first object the action was added to. An action with no
    // associated object gives a null cast and fails the check below.
    auto *menu = qobject_cast<QMenu *>(item->associatedObjects().value(0));
    QVERIFY(menu);
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // The click triggers the action synchronously, so a dialog it opens has run its script and
    // closed by the time this helper returns. A failed QVERIFY in here leaves only the helper, not
    // the calling test.
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
}

void TestTcpOperator::clickRow(QTreeWidget *list, int row)
{
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list. The row must exist and be scrolled into view.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

double TestTcpOperator::valueAt(const QByteArray &bytes, int index)
{
    // Values lie packed as 8-byte little-endian doubles, so index 1 reads bytes 8 to 15. There is
    // no bounds check; callers compare the size first.
    return qFromLittleEndian<double>(bytes.constData() + 8 * index);
}

void TestTcpOperator::configureFromTheMenuThenSendData()
{
    for (int i = 0; i < 3; ++i)
        m_project->AddOutPut();
    m_project->AddInput();
    double values[3] = {10.25, 11.0, -7.5};
    // The slots are given addresses in a local array, so the test clears them before the array
    // goes out of scope.
    for (int i = 0; i < 3; ++i)
        m_project->OutValues.setSlot(i, &values[i]);
    // Answers the address question that the connect button will raise, so no input box waits for a
    // user.
    m_dialogs->InputAnswers = {TTCPChannel::DefaultAddress()};
    TTCPChannel &channel = m_main->Channel();

    // Shared with the chooser script by reference: the settings script refills it before each
    // opening, so one script serves both the received variables and the published outputs.
    QList<int> picks;
    m_chooser = [&](TGetServerVar &chooser) {
        for (const int row : picks) {
            clickRow(chooser.SourseListView, row);
            QTest::mouseClick(chooser.IncludeBtn, Qt::LeftButton);
        }
        QTest::mouseClick(chooser.OKBtn, Qt::LeftButton);
    };
    m_settings = [&](TTCPSettingForm &form) {
        QTest::mouseClick(form.ConnectBitBtn, Qt::LeftButton);
        QVERIFY(m_server->WaitForPeer());
        QCOMPARE(form.StatusText(1), TTCPChannel::DefaultAddress());
        QCOMPARE(form.StatusText(2), QStringLiteral("Сервер ждет данных"));
        QVERIFY(form.SendInfBtn->isEnabled());

        QTest::mouseClick(form.GetServerVarBtn, Qt::LeftButton);
        QVERIFY(m_server->WaitForBytes(26));
        // A command is a 26-byte record: a length byte, the text, then zero padding. Here 0x12 is
        // 18 characters, and 1 + 18 + 7 zeros make 26. The explicit size keeps the embedded zeros
        // in the comparison.
        QCOMPARE(m_server->Take(), QByteArray("\x12NeedServerVariable\0\0\0\0\0\0\0", 26));
        m_server->Send(ServerRecord("V0", "ok", 0) + ServerRecord("V1", "ok", 1) + ServerRecord("V2", "", 2)
                       + ServerRecord("V3", "", 9));
        QTRY_COMPARE(channel.ServerVariables.size(), 4);

        // Server variables 3 and then 1 to be received.
        picks = {3, 1};
        QTest::mouseClick(form.ServerToolBtn, Qt::LeftButton);
        QVERIFY(m_server->WaitForBytes(8));
        // Waiting a little longer lets surplus bytes arrive, so the exact comparison that follows
        // would notice a message that is too long or sent twice.
        QTest::qWait(20);
        // The request is a row of little-endian 32-bit indexes in the order of picking, 3 and then
        // 1, not in the server's order.
        QCOMPARE(m_server->Take(), QByteArray::fromHex("0300000001000000"));
        // One entry for "no variable" comes before the two received ones, so V3 is item 1 and V1
        // is item 2.
        QCOMPARE(form.ServerVarComboBox->count(), 3);
        QCOMPARE(form.ServerVarComboBox->itemText(1), QStringLiteral("V3"));

        // The second received one feeds the input.
        clickRow(form.VarListView, 0);
        QVERIFY(form.ServerVarComboBox->isVisible());
        QTest::keyClick(form.ServerVarComboBox, Qt::Key_End);
        // The map is indexed by received variable and holds the input it feeds, or -1. End picks
        // combo item 2, which is received variable 1, so slot 1 gets input 0 and V3 in slot 0
        // stays unassigned.
        QCOMPARE(channel.Client.ReceiveMap, QList<qint32>({-1, 0}));
        QCOMPARE(form.VarListView->topLevelItem(0)->text(1), QStringLiteral("Cеть"));

        // Outputs 2 and 0 published, and described.
        QTest::mouseClick(form.OutputToolButton, Qt::LeftButton);
        QCOMPARE(form.VarListView->headerItem()->text(0), QStringLiteral("Выход"));
        picks = {2, 0};
        QTest::mouseClick(form.ServerToolBtn, Qt::LeftButton);
        QCOMPARE(channel.Client.SendList, QList<qint32>({2, 0}));
        QCOMPARE(form.RowIcon(2), int(TTCPSettingForm::icServer));
        QTest::mouseClick(form.SendInfBtn, Qt::LeftButton);
        // Each description takes 264 bytes, so two outputs give 528 and the second begins at
        // offset 264. They follow the picking order: "Output2" with length byte 7 first, then
        // "Output" with length byte 6.
        QVERIFY(m_server->WaitForBytes(528));
        QTest::qWait(20);
        const QByteArray descriptions = m_server->Take();
        QCOMPARE(descriptions.size(), 528);
        QCOMPARE(descriptions.first(8), QByteArray("\x07Output2"));
        QCOMPARE(descriptions.sliced(264, 7), QByteArray("\x06Output"));

        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
    // A failed check inside a script returns only from that script, so the test has to stop here
    // itself.
    QVERIFY(!QTest::currentTestFailed());

    QCOMPARE(m_main->ChannelMode(), quint8(2));
    QCOMPARE(channel.Client.State, TTCPState::Ready);
    QVERIFY(m_server->WaitForBytes(26));
    QTest::qWait(20);
    // Accepting the dialog is followed by this command in the same 26-byte form: length 12, twelve
    // characters and 13 zeros.
    QCOMPARE(m_server->Take(), QByteArray("\x0cReadyToStart\0\0\0\0\0\0\0\0\0\0\0\0\0", 26));

    chooseFromMenu(FindControl<QAction>(*m_main, "TimeInterval"));
    QVERIFY(m_server->WaitForBytes(16));
    QTest::qWait(20);
    const QByteArray sent = m_server->Take();
    // Two published outputs make 2 × 8 bytes, in send list order: output 2 (-7.5), then output 0
    // (10.25). The value 11.0 of the unpublished output 1 must not appear.
    QCOMPARE(sent.size(), 16);
    QCOMPARE(valueAt(sent, 0), -7.5);
    QCOMPARE(valueAt(sent, 1), 10.25);
    m_project->OutValues.clear();
}

void TestTcpOperator::cancelLeavesTheChannelUnconfigured()
{
    m_project->AddOutPut();
    double value = 3;
    m_project->OutValues.setSlot(0, &value);
    // An output is put in the send list on purpose, so that an empty list can't be the reason
    // nothing is sent later.
    m_main->Channel().Client.SendList = {0};
    m_settings = [](TTCPSettingForm &form) { QTest::mouseClick(form.CancelBtn, Qt::LeftButton); };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
    QCOMPARE(m_main->ChannelMode(), quint8(0));
    QCOMPARE(m_main->Channel().Client.State, TTCPState::NoConnection);
    // Nothing configured: "SendData" sends nothing, and no settings dialog is left.
    QVERIFY(m_main->Channel().Connect(TTCPChannel::DefaultAddress()));
    QVERIFY(m_server->WaitForPeer());
    chooseFromMenu(FindControl<QAction>(*m_main, "TimeInterval"));
    // Silence can't be waited for as an event, so the server is given a fixed time in which stray
    // bytes would show up.
    QTest::qWait(50);
    QVERIFY(m_server->Received.isEmpty());
    QVERIFY(m_main->findChildren<TTCPSettingForm *>().isEmpty());
    m_project->OutValues.clear();
}

void TestTcpOperator::settingsRowsAndAssignments()
{
    for (int i = 0; i < 6; ++i)
        m_project->AddInput();
    m_project->AddOutPut();
    // Inputs 1 and 4 are fed from the file; the other four stay free for server variables.
    m_exchange->setInFiles({{m_dir->filePath(QStringLiteral("in.dat")), {1, 4}}});
    TTCPChannel &channel = m_main->Channel();
    // Filling the list directly gives the chooser its rows without a connection or a request to
    // the server.
    channel.ServerVariables = {TVariableRecord::FromBytes(ServerRecord("A", "", 0)),
                               TVariableRecord::FromBytes(ServerRecord("B", "", 0))};
    m_chooser = [](TGetServerVar &chooser) {
        QTest::mouseClick(chooser.IncAllBtn, Qt::LeftButton);
        QTest::mouseClick(chooser.OKBtn, Qt::LeftButton);
    };
    m_settings = [&](TTCPSettingForm &form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("Настройка клиентской связи по TCP/IP "));
        QCOMPARE(form.StatusText(0), QStringLiteral("Client"));
        QCOMPARE(form.StatusText(1), QStringLiteral("Address"));
        QCOMPARE(form.StatusText(2), QStringLiteral("Status"));
        QVERIFY(form.InputToolButton->isChecked());
        QCOMPARE(form.VarListView->topLevelItemCount(), 6);
        QCOMPARE(form.RowIcon(1), int(TTCPSettingForm::icFile));
        QCOMPARE(form.VarListView->topLevelItem(4)->text(1), QStringLiteral("file"));
        QCOMPARE(form.RowIcon(0), int(TTCPSettingForm::icPlain));
        QVERIFY(!form.ServerVarComboBox->isVisible());

        QTest::mouseClick(form.ServerToolBtn, Qt::LeftButton);
        QCOMPARE(channel.ReceivedVariables.size(), 2);

        // An input read from a file takes no server variable.
        clickRow(form.VarListView, 4);
        QCOMPARE(form.SelectedRow, 4);
        QVERIFY(!form.ServerVarComboBox->isVisible());
        // Input 5 takes the second received variable, then none.
        clickRow(form.VarListView, 5);
        QVERIFY(form.ServerVarComboBox->isVisible());
        // The combo box lies exactly over the second column's cell of the selected row, acting as
        // an editor in place.
        QCOMPARE(form.ServerVarComboBox->geometry(),
                 form.VarListView->visualRect(form.VarListView->model()->index(5, 1)));
        QTest::keyClick(form.ServerVarComboBox, Qt::Key_End);
        // Item 2 is the second received variable, so slot 1 of the map now holds input 5.
        QCOMPARE(channel.Client.ReceiveMap, QList<qint32>({-1, 5}));
        QCOMPARE(form.RowIcon(5), int(TTCPSettingForm::icServer));
        // Leaving the row and coming back shows that the box takes its current item from the
        // stored assignment.
        clickRow(form.VarListView, 0);
        clickRow(form.VarListView, 5);
        QCOMPARE(form.ServerVarComboBox->currentIndex(), 2);
        // Home picks item 0, "no variable", which puts slot 1 back to -1 and resets the row's text
        // and icon.
        QTest::keyClick(form.ServerVarComboBox, Qt::Key_Home);
        QCOMPARE(channel.Client.ReceiveMap, QList<qint32>({-1, -1}));
        QCOMPARE(form.VarListView->topLevelItem(5)->text(1), QStringLiteral("Не задано"));
        QCOMPARE(form.RowIcon(5), int(TTCPSettingForm::icPlain));

        // The outputs view hides the list; back to the inputs.
        QTest::mouseClick(form.OutputToolButton, Qt::LeftButton);
        QVERIFY(form.OutputToolButton->isChecked() && !form.InputToolButton->isChecked());
        QVERIFY(!form.ServerVarComboBox->isVisible());
        QCOMPARE(form.VarListView->topLevelItemCount(), 1);
        QTest::mouseClick(form.InputToolButton, Qt::LeftButton);
        QCOMPARE(form.VarListView->headerItem()->text(0), QStringLiteral("Вход"));
        QCOMPARE(form.VarListView->topLevelItemCount(), 6);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
}

void TestTcpOperator::chooserButtonsFollowTheLists()
{
    // The chooser is a child of the main window that exists before any dialog is opened, so it is
    // driven directly here and bypasses the dialog handler.
    TGetServerVar &chooser = *m_main->findChild<TGetServerVar *>();
    QCOMPARE(chooser.windowTitle(), QStringLiteral("Выбор переменных"));
    QVERIFY(!chooser.IncludeBtn->isEnabled() && !chooser.ExcludeBtn->isEnabled());
    chooser.Prepare(QStringLiteral("S"), QStringLiteral("D"),
                    {{QStringLiteral("a"), {QString()}, 0}, {QStringLiteral("b"), {QString()}, 0},
                     {QStringLiteral("c"), {QString()}, 0}});
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QVERIFY(chooser.IncludeBtn->isEnabled() && chooser.IncAllBtn->isEnabled());
    QVERIFY(!chooser.ExcludeBtn->isEnabled() && !chooser.ExAllBtn->isEnabled());

    clickRow(chooser.SourseListView, 1);
    QTest::mouseClick(chooser.IncludeBtn, Qt::LeftButton);
    QTest::mouseClick(chooser.IncludeBtn, Qt::LeftButton);  // already chosen
    // The selection holds source row numbers in the order chosen, and a repeated include adds no
    // second entry.
    QCOMPARE(chooser.Selection, QList<qint32>({1}));
    QVERIFY(chooser.ExcludeBtn->isEnabled() && chooser.ExAllBtn->isEnabled());
    QTest::mouseClick(chooser.IncAllBtn, Qt::LeftButton);
    // Including all keeps what is already chosen and appends the missing rows in source order: {1}
    // becomes {1, 0, 2}. Destination row 1 is therefore source row 0, "a".
    QCOMPARE(chooser.Selection, QList<qint32>({1, 0, 2}));
    QCOMPARE(chooser.DestListView->topLevelItem(1)->text(0), QStringLiteral("a"));
    clickRow(chooser.DestListView, 1);
    QTest::mouseClick(chooser.ExcludeBtn, Qt::LeftButton);
    // Exclude works on the destination row, not the source number: removing row 1 drops source 0,
    // and "c" moves up into its place.
    QCOMPARE(chooser.Selection, QList<qint32>({1, 2}));
    QCOMPARE(chooser.DestListView->topLevelItem(1)->text(0), QStringLiteral("c"));
    QTest::mouseClick(chooser.ExAllBtn, Qt::LeftButton);
    QVERIFY(chooser.Selection.isEmpty());
    QCOMPARE(chooser.DestListView->topLevelItemCount(), 0);
    QVERIFY(!chooser.ExcludeBtn->isEnabled() && !chooser.ExAllBtn->isEnabled());
    chooser.hide();
}

void TestTcpOperator::connectBox_data()
{
    QTest::addColumn<QString>("typed");    // into the IP field
    // The address the input box is expected to offer.
    QTest::addColumn<QString>("preset");
    // What the operator replies; no value means the box was cancelled, which differs from
    // confirming an empty or blank text.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<bool>("connects");
    QTest::newRow("default address") << QString() << QStringLiteral("127.0.0.1")
                                     << std::optional<QString>(QStringLiteral("127.0.0.1")) << true;
    QTest::newRow("the IP field presets it") << QStringLiteral("127.0.0.1") << QStringLiteral("127.0.0.1")
                                             << std::optional<QString>(QStringLiteral("localhost")) << true;
    // An incomplete address is not offered; the box falls back to the default. The reply is a
    // cancel, since only the preset matters in this row.
    QTest::newRow("half an address in the field") << QStringLiteral("10.1") << QStringLiteral("127.0.0.1")
                                                  << std::optional<QString>() << false;
    QTest::newRow("cancelled") << QString() << QStringLiteral("127.0.0.1") << std::optional<QString>() << false;
    // Text made only of spaces counts as no address, so confirming it starts no connection.
    QTest::newRow("emptied") << QString() << QStringLiteral("127.0.0.1")
                             << std::optional<QString>(QStringLiteral("  ")) << false;
}

void TestTcpOperator::connectBox()
{
    QFETCH(QString, typed);
    QFETCH(QString, preset);
    QFETCH(std::optional<QString>, answer);
    QFETCH(bool, connects);
    m_dialogs->InputAnswers = {answer};
    m_settings = [&](TTCPSettingForm &form) {
        QVERIFY(!form.SendInfBtn->isEnabled());
        form.MaskEdit1->setFocus();
        // Typing has to begin at the first position of the field. For rows with an empty text the
        // typing step does nothing.
        QTest::keyClick(form.MaskEdit1, Qt::Key_Home);
        QTest::keyClicks(form.MaskEdit1, typed);
        QTest::mouseClick(form.ToolButton1, Qt::LeftButton);
        // The recorded prompt ends with the preset, so one comparison covers both the wording and
        // the offered address.
        QCOMPARE(m_dialogs->texts(QStringLiteral("input")),
                 QStringList{QStringLiteral("Computer to connect to\nAddress Name:\n") + preset});
        QCOMPARE(form.SendInfBtn->isEnabled(), connects);
        // Without a connection the third panel keeps its initial caption.
        QCOMPARE(form.StatusText(2), connects ? QStringLiteral("Сервер ждет данных") : QStringLiteral("Status"));
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
    if (connects)
        QVERIFY(m_server->WaitForPeer());
    else
        QCOMPARE(m_main->Channel().GXClientSocket->state(), QAbstractSocket::UnconnectedState);
}


void TestTcpOperator::statusPanelsShowTheirWholeText()
{
    m_dialogs->InputAnswers = {TTCPChannel::DefaultAddress()};
    m_settings = [&](TTCPSettingForm &form) {
        QTest::mouseClick(form.ConnectBitBtn, Qt::LeftButton);
        QVERIFY(m_server->WaitForPeer());
        // The indexes below depend on the labels being found in the order of the panels, left to
        // right.
        const QList<QLabel *> panels = form.StatusBar1->findChildren<QLabel *>();
        QCOMPARE(panels.size(), 3);
        QCOMPARE(panels[2]->text(), QStringLiteral("Сервер ждет данных"));
        for (int i = 0; i < 3; ++i) {
            QLabel *panel = panels[i];
            QVERIFY(panel->isVisible());
            // Every text whole, in the font it is drawn with.
            QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()),
                     qPrintable(panel->text()));
        }
        // The first two keep their widths; the last runs to the dialog's edge.
        QCOMPARE(panels[0]->width(), 100);
        QCOMPARE(panels[1]->width(), 100);
        // A gap of up to 20 pixels at the right edge is accepted.
        QVERIFY(panels[2]->geometry().right() >= form.StatusBar1->contentsRect().right() - 20);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
}


void TestTcpOperator::helpOpensTheClientsPage_data()
{
    QTest::addColumn<bool>("toolBar");  // the tool bar's "?" rather than "Помощь"
    QTest::newRow("Помощь") << false;
    QTest::newRow("?") << true;
}

void TestTcpOperator::helpOpensTheClientsPage()
{
    QFETCH(bool, toolBar);
    m_settings = [&](TTCPSettingForm &form) {
        // The cast gives both branches the common base type, so one pointer can serve either
        // button.
        QAbstractButton *help = toolBar ? static_cast<QAbstractButton *>(form.HelpToolButton) : form.HelpBtn;
        QVERIFY(help->isVisible());
        QTest::mouseClick(help, Qt::LeftButton);
        // The viewer is looked up among the dialog's children, and this parentage is what makes it
        // disappear together with the dialog.
        auto *viewer = form.findChild<THelpViewer *>();
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->source(), QUrl(QStringLiteral("qrc:/help/tcp.html")));
        QCOMPARE(viewer->documentTitle(), QStringLiteral("Клиент TCP/IP"));
        QTest::mouseClick(form.CancelBtn, Qt::LeftButton);
    };
    chooseFromMenu(FindControl<QAction>(*m_main, "OpenInputsFile1"));
    // The page goes with the dialog.
    QVERIFY(m_main->findChildren<THelpViewer *>().isEmpty());
}

QTEST_MAIN(TestTcpOperator)
#include "tst_tcpoperator.moc"
