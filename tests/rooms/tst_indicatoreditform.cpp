/*
 * Drives the instrument properties dialog through its own controls and checks what reaches the
 * instrument. The usual path is LoadIndicator, then clicks and typing, then OK, then
 * StoreIndicator. The typed and picked values gather in the dialog's Working record, and the
 * instrument is expected to keep its old values until StoreIndicator is called. Results are
 * compared either property by property or as whole component streams. Message, colour, font, file
 * and nested dialogs are answered through m_dialogs, so their answers must be set before the click
 * that opens them.
 */
#include "FindControl.h"
#include "StationTest.h"
#include "instruments/ControlKey.h"
#include "instruments/ControlWatch.h"
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorLed.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/SoundAlarm.h"
#include "instruments/VoltIndicator.h"
#include "rooms/CRForm.h"
#include "rooms/IndicatorEditForm.h"
#include "rooms/InstrumentKinds.h"
#include "rooms/LinesEditForm.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/HelpViewer.h"
#include "toolkit/Numbers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

using B = TBaseIndicator;
using Page = TIndicatorEditForm::TPage;

// Lets Qt's meta-type system hold the page lists, which addColumn and QFETCH pass as test data.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Expected text for a fraction goes through the toolkit's own formatting, because the decimal
// separator can differ between machines and a literal 2.5 would then fail. Whole numbers have no
// separator, so the tests write them as literals.
QString text(double value)
{
    return FloatToStr(value);
}

