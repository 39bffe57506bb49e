/*
 * These tests cover split payments: turning a wallet reply of parallel lists into part objects,
 * checking parts against their totals, choosing the current part, and checking a whole stored
 * record. The builders start from a consistent reply and pass it through the decoder to get parts
 * and records, so the later tests depend on decoding as well. Refusal rows mostly take such a
 * consistent object and apply a small change to it. Changes are kept as functions, which lets a
 * data row carry an edit to be applied to a fresh object.
 */
#include "payments/splitpayment.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Part 0 gets 63 letters a and a 1, and part 9 gets 62 letters and 10. The ids are distinct, 64
// characters long and valid lowercase hexadecimal, and the letters make an upper-case copy differ.
QString idOf(int part)
{
    return QString::number(part + 1).rightJustified(64, u'a');
}

// A consistent "transfer_split" result of `count` parts of 100000000 atoms
// with a fee of 20000 each.
QJsonObject splitReply(int count)
{
    // The lists are parallel: entry i of each one describes transaction i, so they must all have
    // the same length.
    QJsonArray ids, metadata, amounts, fees, byDestination;
    for (int i = 0; i < count; ++i) {
        ids.append(idOf(i));
        // The index is written as two hexadecimal digits: part 2 gives 00ff02 and part 10 gives
        // 00ff0a. Two digits are enough for the 129 entries used below and keep the length even.
        metadata.append(u"00ff%1"_s.arg(i, 2, 16, QLatin1Char('0')));
        amounts.append(100000000);
        fees.append(20000);
        byDestination.append(QJsonObject { { u"amounts"_s, QJsonArray { 100000000 } } });
    }
    return {
        { u"tx_hash_list"_s, ids },
        { u"tx_metadata_list"_s, metadata },
        { u"amount_list"_s, amounts },
        { u"fee_list"_s, fees },
        { u"amounts_by_dest_list"_s, byDestination },
    };
}

// The fee total is not needed here. The atoms passed must match the reply exactly, or decoding
// would return an empty list.
QJsonArray partsOf(int count)
{
    qint64 fee = 0;
    return zarn_split::decode(splitReply(count), qint64(count) * 100000000, fee);
}

// A split record as the preparation publishes it, part `index` current.
QJsonObject splitRecord(int count, int index)
{
    QJsonObject record {
        { u"owner"_s, u"owner"_s },
        { u"totalAtoms"_s, qint64(count) * 100000000 },
        { u"feeAtoms"_s, qint64(count) * 20000 },
        { u"parts"_s, partsOf(count) },
    };
    // Adds the index, id and metadata of the current part, which the literal above leaves out.
    // Without them the record is not a valid journal.
    zarn_split::selectPart(record, index);
    return record;
}

using Change = std::function<void(QJsonObject &)>;

// Replaces element `index` of the array member `key`.
Change setElement(const QString &key, int index, const QJsonValue &value)
{
    // The arguments are captured by value because the function runs after the helper has returned.
    // The array taken from the object is a copy, so it has to be inserted again for the change to
    // show. The index must already exist.
    return [key, index, value](QJsonObject &object) {
        QJsonArray array = object.value(key).toArray();
        array[index] = value;
        object.insert(key, array);
    };
}

Change setPartMember(int index, const QString &key, const QJsonValue &value)
{
    // Each level is a copy, so the change is written back from the inside out: member into part,
    // part into list, list into record.
    return [index, key, value](QJsonObject &record) {
        QJsonArray parts = record.value(u"parts"_s).toArray();
        QJsonObject part = parts.at(index).toObject();
        part.insert(key, value);
        parts[index] = part;
        record.insert(u"parts"_s, parts);
    };
}

} // namespace

// Lets Qt Test store these functions in a data column and fetch them back by type.
Q_DECLARE_METATYPE(Change)

class TstSplitPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode();
    void decodeRefused_data();
    void decodeRefused();
    void validParts_data();
    void validParts();
    void selectPart();
    void validJournal_data();
    void validJournal();
};

void TstSplitPayment::decode()
{
    // The start value can be no real fee, so the check below proves that decoding sets it: 3 parts
    // of 20000 give 60000.
    qint64 fee = -5;
    const QJsonArray parts = zarn_split::decode(splitReply(3), 300000000, fee);
    QCOMPARE(parts.size(), 3);
    QCOMPARE(fee, 60000);
    QCOMPARE(parts.at(2).toObject(),
        QJsonObject(
            { { u"id"_s, idOf(2) }, { u"metadata"_s, u"00ff02"_s }, { u"atoms"_s, 100000000 }, { u"fee"_s, 20000 } }));

    // A single transaction is a split payment of one part.
    QCOMPARE(zarn_split::decode(splitReply(1), 100000000, fee).size(), 1);
    QCOMPARE(fee, 20000);
}

