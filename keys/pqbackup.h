#pragma once

#include "mldsakey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// An ML-DSA-65 identity whose private key exists only encrypted: a PKCS#8
// EncryptedPrivateKeyInfo with PBES2 (PBKDF2-HMAC-SHA-256, 600000 iterations,
// a 16-byte salt, AES-256-CBC). No function keeps state between calls.
namespace zarn_pq_backup {

inline constexpr int iterations = 600000;
inline constexpr int saltSize = 16;
inline constexpr qsizetype minPasswordSize = 32;
inline constexpr qsizetype maxPasswordSize = 256;
inline constexpr qsizetype maxKeySize = 16384; // bytes of the encrypted key's DER

struct Backup
{
    QByteArray der; // EncryptedPrivateKeyInfo
    QByteArray owner; // owner id of the key inside
    QByteArray digest; // SHA-256 of der
};

// What a stored identity must match before its key is used.
struct Pins
{
    QByteArray owner;
    QByteArray digest;
};

// A new key pair, its private key encrypted under the password (32 to 256
// bytes); empty on any failure.
std::optional<Backup> create(QByteArrayView password);

// The key inside der when der has the pinned digest, is exactly one
// EncryptedPrivateKeyInfo of the profile above, opens with the password and
// holds the pinned owner; null otherwise.
std::unique_ptr<MlDsaKey> restore(QByteArrayView der, const Pins &pins, QByteArrayView password);

// Writes the bare encrypted key of a consistent backup to a new file at path;
// false when anything fails or a file of that name exists.
bool saveNewLocal(const QString &path, const Backup &backup);

// The owner id: SHA3-256 of the 1952-byte public key.
QByteArray owner(const MlDsaKey &key);

// The DER of the unencrypted PKCS#8 PrivateKeyInfo (algorithm id-ml-dsa-65,
// the seed with the expanded key) that create encrypts; a secret: the caller
// wipes it.
QByteArray privateKeyInfo(const MlDsaKey &key);

// Writes the bytes to a temporary file beside path, reads them back and
// renames the file to path, which must not exist: nothing is ever
// overwritten and nothing is left behind on failure.
bool writeNewFile(const QString &path, QByteArrayView bytes);

// The local path a save dialog's choice names, with `suffix` appended when
// the file name has none; empty when it names no absolute local path. Qt
// Quick's own file dialog may hand over a bare path, which a QUrl keeps as a
// relative URL, or only the suffix when no name was chosen.
QString chosenSavePath(const QUrl &choice, const QString &suffix);

// Where the save dialog proposes a new backup: `folder` joined with
// "zarn-pq-zaloha.zarnpq", or with "zarn-pq-zaloha-2.zarnpq" and so on when
// a file of that name is there already; empty when folder is no directory.
QString proposedSavePath(const QString &folder);

} // namespace zarn_pq_backup
