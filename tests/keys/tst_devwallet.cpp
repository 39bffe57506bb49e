/*
 * Tests the development wallet from address derivation up to its talk with a node. The free
 * functions for addresses, amounts and replies are checked with fixed tables, then DevWallet
 * itself with a real key file and with a local server process. initTestCase() starts that server
 * and learns its port, and setScenario() replaces the file that tells it how to answer. The tests
 * share one temporary folder: createAndUnlock() leaves a key file there that damagedKeyFile() and
 * nodeReplies() read, so those two cannot run without it. The wallet reports through viewChanged,
 * busy() and error(), which the network tests follow while the event loop runs.
 */
#include "devnetview.h"
#include "devwallet.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Known answers from address_of_seed of localnet/zarnlocal/devnetview.py
// with the test network's chain id: an independent derivation (RFC 8032 key
// generation in pure Python).
const QString addressOfCountingSeed = u"ztd1aoqqpp7tzyil4hlq3umoos6atft6jvrqtosq2xy53sdgiesvgg4a6fd92d23"_s;
const QString addressOfZeroSeed = u"ztd1hnvcppgow2sc2yvdvdicu3ynonsteflxdxrehjr2ybekdc2z3iuqf8626ffc"_s;
// The key file is made with the first 12 characters, "correct hors", which is the shortest length
// allowed. The full text serves only for the second createKey() call, which must be refused.
const QString password = u"correct horse battery"_s;

// The bytes 0 to 31 in order, the input that belongs to addressOfCountingSeed.
QByteArray countingSeed()
{
    QByteArray seed(32, 0);
    for (int i = 0; i < seed.size(); ++i)
        seed[i] = char(i);
    return seed;
}

// 64 equal characters, used for transaction ids, the tip and false chain ids. Lower case hex
// digits make a well-formed value; 'A' and 'F' make one that must be refused.
QString txid(char c)
{
    return QString(64, QLatin1Char(c));
}

// A negative delta is an outgoing transfer, a positive one an incoming transfer.
QJsonObject row(const QString &kind, qint64 delta, qint64 height, const QString &id = txid('a'))
{
    return { { u"kind"_s, kind }, { u"txid"_s, id }, { u"delta_atoms"_s, delta }, { u"height"_s, height } };
}

// A reply that passes all checks while the rows given do. The balance fits the two usual rows:
// 1250000000 - 125010000 = 1124990000. Other histories are accepted with the same balance, so the
// parser does not compare the sum. Height 18 is the upper bound for the height of a row.
QJsonObject reply(const QJsonArray &history)
{
    return { { u"chain_id"_s, DevWallet::chainId() },
        { u"address"_s, addressOfZeroSeed },
        { u"height"_s, 18 },
        { u"tip"_s, txid('f') },
        { u"confirmed_atoms"_s, 1124990000 },
        { u"spendable_atoms"_s, 1124990000 },
        { u"history"_s, history } };
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class TstDevWallet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before the tests, and if it fails, none of them runs.
    void initTestCase();
    void cleanupTestCase();
    void addressKnownAnswer();
    void validAddress_data();
    void validAddress();
    void formatAtoms_data();
    void formatAtoms();
    void replyRules_data();
    void replyRules();
    // Slots run in the order of declaration, so this one must stay above damagedKeyFile() and
    // nodeReplies(), which need its key file.
    void createAndUnlock();
    void damagedKeyFile_data();
    void damagedKeyFile();
    void endpoint_data();
    void endpoint();
    void nodeReplies_data();
    void nodeReplies();
    void newerRefreshWins();
    void demo();

private:
    // A failed check inside this helper returns from the helper only: the test is marked as
    // failed, but the calling slot goes on.
    void setScenario(const QJsonObject &view);

    // Members are destroyed in reverse order, so the server process goes before the folder that
    // holds its scenario file.
    QTemporaryDir folder;
    QProcess server;
    // Set once the server has named its port; has no slash at the end.
    QString endpointUrl;
};

