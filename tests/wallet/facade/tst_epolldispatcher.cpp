// The daemon facade thread's event dispatcher, on a thread of its own as the
// facade installs it: timers, socket notifiers, posted events and wake-ups
// from other threads, and a TCP exchange, each served as Qt's own
// dispatcher serves them. Work runs on that thread through posted calls;
// this thread only waits, with deadlines far beyond what the work needs.
#include "facade/epolldispatcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every wait for the dispatcher's thread ends by then, also on a busy machine.
constexpr int waitMs = 30000;

enum class TimerAction { Stop, Delete, Restart };
enum class NotifierOff { BeforeData, InItsSlot, OffAndOnInItsSlot };
enum class Removal { Delete, Disable };
enum class Wake {
    CallFromOutside,
    EventFromOutside,
    SignalFromOutside,
    DeleteLaterFromOutside,
    CallFromInside,
    DeleteLaterFromInside
};
enum class Ending { QuitIdleThread, QuitThreadInNestedLoop, ExitNestedLoop };

// A thread that runs on an EpollDispatcher, as the facade's does. A test
// declares it after the state its work uses: it stops, and deletes what was
// made on it, before that state goes.
class EpollThread
{
public:
    EpollThread()
    {
        thread.setEventDispatcher(new EpollDispatcher);
        scope = new QObject;
        scope->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, scope, &QObject::deleteLater);
        thread.start();
    }
    ~EpollThread()
    {
        thread.quit();
        if (thread.wait(waitMs))
            return;
        // Ended by force, so that the other tests still run; cleanup() fails this one.
        ++stuckThreads;
        thread.terminate();
        thread.wait();
    }
    // Threads that did not stop when told to, since the last cleanup().
    static inline std::atomic<int> stuckThreads{0};

    // Runs `work` on the thread; false when it has not run in time.
    bool run(std::function<void()> work)
    {
        auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            scope,
            [work = std::move(work), done] {
                work();
                done->release();
            },
            Qt::QueuedConnection);
        return done->tryAcquire(1, waitMs);
    }
    // Returns after the thread has waited for events and served what was
    // ready at least once since the call: posted calls run at the start of
    // a turn, before its wait, so the second one runs a whole turn later.
    bool settle() { return run([] {}) && run([] {}); }

    QThread thread;
    // Parent of what a test makes on the thread; deleted there when it ends.
    QObject *scope = nullptr;
};

// Both ends of a local stream socket, closed with it unless closed before.
struct SocketPair
{
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, end); }
    ~SocketPair()
    {
        close(0);
        close(1);
    }
    void close(int i)
    {
        if (end[i] >= 0)
            ::close(end[i]);
        end[i] = -1;
    }
    bool send(int i, const QByteArray &bytes) const
    {
        return ::send(end[i], bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    int end[2] = {-1, -1};
};

struct Drained
{
    qint64 bytes = 0;
    bool end = false; // the peer has closed
};

// Reads all that waits on `fd`.
Drained drain(int fd)
{
    Drained drained;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            drained.bytes += got;
            continue;
        }
        drained.end = got == 0;
        return drained;
    }
}

bool hasData(int fd)
{
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Whether thread `tid` of this process sleeps in a blocking call: here, the
// dispatcher's thread waiting in epoll_wait with nothing due.
bool asleep(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name > 0 && line.mid(name + 2, 1) == "S";
}

bool waitAsleep(pid_t tid)
{
    return QTest::qWaitFor([tid] { return asleep(tid); }, waitMs);
}

// A receiver of custom events.
class Receiver : public QObject
{
public:
    using QObject::QObject;
    std::function<void()> onEvent;

protected:
    void customEvent(QEvent *) override { onEvent(); }
};

// Hands each timer event to `onTimer`, whichever timer it is for.
class TimerCounter : public QObject
{
public:
    using QObject::QObject;
    std::function<void(int)> onTimer;

protected:
    void timerEvent(QTimerEvent *event) override { onTimer(event->timerId()); }
};

// Counts its timer events by the thread they arrive on.
class TimerProbe : public QObject
{
public:
    explicit TimerProbe(QThread *expected)
        : expected(expected)
    {
    }
    QThread *const expected;
    std::atomic<int> there{0};
    std::atomic<int> elsewhere{0};

protected:
    void timerEvent(QTimerEvent *) override { ++(QThread::currentThread() == expected ? there : elsewhere); }
};

} // namespace