void TstSplitPayment::decodeRefused_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<qint64>("atoms");

    const qint64 three = 300000000;
    // Each call builds a new reply, so a change never reaches another row.
    const auto changed = [](int count, const Change &change) {
        QJsonObject reply = splitReply(count);
        change(reply);
        return reply;
    };
    // The amounts agree with the total of 12900000000 atoms, which does not fit 32 bits, so the
    // count is what gets this reply refused.
    QTest::newRow("129 transactions") << splitReply(129) << qint64(129) * 100000000;
    // The empty lists agree with a total of 0, and a reply without a transaction is still refused.
    QTest::newRow("no transaction") << splitReply(0) << qint64(0);
    QTest::newRow("one atom short") << splitReply(3) << three - 1;
    QTest::newRow("fee of 0") << changed(3, setElement(u"fee_list"_s, 1, 0)) << three;
    QTest::newRow("fee not whole") << changed(3, setElement(u"fee_list"_s, 1, 1.5)) << three;
    QTest::newRow("two amounts for one transaction")
        << changed(3, setElement(u"amounts_by_dest_list"_s, 0, QJsonObject { { u"amounts"_s, QJsonArray { 1, 2 } } }))
        << three;
    QTest::newRow("destination amount differs")
        << changed(3, setElement(u"amounts_by_dest_list"_s, 0, QJsonObject { { u"amounts"_s, QJsonArray { 7 } } }))
        << three;
    QTest::newRow("destination list not objects")
        << changed(3, setElement(u"amounts_by_dest_list"_s, 0, QJsonArray { 100000000 })) << three;
    // Transaction 2 takes the id of transaction 0. It is well formed, so only a comparison across
    // the list finds it.
    QTest::newRow("repeated hash") << changed(3, setElement(u"tx_hash_list"_s, 2, idOf(0))) << three;
    QTest::newRow("upper-case hash") << changed(3, setElement(u"tx_hash_list"_s, 2, idOf(2).toUpper())) << three;
    QTest::newRow("odd-length metadata") << changed(3, setElement(u"tx_metadata_list"_s, 1, u"abc"_s)) << three;
    QTest::newRow("metadata not hexadecimal") << changed(3, setElement(u"tx_metadata_list"_s, 1, u"zz"_s)) << three;
    // Two metadata entries against three of everything else: the lengths must be compared before
    // the lists are walked together.
    QTest::newRow("metadata list short") << changed(3, [](QJsonObject &reply) {
        QJsonArray list = reply.value(u"tx_metadata_list"_s).toArray();
        list.removeLast();
        reply.insert(u"tx_metadata_list"_s, list);
    }) << three;
    QTest::newRow("fee list missing") << changed(3, [](QJsonObject &reply) { reply.remove(u"fee_list"_s); }) << three;
    QTest::newRow("fee sum overflows") << changed(3, [](QJsonObject &reply) {
        // This is 2 to the power of 62. Two such fees add up to one more than the largest qint64,
        // so the sum must be checked before adding and not after.
        const qint64 half = std::numeric_limits<qint64>::max() / 2 + 1;
        reply.insert(u"fee_list"_s, QJsonArray { half, half, 1 });
    }) << three;
}

void TstSplitPayment::decodeRefused()
{
    QFETCH(QJsonObject, reply);
    QFETCH(qint64, atoms);
    qint64 fee = -5;
    QCOMPARE(zarn_split::decode(reply, atoms, fee), QJsonArray());
    // A refusal returns an empty list and leaves the caller's fee as it was, with no partial sum
    // in it.
    QCOMPARE(fee, -5);
}

