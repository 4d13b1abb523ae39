#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT, taken from the signal handler to the event loop: the
// handler only writes the signal's number into a pipe, and `received` is
// emitted from the loop, where the station can close its files and keep its
// work. The first signal puts the system's own handling back, so that a
// second one ends a station that hangs on its way out. One at a time.
class TTerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;
    Q_DISABLE_COPY(TTerminationSignals)

signals:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
