/*
 * Drives a TIndicatorEdit through simulated keys, mouse clicks and focus changes, then checks its
 * value, its Changed reports, the text in its edit box, its layout and its streamed form.
 * Table-driven tests fetch their rows from the function of the same name ending in _data. Each
 * test builds its own instrument, so the tests can run alone or in any order. What would outlive a
 * test, such as the default locale, is put back by a scoped object. Tests of real focus changes
 * first show a window and wait until it is active, because Qt gives focus to a widget only in an
 * active window.
 */
#include "TestSupport.h"
#include "instruments/Edit.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/SpinButton.h"
#include "instruments/TimerSpeedButton.h"
#include "rooms/InstrumentKinds.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Numbers.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The user's locale for one test.
class TScopedLocale
{
public:
    // m_saved is initialised before this body runs, and a default-constructed QLocale is a copy of
    // the current default. It therefore holds the locale from before the change, which the
    // destructor puts back.
    explicit TScopedLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }
    ~TScopedLocale() { QLocale::setDefault(m_saved); }
    // A copy would set the default locale a second time when it is destroyed, possibly in the
    // middle of another scope.
    Q_DISABLE_COPY(TScopedLocale)

private:
    QLocale m_saved;
};

// Replaces the edit box's text through the keyboard, as the operator does.
void typeText(TEdit *edit, const QString &text)
{
    // Ctrl+A selects the old text and Delete removes it before anything is typed. An empty text
    // therefore leaves the box empty, which some tests use on purpose.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Expected texts are written with a point and converted here. The separator is looked up at the
// moment of the call, so a test that needs a certain locale must set it before calling this. A
// text without a point, such as 1E-5, comes back unchanged.
QString withSeparator(QString text)
{
    return text.replace(u'.', DecimalSeparator());
}

// Records the mouse events that reach a widget.
class TMouseRecorder : public QObject
{
public:
    // The fields are copied out of the event because the event object is gone once its delivery
    // ends, while the tests look at the record afterwards.
    struct Seen
    {
        QEvent::Type Type;
        QPoint Pos;
        Qt::MouseButton Button;
        Qt::MouseButtons Buttons;
        Qt::KeyboardModifiers Modifiers;
    };
    QList<Seen> Events;

    // Returning false lets the event go on to the watched widget, so recording does not change
    // what the widget or its parent receives.
    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseMove) {
            // The three types tested above are delivered as QMouseEvent, which is what makes this
            // cast valid. The position is relative to the widget being watched.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            Events.append({type, mouse->position().toPoint(), mouse->button(), mouse->buttons(),
                           mouse->modifiers()});
        }
        return false;
    }
};

// A window with the instrument and one more control to take the focus.
struct TFocusWindow
{
    // Window must be declared first: members are initialised in this order, and the two controls
    // take it as their parent. The window also owns them, so the raw pointers need no delete.
    QWidget Window;
    TIndicatorEdit *Instrument = new TIndicatorEdit(&Window);
    QLineEdit *Other = new QLineEdit(&Window);

    TFocusWindow()
    {
        Instrument->move(0, 0);
        Other->move(0, 40);
        Window.resize(200, 100);
    }
};

// Writes the instrument to bytes and builds a second one from them with a fresh class registry.
// The result is null if the object read is not a TIndicatorEdit, so callers check it before use.
std::unique_ptr<TIndicatorEdit> readBack(const TIndicatorEdit &edit)
{
    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    std::unique_ptr<TBaseIndicator> read
        = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(ComponentStream::ComponentBytes(edit), classes);
    auto *typed = qobject_cast<TIndicatorEdit *>(read.get());
    if (!typed)
        return nullptr;
    // Ownership moves only after the cast has succeeded. On the early return above, the base
    // pointer still owns the object and deletes it.
    read.release();
    return std::unique_ptr<TIndicatorEdit>(typed);
}

} // namespace

// Qt Test finds the tests through the meta-object: each private slot is a test and runs in the
// order declared here, except the _data slots, which are called to fill the table of the test they
// are named after.
class TestIndicatorEdit : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void publishedProperties();
    void everyWriteReports();

    void enterCommits_data();
    void enterCommits();
    void keyPressReachesOnKeyPress();
    void leavingStoresWithoutReport_data();
    void leavingStoresWithoutReport();
    void focusInsideDoesNotLeave();

    void decimals_data();
    void decimals();
    void spinButtonsStep_data();
    void spinButtonsStep();
    void heldSpinButtonRepeats();
    void stepsHaveNoLimits();

    void incrementWidensAndNarrows();
    void incrementIgnoresNegativeSameAndNan();
    void spinLayout_data();
    void spinLayout();
    void spinPairNeverNarrower();
    void spinButtonsTakeNoFocus();
    void stepRemovedDuringItsOwnClick();

    void repaintShowsShortestText_data();
    void repaintShowsShortestText();
    void backingImageHasTheFrame();

    void editFontRefits();
    void mouseReachesTheInstrument();
    void clickFiresOnClick();

    void roundTrip_data();
    void roundTrip();
    void streamChildren();
    void readBackKeepsOneEditBoxAndRoutes();
    void kindSixCreatesTheEdit();
};

// ---------------------------------------------------------------------------

