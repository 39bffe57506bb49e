#pragma once

// How many pipes the test process holds open: a check that what made one
// for a while has closed it again.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace zarn_test {

inline int openPipes()
{
    int pipes = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &fd : fds) {
        char target[64] = {};
        const QByteArray path = "/proc/self/fd/" + fd.toLatin1();
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && qstrncmp(target, "pipe:", 5) == 0)
            ++pipes;
    }
    return pipes;
}

} // namespace zarn_test