void TstDevWallet::initTestCase()
{
    QVERIFY(folder.isValid());
    // The scenario file is in place before the server starts with its path.
    setScenario({});
    server.setProgram(QStringLiteral(ZARN_SOURCE_DIR "/localnet/zarn-devnet-view"));
    server.setArguments(
        { u"--chain-id"_s, DevWallet::chainId(), u"--scenario"_s, folder.filePath(u"scenario.json"_s) });
    server.start();
    QVERIFY(server.waitForStarted());
    // The port is not known in advance: the server prints it as its first line. Waiting for a
    // whole line avoids reading half a number.
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 20000);
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    QVERIFY2(line.startsWith(u"port "_s), qPrintable(line));
    // Drops the five characters of "port ", so "port 8123" leaves "8123".
    endpointUrl = u"http://127.0.0.1:"_s + line.mid(5);
}

void TstDevWallet::cleanupTestCase()
{
    // kill() only sends the signal; the wait lets the process end before its QProcess object is
    // destroyed.
    server.kill();
    server.waitForFinished();
}

// Written beside and renamed, so the server sees a new file every time.
void TstDevWallet::setScenario(const QJsonObject &view)
{
    const QString path = folder.filePath(u"scenario.json"_s);
    QFile file(path + u".new"_s);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json({ { u"devnet_view"_s, view } }));
    file.close();
    // QFile::rename does not overwrite an existing file, so the old one has to go first. The
    // result of the removal is ignored because the first call finds nothing to remove.
    QFile::remove(path);
    QVERIFY(QFile::rename(file.fileName(), path));
}

// Compares the derivation with the fixed answers above. A seed of 31 bytes gives an empty string,
// not an address.
void TstDevWallet::addressKnownAnswer()
{
    QCOMPARE(zarn_devnet::seedAddress(countingSeed()), addressOfCountingSeed);
    QCOMPARE(zarn_devnet::seedAddress(QByteArray(32, 0)), addressOfZeroSeed);
    QCOMPARE(zarn_devnet::seedAddress(QByteArray(31, 0)), QString());
    QVERIFY(DevWallet::validAddress(addressOfCountingSeed));
}

// An address has 64 characters: the prefix "ztd1", 52 for the key and, from index 56, a checksum
// of 8. Each bad row breaks one of these parts or the length.
void TstDevWallet::validAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    const QString good = addressOfZeroSeed;
    QString lastBitB = good;
    // Index 55 is the last key character. 52 base32 characters carry 260 bits and a 32-byte key
    // fills 256, so four bits are left over; b has the value 1 and would set one of them.
    lastBitB[55] = u'b';
    QString badSum = good;
    // The replacement depends on the present character, so the text surely changes and remains a
    // valid digit. The key character below is swapped in the same way.
    badSum[63] = good[63] == u'0' ? u'1' : u'0';
    QString otherKey = good;
    otherKey[10] = good[10] == u'a' ? u'b' : u'a';

    QTest::newRow("good") << good << true;
    QTest::newRow("other good") << addressOfCountingSeed << true;
    QTest::newRow("56th character b") << lastBitB << false;
    // Index 4 is the first key character. The copy is needed because replace() edits the string in
    // place.
    QTest::newRow("upper case letter") << QString(good).replace(4, 1, good.mid(4, 1).toUpper()) << false;
    QTest::newRow("upper case checksum") << good.left(56) + good.mid(56).toUpper() << false;
    QTest::newRow("checksum wrong") << badSum << false;
    QTest::newRow("key changed") << otherKey << false;
    QTest::newRow("short") << good.chopped(1) << false;
    // validAddress() does not trim. Spaces around a watch address are accepted by refresh(), as
    // endpoint() shows.
    QTest::newRow("trailing space") << good + u' ' << false;
    QTest::newRow("prefix") << u"ztd2"_s + good.mid(4) << false;
    QTest::newRow("empty") << QString() << false;
}

void TstDevWallet::validAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(DevWallet::validAddress(text), valid);
}

