/*
 * Checks how a wallet's transfer lists become history rows and what is done to those rows
 * afterwards: recipients named after contacts, filters and searches, a payment that still waits to
 * be relayed, and the changes a view hears about. JSON replies go through transferHistory, and the
 * resulting list is compared with expectations or handed to the next function; other tests feed
 * hand-made rows or receipts directly. Functions with a _data suffix fill the table whose columns
 * their partner fetches by name and type. The functions share the constants at the top and the
 * default locale, which the cache test changes and sets again.
 */
#include "history/history.h"
#include "history/historyrows.h"
#include "history/historysearch.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Made-up addresses with just the right length and alphabet: 4 + 91 = 95 characters here, 5 + 90 =
// 95 for the peer and 4 + 102 = 106 for the integrated one. The length tests cut or append a
// single character, so these sums must stay exact.
const QString own = u"Zown"_s + QString(91, u'1');
const QString peer = u"Zpeer"_s + QString(90, u'3');
const QString integrated = u"Zint"_s + QString(102, u'5');
// Transaction ids are 64 lower-case hexadecimal digits. Each id repeats one letter, so a test can
// name a row by the first character of its id.
const QString txA = QString(64, u'a');
const QString txB = QString(64, u'b');

// Addresses of the local network: Alice's standard address, an integrated
// address made from it, and her first subaddress; Bob's standard address
// and an integrated address made from it.
const QString alice = u"ZD2471awo2qJbnxL1y9YT37QM5E24u7bp7QzAarutbwbC88gBkEy1BeArCdaNdGoHT6skK5NepgckRazKZnocde1JF3wHBp"_s;
// Base58 text of this kind is cut into blocks of 11 characters. The first block differs from
// Alice's because the address prefix sits in it, the next 77 characters are the same, and the
// payment id lengthens the tail from 7 to 18 characters: 88 + 18 = 106.
const QString aliceIntegrated
    = u"ZYRQ8dDw1ZsJbnxL1y9YT37QM5E24u7bp7QzAarutbwbC88gBkEy1BeArCdaNdGoHT6skK5NepgckRazKZnocde1SUrynML6aoxVrMuMVu"_s;
// As long as the standard address, 95 characters, but with other key characters, so comparing the
// text cannot link the two.
const QString aliceSubaddress
    = u"ZQ6k5tixTwU8QnqJ1KdxBZWaFTHejVTe6YAbG4FepJr616wqq4ZZ27NjV7PWiXEX4eCc6tjRcTpjj5HWAiRhmKwXUZkYBoD"_s;
const QString bob = u"ZALRbbojKcJgz1kjf1CYeRZPjJizqiLny2HSE5ycR3ReitUehDsPAtmC2Z1vY3KdHBHoHqB6z6zzQ8oiypP8DMeWSP1nPdC"_s;
const QString bobIntegrated
    = u"ZVjmdDSiY9Lgz1kjf1CYeRZPjJizqiLny2HSE5ycR3ReitUehDsPAtmC2Z1vY3KdHBHoHqB6z6zzQ8oiypP8DMeWeXMQnUHcN5CVt2CyJg"_s;

// The index only tells entries apart; no test reads it back. Name and address are what the
// matching tests look at.
QVariantMap contact(qint64 index, const QString &name, const QString &address)
{
    return { { u"index"_s, index }, { u"name"_s, name }, { u"address"_s, address } };
}

// The complete key set of a row as transferHistory builds it. Keep it sorted by character code,
// since it is compared with a sorted key list: "destinationSource" comes before "destinations"
// because a capital S sorts before a small one. Keys added by later steps, such as "contactName"
// or "committed", do not belong here.
const QStringList rowKeys {
    u"accountAddress"_s,
    u"additionalLock"_s,
    u"amount"_s,
    u"category"_s,
    u"confirmations"_s,
    u"destinationSource"_s,
    u"destinations"_s,
    u"doubleSpendSeen"_s,
    u"failed"_s,
    u"fee"_s,
    u"height"_s,
    u"id"_s,
    u"incoming"_s,
    u"kind"_s,
    u"maturityRemaining"_s,
    u"mining"_s,
    u"note"_s,
    u"sourceAddress"_s,
    u"timestamp"_s,
    u"variableSymbol"_s,
};

