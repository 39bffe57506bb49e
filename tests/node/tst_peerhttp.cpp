/*
 * Follows a peer request through its stages: bytes become a request, the request a call, and a
 * JSON object the HTTP answer. Other tests cover the paging of the pool, the envelope by which two
 * nodes see that they are on the same network, and who gets a place when all connections are
 * taken. The functions get all they need as arguments, the time included, so no test waits on a
 * clock. In requests and calls, status 0 means no refusal, and another value is the HTTP status of
 * the refusal.
 */
#include "peerenvelope.h"
#include "peerhttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using State = zarn_peer::HttpRequest::State;

// A well-formed hash of 64 lowercase hex digits; the table of calls uses its uppercase form as a
// bad one.
const QString hashA = QString(64, u'a');

// Builds a POST that is good by itself, with the length taken from the body. The extra text must
// be whole header lines, each with its own \r\n, because the blank line follows directly.
QByteArray post(const QByteArray &body, const QByteArray &extra = {})
{
    return "POST /?action=submit HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// The values follow the order of the fields in Network. 10000 is the staking activation height and
// 1 the rules version, which the envelope rows change one at a time.
zarn_peer::Network network()
{
    return { u"zarn-htp-test"_s, QString(64, u'1'), u"mainnet"_s, QString(), 10000, 1 };
}

} // namespace

// Lets lists of OpenConnection travel as a test column. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(zarn_peer::OpenConnection)

// The server's request reader, call check, answer and pool page, and the
// identity envelope, each without a socket.
class TstPeerHttp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readRequest_data();
    void readRequest();
    void readCall_data();
    void readCall();
    void answer();
    void poolPage();
    void admitConnection_data();
    void admitConnection();
    void work();
    void envelope_data();
    void envelope();
    void envelopeWithoutStakingAndRules();
};

