// Runtime preparation, daemon launch, health poll and identity check of the node host.

#include "common/stalelock.h"
#include "common/zarnmainnet.h"
#include "nodeleftovers.h"
#include "noderules.h"
#include "releaseunpack.h"
#include "zarnnodehost.h"
#include "zarnnodehost_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_node {
// The digest is compared with the manifest's binary_sha256 in checkRuntime() before the daemon's
// executable is ever run.
QString sha256OfFile(const QString &path);
} // namespace zarn_node

namespace {

// Puts the package's own lib folder ahead of the inherited search path, so that the loader looks
// there first. Used both for the version probe and for the daemon, so the two see the same
// libraries.
QProcessEnvironment runtimeEnvironment(const QString &packageRoot)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString previous = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    const QString libraries = QDir(packageRoot).filePath(QStringLiteral("lib"));
    // With a previous value of "/opt/x" the result is "<package>/lib:/opt/x". With none, no colon
    // is added, because the loader reads an empty element as the current directory.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), previous.isEmpty() ? libraries : libraries + u':' + previous);
    return environment;
}

// The unpacked release beside its archive: "unpacked/" holds the archive's
// tree; "unpacked.top" names its top directory and is written only after the
// tree is complete, so an unpacking cut short is redone at the next start.
const QString unpackedFolder = QStringLiteral("unpacked");
const QString unpackedTopFile = QStringLiteral("unpacked.top");
constexpr qint64 unpackedTopLimit = 4096;

