/*
 * Puts the automation object on a D-Bus connection and keeps the per-user service file that names
 * the program to start. Offer works on the live connection; the other functions work on that file,
 * whose place comes from ServiceFilePath alone, so writing and removing meet at the same path.
 * Where a step fails, the function stops, fills `error` and returns false; on success `error` is
 * left as it was.
 */
#include "AutomationBus.h"

#include "GXServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace AutomationBus {

namespace {

// The bus reads Exec= as a shell does, without running a shell: single
// quotes keep every character of the path, and a quote inside it is closed,
// escaped and opened again.
QString Quoted(const QString &text)
{
    QString quoted = text;
    // For example /opt/it's/gx comes out as '/opt/it'\''s/gx'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// A line break would end the Exec= line inside the path (and could add a
// line of its own to the file); no quoting helps there.
bool HasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

bool Offer(TGXServer &server, QDBusConnection &bus, QString &error)
{
    if (!bus.isConnected()) {
        error = QStringLiteral("no D-Bus session bus (%1)").arg(bus.lastError().message());
        return false;
    }
    // The object goes up before the name is asked for, so that a client that sees the name appear
    // finds the object already there.
    if (!bus.registerObject(TGXServer::ObjectPath, &server, QDBusConnection::ExportAdaptors)) {
        error = QStringLiteral("the object %1 is served already").arg(TGXServer::ObjectPath);
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        TGXServer::ServiceName, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        // Takes back the registration above, so that a later Offer does not find the path
        // occupied.
        bus.unregisterObject(TGXServer::ObjectPath);
        error = reply.isValid() ? QStringLiteral("the bus name %1 belongs to another program").arg(TGXServer::ServiceName)
                                : reply.error().message();
        return false;
    }
    return true;
}

QString ServiceFilePath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data + QStringLiteral("/dbus-1/services/") + TGXServer::ServiceName + QStringLiteral(".service");
}

QString ServiceFileText(const QString &program)
{
    // Both values go in at one pass, so a %1 or %2 within the path stays as it is.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 --automation\n")
        .arg(TGXServer::ServiceName, Quoted(program));
}

bool WriteServiceFile(const QString &program, QString &error)
{
    if (!QFileInfo(program).isAbsolute() || HasControlCharacter(program)) {
        error = QStringLiteral("the program's path cannot stand in a service file: %1").arg(program);
        return false;
    }
    const QString path = ServiceFilePath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).path());
        return false;
    }
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it at commit: after a failure an older
    // service file is still whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(ServiceFileText(program).toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool RemoveServiceFile(QString &error)
{
    QFile file(ServiceFilePath());
    // Asked first because remove fails for a file that is not there.
    if (!file.exists() || file.remove())
        return true;
    error = QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString());
    return false;
}

} // namespace AutomationBus
