/*
 * Checks the stages of moving the genesis output to a new transaction: choosing the output,
 * checking the signed sweep, writing its record, reading the daemon's answer, copying and renaming
 * files, and recognising the mined result. The JSON stages start from a good object made by a
 * helper, and most rows change one member of it, so each refusal has one cause. The file stages
 * work in temporary directories. Two of them fork a child, because the file size limit and the
 * system call filter they set could not be lifted again in the test process.
 */
#include "chain/foundermigration.h"
#include "common/zarnmainnet.h"
#include "nativewallet.h"
#include "tamramount.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <limits>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using Choice = zarn_founder::GenesisChoice::Outcome;
using Rule = zarn_founder::GenesisRule;
using Verdict = zarn_founder::Sweep::Outcome;
using Lookup = zarn_founder::MigrationLookup;

namespace {

// 64 hexadecimal digits. The letter c has an upper-case form, so toUpper() gives a different
// string for the rows about case.
const QString keyImage = QString(64, u'c');
const qint64 genesis = zarn_mainnet::genesisAmount;

// An available genesis output as the wallet RPC child lists it.
QJsonObject genesisOutput(const QString &image = keyImage)
{
    return {
        { u"tx_hash"_s, zarn_mainnet::genesis_transaction },
        { u"key_image"_s, image },
        { u"amount"_s, genesis },
        { u"block_height"_s, 0 },
        { u"spent"_s, false },
        { u"frozen"_s, false },
        { u"unlocked"_s, true },
    };
}

// `object` is taken by value, so a shared `good` stays untouched for the following rows. Undefined
// removes the member, which lets a row test a missing flag apart from a false one.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Has the same amount, height and flags as the genesis output. Only the transaction id and key
// image differ, so a choice made by amount or height would pick it wrongly.
QJsonObject ordinaryOutput()
{
    return with(genesisOutput(QString(64, u'd')), u"tx_hash"_s, QString(64, u'e'));
}

// A "sweep_dust" result of one transaction.
QJsonObject sweepResult(qint64 amount, qint64 fee)
{
    // Each list has one entry per transaction, and entries at the same position belong together.
    // The key images sit one level deeper, in an object for each transaction.
    return {
        { u"tx_hash_list"_s, QJsonArray { QString(64, u'a') } },
        { u"tx_metadata_list"_s, QJsonArray { u"00ff"_s } },
        { u"amount_list"_s, QJsonArray { amount } },
        { u"fee_list"_s, QJsonArray { fee } },
        { u"spent_key_images_list"_s, QJsonArray { QJsonObject { { u"key_images"_s, QJsonArray { keyImage } } } } },
    };
}

// The mined founder migration as the daemon lists it, decoded as JSON.
QJsonObject minedMigration(qint64 fee = 80000)
{
    // One input that spends the genesis amount, with a single key offset.
    const QJsonObject input { { u"key"_s,
        QJsonObject {
            { u"amount"_s, genesis }, { u"k_image"_s, keyImage }, { u"key_offsets"_s, QJsonArray { 0 } } } } };
    const QJsonObject decoded {
        { u"version"_s, 2 },
        { u"vin"_s, QJsonArray { input } },
        { u"vout"_s, QJsonArray { QJsonObject(), QJsonObject() } },
        { u"rct_signatures"_s, QJsonObject { { u"type"_s, 6 }, { u"txnFee"_s, fee } } },
    };
    // The decoded transaction travels as text inside the JSON, so with() reaches just the outer
    // members. Changes to inputs, outputs or the fee go through decodedChanged().
    return {
        { u"tx_hash"_s, zarn_mainnet::founder_migration },
        { u"in_pool"_s, false },
        { u"double_spend_seen"_s, false },
        { u"confirmations"_s, 10 },
        { u"block_height"_s, zarn_mainnet::migrationHeight },
        { u"as_json"_s, QString::fromUtf8(QJsonDocument(decoded).toJson(QJsonDocument::Compact)) },
    };
}

// The same with one member of its decoded form changed by `change`.
template <typename Change> QJsonObject decodedChanged(Change change)
{
    // Parses the inner text, lets `change` edit the object in place and writes it back as text,
    // leaving the outer members alone.
    QJsonObject tx = minedMigration();
    QJsonObject decoded = QJsonDocument::fromJson(tx.value(u"as_json"_s).toString().toUtf8()).object();
    change(decoded);
    tx.insert(u"as_json"_s, QString::fromUtf8(QJsonDocument(decoded).toJson(QJsonDocument::Compact)));
    return tx;
}

QJsonObject changedKey(const QString &member, const QJsonValue &value)
{
    // Values read from a QJsonObject or QJsonArray are copies, so each level is taken out, changed
    // and put back, from the key up to the input list. Leaving out one insert would lose the
    // change and test the good transaction.
    return decodedChanged([&](QJsonObject &decoded) {
        QJsonObject input = decoded.value(u"vin"_s).toArray().at(0).toObject();
        QJsonObject key = input.value(u"key"_s).toObject();
        key.insert(member, value);
        input.insert(u"key"_s, key);
        decoded.insert(u"vin"_s, QJsonArray { input });
    });
}

QJsonObject founderOutput(const QString &hash, qint64 amount, qint64 height, bool spent = false)
{
    // The genesis transaction gets the expected key image and other hashes a different one, so the
    // genesis entry fits both by id and by image.
    return { { u"tx_hash"_s, hash },
        { u"key_image"_s, hash == zarn_mainnet::genesis_transaction ? keyImage : QString(64, u'f') },
        { u"amount"_s, amount },
        { u"block_height"_s, height },
        { u"spent"_s, spent } };
}

} // namespace

