// Release download, installation and rollback of the node host.

#include "common/servicerequest.h"
#include "common/stalelock.h"
#include "common/zarnmainnet.h"
#include "nodeleftovers.h"
#include "noderules.h"
#include "zarnnodehost.h"
#include "zarnnodehost_p.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {

// Fetches a signed manifest, downloads the archive it names, and puts both into a package folder
// named after the archive's SHA-256. Control runs from installAndStart() through the manifest
// reply to downloadArchive(), whose reply feeds moveDownload() and ends in activate(). The steps
// are asynchronous and share the private state: the installing flag tells a late reply whether its
// result is still wanted, and the install lock spans the steps from fetch to activation.
// activate() keeps the former package in memory so that rejectCandidate() can return to it.
// readInstalled() and validateArchive() check what is already on disk.
QNetworkRequest downloadRequest(const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "ZARN-Wallet-Node-Installer/1");
    request.setRawHeader("Accept", "application/octet-stream");
    // GitHub release downloads redirect to another host, so redirects are followed, but not from
    // https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // This limit is for a stalled transfer and starts again with progress; the callers bound the
    // total time separately with limitTotalTime().
    request.setTransferTimeout(timeoutMs);
    zarn_mainnet::trustExtraCertificates(request);
    return request;
}

// The whole time an archive of `bytes` may take: the transfer time-out plus
// the archive at 32 KiB/s, the slowest line the installer still waits for.
// A 128 MiB archive gets about 69 minutes, a server that trickles no longer.
int archiveDeadlineMs(qint64 bytes, int timeoutMs)
{
    constexpr qint64 slowestBytesPerSecond = 32768;
    // Clamping to 2^40 keeps the multiplication by 1000 inside 64 bits. That many bytes would
    // still give about 33.5 billion ms, more than an int holds, hence the second cap on the return
    // value.
    const qint64 counted = qBound<qint64>(0, bytes, qint64(1) << 40);
    const qint64 ms = timeoutMs + counted * 1000 / slowestBytesPerSecond;
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

// Reads in 1 MiB blocks, so memory use does not grow with the archive. An open or read error gives
// an empty string, which cannot equal a 64-digit digest.
QString fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    zarn_node::Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            return QString();
        if (read == 0)
            return hash.hex();
        hash.addData(block.constData(), read);
    }
}

// An oversized file yields an empty result, the same as an unreadable one. Reading limit + 1 bytes
// bounds the read even if the file grows after the size check.
QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return QByteArray();
    return file.read(limit + 1);
}

} // namespace

namespace zarn_node {

// Shared with the runtime preparation.
QString sha256OfFile(const QString &path)
{
    return fileHash(path);
}

} // namespace zarn_node

