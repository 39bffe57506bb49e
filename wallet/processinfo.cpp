/*
 * Reads a symbolic link's target and facts about a process from /proc. Failures come back as an
 * empty result or false, so a caller cannot tell a process that is gone from one it may not read.
 */
#include "processinfo.h"

#include <QFile>

#include <unistd.h>

namespace zarn_process {

QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink() cuts a long target without an error, so a full buffer is treated as a failure.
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
    // Arguments end in a zero byte, so "a\0b\0" splits into "a", "b" and a last empty entry.
    const QList<QByteArray> parts = file.read(65536).split('\0');
    for (const QByteArray &part : parts)
        arguments.append(QFile::decodeName(part));
    return arguments;
}

bool running(qint64 pid)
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

} // namespace zarn_process
