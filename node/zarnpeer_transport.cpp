// The peer component's requests: one primitive with a byte limit, a time-out,
// no redirects and a generation guard, and the wrappers for the local node's
// JSON-RPC and plain paths and for community peers.

#include "common/servicerequest.h"
#include "peerenvelope.h"
#include "zarnpeer_p.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>
#include <memory>

// Carries requests to the local node and to peers and hands each parsed JSON object, or an error,
// to a callback. rpc, route and remote build the URL and body, pass them to request() and check
// their own kind of reply before handing it on; localTip, peerHeader and readPool turn those
// replies into heads and pool rows. A callback must test its StatusText first, since non-empty
// means failure. When generation has changed before a reply finishes, its callback is not called
// at all. Successful replies also update shared state: the local head, the pool peers and the
// accepted-transaction marks.
void ZarnPeer::Impl::request(const QUrl &url,
    const QByteArray &method,
    const QJsonObject &body,
    qint64 maxBytes,
    int timeoutMs,
    bool local,
    Callback done,
    bool checkGatewayIdentity)
{
    // A redirect is not followed; its status then fails the request below.
    // Over HTTPS a localnet build also trusts its own CA file, so that the
    // operator's community peers of the local network can be reached.
    QNetworkRequest outgoing = zarn_services::serviceRequest(url, timeoutMs);
    // A cached answer could pass for the present state of a chain that has since moved, so the
    // reply has to come from the network. The next attribute keeps this reply from being stored in
    // turn.
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    outgoing.setRawHeader("Accept", "application/json");
    outgoing.setRawHeader("Cache-Control", "no-cache, no-store");
    outgoing.setRawHeader("Content-Type", "application/json");

    QNetworkAccessManager &manager = local ? localNetwork : remoteNetwork;
    // A GET drops the body; any other method value is sent as a POST.
    QNetworkReply *reply = method == "GET" ? manager.get(outgoing)
                                           : manager.post(outgoing, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Qt stops taking data from the socket while this buffer is full, so a fast sender cannot fill
    // memory between two reads. The drain on readyRead is what lets the rest come in.
    reply->setReadBufferSize(replyReadBuffer);
    replies.insert(reply);
    // The value at the start is kept so that the finished handler can tell whether the work this
    // request belonged to has been given up meanwhile.
    const int started = generation;
    // Buffer and flag are shared pointers because drain is copied into two connections, and both
    // copies must see the same bytes and the same verdict.
    auto buffer = std::make_shared<QByteArray>();
    auto oversize = std::make_shared<bool>(false);

    // A second guard beside the transfer time-out, which restarts with every
    // byte and so never ends a reply that trickles.
    auto *guard = new QTimer(reply);
    guard->setSingleShot(true);
    // Aborting also emits finished, so a time-out runs through the same handler as any other
    // failure and needs no callback of its own. The timer is a child of the reply and goes away
    // with it.
    QObject::connect(guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    guard->start(timeoutMs);

    // Never more than the limit plus one read is held: the first byte past
    // the limit aborts the reply.
    auto drain = [reply, buffer, oversize, maxBytes] {
        // An aborted reply is closed, and the finished handler calls drain once more, so both
        // cases must return before the read.
        if (*oversize || !reply->isOpen())
            return;
        // One read is enough: it either takes all that is waiting or passes the limit. With a
        // limit of 100 and 90 bytes held it asks for 11; if 11 come, 101 is over the limit and the
        // chunk is not kept.
        const QByteArray chunk = reply->read(maxBytes - buffer->size() + 1);
        if (buffer->size() + chunk.size() > maxBytes) {
            *oversize = true;
            // The flag is set before this call because finished may be delivered from inside
            // abort, and the handler must already find it set.
            reply->abort();
            return;
        }
        buffer->append(chunk);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, owner, drain);
    QObject::connect(reply,
        &QNetworkReply::finished,
        owner,
        [this, reply, drain, buffer, oversize, started, done = std::move(done), checkGatewayIdentity] {
            // Picks up bytes that arrived after the last readyRead; without it the tail of the
            // JSON could be lost.
            drain();
            replies.remove(reply);
            // The reply is the sender of the signal being handled, so it may only be deleted
            // later, from the event loop.
            reply->deleteLater();
            // The clean-up above runs for stale replies too; only the callback is withheld.
            if (started != generation)
                return;
            // Tested before the network error, because the abort in drain sets an error as well
            // and the reply would be reported as late or refused.
            if (*oversize) {
                done({}, ZarnPeer::trStatus("Odpověď překročila bezpečný limit."));
                return;
            }
            // Both tests are needed: Qt reports no error for a redirect it does not follow or for
            // a 204, yet neither carries an answer.
            if (reply->error() != QNetworkReply::NoError
                || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
                done({}, ZarnPeer::trStatus("Uzel neodpověděl včas nebo požadavek odmítl."));
                return;
            }
            // The headers are compared before the body is parsed. A missing rules or staking
            // header reads as empty, never equals a number and so fails.
            if (checkGatewayIdentity
                && (reply->rawHeader("X-ZARN-Genesis") != network.genesis.toLatin1()
                    || reply->rawHeader("X-ZARN-Rules") != QByteArray::number(network.rulesVersion)
                    || reply->rawHeader("X-ZARN-Staking-Height")
                        != QByteArray::number(network.stakingActivationHeight))) {
                done({}, ZarnPeer::trStatus("Nesouhlasí identita záložního uzlu."));
                return;
            }
            // Only a JSON object passes; an empty body, a top-level array or a cut-off text ends
            // in the same error.
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(*buffer, &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
                done({}, ZarnPeer::trStatus("Neplatná odpověď uzlu."));
                return;
            }
            done(document.object(), StatusText());
        });
}

void ZarnPeer::Impl::rpc(const QString &method, const QJsonObject &params, Callback done, int timeoutMs)
{
    // This is the one path on which the callback runs before rpc returns, so a caller must have
    // its state ready before calling.
    if (localEndpoint.isEmpty()) {
        done({}, ZarnPeer::trStatus("Místní uzel není připojen."));
        return;
    }
    // Scheme, host and port come from the configured endpoint; only its path and query are
    // replaced.
    QUrl url(localEndpoint);
    url.setPath(QStringLiteral("/json_rpc"));
    url.setQuery(QString());
    const QJsonObject body {
        { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
        { QStringLiteral("id"), QStringLiteral("zarn-peer") },
        { QStringLiteral("method"), method },
        { QStringLiteral("params"), params },
    };
    request(
        url,
        "POST",
        body,
        localReplyLimit,
        timeoutMs,
        true,
        [done = std::move(done)](const QJsonObject &reply, const StatusText &error) {
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            const QJsonValue result = reply.value(QLatin1String("result"));
            // A reply counts only without an error member and with a result object whose status is
            // OK. A result with the status BUSY, for example, is refused although the HTTP status
            // was 200. The callback gets the inner result, not the JSON-RPC frame.
            if (reply.contains(QLatin1String("error")) || !result.isObject()
                || result.toObject().value(QLatin1String("status")) != QJsonValue(QStringLiteral("OK"))) {
                done({}, ZarnPeer::trStatus("Místní ZARN uzel požadavek neověřil."));
                return;
            }
            done(result.toObject(), StatusText());
        },
        false);
}

void ZarnPeer::Impl::route(const QString &path, const QJsonObject &body, Callback done, int timeoutMs)
{
    // The slash is added below, so path is given without one. Unlike in rpc, the status is read
    // from the top level of the reply, as these paths have no result wrapper.
    QUrl url(localEndpoint);
    url.setPath(QLatin1Char('/') + path);
    url.setQuery(QString());
    request(
        url,
        "POST",
        body,
        localReplyLimit,
        timeoutMs,
        true,
        [done = std::move(done)](const QJsonObject &reply, const StatusText &error) {
            // A transport failure passes an empty object, which lets the caller tell it from a
            // refusal by the node.
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            // The node's reply goes along with the refusal: the pool relay
            // reads its flags.
            if (reply.value(QLatin1String("status")) != QJsonValue(QStringLiteral("OK"))) {
                done(reply, StatusText::verbatim(QStringLiteral("Místní ZARN uzel požadavek odmítl.")));
                return;
            }
            done(reply, StatusText());
        },
        false);
}

void ZarnPeer::Impl::remote(const QString &peerUrl,
    const QString &action,
    const QUrlQuery &query,
    Callback done,
    const QJsonObject &body,
    bool post)
{
    const bool round = action == QLatin1String("round");
    // The limit follows the action, as a round or a pool is allowed a different size from a
    // header. Only a round also gets its own time-out.
    const qint64 limit = round ? roundReplyLimit : action == QLatin1String("pool") ? poolReplyLimit : smallReplyLimit;
    QUrl url(peerUrl);
    // The peer's own query items are kept, but the names used by the protocol are removed first so
    // that none appears twice. A peer URL with key=1 and action=old, asked for the header at
    // height 5, ends up with key=1, action=header and height=5.
    QUrlQuery items(url);
    for (const QString &name :
        { QStringLiteral("action"), QStringLiteral("height"), QStringLiteral("parent"), QStringLiteral("after") })
        items.removeAllQueryItems(name);
    items.addQueryItem(QStringLiteral("action"), action);
    for (const auto &[name, value] : query.queryItems())
        items.addQueryItem(name, value);
    url.setQuery(items);
    request(
        url,
        post ? "POST" : "GET",
        body,
        limit,
        round ? roundTimeoutMs : peerTimeoutMs,
        false,
        [this, peerUrl, done = std::move(done)](const QJsonObject &reply, const StatusText &error) {
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            // Checked before anything else in the reply is used, so a peer of another network is
            // not noted as a pool peer either.
            if (!envelopeMatches(reply)) {
                done({}, ZarnPeer::trStatus("Peer má jinou síť, genesis nebo pravidla."));
                return;
            }
            const QJsonArray capabilities = reply.value(QLatin1String("capabilities")).toArray();
            // A peer must offer both reading and submitting; one capability alone does not enter
            // it in the set.
            if (capabilities.contains(QStringLiteral("pool")) && capabilities.contains(QStringLiteral("submit")))
                poolPeers.insert(peerUrl);
            // A missing result becomes an empty object without an error, so the callers have to
            // check the fields they need.
            done(reply.value(QLatin1String("result")).toObject(), StatusText());
        },
        false);
}

// Both envelope wrappers bind the same network and peerId, so outgoing envelopes are built from
// the values that incoming ones are checked against.
QJsonObject ZarnPeer::Impl::envelope(const QJsonObject &result) const
{
    return zarn_peer::envelope(network, peerId, result);
}

bool ZarnPeer::Impl::envelopeMatches(const QJsonObject &reply) const
{
    return zarn_peer::envelopeMatches(network, peerId, reply);
}

// Runs three calls in a row, each only after the one before has passed: network and rules, then
// the genesis hash, then the last header. The stored local state changes only at the end, so a
// failure on the way leaves the earlier values as they were.
void ZarnPeer::Impl::localTip(HeadCallback done)
{
    const auto failed = [done](const StatusText &error) { done({}, error); };
    rpc(
        QStringLiteral("get_info"),
        {},
        [this, done, failed](const QJsonObject &info, const StatusText &error) {
            if (!error.isEmpty()) {
                failed(error);
                return;
            }
            // Gives -1 for a missing field, a string or a fraction such as 12.5, so a malformed
            // number fails the comparisons below instead of being rounded.
            const auto whole = [&info](const char *name) {
                const QJsonValue value = info.value(QLatin1String(name));
                return value.isDouble() ? value.toInteger(-1) : qint64(-1);
            };
            const qint64 height = whole("height");
            // The height here counts blocks, so a chain holding just its genesis block reports 1.
            // A negative staking height or rules version in network switches that comparison off.
            if (info.value(QLatin1String("nettype")) != QJsonValue(network.nettype) || height < 1
                || height > std::numeric_limits<qint64>::max() - 1
                || (network.stakingActivationHeight >= 0
                    && whole("zarn_staking_activation_height") != network.stakingActivationHeight)
                || (network.rulesVersion >= 0 && whole("zarn_rules_version") != network.rulesVersion)) {
                failed(ZarnPeer::trStatus("Místní uzel má jinou síť nebo pravidla."));
                return;
            }
            rpc(
                QStringLiteral("get_block_header_by_height"),
                { { QStringLiteral("height"), 0 } },
                [this, done, failed](const QJsonObject &genesis, const StatusText &error) {
                    if (!error.isEmpty()) {
                        failed(error);
                        return;
                    }
                    // Compared as JSON values, so a missing hash is undefined and cannot equal the
                    // expected string.
                    if (genesis.value(QLatin1String("block_header")).toObject().value(QLatin1String("hash"))
                        != QJsonValue(network.genesis)) {
                        failed(ZarnPeer::trStatus("Nesouhlasí genesis místního uzlu."));
                        return;
                    }
                    rpc(
                        QStringLiteral("get_last_block_header"),
                        {},
                        [this, done, failed](const QJsonObject &last, const StatusText &error) {
                            if (!error.isEmpty()) {
                                failed(error);
                                return;
                            }
                            zarn_peer::Head head;
                            if (!zarn_peer::parseHeader(last.value(QLatin1String("block_header")).toObject(), head)) {
                                failed(ZarnPeer::trStatus("Místní hlavička není platná."));
                                return;
                            }
                            // The flag, the time and the head are set together, after all checks,
                            // so that they describe the same tip.
                            localVerified = true;
                            localCheckedAt = QDateTime::currentMSecsSinceEpoch();
                            localHead = head;
                            done(head, StatusText());
                        },
                        localReadTimeoutMs);
                },
                localReadTimeoutMs);
        },
        localReadTimeoutMs);
}

// The argument is a block's position from 0, while a Head counts blocks up to and including it:
// asking for 99 must give a head of height 100. Any other height is refused, so a peer cannot
// answer with a different block.
void ZarnPeer::Impl::peerHeader(const QString &peerUrl, qint64 height, HeadCallback done)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("height"), QString::number(height));
    remote(peerUrl, QStringLiteral("header"), query, [height, done](const QJsonObject &result, const StatusText &error) {
        if (!error.isEmpty()) {
            done({}, error);
            return;
        }
        zarn_peer::Head head;
        if (!zarn_peer::parseHeader(result, head) || head.height != height + 1) {
            done({}, ZarnPeer::trStatus("Peer vrátil neplatnou hlavičku."));
            return;
        }
        done(head, StatusText());
    });
}

void ZarnPeer::Impl::readPool(std::function<void(QList<PoolRow>, StatusText)> done)
{
    route(
        QStringLiteral("get_transaction_pool"),
        {},
        [this, done = std::move(done)](const QJsonObject &reply, const StatusText &error) {
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            const QJsonValue transactions = reply.value(QLatin1String("transactions"));
            // A reply without the field means an empty pool; null or any other type is an error.
            if (!transactions.isUndefined() && !transactions.isArray()) {
                done({}, StatusText::verbatim(QStringLiteral("Neplatný mempool.")));
                return;
            }
            const QJsonArray list = transactions.toArray();
            if (list.size() > poolRowsLimit) {
                done({}, StatusText::verbatim(QStringLiteral("Mempool překročil bezpečný limit.")));
                return;
            }
            QList<PoolRow> rows;
            QSet<QString> ids;
            for (const QJsonValue &element : list) {
                if (!element.isObject()) {
                    done({}, StatusText::verbatim(QStringLiteral("Neplatný mempool.")));
                    return;
                }
                const QJsonObject entry = element.toObject();
                // Skipped before the checks below, so a transaction that must stay private neither
                // leaves this method nor can fail the whole list.
                if (entry.value(QLatin1String("do_not_relay")).toBool())
                    continue;
                const QString id = entry.value(QLatin1String("id_hash")).toString();
                const QString blob = entry.value(QLatin1String("tx_blob")).toString();
                // One bad or repeated entry rejects the entire pool rather than giving the caller
                // a partial list.
                if (!zarn_peer::validHash(id) || !zarn_peer::validHex(blob, poolBlobLimit) || ids.contains(id)) {
                    done({}, StatusText::verbatim(QStringLiteral("Neplatná transakce v mempoolu.")));
                    return;
                }
                ids.insert(id);
                // Lower case gives the same transaction the same text, and so the same
                // fingerprint, however the node wrote its hex.
                rows.append({ id, blob.toLower() });
            }
            // The marks last 60 seconds and are set only now that the whole list has passed, so a
            // rejected pool leaves none behind. The prefix keeps them apart from other keys in
            // acceptedUntil.
            const qint64 expiry = QDateTime::currentMSecsSinceEpoch() + 60000;
            for (const PoolRow &row : std::as_const(rows))
                remember(acceptedUntil, QStringLiteral("local:") + zarn_peer::fingerprint(row.txBlob), expiry);
            // Sorting by id makes the result independent of the order in which the node listed its
            // pool.
            std::sort(rows.begin(), rows.end(), [](const PoolRow &a, const PoolRow &b) { return a.idHash < b.idHash; });
            done(rows, StatusText());
        },
        localReadTimeoutMs);
}