// The dialog on the screen with the focus in it, as the operator has it.
void open(TIndicatorEditForm &dialog)
{
    // The steps below depend on focus: number fields are checked when the focus leaves them, and
    // an inactive window gets no such focus changes. Hence the wait for activation and not just
    // for showing. By default a failed check here is recorded but ends this helper alone; the
    // calling test goes on.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Types into a field and leaves it with Tab, as the operator does.
void typeAndLeave(QWidget *field, const QString &typed)
{
    // The page holding the field must already be in front, since a widget on a hidden page cannot
    // take the focus. The check also accepts focus in a child of the field, for compound widgets
    // such as a spin box.
    field->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    // Selecting all and deleting makes the typed text replace the old one instead of adding to it.
    // The separate Backspace matters when typed is empty: the field is then really left empty, as
    // the lower limit row of the bad number test needs.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    // Leaving the field is the step that makes the dialog take or refuse the text, so callers can
    // look at the message and the restored value right after this returns.
    QTest::keyClick(field, Qt::Key_Tab);
}

// A click on a check box's square or a radio button's circle.
void tick(QAbstractButton *button)
{
    // Without a point, mouseClick hits the middle of the widget. In a stretched button that can
    // lie beyond the caption, outside the part that reacts, so the click is aimed 8 pixels from
    // the left edge, at half height.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// A click on the item's round button.
void clickItem(QButtonGroup *group, int item)
{
    // The item is the button's id in the group, the same number that checkedId() returns, and it
    // must exist in the group because the pointer is used unchecked.
    QAbstractButton *button = group->button(item);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}


// Values other than a new instrument's in every property its family edits.
void giveOtherValues(TBaseIndicator &instrument)
{
    // The casts are separate tests and not an else chain, so an instrument that matches several of
    // the types gets the values of all of them. One that matches none differs from a new
    // instrument in the four common properties only.
    instrument.setHeader(QStringLiteral("Давление"));
    instrument.setPlaceHeader(B::phLeft);
    instrument.setColor(clMoneyGreen);
    // A clicked outer frame box writes bvRaised or bvNone, as framesCheckBoxes shows. So bvLowered
    // survives the trip through the dialog only if an untouched box writes nothing.
    instrument.setBevelOuter(B::bvLowered);
    if (auto *bar = qobject_cast<TIndicatorBar *>(&instrument)) {
        // The resulting scale is -50..250, and both limits set below, 200 and 0.25, lie inside it.
        bar->setMax(250);
        bar->setMin(-50);
        bar->setGraduations(5);
        bar->setMinorGraduations(2);
        bar->setUpLimit(200);
        // A fraction on purpose: it has to pass through the field's text with the decimal
        // separator in force and come back unchanged.
        bar->setLowLimit(0.25);
        bar->setBarBevel(B::bvRaised);
    }
    if (auto *track = qobject_cast<TIndicatorTrackBar *>(&instrument))
        track->setIncrement(2.5);
    if (auto *meter = qobject_cast<TVoltIndicator *>(&instrument)) {
        meter->setMax(40);
        meter->setMetrType(TVoltIndicator::vtRightMetr);
        // Another frame kind that the check box cannot show; it must come back untouched when
        // nobody clicks the box.
        meter->setBevelInner(B::bvSpace);
    }
    if (auto *dial = qobject_cast<TIndicatorWatch *>(&instrument)) {
        dial->setMax(12);
        dial->setValueChange(B::vcDiscrete);
    }
    if (auto *control = qobject_cast<TControlWatch *>(&instrument))
        control->setIncrement(0.5);
    if (auto *label = qobject_cast<TIndicatorLabel *>(&instrument)) {
        label->setPrecision(3);
        label->setSymbolsAmount(7);
    }
    // 0.1 has no exact binary form, so the byte comparison would reveal a digit lost between the
    // number and its text.
    if (auto *edit = qobject_cast<TIndicatorEdit *>(&instrument))
        edit->setIncrement(0.1);
    if (auto *alarm = qobject_cast<TSoundAlarm *>(&instrument)) {
        alarm->setLimit(7.5);
        alarm->setLimitType(B::ltLessAndExact);
    }
    // The line has to be added before SetLine can fill it. SetLine counts from zero, so index 0 is
    // the first added line and not the recorder's own one.
    if (auto *recorder = qobject_cast<TIndicatorGraph *>(&instrument)) {
        recorder->setMax(80);
        recorder->setGraduations(4);
        recorder->setTimeInterval(30);
        recorder->setLineInterval(6);
        recorder->setShowTimeLabel(true);
        recorder->AddLine();
        TLineRecord line;
        line.Color = clBlue;
        line.Width = 3;
        recorder->SetLine(0, line);
    }
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name without the ending. That
// slot then runs once per row, with init() before and cleanup() after each run, so rows must not
// depend on one another.
class TestIndicatorEditForm : public TStationTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void classBranchesShowTheirPagesAndControls_data();
    void classBranchesShowTheirPagesAndControls();
    void openingAndOkWithoutChangesStoresTheSameInstrument_data();
    void openingAndOkWithoutChangesStoresTheSameInstrument();
    void storingIntoANewInstrumentGivesItTheLoadedValues_data();
    void storingIntoANewInstrumentGivesItTheLoadedValues();
    void controlsShowTheLoadedValues();
    void storingOrderOfEachClass_data();
    void storingOrderOfEachClass();
    void badNumberShowsItsMessageAndRestoresTheField_data();
    void badNumberShowsItsMessageAndRestoresTheField();
    void okAfterARefusedNumberKeepsTheDialogOpen();
    void typedValueCountsWhenOkIsPressed();
    void cancelEscAndCloseBoxChangeNothing_data();
    void cancelEscAndCloseBoxChangeNothing();
    void headerSideRightRoundTrips();
    void headerCheckBoxEmptiesTheHeader();
    void noScaleCheckBoxSetsGraduationsToZeroBothWays();
    void styleChangesTheAxisPositionCaptions();
    void framesCheckBoxes();
    void coloursAndLimitShapes();
    void fontsAreCopiedIntoTheInstrument();
    void soundFileDialog();
    void pictureFromAFileBecomesAnOpaqueBitmap();
    void unreadablePictureKeepsTheOldOne();
    void helpShowsTheTopicOfTheActivePage_data();
    void helpShowsTheTopicOfTheActivePage();
    void lineNamesFollowTheLineNumbers();
    void recorderLinesAndIntervalsAreStored();
    void linesDialogGetsTheRecorderLinesAndGivesThemBack_data();
    void linesDialogGetsTheRecorderLinesAndGivesThemBack();

private:
    // The caller owns the result. It is empty when the class name is not among the known kinds,
    // which is why tests check it before use.
    std::unique_ptr<TBaseIndicator> make(const QString &className) const;
    // Comparing these bytes checks the streamed properties in one go, including those a test does
    // not name.
    QByteArray bytesOf(const TBaseIndicator &instrument) const
    {
        return ComponentStream::ComponentBytes(instrument);
    }
};

void TestIndicatorEditForm::init()
{
    // The tests use m_project, m_dialogs and m_dir without creating them, so the base class has to
    // prepare the station before a row starts.
    startProject();
}

void TestIndicatorEditForm::cleanup()
{
    // Qt Test calls this after a failed row too, so a failure does not leave a running station for
    // the next one.
    stopStation();
}

std::unique_ptr<TBaseIndicator> TestIndicatorEditForm::make(const QString &className) const
{
    // Creation goes by the kind's Tag, so the class name serves just to look the kind up.
    const TInstrumentKind *kind = KindOfClass(className);
    return kind ? CreateInstrumentOfKind(kind->Tag) : nullptr;
}

void TestIndicatorEditForm::classBranchesShowTheirPagesAndControls_data()
{
    // One row for each class branch of the dialog. A row fixes the whole set of pages and
    // controls, so both a missing control and one that should have been hidden fail it.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QList<int>>("pages");
    // Shown (1) or hidden (0): FontOutRG, AxisPositionRG, IStyle, VTypeRG,
    // IndicatorSBtn, LabelFontSBtn, InnerCheckBox, ValueChangeRG.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stepEnabled");
    QTest::addColumn<QString>("colourCaption");

    // Pages have to be listed in ascending order, because the test gathers the shown ones by
    // counting page numbers upwards and compares the lists as they stand.
    const QList<int> scalePages = {Page::HeaderPage, Page::AxisPage, Page::ViewPage, Page::ChangePage, Page::LimitPage};
    // Read against the names above, 11101011 means that VTypeRG and LabelFontSBtn are hidden and
    // the other six are shown.
    QTest::newRow("bar") << "TIndicatorBar" << scalePages << "11101011" << false << "Цвет столбика";
    QTest::newRow("track bar") << "TIndicatorTrackBar" << scalePages << "11101011" << true << "Цвет столбика";
    // Compared with the bar, the axis position and style groups give way to the meter type group:
    // 111 at the start becomes 100, and the fourth digit becomes 1.
    QTest::newRow("pointer meter") << "TVoltIndicator" << scalePages << "10011011" << false << "Цвет стрелки";
    QTest::newRow("round dial") << "TIndicatorWatch" << scalePages << "00001011" << false << "Цвет стрелки";
    QTest::newRow("dial control") << "TControlWatch" << scalePages << "00001011" << true << "Цвет стрелки";
    // This row has no ChangePage and hides IndicatorSBtn, yet the step's enabled state and the
    // button's caption are still compared. The last two columns thus also fix the state of
    // controls the operator cannot reach for this class.
    QTest::newRow("label") << "TIndicatorLabel"
                           << QList<int>{Page::HeaderPage, Page::ViewPage, Page::FormatPage} << "11000111" << true
                           << "Цвет столбика";
    QTest::newRow("LED") << "TIndicatorLed" << QList<int>{Page::HeaderPage, Page::ViewPage, Page::PicturePage}
                         << "11000001" << true << "Цвет столбика";
    QTest::newRow("key") << "TControlKey" << QList<int>{Page::HeaderPage, Page::ViewPage, Page::PicturePage}
                         << "11000001" << true << "Цвет столбика";
    QTest::newRow("numeric edit") << "TIndicatorEdit"
                                  << QList<int>{Page::HeaderPage, Page::ViewPage, Page::ChangePage} << "11000100"
                                  << true << "Цвет столбика";
    QTest::newRow("sound alarm") << "TSoundAlarm" << QList<int>{Page::HeaderPage, Page::ViewPage, Page::SoundPage}
                                 << "11000001" << true << "Цвет столбика";
    // The one row with GraphPage. The recorder has a scale, but its limits page follows the graph
    // page, with no ChangePage between them.
    QTest::newRow("recorder") << "TIndicatorGraph"
                              << QList<int>{Page::HeaderPage, Page::AxisPage, Page::ViewPage, Page::GraphPage,
                                            Page::LimitPage}
                              << "11100011" << true << "Цвет столбика";
}

void TestIndicatorEditForm::classBranchesShowTheirPagesAndControls()
{
    QFETCH(QString, className);
    QFETCH(QList<int>, pages);
    QFETCH(QString, shown);
    QFETCH(bool, stepEnabled);
    QFETCH(QString, colourCaption);

    // Made by class name, so one test body serves all the rows.
    std::unique_ptr<TBaseIndicator> instrument = make(className);
    QVERIFY(instrument);
    TIndicatorEditForm dialog;
    // Loading comes before showing, so the pages and controls are already arranged for this
    // instrument when the window appears.
    dialog.LoadIndicator(instrument.get());
    open(dialog);

    // PageShown takes a page number, which is not a tab index: hidden pages have no tab. For the
    // label, FormatPage is the third tab although other pages stand before it in the numbering.
    QList<int> shownPages;
    for (int page = 0; page < TIndicatorEditForm::PageCount; ++page)
        if (dialog.PageShown(page))
            shownPages << page;
    QCOMPARE(shownPages, pages);
    // The tabs carry the captions of the pages, in page order.
    QCOMPARE(FindControl<QTabWidget>(dialog, "PageControl")->count(), pages.size());
    // Each row's list begins with HeaderPage, so the first tab has the same caption whatever the
    // class.
    QCOMPARE(FindControl<QTabWidget>(dialog, "PageControl")->tabText(0), QStringLiteral("Название"));

    // Builds a string of the same form as the expected one, so a mismatch shows at once which
    // position differs. The names must stay in the order given in the table.
    QString seen;
    // isHidden asks about the control's own state. isVisible would also be false for a shown
    // control on a page that is not in front, and nearly every position would read 0.
    for (const char *name : {"FontOutRG", "AxisPositionRG", "IStyle", "VTypeRG", "IndicatorSBtn", "LabelFontSBtn",
                             "InnerCheckBox", "ValueChangeRG"})
        seen += FindControl(dialog, name)->isHidden() ? QLatin1Char('0') : QLatin1Char('1');
    QCOMPARE(seen, shown);
    // For the scale classes this separates those with a step, the track bar and the dial control,
    // from those without one.
    QCOMPARE(FindControl<QLineEdit>(dialog, "IncEdit")->isEnabled(), stepEnabled);
    QCOMPARE(FindControl<QPushButton>(dialog, "IndicatorSBtn")->text(), colourCaption);
}

// The rows come from InstrumentKinds(), so a kind added there is tested here without an edit. Its
// own properties are covered only once giveOtherValues sets them. The next test borrows the same
// table.
void TestIndicatorEditForm::openingAndOkWithoutChangesStoresTheSameInstrument_data()
{
    QTest::addColumn<QString>("className");
    // Every kind the station places: each has a family in the dialog.
    for (const TInstrumentKind &kind : InstrumentKinds())
        QTest::newRow(kind.ClassName) << QString::fromLatin1(kind.ClassName);
}

// Every value goes out to the controls and comes back as it was: the stream
// of the instrument is the same byte for byte.
void TestIndicatorEditForm::openingAndOkWithoutChangesStoresTheSameInstrument()
{
    QFETCH(QString, className);
    std::unique_ptr<TBaseIndicator> instrument = make(className);
    QVERIFY(instrument);
    // Without a family the dialog would have nothing to load or store for the class, and an
    // unchanged stream would then prove nothing.
    QVERIFY(FamilyOf(*instrument) != TInstrumentKind::TFamily::None);
    giveOtherValues(*instrument);
    // Taken after the other values are set: a property that the dialog resets to its default then
    // differs from this copy, while on a new instrument it would go unnoticed.
    const QByteArray before = bytesOf(*instrument);

    TIndicatorEditForm dialog;
    dialog.LoadIndicator(instrument.get());
    open(dialog);
    // Through every page, as a look around would.
    for (int page = 0; page < TIndicatorEditForm::PageCount; ++page)
        dialog.setCurrentPage(page);
    // OK just closes the dialog with Accepted. Writing to the instrument is a separate call, made
    // by whoever ran the dialog.
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.StoreIndicator(instrument.get());
    QCOMPARE(bytesOf(*instrument), before);
}

void TestIndicatorEditForm::storingIntoANewInstrumentGivesItTheLoadedValues_data()
{
    // Shares the rows of the previous test, so both always cover the same classes.
    openingAndOkWithoutChangesStoresTheSameInstrument_data();
}

// Every value the family loads is also written back: one that went only one
// way would leave the new instrument as it was made.
void TestIndicatorEditForm::storingIntoANewInstrumentGivesItTheLoadedValues()
{
    QFETCH(QString, className);
    std::unique_ptr<TBaseIndicator> loaded = make(className);
    // A second instrument of the same class, still with its initial values. Whatever
    // StoreIndicator fails to write stays visible in it as a difference.
    std::unique_ptr<TBaseIndicator> stored = make(className);
    QVERIFY(loaded && stored);
    // The loaded recorder gets one extra line from this call, so the target is given one as well;
    // the dialog then has a line to write into.
    giveOtherValues(*loaded);
    // The recorder's lines are its structure, which the dialog only edits.
    if (auto *recorder = qobject_cast<TIndicatorGraph *>(stored.get()))
        recorder->AddLine();
    // Makes sure the two differ before the dialog runs. If they were already equal, the last
    // comparison would pass even with nothing stored.
    QVERIFY(bytesOf(*stored) != bytesOf(*loaded));

    TIndicatorEditForm dialog;
    dialog.LoadIndicator(loaded.get());
    open(dialog);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.StoreIndicator(stored.get());
    QCOMPARE(bytesOf(*stored), bytesOf(*loaded));
}

void TestIndicatorEditForm::controlsShowTheLoadedValues()
{
    // Values are chosen away from the initial ones wherever the control allows it, so that a
    // control which was not filled shows up as a mismatch.
    TIndicatorBar bar;
    bar.setMax(2.5);
    bar.setMin(-1);
    bar.setGraduations(4);
    bar.setMinorGraduations(3);
    bar.setUpLimit(2);
    bar.setLowLimit(-0.5);
    bar.setUpLColor(clPurple);
    bar.setHeader(QStringLiteral("Уровень"));
    // The style is needed for the caption check further down: the names of the axis positions
    // depend on it.
    bar.WriteStyle(B::isVertical);
    bar.setAxisPosition(B::apTopLeft);
    bar.setFontOut(B::foWide);
    bar.setValueChange(B::vcDiscrete);
    bar.setBarBevel(B::bvLowered);
    bar.setBevelOuter(B::bvRaised);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);

    QCOMPARE(FindControl<QLineEdit>(dialog, "HeaderEdit")->text(), QStringLiteral("Уровень"));
    // The box stands for having no header, so it is unchecked while there is a header text.
    QVERIFY(!FindControl<QCheckBox>(dialog, "HeaderChekBox")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(dialog, "MaxEdit")->text(), text(2.5));
    QCOMPARE(FindControl<QLineEdit>(dialog, "MinEdit")->text(), QStringLiteral("-1"));
    QCOMPARE(FindControl<QSpinBox>(dialog, "GradEdit")->value(), 4);
    QCOMPARE(FindControl<QSpinBox>(dialog, "MinorEdit")->value(), 3);
    // This box is reversed in the same way: it stands for no scale, and with 4 graduations it is
    // unchecked.
    QVERIFY(!FindControl<QCheckBox>(dialog, "ShowAxisCheckBox")->isChecked());
    // The ids in the radio groups follow the property values: isVertical is item 1 here, and so
    // are apTopLeft, foWide and vcDiscrete below.
    QCOMPARE(ItemsOf(dialog, "IStyle")->checkedId(), 1);
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->checkedId(), 1);
    // Item 1 would read "Сверху" on a horizontal bar; the vertical style turns it into "Слева".
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->button(1)->text(), QStringLiteral("Слева"));
    QCOMPARE(ItemsOf(dialog, "FontOutRG")->checkedId(), 1);
    QCOMPARE(ItemsOf(dialog, "ValueChangeRG")->checkedId(), 1);
    // The header side, the lower limit colour and the step were not set above, so their checks fix
    // what a new bar shows: item 0, clAqua and 0.
    QCOMPARE(ItemsOf(dialog, "HeaderPlace")->checkedId(), 0);
    // The two frame boxes stand for different kinds: the inner one is checked for bvLowered, the
    // outer one for bvRaised.
    QVERIFY(FindControl<QCheckBox>(dialog, "InnerCheckBox")->isChecked());
    QVERIFY(FindControl<QCheckBox>(dialog, "OutBevelCheckBox")->isChecked());
    QCOMPARE(FindControl<QLineEdit>(dialog, "UpLimitEdit")->text(), QStringLiteral("2"));
    QCOMPARE(FindControl<QLineEdit>(dialog, "LowLimitEdit")->text(), text(-0.5));
    QCOMPARE(FindControl<TColorShape>(dialog, "UpShape")->BrushColor(), clPurple);
    QCOMPARE(FindControl<TColorShape>(dialog, "LowShape")->BrushColor(), clAqua);
    QCOMPARE(FindControl<QLineEdit>(dialog, "IncEdit")->text(), QStringLiteral("0"));
    // The same text is expected in cancelEscAndCloseBoxChangeNothing as the name of the dialog
    // that was run, so the two must change together.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настроика свойств прибора"));
    // The window ends 10 pixels right of the Cancel button and 50 below it (outer size).
    const QRect cancel = FindControl<QPushButton>(dialog, "CancelBtn")->geometry();
    // What the window system adds around the client area. The button's position is measured inside
    // the window but the margins count to its outer edge, so the frame is added before comparing.
    // A button at x 300, 75 wide, asks for an outer width of 385.
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    QCOMPARE(dialog.width() + frame.width(), cancel.x() + cancel.width() + 10);
    QCOMPARE(dialog.height() + frame.height(), cancel.y() + cancel.height() + 50);
}