void TstPeerHttp::readRequest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const int incomplete = int(State::Incomplete);
    const int complete = int(State::Complete);
    const int refused = int(State::Refused);
    QTest::newRow("get") << QByteArray("GET /?action=tip HTTP/1.1\r\nHost: x\r\n\r\n") << complete << 0 << QByteArray();
    QTest::newRow("http 1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << complete << 0 << QByteArray();
    // A lone \n does not end a line of the head, even with a proper blank line after it.
    QTest::newRow("bare line feed in head")
        << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << refused << 400 << QByteArray();
    QTest::newRow("post") << post("{}") << complete << 0 << QByteArray("{}");
    QTest::newRow("no blank line yet") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << incomplete << 0
                                       << QByteArray();
    // The length says 2 and one byte has come, so the reader waits instead of refusing.
    QTest::newRow("body not all there") << post("{}").chopped(1) << incomplete << 0 << QByteArray();
    QTest::newRow("http 2") << QByteArray("GET / HTTP/2\r\n\r\n") << refused << 400 << QByteArray();
    // The second space leaves an empty part between method and target.
    QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << refused << 400 << QByteArray();
    QTest::newRow("two parts") << QByteArray("GET HTTP/1.1\r\n\r\n") << refused << 400 << QByteArray();
    QTest::newRow("header without colon")
        << QByteArray("GET / HTTP/1.1\r\nHost\r\n\r\n") << refused << 400 << QByteArray();
    QTest::newRow("header with colon first")
        << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << refused << 400 << QByteArray();
    // Length and body agree here, yet a transfer coding or content coding refuses the request. The
    // next row also shows that header names match in any case.
    QTest::newRow("transfer encoding") << post("{}", "Transfer-Encoding: chunked\r\n") << refused << 400
                                       << QByteArray();
    QTest::newRow("content encoding") << post("{}", "content-encoding: gzip\r\n") << refused << 400 << QByteArray();
    // The second length equals the first, and the repeat alone is enough for a refusal.
    QTest::newRow("two lengths") << post("{}", "Content-Length: 2\r\n") << refused << 400 << QByteArray();
    // The value is 2 and fits the body, but nine digits are too many. A cap on the digits also
    // keeps the number small before it is converted.
    QTest::newRow("nine digit length") << QByteArray(
        "POST / HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 000000002\r\n\r\n{}")
                                       << refused << 400 << QByteArray();
    // Many number parsers take a leading plus, so the digits have to be checked one by one.
    QTest::newRow("signed length") << QByteArray(
        "POST / HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: +2\r\n\r\n{}")
                                   << refused << 400 << QByteArray();
    QTest::newRow("empty length") << QByteArray("POST / HTTP/1.1\r\nContent-Length:\r\n\r\n") << refused << 400
                                  << QByteArray();
    // Refused from the head alone, one byte over the limit, before any of the body is there.
    QTest::newRow("length above limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2097409\r\n\r\n") << refused
                                        << 413 << QByteArray();
    // 2097408 is the largest length taken, so the reader goes on to wait for the body.
    QTest::newRow("length at limit, waiting")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2097408\r\n\r\n")
        << incomplete << 0 << QByteArray();
    // Bytes behind the counted body are not kept for a next request; answers carry Connection:
    // close as well.
    QTest::newRow("bytes after the body") << post("{}") + "G" << refused << 400 << QByteArray();
    // A GET may not announce a body, and a POST, in the next row, may not leave out its length.
    QTest::newRow("get with a body") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}") << refused << 400
                                     << QByteArray();
    QTest::newRow("post without length") << QByteArray("POST / HTTP/1.1\r\nContent-Type: application/json\r\n\r\n")
                                         << refused << 400 << QByteArray();
    // The media type must stand alone, without parameters. Its case does not matter, as the next
    // row shows.
    QTest::newRow("post with charset") << QByteArray("POST / HTTP/1.1\r\nContent-Type: application/json; charset=utf-8"
                                                     "\r\nContent-Length: 2\r\n\r\n{}")
                                       << refused << 400 << QByteArray();
    QTest::newRow("content type case") << QByteArray("POST / HTTP/1.1\r\nContent-Type: Application/JSON"
                                                     "\r\nContent-Length: 2\r\n\r\n{}")
                                       << complete << 0 << QByteArray("{}");
    // The reader does not judge the method. That is left to readCall, which gives 405 for a
    // DELETE.
    QTest::newRow("other method reaches dispatch")
        << QByteArray("PUT / HTTP/1.1\r\n\r\n") << complete << 0 << QByteArray();
    // The value alone is as long as the whole head may be, so the head is too large with or
    // without its blank line. The row without it matters most: waiting for the end would let the
    // buffer go on growing.
    const QByteArray filler = "X-Fill: " + QByteArray(zarn_peer::headLimit, 'a');
    QTest::newRow("head too large, waiting")
        << QByteArray("GET / HTTP/1.1\r\n") + filler << refused << 413 << QByteArray();
    QTest::newRow("head too large") << QByteArray("GET / HTTP/1.1\r\n") + filler + "\r\n\r\n"
                                    << refused << 413 << QByteArray();
    // The filler brings the head to exactly headLimit bytes. The four bytes of the closing
    // \r\n\r\n do not count, so this passes, and a single further byte is refused.
    const QByteArray head = "GET / HTTP/1.1\r\nX-Fill: ";
    const QByteArray atLimit = head + QByteArray(zarn_peer::headLimit - head.size(), 'a');
    QTest::newRow("head at limit") << atLimit + "\r\n\r\n" << complete << 0 << QByteArray();
    QTest::newRow("head one past limit") << atLimit + "a\r\n\r\n" << refused << 413 << QByteArray();
    // There is no line end in here at all: the size of the buffer is enough for the refusal.
    QTest::newRow("buffer past request limit")
        << QByteArray(zarn_peer::requestLimit + 1, 'a') << refused << 413 << QByteArray();
}

void TstPeerHttp::readRequest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    const zarn_peer::HttpRequest request = zarn_peer::readRequest(bytes);
    QCOMPARE(int(request.state), state);
    QCOMPARE(request.status, status);
    QCOMPARE(request.body, body);
}