// One unit is 100000000 atoms, so 1124990000 atoms are 11,2499. Zeros at the end of the fraction
// are dropped, and the comma too when nothing follows it. Whole units are grouped in threes with a
// space.
void TstDevWallet::formatAtoms_data()
{
    QTest::addColumn<qint64>("atoms");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << qint64(1124990000) << u"11,2499"_s;
    QTest::newRow("negative") << qint64(-125010000) << u"-1,2501"_s;
    QTest::newRow("trailing zeros") << qint64(1250000000) << u"12,5"_s;
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("one atom") << qint64(1) << u"0,00000001"_s;
    QTest::newRow("groups") << qint64(123456700000000) << u"1 234 567"_s;
    QTest::newRow("three digits") << qint64(12300000000) << u"123"_s;
    // The magnitude of the smallest qint64 does not fit in a qint64, so the sign cannot be removed
    // by plain negation, which would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-92 233 720 368,54775808"_s;
}

void TstDevWallet::formatAtoms()
{
    QFETCH(qint64, atoms);
    QFETCH(QString, text);
    QCOMPARE(zarn_devnet::formatAtoms(atoms), text);
}

// The bad rows change one value in a good reply. With an empty watch the address in the reply is
// not compared; otherwise the two must be equal.
void TstDevWallet::replyRules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("watch");
    QTest::addColumn<int>("rows"); // -1: refused

    const QJsonArray two { row(u"transfer"_s, -125010000, 16), row(u"transfer"_s, 1250000000, 13) };
    QTest::newRow("good") << json(reply(two)) << addressOfZeroSeed << 2;
    QTest::newRow("no watch") << json(reply(two)) << QString() << 2;
    QTest::newRow("other address") << json(reply(two)) << addressOfCountingSeed << -1;
    QJsonObject wrongChain = reply(two);
    wrongChain[u"chain_id"_s] = txid('0');
    QTest::newRow("wrong network") << json(wrongChain) << QString() << -1;
    QJsonObject overSpend = reply(two);
    // One atom above the confirmed balance; equal amounts, as in the good reply, are allowed.
    overSpend[u"spendable_atoms"_s] = 1124990001;
    QTest::newRow("spendable above confirmed") << json(overSpend) << QString() << -1;
    QJsonObject noHeight = reply(two);
    noHeight.remove(u"height"_s);
    QTest::newRow("height missing") << json(noHeight) << QString() << -1;
    QJsonObject upperTip = reply(two);
    upperTip[u"tip"_s] = txid('F');
    QTest::newRow("tip upper case") << json(upperTip) << QString() << -1;
    // A transfer may leave the balance unchanged, but a mining row with 0 atoms is refused.
    QTest::newRow("transfer of 0") << json(reply({ row(u"transfer"_s, 0, 1) })) << QString() << 1;
    QTest::newRow("mining of 0") << json(reply({ row(u"mining"_s, 0, 1) })) << QString() << -1;
    // Row heights run from 1 to the height of the reply, here 18, so 19 and 0 lie just outside.
    QTest::newRow("row above height") << json(reply({ row(u"transfer"_s, 5, 19) })) << QString() << -1;
    QTest::newRow("row at height 0") << json(reply({ row(u"transfer"_s, 5, 0) })) << QString() << -1;
    QTest::newRow("txid upper case") << json(reply({ row(u"transfer"_s, 5, 3, txid('A')) })) << QString() << -1;
    QTest::newRow("unknown kind") << json(reply({ row(u"gift"_s, 5, 3) })) << QString() << -1;
    QJsonObject fraction = row(u"transfer"_s, 5, 3);
    // JSON numbers may have a fraction; the amount must be refused then, not rounded.
    fraction[u"delta_atoms"_s] = 2.5;
    QTest::newRow("delta not whole") << json(reply({ fraction })) << QString() << -1;
    QJsonArray many;
    // The heights go from 1 to 18 and start again, so the parser demands no order among the rows.
    for (int i = 0; i < 61; ++i)
        many.append(row(u"mining"_s, 1, 1 + i % 18));
    QTest::newRow("61 rows") << json(reply(many)) << QString() << 61;
    // Index 60 is the 61st row, which lies beyond the 60 that are kept. It must be checked all the
    // same, and it refuses the whole reply.
    many.replace(60, row(u"mining"_s, 0, 1));
    QTest::newRow("61st row invalid") << json(reply(many)) << QString() << -1;
    QTest::newRow("not json") << QByteArray("{") << QString() << -1;
    QTest::newRow("array") << QByteArray("[]") << QString() << -1;
}

