#pragma once

#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/VoltIndicator.h"
#include "toolkit/Color.h"
#include "toolkit/Font.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TRoomHost;

// A 21 x 21 square filled with a colour, with a black outline; a press on it
// is reported like a button's click.
class TColorShape : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TColorShape)

public:
    explicit TColorShape(QWidget *parent = nullptr);
    TColor BrushColor() const { return m_color; }
    void setBrushColor(TColor color);

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TColor m_color = clWhite;
};

// "Настроика свойств прибора": the appearance and scale settings of one
// instrument. LoadIndicator copies the instrument's properties into a working
// copy, the controls edit only that copy, and StoreIndicator writes it back
// through the instrument's writers in the order its class needs; the room
// calls StoreIndicator only when the dialog closed with OK, so Cancel, Esc
// and the close box leave the instrument as it was.
class TIndicatorEditForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TIndicatorEditForm)

public:
    // The groups of classes the dialog treats alike, tried in this order.
    enum class TBranch { None, Bar, Meter, Dial, Label, Led, NumericEdit, Sound, Recorder };

    // Page indices of the page control; an index also picks the help topic.
    enum TPage { HeaderPage, AxisPage, ViewPage, ChangePage, FormatPage, PicturePage, SoundPage, GraphPage, LimitPage };
    static constexpr int PageCount = 9;
    static QString PageHelpTopic(int page);
    static TBranch BranchOf(const TBaseIndicator &instrument);

    // What the controls edit. Fonts are copies of the instrument's own.
    struct TWorkingCopy
    {
        QString Header;
        TBaseIndicator::TPlaceHeader PlaceHeader = TBaseIndicator::phTop;
        TFont HeaderFont;
        TFont AxisFont;
        TFont NumberFont;
        TColor Color = clBtnFace;
        TColor BarColor = clRed;
        double Max = 1.0;
        double Min = 0.0;
        TBaseIndicator::TBevelCut InnerBevel = TBaseIndicator::bvNone;
        TBaseIndicator::TBevelCut OuterBevel = TBaseIndicator::bvNone;
        int Graduations = 0;
        int MinorGraduations = 0;
        TBaseIndicator::TFontOut FontOut = TBaseIndicator::foEconom;
        TBaseIndicator::TAxisPosition AxisPosition = TBaseIndicator::apBottomRight;
        TBaseIndicator::TIndicatorStyle Style = TBaseIndicator::isHorizontal;
        TBaseIndicator::TValueChange ValueChange = TBaseIndicator::vcContinual;
        TVoltIndicator::TVoltType MetrType = TVoltIndicator::vtTopMetr;
        // The step of the bar family, the dials and the numeric edit; the
        // limit of the sound alarm.
        double Step = 0.0;
        double UpLimit = 1.0;
        double LowLimit = 0.0;
        TColor UpLColor = clRed;
        TColor LowLColor = clAqua;
        int Precision = 0;
        int SymbolsAmount = 0;
        TBaseIndicator::TLimitType LimitType = TBaseIndicator::ltMore;
        QString SoundFile;
        TColor LineColor = clYellow;
        TColor FonColor = clBtnFace;
        int LineWidth = 1;
        int TimeInterval = 20;
        int LineInterval = 4;
        TColor GridColor = clWindowText;
        bool ShowTimeLabel = false;
        int LineCount = 0;
        // Line number i of the recorder (entry i + 1 of the lines dialog).
        QVector<TLineRecord> Lines;
        QImage Picture;
    };

    // `host` names the inputs for LineNames; without one they stay empty.
    explicit TIndicatorEditForm(QWidget *parent = nullptr, const TRoomHost *host = nullptr);
    ~TIndicatorEditForm() override;

    void LoadIndicator(TBaseIndicator *instrument);
    void StoreIndicator(TBaseIndicator *instrument);

    TBranch Branch() const { return m_branch; }
    const TWorkingCopy &Working() const { return m_work; }
    // The names of the inputs feeding the recorder, by line entry: entry 0
    // its own input, entry k the input of its extra line k - 1 (empty where
    // no input feeds the line, so that every name keeps its line's number).
    QStringList LineNames;

    // The pages the class shows, in page order; the active one (-1: none).
    bool PageShown(int page) const;
    int CurrentPage() const;
    void setCurrentPage(int page);

    // Controls, by page.
    QTabWidget *PageControl = nullptr;
    QWidget *Sheets[PageCount] = {};
    QPushButton *OKBtn = nullptr;
    QPushButton *HelpBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    QLineEdit *HeaderEdit = nullptr;
    QGroupBox *HeaderPlace = nullptr;
    QButtonGroup *HeaderPlaceItems = nullptr;
    QPushButton *HeadFontBtn = nullptr;
    QCheckBox *HeaderChekBox = nullptr;

    QSpinBox *GradEdit = nullptr;
    QSpinBox *MinorEdit = nullptr;
    QLineEdit *MaxEdit = nullptr;
    QLineEdit *MinEdit = nullptr;
    QGroupBox *FontOutRG = nullptr;
    QButtonGroup *FontOutItems = nullptr;
    QGroupBox *AxisPositionRG = nullptr;
    QButtonGroup *AxisPositionItems = nullptr;
    QPushButton *AxisFontSBtn = nullptr;
    QCheckBox *ShowAxisCheckBox = nullptr;

    QGroupBox *IStyle = nullptr;
    QButtonGroup *IStyleItems = nullptr;
    QGroupBox *VTypeRG = nullptr;
    QButtonGroup *VTypeItems = nullptr;
    QPushButton *ColorSBtn = nullptr;
    QPushButton *IndicatorSBtn = nullptr;
    QPushButton *LabelFontSBtn = nullptr;
    QCheckBox *OutBevelCheckBox = nullptr;
    QCheckBox *InnerCheckBox = nullptr;

    QGroupBox *ValueChangeRG = nullptr;
    QButtonGroup *ValueChangeItems = nullptr;
    QLineEdit *IncEdit = nullptr;

    QSpinBox *PrecisionSpinEdit = nullptr;
    QSpinBox *SimbolsAmountSpinEdit = nullptr;

    QPushButton *OpenImageBtn = nullptr;
    QLabel *OpenImage = nullptr;

    QLineEdit *LimitEdit = nullptr;
    QGroupBox *LimitTypeRG = nullptr;
    QButtonGroup *LimitTypeItems = nullptr;
    QPushButton *SpeedButton1 = nullptr;

    QLineEdit *IntervalEdit = nullptr;
    QLineEdit *LineIntervalEdit = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *FonColorSBtn = nullptr;
    QPushButton *GridColorBtn = nullptr;
    QPushButton *EditLinesBitBtn = nullptr;

    QLineEdit *UpLimitEdit = nullptr;
    QPushButton *UpColorBitBtn = nullptr;
    TColorShape *UpShape = nullptr;
    QLineEdit *LowLimitEdit = nullptr;
    QPushButton *LowColorBitBtn = nullptr;
    TColorShape *LowShape = nullptr;

    // Resizes the window to its buttons and fills the controls from the
    // working copy: on opening and whenever one of its own dialogs closed.
    void FormActivate();

    // The rules of the controls.
    void HeaderEditChange();
    void HeaderChekBoxClick();
    void HeadFontBtnClick();
    void AxisFontSBtnClick();
    void LabelFontSBtnClick();
    void ColorSBtnClick();
    void IndicatorSBtnClick();
    void FonColorSBtnClick();
    void GridColorBtnClick();
    void OutBevelCheckBoxClick();
    void InnerCheckBoxClick();
    void IStyleClick(int item);
    void ShowAxisCheckBoxClick();
    void OpenImageBtnClick();
    void SpeedButton1Click();
    void UpColorBitBtnClick();
    void LowColorBitBtnClick();
    void EditLinesBitBtnClick();
    void HelpBtnClick();
    void OKBtnClick();

    // The rule of a committing field (an edit or a spin edit) on leaving it;
    // false when its text was refused (the message was shown, the field
    // shows the working value again).
    bool CommitField(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Where its file dialogs start when no file of their own tells.
    QString DialogFolder() const;
    void buildControls();
    void buildHeaderSheet();
    void buildAxisSheet();
    void buildViewSheet();
    void buildChangeSheet();
    void buildFormatSheet();
    void buildPictureSheet();
    void buildSoundSheet();
    void buildGraphSheet();
    void buildLimitSheet();
    void watch(QWidget *field);
    void showPages(std::initializer_list<int> pages);
    void fillControls();
    void fillNumber(QLineEdit *edit) const;
    double *numberOf(QLineEdit *edit);
    bool chooseColor(TColor &color);
    bool chooseFont(TFont &font);
    void loadLineNames(const TIndicatorGraph &recorder);
    void resizeToButtons();
    // The window's outer size: the Cancel button's right edge + 10, its bottom + 50.
    QSize outerSize() const;
    void centreOnScreen();

    const TRoomHost *m_host = nullptr;
    TBranch m_branch = TBranch::None;
    TWorkingCopy m_work;
    // The press on OK took the focus from a field whose text was refused:
    // that click does not close the dialog.
    bool m_refused = false;
};
