/*
 * Prepares the move of the genesis output to the wallet's own address in three steps that pass
 * values on. The key image chosen from the wallet's transfers is what the sweep result is checked
 * against, and an accepted sweep then becomes the record. Nothing is sent or stored here; each
 * function works only on its arguments.
 */
#include "foundermigration.h"

#include "history.h"
#include "tamramount.h"
#include "zarnmainnet.h"

#include <QRegularExpression>

namespace zarn_founder {

namespace {

bool hexadecimal(const QString &text)
{
    // \z, unlike $, does not allow a trailing newline, and + refuses empty text.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-fA-F]+\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

GenesisChoice chooseGenesisOutput(const QJsonArray &transfers)
{
    GenesisChoice choice;
    // The loop goes on after a find, since only the whole list shows whether a second genesis
    // entry exists.
    for (const QJsonValue &value : transfers) {
        const QJsonObject output = value.toObject();
        if (output.value(QLatin1String("tx_hash")).toString() != zarn_mainnet::genesis_transaction)
            continue;
        // A second genesis entry makes the choice unsafe, however valid both look.
        if (choice.outcome == GenesisChoice::Outcome::Found)
            return { GenesisChoice::Outcome::Unsafe, {} };
        const QString keyImage = output.value(QLatin1String("key_image")).toString();
        // Each default counts against the output: a missing "spent" or "frozen" reads as true, a
        // missing "unlocked" as false, and a missing amount or height as -1.
        const bool genuine = output.value(QLatin1String("amount")).toInteger(-1) == zarn_mainnet::genesisAmount
            && output.value(QLatin1String("block_height")).toInteger(-1) == 0
            && !output.value(QLatin1String("spent")).toBool(true) && !output.value(QLatin1String("frozen")).toBool(true)
            && output.value(QLatin1String("unlocked")).toBool(false) && keyImage.size() == 64 && hexadecimal(keyImage);
        if (!genuine)
            return { GenesisChoice::Outcome::Unsafe, {} };
        choice = { GenesisChoice::Outcome::Found, keyImage };
    }
    return choice;
}

Sweep checkSweep(const QJsonObject &result, const QString &keyImage)
{
    const QJsonArray ids = result.value(QLatin1String("tx_hash_list")).toArray();
    const QJsonArray metadata = result.value(QLatin1String("tx_metadata_list")).toArray();
    const QJsonArray amounts = result.value(QLatin1String("amount_list")).toArray();
    const QJsonArray fees = result.value(QLatin1String("fee_list")).toArray();
    const QJsonArray spentLists = result.value(QLatin1String("spent_key_images_list")).toArray();
    Sweep sweep;
    // Missing lists read as empty and end here too, as does a sweep split over two transactions;
    // the other fields of the result are not filled in then.
    if (ids.size() != 1 || metadata.size() != 1 || amounts.size() != 1 || fees.size() != 1 || spentLists.size() != 1) {
        sweep.outcome = Sweep::Outcome::NotOne;
        return sweep;
    }
    sweep.id = ids.at(0).toString();
    sweep.metadata = metadata.at(0).toString();
    sweep.amount = amounts.at(0).toInteger(-1);
    sweep.fee = fees.at(0).toInteger(-1);
    const QJsonArray spent = spentLists.at(0).toObject().value(QLatin1String("key_images")).toArray();

    // Amount and fee must add up to exactly this. With a total of 1000, amount 990 needs fee 10;
    // fee 9 is a mismatch, and so is a missing value, read as -1.
    const qint64 total = zarn_mainnet::genesisAmount;
    // Compared as fee == total - amount, which cannot overflow once amount
    // lies between 1 and the total.
    const bool accepted = spent.size() == 1 && spent.at(0).toString() == keyImage && zarn_history::historyId(sweep.id)
        && !sweep.metadata.isEmpty() && sweep.metadata.size() % 2 == 0 && hexadecimal(sweep.metadata)
        && sweep.amount >= 1 && sweep.amount <= total && sweep.fee >= 0 && sweep.fee == total - sweep.amount;
    // A mismatch still carries the values read, so the outcome must be looked at before they are
    // used.
    sweep.outcome = accepted ? Sweep::Outcome::Accepted : Sweep::Outcome::Mismatch;
    return sweep;
}

// Copies the sweep without looking at its outcome, so callers pass only an accepted one. Recipient
// and owner are the same address because the wallet pays itself.
QJsonObject migrationRecord(const Sweep &sweep, const QString &ownAddress)
{
    return {
        { QStringLiteral("kind"), QStringLiteral("genesis-migration") },
        { QStringLiteral("recipient"), ownAddress },
        { QStringLiteral("owner"), ownAddress },
        { QStringLiteral("id"), sweep.id },
        { QStringLiteral("metadata"), sweep.metadata },
        { QStringLiteral("amount"), zarn_amount::amountText(sweep.amount) },
        { QStringLiteral("fee"), zarn_amount::amountText(sweep.fee) },
    };
}

} // namespace zarn_founder