Q_DECLARE_METATYPE(TimerAction)
Q_DECLARE_METATYPE(NotifierOff)
Q_DECLARE_METATYPE(Removal)
Q_DECLARE_METATYPE(Wake)
Q_DECLARE_METATYPE(Ending)

class TstEpollDispatcher : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void ping();

private Q_SLOTS:
    void cleanup();
    void installedOnTheThread();

    void timerFiresNotBeforeItsInterval_data();
    void timerFiresNotBeforeItsInterval();
    void zeroTimerLeavesRoomForOtherEvents();
    void dueTimerChangedInTheSameTurn_data();
    void dueTimerChangedInTheSameTurn();
    void remainingTime();
    void nestedLoopInTimerSlot();
    void timerFollowsItsObject_data();
    void timerFollowsItsObject();

    void readNotifierIsLevelTriggered();
    void disabledNotifier_data();
    void disabledNotifier();
    void readAndWriteNotifiersOnOneDescriptor_data();
    void readAndWriteNotifiersOnOneDescriptor();
    void hangUpActivatesReadNotifier_data();
    void hangUpActivatesReadNotifier();
    void notifierGoneInEarlierActivation_data();
    void notifierGoneInEarlierActivation();
    void reusedDescriptorGetsNoStaleEvent();

    void postWakesTheThread_data();
    void postWakesTheThread();
    void postsFromManyThreadsKeepTheirOrder();
    void exitFromAnotherThread_data();
    void exitFromAnotherThread();

    void tcpEcho_data();
    void tcpEcho();
};

void TstEpollDispatcher::cleanup()
{
    QCOMPARE(EpollThread::stuckThreads.exchange(0), 0);
}

void TstEpollDispatcher::installedOnTheThread()
{
    std::atomic<bool> ours{false};
    EpollThread epoll;
    QVERIFY(epoll.run([&ours] { ours = dynamic_cast<EpollDispatcher *>(QAbstractEventDispatcher::instance()) != nullptr; }));
    QVERIFY(ours);
}

void TstEpollDispatcher::timerFiresNotBeforeItsInterval_data()
{
    QTest::addColumn<int>("interval"); // ms
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<Qt::TimerType>("type");
    QTest::addColumn<int>("shots");
    QTest::newRow("single shot 1 ms") << 1 << true << Qt::CoarseTimer << 1;
    QTest::newRow("single shot 250 ms") << 250 << true << Qt::CoarseTimer << 1;
    QTest::newRow("single shot precise 120 ms") << 120 << true << Qt::PreciseTimer << 1;
    QTest::newRow("single shot very coarse 1 s") << 1000 << true << Qt::VeryCoarseTimer << 1;
    QTest::newRow("repeating precise 1 ms") << 1 << false << Qt::PreciseTimer << 40;
    QTest::newRow("repeating 35 ms") << 35 << false << Qt::CoarseTimer << 6;
}

void TstEpollDispatcher::timerFiresNotBeforeItsInterval()
{
    QFETCH(int, interval);
    QFETCH(bool, singleShot);
    QFETCH(Qt::TimerType, type);
    QFETCH(int, shots);

    QSemaphore done;
    std::vector<qint64> firedNs; // since the start, written on the thread until `done`
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        auto *timer = new QTimer(epoll.scope);
        timer->setTimerType(type);
        timer->setSingleShot(singleShot);
        timer->setInterval(interval);
        auto clock = std::make_shared<QElapsedTimer>();
        connect(timer, &QTimer::timeout, timer, [&, timer, clock] {
            firedNs.push_back(clock->nsecsElapsed());
            if (int(firedNs.size()) == shots) {
                timer->stop();
                done.release();
            }
        });
        clock->start();
        timer->start();
    }));
    QVERIFY(done.tryAcquire(1, waitMs + shots * interval));
    // A repeating timer keeps its phase, so its k-th shot is due k intervals on.
    for (int k = 1; k <= shots; ++k) {
        QVERIFY2(firedNs[k - 1] >= qint64(k) * interval * 1000000,
                 qPrintable(QStringLiteral("shot %1 after %2 ns").arg(k).arg(firedNs[k - 1])));
    }
}

