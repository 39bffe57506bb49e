/*
 * Recognises leftover daemons through /proc by comparing canonical paths, signals them, and
 * deletes abandoned download folders. daemonsIn supplies the pids that signalProcesses takes, and
 * both ask processRunning, since a process may end at any moment.
 */
#include "nodeleftovers.h"

#include "common/processinfo.h"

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
    // A path that does not exist has an empty canonical form, which would equal that of any other
    // missing path in the comparison below.
    if (folder.isEmpty())
        return found;
    const QList<qint64> processes = zarn_process::ownProcesses();
    for (const qint64 pid : processes) {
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
        // A pid that has ended since the list was made is skipped.
        if (processRunning(pid))
            ::kill(pid_t(pid), signal);
    }
}

void removeDownloadFolders(const QString &root)
{
    const QDir folder(root);
    const QStringList left = folder.entryList(
        { downloadFolderPattern }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // The result is not looked at, so a folder that resists deletion does not stop the others.
    for (const QString &name : left)
        QDir(folder.filePath(name)).removeRecursively();
}

} // namespace zarn_node
