/*
 * Validates JSON about chain tips, rounds of blocks and transaction submissions before other code
 * relies on it. parseHeader brings a block header into a Head whose work string can be compared as
 * text, outranks orders two such tips, and readRound measures a round against the tip it should
 * lead to. Nothing is kept between calls, and results written through reference parameters count
 * only when the function returns true.
 */
#include "peerrecords.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace zarn_peer {

namespace {

// The largest height a count may still be taken from without overflow.
constexpr qint64 heightLimit = std::numeric_limits<qint64>::max() - 1;
// All blobs of one round together, in hexadecimal characters.
constexpr qint64 roundBytesLimit = 67108864;
constexpr qsizetype roundTransactionsLimit = 32768;

bool lowerHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

bool hexDigit(QChar c)
{
    return lowerHexDigit(c) || (c >= u'A' && c <= u'F');
}

// A JSON number with an integral value from 0 to heightLimit.
bool wholeHeight(const QJsonValue &value, qint64 &height)
{
    // toInteger() gives the default for a number that is not integral.
    const qint64 number = value.isDouble() ? value.toInteger(-1) : -1;
    if (number < 0 || number > heightLimit)
        return false;
    height = number;
    return true;
}

} // namespace

bool Head::outranks(const Head &other) const
{
    if (other.work < work)
        return true;
    // Height plays no part in the order, and two identical tips do not outrank each other.
    return other.work == work && hash < other.hash;
}

bool validHash(const QString &text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), lowerHexDigit);
}

bool validHex(const QString &text, qint64 maxLength)
{
    return !text.isEmpty() && text.size() <= maxLength && text.size() % 2 == 0
        && std::all_of(text.cbegin(), text.cend(), hexDigit);
}

bool parseHeader(const QJsonObject &header, Head &head)
{
    const QString hash = header.value(QLatin1String("hash")).toString();
    const QString work = header.value(QLatin1String("wide_cumulative_difficulty")).toString();
    qint64 height = 0;
    if (!wholeHeight(header.value(QLatin1String("height")), height) || !validHash(hash))
        return false;
    // The prefix plus 1 to 32 digits, which is at most 128 bits.
    if (!work.startsWith(QLatin1String("0x")) || work.size() < 3 || work.size() > 34)
        return false;
    const QString digits = work.mid(2).toLower();
    if (!std::all_of(digits.cbegin(), digits.cend(), lowerHexDigit))
        return false;
    // Padding gives each work string the same width: "0x1A" becomes 30 zeros followed by "1a". A
    // work of zero is refused next.
    const QString padded = digits.rightJustified(32, u'0');
    if (padded == QString(32, u'0'))
        return false;
    // The header numbers blocks from zero while Head counts them, so header height 99 gives 100.
    head = { height + 1, hash, padded };
    return true;
}

bool readRound(const QJsonObject &round,
    qint64 start,
    const Head &target,
    QJsonObject &out,
    qint64 &nextHeight,
    QString &lastBlock,
    qint64 &bytes)
{
    const QJsonValue blocksValue = round.value(QLatin1String("blocks"));
    const QJsonValue transactionsValue = round.value(QLatin1String("transactions"));
    if (!blocksValue.isArray() || !(transactionsValue.isUndefined() || transactionsValue.isArray()))
        return false;
    const QJsonArray blocks = blocksValue.toArray();
    const QJsonArray transactions = transactionsValue.toArray();
    if (blocks.size() != 2 && blocks.size() != 3)
        return false;
    // `start` is at most the qint64 maximum minus 3, so adding up to three blocks below cannot
    // overflow.
    if (start > heightLimit - 2 || transactions.size() > roundTransactionsLimit)
        return false;
    // The reply must agree with its own block count: three blocks from start 100 have to report
    // 103.
    if (!wholeHeight(round.value(QLatin1String("next_height")), nextHeight) || nextHeight != start + blocks.size())
        return false;
    if (nextHeight > target.height)
        return false;
    lastBlock = round.value(QLatin1String("last_block")).toString();
    // Only a round that reaches the target's height can be tied to its hash; before that a
    // well-formed hash is enough.
    if (!validHash(lastBlock) || (nextHeight == target.height && lastBlock != target.hash))
        return false;

    bytes = 0;
    for (const QJsonArray &list : { blocks, transactions }) {
        for (const QJsonValue &blob : list) {
            const QString text = blob.toString();
            // The allowance shrinks by what was already counted, so blocks and transactions share
            // one budget. An empty blob fails too.
            if (!blob.isString() || !validHex(text, roundBytesLimit - bytes))
                return false;
            bytes += text.size();
        }
    }
    // Built afresh from the two checked arrays, so other members of the reply are not passed on. A
    // missing "transactions" becomes an empty array.
    out = QJsonObject {
        { QStringLiteral("blocks"), blocks },
        { QStringLiteral("transactions"), transactions },
    };
    return true;
}

QString fingerprint(const QString &txHex)
{
    // Decoding first makes the fingerprint independent of letter case. fromHex skips characters
    // that are not hexadecimal, so the text should have passed validHex.
    const QByteArray bytes = QByteArray::fromHex(txHex.toLatin1());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool accepted(const QJsonObject &reply)
{
    if (reply.value(QLatin1String("status")) != QJsonValue(QStringLiteral("OK")))
        return false;
    static const char *const refusals[] = {
        "low_mixin",
        "double_spend",
        "invalid_input",
        "invalid_output",
        "too_big",
        "overspend",
        "fee_too_low",
        "too_few_outputs",
        "sanity_check_failed",
        "tx_extra_too_big",
        "nonzero_unlock_time",
    };
    for (const char *member : refusals) {
        // A flag that is missing or not a boolean counts as not raised.
        if (reply.value(QLatin1String(member)).toBool(false))
            return false;
    }
    return true;
}

} // namespace zarn_peer
