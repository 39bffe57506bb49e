/*
 * Tests the zarn_peer functions that check JSON from a peer and turn it into records, along with
 * the ordering of chain heads and the hash of a blob. Small helpers build a well-formed object,
 * and the rows then spoil a property of it, so that a refusal points to one rule. A slot ending in
 * _data fills a table; Qt Test then runs the slot of the same name once per row, and QFETCH picks
 * up the columns by name.
 */
#include "peerrecords.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Both are valid hashes, and hashA sorts before hashB, which the tie-break checks in ranking()
// depend on.
const QString hashA = QString(64, u'a');
const QString hashB = QString(64, u'b');

QJsonObject headerObject(const QJsonValue &height, const QJsonValue &work, const QString &hash = hashA)
{
    return { { u"height"_s, height }, { u"hash"_s, hash }, { u"wide_cumulative_difficulty"_s, work } };
}

// A round of `blocks` blobs beginning at count 10.
QJsonObject round(int blocks, const QJsonValue &nextHeight, const QString &last = hashA)
{
    // The blob count and nextHeight are independent, so rows can make them disagree. They fit
    // together when nextHeight is 10 + blocks, as in round(2, 12).
    QJsonArray list;
    for (int i = 0; i < blocks; ++i)
        list.append(u"00ff"_s);
    return { { u"blocks"_s, list }, { u"next_height"_s, nextHeight }, { u"last_block"_s, last } };
}

QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

// The peer component's records and checks, each on its own.
class TstPeerRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validators();
    void ranking();
    void header_data();
    void header();
    void readRound_data();
    void readRound();
    void roundLimits();
    void accepted_data();
    void accepted();
    void fingerprint();
};

void TstPeerRecords::validators()
{
    QVERIFY(zarn_peer::validHash(hashA));
    QVERIFY(!zarn_peer::validHash(QString(63, u'a')));
    QVERIFY(!zarn_peer::validHash(QString(65, u'a')));
    QVERIFY(!zarn_peer::validHash(QString(63, u'a') + u"A"_s));
    QVERIFY(!zarn_peer::validHash(QString(63, u'a') + u"g"_s));

    QVERIFY(zarn_peer::validHex(u"00"_s, 2));
    QVERIFY(zarn_peer::validHex(u"aBcD"_s, 4));
    QVERIFY(!zarn_peer::validHex(QString(), 2));
    QVERIFY(!zarn_peer::validHex(u"0"_s, 2));
    // Four digits are even and hexadecimal, so it is the limit of 3 that refuses them.
    QVERIFY(!zarn_peer::validHex(u"0000"_s, 3));
    QVERIFY(!zarn_peer::validHex(u"0g"_s, 2));
}

void TstPeerRecords::ranking()
{
    // Work is padded with zeros to 32 digits, which makes text order agree with numeric order;
    // unpadded, "2" would sort after "10".
    const zarn_peer::Head small { 5, hashA, QString(31, u'0') + u"2"_s };
    // Work 0x10 is 16 against 2. This head is lower and has the larger hash, so it can win by work
    // alone.
    const zarn_peer::Head big { 4, hashB, QString(30, u'0') + u"10"_s };
    const zarn_peer::Head tie { 5, hashB, small.work };
    QVERIFY(big.outranks(small));
    QVERIFY(!small.outranks(big));
    // Equal work: the smaller hash wins; nothing outranks itself.
    QVERIFY(small.outranks(tie));
    QVERIFY(!tie.outranks(small));
    QVERIFY(!small.outranks(small));
    QVERIFY(small == (zarn_peer::Head { 5, hashA, small.work }));
    QVERIFY(!(small == tie));
    QCOMPARE(zarn_peer::Head().height, 0);
}

void TstPeerRecords::header_data()
{
    QTest::addColumn<QJsonObject>("header");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("work");

    const QString one = QString(31, u'0') + u"1"_s;
    // The header numbers blocks from 0 while Head::height is a count of blocks, so the result is
    // one more: 0 gives 1, and 7 gives 8.
    QTest::newRow("height 0 is one block") << headerObject(0, u"0x1"_s) << true << qint64(1) << one;
    QTest::newRow("upper-case digits after the prefix")
        << headerObject(7, u"0xABC"_s) << true << qint64(8) << QString(29, u'0') + u"abc"_s;
    // 32 digits, or 128 bits, is the widest work accepted; the next row has a 33rd digit and is
    // refused, not cut short.
    QTest::newRow("32 digits") << headerObject(1, u"0x"_s + QString(32, u'f')) << true << qint64(2)
                               << QString(32, u'f');
    QTest::newRow("33 digits") << headerObject(1, u"0x1"_s + QString(32, u'0')) << false << qint64(0) << QString();
    QTest::newRow("bare prefix") << headerObject(1, u"0x"_s) << false << qint64(0) << QString();
    QTest::newRow("upper-case X") << headerObject(1, u"0X1"_s) << false << qint64(0) << QString();
    QTest::newRow("no work at all") << headerObject(1, u"0x000"_s) << false << qint64(0) << QString();
    QTest::newRow("work as a number") << headerObject(1, 5) << false << qint64(0) << QString();
    QTest::newRow("not hexadecimal") << headerObject(1, u"0x1g"_s) << false << qint64(0) << QString();
    QTest::newRow("height as text") << headerObject(u"1"_s, u"0x1"_s) << false << qint64(0) << QString();
    QTest::newRow("height 1.5") << headerObject(1.5, u"0x1"_s) << false << qint64(0) << QString();
    QTest::newRow("negative height") << headerObject(-1, u"0x1"_s) << false << qint64(0) << QString();
    QTest::newRow("upper-case hash") << headerObject(1, u"0x1"_s, hashA.toUpper()) << false << qint64(0) << QString();
}

