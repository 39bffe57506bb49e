#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The decisions of the wallet core's sync loop, apart from the calls that
// feed them: which step a pass takes, when the wallet counts as in step, and
// how the balance, mana and founder replies are read.
namespace zarn_sync {

// Poll intervals: while in step, and while catching up or after a failure.
inline constexpr int inStepInterval = 15000;
inline constexpr int catchUpInterval = 5000;
// No chain reaches this height (a block a second for thirty thousand
// years); a larger one is not a height at all.
inline constexpr qint64 maxHeight = qint64(1) << 40;

struct State
{
    qint64 walletHeight = -1;
    qint64 networkHeight = -1;
    qint64 verifiedHeight = -1;
    bool refreshRequested = false;
    bool syncError = false;
};

enum class Step {
    Scan, // the child scans the chain ("refresh")
    Balance, // balance, transfers, receipts, outputs, history, mana, store
    InStep, // nothing to do
};

// What a pass does once both heights are known.
Step nextStep(const State &state);

// The sync verdict: the heights agree and were verified, and nothing failed
// or runs.
bool ready(const State &state, bool open, bool statusEmpty, bool passInProgress);

struct Balance
{
    qint64 total = -1;
    qint64 unlocked = -1;
};

// The "height" of a "get_height" result: a whole number from 0 below
// maxHeight, else -1.
qint64 parseHeight(const QJsonObject &result);

// The "get_balance" result, or none when it is inconsistent: a missing or
// negative amount, or more unlocked than in total.
std::optional<Balance> parseBalance(const QJsonObject &result);

struct Mana
{
    qint64 available = 0; // unspent, unlocked and not frozen
    qint64 waiting = 0; // unspent, still locked or frozen
};

// The mana sums over the "incoming_transfers" outputs; none when one output
// lacks the "zarn_mana" member (a child that does not report mana).
std::optional<Mana> manaSums(const QJsonArray &outputs);

// The key image of the founder's unspent genesis output among the incoming
// outputs: the first output of the genesis transaction at block 0 that is
// not spent. None when there is no such output.
std::optional<QString> unspentGenesisKeyImage(const QJsonArray &outputs);

// The key-image status of an "is_key_image_spent" reply: 0 unspent, 1 spent
// in a block, 2 spent in the pool, -1 unknown (failed read, not "OK", more
// or fewer than one status, any other value).
int keyImageStatus(const QJsonObject &reply);

// Whether the "get_transfers" reply lists the transaction `id` as failed
// (the node dropped it after accepting it). False for an empty id.
bool transferFailed(const QJsonObject &transfers, const QString &id);

// Exactly 64 lowercase hexadecimal digits, the only key images sent.
bool keyImageText(const QString &text);

} // namespace zarn_sync
