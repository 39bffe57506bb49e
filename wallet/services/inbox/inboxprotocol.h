#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

// The rules of the attachment inbox protocol, kept free of sockets and of
// the wallet object so that they can be tested alone: the signed lines, the
// reply test, the identifier and size checks, the inbox key, the sealed box,
// the upload back-off and the journal files.
//
// Crash rule of the journal: an attachment reaches disk first inside the
// relay journal of its payment; after the node accepted the payment it is
// written to "voice-outbox/<txid>.json" (and the sender's own copy to
// "voice-sent/<txid>.json") before the relay journal goes, and the outbox
// file goes only after the inbox service answered "ok" to its upload.
namespace zarn_inbox {

inline constexpr qint64 replyLimit = 1048576; // bytes of one inbox reply
inline constexpr int transferTimeoutMs = 15000;
inline constexpr qsizetype signatureLimit = 120;
inline constexpr qsizetype proofLimit = 2400;
inline constexpr qsizetype journalLimit = 1048576; // bytes of one journal file
inline constexpr int maximumIds = 2000;
inline constexpr qint64 registrationPause = 300; // seconds between registration attempts
inline constexpr qint64 indexPause = 60; // seconds between index requests
inline constexpr qint64 retryAfterDelivery = 15;
inline constexpr qint64 retryGuard = 60; // an automatic retry first pushes the next one this far
inline constexpr int failureCap = 5;
inline constexpr qsizetype sealOverhead = 48; // crypto_box_SEALBYTES

inline const QString outboxFolder = QStringLiteral("voice-outbox");
inline const QString sentFolder = QStringLiteral("voice-sent");
inline const QString inboxFolder = QStringLiteral("voice-inbox");
inline const QString playedFolder = QStringLiteral("voice-played");
inline const QString registrationFile = QStringLiteral("payment-registration.json");
inline const QString baselineFile = QStringLiteral("voice-baseline.json");

// Exactly 64 characters of 0-9 and a-f: a transaction id or an inbox key.
bool hex64(const QString &text);
// SHA-256 as 64 lower-case hexadecimal characters.
QString hash(const QByteArray &bytes);

// The signed lines: the fields joined with LF, no LF at the end.
QString keyMessage(const QString &address, const QString &key);
QString proofMessage(const QString &to, const QString &txid, const QString &digest, const QString &format);
QString uploadMessage(const QString &from,
    const QString &to,
    const QString &txid,
    const QString &digest,
    const QString &key,
    const QString &format,
    const QString &proof);
QString indexMessage(const QString &address, const QString &timestamp, const QString &nonce);
QString inboxMessage(const QString &address, const QString &txid, const QString &timestamp, const QString &nonce);

// 32 lower-case hexadecimal characters of 16 random bytes.
QString nonce();

// The reply test: a reply counts only with status 200, a body of at most
// 1 MiB and "ok" the JSON value true; then its whole object.
std::optional<QJsonObject> acceptedReply(bool networkError, int status, const QByteArray &body);

// A spend-key signature of the wallet core ("SigV2", at most 120 characters)
// and a transaction proof ("OutProofV2", at most 2400).
bool acceptedSignature(const QString &signature);
bool acceptedProof(const QString &proof);
// The wallet RPC's "verify" of a recipient's key and "check_tx_proof" of a
// received attachment.
bool keyVerified(const QJsonObject &verifyResult);
bool paymentProven(const QJsonObject &checkResult);

// Whether `size` sealed bytes are allowed for `format` ("payment-v1", "ogg",
// "m4a", "mp3"): the plaintext limits plus the 48 bytes of the sealed box.
bool sealedSizeAllowed(const QString &format, qsizetype size);

// Seconds to the next automatic delivery after `failures` failures in a row.
qint64 retryDelay(int failures);

// The ids of an index reply; nothing when "ids" holds more than 2000 or one
// that is not a transaction id. Anything but an array reads as empty.
std::optional<QSet<QString>> indexIds(const QJsonObject &reply);

// The inbox key: a seed from the private view key (hex), the X25519 key pair
// from a seed, and the sealed box to a public key and back.
struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey; // wipe with sodium_memzero after use
};
std::optional<QByteArray> inboxSeed(const QString &viewKeyHex);
std::optional<KeyPair> keyPair(QByteArray &seed); // wipes the seed
std::optional<QByteArray> seal(const QByteArray &plaintext, const QByteArray &publicKey);
std::optional<QByteArray> open(const QByteArray &sealed, KeyPair &keys); // wipes the secret key
void wipe(QByteArray &bytes);

// The journal files: compact JSON through an atomic save, owner read and
// write only; a read gives the empty object unless the path is a readable
// regular file (no symbolic link) of at most 1 MiB holding a JSON object.
bool writeVoiceJson(const QString &path, const QJsonObject &object);
QJsonObject readVoiceJson(const QString &path);

} // namespace zarn_inbox