void TstEpollDispatcher::zeroTimerLeavesRoomForOtherEvents()
{
    SocketPair pair;
    QVERIFY(pair.end[0] >= 0);
    std::atomic<int> ticks{0};
    // The zero timer's ticks when each of the other events was served.
    std::atomic<int> atRead{-1};
    std::atomic<int> atCall{-1};
    std::atomic<int> atTimer{-1};
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        auto *zero = new QTimer(epoll.scope);
        connect(zero, &QTimer::timeout, zero, [&] { ++ticks; });
        zero->start(0);
        auto *notifier = new QSocketNotifier(pair.end[0], QSocketNotifier::Read, epoll.scope);
        connect(notifier, &QSocketNotifier::activated, notifier, [&, notifier] {
            drain(pair.end[0]);
            notifier->setEnabled(false);
            atRead = ticks.load();
        });
        QTimer::singleShot(100, epoll.scope, [&] { atTimer = ticks.load(); });
    }));
    QTRY_VERIFY_WITH_TIMEOUT(ticks > 0, waitMs);
    QVERIFY(pair.send(1, "x"));
    QMetaObject::invokeMethod(epoll.scope, [&] { atCall = ticks.load(); }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(atRead >= 0 && atCall >= 0 && atTimer >= 0, waitMs);
    const int last = std::max({atRead.load(), atCall.load(), atTimer.load()});
    QTRY_VERIFY_WITH_TIMEOUT(ticks > last, waitMs);
}

void TstEpollDispatcher::dueTimerChangedInTheSameTurn_data()
{
    QTest::addColumn<TimerAction>("action");
    QTest::newRow("stopped") << TimerAction::Stop;
    QTest::newRow("its object deleted") << TimerAction::Delete;
    QTest::newRow("restarted with a long interval") << TimerAction::Restart;
}

// Two zero-interval timers started together are due in the same turn; the
// first to fire changes the other, which then must not fire in that turn.
// The timers are bare ones, as QTimer would drop a stale event itself.
void TstEpollDispatcher::dueTimerChangedInTheSameTurn()
{
    QFETCH(TimerAction, action);

    QPointer<TimerCounter> counters[2];
    int ids[2] = {0, 0};
    std::atomic<int> fired[2]{};
    int first = -1;
    int restartedRemaining = -2;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        for (int i = 0; i < 2; ++i) {
            counters[i] = new TimerCounter(epoll.scope);
            counters[i]->onTimer = [&, i](int id) {
                ++fired[i];
                if (first >= 0)
                    return;
                first = i;
                counters[i]->killTimer(id);
                TimerCounter *other = counters[1 - i];
                switch (action) {
                case TimerAction::Stop:
                    other->killTimer(ids[1 - i]);
                    break;
                case TimerAction::Delete:
                    delete other;
                    break;
                case TimerAction::Restart:
                    // Usually gets the id just given up.
                    other->killTimer(ids[1 - i]);
                    ids[1 - i] = other->startTimer(60000);
                    break;
                }
            };
        }
        ids[0] = counters[0]->startTimer(0);
        ids[1] = counters[1]->startTimer(0);
    }));
    QTRY_VERIFY_WITH_TIMEOUT(fired[0] + fired[1] > 0, waitMs);
    QVERIFY(epoll.settle());
    QVERIFY(first >= 0);
    QCOMPARE(fired[first].load(), 1);
    QCOMPARE(fired[1 - first].load(), 0);
    if (action == TimerAction::Restart) {
        QVERIFY(epoll.run([&] { restartedRemaining = QAbstractEventDispatcher::instance()->remainingTime(ids[1 - first]); }));
        QVERIFY2(restartedRemaining > 0 && restartedRemaining <= 60000, qPrintable(QString::number(restartedRemaining)));
    }
}

void TstEpollDispatcher::remainingTime()
{
    constexpr int longInterval = 60000;
    constexpr int shortInterval = 200;
    QSemaphore shortFired;
    int atStart = -2;
    int afterShort = -2;
    bool activeAfterStop = true;
    int stoppedRemaining = -2; // the dispatcher's, for the stopped timer's id
    int firedRemaining = -2; // the same for the single shot that has fired
    int unknownRemaining = -2;
    int shortId = -1;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        auto *longTimer = new QTimer(epoll.scope);
        longTimer->start(longInterval);
        atStart = longTimer->remainingTime();
        auto *shortTimer = new QTimer(epoll.scope);
        shortTimer->setSingleShot(true);
        connect(shortTimer, &QTimer::timeout, shortTimer, [&, longTimer] {
            afterShort = longTimer->remainingTime();
            const int longId = longTimer->timerId();
            longTimer->stop();
            activeAfterStop = longTimer->isActive();
            auto *dispatcher = QAbstractEventDispatcher::instance();
            stoppedRemaining = dispatcher->remainingTime(longId);
            firedRemaining = dispatcher->remainingTime(shortId);
            unknownRemaining = dispatcher->remainingTime(123456);
            shortFired.release();
        });
        shortTimer->start(shortInterval);
        shortId = shortTimer->timerId();
    }));
    QVERIFY(shortFired.tryAcquire(1, waitMs));
    QVERIFY2(atStart > 0 && atStart <= longInterval, qPrintable(QString::number(atStart)));
    // At least the short interval has passed since the long timer started.
    QVERIFY2(afterShort >= 0 && afterShort <= longInterval - shortInterval, qPrintable(QString::number(afterShort)));
    QVERIFY(!activeAfterStop);
    QCOMPARE(stoppedRemaining, -1);
    QCOMPARE(firedRemaining, -1);
    QCOMPARE(unknownRemaining, -1);
}

