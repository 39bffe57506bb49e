/*
 * Decides which peers and pool rows a relay pass uses and checks the pool pages that peers return.
 * The key functions name a pair of destination and transaction, under which a map holds the time a
 * verdict expires; verdictValid reads that map and dropExpired trims it. selectRows keeps nothing
 * itself: the caller has to hand its returned ids and window to the next call for the rotation to
 * go on.
 */
#include "poolrelay.h"

#include "peerrecords.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <algorithm>

namespace zarn_peer {

QString localKey(const QString &fingerprint)
{
    return QStringLiteral("local:") + fingerprint;
}

QString peerKey(const QString &peerUrl, const QString &fingerprint)
{
    return peerUrl + QLatin1Char(':') + fingerprint;
}

QString gatewayKey(const QString &fingerprint)
{
    return QStringLiteral("gateway:") + fingerprint;
}

QUrl gatewaySubmitUrl(const QString &gateway)
{
    QUrl url(gateway);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("route"));
    query.addQueryItem(QStringLiteral("route"), QStringLiteral("send_raw_transaction"));
    url.setQuery(query);
    return url;
}

QStringList relayTargets(const QStringList &candidates, const QSet<QString> &poolPeers, int rotation)
{
    QStringList targets;
    for (const QString &url : candidates) {
        if (poolPeers.contains(url))
            targets.append(url);
    }
    if (targets.isEmpty())
        return targets;
    const qsizetype n = targets.size();
    // The % operator keeps the sign of a negative rotation, so n is added and the remainder taken
    // again: -1 with three targets gives 2.
    const qsizetype first = ((rotation % n) + n) % n;
    std::rotate(targets.begin(), targets.begin() + first, targets.end());
    return targets;
}

PoolSelection selectRows(const QList<PoolRow> &rows, const QSet<QString> &seen, int window)
{
    PoolSelection selection;
    QSet<QString> taken;
    for (const PoolRow &row : rows) {
        // The id is recorded even if its row finds no place in this pass. Next time the row is no
        // longer new and can come in only through the window.
        selection.current.insert(row.idHash);
        if (seen.contains(row.idHash) || selection.rows.size() >= relayRowsPerPass)
            continue;
        selection.rows.append(row);
        taken.insert(row.idHash);
    }

    // The window walks the whole pool over successive passes, so that a row
    // that a peer or the gateway missed is offered again; a row whose
    // verdicts are still valid costs no request.
    const qsizetype n = rows.size();
    selection.window = window;
    if (n == 0)
        return selection;
    // Folds the window into the present pool, which may have shrunk since: 25 over 10 rows begins
    // at 5.
    const qsizetype start = ((window % n) + n) % n;
    qsizetype visits = 0;
    for (qsizetype m = 0; m < n; ++m) {
        if (selection.rows.size() >= relayRowsPerPass)
            break;
        ++visits;
        const PoolRow &row = rows.at((m + start) % n);
        // The row was already picked as a new one above and must not be relayed twice.
        if (taken.contains(row.idHash))
            continue;
        selection.rows.append(row);
        taken.insert(row.idHash);
    }
    selection.window = int((std::max(visits, selection.rows.size()) + start) % n);
    return selection;
}

bool verdictValid(const QHash<QString, qint64> &verdicts, const QString &key, qint64 now)
{
    const auto found = verdicts.constFind(key);
    return found != verdicts.cend() && now < found.value();
}

void dropExpired(QHash<QString, qint64> &verdicts, qint64 now, qsizetype limit)
{
    verdicts.removeIf([now](const auto &entry) { return entry.value() < now; });
    // Emptying the map loses no transaction; it only means that destinations may be asked again
    // sooner.
    if (verdicts.size() > limit)
        verdicts.clear();
}

PulledPage readPulledPage(const QJsonObject &result, const QString &after)
{
    // Each early return hands back this page with `valid` false and no rows, since the fields are
    // filled only at the end.
    PulledPage page;
    const QJsonValue transactions = result.value(QLatin1String("transactions"));
    if (!transactions.isArray() || transactions.toArray().size() > pulledPageRows)
        return page;
    const QString next = result.value(QLatin1String("next")).toString();
    if (!next.isEmpty() && !validHash(next))
        return page;

    QString previous = after;
    qsizetype characters = 0;
    QList<PoolRow> rows;
    for (const QJsonValue &element : transactions.toArray()) {
        const QJsonObject entry = element.toObject();
        const QString id = entry.value(QLatin1String("id_hash")).toString();
        const QString blob = entry.value(QLatin1String("tx_blob")).toString();
        // Ids must rise strictly, beginning above `after`, which refuses duplicates and rows from
        // earlier pages. An empty `after` skips the comparison for the first row only.
        if (!validHash(id) || (!previous.isEmpty() && !(previous < id)) || !validHex(blob, poolBlobCharacters))
            return page;
        characters += blob.size();
        if (characters > pulledPageCharacters)
            return page;
        rows.append({ id, blob.toLower() });
        previous = id;
    }
    // The cursor has to be the last id of this page, so the next request continues right behind
    // it. A page without rows cannot name one.
    if (!next.isEmpty() && (rows.isEmpty() || next != rows.last().idHash))
        return page;
    page.valid = true;
    page.rows = rows;
    page.next = next;
    return page;
}

} // namespace zarn_peer
