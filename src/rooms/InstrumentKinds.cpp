#include "InstrumentKinds.h"

#include "instruments/IndicatorLabel.h"
#include "project/ComponentStream.h"

std::unique_ptr<TBaseIndicator> CreateInstrumentOfKind(int kind)
{
    switch (kind) {
    case 1:
        return std::make_unique<TIndicatorLabel>();
    default:
        return nullptr;
    }
}

void RegisterInstrumentClasses(TClassRegistry &classes)
{
    classes.RegisterClass<TIndicatorLabel>();
}
