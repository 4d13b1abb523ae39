/*
 * Checks ComponentStream and TClassRegistry, which turn instruments into tagged binary streams and
 * back into objects. The helpers at the top put streams together byte by byte, both to compare
 * with what the writer gives and to feed the reader hand-made or damaged input. The probe classes
 * add a picture, a binary block and child widgets to the instrument base, and TCountedClasses
 * holds a registry whose factories count objects, so a failed read can be shown to leave none
 * alive. A usual test gets its bytes, registers the classes they name, reads them back and
 * compares properties; reading needs that registration first.
 */
#include "instruments/IndicatorLabel.h"
#include "instruments/TimerSpeedButton.h"
#include "toolkit/ComponentStream.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QMetaProperty>
#include <QTest>
#include <QtEndian>

#include <bit>
#include <cfloat>
#include <climits>
#include <limits>

// Lets a test-data column hold setup functions: QTest stores each cell by its meta-type, and
// labelRoundTrip fetches exactly this type. The macro has to stand at global scope.
Q_DECLARE_METATYPE(std::function<void(TIndicatorLabel &)>)

namespace {

// --- building streams by hand ----------------------------------------------

QByteArray hex(const char *bytes)
{
    // fromHex skips characters that are not hex digits, so the rows can separate the byte pairs
    // with spaces.
    return QByteArray::fromHex(bytes);
}

QByteArray shortString(const QByteArray &text)
{
    // The length is a single byte in front, so "Tag" gives 03 54 61 67. A text over 255 bytes
    // would wrap the count; rows with longer texts use tag 0C with a le32 length instead.
    return char(text.size()) + text;
}

QByteArray le32(quint32 value)
{
    // Shifting gives the low byte first whatever the byte order of the host: 0x123456 becomes 56
    // 34 12 00.
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char(value >> (8 * i));
    return bytes;
}

QByteArray entry(const QByteArray &name, const QByteArray &value)
{
    // A dotted path is one name, not nested entries: Font.Height goes in as a single short string
    // of length 11. The value must already carry its own type tag.
    return shortString(name) + value;
}

QByteArray ident(const QByteArray &name)
{
    // Tag 07 marks a name written as text, used for enumeration members and for named colours,
    // cursors and charsets.
    return '\x07' + shortString(name);
}

QByteArray int8(int value)
{
    // The value must lie in -128..127, as the cast keeps just the low byte in two's complement:
    // -11 becomes 02 F5.
    return '\x02' + QByteArray(1, char(value));
}

QByteArray string(const QByteArray &text)
{
    // Tag 06 has a one-byte length, so it serves texts up to 255 bytes.
    return '\x06' + shortString(text);
}

QByteArray record(const QByteArray &className, const QByteArray &entries,
                  const QByteArray &children = {})
{
    // The three zeros do different work. The first follows the class name, the second stands where
    // the next entry's name length would be and so ends the entries, and the third ends the
    // children in the same way. Children are whole records of this same shape, which is what makes
    // nesting possible.
    return shortString(className) + '\0' + entries + '\0' + children + '\0';
}

QByteArray stream(const QByteArray &className, const QByteArray &entries,
                  const QByteArray &children = {})
{
    // The signature comes once, before the outermost record; records of children carry none.
    return "TPF0" + record(className, entries, children);
}

std::array<quint8, 10> extended(const QByteArray &bytes)
{
    // The array starts as zeros and the copy takes all the bytes given without a bound, so callers
    // must pass ten at most.
    std::array<quint8, 10> result{};
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
}

std::array<quint8, 10> extended(quint64 mantissa, quint16 signAndExponent)
{
    // Eight mantissa bytes and then two bytes of sign and exponent, each low byte first. Mantissa
    // 0x8000000000000000 with 0x3FFF gives 00 00 00 00 00 00 00 80 FF 3F, which is 1.0: the
    // leading one of the mantissa is stored, not implied as in a double.
    QByteArray bytes;
    for (int i = 0; i < 8; ++i)
        bytes += char(mantissa >> (8 * i));
    bytes += char(signAndExponent);
    bytes += char(signAndExponent >> 8);
    return extended(bytes);
}

QByteArray bytesOf(const std::array<quint8, 10> &value)
{
    // The explicit length matters because the value usually holds zero bytes, at which a plain C
    // string would end. The bytes are copied, so the result may outlive the array.
    return QByteArray(reinterpret_cast<const char *>(value.data()), 10);
}

// --- objects -----------------------------------------------------------------

QObject *ownerOf(QObject &root, const QByteArray &path, QByteArray &leaf)
{
    // Splits "Font.Height" into Font, read as an object property of the root, and the leaf Height,
    // which the caller reads or sets on the object returned. A path without a dot returns the root
    // itself. Each part before the last must name a property that holds an object, as the pointer
    // is used unchecked.
    const QList<QByteArray> parts = path.split('.');
    QObject *target = &root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        target = target->property(parts.at(i).constData()).value<QObject *>();
    leaf = parts.last();
    return target;
}

void setPath(QObject &root, const QByteArray &path, const QVariant &value)
{
    QByteArray leaf;
    // setProperty returns false for an undeclared property or a value it cannot convert, so a
    // misspelt path in a row fails here. QVERIFY leaves this helper alone, not the test that
    // called it.
    QVERIFY(ownerOf(root, path, leaf)->setProperty(leaf.constData(), value));
}

QVariant pathValue(QObject &root, const QByteArray &path)
{
    QByteArray leaf;
    return ownerOf(root, path, leaf)->property(leaf.constData());
}

} // namespace

// A control instrument of our own: its constructor sets Mode Control, and it
// carries a picture and a binary block the way later instruments will.
class TProbe : public TBaseIndicator
{
    Q_OBJECT
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QByteArray Series READ Series WRITE setSeries)

public:
    // Q_INVOKABLE puts the constructor into the meta-object, so a probe can be made from its
    // meta-object alone; registryRegistersAncestors depends on it.
    Q_INVOKABLE explicit TProbe(QWidget *parent = nullptr)
        : TBaseIndicator(parent)
    {
        // The "Mode Control" row of entryEncoding sets no value and expects to find this one in
        // the stream.
        setMode(Control);
    }

    void WriteCurrent(double value) override { storeCurrent(value); }

    QImage Picture() const { return m_picture; }
    void setPicture(const QImage &picture) { m_picture = picture; }
    QByteArray Series() const { return m_series; }
    void setSeries(const QByteArray &series) { m_series = series; }
    // Invokable, so it can be asked by name through the meta-object. While Series is empty it
    // answers false, and bitmapAndBinary expects no Series entry at all then.
    Q_INVOKABLE bool isSeriesStored() const { return !m_series.isEmpty(); }

private:
    QImage m_picture;
    QByteArray m_series;
};

// Registered in its place, it makes the probe an ancestor without a factory;
// it publishes a property of the base again, as instrument classes do.
class TProbeChild : public TProbe
{
    Q_OBJECT
    Q_PROPERTY(TBaseIndicator::TPlaceHeader PlaceHeader READ PlaceHeader WRITE setPlaceHeader)

public:
    using TProbe::TProbe;
};

// A widget child that publishes its bounds itself, as an edit box does, and
// a property of its own.
class TCaptionBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Left READ x)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int Width READ width)

public:
    using QWidget::QWidget;
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    QString m_caption;
};

// An instrument that owns and writes children, as the track bar its step
// buttons: a button, a box and an instrument of its own, made by the constructor.
class TProbeOwner : public TProbe
{
    Q_OBJECT

public:
    // The children are created here and parented to the owner, which deletes them. A copy made
    // from a stream therefore already has its own three before any child record is met.
    explicit TProbeOwner(QWidget *parent = nullptr)
        : TProbe(parent)
        , m_button(new TTimerSpeedButton(this))
        , m_box(new TCaptionBox(this))
        , m_inner(new TProbe(this))
    {
        // The height of 300 does not fit in a signed byte, so the button's record mixes one-byte
        // values with a two-byte one, 03 2C 01.
        m_button->setGeometry(3, 4, 10, 300);
        m_box->setGeometry(0, 0, 5, 6);
        m_box->setCaption("ab");
        // childrenReadAndDropped writes 99 over this in the original and expects 7 in the copy,
        // which tells the constructor's child from one taken from the stream.
        m_inner->setTag(7);
    }

    // Reached by name through the meta-object. The order of the list is the order of the child
    // records, which childRecordsWritten compares byte for byte; with writing switched off the
    // list is empty and the owner's record stands alone.
    Q_INVOKABLE QObjectList StreamChildren() const
    {
        if (!m_writeChildren)
            return {};
        return {m_button, m_box, m_inner};
    }

