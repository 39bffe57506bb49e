/*
 * Runs the zarn_contacts functions on values built in memory and compares what they return with
 * expected results, mostly held in tables. A slot ending in _data fills a table, and Qt Test then
 * calls the slot of the same name without that ending once per row, which fetches its columns by
 * name. Replies are written as JSON text by entry() and book(), parsed, and handed over as
 * objects; functions that work on stored contacts get their list from row(). Lists are compared as
 * short texts made by described(). The default locale is state shared between tests: sortByName()
 * changes it and cleanup() puts it back.
 */
#include "contacts.h"

#include <QJsonDocument>
#include <QLocale>
#include <QTest>
#include <QVariantMap>

using namespace Qt::StringLiterals;
using zarn_contacts::SaveCheck;

namespace {

// 95 and 106 characters of the base58 alphabet; the rules look at the syntax only.
const QString standard = u"Z"_s + QString(47, u'a') + QString(47, u'9');
// The 11 characters added to the 95 give 106, and the first 95 remain a complete standard address,
// which the line feed test below relies on.
const QString integrated = standard + u"A1b2C3d4E5f"_s;
// Also 95 characters, but different from the standard one, so that tests can tell two contacts
// apart by address.
const QString other = u"Z"_s + QString(94, u'x');

// Swaps one character in a copy and keeps the length, so a rejected result is due to the character
// and not to the count. The position must lie inside the text.
QString replaced(const QString &text, qsizetype position, QChar character)
{
    QString copy = text;
    copy[position] = character;
    return copy;
}

// Builds a stored contact with the three keys that rowShape() demands of the parser. The index is
// a qint64, so the variant holds the same type as a parsed row.
QVariantMap row(qint64 index, const QString &name, const QString &address)
{
    return { { u"index"_s, index }, { u"name"_s, name }, { u"address"_s, address } };
}

// Rows as "index name", the form the tables give their expectations in.
QStringList described(const QVariantList &rows)
{
    // The name is filled in last, so a percent sign inside it would not be taken for a place
    // marker. The address is left out: tests that depend on it check it themselves.
    QStringList texts;
    for (const QVariant &value : rows) {
        const QVariantMap map = value.toMap();
        texts.append(u"%1 %2"_s.arg(map.value(u"index"_s).toLongLong()).arg(map.value(u"name"_s).toString()));
    }
    return texts;
}

// Text that is not valid JSON yields an empty object here, just as "{}" does. parseReply() has to
// tell the two apart.
QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

QByteArray entry(const QByteArray &index, const QByteArray &name, const QString &address)
{
    // A null index, made with QByteArray(), leaves the key out altogether.
    QByteArray text = "{";
    if (!index.isNull())
        text += "\"index\": " + index + ", ";
    return text + "\"description\": \"" + name + "\", \"address\": \"" + address.toLatin1() + "\"}";
}

// A "get_address_book" result of `count` entries, and its rows.
QByteArray book(int count)
{
    // Names are padded to four digits, so entry 7 is "n0007" and the order by name equals the
    // order by index. All entries share one address, so the accepted book also shows that a
    // repeated address does not spoil a reply.
    QByteArrayList entries;
    for (int i = 0; i < count; ++i)
        entries.append(entry(QByteArray::number(i), "n" + QByteArray::number(i).rightJustified(4, '0'), standard));
    return "{\"entries\": [" + entries.join(", ") + "]}";
}

// Must build the names just as book() does: 7 gives "7 n0007".
QStringList bookRows(int count)
{
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows.append(u"%1 n%2"_s.arg(i).arg(i, 4, 10, QChar(u'0')));
    return rows;
}

} // namespace

// The address book's rules without a wallet: which names and addresses may
// be saved, which "get_address_book" replies are believed, and their order.
class TstContacts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this by its name after each test function and each table row, also when the
    // row failed.
    void cleanup();

    void name_data();
    void name();
    void address_data();
    void address();
    void mainnetValidation_data();
    void mainnetValidation();
    void parseReply_data();
    void parseReply();
    // Has no table, so it runs once.
    void rowShape();
    void sortByName_data();
    void sortByName();
    void checkSave_data();
    void checkSave();
    void canDelete_data();
    void canDelete();
    void nameFor_data();
    void nameFor();
};

