#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <QTest>

// A session bus of the test's own: a dbus-daemon started for it and ended
// with it, so that tests running side by side never meet on one bus name.
// `environment` is the daemon's, and so that of every program the bus
// starts for a client.
class TPrivateBus
{
public:
    explicit TPrivateBus(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_daemon.setProcessEnvironment(environment);
        // Its complaints about limits it may not raise are no test's business.
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
    }
    ~TPrivateBus()
    {
        for (const QString &name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    Q_DISABLE_COPY(TPrivateBus)

    bool IsUp() const { return !m_address.isEmpty(); }
    QString Address() const { return m_address; }

    // A connection of its own to this bus, under a name unique in the process.
    QDBusConnection Connect(const QString &name)
    {
        const QString unique = name + QLatin1Char('@') + m_address;
        m_connections.append(unique);
        return QDBusConnection::connectToBus(m_address, unique);
    }

    // The environment a program needs to take this bus for its session bus.
    QProcessEnvironment Environment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const
    {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return environment;
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// A call that lets this thread's events run until the answer comes: the
// server may live in the calling thread, which must go on serving.
inline QDBusMessage CallAndServe(const QDBusConnection &client, const QDBusMessage &call, int timeout = 10000)
{
    QDBusPendingCall pending = client.asyncCall(call, timeout);
    if (!QTest::qWaitFor([&pending] { return pending.isFinished(); }, timeout))
        return QDBusMessage::createError(QStringLiteral("Tarvel.Test.Timeout"), QStringLiteral("no answer"));
    return pending.reply();
}
