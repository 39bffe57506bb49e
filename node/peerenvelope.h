#pragma once

#include "peerrecords.h"

#include <QJsonObject>
#include <QString>

// The identity envelope around every successful community peer answer. It
// binds the answer to one network and names the answering component by a
// random id, so that a configured peer URL that leads back to this very
// component is recognised and refused.
namespace zarn_peer {

constexpr int peerProtocol = 2;

QJsonObject envelope(const Network &network, const QString &peerId, const QJsonObject &result);

// True when `reply` carries this network's identity, comes from another
// component than `ownPeerId` and holds a result object.
bool envelopeMatches(const Network &network, const QString &ownPeerId, const QJsonObject &reply);

} // namespace zarn_peer
