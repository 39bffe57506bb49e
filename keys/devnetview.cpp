/*
 * Turns Ed25519 key bytes into the test network's text addresses, checks such addresses, and
 * converts a node's JSON reply into display text. An address is built in one direction only, from
 * seed to public key to base32 to checksum; validation recomputes the checksum from the base32
 * text and never decodes it. parseView leans on both the address check and the amount formatter,
 * and gives up on the complete reply at the first failed check, so a caller never receives a
 * half-filled map. The functions keep no state between calls apart from two patterns compiled on
 * first use.
 */
#include "devnetview.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>
#include <limits>
#include <sodium.h>

namespace zarn_devnet {

namespace {

constexpr char base32Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr qsizetype publicKeySize = 32;
// 32 bytes are 256 bits; 51 characters of 5 bits carry 255 of them, so a 52nd is needed for the
// last bit.
constexpr qsizetype base32Length = 52;
// A delta may be negative, so -1 cannot stand for a missing one as it does for heights and
// balances.
constexpr qint64 absent = std::numeric_limits<qint64>::min();

const QRegularExpression &addressPattern()
{
    // The last base32 character holds one key bit followed by four zero bits, so its value is 0 or
    // 16, which is "a" or "q". \z, unlike $, does not let a trailing newline through.
    static const QRegularExpression pattern(QStringLiteral("\\Aztd1[a-z2-7]{51}[aq][0-9a-f]{8}\\z"));
    return pattern;
}

const QRegularExpression &hashPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern;
}

// Shifts bytes in from the right and takes 5-bit groups from the top of what is pending. At most
// 12 bits are ever pending, so older bits falling off the 32-bit value do no harm. The single byte
// 0xFF gives 31, "7", and leaves three bits, which become 11100 = 28, "4".
QString base32(QByteArrayView bytes)
{
    QString text;
    quint32 bits = 0;
    int count = 0;
    for (const char byte : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(byte);
        count += 8;
        while (count >= 5) {
            count -= 5;
            text.append(QLatin1Char(base32Alphabet[(bits >> count) & 31]));
        }
    }
    // Pads the leftover bits with zeros on the right; after 32 bytes one bit is left and is
    // shifted by 4.
    if (count > 0)
        text.append(QLatin1Char(base32Alphabet[(bits << (5 - count)) & 31]));
    return text;
}

// The first 8 hex digits of SHA-256 over ["ZARN-dev-address-v1",[chain id, base32]].
QString addressChecksum(const QString &encoded)
{
    const QJsonArray inner { QString::fromLatin1(chainId), encoded };
    const QJsonArray outer { QStringLiteral("ZARN-dev-address-v1"), inner };
    // The checksum depends on these exact bytes: other spacing or another element order would
    // change every address.
    const QByteArray json = QJsonDocument(outer).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex().left(8));
}

// A JSON number with a whole value in the signed 64-bit range; fallback otherwise.
qint64 integer(const QJsonValue &value, qint64 fallback)
{
    return value.isDouble() ? value.toInteger(fallback) : fallback;
}

} // namespace

QString addressOfPublicKey(QByteArrayView publicKey)
{
    if (publicKey.size() != publicKeySize)
        return {};
    const QString encoded = base32(publicKey);
    return QStringLiteral("ztd1") + encoded + addressChecksum(encoded);
}

QString seedAddress(QByteArrayView seed)
{
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (seed.size() != seedSize || sodium_init() < 0)
        return {};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};
    const int result = crypto_sign_seed_keypair(
        publicKey.data(), secretKey.data(), reinterpret_cast<const unsigned char *>(seed.data()));
    // Wiped before the result is examined, so the failure path leaves no secret key on the stack
    // either.
    sodium_memzero(secretKey.data(), secretKey.size());
    if (result != 0)
        return {};
    return addressOfPublicKey(QByteArrayView(reinterpret_cast<const char *>(publicKey.data()), publicKey.size()));
}

bool validAddress(const QString &text)
{
    // The pattern goes first because it proves the length of 4 + 52 + 8 characters on which both
    // slices depend.
    return addressPattern().match(text).hasMatch() && text.right(8) == addressChecksum(text.mid(4, base32Length));
}

