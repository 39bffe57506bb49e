#include "services/voice/threadendguard.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace {

// Asks for its own deletion and finishes its work only once the window's
// thread has begun to delete it, as the media recorder's finishing thread
// does when the system has not run it again by then.
class SelfDeletingThread : public QThread
{
public:
    QSemaphore asked;
    QSemaphore deleting;
    QAtomicInt ended;

protected:
    void run() override
    {
        deleteLater();
        asked.release();
        deleting.acquire();
        ended.storeRelease(1);
    }
};

// Sees a deletion before the guard does (the application's filters run
// newest first) and lets the thread go on from there.
class DeletionStart : public QObject
{
public:
    explicit DeletionStart(SelfDeletingThread *thread) : thread(thread) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == thread && event->type() == QEvent::DeferredDelete)
            thread->deleting.release();
        return false;
    }

private:
    SelfDeletingThread *thread;
};

} // namespace

class TstThreadEndGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ThreadEndGuard::install();
        ThreadEndGuard::install();
        QCOMPARE(qApp->findChildren<ThreadEndGuard *>().size(), 1);
    }

    // Without the guard the program ends here ("destroyed while thread is
    // still running").
    void runningThreadDeletedOnceReturned()
    {
        auto *thread = new SelfDeletingThread;
        bool endedFirst = false;
        connect(thread, &QObject::destroyed, this, [thread, &endedFirst] {
            endedFirst = thread->ended.loadAcquire() == 1;
        });
        QPointer<QThread> watched(thread);
        DeletionStart start(thread);
        qApp->installEventFilter(&start);
        thread->start();
        QVERIFY(thread->asked.tryAcquire(1, 60000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
        QVERIFY(endedFirst);
    }

    void otherDeletionsPassAsTheyAre()
    {
        QPointer<QObject> object(new QObject);
        object->deleteLater();
        auto *idle = new QThread;
        QPointer<QThread> thread(idle);
        idle->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(object.isNull());
        QVERIFY(thread.isNull());
    }
};

QTEST_GUILESS_MAIN(TstThreadEndGuard)
#include "tst_threadendguard.moc"