void TestIndicatorEdit::construction()
{
    TIndicatorEdit edit;
    QCOMPARE(edit.Mode(), TBaseIndicator::Control);
    QVERIFY(edit.ValueSlot() != nullptr);
    QCOMPARE(edit.Width(), 80);
    QCOMPARE(edit.Height(), 23);
    QCOMPARE(edit.Current(), 0.0);
    QCOMPARE(edit.Increment(), 0.0);
    QCOMPARE(edit.Decimals(), 0);
    QVERIFY(!edit.SpinButtons());
    QVERIFY(edit.Edit());
    QCOMPARE(edit.Edit()->parentWidget(), &edit);
    QCOMPARE(edit.Edit()->text(), QStringLiteral("0"));
    // The frame takes one pixel on each side, so a box inside an instrument 80 wide starts at 1
    // and is 80 - 2 = 78 wide.
    QCOMPARE(edit.Edit()->geometry().topLeft(), QPoint(1, 1));
    QCOMPARE(edit.Edit()->width(), 78);
    QCOMPARE(edit.focusPolicy(), Qt::NoFocus);

    // The default font, not a copy of Font; the box has a copy of it.
    QVERIFY(edit.EditFont() != edit.Font());
    QVERIFY(edit.EditFont()->sameAs(TFont()));
    // Changing Font must leave EditFont alone. The check would fail if both names led to the same
    // font object.
    edit.Font()->setHeight(-20);
    QCOMPARE(edit.EditFont()->Height(), TFont::DefaultHeight);
    QVERIFY(edit.Edit()->Font() != edit.EditFont());
    QVERIFY(edit.Edit()->Font()->sameAs(*edit.EditFont()));

    // After a paint the box fills WorkRect.
    edit.Image();
    QCOMPARE(TRect::fromQRect(edit.Edit()->geometry()), edit.WorkRect());
}

void TestIndicatorEdit::publishedProperties()
{
    const QMetaObject &meta = TIndicatorEdit::staticMetaObject;
    const QMetaObject &base = TBaseIndicator::staticMetaObject;
    QStringList own;
    // Starting at propertyOffset skips the inherited properties, so the list holds just what
    // TIndicatorEdit declares itself.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    QCOMPARE(own, QStringList({"EditFont", "Increment"}));
    // Equal indexes mean that the class inherits Mode and does not declare it again. A second
    // declaration would get an index of its own, above those of the base.
    QCOMPARE(meta.indexOfProperty("Mode"), base.indexOfProperty("Mode"));
    QCOMPARE(meta.indexOfProperty("Edit"), -1);
    QCOMPARE(meta.indexOfMethod("isEditFontStored()"), -1);

    TIndicatorEdit edit;
    // An Increment at its default of 0 is left out of the stream, while EditFont is written even
    // when it equals the default font.
    QVERIFY(!ComponentStream::IsPropertyStored(edit, "Increment"));
    QVERIFY(ComponentStream::IsPropertyStored(edit, "EditFont"));
    edit.setIncrement(0.5);
    QVERIFY(ComponentStream::IsPropertyStored(edit, "Increment"));
}

void TestIndicatorEdit::everyWriteReports()
{
    TIndicatorEdit edit;
    QSignalSpy reports(&edit, &TBaseIndicator::Changed);
    // The value is already 0 and is written twice more, yet both writes count. With the 1.5 that
    // makes three reports, so a shortcut for unchanged values would break this test.
    edit.WriteCurrent(0);
    edit.WriteCurrent(0);
    edit.WriteCurrent(1.5);
    QCOMPARE(reports.count(), 3);
    QCOMPARE(edit.Edit()->text(), withSeparator(QStringLiteral("1.5")));
    // Without a step the text is the shortest one.
    edit.WriteCurrent(1e-5);
    QCOMPARE(edit.Edit()->text(), withSeparator(QStringLiteral("1E-5")));
}

// ---------------------------------------------------------------------------
// Keys and focus

void TestIndicatorEdit::enterCommits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("reports");
    QTest::addColumn<QString>("text");

    const QString de = QStringLiteral("de_DE");
    const QString c = QStringLiteral("C");
    const int enter = Qt::Key_Return;
    // The press commits and reports, and so does the release.
    QTest::newRow("comma locale") << de << 0.0 << "2,5" << enter << 2.5 << 2 << "2,5";
    // A row's values must have exactly the type of their column, so the key enum is cast to the
    // int declared for it.
    QTest::newRow("keypad enter") << de << 0.0 << "2,5" << int(Qt::Key_Enter) << 2.5 << 2 << "2,5";
    // Blanks around the number and an exponent are accepted: -1.50e2 is -150. After a successful
    // commit the box keeps the typed characters and is not reformatted.
    QTest::newRow("text left as typed") << c << 0.0 << " -1.50e2 " << enter << -150.0 << 2
                                        << " -1.50e2 ";
    // With a comma as the decimal separator, 2.5 is not a number. The value stays 3, nothing is
    // reported, and the box goes back to showing 3.
    QTest::newRow("point in a comma locale") << de << 3.0 << "2.5" << enter << 3.0 << 0 << "3";
    QTest::newRow("letters") << c << 3.5 << "abc" << enter << 3.5 << 0 << "3.5";
    QTest::newRow("empty") << c << 3.5 << "" << enter << 3.5 << 0 << "3.5";
    // The whole text has to be a number. A leading 12 is not picked out of 12x, so the old value 1
    // remains.
    QTest::newRow("number then letters") << c << 1.0 << "12x" << enter << 1.0 << 0 << "1";
}

