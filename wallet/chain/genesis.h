#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The decisions of the address-control proof and the miner pool login,
// apart from the calls that sign and verify: which "verify" results count,
// the proof document, which pool challenges may be signed and where a proof
// may be saved.
namespace zarn_genesis {

// A "verify" result of a good version-2 signature made with the spend key.
bool signatureAccepted(const QJsonObject &verification);

// The compact proof document: "address", "message" and "signature", in this
// order, without spaces or line breaks.
QString proof(const QString &address, const QString &message, const QString &signature);

// A pool login challenge for this wallet on the main network:
// "ZARN-MANA-POOL-LOGIN/1|<genesis hash>|<address>|<64 lowercase hex digits>".
bool challengeAccepted(const QString &challenge, const QString &address);

// The local path a proof may be saved to: a local file whose name ends with
// ".json" in any letter case. Empty for any other destination.
QString proofPath(const QUrl &destination);

} // namespace zarn_genesis