// ZARN_TEST_DATA is the fixture directory, set when the test is built. A file that cannot be
// opened or parsed gives an empty object, so callers must check for emptiness themselves.
QJsonObject readFixture(const QString &name)
{
    QFile file(QDir(QStringLiteral(ZARN_TEST_DATA)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QJsonObject keeps its keys sorted, so two equal objects give the same bytes whatever order they
// were filled in. That makes the text usable both for comparing and for failure messages.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The amount is not checked, so a test can also build a recipient with a negative one.
QJsonObject destination(const QString &address, qint64 amount)
{
    return { { u"address"_s, address }, { u"amount"_s, amount } };
}

// The smallest transfer entry that names its recipients. It is used for the other lists too, where
// the surrounding key, such as "pending" or "failed", decides what the entry means.
QJsonObject outEntry(const QString &id, const QString &owner, const QJsonArray &destinations)
{
    return { { u"txid"_s, id }, { u"address"_s, owner }, { u"destinations"_s, destinations } };
}

} // namespace

// The history rows built from the wallet RPC child's transfer lists, and the
// receipts store that fills in the recipients it no longer reports.
class TstHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order declared and calls the matching _data slot before each
    // test, pairing them by name. Renaming one without the other leaves the test without its
    // table.
    void rows_data();
    void rows();
    void cacheKeepsRowsOfTheSameReplies();
    void historyId_data();
    void historyId();
    void historyAddress_data();
    void historyAddress();
    void historyDestinations();
    void recipientContact_data();
    void recipientContact();
    void withContacts();
    void filterRows_data();
    void filterRows();
    void shownRows_data();
    void shownRows();
    void withCommittedPayment_data();
    void withCommittedPayment();
    void parseReceipts_data();
    void parseReceipts();
    void mergeReceipts_data();
    void mergeReceipts();
};

// Each fixture holds one "get_transfers" result, the incoming outputs and the
// receipts store, and cases of a wallet height with the rows expected, in
// order; an expected row names the keys that the case is about.
void TstHistory::rows_data()
{
    QTest::addColumn<QJsonObject>("fixture");
    QTest::addColumn<QJsonObject>("expected");

    const QStringList files = QDir(QStringLiteral(ZARN_TEST_DATA)).entryList({ u"*.json"_s });
    // An absent directory, an unreadable fixture or one without cases would otherwise just add no
    // rows and go unnoticed. The checks below fail instead, the later ones naming the file.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const QJsonObject fixture = readFixture(file);
        QVERIFY2(!fixture.isEmpty(), qPrintable(file));
        const QJsonArray cases = fixture.value(u"cases"_s).toArray();
        QVERIFY2(!cases.isEmpty(), qPrintable(file));
        for (const QJsonValue &value : cases) {
            const QJsonObject expected = value.toObject();
            // The file name comes first so that cases with the same name in two fixtures still get
            // different tags.
            const QString name = file + u": "_s + expected.value(u"name"_s).toString();
            // Every case carries its whole fixture along; the object is implicitly shared, so this
            // does not copy the JSON for each row.
            QTest::newRow(qPrintable(name)) << fixture << expected;
        }
    }
}

// Builds the rows once for the case's wallet height and checks them in three stages: their number,
// the key set of each row, and then the values of the keys the case names.
void TstHistory::rows()
{
    QFETCH(QJsonObject, fixture);
    QFETCH(QJsonObject, expected);

    const QVariantList rows = zarn_history::transferHistory(fixture.value(u"transfers"_s).toObject(),
        fixture.value(u"incoming"_s).toArray(),
        expected.value(u"walletHeight"_s).toInteger(),
        fixture.value(u"receipts"_s).toObject());

    const QJsonArray wanted = expected.value(u"rows"_s).toArray();
    // Compared before the loop, which uses one index for both lists.
    QCOMPARE(rows.size(), wanted.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        QStringList keys = row.keys();
        keys.sort();
        // Every row must have exactly these keys, whatever its kind. A key added to or dropped
        // from the rows fails here even when no fixture mentions it.
        QCOMPARE(keys, rowKeys);

        const QJsonObject want = wanted.at(i).toObject();
        QJsonObject got;
        // Only the wanted keys are copied over, so a fixture need not repeat values it is not
        // about. A wanted key the row lacks becomes null and shows up as a difference in the
        // message below.
        for (auto it = want.begin(); it != want.end(); ++it)
            got.insert(it.key(), QJsonValue::fromVariant(row.value(it.key())));
        const QByteArray where = "row " + QByteArray::number(i);
        QVERIFY2(compact(got) == compact(want),
            (where + "\n got: " + compact(got) + "\nwant: " + compact(want)).constData());
    }
}