void TestIndicatorEdit::enterCommits()
{
    QFETCH(QString, locale);
    QFETCH(double, before);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(double, current);
    QFETCH(int, reports);
    QFETCH(QString, text);
    // The locale has to be in place before the instrument is built and written to, because both
    // the text shown and the reading of the typed text depend on it.
    const TScopedLocale scopedLocale(locale);
    TScopedScriptedDialogs dialogs;

    TIndicatorEdit edit;
    edit.WriteCurrent(before);
    // The spy is attached after the starting value is written, so that write is not among the
    // reports counted.
    QSignalSpy counted(&edit, &TBaseIndicator::Changed);
    typeText(edit.Edit(), typed);
    // Typing alone takes nothing.
    QCOMPARE(edit.Current(), before);
    QCOMPARE(counted.count(), 0);

    QTest::keyClick(edit.Edit(), Qt::Key(key));
    QCOMPARE(edit.Current(), current);
    QCOMPARE(counted.count(), reports);
    QCOMPARE(edit.Edit()->text(), text);
    // A rejected text is only put back; nobody is told.
    QVERIFY(dialogs.History.isEmpty());
}

void TestIndicatorEdit::keyPressReachesOnKeyPress()
{
    TIndicatorEdit edit;
    // A new box shows 0, so it is emptied first. This is done before the handler is set, which
    // keeps Ctrl+A and Delete out of the recorded keys.
    typeText(edit.Edit(), QString());
    QString seen;
    // The typed text cannot produce -1, so this value still standing at the end would show that
    // the handler never saw Enter.
    double currentAtEnter = -1;
    edit.OnKeyPress = [&](TBaseIndicator *sender, QChar &key) {
        // A failed QCOMPARE returns from this lambda and not from the test function, but the
        // failure is still recorded against the test.
        QCOMPARE(sender, &edit);
        seen += key;
        if (key == u'\r')
            currentAtEnter = edit.Current();
        // The handler may swallow a key.
        if (key == u'x')
            key = QChar();
    };
    QTest::keyClicks(edit.Edit(), QStringLiteral("4x2"));
    QTest::keyClick(edit.Edit(), Qt::Key_Return);
    // The swallowed x is in the list because the handler sees a key before the box does. Clearing
    // the key by reference keeps it out of the text, so 4x2 typed gives 42.
    QCOMPARE(seen, QStringLiteral("4x2\r"));
    QCOMPARE(edit.Edit()->text(), QStringLiteral("42"));
    // The commit comes before the handler.
    QCOMPARE(currentAtEnter, 42.0);
}

void TestIndicatorEdit::leavingStoresWithoutReport_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << "7" << 7.0 << "7";
    QTest::newRow("blanks kept") << " 7 " << 7.0 << " 7 ";
    // Text that is not a number is replaced by the last value when the box is left, just as on
    // Enter: 1.5 is kept and shown again.
    QTest::newRow("not a number") << "abc" << 1.5 << "1.5";
}

void TestIndicatorEdit::leavingStoresWithoutReport()
{
    QFETCH(QString, typed);
    QFETCH(double, current);
    QFETCH(QString, text);
    const TScopedLocale scopedLocale(QStringLiteral("C"));
    TScopedScriptedDialogs dialogs;

    TFocusWindow w;
    w.Window.show();
    w.Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    w.Instrument->WriteCurrent(1.5);
    QSignalSpy reports(w.Instrument, &TBaseIndicator::Changed);
    int exits = 0;
    w.Instrument->OnExit = [&](TBaseIndicator *) { ++exits; };

    w.Instrument->Edit()->setFocus();
    QCOMPARE(QApplication::focusWidget(), w.Instrument->Edit());
    typeText(w.Instrument->Edit(), typed);
    // Moving the focus to the other control is the step under test. No Enter is pressed, so the
    // value can have been stored only by leaving the box.
    w.Other->setFocus();

    QCOMPARE(w.Instrument->Current(), current);
    // Leaving differs from Enter here: the value is taken, but Changed is not emitted.
    QCOMPARE(reports.count(), 0);
    QCOMPARE(w.Instrument->Edit()->text(), text);
    QCOMPARE(exits, 1);
    // The slot gets the value at the next start of the exchange.
    w.Instrument->SyncValue();
    QCOMPARE(*w.Instrument->ValueSlot(), current);
    QVERIFY(dialogs.History.isEmpty());
}

void TestIndicatorEdit::focusInsideDoesNotLeave()
{
    // A window switch is no leaving; the focus stays in the box.
    TFocusWindow w;
    w.Window.show();
    w.Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    int exits = 0;
    w.Instrument->OnExit = [&](TBaseIndicator *) { ++exits; };
    w.Instrument->Edit()->setFocus();
    typeText(w.Instrument->Edit(), QStringLiteral("9"));
    // The event is sent by hand with the reason Qt uses when a window is deactivated. The 9 typed
    // before it must stay uncommitted, so Current is still 0 and OnExit has not run.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w.Instrument->Edit(), &deactivated);
    QCOMPARE(exits, 0);
    QCOMPARE(w.Instrument->Current(), 0.0);
}

