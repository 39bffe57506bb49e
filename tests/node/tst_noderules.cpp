/*
 * Feeds good and bad input to the zarn_node functions that judge an archive listing, build the
 * launch arguments, read an info reply, space out restarts, and check a network marker, a package
 * hash and the typed peer list. A _data slot fills named rows, and QtTest runs the slot of the
 * same name once per row, which fetches the columns and compares them with the function's result.
 * The rows share no state. Several tables put an accepted value next to the nearest refused one,
 * so a moved limit fails a single row.
 */
#include "common/zarnmainnet.h"
#include "noderules.h"

#include <QTest>

using namespace Qt::StringLiterals;

// QtTest finds the private slots through the meta-object, so nothing here calls them. A _data slot
// must keep the name of its test plus the suffix, or the test has no rows to fetch.
class TstNodeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listing_data();
    void listing();
    void launchLine();
    void info_data();
    void info();
    void backoff_data();
    void backoff();
    void marker_data();
    void marker();
    void packageHash_data();
    void packageHash();
    void peers_data();
    void peers();
};

void TstNodeRules::listing_data()
{
    // Both listings describe the same entries, line for line: names gives the paths, verbose the
    // type letter that starts each line.
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QByteArray>("verbose");
    QTest::addColumn<QString>("top"); // empty: refused

    const QByteArray two = "-rwxr-xr-x 0/0 1 1970-01-01 00:00 a\n-rw-r--r-- 0/0 1 1970-01-01 00:00 b\n";
    QTest::newRow("two files") << QByteArray("node/bin/ridor\nnode/lib/x.so\n") << two << u"node"_s;
    QTest::newRow("windows line ends") << QByteArray("node/bin/ridor\r\nnode/lib/x.so\r\n")
                                       << QByteArray("-r 1\r\n-r 2\r\n") << u"node"_s;
    // Directories pass: here the type letter is d.
    QTest::newRow("directory lines") << QByteArray("node/\nnode/bin/ridor\n") << QByteArray("drwx x\n-rwx y\n")
                                     << u"node"_s;
    // From here to the empty top, the verbose side is the good one from the first row, so only the
    // names can cause the refusal.
    QTest::newRow("absolute") << QByteArray("/node/bin/ridor\n/node/x\n") << two << QString();
    QTest::newRow("dot dot") << QByteArray("node/../ridor\nnode/x\n") << two << QString();
    QTest::newRow("dot") << QByteArray("node/./ridor\nnode/x\n") << two << QString();
    QTest::newRow("backslash") << QByteArray("node/a\\b\nnode/x\n") << two << QString();
    QTest::newRow("colon") << QByteArray("node/c:x\nnode/x\n") << two << QString();
    QTest::newRow("two tops") << QByteArray("node/a\nother/b\n") << two << QString();
    QTest::newRow("empty top") << QByteArray("/\nx\n") << two << QString();
    // Now the names are fine and the type letter decides: l, h and c are refused.
    QTest::newRow("symbolic link") << QByteArray("node/a\nnode/b\n")
                                   << QByteArray("-rw a\nlrwxrwxrwx 0/0 0 b -> /etc/passwd\n") << QString();
    QTest::newRow("hard link") << QByteArray("node/a\nnode/b\n") << QByteArray("-rw a\nhrw b link to a\n") << QString();
    QTest::newRow("device") << QByteArray("node/a\nnode/b\n") << QByteArray("-rw a\ncrw b\n") << QString();
    // Two names against one verbose line would leave the type of the second entry unknown.
    QTest::newRow("verbose one line short") << QByteArray("node/a\nnode/b\n") << QByteArray("-rw a\n") << QString();
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QString();
    QByteArray many, manyVerbose;
    // Indexes 0 to 4096 make 4097 entries, one too many. Each name gets its verbose line, so the
    // count is the only cause.
    for (int i = 0; i < 4097; ++i) {
        many += "node/f" + QByteArray::number(i) + '\n';
        manyVerbose += "-rw f\n";
    }
    QTest::newRow("4097 entries") << many << manyVerbose << QString();
    // Cuts the last entry from both sides, here and with the 6 bytes of its verbose line below,
    // which leaves 4096 matched pairs. The literal must equal the last name the loop wrote.
    many.chop(QByteArray("node/f4096\n").size());
    manyVerbose.chop(6);
    QTest::newRow("4096 entries") << many << manyVerbose << u"node"_s;
    // 5 + 1020 makes a name of 1025 bytes.
    QTest::newRow("name too long") << QByteArray("node/" + QByteArray(1020, 'a') + '\n') << QByteArray("-rw\n")
                                   << QString();
}

