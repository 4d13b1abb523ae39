#pragma once

#include <QString>

class QDBusConnection;
class TGXServer;

// How the automation server meets its clients on the user's session bus:
// the running station owns the bus name and serves the object, and the
// D-Bus service file lets the bus start a station for a client that asks
// for the name while none runs. The system bus is never used.
namespace AutomationBus {

// Serves `server` at its object path and takes its bus name, without
// queueing for it. False, with the reason in `error`, when the bus is not
// there or another program (a station started earlier) owns the name; the
// object is not served then.
bool Offer(TGXServer &server, QDBusConnection &bus, QString &error);

// $XDG_DATA_HOME/dbus-1/services/Tarvel.GXServer.service (XDG_DATA_HOME
// defaults to ~/.local/share).
QString ServiceFilePath();
// What the service file holds for a station at `program`, an absolute path:
// the bus starts it with --automation.
QString ServiceFileText(const QString &program);
// Writes the service file for `program`, making its folder when missing.
bool WriteServiceFile(const QString &program, QString &error);
// Removes the service file; having none already is no failure.
bool RemoveServiceFile(QString &error);

} // namespace AutomationBus
