#pragma once

#include "zarnbuildconfig.h"

#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>

// The main network's identity and the operator's endpoints. The values come
// from the build (cmake/ZarnNetwork.cmake); this is the only place the code
// reads them.
namespace zarn_mainnet {

inline const QString nettype = QStringLiteral(ZARN_NETTYPE);
inline const QString peerNetwork = QStringLiteral(ZARN_PEER_NETWORK);
inline constexpr int rulesVersion = ZARN_RULES_VERSION;
inline constexpr qint64 stakingHeight = ZARN_STAKING_HEIGHT;
inline const QString genesis = QStringLiteral(ZARN_GENESIS_HASH);
inline const QString genesis_transaction = QStringLiteral(ZARN_GENESIS_TRANSACTION);
inline constexpr qint64 genesisAmount = ZARN_GENESIS_AMOUNT;
inline const QString founder_migration = QStringLiteral(ZARN_FOUNDER_MIGRATION);
inline constexpr qint64 migrationHeight = ZARN_MIGRATION_HEIGHT;
inline const QString founder = QStringLiteral(ZARN_FOUNDER_ADDRESS);
inline const QString altar = QStringLiteral(ZARN_ALTAR_ADDRESS);
inline const QChar addressPrefix = QLatin1Char(ZARN_ADDRESS_PREFIX[0]);
inline const QString gateway = QStringLiteral(ZARN_GATEWAY_URL);
inline const QString peers = QStringLiteral(ZARN_PEERS_URL);
// The release page; its origin also serves the download links.
inline const QString releases = QStringLiteral(ZARN_RELEASE_URL);
// The inbox service of the payment attachments.
inline const QString inbox = QStringLiteral(ZARN_INBOX_URL);
// The ad campaign catalog and the chat service.
inline const QString adsCatalog = QStringLiteral(ZARN_ADS_URL);
inline const QString chat = QStringLiteral(ZARN_CHAT_URL);
// The node release publisher's Ed25519 public key, hexadecimal.
inline const QString nodeSigningKey = QStringLiteral(ZARN_NODE_SIGNING_KEY);
// The signed node-update manifest and the base of the node release downloads
// (%1: the release version; the asset's file name follows).
inline const QString nodeManifestUrl = QStringLiteral(ZARN_NODE_MANIFEST_URL);
inline const QString nodeReleaseBase = QStringLiteral(ZARN_NODE_RELEASE_BASE);
// A PEM certificate trusted besides the system's; empty in a release build.
inline const QString extraCaFile = QStringLiteral(ZARN_EXTRA_CA_FILE);
// The mining pool's IPv4 address; empty when the build names none.
inline const QString pool_host = QStringLiteral(ZARN_POOL_HOST);

// The certificates of the extra CA file (PEM, read up to 1 MiB); empty when
// the build names none or the file cannot be read yet.
QList<QSslCertificate> extraCertificates();

// Lets an https request trust the extra CA file besides the system's CAs
// (naming any CA turns off the on-demand loading of the system's, so both
// are named). The file is read until found: the localnet stand-in may make
// it after the program started. Does nothing for a release build.
void trustExtraCertificates(QNetworkRequest &request);

// A standard main-network address: the prefix character and 94 more
// characters of the base58 alphabet.
bool isMainnetAddress(const QString &text);

} // namespace zarn_mainnet
