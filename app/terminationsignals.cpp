#include "terminationsignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "zarn.app")

namespace {

constexpr std::array<int, 3> handledSignals { SIGTERM, SIGINT, SIGHUP };

// The write end, read by the handler. Set before a handler is installed and
// reset only after every handler is gone again.
volatile sig_atomic_t writeEnd = -1;

// Async-signal-safe only: write() and errno. The socket is non-blocking, so
// a full buffer (a flood of signals) drops the byte instead of blocking the
// thread the signal interrupted; one byte already queued is enough.
void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

class TerminationSignals::Impl
{
public:
    std::array<int, 2> sockets { -1, -1 };
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<bool, handledSignals.size()> installed {};
};

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, d->sockets.data()) != 0) {
        qCWarning(lcApp, "No socket pair for the termination signals: %s", strerror(errno));
        d->sockets = { -1, -1 };
        return;
    }
    writeEnd = d->sockets[0];
    d->notifier = std::make_unique<QSocketNotifier>(qintptr(d->sockets[1]), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        ssize_t count;
        while ((count = ::read(d->sockets[1], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                Q_EMIT received(int(bytes[i]));
        }
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    // Restarted system calls: the interrupted thread carries on as if
    // nothing happened; the event loop does the rest.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        d->installed[i] = ::sigaction(handledSignals[i], &action, nullptr) == 0;
        if (!d->installed[i])
            qCWarning(lcApp, "No handler for signal %d: %s", handledSignals[i], strerror(errno));
    }
}

TerminationSignals::~TerminationSignals()
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (d->installed[i])
            ::sigaction(handledSignals[i], &fallback, nullptr);
    }
    d->notifier.reset();
    writeEnd = -1;
    for (const int socket : d->sockets) {
        if (socket >= 0)
            ::close(socket);
    }
}

bool TerminationSignals::isValid() const
{
    if (d->sockets[0] < 0)
        return false;
    for (const bool installed : d->installed) {
        if (!installed)
            return false;
    }
    return true;
}
