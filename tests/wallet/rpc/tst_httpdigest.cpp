/*
 * Calls the Digest and reply-head functions directly on literal bytes, with no child process or
 * connection. One part picks a challenge from a list of header values and turns a challenge into
 * the text of an Authorization header; the other reads a raw reply head into status, length and
 * challenges. Refusal shows as an empty optional or an empty header, and many rows check just
 * that. The tests share no state, so each can run alone.
 */
#include "rpc/httpdigest.h"
#include "rpc/rpcexchange.h"

#include <QCryptographicHash>
#include <QTest>

using namespace Qt::StringLiterals;

// The Digest answer to the wallet RPC child's challenge, and the reading of
// its reply heads.
class TstHttpDigest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choose_data();
    void choose();
    void knownAnswer();
    void noControlBytes();
    void sessionAlgorithm();
    void parseHead_data();
    void parseHead();
};

void TstHttpDigest::choose_data()
{
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<QByteArray>("nonce"); // empty: none chosen
    // Compared only when a challenge is chosen; in the rows that expect none, false is a filler.
    QTest::addColumn<bool>("session");

    // Each challenge has its own nonce, so the nonce of the result tells which one was picked.
    const QByteArray md5 = R"(Digest qop="auth",algorithm=MD5,realm="r",nonce="n1",stale=false)";
    const QByteArray sess = R"(Digest qop="auth",algorithm=MD5-sess,realm="r",nonce="n2",stale=false)";
    QTest::newRow("the child's pair: MD5 first") << QList { md5, sess } << "n1"_ba << false;
    QTest::newRow("MD5 preferred wherever it stands") << QList { sess, md5 } << "n1"_ba << false;
    QTest::newRow("MD5-sess alone") << QList { sess } << "n2"_ba << true;
    QTest::newRow("no algorithm named: MD5")
        << QList { R"(Digest realm="r", nonce="n3", qop="auth,auth-int")"_ba } << "n3"_ba << false;
    // The nonce stands behind the difficult realm, so it is read correctly only if neither the
    // inner comma nor the escaped quotes end the string.
    QTest::newRow("quoted comma and escape")
        << QList { R"(Digest realm="a, \"b\"", nonce="n4", qop="auth")"_ba } << "n4"_ba << false;
    QTest::newRow("Basic only") << QList { R"(Basic realm="r")"_ba } << QByteArray() << false;
    // "auth-int" begins with "auth", so the offer has to be matched as a whole list item, not as a
    // substring.
    QTest::newRow("no qop auth") << QList { R"(Digest realm="r", nonce="n5", qop="auth-int")"_ba } << QByteArray()
                                 << false;
    // A named algorithm other than the MD5 pair rules the challenge out, while a missing one
    // counts as MD5.
    QTest::newRow("SHA-256 only") << QList { R"(Digest realm="r", nonce="n6", qop="auth", algorithm=SHA-256)"_ba }
                                  << QByteArray() << false;
    QTest::newRow("no nonce") << QList { R"(Digest realm="r", qop="auth")"_ba } << QByteArray() << false;
    // The realm's string runs on to the quote before n7. With five quotes in all, the last one
    // opens a string that never ends.
    QTest::newRow("unterminated quote") << QList { R"(Digest realm="r, nonce="n7", qop="auth")"_ba } << QByteArray()
                                        << false;
    // Realm, nonce and opaque go back into our Authorization line.
    QTest::newRow("bare CR in a quoted nonce")
        << QList { "Digest realm=\"r\", nonce=\"n8\rX-Injected: 1\", qop=\"auth\""_ba } << QByteArray() << false;
    // The value holds a backslash before the CR and before the LF. Removing the escapes would
    // leave the bare line break, so escaping must not get it past the check.
    QTest::newRow("CR LF escaped in a quoted realm")
        << QList { "Digest realm=\"r\\\r\\\nX-Injected: 1\", nonce=\"n9\", qop=\"auth\""_ba } << QByteArray() << false;
    QTest::newRow("NUL in a quoted opaque")
        << QList { "Digest realm=\"r\", nonce=\"n10\", qop=\"auth\", opaque=\"o"_ba + '\0' + "\""_ba } << QByteArray()
        << false;
    QTest::newRow("control byte in a token nonce") << QList { "Digest realm=\"r\", nonce=n11\x01, qop=auth"_ba }
                                                   << QByteArray() << false;
    // A refused value rules out only itself; the search goes on to the next in the list.
    QTest::newRow("a clean challenge after a tainted one")
        << QList { "Digest realm=\"r\", nonce=\"n12\n\", qop=\"auth\""_ba,
                   "Digest realm=\"r\", nonce=\"n13\", qop=\"auth\""_ba }
        << "n13"_ba << false;
}

void TstHttpDigest::choose()
{
    QFETCH(QList<QByteArray>, values);
    QFETCH(QByteArray, nonce);
    QFETCH(bool, session);

    const auto chosen = zarn_digest::choose(values);
    QCOMPARE(chosen.has_value(), !nonce.isEmpty());
    if (chosen) {
        QCOMPARE(chosen->nonce, nonce);
        QCOMPARE(chosen->session, session);
    }
}

// The worked example of RFC 2617, section 3.5.
void TstHttpDigest::knownAnswer()
{
    // The adjacent literals join into one string and the suffix covers it all, so the list holds a
    // single challenge.
    const auto chosen = zarn_digest::choose({ R"(Digest realm="testrealm@host.com", qop="auth,auth-int", )"
                                              R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", )"
                                              R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")"_ba });
    QVERIFY(chosen);
    // The client nonce is passed in rather than made up inside, which makes the response
    // reproducible.
    const QByteArray header = zarn_digest::authorization(
        *chosen, "GET", "/dir/index.html", u"Mufasa"_s, u"Circle Of Life"_s, 1, "0a4f113b");
    QVERIFY2(header.contains(R"(response="6629fae49393a05397450978507c4ef1")"), header.constData());
    QVERIFY(header.contains("nc=00000001"));
    QVERIFY(header.contains(R"(opaque="5ccc069c403ebaf9f0171e9517f40e41")"));
    QVERIFY(header.startsWith(R"(Digest username="Mufasa", realm="testrealm@host.com")"));
}

