#include "common/stalelock.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLock, "zarn.common")

namespace zarn_lock {

bool ownerlessLock(const QByteArray &content)
{
    // QLockFile's content: the owner's process id on the first line, then
    // the program's and the host's names.
    bool numeric = false;
    const qint64 pid = content.split('\n').value(0).trimmed().toLongLong(&numeric);
    return !numeric || pid <= 0;
}

bool takeLock(QLockFile &lock)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    QFile file(lock.fileName());
    if (!file.open(QIODevice::ReadOnly) || !ownerlessLock(file.read(lockReadLimit)))
        return false;
    file.close();
    if (!lock.removeStaleLockFile() || !lock.tryLock(0))
        return false;
    qCWarning(lcLock) << "took over a lock file that named no owner:" << lock.fileName();
    return true;
}

} // namespace zarn_lock
