#pragma once

#include <QByteArray>
#include <QHash>
#include <QObjectList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;
class QMetaObject;
class QObject;
class TBaseIndicator;

// A stream that cannot be read or written: the message is shown to the user.
class EStreamError : public std::runtime_error
{
public:
    explicit EStreamError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// The 80-bit extended format of the stream: 64-bit mantissa with its leading
// bit, 15-bit exponent biased by 16383, sign. Exact in both directions (the
// mantissa is rounded to 53 bits with ties to even when read).
std::array<quint8, 10> DoubleToExtended(double value);
double ExtendedToDouble(const std::array<quint8, 10> &bytes);

// The classes a stream may name. Registering a class registers its
// ancestors with it (up to QObject); a name registered again for the same
// class is fine, for another class it is an error.
class TClassRegistry
{
public:
    using Factory = std::function<std::unique_ptr<QObject>()>;

    // `factory` is empty for classes that are never created from a stream.
    void RegisterClass(const QMetaObject &meta, Factory factory = {});
    template <typename T>
    void RegisterClass()
    {
        RegisterClass(T::staticMetaObject, [] { return std::make_unique<T>(); });
    }

    // A class the stream knows by name only (no meta-object of its own is
    // registered, so no ancestors either). Registering the name again is
    // fine; a name that a meta-object holds is an error.
    void RegisterClassName(const QString &className, Factory factory = {});

    bool IsRegistered(const QString &className) const;
    // A new object of the class; EStreamError for an unknown or abstract class.
    // A class registered without a factory (an ancestor) is made through its
    // Q_INVOKABLE constructor when it declares one.
    std::unique_ptr<QObject> Create(const QString &className) const;

private:
    struct Entry
    {
        const QMetaObject *Meta = nullptr;
        Factory Create;
    };
    void addEntry(const QString &className, const QMetaObject *meta, Factory factory);

    QHash<QString, Entry> m_classes;
};

namespace ComponentStream {

// Writes "TPF0" and the instrument's component record: its class, an empty
// name, its stored properties in declaration order and its children.
void WriteComponent(QIODevice &device, const TBaseIndicator &instrument);
QByteArray ComponentBytes(const TBaseIndicator &instrument);

// Reads one component stream from the device's position; the instrument is
// created through the registry, its properties applied while it is loading,
// then its loaded handler runs. Throws EStreamError on a stream it cannot read
// (short, unknown class or property, bad value); nothing is leaked.
std::unique_ptr<TBaseIndicator> ReadComponent(QIODevice &device, const TClassRegistry &classes);
std::unique_ptr<TBaseIndicator> ComponentFromBytes(const QByteArray &bytes, const TClassRegistry &classes);

// The children an object writes inside its own record, in order: what its
// Q_INVOKABLE `QObjectList StreamChildren() const` lists (none without one).
// Each child is written as a component record of its class with an empty
// name: an instrument with its published properties; another widget with
// Left, Top, Width and Height of its geometry, then the properties our own
// classes declare above Qt's widget class; then the child's own children.
// The reader checks that each child's class is registered, reads its
// values and drops it: the owner makes its children anew when it is loaded.
QObjectList StreamChildren(const QObject &object);

// Whether the stream writes this property of the object now: the object's
// Q_INVOKABLE is<Name>Stored() decides, a property without one is written.
bool IsPropertyStored(const QObject &object, const char *propertyName);

} // namespace ComponentStream