    void setWriteChildren(bool on) { m_writeChildren = on; }
    TTimerSpeedButton *Button() const { return m_button; }
    TProbe *Inner() const { return m_inner; }

private:
    TTimerSpeedButton *m_button;
    TCaptionBox *m_box;
    TProbe *m_inner;
    bool m_writeChildren = true;
};

// A device that cannot tell its size, like a socket.
class TSequentialSource : public QIODevice
{
public:
    explicit TSequentialSource(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        // Opened at once, since QIODevice refuses to read from a device that is not open.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // QIODevice may already have pulled bytes into its own buffer, and m_offset has moved past
        // those. Without the base's count they would seem to be gone before the reader got them.
        return m_bytes.size() - m_offset + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Hands out no more than what is left. At the end the count is 0, so nothing is copied and
        // the offset stays where it is.
        const qint64 count = std::min(maxSize, m_bytes.size() - m_offset);
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// The classes a test reads, counting the objects they make and lose.
class TCountedClasses
{
public:
    // The first four classes get counting factories. The last two are registered by meta-object
    // alone, so their names are known when a child record mentions them.
    TCountedClasses()
    {
        add<TIndicatorLabel>();
        add<TProbe>();
        add<TFont>();
        add<TProbeOwner>();
        // Known by name, never made from a stream: children are dropped.
        m_classes.RegisterClass(TTimerSpeedButton::staticMetaObject);
        m_classes.RegisterClass(TCaptionBox::staticMetaObject);
    }
    const TClassRegistry &Classes() const { return m_classes; }
    // Counts objects made by the factories. Children that TProbeOwner's constructor creates with
    // new do not pass through a factory and are not included, which is why an owner read from a
    // stream counts as 1.
    int Alive() const { return m_created - m_destroyed; }

private:
    template <typename T>
    void add()
    {
        // The factory and the destroyed handler both keep this pointer, so the object must stay at
        // its address and outlive what it made. The tests declare it before the objects they read,
        // which are then destroyed first.
        m_classes.RegisterClass(T::staticMetaObject, [this] {
            auto object = std::make_unique<T>();
            // Counted after construction, so a constructor that throws leaves the count as it was.
            ++m_created;
            QObject::connect(object.get(), &QObject::destroyed, [this] { ++m_destroyed; });
            return object;
        });
    }

    TClassRegistry m_classes;
    int m_created = 0;
    int m_destroyed = 0;
};

// QTest runs the private slots in the order declared here. A slot ending in _data is not a test;
// it fills the rows for the slot of the same name without the ending, which then runs once for
// each row.
class TestComponentStream : public QObject
{
    Q_OBJECT

private slots:
    void extendedBytes_data();
    void extendedBytes();
    void extendedRoundTrip_data();
    void extendedRoundTrip();
    void extendedToDouble_data();
    void extendedToDouble();

    void entryEncoding_data();
    void entryEncoding();
    void freshLabelStream();
    void defaultsLeftOut_data();
    void defaultsLeftOut();
    void bitmapAndBinary();
    void republishedPropertyKeepsItsPlace();

    void labelRoundTrip_data();
    void labelRoundTrip();
    void anyOrderAndAbsentProperties();
    void geometryAtItsLimitsIsRead();
    void prefixIsSkipped_data();
    void prefixIsSkipped();
    void childRecordsWritten();
    void childrenReadAndDropped();
    void childRecordsSkipped_data();
    void childRecordsSkipped();
    void streamsFollowEachOther();
    void sequentialDevice();

    void readErrors_data();
    void readErrors();
    void boundsHoldInAnyLetterCase_data();
    void boundsHoldInAnyLetterCase();
    void everyTruncationFails_data();
    void everyTruncationFails();

    void registryRegistersAncestors();
    void registryReRegisteringIsNoOp();
    void registryNameClash();
    void registryNameOnly();
};

// ---------------------------------------------------------------------------
// The 80-bit extended format

void TestComponentStream::extendedBytes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("1.0") << 1.0 << hex("00 00 00 00 00 00 00 80 FF 3F");
    QTest::newRow("0.5") << 0.5 << hex("00 00 00 00 00 00 00 80 FE 3F");
    // The 53-bit mantissa 0x1999999999999A moves up 11 places to 0xCCCCCCCCCCCCD000, so the low
    // bytes are 00 D0. The exponent is 0x3FFF - 4 = 0x3FFB, as 0.1 is 1.6 times 2 to the power -4.
    QTest::newRow("0.1") << 0.1 << hex("00 D0 CC CC CC CC CC CC FB 3F");
    QTest::newRow("-2") << -2.0 << hex("00 00 00 00 00 00 00 80 00 C0");
    QTest::newRow("0") << 0.0 << hex("00 00 00 00 00 00 00 00 00 00");
    // Zero has no leading one, so mantissa and exponent are all zero and the sign bit alone sets
    // this row apart from the one above.
    QTest::newRow("-0") << -0.0 << hex("00 00 00 00 00 00 00 00 00 80");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity()
                         << hex("00 00 00 00 00 00 00 80 FF 7F");
    // The smallest normal double is 2 to the power -1022, which gives the exponent 0x3FFF - 1022 =
    // 0x3C01.
    QTest::newRow("DBL_MIN") << DBL_MIN << hex("00 00 00 00 00 00 00 80 01 3C");
    // Subnormal doubles become normal extended values.
    QTest::newRow("denormal min") << std::numeric_limits<double>::denorm_min()
                                  << hex("00 00 00 00 00 00 00 80 CD 3B");
    // 52 one bits move up 12 places, so the top one lands in the stored leading bit and the low 12
    // bits are zero. That top bit is worth 2 to the power -1023, hence the exponent 0x3C00.
    QTest::newRow("largest denormal") << std::bit_cast<double>(quint64(0x000FFFFFFFFFFFFF))
                                      << hex("00 F0 FF FF FF FF FF FF 00 3C");
}

void TestComponentStream::extendedBytes()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesOf(DoubleToExtended(value)), bytes);
    // Compared as bits, because 0.0 and -0.0 are equal as numbers and QCOMPARE allows doubles a
    // small difference.
    QCOMPARE(std::bit_cast<quint64>(ExtendedToDouble(extended(bytes))),
             std::bit_cast<quint64>(value));
}

void TestComponentStream::extendedRoundTrip_data()
{
    QTest::addColumn<quint64>("bits");
    // The column holds bits rather than doubles, so that the NaN rows below can be given exactly
    // and compared at all: a NaN is not equal to itself.
    const auto row = [](const char *name, double value) {
        QTest::newRow(name) << std::bit_cast<quint64>(value);
    };
    row("DBL_MIN", DBL_MIN);
    row("denormal min", std::numeric_limits<double>::denorm_min());
    row("-0", -0.0);
    row("inf", std::numeric_limits<double>::infinity());
    row("-inf", -std::numeric_limits<double>::infinity());
    row("max", DBL_MAX);
    row("-max", -DBL_MAX);
    row("1/3", 1.0 / 3.0);
    row("-123.456", -123.456);
    QTest::newRow("quiet NaN with payload") << quint64(0x7FF8000000000123);
    // A conversion through floating-point arithmetic would set the quiet bit and return
    // 0x7FF8000000000001. The round trip has to return the same bits, so the NaN must be moved as
    // bits.
    QTest::newRow("signalling NaN") << quint64(0x7FF0000000000001);
    QTest::newRow("negative NaN") << quint64(0xFFF8000000000000);
}

void TestComponentStream::extendedRoundTrip()
{
    QFETCH(quint64, bits);
    QCOMPARE(std::bit_cast<quint64>(ExtendedToDouble(DoubleToExtended(std::bit_cast<double>(bits)))),
             bits);
}