QString formatAtoms(qint64 atoms)
{
    // Negation in unsigned arithmetic is defined even for the smallest qint64, whose positive
    // counterpart does not fit.
    const quint64 magnitude = atoms < 0 ? quint64(0) - quint64(atoms) : quint64(atoms);
    const QString whole = QString::number(magnitude / atomsPerCoin);
    const quint64 fraction = magnitude % atomsPerCoin;
    QString text = atoms < 0 ? QStringLiteral("-") : QString();
    // The first group takes the odd digits: 1234567 has 7, so "1" is followed by " 234" and "
    // 567". With 6 digits this is 0, and the test for at > 0 prevents a leading space.
    const qsizetype first = whole.size() % 3;
    if (first > 0)
        text.append(whole.left(first));
    for (qsizetype at = first; at < whole.size(); at += 3) {
        if (at > 0)
            text.append(u' ');
        text.append(whole.mid(at, 3));
    }
    if (fraction > 0) {
        // Padding to 8 digits keeps the leading zeros: 5000000 atoms become "05000000", then "05",
        // and the result is "0,05".
        QString digits = QStringLiteral("%1").arg(fraction, 8, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text.append(u',').append(digits);
    }
    return text;
}

std::optional<QVariantMap> parseView(const QByteArray &body, const QString &watch)
{
    // Broken JSON or a reply that is not an object yields an empty object, which then fails the
    // checks below.
    const QJsonObject reply = QJsonDocument::fromJson(body).object();
    const QString address = reply.value(u"address").toString();
    const qint64 height = integer(reply.value(u"height"), -1);
    const qint64 confirmed = integer(reply.value(u"confirmed_atoms"), -1);
    const qint64 spendable = integer(reply.value(u"spendable_atoms"), -1);
    if (reply.value(u"chain_id").toString() != QLatin1StringView(chainId) || !validAddress(address)
        || (!watch.isEmpty() && address != watch))
        return std::nullopt;
    // The fallback of -1 makes missing, fractional and non-numeric values fail here together with
    // negative ones.
    if (confirmed < 0 || spendable < 0 || spendable > confirmed || height < 0)
        return std::nullopt;
    if (!hashPattern().match(reply.value(u"tip").toString()).hasMatch() || !reply.value(u"history").isArray())
        return std::nullopt;

    const QJsonArray history = reply.value(u"history").toArray();
    QVariantList rows;
    for (const QJsonValue &value : history) {
        const QJsonObject row = value.toObject();
        const QString kind = row.value(u"kind").toString();
        const QString txid = row.value(u"txid").toString();
        const qint64 delta = integer(row.value(u"delta_atoms"), absent);
        const qint64 rowHeight = integer(row.value(u"height"), -1);
        const bool mining = kind == u"mining";
        // Mining must be a gain, while a transfer may have either sign or be zero. No row may lie
        // above the height that the reply itself reports.
        if ((!mining && kind != u"transfer") || !hashPattern().match(txid).hasMatch() || delta == absent
            || (mining && delta < 1) || rowHeight < 1 || rowHeight > height)
            return std::nullopt;
        // Rows past the sixtieth are not kept but are still checked, so a bad row anywhere rejects
        // the reply.
        if (rows.size() >= 60)
            continue;
        // The macro only marks the text for translation; DevWallet::accept looks the translation
        // up later. A zero transfer counts as incoming and gets no plus sign.
        const char *label = mining ? QT_TRANSLATE_NOOP("DevWallet", "Odměna za těžbu")
            : delta < 0            ? QT_TRANSLATE_NOOP("DevWallet", "Odchozí převod")
                                   : QT_TRANSLATE_NOOP("DevWallet", "Příchozí převod");
        rows.append(QVariantMap {
            { QStringLiteral("label"), QString::fromUtf8(label) },
            { QStringLiteral("txid"), txid },
            { QStringLiteral("height"), QString::number(rowHeight) },
            { QStringLiteral("amount"), delta > 0 ? u'+' + formatAtoms(delta) : formatAtoms(delta) },
        });
    }
    // historyCount is the full length: a history of 100 rows gives 60 rows and a count of 100.
    return QVariantMap {
        { QStringLiteral("demo"), false },
        { QStringLiteral("address"), address },
        { QStringLiteral("height"), QString::number(height) },
        { QStringLiteral("confirmed"), formatAtoms(confirmed) },
        { QStringLiteral("spendable"), formatAtoms(spendable) },
        { QStringLiteral("history"), rows },
        { QStringLiteral("historyCount"), qint64(history.size()) },
    };
}

} // namespace zarn_devnet
