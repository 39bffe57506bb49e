/*
 * Decides by exact comparison with the zarn_mainnet constants whether a reply comes from the main
 * network, and reduces the own node's address to one normal form. The functions share no state and
 * report no reason for a refusal.
 */
#include "facade/nodeidentity.h"

#include "common/zarnmainnet.h"

#include <QJsonValue>

namespace zarn_bridge {

namespace {

// A member that must be false when present.
bool falseOrAbsent(const QJsonObject &object, QLatin1String key)
{
    // A missing key reads as undefined, not null, so null, 0 and the text "false" are all refused.
    const QJsonValue value = object.value(key);
    return value.isUndefined() || (value.isBool() && !value.toBool());
}

} // namespace

QUrl ownNodeEndpoint(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Strict parsing makes malformed text invalid instead of repairing it. A URL without a port
    // gives -1 and fails the range check below.
    QUrl url(text, QUrl::StrictMode);
    const int port = url.port();
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1")
        || port < 1 || port > 65535 || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {};
    // QUrl keeps an empty user information ("http://@127.0.0.1:1") only in
    // the authority.
    if (url.authority() != QLatin1String("127.0.0.1:") + QString::number(port))
        return {};
    // With and without a trailing slash the result is the same URL, so NodeRoute::offer()
    // recognises a repeated endpoint.
    url.setPath(QString());
    return url;
}

bool nodeInfoMatches(const QJsonObject &info)
{
    return info.value(QLatin1String("nettype")).toString() == zarn_mainnet::nettype
        && info.value(QLatin1String("zarn_rules_version")).toInteger(-1) == zarn_mainnet::rulesVersion
        && info.value(QLatin1String("zarn_staking_activation_height")).toInteger(-1) == zarn_mainnet::stakingHeight
        && info.value(QLatin1String("height")).toInteger(-1) > 0
        && falseOrAbsent(info, QLatin1String("untrusted"));
}

bool genesisHeaderMatches(const QJsonObject &header)
{
    // A missing height reads as -1, so it cannot pass for block 0.
    const QJsonValue hash = header.value(QLatin1String("hash"));
    return header.value(QLatin1String("height")).toInteger(-1) == 0 && hash.isString()
        && hash.toString() == zarn_mainnet::genesis && falseOrAbsent(header, QLatin1String("orphan_status"));
}

bool gatewayHeadersMatch(const QByteArray &genesis, const QByteArray &rules, const QByteArray &stakingHeight)
{
    return genesis == zarn_mainnet::genesis.toLatin1() && rules == QByteArray::number(zarn_mainnet::rulesVersion)
        && stakingHeight == QByteArray::number(zarn_mainnet::stakingHeight);
}

} // namespace zarn_bridge
