#include "ComponentStream.h"

#include "Color.h"
#include "Component.h"
#include "Cursors.h"
#include "Font.h"
#include "Rect.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// The 80-bit extended format

namespace {

constexpr quint64 IntegerBit = quint64(1) << 63;
constexpr quint64 DoubleFractionMask = (quint64(1) << 52) - 1;
constexpr quint64 DoubleExponentMask = quint64(0x7FF) << 52;
constexpr quint64 DoubleQuietBit = quint64(1) << 51;
constexpr int DoubleBias = 1023;
constexpr int DoubleMaxExponent = 1023;
constexpr int DoubleMinExponent = -1022;
constexpr int ExtendedBias = 16383;
constexpr int ExtendedSpecial = 0x7FFF;
// A normal double keeps 53 of the 64 mantissa bits.
constexpr int DroppedBits = 64 - 53;

std::array<quint8, 10> packExtended(bool negative, int biasedExponent, quint64 mantissa)
{
    std::array<quint8, 10> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = quint8(mantissa >> (8 * i));
    const quint16 signAndExponent = quint16((negative ? 0x8000 : 0) | biasedExponent);
    bytes[8] = quint8(signAndExponent);
    bytes[9] = quint8(signAndExponent >> 8);
    return bytes;
}

double fromBits(quint64 bits)
{
    return std::bit_cast<double>(bits);
}

} // namespace

std::array<quint8, 10> DoubleToExtended(double value)
{
    const quint64 bits = std::bit_cast<quint64>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = int((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & DoubleFractionMask;

    if (exponent == 0x7FF) {
        // Infinity, or a NaN whose payload moves up with the rest of the fraction.
        return packExtended(negative, ExtendedSpecial, IntegerBit | fraction << DroppedBits);
    }
    if (exponent == 0) {
        if (fraction == 0)
            return packExtended(negative, 0, 0);
        // A subnormal double is fraction * 2^-1074; the extended format has
        // the exponent range to hold it normalised.
        const int shift = std::countl_zero(fraction);
        return packExtended(negative, ExtendedBias + 63 - 1074 - shift, fraction << shift);
    }
    return packExtended(negative, exponent - DoubleBias + ExtendedBias,
                        IntegerBit | fraction << DroppedBits);
}

double ExtendedToDouble(const std::array<quint8, 10> &bytes)
{
    quint64 mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa |= quint64(bytes[i]) << (8 * i);
    const int signAndExponent = bytes[8] | bytes[9] << 8;
    const quint64 sign = quint64(signAndExponent >> 15) << 63;
    const int biased = signAndExponent & 0x7FFF;

    if (biased == ExtendedSpecial) {
        // Without fraction bits it is an infinity, whether or not the integer
        // bit is set (old coprocessors wrote it clear).
        const quint64 fraction = mantissa & ~IntegerBit;
        if (fraction == 0)
            return fromBits(sign | DoubleExponentMask);
        quint64 payload = fraction >> DroppedBits;
        // A payload that lives only in the low bits would turn into infinity.
        if (payload == 0)
            payload = DoubleQuietBit;
        return fromBits(sign | DoubleExponentMask | payload);
    }
    if (mantissa == 0)
        return fromBits(sign);

    // The value is mantissa * 2^(biased - bias - 63), where the smallest
    // exponent counts as 1 (denormals and pseudo-denormals). Unnormals, whose
    // integer bit is clear, are taken by the same formula.
    const int shift = std::countl_zero(mantissa);
    mantissa <<= shift;
    int exponent = std::max(biased, 1) - ExtendedBias - shift;
    if (exponent > DoubleMaxExponent)
        return fromBits(sign | DoubleExponentMask);

    // Below the normal range a double keeps fewer bits: one less per step.
    int dropped = DroppedBits;
    if (exponent < DoubleMinExponent)
        dropped += DoubleMinExponent - exponent;
    if (dropped > 64)
        return fromBits(sign); // less than half of the smallest subnormal

    quint64 kept = dropped == 64 ? 0 : mantissa >> dropped;
    const quint64 rest = dropped == 64 ? mantissa : mantissa & ((quint64(1) << dropped) - 1);
    const quint64 half = quint64(1) << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0))
        ++kept;

    if (exponent < DoubleMinExponent) {
        // A subnormal; rounding up to 2^52 gives the smallest normal double,
        // whose bits are exactly that.
        return fromBits(sign | kept);
    }
    if (kept == quint64(1) << 53) {
        kept >>= 1;
        ++exponent;
        if (exponent > DoubleMaxExponent)
            return fromBits(sign | DoubleExponentMask);
    }
    return fromBits(sign | quint64(exponent + DoubleBias) << 52 | (kept & DoubleFractionMask));
}

// ---------------------------------------------------------------------------
// Class registry

namespace {

QString nameOf(const QMetaObject &meta)
{
    return QString::fromLatin1(meta.className());
}

EStreamError nameTaken(const QString &className)
{
    return EStreamError(QStringLiteral("Class name %1 is already registered").arg(className));
}

} // namespace

