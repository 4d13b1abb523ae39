/*
 * Holds one constant table of instrument kinds and answers the room's questions from it: find a
 * kind by tag or by class name, create an instrument, register the stream classes, and pick a tree
 * picture. The lookups scan the table from the top, and creation and picture choice go through
 * them, so a changed row takes effect in all of these. The pointers handed out point into the
 * table, which does not change after start-up, so callers may keep them but do not own them.
 */
#include "InstrumentKinds.h"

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

// One instantiation per instrument class gives a plain function whose address fits the Create
// column. The returned pointer converts to the base type, so T must derive from TBaseIndicator and
// have a default constructor.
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
    // The track bar's row registers this same class too, so the registry receives it twice in one
    // run of RegisterInstrumentClasses.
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

// Row order is display order and not tag order, so a tag must never be used as an index: tag 3
// sits in the eighth row. Tags and class names have to stay unique, because the lookups stop at
// the first match.
const QList<TInstrumentKind> Kinds = {
    {1, "TIndicatorLabel", "Числовой индикатор", K::DisplayToolBar, "label", 1, &TIndicatorLabel::staticMetaObject, Make<TIndicatorLabel>, nullptr},
    {2, "TIndicatorBar", "Шкальный индикатор", K::DisplayToolBar, "bar", 2, &TIndicatorBar::staticMetaObject, Make<TIndicatorBar>, nullptr},
    {4, "TIndicatorLed", "Светодиод", K::DisplayToolBar, "led", 3, &TIndicatorLed::staticMetaObject, Make<TIndicatorLed>, nullptr},
    {7, "TVoltIndicator", "Стрелочный прибор", K::DisplayToolBar, "meter", 4, &TVoltIndicator::staticMetaObject, Make<TVoltIndicator>, nullptr},
    {10, "TSoundAlarm", "Звуковая сигнализация", K::DisplayToolBar, "alarm", 5, &TSoundAlarm::staticMetaObject, Make<TSoundAlarm>, AlarmParts},
    {11, "TIndicatorGraph", "Самописец", K::DisplayToolBar, "recorder", 6, &TIndicatorGraph::staticMetaObject, Make<TIndicatorGraph>, nullptr},
    {8, "TIndicatorWatch", "Круглая шкала", K::NoToolBar, "round-dial", 0, &TIndicatorWatch::staticMetaObject, Make<TIndicatorWatch>, nullptr},
    {3, "TControlKey", "Ключ", K::ControlToolBar, "key", 7, &TControlKey::staticMetaObject, Make<TControlKey>, nullptr},
    {5, "TIndicatorTrackBar", "Движок", K::ControlToolBar, "trackbar", 8, &TIndicatorTrackBar::staticMetaObject, Make<TIndicatorTrackBar>, TrackBarParts},
    {6, "TIndicatorEdit", "Числовой ввод", K::ControlToolBar, "edit", 9, &TIndicatorEdit::staticMetaObject, Make<TIndicatorEdit>, EditParts},
    {9, "TControlWatch", "Поворотная ручка", K::ControlToolBar, "dial-control", 10, &TControlWatch::staticMetaObject, Make<TControlWatch>, ControlWatchParts},
};

} // namespace

const QList<TInstrumentKind> &InstrumentKinds()
{
    return Kinds;
}

const TInstrumentKind *KindOfTag(int tag)
{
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
    // An unknown tag and a row without a Create function both end in nullptr, so the caller must
    // test the result before placing it.
    const TInstrumentKind *kind = KindOfTag(tag);
    return kind && kind->Create ? kind->Create() : nullptr;
}

void RegisterInstrumentClasses(TClassRegistry &classes)
{
    for (const TInstrumentKind &kind : Kinds) {
        if (!kind.Meta)
            continue;
        // The function pointer is copied into the lambda, which therefore does not depend on the
        // loop variable. It is called without a null test, so a row that fills Meta must fill
        // Create as well.
        classes.RegisterClass(*kind.Meta, [create = kind.Create] { return std::unique_ptr<QObject>(create()); });
        if (kind.RegisterParts)
            kind.RegisterParts(classes);
    }
}

int SelectIndicator(const QString &className)
{
    const TInstrumentKind *kind = KindOfClass(className);
    // An unknown class gets 0, the same answer as TIndicatorWatch, while TControlKey gives 7.
    return kind ? kind->TreeImage : 0;
}
