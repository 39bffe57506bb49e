/*
 * Judges the JSON replies about the genesis output and its sweep, and copies or renames files
 * without overwriting. The key image that chooseGenesisOutput() finds is what checkSweep() expects
 * as the only input, and migrationRecord() turns the accepted Sweep into the payment record.
 * lookUpMigration() later reads from a daemon reply what became of that transaction. Both file
 * functions end in placeNew(), which refuses a name already taken. No state is shared, so the
 * caller keeps the order of the steps.
 */
#include "chain/foundermigration.h"

#include "common/zarnmainnet.h"
#include "history/history.h"
#include "tamramount.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn_founder {

namespace {

bool hexadecimal(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-fA-F]+\\z"));
    return pattern.match(text).hasMatch();
}

// Repeats write() until the whole block is out, because one call may take only part of it: of 100
// bytes, a first write of 60 leaves 40 for the next round. An interrupted call is tried again; any
// other error, or a write of 0 bytes, ends in false.
bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Moves the finished file `from` to the name `to`, never over an existing
// file. Where the file system cannot rename without replacing, a hard link
// does the same and the temporary name is removed.
bool placeNew(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the kernel or the file system lacks the no-replace rename.
    // Any other, such as an existing target, is a real refusal and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link() fails when the target name exists, so the fallback keeps the same rule. The old name
    // is removed only after the new one is in place, so the file has a name throughout.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// The new name reaches the disk with its directory; best effort, the file
// itself is already there.
void syncDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Goes through the whole list even after a match, since a later duplicate must turn the result to
// Unsafe. Entries of other transactions are skipped; a genesis entry that fails one check ends the
// search at once.
GenesisChoice chooseGenesisOutput(const QJsonArray &transfers, GenesisRule rule)
{
    GenesisChoice choice;
    for (const QJsonValue &value : transfers) {
        const QJsonObject output = value.toObject();
        if (output.value(QLatin1String("tx_hash")).toString() != zarn_mainnet::genesis_transaction)
            continue;
        // A second genesis entry makes the choice unsafe, however valid both look.
        if (choice.outcome == GenesisChoice::Outcome::Found)
            return { GenesisChoice::Outcome::Unsafe, {} };
        const QString keyImage = output.value(QLatin1String("key_image")).toString();
        const bool keyImageValid = rule == GenesisRule::Spendable ? keyImage.size() == 64 && hexadecimal(keyImage)
                                                                  : zarn_history::historyId(keyImage);
        // The defaults count against the output: a missing "spent" or "frozen" reads as true and a
        // missing "unlocked" as false, so an incomplete entry is not spendable.
        const bool spendable = !output.value(QLatin1String("spent")).toBool(true)
            && !output.value(QLatin1String("frozen")).toBool(true)
            && output.value(QLatin1String("unlocked")).toBool(false);
        const bool genuine = output.value(QLatin1String("amount")).toInteger(-1) == zarn_mainnet::genesisAmount
            && output.value(QLatin1String("block_height")).toInteger(-1) == 0 && keyImageValid
            && (rule == GenesisRule::Recorded || spendable);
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
    // The lists belong together by position, so each must have exactly one entry before index 0 is
    // read. A sweep split into two transactions ends here with the other fields still at their
    // defaults.
    if (ids.size() != 1 || metadata.size() != 1 || amounts.size() != 1 || fees.size() != 1 || spentLists.size() != 1) {
        sweep.outcome = Sweep::Outcome::NotOne;
        return sweep;
    }
    sweep.id = ids.at(0).toString();
    sweep.metadata = metadata.at(0).toString();
    sweep.amount = amounts.at(0).toInteger(-1);
    sweep.fee = fees.at(0).toInteger(-1);
    const QJsonArray spent = spentLists.at(0).toObject().value(QLatin1String("key_images")).toArray();

    // With a total of 1000, amount 990 and fee 10 are accepted, while amount 990 and fee 9 are a
    // mismatch because one atom is unaccounted for.
    const qint64 total = zarn_mainnet::genesisAmount;
    // Compared as fee == total - amount, which cannot overflow once amount
    // lies between 1 and the total.
    const bool accepted = spent.size() == 1 && spent.at(0).toString() == keyImage && zarn_history::historyId(sweep.id)
        && !sweep.metadata.isEmpty() && sweep.metadata.size() % 2 == 0 && hexadecimal(sweep.metadata)
        && sweep.amount >= 1 && sweep.amount <= total && sweep.fee >= 0 && sweep.fee == total - sweep.amount;
    sweep.outcome = accepted ? Sweep::Outcome::Accepted : Sweep::Outcome::Mismatch;
    return sweep;
}

MigrationLookup lookUpMigration(const QJsonObject &reply, const QString &id)
{
    // The order goes from the reply as a whole to the single transaction. Missing needs an empty
    // "txs" and a "missed_tx" that holds this id alone, so a malformed or mixed reply is not taken
    // as proof of absence.
    if (reply.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return MigrationLookup::Unverifiable;
    const QJsonArray txs = reply.value(QLatin1String("txs")).toArray();
    if (txs.size() == 1 && txs.at(0).toObject().value(QLatin1String("tx_hash")).toString() == id) {
        const QJsonObject tx = txs.at(0).toObject();
        // Missing fields read as in the pool, unconfirmed and double-spent, so an incomplete entry
        // gives Waiting and not Confirmed.
        const bool settled = !tx.value(QLatin1String("in_pool")).toBool(true)
            && tx.value(QLatin1String("confirmations")).toInteger(0) >= 1
            && !tx.value(QLatin1String("double_spend_seen")).toBool(true);
        return settled ? MigrationLookup::Confirmed : MigrationLookup::Waiting;
    }
    if (txs.isEmpty() && reply.value(QLatin1String("missed_tx")).toArray() == QJsonArray { id })
        return MigrationLookup::Missing;
    return MigrationLookup::Unverifiable;
}

bool backupWalletFile(const QString &source, const QString &target)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. The type
    // is then checked on the open descriptor, so it is the file being read that is judged.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info
    {
    };
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    // Written under a temporary name in the same directory and moved to the
    // backup name only when complete and on disk, so that a crash never
    // leaves a partial file under that name. mkostemp makes it owner-only.
    const QFileInfo targetInfo(target);
    QByteArray temporary = QFile::encodeName(
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool copied = ::fchmod(out, S_IRUSR | S_IWUSR) == 0;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero bytes read is the end of the file and the only way the copy counts as complete;
            // a negative result is a read error.
            copied = got == 0;
            break;
        }
        copied = writeAll(out, buffer, got);
    }
    // The data must be on disk before the rename, or a crash could leave the backup name on an
    // incomplete file. close() stands first in the next line so that it runs even after a failure.
    copied = copied && ::fsync(out) == 0;
    copied = ::close(out) == 0 && copied;
    ::close(in);
    copied = copied && placeNew(temporary, QFile::encodeName(target));
    if (!copied) {
        ::unlink(temporary.constData());
        return false;
    }
    syncDirectory(QFile::encodeName(targetInfo.absolutePath()));
    return true;
}

// Does not look at the outcome, so the caller must pass only an accepted sweep. Recipient and
// owner are the same address because the coins return to the wallet itself.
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

bool moveWithoutReplacing(const QString &from, const QString &to)
{
    return placeNew(QFile::encodeName(from), QFile::encodeName(to));
}

} // namespace zarn_founder