void TClassRegistry::RegisterClass(const QMetaObject &meta, Factory factory)
{
    // Check the whole line of ancestors first, so that a clash registers nothing.
    for (const QMetaObject *m = &meta; m; m = m->superClass()) {
        const auto found = m_classes.constFind(nameOf(*m));
        if (found != m_classes.constEnd() && found->Meta != m)
            throw nameTaken(nameOf(*m));
    }
    addEntry(nameOf(meta), &meta, std::move(factory));
    for (const QMetaObject *m = meta.superClass(); m; m = m->superClass())
        addEntry(nameOf(*m), m, {});
}

void TClassRegistry::RegisterClassName(const QString &className, Factory factory)
{
    const auto found = m_classes.constFind(className);
    if (found != m_classes.constEnd() && found->Meta)
        throw nameTaken(className);
    addEntry(className, nullptr, std::move(factory));
}

void TClassRegistry::addEntry(const QString &className, const QMetaObject *meta, Factory factory)
{
    auto found = m_classes.find(className);
    if (found == m_classes.end()) {
        m_classes.insert(className, Entry{meta, std::move(factory)});
        return;
    }
    // Registered before as somebody's ancestor: now it can be created too.
    if (!found->Create && factory)
        found->Create = std::move(factory);
}

bool TClassRegistry::IsRegistered(const QString &className) const
{
    return m_classes.contains(className);
}

std::unique_ptr<QObject> TClassRegistry::Create(const QString &className) const
{
    const auto found = m_classes.constFind(className);
    if (found == m_classes.constEnd())
        throw EStreamError(QStringLiteral("Class %1 not found").arg(className));
    std::unique_ptr<QObject> object;
    if (found->Create)
        object = found->Create();
    else if (found->Meta && found->Meta->constructorCount() > 0)
        // An ancestor that declares an invokable constructor can be made
        // without a factory of its own.
        object.reset(found->Meta->newInstance());
    if (!object)
        throw EStreamError(QStringLiteral("Cannot create %1").arg(className));
    return object;
}

// ---------------------------------------------------------------------------
// What a property is, as far as the stream is concerned

namespace {

const QByteArray Signature = QByteArrayLiteral("TPF0");
// Property of a bitmap that carries its picture.
const QByteArray BitmapData = QByteArrayLiteral("Data");

enum TValueTag : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
};

// Flags of the prefix byte that may open a component record.
constexpr quint8 PrefixMark = 0xF0;
constexpr quint8 PrefixChildPos = 0x02;

enum class TKind {
    Integer,
    Float,
    Boolean,
    Text,
    Enumeration,
    Set,
    Color,
    Charset,
    Cursor,
    Bitmap,
    Binary,
    Object,
    Unsupported,
};

TKind kindOf(const QMetaProperty &property)
{
    // Our named value types are plain enumerations: look at them before Qt's own.
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<TColor>())
        return TKind::Color;
    if (type == QMetaType::fromType<TFontCharset>())
        return TKind::Charset;
    if (type == QMetaType::fromType<TCursor>())
        return TKind::Cursor;
    if (property.isFlagType())
        return TKind::Set;
    if (property.isEnumType())
        return TKind::Enumeration;
    if (type.flags() & QMetaType::PointerToQObject)
        return TKind::Object;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Char:
        return TKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TKind::Float;
    case QMetaType::Bool:
        return TKind::Boolean;
    case QMetaType::QString:
        return TKind::Text;
    case QMetaType::QImage:
        return TKind::Bitmap;
    case QMetaType::QByteArray:
        return TKind::Binary;
    default:
        return TKind::Unsupported;
    }
}

// The first property declared above the nearest of Qt's own classes.
int firstOwnProperty(const QMetaObject &meta)
{
    for (const QMetaObject *m = &meta; m; m = m->superClass())
        if (m->className()[0] == 'Q')
            return m->propertyCount();
    return 0;
}

// The first property the stream knows of: a component publishes what its
// own classes declare (what QWidget has is not ours to store), any other
// object everything after QObject's objectName.
int firstPublished(const QObject &object)
{
    if (qobject_cast<const TComponent *>(&object))
        return firstOwnProperty(*object.metaObject());
    return QObject::staticMetaObject.propertyCount();
}

// Enumerations, flags and our value types keep their value in their own
// size; the meta-type says which.
qint64 rawValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    const bool isUnsigned = (type.flags() & QMetaType::IsUnsignedEnumeration) != 0;
    const void *data = value.constData();
    switch (type.sizeOf()) {
    case 1: {
        quint8 v;
        std::memcpy(&v, data, 1);
        return isUnsigned ? qint64(v) : qint64(qint8(v));
    }
    case 2: {
        quint16 v;
        std::memcpy(&v, data, 2);
        return isUnsigned ? qint64(v) : qint64(qint16(v));
    }
    case 4: {
        quint32 v;
        std::memcpy(&v, data, 4);
        return isUnsigned ? qint64(v) : qint64(qint32(v));
    }
    default: {
        qint64 v = 0;
        std::memcpy(&v, data, std::min<qsizetype>(type.sizeOf(), 8));
        return v;
    }
    }
}

