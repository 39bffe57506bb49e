/*
 * Checks the rules by which a daemon or gateway is accepted as one of the Zarn main network: the
 * form of a local endpoint, the node's own information, its genesis block header and the identity
 * headers of a gateway. Each test slot is run once for every row of the data function that shares
 * its name, and compares one call's result with the row's expected value. The rows are fixed input
 * held in memory, so the tests need no network, share no state and can run in any order.
 */
#include "common/zarnmainnet.h"
#include "facade/nodeidentity.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Malformed text becomes an empty object, which the checks refuse. A typing mistake in a row
// expected to fail would therefore go unnoticed, so new rows need care.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Taken from the program's own constant, so the rows follow it, while the rules version 1 and the
// staking height 10000 are written out in the rows and must be changed by hand.
QByteArray genesis()
{
    return zarn_mainnet::genesis.toLatin1();
}

} // namespace

class TstNodeIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endpoint_data();
    void endpoint();
    void nodeInfo_data();
    void nodeInfo();
    void genesisHeader_data();
    void genesisHeader();
    void gatewayHeaders_data();
    void gatewayHeaders();
};

void TstNodeIdentity::endpoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accepted"); // empty: refused

    QTest::newRow("plain") << u"http://127.0.0.1:18081"_s << u"http://127.0.0.1:18081"_s;
    // The slash is dropped, so both spellings give the same endpoint with an empty path.
    QTest::newRow("trailing slash") << u"http://127.0.0.1:18081/"_s << u"http://127.0.0.1:18081"_s;
    QTest::newRow("lowest port") << u"http://127.0.0.1:1"_s << u"http://127.0.0.1:1"_s;
    QTest::newRow("highest port") << u"http://127.0.0.1:65535"_s << u"http://127.0.0.1:65535"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("localhost") << u"http://localhost:18081"_s << QString();
    QTest::newRow("other loopback address") << u"http://127.0.0.2:18081"_s << QString();
    QTest::newRow("ipv6 loopback") << u"http://[::1]:18081"_s << QString();
    QTest::newRow("https") << u"https://127.0.0.1:18081"_s << QString();
    // No default port is filled in; the port must be written out and lie between 1 and 65535.
    QTest::newRow("no port") << u"http://127.0.0.1"_s << QString();
    QTest::newRow("port 0") << u"http://127.0.0.1:0"_s << QString();
    QTest::newRow("port too large") << u"http://127.0.0.1:65536"_s << QString();
    QTest::newRow("path") << u"http://127.0.0.1:18081/json_rpc"_s << QString();
    QTest::newRow("user information") << u"http://user@127.0.0.1:18081"_s << QString();
    // Nothing stands before the "@", so a check for a non-empty user name alone would let this
    // through.
    QTest::newRow("empty user information") << u"http://@127.0.0.1:18081"_s << QString();
    QTest::newRow("query") << u"http://127.0.0.1:18081/?a=1"_s << QString();
    // The query is present but empty: QUrl::hasQuery() is true here while query() returns an empty
    // string, so testing the text alone would miss it.
    QTest::newRow("empty query") << u"http://127.0.0.1:18081?"_s << QString();
    QTest::newRow("fragment") << u"http://127.0.0.1:18081#x"_s << QString();
    QTest::newRow("not a url") << u"127.0.0.1:18081"_s << QString();
    QTest::newRow("space inside") << u"http://127.0.0.1: 18081"_s << QString();
}

void TstNodeIdentity::endpoint()
{
    QFETCH(QString, text);
    QFETCH(QString, accepted);

    const QUrl url = zarn_bridge::ownNodeEndpoint(text);
    // A refused endpoint comes back as an empty URL, whose text is the empty string, so one
    // comparison serves both accepted and refused rows.
    QCOMPARE(url.toString(), accepted);
    QCOMPARE(url.path(), QString());
}

// Apart from the empty object at the end, a refused row departs from an accepted one in a single
// field, so a failing row names the rule that broke.
void TstNodeIdentity::nodeInfo_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("passes");

    QTest::newRow("main network")
        << QByteArray(R"({"status":"OK","nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":42,"untrusted":false})")
        << true;
    // Both "untrusted" and "status" may be absent; the remaining four fields are enough to pass.
    QTest::newRow("untrusted missing")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":1})")
        << true;
    QTest::newRow("untrusted")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":42,"untrusted":true})")
        << false;
    // When present, the field must be the boolean false. QJsonValue::toBool() turns the text "no"
    // into false, so reading it without a type check would accept this row.
    QTest::newRow("untrusted not a boolean")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":42,"untrusted":"no"})")
        << false;
    QTest::newRow("test network")
        << QByteArray(R"({"nettype":"testnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":42})")
        << false;
    QTest::newRow("other rules")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":2,"zarn_staking_activation_height":10000,"height":42})")
        << false;
    // A number given as text is refused, although a lenient conversion would read "1" as 1.
    QTest::newRow("rules as text")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":"1","zarn_staking_activation_height":10000,"height":42})")
        << false;
    QTest::newRow("other staking height")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":9999,"height":42})")
        << false;
    // The height counts blocks, so a node that has at least its genesis block reports 1 or more.
    QTest::newRow("no blocks yet")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":0})")
        << false;
    QTest::newRow("height missing")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000})") << false;
    // Being above 0 is not enough, the height must be a whole number: 4.5 would pass a plain
    // comparison of doubles.
    QTest::newRow("height fractional")
        << QByteArray(R"({"nettype":"mainnet","zarn_rules_version":1,"zarn_staking_activation_height":10000,"height":4.5})")
        << false;
    QTest::newRow("rules missing")
        << QByteArray(R"({"nettype":"mainnet","zarn_staking_activation_height":10000,"height":42})") << false;
    QTest::newRow("empty") << QByteArray("{}") << false;
}

