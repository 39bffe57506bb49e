#include "zarnpeer.h"

#include "common/languagenotice.h"
#include "peeraddress.h"
#include "zarnpeer_p.h"

#include <QDateTime>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUuid>

#include <algorithm>

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ZarnPeer::ZarnPeer(QObject *parent) : ZarnPeer(zarn_peer::Network::mainnet(), parent)
{ }

ZarnPeer::ZarnPeer(const zarn_peer::Network &network, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(this, network))
{
    // The peer details hold texts in the interface language.
    connect(&LanguageNotice::instance(), &LanguageNotice::languageChanged, this, &ZarnPeer::changed);
}

ZarnPeer::~ZarnPeer()
{
    d.reset();
}

int ZarnPeer::activePort() const
{
    return d->server.isListening() ? d->server.serverPort() : 0;
}

QStringList ZarnPeer::peers() const
{
    return d->peers;
}

int ZarnPeer::listenPort() const
{
    return d->listenPort;
}

bool ZarnPeer::shareEnabled() const
{
    return d->shareEnabled;
}

QString ZarnPeer::localEndpoint() const
{
    return d->localEndpoint;
}

QVariantList ZarnPeer::peerDetails() const
{
    QVariantList rows;
    for (const QString &peer : std::as_const(d->peers)) {
        const auto outcome = d->outcomes.constFind(peer);
        const bool asked = outcome != d->outcomes.cend();
        StatusText text = trStatus("Zatím nedotázán.");
        if (asked)
            text = outcome->isEmpty() ? trStatus("Odpověděl platnou hlavičkou.") : *outcome;
        rows.append(QVariantMap {
            { QStringLiteral("url"), peer },
            { QStringLiteral("answered"), asked && outcome->isEmpty() },
            { QStringLiteral("text"), text.toString() },
        });
    }
    return rows;
}

void ZarnPeer::setLocalEndpoint(const QString &text)
{
    const QString accepted = zarn_peer::localEndpoint(text);
    if (accepted == d->localEndpoint)
        return;
    d->localEndpoint = accepted;
    d->reset();
}

void ZarnPeer::setPeers(const QStringList &urls)
{
    const QStringList accepted = zarn_peer::peerUrls(urls);
    if (accepted == d->peers)
        return;
    d->peers = accepted;
    d->backoffUntil.clear();
    d->reset();
    Q_EMIT changed();
}

void ZarnPeer::setListenPort(int port)
{
    if (port < 1 || port > 65535 || port == d->listenPort)
        return;
    d->listenPort = port;
    d->configureServer();
}

void ZarnPeer::setShareEnabled(bool enabled)
{
    if (enabled == d->shareEnabled)
        return;
    d->shareEnabled = enabled;
    d->configureServer();
}

void ZarnPeer::pollNow()
{
    if (d->syncBusy)
        return;
    d->syncTimer.stop();
    d->poll();
}

void ZarnPeer::requestRelay()
{
    // A request while a pass runs is not remembered: that pass reads the
    // whole local pool anyway.
    if (!d->poolBusy && !d->localEndpoint.isEmpty())
        d->poolTimer.start(100);
}

ZarnPeer::Impl::Impl(ZarnPeer *owner, const zarn_peer::Network &network)
    : owner(owner), network(network), peerId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    localNetwork.setProxy(QNetworkProxy::NoProxy);
    syncTimer.setSingleShot(true);
    poolTimer.setSingleShot(true);
    QObject::connect(&syncTimer, &QTimer::timeout, owner, [this] { poll(); });
    QObject::connect(&poolTimer, &QTimer::timeout, owner, [this] { pollPool(); });
    // The server stops taking connections from the kernel once this many wait
    // in its own queue; acceptConnections takes them a turn at a time.
    server.setMaxPendingConnections(acceptsPerTurn);
    server.setListenBacklogSize(listenBacklog);
    acceptTimer.setSingleShot(true);
    QObject::connect(&acceptTimer, &QTimer::timeout, owner, [this] { acceptConnections(); });
    // Not taken at once: the server emits this for each connection it takes
    // and keeps taking them while its queue has room.
    QObject::connect(&server, &QTcpServer::newConnection, owner, [this] {
        if (!acceptTimer.isActive())
            acceptTimer.start(0);
    });
}

