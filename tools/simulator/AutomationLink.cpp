/*
 * Runs rounds of asynchronous D-Bus calls between the plant and the station. A round starts in
 * Exchange(), asks for the two counts, looks the names up if the counts differ from the stored
 * ones, reads the matched outputs and then writes the matched inputs. Each stage hands its replies
 * to the next through CallAll(), so control returns to the event loop in between. The name tables
 * and counts outlive a round until Forget() resets them, and m_busy keeps rounds from overlapping.
 */
#include "AutomationLink.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

const QString ServiceName = QStringLiteral("Tarvel.GXServer");
const QString ObjectPath = QStringLiteral("/Tarvel/GXServer");
const QString InterfaceName = QStringLiteral("Tarvel.IGXServer");

void Say(const QString &text)
{
    std::fprintf(stderr, "tarvel-simulator: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool IsReply(const QDBusMessage &reply)
{
    // The check for arguments matters as much as the type: Result() takes the first argument
    // without looking, so it may only be called after this returned true.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

// The first argument of a reply, a variant opened.
QVariant Result(const QDBusMessage &reply)
{
    const QVariant first = reply.arguments().first();
    // Properties.Get wraps its answer in a variant, so a count needs opening here, while a plain
    // value passes through as it is.
    return first.canConvert<QDBusVariant>() ? first.value<QDBusVariant>().variant() : first;
}

template<size_t N>
int IndexOf(const std::array<const char *, N> &names, const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QString::fromUtf8(names[i]))
            return int(i);
    return -1;
}

template<size_t N>
QStringList Unmatched(const std::array<const char *, N> &names, const std::array<int, N> &found)
{
    QStringList missing;
    for (size_t i = 0; i < N; ++i)
        if (found[i] < 0)
            missing.append(QString::fromUtf8(names[i]));
    return missing;
}

} // namespace

TAutomationLink::TAutomationLink(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_watcher(ServiceName, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    const Plant::Controls start;
    // The order must be that of Plant::ControlNames, because m_outputOf and m_controls share their
    // index. Until a read succeeds the set point stays at 20 and the others at 0.
    m_controls = {start.Pump, start.Valve, start.SetPoint, start.Amplitude};
    Forget();
    // Another station that takes the name may hold another project, and it
    // has not been started by us.
    connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        Forget();
        m_started = false;
    });
}

QDBusMessage TAutomationLink::Call(const QString &member, const QVariantList &arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(ServiceName, ObjectPath, InterfaceName, member);
    message.setArguments(arguments);
    // Without this the bus could launch an activatable service just because it was called.
    message.setAutoStartService(false);
    return message;
}

void TAutomationLink::CallAll(const QList<QDBusMessage> &calls, std::function<void(const Replies &)> done)
{
    // With nothing to send no watcher would ever finish, so `done` runs at once, before CallAll()
    // returns. A round with no matched output gets to ValuesRead() this way.
    if (calls.isEmpty()) {
        done({});
        return;
    }
    // Shared by the handlers, which run after this function has returned. Replies may come in any
    // order: each goes to the slot of its call, and `left` tells which one is the last.
    auto replies = std::make_shared<Replies>(calls.size());
    auto left = std::make_shared<qsizetype>(calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // A call that cannot go out at all finishes at once, from the event loop.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(calls[i], CallTimeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [replies, left, i, done](QDBusPendingCallWatcher *finished) {
                    (*replies)[i] = finished->reply();
                    // The watcher is still emitting its signal here, so it must not be deleted
                    // directly.
                    finished->deleteLater();
                    if (--*left == 0)
                        done(*replies);
                });
    }
}

void TAutomationLink::Exchange(const Plant::Readings &readings)
{
    // Readings offered during a round are dropped, not queued. Every path that ends a round must
    // clear m_busy, or no further round would start.
    if (m_busy)
        return;
    m_busy = true;
    // Kept as a copy because they are written only at the end of the round, several replies later.
    m_readings = readings;
    const auto count = [](const QString &name) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            ServiceName, ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        message.setArguments({InterfaceName, name});
        message.setAutoStartService(false);
        return message;
    };
    CallAll({count(QStringLiteral("InputCount")), count(QStringLiteral("OutputCount"))},
            [this](const Replies &replies) { CountsRead(replies); });
}