// ---------------------------------------------------------------------------
// Step, decimals and spin buttons

void TestIndicatorEdit::decimals_data()
{
    // The expected count is the place of the first non-zero digit after the point, not the number
    // of digits needed to write the step. So 0.25 gives 1 and 0.099 gives 2, while steps of 1 or
    // more give 0, even 2.5.
    QTest::addColumn<double>("increment");
    QTest::addColumn<int>("decimals");
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("0.05") << 0.05 << 2;
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("10") << 10.0 << 0;
    // Exact powers of ten lie on the border between two counts, where a small rounding error in
    // the calculation would give one place too many or too few.
    QTest::newRow("0.1") << 0.1 << 1;
    QTest::newRow("0.01") << 0.01 << 2;
    QTest::newRow("0.001") << 0.001 << 3;
    QTest::newRow("0.25") << 0.25 << 1;
    QTest::newRow("0.099") << 0.099 << 2;
    QTest::newRow("2.5") << 2.5 << 0;
    QTest::newRow("1e-10") << 1e-10 << 10;
    // The smallest double is about 4.9e-324, so its first non-zero digit is in place 324. Together
    // with infinity it marks the ends of the range for positive steps.
    QTest::newRow("smallest double") << std::numeric_limits<double>::denorm_min() << 324;
    QTest::newRow("endless") << std::numeric_limits<double>::infinity() << 0;
}

void TestIndicatorEdit::decimals()
{
    QFETCH(double, increment);
    QFETCH(int, decimals);
    QCOMPARE(DecimalsForIncrement(increment), decimals);
    TIndicatorEdit edit;
    edit.setIncrement(increment);
    QCOMPARE(edit.Decimals(), decimals);
    // A new step while there is one recomputes them.
    TIndicatorEdit again;
    // 1000 gives 0 decimals, so a count left over from the first step would show up in each row
    // that expects more.
    again.setIncrement(1000);
    again.setIncrement(increment);
    QCOMPARE(again.Decimals(), decimals);
}

void TestIndicatorEdit::spinButtonsStep_data()
{
    QTest::addColumn<double>("increment");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("up");
    QTest::addColumn<QString>("down");
    // With a step the text has a fixed number of places, so stepping back from 2.5 shows 2.0 and
    // not 2.
    QTest::newRow("0.5") << 0.5 << 2.0 << "2.5" << "2.0";
    QTest::newRow("0.05") << 0.05 << 2.0 << "2.05" << "2.00";
    QTest::newRow("1") << 1.0 << 2.0 << "3" << "2";
    QTest::newRow("10") << 10.0 << 2.0 << "12" << "2";
    // 2.25 is exact: the half goes away from zero.
    QTest::newRow("rounded half up") << 0.25 << 2.0 << "2.3" << "2.0";
    // The steps go from -0.25 to 0.25 and back. One decimal is shown, and both halves round away
    // from zero, to 0.3 and -0.3.
    QTest::newRow("below zero") << 0.5 << -0.25 << "0.3" << "-0.3";
}

void TestIndicatorEdit::spinButtonsStep()
{
    QFETCH(double, increment);
    QFETCH(double, start);
    QFETCH(QString, up);
    QFETCH(QString, down);
    const TScopedLocale scopedLocale(QStringLiteral("de_DE"));

    QWidget parent;
    TIndicatorEdit edit(&parent);
    edit.setIncrement(increment);
    edit.WriteCurrent(start);
    QSignalSpy reports(&edit, &TBaseIndicator::Changed);
    TTimerSpeedButton *upButton = edit.SpinButtons()->UpButton();
    TTimerSpeedButton *downButton = edit.SpinButtons()->DownButton();

    QTest::mouseClick(upButton, Qt::LeftButton, {}, upButton->rect().center());
    QCOMPARE(edit.Current(), start + increment);
    QCOMPARE(edit.Edit()->text(), withSeparator(up));
    QTest::mouseClick(downButton, Qt::LeftButton, {}, downButton->rect().center());
    // Only the text is rounded. With a step of 0.25 the box shows 2.3 while the value is 2.25, so
    // stepping down returns to 2.0 exactly and not to 2.05. QCOMPARE also allows a tiny difference
    // between doubles, which covers steps such as 0.05 that have no exact binary form.
    QCOMPARE(edit.Current(), start);
    QCOMPARE(edit.Edit()->text(), withSeparator(down));
    // A click makes one step and one report, unlike Enter, which reports on the press and again on
    // the release.
    QCOMPARE(reports.count(), 2);
}

