#pragma once

// Lock files as programs leave them, for the tests of the program's locks:
// QLockFile's content names the owner's process id, its program and its host.

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QSysInfo>

#include <unistd.h>

namespace zarn_test {

inline QByteArray lockNaming(qint64 pid, const QString &program)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

// This process, which runs: the lock of a living owner.
inline QByteArray livingOwnerLock()
{
    return lockNaming(::getpid(), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1));
}

// A process that has ended: the lock of a program that is gone. Empty when
// no such process could be made.
inline QByteArray endedOwnerLock()
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("echo $$") });
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return {};
    const qint64 pid = shell.readAllStandardOutput().trimmed().toLongLong();
    return pid > 0 ? lockNaming(pid, QStringLiteral("sh")) : QByteArray();
}

} // namespace zarn_test
