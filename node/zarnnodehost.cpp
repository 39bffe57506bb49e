/*
 * Runs a ZARN node as a child process and publishes its state to the wallet. start() leads from a
 * stored package through validation to preparation, or else to an installation; once the process
 * runs, a timer polls its RPC interface and setPeerState() brings in the synchronisation result.
 * The local endpoint is offered only while both checks hold and no stop is under way. `wantStart`
 * records whether the node should run and decides what follows when the process ends. Raising
 * `generation` lets delayed callbacks notice that they belong to an earlier run.
 */
#include "zarnnodehost.h"

#include "common/languagenotice.h"
#include "common/zarnmainnet.h"
#include "noderules.h"
#include "zarnnodehost_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcNode, "zarn.node")

namespace {

constexpr int defaultListenPort = 39480;

} // namespace

ZarnNodeHost::ZarnNodeHost(QObject *parent, const QString &baseDirectory)
    : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->baseDirectory = baseDirectory;
    // Requests to the node on the loopback address must not go through a configured proxy.
    d->localNetwork.setProxy(QNetworkProxy::NoProxy);
    d->manifestUrl = QUrl(zarn_mainnet::nodeManifestUrl);
    d->releaseBase = zarn_mainnet::nodeReleaseBase;

    d->autoStart = QSettings().value(QStringLiteral("node/runAtWalletStartup"), false).toBool();
    d->peers = QSettings().value(QStringLiteral("node/peers"), defaultPeers()).toStringList();
    const int port = QSettings().value(QStringLiteral("node/peerListenPort"), defaultListenPort).toInt();
    // A stored port outside 1024 to 65535 falls back to the default; text that is not a number
    // reads as 0 and does so too.
    d->listenPort = port >= 1024 && port <= 65535 ? port : defaultListenPort;
    d->shareEnabled = QSettings().value(QStringLiteral("node/sharePublicPeer"), false).toBool();

    // Has to precede the status below, which depends on installed().
    readInstalled();
    d->status = installed() ? trStatus("Ověřený uzel je připravený ke spuštění.")
                            : trStatus("Vlastní ZARN uzel ještě není nainstalovaný.");

    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &ZarnNodeHost::changed);
    d->pollTimer.setInterval(zarn_node::pollIntervalMs);
    connect(&d->pollTimer, &QTimer::timeout, this, &ZarnNodeHost::pollRpc);
    d->restartTimer.setSingleShot(true);
    connect(&d->restartTimer, &QTimer::timeout, this, [this] {
        if (d->wantStart)
            start();
    });
    connect(&d->process, &QProcess::started, this, &ZarnNodeHost::onStarted);
    connect(&d->process, &QProcess::finished, this, &ZarnNodeHost::onFinished);
    // QProcess does not emit finished() when the program fails to start, so that case needs its
    // own path. A crash also emits finished() and is left to onFinished(), or it would be handled
    // twice.
    connect(&d->process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        if (processError == QProcess::FailedToStart)
            onStartFailed();
    });
}