void ZarnNodeHost::installAndStart()
{
    // A second call during an installation, a preparation or a run changes nothing, not even the
    // start wishes set below.
    if (!supported() || d->installing || d->preparing || running())
        return;
    d->wantStart = true;
    // Start-at-login follows only a release whose daemon passed the identity
    // check: an installation that fails leaves it as it was.
    d->autoStartWhenVerified = true;
    const QString root = rootDirectory();
    if (!QDir().mkpath(QDir(root).filePath(QStringLiteral("packages")))) {
        fail(trStatus("Adresář pro uzel nelze vytvořit."));
        return;
    }
    // Destroying a lock object left from an earlier attempt unlocks it before the same path is
    // locked again.
    d->installLock.reset();
    d->installLock = std::make_unique<QLockFile>(QDir(root).filePath(zarn_node::installLockName));
    if (!zarn_lock::takeLock(*d->installLock)) {
        fail(trStatus("Uzel právě instaluje jiná spuštěná peněženka."));
        return;
    }
    // Holding the lock, no running program downloads here: a download folder
    // found now was left by a killed one (or by an earlier failure of this one).
    d->downloadDirectory.reset();
    zarn_node::removeDownloadFolders(root);
    d->installing = true;
    d->progress = 0;
    d->error.clear();
    setStatus(trStatus("Hledám podepsané vydání ZARN uzlu na GitHubu…"));

    QNetworkReply *reply
        = zarn_services::limitTotalTime(d->network.get(downloadRequest(d->manifestUrl, d->downloadTimeoutMs)),
            d->downloadTimeoutMs);
    d->transfer = reply;
    // The buffer has room for one byte more than the limit, so an oversized body can be noticed:
    // 65537 available bytes exceed 65536 and abort the reply. With a buffer of exactly 65536 the
    // test below could not become true.
    reply->setReadBufferSize(zarn_node::manifestLimit + 1);
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > zarn_node::manifestLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // abort() closes the reply and still leads here, so the body is read only from an open
        // device.
        const QByteArray body = reply->isOpen() ? reply->read(zarn_node::manifestLimit + 1) : QByteArray();
        const bool transported = reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
            && body.size() <= zarn_node::manifestLimit;
        reply->deleteLater();
        // If the installation was ended in the meantime, the reply is dropped without reporting
        // anything.
        if (!d->installing)
            return;
        if (!transported) {
            fail(trStatus("Seznam uzlů z GitHubu se nepodařilo načíst. Stávající uzel zůstává zachován."));
            return;
        }
        zarn_node::Manifest release;
        QString problem;
        // A fetched manifest is decoded against the serial of the installed one, but at least 2:
        // an installed serial of 7 passes 7, a serial of 1 passes 2. readInstalled() passes a
        // plain 2 and false instead.
        if (!zarn_node::decode(body,
                platform(),
                QDateTime::currentSecsSinceEpoch(),
                qMax<qint64>(d->manifest.serial, 2),
                true,
                release,
                problem)) {
            fail(StatusText("ZarnNodeHost", problem.toUtf8().constData()));
            return;
        }
        // The release already installed is not downloaded again if its archive still matches. If
        // the file is damaged, the download goes ahead and activate() replaces it.
        if (release.sha256 == d->manifest.sha256 && validateArchive()) {
            d->installLock.reset();
            d->installing = false;
            if (d->wantStart)
                start();
            else
                publishState();
            return;
        }
        downloadArchive(body, release);
    });
}

// Streams the archive into a temporary folder under the root while hashing it. The envelope, the
// manifest exactly as received, is only carried along so that activate() can store the same bytes.
void ZarnNodeHost::downloadArchive(const QByteArray &envelope, const zarn_node::Manifest &release)
{
    d->downloadDirectory
        = std::make_shared<QTemporaryDir>(QDir(rootDirectory()).filePath(QStringLiteral("download-XXXXXX")));
    if (!d->downloadDirectory->isValid()) {
        d->downloadDirectory.reset();
        fail(trStatus("Dočasný adresář pro stažení nelze vytvořit."));
        return;
    }
    d->downloadFile = std::make_unique<QFile>(d->downloadDirectory->filePath(release.filename));
    if (!d->downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The error text has to be taken before the file object is destroyed.
        const StatusText text = StatusText::verbatim(d->downloadFile->errorString());
        d->downloadFile.reset();
        fail(text);
        return;
    }
    d->downloadHash = std::make_unique<zarn_node::Sha256>();
    d->downloadWritten = 0;
    d->downloadExpected = release.bytes;
    d->downloadBroken = false;

    // The file name is appended without a separator, so the base must already end with one.
    const QUrl url(d->releaseBase.arg(release.version) + release.filename);
    QNetworkReply *reply
        = zarn_services::limitTotalTime(d->network.get(downloadRequest(url, d->downloadTimeoutMs)),
            archiveDeadlineMs(release.bytes, d->downloadTimeoutMs));
    d->transfer = reply;
    // Caps what Qt holds in memory at 4 MiB, however large the archive is; moveDownload() makes
    // room again.
    reply->setReadBufferSize(zarn_node::archiveReadBuffer);
    setStatus(trStatus("Stahuji ověřený ZARN uzel…"));

    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // A signal from a reply that is no longer the current transfer must not write into the
        // current file.
        if (d->transfer != reply || !d->downloadFile)
            return;
        moveDownload(false);
        if (d->downloadBroken)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, envelope, release] {
        // Bytes may still be buffered when the reply finishes; they must be moved before the count
        // and the digest are judged.
        if (d->transfer == reply && d->downloadFile)
            moveDownload(true);
        // The byte count must match exactly, so a short archive fails even with status 200.
        // flush() brings out write errors that QFile's own buffer would still hide.
        const bool good = d->downloadFile && reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && !d->downloadBroken
            && d->downloadWritten == release.bytes && d->downloadFile->flush();
        const QString digest = d->downloadHash ? d->downloadHash->hex() : QString();
        const QString fileName = d->downloadFile ? d->downloadFile->fileName() : QString();
        // Closes the file before activate() moves or copies it; its name was saved above.
        d->downloadFile.reset();
        d->downloadHash.reset();
        reply->deleteLater();
        if (!d->installing)
            return;
        if (good && digest == release.sha256)
            activate(envelope, release, fileName);
        else
            fail(trStatus("Stažení uzlu není úplné nebo nesouhlasí podepsaný kontrolní součet."));
    });
}

