#include "facade/epolldispatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Events one turn takes from the kernel; the rest wait for the next turn.
constexpr int eventsPerTurn = 256;
// The epoll data of the wake-up descriptor, which no socket's can be.
constexpr std::uint64_t wakeTag = ~std::uint64_t(0);

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t tag(int fd, std::uint32_t serial)
{
    return (std::uint64_t(serial) << 32) | std::uint32_t(fd);
}

// As poll() wakes Qt's own dispatchers: a hang-up or an error counts for
// every kind of notifier.
constexpr std::uint32_t readEvents = EPOLLIN | EPOLLHUP | EPOLLERR;
constexpr std::uint32_t writeEvents = EPOLLOUT | EPOLLHUP | EPOLLERR;
constexpr std::uint32_t exceptionEvents = EPOLLPRI | EPOLLHUP | EPOLLERR;

} // namespace

EpollDispatcher::EpollDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
    , epollFd(::epoll_create1(EPOLL_CLOEXEC))
    , wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (epollFd < 0 || wakeFd < 0)
        qFatal("EpollDispatcher: no epoll set or eventfd: %s", strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = wakeTag;
    if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event) != 0)
        qFatal("EpollDispatcher: the eventfd cannot be watched: %s", strerror(errno));
}

EpollDispatcher::~EpollDispatcher()
{
    ::close(wakeFd);
    ::close(epollFd);
}

EpollDispatcher::Watch &EpollDispatcher::watchOf(int fd)
{
    if (size_t(fd) >= watches.size())
        watches.resize(std::max(size_t(fd) + 1, watches.size() * 2));
    Watch &watch = watches[size_t(fd)];
    if (!watch.used) {
        watch = Watch{};
        watch.used = true;
        watch.serial = nextSerial++;
    }
    return watch;
}

EpollDispatcher::Watch *EpollDispatcher::findWatch(int fd)
{
    if (fd < 0 || size_t(fd) >= watches.size() || !watches[size_t(fd)].used)
        return nullptr;
    return &watches[size_t(fd)];
}

void EpollDispatcher::markChanged(int fd, Watch &watch)
{
    if (!watch.changed) {
        watch.changed = true;
        changedFds.push_back(fd);
    }
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    if (fd < 0)
        return;
    Watch &watch = watchOf(fd);
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        watch.read = notifier;
        break;
    case QSocketNotifier::Write:
        watch.write = notifier;
        break;
    case QSocketNotifier::Exception:
        watch.exception = notifier;
        break;
    }
    markChanged(fd, watch);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    Watch *watch = findWatch(fd);
    if (!watch)
        return;
    for (QSocketNotifier **kind : {&watch->read, &watch->write, &watch->exception}) {
        if (*kind == notifier)
            *kind = nullptr;
    }
    if (!watch->read && !watch->write && !watch->exception)
        watch->serial = nextSerial++;
    markChanged(fd, *watch);
}

void EpollDispatcher::noteWatched(Watch &watch, std::uint32_t events, const QSocketNotifier *const (&notifiers)[3])
{
    watch.watched = events;
    watch.watchedSerial = watch.serial;
    std::copy(std::begin(notifiers), std::end(notifiers), std::begin(watch.watchedBy));
}

void EpollDispatcher::applyChanges()
{
    for (const int fd : changedFds) {
        Watch *found = findWatch(fd);
        if (!found)
            continue;
        Watch &watch = *found;
        watch.changed = false;
        std::uint32_t wanted = 0;
        if (watch.read)
            wanted |= EPOLLIN;
        if (watch.write)
            wanted |= EPOLLOUT;
        if (watch.exception)
            wanted |= EPOLLPRI;
        if (wanted == 0) {
            // Out of the set, or a hang-up would wake the thread for good.
            // A descriptor closed meanwhile has left it by itself.
            if (watch.watched != 0)
                ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
            watch = Watch{};
            continue;
        }
        epoll_event event{};
        event.events = wanted;
        event.data.u64 = tag(fd, watch.serial);
        // The serial is part of the data, so it is set again after a change
        // even when the events stay. A descriptor closed and opened again
        // meanwhile is not in the set any more, and is added: at once when
        // it looks so, as a server's connection that ended and the next one
        // it accepted under the same number do, saving the modification
        // that would fail; else after that modification failed.
        const QSocketNotifier *const notifiers[3] = {watch.read, watch.write, watch.exception};
        bool same = watch.serial == watch.watchedSerial;
        for (const QSocketNotifier *notifier : notifiers) {
            same = same
                || (notifier && std::find(std::begin(watch.watchedBy), std::end(watch.watchedBy), notifier)
                                    != std::end(watch.watchedBy));
        }
        if (watch.watched != 0 && same && ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &event) == 0) {
            noteWatched(watch, wanted, notifiers);
            continue;
        }
        if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0
            || (errno == EEXIST && ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &event) == 0))
            noteWatched(watch, wanted, notifiers);
        else
            qWarning("EpollDispatcher: socket %d cannot be watched: %s", fd, strerror(errno));
    }
    changedFds.clear();
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    interrupted.store(false);
    Q_EMIT awake();
    postedHere = false;
    QCoreApplication::sendPostedEvents();

    const bool mayWait = flags.testFlag(QEventLoop::WaitForMoreEvents) && !interrupted.load();
    if (mayWait)
        Q_EMIT aboutToBlock();
    if (interrupted.load())
        return false;

    applyChanges();
    int timeout = 0;
    if (mayWait && !wakePending.load() && !postedHere)
        timeout = flags.testFlag(QEventLoop::X11ExcludeTimers) ? -1 : timeToNextTimer();
    epoll_event events[eventsPerTurn];
    int count = ::epoll_wait(epollFd, events, eventsPerTurn, timeout);
    if (count < 0)
        count = 0; // EINTR: the next turn looks again

    int handled = 0;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == wakeTag) {
            quint64 value = 0;
            while (::read(wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
            }
            wakePending.store(false);
            ++handled;
        }
    }
    if (!flags.testFlag(QEventLoop::ExcludeSocketNotifiers))
        handled += activateNotifiers(events, count);
    if (!flags.testFlag(QEventLoop::X11ExcludeTimers))
        handled += activateTimers();
    return handled > 0;
}