void TstNodeRules::listing()
{
    QFETCH(QByteArray, names);
    QFETCH(QByteArray, verbose);
    QFETCH(QString, top);
    // A value no row expects: a refused listing must leave its output alone, and this shows when
    // it does not.
    QString found = u"untouched"_s;
    QCOMPARE(zarn_node::safeArchiveListing(names, verbose, found), !top.isEmpty());
    QCOMPARE(found, top.isEmpty() ? u"untouched"_s : top);
}

void TstNodeRules::launchLine()
{
    // Three different ports show up a swap. The literals are joined before the split, so each
    // piece but the last must end in a space, or two arguments would run together.
    const QStringList expected
        = u"--offline --non-interactive --data-dir /d --p2p-bind-ip 127.0.0.1 --p2p-bind-port 101 "
          u"--rpc-bind-ip 127.0.0.1 --rpc-bind-port 202 --rpc-ssl disabled --no-zmq "
          u"--zmq-rpc-bind-ip 127.0.0.1 --zmq-rpc-bind-port 303 --disable-dns-checkpoints "
          u"--check-updates disabled --max-concurrency 2 --log-file /d/zarn.log "
          u"--max-log-file-size 5000000 --max-log-files 2"_s.split(u' ');
    // Checks the expected list itself: a lost or doubled space above changes the count.
    QCOMPARE(expected.size(), 30);
    QCOMPARE(zarn_node::launchArguments(u"/d"_s, 101, 202, 303), expected);
}

void TstNodeRules::info_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<bool>("good");
    const QJsonObject good {
        { u"status"_s, u"OK"_s },
        { u"nettype"_s, zarn_mainnet::nettype },
        { u"zarn_rules_version"_s, zarn_mainnet::rulesVersion },
        { u"zarn_staking_activation_height"_s, zarn_mainnet::stakingHeight },
        { u"height"_s, 12 },
    };
    // Copies the good reply and changes one member, so each refusal has one cause. An undefined
    // value takes the member out.
    const auto with = [good](const QString &key, const QJsonValue &value) {
        QJsonObject changed = good;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return changed;
    };
    QTest::newRow("good") << good << true;
    // A height of 0 is refused just like a missing one.
    QTest::newRow("height 0") << with(u"height"_s, 0) << false;
    QTest::newRow("no height") << with(u"height"_s, QJsonValue::Undefined) << false;
    QTest::newRow("rules as text") << with(u"zarn_rules_version"_s, u"1"_s) << false;
    QTest::newRow("other network") << with(u"nettype"_s, u"testnet"_s) << false;
    QTest::newRow("other staking height") << with(u"zarn_staking_activation_height"_s, 10001) << false;
    QTest::newRow("busy") << with(u"status"_s, u"BUSY"_s) << false;
}

void TstNodeRules::info()
{
    QFETCH(QJsonObject, result);
    QFETCH(bool, good);
    // Only an accepted reply has to fill this in; what a refused one leaves here is not checked.
    qint64 height = -1;
    QCOMPARE(zarn_node::goodInfo(result, height), good);
    if (good)
        QCOMPARE(height, 12);
}

void TstNodeRules::backoff_data()
{
    QTest::addColumn<int>("restarts");
    QTest::addColumn<int>("delay");
    // The wait starts at 5000 ms and doubles with each restart: 5000 * 2 * 2 * 2 = 40000 after
    // three. The next step would be 80000 and is held at 60000.
    QTest::newRow("first") << 0 << 5000;
    QTest::newRow("second") << 1 << 10000;
    QTest::newRow("third") << 2 << 20000;
    QTest::newRow("fourth") << 3 << 40000;
    QTest::newRow("fifth") << 4 << 60000;
    QTest::newRow("sixth") << 5 << 60000;
    // Doubling 1000 times would overflow an int, so the count has to be bounded before it is used.
    QTest::newRow("many") << 1000 << 60000;
}

void TstNodeRules::backoff()
{
    QFETCH(int, restarts);
    QFETCH(int, delay);
    QCOMPARE(zarn_node::restartDelayMs(restarts), delay);
}

