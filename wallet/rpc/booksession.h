#pragma once

#include "common/statustext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a wallet book's directory holds for the program that has it open: a
// lock file that keeps a second program (or a second wallet object) out of
// the book while it is open, and the session folders of the wallet RPC
// children.
//
// The lock is what tells a leftover apart from a live session: a program
// that holds the lock uses its session folder, and every other session
// folder in the book belongs to a child whose program is gone (it crashed or
// was killed). Such a child may still hold the wallet file, and when it ends
// on its own it writes its old copy of the wallet over a newer one; it is
// killed outright, never asked to store.
namespace zarn_booksession {

// The lock file inside the book directory (QLockFile: the owner's process id
// inside, stale once that process is gone).
inline const QString lockFileName = QStringLiteral(".zarn-book.lock");

// Who keeps a book locked, as its lock file names them.
struct LockHolder
{
    qint64 pid = 0;
    QString program; // the holder's application name
    QString host; // the holder's host name; empty in lock files that name none
};

// What a refused book says, keeping its first sentence for every holder:
// which program, process and host hold the book (`lockPath` is the lock
// file), and what the user can do. A lock is never broken for them: on this
// host the holder is left to close; a lock of another host, on a shared
// folder, may be removed by hand once that host is off, since this host
// cannot see whether that program lives.
StatusText heldBookText(const LockHolder &holder, const QString &thisHost, qint64 thisPid, const QString &lockPath);

// Prefix of the session folders in the book directory.
inline const QString sessionPrefix = QStringLiteral(".session-");
// How long clearLeftovers waits for killed children to end.
inline constexpr int leftoverWaitMs = 3000;

// The session folders (names, not paths) in the book directory; symbolic
// links are never taken for one.
QStringList sessionFolders(const QString &book);

// Processes of this user that run the wallet RPC program for this book and
// whose working directory is (or was, before its removal) one of the book's
// session folders; never this process.
QList<qint64> leftoverChildren(const QString &book);

// Kills the leftover children of the book, waits until they have ended, and
// removes every session folder that no living child works in. Call it only
// while holding the book's lock. False when a child is still running after
// leftoverWaitMs.
bool clearLeftovers(const QString &book);

} // namespace zarn_booksession
