#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <memory>

// An ML-DSA-65 key pair (FIPS 204), kept with the 32-byte seed it was made
// from. The seed and the expanded secret key are wiped when the key is
// destroyed; the key cannot be copied.
class MlDsaKey
{
public:
    static constexpr qsizetype seedSize = 32;
    static constexpr qsizetype publicKeySize = 1952;
    static constexpr qsizetype secretKeySize = 4032;
    static constexpr qsizetype signatureSize = 3309;

    // A new key from 32 random bytes of OpenSSL's generator; null when the
    // generator fails.
    static std::unique_ptr<MlDsaKey> generate();
    // The key of a 32-byte seed; null for any other length.
    static std::unique_ptr<MlDsaKey> fromSeed(QByteArrayView seed);
    // The key held in the privateKey octets of a PKCS#8 PrivateKeyInfo:
    // the seed alone ([0] IMPLICIT OCTET STRING) or the seed with the
    // expanded key (SEQUENCE), which must be the one the seed gives. The bare
    // expanded key is refused: without the seed the public key is unknown.
    static std::unique_ptr<MlDsaKey> fromPrivateKey(QByteArrayView privateKey);

    MlDsaKey(const MlDsaKey &) = delete;
    MlDsaKey &operator=(const MlDsaKey &) = delete;
    ~MlDsaKey();

    QByteArray publicKey() const;
    // The seed with the expanded key (the "both" form, as OpenSSL writes it);
    // a secret: the caller wipes it.
    QByteArray privateKey() const;
    // A hedged signature of the whole message, signatureSize bytes; empty on
    // failure.
    QByteArray sign(QByteArrayView message) const;

    static bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);

private:
    MlDsaKey() = default;

    std::array<unsigned char, seedSize> seed {};
    std::array<unsigned char, publicKeySize> pk {};
    std::array<unsigned char, secretKeySize> sk {};
};