// The mantissa loses its low 11 bits on the way to a double, so one unit kept is 0x800 and a tie
// is 0x400. The rows go through the rounding, then both ends of the double's range, then encodings
// in which the leading bit does not match the exponent.
void TestComponentStream::extendedToDouble_data()
{
    QTest::addColumn<quint64>("mantissa");
    QTest::addColumn<int>("signAndExponent");
    QTest::addColumn<quint64>("bits");
    constexpr int one = 0x3FFF; // biased exponent of 1.0
    // Rounding the 64-bit mantissa to 53 bits, ties to even.
    QTest::newRow("tie, even below") << quint64(0x8000000000000400) << one << quint64(0x3FF0000000000000);
    // 0xC00 is one unit of 0x800 and a half. The kept part is odd, so the tie goes up to 2 rather
    // than down to 1.
    QTest::newRow("tie, odd below") << quint64(0x8000000000000C00) << one << quint64(0x3FF0000000000002);
    QTest::newRow("above the tie") << quint64(0x8000000000000401) << one << quint64(0x3FF0000000000001);
    QTest::newRow("below the tie") << quint64(0x80000000000003FF) << one << quint64(0x3FF0000000000000);
    // All 53 kept bits are ones and the tie rounds up, so the mantissa overflows to zero and the
    // exponent must grow by one: the result is 2.0.
    QTest::newRow("carry into the exponent") << quint64(0xFFFFFFFFFFFFFC00) << one << quint64(0x4000000000000000);
    QTest::newRow("negative") << quint64(0x8000000000000000) << (0x8000 | one) << quint64(0xBFF0000000000000);
    // Out of the double's range.
    QTest::newRow("max") << quint64(0xFFFFFFFFFFFFF800) << one + 1023 << quint64(0x7FEFFFFFFFFFFFFF);
    // The same carry at the largest exponent has nowhere to go, so the result is infinity. The row
    // above, whose dropped bits are zero, stays DBL_MAX.
    QTest::newRow("max rounds to inf") << quint64(0xFFFFFFFFFFFFFC00) << one + 1023 << quint64(0x7FF0000000000000);
    QTest::newRow("exponent too large") << quint64(0x8000000000000000) << one + 1024 << quint64(0x7FF0000000000000);
    QTest::newRow("negative overflow") << quint64(0x8000000000000000) << (0x8000 | (one + 2000)) << quint64(0xFFF0000000000000);
    // Below DBL_MIN more bits are lost. At 2 to the power -1023 the shift is 12 instead of 11, so
    // one unit is 0x1000 and a tie is 0x800; here the kept part is even and the tie goes down.
    QTest::newRow("subnormal, tie to even") << quint64(0x8000000000000800) << one - 1023 << quint64(0x0008000000000000);
    QTest::newRow("subnormal, tie to odd") << quint64(0x8000000000001800) << one - 1023 << quint64(0x0008000000000002);
    // 52 one bits and a tie round up to 2 to the power 52 units. That carries out of the
    // subnormals into the lowest normal exponent, which is DBL_MIN.
    QTest::newRow("subnormal rounds to DBL_MIN") << quint64(0xFFFFFFFFFFFFF800) << one - 1023 << quint64(0x0010000000000000);
    // Exactly half of the smallest subnormal is a tie between 0 and 1, and 0 is the even one. One
    // more bit in the mantissa, as in the next row, makes it 1.
    QTest::newRow("half of denormal min") << quint64(0x8000000000000000) << one - 1075 << quint64(0);
    QTest::newRow("above half of denormal min") << quint64(0x8000000000000001) << one - 1075 << quint64(1);
    QTest::newRow("far below") << quint64(0x8000000000000000) << 1 << quint64(0);
    QTest::newRow("negative underflow") << quint64(0x8000000000000000) << 0x8001 << quint64(0x8000000000000000);
    // Encodings a double never produces.
    QTest::newRow("-0") << quint64(0) << 0x8000 << quint64(0x8000000000000000);
    QTest::newRow("extended denormal") << quint64(0x4000000000000000) << 0 << quint64(0);
    QTest::newRow("pseudo-denormal") << quint64(0x8000000000000000) << 0 << quint64(0);
    // The leading bit is clear though the exponent is that of 1.0, so the value is 0.5. The
    // conversion has to normalize the mantissa and may not assume that the bit is set.
    QTest::newRow("unnormal") << quint64(0x4000000000000000) << one << quint64(0x3FE0000000000000);
    // The largest exponent with an empty mantissa, even without the leading bit, reads as
    // infinity.
    QTest::newRow("pseudo-infinity") << quint64(0) << 0x7FFF << quint64(0x7FF0000000000000);
    QTest::newRow("quiet NaN") << quint64(0xC000000000000000) << 0x7FFF << quint64(0x7FF8000000000000);
    // The payload sits in the 11 bits that are dropped. Just shifting it out would leave an empty
    // mantissa, which means infinity, so the quiet bit has to be set to keep this a NaN.
    QTest::newRow("NaN payload below a double's") << quint64(0x8000000000000001) << 0xFFFF << quint64(0xFFF8000000000000);
}

void TestComponentStream::extendedToDouble()
{
    QFETCH(quint64, mantissa);
    QFETCH(int, signAndExponent);
    QFETCH(quint64, bits);
    // The column is an int; the cast brings it down to the 16 bits the format holds, with the sign
    // in the top one.
    QCOMPARE(std::bit_cast<quint64>(ExtendedToDouble(extended(mantissa, quint16(signAndExponent)))),
             bits);
}

// ---------------------------------------------------------------------------
// Writing

