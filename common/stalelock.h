#pragma once

#include <QByteArray>
#include <QLockFile>

// The program's locks (a wallet book's, the node's install lock and its
// data folder's lock) are QLockFiles held for as long as their job runs, an
// hour for a slow download or a day for an open book, so their age never
// makes them stale. A lock is stale, and taken over, only when its owner is
// gone: the process it names no longer runs (QLockFile checks that), or it
// names no process at all. A program killed between creating the file and
// writing its process id into it leaves it empty, a damaged one holds
// something else; QLockFile keeps either for good, and every later start
// would be refused as if another program held it.
namespace zarn_lock {

// The lock file is read at most this many bytes.
inline constexpr qint64 lockReadLimit = 4096;

// Whether the lock file with this content names no owner.
bool ownerlessLock(const QByteArray &content);

// Tries the lock once, without waiting, and takes over a stale one. Its
// removal takes the file's native lock first, which a program creating the
// file holds from before it writes its id: a live lock is never removed.
// False when the lock stays another's; lock.error() says why.
bool takeLock(QLockFile &lock);

} // namespace zarn_lock