ZarnNodeHost::~ZarnNodeHost()
{
    // Cleared first, so that the finished handler run during this destructor does not schedule a
    // restart.
    d->wantStart = false;
    d->restartTimer.stop();
    if (d->transfer)
        d->transfer->abort();
    d->cancelUnpacking();
    if (running()) {
        shutdownProcess();
        if (d->process.state() != QProcess::NotRunning) {
            // The finished handler must run while the members still exist.
            QEventLoop loop;
            // The stop request just posted needs a running event loop to be sent. The timer limits
            // the wait to five seconds, after which terminate and kill get 1.5 seconds each.
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            connect(&d->process, &QProcess::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (d->process.state() != QProcess::NotRunning) {
            d->process.terminate();
            if (!d->process.waitForFinished(1500)) {
                d->process.kill();
                d->process.waitForFinished(1500);
            }
        }
    }
    // Destroying the process later must not call back into a host that is already being taken
    // apart.
    d->process.disconnect(this);
}

bool ZarnNodeHost::supported() const
{
    return !platform().isEmpty();
}

bool ZarnNodeHost::installed() const
{
    return !d->packageDirectory.isEmpty();
}

bool ZarnNodeHost::busy() const
{
    return d->installing || d->preparing;
}

bool ZarnNodeHost::running() const
{
    return d->process.state() != QProcess::NotRunning;
}

// Needs a verified RPC interface as well as a synchronised network; a stop in progress withdraws
// it at once, even though the process is still running.
bool ZarnNodeHost::ready() const
{
    return d->rpcVerified && d->networkReady && running() && !d->stopping;
}

bool ZarnNodeHost::autoStart() const
{
    return d->autoStart;
}

int ZarnNodeHost::progress() const
{
    return d->progress;
}

qlonglong ZarnNodeHost::height() const
{
    return d->height;
}

qlonglong ZarnNodeHost::targetHeight() const
{
    return d->targetHeight;
}

int ZarnNodeHost::peerCount() const
{
    return d->peerCount;
}

QString ZarnNodeHost::status() const
{
    return d->status.toString();
}

QString ZarnNodeHost::error() const
{
    return d->error.toString();
}

QString ZarnNodeHost::version() const
{
    return d->manifest.version;
}

QString ZarnNodeHost::dataDirectory() const
{
    // A base directory given to the constructor replaces the application's local data folder.
    const QString base = d->baseDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        : d->baseDirectory;
    return QDir(base).filePath(QStringLiteral("node-mainnet"));
}

QString ZarnNodeHost::localEndpoint() const
{
    return ready() ? rpcEndpoint() : QString();
}

QString ZarnNodeHost::peersText() const
{
    return d->peers.join(u'\n');
}

bool ZarnNodeHost::shareEnabled() const
{
    return d->shareEnabled;
}

int ZarnNodeHost::listenPort() const
{
    return d->listenPort;
}

int ZarnNodeHost::activeListenPort() const
{
    return d->activeListenPort;
}

QString ZarnNodeHost::sharingStatus() const
{
    return d->sharingStatus.toString();
}

QVariantList ZarnNodeHost::peerDetails() const
{
    return d->peerDetails;
}

void ZarnNodeHost::setPeerDetails(const QVariantList &details)
{
    // Identical details emit nothing, so repeated reports do not refresh the interface.
    if (details == d->peerDetails)
        return;
    d->peerDetails = details;
    Q_EMIT changed();
}

QStringList ZarnNodeHost::peers() const
{
    return d->peers;
}

QString ZarnNodeHost::platform()
{
    // This is the architecture the wallet was built for, not that of the machine. The empty string
    // is what makes supported() false.
    return QSysInfo::buildCpuArchitecture() == QLatin1String("x86_64") ? QStringLiteral("linux-x86_64") : QString();
}

QStringList ZarnNodeHost::defaultPeers()
{
    QStringList urls;
    for (const char *node : { "a", "b" }) {
        QUrl url(zarn_mainnet::peers);
        // setQuery() replaces any query the base URL has, so the two addresses differ only in
        // their "node" item.
        url.setQuery(QStringLiteral("node=") + QLatin1String(node));
        urls.append(url.toString());
    }
    return urls;
}

void ZarnNodeHost::setReleaseLocation(const QUrl &manifestUrl, const QString &releaseBase)
{
    d->manifestUrl = manifestUrl;
    d->releaseBase = releaseBase;
}

QString ZarnNodeHost::rootDirectory() const
{
    const QString base = d->baseDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        : d->baseDirectory;
    return QDir(base).filePath(QStringLiteral("verified-node"));
}

QString ZarnNodeHost::archivePath() const
{
    return QDir(d->packageDirectory).filePath(d->manifest.filename);
}

QString ZarnNodeHost::rpcEndpoint() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->rpcPort);
}

void ZarnNodeHost::publishState()
{
    const QString endpoint = d->rpcVerified && d->networkReady && running() && !d->stopping ? rpcEndpoint() : QString();
    // The endpoint signal fires only on a change, and an empty string tells listeners that the
    // endpoint is gone; changed() fires on each call.
    if (endpoint != d->publishedLocalEndpoint) {
        d->publishedLocalEndpoint = endpoint;
        Q_EMIT localEndpointChanged(endpoint);
    }
    Q_EMIT changed();
}

void ZarnNodeHost::setStatus(const StatusText &text)
{
    d->status = text;
    publishState();
}

void ZarnNodeHost::fail(const StatusText &text)
{
    qCInfo(lcNode) << "node host:" << text.toString();
    // While a new release awaits its first verified run, a fault is a verdict on that release.
    // rejectCandidate() takes over and the resets below are skipped.
    if (d->candidatePending && !running()) {
        rejectCandidate(text);
        return;
    }
    d->installLock.reset();
    // A process that is still running keeps using the data directory, so its lock has to stay
    // until onFinished().
    if (!running())
        d->dataLock.reset();
    d->autoStartWhenVerified = false;
    d->installing = false;
    d->preparing = false;
    d->error = text;
    setStatus(text);
}