void TstPeerHttp::readCall_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("action");
    const QByteArray hash = hashA.toLatin1();
    const QByteArray submit = R"({"tx_as_hex":"00ff"})";
    // The paths / and /peer serve the same calls; others get 404.
    QTest::newRow("tip at root") << QByteArray("GET") << QByteArray("/?action=tip") << QByteArray() << 0 << u"tip"_s;
    QTest::newRow("tip at peer") << QByteArray("GET") << QByteArray("/peer?action=tip") << QByteArray() << 0
                                 << u"tip"_s;
    QTest::newRow("other path") << QByteArray("GET") << QByteArray("/peers?action=tip") << QByteArray() << 404 << u""_s;
    QTest::newRow("absolute target") << QByteArray("GET") << QByteArray("http://a.example/?action=tip") << QByteArray()
                                     << 404 << u""_s;
    // A URL parser would take a.example for the host and / for the path, so a check of the parsed
    // path alone would let this through.
    QTest::newRow("authority") << QByteArray("GET") << QByteArray("//a.example/?action=tip") << QByteArray() << 404
                               << u""_s;
    QTest::newRow("fragment") << QByteArray("GET") << QByteArray("/?action=tip#x") << QByteArray() << 404 << u""_s;
    // A key may not come twice, even with the same value, and an unknown key is refused as well.
    QTest::newRow("action twice") << QByteArray("GET") << QByteArray("/peer?action=tip&action=tip") << QByteArray()
                                  << 400 << u""_s;
    QTest::newRow("unknown key") << QByteArray("GET") << QByteArray("/peer?action=tip&x=1") << QByteArray() << 400
                                 << u""_s;
    // The action exists but the method is wrong. A 405 still names the action, and the test
    // compares it.
    QTest::newRow("tip by post") << QByteArray("POST") << QByteArray("/?action=tip") << QByteArray("{}") << 405
                                 << u"tip"_s;
    QTest::newRow("submit by get") << QByteArray("GET") << QByteArray("/?action=submit") << QByteArray() << 405
                                   << u"submit"_s;
    // Without an action the method decides: 404 for GET, 405 for POST.
    QTest::newRow("no action") << QByteArray("GET") << QByteArray("/") << QByteArray() << 404 << u""_s;
    QTest::newRow("no action by post") << QByteArray("POST") << QByteArray("/") << QByteArray() << 405 << u""_s;
    QTest::newRow("unknown action") << QByteArray("GET") << QByteArray("/?action=blocks") << QByteArray() << 404
                                    << u"blocks"_s;
    QTest::newRow("other method") << QByteArray("DELETE") << QByteArray("/?action=tip") << QByteArray() << 405
                                  << u"tip"_s;
    QTest::newRow("header 0") << QByteArray("GET") << QByteArray("/?action=header&height=0") << QByteArray() << 0
                              << u"header"_s;
    // 18 digits are the most a height may have, and such a number fits a qint64. The limit is on
    // the digits: the next row, 10 to the power of 18, would fit too but has 19.
    QTest::newRow("header 18 digits") << QByteArray("GET") << QByteArray("/?action=header&height=999999999999999999")
                                      << QByteArray() << 0 << u"header"_s;
    QTest::newRow("header 19 digits") << QByteArray("GET") << QByteArray("/?action=header&height=1000000000000000000")
                                      << QByteArray() << 400 << u"header"_s;
    // 0 by itself is good, a zero in front of other digits is not, so a height has one spelling
    // only.
    QTest::newRow("header leading zero") << QByteArray("GET") << QByteArray("/?action=header&height=01") << QByteArray()
                                         << 400 << u"header"_s;
    QTest::newRow("header empty height") << QByteArray("GET") << QByteArray("/?action=header&height=") << QByteArray()
                                         << 400 << u"header"_s;
    QTest::newRow("header no height") << QByteArray("GET") << QByteArray("/?action=header") << QByteArray() << 400
                                      << u"header"_s;
    QTest::newRow("header negative") << QByteArray("GET") << QByteArray("/?action=header&height=-1") << QByteArray()
                                     << 400 << u"header"_s;
    QTest::newRow("round") << QByteArray("GET") << "/?action=round&height=1&parent=" + hash << QByteArray() << 0
                           << u"round"_s;
    // Height 0 is good for a header but not for a round, which also has to name its parent.
    QTest::newRow("round at 0") << QByteArray("GET") << "/?action=round&height=0&parent=" + hash << QByteArray() << 400
                                << u"round"_s;
    QTest::newRow("round bad parent") << QByteArray("GET") << "/?action=round&height=1&parent=" + hash.toUpper()
                                      << QByteArray() << 400 << u"round"_s;
    QTest::newRow("pool") << QByteArray("GET") << QByteArray("/?action=pool") << QByteArray() << 0 << u"pool"_s;
    // An empty after is the same as none and asks for the first page.
    QTest::newRow("pool empty after") << QByteArray("GET") << QByteArray("/?action=pool&after=") << QByteArray() << 0
                                      << u"pool"_s;
    QTest::newRow("pool after") << QByteArray("GET") << "/?action=pool&after=" + hash << QByteArray() << 0 << u"pool"_s;
    QTest::newRow("pool bad after") << QByteArray("GET") << QByteArray("/?action=pool&after=abc") << QByteArray() << 400
                                    << u"pool"_s;
    QTest::newRow("submit") << QByteArray("POST") << QByteArray("/?action=submit") << submit << 0 << u"submit"_s;
    // The body must be an object with tx_as_hex as its only member. The rows below add that it
    // must be a string with an even number of hex digits, since two make a byte.
    QTest::newRow("submit extra member") << QByteArray("POST") << QByteArray("/?action=submit")
                                         << QByteArray(R"({"tx_as_hex":"00ff","x":1})") << 400 << u"submit"_s;
    QTest::newRow("submit odd hex") << QByteArray("POST") << QByteArray("/?action=submit")
                                    << QByteArray(R"({"tx_as_hex":"00f"})") << 400 << u"submit"_s;
    QTest::newRow("submit number") << QByteArray("POST") << QByteArray("/?action=submit")
                                   << QByteArray(R"({"tx_as_hex":12})") << 400 << u"submit"_s;
    QTest::newRow("submit array") << QByteArray("POST") << QByteArray("/?action=submit") << QByteArray("[]") << 400
                                  << u"submit"_s;
    QTest::newRow("submit at limit") << QByteArray("POST") << QByteArray("/?action=submit")
                                     << R"({"tx_as_hex":")" + QByteArray(zarn_peer::submitHexLimit, 'a') + "\"}" << 0
                                     << u"submit"_s;
    // Two digits more, not one, keep the count even, so the length is the only cause of the
    // refusal.
    QTest::newRow("submit past limit") << QByteArray("POST") << QByteArray("/?action=submit")
                                       << R"({"tx_as_hex":")" + QByteArray(zarn_peer::submitHexLimit + 2, 'a') + "\"}"
                                       << 400 << u"submit"_s;
}

