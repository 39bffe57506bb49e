/*
 * Looks up altar offerings by key and turns the bytes of a parish record into a checked Parish.
 * The price comes from the row that offering() finds, so both follow the one table. parishRecord()
 * gives back a whole record or nothing, never a partly filled one. Nothing here keeps state; the
 * caller passes in the address and the clock.
 */
#include "chain/altar.h"

#include "common/zarnmainnet.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zarn_altar {

QString recipient()
{
    return zarn_mainnet::altar;
}

std::optional<Offering> offering(const QString &key)
{
    for (const Offering &row : offerings) {
        if (key == QLatin1String(row.key))
            return row;
    }
    return std::nullopt;
}

int price(const QString &key)
{
    const std::optional<Offering> row = offering(key);
    return row ? row->price : 0;
}

std::optional<Parish> parishRecord(const QByteArray &bytes, const QString &address, qint64 now)
{
    if (bytes.size() > parishSizeLimit)
        return std::nullopt;
    // Anything but a JSON object reads as an empty object.
    const QJsonObject record = QJsonDocument::fromJson(bytes).object();
    // A missing, fractional or non-numeric value becomes -1, which the range checks below refuse,
    // so a field that cannot be read is never taken for 0.
    const auto integer = [](const QJsonValue &value) { return value.toInteger(-1); };
    Parish parish;
    parish.aura = integer(record.value(QLatin1String("aura")));
    parish.guardians = integer(record.value(QLatin1String("guardians")));
    parish.waiting = integer(record.value(QLatin1String("pending_count")));
    parish.observed = integer(record.value(QLatin1String("observed")));
    parish.room = integer(record.value(QLatin1String("budget")).toObject().value(QLatin1String("available_atoms")));
    const QJsonValue karma = record.value(QLatin1String("karma"));

    // Without the test for an empty address, a record with an empty address would match it. With
    // now = 1000, an observed time of 1120 passes and 1121 is refused.
    if (record.value(QLatin1String("format")) != QLatin1String("ZARN-PARISH-1")
        || record.value(QLatin1String("address")) != address || address.isEmpty()
        || record.value(QLatin1String("genesis")) != zarn_mainnet::genesis || parish.aura < 0 || parish.aura > 7
        || parish.guardians < 0 || parish.waiting < 0 || parish.observed <= 0 || parish.observed > now + parishClockSkew
        || parish.room < 0 || parish.room > parishBudgetLimit)
        return std::nullopt;
    if (karma == QLatin1String("normal"))
        parish.karma = Karma::Normal;
    else if (karma == QLatin1String("warning"))
        parish.karma = Karma::Warning;
    else if (karma == QLatin1String("purgatory"))
        parish.karma = Karma::Purgatory;
    else
        return std::nullopt;
    return parish;
}

} // namespace zarn_altar
