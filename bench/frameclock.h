#pragma once

// The gaps between the frames a window shows, for the frame benchmarks.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickWindow>

#include <vector>

namespace zarn_bench {

// Gaps between shown frames, milliseconds, in the order they came. frame()
// is called from the render thread (QQuickWindow::frameSwapped, direct),
// take() from the window's.
class FrameClock
{
public:
    FrameClock() { clock.start(); }
    // Counts the frames `window` shows and asks it for the next one as soon
    // as one is shown, so that the gaps are what the window's thread lets
    // through.
    void watch(QQuickWindow *window)
    {
        QObject::connect(
            window,
            &QQuickWindow::frameSwapped,
            window,
            [this, window] {
                frame();
                QMetaObject::invokeMethod(window, &QQuickWindow::update, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        window->update();
    }
    void frame()
    {
        QMutexLocker lock(&mutex);
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            gaps.push_back(double(now - last) / 1e6);
        last = now;
    }
    // The gaps since the last call.
    std::vector<double> take()
    {
        QMutexLocker lock(&mutex);
        std::vector<double> taken;
        taken.swap(gaps);
        last = -1;
        return taken;
    }

private:
    QMutex mutex;
    QElapsedTimer clock;
    qint64 last = -1;
    std::vector<double> gaps;
};

} // namespace zarn_bench