void TestIndicatorEditForm::storingOrderOfEachClass_data()
{
    // The min and max columns are what the instrument holds after storing. The typed values are 5
    // and 10 in all rows.
    QTest::addColumn<QString>("className");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // A new range wholly above the old 0..1: a class that writes Max first
    // gets it, one that writes Min first finds it above the old Max and
    // refused, and keeps the old Min.
    QTest::newRow("bar: Max, then Min") << "TIndicatorBar" << 5.0 << 10.0;
    QTest::newRow("track bar: Max, then Min") << "TIndicatorTrackBar" << 5.0 << 10.0;
    QTest::newRow("recorder: Max, then Min") << "TIndicatorGraph" << 5.0 << 10.0;
    // Traced for this row: Min 5 meets the old Max 1, is refused and stays 0; then Max 10 is
    // taken, which leaves 0..10. The bar raises Max to 10 first, so its Min 5 is accepted.
    QTest::newRow("pointer meter: Min, then Max") << "TVoltIndicator" << 0.0 << 10.0;
    QTest::newRow("round dial: Min, then Max") << "TIndicatorWatch" << 0.0 << 10.0;
    QTest::newRow("dial control: Min, then Max") << "TControlWatch" << 0.0 << 10.0;
}

void TestIndicatorEditForm::storingOrderOfEachClass()
{
    QFETCH(QString, className);
    QFETCH(double, min);
    QFETCH(double, max);
    std::unique_ptr<TBaseIndicator> instrument = make(className);
    QVERIFY(instrument);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(instrument.get());
    open(dialog);
    // The fields on this page can take the focus only once the page is in front.
    dialog.setCurrentPage(Page::AxisPage);
    typeAndLeave(FindControl<QLineEdit>(dialog, "MinEdit"), QStringLiteral("5"));
    typeAndLeave(FindControl<QLineEdit>(dialog, "MaxEdit"), QStringLiteral("10"));
    // The dialog itself accepts 5 and 10 for all the classes. A different result on the instrument
    // therefore comes from the order of writing in StoreIndicator and not from the typing.
    QCOMPARE(dialog.Working().Min, 5.0);
    QCOMPARE(dialog.Working().Max, 10.0);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(instrument.get());
    // Read by property name, because the test holds a base class pointer and serves classes with a
    // scale of their own.
    QCOMPARE(instrument->property("Min").toDouble(), min);
    QCOMPARE(instrument->property("Max").toDouble(), max);
}

