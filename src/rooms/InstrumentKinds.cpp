/*
 * Keeps the table of instrument kinds and answers questions about a kind by its tag or its class
 * name. KindOfTag and KindOfClass scan the rows and hand out pointers into the table.
 * CreateInstrumentOfKind, SelectIndicator and FamilyOf build on them and turn an unknown kind into
 * nullptr, 0 or None. RegisterInstrumentClasses walks all rows once, so a kind added after that
 * call is missing from the registry it filled.
 */
#include "InstrumentKinds.h"

#include "instruments/BaseIndicator.h"
#include "instruments/ControlKey.h"
#include "instruments/ControlWatch.h"
#include "instruments/Edit.h"
#include "instruments/IndicatorBar.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorGraph.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorLed.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/IndicatorWatch.h"
#include "instruments/SoundAlarm.h"
#include "instruments/SpinButton.h"
#include "instruments/TimerSpeedButton.h"
#include "instruments/VoltIndicator.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/MediaPlayer.h"

namespace {

// Wraps make_unique so that its result has the base type: the table's Create field is a plain
// function pointer returning unique_ptr<TBaseIndicator>, which make_unique<T> itself does not
// match.
template <typename T>
std::unique_ptr<TBaseIndicator> Make()
{
    return std::make_unique<T>();
}

// The track bar's step buttons: read back and discarded, never created here.
void TrackBarParts(TClassRegistry &classes)
{
    classes.RegisterClass(TTimerSpeedButton::staticMetaObject);
}

// The dial control's step buttons: read back and discarded, never created here.
void ControlWatchParts(TClassRegistry &classes)
{
    classes.RegisterClass(TTimerSpeedButton::staticMetaObject);
}

// Written inside the numeric edit; read back and discarded, never created here.
void EditParts(TClassRegistry &classes)
{
    classes.RegisterClass(TEdit::staticMetaObject);
    classes.RegisterClass(TSpinButton::staticMetaObject);
}

// Named by files saved while an alarm was playing; never created here.
void AlarmParts(TClassRegistry &classes)
{
    classes.RegisterClass(TMediaPlayer::staticMetaObject);
}

using K = TInstrumentKind;
using F = TInstrumentKind::TFamily;

// Rows are filled by position, so their values must follow the field order of TInstrumentKind.
// Lookups compare the tag, so rows need not be sorted by it: tag 8 stands before tag 3. The list
// is not const because AddInstrumentKind appends to it.
QList<TInstrumentKind> Kinds = {
    {1, "TIndicatorLabel", "Числовой индикатор", K::DisplayToolBar, "label", 1, &TIndicatorLabel::staticMetaObject, Make<TIndicatorLabel>, nullptr, F::Label},
    {2, "TIndicatorBar", "Шкальный индикатор", K::DisplayToolBar, "bar", 2, &TIndicatorBar::staticMetaObject, Make<TIndicatorBar>, nullptr, F::Bar},
    {4, "TIndicatorLed", "Светодиод", K::DisplayToolBar, "led", 3, &TIndicatorLed::staticMetaObject, Make<TIndicatorLed>, nullptr, F::Led},
    {7, "TVoltIndicator", "Стрелочный прибор", K::DisplayToolBar, "meter", 4, &TVoltIndicator::staticMetaObject, Make<TVoltIndicator>, nullptr, F::Meter},
    {10, "TSoundAlarm", "Звуковая сигнализация", K::DisplayToolBar, "alarm", 5, &TSoundAlarm::staticMetaObject, Make<TSoundAlarm>, AlarmParts, F::Sound},
    {11, "TIndicatorGraph", "Самописец", K::DisplayToolBar, "recorder", 6, &TIndicatorGraph::staticMetaObject, Make<TIndicatorGraph>, nullptr, F::Recorder},
    {8, "TIndicatorWatch", "Круглая шкала", K::NoToolBar, "round-dial", 0, &TIndicatorWatch::staticMetaObject, Make<TIndicatorWatch>, nullptr, F::Dial},
    {3, "TControlKey", "Ключ", K::ControlToolBar, "key", 7, &TControlKey::staticMetaObject, Make<TControlKey>, nullptr, F::Led},
    {5, "TIndicatorTrackBar", "Движок", K::ControlToolBar, "trackbar", 8, &TIndicatorTrackBar::staticMetaObject, Make<TIndicatorTrackBar>, TrackBarParts, F::Bar},
    {6, "TIndicatorEdit", "Числовой ввод", K::ControlToolBar, "edit", 9, &TIndicatorEdit::staticMetaObject, Make<TIndicatorEdit>, EditParts, F::NumericEdit},
    {9, "TControlWatch", "Поворотная ручка", K::ControlToolBar, "dial-control", 10, &TControlWatch::staticMetaObject, Make<TControlWatch>, ControlWatchParts, F::Dial},
};

} // namespace

const QList<TInstrumentKind> &InstrumentKinds()
{
    return Kinds;
}

void AddInstrumentKind(const TInstrumentKind &kind)
{
    // Growing the list can move its rows to new storage, which leaves earlier row pointers
    // dangling. Duplicates are not checked: a second row with tag 4 would stay hidden behind the
    // first in KindOfTag.
    Kinds.append(kind);
}

const TInstrumentKind *KindOfTag(int tag)
{
    // The loop variable has to be a reference, as its address is returned; a copy would be gone
    // after the call.
    for (const TInstrumentKind &kind : Kinds)
        if (kind.Tag == tag)
            return &kind;
    return nullptr;
}

const TInstrumentKind *KindOfClass(const QString &className)
{
    for (const TInstrumentKind &kind : Kinds)
        if (className == QLatin1String(kind.ClassName))
            return &kind;
    return nullptr;
}

std::unique_ptr<TBaseIndicator> CreateInstrumentOfKind(int tag)
{
    const TInstrumentKind *kind = KindOfTag(tag);
    // A row may exist without a factory, so both are tested. Tag 4 yields a TIndicatorLed.
    return kind && kind->Create ? kind->Create() : nullptr;
}

void RegisterInstrumentClasses(TClassRegistry &classes)
{
    for (const TInstrumentKind &kind : Kinds) {
        if (!kind.Meta)
            continue;
        // Meta and Create must be set together, since the factory calls create without testing it.
        // The pointer is captured by value, so the registered factory does not depend on the row
        // staying where it is.
        classes.RegisterClass(*kind.Meta, [create = kind.Create] { return std::unique_ptr<QObject>(create()); });
        // The rows of tags 5 and 9 both register TTimerSpeedButton, so one pass hands the registry
        // that class twice.
        if (kind.RegisterParts)
            kind.RegisterParts(classes);
    }
}

int SelectIndicator(const QString &className)
{
    const TInstrumentKind *kind = KindOfClass(className);
    // The result 0 does not tell an unknown class from a known one without a picture, such as
    // TIndicatorWatch.
    return kind ? kind->TreeImage : 0;
}

TInstrumentKind::TFamily FamilyOf(const TBaseIndicator &instrument)
{
    // The exact class, not its ancestors: a track bar is no plain bar here,
    // and a key shares the lamp's family by its row, not by descent.
    const TInstrumentKind *kind = KindOfClass(QLatin1String(instrument.metaObject()->className()));
    return kind ? kind->Family : TInstrumentKind::TFamily::None;
}
