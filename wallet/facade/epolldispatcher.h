#pragma once

#include <QAbstractEventDispatcher>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

class QSocketNotifier;

// An event dispatcher for a thread that watches many sockets at once, as
// the daemon facade's does. Qt's own dispatchers hand every watched
// descriptor to poll() on each turn of the event loop, so a turn costs the
// more the more connections are open, however few of them have anything to
// say; this one keeps them in an epoll set, and a turn costs what is ready.
//
// Behaves as Qt's own for what runs on the thread: level-triggered socket
// notifiers (a hang-up or error wakes each kind, as poll() reports them),
// timers by their intervals, posted events, wakeUp() and interrupt() from
// any thread. A notifier's changes reach the epoll set just before the
// thread next waits, so switching one off and on again while handling an
// event costs one EPOLL_CTL_MOD then, however often it was switched.
// Install it with QThread::setEventDispatcher() before the thread starts.
class EpollDispatcher : public QAbstractEventDispatcher
{
public:
    explicit EpollDispatcher(QObject *parent = nullptr);
    ~EpollDispatcher() override;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    // The notifiers of one descriptor, at most one of each kind.
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        // Events the epoll set holds for it; 0 when it is not in the set.
        std::uint32_t watched = 0;
        // The serial the set holds for it, and its notifiers then: the
        // descriptor lost every notifier since, and got only other ones, when
        // its number went to a new socket, which is not in the set yet.
        std::uint32_t watchedSerial = 0;
        const QSocketNotifier *watchedBy[3] = {};
        // Changes whenever the descriptor loses its last notifier, so that
        // an event read before then never reaches a notifier registered
        // after it (the descriptor may be another socket's by then).
        std::uint32_t serial = 0;
        bool changed = false;
        bool used = false; // the descriptor has a notifier, or had one since the last turn
    };
    struct Timer
    {
        int id;
        qint64 intervalMs;
        Qt::TimerType type;
        QObject *object;
        qint64 dueNs;
        bool firing = false;
    };

    Watch &watchOf(int fd);
    // The descriptor's watch, or null.
    Watch *findWatch(int fd);
    void markChanged(int fd, Watch &watch);
    void applyChanges();
    // The epoll set holds `events` for the watch, on behalf of `notifiers`.
    static void noteWatched(Watch &watch, std::uint32_t events, const QSocketNotifier *const (&notifiers)[3]);
    int activateNotifiers(const struct epoll_event *events, int count);
    int activateTimers();
    // Milliseconds to the first due time of a timer not firing now, -1 without one.
    int timeToNextTimer() const;

    int epollFd = -1;
    int wakeFd = -1;
    std::atomic<bool> wakePending{false};
    // Something was posted by the thread itself since its turn began.
    bool postedHere = false;
    std::atomic<bool> interrupted{false};
    std::uint32_t nextSerial = 1;
    // Indexed by descriptor: the kernel hands out the lowest free number, so
    // the numbers in use stay few and dense, and a look-up is an index.
    std::vector<Watch> watches;
    std::vector<int> changedFds;
    std::vector<Timer> timers;
    // Room for the due timers of a turn, kept between turns.
    std::vector<std::pair<qint64, int>> dueTimers;
};
