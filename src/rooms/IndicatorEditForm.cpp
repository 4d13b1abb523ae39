/*
 * Edits the settings of one room instrument through a working copy, so the instrument itself
 * changes only in StoreIndicator. A table for each instrument family says which pages and controls
 * appear and which property each working field is paired with; LoadIndicator follows it to read,
 * StoreIndicator to write. LoadIndicator must run first, since it sets the family that
 * StoreIndicator checks. FormActivate refills the controls from the copy when the dialog is shown
 * and after a colour, font, file or line dialog. Buttons and boxes change the copy at once, while
 * watched fields reach it through CommitField, on losing focus or on OK.
 */
#include "IndicatorEditForm.h"

#include "LinesEditForm.h"
#include "RoomHost.h"
#include "toolkit/Dialogs.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Numbers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

using B = TBaseIndicator;

// Indexed by page number, like the two tables below, so a new page needs an entry at the same
// position in all three. The compiler accepts a shorter list and fills the rest with null
// pointers. The captions hold UTF-8 text, which showPages decodes.
const char *const PageCaptions[TIndicatorEditForm::PageCount] = {
    "Название", "Шкала", "Вид", "Изменение", "Формат", "Рисунок", "Установки", "Самописец", "Пределы",
};
// Object names that nameControls gives to the pages, as plain Latin-1 text.
const char *const SheetNames[TIndicatorEditForm::PageCount] = {
    "HeaderSheet", "AxisTabSheet", "ViewTabSheet", "ChangeTabSheet", "LabelFormatSheet",
    "PictureTabSheet", "SoundTabSheet", "GraphTabSheet", "LimitTabSheet",
};
// Looked up through PageHelpTopic, which checks the page number before indexing.
const char *const HelpTopics[TIndicatorEditForm::PageCount] = {
    "header_tab", "axis_tab", "view_tab", "change_tab", "format_tab",
    "picture_tab", "sound_setup_tab", "writer_tab", "limit_tab",
};

// One field of the working copy and the instrument's property it is loaded
// from and stored into. A field without a property stands for the
// recorder's line descriptions, which its GetLine and SetLine carry.
struct TPropertyField
{
    // Must be a property name of TWorkingCopy or one of the font names workingFont knows; the text
    // is matched exactly.
    const char *Field;
    // Name of the Qt property on the instrument's class. Null sends the row to loadLines and
    // storeLines instead of the property system.
    const char *Property;
};

// What the dialog does for one family of kinds: the pages it shows, the
// controls it hides or shows on them, and its fields in the order they are
// written back. A property the class lacks (a plain bar's step) is skipped.
struct TPropertiesFamily
{
    // A set in effect: showPages only asks whether a number is contained, so the order here does
    // not change the order of the tabs.
    QList<int> Pages;
    // Object names as set in nameControls. showFamilyControls uses the widget it finds without a
    // null test, so a control renamed there has to be renamed here too.
    QList<const char *> Hidden;
    // For controls that buildViewSheet hides at the start, namely VTypeRG and LabelFontSBtn.
    QList<const char *> Shown;
    // The colour button names the pointer instead of the bar.
    bool Pointer = false;
    // The order matters when storing, because a property's writer may depend on the values written
    // before it.
    QList<TPropertyField> Fields;

    // Compares the text, not the pointers. "Step" gives "Increment" for the dial, "Limit" for the
    // sound and null for the meter, which has no such row. A row whose property is null gives the
    // same answer as no row.
    const char *PropertyOf(const char *field) const
    {
        for (const TPropertyField &row : Fields)
            if (qstrcmp(row.Field, field) == 0)
                return row.Property;
        return nullptr;
    }
};

using P = TIndicatorEditForm::TPage;
using TFamily = TInstrumentKind::TFamily;

// Has to stay above the families that copy it: objects at namespace scope in one source file are
// initialised in the order they are defined, so a family placed earlier would copy a list not yet
// constructed.
const QList<int> ScalePages = {P::HeaderPage, P::AxisPage, P::ViewPage, P::ChangePage, P::LimitPage};

// The inner frame is stored under a different property from family to family: BarBevel here,
// BevelInner for the meter, dial and label, InnerBevel for the recorder. Nothing is hidden or
// shown, so the view page keeps the state buildViewSheet gave it.
const TPropertiesFamily BarFamily = {
    ScalePages, {}, {}, false,
    {{"PlaceHeader", "PlaceHeader"}, {"OuterBevel", "BevelOuter"}, {"HeaderFont", "Font"},
     {"InnerBevel", "BarBevel"}, {"BarColor", "BarColor"}, {"Color", "Color"}, {"Max", "Max"}, {"Min", "Min"},
     {"AxisFont", "AxisFont"}, {"MinorGraduations", "MinorGraduations"}, {"AxisPosition", "AxisPosition"},
     {"FontOut", "FontOut"}, {"Style", "Style"}, {"ValueChange", "ValueChange"}, {"Header", "Header"},
     {"Graduations", "Graduations"}, {"UpLimit", "UpLimit"}, {"LowLimit", "LowLimit"},
     {"LowLColor", "LowLColor"}, {"UpLColor", "UpLColor"}, {"Step", "Increment"}},
};

// The orientation group gives way to the meter type group. The BarColor field is paired with
// ArrowColor, which is why the pointer flag is set. Without a Step row the step field is disabled
// on the change page.
const TPropertiesFamily MeterFamily = {
    ScalePages, {"AxisPositionRG", "IStyle"}, {"VTypeRG"}, true,
    {{"Min", "Min"}, {"Max", "Max"}, {"Graduations", "Graduations"}, {"MinorGraduations", "MinorGraduations"},
     {"BarColor", "ArrowColor"}, {"Header", "Header"}, {"HeaderFont", "Font"}, {"Color", "Color"},
     {"InnerBevel", "BevelInner"}, {"OuterBevel", "BevelOuter"}, {"PlaceHeader", "PlaceHeader"},
     {"MetrType", "MetrType"}, {"AxisFont", "AxisFont"}, {"FontOut", "FontOut"}, {"UpLimit", "UpLimit"},
     {"LowLimit", "LowLimit"}, {"LowLColor", "LowLColor"}, {"UpLColor", "UpLColor"}},
};

// The three hidden groups match the missing FontOut, AxisPosition and Style rows: a dial has no
// row through which they could be stored.
const TPropertiesFamily DialFamily = {
    ScalePages, {"FontOutRG", "AxisPositionRG", "IStyle"}, {}, true,
    {{"Min", "Min"}, {"Max", "Max"}, {"Graduations", "Graduations"}, {"MinorGraduations", "MinorGraduations"},
     {"BarColor", "ArrowColor"}, {"Header", "Header"}, {"HeaderFont", "Font"}, {"Color", "Color"},
     {"InnerBevel", "BevelInner"}, {"OuterBevel", "BevelOuter"}, {"PlaceHeader", "PlaceHeader"},
     {"ValueChange", "ValueChange"}, {"AxisFont", "AxisFont"}, {"Step", "Increment"}, {"UpLimit", "UpLimit"},
     {"LowLimit", "LowLimit"}, {"LowLColor", "LowLColor"}, {"UpLColor", "UpLColor"}},
};

// Has neither an axis nor a change page. NumberFont is paired with LabelFont, and the button that
// edits it is brought into view by the Shown list.
const TPropertiesFamily LabelFamily = {
    {P::HeaderPage, P::ViewPage, P::FormatPage}, {"IStyle", "VTypeRG", "IndicatorSBtn"}, {"LabelFontSBtn"}, false,
    {{"Header", "Header"}, {"PlaceHeader", "PlaceHeader"}, {"OuterBevel", "BevelOuter"},
     {"InnerBevel", "BevelInner"}, {"HeaderFont", "Font"}, {"Color", "Color"}, {"Precision", "Precision"},
     {"SymbolsAmount", "SymbolsAmount"}, {"NumberFont", "LabelFont"}},
};

