#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// Altar offerings and parish records: the fixed table of offerings with
// their prices and variable symbols, and the checks that a parish record
// (a small status file of the mining parish) belongs to the open wallet and
// the main network and holds values in range.
namespace zarn_altar {

struct Offering
{
    const char *key; // shared with the pages
    int price; // whole coins
    const char *code; // the payment's variable symbol
};

inline constexpr std::array<Offering, 5> offerings { {
    { "blessing", 2, "11001" },
    { "sermon", 3, "11002" },
    { "cleansing", 5, "11003" },
    { "redemption", 10, "11004" },
    { "candle", 1, "11005" },
} };

// The altar's receiving address: a standard main-network address set by the
// build.
QString recipient();

// The row whose key equals `key` exactly.
std::optional<Offering> offering(const QString &key);

// The price in whole coins of the offering `key`; 0 for any other text.
int price(const QString &key);

// A parish record is read up to one byte past this size; a file that fills
// the read is refused.
inline constexpr qint64 parishSizeLimit = 16384;
inline constexpr qint64 parishBudgetLimit = 100000000000000; // one million coins in atoms
inline constexpr qint64 parishClockSkew = 120; // seconds

enum class Karma { Normal, Warning, Purgatory };

struct Parish
{
    qint64 aura = -1;
    qint64 guardians = -1;
    qint64 waiting = -1;
    qint64 observed = -1; // Unix seconds
    qint64 room = -1; // atoms
    Karma karma = Karma::Normal;
};

// The record in `bytes` (as read, at most parishSizeLimit + 1 of them) for
// the wallet `address` at the local time `now`; none when it is too large,
// not for this wallet or network, or any value is out of range.
std::optional<Parish> parishRecord(const QByteArray &bytes, const QString &address, qint64 now);

} // namespace zarn_altar
