/*
 * Reduces a pending payment record to its owner and destinations once its id and owner pass. An
 * unsplit payment keeps the destinations that historyDestinations returns, while a split one gets
 * the amount of the part at "partIndex". The record must therefore still point to the accepted
 * part when this runs, before selectPart moves it on.
 */
#include "payments/receipts.h"

#include "history/history.h"

#include <QJsonArray>

namespace zarn_receipts {

std::optional<QJsonObject> acceptedReceipt(const QJsonObject &record, const QString &walletAddress)
{
    const QString id = record.value(QLatin1String("id")).toString();
    const QString owner = record.value(QLatin1String("owner")).toString();
    if (!zarn_history::historyId(id) || owner != walletAddress || !zarn_history::historyAddress(owner))
        return std::nullopt;

    QJsonArray destinations
        = zarn_history::historyDestinations(record.value(QLatin1String("historyDestinations")).toArray());
    const QJsonArray parts = record.value(QLatin1String("parts")).toArray();
    if (!parts.isEmpty()) {
        // One transaction per part, each to the one recipient.
        const QJsonValue indexValue = record.value(QLatin1String("partIndex"));
        const qint64 index = indexValue.isDouble() ? indexValue.toInteger(-1) : -1;
        if (index < 0 || index >= parts.size() || destinations.size() != 1)
            return std::nullopt;
        const QJsonValue atomsValue = parts.at(index).toObject().value(QLatin1String("atoms"));
        // An amount that is missing, not a number or fractional becomes -1 and fails the test
        // below.
        const qint64 atoms = atomsValue.isDouble() ? atomsValue.toInteger(-1) : -1;
        if (atoms < 1)
            return std::nullopt;
        QJsonObject destination = destinations.at(0).toObject();
        // Replaces the amount in the copy: with parts of 30 and 20 atoms and "partIndex" 1, the
        // receipt says 20, not 50.
        destination.insert(QStringLiteral("amount"), atoms);
        destinations = QJsonArray { destination };
    }
    if (destinations.isEmpty())
        return std::nullopt;
    return QJsonObject {
        { QStringLiteral("owner"), owner },
        { QStringLiteral("destinations"), destinations },
    };
}

} // namespace zarn_receipts