// The picture travels in the Image property. Color is written before it, and there is no
// InnerBevel row to go with the hidden inner frame box.
const TPropertiesFamily LedFamily = {
    {P::HeaderPage, P::ViewPage, P::PicturePage}, {"IStyle", "VTypeRG", "IndicatorSBtn", "InnerCheckBox"}, {}, false,
    {{"Header", "Header"}, {"PlaceHeader", "PlaceHeader"}, {"OuterBevel", "BevelOuter"}, {"Color", "Color"},
     {"Picture", "Image"}, {"HeaderFont", "Font"}},
};

// The change page is shown for the step alone, so its group of change kinds is hidden. NumberFont
// is paired with EditFont here, not with LabelFont as in the label family.
const TPropertiesFamily NumericEditFamily = {
    {P::HeaderPage, P::ViewPage, P::ChangePage},
    {"IStyle", "VTypeRG", "InnerCheckBox", "IndicatorSBtn", "ValueChangeRG"}, {"LabelFontSBtn"}, false,
    {{"HeaderFont", "Font"}, {"NumberFont", "EditFont"}, {"Color", "Color"}, {"Header", "Header"},
     {"PlaceHeader", "PlaceHeader"}, {"OuterBevel", "BevelOuter"}, {"Step", "Increment"}},
};

// The Step field carries the sound's Limit. This works because numberOf ties both IncEdit and
// LimitEdit to Step, and no family shows the change page and the sound page together.
const TPropertiesFamily SoundFamily = {
    {P::HeaderPage, P::ViewPage, P::SoundPage}, {"IStyle", "VTypeRG", "InnerCheckBox", "IndicatorSBtn"}, {}, false,
    {{"HeaderFont", "Font"}, {"Color", "Color"}, {"Header", "Header"}, {"PlaceHeader", "PlaceHeader"},
     {"OuterBevel", "BevelOuter"}, {"SoundFile", "SoundFile"}, {"Step", "Limit"}, {"LimitType", "LimitType"}},
};

// The Lines row has no property: it marks the point in the order at which the extra lines are read
// or written one by one. MinorGraduations is paired with the shorter name MinorGrad.
const TPropertiesFamily RecorderFamily = {
    {P::HeaderPage, P::AxisPage, P::ViewPage, P::GraphPage, P::LimitPage}, {"IndicatorSBtn"}, {}, false,
    {{"PlaceHeader", "PlaceHeader"}, {"HeaderFont", "Font"}, {"InnerBevel", "InnerBevel"},
     {"OuterBevel", "BevelOuter"}, {"Color", "Color"}, {"LineColor", "LineColor"}, {"Style", "Style"},
     {"Max", "Max"}, {"Min", "Min"}, {"TimeInterval", "TimeInterval"}, {"AxisPosition", "AxisPosition"},
     {"FontOut", "FontOut"}, {"Header", "Header"}, {"FonColor", "FonColor"}, {"LineWidth", "LineWidth"},
     {"LineInterval", "LineInterval"}, {"MinorGraduations", "MinorGrad"}, {"AxisFont", "AxisFont"},
     {"GridColor", "GridColor"}, {"ShowTimeLabel", "ShowTimeLabel"}, {"Graduations", "Graduations"},
     {"Lines", nullptr}, {"UpLimit", "UpLimit"}, {"LowLimit", "LowLimit"}, {"LowLColor", "LowLColor"},
     {"UpLColor", "UpLColor"}},
};

// Has no fields, so a walk over it reads and writes nothing. LoadIndicator and StoreIndicator
// return before they would ask for it.
const TPropertiesFamily NoFamily = {ScalePages, {}, {}, false, {}};

// There is no default case, so a compiler can warn about a family left without one. The reference
// returned is to a constant at namespace scope and may be kept.
const TPropertiesFamily &PropertiesFamily(TFamily family)
{
    switch (family) {
    case TFamily::Bar:
        return BarFamily;
    case TFamily::Meter:
        return MeterFamily;
    case TFamily::Dial:
        return DialFamily;
    case TFamily::Label:
        return LabelFamily;
    case TFamily::Led:
        return LedFamily;
    case TFamily::NumericEdit:
        return NumericEditFamily;
    case TFamily::Sound:
        return SoundFamily;
    case TFamily::Recorder:
        return RecorderFamily;
    case TFamily::None:
        break;
    }
    return NoFamily;
}

// The items of the radio groups and the values they stand for, item by item.
const B::TPlaceHeader HeaderPlaceValues[] = {B::phTop, B::phBottom, B::phRight, B::phLeft};
const B::TFontOut FontOutValues[] = {B::foEconom, B::foWide};
// Item 0 is captioned as bottom or as right and item 1 as top or as left, depending on the style.
// IStyleClick changes the captions only; the values stay the same.
const B::TAxisPosition AxisPositionValues[] = {B::apBottomRight, B::apTopLeft};
const B::TIndicatorStyle StyleValues[] = {B::isHorizontal, B::isVertical};
const B::TValueChange ValueChangeValues[] = {B::vcContinual, B::vcDiscrete};
// Must follow the order of the buttons in buildViewSheet: up, left, down, right, round. Item 4,
// the round one, is vtWatchMetr.
const TVoltIndicator::TVoltType MetrTypeValues[] = {
    TVoltIndicator::vtTopMetr, TVoltIndicator::vtLeftMetr, TVoltIndicator::vtBottomMetr,
    TVoltIndicator::vtRightMetr, TVoltIndicator::vtWatchMetr,
};
// Must follow the captions in buildSoundSheet; item 2, "more or equal", is ltMoreAndExact.
const B::TLimitType LimitTypeValues[] = {B::ltMore, B::ltLess, B::ltMoreAndExact, B::ltLessAndExact};

// Gives the position of a value in its table, which is also the number of its radio button:
// phRight in HeaderPlaceValues gives 2. A value not in the table gives -1, which SelectItem shows
// as no selection.
template <typename T, size_t N>
int ItemOf(const T (&values)[N], T value)
{
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value)
            return int(i);
    return -1;
}

// The reverse of ItemOf: item 1 of FontOutValues gives foWide. Callers pass the present working
// value as `otherwise`, so a number outside the table changes nothing.
template <typename T, size_t N>
T ValueOf(const T (&values)[N], int item, T otherwise)
{
    return item >= 0 && size_t(item) < N ? values[item] : otherwise;
}

// A radio group: a framed box of radio buttons, numbered from 0 in order.
QGroupBox *RadioGroup(const QString &caption, const QStringList &items, QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(0);
    // A child of the box, so it lives as long as the box does. It is handed back through the
    // reference because callers need both: the box for the layout, the group for item numbers and
    // clicks.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], box);
        // The explicit number makes a button's id its index in the value table. Left to itself, Qt
        // would hand out negative ids.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

// Checking a button from code does not emit idClicked, so filling a group never runs the handlers
// that write to the working copy.
void SelectItem(QButtonGroup *group, int item)
{
    if (QAbstractButton *button = group->button(item)) {
        button->setChecked(true);
        return;
    }
    // No item for the value: none is shown selected.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so the group is made
    // non-exclusive around this loop.
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// The range has to be widened before a value is set: a new QSpinBox goes from 0 to 99 and would
// cut 250 down to 99.
QSpinBox *SpinEdit(int min, int max, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(min, max);
    return spin;
}

// The picture-file dialog offers every format the platform reads.
QString PictureFilter()
{
    // The formats are asked for at run time, so the list follows the image plugins present on the
    // machine.
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // The filter alternates captions and patterns, separated by bars. With only png and bmp
    // supported it would be "Все рисунки|*.png;*.bmp|PNG|*.png|BMP|*.bmp"; mid(2) drops the "*."
    // to make each caption.
    QString filter = QStringLiteral("Все рисунки|") + patterns.join(QLatin1Char(';'));
    for (const QString &pattern : patterns)
        filter += QLatin1Char('|') + pattern.mid(2).toUpper() + QLatin1Char('|') + pattern;
    return filter;
}

} // namespace

// ---------------------------------------------------------------------------
// Colour square

TColorShape::TColorShape(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(21, 21);
}

// Only schedules a repaint; the new colour appears when paintEvent next runs.
void TColorShape::setBrushColor(TColor color)
{
    m_color = color;
    update();
}

// The black fill covers the whole square and the colour goes over it one pixel in on each side,
// which leaves a one-pixel border around 19 by 19 pixels of colour.
void TColorShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), ColorToQColor(m_color));
}