// The founder migration's choice of the genesis output and its check of
// the signed sweep.
class TstFounderMigration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choose_data();
    void choose();
    void sweep_data();
    void sweep();
    void record();
    void lookUp_data();
    void lookUp();
    void backup();
    void backupInterrupted();
    void moveWithoutReplacing_data();
    void moveWithoutReplacing();
    void migration_data();
    void migration();
    void founderOutputs_data();
    void founderOutputs();
};

void TstFounderMigration::choose_data()
{
    QTest::addColumn<QJsonArray>("transfers");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<Choice>("outcome");
    QTest::addColumn<QString>("image");

    const QJsonObject good = genesisOutput();
    const QJsonObject upper = genesisOutput(keyImage.toUpper());
    // A spent output is listed as not unlocked either, so this entry carries both flags as a
    // wallet would report them.
    const QJsonObject spentOutput = with(with(good, u"spent"_s, true), u"unlocked"_s, false);
    // Rows without an image expect an empty one: a choice that found nothing usable must not hand
    // out a key image.
    const auto row =
        [](const char *name, const QJsonArray &transfers, Rule rule, Choice outcome, const QString &image = QString()) {
            QTest::newRow(name) << transfers << rule << outcome << image;
        };
    row("the genesis output among others",
        { ordinaryOutput(), good, ordinaryOutput() },
        Rule::Spendable,
        Choice::Found,
        keyImage);
    // The rule decides on case. To sweep, an upper-case image is accepted and returned just as the
    // wallet wrote it; for the recorded rule the same entry is unsafe.
    row("upper-case key image, to sweep", { upper }, Rule::Spendable, Choice::Found, keyImage.toUpper());
    row("upper-case key image, recorded", { upper }, Rule::Recorded, Choice::Unsafe);
    // None means that no entry has the genesis transaction id. Unsafe means that one has it but
    // something about it does not fit, or that there are several.
    row("nothing available", {}, Rule::Spendable, Choice::None);
    row("only other outputs", { ordinaryOutput() }, Rule::Recorded, Choice::None);
    // Both entries are good on their own, yet neither is chosen: more than one match is refused
    // under both rules.
    row("two genesis entries, both valid", { good, good }, Rule::Spendable, Choice::Unsafe);
    row("two genesis entries, recorded", { good, good }, Rule::Recorded, Choice::Unsafe);
    row("frozen", { with(good, u"frozen"_s, true) }, Rule::Spendable, Choice::Unsafe);
    row("still locked", { with(good, u"unlocked"_s, false) }, Rule::Spendable, Choice::Unsafe);
    row("reported spent", { spentOutput }, Rule::Spendable, Choice::Unsafe);
    // The same entry as in the row above, with the opposite result: the recorded rule accepts an
    // output that is spent and locked, the spendable rule does not.
    row("spent, recorded", { spentOutput }, Rule::Recorded, Choice::Found, keyImage);
    // A missing flag is not read as false.
    row("spent flag missing", { with(good, u"spent"_s, QJsonValue::Undefined) }, Rule::Spendable, Choice::Unsafe);
    row("height 1", { with(good, u"block_height"_s, 1) }, Rule::Recorded, Choice::Unsafe);
    row("another amount", { with(good, u"amount"_s, genesis - 1) }, Rule::Spendable, Choice::Unsafe);
    // The number is right but has the wrong JSON type, and it is not converted.
    row("amount as text", { with(good, u"amount"_s, QString::number(genesis)) }, Rule::Recorded, Choice::Unsafe);
    row("key image 63 digits", { genesisOutput(QString(63, u'c')) }, Rule::Spendable, Choice::Unsafe);
    row("key image not hexadecimal", { genesisOutput(QString(64, u'g')) }, Rule::Recorded, Choice::Unsafe);
    // Ids are compared with their case, so this entry does not count as a genesis entry at all and
    // the outcome is None, not Unsafe.
    row("transaction id in upper case is another transaction",
        { with(good, u"tx_hash"_s, zarn_mainnet::genesis_transaction.toUpper()) },
        Rule::Spendable,
        Choice::None);
}

