/*
 * Tests the steps that lead from a list of wallet outputs to a migration record: picking the
 * genesis output, checking the transaction that sweeps it, and writing the result down. Both
 * tables start from a well-formed JSON object and mostly change a single field per row, so a
 * refusal can be traced to that field. The key image links the steps: the choice returns it, and
 * the sweep check takes it to confirm what was spent. The record is built from a sweep that was
 * accepted first.
 */
#include "foundermigration.h"
#include "tamramount.h"
#include "zarnmainnet.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Choice = zarn_founder::GenesisChoice::Outcome;
using Verdict = zarn_founder::Sweep::Outcome;

namespace {

// Sixty-four hexadecimal digits, the form a key image must have. The outputs and sweep results
// below use the same one, so they match unless a row changes it.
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

// Works on a copy, so the shared good object stays unchanged for the following rows. An undefined
// value removes the key, which is how a missing field is tested.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Differs from the genesis output only in transaction id and key image. Amount and height stay the
// same, so the choice has to go by the id.
QJsonObject ordinaryOutput()
{
    return with(genesisOutput(QString(64, u'd')), u"tx_hash"_s, QString(64, u'e'));
}

// A "sweep_dust" result of one transaction.
QJsonObject sweepResult(qint64 amount, qint64 fee)
{
    // The lists run in parallel: the first element of each belongs to the same transaction.
    return {
        { u"tx_hash_list"_s, QJsonArray { QString(64, u'a') } },
        { u"tx_metadata_list"_s, QJsonArray { u"00ff"_s } },
        { u"amount_list"_s, QJsonArray { amount } },
        { u"fee_list"_s, QJsonArray { fee } },
        { u"spent_key_images_list"_s, QJsonArray { QJsonObject { { u"key_images"_s, QJsonArray { keyImage } } } } },
    };
}

} // namespace

// The founder migration's choice of the genesis output and its check of
// the signed sweep.
class TstFounderMigration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The table for choose(); Qt Test pairs the two by the _data ending.
    void choose_data();
    void choose();
    void sweep_data();
    void sweep();
    void record();
};

void TstFounderMigration::choose_data()
{
    QTest::addColumn<QJsonArray>("transfers");
    QTest::addColumn<Choice>("outcome");
    QTest::addColumn<QString>("image");

    const QJsonObject good = genesisOutput();
    // The genesis output stands in the middle, so it must be searched for and not just taken from
    // one end.
    QTest::newRow("the genesis output among others")
        << QJsonArray { ordinaryOutput(), good, ordinaryOutput() } << Choice::Found << keyImage;
    // Either case is valid, and the key image is returned as it was written, not converted.
    QTest::newRow("upper-case key image is taken")
        << QJsonArray { genesisOutput(keyImage.toUpper()) } << Choice::Found << keyImage.toUpper();
    // None means that no entry carries the genesis transaction id. Unsafe means that one does, but
    // something about it fails a check.
    QTest::newRow("nothing available") << QJsonArray() << Choice::None << QString();
    QTest::newRow("only other outputs") << QJsonArray { ordinaryOutput() } << Choice::None << QString();
    // Even two faultless entries are refused, since there must be exactly one.
    QTest::newRow("two genesis entries, both valid") << QJsonArray { good, good } << Choice::Unsafe << QString();
    QTest::newRow("frozen") << QJsonArray { with(good, u"frozen"_s, true) } << Choice::Unsafe << QString();
    QTest::newRow("still locked") << QJsonArray { with(good, u"unlocked"_s, false) } << Choice::Unsafe << QString();
    QTest::newRow("reported spent") << QJsonArray { with(good, u"spent"_s, true) } << Choice::Unsafe << QString();
    // A missing flag is not read as false.
    QTest::newRow("spent flag missing") << QJsonArray { with(good, u"spent"_s, QJsonValue::Undefined) }
                                        << Choice::Unsafe << QString();
    QTest::newRow("height 1") << QJsonArray { with(good, u"block_height"_s, 1) } << Choice::Unsafe << QString();
    // One atom less than the genesis amount is enough to refuse it.
    QTest::newRow("another amount") << QJsonArray { with(good, u"amount"_s, genesis - 1) } << Choice::Unsafe
                                    << QString();
    // The right value in the wrong JSON type is refused as well.
    QTest::newRow("amount as text") << QJsonArray { with(good, u"amount"_s, QString::number(genesis)) }
                                    << Choice::Unsafe << QString();
    QTest::newRow("key image 63 digits") << QJsonArray { genesisOutput(QString(63, u'c')) } << Choice::Unsafe
                                         << QString();
    // The length is right, but g is not a hexadecimal digit.
    QTest::newRow("key image not hexadecimal")
        << QJsonArray { genesisOutput(QString(64, u'g')) } << Choice::Unsafe << QString();
    // Unlike the key image, the id is compared case by case, so this entry is passed over and the
    // outcome is None, not Unsafe.
    QTest::newRow("transaction id in upper case is another transaction")
        << QJsonArray { with(good, u"tx_hash"_s, zarn_mainnet::genesis_transaction.toUpper()) } << Choice::None
        << QString();
}

