/*
 * Turns one 32-byte recovery secret into what a backup needs: the key password, the record's MAC
 * key and the check digits, each an HMAC of its own label. recoveryCode and parseRecoveryCode
 * carry the secret to text and back, while sealRecord and openRecord frame an identity at fixed
 * offsets with a tag at the end.
 */
#include "pqrecord.h"

#include "common/secrets.h"

#include <sodium.h>

namespace zarn_pq_setup {

const QByteArray magic = QByteArrayLiteral("ZARN-PQB\x01");

namespace {

constexpr qsizetype groupCount = 8;
constexpr qsizetype groupLength = 8;
constexpr qsizetype checkLength = 6; // hexadecimal digits of the code check
constexpr qsizetype secretHexLength = 2 * RecoverySecret::size;
static_assert(groupCount * groupLength == secretHexLength);
// Eight groups of 8 digits plus a hyphen make 72 characters, and the 6 check digits bring the code
// to 78.
static_assert(groupCount * (groupLength + 1) + checkLength == recoveryCodeLength);

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;
static_assert(crypto_auth_hmacsha256_KEYBYTES == RecoverySecret::size);

// The libsodium call takes no key length, so key must point to 32 bytes; a secret and a Mac both
// do.
void hmac(Mac &out, const unsigned char *key, QByteArrayView message)
{
    crypto_auth_hmacsha256(out.data(),
        reinterpret_cast<const unsigned char *>(message.data()),
        static_cast<unsigned long long>(message.size()),
        key);
}

template <qsizetype N> void derive(Mac &out, const RecoverySecret &secret, const char (&label)[N])
{
    hmac(out, secret.data(), QByteArrayView(label, N - 1));
}

// The code check in lowercase hexadecimal, checkLength characters.
std::array<char, checkLength + 1> codeCheck(const RecoverySecret &secret)
{
    Mac mac;
    derive(mac, secret, codeCheckLabel);
    std::array<char, checkLength + 1> hex {};
    // Three MAC bytes give the 6 digits; the seventh character of the array is the terminating
    // zero that sodium_bin2hex writes.
    sodium_bin2hex(hex.data(), hex.size(), mac.data(), checkLength / 2);
    sodium_memzero(mac.data(), mac.size());
    return hex;
}

bool lowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

RecoverySecret::RecoverySecret(RecoverySecret &&other) noexcept : bytes(other.bytes)
{
    // Moving a std::array copies its bytes, so the source has to be wiped by hand.
    other.wipe();
}

RecoverySecret &RecoverySecret::operator=(RecoverySecret &&other) noexcept
{
    // Without this test a self-move would wipe the secret it is meant to keep.
    if (this != &other) {
        bytes = other.bytes;
        other.wipe();
    }
    return *this;
}

RecoverySecret::~RecoverySecret()
{
    wipe();
}

void RecoverySecret::wipe()
{
    sodium_memzero(bytes.data(), bytes.size());
}

std::optional<RecoverySecret> RecoverySecret::random()
{
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::nullopt;
    RecoverySecret secret;
    randombytes_buf(secret.data(), size);
    return secret;
}

QByteArray pkcs8Password(const RecoverySecret &secret)
{
    Mac mac;
    derive(mac, secret, passwordLabel);
    QByteArray password(reinterpret_cast<const char *>(mac.data()), mac.size());
    sodium_memzero(mac.data(), mac.size());
    return password;
}

QByteArray recordTag(const RecoverySecret &secret, QByteArrayView bytes)
{
    Mac key;
    derive(key, secret, recordMacLabel);
    Mac tag;
    hmac(tag, key.data(), bytes);
    sodium_memzero(key.data(), key.size());
    return QByteArray(reinterpret_cast<const char *>(tag.data()), tag.size());
}

QString recoveryCode(const RecoverySecret &secret)
{
    std::array<char, secretHexLength + 1> hex {};
    sodium_bin2hex(hex.data(), hex.size(), secret.data(), RecoverySecret::size);
    QString code;
    // Reserving the full length keeps the appends from reallocating and leaving pieces of the code
    // in freed memory.
    code.reserve(recoveryCodeLength);
    for (qsizetype group = 0; group < groupCount; ++group) {
        code.append(QLatin1StringView(hex.data() + group * groupLength, groupLength));
        code.append(u'-');
    }
    code.append(QLatin1StringView(codeCheck(secret).data(), checkLength));
    sodium_memzero(hex.data(), hex.size());
    return code;
}

std::optional<RecoverySecret> parseRecoveryCode(const QString &text)
{
    if (text.size() > maxCodeInput)
        return std::nullopt;
    QString lower = text.trimmed().toLower();
    QByteArray work = lower.toLatin1();
    zarn_secrets::wipe(lower);
    work.removeIf([](char c) { return c == '-' || c == ' '; });

    std::optional<RecoverySecret> secret;
    // 64 secret digits and 6 check digits must remain. With length and digits settled here,
    // sodium_hex2bin cannot fail, so its result is not looked at.
    if (work.size() == secretHexLength + checkLength && std::all_of(work.cbegin(), work.cend(), lowerHex)) {
        secret.emplace();
        sodium_hex2bin(
            secret->data(), RecoverySecret::size, work.constData(), secretHexLength, nullptr, nullptr, nullptr);
        const auto check = codeCheck(*secret);
        if (sodium_memcmp(check.data(), work.constData() + secretHexLength, checkLength) != 0)
            secret.reset();
    }
    zarn_secrets::wipe(work);
    return secret;
}

QByteArray sealRecord(const IdentityFile &identity, const RecoverySecret &secret)
{
    // openRecord slices by fixed offsets, so an owner or digest of another length would shift all
    // that follows.
    if (identity.owner.size() != ownerSize || identity.digest.size() != digestSize || identity.der.isEmpty()
        || identity.der.size() > maxKeySize)
        return {};
    QByteArray record;
    record.reserve(magic.size() + ownerSize + digestSize + identity.der.size() + tagSize);
    record.append(magic).append(identity.owner).append(identity.digest).append(identity.der);
    record.append(recordTag(secret, record));
    return record;
}

std::optional<IdentityFile> openRecord(QByteArrayView content, const RecoverySecret &secret)
{
    // Owner starts at 9, digest at 41 and der at 73; with the 32-byte tag and at least one byte of
    // der, the shortest record accepted has 106 bytes.
    const qsizetype keyOffset = magic.size() + ownerSize + digestSize;
    if (content.size() > maxRecordSize || content.size() <= keyOffset + tagSize || !content.startsWith(magic))
        return std::nullopt;
    const QByteArray tag = recordTag(secret, content.chopped(tagSize));
    if (sodium_memcmp(tag.constData(), content.last(tagSize).data(), tagSize) != 0)
        return std::nullopt;
    IdentityFile identity;
    // toByteArray copies, so the identity stays valid after the caller's content is gone.
    identity.owner = content.sliced(magic.size(), ownerSize).toByteArray();
    identity.digest = content.sliced(magic.size() + ownerSize, digestSize).toByteArray();
    identity.der = content.sliced(keyOffset, content.size() - keyOffset - tagSize).toByteArray();
    return identity;
}

} // namespace zarn_pq_setup
