// libFuzzer target for the backup record and the recovery code, the two
// things a user hands back to the post-quantum setup. The first byte picks
// what the rest is: a typed recovery code (UTF-8), a record opened with a
// fixed secret, or the fields of a record that is sealed, opened, and then
// opened again with one byte changed.
#include "fuzzcheck.h"
#include "pqrecord.h"

#include <cstdint>
#include <cstdlib>

using namespace zarn_pq_setup;

namespace {


RecoverySecret fixedSecret()
{
    RecoverySecret secret;
    for (int i = 0; i < RecoverySecret::size; ++i)
        secret.data()[i] = static_cast<unsigned char>(0x5a ^ i);
    return secret;
}

bool sameSecret(const RecoverySecret &a, const RecoverySecret &b)
{
    return std::equal(a.data(), a.data() + RecoverySecret::size, b.data());
}

void typedCode(QByteArrayView rest)
{
    const QString text = QString::fromUtf8(rest);
    const auto secret = parseRecoveryCode(text);
    if (!secret)
        return;
    zarn_fuzz::check(text.size() <= maxCodeInput);
    const auto again = parseRecoveryCode(recoveryCode(*secret));
    zarn_fuzz::check(again && sameSecret(*again, *secret));
}

void record(QByteArrayView rest)
{
    const RecoverySecret secret = fixedSecret();
    const auto identity = openRecord(rest, secret);
    if (!identity)
        return;
    zarn_fuzz::check(rest.size() > 105 && rest.size() <= maxRecordSize && rest.startsWith(magic));
    if (identity->der.size() <= maxKeySize)
        zarn_fuzz::check(sealRecord(*identity, secret) == rest);
}

void sealed(QByteArrayView rest)
{
    if (rest.size() < 2 + ownerSize + digestSize)
        return;
    const auto position = static_cast<unsigned char>(rest[0]) | static_cast<unsigned char>(rest[1]) << 8;
    rest = rest.sliced(2);
    const IdentityFile identity { rest.sliced(ownerSize + digestSize).toByteArray(),
        rest.first(ownerSize).toByteArray(),
        rest.sliced(ownerSize, digestSize).toByteArray() };
    const RecoverySecret secret = fixedSecret();
    QByteArray content = sealRecord(identity, secret);
    zarn_fuzz::check(content.isEmpty() == (identity.der.isEmpty() || identity.der.size() > maxKeySize));
    if (content.isEmpty())
        return;
    const auto opened = openRecord(content, secret);
    zarn_fuzz::check(
        opened && opened->der == identity.der && opened->owner == identity.owner && opened->digest == identity.digest);
    const qsizetype at = position % content.size();
    content[at] = static_cast<char>(content[at] ^ 0x01);
    zarn_fuzz::check(!openRecord(content, secret));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    switch (data[0] % 3) {
    case 0:
        typedCode(rest);
        break;
    case 1:
        record(rest);
        break;
    default:
        sealed(rest);
        break;
    }
    return 0;
}
