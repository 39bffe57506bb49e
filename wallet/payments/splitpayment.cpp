/*
 * Turns a reply made of parallel lists into an array of parts and applies the same rules to that
 * array when it comes back from the journal. decode pairs the lists up and passes the result to
 * validParts, which validJournal also uses on a stored record. selectPart copies one part's id and
 * metadata to the top level of the record, and validJournal later requires those copies to equal
 * the part at "partIndex".
 */
#include "payments/splitpayment.h"

#include <QRegularExpression>

#include <limits>

namespace zarn_split {
namespace {

// A 64-bit integer, -1 when the value is absent or not a whole number.
qint64 whole(const QJsonValue &value)
{
    return value.toInteger(-1);
}

// Adds `amount` to `sum` unless that leaves the signed 64-bit range.
bool addWithin(qint64 &sum, qint64 amount)
{
    // Comparing with the room left avoids a signed overflow, which is undefined in C++. The
    // callers refuse amounts of zero or less first, so `sum` never goes negative and the
    // subtraction cannot overflow either.
    if (amount > std::numeric_limits<qint64>::max() - sum)
        return false;
    sum += amount;
    return true;
}

} // namespace

QJsonArray decode(const QJsonObject &reply, qint64 atoms, qint64 &totalFee)
{
    const QJsonArray ids = reply.value(QLatin1String("tx_hash_list")).toArray();
    const QJsonArray metadata = reply.value(QLatin1String("tx_metadata_list")).toArray();
    const QJsonArray amounts = reply.value(QLatin1String("amount_list")).toArray();
    const QJsonArray fees = reply.value(QLatin1String("fee_list")).toArray();
    const QJsonArray byDestination = reply.value(QLatin1String("amounts_by_dest_list")).toArray();
    const qsizetype count = ids.size();
    // Equal lengths let index `i` mean the same transaction in all five lists. A missing list
    // reads as empty and fails here.
    if (count < 1 || count > maxParts || metadata.size() != count || amounts.size() != count || fees.size() != count
        || byDestination.size() != count)
        return {};

    QJsonArray parts;
    qint64 feeSum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // One destination per transaction: the split pays one recipient.
        const QJsonValue split = byDestination.at(i);
        const QJsonArray destinationAmounts = split.toObject().value(QLatin1String("amounts")).toArray();
        const qint64 amount = whole(amounts.at(i));
        const qint64 fee = whole(fees.at(i));
        // The fee must be known positive before addWithin sees it. Two unreadable amounts both
        // become -1 and pass this comparison, but validParts then refuses them because atoms must
        // be positive.
        if (!split.isObject() || destinationAmounts.size() != 1 || whole(destinationAmounts.at(0)) != amount || fee <= 0
            || !addWithin(feeSum, fee))
            return {};
        parts.append(QJsonObject {
            { QStringLiteral("id"), ids.at(i) },
            { QStringLiteral("metadata"), metadata.at(i) },
            { QStringLiteral("atoms"), amount },
            { QStringLiteral("fee"), fee },
        });
    }
    // Ids and metadata were copied unchecked and are tested here. `feeSum` was just added up from
    // the same parts, so of the two totals it is `atoms` that can disagree.
    if (!validParts(parts, atoms, feeSum))
        return {};
    totalFee = feeSum;
    return parts;
}

bool validParts(const QJsonArray &parts, qint64 totalAtoms, qint64 totalFee)
{
    // \A and \z bind to the very ends of the text; $ would also accept a trailing line break.
    static const QRegularExpression hexadecimal(QStringLiteral("\\A[0-9a-fA-F]+\\z"));
    static const QRegularExpression transactionId(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    if (parts.isEmpty() || parts.size() > maxParts)
        return false;

    qint64 metadataSize = 0;
    qint64 atomSum = 0;
    qint64 feeSum = 0;
    QStringList ids;
    for (const QJsonValue &value : parts) {
        const QJsonObject part = value.toObject();
        const QString metadata = part.value(QLatin1String("metadata")).toString();
        // This is a running total: all parts share the one limit.
        metadataSize += metadata.size();
        if (metadata.isEmpty() || metadata.size() % 2 != 0 || metadataSize > metadataLimit
            || !hexadecimal.match(metadata).hasMatch())
            return false;
        const QString id = part.value(QLatin1String("id")).toString();
        // A repeated id would count one transaction twice in the sums.
        if (!transactionId.match(id).hasMatch() || ids.contains(id))
            return false;
        ids.append(id);
        const qint64 atoms = whole(part.value(QLatin1String("atoms")));
        const qint64 fee = whole(part.value(QLatin1String("fee")));
        if (atoms <= 0 || fee <= 0 || !addWithin(atomSum, atoms) || !addWithin(feeSum, fee))
            return false;
    }
    // Parts of 30 and 20 atoms with fees 2 and 1 need totals of exactly 50 and 3.
    return atomSum == totalAtoms && feeSum == totalFee;
}

void selectPart(QJsonObject &payment, int index)
{
    const QJsonArray parts = payment.value(QLatin1String("parts")).toArray();
    if (index < 0 || index >= parts.size())
        return;
    const QJsonObject part = parts.at(index).toObject();
    // These three fields must change together, or validJournal refuses the record.
    payment.insert(QStringLiteral("partIndex"), index);
    payment.insert(QStringLiteral("id"), part.value(QLatin1String("id")));
    payment.insert(QStringLiteral("metadata"), part.value(QLatin1String("metadata")));
}

bool validJournal(const QJsonObject &record)
{
    const QJsonArray parts = record.value(QLatin1String("parts")).toArray();
    // A missing index becomes -1 and is refused. Empty parts fail as well, since no index is below
    // a size of 0.
    const int index = record.value(QLatin1String("partIndex")).toInt(-1);
    if (index < 0 || index >= parts.size())
        return false;
    // Missing totals become -1, which no sum of positive amounts can equal.
    if (!validParts(
            parts, whole(record.value(QLatin1String("totalAtoms"))), whole(record.value(QLatin1String("feeAtoms")))))
        return false;
    const QJsonObject current = parts.at(index).toObject();
    return record.value(QLatin1String("id")) == current.value(QLatin1String("id"))
        && record.value(QLatin1String("metadata")) == current.value(QLatin1String("metadata"));
}

} // namespace zarn_split
