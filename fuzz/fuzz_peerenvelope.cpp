// libFuzzer target for the identity envelope check: any JSON a peer sends
// must be judged without a crash, an answer that names this component's own
// peer id must never pass, and what passes must carry the identity.
#include "fuzzcheck.h"
#include "peerenvelope.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject reply = QJsonDocument::fromJson(received).object();
    const zarn_peer::Network network { QStringLiteral("zarn-htp-mainnet"),
        QString(64, QLatin1Char('a')),
        QStringLiteral("mainnet"),
        QString(),
        10000,
        1 };
    const QString ownId = QStringLiteral("00000000-0000-0000-0000-000000000000");
    if (zarn_peer::envelopeMatches(network, ownId, reply)) {
        zarn_fuzz::check(reply.value(QLatin1String("network")).toString() == network.id);
        zarn_fuzz::check(reply.value(QLatin1String("genesis")).toString() == network.genesis);
        zarn_fuzz::check(reply.value(QLatin1String("result")).isObject());
        zarn_fuzz::check(reply.value(QLatin1String("peer_id")).toString() != ownId);
        QJsonObject own = reply;
        own.insert(QStringLiteral("peer_id"), ownId);
        zarn_fuzz::check(!zarn_peer::envelopeMatches(network, ownId, own));
    }
    // With neither staking height nor rules version set, the same reply with
    // those members removed judges the same.
    zarn_peer::Network open = network;
    open.stakingActivationHeight = -1;
    open.rulesVersion = -1;
    QJsonObject stripped = reply;
    stripped.remove(QStringLiteral("staking_activation_height"));
    stripped.remove(QStringLiteral("zarn_rules_version"));
    zarn_fuzz::check(zarn_peer::envelopeMatches(open, ownId, reply) == zarn_peer::envelopeMatches(open, ownId, stripped));
    // What this side builds, another component reads.
    zarn_fuzz::check(zarn_peer::envelopeMatches(network, ownId, zarn_peer::envelope(network, QStringLiteral("other"), reply)));
    return 0;
}
