#pragma once

#include "pqbackup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// The backup record of a post-quantum identity and the recovery code that
// opens it. Everything here is a pure function of its arguments.
namespace zarn_pq_setup {

// HMAC-SHA-256 messages of the values derived from a recovery secret. Records
// and codes made with one set open only with the same set: never change them.
inline constexpr char passwordLabel[] = "zarn-pq-backup/v1/pkcs8-password";
inline constexpr char recordMacLabel[] = "zarn-pq-backup/v1/record-mac";
inline constexpr char codeCheckLabel[] = "zarn-pq-backup/v1/code-check";
// Starts the test message that a restored key signs.
inline constexpr char recoveryCheckLabel[] = "zarn-pq-backup/v1/recovery-test";
static_assert(sizeof(passwordLabel) - 1 == 32 && sizeof(recordMacLabel) - 1 == 28);
static_assert(sizeof(codeCheckLabel) - 1 == 28 && sizeof(recoveryCheckLabel) - 1 == 31);

inline constexpr qsizetype ownerSize = 32; // SHA3-256 of the public key
inline constexpr qsizetype digestSize = 32; // SHA-256 of the encrypted key
inline constexpr qsizetype tagSize = 32; // HMAC-SHA-256
using zarn_pq_backup::maxKeySize;
inline constexpr qsizetype maxRecordSize = 17408;
inline constexpr qsizetype maxCodeInput = 150; // UTF-16 code units, typed
inline constexpr qsizetype recoveryCodeLength = 78;

// "ZARN-PQB" followed by the version byte 1: every record begins with it.
extern const QByteArray magic;

// 32 secret bytes, wiped when destroyed or moved from.
class RecoverySecret
{
public:
    static constexpr qsizetype size = 32;

    RecoverySecret() = default;
    RecoverySecret(RecoverySecret &&other) noexcept;
    RecoverySecret &operator=(RecoverySecret &&other) noexcept;
    RecoverySecret(const RecoverySecret &) = delete;
    RecoverySecret &operator=(const RecoverySecret &) = delete;
    ~RecoverySecret();

    // From libsodium's generator; empty when libsodium cannot start.
    static std::optional<RecoverySecret> random();

    unsigned char *data() { return bytes.data(); }
    const unsigned char *data() const { return bytes.data(); }

private:
    void wipe();

    std::array<unsigned char, size> bytes {};
};

// An identity as a backup record carries it.
struct IdentityFile
{
    QByteArray der; // PKCS#8 EncryptedPrivateKeyInfo
    QByteArray owner; // ownerSize bytes
    QByteArray digest; // SHA-256 of der
};

// The 32 raw bytes that encrypt the private key; a secret: the caller wipes it.
QByteArray pkcs8Password(const RecoverySecret &secret);

// HMAC-SHA-256 over the bytes, keyed by a key derived from the secret.
QByteArray recordTag(const RecoverySecret &secret, QByteArrayView bytes);

// The 78 characters shown to the user: the secret in 8 groups of 8 lowercase
// hexadecimal digits, each followed by "-", then 6 check digits.
QString recoveryCode(const RecoverySecret &secret);

// Reads a typed recovery code: at most maxCodeInput code units; trimmed,
// case-insensitive, "-" and spaces ignored, and its check digits must match.
std::optional<RecoverySecret> parseRecoveryCode(const QString &text);

// magic, owner, digest, der, then the record tag over all of it; empty when
// owner or digest is not 32 bytes or der is not 1 to maxKeySize bytes.
QByteArray sealRecord(const IdentityFile &identity, const RecoverySecret &secret);

// The identity of a record whose length, magic and tag hold for the secret.
// The key inside is not checked here: zarn_pq_setup::verifyIdentity does.
std::optional<IdentityFile> openRecord(QByteArrayView content, const RecoverySecret &secret);

} // namespace zarn_pq_setup
