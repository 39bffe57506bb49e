#pragma once

#include <QList>
#include <QString>

// Node daemons that outlived the program that started them. The node host
// starts its daemon with the data folder as working directory and as
// "--data-dir"; while it runs, the host holds the folder's lock. A program
// that is killed (SIGKILL cannot be caught) leaves the lock stale and, where
// the parent-death signal did not reach it, its daemon running. The next
// host that takes the lock ends such a daemon before it starts its own, so
// two daemons never share one database.
namespace zarn_node {

// The lock file beside the data folder (QLockFile, stale once its owner is
// gone): the data folder itself stays as the daemon wants it.
inline const QString dataLockSuffix = QStringLiteral(".lock");

// Processes of this user, other than this one, whose working directory is
// the data folder and whose arguments name it after "--data-dir".
QList<qint64> daemonsIn(const QString &dataDirectory);

// Whether the process still runs (a zombie has ended).
bool processRunning(qint64 pid);

// Sends the signal to each process that still runs.
void signalProcesses(const QList<qint64> &pids, int signal);

// The temporary folders in the node's root that an install downloads the
// archive (up to 128 MiB) into; each goes when its install ends.
inline const QString downloadFolderPattern = QStringLiteral("download-*");

// Removes the download folders in the node's root (symbolic links are never
// taken for one). A program killed while it downloads leaves its folder; the
// install lock tells such a folder from a live install's, so call this only
// while holding that lock.
void removeDownloadFolders(const QString &root);

} // namespace zarn_node
