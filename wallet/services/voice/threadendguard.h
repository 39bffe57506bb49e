#pragma once

#include <QObject>

// Qt 6.4's FFmpeg recorder ends each recording on a thread of its own whose
// last step asks for that thread's deletion, before the thread has returned.
// The window's thread may take the request first, and deleting a running
// thread ends the program. Installed on the application, this filter lets
// the deletion of a running thread wait until the thread has returned; every
// other event passes as it is.
class ThreadEndGuard : public QObject
{
    Q_OBJECT
public:
    // Once per application; later calls do nothing. Without an application
    // there is nothing to guard.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
