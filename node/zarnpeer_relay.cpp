// The pool relay pass: the own node runs offline, so its pool leaves the
// machine only through here. A pass reads the local pool, offers up to eight
// rows to community peers (one after another per row, up to four) and then
// to the gateway, and imports one page of each of the first two peers' pools
// into the local node. Every verdict is remembered with an expiry, so that a
// place that already answered is not asked again before it runs out.

#include "poolrelay.h"
#include "zarnpeer_p.h"

#include <QDateTime>

#include <memory>

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr int passIntervalMs = 5000;

} // namespace

void ZarnPeer::Impl::pollPool()
{
    if (poolBusy || localEndpoint.isEmpty())
        return;
    if (!localWindowOpen()) {
        poolTimer.start(passIntervalMs);
        return;
    }
    poolBusy = true;
    const qint64 started = now();
    zarn_peer::dropExpired(acceptedUntil, started, expiryMapLimit);
    zarn_peer::dropExpired(rejectedUntil, started, expiryMapLimit);

    readPool([this](const QList<PoolRow> &rows, const StatusText &error) {
        if (!error.isEmpty()) {
            poolBusy = false;
            poolTimer.start(passIntervalMs);
            return;
        }
        QStringList urls;
        for (const Candidate &candidate : std::as_const(candidates))
            urls.append(candidate.peerUrl);
        const QStringList targets = zarn_peer::relayTargets(urls, poolPeers, targetRotation);
        if (!targets.isEmpty())
            ++targetRotation;

        const zarn_peer::PoolSelection selection = zarn_peer::selectRows(rows, seenPool, poolWindow);
        seenPool = selection.current;
        poolWindow = selection.window;
        if (selection.rows.isEmpty()) {
            pullPool(targets, 0);
            return;
        }
        relayRows(selection.rows, targets);
    });
}

// One row after another: a peer serves at most two connections of one
// address, so rows sent side by side would be refused from the third on.
void ZarnPeer::Impl::relayRows(QList<PoolRow> rows, const QStringList &targets)
{
    if (rows.isEmpty()) {
        pullPool(targets, 0);
        return;
    }
    const PoolRow row = rows.takeFirst();
    relay(row, targets, 0, [this, rows = std::move(rows), targets]() mutable { relayRows(std::move(rows), targets); });
}

void ZarnPeer::Impl::relay(const PoolRow &row, const QStringList &targets, int index, std::function<void()> done)
{
    const QString fingerprint = zarn_peer::fingerprint(row.txBlob);
    if (index < std::min<qsizetype>(targets.size(), zarn_peer::relayPeersPerRow)) {
        const QString peer = targets.at(index);
        const QString key = zarn_peer::peerKey(peer, fingerprint);
        if (zarn_peer::verdictValid(acceptedUntil, key, now())) {
            Q_EMIT owner->transactionRelayed(row.idHash, true);
            done();
            return;
        }
        if (zarn_peer::verdictValid(rejectedUntil, key, now())) {
            relay(row, targets, index + 1, std::move(done));
            return;
        }
        remote(
            peer,
            QStringLiteral("submit"),
            {},
            [this, row, targets, index, key, fingerprint, done = std::move(done)](
                const QJsonObject &result, const StatusText &error) mutable {
                // The echoed fingerprint shows that the peer took this very
                // transaction, not whatever its node last answered.
                if (error.isEmpty() && zarn_peer::accepted(result)
                    && result.value(QLatin1String("tx_fingerprint")) == QJsonValue(fingerprint)) {
                    remember(acceptedUntil, key, now() + zarn_peer::peerAcceptedMs);
                    Q_EMIT owner->transactionRelayed(row.idHash, true);
                    done();
                    return;
                }
                remember(rejectedUntil, key, now() + zarn_peer::peerRefusedMs);
                relay(row, targets, index + 1, std::move(done));
            },
            { { QStringLiteral("tx_as_hex"), row.txBlob } },
            true);
        return;
    }

    const QString key = zarn_peer::gatewayKey(fingerprint);
    if (zarn_peer::verdictValid(acceptedUntil, key, now())) {
        Q_EMIT owner->transactionRelayed(row.idHash, true);
        done();
        return;
    }
    if (network.gateway.isEmpty() || zarn_peer::verdictValid(rejectedUntil, key, now())) {
        Q_EMIT owner->transactionRelayed(row.idHash, false);
        done();
        return;
    }
    const QJsonObject body { { QStringLiteral("tx_as_hex"), row.txBlob }, { QStringLiteral("do_not_relay"), false } };
    request(
        zarn_peer::gatewaySubmitUrl(network.gateway),
        "POST",
        body,
        smallReplyLimit,
        peerTimeoutMs,
        false,
        [this, row, key, done = std::move(done)](
            const QJsonObject &reply, const StatusText &error) { settleGateway(row, key, reply, error, done); },
        true);
}

