#pragma once

// Letting this thread's event loop run until it is idle, for the checks that
// something did not happen. Such a check first waits for the event that
// would have made it happen (the stale reply sent, the connection gone, the
// request answered), then settles the loop, so that whatever that event set
// off on this thread has run: the test never sits out a fixed time, and on a
// busy machine it still looks only once the event is there.

#include <QObject>
#include <QTest>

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

} // namespace zarn_test