void TstPeerHttp::readCall()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, action);
    const zarn_peer::PeerCall call = zarn_peer::readCall(method, target, body);
    QCOMPARE(call.status, status);
    // The action is not compared for 400 and 404, so in those rows the last column only informs
    // the reader.
    if (status == 0 || status == 405)
        QCOMPARE(call.action, action);
}

void TstPeerHttp::answer()
{
    // Compares the whole answer byte for byte, header order included. The length 7 is that of the
    // compact {"a":1}.
    QCOMPARE(zarn_peer::httpAnswer(200, { { u"a"_s, 1 } }),
        QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
                   "Connection: close\r\nContent-Length: 7\r\n\r\n{\"a\":1}"));
    // The body has 10 bytes before the text, 19 of text and 2 after it, which makes 31. The reason
    // phrase is a plain Error.
    const QByteArray refused = zarn_peer::httpAnswer(404, { { u"error"_s, u"Request unavailable"_s } });
    QVERIFY(refused.startsWith("HTTP/1.1 404 Error\r\n"));
    QVERIFY(refused.endsWith("Content-Length: 31\r\n\r\n{\"error\":\"Request unavailable\"}"));

    // {"b":"..."} is 8 bytes around the text.
    const QJsonObject atLimit { { u"b"_s, QString(zarn_peer::answerLimit - 8, u'x') } };
    QVERIFY(zarn_peer::httpAnswer(200, atLimit).startsWith("HTTP/1.1 200 OK\r\n"));
    // One character more takes the body past the limit. The answer is then replaced as a whole,
    // status included: the caller asked for 200 and gets 503.
    const QJsonObject overLimit { { u"b"_s, QString(zarn_peer::answerLimit - 7, u'x') } };
    QCOMPARE(zarn_peer::httpAnswer(200, overLimit),
        QByteArray("HTTP/1.1 503 Error\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
                   "Connection: close\r\nContent-Length: 26\r\n\r\n{\"error\":\"Response limit\"}"));
}