QVariant variantOf(QMetaType type, qint64 value)
{
    switch (type.sizeOf()) {
    case 1: {
        const quint8 v = quint8(value);
        return QVariant(type, &v);
    }
    case 2: {
        const quint16 v = quint16(value);
        return QVariant(type, &v);
    }
    case 4: {
        const quint32 v = quint32(value);
        return QVariant(type, &v);
    }
    default:
        return QVariant(type, &value);
    }
}

bool isSingleBit(int value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// ---------------------------------------------------------------------------
// What the stream knows of a class: read from its meta-object once, the
// first time an object of the class is written or read, and kept while the
// program runs (meta-objects never go away).

// Whether a class stores a property: never when the property is declared
// not STORED, otherwise as its Q_INVOKABLE is<Name>Stored() answers, and
// always without one.
struct TStoredRule
{
    bool Never = false;
    // The index of is<Name>Stored() among the class's methods, or -1.
    int Decides = -1;
};

TStoredRule storedRule(const QMetaObject &meta, const QByteArray &name)
{
    TStoredRule rule;
    const int index = meta.indexOfProperty(name.constData());
    rule.Never = index >= 0 && !meta.property(index).isStored();
    const int method = meta.indexOfMethod("is" + name + "Stored()");
    if (method >= 0 && meta.method(method).returnMetaType() == QMetaType::fromType<bool>())
        rule.Decides = method;
    return rule;
}

bool isStored(const QObject &object, const TStoredRule &rule)
{
    if (rule.Never)
        return false;
    if (rule.Decides < 0)
        return true;
    bool stored = true;
    // Called straight through the meta-object: the signature was checked
    // when the rule was made. The stored functions are const; the call
    // needs a plain pointer.
    void *arguments[] = {&stored};
    QMetaObject::metacall(const_cast<QObject *>(&object), QMetaObject::InvokeMetaMethod, rule.Decides,
                          arguments);
    return stored;
}

// A published property and what writing and reading it takes.
struct TStreamProperty
{
    // The most derived declaration of the name.
    QMetaProperty Meta;
    QByteArray Name;
    TKind Kind = TKind::Unsupported;
    TStoredRule Stored;
    // An enumeration's or a set's identifiers in lower case, with their
    // values; of two that differ in case only, the first declared counts.
    QHash<QByteArray, qint64> Idents;
};

class TStreamClass
{
public:
    // The table of the object's class, made from the first object of it.
    static const TStreamClass &Of(const QObject &object)
    {
        static std::mutex guard;
        static std::unordered_map<const QMetaObject *, std::unique_ptr<const TStreamClass>> classes;
        const std::lock_guard lock(guard);
        std::unique_ptr<const TStreamClass> &found = classes[object.metaObject()];
        if (!found)
            found = std::make_unique<const TStreamClass>(object);
        return *found;
    }

    // Whether the object is a component is its class's to say (the class
    // declares the interface), so any object of the class will do.
    explicit TStreamClass(const QObject &object)
        : m_meta(*object.metaObject())
    {
        Published = list(firstPublished(object), {});
        if (object.isWidgetType() && !qobject_cast<const TComponent *>(&object))
            OwnAfterBounds = list(firstOwnProperty(m_meta), {"Left", "Top", "Width", "Height"});
        // Names and identifiers are plain ASCII, so ignoring case is lower-casing both.
        for (const TStreamProperty *property : Published) {
            m_byName.insert(property->Name, property);
            const TStreamProperty *&folded = m_byFoldedName[property->Name.toLower()];
            if (!folded || folded->Meta.propertyIndex() < property->Meta.propertyIndex())
                folded = property;
        }
        const int children = m_meta.indexOfMethod("StreamChildren()");
        if (children >= 0 && m_meta.method(children).returnMetaType() == QMetaType::fromType<QObjectList>())
            StreamChildren = m_meta.method(children);
    }

    // The properties an object of the class writes, in order: each published
    // name once, at the place of its first declaration.
    std::vector<const TStreamProperty *> Published;
    // A widget that is not a component writes its bounds first, then these:
    // what our own classes publish above Qt's widget class, bounds excepted.
    std::vector<const TStreamProperty *> OwnAfterBounds;
    // Its Q_INVOKABLE `QObjectList StreamChildren() const`, when it has one.
    QMetaMethod StreamChildren;

    // The published property of that name (ignoring case, as names in
    // streams always were), the most derived one when a class publishes a
    // name again; nullptr for none.
    const TStreamProperty *Find(const QByteArray &name) const
    {
        if (const TStreamProperty *exact = m_byName.value(name))
            return exact;
        return m_byFoldedName.value(name.toLower());
    }

private:
    std::vector<const TStreamProperty *> list(int first, std::initializer_list<const char *> skipped)
    {
        QSet<QByteArray> seen;
        for (const char *name : skipped)
            seen.insert(name);
        std::vector<const TStreamProperty *> properties;
        for (int i = first; i < m_meta.propertyCount(); ++i) {
            const QByteArray name = m_meta.property(i).name();
            if (seen.contains(name))
                continue;
            seen.insert(name);
            properties.push_back(&property(name));
        }
        return properties;
    }

    const TStreamProperty &property(const QByteArray &name)
    {
        for (const TStreamProperty &known : m_properties)
            if (known.Name == name)
                return known;
        TStreamProperty &added = m_properties.emplace_back();
        added.Meta = m_meta.property(m_meta.indexOfProperty(name.constData()));
        added.Name = name;
        added.Kind = kindOf(added.Meta);
        added.Stored = storedRule(m_meta, name);
        if (added.Kind == TKind::Enumeration || added.Kind == TKind::Set) {
            const QMetaEnum enumerator = added.Meta.enumerator();
            for (int i = 0; i < enumerator.keyCount(); ++i) {
                const QByteArray ident = QByteArray(enumerator.key(i)).toLower();
                if (!added.Idents.contains(ident))
                    added.Idents.insert(ident, enumerator.value(i));
            }
        }
        return added;
    }

    const QMetaObject &m_meta;
    // A deque: the lists and the indexes point into it.
    std::deque<TStreamProperty> m_properties;
    QHash<QByteArray, const TStreamProperty *> m_byName;
    QHash<QByteArray, const TStreamProperty *> m_byFoldedName;
};

// The children an object writes inside its own record (see StreamChildren).
QObjectList streamChildren(const QObject &object, const TStreamClass &streamClass)
{
    QObjectList children;
    if (!streamClass.StreamChildren.isValid())
        return children;
    // Like the stored functions, StreamChildren is const.
    streamClass.StreamChildren.invoke(const_cast<QObject *>(&object), Qt::DirectConnection,
                                      Q_RETURN_ARG(QObjectList, children));
    children.removeAll(nullptr);
    return children;
}

// Texts in streams are single-byte Windows-1251, whatever the desktop uses.
constexpr const char *CodePage = "windows-1251";

EStreamError noCodePage()
{
    return EStreamError(QStringLiteral("The code page %1 is not available").arg(QLatin1String(CodePage)));
}

// One converter each way in a thread, made the first time (making one costs
// more than converting a text) and started afresh for every text.
QStringEncoder &codePageEncoder()
{
    thread_local QStringEncoder encoder(CodePage);
    if (!encoder.isValid())
        throw noCodePage();
    encoder.resetState();
    return encoder;
}

QStringDecoder &codePageDecoder()
{
    thread_local QStringDecoder decoder(CodePage);
    if (!decoder.isValid())
        throw noCodePage();
    decoder.resetState();
    return decoder;
}

// ---------------------------------------------------------------------------
// Writer

class TComponentWriter
{
public:
    QByteArray Write(const QObject &component)
    {
        // An instrument's record takes about this much; few need to grow it.
        m_bytes.reserve(1024);
        writeRaw(Signature);
        writeRecord(component);
        return QByteArray(m_bytes.data(), qsizetype(m_bytes.size()));
    }

private:
    // Class, an empty name (instruments travel without one, the room gives
    // them theirs; children are found by their owner, not by name), the
    // published properties, then the children the object lists.
    void writeRecord(const QObject &object)
    {
        const TStreamClass &streamClass = TStreamClass::Of(object);
        writeShortString(object.metaObject()->className());
        writeShortString({});
        const auto *widget = qobject_cast<const QWidget *>(&object);
        if (widget && !qobject_cast<const TComponent *>(&object))
            writeWidgetProperties(*widget, streamClass);
        else
            writeProperties(object, streamClass.Published, QByteArray());
        writeByte(vaNull);
        for (const QObject *child : streamChildren(object, streamClass))
            writeRecord(*child);
        writeByte(vaNull);
    }

    // A widget that is not a component (a step button, an edit box) has
    // nothing of an instrument's: its place and size go as the four
    // properties every component has, then what our own classes publish
    // above the toolkit's widget class it derives from (a class that
    // publishes its bounds again does not get them twice).
    void writeWidgetProperties(const QWidget &widget, const TStreamClass &streamClass)
    {
        const QRect geometry = widget.geometry();
        const std::pair<const char *, int> bounds[] = {
            {"Left", geometry.x()},
            {"Top", geometry.y()},
            {"Width", geometry.width()},
            {"Height", geometry.height()},
        };
        for (const auto &[name, value] : bounds) {
            writeName(name);
            writeInteger(value);
        }
        writeProperties(widget, streamClass.OwnAfterBounds, QByteArray());
    }

    // `prefix` is the way down to the object: empty, or "Font." and the like.
    void writeProperties(const QObject &object, const std::vector<const TStreamProperty *> &properties,
                         const QByteArray &prefix)
    {
        for (const TStreamProperty *property : properties)
            if (isStored(object, property->Stored))
                writeProperty(object, *property, prefix);
    }

    void writeProperty(const QObject &object, const TStreamProperty &streamProperty,
                       const QByteArray &prefix)
    {
        const QMetaProperty &property = streamProperty.Meta;
        const TKind kind = streamProperty.Kind;
        const QVariant value = property.read(&object);
        if (kind == TKind::Object) {
            if (const auto *sub = value.value<QObject *>())
                writeProperties(*sub, TStreamClass::Of(*sub).Published, prefix + streamProperty.Name + '.');
            return;
        }
        // What cannot be read back is not written.
        if (!property.isWritable())
            return;
        if (kind == TKind::Bitmap) {
            const QImage image = value.value<QImage>();
            if (image.isNull())
                return;
            const QByteArray path = prefix + streamProperty.Name;
            writeName(path + '.' + BitmapData);
            writeBinary(bitmapData(image, path));
            return;
        }
        writeName(prefix, streamProperty.Name);
        writeValue(streamProperty, value, prefix);
    }

    void writeValue(const TStreamProperty &streamProperty, const QVariant &value, const QByteArray &prefix)
    {
        const QMetaProperty &property = streamProperty.Meta;
        // The path only for a message.
        const auto path = [&] { return prefix + streamProperty.Name; };
        switch (streamProperty.Kind) {
        case TKind::Integer:
            writeInteger(value.toInt());
            return;
        case TKind::Float:
            writeExtended(value.toDouble());
            return;
        case TKind::Boolean:
            writeByte(value.toBool() ? vaTrue : vaFalse);
            return;
        case TKind::Text:
            writeString(value.toString());
            return;
        case TKind::Enumeration: {
            const qint64 number = rawValue(value);
            const char *key = property.enumerator().valueToKey(int(number));
            if (!key)
                throw EStreamError(QStringLiteral("Property %1 holds %2, which has no name")
                                       .arg(QString::fromLatin1(path()))
                                       .arg(number));
            writeIdent(key);
            return;
        }
        case TKind::Set:
            writeSet(property.enumerator(), int(rawValue(value)));
            return;
        case TKind::Color:
            writeNamedOrInteger(value.value<TColor>(), &ColorToIdent);
            return;
        case TKind::Charset:
            writeNamedOrInteger(value.value<TFontCharset>(), &CharsetToIdent);
            return;
        case TKind::Cursor:
            writeNamedOrInteger(value.value<TCursor>(), &CursorToIdent);
            return;
        case TKind::Binary:
            writeBinary(value.toByteArray());
            return;
        case TKind::Bitmap:
        case TKind::Object:
        case TKind::Unsupported:
            break;
        }
        throw EStreamError(QStringLiteral("Property %1 of type %2 cannot be stored")
                               .arg(QString::fromLatin1(path()),
                                    QString::fromLatin1(property.typeName())));
    }

    template <typename T>
    void writeNamedOrInteger(T value, bool (*toIdent)(T, QString &))
    {
        QString ident;
        if (toIdent(value, ident))
            writeIdent(ident.toLatin1());
        else
            // Colours above 0x7FFFFFFF (system colours) go as negative integers.
            writeInteger(qint32(value));
    }

    void writeSet(const QMetaEnum &enumerator, int value)
    {
        writeByte(vaSet);
        for (int i = 0; i < enumerator.keyCount(); ++i) {
            const int element = enumerator.value(i);
            if (isSingleBit(element) && (value & element) == element)
                writeShortString(enumerator.key(i));
        }
        writeByte(0);
    }

    void writeInteger(qint32 value)
    {
        if (value >= std::numeric_limits<qint8>::min() && value <= std::numeric_limits<qint8>::max()) {
            writeByte(vaInt8);
            writeLittleEndian(quint32(value), 1);
        } else if (value >= std::numeric_limits<qint16>::min()
                   && value <= std::numeric_limits<qint16>::max()) {
            writeByte(vaInt16);
            writeLittleEndian(quint32(value), 2);
        } else {
            writeByte(vaInt32);
            writeLittleEndian(quint32(value), 4);
        }
    }

    void writeExtended(double value)
    {
        writeByte(vaExtended);
        const std::array<quint8, 10> bytes = DoubleToExtended(value);
        m_bytes.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }

    void writeString(const QString &text)
    {
        const QByteArray bytes = codePageEncoder().encode(text);
        if (bytes.size() > 255) {
            writeByte(vaLString);
            writeLittleEndian(quint32(bytes.size()), 4);
            writeRaw(bytes);
        } else {
            writeByte(vaString);
            writeShortString(bytes);
        }
    }

    void writeIdent(QByteArrayView ident)
    {
        writeByte(vaIdent);
        writeShortString(ident);
    }

    void writeBinary(const QByteArray &bytes)
    {
        writeByte(vaBinary);
        writeLittleEndian(quint32(bytes.size()), 4);
        writeRaw(bytes);
    }

    // A property's path: the way down to its object, then its name.
    void writeName(QByteArrayView prefix, QByteArrayView name = {})
    {
        writeShortString(prefix, name);
    }

    // A length byte and the characters: names, identifiers and short
    // strings, the characters given in one piece or two.
    void writeShortString(QByteArrayView first, QByteArrayView second = {})
    {
        const qsizetype size = first.size() + second.size();
        if (size > 255)
            throw EStreamError(QStringLiteral("Name %1... is too long for the stream")
                                   .arg(QString::fromLatin1((first.toByteArray() + second.toByteArray()).left(32))));
        writeByte(quint8(size));
        writeRaw(first);
        writeRaw(second);
    }

    void writeRaw(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            m_bytes.append(bytes.data(), size_t(bytes.size()));
    }

    void writeByte(quint8 byte) { m_bytes.push_back(char(byte)); }

    void writeLittleEndian(quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            writeByte(quint8(value >> (8 * i)));
    }

    // The picture as a bitmap stores it: its length, then a complete BMP file.
    static QByteArray bitmapData(const QImage &image, const QByteArray &path)
    {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "BMP"))
            throw EStreamError(QStringLiteral("Bitmap %1 cannot be stored")
                                   .arg(QString::fromLatin1(path)));
        QByteArray data;
        for (int i = 0; i < 4; ++i)
            data.append(char(quint32(file.size()) >> (8 * i)));
        data.append(file);
        return data;
    }

    // A plain string grows at the end for much less than a QByteArray does.
    std::string m_bytes;
};