void TestComponentStream::entryEncoding_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QVariant>("value"); // invalid: the probe's own value
    QTest::addColumn<QByteArray>("bytes");
    // Name of a property that must not appear in the same stream, or empty when there is none to
    // check.
    QTest::addColumn<QByteArray>("absent");

    // Integers take the narrowest of three forms: tag 02 with one byte, 03 with two, 04 with four,
    // all signed. The rows stand on both sides of each limit.
    const auto tag = [](const char *name, int value, const char *bytes) {
        QTest::newRow(name) << QByteArray("Tag") << QVariant(value) << entry("Tag", hex(bytes))
                            << QByteArray();
    };
    tag("5", 5, "02 05");
    tag("300", 300, "03 2C 01");
    tag("-1", -1, "02 FF");
    tag("100000", 100000, "04 A0 86 01 00");
    tag("127", 127, "02 7F");
    // 80 alone would read back as -128, so 128 already needs two bytes although it fits in eight
    // bits.
    tag("128", 128, "03 80 00");
    tag("-128", -128, "02 80");
    tag("-129", -129, "03 7F FF");
    tag("32767", 32767, "03 FF 7F");
    tag("32768", 32768, "04 00 80 00 00");
    tag("-32768", -32768, "03 00 80");
    tag("-32769", -32769, "04 FF 7F FF FF");

    // The whole entry is spelled out in hex instead of going through entry() and ident(), so a
    // slip in those helpers would show here.
    QTest::newRow("Mode Control") << QByteArray("Mode") << QVariant()
                                  << hex("04 4D 6F 64 65 07 07 43 6F 6E 74 72 6F 6C") << QByteArray();
    // True and false are tags without data, 09 and 08. A control that follows its parent's colour
    // writes this flag and no Color entry of its own.
    QTest::newRow("ParentColor by default")
        << QByteArray("ParentColor") << QVariant() << entry("ParentColor", "\x09") << QByteArray("Color");
    QTest::newRow("ShowHint true") << QByteArray("ShowHint") << QVariant(true)
                                   << entry("ShowHint", "\x09") << QByteArray();
    QTest::newRow("ShowHint false") << QByteArray("ShowHint") << QVariant(false)
                                    << entry("ShowHint", "\x08") << QByteArray();
    QTest::newRow("Visible false") << QByteArray("Visible") << QVariant(false)
                                   << entry("Visible", "\x08") << QByteArray();
    // A double goes out under tag 05 as the ten-byte extended format, even when it is a whole
    // number.
    QTest::newRow("Current 1.0") << QByteArray("Current") << QVariant(1.0)
                                 << entry("Current", hex("05 00 00 00 00 00 00 00 80 FF 3F")) << QByteArray();
    QTest::newRow("Current 0.5") << QByteArray("Current") << QVariant(0.5)
                                 << entry("Current", hex("05 00 00 00 00 00 00 00 80 FE 3F")) << QByteArray();
    QTest::newRow("Current 0.1") << QByteArray("Current") << QVariant(0.1)
                                 << entry("Current", hex("05 00 D0 CC CC CC CC CC CC FB 3F")) << QByteArray();
    QTest::newRow("PlaceHeader") << QByteArray("PlaceHeader")
                                 << QVariant::fromValue(TBaseIndicator::phLeft)
                                 << entry("PlaceHeader", ident("phLeft")) << QByteArray();
    QTest::newRow("BevelOuter") << QByteArray("BevelOuter")
                                << QVariant::fromValue(TBaseIndicator::bvLowered)
                                << entry("BevelOuter", ident("bvLowered")) << QByteArray();

    // A colour of its own ends following the parent's.
    QTest::newRow("Color named") << QByteArray("Color") << QVariant::fromValue(clRed)
                                 << entry("Color", ident("clRed")) << QByteArray("ParentColor");
    QTest::newRow("Color system") << QByteArray("Color") << QVariant::fromValue(clWindow)
                                  << entry("Color", ident("clWindow")) << QByteArray("ParentColor");
    // A colour with a name is written as that name, another one as an integer: 0x123456 needs four
    // bytes, 56 34 12 00.
    QTest::newRow("Color RGB") << QByteArray("Color") << QVariant::fromValue(ColorFromValue(0x123456))
                               << entry("Color", hex("04 56 34 12 00")) << QByteArray("ParentColor");
    QTest::newRow("Cursor named") << QByteArray("Cursor") << QVariant::fromValue(crHandPoint)
                                  << entry("Cursor", ident("crHandPoint")) << QByteArray();
    // 5 has no cursor name, so the number itself is written. Font.Charset does the same with 3
    // below.
    QTest::newRow("Cursor unnamed") << QByteArray("Cursor") << QVariant::fromValue(TCursor(5))
                                    << entry("Cursor", int8(5)) << QByteArray();
    QTest::newRow("HelpContext") << QByteArray("HelpContext") << QVariant(300)
                                 << entry("HelpContext", hex("03 2C 01")) << QByteArray();

    QTest::newRow("Font.Charset named") << QByteArray("Font.Charset")
                                        << QVariant::fromValue(RUSSIAN_CHARSET)
                                        << entry("Font.Charset", ident("RUSSIAN_CHARSET")) << QByteArray();
    QTest::newRow("Font.Charset unnamed") << QByteArray("Font.Charset")
                                          << QVariant::fromValue(TFontCharset(3))
                                          << entry("Font.Charset", int8(3)) << QByteArray();
    // A set is tag 0B followed by the names of its members as short strings, closed by an empty
    // name. An empty set is therefore just 0B 00.
    QTest::newRow("Font.Style") << QByteArray("Font.Style")
                                << QVariant::fromValue(TFont::TFontStyles(TFont::fsBold | TFont::fsItalic))
                                << entry("Font.Style", '\x0B' + shortString("fsBold")
                                                           + shortString("fsItalic") + '\0')
                                << QByteArray();
    QTest::newRow("Font.Pitch") << QByteArray("Font.Pitch") << QVariant::fromValue(TFont::fpFixed)
                                << entry("Font.Pitch", ident("fpFixed")) << QByteArray();
    // Height and Size both describe how large the font is, and the stream carries Height alone.
    QTest::newRow("Font.Height") << QByteArray("Font.Height") << QVariant(-16)
                                 << entry("Font.Height", int8(-16)) << QByteArray("Font.Size");
    QTest::newRow("Font.Name") << QByteArray("Font.Name") << QVariant(QStringLiteral("Arial"))
                               << entry("Font.Name", string("Arial")) << QByteArray();

    // Each Cyrillic letter takes one byte, as in the Windows-1251 code page, so the length is 6;
    // UTF-8 would give 12.
    const QString cyrillic = QStringLiteral("Привет");
    QTest::newRow("Hint Cyrillic") << QByteArray("Hint") << QVariant(cyrillic)
                                   << entry("Hint", hex("06 06 CF F0 E8 E2 E5 F2")) << QByteArray();
    QTest::newRow("Header Cyrillic") << QByteArray("Header") << QVariant(QStringLiteral("Ток"))
                                     << entry("Header", hex("06 03 D2 EE EA")) << QByteArray();
    // 255 is the longest text whose length fits the single byte of tag 06. One character more, in
    // the next row, changes to tag 0C with a four-byte length.
    QTest::newRow("Hint 255") << QByteArray("Hint") << QVariant(QString(255, u'я'))
                              << entry("Hint", "\x06\xFF" + QByteArray(255, '\xFF')) << QByteArray();
    QTest::newRow("Hint 256") << QByteArray("Hint") << QVariant(QString(256, u'x'))
                              << entry("Hint", '\x0C' + le32(256) + QByteArray(256, 'x')) << QByteArray();
    QTest::newRow("Hint 300") << QByteArray("Hint") << QVariant(QString(300, u'Ж'))
                              << entry("Hint", '\x0C' + le32(300) + QByteArray(300, '\xC6')) << QByteArray();
}

void TestComponentStream::entryEncoding()
{
    QFETCH(QByteArray, path);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, absent);

    TProbe probe;
    // An invalid value leaves the probe as its constructor made it.
    if (value.isValid())
        setPath(probe, path, value);
    const QByteArray written = ComponentStream::ComponentBytes(probe);
    // Looks for the entry anywhere, since the probe's other entries surround it. On failure the
    // message shows the whole stream in hex.
    QVERIFY2(written.contains(bytes), written.toHex(' ').constData());
    if (!absent.isEmpty())
        QVERIFY(!written.contains(shortString(absent)));

    TClassRegistry classes;
    classes.RegisterClass<TProbe>();
    const std::unique_ptr<TBaseIndicator> read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(written, classes);
    // Also checks the way back. Both sides are read through the property system, so this works for
    // values written by name as well as by number.
    QCOMPARE(pathValue(*read, path), pathValue(probe, path));
}

void TestComponentStream::freshLabelStream()
{
    // The entries of one font in the order they are written, for both Font and LabelFont. Pitch at
    // its default and Size are not among them.
    const auto font = [](const QByteArray &owner) {
        return entry(owner + ".Charset", ident("DEFAULT_CHARSET"))
               + entry(owner + ".Color", ident("clWindowText")) + entry(owner + ".Height", int8(-11))
               + entry(owner + ".Name", string("MS Sans Serif")) + entry(owner + ".Style", hex("0B 00"));
    };
    // The complete stream of an untouched label, so a change of order, of a constructor value or
    // of what counts as a default shows here. Zeros do appear: Left and Precision are written at
    // 0, while Tag at 0 is left out.
    const QByteArray expected =
        stream("TIndicatorLabel", entry("Left", int8(0)) + entry("Top", int8(0)) + entry("Width", int8(121))
                                      + entry("Height", int8(19)) + entry("Mode", ident("Indicator"))
                                      + entry("PlaceHeader", ident("phTop")) + font("Font")
                                      + entry("ParentColor", "\x09") + entry("Precision", int8(0))
                                      + entry("SymbolsAmount", int8(0)) + font("LabelFont"));

    TIndicatorLabel label;
    // Compared as spaced hex, so that a difference can be read in the test output.
    QCOMPARE(ComponentStream::ComponentBytes(label).toHex(' '), expected.toHex(' '));

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    // The bytes already on the device must survive: WriteComponent writes from the current
    // position and neither rewinds nor clears.
    device.write("xy");
    ComponentStream::WriteComponent(device, label);
    QCOMPARE(device.data(), "xy" + expected);
}

void TestComponentStream::defaultsLeftOut_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("written");
    // Font and LabelFont are in this list because an object has no entry of its own. With its
    // length byte the search for 04 Font does not match 0C Font.Charset.
    for (const char *name : {"Tag", "Cursor", "HelpContext", "Hint", "Visible", "Header", "Current",
                             "BevelOuter", "BevelInner", "Color", "ShowHint", "Font.Pitch",
                             "Font.Size", "LabelFont.Size", "Font", "LabelFont"})
        QTest::newRow(name) << QByteArray(name) << false;
    // These are expected even though the label still holds the values its constructor gave.
    for (const char *name : {"Left", "Top", "Width", "Height", "Mode", "PlaceHeader", "ParentColor",
                             "Precision", "SymbolsAmount", "Font.Name", "LabelFont.Style"})
        QTest::newRow(name) << QByteArray(name) << true;
}

void TestComponentStream::defaultsLeftOut()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, written);
    TIndicatorLabel label;
    const QByteArray bytes = ComponentStream::ComponentBytes(label);
    QCOMPARE(bytes.contains(shortString(name)), written);
}