void TstPeerRecords::header()
{
    QFETCH(QJsonObject, header);
    QFETCH(bool, read);
    QFETCH(qint64, height);
    QFETCH(QString, work);

    // No row yields these values, so comparing with them afterwards shows that a refused header
    // leaves head untouched.
    const zarn_peer::Head before { 99, hashB, QString(32, u'9') };
    zarn_peer::Head head = before;
    QCOMPARE(zarn_peer::parseHeader(header, head), read);
    if (read)
        QCOMPARE(head, (zarn_peer::Head { height, hashA, work }));
    else
        QCOMPARE(head, before);
}

void TstPeerRecords::readRound_data()
{
    QTest::addColumn<QJsonObject>("round");
    QTest::addColumn<qint64>("targetHeight");
    QTest::addColumn<bool>("read");

    QTest::newRow("two blocks, no transactions member") << round(2, 12) << qint64(20) << true;
    QTest::newRow("three blocks with transactions")
        << with(round(3, 13), u"transactions"_s, QJsonArray { u"abcd"_s }) << qint64(20) << true;
    // The round starts at 10, so two blocks end at 12, the target height. There the last hash has
    // to equal the target's, as the next row shows with hashB.
    QTest::newRow("last round ends at the candidate") << round(2, 12, hashA) << qint64(12) << true;
    QTest::newRow("last round ends elsewhere") << round(2, 12, hashB) << qint64(12) << false;
    QTest::newRow("passes the candidate") << round(3, 13) << qint64(12) << false;
    // In this row and the one below, the heights are consistent, so the block count decides: two
    // or three are taken, one or four refused.
    QTest::newRow("one block") << round(1, 11) << qint64(20) << false;
    QTest::newRow("four blocks") << round(4, 14) << qint64(20) << false;
    QTest::newRow("next height off by one") << round(2, 13) << qint64(20) << false;
    QTest::newRow("next height as text") << round(2, u"12"_s) << qint64(20) << false;
    QTest::newRow("blocks not an array") << with(round(2, 12), u"blocks"_s, u"00"_s) << qint64(20) << false;
    QTest::newRow("transactions an object")
        << with(round(2, 12), u"transactions"_s, QJsonObject()) << qint64(20) << false;
    QTest::newRow("last block upper case") << round(2, 12, hashA.toUpper()) << qint64(20) << false;
    QTest::newRow("empty blob") << with(round(2, 12), u"blocks"_s, QJsonArray { u"00"_s, u""_s }) << qint64(20)
                                << false;
    QTest::newRow("odd blob") << with(round(2, 12), u"blocks"_s, QJsonArray { u"00"_s, u"000"_s }) << qint64(20)
                              << false;
    QTest::newRow("blob not hexadecimal")
        << with(round(2, 12), u"transactions"_s, QJsonArray { u"zz"_s }) << qint64(20) << false;
    QTest::newRow("blob not text") << with(round(2, 12), u"transactions"_s, QJsonArray { 12 }) << qint64(20) << false;
}

void TstPeerRecords::readRound()
{
    // QFETCH names the variable after the column, so inside this function round is the fetched
    // object and hides the helper of the same name.
    QFETCH(QJsonObject, round);
    QFETCH(qint64, targetHeight);
    QFETCH(bool, read);

    const zarn_peer::Head target { targetHeight, hashA, QString(31, u'0') + u"9"_s };
    QJsonObject out;
    qint64 next = -1;
    QString last;
    qint64 bytes = -1;
    QCOMPARE(zarn_peer::readRound(round, 10, target, out, next, last, bytes), read);
    if (!read) {
        QVERIFY(out.isEmpty());
        return;
    }
    // keys() returns sorted names. Both members have to be there even when the peer sent no
    // transactions; the array is then empty.
    QCOMPARE(out.keys(), (QStringList { u"blocks"_s, u"transactions"_s }));
    QCOMPARE(out.value(u"blocks"_s), round.value(u"blocks"_s));
    QCOMPARE(out.value(u"transactions"_s).toArray(), round.value(u"transactions"_s).toArray());
    QCOMPARE(next, 10 + round.value(u"blocks"_s).toArray().size());
    // Size is counted in hexadecimal digits, not decoded bytes: two "00ff" blobs give 8, and three
    // plus "abcd" give 16.
    qint64 expected = 0;
    for (const QString &list : { u"blocks"_s, u"transactions"_s }) {
        for (const QJsonValue &blob : round.value(list).toArray())
            expected += blob.toString().size();
    }
    QCOMPARE(bytes, expected);
}