void TstFounderMigration::choose()
{
    QFETCH(QJsonArray, transfers);
    QFETCH(Rule, rule);
    QFETCH(Choice, outcome);
    QFETCH(QString, image);

    const zarn_founder::GenesisChoice choice = zarn_founder::chooseGenesisOutput(transfers, rule);
    QCOMPARE(choice.outcome, outcome);
    QCOMPARE(choice.keyImage, image);
}

void TstFounderMigration::sweep_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<Verdict>("verdict");

    // An accepted sweep has amount + fee equal to the genesis amount, with nothing left over.
    const qint64 fee = 80000;
    const QJsonObject good = sweepResult(genesis - fee, fee);
    // Puts `first` in place of a list's single entry. The list keeps its length of one, so these
    // rows fail on the content, with Mismatch, and not on the count.
    const auto replaced
        = [&good](const QString &list, const QJsonValue &first) { return with(good, list, QJsonArray { first }); };
    QTest::newRow("genesis amount less the fee") << good << Verdict::Accepted;
    QTest::newRow("full amount, fee 0") << sweepResult(genesis, 0) << Verdict::Accepted;
    // One atom off in either direction is refused, so the sum is compared exactly and without
    // tolerance.
    QTest::newRow("one atom short") << sweepResult(genesis - fee - 1, fee) << Verdict::Mismatch;
    QTest::newRow("one atom over") << sweepResult(genesis - fee + 1, fee) << Verdict::Mismatch;
    // 0 + genesis adds up to the right sum, but a sweep that pays out nothing is still refused.
    QTest::newRow("amount 0") << sweepResult(0, genesis) << Verdict::Mismatch;
    // (genesis + 1) + (-1) also gives the right sum, so the sign of the fee has to be checked
    // separately.
    QTest::newRow("negative fee") << sweepResult(genesis + 1, -1) << Verdict::Mismatch;
    // 1 + the largest qint64 does not fit into a qint64. The check must reach its refusal without
    // depending on that sum.
    QTest::newRow("fee that would overflow the sum")
        << sweepResult(1, std::numeric_limits<qint64>::max()) << Verdict::Mismatch;
    QTest::newRow("amount as text") << replaced(u"amount_list"_s, QString::number(genesis - fee)) << Verdict::Mismatch;
    // Two hexadecimal digits make a byte, so the three digits of "0ff" cannot be whole bytes.
    QTest::newRow("odd-length metadata") << replaced(u"tx_metadata_list"_s, u"0ff"_s) << Verdict::Mismatch;
    QTest::newRow("empty metadata") << replaced(u"tx_metadata_list"_s, u""_s) << Verdict::Mismatch;
    QTest::newRow("metadata not hexadecimal") << replaced(u"tx_metadata_list"_s, u"zz"_s) << Verdict::Mismatch;
    // Metadata may be in either case, while the transaction id in the next row must be in lower
    // case.
    QTest::newRow("upper-case metadata") << replaced(u"tx_metadata_list"_s, u"00FF"_s) << Verdict::Accepted;
    QTest::newRow("upper-case id") << replaced(u"tx_hash_list"_s, QString(64, u'A')) << Verdict::Mismatch;
    QTest::newRow("another key image") << replaced(
        u"spent_key_images_list"_s, QJsonObject { { u"key_images"_s, QJsonArray { QString(64, u'd') } } })
                                       << Verdict::Mismatch;
    // The expected image is among the two, but the sweep must spend that one output and no other.
    QTest::newRow("two key images") << replaced(
        u"spent_key_images_list"_s, QJsonObject { { u"key_images"_s, QJsonArray { keyImage, QString(64, u'd') } } })
                                    << Verdict::Mismatch;
    // NotOne is about the number of entries: two ids, a missing list or an empty result do not
    // describe exactly one transaction.
    QTest::newRow("two transactions") << with(
        good, u"tx_hash_list"_s, QJsonArray { QString(64, u'a'), QString(64, u'b') })
                                      << Verdict::NotOne;
    QTest::newRow("no fee list") << with(good, u"fee_list"_s, QJsonValue::Undefined) << Verdict::NotOne;
    QTest::newRow("nothing swept") << QJsonObject() << Verdict::NotOne;
}