// Acts on the press, not the release, and with any mouse button. Accepting the event keeps it from
// going on to the page underneath.
void TColorShape::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed();
}

// ---------------------------------------------------------------------------
// The dialog

QString TIndicatorEditForm::PageHelpTopic(int page)
{
    // A number outside the pages, such as the -1 CurrentPage gives when no tab is current, yields
    // an empty topic instead of an index outside the table.
    return page >= 0 && page < PageCount ? QString::fromLatin1(HelpTopics[page]) : QString();
}

// The host may be null: DialogFolder and loadLineNames both test for it and then give empty
// strings. resizeToButtons has to follow buildControls, because it measures the pages and the
// buttons.
TIndicatorEditForm::TIndicatorEditForm(QWidget *parent, const TRoomHost *host)
    : QDialog(parent)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Настроика свойств прибора"));
    // CustomizeWindowHint turns off the default title bar set, so only the parts listed here are
    // asked for: a title, a system menu and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    buildControls();
    resizeToButtons();
}

TIndicatorEditForm::~TIndicatorEditForm() = default;

// The order is fixed by what each step uses: the page widgets before the functions that fill them,
// all of them before showPages, and the buttons before nameControls.
void TIndicatorEditForm::buildControls()
{
    PageControl = new QTabWidget(this);
    // Without scroll buttons the tab row's minimum size covers all its tabs, and resizeToButtons
    // relies on that to make the window wide enough for them.
    PageControl->setUsesScrollButtons(false);
    // Pages start as children of the dialog and become children of the tab control's stack when
    // shown. Either way Qt deletes them with the dialog.
    for (int i = 0; i < PageCount; ++i)
        Sheets[i] = new QWidget(this);
    buildHeaderSheet();
    buildAxisSheet();
    buildViewSheet();
    buildChangeSheet();
    buildFormatSheet();
    buildPictureSheet();
    buildSoundSheet();
    buildGraphSheet();
    buildLimitSheet();
    // The pages shown unless a class hides them.
    showPages({HeaderPage, AxisPage, ViewPage, ChangePage, LimitPage});

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    HelpBtn = new QPushButton(QStringLiteral("&Помощь"), this);
    CancelBtn = new QPushButton(QStringLiteral("О&тменить"), this);
    // Enter in a text field therefore acts as OK while the focus is still in that field, a case
    // OKBtnClick handles by committing the field first.
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TIndicatorEditForm::OKBtnClick);
    connect(HelpBtn, &QPushButton::clicked, this, &TIndicatorEditForm::HelpBtnClick);
    // Rejecting leaves the working copy unused; nothing has touched the instrument by then.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The buttons are in no layout, so their size is set here and their place in resizeToButtons.
    for (QPushButton *button : {OKBtn, HelpBtn, CancelBtn})
        button->resize(75, 25);
    nameControls();
}

// Gives the controls the names by which the family tables find them. It reads every pointer in its
// list, so it must run after all the pages and buttons are built.
void TIndicatorEditForm::nameControls()
{
    for (int i = 0; i < PageCount; ++i)
        Sheets[i]->setObjectName(QLatin1String(SheetNames[i]));
    const std::pair<QWidget *, const char *> controls[] = {
        {PageControl, "PageControl"}, {OKBtn, "OKBtn"}, {HelpBtn, "HelpBtn"}, {CancelBtn, "CancelBtn"},
        {HeaderEdit, "HeaderEdit"}, {HeaderPlace, "HeaderPlace"}, {HeadFontBtn, "HeadFontBtn"},
        {HeaderChekBox, "HeaderChekBox"}, {GradEdit, "GradEdit"}, {MinorEdit, "MinorEdit"}, {MaxEdit, "MaxEdit"},
        {MinEdit, "MinEdit"}, {FontOutRG, "FontOutRG"}, {AxisPositionRG, "AxisPositionRG"},
        {AxisFontSBtn, "AxisFontSBtn"}, {ShowAxisCheckBox, "ShowAxisCheckBox"}, {IStyle, "IStyle"},
        {VTypeRG, "VTypeRG"}, {ColorSBtn, "ColorSBtn"}, {IndicatorSBtn, "IndicatorSBtn"},
        {LabelFontSBtn, "LabelFontSBtn"}, {OutBevelCheckBox, "OutBevelCheckBox"}, {InnerCheckBox, "InnerCheckBox"},
        {ValueChangeRG, "ValueChangeRG"}, {IncEdit, "IncEdit"}, {PrecisionSpinEdit, "PrecisionSpinEdit"},
        {SimbolsAmountSpinEdit, "SimbolsAmountSpinEdit"}, {OpenImageBtn, "OpenImageBtn"}, {OpenImage, "OpenImage"},
        {LimitEdit, "LimitEdit"}, {LimitTypeRG, "LimitTypeRG"}, {SpeedButton1, "SpeedButton1"},
        {IntervalEdit, "IntervalEdit"}, {LineIntervalEdit, "LineIntervalEdit"}, {CheckBox1, "CheckBox1"},
        {FonColorSBtn, "FonColorSBtn"}, {GridColorBtn, "GridColorBtn"}, {EditLinesBitBtn, "EditLinesBitBtn"},
        {UpLimitEdit, "UpLimitEdit"}, {UpColorBitBtn, "UpColorBitBtn"}, {UpShape, "UpShape"},
        {LowLimitEdit, "LowLimitEdit"}, {LowColorBitBtn, "LowColorBitBtn"}, {LowShape, "LowShape"}
    };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

// Lets eventFilter see the focus leave the field, the moment its text is checked and taken into
// the working copy. Fields that write through a signal at each change, such as HeaderEdit and
// MinorEdit, need no watch.
void TIndicatorEditForm::watch(QWidget *field)
{
    field->installEventFilter(this);
    // A spin edit's focus lives in its text field.
    if (auto *spin = qobject_cast<QSpinBox *>(field))
        if (auto *text = spin->findChild<QLineEdit *>())
            text->installEventFilter(this);
}

// The text field and the box are tied both ways: an empty header ticks the box, and ticking the
// box clears the header.
void TIndicatorEditForm::buildHeaderSheet()
{
    QWidget *page = Sheets[HeaderPage];
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Текст : "), page), 0, 0);
    HeaderEdit = new QLineEdit(page);
    grid->addWidget(HeaderEdit, 0, 1);
    HeaderPlace = RadioGroup(QStringLiteral("Расположение"),
                             {QStringLiteral("  Сверху"), QStringLiteral("  Снизу"), QStringLiteral("  Справа"),
                              QStringLiteral("  Слева")},
                             HeaderPlaceItems, page);
    grid->addWidget(HeaderPlace, 1, 0, 1, 2);
    HeadFontBtn = new QPushButton(QStringLiteral("Шрифт надписи"), page);
    grid->addWidget(HeadFontBtn, 2, 0, 1, 2);
    HeaderChekBox = new QCheckBox(QStringLiteral("нет показывать"), page);
    grid->addWidget(HeaderChekBox, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    connect(HeaderEdit, &QLineEdit::textChanged, this, &TIndicatorEditForm::HeaderEditChange);
    connect(HeaderChekBox, &QCheckBox::toggled, this, &TIndicatorEditForm::HeaderChekBoxClick);
    connect(HeaderPlaceItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.PlaceHeader = ValueOf(HeaderPlaceValues, item, m_work.PlaceHeader); });
    connect(HeadFontBtn, &QPushButton::clicked, this, &TIndicatorEditForm::HeadFontBtnClick);
}

void TIndicatorEditForm::buildAxisSheet()
{
    QWidget *page = Sheets[AxisPage];
    auto *grid = new QGridLayout(page);
    auto *marks = new QGroupBox(QStringLiteral("Деления"), page);
    auto *marksGrid = new QGridLayout(marks);
    // setValue clamps to 0 to 1000, so a loaded number outside that range is shown as the nearest
    // end. The working copy keeps the loaded graduations until this field is committed.
    GradEdit = SpinEdit(0, 1000, marks);
    MinorEdit = SpinEdit(0, 1000, marks);
    marksGrid->addWidget(new QLabel(QStringLiteral("Главные :"), marks), 0, 0);
    marksGrid->addWidget(GradEdit, 0, 1);
    marksGrid->addWidget(new QLabel(QStringLiteral("Малые :"), marks), 1, 0);
    marksGrid->addWidget(MinorEdit, 1, 1);
    grid->addWidget(marks, 0, 0, 1, 2);

    // The initial texts here last only until the dialog is shown, when fillControls puts the
    // working values in.
    MaxEdit = new QLineEdit(QStringLiteral("1"), page);
    MinEdit = new QLineEdit(QStringLiteral("0"), page);
    grid->addWidget(new QLabel(QStringLiteral("Максимум:"), page), 1, 0);
    grid->addWidget(MaxEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Минимум :"), page), 2, 0);
    grid->addWidget(MinEdit, 2, 1);

    FontOutRG = RadioGroup(QStringLiteral("Цифры"), {QStringLiteral("Сжато"), QStringLiteral("Свободно")},
                           FontOutItems, page);
    AxisPositionRG = RadioGroup(QStringLiteral("Положение "), {QStringLiteral("Снизу"), QStringLiteral("Сверху ")},
                                AxisPositionItems, page);
    grid->addWidget(FontOutRG, 3, 0);
    grid->addWidget(AxisPositionRG, 3, 1);
    AxisFontSBtn = new QPushButton(QStringLiteral("Шрифт"), page);
    ShowAxisCheckBox = new QCheckBox(QStringLiteral("нет показывать"), page);
    grid->addWidget(AxisFontSBtn, 4, 0);
    grid->addWidget(ShowAxisCheckBox, 4, 1);
    grid->setRowStretch(5, 1);

    watch(GradEdit);
    watch(MaxEdit);
    watch(MinEdit);
    // Fires for changes made from code as well as by the user, which is why fillControls puts the
    // loaded number back after setting this spin edit.
    connect(MinorEdit, &QSpinBox::valueChanged, this, [this](int value) { m_work.MinorGraduations = value; });
    connect(FontOutItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.FontOut = ValueOf(FontOutValues, item, m_work.FontOut); });
    connect(AxisPositionItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.AxisPosition = ValueOf(AxisPositionValues, item, m_work.AxisPosition); });
    connect(AxisFontSBtn, &QPushButton::clicked, this, &TIndicatorEditForm::AxisFontSBtnClick);
    // Clicked, not toggled: filling the box from the working copy is no click.
    connect(ShowAxisCheckBox, &QCheckBox::clicked, this, &TIndicatorEditForm::ShowAxisCheckBoxClick);
}