// Drains the reply in chunks of at most 128 KiB, feeding the same bytes to the file and to the
// hash, so the finished digest needs no second pass over the file. Once the download is marked
// broken, further calls do nothing.
void ZarnNodeHost::moveDownload(bool finishing)
{
    Q_UNUSED(finishing)
    QNetworkReply *reply = d->transfer;
    if (!reply || d->downloadBroken)
        return;
    while (reply->isOpen() && reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(zarn_node::archiveChunk);
        // The size is checked before writing: with 1000 bytes expected and 900 written, a chunk of
        // 101 is refused and never reaches the file. An empty read also counts as broken, which
        // keeps the loop from spinning.
        if (chunk.isEmpty() || d->downloadWritten + chunk.size() > d->downloadExpected
            || d->downloadFile->write(chunk) != chunk.size()) {
            d->downloadBroken = true;
            return;
        }
        d->downloadHash->addData(chunk);
        d->downloadWritten += chunk.size();
    }
    // Multiplying first keeps the integer percentage: 64 of 128 MiB gives 50. An expected size of
    // zero would otherwise divide by zero.
    d->progress = d->downloadExpected > 0 ? int(d->downloadWritten * 100 / d->downloadExpected) : 0;
    Q_EMIT changed();
}

// Expects a downloaded file whose digest has been checked, and runs while the install lock is
// held. It makes the release the candidate in memory only; the "active" file is not touched here,
// so readInstalled() still finds the former release after a crash.
void ZarnNodeHost::activate(
    const QByteArray &envelope, const zarn_node::Manifest &release, const QString &downloadedFile)
{
    const QString packageDirectory = QDir(rootDirectory()).filePath(QStringLiteral("packages/") + release.sha256);
    if (!QDir().mkpath(packageDirectory)) {
        fail(trStatus("Ověřený balík uzlu nelze uložit."));
        return;
    }
    const QString target = QDir(packageDirectory).filePath(release.filename);
    const QFileInfo existing(target);
    if (existing.exists()) {
        // The folder's name proves nothing about the file in it, so size and digest are checked
        // again; the cheap size test spares hashing a truncated file.
        const bool intact = existing.size() == release.bytes && zarn_node::sha256OfFile(target) == release.sha256;
        if (!intact) {
            // QFile::copy() does not overwrite, so the damaged file must be moved away first. The
            // time in milliseconds keeps its new name apart from earlier ones.
            const QString aside
                = target + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
            if (!QFile::rename(target, aside) || !QFile::copy(downloadedFile, target)) {
                fail(trStatus("Poškozený balík uzlu se nepodařilo bezpečně nahradit ověřenou kopií."));
                return;
            }
        }
    } else if (!QFile::rename(downloadedFile, target) && !QFile::copy(downloadedFile, target)) {
        // Moved where it can be (the download folder lies beside the
        // packages): the verified bytes are not written a second time.
        fail(trStatus("Balík uzlu nelze zkopírovat do instalačního adresáře."));
        return;
    }
    // QSaveFile replaces manifest.json only on commit, so a crash leaves the old file or the
    // complete new one. It comes after the archive, so a new manifest is not stored before its
    // archive.
    QSaveFile manifestFile(QDir(packageDirectory).filePath(QStringLiteral("manifest.json")));
    if (!manifestFile.open(QIODevice::WriteOnly) || manifestFile.write(envelope) != envelope.size()
        || !manifestFile.commit()) {
        fail(trStatus("Ověřenou instalaci uzlu se nepodařilo dokončit."));
        return;
    }
    // The former package must be saved before the two assignments below overwrite it. On a first
    // installation the saved directory is empty, which rejectCandidate() reads as nothing to
    // return to.
    d->previousPackageDirectory = d->packageDirectory;
    d->previousManifest = d->manifest;
    d->candidatePending = true;
    d->packageDirectory = packageDirectory;
    d->manifest = release;
    d->installing = false;
    d->installLock.reset();
    d->downloadDirectory.reset();
    setStatus(trStatus("Podpis a kontrolní součet uzlu byly ověřeny."));
    if (d->wantStart)
        start();
}