void TstDevWallet::replyRules()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, watch);
    QFETCH(int, rows);
    const auto view = zarn_devnet::parseView(body, watch);
    QCOMPARE(view.has_value(), rows >= 0);
    // A refused reply holds no view, so nothing below may be read from it.
    if (!view)
        return;
    // The count covers all rows received, while the list stops at 60: 61 rows give a count of 61
    // and a list of 60.
    QCOMPARE(view->value(u"historyCount"_s).toLongLong(), rows);
    QCOMPARE(view->value(u"history"_s).toList().size(), qMin(rows, 60));
}

// Follows one key through its life: refused password, creation, refused second creation, and
// unlocking by a new wallet object as after a restart. createKey() and unlock() return an empty
// string on success and otherwise the message to show.
void TstDevWallet::createAndUnlock()
{
    const QString path = folder.filePath(u"keys/zarn-dev-key-v1.json"_s);
    DevWallet wallet(path);
    QSignalSpy identity(&wallet, &DevWallet::identityChanged);
    // Eleven characters, one below the minimum. The password is checked before anything is
    // written, so not even the folder appears.
    QCOMPARE(wallet.createKey(u"elevenchars"_s), u"Zvol heslo dlouhé 12 až 256 znaků."_s);
    QVERIFY(!QFileInfo::exists(folder.filePath(u"keys"_s)));
    QVERIFY(!wallet.hasKey());

    // Creation also unlocks the key: the address is there at once, announced by a single signal.
    QCOMPARE(wallet.createKey(password.left(12)), QString());
    QCOMPARE(identity.count(), 1);
    QVERIFY(wallet.hasKey());
    QVERIFY(DevWallet::validAddress(wallet.address()));
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Only the owner may read or write the key file. The mask includes the set-id and sticky bits,
    // so these must be clear too.
    QCOMPARE(status.st_mode & 07777, 0600u);
    QVERIFY(!QFileInfo::exists(path + u".lock"_s));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // unlock() refuses files above 2048 bytes, so a new file has to fit within that.
    QVERIFY(content.size() <= 2048);
    QVERIFY(content.startsWith("{\"address\":\"ztd1"));
    const QJsonObject object = QJsonDocument::fromJson(content).object();
    QCOMPARE(object.keys(),
        QStringList({ u"address"_s, u"chain_id"_s, u"encrypted"_s, u"nonce"_s, u"salt"_s, u"version"_s }));
    // Base64 turns three bytes into four characters: 64 characters carry at most 48 bytes and 32
    // at most 24. damagedKeyFile() changes the length or the content of such fields.
    QCOMPARE(object.value(u"encrypted"_s).toString().size(), 64);
    QCOMPARE(object.value(u"nonce"_s).toString().size(), 32);
    QCOMPARE(object.value(u"salt"_s).toString().size(), 24);

    // This password is long enough, so the refusal comes from the existing key, which must not be
    // replaced.
    QCOMPARE(wallet.createKey(password), u"Klíč už existuje nebo se právě vytváří."_s);
    // The handle stands at the end of what was read before, so further bytes here would mean that
    // something was appended. After the seek the whole content is compared.
    QCOMPARE(file.readAll(), QByteArray());
    file.seek(0);
    QCOMPARE(file.readAll(), content);

    // A new object on the same path starts locked: it has no address until unlock() succeeds, and
    // a wrong password leaves it so.
    DevWallet restarted(path);
    QCOMPARE(restarted.address(), QString());
    QCOMPARE(restarted.unlock(u"wrong password"_s), u"Nesprávné heslo nebo poškozený klíč."_s);
    QCOMPARE(restarted.address(), QString());
    QCOMPARE(restarted.unlock(password.left(12)), QString());
    QCOMPARE(restarted.address(), wallet.address());
}

