#pragma once

#include <QList>
#include <QString>

#include <memory>

class QMetaObject;
class TBaseIndicator;
class TClassRegistry;

// One row per instrument kind: everything the station knows of a kind
// beside its class. The room's placing click, the main window's tool bars,
// the tree's pictures, the class registry and the properties dialog all
// read this table, so a new kind is one row here and its class.
struct TInstrumentKind
{
    enum TToolBar { NoToolBar, DisplayToolBar, ControlToolBar };
    // The kinds the properties dialog treats alike: the same pages and one
    // table of the properties it loads and stores.
    enum class TFamily { None, Bar, Meter, Dial, Label, Led, NumericEdit, Sound, Recorder };

    // The Tag of its tool button; a kind without a button is met in files only.
    int Tag = 0;
    const char *ClassName = "";
    // The instrument's name where the operator meets it (tool tips).
    const char *Caption = "";
    TToolBar ToolBar = NoToolBar;
    // The picture of its tool button and of its tree node (":/icons/<name>.svg").
    const char *Picture = "";
    // Its place in the tree's picture list: 7 and above stand for control
    // instruments, 0 for a kind the tree has no picture of.
    int TreeImage = 0;
    // Both null while the class is not built yet: its button places nothing.
    const QMetaObject *Meta = nullptr;
    std::unique_ptr<TBaseIndicator> (*Create)() = nullptr;
    // The classes its streams hold inside its own record (read and dropped).
    void (*RegisterParts)(TClassRegistry &classes) = nullptr;
    // The pages and the field table the properties dialog opens it with.
    TFamily Family = TFamily::None;
};

// Every kind, in tool-bar order within each bar.
const QList<TInstrumentKind> &InstrumentKinds();
// A kind beyond the built ones, placed after them. Add it before the main
// window builds its tool bars and the project its class registry; what
// KindOfTag and KindOfClass gave before may no longer hold.
void AddInstrumentKind(const TInstrumentKind &kind);
const TInstrumentKind *KindOfTag(int tag);
const TInstrumentKind *KindOfClass(const QString &className);

// A new instrument of the kind a tool button's Tag names, or nullptr.
std::unique_ptr<TBaseIndicator> CreateInstrumentOfKind(int kind);
// The classes that component streams may name.
void RegisterInstrumentClasses(TClassRegistry &classes);
// The tree image of an instrument class (greater than 6 = control).
constexpr int FirstControlImage = 7;
int SelectIndicator(const QString &className);
// The properties dialog's family of an instrument's exact class.
TInstrumentKind::TFamily FamilyOf(const TBaseIndicator &instrument);