// The balance pass parses the child's replies anew each time: rows built
// from replies of the same text, at the same height, with the same receipts
// and in the same language are the kept ones; any change builds them again.
void TstHistory::cacheKeepsRowsOfTheSameReplies()
{
    const QJsonObject fixture = readFixture(u"outgoing.json"_s);
    // Equal content in separate objects, made by writing the fixture out and parsing it again. A
    // cache that recognised replies by object identity would miss here.
    const QJsonObject again = QJsonDocument::fromJson(compact(fixture)).object();
    const auto transfers = [](const QJsonObject &replies) { return replies.value(u"transfers"_s).toObject(); };
    const auto incoming = [](const QJsonObject &replies) { return replies.value(u"incoming"_s).toArray(); };
    const auto receipts = [](const QJsonObject &replies) { return replies.value(u"receipts"_s).toObject(); };
    // Builds rows without the cache, as the reference for what the cache must return at that
    // height.
    const auto built = [&](qint64 height) {
        return zarn_history::transferHistory(transfers(fixture), incoming(fixture), height, receipts(fixture));
    };

    zarn_history::HistoryCache cache;
    // Before the first call there are no kept replies to build from, so nothing comes back.
    QVERIFY(cache.relabelled().isEmpty());
    const QVariantList first = cache.rows(transfers(fixture), incoming(fixture), 100, receipts(fixture));
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, built(100));
    const QVariantList kept = cache.rows(transfers(again), incoming(again), 100, receipts(again));
    // Equal data pointers mean the very same list was returned and not an equal one built anew.
    // The first list is still held here, so its memory cannot be freed and reused, which would
    // make the pointers agree by chance.
    QVERIFY(kept.constData() == first.constData());

    // From here one input changes at a time, first the height, then the receipts, then the
    // transfers, so a failure shows which of them the cache did not notice.
    const QVariantList higher = cache.rows(transfers(again), incoming(again), 101, receipts(again));
    QVERIFY(higher.constData() != first.constData());
    QCOMPARE(higher, built(101));
    const QVariantList withoutReceipts = cache.rows(transfers(again), incoming(again), 101, QJsonObject());
    QVERIFY(withoutReceipts.constData() != higher.constData());
    QCOMPARE(withoutReceipts, zarn_history::transferHistory(transfers(fixture), incoming(fixture), 101, {}));
    // Without transfers there are no rows, even though the incoming outputs are still passed in.
    const QVariantList fewer = cache.rows(QJsonObject(), incoming(again), 101, QJsonObject());
    QVERIFY(fewer.isEmpty());

    // Another language: the same replies give rows with its separator.
    cache.rows(transfers(again), incoming(again), 101, receipts(again));
    // The call above puts the full replies back, since the cache last held the empty transfers.
    // The last row must be one whose fee has a decimal comma, or the comparison of separators
    // would prove nothing.
    const QString fee = built(101).constLast().toMap().value(u"fee"_s).toString();
    QVERIFY2(fee.contains(u','), qPrintable(fee));
    // The default locale is global to the process, so it is changed only around the two builds. It
    // is set again before the comparisons because a failing QCOMPARE returns at once, and a later
    // test expects Czech text.
    QLocale::setDefault(QLocale(QLocale::English));
    const QVariantList english = cache.relabelled();
    const QVariantList englishBuilt = built(101);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(english, englishBuilt);
    // The replacement works in place, hence the copy of the constant. A fee of "0,01" would have
    // to read "0.01", with every other character unchanged.
    QCOMPARE(english.constLast().toMap().value(u"fee"_s).toString(), QString(fee).replace(u',', u'.'));

    // After clearing, the cache behaves like a new one: there is nothing left to relabel.
    cache.clear();
    QVERIFY(cache.relabelled().isEmpty());
}

// An id has exactly 64 characters, digits and small letters a to f. The capital, the "g" and the
// line break each replace the 64th character, so those rows have the right length and must fail by
// their content.
void TstHistory::historyId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("64 lowercase") << u"0123456789abcdef"_s.repeated(4) << true;
    QTest::newRow("63 digits") << QString(63, u'a') << false;
    QTest::newRow("65 digits") << QString(65, u'a') << false;
    QTest::newRow("upper case digit") << QString(63, u'a') + u"A"_s << false;
    QTest::newRow("not hexadecimal") << QString(63, u'a') + u"g"_s << false;
    QTest::newRow("trailing line break") << QString(63, u'a') + u"\n"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TstHistory::historyId()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(zarn_history::historyId(text), valid);
}

// Two lengths are accepted, 95 and 106, and the neighbours of both are tried. The rows for wrong
// characters replace one character and keep the length at 95, so that only the alphabet can reject
// them.
void TstHistory::historyAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("95 characters") << own << true;
    QTest::newRow("106 characters, integrated") << integrated << true;
    QTest::newRow("whole alphabet") << u"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"_s.leftJustified(
        95, u'z') << true;
    QTest::newRow("94 characters") << own.left(94) << false;
    QTest::newRow("96 characters") << own + u"1"_s << false;
    QTest::newRow("105 characters") << integrated.left(105) << false;
    QTest::newRow("107 characters") << integrated + u"1"_s << false;
    QTest::newRow("zero") << u"0"_s + own.mid(1) << false;
    QTest::newRow("capital O") << u"O"_s + own.mid(1) << false;
    QTest::newRow("capital I") << u"I"_s + own.mid(1) << false;
    QTest::newRow("small l") << u"l"_s + own.mid(1) << false;
    QTest::newRow("space inside") << own.left(50) + u" "_s + own.mid(51) << false;
    // Neither the prefix nor the checksum is judged, which is also why the made-up addresses above
    // pass.
    QTest::newRow("other prefix") << u"4"_s + own.mid(1) << true; // syntax only
}

void TstHistory::historyAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(zarn_history::historyAddress(text), valid);
}

// Between the valid entries stand an address of 96 characters, a negative, a fractional and a
// textual amount, an entry without an address, and a plain string. Each of them is dropped without
// affecting its neighbours.
void TstHistory::historyDestinations()
{
    const QJsonArray reported {
        destination(peer, 5),
        destination(own + u"1"_s, 5),
        destination(own, -1),
        QJsonObject { { u"address"_s, own }, { u"amount"_s, 2.5 } },
        QJsonObject { { u"address"_s, own }, { u"amount"_s, u"5"_s } },
        QJsonObject { { u"amount"_s, 5 } },
        u"junk"_s,
        destination(integrated, 0),
        destination(peer, 5),
    };
    // An amount of zero is valid, order is kept, and two payments of the same amount to one
    // address both stay: duplicates are not merged.
    const QJsonArray kept { destination(peer, 5), destination(integrated, 0), destination(peer, 5) };
    QCOMPARE(zarn_history::historyDestinations(reported), kept);
    QCOMPARE(zarn_history::historyDestinations({}), QJsonArray());
}

