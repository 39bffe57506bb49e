#pragma once

// The start-up benchmark's programs tell their driver when their window has
// shown its first frame: one line "frame" on standard output.

#include <QQuickWindow>

#include <atomic>
#include <cstdio>

namespace zarn_bench {

inline void reportFirstFrame(QQuickWindow *window)
{
    if (!window) {
        std::fputs("no window\n", stdout);
        std::fflush(stdout);
        return;
    }
    // The threaded render loop swaps on its render thread: the report is
    // written from there, at once.
    static std::atomic_flag reported = ATOMIC_FLAG_INIT;
    QObject::connect(
        window,
        &QQuickWindow::frameSwapped,
        window,
        [] {
            if (reported.test_and_set())
                return;
            std::fputs("frame\n", stdout);
            std::fflush(stdout);
        },
        Qt::DirectConnection);
}

} // namespace zarn_bench
