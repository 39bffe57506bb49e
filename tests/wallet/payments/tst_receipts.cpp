/*
 * These data-driven tests check which receipt an accepted payment record leaves for the open
 * wallet. Small builders compose a record, optionally turn it into a split payment or change one
 * member, and give the receipt expected from it. Each row pairs such a record with whether a
 * receipt is made and what it holds. The test body passes the record with the fixed wallet address
 * to the function under test and compares both answers.
 */
#include "payments/receipts.h"

#include <QJsonArray>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Syntactically valid addresses (95 base58 characters) and a transaction id.
const QString wallet = u"Z"_s + QString(94, u'a');
const QString recipient = u"Z"_s + QString(94, u'b');
const QString other = u"Z"_s + QString(94, u'c');
const QString txid = QString(64, u'e');

QJsonObject destination(const QString &address, qint64 amount)
{
    return { { u"address"_s, address }, { u"amount"_s, amount } };
}

// The owner is the same address that the test passes as the open wallet, so a record passes the id
// and owner checks unless a row changes those members.
QJsonObject record(const QJsonArray &destinations)
{
    return { { u"id"_s, txid }, { u"owner"_s, wallet }, { u"historyDestinations"_s, destinations } };
}

QJsonObject split(const QJsonArray &destinations, const QJsonValue &index)
{
    // The three parts add up to 400 + 350 + 250 = 1000, the amount of the single recipient used in
    // the accepted rows.
    QJsonObject split = record(destinations);
    split.insert(u"parts"_s,
        QJsonArray { QJsonObject { { u"atoms"_s, 400 } }, QJsonObject { { u"atoms"_s, 350 } },
            QJsonObject { { u"atoms"_s, 250 } } });
    // An undefined index leaves the member out altogether, which is how the row for a missing
    // index is built.
    if (!index.isUndefined())
        split.insert(u"partIndex"_s, index);
    return split;
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    // The object is taken by value, so the change stays in this copy and the rows do not affect
    // each other.
    object.insert(key, value);
    return object;
}

QJsonObject receipt(const QJsonArray &destinations)
{
    return { { u"owner"_s, wallet }, { u"destinations"_s, destinations } };
}

} // namespace

// Which receipt an accepted payment leaves: the record's checks, the
// recipients kept, and the part amounts of a split payment.
class TstReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceptedReceipt_data();
    void acceptedReceipt();
};

void TstReceipts::acceptedReceipt_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QJsonObject>("expected");

    const QJsonArray one { destination(recipient, 1000) };
    const QJsonArray two { destination(recipient, 1000), destination(other, 0) };

    QTest::newRow("one recipient") << record(one) << true << receipt(one);
    QTest::newRow("recipients in payment order, zero amount kept") << record(two) << true << receipt(two);
    QTest::newRow("invalid recipient dropped")
        << record({ destination(u"nonsense"_s, 5), destination(recipient, 1000), destination(other, -1) }) << true
        << receipt(one);
    QTest::newRow("no valid recipient") << record({ destination(u"nonsense"_s, 5) }) << false << QJsonObject();
    QTest::newRow("no recipients") << record({}) << false << QJsonObject();
    QTest::newRow("id not lowercase hex") << with(record(one), u"id"_s, QString(64, u'E')) << false << QJsonObject();
    QTest::newRow("id too short") << with(record(one), u"id"_s, QString(63, u'e')) << false << QJsonObject();
    QTest::newRow("owner is another wallet") << with(record(one), u"owner"_s, other) << false << QJsonObject();
    QTest::newRow("owner missing") << with(record(one), u"owner"_s, QJsonValue()) << false << QJsonObject();

    // The index counts from 0. The recipient keeps the address, but the receipt shows the 400
    // atoms of part 0 instead of the full 1000.
    QTest::newRow("split: first part's atoms") << split(one, 0) << true << receipt({ destination(recipient, 400) });
    QTest::newRow("split: last part's atoms") << split(one, 2) << true << receipt({ destination(recipient, 250) });
    QTest::newRow("split: index missing") << split(one, QJsonValue::Undefined) << false << QJsonObject();
    QTest::newRow("split: index past the parts") << split(one, 3) << false << QJsonObject();
    QTest::newRow("split: negative index") << split(one, -1) << false << QJsonObject();
    QTest::newRow("split: index as text") << split(one, u"1"_s) << false << QJsonObject();
    QTest::newRow("split: two recipients") << split(two, 0) << false << QJsonObject();
    // Index 0 picks the part without atoms; the 5 atoms of the part after it must not be used in
    // its place.
    QJsonObject noAtoms = split(one, 0);
    noAtoms.insert(u"parts"_s, QJsonArray { QJsonObject(), QJsonObject { { u"atoms"_s, 5 } } });
    QTest::newRow("split: part without atoms") << noAtoms << false << QJsonObject();
    // Here index 1 picks the part of zero atoms. An ordinary record keeps a recipient with a zero
    // amount, but a split part of zero refuses the whole receipt.
    QJsonObject zeroAtoms = split(one, 1);
    zeroAtoms.insert(u"parts"_s, QJsonArray { QJsonObject { { u"atoms"_s, 5 } }, QJsonObject { { u"atoms"_s, 0 } } });
    QTest::newRow("split: part of zero atoms") << zeroAtoms << false << QJsonObject();
}

void TstReceipts::acceptedReceipt()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, recorded);
    QFETCH(QJsonObject, expected);

    const std::optional<QJsonObject> made = zarn_receipts::acceptedReceipt(record, wallet);
    // A failed comparison returns from the test, so the receipt below is compared only in rows
    // that expect one.
    QCOMPARE(made.has_value(), recorded);
    if (made)
        QCOMPARE(*made, expected);
}

QTEST_APPLESS_MAIN(TstReceipts)
#include "tst_receipts.moc"
