/*
 * Tests the rules by which a relay pass chooses peers and pool rows, remembers verdicts until they
 * expire, and checks a pool page pulled from a peer. The cases name pool rows by small numbers:
 * helpers turn a number into an id of fixed width and back, so expected selections read as plain
 * index lists. Everything runs on values built in memory, with the rotation, window and current
 * time passed in as arguments, which makes the results repeatable.
 */
#include "poolrelay.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The id of pool row `n`: 64 hexadecimal digits that sort by n.
QString rowId(int n)
{
    // Zero padding to a fixed width is what makes text order follow n; unpadded, 16 would be "10"
    // and sort before "2".
    return u"%1"_s.arg(n, 64, 16, QLatin1Char('0'));
}

QList<zarn_peer::PoolRow> poolOf(int count)
{
    QList<zarn_peer::PoolRow> rows;
    for (int n = 0; n < count; ++n)
        rows.append({ rowId(n), u"%1"_s.arg(n, 4, 16, QLatin1Char('0')) });
    return rows;
}

QList<int> indexes(const QList<zarn_peer::PoolRow> &rows)
{
    QList<int> out;
    for (const zarn_peer::PoolRow &row : rows)
        out.append(row.idHash.toInt(nullptr, 16));
    return out;
}

QJsonObject entry(const QString &id, const QString &blob = u"00aa"_s)
{
    return { { u"id_hash"_s, id }, { u"tx_blob"_s, blob } };
}

QJsonObject page(const QJsonArray &transactions, const QString &next)
{
    return { { u"transactions"_s, transactions }, { u"next"_s, next } };
}

} // namespace

// The relay pass's rules: targets and their rotation, the rows a pass picks,
// verdict expiry and the checks on a peer's pool page.
class TstPoolRelay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void targets_data();
    void targets();
    void selection_data();
    void selection();
    void verdicts();
    void expiry_data();
    void expiry();
    void pulledPage_data();
    void pulledPage();
    void gatewayUrl_data();
    void gatewayUrl();
};

void TstPoolRelay::targets_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("poolPeers");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QStringList>("expected");

    const QStringList three { u"http://a"_s, u"http://b"_s, u"http://c"_s };
    // The rotation is 3 while the list is empty, so a remainder by its size must not be taken.
    QTest::newRow("no candidates") << QStringList() << three << 3 << QStringList();
    QTest::newRow("no pool peers") << three << QStringList() << 0 << QStringList();
    QTest::newRow("answer order kept") << three << three << 0 << three;
    // 4 % 3 is 1, so the list starts at index 1 and wraps round to the first.
    QTest::newRow("rotation 4 starts with the second")
        << three << three << 4 << QStringList { u"http://b"_s, u"http://c"_s, u"http://a"_s };
    QTest::newRow("rotation 5 starts with the third")
        << three << three << 5 << QStringList { u"http://c"_s, u"http://a"_s, u"http://b"_s };
    // Dropping b leaves a, c in candidate order, and a rotation of 1 gives c, a. Following the
    // order of poolPeers would give a, c instead.
    QTest::newRow("peers without pool left out")
        << three << QStringList { u"http://c"_s, u"http://a"_s } << 1 << QStringList { u"http://c"_s, u"http://a"_s };
    QTest::newRow("pool peer that is no candidate")
        << QStringList { u"http://a"_s } << QStringList { u"http://z"_s } << 0 << QStringList();
}

void TstPoolRelay::targets()
{
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, poolPeers);
    QFETCH(int, rotation);
    QFETCH(QStringList, expected);
    const QSet<QString> capable(poolPeers.cbegin(), poolPeers.cend());
    QCOMPARE(zarn_peer::relayTargets(candidates, capable, rotation), expected);
}