void TestIndicatorEdit::heldSpinButtonRepeats()
{
    QWidget parent;
    TIndicatorEdit edit(&parent);
    edit.setIncrement(1);
    QSignalSpy reports(&edit, &TBaseIndicator::Changed);
    TTimerSpeedButton *upButton = edit.SpinButtons()->UpButton();
    QTest::mousePress(upButton, Qt::LeftButton, {}, upButton->rect().center());
    QVERIFY(upButton->RepeatTimer()->isActive());
    // The timer's handler is called directly, so the test does not wait for real time and the
    // number of repeats is exact. The press by itself makes no step.
    upButton->RepeatTimerExpired();
    upButton->RepeatTimerExpired();
    QTest::mouseRelease(upButton, Qt::LeftButton, {}, upButton->rect().center());
    // Two repeats and the release itself.
    QCOMPARE(edit.Current(), 3.0);
    QCOMPARE(reports.count(), 3);
}

void TestIndicatorEdit::stepsHaveNoLimits()
{
    TIndicatorEdit edit;
    edit.setIncrement(1e308);
    edit.WriteCurrent(1.7e308);
    // 1.7e308 + 1e308 is above the largest double, about 1.8e308, so the sum becomes infinity. The
    // step is not clamped or refused.
    edit.StepUp();
    QVERIFY(std::isinf(edit.Current()));
    edit.WriteCurrent(-5);
    edit.setIncrement(10);
    edit.StepDown();
    QCOMPARE(edit.Current(), -15.0);
}

void TestIndicatorEdit::incrementWidensAndNarrows()
{
    TIndicatorEdit edit;
    edit.setIncrement(1);
    // The pair takes 15 pixels and one more column separates it from the frame: 80 + 15 + 1 = 96.
    QCOMPARE(edit.Width(), 96);
    QVERIFY(edit.SpinButtons());
    QCOMPARE(edit.SpinButtons()->parentWidget(), &edit);
    QCOMPARE(edit.SpinButtons()->width(), TIndicatorEdit::SpinWidth);
    // The instrument has not been shown, so isVisible would be false in any case. isHidden tells
    // whether the pair itself would stay hidden when its parent appears.
    QVERIFY(!edit.SpinButtons()->isHidden());
    // Placed at once beside the box as it was, one pixel below its top.
    const QRect box = edit.Edit()->geometry();
    QCOMPARE(edit.SpinButtons()->geometry(),
             QRect(box.x() + box.width(), box.y() + 1, 15, box.height() - 2));

    // Another step keeps the pair and the width.
    TSpinButton *pair = edit.SpinButtons();
    edit.setIncrement(0.5);
    QCOMPARE(edit.SpinButtons(), pair);
    QCOMPARE(edit.Width(), 96);

    edit.setIncrement(0);
    QCOMPARE(edit.Width(), 80);
    QVERIFY(!edit.SpinButtons());
    // The pair is removed with a deferred delete, which needs the event loop. Sending those events
    // here carries it out at once, so the search below can prove that the object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(edit.findChildren<TSpinButton *>().isEmpty());
    // And without a pair there is nothing to take away.
    edit.setIncrement(0);
    // Taking off the 16 pixels again would leave 64, so the width may shrink only when there was a
    // pair to remove.
    QCOMPARE(edit.Width(), 80);
}

void TestIndicatorEdit::incrementIgnoresNegativeSameAndNan()
{
    TIndicatorEdit edit;
    edit.setIncrement(-1);
    QCOMPARE(edit.Increment(), 0.0);
    QCOMPARE(edit.Width(), 80);
    // Comparisons with NaN are false, both for equal and for less than zero, so checks for the
    // same or a negative step do not catch it on their own.
    edit.setIncrement(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(edit.Increment(), 0.0);
    QVERIFY(!edit.SpinButtons());
    edit.setIncrement(2);
    // The repeated 2 must not widen the instrument again, which would give 112, or add a second
    // pair. The negative step after it is ignored and does not remove the pair.
    edit.setIncrement(2);
    edit.setIncrement(-3);
    QCOMPARE(edit.Increment(), 2.0);
    QCOMPARE(edit.Width(), 96);
    QCOMPARE(edit.findChildren<TSpinButton *>().size(), 1);
}

void TestIndicatorEdit::spinLayout_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<TRect>("upRect");
    QTest::addColumn<TRect>("downRect");
    // The down button starts one pixel above the middle.
    QTest::newRow("19") << 19 << Bounds(0, 0, 15, 9) << Bounds(0, 8, 15, 11);
    QTest::newRow("20") << 20 << Bounds(0, 0, 15, 10) << Bounds(0, 9, 15, 11);
    // The smallest row: half of 2 is 1, and one pixel above that is 0, so the down button covers
    // the full height.
    QTest::newRow("2") << 2 << Bounds(0, 0, 15, 1) << Bounds(0, 0, 15, 2);
}

void TestIndicatorEdit::spinLayout()
{
    QFETCH(int, height);
    QFETCH(TRect, upRect);
    QFETCH(TRect, downRect);
    QCOMPARE(TSpinButton::UpButtonRect(15, height), upRect);
    QCOMPARE(TSpinButton::DownButtonRect(15, height), downRect);

    TSpinButton pair;
    // The pair is placed away from the origin on purpose. The button rectangles are relative to
    // the pair, so the offset 3, 4 must not appear in them.
    pair.setBounds(Bounds(3, 4, 15, height));
    QCOMPARE(TRect::fromQRect(pair.UpButton()->geometry()), upRect);
    QCOMPARE(TRect::fromQRect(pair.DownButton()->geometry()), downRect);
    QVERIFY(pair.UpButton()->AutoRepeat());
    QVERIFY(!pair.UpButton()->icon().isNull());
    QVERIFY(!pair.DownButton()->icon().isNull());
}

