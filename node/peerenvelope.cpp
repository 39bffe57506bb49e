/*
 * Wraps a result in the network's identity and checks that identity on a reply. The staking height
 * and rules version are written only when the network's own value is not negative, and required
 * under the same condition, so both functions must change together.
 */
#include "peerenvelope.h"

#include <QJsonArray>

namespace zarn_peer {

namespace {

// A missing member, a non-number or a non-integral number reads as -1.
qint64 wholeNumber(const QJsonValue &value)
{
    // -1 can never match, because the callers compare only with values of at least 0.
    return value.isDouble() ? value.toInteger(-1) : -1;
}

} // namespace

QJsonObject envelope(const Network &network, const QString &peerId, const QJsonObject &result)
{
    QJsonObject body {
        { QStringLiteral("network"), network.id },
        { QStringLiteral("genesis"), network.genesis },
        { QStringLiteral("result"), result },
        { QStringLiteral("peer_protocol"), peerProtocol },
        { QStringLiteral("peer_id"), peerId },
        { QStringLiteral("capabilities"), QJsonArray { QStringLiteral("pool"), QStringLiteral("submit") } },
    };
    if (network.stakingActivationHeight >= 0)
        body.insert(QStringLiteral("staking_activation_height"), network.stakingActivationHeight);
    if (network.rulesVersion >= 0)
        body.insert(QStringLiteral("zarn_rules_version"), network.rulesVersion);
    return body;
}

bool envelopeMatches(const Network &network, const QString &ownPeerId, const QJsonObject &reply)
{
    // The own id in a reply means that the request came back to this component.
    if (reply.value(QLatin1String("peer_id")) == QJsonValue(ownPeerId))
        return false;
    // Compared as JSON values, not as strings, so a missing member does not equal an empty id.
    if (reply.value(QLatin1String("network")) != QJsonValue(network.id)
        || reply.value(QLatin1String("genesis")) != QJsonValue(network.genesis))
        return false;
    if (network.stakingActivationHeight >= 0
        && wholeNumber(reply.value(QLatin1String("staking_activation_height"))) != network.stakingActivationHeight)
        return false;
    if (network.rulesVersion >= 0
        && wholeNumber(reply.value(QLatin1String("zarn_rules_version"))) != network.rulesVersion)
        return false;
    return reply.value(QLatin1String("result")).isObject();
}

} // namespace zarn_peer
