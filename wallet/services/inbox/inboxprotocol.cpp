/*
 * Builds the newline-joined texts of the inbox protocol, judges replies and verification results,
 * and handles the inbox keys and a small JSON file. Key material moves one way: inboxSeed()
 * derives a seed from the view key, keyPair() uses up that seed, and open() uses up the secret
 * key, each wiping what it consumed. seal() needs just the public key. Most failures come back as
 * an empty optional, false or an empty object, so callers learn that a step failed but not why.
 */
#include "services/inbox/inboxprotocol.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

#include <sodium.h>

namespace zarn_inbox {
namespace {

// The label of the inbox key derivation: every build that reads the same
// inboxes must use the same 20 bytes.
constexpr char seedLabel[] = "zarn.payment-inbox.1";
static_assert(sizeof(seedLabel) - 1 == 20);

// There is no newline after the last field. Field order is part of the text, and the differing
// first lines keep one kind of message from equalling another.
QString joined(std::initializer_list<QString> fields)
{
    return QStringList(fields).join(QLatin1Char('\n'));
}

} // namespace

bool hex64(const QString &text)
{
    // \A and \z match the whole text, whereas $ would let a trailing newline through. Uppercase is
    // refused, so a value has one spelling.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern.match(text).hasMatch();
}

QString hash(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString keyMessage(const QString &address, const QString &key)
{
    return joined({ QStringLiteral("ZARN-VOICE-REGISTER-1"), address, key });
}

QString proofMessage(const QString &to, const QString &txid, const QString &digest, const QString &format)
{
    return joined({ QStringLiteral("ZARN-VOICE-PROOF-1"), to, txid, digest, format });
}

QString uploadMessage(const QString &from,
    const QString &to,
    const QString &txid,
    const QString &digest,
    const QString &key,
    const QString &format,
    const QString &proof)
{
    return joined({ QStringLiteral("ZARN-VOICE-UPLOAD-1"), from, to, txid, digest, key, format, proof });
}

QString indexMessage(const QString &address, const QString &timestamp, const QString &nonce)
{
    return joined({ QStringLiteral("ZARN-VOICE-INDEX-1"), address, timestamp, nonce });
}

QString inboxMessage(const QString &address, const QString &txid, const QString &timestamp, const QString &nonce)
{
    return joined({ QStringLiteral("ZARN-VOICE-INBOX-1"), address, txid, timestamp, nonce });
}

QString nonce()
{
    QByteArray bytes(16, '\0');
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toHex());
}

// Only a JSON true in "ok" is accepted, not 1 or "true". A body that is not JSON parses to an
// empty object and is refused the same way.
std::optional<QJsonObject> acceptedReply(bool networkError, int status, const QByteArray &body)
{
    if (networkError || status != 200 || body.size() > replyLimit)
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue ok = object.value(QLatin1String("ok"));
    if (!ok.isBool() || !ok.toBool())
        return std::nullopt;
    return object;
}

// Looks at prefix and length alone; it does not verify the signature.
bool acceptedSignature(const QString &signature)
{
    return signature.startsWith(QLatin1String("SigV2")) && signature.size() <= signatureLimit;
}

bool acceptedProof(const QString &proof)
{
    return proof.startsWith(QLatin1String("OutProofV2")) && proof.size() <= proofLimit;
}

// A missing "old" passes as not old, while a missing "good" or "signature_type" refuses.
bool keyVerified(const QJsonObject &result)
{
    const QJsonValue good = result.value(QLatin1String("good"));
    const QJsonValue old = result.value(QLatin1String("old"));
    return good.isBool() && good.toBool()
        && result.value(QLatin1String("signature_type")).toString() == QLatin1String("spend")
        && !(old.isBool() && old.toBool());
}

bool paymentProven(const QJsonObject &result)
{
    const QJsonValue good = result.value(QLatin1String("good"));
    return good.isBool() && good.toBool() && result.value(QLatin1String("received")).toInteger(0) > 0;
}

bool sealedSizeAllowed(const QString &format, qsizetype size)
{
    // Sealing adds 48 bytes, so the largest envelope of 704000 bytes arrives as 704048, which is
    // still allowed. The lower bounds are exclusive: 50 is refused, 51 accepted.
    if (format == QLatin1String("payment-v1"))
        return size > 50 && size <= 704048;
    if (format == QLatin1String("ogg") || format == QLatin1String("m4a"))
        return size > 176 && size <= 256048;
    if (format == QLatin1String("mp3"))
        return size > 176 && size <= 512048;
    return false;
}

qint64 retryDelay(int failures)
{
    // The delay doubles from 15 with each failure up to failureCap: 15, 30, 60, 120, 240, and from
    // 480 on it is cut to 300. Clamping first keeps a negative count out of the shift.
    const int n = qBound(0, failures, failureCap);
    return qMin<qint64>(qint64(15) << n, 300);
}

std::optional<QSet<QString>> indexIds(const QJsonObject &reply)
{
    const QJsonArray ids = reply.value(QLatin1String("ids")).toArray();
    if (ids.size() > maximumIds)
        return std::nullopt;
    QSet<QString> set;
    // One malformed id refuses the whole reply, and a non-string reads as empty and fails too.
    // Duplicates merge in the set, though the size limit above counts them. A reply without ids
    // gives an empty set, not a refusal.
    for (const QJsonValue &id : ids) {
        const QString text = id.toString();
        if (!hex64(text))
            return std::nullopt;
        set.insert(text);
    }
    return set;
}

std::optional<QByteArray> inboxSeed(const QString &viewKeyHex)
{
    if (!hex64(viewKeyHex))
        return std::nullopt;
    QByteArray viewKey = QByteArray::fromHex(viewKeyHex.toLatin1());
    QByteArray seed(crypto_box_SEEDBYTES, '\0');
    // A keyed hash: the label is the message and the 32-byte view key is the key. The same view
    // key therefore yields the same seed each time, and nothing needs storing.
    const int result = crypto_generichash(reinterpret_cast<unsigned char *>(seed.data()),
        size_t(seed.size()),
        reinterpret_cast<const unsigned char *>(seedLabel),
        sizeof(seedLabel) - 1,
        reinterpret_cast<const unsigned char *>(viewKey.constData()),
        size_t(viewKey.size()));
    wipe(viewKey);
    if (result != 0) {
        wipe(seed);
        return std::nullopt;
    }
    return seed;
}

// Empties the caller's seed on success and on failure alike, so another key pair needs a fresh
// inboxSeed().
std::optional<KeyPair> keyPair(QByteArray &seed)
{
    if (seed.size() != crypto_box_SEEDBYTES) {
        wipe(seed);
        return std::nullopt;
    }
    KeyPair keys { QByteArray(crypto_box_PUBLICKEYBYTES, '\0'), QByteArray(crypto_box_SECRETKEYBYTES, '\0') };
    const int result = crypto_box_seed_keypair(reinterpret_cast<unsigned char *>(keys.publicKey.data()),
        reinterpret_cast<unsigned char *>(keys.secretKey.data()),
        reinterpret_cast<const unsigned char *>(seed.constData()));
    wipe(seed);
    if (result != 0) {
        wipe(keys.secretKey);
        return std::nullopt;
    }
    return keys;
}

std::optional<QByteArray> seal(const QByteArray &plaintext, const QByteArray &publicKey)
{
    if (publicKey.size() != crypto_box_PUBLICKEYBYTES)
        return std::nullopt;
    QByteArray sealed(plaintext.size() + crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal(reinterpret_cast<unsigned char *>(sealed.data()),
            reinterpret_cast<const unsigned char *>(plaintext.constData()),
            quint64(plaintext.size()),
            reinterpret_cast<const unsigned char *>(publicKey.constData()))
        != 0)
        return std::nullopt;
    return sealed;
}

// The secret key is wiped even when nothing could be opened, so a KeyPair serves for one call.
std::optional<QByteArray> open(const QByteArray &sealed, KeyPair &keys)
{
    std::optional<QByteArray> plaintext;
    // The size test comes first because the subtraction below would go negative. Exactly 48 bytes
    // can open to an empty plaintext, which differs from the empty optional of a failure.
    if (sealed.size() >= crypto_box_SEALBYTES && keys.publicKey.size() == crypto_box_PUBLICKEYBYTES
        && keys.secretKey.size() == crypto_box_SECRETKEYBYTES) {
        QByteArray buffer(sealed.size() - crypto_box_SEALBYTES, '\0');
        if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(buffer.data()),
                reinterpret_cast<const unsigned char *>(sealed.constData()),
                quint64(sealed.size()),
                reinterpret_cast<const unsigned char *>(keys.publicKey.constData()),
                reinterpret_cast<const unsigned char *>(keys.secretKey.constData()))
            == 0)
            plaintext = buffer;
        else
            wipe(buffer);
    }
    wipe(keys.secretKey);
    return plaintext;
}

void wipe(QByteArray &bytes)
{
    // sodium_memzero is not optimised away as a plain memset may be. data() detaches a shared
    // array, so the original bytes are zeroed only when no other copy shares them.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool writeVoiceJson(const QString &path, const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure
    // before that leaves the earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file is private before any byte is written; the rename
    // at commit keeps that.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QJsonObject readVoiceJson(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink() || !info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > journalLimit)
        return {};
    // Asking for one byte more than the limit detects a file that grew after the size test, while
    // keeping the read bounded.
    const QByteArray bytes = file.read(journalLimit + 1);
    if (bytes.size() > journalLimit)
        return {};
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace zarn_inbox