void TestIndicatorEditForm::badNumberShowsItsMessageAndRestoresTheField_data()
{
    // The restored column is what a new instrument of the class holds for that field, since the
    // test loads it without changing anything.
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("restored");

    // Picks the separator that is not in force: 2,5 where the point is used, 2.5 where the comma
    // is. The row thus tests a refusal under either setting.
    const QString other = DecimalSeparator() == QLatin1Char('.') ? QStringLiteral("2,5") : QStringLiteral("2.5");
    QTest::newRow("maximum, letters") << "TIndicatorBar" << "MaxEdit" << int(Page::AxisPage) << "1x"
                                      << "Incorrect Simbols" << "1";
    QTest::newRow("maximum, the other separator") << "TIndicatorBar" << "MaxEdit" << int(Page::AxisPage) << other
                                                  << "Incorrect Simbols" << "1";
    QTest::newRow("minimum") << "TIndicatorBar" << "MinEdit" << int(Page::AxisPage) << "abc"
                             << "Incorrect Simbols" << "0";
    // Uses the track bar because IncEdit is disabled for the plain bar and could not be typed
    // into. A lone minus sign looks like the start of a number but is none.
    QTest::newRow("step") << "TIndicatorTrackBar" << "IncEdit" << int(Page::ChangePage) << "-"
                          << "Incorrect Simbols" << "0";
    // An exponent without digits is refused as a whole; the leading 1 is not taken as the value.
    QTest::newRow("upper limit") << "TVoltIndicator" << "UpLimitEdit" << int(Page::LimitPage) << "1e"
                                 << "Incorrect Simbols" << "1";
    // An empty field counts as a bad number too, not as zero: the message is expected here
    // although the restored value happens to be 0.
    QTest::newRow("lower limit") << "TIndicatorWatch" << "LowLimitEdit" << int(Page::LimitPage) << ""
                                 << "Incorrect Simbols" << "0";
    // The message texts are compared letter by letter and differ between groups of fields: this
    // one has Symbols, the rows above have Simbols, and the intervals below have a text of their
    // own.
    QTest::newRow("sound limit") << "TSoundAlarm" << "LimitEdit" << int(Page::SoundPage) << "z"
                                 << "Incorrect Symbols" << "0";
    // Refused under either decimal separator, because the interval is a whole number.
    QTest::newRow("time interval") << "TIndicatorGraph" << "IntervalEdit" << int(Page::GraphPage) << "2.5"
                                   << "Incorrect simbol or Value" << "40";
    QTest::newRow("line interval") << "TIndicatorGraph" << "LineIntervalEdit" << int(Page::GraphPage) << "x"
                                   << "Incorrect simbol or Value" << "10";
}

void TestIndicatorEditForm::badNumberShowsItsMessageAndRestoresTheField()
{
    QFETCH(QString, className);
    QFETCH(QString, field);
    QFETCH(int, page);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, restored);
    std::unique_ptr<TBaseIndicator> instrument = make(className);
    QVERIFY(instrument);
    // The reference for the last check: after a refused entry and an OK, the instrument must be as
    // if the dialog had not been opened.
    const QByteArray before = bytesOf(*instrument);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(instrument.get());
    open(dialog);
    dialog.setCurrentPage(page);
    // The field's name comes from the table, so a wrong name is caught here and not as a null
    // pointer in the helper.
    QLineEdit *edit = dialog.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    typeAndLeave(edit, typed);
    // Exactly one message is allowed. Leaving the field must not report the same text twice, for
    // instance once for the key and once for the lost focus.
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList{message});
    // The old value is back in the field before OK is pressed, so the click that follows finds a
    // good number and closes the dialog.
    QCOMPARE(edit->text(), restored);
    // And the instrument gets the old value, with the dialog still open until OK.
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.StoreIndicator(instrument.get());
    QCOMPARE(bytesOf(*instrument), before);
}

