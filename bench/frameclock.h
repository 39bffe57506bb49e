#pragma once

// The gaps between the frames a window shows, for the frame benchmarks.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQuickWindow>

#include <atomic>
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
        watched = window;
        QObject::connect(
            window,
            &QQuickWindow::frameSwapped,
            window,
            [this, window] {
                frame();
                if (driving.load())
                    QMetaObject::invokeMethod(window, &QQuickWindow::update, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        window->update();
    }
    // Whether each shown frame asks for the next one (from watch() on), or
    // the window draws only when something in it changes, as it does for a
    // user: what the window thread spends then is the cost of the changes.
    void setDriving(bool on)
    {
        driving.store(on);
        if (on && watched)
            watched->update();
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
    QPointer<QQuickWindow> watched;
    std::atomic<bool> driving { true };
    QElapsedTimer clock;
    qint64 last = -1;
    std::vector<double> gaps;
};

} // namespace zarn_bench
