#pragma once

#include <memory>

class TBaseIndicator;
class TClassRegistry;

// The instrument kinds of the tool buttons (the Tag of a button) and the
// classes that component streams may name. A kind whose class is not built
// yet creates nothing.
std::unique_ptr<TBaseIndicator> CreateInstrumentOfKind(int kind);
void RegisterInstrumentClasses(TClassRegistry &classes);