void TestIndicatorEditForm::okAfterARefusedNumberKeepsTheDialogOpen()
{
    // Unlike in the previous test, the bad text is still in the focused field when OK is pressed,
    // so the refusal happens in the middle of the click.
    TIndicatorBar bar;
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);
    dialog.setCurrentPage(Page::AxisPage);
    QTest::mouseClick(FindControl<QLineEdit>(dialog, "MaxEdit"), Qt::LeftButton);
    // The End key puts the cursor behind the initial 1, so the field reads 1q and is refused as a
    // whole.
    QTest::keyClick(FindControl<QLineEdit>(dialog, "MaxEdit"), Qt::Key_End);
    QTest::keyClicks(FindControl<QLineEdit>(dialog, "MaxEdit"), QStringLiteral("q"));
    // The press on OK takes the focus from the field: its text is refused
    // and the dialog stays; the next OK closes it.
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    QCOMPARE(m_dialogs->texts(QStringLiteral("message")), QStringList{QStringLiteral("Incorrect Simbols")});
    QVERIFY(dialog.isVisible());
    // The refusal also put the old value back, so the second press has nothing to object to.
    QCOMPARE(FindControl<QLineEdit>(dialog, "MaxEdit")->text(), QStringLiteral("1"));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestIndicatorEditForm::typedValueCountsWhenOkIsPressed()
{
    // The counterpart of the refused number: here the pending text is good and has to be taken
    // before the dialog closes.
    TIndicatorBar bar;
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);
    dialog.setCurrentPage(Page::AxisPage);
    QTest::mouseClick(FindControl<QLineEdit>(dialog, "MaxEdit"), Qt::LeftButton);
    // With the old text selected, the typed 7 replaces it; otherwise the 1 would remain next to
    // it.
    QTest::keyClick(FindControl<QLineEdit>(dialog, "MaxEdit"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(FindControl<QLineEdit>(dialog, "MaxEdit"), QStringLiteral("7"));
    // Enter presses the default button without leaving the field.
    QTest::keyClick(FindControl<QLineEdit>(dialog, "MaxEdit"), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.StoreIndicator(&bar);
    // The focus did not leave the field, so this value can arrive only if accepting the dialog
    // takes up pending text as well.
    QCOMPARE(bar.Max(), 7.0);
}

void TestIndicatorEditForm::cancelEscAndCloseBoxChangeNothing_data()
{
    // The three ways of closing without OK; the names are compared in the handler below, and
    // anything but cancel or esc ends in close().
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

// Through the room's command, as the room runs the dialog.
void TestIndicatorEditForm::cancelEscAndCloseBoxChangeNothing()
{
    QFETCH(QString, how);
    TCRForm *room = m_project->CreateNewControlRoom(QStringLiteral("Панель 1"));
    auto owned = std::make_unique<TIndicatorBar>();
    // The plain pointer is taken before ownership moves to the room. It stays usable as long as
    // the room keeps the instrument.
    TIndicatorBar *bar = owned.get();
    room->InsertIndicator(std::move(owned));
    // What the room shows or hides is the room's: the stream is compared shown.
    bar->setVisible(true);
    const QByteArray before = bytesOf(*bar);
    bool ran = false;
    // Called in place of running the dialog modally; its return value is the answer the room's
    // command gets. It must be set before PropertiesClick, which calls it before returning, so
    // capturing local variables by reference is enough.
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        // The cast is unchecked and relies on the room's command running this dialog; the title
        // recorded by m_dialogs is compared afterwards.
        auto &dialog = static_cast<TIndicatorEditForm &>(shown);
        open(dialog);
        dialog.setCurrentPage(Page::AxisPage);
        // Three edits of different kinds, a typed number, a radio item and a check box, so that
        // the way out has something to throw away.
        typeAndLeave(FindControl<QLineEdit>(dialog, "MaxEdit"), QStringLiteral("50"));
        clickItem(ItemsOf(dialog, "FontOutRG"), 1);
        tick(FindControl<QCheckBox>(dialog, "ShowAxisCheckBox"));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(FindControl<QPushButton>(dialog, "CancelBtn"), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        // Becomes true only when the handler was reached and the dialog really closed. Without it,
        // the test would pass if the command opened nothing.
        ran = !dialog.isVisible();
        return dialog.result();
    };
    room->PropertiesClick();
    QVERIFY(ran);
    // Set again before the second reading, so that a change of visibility made by the room does
    // not count as a change by the dialog.
    bar->setVisible(true);
    QCOMPARE(m_dialogs->texts(QStringLiteral("exec")), QStringList{QStringLiteral("Настроика свойств прибора")});
    QCOMPARE(bytesOf(*bar), before);
}

void TestIndicatorEditForm::headerSideRightRoundTrips()
{
    // Takes the side right through both directions: from a click into the instrument, and from the
    // instrument into a second dialog.
    TIndicatorLabel label;
    label.setHeader(QStringLiteral("T"));
    {
        TIndicatorEditForm dialog;
        dialog.LoadIndicator(&label);
        open(dialog);
        // The caption starts with two spaces, and the comparison is exact.
        QCOMPARE(ItemsOf(dialog, "HeaderPlace")->button(2)->text(), QStringLiteral("  Справа"));
        clickItem(ItemsOf(dialog, "HeaderPlace"), 2);
        QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
        dialog.StoreIndicator(&label);
    }
    QCOMPARE(label.PlaceHeader(), B::phRight);
    // The first dialog is gone by now, so the second can know the side only from the label.
    TIndicatorEditForm again;
    again.LoadIndicator(&label);
    open(again);
    QCOMPARE(ItemsOf(again, "HeaderPlace")->checkedId(), 2);
    // Checks the button as well as the group, so that the two cannot disagree.
    QVERIFY(ItemsOf(again, "HeaderPlace")->button(2)->isChecked());
}

void TestIndicatorEditForm::headerCheckBoxEmptiesTheHeader()
{
    TIndicatorLed led;
    led.setHeader(QStringLiteral("Насос"));
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&led);
    open(dialog);
    // Checking the box empties the field at once, not just at OK.
    tick(FindControl<QCheckBox>(dialog, "HeaderChekBox"));
    QCOMPARE(FindControl<QLineEdit>(dialog, "HeaderEdit")->text(), QString());
    // Unchecking brings nothing back; typing a header unchecks the box.
    tick(FindControl<QCheckBox>(dialog, "HeaderChekBox"));
    QCOMPARE(FindControl<QLineEdit>(dialog, "HeaderEdit")->text(), QString());
    // The field is empty at this point, so the keys give exactly Pump.
    QTest::keyClicks(FindControl<QLineEdit>(dialog, "HeaderEdit"), QStringLiteral("Pump"));
    QVERIFY(!FindControl<QCheckBox>(dialog, "HeaderChekBox")->isChecked());
    // The header reaches Working while it is being typed, without leaving the field. The number
    // fields differ: their text is checked when the field is left or the dialog is accepted.
    QCOMPARE(dialog.Working().Header, QStringLiteral("Pump"));
    tick(FindControl<QCheckBox>(dialog, "HeaderChekBox"));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&led);
    // The box was checked last, so the empty text wins over the Pump typed before.
    QCOMPARE(led.Header(), QString());
}

void TestIndicatorEditForm::noScaleCheckBoxSetsGraduationsToZeroBothWays()
{
    TIndicatorBar bar;
    // Not zero, so the box starts unchecked and there is a scale to take away.
    bar.setGraduations(5);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);
    dialog.setCurrentPage(Page::AxisPage);
    QVERIFY(!FindControl<QCheckBox>(dialog, "ShowAxisCheckBox")->isChecked());
    tick(FindControl<QCheckBox>(dialog, "ShowAxisCheckBox"));
    QVERIFY(FindControl<QCheckBox>(dialog, "ShowAxisCheckBox")->isChecked());
    QCOMPARE(FindControl<QSpinBox>(dialog, "GradEdit")->value(), 0);
    QCOMPARE(dialog.Working().Graduations, 0);

    // Typing a number does not uncheck the box. It is still checked with 8 graduations, which is
    // why the next click clears it.
    typeAndLeave(FindControl<QSpinBox>(dialog, "GradEdit"), QStringLiteral("8"));
    QCOMPARE(dialog.Working().Graduations, 8);
    tick(FindControl<QCheckBox>(dialog, "ShowAxisCheckBox"));
    QVERIFY(!FindControl<QCheckBox>(dialog, "ShowAxisCheckBox")->isChecked());
    // Clearing the box gives zero as well: neither direction brings back an earlier number such as
    // 5 or 8.
    QCOMPARE(FindControl<QSpinBox>(dialog, "GradEdit")->value(), 0);
    QCOMPARE(dialog.Working().Graduations, 0);

    // A filling of the controls (after a dialog of its own) is no click.
    typeAndLeave(FindControl<QSpinBox>(dialog, "GradEdit"), QStringLiteral("3"));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "AxisFontSBtn"), Qt::LeftButton);
    // Still 3: had the refill after the font dialog counted as a click on the box, this would be
    // 0.
    QCOMPARE(dialog.Working().Graduations, 3);
    QCOMPARE(FindControl<QSpinBox>(dialog, "GradEdit")->value(), 3);
    QVERIFY(!FindControl<QCheckBox>(dialog, "ShowAxisCheckBox")->isChecked());
}