void TstFounderMigration::choose()
{
    QFETCH(QJsonArray, transfers);
    QFETCH(Choice, outcome);
    QFETCH(QString, image);

    const zarn_founder::GenesisChoice choice = zarn_founder::chooseGenesisOutput(transfers);
    QCOMPARE(choice.outcome, outcome);
    // Compared for every outcome, so a refused choice must return an empty key image.
    QCOMPARE(choice.keyImage, image);
}

void TstFounderMigration::sweep_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<Verdict>("verdict");

    const qint64 fee = 80000;
    const QJsonObject good = sweepResult(genesis - fee, fee);
    // Replaces one list by another with a single element. The count stays at one, so a bad value
    // gives Mismatch and not NotOne.
    const auto replaced
        = [&good](const QString &list, const QJsonValue &first) { return with(good, list, QJsonArray { first }); };
    // Amount and fee must add up to the genesis amount exactly: here the fee is 80000 and the
    // amount is the rest.
    QTest::newRow("genesis amount less the fee") << good << Verdict::Accepted;
    QTest::newRow("full amount, fee 0") << sweepResult(genesis, 0) << Verdict::Accepted;
    QTest::newRow("one atom short") << sweepResult(genesis - fee - 1, fee) << Verdict::Mismatch;
    QTest::newRow("one atom over") << sweepResult(genesis - fee + 1, fee) << Verdict::Mismatch;
    // The sum is right, since the fee equals the whole genesis amount, but an amount of zero is
    // refused anyway.
    QTest::newRow("amount 0") << sweepResult(0, genesis) << Verdict::Mismatch;
    // Again the sum is right, as genesis + 1 and -1 make genesis, so the sign of the fee needs its
    // own check.
    QTest::newRow("negative fee") << sweepResult(genesis + 1, -1) << Verdict::Mismatch;
    // 1 plus the largest qint64 does not fit, and signed overflow is undefined in C++. The fee has
    // to be ruled out without relying on that sum.
    QTest::newRow("fee that would overflow the sum")
        << sweepResult(1, std::numeric_limits<qint64>::max()) << Verdict::Mismatch;
    QTest::newRow("amount as text") << replaced(u"amount_list"_s, QString::number(genesis - fee)) << Verdict::Mismatch;
    // Metadata must be whole bytes in hexadecimal, so three digits are refused, as is an empty
    // text.
    QTest::newRow("odd-length metadata") << replaced(u"tx_metadata_list"_s, u"0ff"_s) << Verdict::Mismatch;
    QTest::newRow("empty metadata") << replaced(u"tx_metadata_list"_s, u""_s) << Verdict::Mismatch;
    QTest::newRow("metadata not hexadecimal") << replaced(u"tx_metadata_list"_s, u"zz"_s) << Verdict::Mismatch;
    QTest::newRow("upper-case metadata") << replaced(u"tx_metadata_list"_s, u"00FF"_s) << Verdict::Accepted;
    // The id must be in lower case, while the metadata in the row above may use capitals.
    QTest::newRow("upper-case id") << replaced(u"tx_hash_list"_s, QString(64, u'A')) << Verdict::Mismatch;
    QTest::newRow("another key image") << replaced(
        u"spent_key_images_list"_s, QJsonObject { { u"key_images"_s, QJsonArray { QString(64, u'd') } } })
                                       << Verdict::Mismatch;
    // The expected key image is among them, but the sweep may spend nothing besides it.
    QTest::newRow("two key images") << replaced(
        u"spent_key_images_list"_s, QJsonObject { { u"key_images"_s, QJsonArray { keyImage, QString(64, u'd') } } })
                                    << Verdict::Mismatch;
    // Only the id list has two elements here, and that is enough for NotOne. A missing list and an
    // empty result end the same way.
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
    const zarn_founder::Sweep sweep = zarn_founder::checkSweep(sweepResult(genesis - 80000, 80000), keyImage);
    // On a mismatch the test stops here, so the record is built only from an accepted sweep.
    QCOMPARE(sweep.outcome, Verdict::Accepted);
    const QString own = u"Z"_s + QString(94, u'a');
    const QJsonObject record = zarn_founder::migrationRecord(sweep, own);
    // QJsonObject returns its keys sorted, hence the alphabetical list.
    QCOMPARE(record.keys(),
        (QStringList { u"amount"_s, u"fee"_s, u"id"_s, u"kind"_s, u"metadata"_s, u"owner"_s, u"recipient"_s }));
    QCOMPARE(record.value(u"kind"_s).toString(), u"genesis-migration"_s);
    QCOMPARE(record.value(u"recipient"_s).toString(), own);
    QCOMPARE(record.value(u"owner"_s).toString(), own);
    QCOMPARE(record.value(u"id"_s).toString(), QString(64, u'a'));
    QCOMPARE(record.value(u"metadata"_s).toString(), u"00ff"_s);
    // Amounts are stored as text in the form amountText() gives. toString() returns an empty text
    // for a JSON number, so a numeric field would not match.
    QCOMPARE(record.value(u"amount"_s).toString(), zarn_amount::amountText(genesis - 80000));
    QCOMPARE(record.value(u"fee"_s).toString(), zarn_amount::amountText(80000));
}

// No application object is created; the functions under test work on plain values.
QTEST_APPLESS_MAIN(TstFounderMigration)
#include "tst_foundermigration.moc"