// ---------------------------------------------------------------------------
// Reader

class TComponentReader
{
public:
    TComponentReader(QIODevice &device, const TClassRegistry &classes)
        : m_device(device)
        , m_classes(classes)
    {
    }

    std::unique_ptr<QObject> Read(const QMetaObject &base)
    {
        if (readBytes(Signature.size()) != Signature)
            throw EStreamError(QStringLiteral("Invalid stream format"));
        const TRecordHeader header = readRecordHeader(readByte());
        std::unique_ptr<QObject> object = m_classes.Create(header.ClassName);
        auto *component = qobject_cast<TComponent *>(object.get());
        // Every stream the station reads holds an instrument, and that is
        // the word its users know.
        if (!component || !object->metaObject()->inherits(&base))
            throw EStreamError(QStringLiteral("Class %1 is not an instrument").arg(header.ClassName));
        readBody(*object, *component, header);
        return object;
    }

private:
    struct TRecordHeader
    {
        QString ClassName;
        QString Name;
    };

    // Prefix, class name and component name of a record whose first byte has
    // been read already (the list of children tells its end by that byte).
    TRecordHeader readRecordHeader(quint8 first)
    {
        if ((first & PrefixMark) == PrefixMark) {
            // Inherited and inline records mean nothing to us; the position
            // of a child among its siblings is not kept either.
            if ((first & PrefixChildPos) && !integerData(readByte()))
                throw EStreamError(QStringLiteral("Invalid child position"));
            first = readByte();
        }
        TRecordHeader header;
        header.ClassName = QString::fromLatin1(readBytes(first));
        header.Name = QString::fromLatin1(readBytes(readByte()));
        return header;
    }