void TstFounderMigration::sweep()
{
    QFETCH(QJsonObject, result);
    QFETCH(Verdict, verdict);
    QCOMPARE(zarn_founder::checkSweep(result, keyImage).outcome, verdict);
}

// The record holds exactly its seven keys, addressed to the own wallet.
void TstFounderMigration::record()
{
    // The record is made from a sweep that passed the check, the same order as the functions are
    // meant to be used in: checkSweep() first, then migrationRecord().
    const zarn_founder::Sweep sweep = zarn_founder::checkSweep(sweepResult(genesis - 80000, 80000), keyImage);
    QCOMPARE(sweep.outcome, Verdict::Accepted);
    const QString own = u"Z"_s + QString(94, u'a');
    const QJsonObject record = zarn_founder::migrationRecord(sweep, own);
    // QJsonObject returns its keys sorted, so the expected list is in alphabetical order.
    // Comparing whole lists catches an extra key as well as a missing one.
    QCOMPARE(record.keys(),
        (QStringList { u"amount"_s, u"fee"_s, u"id"_s, u"kind"_s, u"metadata"_s, u"owner"_s, u"recipient"_s }));
    QCOMPARE(record.value(u"kind"_s).toString(), u"genesis-migration"_s);
    QCOMPARE(record.value(u"recipient"_s).toString(), own);
    QCOMPARE(record.value(u"owner"_s).toString(), own);
    QCOMPARE(record.value(u"id"_s).toString(), QString(64, u'a'));
    QCOMPARE(record.value(u"metadata"_s).toString(), u"00ff"_s);
    // Amounts are stored as text in the form amountText() gives, not as JSON numbers.
    QCOMPARE(record.value(u"amount"_s).toString(), zarn_amount::amountText(genesis - 80000));
    QCOMPARE(record.value(u"fee"_s).toString(), zarn_amount::amountText(80000));
}

