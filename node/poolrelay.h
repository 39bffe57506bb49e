#pragma once

#include "peerhttp.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// The rules of the pool relay pass as pure functions: which peers a pass
// offers transactions to, which rows of the local pool it relays, how long a
// verdict counts and whether a peer's pool page can be imported. The pass
// itself (node/zarnpeer_relay.cpp) only sequences requests around them.
namespace zarn_peer {

// A pass relays at most this many rows, each to at most this many peers
// before the gateway, and pulls at most this many peers' pool pages.
constexpr qsizetype relayRowsPerPass = 8;
constexpr qsizetype relayPeersPerRow = 4;
constexpr qsizetype pulledPagesPerPass = 2;
// A peer's pool page: entries and the sum of their blob characters.
constexpr qsizetype pulledPageRows = 64;
constexpr qsizetype pulledPageCharacters = 4194304;
constexpr qsizetype poolBlobCharacters = 2097152;

// How long a verdict counts, in ms. A place that took a transaction is not
// asked again for a while; a refusal is retried sooner, since it may have
// been a passing fault.
constexpr qint64 localAcceptedMs = 60000;
constexpr qint64 localRefusedMs = 30000;
constexpr qint64 peerAcceptedMs = 300000;
constexpr qint64 peerRefusedMs = 15000;
constexpr qint64 gatewayAcceptedMs = 300000;
constexpr qint64 gatewayRefusedMs = 15000;

// Relay keys of a transaction (by its fingerprint) and a destination.
QString localKey(const QString &fingerprint);
QString peerKey(const QString &peerUrl, const QString &fingerprint);
QString gatewayKey(const QString &fingerprint);

// The gateway URL with its "route" items replaced by the one that submits a
// raw transaction; its other query items stay.
QUrl gatewaySubmitUrl(const QString &gateway);

// The URLs of `candidates` (in their order) that advertise pool and submit,
// rotated left by `rotation` modulo their number.
QStringList relayTargets(const QStringList &candidates, const QSet<QString> &poolPeers, int rotation);

struct PoolSelection
{
    QList<PoolRow> rows; // to relay, in selection order
    QSet<QString> current; // every id of the read: the next pass's seen set
    int window = 0; // the rotating window's next start
};

// Picks the rows of one pass from the local pool (sorted by id): first the
// rows whose id was not in `seen`, then a window rotating from `window` over
// the whole pool, at most relayRowsPerPass in all.
PoolSelection selectRows(const QList<PoolRow> &rows, const QSet<QString> &seen, int window);

// A verdict counts while `now` is earlier than its expiry.
bool verdictValid(const QHash<QString, qint64> &verdicts, const QString &key, qint64 now);

// Drops the verdicts that expired before `now`; a map that still holds more
// than `limit` keys is emptied.
void dropExpired(QHash<QString, qint64> &verdicts, qint64 now, qsizetype limit);

// One page of a peer's pool, asked for after the id `after` (empty: from the
// start). `valid` false: nothing of it may be imported.
struct PulledPage
{
    bool valid = false;
    QList<PoolRow> rows; // blobs in lower case, page order
    QString next;
};

PulledPage readPulledPage(const QJsonObject &result, const QString &after);

} // namespace zarn_peer