void TstPeerHttp::poolPage()
{
    // 20 distinct ids in ascending order.
    QList<zarn_peer::PoolRow> rows;
    // 62 zeros and two hex digits, so the ids end in 00 to 13 and sort in the order of i.
    for (int i = 0; i < 20; ++i)
        rows.append({ QString(62, u'0') + QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')), u"00"_s });

    QJsonObject page = zarn_peer::poolPage(rows, {});
    // A page holds 16 rows at most. next is the last id handed out, not the first one left, and
    // goes back in as after for the following page.
    QCOMPARE(page.value(u"transactions"_s).toArray().size(), 16);
    QCOMPARE(page.value(u"next"_s).toString(), rows.at(15).idHash);
    QCOMPARE(page.value(u"transactions"_s).toArray().first().toObject(),
        (QJsonObject { { u"id_hash"_s, rows.at(0).idHash }, { u"tx_blob"_s, u"00"_s } }));

    // after is exclusive: the page begins behind row 15, so rows 16 to 19 remain. The empty next
    // says that nothing follows.
    page = zarn_peer::poolPage(rows, rows.at(15).idHash);
    QCOMPARE(page.value(u"transactions"_s).toArray().size(), 4);
    QCOMPARE(page.value(u"transactions"_s).toArray().first().toObject().value(u"id_hash"_s), rows.at(16).idHash);
    QCOMPARE(page.value(u"next"_s).toString(), QString());

    // This id sorts behind all 20, so nothing is left to hand out.
    page = zarn_peer::poolPage(rows, QString(64, u'f'));
    QVERIFY(page.value(u"transactions"_s).toArray().isEmpty());
    QCOMPARE(page.value(u"next"_s).toString(), QString());

    // The characters of one page: a row that would pass 4194304 ends it.
    const QList<zarn_peer::PoolRow> big { { rows.at(0).idHash, QString(zarn_peer::poolPageCharacters - 2, u'a') },
        { rows.at(1).idHash, u"00"_s },
        { rows.at(2).idHash, u"00"_s } };
    // The first blob is two characters short of the limit and the second has two, so both fit
    // exactly. The third would go over, and next names the second.
    page = zarn_peer::poolPage(big, {});
    QCOMPARE(page.value(u"transactions"_s).toArray().size(), 2);
    QCOMPARE(page.value(u"next"_s).toString(), rows.at(1).idHash);

    // The first row is over the limit by itself and ends the page while it is still empty. The
    // small row behind it is not tried, and next stays empty because no id was handed out.
    const QList<zarn_peer::PoolRow> tooBig { { rows.at(0).idHash, QString(zarn_peer::poolPageCharacters + 2, u'a') },
        { rows.at(1).idHash, u"00"_s } };
    page = zarn_peer::poolPage(tooBig, {});
    QVERIFY(page.value(u"transactions"_s).toArray().isEmpty());
    QCOMPARE(page.value(u"next"_s).toString(), QString());
}

void TstPeerHttp::envelope_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value"); // undefined: left out
    QTest::addColumn<bool>("matches");
    // The protocol number plays no part in the match: the built value, a text and no value at all
    // pass alike.
    QTest::newRow("as built") << u"peer_protocol"_s << QJsonValue(2) << true;
    QTest::newRow("any protocol") << u"peer_protocol"_s << QJsonValue(u"x"_s) << true;
    QTest::newRow("no protocol") << u"peer_protocol"_s << QJsonValue(QJsonValue::Undefined) << true;
    // A reply without an id passes, but one with our own id does not: that would be this node
    // answering itself.
    QTest::newRow("no peer id") << u"peer_id"_s << QJsonValue(QJsonValue::Undefined) << true;
    QTest::newRow("own peer id") << u"peer_id"_s << QJsonValue(u"me"_s) << false;
    QTest::newRow("other network") << u"network"_s << QJsonValue(u"zarn-htp-other"_s) << false;
    QTest::newRow("no network") << u"network"_s << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("other genesis") << u"genesis"_s << QJsonValue(QString(64, u'2')) << false;
    QTest::newRow("staking as text") << u"staking_activation_height"_s << QJsonValue(u"10000"_s) << false;
    // JSON has a single kind of number, so 10000.0 is the same as 10000. In the next row, cutting
    // 10000.5 to an integer before comparing would make it match.
    QTest::newRow("staking as 10000.0") << u"staking_activation_height"_s << QJsonValue(10000.0) << true;
    QTest::newRow("staking 10000.5") << u"staking_activation_height"_s << QJsonValue(10000.5) << false;
    QTest::newRow("other staking") << u"staking_activation_height"_s << QJsonValue(10001) << false;
    QTest::newRow("no staking") << u"staking_activation_height"_s << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("other rules") << u"zarn_rules_version"_s << QJsonValue(2) << false;
    QTest::newRow("no rules") << u"zarn_rules_version"_s << QJsonValue(QJsonValue::Undefined) << false;
    // The result has to be present and has to be an object; an array will not do.
    QTest::newRow("result array") << u"result"_s << QJsonValue(QJsonArray {}) << false;
    QTest::newRow("no result") << u"result"_s << QJsonValue(QJsonValue::Undefined) << false;
}

void TstPeerHttp::envelope()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(bool, matches);
    // Starts from a good reply of another node and sets or removes one member, so a mismatch has a
    // single cause.
    QJsonObject reply = zarn_peer::envelope(network(), u"other"_s, { { u"height"_s, 5 } });
    if (value.isUndefined())
        reply.remove(member);
    else
        reply.insert(member, value);
    QCOMPARE(zarn_peer::envelopeMatches(network(), u"me"_s, reply), matches);
}