ZarnPeer::Impl::~Impl()
{
    ++generation;
    syncTimer.stop();
    poolTimer.stop();
    acceptTimer.stop();
    const auto inFlight = replies;
    for (QNetworkReply *reply : inFlight)
        reply->abort();
    const auto open = sockets;
    for (QTcpSocket *socket : open) {
        QObject::disconnect(socket, nullptr, owner, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    sockets.clear();
    connections.clear();
    QObject::disconnect(&server, nullptr, owner, nullptr);
    server.close();
}

void ZarnPeer::Impl::reset()
{
    // The generation goes up before the aborts: their completion handlers run
    // during the abort and must find their state gone.
    ++generation;
    syncTimer.stop();
    poolTimer.stop();
    const auto inFlight = replies;
    for (QNetworkReply *reply : inFlight)
        reply->abort();
    const auto open = sockets;
    for (QTcpSocket *socket : open)
        socket->abort();

    syncBusy = false;
    poolBusy = false;
    localVerified = false;
    synchronized = false;
    peerCount = 0;
    localCheckedAt = 0;
    targetHeight = 0;
    localHead = {};
    candidates.clear();
    poolPeers.clear();
    seenPool.clear();
    acceptedUntil.clear();
    rejectedUntil.clear();
    poolCursors.clear();
    if (!outcomes.isEmpty()) {
        outcomes.clear();
        Q_EMIT owner->changed();
    }

    publish(false,
        localEndpoint.isEmpty() ? ZarnPeer::trStatus("Místní uzel není spuštěn.")
                                : ZarnPeer::trStatus("Ověřuji místní uzel a spojení s peery…"));
    if (!localEndpoint.isEmpty()) {
        syncTimer.start(0);
        poolTimer.start(1200);
    }
}

void ZarnPeer::Impl::publish(bool ready, const StatusText &status)
{
    synchronized = ready;
    // The target is a height that a verified header backs: a peer's claimed
    // tip is only a claim until the local node itself reached it, so no
    // target is published before the local chain is found current.
    Q_EMIT owner->stateChanged(ready, localHead.height, ready ? localHead.height : 0, peerCount, status);
}

void ZarnPeer::Impl::noteOutcome(const QString &peer, const StatusText &reason)
{
    const auto known = outcomes.constFind(peer);
    if (known != outcomes.cend() && *known == reason)
        return;
    outcomes.insert(peer, reason);
    Q_EMIT owner->changed();
}

void ZarnPeer::Impl::remember(QHash<QString, qint64> &map, const QString &key, qint64 expiry)
{
    // Bounded so that a peer feeding endless new transactions cannot grow the
    // map; which entry goes does not matter, it only costs one more relay.
    if (map.size() >= expiryMapLimit && !map.contains(key))
        map.erase(map.begin());
    map.insert(key, expiry);
}

bool ZarnPeer::Impl::localWindowOpen() const
{
    return localVerified && !localEndpoint.isEmpty() && now() - localCheckedAt <= localWindowMs;
}

void ZarnPeer::Impl::configureServer()
{
    server.close();
    const auto open = sockets;
    for (QTcpSocket *socket : open)
        socket->abort();
    if (!shareEnabled) {
        Q_EMIT owner->listenChanged(0, ZarnPeer::trStatus("Sdílení uzlu je vypnuté."));
        return;
    }
    if (!server.listen(QHostAddress::AnyIPv4, listenPort)) {
        Q_EMIT owner->listenChanged(0, ZarnPeer::trStatus("Port komunitního uzlu nelze otevřít."));
        return;
    }
    const int port = server.serverPort();
    Q_EMIT owner->listenChanged(port, ZarnPeer::trStatus("Komunitní ZARN peer naslouchá na portu %1.").arg(port));
}

void ZarnPeer::Impl::poll()
{
    if (syncBusy || localEndpoint.isEmpty())
        return;
    syncBusy = true;
    localTip([this](const zarn_peer::Head &local, const StatusText &error) {
        if (!error.isEmpty()) {
            localVerified = false;
            peerCount = 0;
            candidates.clear();
            syncBusy = false;
            publish(false, error);
            syncTimer.start(5000);
            return;
        }
        QStringList asked;
        for (const QString &peer : std::as_const(peers)) {
            if (backoffUntil.value(peer, 0) <= now())
                asked.append(peer);
        }
        if (asked.isEmpty()) {
            candidatesReady(local, {});
            return;
        }
        auto found = std::make_shared<QList<Candidate>>();
        auto pending = std::make_shared<qsizetype>(asked.size());
        for (const QString &peer : std::as_const(asked)) {
            remote(peer,
                QStringLiteral("tip"),
                {},
                [this, peer, local, found, pending](const QJsonObject &result, const StatusText &error) {
                    zarn_peer::Head head;
                    if (!error.isEmpty()) {
                        noteOutcome(peer, error);
                    } else if (!zarn_peer::parseHeader(result, head)) {
                        noteOutcome(peer, ZarnPeer::trStatus("Peer vrátil neplatnou hlavičku."));
                    } else {
                        noteOutcome(peer, StatusText());
                        found->append({ peer, head });
                    }
                    if (--*pending == 0)
                        candidatesReady(local, *found);
                });
        }
    });
}

void ZarnPeer::Impl::candidatesReady(const zarn_peer::Head &local, QList<Candidate> found)
{
    candidates = found;
    peerCount = int(found.size());
    targetHeight = local.height;
    if (found.isEmpty()) {
        syncBusy = false;
        publish(false, ZarnPeer::trStatus("Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení."));
        syncTimer.start(5000);
        return;
    }
    // The pool relay reads `candidates` in answer order; the ranking works on
    // a copy.
    QList<Candidate> ranked = found;
    std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate &a, const Candidate &b) {
        return a.head.outranks(b.head);
    });
    const Candidate &best = ranked.first();
    targetHeight = best.head.height;
    if (!(best.head == local) && best.head.outranks(local)) {
        startPlan(best, local); // node/zarnpeer_sync.cpp
        return;
    }
    settle();
}

// The local chain is current: the next poll comes in 5 s, and the pool relay
// may run.
void ZarnPeer::Impl::settle()
{
    syncBusy = false;
    publish(true, ZarnPeer::trStatus("Místní řetězec je ověřený a aktuální."));
    syncTimer.start(5000);
    if (!poolBusy && !localEndpoint.isEmpty())
        poolTimer.start(100);
}
