#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TGetServerVar;
class TProject;
class TTCPChannel;

// The client's settings: connect to the data server, fetch its variables,
// choose those to receive and assign them to inputs, choose the outputs to
// publish and describe them. It works on the channel and reads the
// project's variables and input files; made for one use.
class TTCPSettingForm : public QDialog
{
    Q_OBJECT

public:
    TTCPSettingForm(TTCPChannel &channel, TProject &project, TGetServerVar &chooser, QWidget *parent = nullptr);
    Q_DISABLE_COPY(TTCPSettingForm)

    // The row pictures (TGetServerVar::ImageList).
    enum { icPlain = 0, icFile = 1, icServer = 2 };

    bool ShowOutputs = false;
    int SelectedRow = -1;

    QToolBar *ToolBar1 = nullptr;
    QToolButton *InputToolButton = nullptr;
    QToolButton *OutputToolButton = nullptr;
    QToolButton *ServerToolBtn = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QToolButton *HelpToolButton = nullptr;
    QTreeWidget *VarListView = nullptr;
    QSplitter *Splitter1 = nullptr;
    QComboBox *ServerVarComboBox = nullptr;
    QLineEdit *MaskEdit1 = nullptr;
    QPushButton *ConnectBitBtn = nullptr;
    QPushButton *DisConnect = nullptr;
    QPushButton *SendInfBtn = nullptr;
    QPushButton *GetServerVarBtn = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    QString StatusText(int panel) const;
    // The picture of a row of the view.
    int RowIcon(int row) const;

    void InputToolButtonClick();
    void OutputToolButtonClick();
    void ServerToolBtnClick();
    void ConnectBitBtnClick();
    void DisConnectClick();
    void SendInfBtnClick();
    void GetServerVarBtnClick();
    void VarListViewSelectItem(int row);
    // "Помощь" and the tool bar's "?": the client's help page.
    void HelpBtnClick();
    void ServerVarComboBoxChange(int index);

private:
    void FillInputs();
    void FillOutputs();
    void showList(bool outputs);
    void setRow(QTreeWidgetItem *item, int icon, const QString &server);
    void RebuildComboBox();
    void RefreshStatus();
    void chooseReceived();
    void choosePublished();
    // The address the connect box offers: the one typed in the IP field
    // when it holds a whole one, else the default.
    QString PresetAddress() const;

    TTCPChannel &m_channel;
    TProject &m_project;
    TGetServerVar &m_chooser;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
};
