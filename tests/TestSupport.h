#pragma once

#include "toolkit/Dialogs.h"
#include "toolkit/Rect.h"

#include <QByteArray>
#include <QFile>
#include <QMetaProperty>
#include <QObject>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/resource.h>

#include <csignal>
#include <memory>

#include <QTest>

// Readable failures for our geometry types (found by QCOMPARE through ADL).
inline char *toString(const TRect &r)
{
    return QTest::toString(QStringLiteral("TRect(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom));
}

inline char *toString(const TPoint &p)
{
    return QTest::toString(QStringLiteral("TPoint(%1, %2)").arg(p.X).arg(p.Y));
}

// Every published value of two objects, sub-objects by their own properties.
inline void comparePublished(const QObject &saved, const QObject &read, const QByteArray &path = {})
{
    const QMetaObject *meta = saved.metaObject();
    QCOMPARE(read.metaObject(), meta);
    // An instrument's own values start with its base class's; the base is
    // found by name, so that every layer's tests may use this header.
    const QMetaObject *indicator = meta;
    while (indicator && qstrcmp(indicator->className(), "TBaseIndicator") != 0)
        indicator = indicator->superClass();
    const int first = indicator ? indicator->propertyOffset() : QObject::staticMetaObject.propertyCount();
    for (int i = first; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QByteArray name = path + property.name();
        const QVariant a = property.read(&saved);
        const QVariant b = property.read(&read);
        if (property.metaType().flags() & QMetaType::PointerToQObject) {
            comparePublished(*a.value<QObject *>(), *b.value<QObject *>(), name + '.');
            if (QTest::currentTestFailed())
                return;
        } else {
            QVERIFY2(a == b, name.constData());
        }
    }
}

// A file's bytes, empty when it cannot be read.
inline QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `bytes` as the whole file; false when any of it could not be written.
inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A full disk for the writes of this process: files stop growing at the
// limit and the write that would pass it fails (no signal kills us).
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    Q_DISABLE_COPY(TFileSizeLimit)

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
