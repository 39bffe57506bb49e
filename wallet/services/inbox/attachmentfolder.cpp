#include "services/inbox/attachmentfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString runPrefix = QStringLiteral("run-");
const QString lockSuffix = QStringLiteral(".lock");

// A directory of this user's own, not a link, closed to everyone else.
bool privateDirectory(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status;
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

// Opens (creating if asked) and locks the lock file without waiting; -1
// when it cannot be opened or another process holds it.
int lockFile(const QString &path, bool create)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

AttachmentFolder::AttachmentFolder(const QString &base) : base(base.isEmpty() ? defaultBase() : base)
{
    if (this->base.isEmpty() || !privateDirectory(this->base))
        return;
    removeLeftovers();
    const QString name = runPrefix + QString::number(QRandomGenerator::system()->generate64(), 16);
    lockPath = QDir(this->base).filePath(name + lockSuffix);
    lockDescriptor = lockFile(lockPath, true);
    if (lockDescriptor < 0)
        return;
    const QString candidate = QDir(this->base).filePath(name);
    if (::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0) {
        ::unlink(QFile::encodeName(lockPath).constData());
        ::close(lockDescriptor);
        lockDescriptor = -1;
        return;
    }
    folder = candidate;
}

AttachmentFolder::~AttachmentFolder()
{
    // The folder first, its lock last: a run killed in between leaves the
    // lock file, through which the next start still finds the folder.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    if (lockDescriptor >= 0) {
        ::unlink(QFile::encodeName(lockPath).constData());
        ::close(lockDescriptor);
    }
}

QString AttachmentFolder::filePath(const QString &name) const
{
    return QDir(folder).filePath(name);
}

QString AttachmentFolder::defaultBase()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/zarn-wallet-attachments");
}

void AttachmentFolder::removeLeftovers() const
{
    const QDir directory(base);
    const QStringList locks = directory.entryList(
        { runPrefix + QStringLiteral("*") + lockSuffix }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &lock : locks) {
        const QString path = directory.filePath(lock);
        const int fd = lockFile(path, false);
        if (fd < 0)
            continue; // a running program's, or not ours to open
        QDir(directory.filePath(lock.chopped(lockSuffix.size()))).removeRecursively();
        ::unlink(QFile::encodeName(path).constData());
        ::close(fd);
    }
}
