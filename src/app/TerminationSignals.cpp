/*
 * Carries a signal number through a process-wide pipe from the handler to a Qt socket notifier,
 * which reads it back in the event loop.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT};

// The pipe's ends; the handler may touch nothing else.
int SignalPipe[2] = {-1, -1};

void ForwardSignal(int signal)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &number, 1);
    errno = saved;
}

void Handle(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so a full pipe fails the handler's write instead of hanging it.
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationSignals::readSignal);
    // Comes last: the handler needs the pipe open.
    Handle(ForwardSignal);
}

TTerminationSignals::~TTerminationSignals()
{
    // Comes before the closing, or a late signal could write to a closed or reused descriptor.
    Handle(SIG_DFL);
    for (int &end : SignalPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void TTerminationSignals::readSignal()
{
    unsigned char number = 0;
    if (::read(SignalPipe[0], &number, 1) != 1)
        return;
    Handle(SIG_DFL);
    // A second number already in the pipe stays unread, so received is emitted at most once.
    m_notifier->setEnabled(false);
    emit received(number);
}