void TIndicatorEditForm::buildViewSheet()
{
    QWidget *page = Sheets[ViewPage];
    auto *grid = new QGridLayout(page);
    IStyle = RadioGroup(QStringLiteral("Вид"), {QStringLiteral(" Горизонтальный"), QStringLiteral(" Вертикальный")},
                        IStyleItems, page);
    VTypeRG = RadioGroup(QStringLiteral("Тип"),
                         {QStringLiteral("Вверх"), QStringLiteral("Влево"), QStringLiteral("Вниз"),
                          QStringLiteral("Вправо"), QStringLiteral("Круговой")},
                         VTypeItems, page);
    // Hidden until a family's Shown list names it. fillControls uses this state to decide whether
    // to select a type.
    VTypeRG->setVisible(false);
    grid->addWidget(IStyle, 0, 0, 1, 2);
    grid->addWidget(VTypeRG, 1, 0, 1, 2);
    ColorSBtn = new QPushButton(QStringLiteral("Цвет"), page);
    IndicatorSBtn = new QPushButton(QStringLiteral("Цвет столбика"), page);
    LabelFontSBtn = new QPushButton(QStringLiteral("Шрифт числа"), page);
    // Brought into view for the label and the numeric edit, the families that have a NumberFont
    // row.
    LabelFontSBtn->setVisible(false);
    grid->addWidget(ColorSBtn, 2, 0);
    grid->addWidget(IndicatorSBtn, 2, 1);
    grid->addWidget(LabelFontSBtn, 3, 0, 1, 2);
    OutBevelCheckBox = new QCheckBox(QStringLiteral("Внешняя рамка"), page);
    InnerCheckBox = new QCheckBox(QStringLiteral("Внутреняя рамка"), page);
    grid->addWidget(OutBevelCheckBox, 4, 0, 1, 2);
    grid->addWidget(InnerCheckBox, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);

    // Has its own handler rather than a one-line store, because the captions of the axis position
    // group depend on the chosen style.
    connect(IStyleItems, &QButtonGroup::idClicked, this, &TIndicatorEditForm::IStyleClick);
    connect(VTypeItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.MetrType = ValueOf(MetrTypeValues, item, m_work.MetrType); });
    connect(ColorSBtn, &QPushButton::clicked, this, &TIndicatorEditForm::ColorSBtnClick);
    connect(IndicatorSBtn, &QPushButton::clicked, this, &TIndicatorEditForm::IndicatorSBtnClick);
    connect(LabelFontSBtn, &QPushButton::clicked, this, &TIndicatorEditForm::LabelFontSBtnClick);
    // Clicked: a frame kind the boxes cannot show stays unless the box is clicked.
    connect(OutBevelCheckBox, &QCheckBox::clicked, this, &TIndicatorEditForm::OutBevelCheckBoxClick);
    connect(InnerCheckBox, &QCheckBox::clicked, this, &TIndicatorEditForm::InnerCheckBoxClick);
}

void TIndicatorEditForm::buildChangeSheet()
{
    QWidget *page = Sheets[ChangePage];
    auto *grid = new QGridLayout(page);
    ValueChangeRG = RadioGroup(QStringLiteral("Изменение"),
                               {QStringLiteral("Непрерывное"), QStringLiteral("Ступенчатое")}, ValueChangeItems, page);
    grid->addWidget(ValueChangeRG, 0, 0, 1, 2);
    IncEdit = new QLineEdit(QStringLiteral("0"), page);
    grid->addWidget(new QLabel(QStringLiteral("Шаг :"), page), 1, 0);
    grid->addWidget(IncEdit, 1, 1);
    grid->setRowStretch(2, 1);

    // The text reaches the working copy only when it is committed, so a half-typed number is never
    // taken as the step.
    watch(IncEdit);
    connect(ValueChangeItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.ValueChange = ValueOf(ValueChangeValues, item, m_work.ValueChange); });
}