// The bounds on a hostile round: all blobs together, the number of
// transactions and the start count.
void TstPeerRecords::roundLimits()
{
    const zarn_peer::Head target { 100, hashA, QString(31, u'0') + u"9"_s };
    QJsonObject out;
    qint64 next = 0;
    QString last;
    qint64 bytes = 0;

    const qint64 total = 67108864;
    // Each half has 33554430 digits. Two of them and the four digits of "0000" make exactly
    // 67108864, which is still accepted; six digits go over by two.
    const QString half(total / 2 - 2, u'0');
    QJsonObject full = with(round(2, 12), u"blocks"_s, QJsonArray { half, half });
    full.insert(u"transactions"_s, QJsonArray { u"0000"_s });
    QVERIFY(zarn_peer::readRound(full, 10, target, out, next, last, bytes));
    QCOMPARE(bytes, total);
    full.insert(u"transactions"_s, QJsonArray { u"000000"_s });
    QVERIFY(!zarn_peer::readRound(full, 10, target, out, next, last, bytes));

    QJsonArray many;
    for (int i = 0; i < 32768; ++i)
        many.append(u"00"_s);
    // 32768 transactions pass and one more does not. Their digits stay far below the size limit,
    // so the number alone decides.
    QJsonObject crowded = with(round(2, 12), u"transactions"_s, many);
    QVERIFY(zarn_peer::readRound(crowded, 10, target, out, next, last, bytes));
    many.append(u"00"_s);
    crowded.insert(u"transactions"_s, many);
    QVERIFY(!zarn_peer::readRound(crowded, 10, target, out, next, last, bytes));

    // Heights this large do not survive a trip through double, which is exact up to 2^53, so they
    // must be read as 64-bit integers.
    const qint64 max = std::numeric_limits<qint64>::max();
    const zarn_peer::Head far { max - 1, hashA, QString(32, u'f') };
    QVERIFY(zarn_peer::readRound(round(2, max - 1), max - 3, far, out, next, last, bytes));
    // Two blocks from max - 2 end at max, one beyond the target; from max - 3, as above, they land
    // on it.
    QVERIFY(!zarn_peer::readRound(round(2, max), max - 2, far, out, next, last, bytes));
}

void TstPeerRecords::accepted_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("taken");

    const QJsonObject ok { { u"status"_s, u"OK"_s } };
    QTest::newRow("OK, nothing flagged") << ok << true;
    QTest::newRow("OK, every flag false")
        << QJsonObject { { u"status"_s, u"OK"_s }, { u"double_spend"_s, false }, { u"fee_too_low"_s, false } } << true;
    QTest::newRow("busy") << QJsonObject { { u"status"_s, u"BUSY"_s } } << false;
    QTest::newRow("no status") << QJsonObject() << false;
    const char *const flags[] = { "low_mixin",
        "double_spend",
        "invalid_input",
        "invalid_output",
        "too_big",
        "overspend",
        "fee_too_low",
        "too_few_outputs",
        "sanity_check_failed",
        "tx_extra_too_big",
        "nonzero_unlock_time" };
    // Each flag is raised alone on an otherwise good reply, so a flag missing from the check fails
    // its own row.
    for (const char *flag : flags)
        QTest::addRow("OK but %s", flag) << with(ok, QString::fromLatin1(flag), true) << false;
}

void TstPeerRecords::accepted()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, taken);
    QCOMPARE(zarn_peer::accepted(reply), taken);
}

void TstPeerRecords::fingerprint()
{
    QCOMPARE(zarn_peer::fingerprint(QString()),
        QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex()));
    // The text is decoded before hashing, so letter case does not matter. The explicit length is
    // needed because the first byte is zero and would end a C string.
    QCOMPARE(zarn_peer::fingerprint(u"00FF"_s),
        QString::fromLatin1(QCryptographicHash::hash(QByteArray("\x00\xff", 2), QCryptographicHash::Sha256).toHex()));
}

QTEST_APPLESS_MAIN(TstPeerRecords)
#include "tst_peerrecords.moc"
