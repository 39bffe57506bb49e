#pragma once

#include "pqrecord.h"

#include <QByteArrayView>

#include <optional>

// What the post-quantum setup calls to make and prove an identity.
namespace zarn_pq_setup {

// Whether OpenSSL offers what the encrypted key needs (AES-256-CBC, PBKDF2,
// SHA-256); ML-DSA-65 itself is built into the program.
bool cryptoAvailable();

// zarn_pq_backup::create with the password (32 to 256 bytes).
std::optional<IdentityFile> createIdentity(QByteArrayView password);

// The key opens with these pins and password, and signs a fresh test message
// with a signature that verifies.
bool verifyIdentity(QByteArrayView der, QByteArrayView owner, QByteArrayView digest, QByteArrayView password);

} // namespace zarn_pq_setup