void TestIndicatorEditForm::styleChangesTheAxisPositionCaptions()
{
    TIndicatorBar bar;
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);
    dialog.setCurrentPage(Page::ViewPage);
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->button(0)->text(), QStringLiteral("Снизу"));
    // Only the captions change with the style. Item 0 reads "Снизу" for a horizontal bar and
    // "Справа" for a vertical one, while the ids keep their meaning as positions.
    clickItem(ItemsOf(dialog, "IStyle"), 1);
    QCOMPARE(dialog.Working().Style, B::isVertical);
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->button(0)->text(), QStringLiteral("Справа"));
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->button(1)->text(), QStringLiteral("Слева"));
    clickItem(ItemsOf(dialog, "IStyle"), 0);
    // Switching back restores the horizontal caption of the other item, so both pairs of names are
    // checked across the test.
    QCOMPARE(ItemsOf(dialog, "AxisPositionRG")->button(1)->text(), QStringLiteral("Сверху"));
}

void TestIndicatorEditForm::framesCheckBoxes()
{
    TVoltIndicator meter;
    // Neither kind matches its box: the outer one is checked for bvRaised and the inner one for
    // bvLowered, so both boxes start unchecked.
    meter.setBevelOuter(B::bvSpace);
    meter.setBevelInner(B::bvRaised);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&meter);
    open(dialog);
    dialog.setCurrentPage(Page::ViewPage);
    // Kinds the boxes cannot show stay as they are until a box is clicked.
    QVERIFY(!FindControl<QCheckBox>(dialog, "OutBevelCheckBox")->isChecked());
    QVERIFY(!FindControl<QCheckBox>(dialog, "InnerCheckBox")->isChecked());
    // A click on one box replaces its own frame alone; the outer bvSpace is still there
    // afterwards.
    tick(FindControl<QCheckBox>(dialog, "InnerCheckBox"));
    QCOMPARE(dialog.Working().InnerBevel, B::bvLowered);
    QCOMPARE(dialog.Working().OuterBevel, B::bvSpace);
    tick(FindControl<QCheckBox>(dialog, "OutBevelCheckBox"));
    QCOMPARE(dialog.Working().OuterBevel, B::bvRaised);
    // Unchecking writes bvNone and does not go back to the bvSpace the meter came with.
    tick(FindControl<QCheckBox>(dialog, "OutBevelCheckBox"));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&meter);
    QCOMPARE(meter.BevelOuter(), B::bvNone);
    QCOMPARE(meter.BevelInner(), B::bvLowered);
}

void TestIndicatorEditForm::coloursAndLimitShapes()
{
    TIndicatorBar bar;
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&bar);
    open(dialog);
    dialog.setCurrentPage(Page::ViewPage);
    // Answers are used up in the order of the clicks: background, indicator, upper limit
    // cancelled, upper limit again through its square, lower limit. An extra or missing click
    // shifts all that follow.
    m_dialogs->ColorAnswers = {clNavy, clLime, std::nullopt, clTeal, clOlive};
    QTest::mouseClick(FindControl<QPushButton>(dialog, "ColorSBtn"), Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "IndicatorSBtn"), Qt::LeftButton);
    dialog.setCurrentPage(Page::LimitPage);
    // Cancelled: nothing changes.
    QTest::mouseClick(FindControl<QPushButton>(dialog, "UpColorBitBtn"), Qt::LeftButton);
    // A cancelled dialog leaves the red in place, so the next dialog for the same limit must open
    // on red again.
    QCOMPARE(FindControl<TColorShape>(dialog, "UpShape")->BrushColor(), clRed);
    // A press on the square is the button's click.
    QTest::mouseClick(FindControl<TColorShape>(dialog, "UpShape"), Qt::LeftButton);
    QCOMPARE(FindControl<TColorShape>(dialog, "UpShape")->BrushColor(), clTeal);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "LowColorBitBtn"), Qt::LeftButton);
    QCOMPARE(FindControl<TColorShape>(dialog, "LowShape")->BrushColor(), clOlive);
    // Each colour dialog opens on the colour it edits.
    QCOMPARE(m_dialogs->texts(QStringLiteral("color")),
             (QStringList{QString::number(quint32(clBtnFace), 16), QString::number(quint32(clRed), 16),
                          QString::number(quint32(clRed), 16), QString::number(quint32(clRed), 16),
                          QString::number(quint32(clAqua), 16)}));
    // Four colours have been picked by now, yet the bar keeps its old one until StoreIndicator
    // runs.
    QCOMPARE(bar.Color(), clBtnFace);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&bar);
    QCOMPARE(bar.Color(), clNavy);
    QCOMPARE(bar.BarColor(), clLime);
    QCOMPARE(bar.UpLColor(), clTeal);
    QCOMPARE(bar.LowLColor(), clOlive);
}

void TestIndicatorEditForm::fontsAreCopiedIntoTheInstrument()
{
    TIndicatorLabel label;
    // Kept to prove later that storing changes the label's existing font object and does not
    // replace it, since other code may hold this pointer.
    TFont *own = label.LabelFont();
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&label);
    open(dialog);
    // Plays an operator who changes the font and presses OK; true stands for accepted.
    m_dialogs->FontHandler = [](TFont &font) {
        font.setHeight(-20);
        font.setStyle(TFont::fsBold);
        return true;
    };
    dialog.setCurrentPage(Page::ViewPage);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "LabelFontSBtn"), Qt::LeftButton);
    // Changes the font and then cancels. The header font stays as it was only if the dialog hands
    // out a copy and drops it on false.
    m_dialogs->FontHandler = [](TFont &font) {
        font.setHeight(-30);
        return false;
    };
    dialog.setCurrentPage(Page::HeaderPage);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "HeadFontBtn"), Qt::LeftButton);
    // The accepted font is still held by the dialog; the label gets it with StoreIndicator.
    QCOMPARE(label.LabelFont()->Height(), TFont::DefaultHeight);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&label);
    QCOMPARE(label.LabelFont(), own);
    QCOMPARE(label.LabelFont()->Height(), -20);
    QCOMPARE(label.LabelFont()->Style(), TFont::TFontStyles(TFont::fsBold));
    // The cancelled font dialog left the header font alone.
    QCOMPARE(label.Font()->Height(), TFont::DefaultHeight);
}