// The expected message depends on how far unlock() gets: the file cannot be read, its fields are
// malformed or foreign, or the password step fails.
void TstDevWallet::damagedKeyFile_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // empty: the file is padded past 2048 bytes
    QTest::addColumn<QString>("error");
    const QString damaged = u"Soubor klíče je poškozený nebo patří jiné síti."_s;
    QTest::newRow("salt of 23 characters") << u"salt"_s << u"AAAAAAAAAAAAAAAAAAAAAAA"_s << damaged;
    QTest::newRow("salt of 25 characters") << u"salt"_s << u"AAAAAAAAAAAAAAAAAAAAAAAAA"_s << damaged;
    // The length of 24 is right, but the 20 letters before the padding decode to only 15 bytes, so
    // checking the text length is not enough.
    QTest::newRow("salt decodes short") << u"salt"_s << u"AAAAAAAAAAAAAAAAAAAA===="_s << damaged;
    QTest::newRow("nonce not base64") << u"nonce"_s << u"****************************AAAA"_s << damaged;
    QTest::newRow("other network") << u"chain_id"_s << txid('0') << damaged;
    QTest::newRow("other version") << u"version"_s << u"2"_s << damaged;
    // The address is well formed, so the checks of the fields pass. The mismatch comes out only in
    // the password step and gives the same message as a wrong password.
    QTest::newRow("other valid address") << u"address"_s << addressOfCountingSeed
                                         << u"Nesprávné heslo nebo poškozený klíč."_s;
    QTest::newRow("2049 bytes") << u"padding"_s << QString() << u"Soubor klíče není dostupný."_s;
    QTest::newRow("no file") << u"missing"_s << QString() << u"Soubor klíče není dostupný."_s;
}

// Starts from the good key file of createAndUnlock() and changes one field, so the correct
// password is used and only the damage can cause the error.
void TstDevWallet::damagedKeyFile()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);

    const QString source = folder.filePath(u"keys/zarn-dev-key-v1.json"_s);
    QFile original(source);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(original.readAll()).object();
    QVERIFY(!object.isEmpty());
    QByteArray content;
    // The version is stored as a number. As text it would be refused for its type and not for its
    // value.
    if (field == u"version") {
        object[field] = value.toInt();
    } else if (field != u"padding" && field != u"missing") {
        object[field] = value;
    }
    content = json(object);
    if (field == u"padding") {
        // The closing brace is taken off, spaces are added and the brace is put back, so the JSON
        // stays valid and only the size is wrong. With 300 bytes: 299 remain, 1749 spaces and the
        // brace make 2049.
        content.chop(1);
        content.append(QByteArray(2049 - content.size() - 1, ' ')).append('}');
        QCOMPARE(content.size(), 2049);
    }
    // A name made from field and value gives each row a path of its own, so the row without a file
    // does not find one written by another row.
    const QString path = folder.filePath(u"damaged/"_s + QString::number(qHash(field + value)) + u".json"_s);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (field != u"missing") {
        // The file object ends with this block, which closes it and flushes the bytes before the
        // wallet reads them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    DevWallet wallet(path);
    QSignalSpy identity(&wallet, &DevWallet::identityChanged);
    QCOMPARE(wallet.unlock(password.left(12)), error);
    QCOMPARE(wallet.address(), QString());
    // A failed unlock must not announce a change of identity.
    QCOMPARE(identity.count(), 0);
}

void TstDevWallet::endpoint_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("http loopback") << u"http://127.0.0.1:1"_s << true;
    QTest::newRow("http loopback slash") << u" http://127.0.0.1:1/ "_s << true;
    QTest::newRow("http ipv6 loopback") << u"http://[::1]:1"_s << true;
    QTest::newRow("https loopback") << u"https://127.0.0.1:1/"_s << true;
    QTest::newRow("http localhost") << u"http://localhost:1"_s << false;
    QTest::newRow("http other host") << u"http://10.0.0.1:1"_s << false;
    QTest::newRow("longer path") << u"http://127.0.0.1:1/v1"_s << false;
    QTest::newRow("query") << u"http://127.0.0.1:1/?a=1"_s << false;
    QTest::newRow("fragment") << u"http://127.0.0.1:1/#a"_s << false;
    QTest::newRow("user information") << u"https://user@127.0.0.1:1/"_s << false;
    QTest::newRow("port 0") << u"http://127.0.0.1:0"_s << false;
    QTest::newRow("other scheme") << u"ftp://127.0.0.1:1"_s << false;
    QTest::newRow("empty") << QString() << false;
}

