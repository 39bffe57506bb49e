#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The decisions of the incoming-payment notifier: which history rows count as
// new incoming payments and what it remembers per wallet between history
// loads. No settings, no signals; the controller reads and writes the store.
namespace zarn_notice {

// The newest recorded transaction ids kept per wallet.
inline constexpr int maxRecordedIds = 512;

// The settings group of one wallet: "desktop/receipts/" (or
// "android/receipts/") and the lowercase hexadecimal SHA-256 of the address,
// ending in "/".
QString receiptGroup(const QString &address, bool android);

// What the store holds for one wallet before a history load.
struct Memory
{
    // Seconds since the epoch of the first run for the wallet; negative
    // while it never ran.
    qint64 from = -1;
    // The stored watermark; absent while the key does not exist.
    std::optional<qint64> watermark;
    // Recorded ids, oldest first.
    QStringList ids;
};

// What one history load gives: the values to write back and the number of
// payments to announce.
struct Outcome
{
    QStringList ids;
    // Set only when "from" is to be written (on the wallet's first run).
    std::optional<qint64> from;
    qint64 watermark = 0;
    // New incoming payments seen while alerts were on; above 0 means one
    // notice.
    int announce = 0;
    // The history's amount texts of the payments announced, in the
    // history's order; a row without an amount gives an empty text.
    QStringList amounts;
};

// Whether a history row can be a received payment at all: incoming, not
// failed, timestamped and with a full 64-character transaction id.
bool eligible(const QVariantMap &row);

// One run over the wallet's history rows (the wallet core's list, in its
// order: newest first, so the run ends at the first payment older than the
// watermark). `now` is in whole seconds since the epoch.
Outcome notice(const Memory &memory, const QVariantList &rows, qint64 now, bool alerts);

} // namespace zarn_notice