void TestComponentStream::bitmapAndBinary()
{
    TProbe probe;
    QVERIFY(!ComponentStream::ComponentBytes(probe).contains(shortString("Picture.Data")));
    QVERIFY(!ComponentStream::ComponentBytes(probe).contains(shortString("Series")));

    // Each pixel gets its own colour, so rows or columns that come back swapped do not compare
    // equal.
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
    probe.setPicture(picture);
    // The length is given because the third byte is zero; built from the bare literal the array
    // would end after two bytes.
    const QByteArray series("\x01\x02\x00\x03", 4);
    probe.setSeries(series);
    const QByteArray bytes = ComponentStream::ComponentBytes(probe);

    QVERIFY(bytes.contains(entry("Series", '\x0A' + le32(4) + series)));
    // Binary length, then the picture's own length, then a whole BMP file.
    const QByteArray name = shortString("Picture.Data");
    // First byte after the name and the tag 0A. From here come the length of the binary value in 4
    // bytes, the length of the picture in 4 bytes, and then the BMP file.
    const qsizetype at = bytes.indexOf(name + '\x0A') + name.size() + 1;
    // If nothing was found, indexOf gives -1 and the sum above is exactly name.size(), so this
    // comparison fails before any offset is used.
    QVERIFY(at > name.size());
    const quint32 binary = qFromLittleEndian<quint32>(bytes.constData() + at);
    const quint32 file = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
    // The outer length also counts the four bytes of the inner one.
    QCOMPARE(binary, file + 4);
    QCOMPARE(bytes.mid(at + 8, 2), QByteArray("BM"));
    // A BMP file stores its own size at offset 2, which is at + 8 + 2 here. It has to agree with
    // the length the writer put in front.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + at + 10), file);

    TClassRegistry classes;
    classes.RegisterClass<TProbe>();
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *readProbe = qobject_cast<TProbe *>(read.get());
    QVERIFY(readProbe);
    // QImage compares the format as well as the pixels, and the BMP reader chooses its own, so the
    // picture is brought back to RGB32 first.
    QCOMPARE(readProbe->Picture().convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(readProbe->Series(), series);
}

void TestComponentStream::republishedPropertyKeepsItsPlace()
{
    TProbeChild probe;
    probe.setPlaceHeader(TBaseIndicator::phRight);
    const QByteArray bytes = ComponentStream::ComponentBytes(probe);
    const QByteArray placeHeader = entry("PlaceHeader", ident("phRight"));
    // The property is declared in the base and again in TProbeChild, but must be written once.
    QCOMPARE(bytes.count(shortString("PlaceHeader")), 1);
    // It keeps the base's place, directly after Mode, and does not move to the end with the
    // derived class's properties. The position is above 0 because the signature and class name
    // come first.
    QVERIFY(bytes.indexOf(entry("Mode", ident("Control")) + placeHeader) > 0);
}

// ---------------------------------------------------------------------------
// Reading

void TestComponentStream::labelRoundTrip_data()
{
    using TSetup = std::function<void(TIndicatorLabel &)>;
    QTest::addColumn<TSetup>("setup");
    QTest::newRow("plain") << TSetup([](TIndicatorLabel &) {});
    QTest::newRow("header on top") << TSetup([](TIndicatorLabel &l) { l.setHeader("Pressure"); });
    // The order in this row counts: the font grows after the header has been placed beside the
    // label, so the space the header needs changes late.
    QTest::newRow("header left, then a larger font") << TSetup([](TIndicatorLabel &l) {
        l.setHeader("Pressure");
        l.setPlaceHeader(TBaseIndicator::phLeft);
        l.Font()->setHeight(-20);
    });
    QTest::newRow("header wider than the label") << TSetup([](TIndicatorLabel &l) {
        l.setPlaceHeader(TBaseIndicator::phBottom);
        l.setHeader(QString(40, u'W'));
    });
    QTest::newRow("header right") << TSetup([](TIndicatorLabel &l) {
        l.setPlaceHeader(TBaseIndicator::phRight);
        l.setHeader("kPa");
    });
    QTest::newRow("Cyrillic") << TSetup([](TIndicatorLabel &l) {
        l.setHint(QStringLiteral("Давление в контуре"));
        l.setHeader(QStringLiteral("Давление"));
        l.Font()->setCharset(RUSSIAN_CHARSET);
    });
    QTest::newRow("long hint") << TSetup([](TIndicatorLabel &l) { l.setHint(QString(300, u'ы')); });
    QTest::newRow("own colour and bevels") << TSetup([](TIndicatorLabel &l) {
        l.setColor(clYellow);
        l.setBevelOuter(TBaseIndicator::bvLowered);
        l.setBevelInner(TBaseIndicator::bvRaised);
        l.setVisible(false);
        l.setShowHint(true);
        l.setCursor(crCross);
        l.setTag(-5);
    });
}

void TestComponentStream::labelRoundTrip()
{
    QFETCH(std::function<void(TIndicatorLabel &)>, setup);
    TIndicatorLabel label;
    // Shared starting values, all unlike a fresh label's where they are compared below. The row's
    // setup runs after them and may change any of them.
    label.setBoundsRect(Bounds(17, 23, 150, 30));
    label.setSymbolsAmount(7);
    label.setPrecision(2);
    label.WriteCurrent(0.1);
    label.LabelFont()->setHeight(-16);
    label.LabelFont()->setStyle(TFont::fsBold | TFont::fsUnderline);
    label.LabelFont()->setColor(clNavy);
    setup(label);

    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(ComponentStream::ComponentBytes(label), classes);
    QVERIFY(qobject_cast<TIndicatorLabel *>(read.get()));
    // The reader must take the instrument out of its loading state before handing it over.
    QVERIFY(!read->IsLoading());
    // Setting a header changes the label's bounds, and the stream holds the bounds with that
    // change in them. If the header's room were added once more on reading, the rectangles would
    // differ.
    QCOMPARE(read->BoundsRect(), label.BoundsRect());
    comparePublished(label, *read);
    QCOMPARE(read->HeaderShown(), label.HeaderShown());
    QCOMPARE(read->HeaderBitmap().size(), label.HeaderBitmap().size());
}

void TestComponentStream::geometryAtItsLimitsIsRead()
{
    // Keeps the low two bytes of the four: -32768 is 00 80 FF FF, so the entry value is 03 00 80.
    const auto int16 = [](int value) { return '\x03' + le32(quint32(value)).left(2); };
    // The outermost values that are still accepted. readErrors has the refusals just past them: a
    // height of 8193 and a top of -32769.
    const QByteArray bytes = stream("TIndicatorLabel", entry("Left", int16(-32768)) + entry("Top", int16(32767))
                                                           + entry("Width", int16(8192)) + entry("Height", int8(-11)));
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    QVERIFY(read);
    QCOMPARE(read->Left(), -32768);
    QCOMPARE(read->Top(), 32767);
    QCOMPARE(read->Width(), 8192);
    // A negative height in the stream is not an error. The read succeeds and the control ends up
    // with zero or more.
    QVERIFY(read->Height() >= 0);
}

void TestComponentStream::anyOrderAndAbsentProperties()
{
    // Property names and enumeration names are matched whatever their letter case, as in "top" and
    // "indicator", and an integer is accepted for the double Current. The width of 200 takes two
    // bytes because a signed byte ends at 127.
    const QByteArray bytes = stream("TIndicatorLabel",
                                    entry("SymbolsAmount", int8(7)) + entry("Header", string("Flow"))
                                        + entry("Height", int8(45)) + entry("top", int8(9))
                                        + entry("Width", hex("03 C8 00")) + entry("Left", int8(4))
                                        + entry("Mode", ident("indicator")) + entry("Current", int8(3)));
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, classes);
    auto *label = qobject_cast<TIndicatorLabel *>(read.get());
    QVERIFY(label);
    // The header came first here, so the size read later already holds it:
    // the loaded handler takes its room away once.
    TIndicatorLabel reference;
    reference.setHeader("Flow");
    // A fresh label without a header is 19 high, so whatever the reference has above 19 is the
    // room its header takes. If that were 13, the height of 45 from the stream would end as 32.
    const int headerRoom = reference.Height() - 19;
    QCOMPARE(label->BoundsRect(), Bounds(4, 9, 200, 45 - headerRoom));
    QCOMPARE(label->SymbolsAmount(), 7);
    QCOMPARE(label->Current(), 3.0);
    QCOMPARE(label->Header(), QStringLiteral("Flow"));
    // Absent ones keep what the constructor gave.
    QCOMPARE(label->Precision(), 0);
    QCOMPARE(label->Tag(), 0);
    QVERIFY(label->LabelFont()->sameAs(*reference.LabelFont()));
}

void TestComponentStream::prefixIsSkipped_data()
{
    // A byte with F in its upper half may stand before the class name, with flags in the lower
    // half. When the bit of value 2 is set, as in F2 and F3, an ordinary tagged integer follows
    // and must be skipped too: 02 03 is 3, and 04 00 00 01 00 is 65536.
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("no flags") << hex("F0");
    QTest::newRow("inherited") << hex("F1");
    QTest::newRow("inline") << hex("F4");
    QTest::newRow("child position, 8 bits") << hex("F2 02 03");
    QTest::newRow("child position, 32 bits") << hex("F3 04 00 00 01 00");
}

