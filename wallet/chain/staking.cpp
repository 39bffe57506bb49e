/*
 * Turns the child's staking reply into rows for the interface and answers the yes-or-no questions
 * asked before a staking operation. A reply is parsed into rows once; a withdrawal later searches
 * those same rows, so the keys and the int types written by the parser must match what the search
 * reads. The functions keep no state: the caller holds the rows and passes them back in.
 */
#include "chain/staking.h"

#include "history/history.h"
#include "tamramount.h"

#include <QJsonArray>

#include <limits>

namespace zarn_staking {

bool synchronized(bool syncReady, qint64 networkBlockCount)
{
    // Heights count from 0, so 10000 blocks end at height 9999 and are refused, while 10001 blocks
    // end at height 10000 and pass.
    return syncReady && networkBlockCount > activationHeight;
}

bool termAllowed(int days)
{
    return days == 10 || days == 30 || days == 90 || days == 180 || days == 365;
}

Positions positions(const QJsonObject &result)
{
    Positions parsed;
    const QJsonArray elements = result.value(QLatin1String("positions")).toArray();
    for (const QJsonValue &element : elements) {
        const QJsonObject position = element.toObject();
        const QString id = position.value(QLatin1String("deposit_txid")).toString();
        const QString withdrawal = position.value(QLatin1String("withdrawal_txid")).toString();
        // The defaults here and below lie outside the accepted ranges, so a missing or non-integer
        // member fails the same check as a bad value.
        const qint64 output = position.value(QLatin1String("output_index")).toInteger(-1);
        const qint64 principal = position.value(QLatin1String("principal")).toInteger(-1);
        const qint64 days = position.value(QLatin1String("term_days")).toInteger(0);
        // A bad element is skipped and the rest of the list is kept. The upper limits protect the
        // narrowing to int below. The term only has to be positive; it is not held to
        // termAllowed().
        if (!zarn_history::historyId(id) || (!withdrawal.isEmpty() && !zarn_history::historyId(withdrawal))
            || output < 0 || output > std::numeric_limits<int>::max() || principal <= 0 || days <= 0
            || days > std::numeric_limits<int>::max())
            continue;
        // "amount" is display text, not atoms, so a caller that needs the number has to parse it
        // back.
        parsed.rows.append(QVariantMap {
            { QStringLiteral("id"), id },
            { QStringLiteral("output"), int(output) },
            { QStringLiteral("amount"), zarn_amount::shownAmount(principal) },
            { QStringLiteral("days"), int(days) },
            { QStringLiteral("withdrawal"), withdrawal },
        });
    }
    parsed.active = result.value(QLatin1String("active")).toBool(false);
    return parsed;
}

std::optional<QVariantMap> openPosition(const QVariantList &rows, const QString &deposit, int output)
{
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        // One transaction can have several outputs, so the id alone does not identify a deposit.
        // An empty "withdrawal" marks a row that is still open.
        if (row.value(QStringLiteral("id")).toString() == deposit
            && row.value(QStringLiteral("output")).toInt() == output
            && row.value(QStringLiteral("withdrawal")).toString().isEmpty())
            return row;
    }
    return std::nullopt;
}

} // namespace zarn_staking