void TstPeerHttp::envelopeWithoutStakingAndRules()
{
    zarn_peer::Network open = network();
    // -1 stands for a network without this value: envelope leaves the member out, and
    // envelopeMatches with the same network does not ask for it.
    open.stakingActivationHeight = -1;
    open.rulesVersion = -1;
    const QJsonObject built = zarn_peer::envelope(open, u"other"_s, {});
    QVERIFY(!built.contains(u"staking_activation_height"_s));
    QVERIFY(!built.contains(u"zarn_rules_version"_s));
    QVERIFY(zarn_peer::envelopeMatches(open, u"me"_s, built));
    QCOMPARE(built.value(u"capabilities"_s).toArray(), (QJsonArray { u"pool"_s, u"submit"_s }));
    // The other side checks what this one leaves out.
    QVERIFY(!zarn_peer::envelopeMatches(network(), u"me"_s, built));
}

void TstPeerHttp::admitConnection_data()
{
    using Open = QList<zarn_peer::OpenConnection>;
    using Resting = QHash<QString, qint64>;
    using Work = QHash<QString, double>;
    QTest::addColumn<Open>("open");
    QTest::addColumn<Resting>("resting");
    QTest::addColumn<QString>("address");
    QTest::addColumn<Work>("work"); // decayed units by address; absent: 0
    QTest::addColumn<bool>("accept");
    // An index into open, or -1 when no connection has to go.
    QTest::addColumn<int>("evict");
    QTest::addColumn<bool>("rest"); // the evicted connection's address rests
    // Must stay equal to the time the test slot passes in, since the other times are set against
    // it.
    const qint64 now = 100000;
    // A deadline counts as missed once it is reached: one millisecond less than headDeadlineMs is
    // in time, the full span on the next line is not.
    const qint64 fresh = now - zarn_peer::headDeadlineMs + 1;
    const qint64 overdue = now - zarn_peer::headDeadlineMs;
    // Eight places, each held by another address.
    const auto full = [](qint64 acceptedAt, bool headDone) {
        Open open;
        for (int i = 0; i < zarn_peer::maximumConnections; ++i)
            open.append({ u"127.0.0.%1"_s.arg(i + 2), acceptedAt, headDone });
        return open;
    };
    const QString one = u"127.0.0.1"_s;
    QTest::newRow("empty") << Open {} << Resting {} << one << Work {} << true << -1 << false;
    QTest::newRow("second from one address")
        << Open { { one, now, false } } << Resting {} << one << Work {} << true << -1 << false;
    // An address may hold two places. That one of them is overdue does not help, and places are
    // still free, so the refusal comes from this limit alone.
    QTest::newRow("third from one address")
        << Open { { one, now, true }, { one, overdue, false } } << Resting {} << one << Work {} << false << -1 << false;
    QTest::newRow("two from another address") << Open { { u"127.0.0.2"_s, now, false }, { u"127.0.0.2"_s, now, false } }
                                              << Resting {} << one << Work {} << true << -1 << false;
    QTest::newRow("seven open") << full(now, false).mid(1) << Resting {} << one << Work {} << true << -1 << false;
    QTest::newRow("full, heads pending within the deadline")
        << full(fresh, false) << Resting {} << one << Work {} << false << -1 << false;
    // Once the head is done and no body is pending, age no longer counts: these connections wait
    // for the node, not for their client.
    QTest::newRow("full, requests waiting for the node")
        << full(overdue - 10000, true) << Resting {} << one << Work {} << false << -1 << false;
    Open mixed = full(overdue, false);
    mixed[2].acceptedAt = overdue - 500; // the longest waiting
    mixed[5].acceptedAt = overdue - 900;
    mixed[5].headDone = true; // older, but its request is being served
    // The address that loses its place this way also has to rest, which keeps it from taking the
    // place straight back.
    QTest::newRow("full, the longest-overdue head gives way")
        << mixed << Resting {} << one << Work {} << true << 2 << true;
    // There are overdue heads to evict here too, but the limit of two per address still refuses
    // the newcomer.
    Open sameAddressFull = full(overdue, false);
    sameAddressFull[0].address = one;
    sameAddressFull[1].address = one;
    QTest::newRow("full, and the address holds two")
        << sameAddressFull << Resting {} << one << Work {} << false << -1 << false;
    // The map holds the time at which the rest ends. One millisecond before it the address is
    // refused; at that very time, in the next row, it gets in although its entry is still there.
    QTest::newRow("address resting after it gave way")
        << Open {} << Resting { { one, now + 1 } } << one << Work {} << false << -1 << false;
    QTest::newRow("rest over") << Open {} << Resting { { one, now } } << one << Work {} << true << -1 << false;
    QTest::newRow("another address resting")
        << mixed << Resting { { u"127.0.0.9"_s, now + 1000 } } << one << Work {} << true << 2 << true;

    // A body has its own deadline from the end of the head, longer by the
    // time its bytes so far take at the floor rate.
    const qint64 headEnd = now - zarn_peer::bodyDeadlineMs;
    // Eight requests accepted 60000 ms ago whose bodies are still coming in. The old acceptedAt
    // shows that it stops counting when the head is done; from then on headDoneAt counts.
    const auto bodies = [&](qint64 headDoneAt) {
        Open open = full(now - 60000, true);
        for (zarn_peer::OpenConnection &c : open) {
            c.bodyPending = true;
            c.headDoneAt = headDoneAt;
        }
        return open;
    };
    QTest::newRow("full, bodies within their deadline")
        << bodies(headEnd + 1) << Resting {} << one << Work {} << false << -1 << false;
    Open lateBody = bodies(headEnd + 1);
    // One millisecond earlier than the others, which is just enough to reach the deadline.
    lateBody[3].headDoneAt = headEnd;
    QTest::newRow("full, a late body gives way") << lateBody << Resting {} << one << Work {} << true << 3 << true;
    // All eight are 1000 ms past the plain deadline. Two times the floor in bytes earns more extra
    // time than that, so seven stay; one byte less than the floor does not, so index 6 is late.
    Open steadyBody = bodies(headEnd - 1000);
    for (zarn_peer::OpenConnection &c : steadyBody)
        c.bodyBytes = 2 * zarn_peer::bodyRateFloor;
    steadyBody[6].bodyBytes = zarn_peer::bodyRateFloor - 1; // slower than the floor
    QTest::newRow("full, a body below the floor rate gives way")
        << steadyBody << Resting {} << one << Work {} << true << 6 << true;
    // Index 1 is a head 100 ms late, index 4 a body 500 ms late. Each is measured from its own
    // deadline, so the body goes.
    Open lateBoth = bodies(headEnd + 1);
    lateBoth[1].headDone = false;
    lateBoth[1].bodyPending = false;
    lateBoth[1].acceptedAt = overdue - 100;
    lateBoth[4].headDoneAt = headEnd - 500;
    QTest::newRow("full, the longest late of a head and a body gives way")
        << lateBoth << Resting {} << one << Work {} << true << 4 << true;

    // Without a late one, the address with clearly the most work gives up a
    // place: first a connection still sending, else the one taken last.
    Open busy = full(now - 1000, true);
    busy[2].address = u"127.0.0.5"_s; // 127.0.0.5 holds 2 and 3
    busy[2].acceptedAt = now - 500;
    const Work busyWork { { u"127.0.0.5"_s, 100 }, { u"127.0.0.6"_s, 90 } };
    // Index 2 came at now - 500 and index 3 at now - 1000, so index 2 was taken last and goes. Its
    // address does not rest, because it missed no deadline.
    QTest::newRow("full, the busiest address's last-taken gives way")
        << busy << Resting {} << one << busyWork << true << 2 << false;
    // Index 3 is now the older of the two but has not finished its head, so it goes before the one
    // whose request is already complete.
    Open busySending = busy;
    busySending[3].headDone = false;
    busySending[3].acceptedAt = now - 2000;
    QTest::newRow("full, the busiest address's sending one gives way")
        << busySending << Resting {} << one << busyWork << true << 3 << false;
    // 28 units against the newcomer's 10 are not enough of a lead, while 100 against 0 were.
    QTest::newRow("full, the busiest not clearly busier")
        << busy << Resting {} << one << Work { { u"127.0.0.5"_s, 28 }, { one, 10 } } << false << -1 << false;
    QTest::newRow("full, the newcomer the busiest")
        << busy << Resting {} << u"127.0.0.6"_s << busyWork << false << -1 << false;
    QTest::newRow("full, a late one before the busiest")
        << lateBody << Resting {} << one << Work { { u"127.0.0.9"_s, 100 } } << true << 3 << true;
}

