#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The receipt that an accepted payment leaves in the receipts store, decided
// from the pending payment record alone. Pure functions: no wallet state, no
// event loop.
namespace zarn_receipts {

// The receipt {"owner", "destinations"} for the part of `record` that the
// network has just accepted, or none when the record does not qualify: an id
// that is not a transaction id, an owner other than `walletAddress` or not an
// address, no valid destination, or (for a split payment) a part index out of
// range, more than one destination or a part without atoms. A split part's
// single destination carries the atoms of that part, not the total.
std::optional<QJsonObject> acceptedReceipt(const QJsonObject &record, const QString &walletAddress);

} // namespace zarn_receipts