int EpollDispatcher::activateNotifiers(const epoll_event *events, int count)
{
    int activated = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t data = events[i].data.u64;
        if (data == wakeTag)
            continue;
        const int fd = int(std::uint32_t(data));
        const auto serial = std::uint32_t(data >> 32);
        for (const auto &[member, mask] : {std::pair{&Watch::read, readEvents}, std::pair{&Watch::write, writeEvents},
                                           std::pair{&Watch::exception, exceptionEvents}}) {
            if (!(events[i].events & mask))
                continue;
            // Looked up again for each: an activation may have switched off,
            // deleted or replaced any notifier.
            const Watch *found = findWatch(fd);
            if (!found || found->serial != serial)
                break;
            QSocketNotifier *notifier = found->*member;
            if (!notifier)
                continue;
            QEvent event(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &event);
            ++activated;
        }
    }
    return activated;
}

int EpollDispatcher::timeToNextTimer() const
{
    // A timer whose event is still being handled (its slot runs a nested
    // loop) cannot fire before that returns; counting its past due time
    // would keep the nested loop from ever waiting.
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Timer &timer : timers) {
        if (!timer.firing)
            due = std::min(due, timer.dueNs);
    }
    if (due == std::numeric_limits<qint64>::max())
        return -1;
    const qint64 left = due - nowNs();
    if (left <= 0)
        return 0;
    // Rounded up: a timer never fires before its time.
    return int(std::min<qint64>((left + 999999) / 1000000, std::numeric_limits<int>::max()));
}

int EpollDispatcher::activateTimers()
{
    if (timers.empty())
        return 0;
    const qint64 now = nowNs();
    // Each timer fires at most once a turn, in the order of its due time;
    // one started meanwhile waits for the next turn.
    // The kept room, taken for this turn: a timer's handler may run a
    // nested event loop, whose turns then make room of their own.
    std::vector<std::pair<qint64, int>> due;
    due.swap(dueTimers);
    due.clear();
    for (const Timer &timer : timers) {
        if (timer.dueNs <= now && !timer.firing)
            due.emplace_back(timer.dueNs, timer.id);
    }
    std::sort(due.begin(), due.end());
    int fired = 0;
    for (const auto &[when, id] : due) {
        const auto found = std::find_if(timers.begin(), timers.end(), [id = id](const Timer &t) { return t.id == id; });
        if (found == timers.end() || found->firing || found->dueNs > now)
            continue;
        // Keeps its phase while on time, as Qt's own timers do.
        found->dueNs += found->intervalMs * 1000000;
        if (found->dueNs < now)
            found->dueNs = now + found->intervalMs * 1000000;
        found->firing = true;
        QObject *object = found->object;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        ++fired;
        // The timer may be gone, and the vector moved, by now.
        const auto still = std::find_if(timers.begin(), timers.end(), [id = id](const Timer &t) { return t.id == id; });
        if (still != timers.end())
            still->firing = false;
    }
    if (due.capacity() > dueTimers.capacity())
        dueTimers.swap(due);
    return fired;
}

void EpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    timers.push_back({timerId, interval, timerType, object, nowNs() + interval * 1000000});
}

bool EpollDispatcher::unregisterTimer(int timerId)
{
    const auto found =
        std::find_if(timers.begin(), timers.end(), [timerId](const Timer &timer) { return timer.id == timerId; });
    if (found == timers.end())
        return false;
    timers.erase(found);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject *object)
{
    const auto removed =
        std::remove_if(timers.begin(), timers.end(), [object](const Timer &timer) { return timer.object == object; });
    const bool any = removed != timers.end();
    timers.erase(removed, timers.end());
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> list;
    for (const Timer &timer : timers) {
        if (timer.object == object)
            list.append(TimerInfo(timer.id, int(timer.intervalMs), timer.type));
    }
    return list;
}

int EpollDispatcher::remainingTime(int timerId)
{
    const auto found =
        std::find_if(timers.cbegin(), timers.cend(), [timerId](const Timer &timer) { return timer.id == timerId; });
    if (found == timers.cend())
        return -1;
    return int(std::max<qint64>(0, (found->dueNs - nowNs() + 999999) / 1000000));
}

void EpollDispatcher::wakeUp()
{
    // From the thread itself, which is not waiting then: its next turn
    // looks without waiting, and no system call is made.
    if (QThread::currentThread() == thread()) {
        postedHere = true;
        return;
    }
    // One write until the thread has read it: later wake-ups find the
    // descriptor readable already.
    if (wakePending.exchange(true))
        return;
    const quint64 one = 1;
    while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void EpollDispatcher::interrupt()
{
    interrupted.store(true);
    wakeUp();
}