// An exact match wins over one by keys, and a contact matches an integrated address only when its
// own keys are inside it. An empty name in the last column means that no contact may be found.
void TstHistory::recipientContact_data()
{
    QTest::addColumn<QVariantList>("contacts");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("name");

    const QVariantMap aliceRow = contact(0, u"Alice"_s, alice);
    const QVariantMap bobRow = contact(1, u"Bob"_s, bob);
    QTest::newRow("the saved address") << QVariantList { bobRow, aliceRow } << alice << u"Alice"_s;
    QTest::newRow("integrated from the saved address")
        << QVariantList { bobRow, aliceRow } << aliceIntegrated << u"Alice"_s;
    QTest::newRow("integrated from another address") << QVariantList { aliceRow } << bobIntegrated << QString();
    // Both contacts fit this recipient, and the one matching only by keys stands first in the
    // list, so taking the first fit would give the wrong name.
    QTest::newRow("an integrated address saved as it is wins")
        << QVariantList { aliceRow, contact(2, u"Alice's invoice"_s, aliceIntegrated) } << aliceIntegrated
        << u"Alice's invoice"_s;
    QTest::newRow("a subaddress is another address")
        << QVariantList { aliceRow } << aliceSubaddress << QString();
    // The other direction of the row above: neither a paid nor a saved subaddress may be linked to
    // the standard address.
    QTest::newRow("a saved subaddress carries no integrated address")
        << QVariantList { contact(3, u"Sub"_s, aliceSubaddress) } << aliceIntegrated << QString();
    // The keys sit before the payment id: the same keys with another check
    // and payment id are still Alice's; other characters there are not.
    QTest::newRow("another payment id and check")
        << QVariantList { aliceRow } << aliceIntegrated.left(99) + u"1111111"_s << u"Alice"_s;
    // Changes the single character at index 40, inside the part shared with Alice's standard
    // address. One differing key character is enough to lose the match.
    QTest::newRow("other keys")
        << QVariantList { aliceRow } << aliceIntegrated.left(40) + u"2"_s + aliceIntegrated.mid(41) << QString();
    // The length and the alphabet are right, but eleven "z" stand for 58^11 - 1, which is more
    // than the eight bytes of a block can hold. Such text has no keys to compare.
    QTest::newRow("not base58 blocks") << QVariantList { aliceRow } << QString(106, u'z') << QString();
    QTest::newRow("no contacts") << QVariantList() << aliceIntegrated << QString();
    // Two empty addresses are equal as strings, yet must not count as a match.
    QTest::newRow("no address") << QVariantList { contact(4, u"Empty"_s, QString()) } << QString() << QString();
}

void TstHistory::recipientContact()
{
    QFETCH(QVariantList, contacts);
    QFETCH(QString, recipient);
    QFETCH(QString, name);
    // Without a match the returned map has no name, which reads as an empty string and equals the
    // expected one.
    QCOMPARE(zarn_history::recipientContact(contacts, recipient).value(u"name"_s).toString(), name);
}

void TstHistory::withContacts()
{
    // A payment to Alice through an address made for its variable symbol,
    // one to Bob and to a stranger, and one received by the wallet.
    QJsonObject transfers {
        { u"out"_s,
            QJsonArray {
                outEntry(txA, own, { destination(aliceIntegrated, 5), destination(peer, 7) }),
            } },
        { u"in"_s,
            QJsonArray { QJsonObject {
                { u"txid"_s, txB }, { u"address"_s, alice }, { u"amount"_s, 3 }, { u"height"_s, 4 } } } },
    };
    const QVariantList contacts { contact(0, u"Alice"_s, alice) };
    const QVariantList rows = zarn_history::withContacts(
        zarn_history::transferHistory(transfers, {}, 20, {}), contacts);
    QCOMPARE(rows.size(), 2);
    QVariantMap sent, received;
    // Sorts the two rows by direction, so the test does not depend on the order in which the
    // history lists them.
    for (const QVariant &row : rows)
        (row.toMap().value(u"incoming"_s).toBool() ? received : sent) = row.toMap();

    const QVariantList recipients = sent.value(u"destinations"_s).toList();
    QCOMPARE(recipients.size(), 2);
    QCOMPARE(recipients.at(0).toMap().value(u"address"_s).toString(), aliceIntegrated);
    QCOMPARE(recipients.at(0).toMap().value(u"contactName"_s).toString(), u"Alice"_s);
    // The row keeps the address that was paid and adds the contact's saved one beside it, so both
    // stay available although they differ.
    QCOMPARE(recipients.at(0).toMap().value(u"contactAddress"_s).toString(), alice);
    QVERIFY(!recipients.at(1).toMap().contains(u"contactName"_s));
    QVERIFY(!recipients.at(1).toMap().contains(u"contactAddress"_s));

    // The wallet's own receiving address is not a recipient to name.
    const QVariantMap receiving = received.value(u"destinations"_s).toList().value(0).toMap();
    QCOMPARE(receiving.value(u"address"_s).toString(), alice);
    // Alice is in the contacts with exactly this address, so only the direction of the transfer
    // keeps the name away.
    QVERIFY(!receiving.contains(u"contactName"_s));

    // Without contacts, or without a contact among the recipients, the rows
    // stay as they are.
    const QVariantList plain = zarn_history::transferHistory(transfers, {}, 20, {});
    QCOMPARE(zarn_history::withContacts(plain, {}), plain);
    // Bob is a contact here, but nobody paid him, so no key may be added to any row.
    QCOMPARE(zarn_history::withContacts(plain, { contact(1, u"Bob"_s, bob) }), plain);
}