// Accepted endpoints are all on the loopback address with nothing
// listening, so the request fails locally.
void TstDevWallet::endpoint()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, accepted);
    // There is no key at this path, so the watch address is the only one the wallet can ask about.
    DevWallet wallet(folder.filePath(u"none.json"_s));
    QSignalSpy view(&wallet, &DevWallet::viewChanged);
    wallet.refresh(endpoint, u" "_s + addressOfZeroSeed + u" "_s);
    // The signal comes before refresh() returns, both when a request starts and when the endpoint
    // is refused; busy() tells the two apart.
    QCOMPARE(view.count(), 1);
    QCOMPARE(wallet.busy(), accepted);
    if (!accepted) {
        QCOMPARE(wallet.error(), u"Použij adresu HTTPS nebo místní HTTP na 127.0.0.1 bez další cesty."_s);
        return;
    }
    // Waits for the second signal, which marks the end of the failed request.
    QVERIFY(view.wait(10000));
    QVERIFY(!wallet.busy());
    QCOMPARE(wallet.error(), u"Uzel neodpověděl platně. Zkontroluj připojení a adresu uzlu."_s);

    // With no watch address and no unlocked key there is nothing to ask for.
    wallet.refresh(endpoint, QString());
    QCOMPARE(wallet.error(), u"Vytvoř, odemkni nebo zadej platnou testovací adresu ZARN."_s);
    QVERIFY(!wallet.busy());
}

// A reply for another network or address has its own message, and so has one that is too large. A
// redirect is not followed to a result, and it shares the general message with the time-out.
void TstDevWallet::nodeReplies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    const QString mismatch = u"Odpověď neodpovídá testovací síti nebo sledované adrese."_s;
    const QString invalid = u"Uzel neodpověděl platně. Zkontroluj připojení a adresu uzlu."_s;
    QTest::newRow("good") << u"good"_s << 2 << QString();
    QTest::newRow("61 rows") << u"good"_s << 61 << QString();
    QTest::newRow("wrong network") << u"wrong_network"_s << 2 << mismatch;
    QTest::newRow("other address") << u"other_address"_s << 2 << mismatch;
    QTest::newRow("oversize") << u"oversize"_s << 2 << u"Odpověď uzlu je příliš velká."_s;
    QTest::newRow("redirect") << u"redirect"_s << 2 << invalid;
    QTest::newRow("slow past the time-out") << u"slow"_s << 2 << invalid;
}

void TstDevWallet::nodeReplies()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QString, error);
    // The delay of 9000 ms must be longer than the wallet's own time-out and shorter than the 15
    // seconds waited below, or the slow row would prove nothing.
    setScenario({ { u"reply"_s, kind }, { u"rows"_s, rows }, { u"delay_ms"_s, 9000 } });

    DevWallet wallet(folder.filePath(u"keys/zarn-dev-key-v1.json"_s));
    QCOMPARE(wallet.unlock(password.left(12)), QString());
    QSignalSpy view(&wallet, &DevWallet::viewChanged);
    // Without a watch address the wallet asks for the address of its unlocked key.
    wallet.refresh(endpointUrl, QString());
    QVERIFY(wallet.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.busy(), 15000);
    QCOMPARE(wallet.error(), error);
    if (!error.isEmpty()) {
        // After an error no view is shown, not even the parts of the reply that could be read.
        QVERIFY(wallet.view().isEmpty());
        return;
    }
    const QVariantMap shown = wallet.view();
    QCOMPARE(shown.value(u"demo"_s).toBool(), false);
    QCOMPARE(shown.value(u"address"_s).toString(), wallet.address());
    // The view holds text ready to show: the height is a string and the amounts are formatted.
    QCOMPARE(shown.value(u"height"_s).toString(), u"18"_s);
    QCOMPARE(shown.value(u"confirmed"_s).toString(), u"11,2499"_s);
    QCOMPARE(shown.value(u"spendable"_s).toString(), u"11,2499"_s);
    QCOMPARE(shown.value(u"historyCount"_s).toLongLong(), rows);
    const QVariantList history = shown.value(u"history"_s).toList();
    QCOMPARE(history.size(), qMin(rows, 60));
    QCOMPARE(history.at(0).toMap().value(u"label"_s).toString(), u"Odchozí převod"_s);
    QCOMPARE(history.at(0).toMap().value(u"amount"_s).toString(), u"-1,2501"_s);
    QCOMPARE(history.at(1).toMap().value(u"label"_s).toString(), u"Příchozí převod"_s);
    // Incoming amounts carry a plus sign here, which formatAtoms() alone does not add.
    QCOMPARE(history.at(1).toMap().value(u"amount"_s).toString(), u"+12,5"_s);
    if (rows > 2)
        QCOMPARE(history.at(2).toMap().value(u"label"_s).toString(), u"Odměna za těžbu"_s);
}

