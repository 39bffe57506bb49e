/*
 * Asks OpenSSL whether it offers the needed algorithms, repackages a new encrypted key as an
 * IdentityFile, and proves a stored one by restoring it from its pins and signing with it.
 */
#include "pqidentity.h"

#include "pqbackup.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace zarn_pq_setup {

bool cryptoAvailable()
{
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    EVP_MD *digest = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    const bool available = cipher && kdf && digest;
    // The OpenSSL free functions accept null, so a partly failed set of fetches needs no branches.
    EVP_CIPHER_free(cipher);
    EVP_KDF_free(kdf);
    EVP_MD_free(digest);
    return available;
}

std::optional<IdentityFile> createIdentity(QByteArrayView password)
{
    const auto backup = zarn_pq_backup::create(password);
    if (!backup)
        return std::nullopt;
    return IdentityFile { backup->der, backup->owner, backup->digest };
}

bool verifyIdentity(QByteArrayView der, QByteArrayView owner, QByteArrayView digest, QByteArrayView password)
{
    const auto key = zarn_pq_backup::restore(der, { owner.toByteArray(), digest.toByteArray() }, password);
    if (!key)
        return false;
    constexpr int nonceSize = 32;
    unsigned char nonce[nonceSize];
    if (RAND_bytes(nonce, nonceSize) != 1)
        return false;
    // The - 1 drops the literal's terminating zero: 31 label bytes and 32 random ones make a
    // 63-byte message that differs from call to call.
    QByteArray message(recoveryCheckLabel, sizeof(recoveryCheckLabel) - 1);
    message.append(reinterpret_cast<const char *>(nonce), nonceSize);
    const QByteArray signature = key->sign(message);
    return signature.size() == MlDsaKey::signatureSize && MlDsaKey::verify(key->publicKey(), message, signature);
}

} // namespace zarn_pq_setup
