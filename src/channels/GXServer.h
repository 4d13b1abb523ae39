#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>

class TProject;

// The automation object: another program reads the project's inputs and
// outputs, sets inputs, starts and stops the exchange and has the station
// open a project. Every member acts on the one project, on the user
// interface thread, one call at a time.
//
// On the bus the members are those of the interface Tarvel.IGXServer
// (resources/dbus/Tarvel.GXServer.xml); the adaptor generated from that
// description calls the members below. Called from the bus, a member that
// fails answers with a D-Bus error carrying its message and changes
// nothing; called directly, it throws (std::out_of_range for an index).
class TGXServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(int InputCount READ InputCount)
    Q_PROPERTY(int OutputCount READ OutputCount)

public:
    static const QString ServiceName;
    static const QString ObjectPath;
    static const QString InterfaceName;
    // The error a negative index gives, and that of any other failure inside a member.
    static const QString ListIndexError;
    static const QString FailedError;
    // The name read for an index at or past the end.
    static const QString NotFound;

    explicit TGXServer(TProject &project, QObject *parent = nullptr);
    Q_DISABLE_COPY(TGXServer)

    int InputCount() const;
    int OutputCount() const;
    double GetInputAt(int Index);
    double GetOutputAt(int Index);
    QDBusVariant GetInNameAt(int Index);
    QDBusVariant GetoutNameAt(int Index);
    void SetInputAt(int Index, double Value);
    void StartExchange();
    void StopExchange();
    // Returns at once: when the file exists, the project opens at the
    // display timer's next event (OpenPrjByClienDemand).
    void OpenProject(const QString &FileName);

    // The file the last accepted OpenProject named.
    const QString &RequestedProject() const { return m_requestedProject; }

signals:
    // A client starts the exchange: from now on the station's own start
    // leaves the run tool bar as it is.
    void automationStarted();

private:
    void OpenPrjByClienDemand();
    // Runs a member; an error inside it goes back to a bus client as a
    // D-Bus error and is thrown on to a direct caller.
    template<typename Member>
    auto Guarded(Member member) -> decltype(member());

    TProject &m_project;
    QString m_requestedProject;
};