// The history chapter's rows: five kinds of row, one named after a
// contact, against each filter and searches for what the page offers.
QVariantList filterFixture()
{
    // Starts from an ordinary outgoing row and lets the given values override it, so each row
    // below spells out only what makes it different.
    const auto row = [](const QString &id, const QVariantMap &values) {
        QVariantMap map { { u"id"_s, id }, { u"amount"_s, u"1,5"_s }, { u"incoming"_s, false }, { u"failed"_s, false },
            { u"height"_s, 7 }, { u"category"_s, u"out"_s } };
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            map.insert(value.key(), value.value());
        return map;
    };
    const QVariantMap named { { u"address"_s, aliceIntegrated }, { u"amount"_s, u"2"_s },
        { u"contactName"_s, u"Alice Nováková"_s }, { u"contactAddress"_s, alice } };
    // The rows have the ids a to e, in this order: received, sent to a contact, incoming in the
    // pool, failed, and genesis. The genesis row is not marked incoming, which is what the
    // outgoing filter has to cope with.
    return {
        row(txA, { { u"incoming"_s, true }, { u"category"_s, u"in"_s }, { u"accountAddress"_s, own } }),
        row(txB, { { u"destinations"_s, QVariantList { named } }, { u"note"_s, u"Nájem za Říjen"_s } }),
        row(QString(64, u'c'), { { u"category"_s, u"pool"_s }, { u"incoming"_s, true }, { u"height"_s, -1 } }),
        row(QString(64, u'd'), { { u"failed"_s, true }, { u"category"_s, u"failed"_s }, { u"variableSymbol"_s, u"2024"_s } }),
        row(QString(64, u'e'), { { u"category"_s, u"genesis"_s }, { u"height"_s, 0 }, { u"amount"_s, u"1 000"_s } }),
    };
}

void TstHistory::filterRows_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("ids"); // the first letters of the ids that pass

    QTest::newRow("everything") << 0 << QString() << u"abcde"_s;
    QTest::newRow("incoming, the pool's too") << 1 << QString() << u"ac"_s;
    // Not being incoming is not enough for this filter: genesis has that in common with rows b and
    // d but must be left out.
    QTest::newRow("outgoing without genesis") << 2 << QString() << u"bd"_s;
    QTest::newRow("pending and failed") << 3 << QString() << u"cd"_s;
    QTest::newRow("an unknown filter shows all") << 9 << QString() << u"abcde"_s;
    QTest::newRow("blank search finds all") << 0 << u"   "_s << u"abcde"_s;
    QTest::newRow("contact name, any case") << 0 << u"ALICE nov"_s << u"b"_s;
    // Alice's standard address and the integrated one already differ at the second character, so
    // this text can be found only in the contact's saved address. The row below does the reverse
    // with the end of the integrated address.
    QTest::newRow("contact's saved address") << 0 << alice.left(20) << u"b"_s;
    QTest::newRow("recipient address") << 0 << aliceIntegrated.right(12) << u"b"_s;
    // Spaces around the text are ignored, and case is ignored for letters with diacritics as well:
    // "říjen" finds "Říjen".
    QTest::newRow("note, trimmed") << 0 << u"  říjen "_s << u"b"_s;
    QTest::newRow("account address") << 0 << own << u"a"_s;
    QTest::newRow("variable symbol") << 0 << u"2024"_s << u"d"_s;
    QTest::newRow("amount text") << 0 << u"1 000"_s << u"e"_s;
    // The search alone would find row d, but that row is outgoing. A row must pass both the filter
    // and the search.
    QTest::newRow("id with the filter") << 1 << QString(64, u'd') << QString();
    QTest::newRow("nothing") << 0 << u"zzzz"_s << QString();
}

void TstHistory::filterRows()
{
    QFETCH(int, filter);
    QFETCH(QString, search);
    QFETCH(QString, ids);
    const QVariantList rows = filterFixture();
    const zarn_history::SearchIndex index = zarn_history::searchIndex(rows);
    // The index has one entry for each row, so it has to be built from the same list that is
    // filtered.
    QCOMPARE(index.size(), size_t(rows.size()));
    const QVariantList passed = zarn_history::filterRows(rows, index, filter, search);
    QString firsts;
    for (const QVariant &row : passed)
        firsts += row.toMap().value(u"id"_s).toString().at(0);
    QCOMPARE(firsts, ids);
    // Nothing to filter: the page gets the published list itself.
    if (ids.size() == rows.size())
        QVERIFY(passed.constData() == rows.constData());
}

