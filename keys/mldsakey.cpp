/*
 * Creates, imports, exports and uses ML-DSA-65 key pairs on top of C functions that work on plain
 * byte buffers. Both generation and import end in fromSeed, which expands the seed into the public
 * and secret key, so the three arrays of a finished object belong together. Export writes the seed
 * and the expanded key side by side, and import expands that seed again and compares. Failures
 * show as a null pointer, an empty array or false.
 */
#include "mldsakey.h"

#include "mldsa65.h"

#include <openssl/rand.h>
#include <sodium.h>

// Key generation receives bare pointers without lengths, so a difference in these sizes would let
// it write past the arrays.
static_assert(MlDsaKey::seedSize == ZARN_MLDSA65_SEED_BYTES);
static_assert(MlDsaKey::publicKeySize == ZARN_MLDSA65_PUBLIC_KEY_BYTES);
static_assert(MlDsaKey::secretKeySize == ZARN_MLDSA65_SECRET_KEY_BYTES);
static_assert(MlDsaKey::signatureSize == ZARN_MLDSA65_SIGNATURE_BYTES);

namespace {

// DER heads of the ML-DSA-65 private key forms (RFC 9881): the seed alone,
// and the SEQUENCE of the seed and the expanded key with the expanded key's
// OCTET STRING head.
constexpr char seedHead[] = { '\x80', '\x20' };
// The length 0x0fe6 is 4070: 2 head bytes and 32 seed bytes, then 4 head bytes and 4032 key bytes.
constexpr char bothHead[] = { '\x30', '\x82', '\x0f', '\xe6', '\x04', '\x20' };
constexpr char expandedHead[] = { '\x04', '\x82', '\x0f', '\xc0' };
constexpr qsizetype bothSize = sizeof(bothHead) + MlDsaKey::seedSize + sizeof(expandedHead) + MlDsaKey::secretKeySize;
// The SEQUENCE's own tag and length take 4 bytes more, 4074 in all.
static_assert(bothSize == 4 + 0x0fe6);

} // namespace

MlDsaKey::~MlDsaKey()
{
    sodium_memzero(seed.data(), seed.size());
    sodium_memzero(sk.data(), sk.size());
}

std::unique_ptr<MlDsaKey> MlDsaKey::generate()
{
    std::array<unsigned char, seedSize> fresh {};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        return nullptr;
    // fromSeed copies the bytes, so the local array can be wiped straight after, also when no key
    // came back.
    auto key = fromSeed(QByteArrayView(fresh.data(), fresh.size()));
    sodium_memzero(fresh.data(), fresh.size());
    return key;
}

std::unique_ptr<MlDsaKey> MlDsaKey::fromSeed(QByteArrayView bytes)
{
    if (bytes.size() != seedSize)
        return nullptr;
    // The constructor is private, which rules out std::make_unique. If the expansion fails, the
    // destructor wipes what was already filled in.
    std::unique_ptr<MlDsaKey> key(new MlDsaKey);
    std::copy(bytes.begin(), bytes.end(), key->seed.begin());
    if (zarn_mldsa65_keypair_from_seed(key->pk.data(), key->sk.data(), key->seed.data()) != 0)
        return nullptr;
    return key;
}

std::unique_ptr<MlDsaKey> MlDsaKey::fromPrivateKey(QByteArrayView bytes)
{
    if (bytes.size() == qsizetype(sizeof(seedHead)) + seedSize
        && bytes.startsWith(QByteArrayView(seedHead, sizeof(seedHead))))
        return fromSeed(bytes.sliced(sizeof(seedHead)));
    const QByteArrayView head(bothHead, sizeof(bothHead));
    const QByteArrayView middle(expandedHead, sizeof(expandedHead));
    // The total size is compared first, which keeps the slice for the second head, at offset 38,
    // within the data.
    if (bytes.size() != bothSize || !bytes.startsWith(head)
        || bytes.sliced(head.size() + seedSize, middle.size()) != middle)
        return nullptr;
    auto key = fromSeed(bytes.sliced(head.size(), seedSize));
    const QByteArrayView expanded = bytes.sliced(bothSize - secretKeySize);
    // The key is tested for null before its sk is read. sodium_memcmp takes the same time wherever
    // the bytes differ, as suits secret data.
    if (!key || sodium_memcmp(expanded.data(), key->sk.data(), key->sk.size()) != 0)
        return nullptr;
    return key;
}

QByteArray MlDsaKey::publicKey() const
{
    return QByteArray(reinterpret_cast<const char *>(pk.data()), pk.size());
}

QByteArray MlDsaKey::privateKey() const
{
    QByteArray out;
    // Reserving the full size keeps the appends from reallocating, which would leave pieces of the
    // secret in freed memory.
    out.reserve(bothSize);
    out.append(bothHead, sizeof(bothHead));
    out.append(reinterpret_cast<const char *>(seed.data()), seed.size());
    out.append(expandedHead, sizeof(expandedHead));
    out.append(reinterpret_cast<const char *>(sk.data()), sk.size());
    return out;
}

QByteArray MlDsaKey::sign(QByteArrayView message) const
{
    // The buffer has the full signature size from the start, and a reported length other than that
    // counts as failure.
    QByteArray signature(signatureSize, '\0');
    size_t length = 0;
    if (zarn_mldsa65_sign(reinterpret_cast<uint8_t *>(signature.data()),
            &length,
            reinterpret_cast<const uint8_t *>(message.data()),
            static_cast<size_t>(message.size()),
            sk.data())
            != 0
        || length != static_cast<size_t>(signatureSize))
        return {};
    return signature;
}

bool MlDsaKey::verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature)
{
    // The public key is passed on without its length, so a shorter one would be read past its end.
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize)
        return false;
    return zarn_mldsa65_verify(reinterpret_cast<const uint8_t *>(signature.data()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const uint8_t *>(message.data()),
               static_cast<size_t>(message.size()),
               reinterpret_cast<const uint8_t *>(publicKey.data()))
        == 0;
}