void TstPoolRelay::selection_data()
{
    QTest::addColumn<int>("poolSize");
    QTest::addColumn<QList<int>>("seen"); // indexes of ids seen by the last pass
    QTest::addColumn<int>("window");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("nextWindow");

    const QList<int> none;
    QList<int> allOf20;
    for (int n = 0; n < 20; ++n)
        allOf20.append(n);

    QTest::newRow("empty pool") << 0 << none << 3 << none << 3;
    QTest::newRow("more than 8 new: the smallest ids") << 12 << none << 0 << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7 } << 8;
    // With fewer than 8 rows the window goes once round, 1, 2, 0, and no row is taken twice. It
    // then ends at (1 + 3) % 3 = 1.
    QTest::newRow("3 rows none new window 1") << 3 << QList<int> { 0, 1, 2 } << 1 << QList<int> { 1, 2, 0 } << 1;
    QTest::newRow("20 rows none new window 5") << 20 << allOf20 << 5 << QList<int> { 5, 6, 7, 8, 9, 10, 11, 12 } << 13;
    // Window 6 is brought into a pool of 4 as 6 % 4 = 2. Four rows are taken from there, and (2 +
    // 4) % 4 is 2 again.
    QTest::newRow("window past a shrunken pool")
        << 4 << QList<int> { 0, 1, 2, 3 } << 6 << QList<int> { 2, 3, 0, 1 } << 2;
    // New rows first; the window then skips them as already taken, and moves
    // on by the number of rows selected in all.
    QList<int> seenButTwo = allOf20;
    seenButTwo.removeAll(3);
    seenButTwo.removeAll(15);
    // Rows 3 and 15 use two of the 8 places. The window starts at 2, passes over 3 and fills the
    // other six with 2, 4, 5, 6, 7, 8. It moves to 2 + 8 = 10.
    QTest::newRow("new rows then the window") << 20 << seenButTwo << 2 << QList<int> { 3, 15, 2, 4, 5, 6, 7, 8 } << 10;
    // The window moves by at least the number of rows selected.
    QList<int> seenButLast = allOf20;
    for (int n = 13; n < 20; ++n)
        seenButLast.removeAll(n);
    // Seven new rows leave one place, which goes to row 0. The window moves by all 8 selected,
    // from 0 to 8.
    QTest::newRow("new rows outside the window")
        << 20 << seenButLast << 0 << QList<int> { 13, 14, 15, 16, 17, 18, 19, 0 } << 8;
}

void TstPoolRelay::selection()
{
    QFETCH(int, poolSize);
    QFETCH(QList<int>, seen);
    QFETCH(int, window);
    QFETCH(QList<int>, selected);
    QFETCH(int, nextWindow);

    const QList<zarn_peer::PoolRow> rows = poolOf(poolSize);
    QSet<QString> seenIds;
    for (int n : seen)
        seenIds.insert(rowId(n));
    // A seen id that has left the pool plays no part.
    seenIds.insert(rowId(999));

    const zarn_peer::PoolSelection result = zarn_peer::selectRows(rows, seenIds, window);
    QCOMPARE(indexes(result.rows), selected);
    QCOMPARE(result.window, nextWindow);
    // Equal size together with the containment checks below proves that current holds exactly the
    // pool's ids, so the departed 999 is gone.
    QCOMPARE(result.current.size(), poolSize);
    for (const zarn_peer::PoolRow &row : rows)
        QVERIFY(result.current.contains(row.idHash));
}

void TstPoolRelay::verdicts()
{
    const QHash<QString, qint64> map { { u"k"_s, 1000 } };
    // The stored number is the expiry time, and a verdict is valid strictly before it: at 999, but
    // no longer at 1000.
    QVERIFY(zarn_peer::verdictValid(map, u"k"_s, 999));
    QVERIFY(!zarn_peer::verdictValid(map, u"k"_s, 1000));
    QVERIFY(!zarn_peer::verdictValid(map, u"other"_s, 0));

    const QString fingerprint(64, u'f');
    QCOMPARE(zarn_peer::localKey(fingerprint), u"local:"_s + fingerprint);
    QCOMPARE(zarn_peer::gatewayKey(fingerprint), u"gateway:"_s + fingerprint);
    QCOMPARE(zarn_peer::peerKey(u"http://p:80/peer"_s, fingerprint), u"http://p:80/peer:"_s + fingerprint);
}

void TstPoolRelay::expiry_data()
{
    QTest::addColumn<int>("live"); // entries expiring after now
    QTest::addColumn<int>("expired"); // entries expiring before now
    QTest::addColumn<int>("kept");

    QTest::newRow("expired dropped") << 3 << 5 << 3;
    // With both counts 0 the test inserts a single entry that expires at now. dropExpired() keeps
    // it, although verdictValid() already refuses a verdict at its expiry time.
    QTest::newRow("expiring right now kept") << 0 << 0 << 1;
    // The limit applies to what is left: 4106 entries shrink to 4096 and stay.
    QTest::newRow("full after dropping: kept") << 4096 << 10 << 4096;
    // One live entry too many clears the whole map; it is not trimmed to the limit.
    QTest::newRow("over the limit after dropping: emptied") << 4097 << 10 << 0;
}

void TstPoolRelay::expiry()
{
    QFETCH(int, live);
    QFETCH(int, expired);
    QFETCH(int, kept);
    const qint64 now = 1'000'000;
    QHash<QString, qint64> map;
    for (int n = 0; n < live; ++n)
        map.insert(u"live%1"_s.arg(n), now + 1 + n);
    for (int n = 0; n < expired; ++n)
        map.insert(u"old%1"_s.arg(n), now - 1 - n);
    if (live == 0 && expired == 0)
        map.insert(u"edge"_s, now);
    zarn_peer::dropExpired(map, now, 4096);
    QCOMPARE(map.size(), kept);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        QVERIFY(it.value() >= now);
}

