/*
 * Tests two address filters of zarn_peer. One takes a single endpoint of a local node and gives
 * back the same text or an empty string. The other takes a list of peer URLs and gives back the
 * usable ones, trimmed and without repeats. Tables of named rows drive both, and the cap on the
 * list has a slot of its own.
 */
#include "peeraddress.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which local endpoints and peer URLs the peer component takes.
class TstPeerAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void localEndpoint_data();
    void localEndpoint();
    void peerUrls_data();
    void peerUrls();
    void peerUrlsKeepsSixteen();
};

void TstPeerAddress::localEndpoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    QTest::newRow("node host form") << u"http://127.0.0.1:18081"_s << true;
    QTest::newRow("trailing slash") << u"http://127.0.0.1:18081/"_s << true;
    // Loopback is judged by the address, so this and ::1 pass while the name localhost is refused.
    QTest::newRow("other loopback") << u"http://127.4.5.6:18081"_s << true;
    QTest::newRow("ipv6 loopback") << u"http://[::1]:18081"_s << true;
    QTest::newRow("empty") << QString() << false;
    // Nothing but a root slash may follow the port; even a lone question mark is too much.
    QTest::newRow("rpc path") << u"http://127.0.0.1:18081/json_rpc"_s << false;
    QTest::newRow("query") << u"http://127.0.0.1:18081/?a=b"_s << false;
    QTest::newRow("empty query") << u"http://127.0.0.1:18081/?"_s << false;
    QTest::newRow("fragment") << u"http://127.0.0.1:18081/#x"_s << false;
    QTest::newRow("no port") << u"http://127.0.0.1"_s << false;
    QTest::newRow("port zero") << u"http://127.0.0.1:0"_s << false;
    QTest::newRow("https") << u"https://127.0.0.1:18081"_s << false;
    // QUrl lowercases the scheme as it parses, so this refusal depends on the text itself.
    QTest::newRow("scheme case") << u"HTTP://127.0.0.1:18081"_s << false;
    QTest::newRow("localhost") << u"http://localhost:18081"_s << false;
    QTest::newRow("other address") << u"http://10.0.0.1:18081"_s << false;
    QTest::newRow("user info") << u"http://me@127.0.0.1:18081"_s << false;
    QTest::newRow("user and password") << u"http://me:pw@127.0.0.1:18081"_s << false;
    QTest::newRow("surrounding space") << u" http://127.0.0.1:18081"_s << false;
}

void TstPeerAddress::localEndpoint()
{
    QFETCH(QString, text);
    QFETCH(bool, kept);
    // An accepted endpoint comes back unchanged, with or without its slash.
    QCOMPARE(zarn_peer::localEndpoint(text), kept ? text : QString());
}

void TstPeerAddress::peerUrls_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("plain") << QStringList { u"http://peer.example:39480/"_s, u"https://b.example/p?x=1"_s }
                           << QStringList { u"http://peer.example:39480/"_s, u"https://b.example/p?x=1"_s };
    // Trimming comes before the search for repeats, so three spellings become one entry.
    QTest::newRow("trimmed once") << QStringList {
        u"  http://a.example/ "_s, u"http://a.example/"_s, u"\thttp://a.example/"_s
    } << QStringList { u"http://a.example/"_s };
    QTest::newRow("order kept") << QStringList { u"http://b.example/"_s, u"http://a.example/"_s }
                                << QStringList { u"http://b.example/"_s, u"http://a.example/"_s };
    QTest::newRow("case sensitive repeats") << QStringList { u"http://a.example/X"_s, u"http://a.example/x"_s }
                                            << QStringList { u"http://a.example/X"_s, u"http://a.example/x"_s };
    // Bad entries are dropped without an error. They share one row because a single one getting
    // through would already make the result differ from the empty list.
    QTest::newRow("refused") << QStringList { u"ftp://a.example/"_s,
        u"http://user@a.example/"_s,
        u"http://user:pw@a.example/"_s,
        u"http://a.example/#top"_s,
        u"http:///path"_s,
        u"a.example"_s,
        u"HTTP://a.example/"_s,
        u""_s,
        u"http://a.example:0/"_s,
        u"http://a.example:99999/"_s,
        u"http://a .example/"_s }
                             << QStringList {};
    // The address has 17 characters, so 2031 more make 2048, the longest URL kept.
    const QString longUrl = u"http://a.example/"_s + QString(2048 - 17, u'p');
    QTest::newRow("2048 characters") << QStringList { longUrl } << QStringList { longUrl };
    QTest::newRow("2049 characters") << QStringList { longUrl + u'p' } << QStringList {};
}

void TstPeerAddress::peerUrls()
{
    QFETCH(QStringList, urls);
    QFETCH(QStringList, kept);
    QCOMPARE(zarn_peer::peerUrls(urls), kept);
}

void TstPeerAddress::peerUrlsKeepsSixteen()
{
    QStringList urls;
    for (int i = 0; i < 20; ++i)
        urls.append(u"http://peer%1.example/"_s.arg(i));
    // Of 20 good addresses the first 16 stay, in order; indexes 16 to 19 are cut off.
    QCOMPARE(zarn_peer::peerUrls(urls), urls.mid(0, 16));
}

QTEST_APPLESS_MAIN(TstPeerAddress)
#include "tst_peeraddress.moc"