void TstContacts::cleanup()
{
    // Without this, a locale set by sortByName() would carry over into the tests that run after
    // it.
    QLocale::setDefault(QLocale::c());
}

void TstContacts::name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    // The shortest name allowed; the limits are 1 and 80, and the rows sit on both sides of each.
    QTest::newRow("one character") << u"A"_s << true;
    // Each of these letters takes two bytes in UTF-8, so the 80 would be 160 if bytes were
    // counted.
    QTest::newRow("80 characters") << QString(80, u'ž') << true;
    QTest::newRow("81 characters") << QString(81, u'a') << false;
    QTest::newRow("empty") << QString() << false;
    // Counted in UTF-16 code units: 40 emoji are 80 units, 41 are 82.
    QTest::newRow("40 surrogate pairs") << u"🙂"_s.repeated(40) << true;
    QTest::newRow("41 surrogate pairs") << u"🙂"_s.repeated(41) << false;
    // A tab is allowed although it is a control character; line feed, carriage return and NUL are
    // refused.
    QTest::newRow("inner space and tab") << u"Jan\tNovák ml."_s << true;
    QTest::newRow("line feed") << u"Jan\nNovák"_s << false;
    QTest::newRow("carriage return") << u"Jan\rNovák"_s << false;
    // QString does not end at a NUL, so the validator sees all nine characters and must find the
    // one in the middle.
    QTest::newRow("NUL") << u"Jan"_s + QChar(u'\0') + u"Novák"_s << false;
}

void TstContacts::name()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(zarn_contacts::validName(name), valid);
}

void TstContacts::address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("95 characters") << standard << true;
    QTest::newRow("106 characters") << integrated << true;
    // Only the two exact lengths pass, so each is tested one character below and one above.
    QTest::newRow("94 characters") << standard.left(94) << false;
    QTest::newRow("96 characters") << standard + u"1"_s << false;
    QTest::newRow("105 characters") << integrated.left(105) << false;
    QTest::newRow("107 characters") << integrated + u"1"_s << false;
    QTest::newRow("empty") << QString() << false;
    for (const QChar c : u"0OIl+ "_s)
        QTest::addRow("95 with '%c'", c.toLatin1()) << replaced(standard, 50, c) << false;
    // This is a digit in Unicode, so a pattern whose digit class covers all of Unicode would let
    // it through.
    QTest::newRow("non-ASCII digit") << replaced(standard, 50, QChar(u'٣')) << false;
    // The end anchor admits no final line feed.
    QTest::newRow("95 and a line feed") << standard + u"\n"_s << false;
    // Position 95 is the first character after the standard part. The text is then a complete
    // 95-character address, a line feed and ten more characters, which would pass if the pattern
    // were matched line by line.
    QTest::newRow("line feed inside 106") << replaced(integrated, 95, u'\n') << false;
}

void TstContacts::address()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(zarn_contacts::validAddress(address), valid);
}

void TstContacts::mainnetValidation_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("valid, mainnet") << QByteArray(R"({"valid": true, "nettype": "mainnet"})") << true;
    QTest::newRow("not valid") << QByteArray(R"({"valid": false, "nettype": "mainnet"})") << false;
    QTest::newRow("testnet") << QByteArray(R"({"valid": true, "nettype": "testnet"})") << false;
    // A missing network name does not count as mainnet.
    QTest::newRow("no nettype") << QByteArray(R"({"valid": true})") << false;
    // The flag must be a JSON true. Neither the text "true" nor the number 1 is converted.
    QTest::newRow("valid as text") << QByteArray(R"({"valid": "true", "nettype": "mainnet"})") << false;
    QTest::newRow("valid as 1") << QByteArray(R"({"valid": 1, "nettype": "mainnet"})") << false;
    QTest::newRow("empty") << QByteArray("{}") << false;
}

void TstContacts::mainnetValidation()
{
    QFETCH(QByteArray, result);
    QFETCH(bool, accepted);
    QCOMPARE(zarn_contacts::mainnetAddress(parsed(result)), accepted);
}