// A timer whose slot runs a nested event loop is not fired again inside
// that loop, nor keeps the loop from waiting, and fires on once the loop
// has returned.
void TstEpollDispatcher::nestedLoopInTimerSlot()
{
    QSemaphore done;
    int fires = 0;
    int depth = 0;
    int reentries = 0;
    int turns = 0;
    int nestedTurns = -1;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, epoll.scope, [&] { ++turns; });
        auto *timer = new QTimer(epoll.scope);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, timer, [&, timer] {
            ++fires;
            if (depth > 0)
                ++reentries;
            ++depth;
            if (fires == 1) {
                QEventLoop loop;
                QTimer::singleShot(300, &loop, &QEventLoop::quit);
                const int before = turns;
                loop.exec();
                nestedTurns = turns - before;
            }
            --depth;
            if (fires >= 4 && depth == 0 && timer->isActive()) {
                timer->stop();
                done.release();
            }
        });
        timer->start();
    }));
    QVERIFY(done.tryAcquire(1, waitMs));
    QCOMPARE(reentries, 0);
    // Nothing else is due until the loop's own timer: a loop that waits
    // takes a few turns, one that polls the busy timer again takes thousands.
    QVERIFY2(nestedTurns >= 1 && nestedTurns < 50, qPrintable(QString::number(nestedTurns)));
}

void TstEpollDispatcher::timerFollowsItsObject_data()
{
    QTest::addColumn<bool>("intoTheThread");
    QTest::newRow("moved into the thread") << true;
    QTest::newRow("moved out of the thread") << false;
}

// Moving an object to another thread moves its running timers along, which
// takes the dispatchers' lists of them.
void TstEpollDispatcher::timerFollowsItsObject()
{
    QFETCH(bool, intoTheThread);

    std::unique_ptr<TimerProbe> probe;
    EpollThread epoll;
    QThread *const target = intoTheThread ? &epoll.thread : QThread::currentThread();
    probe = std::make_unique<TimerProbe>(target);
    if (intoTheThread) {
        probe->startTimer(20);
        probe->moveToThread(target);
    } else {
        probe->moveToThread(&epoll.thread);
        QVERIFY(epoll.run([&] {
            probe->startTimer(20);
            probe->moveToThread(target);
        }));
    }
    QTRY_VERIFY_WITH_TIMEOUT(probe->there >= 3, waitMs);
    QCOMPARE(probe->elsewhere.load(), 0);
    if (intoTheThread)
        QVERIFY(epoll.run([&] { probe.reset(); }));
}

void TstEpollDispatcher::readNotifierIsLevelTriggered()
{
    SocketPair pair;
    std::atomic<int> activations{0};
    EpollThread epoll;
    QVERIFY(pair.send(1, "abc"));
    QVERIFY(epoll.run([&] {
        auto *notifier = new QSocketNotifier(pair.end[0], QSocketNotifier::Read, epoll.scope);
        // Reads nothing before the third activation.
        connect(notifier, &QSocketNotifier::activated, notifier, [&] {
            if (++activations >= 3)
                drain(pair.end[0]);
        });
    }));
    QTRY_COMPARE_WITH_TIMEOUT(activations.load(), 3, waitMs);
    QVERIFY(epoll.settle());
    QCOMPARE(activations.load(), 3);
    QVERIFY(pair.send(1, "d"));
    QTRY_COMPARE_WITH_TIMEOUT(activations.load(), 4, waitMs);
    QVERIFY(epoll.settle());
    QCOMPARE(activations.load(), 4);
}

void TstEpollDispatcher::disabledNotifier_data()
{
    QTest::addColumn<NotifierOff>("off");
    QTest::newRow("off before the data came") << NotifierOff::BeforeData;
    QTest::newRow("off in its own slot") << NotifierOff::InItsSlot;
    QTest::newRow("off and on again in its own slot") << NotifierOff::OffAndOnInItsSlot;
}

