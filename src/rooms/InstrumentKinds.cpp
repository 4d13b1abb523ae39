#include "InstrumentKinds.h"

#include "instruments/ControlKey.h"
#include "instruments/IndicatorBar.h"
#include "instruments/Edit.h"
#include "instruments/IndicatorEdit.h"
#include "instruments/IndicatorLabel.h"
#include "instruments/IndicatorLed.h"
#include "instruments/IndicatorTrackBar.h"
#include "instruments/SpinButton.h"
#include "instruments/SoundAlarm.h"
#include "instruments/TimerSpeedButton.h"
#include "toolkit/ComponentStream.h"
#include "toolkit/MediaPlayer.h"

std::unique_ptr<TBaseIndicator> CreateInstrumentOfKind(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<TIndicatorLabel>();
    case 2:
        return std::make_unique<TIndicatorBar>();
    case 3:
        return std::make_unique<TControlKey>();
    case 4:
        return std::make_unique<TIndicatorLed>();
    case 5:
        return std::make_unique<TIndicatorTrackBar>();
    case 6:
        return std::make_unique<TIndicatorEdit>();
    case 10:
        return std::make_unique<TSoundAlarm>();
    default:
        return nullptr;
    }
}

void RegisterInstrumentClasses(TClassRegistry &classes)
{
    classes.RegisterClass<TIndicatorLabel>();
    classes.RegisterClass<TIndicatorBar>();
    classes.RegisterClass<TIndicatorTrackBar>();
    // The track bar's step buttons: read back and discarded, never created here.
    classes.RegisterClass(TTimerSpeedButton::staticMetaObject);
    classes.RegisterClass<TIndicatorEdit>();
    // Written inside the numeric edit; read back and discarded, never created here.
    classes.RegisterClass(TEdit::staticMetaObject);
    classes.RegisterClass(TSpinButton::staticMetaObject);
    classes.RegisterClass<TIndicatorLed>();
    classes.RegisterClass<TControlKey>();
    classes.RegisterClass<TSoundAlarm>();
    // Named by files saved while an alarm was playing; never created here.
    classes.RegisterClass(TMediaPlayer::staticMetaObject);
}