void TestIndicatorEdit::spinPairNeverNarrower()
{
    TSpinButton pair;
    // A width below the minimum is raised to it, while a larger one is taken as given and passed
    // on to the buttons.
    pair.setWidth(5);
    QCOMPARE(pair.width(), TSpinButton::MinimumWidth);
    pair.setWidth(20);
    QCOMPARE(pair.width(), 20);
    QCOMPARE(pair.UpButton()->width(), 20);
}

void TestIndicatorEdit::spinButtonsTakeNoFocus()
{
    TFocusWindow w;
    w.Instrument->setIncrement(1);
    w.Window.show();
    w.Window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    TSpinButton *pair = w.Instrument->SpinButtons();
    QCOMPARE(pair->focusPolicy(), Qt::NoFocus);
    QCOMPARE(pair->UpButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(pair->DownButton()->focusPolicy(), Qt::NoFocus);

    w.Instrument->Edit()->setFocus();
    int exits = 0;
    w.Instrument->OnExit = [&](TBaseIndicator *) { ++exits; };
    // If the button took the focus, the box would be left, which runs OnExit and stores whatever
    // was typed. The click must step the value while the focus stays in the box.
    QTest::mouseClick(pair->UpButton(), Qt::LeftButton, {}, pair->UpButton()->rect().center());
    QCOMPARE(QApplication::focusWidget(), w.Instrument->Edit());
    QCOMPARE(exits, 0);
    QCOMPARE(w.Instrument->Current(), 1.0);
}

void TestIndicatorEdit::stepRemovedDuringItsOwnClick()
{
    // A handler of the report may take the step away while the pair is
    // still delivering its click.
    QWidget parent;
    TIndicatorEdit edit(&parent);
    edit.setIncrement(1);
    QObject::connect(&edit, &TBaseIndicator::Changed, [&edit] { edit.setIncrement(0); });
    TTimerSpeedButton *upButton = edit.SpinButtons()->UpButton();
    QTest::mouseClick(upButton, Qt::LeftButton, {}, upButton->rect().center());
    QCOMPARE(edit.Current(), 1.0);
    QCOMPARE(edit.Width(), 80);
    // The accessor must be empty as soon as the click returns, although the object itself may last
    // until the deferred deletes below are carried out.
    QVERIFY(!edit.SpinButtons());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(edit.findChildren<TSpinButton *>().isEmpty());
}

// ---------------------------------------------------------------------------
// Painting

void TestIndicatorEdit::repaintShowsShortestText_data()
{
    QTest::addColumn<double>("increment");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("painted");
    // A step of 0.01 gives two decimals, so the write shows 2.50. The paint then sets the text
    // anew in its shortest form, 2.5.
    QTest::newRow("with spin buttons") << 0.01 << "2.50" << "2.5";
    // Without them a paint leaves the box alone.
    QTest::newRow("without") << 0.0 << "2.5" << "2.5";
}

void TestIndicatorEdit::repaintShowsShortestText()
{
    QFETCH(double, increment);
    QFETCH(QString, written);
    QFETCH(QString, painted);
    const TScopedLocale scopedLocale(QStringLiteral("de_DE"));

    QWidget parent;
    TIndicatorEdit edit(&parent);
    edit.setIncrement(increment);
    edit.WriteCurrent(2.5);
    QCOMPARE(edit.Edit()->text(), withSeparator(written));
    edit.Repaint();
    QCOMPARE(edit.Edit()->text(), withSeparator(painted));

    // The box and the pair follow WorkRect on the paint.
    const TRect work = edit.WorkRect();
    const int spin = increment > 0 ? TIndicatorEdit::SpinWidth : 0;
    const TRect box = TIndicatorEdit::EditRectFor(work, spin);
    QCOMPARE(TRect::fromQRect(edit.Edit()->geometry()), box);
    // One column beyond the pair's width is taken from the box. Without a step the box gets the
    // full width of WorkRect.
    QCOMPARE(box.width(), spin ? work.width() - spin - 1 : work.width());
    if (spin) {
        QCOMPARE(TRect::fromQRect(edit.SpinButtons()->geometry()),
                 Bounds(box.Right, work.Top + 1, spin, box.height() - 2));
    }
}

void TestIndicatorEdit::backingImageHasTheFrame()
{
    QWidget parent;
    TIndicatorEdit edit(&parent);
    edit.setIncrement(1);
    // Asking for the image paints the instrument, which also moves the box and the pair to their
    // final places. The pair's geometry below has to be read after this.
    const QImage &image = edit.Image();
    QCOMPARE(image.size(), QSize(96, 23));
    QCOMPARE(image.pixel(0, 0), ColorToQColor(clBtnHighlight).rgb());
    QCOMPARE(image.pixel(95, 22), ColorToQColor(clBtnShadow).rgb());
    // The column between the pair and the right bevel shows the background.
    const TRect spin = TRect::fromQRect(edit.SpinButtons()->geometry());
    // Right is the first column after the pair. The box covers columns 1 to 78 and the pair 79 to
    // 93, which leaves 94 for the background and 95 for the bevel.
    QCOMPARE(spin.Right, 94);
    for (int y = spin.Top; y < spin.Bottom; ++y)
        QCOMPARE(image.pixel(94, y), ColorToQColor(edit.Color()).rgb());
}

// ---------------------------------------------------------------------------
// Font, mouse and click

void TestIndicatorEdit::editFontRefits()
{
    TFont big;
    big.setHeight(-24);
    // A separate box with the same font supplies the expected height. Font metrics differ between
    // systems, so a fixed number would not hold everywhere.
    TEdit sample;
    sample.setEditFont(big);
    const int boxHeight = sample.AutoHeight();

    TIndicatorEdit edit;
    edit.setEditFont(big);
    QVERIFY(edit.EditFont()->sameAs(big));
    QVERIFY(edit.Edit()->Font()->sameAs(big));
    // A negative font height is a size in pixels, so -24 becomes 24.
    QCOMPARE(edit.Edit()->font().pixelSize(), 24);
    QCOMPARE(edit.Height(), boxHeight);

    // With a header the strip comes on top of the box's height.
    edit.setHeader(QStringLiteral("Уставка"));
    const int strip = edit.HeaderBitmap().height() + 2;
    QCOMPARE(edit.Height(), boxHeight + strip);
    TFont small;
    small.setHeight(-8);
    sample.setEditFont(small);
    edit.setEditFont(small);
    // The height follows the font down as well as up, and the header's strip is counted once, not
    // added again at each change of font.
    QCOMPARE(edit.Height(), sample.AutoHeight() + strip);
    QCOMPARE(edit.Header(), QStringLiteral("Уставка"));
}

void TestIndicatorEdit::mouseReachesTheInstrument()
{
    // A room follows the mouse also without a button.
    QWidget room;
    room.setMouseTracking(true);
    TIndicatorEdit edit(&room);
    edit.move(30, 40);
    TMouseRecorder onInstrument;
    TMouseRecorder onRoom;
    // This filter sits on the instrument and not on its edit box, so it records just the events
    // that are passed on from the box.
    edit.installEventFilter(&onInstrument);
    room.installEventFilter(&onRoom);

    QTest::mousePress(edit.Edit(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseRelease(edit.Edit(), Qt::RightButton, Qt::ShiftModifier, QPoint(7, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 10), QPointF(9, 10), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(edit.Edit(), &move);

    // The box's own coordinates, as the instrument's.
    QCOMPARE(onInstrument.Events.size(), 3);
    QCOMPARE(onInstrument.Events[0].Type, QEvent::MouseButtonPress);
    // The box lies at 1, 1 inside the instrument, but the position is not shifted by that: 5, 6 in
    // the box arrives as 5, 6.
    QCOMPARE(onInstrument.Events[0].Pos, QPoint(5, 6));
    QCOMPARE(onInstrument.Events[0].Button, Qt::RightButton);
    QCOMPARE(onInstrument.Events[0].Modifiers, Qt::ShiftModifier);
    QCOMPARE(onInstrument.Events[1].Type, QEvent::MouseButtonRelease);
    QCOMPARE(onInstrument.Events[1].Pos, QPoint(7, 8));
    QCOMPARE(onInstrument.Events[2].Type, QEvent::MouseMove);
    QCOMPARE(onInstrument.Events[2].Pos, QPoint(9, 10));
    // The instrument does nothing with them; the room gets them.
    QCOMPARE(onRoom.Events.size(), 3);
    // Qt passes an ignored mouse event to the parent and maps its position on the way: 30 + 5 = 35
    // and 40 + 6 = 46.
    QCOMPARE(onRoom.Events[0].Pos, QPoint(35, 46));
}

void TestIndicatorEdit::clickFiresOnClick()
{
    QWidget parent;
    TIndicatorEdit edit(&parent);
    int clicks = 0;
    edit.OnClick = [&](TBaseIndicator *sender) {
        QCOMPARE(sender, &edit);
        ++clicks;
    };
    QTest::mouseClick(edit.Edit(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks, 1);
    // The right button must not fire OnClick. The unchanged count at the end covers this click and
    // the one dragged out of the box.
    QTest::mouseClick(edit.Edit(), Qt::RightButton, {}, QPoint(5, 5));
    // Released outside the box: no click.
    QTest::mousePress(edit.Edit(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(edit.Edit(), Qt::LeftButton, {}, QPoint(500, 5));
    QCOMPARE(clicks, 1);
}

// ---------------------------------------------------------------------------
// Reading back

void TestIndicatorEdit::roundTrip_data()
{
    QTest::addColumn<double>("increment");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("fontHeight");
    QTest::newRow("plain") << 0.0 << 0.0 << "" << TFont::DefaultHeight;
    QTest::newRow("spin buttons") << 1.0 << 0.0 << "" << TFont::DefaultHeight;
    // The written text has two decimals because of the step, but the copy is expected to show the
    // text FloatToStr gives for the value alone.
    QTest::newRow("value and step") << 0.05 << 2.5 << "" << TFont::DefaultHeight;
    QTest::newRow("header") << 0.0 << -3.0 << "Уставка" << TFont::DefaultHeight;
    QTest::newRow("header and spin buttons") << 0.5 << 7.0 << "Уставка" << TFont::DefaultHeight;
    // The font's writers run while reading; the header's room must come back once.
    QTest::newRow("font and header") << 0.5 << 1.0 << "Уставка" << -20;
    QTest::newRow("font") << 0.0 << 1.0 << "" << -20;
}

void TestIndicatorEdit::roundTrip()
{
    QFETCH(double, increment);
    QFETCH(double, current);
    QFETCH(QString, header);
    QFETCH(int, fontHeight);

    TIndicatorEdit edit;
    TFont font;
    font.setHeight(fontHeight);
    edit.setEditFont(font);
    edit.setHeader(header);
    edit.setIncrement(increment);
    edit.WriteCurrent(current);

    const std::unique_ptr<TIndicatorEdit> read = readBack(edit);
    QVERIFY(read);
    QVERIFY(!read->IsLoading());
    // The stored width already includes the room for the pair, and setting Increment while reading
    // must not add it again: 96 has to come back as 96, not 112. The same holds for the header's
    // strip in the height.
    QCOMPARE(read->Width(), edit.Width());
    QCOMPARE(read->Height(), edit.Height());
    QCOMPARE(read->Increment(), increment);
    QCOMPARE(read->Decimals(), edit.Decimals());
    QCOMPARE(read->Current(), current);
    QCOMPARE(read->Header(), header);
    QCOMPARE(read->Mode(), TBaseIndicator::Control);
    QVERIFY(read->EditFont()->sameAs(*edit.EditFont()));
    // The box has its own copy of the font, so it is compared separately. EditFont could be right
    // while the box still had the default.
    QVERIFY(read->Edit()->Font()->sameAs(*edit.EditFont()));
    QCOMPARE(read->Edit()->text(), FloatToStr(current));
    QCOMPARE(bool(read->SpinButtons()), increment > 0);
    QCOMPARE(read->WorkRect(), edit.WorkRect());
    // And it is written the same way again.
    // And it is written the same way again (the box and the pair are where
    // a paint puts them in both).
    edit.Image();
    read->Image();
    // Comparing the bytes also covers streamed properties that have no check of their own above.
    QCOMPARE(ComponentStream::ComponentBytes(*read), ComponentStream::ComponentBytes(edit));
}

void TestIndicatorEdit::streamChildren()
{
    TIndicatorEdit edit;
    // The order is part of the check: the box comes first and the pair follows when there is one.
    QCOMPARE(edit.StreamChildren(), QObjectList({edit.Edit()}));
    edit.setIncrement(1);
    QCOMPARE(edit.StreamChildren(), QObjectList({edit.Edit(), edit.SpinButtons()}));
    // The registry looks classes up by name, so the children must report exactly the names that
    // are registered below. A private subclass would report its own name instead.
    QCOMPARE(QByteArray(edit.Edit()->metaObject()->className()), QByteArray("TEdit"));
    QCOMPARE(QByteArray(edit.SpinButtons()->metaObject()->className()), QByteArray("TSpinButton"));

    TClassRegistry classes;
    RegisterInstrumentClasses(classes);
    QVERIFY(classes.IsRegistered(QStringLiteral("TEdit")));
    QVERIFY(classes.IsRegistered(QStringLiteral("TSpinButton")));
    QVERIFY(classes.IsRegistered(QStringLiteral("TIndicatorEdit")));
}

void TestIndicatorEdit::readBackKeepsOneEditBoxAndRoutes()
{
    TIndicatorEdit edit;
    edit.setIncrement(1);
    const std::unique_ptr<TIndicatorEdit> read = readBack(edit);
    QVERIFY(read);
    // The constructor makes an edit box and the stream contains one too. Reading must end with a
    // single box, the one Edit() returns, or the keys would go to a box that is not connected.
    QCOMPARE(read->findChildren<TEdit *>(), QList<TEdit *>({read->Edit()}));
    QCOMPARE(read->findChildren<TSpinButton *>().size(), 1);

    QSignalSpy reports(read.get(), &TBaseIndicator::Changed);
    typeText(read->Edit(), QStringLiteral("4"));
    QTest::keyClick(read->Edit(), Qt::Key_Return);
    QCOMPARE(read->Current(), 4.0);
    // Two reports, from the press and the release of Enter, show that the signals are connected
    // once after reading. A doubled connection would give more.
    QCOMPARE(reports.count(), 2);
    // This click goes through the button's own method without mouse events, and one step of 1
    // takes the value from 4 to 5.
    read->SpinButtons()->UpButton()->click();
    QCOMPARE(read->Current(), 5.0);
}

void TestIndicatorEdit::kindSixCreatesTheEdit()
{
    const std::unique_ptr<TBaseIndicator> made = CreateInstrumentOfKind(6);
    QVERIFY(qobject_cast<TIndicatorEdit *>(made.get()));
}

// The macro supplies main with a QApplication, which widgets need. The class with Q_OBJECT is
// defined in a source file, so the moc output has to be included after it for its meta-object code
// to be compiled.
QTEST_MAIN(TestIndicatorEdit)
#include "tst_indicatoredit.moc"