void TstEpollDispatcher::disabledNotifier()
{
    QFETCH(NotifierOff, off);

    SocketPair pair;
    std::atomic<int> activations{0};
    std::atomic<bool> readNow{false};
    QPointer<QSocketNotifier> notifier;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        notifier = new QSocketNotifier(pair.end[0], QSocketNotifier::Read, epoll.scope);
        connect(notifier, &QSocketNotifier::activated, notifier, [&] {
            const int count = ++activations;
            if (readNow) {
                drain(pair.end[0]);
            } else if (off == NotifierOff::InItsSlot) {
                notifier->setEnabled(false);
            } else if (off == NotifierOff::OffAndOnInItsSlot) {
                if (count < 3) {
                    notifier->setEnabled(false);
                    notifier->setEnabled(true);
                } else {
                    drain(pair.end[0]);
                }
            }
        });
        if (off == NotifierOff::BeforeData)
            notifier->setEnabled(false);
    }));
    QVERIFY(pair.send(1, "abc"));
    switch (off) {
    case NotifierOff::BeforeData:
        QVERIFY(epoll.settle());
        QCOMPARE(activations.load(), 0);
        break;
    case NotifierOff::InItsSlot:
        QTRY_COMPARE_WITH_TIMEOUT(activations.load(), 1, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(activations.load(), 1);
        break;
    case NotifierOff::OffAndOnInItsSlot:
        // Still on after each activation, so fired again for the unread data.
        QTRY_COMPARE_WITH_TIMEOUT(activations.load(), 3, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(activations.load(), 3);
        return;
    }
    // Switched on again, it fires for the data that came while it was off.
    const int before = activations;
    QVERIFY(epoll.run([&] {
        readNow = true;
        notifier->setEnabled(true);
    }));
    QTRY_COMPARE_WITH_TIMEOUT(activations.load(), before + 1, waitMs);
    QVERIFY(epoll.settle());
    QCOMPARE(activations.load(), before + 1);
}

void TstEpollDispatcher::readAndWriteNotifiersOnOneDescriptor_data()
{
    QTest::addColumn<bool>("writeOff"); // else the read notifier goes off
    QTest::newRow("read notifier stays when the write one goes off") << true;
    QTest::newRow("write notifier stays when the read one goes off") << false;
}

void TstEpollDispatcher::readAndWriteNotifiersOnOneDescriptor()
{
    QFETCH(bool, writeOff);

    SocketPair pair;
    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    QPointer<QSocketNotifier> reader;
    QPointer<QSocketNotifier> writer;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        reader = new QSocketNotifier(pair.end[0], QSocketNotifier::Read, epoll.scope);
        writer = new QSocketNotifier(pair.end[0], QSocketNotifier::Write, epoll.scope);
        connect(reader, &QSocketNotifier::activated, reader, [&] {
            ++reads;
            drain(pair.end[0]);
        });
        // The socket stays writable: the notifier fires each turn until off.
        connect(writer, &QSocketNotifier::activated, writer, [&] {
            if (++writes == (writeOff ? 1 : 5))
                writer->setEnabled(false);
        });
        if (!writeOff)
            reader->setEnabled(false);
    }));
    if (writeOff) {
        QTRY_COMPARE_WITH_TIMEOUT(writes.load(), 1, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(reads.load(), 0); // writable is not readable
        QVERIFY(pair.send(1, "abc"));
        QTRY_COMPARE_WITH_TIMEOUT(reads.load(), 1, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(writes.load(), 1);
        QCOMPARE(reads.load(), 1);
    } else {
        QVERIFY(pair.send(1, "abc"));
        QTRY_COMPARE_WITH_TIMEOUT(writes.load(), 5, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(reads.load(), 0);
        QVERIFY(epoll.run([&] { reader->setEnabled(true); }));
        QTRY_COMPARE_WITH_TIMEOUT(reads.load(), 1, waitMs);
        QVERIFY(epoll.settle());
        QCOMPARE(writes.load(), 5);
    }
}

void TstEpollDispatcher::hangUpActivatesReadNotifier_data()
{
    QTest::addColumn<int>("bytes"); // sent before the close
    QTest::newRow("closed without data") << 0;
    QTest::newRow("closed after data") << 5000;
}

void TstEpollDispatcher::hangUpActivatesReadNotifier()
{
    QFETCH(int, bytes);

    SocketPair pair;
    std::atomic<qint64> received{0};
    std::atomic<bool> ended{false};
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        auto *notifier = new QSocketNotifier(pair.end[0], QSocketNotifier::Read, epoll.scope);
        connect(notifier, &QSocketNotifier::activated, notifier, [&, notifier] {
            const Drained drained = drain(pair.end[0]);
            received += drained.bytes;
            if (drained.end) {
                ended = true;
                notifier->setEnabled(false);
            }
        });
    }));
    QVERIFY(epoll.settle());
    if (bytes > 0)
        QVERIFY(pair.send(1, QByteArray(bytes, 'h')));
    pair.close(1);
    QTRY_VERIFY_WITH_TIMEOUT(ended, waitMs);
    QCOMPARE(received.load(), qint64(bytes));
}