void TstContacts::parseReply_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("rows");

    const QByteArray a = entry("0", "Adam", standard);
    const QByteArray b = entry("1", "Bára", other);

    // A reply without the key is an empty book, while a key holding null, an object or a text
    // makes the reply invalid.
    QTest::newRow("no entries: empty book") << QByteArray("{}") << true << QStringList();
    QTest::newRow("empty array") << QByteArray(R"({"entries": []})") << true << QStringList();
    // The reply lists index 1 before index 0, and the rows come back the other way round, so the
    // reply's order is not simply kept.
    QTest::newRow("two entries") << "{\"entries\": [" + b + ", " + a + "]}" << true
                                 << QStringList { u"0 Adam"_s, u"1 Bára"_s };
    QTest::newRow("entries an object") << QByteArray(R"({"entries": {}})") << false << QStringList();
    QTest::newRow("entries null") << QByteArray(R"({"entries": null})") << false << QStringList();
    QTest::newRow("entries a text") << QByteArray(R"({"entries": "x"})") << false << QStringList();
    // One bad element rejects the whole reply. Several rows put a good entry first to show that it
    // is not returned on its own.
    QTest::newRow("element not an object") << "{\"entries\": [" + a + ", 3]}" << false << QStringList();
    // The highest index accepted; the next row is one above it.
    QTest::newRow("index 1000000") << "{\"entries\": [" + entry("1000000", "Max", standard) + "]}" << true
                                   << QStringList { u"1000000 Max"_s };
    QTest::newRow("index 1000001") << "{\"entries\": [" + a + ", " + entry("1000001", "Max", other) + "]}" << false
                                   << QStringList();
    QTest::newRow("index missing") << "{\"entries\": [" + a + ", " + entry(QByteArray(), "X", other) + "]}" << false
                                   << QStringList();
    QTest::newRow("index -1") << "{\"entries\": [" + entry("-1", "X", other) + "]}" << false << QStringList();
    QTest::newRow("index as text") << "{\"entries\": [" + entry("\"1\"", "X", other) + "]}" << false << QStringList();
    QTest::newRow("index fractional") << "{\"entries\": [" + entry("1.5", "X", other) + "]}" << false << QStringList();
    // The index identifies a contact when editing and deleting, so two entries may not share one,
    // even with different names and addresses.
    QTest::newRow("index given twice") << "{\"entries\": [" + a + ", " + entry("0", "X", other) + "]}" << false
                                       << QStringList();
    QTest::newRow("address empty") << "{\"entries\": [" + a + ", " + entry("1", "X", QString()) + "]}" << false
                                   << QStringList();
    QTest::newRow("address missing") << QByteArray(R"({"entries": [{"index": 0, "description": "X"}]})") << false
                                     << QStringList();
    // A stored address is held only to a length of 1 to 200 here, not to the syntax validAddress()
    // demands: 200 times z passes, and so does "Zq" below.
    QTest::newRow("address of 200") << "{\"entries\": [" + entry("4", "Long", QString(200, u'z')) + "]}" << true
                                    << QStringList { u"4 Long"_s };
    QTest::newRow("address of 201") << "{\"entries\": [" + entry("4", "Long", QString(201, u'z')) + "]}" << false
                                    << QStringList();
    // A missing description becomes an empty name, which is why the expected text ends in a space.
    QTest::newRow("description missing") << QByteArray(R"({"entries": [{"index": 2, "address": "Zq"}]})") << true
                                         << QStringList { u"2 "_s };
    // The limit for names read from a reply is 1000, far above the 80 allowed when saving.
    QTest::newRow("description of 1000") << "{\"entries\": [" + entry("3", QByteArray(1000, 'n'), standard) + "]}"
                                         << true << QStringList { u"3 "_s + QString(1000, u'n') };
    QTest::newRow("description of 1001") << "{\"entries\": [" + a + ", " + entry("3", QByteArray(1001, 'n'), other)
            + "]}" << false << QStringList();
    // An oversized name is refused, not cut to the limit.
    QTest::newRow("description of 300000")
        << "{\"entries\": [" + entry("3", QByteArray(300000, 'n'), standard) + "]}" << false << QStringList();
    // The largest book accepted; one entry more rejects all of it.
    QTest::newRow("2000 entries") << book(2000) << true << bookRows(2000);
    QTest::newRow("2001 entries") << book(2001) << false << QStringList();
    QTest::newRow("5000 entries") << book(5000) << false << QStringList();
}