void TAutomationLink::CountsRead(const Replies &replies)
{
    if (!IsReply(replies[0]) || !IsReply(replies[1])) {
        Missing();
        m_busy = false;
        return;
    }
    const int inputs = Result(replies[0]).toInt();
    const int outputs = Result(replies[1]).toInt();
    // After Forget() the stored counts are -1, which no real count equals, so the names are looked
    // up again.
    if (inputs == m_inputCount && outputs == m_outputCount) {
        Trade();
        return;
    }
    // The names of a project can only be asked one by one.
    QList<QDBusMessage> calls;
    for (int i = 0; i < inputs; ++i)
        calls.append(Call(QStringLiteral("GetInNameAt"), {i}));
    for (int i = 0; i < outputs; ++i)
        calls.append(Call(QStringLiteral("GetoutNameAt"), {i}));
    CallAll(calls, [this, inputs, outputs](const Replies &names) { NamesRead(inputs, outputs, names); });
}

void TAutomationLink::NamesRead(int inputs, int outputs, const Replies &replies)
{
    for (const QDBusMessage &reply : replies) {
        // One failed reply discards the whole lookup. Storing the counts with a name left out
        // would keep later rounds from asking for it.
        if (!IsReply(reply)) {
            // Asked again next round.
            Forget();
            m_busy = false;
            return;
        }
    }
    m_inputOf.fill(-1);
    m_outputOf.fill(-1);
    // The first variable of a name is the one: that is how the station's own
    // lists show them.
    for (qsizetype i = 0; i < replies.size(); ++i) {
        const QString name = Result(replies[i]).toString();
        // Input names come first, then output names: with 3 inputs, reply 4 is output 1.
        if (i < inputs) {
            const int reading = IndexOf(Plant::ReadingNames, name);
            if (reading >= 0 && m_inputOf[size_t(reading)] < 0)
                m_inputOf[size_t(reading)] = int(i);
        } else {
            const int control = IndexOf(Plant::ControlNames, name);
            if (control >= 0 && m_outputOf[size_t(control)] < 0)
                m_outputOf[size_t(control)] = int(i - inputs);
        }
    }
    m_inputCount = inputs;
    m_outputCount = outputs;
    m_saidWaiting = false;
    QString found = QStringLiteral("the station is there: %1 inputs, %2 outputs").arg(inputs).arg(m_outputCount);
    const QStringList missing = Unmatched(Plant::ReadingNames, m_inputOf) + Unmatched(Plant::ControlNames, m_outputOf);
    if (!missing.isEmpty())
        found += QStringLiteral("; it has no %1").arg(missing.join(QStringLiteral(", ")));
    Say(found);
    // Sent once per owner of the name, and its answer is not awaited. A round that merely timed
    // out does not send it again.
    if (!m_started) {
        m_started = true;
        m_bus.asyncCall(Call(QStringLiteral("StartExchange")), CallTimeout);
    }
    Trade();
}

void TAutomationLink::Trade()
{
    QList<QDBusMessage> calls;
    for (const int output : m_outputOf)
        if (output >= 0)
            calls.append(Call(QStringLiteral("GetOutputAt"), {output}));
    CallAll(calls, [this](const Replies &replies) { ValuesRead(replies); });
}

void TAutomationLink::ValuesRead(const Replies &replies)
{
    // Replies exist only for matched outputs, so they need an index of their own. With m_outputOf
    // at {4, -1, 0, -1}, reply 0 belongs to control 0 and reply 1 to control 2. If the owner
    // changed during the wait, Forget() has set every entry to -1 and nothing is read or written.
    qsizetype next = 0;
    for (size_t control = 0; control < m_outputOf.size(); ++control) {
        if (m_outputOf[control] < 0)
            continue;
        const QDBusMessage &reply = replies[next++];
        if (IsReply(reply))
            m_controls[control] = Result(reply).toDouble();
    }
    // Nobody waits for these: the next round writes again.
    for (size_t reading = 0; reading < m_inputOf.size(); ++reading)
        if (m_inputOf[reading] >= 0)
            m_bus.send(Call(QStringLiteral("SetInputAt"), {m_inputOf[reading], m_readings[reading]}));
    m_busy = false;
}

void TAutomationLink::Missing()
{
    Forget();
    if (m_saidWaiting)
        return;
    m_saidWaiting = true;
    Say(QStringLiteral("waiting for the station on the session bus (%1)").arg(ServiceName));
}

void TAutomationLink::Forget()
{
    m_inputCount = -1;
    m_outputCount = -1;
    m_inputOf.fill(-1);
    m_outputOf.fill(-1);
}
