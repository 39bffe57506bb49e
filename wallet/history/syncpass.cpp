/*
 * Turns the JSON replies and a snapshot of the sync flags into plain decisions for the sync loop.
 * The functions keep no state and make no calls, so the order of use lies with the caller: the
 * heights are parsed first, nextStep picks a step from them, and the balance and output readers
 * serve the later links. Heights, balances and key-image statuses are read with -1 as the default,
 * so a missing member ends as unknown and not as zero.
 */
#include "history/syncpass.h"

#include "common/zarnmainnet.h"
#include "history/history.h"

namespace zarn_sync {

Step nextStep(const State &state)
{
    // Tested first because finishSync accepts a balance only at equal heights; reading it before
    // the scan would be wasted.
    if (state.syncError || state.walletHeight != state.networkHeight)
        return Step::Scan;
    if (state.refreshRequested || state.walletHeight != state.verifiedHeight)
        return Step::Balance;
    return Step::InStep;
}

bool ready(const State &state, bool open, bool statusEmpty, bool passInProgress)
{
    return open && state.networkHeight > 0 && state.walletHeight == state.networkHeight
        && state.verifiedHeight == state.networkHeight && statusEmpty && !state.syncError && !passInProgress;
}

qint64 parseHeight(const QJsonObject &result)
{
    const qint64 height = result.value(QLatin1String("height")).toInteger(-1);
    return height >= 0 && height < maxHeight ? height : -1;
}

std::optional<Balance> parseBalance(const QJsonObject &result)
{
    const Balance balance { result.value(QLatin1String("balance")).toInteger(-1),
        result.value(QLatin1String("unlocked_balance")).toInteger(-1) };
    // The default of -1 lets this one test catch missing amounts too. A total of 500 with 700
    // unlocked is refused.
    if (balance.total < 0 || balance.unlocked < 0 || balance.total < balance.unlocked)
        return std::nullopt;
    return balance;
}

std::optional<Mana> manaSums(const QJsonArray &outputs)
{
    Mana mana;
    bool known = true;
    for (const QJsonValue &value : outputs) {
        const QJsonObject output = value.toObject();
        if (!output.contains(QLatin1String("zarn_mana"))) {
            known = false;
            continue;
        }
        if (!output.value(QLatin1String("zarn_mana")).toBool(false)
            || output.value(QLatin1String("spent")).toBool(false))
            continue;
        const qint64 amount = output.value(QLatin1String("amount")).toInteger(0);
        // Of two unspent mana outputs, 30 unlocked and 20 unlocked but frozen, the first goes to
        // available and the second to waiting.
        if (output.value(QLatin1String("unlocked")).toBool(false)
            && !output.value(QLatin1String("frozen")).toBool(false))
            mana.available += amount;
        else
            mana.waiting += amount;
    }
    if (!known)
        return std::nullopt;
    return mana;
}

bool transferFailed(const QJsonObject &transfers, const QString &id)
{
    // Without this, a failed entry that has no "txid" would read as an empty string and match the
    // empty id.
    if (id.isEmpty())
        return false;
    const QJsonArray failed = transfers.value(QLatin1String("failed")).toArray();
    for (const QJsonValue &entry : failed) {
        if (entry.toObject().value(QLatin1String("txid")).toString() == id)
            return true;
    }
    return false;
}

std::optional<QString> unspentGenesisKeyImage(const QJsonArray &outputs)
{
    for (const QJsonValue &value : outputs) {
        const QJsonObject output = value.toObject();
        // A missing height reads as -1 and a missing spent flag as true, so an incomplete output
        // is not taken for the unspent one.
        if (output.value(QLatin1String("tx_hash")).toString() == zarn_mainnet::genesis_transaction
            && output.value(QLatin1String("block_height")).toInteger(-1) == 0
            && !output.value(QLatin1String("spent")).toBool(true))
            return output.value(QLatin1String("key_image")).toString();
    }
    return std::nullopt;
}

int keyImageStatus(const QJsonObject &reply)
{
    const QJsonArray statuses = reply.value(QLatin1String("spent_status")).toArray();
    if (statuses.size() != 1 || reply.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return -1;
    const qint64 status = statuses.at(0).toInteger(-1);
    return status >= 0 && status <= 2 ? int(status) : -1;
}

// Shares the history's id check, so a change to historyId also changes which key images are sent.
bool keyImageText(const QString &text)
{
    return zarn_history::historyId(text);
}

} // namespace zarn_sync