void ZarnPeer::Impl::settleGateway(const PoolRow &row,
    const QString &key,
    const QJsonObject &reply,
    const StatusText &error,
    const std::function<void()> &done)
{
    const bool taken = error.isEmpty() && zarn_peer::accepted(reply);
    if (taken)
        remember(acceptedUntil, key, now() + zarn_peer::gatewayAcceptedMs);
    else
        remember(rejectedUntil, key, now() + zarn_peer::gatewayRefusedMs);
    Q_EMIT owner->transactionRelayed(row.idHash, taken);
    done();
}

void ZarnPeer::Impl::pullPool(const QStringList &targets, int index)
{
    if (index >= std::min<qsizetype>(targets.size(), zarn_peer::pulledPagesPerPass)) {
        poolBusy = false;
        poolTimer.start(passIntervalMs);
        return;
    }
    const QString peer = targets.at(index);
    const QString after = poolCursors.value(peer);
    QUrlQuery query;
    if (!after.isEmpty())
        query.addQueryItem(QStringLiteral("after"), after);
    remote(peer,
        QStringLiteral("pool"),
        query,
        [this, targets, index, peer, after](const QJsonObject &result, const StatusText &error) {
            const zarn_peer::PulledPage page
                = error.isEmpty() ? zarn_peer::readPulledPage(result, after) : zarn_peer::PulledPage {};
            if (!page.valid) {
                // Next time from the start: a cursor into a pool that answered
                // wrongly means nothing.
                poolCursors.remove(peer);
                pullPool(targets, index + 1);
                return;
            }
            poolCursors.insert(peer, page.next);
            importPool(page.rows, 0, [this, targets, index] { pullPool(targets, index + 1); });
        });
}

void ZarnPeer::Impl::importPool(const QList<PoolRow> &rows, int index, std::function<void()> done)
{
    // Rows the local node already holds or just refused are skipped without
    // a request, one after another.
    while (index < rows.size()) {
        const QString key = zarn_peer::localKey(zarn_peer::fingerprint(rows.at(index).txBlob));
        if (!zarn_peer::verdictValid(acceptedUntil, key, now()) && !zarn_peer::verdictValid(rejectedUntil, key, now()))
            break;
        ++index;
    }
    if (index >= rows.size()) {
        done();
        return;
    }
    const PoolRow &row = rows.at(index);
    const QString key = zarn_peer::localKey(zarn_peer::fingerprint(row.txBlob));
    const QJsonObject params { { QStringLiteral("tx_as_hex"), row.txBlob }, { QStringLiteral("do_not_relay"), false } };
    route(
        QStringLiteral("send_raw_transaction"),
        params,
        [this, rows, index, key, done = std::move(done)](const QJsonObject &reply, const StatusText &error) mutable {
            if (error.isEmpty() && zarn_peer::accepted(reply))
                remember(acceptedUntil, key, now() + zarn_peer::localAcceptedMs);
            else
                remember(rejectedUntil, key, now() + zarn_peer::localRefusedMs);
            importPool(rows, index + 1, std::move(done));
        },
        localReadTimeoutMs);
}