void ZarnNodeHost::start()
{
    if (!supported()) {
        fail(trStatus("Pro tento systém zatím není ověřený ZARN uzel."));
        return;
    }
    // Set before the early return so that a request made during an installation or a stop is not
    // lost: onFinished() finds the flag and schedules the start.
    d->wantStart = true;
    if (d->installing || d->preparing || running() || d->stopping)
        return;
    d->restartTimer.stop();
    // The stored archive is validated on each start, not only after its download; if that fails, a
    // fresh installation replaces it.
    if (!d->packageDirectory.isEmpty() || readInstalled()) {
        if (validateArchive()) {
            removeLeftoverDownloads();
            prepareRuntime();
            return;
        }
        setStatus(trStatus("Uložený balík uzlu neprošel kontrolou. Stahuji ověřenou náhradu…"));
    }
    installAndStart();
}

void ZarnNodeHost::startIfEnabled()
{
    qCDebug(lcNode) << "start-up: node";
    if (d->autoStart && supported())
        start();
}

void ZarnNodeHost::stop()
{
    d->wantStart = false;
    d->autoStartWhenVerified = false;
    // Stopping by hand also turns off the start with the wallet, and that choice is saved.
    setAutoStart(false);
    d->restartTimer.stop();
    d->installLock.reset();
    d->installing = false;
    d->preparing = false;
    if (d->transfer)
        d->transfer->abort();
    if (running()) {
        // onFinished() releases the data lock later, once the process has really ended.
        shutdownProcess();
    } else {
        // Without a process no finished signal will come, so this branch itself outdates pending
        // callbacks, drops the lock and rejects a waiting candidate.
        ++d->generation;
        invalidateRpc();
        d->cancelUnpacking();
        d->dataLock.reset();
        if (d->candidatePending)
            rejectCandidate(trStatus("Instalace uzlu byla zastavena před aktivací."));
    }
    setStatus(trStatus("Vlastní uzel je vypnutý. Automatické spuštění uzlu je vypnuté."));
}

void ZarnNodeHost::setAutoStart(bool enabled)
{
    if (!supported() || enabled == d->autoStart)
        return;
    QSettings settings;
    settings.setValue(QStringLiteral("node/runAtWalletStartup"), enabled);
    settings.sync();
    // sync() brings write errors to light. The member changes only after a successful save, so it
    // does not run ahead of the stored setting.
    if (settings.status() != QSettings::NoError) {
        fail(trStatus("Automatické spuštění uzlu se nepodařilo uložit."));
        return;
    }
    d->autoStart = enabled;
    publishState();
}

void ZarnNodeHost::onStarted()
{
    d->runClock.restart();
    d->failures = 0;
    d->status = trStatus("Uzel běží. Ověřuji ZARN síť a místní spojení…");
    d->pollTimer.start();
    // The first poll goes out at once instead of after a full timer interval.
    pollRpc();
    publishState();
}

void ZarnNodeHost::onFinished()
{
    d->pollTimer.stop();
    invalidateRpc();
    d->dataLock.reset();
    // start() returns early while this is set, so leaving it would block later starts.
    d->stopping = false;
    if (!d->candidatePending) {
        if (d->wantStart)
            restartAfterCrash();
        else
            setStatus(trStatus("Vlastní uzel je vypnutý."));
        return;
    }
    // An error recorded earlier explains the failure better than the general text, which is used
    // only when there is none.
    rejectCandidate(!d->error.isEmpty() ? d->error : trStatus("Nové vydání uzlu se nepodařilo ověřit při spuštění."));
}

void ZarnNodeHost::onStartFailed()
{
    const StatusText text = trStatus("Uzel se nepodařilo spustit: %1").arg(d->process.errorString());
    if (d->candidatePending) {
        rejectCandidate(text);
        return;
    }
    fail(text);
    invalidateRpc();
    // This replaces the status with the restart notice, while the error set by fail() stays
    // readable.
    if (d->wantStart)
        restartAfterCrash();
}