// The top directory of a complete unpacked tree in the package, or empty.
QString unpackedTop(const QString &package)
{
    // A missing, oversized or malformed record gives an empty name, which unpackRelease() takes as
    // nothing to reuse.
    QFile file(QDir(package).filePath(unpackedTopFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() > unpackedTopLimit)
        return {};
    const QString top = QString::fromUtf8(file.read(unpackedTopLimit));
    QString checked;
    // The record must be a single path component: "a/b" is refused here even if it would be a fine
    // name inside an archive.
    if (top.contains(u'/') || !zarn_node::safeArchiveName(top, checked))
        return {};
    const QFileInfo root(QDir(package).filePath(unpackedFolder + u'/' + top));
    // isDir() follows links, so a link to a directory needs its own test.
    return root.isDir() && !root.isSymLink() ? top : QString();
}

constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

// Runs a program without blocking and reports through the callback at most once. A start that
// fails, a timeout, a crash, a non-zero exit code or too much output all arrive as false; nothing
// arrives once the generation has moved on. An empty packageRoot leaves the inherited environment
// as it is.
void ZarnNodeHost::runTool(const QString &program,
    const QStringList &arguments,
    std::function<void(bool, const QByteArray &, const QByteArray &)> callback,
    const QString &packageRoot)
{
    auto *tool = new QProcess(this);
    if (!packageRoot.isEmpty())
        tool->setProcessEnvironment(runtimeEnvironment(packageRoot));
    // Shared by the handlers below, which run after runTool() has returned.
    struct State
    {
        QByteArray output;
        QByteArray errors;
        bool finished = false;
        int generation = 0;
    };
    auto state = std::make_shared<State>();
    // Remembers which preparation asked for this run; end() compares it with the current one.
    state->generation = d->generation;

    auto *timer = new QTimer(tool);
    timer->setSingleShot(true);
    // A killed process still emits finished(), with a crash exit status, so a timeout takes the
    // same way to end() as a normal exit. The timer is the process's child and goes with it.
    connect(timer, &QTimer::timeout, tool, &QProcess::kill);
    connect(tool, &QProcess::readyReadStandardOutput, tool, [tool, state] {
        state->output += tool->readAllStandardOutput();
        // Too much standard output ends the tool, since its result could not be used; too much
        // error text is merely cut.
        if (state->output.size() > zarn_node::toolOutputLimit)
            tool->kill();
    });
    connect(tool, &QProcess::readyReadStandardError, tool, [tool, state] {
        const QByteArray more = tool->readAllStandardError();
        // With 10 bytes of room left, a chunk of 50 adds its first 10 and the rest is dropped.
        state->errors += more.left(qMax<qint64>(0, zarn_node::toolErrorLimit - state->errors.size()));
    });
    const auto end = [this, tool, state, callback](bool ok) {
        // Two signals lead here; the flag keeps the callback from running twice.
        if (state->finished)
            return;
        state->finished = true;
        // Takes what is still buffered at the end, so that the last lines of a short run are not
        // lost.
        state->output += tool->readAllStandardOutput();
        const QByteArray more = tool->readAllStandardError();
        state->errors += more.left(qMax<qint64>(0, zarn_node::toolErrorLimit - state->errors.size()));
        tool->deleteLater();
        // Checked after deleteLater(), so that a stale run is still cleaned up while its result is
        // dropped.
        if (state->generation != d->generation)
            return;
        // The size is tested again because the final read above may have pushed the output over
        // the limit.
        callback(ok && state->output.size() <= zarn_node::toolOutputLimit,
            state->output,
            state->errors.left(zarn_node::toolErrorShown));
    };
    connect(tool, &QProcess::finished, this, [end](int exitCode, QProcess::ExitStatus exitStatus) {
        end(exitStatus == QProcess::NormalExit && exitCode == 0);
    });
    // A program that never started emits no finished(), so this case is ended here. After a crash
    // or a kill finished() does come, and the other errors are left to it.
    connect(tool, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    tool->start(program, arguments, QIODevice::ReadWrite);
    timer->start(zarn_node::toolTimeoutMs);
}

// First step of a start. Control goes on to holdDataDirectory(), unpackRelease(), checkRuntime()
// and launch(), partly through timers, a worker thread and a child process, so this method returns
// long before the daemon runs.
void ZarnNodeHost::prepareRuntime()
{
    // Raising the generation makes every callback of an earlier preparation stale: tool runs, RPC
    // replies, the leftover poll and the unpacker each compare their copy with it.
    const int generation = ++d->generation;
    d->preparing = true;
    d->error.clear();
    setStatus(trStatus("Kontroluji soubory uzlu a kompatibilitu systému…"));
    // The failure has already been reported in there.
    if (!holdDataDirectory())
        return;
    // Holding the lock, no running program of ours uses the folder: a daemon
    // found there was left by one that is gone.
    const QList<qint64> leftovers = zarn_node::daemonsIn(dataDirectory());
    if (leftovers.isEmpty()) {
        unpackRelease();
        return;
    }
    qCInfo(lcNode) << "node host: ending daemons left in the data folder" << leftovers;
    setStatus(trStatus("Ukončuji uzel, který zůstal po předchozím běhu peněženky…"));
    zarn_node::signalProcesses(leftovers, SIGTERM);
    // Asked politely first, as the host's own shutdown does; killed when it
    // does not end, and given up on when even that does not end it.
    auto *poll = new QTimer(this);
    poll->setInterval(zarn_node::leftoverPollMs);
    QElapsedTimer clock;
    clock.start();
    // The clock is copied while running, so elapsed() counts from the SIGTERM above. "killed"
    // lives in the lambda and keeps its value from tick to tick, hence mutable.
    connect(poll, &QTimer::timeout, this, [this, poll, leftovers, clock, generation, killed = false]() mutable {
        if (generation != d->generation) {
            poll->deleteLater();
            return;
        }
        // One survivor is enough to keep waiting, as it may still have the database open.
        const bool remaining = std::any_of(leftovers.begin(), leftovers.end(), zarn_node::processRunning);
        if (!remaining) {
            poll->deleteLater();
            unpackRelease();
            return;
        }
        if (!killed && clock.elapsed() > zarn_node::terminateAfterMs) {
            killed = true;
            zarn_node::signalProcesses(leftovers, SIGKILL);
        }
        // Both spans count from the same start: with 10 s and 5 s, SIGKILL would go out after 10 s
        // and the wait would end after 15 s.
        if (clock.elapsed() > zarn_node::terminateAfterMs + zarn_node::killAfterMs) {
            poll->deleteLater();
            d->wantStart = false;
            fail(trStatus("Uzel, který zůstal po předchozím běhu peněženky, nelze ukončit."));
        }
    });
    poll->start();
}

// Creates the data folder, closes it to other users and takes its lock. The lock is kept in the
// host, so later starts return at once.
bool ZarnNodeHost::holdDataDirectory()
{
    if (d->dataLock)
        return true;
    const QString data = dataDirectory();
    // The permissions are set on an existing folder too, not just on a new one.
    if (!QDir().mkpath(data) || !QFile::setPermissions(data, ownerOnlyFolder)) {
        fail(trStatus("Datový adresář uzlu nelze vytvořit."));
        return false;
    }
    // launch() marks a new data folder only while it is empty, so a lock file inside it would
    // block the first start.
    auto lock = std::make_unique<QLockFile>(data + zarn_node::dataLockSuffix);
    if (!zarn_lock::takeLock(*lock)) {
        // Another running wallet runs this node: starting again would only
        // fail again.
        d->wantStart = false;
        // LockFailedError means that somebody else holds the lock; other errors, such as missing
        // rights, get the general text.
        fail(lock->error() == QLockFile::LockFailedError ? trStatus("Tento uzel už běží v jiné spuštěné peněžence.")
                                                         : trStatus("Datový adresář uzlu nelze vytvořit."));
        return false;
    }
    QFile::setPermissions(data + zarn_node::dataLockSuffix, ownerOnlyFile);
    // QLockFile unlocks when destroyed, so the lock must move into the host before this function
    // ends.
    d->dataLock = std::move(lock);
    return true;
}

// Either hands a complete tree from an earlier start to checkRuntime(), or clears the remains and
// unpacks the archive on a worker thread, which leads to finishUnpacking().
void ZarnNodeHost::unpackRelease()
{
    const QString package = d->packageDirectory;
    const QString unpacked = QDir(package).filePath(unpackedFolder);
    if (const QString top = unpackedTop(package); !top.isEmpty()) {
        // "true" marks the tree as reused, which allows checkRuntime() to discard it and come back
        // here.
        checkRuntime(unpacked, QDir(unpacked).filePath(top), true);
        return;
    }
    // Whatever an earlier unpacking left goes first.
    QDir(unpacked).removeRecursively();
    // The pattern matches the staging template below. Such folders stay behind when the program
    // ends before QTemporaryDir can remove them.
    const QStringList staged = QDir(package).entryList(
        { QStringLiteral("unpacking-*") }, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString &folder : staged)
        QDir(QDir(package).filePath(folder)).removeRecursively();
    // Staging lies in the package folder, next to its final place, so that finishUnpacking() can
    // move it with a plain rename. Shared ownership keeps it alive across the thread and the
    // queued call; when the last holder goes, an unused tree is deleted.
    auto staging = std::make_shared<QTemporaryDir>(QDir(package).filePath(QStringLiteral("unpacking-XXXXXX")));
    if (!staging->isValid()) {
        fail(trStatus("Pracovní adresář uzlu nelze vytvořit."));
        return;
    }
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // unpacking must be dealt with before the new thread is stored.
    d->cancelUnpacking();
    // Each unpacking has its own flag, so cancelling an old one cannot touch the new one.
    d->unpackCancel = std::make_shared<std::atomic<bool>>(false);
    const int generation = d->generation;
    const QPointer<ZarnNodeHost> self(this);
    // The worker gets copies and shared pointers and does not read the host's members. The result
    // is posted to the application object rather than to the host, which may no longer exist.
    d->unpacker = std::thread([self, generation, staging, archive = archivePath(), cancel = d->unpackCancel] {
        const zarn_node::UnpackResult result = zarn_node::unpackArchive(archive, staging->path(), {}, cancel.get());
        // Back on the GUI thread; the host may be gone by then (its
        // destructor waits for this thread, so not before this line).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, staging, result] {
                if (self && generation == self->d->generation)
                    self->finishUnpacking(staging, result);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the GUI thread. Checks the staged tree, moves it into place, records its top directory
// and passes it on. On a failure before the move, the staging folder removes itself.
void ZarnNodeHost::finishUnpacking(const std::shared_ptr<QTemporaryDir> &staging, const zarn_node::UnpackResult &result)
{
    // The worker posts its result as its last act, so this join has next to nothing to wait for.
    if (d->unpacker.joinable())
        d->unpacker.join();
    // A cancelled unpacking ends silently, leaving the status to whoever cancelled it.
    if (result.fault == zarn_node::UnpackFault::Cancelled)
        return;
    if (result.fault != zarn_node::UnpackFault::None) {
        fail(zarn_node::unpackFaultText(result.fault));
        return;
    }
    qCInfo(lcNode) << "node host: unpacked" << result.entries << "entries," << result.bytes << "bytes";
    // Checked while still in staging, so that a refused tree never reaches the place where later
    // starts look for one.
    if (!treeIsSafe(staging->path())) {
        fail(trStatus("Rozbalený uzel obsahuje nepovolené soubory."));
        return;
    }
    // Complete only once the tree is in place and its top is recorded.
    const QString package = d->packageDirectory;
    const QString unpacked = QDir(package).filePath(unpackedFolder);
    QSaveFile top(QDir(package).filePath(unpackedTopFile));
    const QByteArray name = result.top.toUtf8();
    // The rename does not replace an existing folder; unpackRelease() removed the old one
    // beforehand.
    if (!QDir().rename(staging->path(), unpacked)) {
        fail(trStatus("Ověřený archiv uzlu se nepodařilo rozbalit."));
        return;
    }
    // The tree has left the staging path, so the temporary folder has nothing of its own to delete
    // any more.
    staging->setAutoRemove(false);
    // QSaveFile puts the record in place only at commit(), so it is either whole or absent.
    // Without it the tree would not be reused, so the tree is removed too.
    if (!top.open(QIODevice::WriteOnly) || top.write(name) != name.size() || !top.commit()) {
        QDir(unpacked).removeRecursively();
        fail(trStatus("Ověřený archiv uzlu se nepodařilo rozbalit."));
        return;
    }
    checkRuntime(unpacked, QDir(unpacked).filePath(result.top), false);
}

// Walks the whole tree and refuses it at the first symbolic link, path resolving outside, or
// excess over the entry or byte limit.
bool ZarnNodeHost::treeIsSafe(const QString &tree)
{
    // The trailing slash matters: without it "/p/unpacked-2/x" would count as lying inside
    // "/p/unpacked".
    const QString inside = QFileInfo(tree).canonicalFilePath() + u'/';
    // Hidden and System are needed to see dot files, broken links and special files, which a plain
    // listing leaves out. Links to directories are not followed.
    QDirIterator walk(
        tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int entries = 0;
    qint64 bytes = 0;
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        ++entries;
        if (entry.isFile() && !entry.isSymLink())
            bytes += entry.size();
        // The limits are inclusive: a tree with exactly the permitted number of entries passes,
        // one more fails.
        if (entry.isSymLink() || !entry.canonicalFilePath().startsWith(inside)
            || entries > zarn_node::unpackedEntryLimit || bytes > zarn_node::unpackedBytesLimit)
            return false;
    }
    return true;
}

void ZarnNodeHost::checkRuntime(const QString &tree, const QString &packageRoot, bool reused)
{
    // Again at every start: the tree stays on disk between starts. A kept
    // tree that no longer passes is unpacked afresh from the verified archive
    // once; a fresh one that fails is refused.
    const QString executable = QDir(packageRoot).filePath(QStringLiteral("bin/ridor"));
    const bool safe = treeIsSafe(tree);
    // A tree that failed the walk is not hashed; both cases then count as unsigned.
    const bool signedBinary = safe && zarn_node::sha256OfFile(executable) == d->manifest.binary_sha256;
    if (reused && !signedBinary) {
        qCInfo(lcNode) << "node host: the unpacked release changed; unpacking it again";
        // The record goes before the tree, so an interruption in between leaves a tree that no
        // start would reuse. With the record gone, unpackRelease() unpacks afresh and passes
        // "false", which is why this cannot loop.
        QFile::remove(QDir(d->packageDirectory).filePath(unpackedTopFile));
        QDir(tree).removeRecursively();
        unpackRelease();
        return;
    }
    if (!safe) {
        fail(trStatus("Rozbalený uzel obsahuje nepovolené soubory."));
        return;
    }
    if (!signedBinary) {
        fail(trStatus("Spustitelný soubor uzlu neodpovídá podepsanému vydání."));
        return;
    }
    // The execute bit is set only after the hash has matched.
    if (!QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        fail(trStatus("Uzel nelze připravit ke spuštění."));
        return;
    }
    // A trial run shows that the system can load the binary and its libraries before the data
    // folder is marked and a daemon started.
    runTool(
        executable,
        { QStringLiteral("--version") },
        [this, packageRoot](bool ok, const QByteArray &output, const QByteArray &errors) {
            // For version "1.2" the output must contain "ZARN Native 1.2 (mainnet)"; other text
            // around it does no harm, but a non-zero exit code fails even with the right banner.
            const QByteArray banner
                = QByteArrayLiteral("ZARN Native ") + d->manifest.version.toUtf8() + QByteArrayLiteral(" (mainnet)");
            if (ok && output.contains(banner)) {
                d->preparing = false;
                if (d->wantStart)
                    launch(packageRoot);
                else
                    publishState();
                return;
            }
            StatusText text = trStatus("Stažený uzel tento systém nepodporuje. Peněženka zůstává dostupná.")
                + trStatus(" Aktuální linuxový balík vyžaduje glibc 2.38 a Boost 1.83.");
            if (!errors.trimmed().isEmpty())
                text = text + (u'\n' + QString::fromUtf8(errors.left(300)));
            // A pending candidate is turned down by rejectCandidate() and wantStart stays as it
            // is; otherwise the wish to start is dropped.
            if (d->candidatePending) {
                rejectCandidate(text);
                return;
            }
            d->wantStart = false;
            fail(text);
        },
        packageRoot);
}

// Makes sure the data folder belongs to this network, picks ports, and starts the daemon. Expects
// the lock to be held and the binary checked, as the path from prepareRuntime() does.
void ZarnNodeHost::launch(const QString &packageRoot)
{
    const QString data = dataDirectory();
    if (!QDir().mkpath(data) || !QFile::setPermissions(data, ownerOnlyFolder)) {
        fail(trStatus("Datový adresář uzlu nelze vytvořit."));
        return;
    }
    const QString markerPath = QDir(data).filePath(QStringLiteral("zarn-genesis"));
    // The marker ties the folder to one network. A folder with another marker is refused, and so
    // is one with content but no marker, as its origin is unknown.
    if (QFileInfo::exists(markerPath)) {
        QFile marker(markerPath);
        const QByteArray bytes
            = marker.open(QIODevice::ReadOnly) && marker.size() <= 128 ? marker.read(129) : QByteArray();
        if (!zarn_node::markerMatches(bytes)) {
            fail(trStatus("Datový adresář patří jiné síti. Nebyl změněn."));
            return;
        }
    } else {
        // Listed before the marker is opened, because QSaveFile puts its temporary file in the
        // same folder.
        const bool empty
            = QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
        QSaveFile marker(markerPath);
        const QByteArray bytes = zarn_node::networkMarker();
        if (!empty || !marker.open(QIODevice::WriteOnly) || marker.write(bytes) != bytes.size() || !marker.commit()) {
            fail(trStatus("Datový adresář není prázdný nebo jej nelze označit jako ZARN mainnet."));
            return;
        }
    }
    QFile::setPermissions(markerPath, ownerOnlyFile);
    // Three ports held at once so that the system gives three different ones;
    // freed just before the daemon binds them.
    QTcpServer p2p, rpc, zmq;
    // Port 0 lets the system choose a free port, here on the loopback address.
    if (!p2p.listen(QHostAddress::LocalHost, 0) || !rpc.listen(QHostAddress::LocalHost, 0)
        || !zmq.listen(QHostAddress::LocalHost, 0)) {
        fail(trStatus("Volné místní porty uzlu nelze rezervovat."));
        return;
    }
    const QString absoluteData = QDir(data).absolutePath();
    // The ports are read while the sockets still listen; after close() serverPort() gives 0.
    d->rpcPort = rpc.serverPort();
    const QStringList arguments
        = zarn_node::launchArguments(absoluteData, p2p.serverPort(), rpc.serverPort(), zmq.serverPort());
    d->process.setProgram(QDir(packageRoot).filePath(QStringLiteral("bin/ridor")));
    d->process.setArguments(arguments);
    d->process.setProcessEnvironment(runtimeEnvironment(packageRoot));
    d->process.setWorkingDirectory(absoluteData);
    // Merged, so that error output lands in the console file as well.
    d->process.setProcessChannelMode(QProcess::MergedChannels);
    // Made owner-only before QProcess opens it, which keeps the mode.
    const QString console = QDir(absoluteData).filePath(QStringLiteral("console-last-start.log"));
    QFile(console).open(QIODevice::WriteOnly | QIODevice::Truncate);
    QFile::setPermissions(console, ownerOnlyFile);
    d->process.setStandardOutputFile(console, QIODevice::Truncate);
    // The daemon ends with this program, however the program ends: a daemon
    // left running holds the data folder that the next start would share.
    // SIGTERM lets it close its database cleanly. The signal comes when the
    // forking thread ends, and this is the GUI thread; a parent that died
    // before prctl() took effect is caught by the parent check. The umask
    // makes everything the daemon writes owner-only.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, where plain system calls alone are dependable.
    // _exit() skips the exit handlers and destructors that the child inherited from this program.
    d->process.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::umask(077);
    });
    d->stopping = false;
    p2p.close();
    rpc.close();
    zmq.close();
    d->status = trStatus("Spouštím vlastní ZARN uzel…");
    qCInfo(lcNode) << "node host: launching" << d->process.program() << "RPC port" << d->rpcPort;
    d->process.start(QIODevice::ReadWrite);
    publishState();
}

// Posts one JSON-RPC request to the local daemon. The callback gets true only for an HTTP 200
// reply within the size limit that has an object as "result" and no "error"; a reply from an
// earlier generation is dropped.
void ZarnNodeHost::callRpc(
    const QString &method, const QJsonObject &params, std::function<void(QJsonObject, bool)> callback)
{
    const int generation = d->generation;
    const QJsonObject body {
        { QStringLiteral("id"), QStringLiteral("wallet-node-health") },
        { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("method"), method },
        { QStringLiteral("params"), params },
    };
    QNetworkRequest request(QUrl(rpcEndpoint() + QStringLiteral("/json_rpc")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(zarn_node::rpcTimeoutMs);
    // A redirect is not followed; its status then fails the test for 200 below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = d->localNetwork.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // One byte over the limit tells a full reply from an excessive one: with a limit of 100, a
    // reply of 100 bytes passes and the 101st byte triggers the abort.
    reply->setReadBufferSize(zarn_node::rpcReplyLimit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > zarn_node::rpcReplyLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, callback] {
        // abort() closes the reply and still emits finished(), so an aborted request comes through
        // here with no data and fails.
        const QByteArray data = reply->isOpen() ? reply->read(zarn_node::rpcReplyLimit + 1) : QByteArray();
        const bool ok = reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
            && data.size() <= zarn_node::rpcReplyLimit;
        reply->deleteLater();
        if (generation != d->generation)
            return;
        // Text that is not JSON gives an empty object, whose missing "result" makes the call fail.
        const QJsonObject object = QJsonDocument::fromJson(data).object();
        const QJsonValue result = object.value(QStringLiteral("result"));
        callback(result.toObject(), ok && !object.contains(QStringLiteral("error")) && result.isObject());
    });
}

void ZarnNodeHost::pollRpc()
{
    if (!running() || d->stopping || d->pollInFlight)
        return;
    // Stays set through both the get_info call and the genesis query that may follow, so two polls
    // do not overlap.
    d->pollInFlight = true;
    callRpc(QStringLiteral("get_info"), {}, [this](const QJsonObject &result, bool ok) { onInfo(result, ok); });
}

void ZarnNodeHost::onInfo(const QJsonObject &result, bool ok)
{
    // A poll that was in flight when the daemon exited says nothing more; its
    // failure must not replace the exit's status (the restart countdown).
    if (!running()) {
        d->pollInFlight = false;
        return;
    }
    qint64 reported = 0;
    const bool good = ok && zarn_node::goodInfo(result, reported);
    // Once the genesis block has been verified, get_info is enough until invalidateRpc() withdraws
    // that result.
    if (good && d->rpcVerified) {
        d->height = reported;
        d->pollInFlight = false;
        d->failures = 0;
        publishState();
        return;
    }
    // A good answer alone does not publish the endpoint or reset the failure count; the hash of
    // block 0 decides in onGenesis().
    if (good) {
        d->height = reported;
        callRpc(QStringLiteral("get_block_header_by_height"),
            { { QStringLiteral("height"), 0 } },
            [this](const QJsonObject &header, bool headerOk) { onGenesis(header, headerOk); });
        return;
    }
    d->pollInFlight = false;
    invalidateRpc();
    ++d->failures;
    // A proper answer with wrong values will not improve by waiting, so the daemon is stopped at
    // once. No proper answer may just mean that it is still starting.
    if (ok) {
        d->status = trStatus("Místní uzel hlásí jinou síť nebo pravidla. Platby přes něj jsou blokované.");
        d->error = d->status;
        if (!d->candidatePending)
            d->wantStart = false;
        shutdownProcess();
    } else {
        d->status = trStatus("Čekám na místní ZARN uzel…");
        // Both conditions must hold: a fifth failure early in the run just waits on, while after
        // the tolerated start time it ends the process.
        if (d->runClock.isValid() && d->runClock.elapsed() > zarn_node::tolerantStartMs && d->failures >= 5)
            shutdownProcess();
    }
    publishState();
}

void ZarnNodeHost::onGenesis(const QJsonObject &result, bool ok)
{
    // Cleared before the early return, so that an exit during the query does not block later
    // polls.
    d->pollInFlight = false;
    if (!running())
        return;
    const QJsonValue hash = result.value(QStringLiteral("block_header")).toObject().value(QStringLiteral("hash"));
    if (ok && hash.isString() && hash.toString() == zarn_mainnet::genesis) {
        // A candidate becomes the active release only here, after it has run and shown the right
        // genesis. The "active" record is committed before the previous package is forgotten; if
        // it cannot be saved, the candidate stays pending.
        if (d->candidatePending) {
            QSaveFile active(QDir(rootDirectory()).filePath(QStringLiteral("active")));
            const QByteArray bytes = d->manifest.sha256.toLatin1();
            if (!active.open(QIODevice::WriteOnly) || active.write(bytes) != bytes.size() || !active.commit()) {
                d->error = trStatus("Ověřenou aktivní verzi uzlu nelze uložit.");
                shutdownProcess();
                return;
            }
            d->candidatePending = false;
            d->previousPackageDirectory.clear();
            d->previousManifest = zarn_node::Manifest();
        }
        d->rpcVerified = true;
        d->failures = 0;
        d->error.clear();
        d->status = trStatus("ZARN síť ověřena. Synchronizuji úplná kola s ostatními uzly…");
        // Stored before the signal; invalidateRpc() uses it to tell whether an endpoint has to be
        // withdrawn.
        d->publishedRpcEndpoint = rpcEndpoint();
        Q_EMIT rpcEndpointChanged(d->publishedRpcEndpoint);
        publishState();
        if (d->autoStartWhenVerified) {
            // A one-time request, cleared so that later verifications do not switch autostart on
            // again.
            d->autoStartWhenVerified = false;
            setAutoStart(true);
        }
        return;
    }
    // The daemon answered, but with another genesis hash or none: this is final, unlike the failed
    // call below, which is retried.
    if (ok) {
        invalidateRpc();
        d->status = trStatus("Genesis místního uzlu nesouhlasí s ZARN mainnet. Uzel nebude použit.");
        d->error = d->status;
        if (!d->candidatePending)
            d->wantStart = false;
        shutdownProcess();
        publishState();
        return;
    }
    invalidateRpc();
    d->status = trStatus("Čekám na místní ZARN uzel…");
    ++d->failures;
    // The same threshold as in onInfo(): more than 4 means from the fifth failure on.
    if (d->failures > 4 && d->runClock.isValid() && d->runClock.elapsed() > zarn_node::tolerantStartMs)
        shutdownProcess();
    publishState();
}

// Withdraws all that depended on a verified daemon. Callers set their own status afterwards and
// publish again.
void ZarnNodeHost::invalidateRpc()
{
    d->rpcVerified = false;
    d->networkReady = false;
    d->pollInFlight = false;
    d->peerCount = 0;
    // An empty endpoint is announced only if one had been published, so a row of failed polls
    // sends a single withdrawal.
    if (!d->publishedRpcEndpoint.isEmpty()) {
        d->publishedRpcEndpoint.clear();
        Q_EMIT rpcEndpointChanged(QString());
    }
    publishState();
}
