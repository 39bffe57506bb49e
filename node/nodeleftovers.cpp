#include "nodeleftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_node {

namespace {

QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (size <= 0 || size_t(size) >= sizeof buffer)
        return {};
    return QFile::decodeName(QByteArray(buffer, size));
}

QStringList commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    // The daemon's line is 30 short arguments; a longer one is not ours.
    for (const QByteArray &part : file.read(65536).split('\0'))
        arguments.append(QFile::decodeName(part));
    return arguments;
}

} // namespace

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
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state != 'Z' && state != 'X' && state != 'x';
}

void signalProcesses(const QList<qint64> &pids, int signal)
{
    for (const qint64 pid : pids) {
        if (processRunning(pid))
            ::kill(pid_t(pid), signal);
    }
}

} // namespace zarn_node