// Rows written as "a b* c": one letter an id; a star new confirmations, a
// plus another amount.
QVariantList shownFixture(const QString &rows)
{
    // With empty parts skipped, an empty string gives an empty list, which the cases for the first
    // rows and for none left rely on.
    QVariantList list;
    for (const QString &row : rows.split(u' ', Qt::SkipEmptyParts)) {
        list.append(QVariantMap { { u"id"_s, row.left(1) },
            { u"confirmations"_s, row.contains(u'*') ? 2 : 1 },
            { u"amount"_s, row.contains(u'+') ? u"2"_s : u"1"_s } });
    }
    return list;
}

// The expected text lists the model's signals in order, with inclusive row ranges. Rows outside
// the limit must cause no signal, and a change in confirmations alone is told apart from any other
// change.
void TstHistory::shownRows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("limit"); // while both are shown
    QTest::addColumn<int>("then"); // a limit chosen afterwards; 0 none
    QTest::addColumn<QString>("told"); // what the page hears, in order
    QTest::addColumn<int>("count"); // rows shown at the end

    QTest::newRow("the same rows") << u"a b c"_s << u"a b c"_s << 30 << 0 << QString() << 3;
    QTest::newRow("one row changed") << u"a b c"_s << u"a b+ c"_s << 30 << 0 << u"changed 1-1"_s << 3;
    QTest::newRow("confirmations alone") << u"a b c"_s << u"a b* c*"_s << 30 << 0 << u"confirmations 1-2"_s << 3;
    QTest::newRow("confirmations and more") << u"a b"_s << u"a+* b*"_s << 30 << 0
                                            << u"changed 0-0; confirmations 1-1"_s << 2;
    // Two separate ranges and not one from 0 to 2, because row b did not change and need not be
    // read again.
    QTest::newRow("two apart") << u"a b c d"_s << u"a+ b c+ d"_s << 30 << 0 << u"changed 0-0; changed 2-2"_s << 4;
    // The rows pushed past the limit are read anew on top.
    QTest::newRow("a new row on top, at the limit")
        << u"a b c d"_s << u"n a b c d"_s << 3 << 0 << u"moved 2-2 to 0; changed 0-0"_s << 3;
    QTest::newRow("a new row on top with a new block")
        << u"a b c d"_s << u"n a* b* c* d*"_s << 3 << 0 << u"moved 2-2 to 0; changed 0-0; confirmations 1-2"_s << 3;
    QTest::newRow("two new rows on top, under the limit")
        << u"a b"_s << u"n m a b"_s << 30 << 0 << u"inserted 0-1"_s << 4;
    // Three rows are shown and there is room for four: n m a b. The row of c moves to the top, m
    // is inserted at 1, and row 0 is then read again as n.
    QTest::newRow("two new rows on top, one under the limit")
        << u"a b c"_s << u"n m a b c"_s << 4 << 0 << u"moved 2-2 to 0; inserted 1-1; changed 0-0"_s << 4;
    // None of the rows shown before stays visible, so there is nothing to keep by moving, and both
    // are read again in place.
    QTest::newRow("three new rows on top, past all shown: read anew")
        << u"a b"_s << u"n m l a b"_s << 2 << 0 << u"changed 0-1"_s << 2;
    QTest::newRow("a new row on top, one shown: read anew")
        << u"a b"_s << u"n a b"_s << 1 << 0 << u"changed 0-0"_s << 1;
    // Only rows added at the top are treated as a shift. Here row 1 turns from b into n, row 2
    // from c into b, and c comes back as a new row 3.
    QTest::newRow("a row between: read where they stand")
        << u"a b c"_s << u"a n b c"_s << 30 << 0 << u"changed 1-2; inserted 3-3"_s << 4;
    QTest::newRow("fewer rows") << u"a b c"_s << u"a"_s << 30 << 0 << u"removed 1-2"_s << 1;
    QTest::newRow("none left") << u"a b c"_s << QString() << 30 << 0 << u"removed 0-2"_s << 0;
    QTest::newRow("the first rows") << QString() << u"a b c"_s << 2 << 0 << u"inserted 0-1"_s << 2;
    // The list stays the same and only the limit grows from 2 to 4, so rows 2 and 3 appear and the
    // first two are left alone.
    QTest::newRow("thirty more") << u"a b c d e"_s << u"a b c d e"_s << 2 << 4 << u"inserted 2-3"_s << 4;
    QTest::newRow("back to fewer") << u"a b c d e"_s << u"a b c d e"_s << 4 << 1 << u"removed 1-3"_s << 1;
}