// What the daemon says of a committed migration's transaction.
void TstFounderMigration::lookUp_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<Lookup>("lookup");

    const QString id = QString(64, u'a');
    // The least that counts as settled: mined, one confirmation and no double spend seen. The rows
    // below spoil one of these at a time.
    const QJsonObject settled {
        { u"tx_hash"_s, id },
        { u"in_pool"_s, false },
        { u"confirmations"_s, 1 },
        { u"double_spend_seen"_s, false },
    };
    // A complete daemon answer. `missed` names the ids the daemon did not find and is empty unless
    // a row gives it.
    const auto listing = [](const QJsonArray &txs, const QJsonArray &missed = {}) {
        return QJsonObject { { u"status"_s, u"OK"_s }, { u"txs"_s, txs }, { u"missed_tx"_s, missed } };
    };
    QTest::newRow("mined with one confirmation") << listing({ settled }) << Lookup::Confirmed;
    QTest::newRow("no confirmation yet") << listing({ with(settled, u"confirmations"_s, 0) }) << Lookup::Waiting;
    // A missing member gives Waiting, as an unfavourable value does, so an incomplete answer never
    // counts as a confirmation.
    QTest::newRow("confirmations missing")
        << listing({ with(settled, u"confirmations"_s, QJsonValue::Undefined) }) << Lookup::Waiting;
    QTest::newRow("in the pool") << listing({ with(settled, u"in_pool"_s, true) }) << Lookup::Waiting;
    QTest::newRow("pool flag missing") << listing({ with(settled, u"in_pool"_s, QJsonValue::Undefined) })
                                       << Lookup::Waiting;
    QTest::newRow("double spend seen") << listing({ with(settled, u"double_spend_seen"_s, true) }) << Lookup::Waiting;
    QTest::newRow("double-spend flag missing")
        << listing({ with(settled, u"double_spend_seen"_s, QJsonValue::Undefined) }) << Lookup::Waiting;
    // Missing needs the daemon to name this very id as not found. If it names another id, the
    // answer says nothing about the migration and is Unverifiable.
    QTest::newRow("missed") << listing({}, { id }) << Lookup::Missing;
    QTest::newRow("another id missed") << listing({}, { QString(64, u'b') }) << Lookup::Unverifiable;
    QTest::newRow("another transaction") << listing({ with(settled, u"tx_hash"_s, QString(64, u'b')) })
                                         << Lookup::Unverifiable;
    // The id is right both times, but an answer to a question about one transaction must list
    // exactly one.
    QTest::newRow("two transactions") << listing({ settled, settled }) << Lookup::Unverifiable;
    QTest::newRow("status not OK") << with(listing({ settled }), u"status"_s, u"BUSY"_s) << Lookup::Unverifiable;
    // An empty object is how a failed read looks here. It must not be taken for Missing, which
    // would claim that the daemon does not know the transaction.
    QTest::newRow("failed read") << QJsonObject() << Lookup::Unverifiable;
}

void TstFounderMigration::lookUp()
{
    QFETCH(QJsonObject, reply);
    QFETCH(Lookup, lookup);
    QCOMPARE(zarn_founder::lookUpMigration(reply, QString(64, u'a')), lookup);
}

// The copy made before the direct scan: owner-only, byte for byte, never
// over another file and never through a symbolic link.
void TstFounderMigration::backup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wallet = dir.filePath(u"zarn"_s);
    // Longer than common buffer sizes and no multiple of them, so a copy made in blocks has to
    // handle a short last one. The pattern 0, 7, 14 and so on, cut to a byte, goes through all 256
    // values, zero included, so treating the content as text would show.
    QByteArray content(200000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    QFile file(wallet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes what QFile still buffers; before that the copy could read a shorter file.
    file.close();

    const QString copy = dir.filePath(u"zarn.before-genesis-scan-1"_s);
    QVERIFY(zarn_founder::backupWalletFile(wallet, copy));
    QFile copied(copy);
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), content);
    // Masks out the owner's bits and expects none of the remaining four: neither group nor others
    // may read or write the copy.
    QCOMPARE(copied.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());

    // An existing file is left as it is.
    QVERIFY(!zarn_founder::backupWalletFile(wallet, copy));
    const QString other = dir.filePath(u"other"_s);
    // The temporary QFile creates the file and closes it at the end of the statement. Even an
    // empty file counts as existing, and its size of 0 afterwards shows that nothing was written
    // into it.
    QVERIFY(QFile(other).open(QIODevice::WriteOnly));
    QVERIFY(!zarn_founder::backupWalletFile(wallet, other));
    QCOMPARE(QFileInfo(other).size(), 0);

    // A symbolic link, a directory or nothing at all is not a wallet file.
    const QString link = dir.filePath(u"linked"_s);
    // The link points to a good wallet file, so the refusal comes from the link itself and not
    // from what it leads to.
    QVERIFY(QFile::link(wallet, link));
    QVERIFY(!zarn_founder::backupWalletFile(link, dir.filePath(u"from-link"_s)));
    QVERIFY(!zarn_founder::backupWalletFile(dir.path(), dir.filePath(u"from-directory"_s)));
    QVERIFY(!zarn_founder::backupWalletFile(dir.filePath(u"missing"_s), dir.filePath(u"from-nothing"_s)));
    // A refused source must not leave an empty or partial target behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"from-link"_s)));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"from-directory"_s)));
}