void TIndicatorEditForm::buildFormatSheet()
{
    QWidget *page = Sheets[FormatPage];
    auto *grid = new QGridLayout(page);
    // The full range of int means that no loaded number is cut to fit the field; any limit is left
    // to the instrument's own property writer.
    PrecisionSpinEdit = SpinEdit(INT_MIN, INT_MAX, page);
    SimbolsAmountSpinEdit = SpinEdit(INT_MIN, INT_MAX, page);
    grid->addWidget(new QLabel(QStringLiteral("Кол-во знаков после запятой :"), page), 0, 0);
    grid->addWidget(PrecisionSpinEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Общее количество цифр :"), page), 1, 0);
    grid->addWidget(SimbolsAmountSpinEdit, 1, 1);
    grid->setRowStretch(2, 1);
    watch(PrecisionSpinEdit);
    watch(SimbolsAmountSpinEdit);
}

// The label shows the working picture. LoadIndicator and OpenImageBtnClick set it; fillControls
// does not refresh it.
void TIndicatorEditForm::buildPictureSheet()
{
    QWidget *page = Sheets[PicturePage];
    auto *layout = new QVBoxLayout(page);
    OpenImageBtn = new QPushButton(QStringLiteral(" &Загрузить из файла"), page);
    OpenImage = new QLabel(page);
    OpenImage->setAlignment(Qt::AlignCenter);
    OpenImage->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(OpenImageBtn);
    layout->addWidget(OpenImage, 1);
    connect(OpenImageBtn, &QPushButton::clicked, this, &TIndicatorEditForm::OpenImageBtnClick);
}

// The chosen file name is kept in the working copy only; no control on the page displays it.
void TIndicatorEditForm::buildSoundSheet()
{
    QWidget *page = Sheets[SoundPage];
    auto *grid = new QGridLayout(page);
    LimitEdit = new QLineEdit(page);
    grid->addWidget(new QLabel(QStringLiteral("Предел:"), page), 0, 0);
    grid->addWidget(LimitEdit, 0, 1);
    LimitTypeRG = RadioGroup(QStringLiteral("Тип предела"),
                             {QStringLiteral("Больше"), QStringLiteral("Меньше"), QStringLiteral("Больше или Равно"),
                              QStringLiteral("Меньше или Равно")},
                             LimitTypeItems, page);
    grid->addWidget(LimitTypeRG, 1, 0, 1, 2);
    SpeedButton1 = new QPushButton(QStringLiteral("&Файл "), page);
    grid->addWidget(SpeedButton1, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);

    watch(LimitEdit);
    connect(LimitTypeItems, &QButtonGroup::idClicked, this,
            [this](int item) { m_work.LimitType = ValueOf(LimitTypeValues, item, m_work.LimitType); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TIndicatorEditForm::SpeedButton1Click);
}

// Both intervals are whole seconds, held as integers, so CommitField parses them separately from
// the decimal fields.
void TIndicatorEditForm::buildGraphSheet()
{
    QWidget *page = Sheets[GraphPage];
    auto *grid = new QGridLayout(page);
    IntervalEdit = new QLineEdit(QStringLiteral("20"), page);
    LineIntervalEdit = new QLineEdit(QStringLiteral("4"), page);
    grid->addWidget(new QLabel(QStringLiteral("Интервал: "), page), 0, 0);
    grid->addWidget(IntervalEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Линии каждые:"), page), 1, 0);
    grid->addWidget(LineIntervalEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), page), 1, 2);
    CheckBox1 = new QCheckBox(QStringLiteral("метки времени"), page);
    grid->addWidget(CheckBox1, 2, 0, 1, 3);
    FonColorSBtn = new QPushButton(QStringLiteral("Цвет &фона"), page);
    GridColorBtn = new QPushButton(QStringLiteral("Цвет &сетки"), page);
    EditLinesBitBtn = new QPushButton(QStringLiteral("Свойства &Линий"), page);
    grid->addWidget(FonColorSBtn, 3, 0);
    grid->addWidget(GridColorBtn, 3, 1, 1, 2);
    grid->addWidget(EditLinesBitBtn, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);

    watch(IntervalEdit);
    watch(LineIntervalEdit);
    // Also fires when fillControls ticks or clears the box, but then it writes back the value that
    // is already there.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) { m_work.ShowTimeLabel = checked; });
    connect(FonColorSBtn, &QPushButton::clicked, this, &TIndicatorEditForm::FonColorSBtnClick);
    connect(GridColorBtn, &QPushButton::clicked, this, &TIndicatorEditForm::GridColorBtnClick);
    connect(EditLinesBitBtn, &QPushButton::clicked, this, &TIndicatorEditForm::EditLinesBitBtnClick);
}

void TIndicatorEditForm::buildLimitSheet()
{
    QWidget *page = Sheets[LimitPage];
    auto *grid = new QGridLayout(page);
    UpLimitEdit = new QLineEdit(QStringLiteral("1"), page);
    LowLimitEdit = new QLineEdit(QStringLiteral("0"), page);
    UpColorBitBtn = new QPushButton(QStringLiteral("Цвет "), page);
    LowColorBitBtn = new QPushButton(QStringLiteral("Цвет "), page);
    // The squares show the working colours, and a press on one opens the same colour dialog as the
    // button beside it.
    UpShape = new TColorShape(page);
    LowShape = new TColorShape(page);
    grid->addWidget(new QLabel(QStringLiteral("Верхний предел:"), page), 0, 0, 1, 3);
    grid->addWidget(UpLimitEdit, 1, 0);
    grid->addWidget(UpColorBitBtn, 1, 1);
    grid->addWidget(UpShape, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Нижний предел:"), page), 2, 0, 1, 3);
    grid->addWidget(LowLimitEdit, 3, 0);
    grid->addWidget(LowColorBitBtn, 3, 1);
    grid->addWidget(LowShape, 3, 2);
    grid->setRowStretch(4, 1);

    watch(UpLimitEdit);
    watch(LowLimitEdit);
    connect(UpColorBitBtn, &QPushButton::clicked, this, &TIndicatorEditForm::UpColorBitBtnClick);
    connect(UpShape, &TColorShape::pressed, this, &TIndicatorEditForm::UpColorBitBtnClick);
    connect(LowColorBitBtn, &QPushButton::clicked, this, &TIndicatorEditForm::LowColorBitBtnClick);
    connect(LowShape, &TColorShape::pressed, this, &TIndicatorEditForm::LowColorBitBtnClick);
}

// Rebuilds the tab row from nothing and keeps the current page in front if it is still shown. The
// current page has to be noted first, because removing the tabs loses it.
void TIndicatorEditForm::showPages(const QList<int> &pages)
{
    // Hidden pages leave the page control altogether: a hidden tab would
    // still take its width in the tab row.
    const int current = CurrentPage();
    // removeTab does not delete the page widget, so Sheets stays valid. Adding again from an empty
    // row puts the tabs in page-number order and never twice.
    while (PageControl->count() > 0)
        PageControl->removeTab(0);
    for (int i = 0; i < PageCount; ++i) {
        const bool shown = pages.contains(i);
        if (shown) {
            PageControl->addTab(Sheets[i], QString::fromUtf8(PageCaptions[i]));
        } else {
            // Moves the page out of the tab control and back under the dialog, so that it is still
            // owned by it and findChild still reaches its controls.
            Sheets[i]->setParent(this);
            Sheets[i]->setVisible(false);
        }
    }
    // On the first call no page is current, so this test fails on -1 and the first tab added stays
    // in front.
    if (PageShown(current))
        PageControl->setCurrentWidget(Sheets[current]);
}

// Tells whether the page has a tab, not whether it is in front. The range is tested first, which
// lets callers pass the -1 that CurrentPage may return.
bool TIndicatorEditForm::PageShown(int page) const
{
    return page >= 0 && page < PageCount && PageControl->indexOf(Sheets[page]) >= 0;
}

// Compares widgets instead of returning the tab index, because the two numberings part as soon as
// an earlier page is hidden. Returns -1 when there is no tab.
int TIndicatorEditForm::CurrentPage() const
{
    for (int i = 0; i < PageCount; ++i)
        if (PageControl->currentWidget() == Sheets[i])
            return i;
    return -1;
}

// Also returns pages that are hidden at present; only a number outside the range gives null.
QWidget *TIndicatorEditForm::Sheet(int page) const
{
    return page >= 0 && page < PageCount ? Sheets[page] : nullptr;
}

// A hidden page or a number outside the range is ignored, and the present page stays in front.
void TIndicatorEditForm::setCurrentPage(int page)
{
    if (PageShown(page))
        PageControl->setCurrentWidget(Sheets[page]);
}

// ---------------------------------------------------------------------------
// Loading

void TIndicatorEditForm::LoadIndicator(TBaseIndicator *instrument)
{
    // A null instrument counts as no family. The pages and the working copy then stay as they
    // were, and StoreIndicator will write nothing.
    m_family = instrument ? FamilyOf(*instrument) : TInstrumentKind::TFamily::None;
    if (m_family == TInstrumentKind::TFamily::None)
        return;
    const TPropertiesFamily &family = PropertiesFamily(m_family);
    // The pages come before the controls, because showFamilyControls asks whether the change page
    // is shown.
    showPages(family.Pages);
    showFamilyControls(*instrument);
    // Nothing resets the working copy first: a field with no row in the table, or whose property
    // the class lacks, keeps the value it already had.
    for (const TPropertyField &field : family.Fields)
        loadField(*instrument, field.Field, field.Property);
    // Done here because fillControls leaves the picture label alone.
    if (PageShown(PicturePage))
        OpenImage->setPixmap(QPixmap::fromImage(m_work.Picture));
}

// Works on top of the visibility the controls already have, which buildViewSheet sets up; it does
// not restore defaults first.
void TIndicatorEditForm::showFamilyControls(const TBaseIndicator &instrument)
{
    const TPropertiesFamily &family = PropertiesFamily(m_family);
    for (const char *name : family.Hidden)
        findChild<QWidget *>(QLatin1String(name))->setVisible(false);
    for (const char *name : family.Shown)
        findChild<QWidget *>(QLatin1String(name))->setVisible(true);
    if (family.Pointer)
        IndicatorSBtn->setText(QStringLiteral("Цвет стрелки"));
    // The step is editable where the class has somewhere to keep it.
    if (PageShown(ChangePage)) {
        // Two things must hold: the family pairs Step with a property, and this class really has
        // that property. A bar class without Increment therefore shows the field but disabled.
        const char *step = family.PropertyOf("Step");
        IncEdit->setEnabled(step && instrument.metaObject()->indexOfProperty(step) >= 0);
    }
}

// A null result is how loadField and storeField recognise a field that is not a font. Fonts go
// their own way because the instrument's property is a pointer to its font, and writing that
// pointer would not copy the font.
TFont *TIndicatorEditForm::workingFont(const char *field)
{
    const QLatin1String name(field);
    if (name == QLatin1String("HeaderFont"))
        return &m_work.HeaderFont;
    if (name == QLatin1String("AxisFont"))
        return &m_work.AxisFont;
    if (name == QLatin1String("NumberFont"))
        return &m_work.NumberFont;
    return nullptr;
}

// Takes one of three routes: the recorder's lines for a row without a property, Assign for a font,
// and a transfer by property name for the rest. A property the class lacks is skipped, which lets
// one table serve several classes.
void TIndicatorEditForm::loadField(const TBaseIndicator &instrument, const char *field, const char *property)
{
    if (!property) {
        loadLines(instrument);
        return;
    }
    const int index = instrument.metaObject()->indexOfProperty(property);
    if (index < 0)
        return;
    const QVariant value = instrument.metaObject()->property(index).read(&instrument);
    if (TFont *font = workingFont(field)) {
        // The property yields a pointer to the instrument's own font. The working font is assigned
        // from it, so later edits are made to the copy and not through that pointer.
        font->Assign(*value.value<TFont *>());
        return;
    }
    const QMetaObject &work = TWorkingCopy::staticMetaObject;
    // The working copy is a gadget, not a QObject, so its properties are reached through the
    // gadget calls with its address.
    work.property(work.indexOfProperty(field)).writeOnGadget(&m_work, value);
}

// Copies the description of each extra line of a recorder; any other instrument is left out.
void TIndicatorEditForm::loadLines(const TBaseIndicator &instrument)
{
    const auto *recorder = qobject_cast<const TIndicatorGraph *>(&instrument);
    if (!recorder)
        return;
    m_work.LineCount = recorder->SeriesCount();
    // Must come before the loop, since GetLine fills an entry that already exists.
    m_work.Lines.resize(m_work.LineCount);
    for (int i = 0; i < m_work.LineCount; ++i)
        recorder->GetLine(i, m_work.Lines[i]);
    loadLineNames(*recorder);
}

// Builds the names in the order of the line dialog's entries: the recorder's own value first, then
// one for each extra line. A recorder with two extra lines gives three names.
void TIndicatorEditForm::loadLineNames(const TIndicatorGraph &recorder)
{
    // Without a host, or for a line with no slot, the name is empty but still added, so the later
    // names keep their positions.
    const auto nameOf = [this](const double *slot) {
        return m_host && slot ? m_host->InputNameOfSlot(slot) : QString();
    };
    m_lineNames.clear();
    m_lineNames << nameOf(recorder.ValueSlot());
    const QVector<double *> &entries = recorder.LinesList();
    // Entry k of the list belongs to the k-th extra line, so counting starts at 1. The list may be
    // shorter than the series count, and the lines beyond it get an empty name.
    for (int k = 1; k <= recorder.SeriesCount(); ++k)
        m_lineNames << nameOf(k < entries.size() ? entries[k] : nullptr);
}

// ---------------------------------------------------------------------------
// Storing

void TIndicatorEditForm::StoreIndicator(TBaseIndicator *instrument)
{
    // The instrument has to be of the family that was loaded, since the working copy holds only
    // that family's fields. It need not be the same object.
    if (!instrument || m_family == TInstrumentKind::TFamily::None || FamilyOf(*instrument) != m_family)
        return;
    // In the family's order: a writer may clamp to, or react to, the values
    // written before it.
    for (const TPropertyField &field : PropertiesFamily(m_family).Fields)
        storeField(*instrument, field.Field, field.Property);
}

// The counterpart of loadField, with the same three routes and the same skipping of properties the
// class lacks.
void TIndicatorEditForm::storeField(TBaseIndicator &instrument, const char *field, const char *property)
{
    if (!property) {
        storeLines(instrument);
        return;
    }
    const QMetaObject &meta = *instrument.metaObject();
    const int index = meta.indexOfProperty(property);
    if (index < 0)
        return;
    const QMetaProperty target = meta.property(index);
    if (TFont *font = workingFont(field)) {
        // Into the instrument's own font: through its font writer where the
        // class has one (it refits to the font), else copied in place.
        const QByteArray writer = "set" + QByteArray(property) + "(TFont)";
        // For the property LabelFont the name looked up is "setLabelFont(TFont)". A parameter
        // declared as a const reference matches too, because Qt drops that from normalised
        // signatures. The method must be known to the meta-object system to be found.
        const int method = meta.indexOfMethod(writer.constData());
        if (method >= 0) {
            // Qt's calling convention: the first entry is for the return value, null because none
            // is wanted, and the next holds the address of the argument.
            void *arguments[] = {nullptr, font};
            QMetaObject::metacall(&instrument, QMetaObject::InvokeMetaMethod, method, arguments);
        } else {
            target.read(&instrument).value<TFont *>()->Assign(*font);
        }
        return;
    }
    const QMetaObject &work = TWorkingCopy::staticMetaObject;
    target.write(&instrument, work.property(work.indexOfProperty(field)).readOnGadget(&m_work));
}

void TIndicatorEditForm::storeLines(TBaseIndicator &instrument)
{
    auto *recorder = qobject_cast<TIndicatorGraph *>(&instrument);
    if (!recorder)
        return;
    // Lines the recorder lost or gained meanwhile are left as they are.
    for (int i = 0; i < m_work.LineCount && i < m_work.Lines.size() && i < recorder->SeriesCount(); ++i)
        recorder->SetLine(i, m_work.Lines[i]);
}

// ---------------------------------------------------------------------------
// Filling the controls

void TIndicatorEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Fills the controls each time the window is shown, so what LoadIndicator read before then
    // becomes visible.
    FormActivate();
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; the window then stays where the user left it.
    if (!event->spontaneous())
        centreOnScreen();
}

void TIndicatorEditForm::centreOnScreen()
{
    // On the screen, not over the room that opens it: the frame with its
    // outer size, which resizeToButtons gave the window.
    const QScreen *shownOn = parentWidget() ? parentWidget()->screen() : screen();
    if (!shownOn)
        return;
    // Only the size matters, as moveCenter sets the place. An outer size of 300 by 320 on an
    // available area of 1920 by 1040 at the origin puts the corner at 810, 360. move() places the
    // frame's corner, hence the outer size.
    QRect placed(QPoint(), outerSize());
    placed.moveCenter(shownOn->availableGeometry().center());
    move(placed.topLeft());
}

// Reads the place of the Cancel button, so it is right only after resizeToButtons has moved that
// button.
QSize TIndicatorEditForm::outerSize() const
{
    const QRect cancel = CancelBtn->geometry();
    return {cancel.x() + cancel.width() + 10, cancel.y() + cancel.height() + 50};
}

// Shows the state of the working copy again. Text in a filled number field that has not been
// committed is replaced by the working value.
void TIndicatorEditForm::FormActivate()
{
    resizeToButtons();
    fillControls();
}

void TIndicatorEditForm::resizeToButtons()
{
    // The page control as large as its shown pages need, the buttons under
    // it ending at its right edge, and the window's outer size from the
    // Cancel button: 10 pixels to its right, 50 below it (the frame and the
    // caption take part of that). Before the window has a frame of its own,
    // its parent's kind of frame stands in.
    const QSize pages = PageControl->minimumSizeHint().expandedTo(QSize(245, 210));
    PageControl->setGeometry(4, 4, pages.width(), pages.height());
    // bottom() and right() give the last pixel inside. With the smallest page control, 245 by 210
    // at 4, 4, they are 213 and 248: the buttons start at 220, six pixels below it, with Cancel at
    // 174, Help at 93 and OK at 12. outerSize then gives 259 by 295.
    const int top = PageControl->geometry().bottom() + 7;
    const int right = PageControl->geometry().right() + 1;
    CancelBtn->move(right - CancelBtn->width(), top);
    HelpBtn->move(CancelBtn->x() - 6 - HelpBtn->width(), top);
    OKBtn->move(HelpBtn->x() - 6 - OKBtn->width(), top);
    // Zero while the window has no frame yet, as when the constructor calls this; showEvent calls
    // it again.
    QSize frame = frameGeometry().size() - size();
    if (frame.isNull() && parentWidget())
        frame = parentWidget()->window()->frameGeometry().size() - parentWidget()->window()->size();
    // setFixedSize takes the size without the frame. An outer size of 259 by 295 with a frame
    // adding 8 by 31 gives 251 by 264.
    setFixedSize(outerSize() - frame);
}

// Also used by CommitField to put the last accepted number back after a refused text. The cast is
// needed because numberOf returns a writable pointer; the value is only read here. A field that
// holds no number is left alone.
void TIndicatorEditForm::fillNumber(QLineEdit *edit) const
{
    const double *value = const_cast<TIndicatorEditForm *>(this)->numberOf(edit);
    if (value)
        edit->setText(FloatToStr(*value));
    else if (edit == IntervalEdit)
        edit->setText(QString::number(m_work.TimeInterval));
    else if (edit == LineIntervalEdit)
        edit->setText(QString::number(m_work.LineInterval));
}

// The one place that ties the decimal fields to the working copy, for filling and for committing
// alike. The two interval fields hold integers and give null, so callers handle them apart.
double *TIndicatorEditForm::numberOf(QLineEdit *edit)
{
    if (edit == MaxEdit)
        return &m_work.Max;
    if (edit == MinEdit)
        return &m_work.Min;
    // One working number serves both fields: the step on the change page, the limit on the sound
    // page.
    if (edit == IncEdit || edit == LimitEdit)
        return &m_work.Step;
    if (edit == UpLimitEdit)
        return &m_work.UpLimit;
    if (edit == LowLimitEdit)
        return &m_work.LowLimit;
    return nullptr;
}

// Setting a control can fire its signal and write to the working copy, so each control connected
// that way must either write back the same value or be guarded as MinorEdit is.
void TIndicatorEditForm::fillControls()
{
    HeaderEdit->setText(m_work.Header);
    HeaderChekBox->setChecked(m_work.Header.isEmpty());
    fillNumber(MaxEdit);
    fillNumber(MinEdit);
    fillNumber(IncEdit);
    InnerCheckBox->setChecked(m_work.InnerBevel == B::bvLowered);
    OutBevelCheckBox->setChecked(m_work.OuterBevel == B::bvRaised);
    GradEdit->setValue(m_work.Graduations);
    {
        // Filling is no change of the user's: the working value stays as loaded.
        const int minor = m_work.MinorGraduations;
        MinorEdit->setValue(minor);
        // A loaded 1500 is shown as 1000, and the change signal writes that 1000 into the copy;
        // this line makes it 1500 again.
        m_work.MinorGraduations = minor;
    }
    // A scale that is not shown is recorded as zero graduations; there is no separate flag for it.
    ShowAxisCheckBox->setChecked(m_work.Graduations == 0);
    const int styleItem = ItemOf(StyleValues, m_work.Style);
    SelectItem(IStyleItems, styleItem);
    // Called directly because SelectItem emits no click, and the axis position captions still have
    // to follow the style. With -1 it changes nothing.
    IStyleClick(styleItem);
    SelectItem(HeaderPlaceItems, ItemOf(HeaderPlaceValues, m_work.PlaceHeader));
    SelectItem(AxisPositionItems, ItemOf(AxisPositionValues, m_work.AxisPosition));
    SelectItem(FontOutItems, ItemOf(FontOutValues, m_work.FontOut));
    SelectItem(ValueChangeItems, ItemOf(ValueChangeValues, m_work.ValueChange));
    // isHidden() and not isVisible(): a control on a page that is not in front is not visible,
    // though nobody has hidden it.
    if (!VTypeRG->isHidden())
        SelectItem(VTypeItems, ItemOf(MetrTypeValues, m_work.MetrType));
    if (PageShown(FormatPage)) {
        PrecisionSpinEdit->setValue(m_work.Precision);
        SimbolsAmountSpinEdit->setValue(m_work.SymbolsAmount);
    }
    if (PageShown(SoundPage)) {
        fillNumber(LimitEdit);
        SelectItem(LimitTypeItems, ItemOf(LimitTypeValues, m_work.LimitType));
    }
    if (PageShown(GraphPage)) {
        fillNumber(IntervalEdit);
        fillNumber(LineIntervalEdit);
        CheckBox1->setChecked(m_work.ShowTimeLabel);
    }
    if (PageShown(LimitPage)) {
        fillNumber(UpLimitEdit);
        fillNumber(LowLimitEdit);
        UpShape->setBrushColor(m_work.UpLColor);
        LowShape->setBrushColor(m_work.LowLColor);
    }
}

// ---------------------------------------------------------------------------
// Control rules

void TIndicatorEditForm::HeaderEditChange()
{
    m_work.Header = HeaderEdit->text();
    HeaderChekBox->setChecked(m_work.Header.isEmpty());
}

// The chain of signals ends by itself: ticking clears the text, the text change ticks the box, and
// a box already ticked emits nothing more. Clearing the tick alone leaves the header as it is.
void TIndicatorEditForm::HeaderChekBoxClick()
{
    if (HeaderChekBox->isChecked())
        HeaderEdit->clear();
}

// The dialog works on a local colour, so a cancelled choice leaves the working one untouched. The
// controls are refilled after the assignment, so they show the new colour at once; the result
// tells the caller whether it was accepted.
bool TIndicatorEditForm::chooseColor(TColor &color)
{
    TColor chosen = color;
    const bool ok = TDialogs::instance().ChooseColor(chosen);
    if (ok)
        color = chosen;
    FormActivate();
    return ok;
}

// Like chooseColor, but the accepted font is assigned into the existing object, which is the
// working copy's own.
bool TIndicatorEditForm::chooseFont(TFont &font)
{
    TFont chosen(font);
    const bool ok = TDialogs::instance().ChooseFont(chosen);
    if (ok)
        font.Assign(chosen);
    FormActivate();
    return ok;
}

void TIndicatorEditForm::HeadFontBtnClick()
{
    chooseFont(m_work.HeaderFont);
}

void TIndicatorEditForm::AxisFontSBtnClick()
{
    chooseFont(m_work.AxisFont);
}

void TIndicatorEditForm::LabelFontSBtnClick()
{
    chooseFont(m_work.NumberFont);
}

void TIndicatorEditForm::ColorSBtnClick()
{
    chooseColor(m_work.Color);
}

// For the meter and the dial this is the pointer's colour, since their tables pair BarColor with
// ArrowColor.
void TIndicatorEditForm::IndicatorSBtnClick()
{
    chooseColor(m_work.BarColor);
}

void TIndicatorEditForm::FonColorSBtnClick()
{
    chooseColor(m_work.FonColor);
}

void TIndicatorEditForm::GridColorBtnClick()
{
    chooseColor(m_work.GridColor);
}

// A click settles the frame as raised or none, replacing any other kind the instrument had. The
// inner frame works the same way with lowered.
void TIndicatorEditForm::OutBevelCheckBoxClick()
{
    m_work.OuterBevel = OutBevelCheckBox->isChecked() ? B::bvRaised : B::bvNone;
}

void TIndicatorEditForm::InnerCheckBoxClick()
{
    m_work.InnerBevel = InnerCheckBox->isChecked() ? B::bvLowered : B::bvNone;
}

// Runs on a user's click and from fillControls. It stores the style and renames the two axis
// positions: bottom and top for horizontal, right and left for vertical. The button numbers keep
// their meaning, so the chosen position survives a change of style.
void TIndicatorEditForm::IStyleClick(int item)
{
    QAbstractButton *first = AxisPositionItems->button(0);
    QAbstractButton *second = AxisPositionItems->button(1);
    if (item == 0) {
        m_work.Style = B::isHorizontal;
        first->setText(QStringLiteral("Снизу"));
        second->setText(QStringLiteral("Сверху"));
    } else if (item == 1) {
        m_work.Style = B::isVertical;
        first->setText(QStringLiteral("Справа"));
        second->setText(QStringLiteral("Слева"));
    }
}

void TIndicatorEditForm::ShowAxisCheckBoxClick()
{
    m_work.Graduations = 0;
    GradEdit->setValue(0);
}

QString TIndicatorEditForm::DialogFolder() const
{
    return m_host ? m_host->DialogFolder() : QString();
}

void TIndicatorEditForm::OpenImageBtnClick()
{
    TFileDialogOptions options;
    options.InitialDir = DialogFolder();
    options.Filter = PictureFilter();
    const QString fileName = TDialogs::instance().OpenFileName(options);
    if (!fileName.isEmpty()) {
        QImageReader reader(fileName);
        // A file that cannot be read gives a null image; the reader's message is shown and the
        // earlier picture stays.
        QImage picture = reader.read();
        if (picture.isNull()) {
            TDialogs::instance().ShowError(reader.errorString());
        } else {
            // The lamp and the key keep a bitmap: a picture of any other kind
            // becomes an opaque one, its transparent parts laid on the
            // instrument's background colour.
            if (picture.hasAlphaChannel()) {
                QImage opaque(picture.size(), QImage::Format_RGB32);
                // Uses the working background colour of this moment. A colour chosen later does
                // not change a picture already flattened.
                opaque.fill(ColorToQColor(m_work.Color));
                // The painter is a temporary that ends with this statement, so drawing is finished
                // before the image is handed on in the next line.
                QPainter(&opaque).drawImage(0, 0, picture);
                picture = opaque;
            } else if (picture.format() != QImage::Format_RGB32) {
                picture = picture.convertToFormat(QImage::Format_RGB32);
            }
            m_work.Picture = picture;
            OpenImage->setPixmap(QPixmap::fromImage(picture));
        }
    }
    FormActivate();
}

void TIndicatorEditForm::SpeedButton1Click()
{
    TFileDialogOptions options;
    options.Filter = QStringLiteral("Звуковой файл widows|*.wav|Видео файл|*.avi|Все файлы|*.*");
    options.DefaultExt = QStringLiteral("wav");
    // At the sound chosen before, if any.
    options.InitialDir = m_work.SoundFile.isEmpty() ? DialogFolder() : m_work.SoundFile;
    const QString fileName = TDialogs::instance().OpenFileName(options);
    // An empty name means that no file was chosen, and the sound set before is kept.
    if (!fileName.isEmpty())
        m_work.SoundFile = fileName;
    FormActivate();
}

void TIndicatorEditForm::UpColorBitBtnClick()
{
    if (chooseColor(m_work.UpLColor))
        UpShape->setBrushColor(m_work.UpLColor);
    LowShape->setBrushColor(m_work.LowLColor);
}

void TIndicatorEditForm::LowColorBitBtnClick()
{
    if (chooseColor(m_work.LowLColor))
        LowShape->setBrushColor(m_work.LowLColor);
}

// The line dialog edits its own copies. Its colours, widths and line entries come back only when
// it is accepted, and then only into the working copy, so cancelling either dialog discards them.
void TIndicatorEditForm::EditLinesBitBtnClick()
{
    TLinesEditForm lines(this);
    lines.LineNames = m_lineNames;
    lines.BackColor = m_work.FonColor;
    lines.GridColorValue = m_work.GridColor;
    // Entry 0 stands for the recorder's own line, the extra lines follow.
    lines.Template.PenStyle = 0;
    lines.Template.Color = quint32(m_work.LineColor);
    lines.Template.Width = m_work.LineWidth;
    lines.Template.Value = m_work.Min;
    lines.Template.LastPixel = 0;
    lines.PutEntry(0, lines.Template);
    for (int i = 0; i < m_work.LineCount && i < m_work.Lines.size(); ++i)
        lines.AppendEntry(m_work.Lines[i]);
    // The test for an empty list protects the reads of entry 0 below.
    if (TDialogs::instance().Exec(lines) == QDialog::Accepted && !lines.Entries.isEmpty()) {
        m_work.LineColor = ColorFromValue(lines.Entries[0].Color);
        m_work.LineWidth = lines.Entries[0].Width;
        m_work.FonColor = lines.BackColor;
        m_work.GridColor = lines.GridColorValue;
        for (int i = 0; i < m_work.LineCount && i < m_work.Lines.size() && i + 1 < lines.Entries.size(); ++i)
            m_work.Lines[i] = lines.Entries[i + 1];
    }
    FormActivate();
}

void TIndicatorEditForm::HelpBtnClick()
{
    THelpViewer::Show(PageHelpTopic(CurrentPage()), this);
}

void TIndicatorEditForm::OKBtnClick()
{
    // What is typed into the field that still has the focus counts too; a
    // refused text keeps the dialog open, as does the click whose focus
    // change refused one.
    QWidget *focused = focusWidget();
    // Read and cleared in one go, so a refusal holds back only the click that caused it and the
    // next press on OK is judged afresh.
    const bool refused = m_refused;
    m_refused = false;
    // The mark is tested first, so a text already refused on the way here does not bring up a
    // second message. When the button itself has the focus, CommitField finds nothing to check and
    // returns true.
    if (refused || (focused && !CommitField(focused)))
        return;
    accept();
}

// Moves the content of one field into the working copy. False means only that a number was
// refused; a control with nothing to commit returns true.
bool TIndicatorEditForm::CommitField(QWidget *field)
{
    // Shows the message and then puts the last accepted number back, so the field never keeps a
    // text that differs from a refused working value.
    const auto refuse = [this](QLineEdit *edit, const QString &message) {
        TDialogs::instance().ShowMessage(message);
        fillNumber(edit);
        return false;
    };
    if (auto *text = qobject_cast<QLineEdit *>(field))
        if (auto *owner = qobject_cast<QSpinBox *>(text->parentWidget()))
            field = owner;
    if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        // Turns text still being typed into the spin edit's value, which is read just below.
        // MinorEdit needs no branch there, as its change signal has already stored the number.
        spin->interpretText();
        if (spin == GradEdit)
            m_work.Graduations = spin->value();
        else if (spin == PrecisionSpinEdit)
            m_work.Precision = spin->value();
        else if (spin == SimbolsAmountSpinEdit)
            m_work.SymbolsAmount = spin->value();
        return true;
    }
    auto *edit = qobject_cast<QLineEdit *>(field);
    if (!edit)
        return true;
    if (double *number = numberOf(edit)) {
        // Parsed into a local first, so a refused text leaves the working number as it was.
        double value = 0.0;
        if (!TryStrToFloat(edit->text(), value))
            return refuse(edit, edit == LimitEdit ? QStringLiteral("Incorrect Symbols") : QStringLiteral("Incorrect Simbols"));
        *number = value;
    } else if (edit == IntervalEdit || edit == LineIntervalEdit) {
        int value = 0;
        if (!TryStrToInt(edit->text(), value))
            return refuse(edit, QStringLiteral("Incorrect simbol or Value"));
        (edit == IntervalEdit ? m_work.TimeInterval : m_work.LineInterval) = value;
    } else {
        return true;
    }
    return true;
}

// A press on OK with a bad number runs in this order: the field loses the focus, the text is
// refused and m_refused is set, then the click reaches OKBtnClick, which stays open. Leaving a
// refused field in another way sets the mark to false.
bool TIndicatorEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of the dialog; a window
        // that only comes to the front leaves it as it is.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The focus is already where it goes: a press on OK that took it
            // from a refused text does not close the dialog.
            if (!CommitField(static_cast<QWidget *>(watched)))
                m_refused = reason == Qt::MouseFocusReason && QApplication::focusWidget() == OKBtn;
        }
    }
    // The event is passed on and not swallowed, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}