void TstNodeIdentity::nodeInfo()
{
    QFETCH(QByteArray, info);
    QFETCH(bool, passes);

    QCOMPARE(zarn_bridge::nodeInfoMatches(json(info)), passes);
}

void TstNodeIdentity::genesisHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("passes");

    const QByteArray hash = genesis();
    // The quote just before the closing parenthesis of the first raw string belongs to the JSON
    // and opens the hash; the next raw string starts with the quote that ends it.
    QTest::newRow("genesis") << QByteArray(R"({"height":0,"hash":")" + hash + R"(","orphan_status":false})") << true;
    QTest::newRow("orphan status missing") << QByteArray(R"({"height":0,"hash":")" + hash + R"("})") << true;
    QTest::newRow("orphan") << QByteArray(R"({"height":0,"hash":")" + hash + R"(","orphan_status":true})") << false;
    QTest::newRow("other hash")
        << QByteArray(R"({"height":0,"hash":")" + QByteArray(64, 'a') + R"(","orphan_status":false})") << false;
    // The hash is compared exactly, letter case included.
    QTest::newRow("hash in upper case") << QByteArray(R"({"height":0,"hash":")" + hash.toUpper() + R"("})") << false;
    QTest::newRow("other height") << QByteArray(R"({"height":1,"hash":")" + hash + R"("})") << false;
    // A missing number read with toInt() gives 0, just the height wanted here, so the field's
    // presence has to be checked as well.
    QTest::newRow("height missing") << QByteArray(R"({"hash":")" + hash + R"("})") << false;
    QTest::newRow("empty") << QByteArray("{}") << false;
}

void TstNodeIdentity::genesisHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, passes);

    QCOMPARE(zarn_bridge::genesisHeaderMatches(json(header)), passes);
}

void TstNodeIdentity::gatewayHeaders_data()
{
    QTest::addColumn<QByteArray>("genesis");
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QByteArray>("staking");
    QTest::addColumn<bool>("passes");

    // The three values are compared as text, not as numbers, so there is one accepted spelling for
    // each.
    QTest::newRow("main network") << genesis() << QByteArray("1") << QByteArray("10000") << true;
    // An empty value stands for an absent header, which is also what QNetworkReply::rawHeader()
    // returns for one.
    QTest::newRow("genesis missing") << QByteArray() << QByteArray("1") << QByteArray("10000") << false;
    QTest::newRow("rules missing") << genesis() << QByteArray() << QByteArray("10000") << false;
    QTest::newRow("staking height missing") << genesis() << QByteArray("1") << QByteArray() << false;
    QTest::newRow("other genesis") << QByteArray(64, 'b') << QByteArray("1") << QByteArray("10000") << false;
    QTest::newRow("genesis in upper case") << genesis().toUpper() << QByteArray("1") << QByteArray("10000") << false;
    QTest::newRow("rules with a leading zero") << genesis() << QByteArray("01") << QByteArray("10000") << false;
    QTest::newRow("other rules") << genesis() << QByteArray("2") << QByteArray("10000") << false;
    QTest::newRow("other staking height") << genesis() << QByteArray("1") << QByteArray("9999") << false;
    // Repeated headers are joined with a comma, so two equal values arrive as "1, 1" and are
    // refused even though they agree.
    QTest::newRow("header given twice") << genesis() << QByteArray("1, 1") << QByteArray("10000") << false;
}

void TstNodeIdentity::gatewayHeaders()
{
    // This local variable hides the function genesis() for the rest of the slot.
    QFETCH(QByteArray, genesis);
    QFETCH(QByteArray, rules);
    QFETCH(QByteArray, staking);
    QFETCH(bool, passes);

    QCOMPARE(zarn_bridge::gatewayHeadersMatch(genesis, rules, staking), passes);
}

// No application object is made, as the functions under test need no event loop; a test that waits
// or uses sockets would need another main macro.
QTEST_APPLESS_MAIN(TstNodeIdentity)
#include "tst_nodeidentity.moc"