void TstNodeRules::marker_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("matches");
    const QByteArray genesis = zarn_mainnet::genesis.toLatin1();
    QTest::newRow("as written") << zarn_node::networkMarker() << true;
    QTest::newRow("windows line end") << genesis + "\r\n" << true;
    QTest::newRow("spaces") << "  " + genesis + "  " << true;
    QTest::newRow("other hash") << QByteArray(64, 'a') + '\n' << false;
    // Differs only if the genesis hash has a letter in it, since toUpper leaves digits alone.
    QTest::newRow("uppercase") << genesis.toUpper() << false;
    // 64 hash characters and 65 spaces. Trimming would make this match, as in the row with spaces,
    // so the size has to be checked on the raw bytes.
    QTest::newRow("129 bytes") << genesis + QByteArray(65, ' ') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstNodeRules::marker()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, matches);
    QCOMPARE(zarn_node::markerMatches(bytes), matches);
}

void TstNodeRules::packageHash_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // Unlike the marker, the hash is not trimmed: a single line end behind 64 good characters
    // refuses it.
    QTest::newRow("hash") << QByteArray(64, 'a') << true;
    QTest::newRow("65 bytes") << QByteArray(65, 'a') << false;
    QTest::newRow("uppercase") << QByteArray(64, 'A') << false;
    QTest::newRow("line end") << QByteArray(64, 'a') + '\n' << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstNodeRules::packageHash()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QCOMPARE(zarn_node::validPackageHash(text), valid);
}

void TstNodeRules::peers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("peers");
    QTest::addColumn<QString>("error");
    // The first message serves for a bad port and for overlong text, the second for a bad address,
    // the third for too few or too many addresses.
    const QString portText = u"Zadej port 1024–65535 a nejvýše 16 adres uzlů."_s;
    const QString addressText = u"Každý uzel musí mít úplnou HTTP nebo HTTPS adresu bez hesla a fragmentu."_s;
    const QString countText = u"Ulož 1 až 16 známých ZARN peer adres."_s;
    QString sixteen, seventeen;
    QStringList sixteenList;
    for (int i = 0; i < 17; ++i) {
        const QString url = u"https://peer%1.example/p"_s.arg(i);
        // Both texts share the first 16 addresses; index 16 goes into the longer one only.
        if (i < 16) {
            sixteen += url + u'\n';
            sixteenList.append(url);
        }
        seventeen += url + u'\n';
    }
    // Lines are trimmed, blank ones skipped, the host is lowercased and repeats are dropped. 1024
    // is the lowest port taken.
    QTest::newRow("blank lines, spaces, repeats")
        << u"\n  http://a.example/x?node=1  \n\nhttp://a.example/x?node=1\nhttps://B.Example/\n"_s << 1024
        << QStringList { u"http://a.example/x?node=1"_s, u"https://b.example/"_s } << QString();
    // The line end after the last address does not count as a seventeenth. 65535 is the highest
    // port taken.
    QTest::newRow("sixteen") << sixteen << 65535 << sixteenList << QString();
    QTest::newRow("seventeen") << seventeen << 39480 << QStringList() << countText;
    QTest::newRow("only blank lines") << u"\n  \n"_s << 39480 << QStringList() << countText;
    // One bad line refuses the whole text, so the good first address is not returned either.
    QTest::newRow("password") << u"http://a.example/\nhttp://u:p@b.example/"_s << 39480 << QStringList() << addressText;
    QTest::newRow("fragment") << u"http://a.example/#x"_s << 39480 << QStringList() << addressText;
    QTest::newRow("ftp") << u"ftp://a.example/"_s << 39480 << QStringList() << addressText;
    QTest::newRow("no host") << u"http:///x"_s << 39480 << QStringList() << addressText;
    QTest::newRow("port zero") << u"http://a.example:0/"_s << 39480 << QStringList() << addressText;
    QTest::newRow("port 1023") << u"http://a.example/"_s << 1023 << QStringList() << portText;
    QTest::newRow("port 65536") << u"http://a.example/"_s << 65536 << QStringList() << portText;
    // 17 characters of address and 8176 spaces make 8193. Trimmed, this would be one good address,
    // so the limit applies to the text as typed.
    QTest::newRow("8193 characters") << u"http://a.example/"_s + QString(8176, u' ') << 39480 << QStringList()
                                     << portText;
}

void TstNodeRules::peers()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QFETCH(QStringList, peers);
    QFETCH(QString, error);
    const zarn_node::PeerConfiguration parsed = zarn_node::parsePeers(text, port);
    QCOMPARE(parsed.error, error);
    QCOMPARE(parsed.peers, peers);
}

// Runs without an application object, so the functions under test have to do without an event
// loop.
QTEST_APPLESS_MAIN(TstNodeRules)

#include "tst_noderules.moc"