// Two requests overlap, and the view must belong to the later one, whichever reply arrives first.
// The delay of 1500 ms keeps the first one open while the second starts.
void TstDevWallet::newerRefreshWins()
{
    setScenario({ { u"reply"_s, u"slow"_s }, { u"delay_ms"_s, 1500 } });
    DevWallet wallet(folder.filePath(u"none.json"_s));
    wallet.refresh(endpointUrl, addressOfZeroSeed);
    QVERIFY(wallet.busy());
    wallet.refresh(endpointUrl, addressOfCountingSeed);
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.busy(), 10000);
    QCOMPARE(wallet.error(), QString());
    QCOMPARE(wallet.view().value(u"address"_s).toString(), addressOfCountingSeed);
    // The spy is created after the second reply has been handled, so it records only signals that
    // come later.
    QSignalSpy view(&wallet, &DevWallet::viewChanged);
    QVERIFY(!view.wait(500)); // the first reply changes nothing
}

// The demo view needs no key, server or event loop: it is complete when demo() returns. It shows
// the figures of the good reply, 12,5 - 1,2501 = 11,2499, and differs by its demo flag, which must
// be true here and false for a node's reply.
void TstDevWallet::demo()
{
    DevWallet wallet(folder.filePath(u"none.json"_s));
    QSignalSpy view(&wallet, &DevWallet::viewChanged);
    wallet.demo();
    QCOMPARE(view.count(), 1);
    QCOMPARE(wallet.error(), QString());
    const QVariantMap shown = wallet.view();
    QCOMPARE(shown.value(u"demo"_s).toBool(), true);
    QVERIFY(DevWallet::validAddress(shown.value(u"address"_s).toString()));
    QCOMPARE(shown.value(u"height"_s).toString(), u"18"_s);
    QCOMPARE(shown.value(u"confirmed"_s).toString(), u"11,2499"_s);
    QCOMPARE(shown.value(u"spendable"_s).toString(), u"11,2499"_s);
    const QVariantList history = shown.value(u"history"_s).toList();
    QCOMPARE(history.size(), 2);
    const QVariantMap out = history.at(0).toMap();
    const QVariantMap in = history.at(1).toMap();
    QCOMPARE(out.value(u"label"_s).toString(), u"Odchozí převod"_s);
    QCOMPARE(out.value(u"amount"_s).toString(), u"-1,2501"_s);
    QCOMPARE(out.value(u"height"_s).toString(), u"16"_s);
    QCOMPARE(in.value(u"label"_s).toString(), u"Příchozí převod"_s);
    QCOMPARE(in.value(u"amount"_s).toString(), u"+12,5"_s);
    QCOMPARE(in.value(u"height"_s).toString(), u"13"_s);
}

// The QCoreApplication made here supplies the event loop that the process, the network requests
// and the waiting spies depend on.
QTEST_GUILESS_MAIN(TstDevWallet)
#include "tst_devwallet.moc"
