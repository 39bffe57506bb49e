#include "paymentnotifier.h"

#include <QCryptographicHash>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace zarn_notice {

QString receiptGroup(const QString &address, bool android)
{
    const QByteArray hash = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return (android ? QStringLiteral("android/receipts/") : QStringLiteral("desktop/receipts/"))
        + QString::fromLatin1(hash) + QLatin1Char('/');
}

bool eligible(const QVariantMap &row)
{
    return row.value(QStringLiteral("incoming")).toBool() && !row.value(QStringLiteral("failed")).toBool()
        && row.value(QStringLiteral("timestamp")).toLongLong() >= 1
        && row.value(QStringLiteral("id")).toString().size() == 64;
}

Outcome notice(const Memory &memory, const QVariantList &rows, qint64 now, bool alerts)
{
    const qint64 from = memory.from;
    const qint64 watermark = memory.watermark.value_or(from);
    // The first run for a wallet only takes stock: whatever its history holds
    // then was there before the notifier could have told the user.
    const bool baseline = from < 0 || !memory.watermark;
    const qint64 threshold = std::max(from, watermark);

    Outcome outcome;
    outcome.ids = memory.ids;
    QSet<QString> recorded(memory.ids.cbegin(), memory.ids.cend());
    qint64 newest = watermark;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (!eligible(row))
            continue;
        const QString id = row.value(QStringLiteral("id")).toString();
        const qint64 timestamp = row.value(QStringLiteral("timestamp")).toLongLong();
        // Newest first: from a payment older than the watermark on, no row
        // can be announced, recorded or move the watermark. A history of
        // ten thousand transfers is not walked after every sync pass.
        if (timestamp < watermark)
            break;
        newest = std::max(newest, timestamp);
        const bool fresh = !recorded.contains(id);
        if (!baseline && timestamp >= threshold && fresh && alerts) {
            ++outcome.announce;
            outcome.amounts.append(row.value(QStringLiteral("amount")).toString());
        }
        if (fresh && timestamp >= threshold) {
            recorded.insert(id);
            outcome.ids.append(id);
        }
    }
    if (outcome.ids.size() > maxRecordedIds)
        outcome.ids.remove(0, outcome.ids.size() - maxRecordedIds);
    if (from < 0)
        outcome.from = now;
    outcome.watermark = std::max(newest, baseline ? now : from);
    return outcome;
}

} // namespace zarn_notice