// Fills the model, records every signal caused by a second list and possibly a new limit, and then
// checks that the rows it holds are the right ones as well.
void TstHistory::shownRows()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, limit);
    QFETCH(int, then);
    QFETCH(QString, told);
    QFETCH(int, count);
    HistoryRows shown;
    shown.setLimit(limit);
    // The signals are connected only after this first fill, so the log holds just the step from
    // one list to the next.
    shown.show(shownFixture(before), 9);
    QStringList heard;
    const auto log = [&heard](const char *what, int first, int last) {
        heard.append(u"%1 %2-%3"_s.arg(QLatin1String(what)).arg(first).arg(last));
    };
    QObject::connect(&shown, &HistoryRows::dataChanged, &shown,
                     [&](const QModelIndex &top, const QModelIndex &bottom, const QList<int> &roles) {
                         // Only a role list holding this single role counts as confirmations
                         // alone. An empty list, which in Qt means that all roles may have
                         // changed, is logged as an ordinary change.
                         const bool alone = roles == QList<int> { HistoryRows::ConfirmationsRole };
                         log(alone ? "confirmations" : "changed", top.row(), bottom.row());
                     });
    QObject::connect(&shown, &HistoryRows::rowsInserted, &shown,
                     [&](const QModelIndex &, int first, int last) { log("inserted", first, last); });
    QObject::connect(&shown, &HistoryRows::rowsRemoved, &shown,
                     [&](const QModelIndex &, int first, int last) { log("removed", first, last); });
    QObject::connect(&shown, &HistoryRows::rowsMoved, &shown,
                     [&](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                         log("moved", first, last);
                         // The entry just logged is completed with the target row, giving for
                         // example "moved 2-2 to 0".
                         heard.last() += u" to %1"_s.arg(to);
                     });
    const QVariantList rows = shownFixture(after);
    shown.show(rows, 9);
    if (then > 0)
        shown.setLimit(then);
    QCOMPARE(heard.join(u"; "_s), told);
    QCOMPARE(shown.rowCount(), count);
    // The matches count every row handed over, whereas rowCount stops at the limit. The total is
    // simply the number passed to show, here 9, and does not follow from the list.
    QCOMPARE(shown.matches(), rows.size());
    QCOMPARE(shown.total(), 9);
    // The signals could be right while the data is stale, so each visible row is compared with the
    // new list, including a row that was moved and read again.
    for (int at = 0; at < count; ++at) {
        QCOMPARE(shown.data(shown.index(at), HistoryRows::RowRole), rows.at(at));
        QCOMPARE(shown.data(shown.index(at), HistoryRows::ConfirmationsRole),
                 rows.at(at).toMap().value(u"confirmations"_s));
    }
    // The first row past the limit must not be reachable, even when the list handed over goes on.
    QVERIFY(!shown.data(shown.index(count), HistoryRows::RowRole).isValid());
}

// Empty text is a valid store without receipts, while text that is no JSON object gives no value
// at all. The two must stay distinct, which is why both columns are checked.
void TstHistory::parseReceipts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("count");

    const QString one = QString::fromUtf8(compact({ { txA, QJsonObject { { u"owner"_s, own } } } }));
    QTest::newRow("empty text") << QString() << true << 0;
    QTest::newRow("one receipt") << one << true << 1;
    QTest::newRow("array") << u"[1,2]"_s << false << 0;
    QTest::newRow("unparsable") << u"{\"a\":"_s << false << 0;
    QTest::newRow("trailing garbage") << one + u"x"_s << false << 0;

    // Exactly at the limit and one byte over, padded with a long key.
    const QString skeleton = u"{\"p\":\"\"}"_s;
    // The skeleton has 8 bytes, so the filling is the limit less 8 and the whole text meets the
    // limit exactly. It counts as one entry although "p" is no transaction id: entries are not
    // judged here.
    const QString padded = u"{\"p\":\""_s + QString(zarn_history::receiptsLimit - skeleton.size(), u'x') + u"\"}"_s;
    QTest::newRow("4 MiB") << padded << true << 1;
    // The first 6 characters are the opening up to the value. They are written again with one more
    // "x", which makes the text one byte longer.
    QTest::newRow("4 MiB and one byte") << u"{\"p\":\"x"_s + padded.mid(6) << false << 0;
    // The limit counts UTF-8 bytes, not characters.
    const QString wide
        = u"{\"p\":\""_s + QString((zarn_history::receiptsLimit - skeleton.size()) / 2 + 1, u'é') + u"\"}"_s;
    // Each "é" takes two bytes. With 4194304 as the limit there are 2097149 of them, 4194306 bytes
    // with the skeleton, two too many, though only about half as many characters.
    QTest::newRow("over the limit in bytes") << wide << false << 0;
}

void TstHistory::parseReceipts()
{
    QFETCH(QString, value);
    QFETCH(bool, used);
    QFETCH(int, count);
    const std::optional<QJsonObject> receipts = zarn_history::parseReceipts(value);
    QCOMPARE(receipts.has_value(), used);
    // A value that was turned down has no count to compare, so the column is 0 there only as a
    // filler.
    if (receipts)
        QCOMPARE(receipts->size(), count);
}

