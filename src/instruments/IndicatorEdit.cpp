#include "IndicatorEdit.h"

#include "Edit.h"
#include "IndicatorLabel.h"
#include "SpinButton.h"
#include "toolkit/Numbers.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int InitialWidth = 80;
constexpr int InitialHeight = 23;
// Fixed notation keeps this many significant digits, as the shortest text does.
constexpr int FixedSignificantDigits = 15;

} // namespace

QString FixedDecimalsText(double value, int decimals, QChar decimalSeparator)
{
    return LabelValueText(value, FixedSignificantDigits, decimals, decimalSeparator);
}

int DecimalsForIncrement(double increment)
{
    const double needed = std::ceil(-std::log10(increment));
    // Steps of 1 and above need no decimals (an endless step neither); the
    // smallest double needs 324, so the int always holds it.
    if (!(needed > 0))
        return 0;
    return int(needed);
}

TIndicatorEdit::TIndicatorEdit(QWidget *parent)
    : TBaseIndicator(parent)
{
    setMode(Control);
    // Moves over the box travel on to the room through us, also without a button.
    setMouseTracking(true);
    m_edit = new TEdit(this);
    m_editFont = std::make_unique<TFont>();
    connect(m_editFont.get(), &TFont::Changed, this, [this] { refit(); });
    setWidth(InitialWidth);
    setHeight(InitialHeight);
    WriteCurrent(0.0);
    placeEdit();
    m_edit->setText(FloatToStr(Current()));
    routeEvents();
    m_edit->setEditFont(*m_editFont);
}

TIndicatorEdit::~TIndicatorEdit()
{
    // The routes point back at us; the box goes with the widget tree later.
    m_edit->OnExit = nullptr;
}

// ---------------------------------------------------------------------------
// Value and steps

void TIndicatorEdit::WriteCurrent(double value)
{
    storeCurrent(value);
    m_edit->setText(m_increment > 0 ? FixedDecimalsText(value, m_decimals, DecimalSeparator())
                                    : FloatToStr(value));
    // Every write reports, the same value too: the output follows the edit.
    Change();
}

void TIndicatorEdit::StepUp()
{
    WriteCurrent(Current() + m_increment);
}

void TIndicatorEdit::StepDown()
{
    WriteCurrent(Current() - m_increment);
}

bool TIndicatorEdit::CommitWithReport()
{
    double value = 0.0;
    if (!TryStrToFloat(m_edit->text(), value)) {
        m_edit->setText(FloatToStr(Current()));
        return false;
    }
    // The text stays as the user typed it.
    storeCurrent(value);
    Change();
    return true;
}

// ---------------------------------------------------------------------------
// Events routed from the edit box

void TIndicatorEdit::routeEvents()
{
    m_edit->OnKeyUp = [this](int key, Qt::KeyboardModifiers) { EditKeyUp(key); };
    m_edit->OnKeyPress = [this](QChar &key) { KeyPress(key); };
    m_edit->OnMouseDown = [this](const QMouseEvent &e) { EditMouse(QEvent::MouseButtonPress, e); };
    m_edit->OnMouseMove = [this](const QMouseEvent &e) { EditMouse(QEvent::MouseMove, e); };
    m_edit->OnMouseUp = [this](const QMouseEvent &e) { EditMouse(QEvent::MouseButtonRelease, e); };
    m_edit->OnClick = [this] { Click(); };
    m_edit->OnExit = [this](QWidget *newFocus) { DoExit(newFocus); };
}

void TIndicatorEdit::EditKeyUp(int key)
{
    if (!IsEnterKey(key))
        return;
    // The press put the last value back; taking that text again would
    // report a value nobody typed.
    if (m_enterRejected) {
        m_enterRejected = false;
        return;
    }
    CommitWithReport();
}

