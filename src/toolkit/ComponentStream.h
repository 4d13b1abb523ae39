#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;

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

// Writes "TPF0" and the component's record: its class, an empty name, its
// stored properties in declaration order and its children. The component
// is a TComponent; the properties written are those its classes declare
// above Qt's own.
void WriteComponent(QIODevice &device, const QObject &component);
QByteArray ComponentBytes(const QObject &component);

// Reads one component stream from the device's position; the component is
// created through the registry and must be a TComponent of class `base` or
// one derived from it. Its properties are applied while it is loading, then
// its loaded handler runs. Throws EStreamError on a stream it cannot read
// (short, unknown or unsuitable class, unknown property, bad value); nothing
// is leaked.
std::unique_ptr<QObject> ReadComponent(QIODevice &device, const TClassRegistry &classes,
                                       const QMetaObject &base);
std::unique_ptr<QObject> ComponentFromBytes(const QByteArray &bytes, const TClassRegistry &classes,
                                            const QMetaObject &base);

// The same, typed: ReadComponentAs<TBaseIndicator>(device, classes).
template <typename T>
std::unique_ptr<T> ReadComponentAs(QIODevice &device, const TClassRegistry &classes)
{
    // The reader has checked the class against T's meta-object.
    return std::unique_ptr<T>(
        static_cast<T *>(ReadComponent(device, classes, T::staticMetaObject).release()));
}
template <typename T>
std::unique_ptr<T> ComponentFromBytesAs(const QByteArray &bytes, const TClassRegistry &classes)
{
    return std::unique_ptr<T>(
        static_cast<T *>(ComponentFromBytes(bytes, classes, T::staticMetaObject).release()));
}

// The children an object writes inside its own record, in order: what its
// Q_INVOKABLE `QObjectList StreamChildren() const` lists (none without one).
// Each child is written as a component record of its class with an empty
// name: a component with its published properties; another widget with
// Left, Top, Width and Height of its geometry, then the properties our own
// classes declare above Qt's widget class; then the child's own children.
// The reader checks that each child's class is registered, reads its
// values and drops it: the owner makes its children anew when it is loaded.
QObjectList StreamChildren(const QObject &object);

// Whether the stream writes this property of the object now: the object's
// Q_INVOKABLE is<Name>Stored() decides, a property without one is written.
bool IsPropertyStored(const QObject &object, const char *propertyName);

} // namespace ComponentStream
