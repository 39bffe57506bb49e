/*
 * Reads /proc afresh on each call and keeps no state between calls. A process may end at any
 * moment, so a listed pid can already be gone when the next call looks it up; a failed read then
 * gives an empty or false result, not an error.
 */
#include "common/processinfo.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace zarn_process {

QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink() cuts a long target without telling, so a result that fills all 4096 bytes counts
    // as a failure.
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
    // Each argument normally ends with a NUL, so "a\0b\0" splits into a, b and a last empty
    // string.
    const QList<QByteArray> parts = file.read(65536).split('\0');
    for (const QByteArray &part : parts)
        arguments.append(QFile::decodeName(part));
    return arguments;
}

QList<qint64> ownProcesses()
{
    QList<qint64> found;
    const uid_t user = ::geteuid();
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &info) == 0 && info.st_uid == user)
            found.append(pid);
    }
    return found;
}

bool running(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    // "pid (name) S ...": the name may hold spaces and parentheses.
    const qsizetype close = stat.lastIndexOf(')');
    // In "7 (a) b) S 1" the last parenthesis is at index 7 and the state at 9.
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state != 'Z' && state != 'X' && state != 'x';
}

} // namespace zarn_process