void ZarnNodeHost::restartAfterCrash()
{
    // An active timer means that a restart is already planned; going on would count the same
    // failure twice.
    if (!d->wantStart || d->restartTimer.isActive())
        return;
    // The delay is taken before the counter rises, so the first restart uses index 0.
    // setPeerState() resets the counter after a stable run.
    const int delay = zarn_node::restartDelayMs(d->restarts);
    ++d->restarts;
    d->status = trStatus("Uzel se přerušil. Za %1 s jej automaticky spustím znovu.").arg(delay / 1000);
    d->restartTimer.start(delay);
    publishState();
}

void ZarnNodeHost::shutdownProcess()
{
    // A second call during a stop does nothing, which keeps the request and its timers from being
    // doubled.
    if (!running() || d->stopping)
        return;
    const int generation = ++d->generation;
    d->stopping = true;
    d->pollTimer.stop();
    invalidateRpc();

    // The daemon is first asked to end by itself. Only if it is still running later does terminate
    // follow, and then kill, whose delay counts from terminate.
    QNetworkRequest request(QUrl(rpcEndpoint() + QStringLiteral("/stop_daemon")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(zarn_node::stopTimeoutMs);
    QNetworkReply *reply = d->localNetwork.post(request, QByteArrayLiteral("{}"));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);

    // The captured generation keeps a timer of this stop from hitting a process started after it.
    const auto stillStopping = [this, generation] { return generation == d->generation && d->stopping && running(); };
    QTimer::singleShot(zarn_node::terminateAfterMs, this, [this, stillStopping] {
        if (!stillStopping())
            return;
        d->process.terminate();
        QTimer::singleShot(zarn_node::killAfterMs, this, [this, stillStopping] {
            if (stillStopping())
                d->process.kill();
        });
    });
}

void ZarnNodeHost::setPeerState(
    bool ready, qlonglong localHeight, qlonglong targetHeight, int peerCount, const StatusText &status)
{
    // Reports that arrive late, during a stop or before the RPC interface is verified, must not
    // make the node look ready.
    if (!d->rpcVerified || d->stopping || !running())
        return;
    d->height = qMax<qlonglong>(localHeight, 0);
    d->targetHeight = qMax<qlonglong>(targetHeight, 0);
    if (peerCount > 0) {
        d->peerCount = peerCount;
        // Heights alone do not suffice: at 500 of 500 blocks the caller's `ready` must hold too,
        // and without a peer this test is not even reached.
        if (d->height >= d->targetHeight && ready) {
            d->networkReady = true;
            d->error.clear();
            // Only a long enough run clears the restart count, so a node that synchronises briefly
            // and crashes again keeps its place in the delay sequence.
            if (d->runClock.isValid() && d->runClock.elapsed() > zarn_node::stableRunMs)
                d->restarts = 0;
            setStatus(trStatus("Vlastní uzel je ověřený a synchronizovaný."));
            return;
        }
        d->networkReady = false;
    } else {
        d->peerCount = 0;
        d->networkReady = false;
    }
    setStatus(status.isEmpty() ? trStatus("Uzel se synchronizuje s ostatními ZARN uzly…") : status);
}

void ZarnNodeHost::setListenState(int activePort, const StatusText &status)
{
    // 0 means that no port is being listened on; values outside 1024 to 65535 are turned into it.
    d->activeListenPort = activePort >= 1024 && activePort <= 65535 ? activePort : 0;
    d->sharingStatus = status;
    publishState();
}

bool ZarnNodeHost::configurePeers(const QString &addresses, int port, bool share)
{
    const zarn_node::PeerConfiguration parsed = zarn_node::parsePeers(addresses, port);
    // Faulty input ends here with the saved and the active configuration unchanged.
    if (!parsed.error.isEmpty()) {
        d->error = StatusText("ZarnNodeHost", parsed.error.toUtf8().constData());
        publishState();
        return false;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("node/peers"), parsed.peers);
    settings.setValue(QStringLiteral("node/peerListenPort"), port);
    settings.setValue(QStringLiteral("node/sharePublicPeer"), share);
    settings.sync();
    // The members and the signal below wait for a successful save, so listeners do not act on
    // settings that failed to reach the disk.
    if (settings.status() != QSettings::NoError) {
        d->error = trStatus("Nastavení ostatních uzlů se nepodařilo uložit.");
        publishState();
        return false;
    }
    d->peers = parsed.peers;
    d->listenPort = port;
    d->shareEnabled = share;
    d->error.clear();
    // Sent after each successful save, even when the values are the same as before.
    Q_EMIT peerConfigurationChanged(d->peers, d->listenPort, d->shareEnabled);
    publishState();
    return true;
}
