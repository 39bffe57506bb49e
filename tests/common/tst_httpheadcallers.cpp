/*
 * Gives the same header fields to four readers of HTTP messages and checks that they agree on
 * taking or refusing them: the facade's request reader and its reply reader, the RPC client and
 * the peer server. A small function for each one puts a fitting start line before the fields and
 * reduces that reader's own result type to a bool. The table holds the fields and the one expected
 * answer, so a reader that parses header lines by rules of its own fails a row here.
 */
#include "common/httphead.h"
#include "facade/daemonreply.h"
#include "facade/daemonrequest.h"
#include "peerhttp.h"
#include "rpc/rpcexchange.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each caller's own verdict on a head whose start line suits it, the same
// header fields behind it and the two-byte body "{}": whether it takes it.
// What each answers when it does not (400, 411, 413, a closed connection)
// is its own; whether it takes it is the shared rule's.
bool facadeTakesRequest(const QByteArray &fields)
{
    // The body has two bytes, so a row that is to be taken must give a length of 2.
    const QByteArray received = "POST /get_info HTTP/1.1\r\n" + fields + "\r\n\r\n{}";
    // Only Complete counts as taken; any other kind is a refusal here, whatever its reason.
    return zarn_bridge::judgeHead(received).kind == zarn_bridge::RequestHead::Kind::Complete;
}

bool facadeTakesReply(const QByteArray &fields)
{
    const QByteArray received = "HTTP/1.1 200 OK\r\n" + fields + "\r\n\r\n{}";
    return zarn_bridge::judgeReplyHead(received).kind == zarn_bridge::ReplyHead::Kind::Complete;
}

// Unlike the other three, this reader is handed the head alone, without the blank line and the
// body, so for it the length is only a field to be read.
bool rpcClientTakesReply(const QByteArray &fields)
{
    return zarn_rpchttp::parseHead("HTTP/1.1 200 OK\r\n" + fields).has_value();
}

bool peerServerTakesRequest(const QByteArray &fields)
{
    const QByteArray received = "POST /?action=submit HTTP/1.1\r\n" + fields + "\r\n\r\n{}";
    return zarn_peer::readRequest(received).state == zarn_peer::HttpRequest::State::Complete;
}

} // namespace

class TstHttpHeadCallers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sameVerdict_data();
    void sameVerdict();
};

// Rows with true must satisfy all four readers at once, so they need what the strictest of them
// asks for.
void TstHttpHeadCallers::sameVerdict_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<bool>("taken");

    // Every request reader here wants a length and the peer server a JSON
    // type, so every head carries both unless the row is about them.
    const QByteArray type = "Content-Type: application/json\r\n"_ba;
    // The type ends with a line end and the length begins with one, so the middle part is given
    // without any. A row about the length itself adds its own to the type instead, or there would
    // be two.
    const QByteArray length = "\r\nContent-Length: 2"_ba;
    const auto fields = [&](const QByteArray &middle) { return type + middle + length; };

    QTest::newRow("plain") << type + "Content-Length: 2"_ba << true;
    QTest::newRow("names in any case") << "CONTENT-TYPE: application/json\r\ncontent-LENGTH: 2"_ba << true;
    QTest::newRow("no space after the colon") << "Content-Type:application/json\r\nContent-Length:2"_ba << true;
    QTest::newRow("spaces and tabs around values")
        << "Content-Type: \tapplication/json \r\nContent-Length:\t2 "_ba << true;
    QTest::newRow("tab inside a value") << fields("X-A: a\tb") << true;
    QTest::newRow("bytes above ASCII in a value") << fields("X-Name: \xc5\xbe") << true;
    QTest::newRow("empty value") << fields("X-Empty:") << true;
    QTest::newRow("connection close") << fields("Connection: close") << true;
    // Read as decimal 2, which is the size of the body.
    QTest::newRow("leading zeros in the length") << type + "Content-Length: 02"_ba << true;

    QTest::newRow("space before the colon") << type + "Content-Length : 2"_ba << false;
    QTest::newRow("space before the colon of another field") << fields("Host : x") << false;
    QTest::newRow("space inside a name") << fields("X A: 1") << false;
    QTest::newRow("line without a colon") << fields("Host") << false;
    QTest::newRow("empty name") << fields(": x") << false;
    QTest::newRow("folded line") << fields("X-A: 1\r\n continued") << false;
    // The leading space makes the line a continuation of Content-Type, so it must not count as the
    // length.
    QTest::newRow("folded length") << type + " Content-Length: 2"_ba << false;
    QTest::newRow("transfer encoding chunked") << fields("Transfer-Encoding: chunked") << false;
    QTest::newRow("transfer encoding identity") << fields("Transfer-Encoding: identity") << false;
    // The first length fits the body, so a reader that took the first or the last of the two would
    // accept this head.
    QTest::newRow("same length twice") << type + "Content-Length: 2\r\nContent-Length: 2"_ba << false;
    QTest::newRow("two lengths") << type + "Content-Length: 2\r\nContent-Length: 3"_ba << false;
    QTest::newRow("signed length") << type + "Content-Length: +2"_ba << false;
    QTest::newRow("length as a list") << type + "Content-Length: 2, 2"_ba << false;
    QTest::newRow("hexadecimal length") << type + "Content-Length: 0x2"_ba << false;
    // The value is 2 and would fit the body; the head is refused for its 19 digits alone.
    QTest::newRow("length of 19 digits") << type + "Content-Length: 0000000000000000002"_ba << false;
    QTest::newRow("bare LF between fields") << type + "X-A: 1\nContent-Length: 2"_ba << false;
    // A reader that ends lines at a bare LF sees two lengths here, 5 and 2, while one that waits
    // for CR LF sees only the 2. Two such readers would disagree on where the body ends, so the
    // head is refused.
    QTest::newRow("bare LF hiding a length") << fields("X-A: 1\nContent-Length: 5") << false;
    QTest::newRow("bare CR in a value") << fields("X-A: 1\rX-B: 2") << false;
    // Quotes do not shield a control byte.
    QTest::newRow("bare CR in a quoted challenge")
        << fields("WWW-Authenticate: Digest realm=\"a\rb\", nonce=\"n\"") << false;
    QTest::newRow("CR in a name") << fields("X\r-A: 1") << false;
    QTest::newRow("NUL in a value") << fields("X-A: 1"_ba + '\0') << false;
    QTest::newRow("DEL in a name") << fields("X\x7fZ: 1") << false;
    QTest::newRow("escape in a value") << fields("X-A: \x1b[0m") << false;
    QTest::newRow("vertical tab before the length") << type + "Content-Length:\x0b 2"_ba << false;
}

// QCOMPARE leaves the function at the first mismatch, so a failing row names the first reader that
// differs and says nothing about those after it.
void TstHttpHeadCallers::sameVerdict()
{
    QFETCH(QByteArray, fields);
    QFETCH(bool, taken);

    QCOMPARE(facadeTakesRequest(fields), taken);
    QCOMPARE(facadeTakesReply(fields), taken);
    QCOMPARE(rpcClientTakesReply(fields), taken);
    QCOMPARE(peerServerTakesRequest(fields), taken);
}

QTEST_APPLESS_MAIN(TstHttpHeadCallers)
#include "tst_httpheadcallers.moc"
