#include "nodeleftovers.h"

#include "processinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_node {

using zarn_process::commandLine;
using zarn_process::linkTarget;

QList<qint64> daemonsIn(const QString &dataDirectory)
{
    QList<qint64> found;
    const QString folder = QFileInfo(dataDirectory).canonicalFilePath();
    if (folder.isEmpty())
        return found;
    const uid_t user = ::geteuid();
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) != 0 || info.st_uid != user)
            continue;
        if (linkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)) != folder)
            continue;
        const QStringList arguments = commandLine(pid);
        const qsizetype at = arguments.indexOf(QStringLiteral("--data-dir"));
        if (at >= 0 && at + 1 < arguments.size() && QFileInfo(arguments.at(at + 1)).canonicalFilePath() == folder
            && processRunning(pid))
            found.append(pid);
    }
    return found;
}

bool processRunning(qint64 pid)
{
    return zarn_process::running(pid);
}

void signalProcesses(const QList<qint64> &pids, int signal)
{
    for (const qint64 pid : pids) {
        if (processRunning(pid))
            ::kill(pid_t(pid), signal);
    }
}

} // namespace zarn_node