// Receipts are keyed by transaction id and hold the sending address and its recipients. An entry
// becomes a receipt only with a valid id, a valid owner and at least one valid recipient.
void TstHistory::mergeReceipts_data()
{
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<QJsonObject>("transfers");
    QTest::addColumn<QJsonObject>("merged");

    const QJsonObject toPeer { { u"owner"_s, own }, { u"destinations"_s, QJsonArray { destination(peer, 7) } } };
    const QJsonObject toIntegrated {
        { u"owner"_s, own },
        { u"destinations"_s, QJsonArray { destination(integrated, 9) } },
    };

    QTest::newRow("new out entry") << QJsonObject()
                                   << QJsonObject { { u"out"_s,
                                          QJsonArray { outEntry(txA, own, { destination(peer, 7) }) } } }
                                   << QJsonObject { { txA, toPeer } };
    // The child now reports another recipient for the same id, and the stored one still stays:
    // merging only adds ids that are not there yet.
    QTest::newRow("stored receipt never changed")
        << QJsonObject { { txA, toPeer } }
        << QJsonObject { { u"out"_s, QJsonArray { outEntry(txA, own, { destination(integrated, 9) }) } } }
        << QJsonObject { { txA, toPeer } };
    QTest::newRow("out wins over pending with the same id")
        << QJsonObject()
        << QJsonObject {
               { u"pending"_s, QJsonArray { outEntry(txA, own, { destination(integrated, 9) }) } },
               { u"out"_s, QJsonArray { outEntry(txA, own, { destination(peer, 7) }) } },
           }
        << QJsonObject { { txA, toPeer } };
    QTest::newRow("pending entry") << QJsonObject()
                                   << QJsonObject { { u"pending"_s,
                                          QJsonArray { outEntry(txB, own, { destination(integrated, 9) }) } } }
                                   << QJsonObject { { txB, toIntegrated } };
    QTest::newRow("invalid recipients dropped, none left")
        << QJsonObject()
        << QJsonObject { { u"out"_s, QJsonArray { outEntry(txA, own, { destination(own + u"1"_s, 7) }) } } }
        << QJsonObject();
    // The second character becomes a zero, which is outside the alphabet. The length stays 95, so
    // only the character can reject the owner.
    QTest::newRow("no valid owner")
        << QJsonObject()
        << QJsonObject { { u"out"_s, QJsonArray { outEntry(txA, u"Z0"_s + own.mid(2), { destination(peer, 7) }) } } }
        << QJsonObject();
    QTest::newRow("no valid id") << QJsonObject()
                                 << QJsonObject { { u"out"_s,
                                        QJsonArray { outEntry(txA.toUpper(), own, { destination(peer, 7) }) } } }
                                 << QJsonObject();
    QTest::newRow("incoming, pool and failed are not receipts")
        << QJsonObject()
        << QJsonObject {
               { u"in"_s, QJsonArray { outEntry(txA, own, { destination(peer, 7) }) } },
               { u"pool"_s, QJsonArray { outEntry(txA, own, { destination(peer, 7) }) } },
               { u"failed"_s, QJsonArray { outEntry(txA, own, { destination(peer, 7) }) } },
           }
        << QJsonObject();
}

void TstHistory::mergeReceipts()
{
    QFETCH(QJsonObject, stored);
    QFETCH(QJsonObject, transfers);
    QFETCH(QJsonObject, merged);
    QCOMPARE(zarn_history::mergeReceipts(stored, transfers), merged);
}

// Only a row listed as failed is turned into a waiting one. A committed payment that is listed as
// pending, or not listed at all, changes nothing.
void TstHistory::withCommittedPayment_data()
{
    QTest::addColumn<QString>("committed"); // the id of the relay journal's transaction
    QTest::addColumn<QString>("waiting"); // the row shown as waiting to be relayed

    const QString txC = QString(64, u'c');
    QTest::newRow("committed payment listed failed") << txA << txA;
    QTest::newRow("another payment committed") << QString(64, u'd') << QString();
    QTest::newRow("committed payment listed pending") << txC << QString();
    QTest::newRow("nothing committed") << QString() << QString();
}

// A payment that is still committed is never shown as failed, whatever the
// child lists; every other row stays as it was built.
void TstHistory::withCommittedPayment()
{
    QFETCH(QString, committed);
    QFETCH(QString, waiting);

    const QString txC = QString(64, u'c');
    const QJsonObject transfers {
        { u"failed"_s,
            QJsonArray { outEntry(txA, own, { destination(peer, 7) }), outEntry(txB, own, { destination(peer, 8) }) } },
        { u"pending"_s, QJsonArray { outEntry(txC, own, { destination(peer, 9) }) } },
    };
    const QVariantList built = zarn_history::transferHistory(transfers, {}, 10, {});
    QCOMPARE(built.size(), 3);
    const QVariantList shown = zarn_history::withCommittedPayment(built, committed);
    QCOMPARE(shown.size(), built.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QVariantMap row = shown.at(i).toMap();
        const QString id = row.value(u"id"_s).toString();
        // With nothing expected to wait, this text is empty and equals no id, so each row must be
        // identical to the one built.
        if (id != waiting) {
            QCOMPARE(row, built.at(i).toMap());
            continue;
        }
        QCOMPARE(row.value(u"failed"_s).toBool(), false);
        QCOMPARE(row.value(u"committed"_s).toBool(), true);
        QCOMPARE(row.value(u"kind"_s).toString(), u"Čeká na předání"_s);
        // Only the state of the payment is shown differently; its amount must come through
        // unchanged.
        QCOMPARE(row.value(u"amount"_s), built.at(i).toMap().value(u"amount"_s));
    }
}

// No application object is created. The model's signals reach their lambdas by direct calls in the
// same thread, so no event loop is needed. The include below brings in the meta-object code,
// required because the test class is declared in this source file.
QTEST_APPLESS_MAIN(TstHistory)
#include "tst_history.moc"