void TstPoolRelay::pulledPage_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("rows");

    const QString a = rowId(1), b = rowId(2), c = rowId(3);
    QTest::newRow("two rows, next is the last") << page({ entry(a), entry(b) }, b) << QString() << true << 2;
    QTest::newRow("two rows, empty next") << page({ entry(a), entry(b) }, {}) << QString() << true << 2;
    QTest::newRow("empty page, empty next") << page({}, {}) << QString() << true << 0;
    QTest::newRow("no next member") << QJsonObject { { u"transactions"_s, QJsonArray { entry(a) } } } << QString()
                                    << true << 1;
    QTest::newRow("after the cursor") << page({ entry(b), entry(c) }, {}) << a << true << 2;
    // The cursor is exclusive: ids must be strictly greater than it, so a page that repeats the
    // cursor's row is refused.
    QTest::newRow("first id equals the cursor") << page({ entry(a), entry(b) }, {}) << a << false << 0;
    QTest::newRow("first id before the cursor") << page({ entry(a) }, {}) << b << false << 0;
    QTest::newRow("not ascending") << page({ entry(b), entry(a) }, {}) << QString() << false << 0;
    QTest::newRow("repeated id") << page({ entry(a), entry(a) }, {}) << QString() << false << 0;
    QTest::newRow("next not the last id") << page({ entry(a), entry(b) }, a) << QString() << false << 0;
    QTest::newRow("next on an empty page") << page({}, a) << QString() << false << 0;
    QTest::newRow("next not a hash") << page({ entry(a) }, u"zz"_s) << QString() << false << 0;
    QTest::newRow("transactions missing") << QJsonObject { { u"next"_s, QString() } } << QString() << false << 0;
    QTest::newRow("transactions not an array")
        << QJsonObject { { u"transactions"_s, u"x"_s } } << QString() << false << 0;
    // rowId(1) has no letters, so upper-casing alone changes nothing; turning its zeros into A
    // gives an id of the right length with upper-case digits.
    QTest::newRow("uppercase id") << page({ entry(a.toUpper().replace(u'0', u'A')) }, {}) << QString() << false << 0;
    QTest::newRow("odd blob") << page({ entry(a, u"abc"_s) }, {}) << QString() << false << 0;
    QTest::newRow("empty blob") << page({ entry(a, QString()) }, {}) << QString() << false << 0;
    QTest::newRow("entry not an object") << page({ 5 }, {}) << QString() << false << 0;

    QJsonArray sixtyFive;
    for (int n = 1; n <= 65; ++n)
        sixtyFive.append(entry(rowId(n)));
    QJsonArray sixtyFour = sixtyFive;
    sixtyFour.removeLast();
    QTest::newRow("64 entries") << page(sixtyFour, {}) << QString() << true << 64;
    QTest::newRow("65 entries") << page(sixtyFive, {}) << QString() << false << 0;

    // Two blobs of 2097152 digits reach the page limit of 4194304 exactly; one more entry of four
    // digits exceeds it. The same 2097152 is the limit for a single row, which two further digits
    // break.
    const QString half(2097152, u'a');
    QTest::newRow("blobs at the page limit") << page({ entry(a, half), entry(b, half) }, {}) << QString() << true << 2;
    QTest::newRow("blobs past the page limit")
        << page({ entry(a, half), entry(b, half), entry(c) }, {}) << QString() << false << 0;
    QTest::newRow("blob past the row limit") << page({ entry(a, half + u"00"_s) }, {}) << QString() << false << 0;
}

void TstPoolRelay::pulledPage()
{
    QFETCH(QJsonObject, result);
    QFETCH(QString, after);
    QFETCH(bool, valid);
    QFETCH(int, rows);
    const zarn_peer::PulledPage page = zarn_peer::readPulledPage(result, after);
    QCOMPARE(page.valid, valid);
    // A refused page returns no rows at all, not even the good ones before the bad entry.
    QCOMPARE(page.rows.size(), rows);
    // A missing next reads as an empty string here, which is what the page has to report too.
    if (valid)
        QCOMPARE(page.next, result.value(u"next"_s).toString());
}

void TstPoolRelay::gatewayUrl_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"https://g.example/w.php"_s << u"https://g.example/w.php?route=send_raw_transaction"_s;
    // Both route items go and a single new one is added at the end; net=main is kept.
    QTest::newRow("other items stay, route replaced")
        << u"https://g.example/w.php?net=main&route=get_info&route=x"_s
        << u"https://g.example/w.php?net=main&route=send_raw_transaction"_s;
}

void TstPoolRelay::gatewayUrl()
{
    QFETCH(QString, gateway);
    QFETCH(QString, expected);
    QCOMPARE(zarn_peer::gatewaySubmitUrl(gateway).toString(), expected);
}

QTEST_APPLESS_MAIN(TstPoolRelay)
#include "tst_poolrelay.moc"
