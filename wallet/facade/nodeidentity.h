#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

// The checks that decide whether a node or the gateway speaks for the main
// network, as pure functions of what it answered.
namespace zarn_bridge {

// The own-node endpoint in the accepted form "http://127.0.0.1:<port>", with
// the path cleared; an empty URL for every other text.
QUrl ownNodeEndpoint(const QString &text);

// The result of the node's "get_info": main network, these rules, at least
// one block and a trusted answer.
bool nodeInfoMatches(const QJsonObject &info);

// The "block_header" of the node's block 0: the main network's genesis.
bool genesisHeaderMatches(const QJsonObject &header);

// The identity headers of a gateway reply, exactly as the main network's.
bool gatewayHeadersMatch(const QByteArray &genesis, const QByteArray &rules, const QByteArray &stakingHeight);

} // namespace zarn_bridge
