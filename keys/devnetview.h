#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <optional>

// The test network's address form and the view a test-network node gives of
// an address; pure functions, table-tested.
namespace zarn_devnet {

// Names the test network in every address checksum, key file and view reply.
inline constexpr char chainId[] = "b1a8b747a7314d344bdc844137aed00b10e5c3163062b312e1d75832eaa31230";
inline constexpr qsizetype seedSize = 32;
inline constexpr qint64 atomsPerCoin = 100000000;

// "ztd1", the lowercase unpadded base32 of the 32-byte Ed25519 public key
// (52 characters), then 8 hex digits of a SHA-256 over the chain id and the
// base32 text.
QString addressOfPublicKey(QByteArrayView publicKey);
// The address of the Ed25519 key made from a 32-byte seed; empty otherwise.
QString seedAddress(QByteArrayView seed);
bool validAddress(const QString &text);

// Whole coins grouped by spaces from the right, "," and up to 8 fraction
// digits without trailing zeros: 1250000000 gives "12,5".
QString formatAtoms(qint64 atoms);

// A view reply that belongs to the test network and, when watch is not
// empty, to that address: the view map shown to the user (row labels still
// in their Czech source form). Empty when any check fails.
std::optional<QVariantMap> parseView(const QByteArray &body, const QString &watch);

} // namespace zarn_devnet