void TstEpollDispatcher::notifierGoneInEarlierActivation_data()
{
    QTest::addColumn<Removal>("removal");
    QTest::newRow("deleted") << Removal::Delete;
    QTest::newRow("switched off") << Removal::Disable;
}

// Two descriptors ready in the same turn; the first one's slot removes the
// other's notifier, which then must not fire.
void TstEpollDispatcher::notifierGoneInEarlierActivation()
{
    QFETCH(Removal, removal);

    SocketPair pairs[2];
    std::atomic<int> activations[2]{};
    QPointer<QSocketNotifier> notifiers[2];
    int first = -1;
    EpollThread epoll;
    for (const SocketPair &pair : pairs)
        QVERIFY(pair.send(1, "x"));
    QVERIFY(epoll.run([&] {
        for (int i = 0; i < 2; ++i) {
            notifiers[i] = new QSocketNotifier(pairs[i].end[0], QSocketNotifier::Read, epoll.scope);
            connect(notifiers[i], &QSocketNotifier::activated, notifiers[i], [&, i] {
                ++activations[i];
                drain(pairs[i].end[0]);
                if (first >= 0)
                    return;
                first = i;
                if (removal == Removal::Delete)
                    delete notifiers[1 - i];
                else
                    notifiers[1 - i]->setEnabled(false);
            });
        }
    }));
    QTRY_VERIFY_WITH_TIMEOUT(activations[0] + activations[1] > 0, waitMs);
    QVERIFY(epoll.settle());
    QCOMPARE(activations[0] + activations[1], 1);
}

// Two descriptors ready in the same turn; the first one's slot closes the
// other socket and a new socket takes its descriptor number, with a new
// notifier. The event read for the old socket must not reach the new
// notifier, which fires once the new socket has data.
void TstEpollDispatcher::reusedDescriptorGetsNoStaleEvent()
{
    SocketPair pairs[2];
    SocketPair fresh; // its first end moves onto the closed socket's number
    std::atomic<int> activations[2]{};
    std::atomic<int> freshActivations{0};
    std::atomic<int> spurious{0}; // the new notifier fired with nothing to read
    QPointer<QSocketNotifier> notifiers[2];
    int first = -1;
    int reused = -1;
    EpollThread epoll;
    QVERIFY(fresh.end[0] >= 0);
    for (const SocketPair &pair : pairs)
        QVERIFY(pair.send(1, "x"));
    QVERIFY(epoll.run([&] {
        for (int i = 0; i < 2; ++i) {
            notifiers[i] = new QSocketNotifier(pairs[i].end[0], QSocketNotifier::Read, epoll.scope);
            connect(notifiers[i], &QSocketNotifier::activated, notifiers[i], [&, i] {
                ++activations[i];
                drain(pairs[i].end[0]);
                if (first >= 0)
                    return;
                first = i;
                const int fd = pairs[1 - i].end[0];
                delete notifiers[1 - i];
                // Closes the old socket and gives its number to the new one
                // in one step, so that no other thread takes the number.
                if (::dup2(fresh.end[0], fd) != fd)
                    return;
                fresh.close(0);
                reused = fd;
                auto *successor = new QSocketNotifier(fd, QSocketNotifier::Read, epoll.scope);
                connect(successor, &QSocketNotifier::activated, successor, [&, fd] {
                    if (!hasData(fd)) {
                        ++spurious;
                        return;
                    }
                    ++freshActivations;
                    drain(fd);
                });
            });
        }
    }));
    QTRY_VERIFY_WITH_TIMEOUT(activations[0] + activations[1] > 0, waitMs);
    QVERIFY(epoll.settle());
    QVERIFY(reused >= 0);
    QCOMPARE(activations[0] + activations[1], 1);
    QCOMPARE(spurious.load(), 0);
    QCOMPARE(freshActivations.load(), 0);
    QVERIFY(fresh.send(1, "y"));
    QTRY_COMPARE_WITH_TIMEOUT(freshActivations.load(), 1, waitMs);
    QVERIFY(epoll.settle());
    QCOMPARE(freshActivations.load(), 1);
    QCOMPARE(spurious.load(), 0);
}