void TIndicatorEdit::KeyPress(QChar &key)
{
    // With the commit on the release of Enter, one Enter reports twice.
    if (key == u'\r')
        m_enterRejected = !CommitWithReport();
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TIndicatorEdit::EditMouse(QEvent::Type type, const QMouseEvent &event)
{
    // The instrument gets the box's own coordinates, buttons and shift
    // state. We have no mouse handling of our own, so the event travels on
    // to the room, which takes it as one of the instrument's.
    QMouseEvent routed(type, event.position(), mapToGlobal(event.position()), event.button(),
                       event.buttons(), event.modifiers());
    QCoreApplication::sendEvent(this, &routed);
}

void TIndicatorEdit::Click()
{
    if (OnClick)
        OnClick(this);
}

void TIndicatorEdit::DoExit(QWidget *newFocus)
{
    // Only a focus that leaves the instrument leaves the edit.
    if (newFocus && (newFocus == this || isAncestorOf(newFocus)))
        return;
    double value = 0.0;
    if (TryStrToFloat(m_edit->text(), value))
        // Not reported: the output takes it at the next start or the next report.
        storeCurrent(value);
    else
        m_edit->setText(FloatToStr(Current()));
    if (OnExit)
        OnExit(this);
}

// ---------------------------------------------------------------------------
// Step and spin pair

void TIndicatorEdit::setIncrement(double increment)
{
    if (IsLoading()) {
        // The loaded handler makes the pair; the stored width has its room.
        m_increment = increment;
        return;
    }
    // A step that is not a number would make every value one.
    if (!(increment >= 0) || increment == m_increment)
        return;
    if (increment == 0) {
        m_increment = 0;
        if (m_spin) {
            setWidth(Width() - m_spin->width() - 1);
            // The pair may be in the middle of its own click (a handler of
            // Change may take the step away).
            m_spin->hide();
            m_spin->deleteLater();
            m_spin = nullptr;
        }
        return;
    }
    const bool hadStep = m_increment > 0;
    m_increment = increment;
    m_decimals = DecimalsForIncrement(increment);
    if (hadStep)
        return;
    createSpin();
    setWidth(Width() + m_spin->width() + 1);
    const TRect edit = TRect::fromQRect(m_edit->geometry());
    placeSpin(SpinRectFor(edit, m_spin->width()));
    m_spin->show();
}

void TIndicatorEdit::createSpin()
{
    m_spin = new TSpinButton(this);
    m_spin->setBounds(Bounds(0, 0, SpinWidth, m_spin->height()));
    connect(m_spin, &TSpinButton::UpClick, this, &TIndicatorEdit::StepUp);
    connect(m_spin, &TSpinButton::DownClick, this, &TIndicatorEdit::StepDown);
}

QObjectList TIndicatorEdit::StreamChildren() const
{
    QObjectList children{m_edit};
    if (m_spin)
        children.append(m_spin.data());
    return children;
}

// ---------------------------------------------------------------------------
// Font

void TIndicatorEdit::setEditFont(const TFont &font)
{
    m_editFont->Assign(font);
}

void TIndicatorEdit::refit()
{
    // Read back, Height already is what the refit made of it when it was
    // saved; fitting again would lose the header's room once more when the
    // loaded handler takes it off.
    if (IsLoading()) {
        m_edit->setEditFont(*m_editFont);
        return;
    }
    const QString header = Header();
    setHeader(QString());
    m_edit->setEditFont(*m_editFont);
    setHeight(m_edit->height());
    setHeader(header);
}

// ---------------------------------------------------------------------------
// Layout and painting

TRect TIndicatorEdit::EditRectFor(const TRect &work, int spinWidth)
{
    const int width = spinWidth > 0 ? work.width() - spinWidth - 1 : work.width();
    return Bounds(work.Left, work.Top, width, work.height());
}

TRect TIndicatorEdit::SpinRectFor(const TRect &edit, int spinWidth)
{
    return Bounds(edit.Right, edit.Top + 1, spinWidth, edit.height() - 2);
}

void TIndicatorEdit::placeEdit()
{
    m_edit->setGeometry(EditRectFor(WorkRect(), m_spin ? m_spin->width() : 0).toQRect());
}

void TIndicatorEdit::placeSpin(const TRect &r)
{
    m_spin->setBounds(r);
}

void TIndicatorEdit::layoutChildren()
{
    placeEdit();
    if (m_spin)
        placeSpin(SpinRectFor(TRect::fromQRect(m_edit->geometry()), m_spin->width()));
}

void TIndicatorEdit::Paint()
{
    TBaseIndicator::Paint();
    // A paint shows the value again as the shortest text, over whatever was typed.
    if (m_spin)
        m_edit->setText(FloatToStr(Current()));
    layoutChildren();
}

// ---------------------------------------------------------------------------
// Reading back

void TIndicatorEdit::dropForeignChildren()
{
    // An edit box or a pair that a stream put inside us goes; the box we
    // made is the one the instrument keeps, the pair is made anew.
    const QObjectList children = this->children();
    for (QObject *child : children) {
        if (child == m_edit || child == m_spin)
            continue;
        if (qobject_cast<TEdit *>(child) || qobject_cast<TSpinButton *>(child))
            delete child;
    }
}

void TIndicatorEdit::Loaded()
{
    TBaseIndicator::Loaded();
    dropForeignChildren();
    if (m_edit->parentWidget() != this) {
        m_edit->setParent(this);
        m_edit->show();
    }
    placeEdit();
    m_edit->setText(FloatToStr(Current()));
    routeEvents();
    m_edit->setEditFont(*m_editFont);
    if (m_increment > 0) {
        const double increment = m_increment;
        setIncrement(0);
        setIncrement(increment);
        // The stored width already holds the pair's room.
        setWidth(Width() - m_spin->width() - 1);
    }
    // The box was placed before the pair came back; until the first paint
    // the pair would stand outside the instrument.
    layoutChildren();
}