void TestIndicatorEditForm::soundFileDialog()
{
    const QString first = m_dir->filePath(QStringLiteral("first.wav"));
    const QString chosen = m_dir->filePath(QStringLiteral("alarm.wav"));
    // Both files are created empty: the test needs names on disk, not sound.
    for (const QString &name : {first, chosen}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TSoundAlarm alarm;
    alarm.setSoundFile(first);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&alarm);
    open(dialog);
    dialog.setCurrentPage(Page::SoundPage);
    // One answer for two clicks: the second click finds no answer left, which counts as cancelled.
    m_dialogs->FileAnswers = {chosen};
    QTest::mouseClick(FindControl<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
    QCOMPARE(m_dialogs->FileDialogs.size(), 1);
    // A reference into the list, so it is used before the next click adds an entry and possibly
    // moves the storage.
    const TFileDialogOptions &asked = m_dialogs->FileDialogs.first();
    // Captions and patterns alternate, separated by bars, and the text is compared exactly.
    QCOMPARE(asked.Filter, QStringLiteral("Звуковой файл widows|*.wav|Видео файл|*.avi|Все файлы|*.*"));
    QCOMPARE(asked.DefaultExt, QStringLiteral("wav"));
    // The starting place handed to the file dialog is the full path of the current sound file, not
    // just its folder.
    QCOMPARE(asked.InitialDir, first);
    // Cancelled: the chosen one stays.
    QTest::mouseClick(FindControl<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
    QCOMPARE(dialog.Working().SoundFile, chosen);
    // Item 2 corresponds to ltMoreAndExact, as the check after storing shows.
    clickItem(ItemsOf(dialog, "LimitTypeRG"), 2);
    typeAndLeave(FindControl<QLineEdit>(dialog, "LimitEdit"), QStringLiteral("3"));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&alarm);
    QCOMPARE(alarm.SoundFile(), chosen);
    QCOMPARE(alarm.LimitType(), B::ltMoreAndExact);
    QCOMPARE(alarm.Limit(), 3.0);
}

void TestIndicatorEditForm::pictureFromAFileBecomesAnOpaqueBitmap()
{
    // One opaque red pixel in an otherwise transparent picture: the two kinds of pixel have to be
    // treated differently, and each is checked at the end.
    QImage png(6, 2, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    png.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const QString path = m_dir->filePath(QStringLiteral("lamp.png"));
    QVERIFY(png.save(path, "PNG"));

    TControlKey key;
    // Set before loading, because this colour is what has to appear behind the transparent pixels.
    // White also differs from the red of the opaque one.
    key.setColor(clWhite);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&key);
    open(dialog);
    dialog.setCurrentPage(Page::PicturePage);
    m_dialogs->FileAnswers = {path};
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OpenImageBtn"), Qt::LeftButton);
    QVERIFY(m_dialogs->FileDialogs.first().Filter.contains(QStringLiteral("*.png")));
    // The preview keeps the picture's own 6 by 2 pixels and is not stretched.
    QCOMPARE(FindControl<QLabel>(dialog, "OpenImage")->pixmap().size(), QSize(6, 2));
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&key);
    const QImage stored = key.Picture();
    // The transparency must be gone from the stored picture, not merely hidden when it is drawn.
    QVERIFY(!stored.hasAlphaChannel());
    QCOMPARE(stored.size(), QSize(6, 2));
    QCOMPARE(stored.pixel(0, 0), qRgb(255, 0, 0));
    // The transparent parts show the key's own background.
    QCOMPARE(stored.pixel(3, 1), qRgb(255, 255, 255));
    // And it travels in the stream as a bitmap.
    const QByteArray bytes = bytesOf(key);
    QVERIFY(bytes.contains("Image.Data"));
}

void TestIndicatorEditForm::unreadablePictureKeepsTheOldOne()
{
    const QString path = m_dir->filePath(QStringLiteral("broken.bmp"));
    {
        // The file starts like a bitmap but has no valid content, so reading fails on what is
        // inside and not on the name. The block closes the file before the dialog opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BM not a picture");
    }
    TIndicatorLed led;
    // The picture as it was before; a failed load followed by OK must store this same one, not an
    // empty picture.
    const QImage old = led.Picture();
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&led);
    open(dialog);
    m_dialogs->FileAnswers = {path};
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OpenImageBtn"), Qt::LeftButton);
    // Exactly one error is reported for the failed file.
    QCOMPARE(m_dialogs->texts(QStringLiteral("error")).size(), 1);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&led);
    QCOMPARE(led.Picture(), old);
}

// Nine rows, one for each page, with a class chosen that shows the page in question. A new page
// needs a row and a help topic of its own.
void TestIndicatorEditForm::helpShowsTheTopicOfTheActivePage_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("topic");
    QTest::newRow("header") << "TIndicatorBar" << int(Page::HeaderPage) << "header_tab";
    QTest::newRow("axis") << "TIndicatorBar" << int(Page::AxisPage) << "axis_tab";
    QTest::newRow("view") << "TIndicatorBar" << int(Page::ViewPage) << "view_tab";
    QTest::newRow("change") << "TIndicatorBar" << int(Page::ChangePage) << "change_tab";
    QTest::newRow("format") << "TIndicatorLabel" << int(Page::FormatPage) << "format_tab";
    QTest::newRow("picture") << "TIndicatorLed" << int(Page::PicturePage) << "picture_tab";
    QTest::newRow("sound") << "TSoundAlarm" << int(Page::SoundPage) << "sound_setup_tab";
    QTest::newRow("recorder") << "TIndicatorGraph" << int(Page::GraphPage) << "writer_tab";
    QTest::newRow("limits") << "TIndicatorGraph" << int(Page::LimitPage) << "limit_tab";
}

void TestIndicatorEditForm::helpShowsTheTopicOfTheActivePage()
{
    QFETCH(QString, className);
    QFETCH(int, page);
    QFETCH(QString, topic);
    std::unique_ptr<TBaseIndicator> instrument = make(className);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(instrument.get());
    open(dialog);
    dialog.setCurrentPage(page);
    // CurrentPage gives back the page number, not the tab index, even where hidden pages make the
    // two differ.
    QCOMPARE(dialog.CurrentPage(), page);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "HelpBtn"), Qt::LeftButton);
    // The viewer is found as a child of the dialog, so it would go with the dialog; it is closed
    // first all the same.
    auto *viewer = dialog.findChild<THelpViewer *>();
    QVERIFY(viewer);
    QCOMPARE(viewer->source(), THelpViewer::TopicUrl(topic));
    viewer->close();
}

void TestIndicatorEditForm::lineNamesFollowTheLineNumbers()
{
    // The inputs are named Input, Input1 and Input2 in the order they are added, so the expected
    // names tell which input each line took.
    m_project->AddInput();
    m_project->AddInput();
    m_project->AddInput();
    TIndicatorGraph recorder;
    // The recorder's own value comes first in the list: InValues[1] gives Input1 at place 0.
    recorder.setValueSlot(m_project->InValues[1].get());
    recorder.AddLine();
    recorder.AddLine();
    recorder.AddLine();
    // Slots of added lines count from 1, as place 0 belongs to the recorder's own value. Slot 1
    // gets Input2, slot 2 is left free and slot 3 gets Input.
    recorder.setLineSlot(1, m_project->InValues[2].get());
    recorder.setLineSlot(3, m_project->InValues[0].get());
    // The dialog is given the project here because the names come from its inputs.
    TIndicatorEditForm dialog(nullptr, m_project);
    dialog.LoadIndicator(&recorder);
    // Line 2 has no input: its place stays, so that the next one keeps its number.
    QCOMPARE(dialog.LineNames(),
             (QStringList{QStringLiteral("Input1"), QStringLiteral("Input2"), QString(), QStringLiteral("Input")}));

    TIndicatorGraph unlinked;
    TIndicatorEditForm other(nullptr, m_project);
    other.LoadIndicator(&unlinked);
    // A recorder without lines or inputs still has one entry, for its own value, and it is empty.
    QCOMPARE(other.LineNames(), QStringList{QString()});
}