void TstEpollDispatcher::postWakesTheThread_data()
{
    QTest::addColumn<Wake>("wake");
    QTest::newRow("queued call from another thread") << Wake::CallFromOutside;
    QTest::newRow("posted event from another thread") << Wake::EventFromOutside;
    QTest::newRow("queued signal from another thread") << Wake::SignalFromOutside;
    QTest::newRow("deleteLater from another thread") << Wake::DeleteLaterFromOutside;
    QTest::newRow("queued call from the thread itself") << Wake::CallFromInside;
    QTest::newRow("deleteLater on the thread itself") << Wake::DeleteLaterFromInside;
}

// The thread has no timer and no notifier, so only the post's wake-up ends
// its wait. From another thread, each post comes while it sleeps.
void TstEpollDispatcher::postWakesTheThread()
{
    QFETCH(Wake, wake);
    constexpr int rounds = 10;

    std::atomic<int> served{0};
    Receiver *receiver = nullptr;
    pid_t tid = 0;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        tid = ::gettid();
        receiver = new Receiver(epoll.scope);
        receiver->onEvent = [&served] { ++served; };
        connect(this, &TstEpollDispatcher::ping, receiver, [&served] { ++served; });
    }));
    for (int round = 1; round <= rounds; ++round) {
        QObject *doomed = nullptr;
        if (wake == Wake::DeleteLaterFromOutside) {
            QVERIFY(epoll.run([&] {
                doomed = new QObject(epoll.scope);
                connect(doomed, &QObject::destroyed, [&served] { ++served; });
            }));
        }
        QVERIFY(waitAsleep(tid));
        switch (wake) {
        case Wake::CallFromOutside:
            QMetaObject::invokeMethod(receiver, [&served] { ++served; }, Qt::QueuedConnection);
            break;
        case Wake::EventFromOutside:
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
            break;
        case Wake::SignalFromOutside:
            Q_EMIT ping();
            break;
        case Wake::DeleteLaterFromOutside:
            doomed->deleteLater();
            break;
        case Wake::CallFromInside:
            QMetaObject::invokeMethod(
                receiver,
                [receiver, &served] {
                    QMetaObject::invokeMethod(receiver, [&served] { ++served; }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
            break;
        case Wake::DeleteLaterFromInside:
            QMetaObject::invokeMethod(
                receiver,
                [&epoll, &served] {
                    auto *object = new QObject(epoll.scope);
                    connect(object, &QObject::destroyed, [&served] { ++served; });
                    object->deleteLater();
                },
                Qt::QueuedConnection);
            break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(served.load(), round, waitMs);
    }
}

// Senders post in bursts of varied length and wait for each burst's last
// call, so that the thread often sleeps when the next burst starts.
void TstEpollDispatcher::postsFromManyThreadsKeepTheirOrder()
{
    constexpr int senders = 4;
    constexpr int bursts = 150;

    std::vector<int> expected(senders, 0); // on the thread
    int disorder = 0; // on the thread
    int total = 0; // on the thread
    QSemaphore burstServed[senders];
    std::atomic<int> stalled{0};
    QObject *receiver = nullptr;
    EpollThread epoll;
    QVERIFY(epoll.run([&] { receiver = new QObject(epoll.scope); }));
    int posted = 0;
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
        int sequence = 0;
        for (int b = 0; b < bursts; ++b)
            posted += 1 + (b * 7 + s) % 40;
        threads.emplace_back([&, s, sequence]() mutable {
            for (int b = 0; b < bursts; ++b) {
                const int size = 1 + (b * 7 + s) % 40;
                for (int k = 0; k < size; ++k) {
                    const bool last = k == size - 1;
                    QMetaObject::invokeMethod(
                        receiver,
                        [&, s, n = sequence++, last] {
                            if (n != expected[s])
                                ++disorder;
                            expected[s] = n + 1;
                            ++total;
                            if (last)
                                burstServed[s].release();
                        },
                        Qt::QueuedConnection);
                }
                if (!burstServed[s].tryAcquire(1, waitMs)) {
                    ++stalled;
                    return;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(stalled.load(), 0);
    QVERIFY(epoll.settle());
    QCOMPARE(disorder, 0);
    QCOMPARE(total, posted);
}

void TstEpollDispatcher::exitFromAnotherThread_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("thread quits while idle") << Ending::QuitIdleThread;
    QTest::newRow("thread quits in a nested loop") << Ending::QuitThreadInNestedLoop;
    QTest::newRow("nested loop exits") << Ending::ExitNestedLoop;
}

// The thread sleeps with nothing due when told to end its loop.
void TstEpollDispatcher::exitFromAnotherThread()
{
    QFETCH(Ending, ending);

    pid_t tid = 0;
    std::atomic<QEventLoop *> nested{nullptr};
    std::atomic<int> nestedResult{-1};
    EpollThread epoll;
    QVERIFY(epoll.run([&] { tid = ::gettid(); }));
    if (ending != Ending::QuitIdleThread) {
        QMetaObject::invokeMethod(
            epoll.scope,
            [&] {
                QEventLoop loop;
                // Published once the loop runs: an exit before exec() is lost.
                QMetaObject::invokeMethod(&loop, [&] { nested = &loop; }, Qt::QueuedConnection);
                const int result = loop.exec();
                nested = nullptr;
                nestedResult = result;
            },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(nested.load(), waitMs);
    }
    QVERIFY(waitAsleep(tid));
    switch (ending) {
    case Ending::QuitIdleThread:
        epoll.thread.quit();
        QVERIFY(epoll.thread.wait(waitMs));
        break;
    case Ending::QuitThreadInNestedLoop:
        epoll.thread.exit(5);
        QVERIFY(epoll.thread.wait(waitMs));
        QCOMPARE(nestedResult.load(), 5);
        break;
    case Ending::ExitNestedLoop:
        nested.load()->exit(7);
        QTRY_COMPARE_WITH_TIMEOUT(nestedResult.load(), 7, waitMs);
        QVERIFY(epoll.run([] {}));
        break;
    }
}

void TstEpollDispatcher::tcpEcho_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("clientOnTheThread"); // else on this thread
    QTest::newRow("64 KiB, both ends on the thread") << 64 * 1024 << true;
    QTest::newRow("4 MiB, both ends on the thread") << 4 * 1024 * 1024 << true;
    QTest::newRow("1 MiB, client on another thread") << 1024 * 1024 << false;
}

// A server on the thread echoes what a client sends; the client closes once
// all has come back, and the server sees the close.
void TstEpollDispatcher::tcpEcho()
{
    QFETCH(int, size);
    QFETCH(bool, clientOnTheThread);

    QByteArray payload(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        payload[i] = char((i * 131 + i / 251) & 0xff);
    QByteArray echoed; // written where the client runs, until `echoDone`
    std::atomic<bool> echoDone{false};
    std::atomic<bool> serverSawClose{false};
    std::atomic<quint16> port{0};
    std::unique_ptr<QObject> localScope;
    EpollThread epoll;
    QVERIFY(epoll.run([&] {
        auto *server = new QTcpServer(epoll.scope);
        if (!server->listen(QHostAddress::LocalHost, 0))
            return;
        connect(server, &QTcpServer::newConnection, server, [&, server] {
            while (QTcpSocket *peer = server->nextPendingConnection()) {
                connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->write(peer->readAll()); });
                connect(peer, &QTcpSocket::disconnected, peer, [&, peer] {
                    serverSawClose = true;
                    peer->deleteLater();
                });
            }
        });
        port = server->serverPort();
    }));
    QVERIFY(port != 0);
    const auto startClient = [&](QObject *parent) {
        auto *client = new QTcpSocket(parent);
        connect(client, &QTcpSocket::connected, client, [&, client] { client->write(payload); });
        connect(client, &QTcpSocket::readyRead, client, [&, client] {
            echoed += client->readAll();
            if (echoed.size() >= payload.size() && !echoDone) {
                echoDone = true;
                client->disconnectFromHost();
            }
        });
        client->connectToHost(QHostAddress::LocalHost, port);
    };
    if (clientOnTheThread) {
        QVERIFY(epoll.run([&] { startClient(epoll.scope); }));
    } else {
        localScope = std::make_unique<QObject>();
        startClient(localScope.get());
    }
    QTRY_VERIFY_WITH_TIMEOUT(echoDone, waitMs);
    QCOMPARE(echoed.size(), payload.size());
    QVERIFY(echoed == payload);
    QTRY_VERIFY_WITH_TIMEOUT(serverSawClose, waitMs);
}

QTEST_GUILESS_MAIN(TstEpollDispatcher)

#include "tst_epolldispatcher.moc"