// A copy cut off half way (here by the file size limit, which kills the
// copying process as a crash would) leaves nothing under the backup name.
void TstFounderMigration::backupInterrupted()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wallet = dir.filePath(u"zarn"_s);
    QFile file(wallet);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1 MiB is sixteen times the limit of 65536 bytes set below, so the copy cannot finish under
    // it.
    QCOMPARE(file.write(QByteArray(1 << 20, 'w')), qint64(1 << 20));
    file.close();
    const QString copy = dir.filePath(u"zarn.before-genesis-scan-2"_s);

    // The limit is set in a child because exceeding it ends the process, and a lowered hard limit
    // cannot be raised again without privileges.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit(), which runs no destructors. A normal return would let its
    // copy of `dir` delete the directory the parent still examines, and would go on with the
    // remaining tests a second time.
    if (child == 0) {
        // The signal for exceeding the file size dumps core by default; a limit of 0 keeps a core
        // file from being written.
        const rlimit noCore { 0, 0 };
        const rlimit small { 65536, 65536 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::_exit(zarn_founder::backupWalletFile(wallet, copy) ? 0 : 1);
    }
    int waitStatus = 0;
    QCOMPARE(::waitpid(child, &waitStatus, 0), child);
    // Ended by the signal and not by an exit code: this proves that the copy was cut off while
    // writing and did not fail earlier for some other reason.
    QVERIFY(WIFSIGNALED(waitStatus));
    QCOMPARE(WTERMSIG(waitStatus), SIGXFSZ);
    // The process had no chance to clean up, so the backup name may appear only once the content
    // is complete.
    QVERIFY(!QFileInfo::exists(copy));

    // The next attempt makes the full copy under the name.
    QVERIFY(zarn_founder::backupWalletFile(wallet, copy));
    // The full size shows that whatever the interrupted attempt left in the directory does not get
    // in the way of a new one.
    QCOMPARE(QFileInfo(copy).size(), qint64(1 << 20));
    // A copy into a directory that is not there fails and leaves nothing.
    QVERIFY(!zarn_founder::backupWalletFile(wallet, dir.filePath(u"missing/zarn.before-genesis-scan-3"_s)));
    // The missing directory is not created on the way either.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"missing"_s)));
}