    void readBody(QObject &object, TComponent &component, const TRecordHeader &header)
    {
        component.BeginLoading();
        if (!header.Name.isEmpty())
            object.setObjectName(header.Name);
        const TStreamClass &streamClass = TStreamClass::Of(object);
        while (const quint8 length = readByte())
            readProperty(object, streamClass, readBytes(length));
        while (const quint8 first = readByte())
            skipChild(first, 1);
        component.Loaded();
    }

    // Children are read to their end and dropped: a component that writes
    // children (step buttons, an edit box) makes them anew from its own
    // properties when it is loaded, so what the file says of them would
    // only fight with that. Their class must still be one we know, and
    // their values must be well formed.
    void skipChild(quint8 first, int depth)
    {
        if (depth > MaxChildDepth)
            throw EStreamError(QStringLiteral("Components nested too deeply"));
        const TRecordHeader header = readRecordHeader(first);
        if (!m_classes.IsRegistered(header.ClassName))
            throw EStreamError(QStringLiteral("Class %1 not found").arg(header.ClassName));
        while (const quint8 length = readByte()) {
            const QByteArray path = readBytes(length);
            skipValue(path);
        }
        while (const quint8 next = readByte())
            skipChild(next, depth + 1);
    }

    // One value of any tag; lists are followed without recursion, so that
    // a stream of nothing but list tags cannot exhaust the stack.
    void skipValue(const QByteArray &path)
    {
        qint64 openLists = 0;
        do {
            const quint8 tag = readByte();
            switch (tag) {
            case vaNull:
                if (openLists == 0)
                    throw invalidValue(path);
                --openLists;
                break;
            case vaList:
                ++openLists;
                break;
            case vaInt8:
            case vaInt16:
            case vaInt32:
                integerData(tag);
                break;
            case vaExtended:
                readBytes(10);
                break;
            case vaString:
            case vaIdent:
                readBytes(readByte());
                break;
            case vaFalse:
            case vaTrue:
            case vaNil:
                break;
            case vaBinary:
            case vaLString:
                readBytes(readLength());
                break;
            case vaSet:
                while (const quint8 length = readByte())
                    readBytes(length);
                break;
            default:
                throw invalidValue(path);
            }
        } while (openLists > 0);
    }

