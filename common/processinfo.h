#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What /proc tells of another process of this user: enough to recognise a
// child left behind by a program that was killed (the wallet RPC program in
// a book, the node daemon in its data folder).
namespace zarn_process {

// The target of a link under /proc (a working directory, say), or empty.
QString linkTarget(const QString &path);

// The process's arguments, the program first; empty when unreadable. Only
// the first 64 KiB are read: a longer line belongs to no child of ours.
QStringList commandLine(qint64 pid);

// The other processes of this user (never this one), by their /proc entries.
QList<qint64> ownProcesses();

// Whether the process still runs: a zombie has ended, it only waits for its
// parent to collect it.
bool running(qint64 pid);

} // namespace zarn_process