void TestComponentStream::prefixIsSkipped()
{
    QFETCH(QByteArray, prefix);
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    // The prefix belongs to the record, so it goes between the signature and the class name.
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(
        "TPF0" + prefix + record("TIndicatorLabel", entry("Width", int8(99))), classes);
    QCOMPARE(read->Width(), 99);
}

void TestComponentStream::childRecordsWritten()
{
    TProbeOwner owner;
    owner.setTag(5);
    owner.setWriteChildren(false);
    // The same owner written with and without its children, so the two results may differ in
    // nothing but the child records.
    const QByteArray alone = ComponentStream::ComponentBytes(owner);
    owner.setWriteChildren(true);
    const QByteArray withChildren = ComponentStream::ComponentBytes(owner);

    // A widget that is no instrument: the four bounds, nothing of QWidget's own.
    const QByteArray button = record("TTimerSpeedButton", entry("Left", int8(3)) + entry("Top", int8(4))
                                                             + entry("Width", int8(10))
                                                             + entry("Height", hex("03 2C 01")));
    // Bounds published again are not written twice; its own property follows them.
    const QByteArray box = record("TCaptionBox", entry("Left", int8(0)) + entry("Top", int8(0))
                                                     + entry("Width", int8(5)) + entry("Height", int8(6))
                                                     + entry("Caption", string("ab")));
    // An instrument as a child: its record as it would be written alone.
    const QByteArray inner = ComponentStream::ComponentBytes(*owner.Inner()).mid(4);
    // mid(4) took off the signature, which a child record does not have, so the class name now
    // comes first.
    QVERIFY(inner.startsWith(shortString("TProbe") + '\0'));
    // The last byte of a record ends its list of children. It is cut off, the three records go in
    // where it stood, and it is put back after them.
    QCOMPARE(withChildren, alone.chopped(1) + button + box + inner + '\0');
}

void TestComponentStream::childrenReadAndDropped()
{
    TProbeOwner owner;
    owner.setTag(5);
    owner.setHint("with children");
    // Values unlike those the constructor gives, so that a reader which applied the child records
    // to the copy would fail the geometry and tag checks below.
    owner.Button()->setGeometry(1, 2, 30, 40);
    owner.Inner()->setTag(99);
    const QByteArray bytes = ComponentStream::ComponentBytes(owner);
    TCountedClasses counted;
    const auto read = ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, counted.Classes());
    auto *copy = qobject_cast<TProbeOwner *>(read.get());
    QVERIFY(copy);
    comparePublished(owner, *copy);
    // Only the owner was made from the stream; its children are its
    // constructor's, not the file's.
    QCOMPARE(counted.Alive(), 1);
    QCOMPARE(copy->findChildren<TTimerSpeedButton *>().size(), 1);
    QCOMPARE(copy->Button()->geometry(), QRect(3, 4, 10, 300));
    QCOMPARE(copy->Inner()->Tag(), 7);
    // Written again it gives the same bytes, apart from what the file said of
    // the children.
    copy->Button()->setGeometry(1, 2, 30, 40);
    copy->Inner()->setTag(99);
    QCOMPARE(ComponentStream::ComponentBytes(*copy), bytes);
}

void TestComponentStream::childRecordsSkipped_data()
{
    QTest::addColumn<QByteArray>("children");
    // No object is made for a child, so each value has to be stepped over by its tag and length.
    // One byte too many or too few would put the reader off the second stream that
    // childRecordsSkipped reads next.
    const auto button = [](const QByteArray &entries, const QByteArray &children = {}) {
        return record("TTimerSpeedButton", entries, children);
    };
    QTest::newRow("no entries") << button({});
    QTest::newRow("integers") << button(entry("Left", int8(-1)) + entry("Top", hex("03 2C 01"))
                                        + entry("Width", hex("04 A0 86 01 00")));
    QTest::newRow("extended") << button(entry("Value", '\x05' + bytesOf(DoubleToExtended(0.1))));
    QTest::newRow("strings and identifiers")
        << button(entry("Caption", string("ab")) + entry("Kind", ident("bkOK"))
                  + entry("Text", '\x0C' + le32(3) + "xyz"));
    QTest::newRow("booleans and nil") << button(entry("Flat", "\x09") + entry("Down", "\x08")
                                                + entry("Action", "\x0D"));
    QTest::newRow("binary") << button(entry("Glyph.Data", '\x0A' + le32(4) + le32(0)));
    QTest::newRow("set") << button(entry("Font.Style", '\x0B' + shortString("fsBold") + shortString("fsItalic") + '\0'));
    // Tag 01 opens a list and 00 closes it, and lists may nest. This one holds the integer 1 and a
    // second list with the string "a" and an empty third list, hence three zeros at the end.
    QTest::newRow("lists") << button(entry("Items", hex("01 02 01 01 06 01 61 01 00 00 00")));
    QTest::newRow("empty list") << button(entry("Items", hex("01 00")));
    QTest::newRow("two children") << button(entry("Left", int8(1))) + button(entry("Left", int8(2)));
    // The innermost button is itself inside a child's list, so skipping has to go down and come
    // back up through two levels.
    QTest::newRow("grandchildren") << button({}, button(entry("Tag", int8(1)), button({})));
    QTest::newRow("instrument child") << record("TIndicatorLabel", entry("Width", int8(50)));
    QTest::newRow("child position prefix") << hex("F2 02 01") + button({});
    // TCountedClasses does not register QToolButton itself. It is known because registering a
    // class registers its ancestors as well.
    QTest::newRow("ancestor class") << record("QToolButton", {});
}

void TestComponentStream::childRecordsSkipped()
{
    QFETCH(QByteArray, children);
    // Any instrument may meet children in a file; they never reach it.
    QByteArray bytes = stream("TIndicatorLabel", entry("Width", int8(77)), children)
                       + stream("TIndicatorLabel", entry("Width", int8(66)));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TCountedClasses counted;
    const auto first = ComponentStream::ReadComponentAs<TBaseIndicator>(device, counted.Classes());
    QCOMPARE(first->Width(), 77);
    QVERIFY(first->findChildren<QWidget *>().isEmpty());
    // The instrument alone came from a factory. In the "instrument child" row this also shows that
    // no second TIndicatorLabel was made.
    QCOMPARE(counted.Alive(), 1);
    // The next stream starts right after the children's end.
    QCOMPARE(ComponentStream::ReadComponentAs<TBaseIndicator>(device, counted.Classes())->Width(), 66);
    QVERIFY(device.atEnd());
}

void TestComponentStream::streamsFollowEachOther()
{
    // A panel file is streams one after the other; each read stops at its end.
    TIndicatorLabel first;
    first.setTag(1);
    TIndicatorLabel second;
    second.setTag(2);
    QByteArray bytes = ComponentStream::ComponentBytes(first) + ComponentStream::ComponentBytes(second);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    QCOMPARE(ComponentStream::ReadComponentAs<TBaseIndicator>(device, classes)->Tag(), 1);
    QCOMPARE(ComponentStream::ReadComponentAs<TBaseIndicator>(device, classes)->Tag(), 2);
    // Nothing may be left over, or a third read would start on stray bytes.
    QVERIFY(device.atEnd());
}

void TestComponentStream::sequentialDevice()
{
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    TIndicatorLabel label;
    // A text of this length uses the four-byte length form, read from a device that reports no
    // fixed size to check it against.
    label.setHint(QString(100000, u'z'));
    TSequentialSource whole(ComponentStream::ComponentBytes(label));
    QCOMPARE(ComponentStream::ReadComponentAs<TBaseIndicator>(whole, classes)->Hint(), label.Hint());

    // Claims 2147483647 bytes where five remain, "abc" and the two closing zeros. The read must
    // end with EStreamError when the data runs out.
    TSequentialSource huge(stream("TIndicatorLabel", entry("Hint", '\x0C' + le32(0x7FFFFFFF) + "abc")));
    QVERIFY_THROWS_EXCEPTION(EStreamError, ComponentStream::ReadComponentAs<TBaseIndicator>(huge, classes));
}

