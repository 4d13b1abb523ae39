#pragma once

#include "project/Exchange.h"
#include "project/Types.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TProject;
struct TFileDialogOptions;

// "Настройка файлов обмена данными": which exchange files the station reads
// and writes, and which variables each of them carries in which order. It
// works on copies of the file lists; whoever opens it takes the copies, the
// "Dos Mode" box and the period back after OK (see Run).
//
// An input is kept in at most one input file and at most once; an output may
// stand in several output files, and in one file more than once.
class TSettingFilesForm : public QDialog
{
    Q_OBJECT

public:
    enum TVarKind { InputsKind = 0, OutputsKind = 1 };

    explicit TSettingFilesForm(QWidget *parent = nullptr);
    ~TSettingFilesForm() override;
    Q_DISABLE_COPY(TSettingFilesForm)

    // The menu command: opens the dialog modally on copies of the project's
    // exchange files and, on OK, hands the copies, "Dos Mode" and the period
    // to its exchange. Files made for outputs stay on disk either way.
    static void Run(TProject &project, QWidget *parent);

    // What the dialog works on: copies of the exchange's settings, the
    // variable names in variable-number order and the station's home folder
    // (ends in '/'; the input file dialog starts in its "dat" folder).
    void Load(const TExchange::TSettings &settings, const QStringList &inputNames, const QStringList &outputNames,
              const QString &programDir);
    // The settings as the operator left them.
    TExchange::TSettings Edited() const;
    const QList<TFileDescription> &WorkInFiles() const { return m_workInFiles; }
    const QList<TFileDescription> &WorkOutFiles() const { return m_workOutFiles; }
    const QStringList &InputNames() const { return m_inputNames; }
    const QStringList &OutputNames() const { return m_outputNames; }
    // The kind shown: outputs (true) or inputs (false).
    bool ShowsOutputs() const { return m_showOutputs; }

    QString StatusText() const;
    // The file chosen in the combo box, or nullptr.
    TFileDescription *SelectedFile();
    // Whether variable row `row` carries icon 1, and the file name it carries.
    bool RowInFile(int row) const;
    QString RowFileName(int row) const;

    // Operations.
    // Variable row `row` into the selected file.
    void PlaceToFile(int row);
    // Position `position` of the selected file goes.
    void RemoveFromFile(int position);
    // A new file of that kind at the end of its list, chosen in the combo
    // box; nothing for a name already listed. An output file is made empty
    // at once, and is not listed when it cannot be made. True when listed.
    bool AddToInputList(const QString &fileName);
    bool AddToOutputList(const QString &fileName);
    void FillVarInFileList(const TFileDescription &file);
    // Shows inputs (0) or outputs (1); nothing when that kind is shown already.
    void ChangeVarType(int kind);
    void FillVariableLIst(const QStringList &names);
    // Whether variable `number` is in a file of the shown kind, and the first
    // such file's name.
    bool FindInVarFilesList(int number, QString &fileName) const;

    // Event handlers.
    void FormActivate();
    void InputToolButtonClick();
    void OutputToolButtonClick();
    void FileComboBoxChange();
    void VariableListViewSelectItem();
    void VarInFilesListViewSelectItem();
    void ToFileBitBtnClick();
    void FromFileBitBtnClick();
    void AllToFileBitBtnClick();
    void AllFromFileBitBtnClick();
    void UpButtonClick();
    void DownButtonClick();
    void NewFileClick();
    void DelFileBtnClick();
    void ChangeBtnClick();
    void HelpBitBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The working list of the kind shown.
    QList<TFileDescription> &WorkFiles() { return m_showOutputs ? m_workOutFiles : m_workInFiles; }
    void buildToolBar();
    void buildLists();
    void buildButtons();
    void buildBottom();
    QToolButton *addTransferButton(const QString &hint, const QString &icon, int top);
    QPushButton *addButton(const QString &caption, QRect place);
    // Shows kind `kind` from the first file on, whatever was shown before.
    void showKind(int kind);
    // The row's icon and file name from the working lists as they are now.
    void refreshRow(int row);
    void enableTransfer(bool enabled);
    // The variable row the buttons speak of, or nullptr.
    QTreeWidgetItem *selectedVariable() const;
    int selectedPosition() const;
    void selectPosition(int position);
    const QStringList &ShownNames() const { return m_showOutputs ? m_outputNames : m_inputNames; }
    bool addFile(int kind, const QString &fileName);
    // The open dialog (inputs) or the save dialog (outputs) of the kind shown.
    TFileDialogOptions FileDialog() const;
    QString ChooseFile(const TFileDialogOptions &options) const;
    // Makes an output file empty; false, with the error shown, when it cannot.
    static bool CreateOutputFile(const QString &fileName);
    // Every widget bears its member's name as its object name.
    void nameWidgets();

    bool m_showOutputs = false;
    QList<TFileDescription> m_workInFiles;
    QList<TFileDescription> m_workOutFiles;
    QStringList m_inputNames;
    QStringList m_outputNames;
    QString m_programDir;

    // Controls.
    QToolBar *ToolBar1 = nullptr;
    QToolButton *InputToolButton = nullptr;
    QToolButton *OutputToolButton = nullptr;
    QLabel *FileTypeLabel = nullptr;
    QComboBox *FileComboBox = nullptr;
    QTreeWidget *VariableListView = nullptr;
    QToolButton *ToFileBitBtn = nullptr;
    QToolButton *FromFileBitBtn = nullptr;
    QToolButton *AllToFileBitBtn = nullptr;
    QToolButton *AllFromFileBitBtn = nullptr;
    QListWidget *VarInFilesListView = nullptr;
    QPushButton *NewFile = nullptr;
    QPushButton *DelFileBtn = nullptr;
    QPushButton *ChangeBtn = nullptr;
    QPushButton *UpButton = nullptr;
    QPushButton *DownButton = nullptr;
    QCheckBox *FileVarCheckBox = nullptr;
    QLabel *IntervalLabel = nullptr;
    QSpinBox *IntervalSpinEdit = nullptr;
    QLabel *UnitLabel = nullptr;
    QPushButton *OkBitBtn = nullptr;
    QPushButton *HelpBitBtn = nullptr;
    QPushButton *CancelBitBtn = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    // Icon 0: a variable in no file of its kind; icon 1: in at least one.
    QList<QIcon> ImageList1;

};
