#pragma once

#include "instruments/BaseIndicator.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/VoltIndicator.h"
#include "InstrumentKinds.h"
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

// What the properties dialog's controls edit. Fonts are copies of the
// instrument's own; every other value is a property by name, which the
// families' field tables pair with the instruments' properties.
struct TPropertiesWorkingCopy
{
    Q_GADGET
    Q_PROPERTY(QString Header MEMBER Header)
    Q_PROPERTY(TBaseIndicator::TPlaceHeader PlaceHeader MEMBER PlaceHeader)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(TColor BarColor MEMBER BarColor)
    Q_PROPERTY(double Max MEMBER Max)
    Q_PROPERTY(double Min MEMBER Min)
    Q_PROPERTY(TBaseIndicator::TBevelCut InnerBevel MEMBER InnerBevel)
    Q_PROPERTY(TBaseIndicator::TBevelCut OuterBevel MEMBER OuterBevel)
    Q_PROPERTY(int Graduations MEMBER Graduations)
    Q_PROPERTY(int MinorGraduations MEMBER MinorGraduations)
    Q_PROPERTY(TBaseIndicator::TFontOut FontOut MEMBER FontOut)
    Q_PROPERTY(TBaseIndicator::TAxisPosition AxisPosition MEMBER AxisPosition)
    Q_PROPERTY(TBaseIndicator::TIndicatorStyle Style MEMBER Style)
    Q_PROPERTY(TBaseIndicator::TValueChange ValueChange MEMBER ValueChange)
    Q_PROPERTY(TVoltIndicator::TVoltType MetrType MEMBER MetrType)
    Q_PROPERTY(double Step MEMBER Step)
    Q_PROPERTY(double UpLimit MEMBER UpLimit)
    Q_PROPERTY(double LowLimit MEMBER LowLimit)
    Q_PROPERTY(TColor UpLColor MEMBER UpLColor)
    Q_PROPERTY(TColor LowLColor MEMBER LowLColor)
    Q_PROPERTY(int Precision MEMBER Precision)
    Q_PROPERTY(int SymbolsAmount MEMBER SymbolsAmount)
    Q_PROPERTY(TBaseIndicator::TLimitType LimitType MEMBER LimitType)
    Q_PROPERTY(QString SoundFile MEMBER SoundFile)
    Q_PROPERTY(TColor LineColor MEMBER LineColor)
    Q_PROPERTY(TColor FonColor MEMBER FonColor)
    Q_PROPERTY(int LineWidth MEMBER LineWidth)
    Q_PROPERTY(int TimeInterval MEMBER TimeInterval)
    Q_PROPERTY(int LineInterval MEMBER LineInterval)
    Q_PROPERTY(TColor GridColor MEMBER GridColor)
    Q_PROPERTY(bool ShowTimeLabel MEMBER ShowTimeLabel)
    Q_PROPERTY(QImage Picture MEMBER Picture)

public:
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

// "Настроика свойств прибора": the appearance and scale settings of one
// instrument. LoadIndicator copies the instrument's properties into a working
// copy, the controls edit only that copy, and StoreIndicator writes it back
// through the instrument's writers in the order its family needs; the room
// calls StoreIndicator only when the dialog closed with OK, so Cancel, Esc
// and the close box leave the instrument as it was. The family comes from
// the instrument's row of the kind table. Its controls carry their names
// as object names.
class TIndicatorEditForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TIndicatorEditForm)

public:
    // Page indices of the page control; an index also picks the help topic.
    enum TPage { HeaderPage, AxisPage, ViewPage, ChangePage, FormatPage, PicturePage, SoundPage, GraphPage, LimitPage };
    static constexpr int PageCount = 9;
    static QString PageHelpTopic(int page);

    using TWorkingCopy = TPropertiesWorkingCopy;

    // `host` names the inputs for LineNames; without one they stay empty.
    explicit TIndicatorEditForm(QWidget *parent = nullptr, const TRoomHost *host = nullptr);
    ~TIndicatorEditForm() override;

    void LoadIndicator(TBaseIndicator *instrument);
    void StoreIndicator(TBaseIndicator *instrument);

    const TWorkingCopy &Working() const { return m_work; }
    // The names of the inputs feeding the recorder, by line entry: entry 0
    // its own input, entry k the input of its extra line k - 1 (empty where
    // no input feeds the line, so that every name keeps its line's number).
    const QStringList &LineNames() const { return m_lineNames; }

    // The pages the class shows, in page order; the active one (-1: none).
    bool PageShown(int page) const;
    int CurrentPage() const;
    void setCurrentPage(int page);
    // The page's sheet, shown or not (nullptr for no page).
    QWidget *Sheet(int page) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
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

    // Where its file dialogs start when no file of their own tells.
    QString DialogFolder() const;
    void buildControls();
    void nameControls();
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
    void showPages(const QList<int> &pages);
    void showFamilyControls(const TBaseIndicator &instrument);
    void loadField(const TBaseIndicator &instrument, const char *field, const char *property);
    void storeField(TBaseIndicator &instrument, const char *field, const char *property);
    TFont *workingFont(const char *field);
    void loadLines(const TBaseIndicator &instrument);
    void storeLines(TBaseIndicator &instrument);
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

    const TRoomHost *m_host = nullptr;
    TInstrumentKind::TFamily m_family = TInstrumentKind::TFamily::None;
    TWorkingCopy m_work;
    QStringList m_lineNames;
    // The press on OK took the focus from a field whose text was refused:
    // that click does not close the dialog.
    bool m_refused = false;
};
