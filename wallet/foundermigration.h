#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The founder migration's decisions: which available output is the genesis
// output to sweep, whether the signed sweep spends exactly it and nothing
// else, and the migration record it becomes. Pure functions.
namespace zarn_founder {

struct GenesisChoice
{
    enum class Outcome {
        Found, // keyImage holds the one genesis output's key image
        Unsafe, // two genesis outputs, or one that is not exactly the genesis output
        None, // no genesis output among the available transfers
    };
    Outcome outcome = Outcome::None;
    QString keyImage;
};

// Picks the genesis output among the "transfers" of an "incoming_transfers"
// reply (available outputs). It qualifies only with the genesis amount at
// height 0, unspent, not frozen, unlocked and a key image of 64 hexadecimal
// digits (either case).
GenesisChoice chooseGenesisOutput(const QJsonArray &transfers);

struct Sweep
{
    enum class Outcome {
        Accepted,
        NotOne, // not exactly one transaction in every list
        Mismatch, // input, id, metadata, amount or fee does not check
    };
    Outcome outcome = Outcome::Mismatch;
    QString id;
    QString metadata;
    qint64 amount = -1;
    qint64 fee = -1;
};

// Judges a "sweep_dust" result: one transaction that spends `keyImage` alone
// and carries the genesis amount as amount plus fee.
Sweep checkSweep(const QJsonObject &result, const QString &keyImage);

// The pending payment record of an accepted sweep to the wallet's own
// address: exactly "kind", "recipient", "owner", "id", "metadata", "amount"
// and "fee".
QJsonObject migrationRecord(const Sweep &sweep, const QString &ownAddress);

} // namespace zarn_founder