// Text that would end our header line early is never written into it.
void TstHttpDigest::noControlBytes()
{
    const zarn_digest::Challenge clean { "r", "n", "o", false };
    // The accepted case comes first: it shows that the empty results below are due to the control
    // bytes and not to the other arguments.
    QVERIFY(!zarn_digest::authorization(clean, "POST", "/json_rpc", u"u"_s, u"p"_s, 1, "cn").isEmpty());
    QVERIFY(zarn_digest::authorization(clean, "POST", "/json_rpc", u"u\r\nX: 1"_s, u"p"_s, 1, "cn").isEmpty());
    QVERIFY(zarn_digest::authorization({ "r\n", "n", {}, false }, "POST", "/json_rpc", u"u"_s, u"p"_s, 1, "cn")
                .isEmpty());
    QVERIFY(zarn_digest::authorization({ "r", "n\r", {}, false }, "POST", "/json_rpc", u"u"_s, u"p"_s, 1, "cn")
                .isEmpty());
    // 0x7f lies above the printable characters, so a test for bytes below 0x20 alone would miss
    // it.
    QVERIFY(zarn_digest::authorization({ "r", "n", "o\x7f", false }, "POST", "/json_rpc", u"u"_s, u"p"_s, 1, "cn")
                .isEmpty());
    // Quotes and backslashes are escaped, never refused.
    const QByteArray quoted
        = zarn_digest::authorization({ "a\"b\\", "n", {}, false }, "POST", "/json_rpc", u"u"_s, u"p"_s, 1, "cn");
    QVERIFY2(quoted.contains(R"(realm="a\"b\\")"), quoted.constData());
}

void TstHttpDigest::sessionAlgorithm()
{
    const zarn_digest::Challenge challenge { "r", "abc", {}, true };
    const QByteArray header = zarn_digest::authorization(challenge, "POST", "/json_rpc", u"u"_s, u"p"_s, 2, "cn");
    const auto md5
        = [](const QByteArray &text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); };
    // The session variant hashes the user's hash again with both nonces. Each inner hash enters as
    // 32 hex digits, not as 16 raw bytes, and the count 2 is written as 00000002.
    const QByteArray ha1 = md5(md5("u:r:p") + ":abc:cn");
    const QByteArray expected = md5(ha1 + ":abc:00000002:cn:auth:" + md5("POST:/json_rpc"));
    QVERIFY2(header.contains("response=\"" + expected + '"'), header.constData());
    QVERIFY(header.contains("algorithm=MD5-sess"));
}

void TstHttpDigest::parseHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status"); // 0: rejected
    // -1 means that no length was given, as distinct from 0 for an empty body. Rejected rows never
    // compare it.
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("challenges");

    // The heads are passed without the blank line that ends them, so the last header has no CR LF.
    QTest::newRow("reply") << "HTTP/1.1 200 Ok\r\nContent-Type: application/json\r\nContent-Length: 12"_ba << 200
                           << qint64(12) << 0;
    // The two spellings of the header name both count, and the challenges' contents are not judged
    // here.
    QTest::newRow("challenge") << "HTTP/1.1 401 Unauthorized\r\nwww-authenticate: Digest a=1\r\n"
                                  "WWW-Authenticate: Digest b=2\r\ncontent-length: 0"_ba
                               << 401 << qint64(0) << 2;
    QTest::newRow("no length") << "HTTP/1.0 200 OK\r\nServer: x"_ba << 200 << qint64(-1) << 0;
    QTest::newRow("not HTTP") << "SSH-2.0-x"_ba << 0 << qint64(-1) << 0;
    // Four digits are refused rather than read as 200 with a digit left over.
    QTest::newRow("bad status") << "HTTP/1.1 2000 x"_ba << 0 << qint64(-1) << 0;
    QTest::newRow("negative length") << "HTTP/1.1 200 OK\r\nContent-Length: -1"_ba << 0 << qint64(-1) << 0;
    QTest::newRow("two lengths") << "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2"_ba << 0 << qint64(-1)
                                 << 0;
    QTest::newRow("header without colon") << "HTTP/1.1 200 OK\r\nbroken"_ba << 0 << qint64(-1) << 0;
    QTest::newRow("transfer encoding identity") << "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity"_ba << 0
                                                << qint64(-1) << 0;
    // A CR without LF does not end the line; it makes the whole head invalid, not just this
    // challenge.
    QTest::newRow("bare CR in a challenge")
        << "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\rX: 1\", nonce=\"n\", qop=\"auth\""_ba << 0
        << qint64(-1) << 0;
    QTest::newRow("space before the colon") << "HTTP/1.1 200 OK\r\nContent-Length : 5"_ba << 0 << qint64(-1) << 0;
}

void TstHttpDigest::parseHead()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(qint64, length);
    QFETCH(int, challenges);

    const auto parsed = zarn_rpchttp::parseHead(head);
    QCOMPARE(parsed.has_value(), status != 0);
    if (parsed) {
        QCOMPARE(parsed->status, status);
        QCOMPARE(parsed->contentLength, length);
        QCOMPARE(parsed->challenges.size(), challenges);
    }
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstHttpDigest)
#include "tst_httpdigest.moc"
