#include "services/voice/threadendguard.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace {

// Asks for its own deletion and only then finishes its work, as the media
// recorder's finishing thread does; the pause stands for a thread the
// system has not run again yet when the window's thread takes the request.
class SelfDeletingThread : public QThread
{
public:
    QSemaphore asked;
    QAtomicInt ended;

protected:
    void run() override
    {
        deleteLater();
        asked.release();
        QThread::msleep(100);
        ended.storeRelease(1);
    }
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