    // Our children have no children of their own past the edit box of a
    // numeric edit; a handful of levels is plenty and keeps the recursion small.
    static constexpr int MaxChildDepth = 16;

    // A property entry: the path down through sub-objects, then one value.
    void readProperty(QObject &root, const TStreamClass &rootClass, const QByteArray &path)
    {
        const QList<QByteArray> segments = path.split('.');
        QObject *target = &root;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const TStreamClass &targetClass = i == 0 ? rootClass : TStreamClass::Of(*target);
            const TStreamProperty *found = targetClass.Find(segments.at(i));
            if (!found)
                throw doesNotExist(path);
            const QMetaProperty &property = found->Meta;
            const TKind kind = found->Kind;
            const bool last = i == segments.size() - 1;
            if (!last && kind == TKind::Object) {
                target = property.read(target).value<QObject *>();
                if (!target)
                    throw doesNotExist(path);
                continue;
            }
            if (!last && kind == TKind::Bitmap && i == segments.size() - 2
                && segments.at(i + 1).compare(BitmapData, Qt::CaseInsensitive) == 0) {
                apply(*target, property, readBitmap(path), path);
                return;
            }
            if (!last)
                throw doesNotExist(path);
            if (kind == TKind::Object || kind == TKind::Bitmap || kind == TKind::Unsupported)
                throw invalidValue(path);
            if (!property.isWritable())
                throw EStreamError(
                    QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(path)));
            const QVariant value = readValue(*found, path);
            // The bounds belong to the property found, not to the spelling
            // in the file: "WIDTH" is Width.
            checkMeasure(*target, found->Name, value, path);
            apply(*target, property, value, path);
        }
    }

    // A widget's place and size and a font's size from a file are checked
    // before they reach it: a damaged number would otherwise become a
    // window, an image or a text no screen can show (and no memory can hold).
    static void checkMeasure(const QObject &target, const QByteArray &name, const QVariant &value,
                             const QByteArray &path)
    {
        const qint64 number = value.toLongLong();
        bool valid = true;
        if (target.isWidgetType()) {
            if (name == "Left" || name == "Top")
                valid = StoredGeometry::ValidPosition(number);
            else if (name == "Width" || name == "Height")
                valid = StoredGeometry::ValidExtent(number);
        } else if (qobject_cast<const TFont *>(&target)) {
            if (name == "Height")
                valid = StoredGeometry::ValidFontHeight(number);
            else if (name == "Size")
                valid = StoredGeometry::ValidFontHeight(number * 4 / 3);  // points at 96 dpi
        }
        if (!valid)
            throw invalidValue(path);
    }

    static void apply(QObject &target, const QMetaProperty &property, const QVariant &value,
                      const QByteArray &path)
    {
        if (!property.write(&target, value))
            throw invalidValue(path);
    }

    QVariant readValue(const TStreamProperty &property, const QByteArray &path)
    {
        const quint8 tag = readByte();
        switch (property.Kind) {
        case TKind::Integer:
            return integerOrThrow(tag, path);
        case TKind::Float:
            if (tag == vaExtended)
                return readExtended();
            return double(integerOrThrow(tag, path));
        case TKind::Boolean:
            if (tag != vaFalse && tag != vaTrue)
                throw invalidValue(path);
            return tag == vaTrue;
        case TKind::Text:
            return readText(tag, path);
        case TKind::Enumeration:
            return variantOf(property.Meta.metaType(),
                             enumValue(property, identOrThrow(tag, path), path));
        case TKind::Set:
            return variantOf(property.Meta.metaType(), readSet(tag, property, path));
        case TKind::Color:
            return QVariant::fromValue(
                ColorFromValue(quint32(namedOrInteger<TColor>(tag, &IdentToColor, path))));
        case TKind::Charset:
            return QVariant::fromValue(
                TFontCharset(ranged(namedOrInteger<TFontCharset>(tag, &IdentToCharset, path), 0,
                                    255, path)));
        case TKind::Cursor:
            return QVariant::fromValue(
                TCursor(ranged(namedOrInteger<TCursor>(tag, &IdentToCursor, path),
                               std::numeric_limits<short>::min(),
                               std::numeric_limits<short>::max(), path)));
        case TKind::Binary:
            if (tag != vaBinary)
                throw invalidValue(path);
            return readBytes(readLength());
        case TKind::Bitmap:
        case TKind::Object:
        case TKind::Unsupported:
            break;
        }
        throw invalidValue(path);
    }

    // The integer after an integer tag; nothing for any other tag.
    std::optional<qint32> integerData(quint8 tag)
    {
        switch (tag) {
        case vaInt8:
            return qint8(readLittleEndian(1));
        case vaInt16:
            return qint16(readLittleEndian(2));
        case vaInt32:
            return qint32(readLittleEndian(4));
        default:
            return std::nullopt;
        }
    }

    qint32 integerOrThrow(quint8 tag, const QByteArray &path)
    {
        if (const std::optional<qint32> value = integerData(tag))
            return *value;
        throw invalidValue(path);
    }

    double readExtended()
    {
        const QByteArray bytes = readBytes(10);
        std::array<quint8, 10> extended{};
        std::memcpy(extended.data(), bytes.constData(), extended.size());
        return ExtendedToDouble(extended);
    }

    QString readText(quint8 tag, const QByteArray &path)
    {
        QByteArray bytes;
        if (tag == vaString)
            bytes = readBytes(readByte());
        else if (tag == vaLString)
            bytes = readBytes(readLength());
        else
            throw invalidValue(path);
        return codePageDecoder().decode(bytes);
    }

    QByteArray identOrThrow(quint8 tag, const QByteArray &path)
    {
        if (tag != vaIdent)
            throw invalidValue(path);
        return readBytes(readByte());
    }

    static qint64 enumValue(const TStreamProperty &property, const QByteArray &ident,
                            const QByteArray &path)
    {
        const auto found = property.Idents.constFind(ident.toLower());
        if (found == property.Idents.constEnd())
            throw unknownIdent(ident, path);
        return *found;
    }

    qint64 readSet(quint8 tag, const TStreamProperty &property, const QByteArray &path)
    {
        if (tag != vaSet)
            throw invalidValue(path);
        qint64 value = 0;
        while (const quint8 length = readByte())
            value |= enumValue(property, readBytes(length), path);
        return value;
    }

    template <typename T>
    qint64 namedOrInteger(quint8 tag, bool (*toValue)(const QString &, T &), const QByteArray &path)
    {
        if (tag != vaIdent)
            return integerOrThrow(tag, path);
        const QByteArray ident = readBytes(readByte());
        T value{};
        if (!toValue(QString::fromLatin1(ident), value))
            throw unknownIdent(ident, path);
        return qint64(value);
    }

    static qint64 ranged(qint64 value, qint64 low, qint64 high, const QByteArray &path)
    {
        if (value < low || value > high)
            throw invalidValue(path);
        return value;
    }

    QImage readBitmap(const QByteArray &path)
    {
        if (readByte() != vaBinary)
            throw invalidValue(path);
        const QByteArray data = readBytes(readLength());
        if (data.size() < 4)
            throw invalidBitmap(path);
        quint32 fileSize = 0;
        for (int i = 0; i < 4; ++i)
            fileSize |= quint32(quint8(data.at(i))) << (8 * i);
        if (fileSize > quint32(data.size() - 4))
            throw invalidBitmap(path);
        if (fileSize == 0)
            return {};
        QImage image;
        if (!image.loadFromData(data.mid(4, qsizetype(fileSize)), "BMP"))
            throw invalidBitmap(path);
        return image;
    }

    // --- bytes -------------------------------------------------------------

    quint8 readByte()
    {
        char byte;
        if (!m_device.getChar(&byte))
            throw readError();
        return quint8(byte);
    }

    quint32 readLittleEndian(int size)
    {
        const QByteArray bytes = readBytes(size);
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(quint8(bytes.at(i))) << (8 * i);
        return value;
    }

    qint64 readLength() { return readLittleEndian(4); }

    // Exactly `count` bytes. A length comes from the stream and may be
    // anything: on a device with a size it is checked against what is left,
    // and every device is read in bounded pieces, so a false length costs
    // no more memory than the bytes that are really there.
    QByteArray readBytes(qint64 count)
    {
        constexpr qint64 Piece = 64 * 1024;
        if (count > Piece && !m_device.isSequential() && count > m_device.size() - m_device.pos())
            throw readError();
        QByteArray bytes;
        while (bytes.size() < count) {
            const QByteArray piece = m_device.read(std::min(Piece, count - bytes.size()));
            if (piece.isEmpty())
                throw readError();
            bytes.append(piece);
        }
        return bytes;
    }

    // --- errors ------------------------------------------------------------

    static EStreamError readError() { return EStreamError(QStringLiteral("Stream read error")); }

    static EStreamError doesNotExist(const QByteArray &path)
    {
        return EStreamError(
            QStringLiteral("Property %1 does not exist").arg(QString::fromLatin1(path)));
    }

    static EStreamError invalidValue(const QByteArray &path)
    {
        return EStreamError(
            QStringLiteral("Invalid value for property %1").arg(QString::fromLatin1(path)));
    }

    static EStreamError unknownIdent(const QByteArray &ident, const QByteArray &path)
    {
        return EStreamError(QStringLiteral("Unknown identifier %1 for property %2")
                                .arg(QString::fromLatin1(ident), QString::fromLatin1(path)));
    }

    static EStreamError invalidBitmap(const QByteArray &path)
    {
        return EStreamError(
            QStringLiteral("Invalid bitmap in property %1").arg(QString::fromLatin1(path)));
    }

    QIODevice &m_device;
    const TClassRegistry &m_classes;
};

} // namespace

// ---------------------------------------------------------------------------
// The module's entry points

namespace ComponentStream {

void WriteComponent(QIODevice &device, const QObject &component)
{
    const QByteArray bytes = ComponentBytes(component);
    if (device.write(bytes) != bytes.size())
        throw EStreamError(QStringLiteral("Stream write error"));
}

QByteArray ComponentBytes(const QObject &component)
{
    return TComponentWriter().Write(component);
}

std::unique_ptr<QObject> ReadComponent(QIODevice &device, const TClassRegistry &classes,
                                       const QMetaObject &base)
{
    return TComponentReader(device, classes).Read(base);
}

std::unique_ptr<QObject> ComponentFromBytes(const QByteArray &bytes, const TClassRegistry &classes,
                                            const QMetaObject &base)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadComponent(buffer, classes, base);
}

QObjectList StreamChildren(const QObject &object)
{
    return streamChildren(object, TStreamClass::Of(object));
}

bool IsPropertyStored(const QObject &object, const char *propertyName)
{
    return isStored(object, storedRule(*object.metaObject(), QByteArray(propertyName)));
}

} // namespace ComponentStream
