#pragma once

#include <QObject>

// What the component stream asks of the object a record stands for, beyond
// its meta-object: a loading flag that the reader raises before it applies
// the properties, and the loaded handler it runs after the last of them.
// Property writers run in stream order while the flag is up, so an object
// can tell "being read from a file" from an ordinary change; Loaded puts
// right what only makes sense with every property in place, and lowers the
// flag. Which properties are written (is<Name>Stored) and which children go
// along (StreamChildren) stay Q_INVOKABLE functions any QObject may declare.
class TComponent
{
public:
    virtual ~TComponent() = default;

    virtual bool IsLoading() const = 0;
    virtual void BeginLoading() = 0;
    virtual void Loaded() = 0;
};

#define TComponent_iid "org.tarvel.TComponent"
Q_DECLARE_INTERFACE(TComponent, TComponent_iid)
