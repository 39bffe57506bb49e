/*
 * Recognises wallet RPC children that outlived their program by two marks in /proc, their working
 * directory and their command line, then kills them and deletes the session folders in the book.
 * The search cannot tell a live program's child from an abandoned one, so NativeWallet::holdBook
 * takes the book's lock before it asks for the clearing. If another holder is named in the lock
 * file, it returns the text composed here instead.
 */
#include "rpc/booksession.h"

#include "common/processinfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_booksession {

namespace {

using zarn_process::commandLine;
using zarn_process::linkTarget;
using zarn_process::running;

// The session folder (a path inside the book) that a working directory lies
// in, or empty. A removed folder still shows, with " (deleted)" appended.
QString sessionOf(const QString &workingDirectory, const QString &canonicalBook)
{
    const QString prefix = canonicalBook + QLatin1Char('/') + sessionPrefix;
    if (!workingDirectory.startsWith(prefix))
        return {};
    // With the book /a/book, the directory "/a/book/.session-x1 (deleted)" gives ".session-x1
    // (deleted)" here and ".session-x1" after the chop, the form in which sessionFolders lists
    // names.
    QString folder = workingDirectory.mid(canonicalBook.size() + 1).section(QLatin1Char('/'), 0, 0);
    const QLatin1String removed(" (deleted)");
    if (folder.endsWith(removed))
        folder.chop(removed.size());
    return folder;
}

bool walletDirectoryIs(const QStringList &arguments, const QString &canonicalBook)
{
    // The path is expected as a separate argument after the option. One that does not resolve
    // gives an empty string, which cannot match, as findLeftovers stops at an empty book path.
    const qsizetype at = arguments.indexOf(QStringLiteral("--wallet-dir"));
    return at >= 0 && at + 1 < arguments.size() && QFileInfo(arguments.at(at + 1)).canonicalFilePath() == canonicalBook;
}

struct Leftover
{
    qint64 pid = 0;
    QString session;
};

QList<Leftover> findLeftovers(const QString &book)
{
    QList<Leftover> found;
    // The kernel reports working directories with symbolic links resolved, so the book path has to
    // be resolved too.
    const QString canonicalBook = QFileInfo(book).canonicalFilePath();
    if (canonicalBook.isEmpty())
        return found;
    const QList<qint64> processes = zarn_process::ownProcesses();
    for (const qint64 pid : processes) {
        const QString session = sessionOf(linkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)), canonicalBook);
        // Both marks are needed: a shell opened in a session folder lacks the wallet directory
        // argument and is left alone.
        if (!session.isEmpty() && walletDirectoryIs(commandLine(pid), canonicalBook))
            found.append({ pid, session });
    }
    return found;
}

} // namespace

StatusText heldBookText(const LockHolder &holder, const QString &thisHost, qint64 thisPid, const QString &lockPath)
{
    // Hosts are compared first because a process id has meaning only on its own host. A holder
    // without a host name is taken to be on this one.
    if (!holder.host.isEmpty() && holder.host != thisHost) {
        return StatusText("NativeWallet",
            QT_TRANSLATE_NOOP("NativeWallet",
                "Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na počítači "
                "%3. Zavři ho tam; pokud ten počítač už neběží, smaž soubor %4 a zkus to znovu."))
            .arg(holder.program)
            .arg(holder.pid)
            .arg(holder.host)
            .arg(lockPath);
    }
    if (holder.pid == thisPid) {
        return StatusText("NativeWallet",
            QT_TRANSLATE_NOOP("NativeWallet",
                "Tato peněženka je otevřená v jiném okně nebo programu. Drží ji jiné okno tohoto programu (proces "
                "%1); zamkni v něm peněženku a zkus to znovu."))
            .arg(holder.pid);
    }
    return StatusText("NativeWallet",
        QT_TRANSLATE_NOOP("NativeWallet",
            "Tato peněženka je otevřená v jiném okně nebo programu. Drží ji program %1 (proces %2) na tomto počítači; "
            "zamkni v něm peněženku nebo ho zavři a zkus to znovu."))
        .arg(holder.program)
        .arg(holder.pid);
}

QStringList sessionFolders(const QString &book)
{
    // Hidden is needed because the prefix starts with a dot.
    return QDir(book).entryList(
        { sessionPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
}

QList<qint64> leftoverChildren(const QString &book)
{
    QList<qint64> pids;
    for (const Leftover &leftover : findLeftovers(book))
        pids.append(leftover.pid);
    return pids;
}

bool clearLeftovers(const QString &book)
{
    // Taken before the kill, since /proc no longer tells the folder of a process that has ended.
    const QList<Leftover> leftovers = findLeftovers(book);
    for (const Leftover &leftover : leftovers)
        ::kill(pid_t(leftover.pid), SIGKILL);

    QStringList busy;
    // One deadline covers all the children together, so two that will not end cost 3 s, not 6.
    const QDeadlineTimer deadline(leftoverWaitMs);
    for (const Leftover &leftover : leftovers) {
        while (running(leftover.pid) && !deadline.hasExpired())
            QThread::msleep(10);
        if (running(leftover.pid))
            busy.append(leftover.session);
    }

    const QStringList folders = sessionFolders(book);
    // Folders without a process are removed here too, even when the result will be false.
    for (const QString &folder : folders) {
        if (!busy.contains(folder))
            QDir(QDir(book).filePath(folder)).removeRecursively();
    }
    return busy.isEmpty();
}

} // namespace zarn_booksession
