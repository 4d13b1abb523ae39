#pragma once

#include "app/MainForm.h"
#include "instruments/BaseIndicator.h"
#include "project/Exchange.h"
#include "project/Project.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Rect.h"

#include <QByteArray>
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
    const int first = meta->inherits(&TBaseIndicator::staticMetaObject)
                          ? TBaseIndicator::staticMetaObject.propertyOffset()
                          : QObject::staticMetaObject.propertyCount();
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

// What most tests start from: scripted dialogs, a home folder of its own,
// and no save question when it goes. startStation() brings the main window
// with its project; startProject() a project alone, as the exchange and
// the automation run it.
class TStationTest : public QObject
{
protected:
    void startStation()
    {
        prepare();
        m_main = std::make_unique<TMainForm>();
        adopt(m_main->Project());
    }

    void startProject()
    {
        prepare();
        m_ownProject = std::make_unique<TProject>();
        adopt(*m_ownProject);
    }

    void stopStation()
    {
        // A test may have destroyed the window, and the project with it.
        if (TProject *project = m_main ? &m_main->Project() : m_ownProject.get())
            project->setProjectFileName(QString());
        m_main.reset();
        m_ownProject.reset();
        m_project = nullptr;
        m_exchange = nullptr;
        m_dir.reset();
        m_dialogs.reset();
    }

    std::unique_ptr<TScopedScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TMainForm> m_main;
    TProject *m_project = nullptr;
    TExchange *m_exchange = nullptr;

private:
    void prepare()
    {
        m_dialogs = std::make_unique<TScopedScriptedDialogs>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void adopt(TProject &project)
    {
        m_project = &project;
        m_exchange = &project.Exchange();
        m_project->ProgramDir = m_dir->path() + QLatin1Char('/');
    }

    std::unique_ptr<TProject> m_ownProject;
};