void TestComponentStream::readErrors_data()
{
    // Each row is a whole stream with the exact text of the error it must raise. Messages name the
    // full dotted path or the class, so the rows also show where the reader stopped.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const auto label = [](const QByteArray &entries, const QByteArray &children = {}) {
        return stream("TIndicatorLabel", entries, children);
    };
    const auto probe = [](const QByteArray &entries) { return stream("TProbe", entries); };

    QTest::newRow("unknown property") << label(entry("Foo", int8(1))) << "Property Foo does not exist";
    QTest::newRow("unknown sub-property") << label(entry("Font.Foo", int8(1)))
                                          << "Property Font.Foo does not exist";
    QTest::newRow("path through a value") << label(entry("Width.Foo", int8(1)))
                                          << "Property Width.Foo does not exist";
    // objectName is a real property of QObject, and setProperty would accept it. The reader must
    // refuse names that Qt's own base classes declare.
    QTest::newRow("a widget's own property") << label(entry("objectName", string("x")))
                                             << "Property objectName does not exist";
    // A picture can be reached through Picture.Data and no other name below it.
    QTest::newRow("bitmap without Data") << probe(entry("Picture.Bits", int8(1)))
                                         << "Property Picture.Bits does not exist";
    // Three refusals at different points: a name the registry does not know, a known class that
    // cannot be made, and a class that has a factory but is no instrument.
    QTest::newRow("unknown class") << stream("TFoo", {}) << "Class TFoo not found";
    QTest::newRow("abstract class") << stream("TBaseIndicator", {}) << "Cannot create TBaseIndicator";
    QTest::newRow("not an instrument") << stream("TFont", {}) << "Class TFont is not an instrument";
    QTest::newRow("bad signature") << QByteArray("TPF1") + record("TIndicatorLabel", {})
                                   << "Invalid stream format";

    QTest::newRow("string for an integer") << label(entry("Width", string("1")))
                                           << "Invalid value for property Width";
    // Refused even though 1.0 is a whole number. The opposite direction is allowed:
    // anyOrderAndAbsentProperties reads an integer into Current.
    QTest::newRow("extended for an integer") << label(entry("Width", '\x05' + bytesOf(DoubleToExtended(1))))
                                             << "Invalid value for property Width";
    QTest::newRow("tag out of the table") << label(entry("Width", "\x0E")) << "Invalid value for property Width";
    const auto int32 = [](qint32 value) { return '\x04' + le32(quint32(value)); };
    // Places and sizes no screen can show: a damaged file, refused before any image is made.
    QTest::newRow("width beyond any screen") << label(entry("Width", int32(2000000000)))
                                             << "Invalid value for property Width";
    QTest::newRow("height beyond any screen") << label(entry("Height", int32(8193)))
                                              << "Invalid value for property Height";
    QTest::newRow("left past 16 bits") << label(entry("Left", int32(2147483000)))
                                       << "Invalid value for property Left";
    QTest::newRow("top below 16 bits") << label(entry("Top", int32(-32769))) << "Invalid value for property Top";
    QTest::newRow("font taller than a screen") << label(entry("Font.Height", int32(-8192)))
                                               << "Invalid value for property Font.Height";
    // The absolute value of INT_MIN does not fit in an int, so a check that negates the height
    // before comparing would overflow. The bound has to be tested without that step.
    QTest::newRow("font of the lowest integer") << label(entry("Font.Height", int32(INT_MIN)))
                                                << "Invalid value for property Font.Height";
    QTest::newRow("font size beyond a screen") << label(entry("Font.Size", int32(8192)))
                                               << "Invalid value for property Font.Size";
    QTest::newRow("integer for a boolean") << label(entry("Visible", int8(1)))
                                           << "Invalid value for property Visible";
    QTest::newRow("identifier for a string") << label(entry("Hint", ident("abc")))
                                             << "Invalid value for property Hint";
    QTest::newRow("integer for an enumeration") << label(entry("Mode", int8(1)))
                                                << "Invalid value for property Mode";
    QTest::newRow("unknown enumeration name") << label(entry("Mode", ident("Foo")))
                                              << "Unknown identifier Foo for property Mode";
    QTest::newRow("unknown colour name") << label(entry("Color", ident("clFoo")))
                                         << "Unknown identifier clFoo for property Color";
    QTest::newRow("unknown cursor name") << label(entry("Cursor", ident("crFoo")))
                                         << "Unknown identifier crFoo for property Cursor";
    QTest::newRow("unknown set element") << label(entry("Font.Style", '\x0B' + shortString("fsFoo") + '\0'))
                                         << "Unknown identifier fsFoo for property Font.Style";
    // 300 does not fit in one byte. Cut down to 8 bits it would pass as 44, so the range must be
    // checked before the conversion.
    QTest::newRow("charset out of range") << label(entry("Font.Charset", hex("03 2C 01")))
                                          << "Invalid value for property Font.Charset";
    QTest::newRow("a font as one value") << label(entry("LabelFont", int8(1)))
                                         << "Invalid value for property LabelFont";
    // The two lengths agree here, 8 being 4 + 4, so it is the content that is refused. In the next
    // row the inner length of 9 exceeds the 1 byte that is left.
    QTest::newRow("bitmap that is none") << probe(entry("Picture.Data", '\x0A' + le32(8) + le32(4) + "junk"))
                                         << "Invalid bitmap in property Picture.Data";
    QTest::newRow("bitmap longer than its data") << probe(entry("Picture.Data", '\x0A' + le32(5) + le32(9) + "B"))
                                                 << "Invalid bitmap in property Picture.Data";

    // Children are dropped, but their classes must still be known, at any depth.
    QTest::newRow("child of an unknown class") << label({}, record("TFoo", {})) << "Class TFoo not found";
    QTest::newRow("grandchild of an unknown class")
        << label({}, record("TTimerSpeedButton", {}, record("TFoo", {}))) << "Class TFoo not found";
    QTest::newRow("child value with a bad tag")
        << label({}, record("TTimerSpeedButton", entry("Left", "\x0E"))) << "Invalid value for property Left";
    // 00 ends a list and is no value by itself, so outside a list it is an error like an
    // unassigned tag.
    QTest::newRow("end of list as a child value")
        << label({}, record("TTimerSpeedButton", entry("Left", hex("00")))) << "Invalid value for property Left";
    // Each 01 opens another list inside the last. The three zeros that end the records close three
    // of them, and then the data is at its end. A reader that called itself for each level would
    // need 100000 stack frames to get there.
    QTest::newRow("child list never closed")
        << label({}, record("TTimerSpeedButton", entry("Items", QByteArray(100000, '\x01'))))
        << "Stream read error";
    // The loop wraps the first record 16 times, which puts 17 levels of children below the label.
    QByteArray nested = record("TTimerSpeedButton", {});
    for (int i = 0; i < 16; ++i)
        nested = record("TTimerSpeedButton", {}, nested);
    QTest::newRow("children nested too deeply") << label({}, nested) << "Components nested too deeply";
    // The prefix says a position follows, but the value has tag 06, a string, where an integer is
    // needed.
    QTest::newRow("bad child position") << label({}, hex("F2 06 01 31") + record("TIndicatorLabel", {}))
                                        << "Invalid child position";

    // Lengths from nowhere: they must fail at once, not allocate.
    QTest::newRow("2 GB long string") << label(entry("Hint", '\x0C' + le32(0x7FFFFFFF) + "abc"))
                                      << "Stream read error";
    // As a signed 32-bit number this length would be -1, which passes a plain check against an
    // upper limit.
    QTest::newRow("4 GB long string") << label(entry("Hint", '\x0C' + le32(0xFFFFFFFF) + "abc"))
                                      << "Stream read error";
    QTest::newRow("2 GB binary") << probe(entry("Series", '\x0A' + le32(0x7FFFFFF0) + "abc"))
                                 << "Stream read error";
    // The inner length is the outer one less 4, so the two agree with each other. What shows them
    // to be wrong is the amount of data that follows.
    QTest::newRow("2 GB bitmap") << probe(entry("Picture.Data", '\x0A' + le32(0x7FFFFFF0) + le32(0x7FFFFFEC)))
                                 << "Stream read error";
    QTest::newRow("empty") << QByteArray() << "Stream read error";
    // 0x40 announces a class name of 64 characters, and none follow.
    QTest::newRow("junk after the signature") << QByteArray("TPF0\x40", 5) << "Stream read error";
}

void TestComponentStream::readErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Declared outside the try block, so that it is still there to be asked after the exception
    // has unwound the read.
    TCountedClasses counted;
    try {
        ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, counted.Classes());
        QFAIL("read without an error");
    } catch (const EStreamError &error) {
        QCOMPARE(error.message(), message);
    }
    // Many of these errors come after the instrument was made. The reader must destroy it before
    // the exception gets out.
    QCOMPARE(counted.Alive(), 0);
}