void TstContacts::parseReply()
{
    QFETCH(QByteArray, result);
    QFETCH(bool, valid);
    QFETCH(QStringList, rows);

    const QJsonObject object = parsed(result);
    // Catches a mistake in the table itself. Broken JSON would turn into an empty object, and the
    // parser would take that for an empty book.
    QVERIFY(!object.isEmpty() || result == "{}");
    const std::optional<QVariantList> parsedRows = zarn_contacts::parseAddressBook(object);
    // On a mismatch QCOMPARE leaves the function, so the optional is dereferenced below only when
    // it holds a value.
    QCOMPARE(parsedRows.has_value(), valid);
    if (valid)
        QCOMPARE(described(*parsedRows), rows);
}

void TstContacts::rowShape()
{
    const std::optional<QVariantList> rows
        = zarn_contacts::parseAddressBook(parsed("{\"entries\": [" + entry("7", "Čeněk", integrated) + "]}"));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    const QVariantMap map = rows->first().toMap();
    // QMap returns its keys sorted, so the expected list is alphabetical. Comparing the full list
    // also rules out extra keys.
    QCOMPARE(map.keys(), (QStringList { u"address"_s, u"index"_s, u"name"_s }));
    // toLongLong() would convert a double or a text as well, so the stored type is checked
    // separately.
    QCOMPARE(map.value(u"index"_s).typeId(), QMetaType::LongLong);
    QCOMPARE(map.value(u"index"_s).toLongLong(), 7);
    QCOMPARE(map.value(u"name"_s).toString(), u"Čeněk"_s);
    QCOMPARE(map.value(u"address"_s).toString(), integrated);
}

void TstContacts::sortByName_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("names"); // in the child's order; indices 0, 1, ...
    QTest::addColumn<QStringList>("sorted");

    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The expected texts carry each name's position in this list: Cyril is at 4 and therefore
    // appears as "4 Cyril".
    const QStringList family { u"Hana"_s, u"Chrudoš"_s, u"Dana"_s, u"Čeněk"_s, u"Cyril"_s };
    // In Czech "č" follows "c" and "ch" follows "h"; in English both sort
    // among the c's.
    QTest::newRow("Czech letters") << czech << family
                                   << QStringList {
                                          u"4 Cyril"_s, u"3 Čeněk"_s, u"2 Dana"_s, u"0 Hana"_s, u"1 Chrudoš"_s
                                      };
    QTest::newRow("same names in English")
        << english << family << QStringList { u"3 Čeněk"_s, u"1 Chrudoš"_s, u"4 Cyril"_s, u"2 Dana"_s, u"0 Hana"_s };
    // By code points the capitals and the accented letters would be apart.
    QTest::newRow("case and accents") << czech << QStringList { u"zora"_s, u"Émil"_s, u"Bára"_s, u"adam"_s, u"eva"_s }
                                      << QStringList { u"3 adam"_s, u"2 Bára"_s, u"1 Émil"_s, u"4 eva"_s, u"0 zora"_s };
    // Requires a stable sort: the three Evas stay in the order 0, 1, 3.
    QTest::newRow("equal names keep the reply's order")
        << czech << QStringList { u"Eva"_s, u"Eva"_s, u"Adam"_s, u"Eva"_s }
        << QStringList { u"2 Adam"_s, u"0 Eva"_s, u"1 Eva"_s, u"3 Eva"_s };
    QTest::newRow("empty name first") << czech << QStringList { u"Adam"_s, QString() }
                                      << QStringList { u"1 "_s, u"0 Adam"_s };
}

