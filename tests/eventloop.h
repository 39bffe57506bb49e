#pragma once

// Letting this thread's event loop run until it is idle, for the checks that
// something did not happen. Such a check first waits for the event that
// would have made it happen (the stale reply sent, the connection gone, the
// request answered), then settles the loop, so that whatever that event set
// off on this thread has run: the test never sits out a fixed time, and on a
// busy machine it still looks only once the event is there.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

#include <unistd.h>

namespace zarn_test {

// Returns after this thread's event loop has waited for events and served
// what was ready at least once since the call: a posted call runs at the
// start of a turn, before the turn looks at sockets and timers, so a second
// one posted from the first runs a whole turn later. False when that did
// not happen within `timeoutMs`, which only a stuck loop takes.
inline bool settle(int timeoutMs = 10000)
{
    QObject context;
    bool done = false;
    QMetaObject::invokeMethod(
        &context,
        [&context, &done] {
            QMetaObject::invokeMethod(
                &context, [&done] { done = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return QTest::qWaitFor([&done] { return done; }, timeoutMs);
}

// Whether every thread of this process but the calling one sleeps in a
// blocking call. Bytes that reach a socket, or an event posted to a thread,
// wake the thread waiting for them at once; it sleeps again only after it
// has served them.
inline bool otherThreadsAsleep()
{
    const QString self = QString::number(::gettid());
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        if (thread == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        const qsizetype name = line.lastIndexOf(')');
        if (name < 0 || line.mid(name + 2, 1) != "S")
            return false;
    }
    return true;
}

// settle() for the whole process: for checks whose event is served on
// another thread first (a network access manager's, the daemon facade's),
// which then posts its outcome here or connects to a server here. Returns
// once the other threads sleep and this loop has settled twice after that
// (a connection is accepted in one turn and read in the next) without
// waking any of them. Only for tests whose threads all wait for events: one
// that keeps computing never lets it return true.
inline bool settleProcess(int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (!QTest::qWaitFor(otherThreadsAsleep, int(deadline.remainingTime()))
            || !settle(int(deadline.remainingTime())) || !settle(int(deadline.remainingTime())))
            return false;
    } while (!otherThreadsAsleep());
    return true;
}

} // namespace zarn_test
