#pragma once

#include <QJsonArray>
#include <QJsonObject>

// A payment too large for one transaction goes out as several, its "parts".
// These rules read the wallet RPC child's "transfer_split" reply, check a
// parts array (also one read back from the relay journal) and step the
// pending payment record from one part to the next.
namespace zarn_split {

// At most this many parts, and at most this many characters of transaction
// metadata over all parts: the relay journal must hold them all.
inline constexpr int maxParts = 128;
inline constexpr qint64 metadataLimit = 33554432;

// The parts ({"id", "metadata", "atoms", "fee"}, in the reply's order) of a
// "transfer_split" result that pays `atoms` in total, or an empty array when
// anything in it is inconsistent. `totalFee` is written only on success.
QJsonArray decode(const QJsonObject &reply, qint64 atoms, qint64 &totalFee);

// 1 to 128 parts, each with hexadecimal metadata of even length, a distinct
// lowercase 64-digit id and positive amounts; the amounts and fees add up,
// without overflow, to exactly `totalAtoms` and `totalFee`.
bool validParts(const QJsonArray &parts, qint64 totalAtoms, qint64 totalFee);

// Makes part `index` the current one: "partIndex", "id" and "metadata". An
// index outside "parts" changes nothing.
void selectPart(QJsonObject &payment, int index);

// The split part of the relay journal's validity rule: "partIndex" lies
// inside "parts", the parts are valid for "totalAtoms" and "feeAtoms", and
// "id" and "metadata" are those of the current part.
bool validJournal(const QJsonObject &record);

} // namespace zarn_split
