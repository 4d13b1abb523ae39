#pragma once

#include "Plant.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QList>
#include <QObject>
#include <QVariantList>

#include <array>
#include <functional>

// The plant's side of the station's automation interface on the session
// bus: it finds the station's inputs and outputs by the plant's names, reads
// the controls from the outputs and sets the inputs to the readings. Every
// call is asynchronous with a short timeout, and a new round waits until the
// last one is over, so a station that is not there, goes away or hangs
// never holds up the plant. The station is never started for us: a plant
// waits for its station.
class TAutomationLink : public QObject
{
    Q_OBJECT

public:
    // How long one call may take before the station counts as gone for the round.
    static constexpr int CallTimeout = 1000;

    explicit TAutomationLink(const QDBusConnection &bus, QObject *parent = nullptr);
    Q_DISABLE_COPY(TAutomationLink)

    // One round with the station: looks the names up again when the counts
    // of inputs or outputs changed, reads the controls and writes `readings`.
    // Nothing happens while the last round is still out.
    void Exchange(const Plant::Readings &readings);
    // The controls as last read; those the station has no output for keep
    // the plant's defaults.
    const std::array<double, Plant::ControlCount> &Controls() const { return m_controls; }

private:
    using Replies = QList<QDBusMessage>;
    QDBusMessage Call(const QString &member, const QVariantList &arguments = {}) const;
    // Sends every call at once; `done` runs with the replies in call order
    // when the last has come (an error or a timeout is a reply too).
    void CallAll(const QList<QDBusMessage> &calls, std::function<void(const Replies &)> done);
    void CountsRead(const Replies &replies);
    void NamesRead(int inputs, int outputs, const Replies &replies);
    void Trade();
    void ValuesRead(const Replies &replies);
    // The station is not there (any longer): say so once, forget its names.
    void Missing();
    // Its names are looked up again next round.
    void Forget();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    std::array<double, Plant::ControlCount> m_controls;
    Plant::Readings m_readings{};
    // The station's counts the names were looked up for; -1 before.
    int m_inputCount = -1;
    int m_outputCount = -1;
    // The station's input of each reading and output of each control, or -1.
    std::array<int, Plant::ReadingCount> m_inputOf{};
    std::array<int, Plant::ControlCount> m_outputOf{};
    bool m_busy = false;
    // StartExchange went to the station that owns the name now.
    bool m_started = false;
    bool m_saidWaiting = false;
};
