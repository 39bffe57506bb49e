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

enum class GenesisRule {
    // To sweep it: also unspent, not frozen and unlocked; a key image of 64
    // hexadecimal digits in either case.
    Spendable,
    // To check what became of it: spent or not; a key image of 64 lowercase
    // hexadecimal digits.
    Recorded,
};

// Picks the genesis output among the "transfers" of an "incoming_transfers"
// reply: the one entry of the genesis transaction, with the genesis amount
// at height 0 and what `rule` asks.
GenesisChoice chooseGenesisOutput(const QJsonArray &transfers, GenesisRule rule);

enum class MigrationLookup {
    Confirmed, // mined, confirmed, no double spend seen
    Waiting, // known, but in the pool, unconfirmed or double-spent
    Missing, // the daemon reports the id as its one missed transaction
    Unverifiable, // anything else
};

// What a daemon "get_transactions" reply says of the migration `id`.
MigrationLookup lookUpMigration(const QJsonObject &reply, const QString &id);

// Copies the wallet file `source` to the new file `target`, owner-only. The
// source must be a regular file, not a symbolic link; an existing target is
// never replaced. The copy is complete and on disk before it takes the
// target name: a failed or interrupted copy leaves no file under that name.
bool backupWalletFile(const QString &source, const QString &target);

// Gives the file `from` the name `to` in one step that never replaces an
// existing `to`, also on file systems that cannot rename without replacing
// (the backup's hard-link fallback there).
bool moveWithoutReplacing(const QString &from, const QString &to);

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
