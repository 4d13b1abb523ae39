#include "GXServer.h"
#include "GXServerAdaptor.h"

#include "project/Exchange.h"
#include "project/Project.h"
#include "project/Variables.h"

#include <QDBusMessage>
#include <QFileInfo>
#include <QPointer>
#include <QStandardItemModel>

#include <exception>
#include <stdexcept>

const QString TGXServer::ServiceName = QStringLiteral("Tarvel.GXServer");
const QString TGXServer::ObjectPath = QStringLiteral("/Tarvel/GXServer");
const QString TGXServer::InterfaceName = QStringLiteral("Tarvel.IGXServer");
const QString TGXServer::ListIndexError = QStringLiteral("Tarvel.GXServer.Error.ListIndex");
const QString TGXServer::FailedError = QStringLiteral("Tarvel.GXServer.Error.Failed");
const QString TGXServer::NotFound = QStringLiteral("Not Found!!");

namespace {

// A negative index is no place in a list: the call fails as a list's own
// index check does, before anything is touched.
void CheckIndex(int index)
{
    if (index < 0)
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

} // namespace

TGXServer::TGXServer(TProject &project, QObject *parent)
    : QObject(parent)
    , m_project(project)
{
    // The adaptor is the object's face on the bus; it goes with the object.
    new TGXServerAdaptor(this);
}

template<typename Member>
auto TGXServer::Guarded(Member member) -> decltype(member())
{
    try {
        return member();
    } catch (const std::exception &error) {
        if (!calledFromDBus())
            throw;
        const bool index = dynamic_cast<const std::out_of_range *>(&error) != nullptr;
        sendErrorReply(index ? ListIndexError : FailedError, QString::fromStdString(error.what()));
        return decltype(member())();
    }
}

int TGXServer::InputCount() const
{
    return int(m_project.InValues.size());
}

int TGXServer::OutputCount() const
{
    return int(m_project.OutValues.size());
}

double TGXServer::GetInputAt(int Index)
{
    return Guarded([&] {
        CheckIndex(Index);
        return Index < InputCount() ? *m_project.InValues[size_t(Index)] : 0.0;
    });
}

double TGXServer::GetOutputAt(int Index)
{
    return Guarded([&] {
        CheckIndex(Index);
        // An output linked to no control instrument has no slot to read.
        const double *slot = Index < OutputCount() ? m_project.OutValues[size_t(Index)] : nullptr;
        return slot ? *slot : 0.0;
    });
}

QDBusVariant TGXServer::GetInNameAt(int Index)
{
    return Guarded([&] {
        CheckIndex(Index);
        const QStandardItem *entry = m_project.Inputs()->item(Index);
        return QDBusVariant(entry ? Variables::Name(entry) : NotFound);
    });
}

QDBusVariant TGXServer::GetoutNameAt(int Index)
{
    return Guarded([&] {
        CheckIndex(Index);
        const QStandardItem *entry = m_project.Outputs()->item(Index);
        return QDBusVariant(entry ? Variables::Name(entry) : NotFound);
    });
}

void TGXServer::SetInputAt(int Index, double Value)
{
    Guarded([&] {
        CheckIndex(Index);
        if (Index < InputCount())
            *m_project.InValues[size_t(Index)] = Value;
    });
}

void TGXServer::StartExchange()
{
    emit automationStarted();
    // Files that cannot be opened leave the exchange stopped; the call
    // still succeeds.
    m_project.Exchange().StartExchange();
}

void TGXServer::StopExchange()
{
    m_project.Exchange().StopExchange();
}

void TGXServer::OpenProject(const QString &FileName)
{
    // A folder, or a name that reaches nothing, is no project file.
    const QFileInfo file(FileName);
    if (!file.isFile())
        return;
    // The client's call must be over before the project it may still be
    // asking about goes: the display timer opens the new one.
    m_requestedProject = file.absoluteFilePath();
    const QPointer<TGXServer> self(this);
    m_project.Exchange().DemandAtDisplayTick([self] {
        if (self)
            self->OpenPrjByClienDemand();
    });
}

void TGXServer::OpenPrjByClienDemand()
{
    TExchange &exchange = m_project.Exchange();
    if (exchange.IsRunning())
        exchange.StopExchange();
    // No save question: the client decides. A file that cannot be read
    // completely is reported to the station's user, not to the client.
    m_project.OpenPrjFile(m_requestedProject);
}