void TstSplitPayment::validParts_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<qint64>("totalAtoms");
    QTest::addColumn<qint64>("totalFee");
    QTest::addColumn<bool>("valid");

    const Change none = [](QJsonObject &) {};
    QTest::newRow("consistent") << none << qint64(300000000) << qint64(60000) << true;
    QTest::newRow("fee total differs") << none << qint64(300000000) << qint64(60001) << false;
    QTest::newRow("amount total differs") << none << qint64(300000001) << qint64(60000) << false;
    // The total is lowered to the 200000000 atoms of the other two parts. A missing amount read as
    // 0 would match it, so the amount itself must be checked.
    QTest::newRow("amount missing") << setPartMember(1, u"atoms"_s, QJsonValue()) << qint64(200000000) << qint64(60000)
                                    << false;
    QTest::newRow("amount as text") << setPartMember(1, u"atoms"_s, u"100000000"_s) << qint64(300000000)
                                    << qint64(60000) << false;
    // The sum is 100000000 - 100000000 + 100000000, which equals the total given here, so only a
    // check of the sign refuses it.
    QTest::newRow("amount negative") << setPartMember(1, u"atoms"_s, -100000000) << qint64(100000000) << qint64(60000)
                                     << false;
    QTest::newRow("id not text") << setPartMember(0, u"id"_s, 5) << qint64(300000000) << qint64(60000) << false;
    QTest::newRow("id repeated") << setPartMember(2, u"id"_s, idOf(1)) << qint64(300000000) << qint64(60000) << false;
    QTest::newRow("metadata empty") << setPartMember(0, u"metadata"_s, u""_s) << qint64(300000000) << qint64(60000)
                                    << false;
    // Metadata may use upper-case digits, unlike the transaction hash, which decoding refuses in
    // upper case.
    QTest::newRow("metadata upper-case hexadecimal")
        << setPartMember(0, u"metadata"_s, u"ABCDEF"_s) << qint64(300000000) << qint64(60000) << true;
    QTest::newRow("metadata with a line feed")
        << setPartMember(0, u"metadata"_s, u"abcd\n"_s) << qint64(300000000) << qint64(60000) << false;
    // The first part alone reaches the limit, and the other two add six characters each.
    QTest::newRow("metadata over the journal limit")
        << setPartMember(0, u"metadata"_s, QString(zarn_split::metadataLimit, u'a')) << qint64(300000000)
        << qint64(60000) << false;
}

void TstSplitPayment::validParts()
{
    QFETCH(Change, change);
    QFETCH(qint64, totalAtoms);
    QFETCH(qint64, totalFee);
    QFETCH(bool, valid);
    // The changes work on a record, so the parts are wrapped in one and taken out again after the
    // change.
    QJsonObject record { { u"parts"_s, partsOf(3) } };
    change(record);
    QCOMPARE(zarn_split::validParts(record.value(u"parts"_s).toArray(), totalAtoms, totalFee), valid);
}

void TstSplitPayment::selectPart()
{
    QJsonObject record = splitRecord(3, 0);
    zarn_split::selectPart(record, 2);
    QCOMPARE(record.value(u"partIndex"_s), QJsonValue(2));
    QCOMPARE(record.value(u"id"_s).toString(), idOf(2));
    QCOMPARE(record.value(u"metadata"_s).toString(), u"00ff02"_s);

    // With three parts, index 3 is out of range. The call must then change nothing, so the record
    // still describes part 2 as a whole.
    const QJsonObject before = record;
    zarn_split::selectPart(record, 3);
    QCOMPARE(record, before);
}

void TstSplitPayment::validJournal_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("valid");

    // The index chooses the current part before the change, so a row can put the top-level members
    // at odds with that part.
    const auto changed = [](int index, const Change &change) {
        QJsonObject record = splitRecord(3, index);
        change(record);
        return record;
    };
    QTest::newRow("first part") << splitRecord(3, 0) << true;
    QTest::newRow("last part") << splitRecord(3, 2) << true;
    // The id and metadata still belong to part 2, and only the index moves past the end of the
    // three parts.
    QTest::newRow("index equals the part count")
        << changed(2, [](QJsonObject &record) { record.insert(u"partIndex"_s, 3); }) << false;
    QTest::newRow("index negative") << changed(0, [](QJsonObject &record) { record.insert(u"partIndex"_s, -1); })
                                    << false;
    QTest::newRow("index missing") << changed(0, [](QJsonObject &record) { record.remove(u"partIndex"_s); }) << false;
    // The id does exist in the record, but it belongs to part 0 while part 1 is current. The
    // top-level copy must match the selected part.
    QTest::newRow("id of another part") << changed(1, [](QJsonObject &record) { record.insert(u"id"_s, idOf(0)); })
                                        << false;
    QTest::newRow("metadata of another part")
        << changed(1, [](QJsonObject &record) { record.insert(u"metadata"_s, u"00ff00"_s); }) << false;
    // The parts carry 3 x 20000 = 60000 in fees, so the stored total is one too high.
    QTest::newRow("fee total altered") << changed(1, [](QJsonObject &record) { record.insert(u"feeAtoms"_s, 60001); })
                                       << false;
    QTest::newRow("amount total missing")
        << changed(1, [](QJsonObject &record) { record.remove(u"totalAtoms"_s); }) << false;
    // Qt turns a value that is not an array into an empty list, so the wrong type must end in
    // refusal as well.
    QTest::newRow("parts not an array") << changed(0, [](QJsonObject &record) {
        record.insert(u"parts"_s, QJsonObject());
    }) << false;
}

void TstSplitPayment::validJournal()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, valid);
    QCOMPARE(zarn_split::validJournal(record), valid);
}

QTEST_APPLESS_MAIN(TstSplitPayment)
#include "tst_splitpayment.moc"
