/*
 * Filters the application's events and holds up a thread's deferred deletion until that thread has
 * ended.
 */
#include "services/voice/threadendguard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

void ThreadEndGuard::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    // The guard is a child of the application, which is how a second call finds it.
    if (!application || application->findChild<ThreadEndGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new ThreadEndGuard(application));
}

bool ThreadEndGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete) {
        auto *thread = qobject_cast<QThread *>(watched);
        // A thread waiting for itself would never return, so that case is left out.
        if (thread && thread != QThread::currentThread() && thread->isRunning())
            thread->wait();
    }
    return false;
}