void TstContacts::sortByName()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);

    // The function takes no locale and follows the default one, so this must come before the call.
    QLocale::setDefault(locale);
    // Every row gets the same address, so nothing but the name can decide the order. The list is
    // sorted in place.
    QVariantList rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append(row(i, names.at(i), other));
    zarn_contacts::sortByName(rows);
    QCOMPARE(described(rows), sorted);
}

void TstContacts::checkSave_data()
{
    QTest::addColumn<QVariantList>("rows");
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<SaveCheck>("check");

    const QString third = u"Z"_s + QString(94, u'q');
    // The indices 0 and 3 leave a gap, so 1 stands for a contact that is gone, and 3 cannot be
    // mistaken for a position in this list of two.
    const QVariantList two { row(0, u"Adam"_s, standard), row(3, u"Bára"_s, other) };

    // An index of -1 means a new contact; other values name the contact being edited. The casts
    // are needed because Qt Test insists that each value has exactly its column's type.
    QTest::newRow("add a new address") << two << third << qint64(-1) << SaveCheck::Allowed;
    QTest::newRow("add a stored address") << two << other << qint64(-1) << SaveCheck::DuplicateAddress;
    // The address is already stored, but in the edited row itself, so it is no duplicate. With
    // standard, held by row 0, the same edit is refused.
    QTest::newRow("edit keeping its address") << two << other << qint64(3) << SaveCheck::Allowed;
    QTest::newRow("edit to a new address") << two << third << qint64(0) << SaveCheck::Allowed;
    QTest::newRow("edit to another row's address") << two << standard << qint64(3) << SaveCheck::DuplicateAddress;
    QTest::newRow("edit of a vanished index") << two << third << qint64(1) << SaveCheck::Changed;
    // A duplicate is reported before the vanished row.
    QTest::newRow("vanished index, stored address") << two << other << qint64(1) << SaveCheck::DuplicateAddress;
    QTest::newRow("add to an empty book") << QVariantList() << third << qint64(-1) << SaveCheck::Allowed;
    QTest::newRow("edit in an empty book") << QVariantList() << third << qint64(0) << SaveCheck::Changed;
}

void TstContacts::checkSave()
{
    QFETCH(QVariantList, rows);
    QFETCH(QString, address);
    QFETCH(qint64, index);
    QFETCH(SaveCheck, check);
    QCOMPARE(zarn_contacts::checkSave(rows, address, index), check);
}

void TstContacts::canDelete_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");

    // Index and address must both match the same row, so a contact is not deleted when its index
    // has come to stand for another address.
    QTest::newRow("index and address match") << qint64(3) << other << true;
    QTest::newRow("index now holds another address") << qint64(3) << standard << false;
    QTest::newRow("index gone") << qint64(1) << other << false;
    // The address is compared as it stands, unlike in nameFor(), which ignores white space around
    // it.
    QTest::newRow("address given with spaces") << qint64(3) << u" "_s + other << false;
}

void TstContacts::canDelete()
{
    QFETCH(qint64, index);
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    const QVariantList rows { row(0, u"Adam"_s, standard), row(3, u"Bára"_s, other) };
    QCOMPARE(zarn_contacts::canDelete(rows, index, address), allowed);
}

void TstContacts::nameFor_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("a contact's address") << other << u"Bára"_s;
    QTest::newRow("typed with spaces around") << u"  "_s + other + u"\n"_s << u"Bára"_s;
    // A beginning of a stored address finds nothing; the whole address has to match.
    QTest::newRow("one character short") << other.chopped(1) << QString();
    QTest::newRow("no contact holds it") << u"4"_s + u"Q"_s.repeated(94) << QString();
    // An empty text is the answer whenever no contact is found. QString treats null and empty as
    // equal, so either would pass.
    QTest::newRow("nothing typed") << QString() << QString();
}

void TstContacts::nameFor()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    const QVariantList rows { row(0, u"Adam"_s, standard), row(3, u"Bára"_s, other) };
    QCOMPARE(zarn_contacts::nameFor(rows, address), name);
}

// Runs the tests without creating an application object, so none of them may depend on an event
// loop.
QTEST_APPLESS_MAIN(TstContacts)
#include "tst_contacts.moc"