void TstPeerHttp::admitConnection()
{
    QFETCH(QList<zarn_peer::OpenConnection>, open);
    using Resting = QHash<QString, qint64>;
    // The alias is needed because the comma in QHash<QString, qint64> would split the arguments of
    // the macro.
    QFETCH(Resting, resting);
    QFETCH(QString, address);
    using Work = QHash<QString, double>;
    QFETCH(Work, work);
    QFETCH(bool, accept);
    QFETCH(int, evict);
    QFETCH(bool, rest);
    const zarn_peer::Admission admission = zarn_peer::admitConnection(open, resting, address, 100000, work);
    QCOMPARE(admission.accept, accept);
    QCOMPARE(int(admission.evict), evict);
    // rest has a meaning only together with an eviction; without one its value is left open and
    // counts as false here.
    QCOMPARE(admission.evict >= 0 && admission.rest, rest);
}

void TstPeerHttp::work()
{
    const qint64 halfLife = zarn_peer::workHalfLifeMs;
    // 8 units at time 1000 are read in full at that time and as 2 after two half-lives: 8, 4, 2.
    zarn_peer::Work work = zarn_peer::addWork({}, 8, 1000, halfLife);
    QCOMPARE(zarn_peer::workAt(work, 1000, halfLife), 8.0);
    QCOMPARE(zarn_peer::workAt(work, 1000 + 2 * halfLife, halfLife), 2.0);
    // New units go on top of what is left by then: after one half-life 8 has become 4, and 4 + 1 =
    // 5.
    work = zarn_peer::addWork(work, 1, 1000 + halfLife, halfLife);
    QCOMPARE(zarn_peer::workAt(work, 1000 + halfLife, halfLife), 5.0);
    // A clock that steps back takes nothing off.
    QCOMPARE(zarn_peer::workAt(work, 0, halfLife), 5.0);
}

// The class with Q_OBJECT lives in this source, so the moc output has to be included after it for
// its slots to be found.
QTEST_APPLESS_MAIN(TstPeerHttp)
#include "tst_peerhttp.moc"
