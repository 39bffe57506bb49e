#pragma once

#include <QJsonObject>
#include <QString>

// The relay journal: the pending payment record, written to "relay.json" in
// the book directory before its transaction is first relayed and removed only
// once the payment is accepted and the wallet stored. A crash in between
// leaves the record there for the next unlock to resume.
namespace zarn_journal {

inline const QString fileName = QStringLiteral("relay.json");
// The journal is never larger than this, in either direction.
inline constexpr qint64 sizeLimit = 33554432;
// A committed payment is looked at again no sooner than this many seconds
// after its last relay or check.
inline constexpr qint64 recheckSeconds = 30;

// Writes the record as one compact JSON object through an atomic save file,
// owner read and write only: afterwards the file holds either the previous
// journal or this one, never a mix. False when nothing new was committed
// (record over the limit, file not writable, permissions not set, short
// write, failed commit).
bool write(const QString &path, const QJsonObject &record);

enum class Outcome {
    Absent, // no journal: nothing to restore
    Unreadable, // cannot be opened, or over the limit
    Read, // read whole; the record is its top-level object, empty when it has none
};

struct Journal
{
    Outcome outcome = Outcome::Absent;
    QJsonObject record;
};

Journal read(const QString &path);

// Whether a journal read back may be resumed by the wallet at `address`: it
// belongs to that wallet, carries a signed transaction, and a split payment's
// parts are consistent.
bool trusted(const QJsonObject &record, const QString &address);

// Removes the journal; true also when it is already gone.
bool remove(const QString &path);

// Seconds before a payment unknown to the node is relayed again on its own,
// after `failures` failed relays of the current part: 60, 120, then 240.
qint64 retryDelay(int failures);

} // namespace zarn_journal