// Names are found whatever their letter case, and so are their bounds: a
// name spelt otherwise must not carry a size past them.
void TestComponentStream::boundsHoldInAnyLetterCase_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qint32>("value");
    // The smallest values that are refused, taken from the limits themselves, so the rows follow
    // if a limit changes.
    const qint32 pastExtent = StoredGeometry::MaxExtent + 1;
    const qint32 pastPosition = StoredGeometry::MaxPosition + 1;
    const qint32 pastFont = StoredGeometry::MaxFontHeight + 1;
    QTest::newRow("WIDTH") << QByteArray("WIDTH") << pastExtent;
    QTest::newRow("width") << QByteArray("width") << pastExtent;
    QTest::newRow("wIdTh") << QByteArray("wIdTh") << pastExtent;
    QTest::newRow("WIDTH of two thousand million") << QByteArray("WIDTH") << qint32(2000000000);
    QTest::newRow("HEIGHT") << QByteArray("HEIGHT") << pastExtent;
    QTest::newRow("height") << QByteArray("height") << pastExtent;
    QTest::newRow("LEFT") << QByteArray("LEFT") << pastPosition;
    QTest::newRow("left below") << QByteArray("left") << qint32(StoredGeometry::MinPosition - 1);
    QTest::newRow("TOP") << QByteArray("TOP") << pastPosition;
    QTest::newRow("Font.HEIGHT") << QByteArray("Font.HEIGHT") << pastFont;
    // Font heights may be negative, so the limit holds on both sides of zero.
    QTest::newRow("font.height") << QByteArray("font.height") << -pastFont;
    QTest::newRow("FONT.hEiGhT") << QByteArray("FONT.hEiGhT") << pastFont;
    QTest::newRow("LabelFont.HEIGHT") << QByteArray("LabelFont.HEIGHT") << pastFont;
    // A size is refused at the height limit already, not just one past it.
    QTest::newRow("Font.SIZE") << QByteArray("Font.SIZE") << qint32(StoredGeometry::MaxFontHeight);
    QTest::newRow("labelfont.size") << QByteArray("labelfont.size") << qint32(StoredGeometry::MaxFontHeight);
}

void TestComponentStream::boundsHoldInAnyLetterCase()
{
    QFETCH(QByteArray, path);
    QFETCH(qint32, value);
    const QByteArray bytes = stream("TIndicatorLabel", entry(path, '\x04' + le32(quint32(value))));
    TCountedClasses counted;
    try {
        ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, counted.Classes());
        QFAIL("read without an error");
    } catch (const EStreamError &error) {
        // The message repeats the name as the stream spells it, WIDTH for instance, not as the
        // class declares it.
        QCOMPARE(error.message(), QStringLiteral("Invalid value for property ") + QString::fromLatin1(path));
    }
    QCOMPARE(counted.Alive(), 0);
}

void TestComponentStream::everyTruncationFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    TIndicatorLabel label;
    // The header, the long hint and the fractional value bring in short strings, a four-byte
    // length and an extended number, so cuts fall inside each of these forms.
    label.setHeader(QStringLiteral("Уровень"));
    label.setHint(QString(300, u'h'));
    label.WriteCurrent(-2.5);
    label.setSymbolsAmount(4);
    QTest::newRow("label") << ComponentStream::ComponentBytes(label);

    TProbe probe;
    probe.setPicture(QImage(2, 2, QImage::Format_RGB32));
    probe.setSeries("abc");
    probe.setColor(ColorFromValue(0x102030));
    probe.Font()->setStyle(TFont::fsStrikeOut);
    QTest::newRow("probe") << ComponentStream::ComponentBytes(probe);
    QTest::newRow("with children") << ComponentStream::ComponentBytes(TProbeOwner());
    // The position after the prefix takes two bytes, 00 01 for 256, so a cut can fall in the
    // middle of it.
    QTest::newRow("with prefix")
        << "TPF0" + hex("F2 03 00 01") + record("TIndicatorLabel", entry("Width", int8(50)));
}

void TestComponentStream::everyTruncationFails()
{
    QFETCH(QByteArray, bytes);
    TCountedClasses counted;
    // The full stream has to read without error first; otherwise the failures below would prove
    // nothing. The object is gone at the end of this statement, so the count starts from 0.
    QVERIFY(ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes, counted.Classes()));
    // Starts with no bytes at all and ends with just the final zero missing, the one that closes
    // the list of children. Even that one may not be taken as given.
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        QVERIFY_THROWS_EXCEPTION(EStreamError,
                                 ComponentStream::ComponentFromBytesAs<TBaseIndicator>(bytes.left(size), counted.Classes()));
        QCOMPARE(counted.Alive(), 0);
    }
}

// ---------------------------------------------------------------------------
// Class registry

void TestComponentStream::registryRegistersAncestors()
{
    TClassRegistry classes;
    QVERIFY(!classes.IsRegistered("TIndicatorLabel"));
    classes.RegisterClass<TIndicatorLabel>();
    // The one registration above is enough for the whole chain of base classes up to QObject.
    for (const char *name : {"TIndicatorLabel", "TBaseIndicator", "TBufferedControl", "QWidget", "QObject"})
        QVERIFY2(classes.IsRegistered(QString::fromLatin1(name)), name);
    QVERIFY(qobject_cast<TIndicatorLabel *>(classes.Create("TIndicatorLabel").get()));
    // Being registered is not the same as being creatable: these names are known as ancestors, and
    // Create still throws for them.
    QVERIFY_THROWS_EXCEPTION(EStreamError, classes.Create("TBaseIndicator"));
    QVERIFY_THROWS_EXCEPTION(EStreamError, classes.Create("QWidget"));

    // An ancestor with an invokable constructor can be made all the same.
    classes.RegisterClass<TProbeChild>();
    const auto probe = classes.Create("TProbe");
    // Comparing meta-object addresses demands exactly a TProbe. A qobject_cast would also accept
    // the TProbeChild that was registered.
    QCOMPARE(probe->metaObject(), &TProbe::staticMetaObject);
}

void TestComponentStream::registryReRegisteringIsNoOp()
{
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    classes.RegisterClass<TIndicatorLabel>();
    classes.RegisterClass(TBaseIndicator::staticMetaObject);
    // Registered once more without a factory. The factory from the first call must stay, as the
    // creation below needs it.
    classes.RegisterClass(TIndicatorLabel::staticMetaObject);
    QVERIFY(qobject_cast<TIndicatorLabel *>(classes.Create("TIndicatorLabel").get()));
}

void TestComponentStream::registryNameClash()
{
    TClassRegistry classes;
    classes.RegisterClass<TIndicatorLabel>();
    // Another class under a taken name: a copy of the meta-object says the same name.
    const QMetaObject impostor = TIndicatorLabel::staticMetaObject;
    try {
        // The copy has the same name but another address, which makes it a different class to the
        // registry.
        classes.RegisterClass(impostor);
        QFAIL("registered a second class under the name");
    } catch (const EStreamError &error) {
        QCOMPARE(error.message(), QStringLiteral("Class name TIndicatorLabel is already registered"));
    }
    // An ancestor's name counts as taken too, and a clash registers nothing.
    const QMetaObject baseImpostor = TBaseIndicator::staticMetaObject;
    // A new registry, so that the clash is with a name registered as an ancestor and not with the
    // label's own.
    TClassRegistry fresh;
    fresh.RegisterClass<TIndicatorLabel>();
    QVERIFY_THROWS_EXCEPTION(EStreamError, fresh.RegisterClass(baseImpostor));
    // A bare name may not take over one that already belongs to a real class.
    QVERIFY_THROWS_EXCEPTION(EStreamError, fresh.RegisterClassName("QObject"));
}

void TestComponentStream::registryNameOnly()
{
    TClassRegistry classes;
    classes.RegisterClassName("TEdit", [] { return std::make_unique<QObject>(); });
    // Repeating a bare name is allowed and keeps the factory given first, or the creation below
    // would fail.
    classes.RegisterClassName("TEdit");
    QVERIFY(classes.IsRegistered("TEdit"));
    QVERIFY(classes.Create("TEdit"));
    // A name without a factory is known but cannot be created.
    classes.RegisterClassName("TMediaPlayer");
    QVERIFY_THROWS_EXCEPTION(EStreamError, classes.Create("TMediaPlayer"));
    try {
        // A name that was never registered gives its own message, the same one readErrors expects
        // for an unknown class in a stream.
        classes.Create("TSpinButton");
        QFAIL("created an unknown class");
    } catch (const EStreamError &error) {
        QCOMPARE(error.message(), QStringLiteral("Class TSpinButton not found"));
    }
}

// Creates the application object before the tests run, which the widgets built here need. The moc
// output is included after it because classes with Q_OBJECT are declared in a source file and not
// in a header.
QTEST_MAIN(TestComponentStream)
#include "tst_componentstream.moc"
