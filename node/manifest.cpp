/*
 * Checks a signed JSON list of node packages and extracts the entry for one platform. The envelope
 * carries the list and its signature as base64 text; the signature is verified over the decoded
 * bytes before those are parsed. Then come network and serial, validity period, platform and
 * package fields, and the first failure ends the call with its message. The output is written only
 * when every check has passed.
 */
#include "manifest.h"

#include "common/zarnmainnet.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <sodium.h>

namespace zarn_node {

namespace {

constexpr qsizetype envelopeLimit = 65536;
// Base64 turns 32768 bytes into 43692 characters, so the largest list still fits the envelope
// limit along with its signature.
constexpr qsizetype innerLimit = 32768;
constexpr qint64 serialLimit = 100000000;
constexpr qint64 longestValidity = 5184000; // 60 days
constexpr qint64 clockSkew = 300;
constexpr qint64 archiveLimit = 134217728; // 128 MiB

// A whole JSON number, else -1.
qint64 integer(const QJsonObject &object, const char *member)
{
    const QJsonValue value = object.value(QLatin1String(member));
    return value.isDouble() ? value.toInteger(-1) : -1;
}

QString text(const QJsonObject &object, const char *member)
{
    return object.value(QLatin1String(member)).toString();
}

// Malformed input gives an empty array, which the size checks in decode refuse.
QByteArray base64(const QString &text)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// The \A and \z anchors cover the whole string, even a trailing newline. The version becomes part
// of a file name, and digits and dots leave no room for path separators.
const QRegularExpression &versionPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,4}\\.[0-9]{1,4}\\.[0-9]{1,4}\\z"));
    return pattern;
}

// Lowercase only: a hash written in uppercase is refused.
const QRegularExpression &hashPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern;
}

} // namespace

// Uses the built-in publisher key; the overload below takes the key as an argument and does the
// work.
bool decode(const QByteArray &envelope,
    const QString &platform,
    qint64 now,
    qint64 minimumSerial,
    bool enforceValidity,
    Manifest &out,
    QString &error)
{
    return decode(envelope,
        platform,
        now,
        minimumSerial,
        enforceValidity,
        out,
        error,
        QByteArray::fromHex(zarn_mainnet::nodeSigningKey.toLatin1()));
}

bool decode(const QByteArray &envelope,
    const QString &platform,
    qint64 now,
    qint64 minimumSerial,
    bool enforceValidity,
    Manifest &out,
    QString &error,
    const QByteArray &publicKey)
{
    const auto refuse = [&error](const char *reason) {
        error = QString::fromUtf8(reason);
        return false;
    };
    if (sodium_init() < 0 || envelope.isEmpty() || envelope.size() > envelopeLimit)
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Podepsaný seznam uzlů nelze ověřit."));

    const QJsonObject outer = QJsonDocument::fromJson(envelope).object();
    const QByteArray inner = base64(text(outer, "manifest"));
    const QByteArray signature = base64(text(outer, "signature"));
    // The verify call reads fixed lengths from the signature and key pointers, so both sizes must
    // be checked first.
    if (inner.isEmpty() || inner.size() > innerLimit || signature.size() != crypto_sign_BYTES
        || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Podpis vydavatele ZARN uzlu není platný."));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
            reinterpret_cast<const unsigned char *>(inner.constData()),
            quint64(inner.size()),
            reinterpret_cast<const unsigned char *>(publicKey.constData()))
        != 0)
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Podpis vydavatele ZARN uzlu není platný."));

    const QJsonObject document = QJsonDocument::fromJson(inner).object();
    const qint64 serial = integer(document, "serial");
    const qint64 published = integer(document, "published");
    const qint64 expires = integer(document, "expires");
    // The serial may equal minimumSerial but not fall below it, and the floor is at least 2: a
    // minimum of 0 accepts 2, a minimum of 7 refuses 6. Testing published >= 1 and published <
    // expires first keeps the subtraction from overflowing.
    const bool compatible = text(document, "schema") == QLatin1String("zarn-node-updates-v1")
        && text(document, "genesis") == zarn_mainnet::genesis
        && document.value(QLatin1String("compatible_with_existing_data")) == QJsonValue(true)
        && serial >= std::max<qint64>(minimumSerial, 2) && serial <= serialLimit && published >= 1
        && published < expires && expires - published <= longestValidity;
    if (!compatible)
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Vydání uzlu není kompatibilní s touto ZARN sítí nebo by snížilo verzi."));
    // The skew applies only to the start: at now = 1000 a list published at 1300 passes and one at
    // 1301 does not, while expiry takes effect at the exact second. Without enforceValidity only
    // this clock check is skipped.
    if (enforceValidity && (published > now + clockSkew || now >= expires))
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Platnost podepsaného seznamu uzlů vypršela. Nainstalovaný uzel zůstává zachován."));
    if (platform != QLatin1String("linux-x86_64") && platform != QLatin1String("windows-x64"))
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Pro tento systém zatím není ověřený balík uzlu."));

    const QJsonObject asset = document.value(QLatin1String("assets")).toObject().value(platform).toObject();
    const QString version = text(asset, "version");
    const qint64 bytes = integer(asset, "bytes");
    // For version 1.2.3 on linux-x86_64 this gives ZARN-Node-1.2.3-linux-x86_64.tar.gz. The signed
    // filename must equal it exactly; the version itself is checked just below.
    const QString expectedName
        = QStringLiteral("ZARN-Node-%1-%2")
              .arg(version,
                  platform == QLatin1String("windows-x64") ? QStringLiteral("Windows-x64.zip")
                                                           : QStringLiteral("linux-x86_64.tar.gz"));
    const bool assetValid = versionPattern().match(version).hasMatch() && text(asset, "filename") == expectedName
        && bytes >= 1 && bytes <= archiveLimit && hashPattern().match(text(asset, "sha256")).hasMatch()
        && hashPattern().match(text(asset, "binary_sha256")).hasMatch();
    if (!assetValid)
        return refuse(QT_TRANSLATE_NOOP("ZarnNodeHost", "Balík uzlu má neplatný název, velikost nebo kontrolní součet."));

    // The values are matched to members by position, and the two hashes have the same type, so
    // swapping them would still compile.
    out = {
        document,
        version,
        expectedName,
        text(asset, "sha256"),
        text(asset, "binary_sha256"),
        bytes,
        serial,
    };
    error.clear();
    return true;
}

} // namespace zarn_node