void TestIndicatorEditForm::recorderLinesAndIntervalsAreStored()
{
    TIndicatorGraph recorder;
    recorder.AddLine();
    recorder.AddLine();
    TLineRecord line;
    line.Color = clGreen;
    line.Width = 2;
    // Index 1 is the second of the two added lines, so a mix-up with the first one would show.
    recorder.SetLine(1, line);
    TIndicatorEditForm dialog;
    dialog.LoadIndicator(&recorder);
    // Checked before the window opens: the lines are in Working as soon as LoadIndicator returns.
    QCOMPARE(dialog.Working().LineCount, 2);
    QCOMPARE(dialog.Working().Lines[1].Color, quint32(clGreen));
    open(dialog);
    dialog.setCurrentPage(Page::GraphPage);
    typeAndLeave(FindControl<QLineEdit>(dialog, "IntervalEdit"), QStringLiteral("15"));
    typeAndLeave(FindControl<QLineEdit>(dialog, "LineIntervalEdit"), QStringLiteral("3"));
    tick(FindControl<QCheckBox>(dialog, "CheckBox1"));
    // Two answers for two clicks, background first and grid second.
    m_dialogs->ColorAnswers = {clMaroon, clSilver};
    QTest::mouseClick(FindControl<QPushButton>(dialog, "FonColorSBtn"), Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "GridColorBtn"), Qt::LeftButton);
    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&recorder);
    QCOMPARE(recorder.TimeInterval(), 15);
    QCOMPARE(recorder.LineInterval(), 3);
    QVERIFY(recorder.ShowTimeLabel());
    QCOMPARE(recorder.FonColor(), clMaroon);
    QCOMPARE(recorder.GridColor(), clSilver);
    TLineRecord back;
    // GetLine reports whether the line exists, so this fails if storing lost one. The line itself
    // was not edited and must come back green and 2 wide.
    QVERIFY(recorder.GetLine(1, back));
    QCOMPARE(back.Color, quint32(clGreen));
    QCOMPARE(back.Width, 2);
}

void TestIndicatorEditForm::linesDialogGetsTheRecorderLinesAndGivesThemBack_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestIndicatorEditForm::linesDialogGetsTheRecorderLinesAndGivesThemBack()
{
    // Decides how the lines dialog ends. The main dialog is accepted in both rows, so the
    // difference after storing comes from the inner dialog alone.
    QFETCH(bool, ok);
    m_project->AddInput();
    TIndicatorGraph recorder;
    recorder.setValueSlot(m_project->InValues[0].get());
    // A minimum other than the initial one, because the recorder's own entry is expected to carry
    // it as its value.
    recorder.setMin(-2);
    recorder.setLineColor(clLime);
    recorder.setLineWidth(2);
    recorder.setFonColor(clNavy);
    recorder.setGridColor(clGray);
    // Gives the lines distinct contents: red parts 0, 10 and 20 with widths 1, 2 and 3, so that a
    // wrong order or offset is seen.
    for (int i = 0; i < 3; ++i) {
        recorder.AddLine();
        TLineRecord line;
        line.Color = quint32(RGBColor(10 * i, 0, 0));
        line.Width = i + 1;
        line.Value = i;
        recorder.SetLine(i, line);
    }
    TIndicatorEditForm dialog(nullptr, m_project);
    dialog.LoadIndicator(&recorder);
    open(dialog);
    dialog.setCurrentPage(Page::GraphPage);

    QVector<TLineRecord> handed;
    QStringList names;
    TColor back = clNone;
    TColor grid = clNone;
    m_dialogs->ExecHandler = [&](QDialog &shown) {
        // Any other dialog that reaches this handler is rejected; handed then stays empty and the
        // size check below fails.
        auto *lines = qobject_cast<TLinesEditForm *>(&shown);
        if (!lines)
            return int(QDialog::Rejected);
        // Entries may be longer than the part in use, so just the first EntryCount are taken. They
        // are copied because the lines dialog may be gone when they are compared.
        handed = lines->Entries.mid(0, lines->EntryCount);
        names = lines->LineNames;
        back = lines->BackColor;
        grid = lines->GridColorValue;
        // The operator's changes in the lines dialog.
        for (TLineRecord &entry : lines->Entries) {
            entry.Color = quint32(clFuchsia);
            entry.Width = 5;
        }
        // The changes are made in both rows. With Cancel they must be dropped with the lines
        // dialog.
        lines->BackColor = clCream;
        lines->GridColorValue = clTeal;
        return int(ok ? QDialog::Accepted : QDialog::Rejected);
    };
    QTest::mouseClick(FindControl<QPushButton>(dialog, "EditLinesBitBtn"), Qt::LeftButton);

    // Four entries: the recorder's own line, then its three lines.
    QCOMPARE(handed.size(), 4);
    QCOMPARE(handed[0].PenStyle, quint8(0));
    QCOMPARE(handed[0].Color, quint32(clLime));
    QCOMPARE(handed[0].Width, 2);
    // The recorder's own entry takes the scale minimum as its value, here -2.
    QCOMPARE(handed[0].Value, -2.0);
    QCOMPARE(handed[0].LastPixel, 0);
    // Entry 0 is the recorder's own line, so added line i is entry i + 1: entry 3 has a red part
    // of 20 and width 3.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(handed[i + 1].Color, quint32(RGBColor(10 * i, 0, 0)));
        QCOMPARE(handed[i + 1].Width, i + 1);
    }
    QCOMPARE(back, clNavy);
    QCOMPARE(grid, clGray);
    // One name per entry, in the same order. No input was given to the three added lines, so their
    // places are empty.
    QCOMPARE(names, (QStringList{QStringLiteral("Input"), QString(), QString(), QString()}));

    QTest::mouseClick(FindControl<QPushButton>(dialog, "OKBtn"), Qt::LeftButton);
    dialog.StoreIndicator(&recorder);
    // Four entries went out, but the first belongs to the recorder itself, so the number of added
    // lines stays 3.
    QCOMPARE(recorder.SeriesCount(), 3);
    // Entry 0 comes back as the recorder's own line colour and width, not as an added line.
    QCOMPARE(recorder.LineColor(), ok ? clFuchsia : clLime);
    QCOMPARE(recorder.LineWidth(), ok ? 5 : 2);
    QCOMPARE(recorder.FonColor(), ok ? clCream : clNavy);
    QCOMPARE(recorder.GridColor(), ok ? clTeal : clGray);
    for (int i = 0; i < 3; ++i) {
        TLineRecord line;
        QVERIFY(recorder.GetLine(i, line));
        QCOMPARE(line.Color, ok ? quint32(clFuchsia) : quint32(RGBColor(10 * i, 0, 0)));
        QCOMPARE(line.Width, ok ? 5 : i + 1);
    }
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the generated meta-object code for the Q_OBJECT class defined in this source.
QTEST_MAIN(TestIndicatorEditForm)
#include "tst_indicatoreditform.moc"