void ZarnNodeHost::removeLeftoverDownloads()
{
    // Only while no install of a running program holds the lock: the folder
    // of a live install is its own.
    const QString root = rootDirectory();
    // A local lock, released on return, so it is held no longer than the cleanup takes.
    QLockFile lock(QDir(root).filePath(zarn_node::installLockName));
    if (zarn_lock::takeLock(lock))
        zarn_node::removeDownloadFolders(root);
}

// Follows the hash in "active" to the package folder and its manifest. The members are set only
// after every check has passed, so a failure leaves them as they were. The archive itself is not
// read here; validateArchive() does that.
bool ZarnNodeHost::readInstalled()
{
    const QString root = rootDirectory();
    // The limit is the exact length of a hexadecimal SHA-256, so even a trailing newline makes 65
    // bytes and the file reads as empty. The text is checked before it becomes part of a path.
    const QByteArray active = readSmallFile(QDir(root).filePath(QStringLiteral("active")), 64);
    if (!zarn_node::validPackageHash(active))
        return false;
    const QString hash = QString::fromLatin1(active);
    const QString packageDirectory = QDir(root).filePath(QStringLiteral("packages/") + hash);
    const QByteArray envelope
        = readSmallFile(QDir(packageDirectory).filePath(QStringLiteral("manifest.json")), zarn_node::manifestLimit);
    zarn_node::Manifest release;
    QString problem;
    // The hash in the manifest must also equal the folder's name, so a manifest copied from
    // another package is refused.
    if (!zarn_node::decode(envelope, platform(), QDateTime::currentSecsSinceEpoch(), 2, false, release, problem)
        || release.sha256 != hash)
        return false;
    d->manifest = release;
    d->packageDirectory = packageDirectory;
    return true;
}

// Hashes the whole archive on each call unless the size already differs; a missing file has size
// 0. Without a package directory the answer is false.
bool ZarnNodeHost::validateArchive() const
{
    if (d->packageDirectory.isEmpty())
        return false;
    const QFileInfo archive(archivePath());
    return archive.size() == d->manifest.bytes && zarn_node::sha256OfFile(archivePath()) == d->manifest.sha256;
}

// Undoes activate() in memory. It relies on the package saved there: with none saved, the package
// directory becomes empty and no start is wanted any more.
void ZarnNodeHost::rejectCandidate(const StatusText &text)
{
    const bool previousExists = !d->previousPackageDirectory.isEmpty();
    // Kept in a local because the member is overwritten below, while the restart decision comes at
    // the end.
    const bool wanted = d->wantStart;
    d->packageDirectory = d->previousPackageDirectory;
    d->manifest = d->previousManifest;
    d->previousPackageDirectory.clear();
    d->previousManifest = zarn_node::Manifest();
    d->wantStart = previousExists && wanted;
    d->candidatePending = false;
    d->autoStartWhenVerified = false;
    fail(previousExists ? text + trStatus(" Předchozí ověřená verze zůstává zachována.") : text);
    // The former release starts from the event loop, after the current call chain has returned,
    // and only if a start was wanted.
    if (previousExists && wanted)
        QTimer::singleShot(0, this, &ZarnNodeHost::start);
}