namespace {

// Makes renameat2 fail with `error` in this process, as on a file system or
// kernel without RENAME_NOREPLACE; 0 leaves it alone.
bool refuseRenameat2(int error)
{
    // Returns before any prctl call, so the row with 0 runs without a filter.
    if (error == 0)
        return true;
    // The two numbers at the end of a jump say how many instructions to skip if the test holds and
    // if it does not. An architecture other than x86-64 falls to the first ALLOW, since call
    // numbers differ between architectures. Then the call number is loaded: renameat2 skips 0 and
    // gets the error, any other call skips 1 and is allowed. The mask keeps the error within the
    // bits reserved for it.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The kernel wants the number of instructions, not of bytes; dividing the sizes gives 7.
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The order matters: an unprivileged process may install a filter only after giving up new
    // privileges. If the first call fails, the second is not tried.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

// The interrupted founder migration's journal becomes its archive without
// ever replacing one, also where renameat2 cannot refuse to replace: the
// backup's hard-link fallback. Other rename failures stay failures.
void TstFounderMigration::moveWithoutReplacing_data()
{
    QTest::addColumn<int>("renameError"); // what renameat2 answers; 0: it works
    QTest::addColumn<bool>("moved");
    QTest::newRow("renameat2 works") << 0 << true;
    // EINVAL and ENOSYS say that the call cannot do the job here, so another way is taken and the
    // move succeeds. EIO is a real failure and must be reported as one.
    QTest::newRow("no RENAME_NOREPLACE on the file system") << int(EINVAL) << true;
    QTest::newRow("no renameat2 in the kernel") << int(ENOSYS) << true;
    QTest::newRow("other failure") << int(EIO) << false;
}

void TstFounderMigration::moveWithoutReplacing()
{
    QFETCH(int, renameError);
    QFETCH(bool, moved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString journal = dir.filePath(u"relay.json"_s);
    const QString archive = dir.filePath(u"relay-genesis-1.json"_s);
    const QString existing = dir.filePath(u"relay-genesis-2.json"_s);
    // `file` is destroyed at the end of each round, which writes out and closes it before the
    // fork.
    for (const auto &[path, content] : {std::pair{journal, QByteArray("journal")}, std::pair{existing, QByteArray("kept")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // In a child: the filter cannot be taken off again.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The exit code carries the child's result to the parent: 3 if the filter could not be
        // installed, 2 if the existing archive was replaced, 1 if the journal was not moved, 0 if
        // it was.
        if (!refuseRenameat2(renameError))
            ::_exit(3);
        // The forbidden move comes first, while the journal is still there. It has to fail and
        // leave the journal in place, or the second move would have nothing to work on.
        const bool ontoExisting = zarn_founder::moveWithoutReplacing(journal, existing);
        const bool done = zarn_founder::moveWithoutReplacing(journal, archive);
        ::_exit(ontoExisting ? 2 : done ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // Codes 2 and 3 match neither expected value, so a replaced archive or a missing filter fails
    // in every row.
    QCOMPARE(WEXITSTATUS(status), moved ? 0 : 1);
    // Exactly one of the two names exists afterwards. With the hard-link way this also shows that
    // the old name was removed once the new one was there.
    QCOMPARE(QFileInfo::exists(journal), !moved);
    QCOMPARE(QFileInfo::exists(archive), moved);
    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Checked by content, since a replaced file would still exist under this name.
    QCOMPARE(kept.readAll(), QByteArray("kept"));
}

// The mined migration transaction is checked field by field.
void TstFounderMigration::migration_data()
{
    QTest::addColumn<QJsonObject>("tx");
    QTest::addColumn<qint64>("amount"); // -1: refused

    const QJsonObject good = minedMigration();
    // Minus binds more tightly than <<, so the column receives the difference: what the
    // migration's outputs hold after the fee.
    QTest::newRow("as mined") << good << genesis - 80000;
    QTest::newRow("fee 0") << minedMigration(0) << genesis;
    // Nothing would be left for the outputs, genesis - genesis = 0, and that is refused although
    // the fee is no larger than the amount.
    QTest::newRow("fee equal to the genesis amount") << minedMigration(genesis) << qint64(-1);
    // Replaces the signature object by one without a fee. This must not be read as fee 0, which
    // the row above but one accepts.
    QTest::newRow("fee missing") << decodedChanged([](QJsonObject &decoded) {
        decoded.insert(u"rct_signatures"_s, QJsonObject { { u"type"_s, 6 } });
    }) << qint64(-1);
    // One below the 10 confirmations of the good transaction, which are enough.
    QTest::newRow("9 confirmations") << with(good, u"confirmations"_s, 9) << qint64(-1);
    QTest::newRow("in the pool") << with(good, u"in_pool"_s, true) << qint64(-1);
    QTest::newRow("double spend seen") << with(good, u"double_spend_seen"_s, true) << qint64(-1);
    QTest::newRow("another height") << with(good, u"block_height"_s, zarn_mainnet::migrationHeight + 1) << qint64(-1);
    QTest::newRow("another transaction") << with(good, u"tx_hash"_s, QString(64, u'a')) << qint64(-1);
    // An unfinished object, so the inner text cannot be parsed while the outer members are all
    // right.
    QTest::newRow("not JSON") << with(good, u"as_json"_s, u"{"_s) << qint64(-1);
    QTest::newRow("version 1") << decodedChanged([](QJsonObject &decoded) { decoded.insert(u"version"_s, 1); })
                               << qint64(-1);
    QTest::newRow("three outputs") << decodedChanged([](QJsonObject &decoded) {
        decoded.insert(u"vout"_s, QJsonArray { QJsonObject(), QJsonObject(), QJsonObject() });
    }) << qint64(-1);
    // The same valid input twice: each would pass by itself, so only the count can refuse it.
    QTest::newRow("two inputs") << decodedChanged([](QJsonObject &decoded) {
        const QJsonValue input = decoded.value(u"vin"_s).toArray().at(0);
        decoded.insert(u"vin"_s, QJsonArray { input, input });
    }) << qint64(-1);
    // The good input refers to a single output, the one at offset 0. A second offset would leave
    // open which output is spent.
    QTest::newRow("two key offsets") << changedKey(u"key_offsets"_s, QJsonArray { 0, 1 }) << qint64(-1);
    QTest::newRow("another key image") << changedKey(u"k_image"_s, QString(64, u'd')) << qint64(-1);
    QTest::newRow("input of another amount") << changedKey(u"amount"_s, genesis - 1) << qint64(-1);
}

void TstFounderMigration::migration()
{
    QFETCH(QJsonObject, tx);
    QFETCH(qint64, amount);

    // Starts at -1, the value the table uses for a refusal. The comparison below therefore also
    // checks that a refused transaction leaves `found` untouched.
    qint64 found = -1;
    QCOMPARE(NativeWallet::matchesFounderMigration(tx, keyImage, found), amount >= 0);
    QCOMPARE(found, amount);
}

// After the direct scan the wallet must show the genesis output spent and
// own the migration's outputs in full.
void TstFounderMigration::founderOutputs_data()
{
    QTest::addColumn<QJsonArray>("transfers");
    QTest::addColumn<bool>("verified");

    const qint64 expected = genesis - 80000;
    const QString migration = zarn_mainnet::founder_migration;
    const qint64 height = zarn_mainnet::migrationHeight;
    const QJsonObject spentGenesis = founderOutput(zarn_mainnet::genesis_transaction, genesis, 0, true);
    // The two parts always add up to `expected`: if it is odd, `rest` is one atom larger than
    // `half`.
    const QJsonObject half = founderOutput(migration, expected / 2, height);
    const QJsonObject rest = founderOutput(migration, expected - expected / 2, height);

    QTest::newRow("genesis spent, both outputs owned") << QJsonArray { spentGenesis, half, rest } << true;
    // The last entry has the full expected amount at the right height but another transaction id,
    // so it must not be added to the sum.
    QTest::newRow("other transactions do not count") << QJsonArray { founderOutput(QString(64, u'e'), 5, 3),
        spentGenesis,
        half,
        rest,
        founderOutput(QString(64, u'e'), expected, height) }
                                                     << true;
    QTest::newRow("empty") << QJsonArray() << false;
    // The amounts are complete, but as long as the genesis output is not shown as spent the
    // wallet's view does not agree with the migration.
    QTest::newRow("genesis still unspent")
        << QJsonArray { founderOutput(zarn_mainnet::genesis_transaction, genesis, 0), half, rest } << false;
    QTest::newRow("no genesis entry") << QJsonArray { half, rest } << false;
    // The sum would be right; the height alone makes the entry unacceptable, and it is not simply
    // passed over.
    QTest::newRow("a migration output at another height")
        << QJsonArray { spentGenesis, half, founderOutput(migration, expected - expected / 2, height + 1) } << false;
    QTest::newRow("one atom short") << QJsonArray {
        spentGenesis, half, founderOutput(migration, expected - expected / 2 - 1, height)
    } << false;
    // After `half` and `rest` the sum is already complete, and one more atom from the same
    // transaction makes it wrong. Stopping at the first match would miss this.
    QTest::newRow("running sum past the amount")
        << QJsonArray { spentGenesis, half, rest, founderOutput(migration, 1, height) } << false;
    // `half` plus the largest qint64 exceeds the type, so the limit has to be tested before adding
    // and not on the finished sum.
    QTest::newRow("huge output cannot wrap the sum")
        << QJsonArray { spentGenesis, half, founderOutput(migration, std::numeric_limits<qint64>::max(), height) }
        << false;
}

void TstFounderMigration::founderOutputs()
{
    QFETCH(QJsonArray, transfers);
    QFETCH(bool, verified);
    // The expected amount is the genesis amount less the fee, the same value as `expected` in the
    // table; the two have to be changed together.
    QCOMPARE(NativeWallet::verifiedFounderOutputs(transfers, keyImage, genesis - 80000), verified);
}

// There is no application object here, so the NativeWallet functions are called through the class,
// without creating a wallet.
QTEST_APPLESS_MAIN(TstFounderMigration)
#include "tst_foundermigration.moc"
