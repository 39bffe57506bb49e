/*
 * Drives a NativeWallet through its public calls and checks the result from three sides: the
 * properties and signals a page would see, the requests the child process logged, and the book
 * read back from the child. One template wallet is seeded once, and each test works on its own
 * copy, so no test sees another's changes. Faults come from a scenario file that the tests rewrite
 * while the child is running. The calls under test return at once and finish in the event loop, so
 * a test waits for idle before a call and for the end of the chain after it.
 */
#include "common/zarnmainnet.h"
#include "localchild.h"
#include "nativewallet.h"
#include "shard.h"

#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The template and its copies share this password, because a copied wallet can only be opened with
// the one it was made with.
const QString password = u"12345678"_s;
// How long a step may take: the child is a Python program, and a full run
// of the suite keeps every core busy.
constexpr int waitMs = 120000;

// The status texts below are compared letter by letter with what NativeWallet reports, so a change
// of wording there has to be made here too.
const QString verifying = u"Ověřuji adresu příjemce…"_s;
const QString saved = u"Kontakt je uložený."_s;
const QString removed = u"Kontakt je odstraněný."_s;
const QString notSaved = u"Kontakt se nepodařilo uložit. Zkontroluj adresu a zkus to znovu."_s;
const QString notRemoved = u"Kontakt se nepodařilo odstranit."_s;
const QString enterBoth = u"Zadej jméno do 80 znaků a celou adresu ZARN."_s;
const QString duplicate = u"Tato adresa už je v adresáři. Uprav existující kontakt."_s;
const QString contactChanged = u"Kontakt se změnil. Znovu načti adresář."_s;
const QString retryFirst = u"Nejprve zopakuj uložení předchozí změny adresáře."_s;
// Shown when the book is reloaded while a change still waits for its store. The next text is the
// one set directly after a store has failed.
const QString waitingToStore = u"Změna v adresáři čeká na uložení. Použij Zopakovat uložení adresáře."_s;
const QString notOnDisk
    = u"Změna ještě není potvrzená na disku. Nezavírej peněženku a použij Zopakovat uložení adresáře."_s;
const QString storing = u"Ukládám změnu adresáře…"_s;
const QString notLoaded = u"Adresář se nepodařilo načíst. Uložené kontakty zůstávají v peněžence."_s;
const QString notVerified = u"Adresář se nepodařilo ověřit. Zkus ho znovu načíst."_s;

// The requests that only a change of the address book sends ("store" is
// left out: the sync loop stores the wallet too).
const QStringList changingMethods {
    u"validate_address"_s,
    u"add_address_book"_s,
    u"edit_address_book"_s,
    u"delete_address_book"_s,
};

// These four helpers read by property name, as a page does. A misspelt or removed property gives
// no compile error but an empty or false value, so keep the names in step with NativeWallet.
QVariantList contacts(const NativeWallet &wallet)
{
    return wallet.property("contacts").toList();
}

QString contactsStatus(const NativeWallet &wallet)
{
    return wallet.property("contactsStatus").toString();
}

bool contactsBusy(const NativeWallet &wallet)
{
    return wallet.property("contactsBusy").toBool();
}

bool savePending(const NativeWallet &wallet)
{
    return wallet.property("contactsSavePending").toBool();
}

// Wraps rules keyed by method name in the outer layers a scenario needs, so { store: rule }
// becomes { wallet: { methods: { store: rule } } }.
QJsonObject walletMethods(const QJsonObject &rules)
{
    return { { u"wallet"_s, QJsonObject { { u"methods"_s, rules } } } };
}

// Builds an entry as the child sends it. The child's key is "description", while the rows of the
// contacts property carry the same text as "name".
QJsonObject bookEntry(qint64 index, const QString &name, const QString &address)
{
    return { { u"index"_s, index }, { u"description"_s, name }, { u"address"_s, address } };
}

} // namespace

// The address book of NativeWallet against the localnet wallet RPC stand-in:
// every test starts from a wallet whose book holds "Adam" (the founder's
// address, index 0) and "Bára" (the altar's address, index 1).
class TstNativeWalletContacts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs initTestCase once, then init and cleanup around each data row, not just around
    // each test function.
    void initTestCase();
    void init();
    void cleanup();

    void addEditDelete();
    void savedTrimmed_data();
    void savedTrimmed();
    void refusedWithoutRequest_data();
    void refusedWithoutRequest();
    void deleteRefused_data();
    void deleteRefused();
    void changeFails_data();
    void changeFails();
    void readReplies_data();
    void readReplies();
    void sortedByCollation();
    void failedStoreRetried_data();
    void failedStoreRetried();
    void lockClearsPendingChange();
    void ignoredWhileBusy_data();
    void ignoredWhileBusy();

private:
    bool unlock(NativeWallet &wallet);
    // The wallet opened on a copy of the template, idle, with its book read.
    bool openBook(NativeWallet &wallet);
    // Waits until no operation holds the wallet (a sync pass may), so that
    // the next invokable is not ignored.
    static bool idle(const NativeWallet &wallet)
    {
        return QTest::qWaitFor([&] { return !wallet.isBusy(); }, waitMs);
    }
    // Both flags must be down: the address-book chain may be over while something else, such as a
    // sync pass, still holds the wallet. The result is false if that takes longer than waitMs.
    static bool chainEnded(const NativeWallet &wallet)
    {
        return QTest::qWaitFor([&] { return !contactsBusy(wallet) && !wallet.isBusy(); }, waitMs);
    }
    // Rows as "index name label", the label naming the test's address.
    QStringList described(const NativeWallet &wallet) const;
    int changeRequests() const;
    QJsonObject lastParams(const QString &method) const;
    // Replaces the whole scenario, so an empty object removes earlier faults. Tests call it after
    // the book is open, which keeps the faults away from the opening itself.
    bool scenario(const QJsonObject &faults) const { return zarn_test::writeScenario(scenarioPath, faults); }
    // Runs one call to the child outside the address-book code.
    static bool childCall(
        NativeWallet &wallet, const QString &method, const QJsonObject &params, QJsonObject *result = nullptr);

    // Holds the template, the copies and the control files, and removes them when the test object
    // is destroyed.
    QTemporaryDir scratch;
    QString templateBook;
    QString book;
    QString scenarioPath;
    QString logPath;
    // Counts the data rows run so far. It numbers the book directories, so two rows of one test
    // never share a wallet.
    int run = 0;
    QHash<QString, QString> labels; // address -> short name
    QString own;
    QStringList subaddresses;
    QString integrated;
    const QString founder = zarn_mainnet::founder;
    const QString altar = zarn_mainnet::altar;
};

// Turns the asynchronous call into a blocking one by running the event loop until one of the two
// callbacks fires. Both set done, but only the reply sets answered, which tells a failure from a
// success. The result is written only on success.
bool TstNativeWalletContacts::childCall(
    NativeWallet &wallet, const QString &method, const QJsonObject &params, QJsonObject *result)
{
    bool done = false;
    bool answered = false;
    wallet.call(
        method,
        params,
        [&](const QJsonObject &reply) {
            if (result)
                *result = reply;
            done = answered = true;
        },
        [&]() { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, waitMs) || !answered) {
        qWarning("%s not answered: %s", qUtf8Printable(method), qUtf8Printable(wallet.property("status").toString()));
        return false;
    }
    return true;
}


// Opening ends with the wallet no longer busy whether it worked or not, so isOpen is what decides
// the outcome.
bool TstNativeWalletContacts::unlock(NativeWallet &wallet)
{
    wallet.access(password);
    if (!QTest::qWaitFor([&] { return !wallet.isBusy(); }, waitMs) || !wallet.isOpen()) {
        qWarning("not opened: %s", qUtf8Printable(wallet.property("status").toString()));
        return false;
    }
    return true;
}

// The files must be copied before the wallet opens them, and the wallet must be idle before
// loadContacts or the call would be ignored. Finding exactly two rows confirms the starting state
// the tests build on.
bool TstNativeWalletContacts::openBook(NativeWallet &wallet)
{
    if (!zarn_test::copyBook(templateBook, book) || !unlock(wallet) || !idle(wallet))
        return false;
    wallet.loadContacts();
    return chainEnded(wallet) && contacts(wallet).size() == 2;
}

// Keeps the order of the list, so comparing the result also checks the sorting. An address without
// a label is printed in full, which makes an unexpected one visible in the failure message.
QStringList TstNativeWalletContacts::described(const NativeWallet &wallet) const
{
    QStringList texts;
    const QVariantList rows = contacts(wallet);
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString address = row.value(u"address"_s).toString();
        texts.append(u"%1 %2 %3"_s.arg(row.value(u"index"_s).toLongLong())
                         .arg(row.value(u"name"_s).toString(), labels.value(address, address)));
    }
    return texts;
}

// Counts from the last removal of the log, which init does before each row. A test that has only
// opened its book therefore starts at 0.
int TstNativeWalletContacts::changeRequests() const
{
    int count = 0;
    for (const QJsonObject &request : zarn_test::requests(logPath))
        count += changingMethods.contains(request.value(u"method"_s).toString()) ? 1 : 0;
    return count;
}

// Returns an empty object both when no such request was logged and when its params were empty.
// Where that difference matters, count the requests as well.
QJsonObject TstNativeWalletContacts::lastParams(const QString &method) const
{
    const QList<QJsonObject> found = zarn_test::requests(logPath, method);
    return found.isEmpty() ? QJsonObject() : found.constLast().value(u"params"_s).toObject();
}

void TstNativeWalletContacts::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(scratch.isValid());
    zarn_test::useControlFiles(scratch.path(), scenarioPath, logPath);
    QVERIFY(scenario({}));

    // One wallet for all tests, its book seeded past the code under test.
    templateBook = scratch.filePath(u"template"_s);
    // Seeds through childCall instead of saveContact, so a fault in saveContact cannot spoil the
    // starting state of the other tests.
    zarn_test::OfflineWallet wallet(templateBook);
    QVERIFY(unlock(wallet));
    own = wallet.property("address").toString();
    QJsonObject reply;
    // Subaddresses 1 to 3 are valid addresses that are not in the book yet. They become sub1, sub2
    // and sub3 in the expected rows.
    QVERIFY(childCall(wallet,
        u"get_address"_s,
        { { u"account_index"_s, 0 }, { u"address_index"_s, QJsonArray { 1, 2, 3 } } },
        &reply));
    for (const QJsonValue &entry : reply.value(u"addresses"_s).toArray())
        subaddresses.append(entry.toObject().value(u"address"_s).toString());
    QCOMPARE(subaddresses.size(), 3);
    QVERIFY(childCall(wallet,
        u"make_integrated_address"_s,
        { { u"standard_address"_s, own }, { u"payment_id"_s, u"0123456789abcdef"_s } },
        &reply));
    integrated = reply.value(u"integrated_address"_s).toString();
    QCOMPARE(integrated.size(), 106);
    QVERIFY(childCall(wallet, u"add_address_book"_s, { { u"address"_s, founder }, { u"description"_s, u"Adam"_s } }));
    QVERIFY(childCall(wallet, u"add_address_book"_s, { { u"address"_s, altar }, { u"description"_s, u"Bára"_s } }));
    // Later tests copy the template's files, so both entries have to be on disk and the wallet
    // closed before the first copy is made.
    QVERIFY(childCall(wallet, u"store"_s, {}));
    wallet.lock();

    labels = { { founder, u"founder"_s }, { altar, u"altar"_s }, { integrated, u"integrated"_s } };
    // The labels count from 1, so subaddresses.at(0) appears as "sub1" and subaddresses.at(2) as
    // "sub3".
    for (qsizetype i = 0; i < subaddresses.size(); ++i)
        labels.insert(subaddresses.at(i), u"sub%1"_s.arg(i + 1));
}

// Clears what the previous row left behind: its faults, by writing an empty scenario, and its
// requests, by removing the log. The skip comes first, so a row of another shard does not use up a
// book number.
void TstNativeWalletContacts::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    book = scratch.filePath(u"book-%1"_s.arg(++run));
    QVERIFY(scenario({}));
    QFile::remove(logPath);
}

// Runs even when a test has failed half-way. The default locale is process-wide and
// sortedByCollation changes it, so it is put back here. The wait keeps the next row from starting
// while a child of this book is still alive.
void TstNativeWalletContacts::cleanup()
{
    QLocale::setDefault(QLocale::c());
    QTRY_VERIFY_WITH_TIMEOUT(zarn_test::childProcesses(book).isEmpty(), waitMs);
}

// Walks one wallet through the whole life of a contact. The steps build on each other: each
// expected list and signal count includes the effects of the steps before it.
void TstNativeWalletContacts::addEditDelete()
{
    zarn_test::OfflineWallet wallet(book);
    QSignalSpy contactsSignal(&wallet, &NativeWallet::contactsChanged);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    QSignalSpy savedSignal(&wallet, &NativeWallet::contactSaved);
    QVERIFY(zarn_test::copyBook(templateBook, book));
    QVERIFY(unlock(wallet));
    QVERIFY(idle(wallet));

    // Opening the wallet may have emitted signals already, so the spies are emptied to count those
    // of loadContacts alone.
    contactsSignal.clear();
    changed.clear();
    wallet.loadContacts();
    // Checked before the event loop runs again: the call itself must raise both busy flags and
    // announce each with a single signal, so a page can disable its buttons at once.
    QVERIFY(contactsBusy(wallet));
    QVERIFY(wallet.isBusy());
    QCOMPARE(contactsSignal.size(), 1);
    QCOMPARE(changed.size(), 1);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(described(wallet), (QStringList { u"0 Adam founder"_s, u"1 Bára altar"_s }));
    QVERIFY(contactsStatus(wallet).isEmpty());
    // The empty entries array asks for the whole book, which is why both seeded rows come back.
    QCOMPARE(lastParams(u"get_address_book"_s), (QJsonObject { { u"entries"_s, QJsonArray() } }));

    // Add: checked with the child, added, stored, read again.
    QVERIFY(idle(wallet));
    wallet.saveContact(u"Cyril"_s, subaddresses.at(0));
    QVERIFY(contactsBusy(wallet));
    QVERIFY(wallet.isBusy());
    QCOMPARE(contactsStatus(wallet), verifying);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), saved);
    QCOMPARE(savedSignal.size(), 1);
    QVERIFY(!savePending(wallet));
    QCOMPARE(described(wallet), (QStringList { u"0 Adam founder"_s, u"1 Bára altar"_s, u"2 Cyril sub1"_s }));
    // The two false flags must be sent: the address has to belong to the wallet's own network and
    // must not be a name to look up.
    QCOMPARE(lastParams(u"validate_address"_s),
        (QJsonObject {
            { u"address"_s, subaddresses.at(0) }, { u"any_net_type"_s, false }, { u"allow_openalias"_s, false } }));
    QCOMPARE(lastParams(u"add_address_book"_s),
        (QJsonObject { { u"address"_s, subaddresses.at(0) }, { u"description"_s, u"Cyril"_s } }));
    QCOMPARE(zarn_test::requests(logPath, u"store"_s).size(), 1);
    // An empty object would also be returned if nothing had been stored, so this check relies on
    // the count of 1 just above.
    QCOMPARE(lastParams(u"store"_s), QJsonObject());

    // An integrated address is a contact too; the list stays sorted by name.
    QVERIFY(idle(wallet));
    wallet.saveContact(u"Anna"_s, integrated);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(described(wallet),
        (QStringList { u"0 Adam founder"_s, u"3 Anna integrated"_s, u"1 Bára altar"_s, u"2 Cyril sub1"_s }));

    // Edit keeping the address, then edit to a new address.
    QVERIFY(idle(wallet));
    // The third argument is the index of the row to edit. The founder's address is already in the
    // book at this very index, so the duplicate check must leave out the row being edited.
    wallet.saveContact(u"Zdeněk"_s, founder, 0);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), saved);
    QCOMPARE(lastParams(u"edit_address_book"_s),
        (QJsonObject { { u"address"_s, founder },
            { u"description"_s, u"Zdeněk"_s },
            { u"index"_s, 0 },
            { u"set_address"_s, true },
            { u"set_description"_s, true } }));
    QVERIFY(idle(wallet));
    wallet.saveContact(u"Bára"_s, subaddresses.at(1), 1);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(described(wallet),
        (QStringList { u"3 Anna integrated"_s, u"1 Bára sub2"_s, u"2 Cyril sub1"_s, u"0 Zdeněk founder"_s }));
    // One signal for each finished save so far: Cyril, Anna, Zdeněk and Bára.
    QCOMPARE(savedSignal.size(), 4);

    // Delete index 1: the child closes up the indices behind it.
    QVERIFY(idle(wallet));
    contactsSignal.clear();
    changed.clear();
    // Before the call the child holds 0 Zdeněk, 1 Bára, 2 Cyril and 3 Anna. Without Bára, Cyril
    // moves from 2 to 1 and Anna from 3 to 2, so the list must be read again instead of just
    // losing a row.
    wallet.deleteContact(1, subaddresses.at(1));
    QVERIFY(contactsBusy(wallet));
    QCOMPARE(contactsSignal.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(contactsStatus(wallet), saved); // left as it was until the chain ends
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), removed);
    QCOMPARE(savedSignal.size(), 5);
    QCOMPARE(lastParams(u"delete_address_book"_s), (QJsonObject { { u"index"_s, 1 } }));
    QCOMPARE(described(wallet), (QStringList { u"2 Anna integrated"_s, u"1 Cyril sub1"_s, u"0 Zdeněk founder"_s }));

    // The page still shows Anna under her old index: nothing is deleted.
    const int before = changeRequests();
    QVERIFY(idle(wallet));
    // Index and address must both match a row. Deleting by index alone could hit the wrong contact
    // after the indices have shifted. The refusal is immediate, so no wait is needed before the
    // status is checked.
    wallet.deleteContact(3, integrated);
    QCOMPARE(contactsStatus(wallet), contactChanged);
    QVERIFY(!contactsBusy(wallet));
    // Nor is the contact that moved into index 1 deleted under Anna's address.
    wallet.deleteContact(1, integrated);
    QCOMPARE(contactsStatus(wallet), contactChanged);
    QCOMPARE(savedSignal.size(), 5);

    // What the page shows is what the child keeps.
    QVERIFY(idle(wallet));
    wallet.loadContacts();
    QVERIFY(chainEnded(wallet));
    QCOMPARE(described(wallet), (QStringList { u"2 Anna integrated"_s, u"1 Cyril sub1"_s, u"0 Zdeněk founder"_s }));
    QCOMPARE(changeRequests(), before);
}

// The %1 in the address column marks where the test puts sub3, so a row only describes the white
// space around it.
void TstNativeWalletContacts::savedTrimmed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("storedName");

    QTest::newRow("spaces around both") << u"  Cyril  "_s << u"  %1  "_s << u"Cyril"_s;
    QTest::newRow("line feed and tab around") << u"\nCyril\t"_s << u"\t%1\n"_s << u"Cyril"_s;
    // The limit counts characters, not bytes: 80 times č takes 160 bytes in UTF-8 and is still
    // accepted.
    QTest::newRow("name of 80 characters") << QString(80, u'č') << u"%1"_s << QString(80, u'č');
    // The text is 82 characters long as typed and 80 once trimmed, so trimming has to come before
    // the length check.
    QTest::newRow("80 characters after trimming")
        << u" "_s + QString(80, u'x') + u" "_s << u"%1"_s << QString(80, u'x');
}

void TstNativeWalletContacts::savedTrimmed()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, storedName);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    QVERIFY(idle(wallet));
    wallet.saveContact(name, address.arg(subaddresses.at(2)));
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), saved);
    QCOMPARE(lastParams(u"validate_address"_s).value(u"address"_s).toString(), subaddresses.at(2));
    QCOMPARE(lastParams(u"add_address_book"_s),
        (QJsonObject { { u"address"_s, subaddresses.at(2) }, { u"description"_s, storedName } }));
    QVERIFY(described(wallet).contains(u"2 %1 sub3"_s.arg(storedName)));
}

// The index column is -1 for a new contact and otherwise the row to edit. The book holds indices 0
// and 1 when each case runs.
void TstNativeWalletContacts::refusedWithoutRequest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    // value() gives an empty string where at() would fail on a list that has not been filled.
    const QString fresh = subaddresses.value(0);
    QTest::newRow("name of 81 characters") << QString(81, u'a') << fresh << -1 << enterBoth;
    QTest::newRow("name of spaces only") << u"   "_s << fresh << -1 << enterBoth;
    QTest::newRow("line feed in the name") << u"Jan\nNovák"_s << fresh << -1 << enterBoth;
    QTest::newRow("carriage return in the name") << u"Jan\rNovák"_s << fresh << -1 << enterBoth;
    QTest::newRow("NUL in the name") << u"Jan"_s + QChar(u'\0') << fresh << -1 << enterBoth;
    QTest::newRow("address of 96 characters") << u"Cyril"_s << fresh + u"1"_s << -1 << enterBoth;
    // The letter O is not in the Base58 alphabet. It replaces the first character, so the length
    // stays right and only the alphabet check can refuse the address.
    QTest::newRow("address with an O") << u"Cyril"_s << u"O"_s + fresh.mid(1) << -1 << enterBoth;
    QTest::newRow("no address") << u"Cyril"_s << u" "_s << -1 << enterBoth;
    QTest::newRow("bad name on an edit") << QString() << fresh << 0 << enterBoth;
    QTest::newRow("address already stored") << u"Cyril"_s << founder << -1 << duplicate;
    // The address is trimmed before it is compared with the book, otherwise the spaces would hide
    // the duplicate.
    QTest::newRow("stored address with spaces") << u"Cyril"_s << u" "_s + altar + u"\t"_s << -1 << duplicate;
    QTest::newRow("edit to another row's address") << u"Adam"_s << altar << 0 << duplicate;
    QTest::newRow("edit of a vanished index") << u"Cyril"_s << fresh << 2 << contactChanged;
    // Only -1 means a new contact. Another negative index counts as a row that does not exist and
    // must not turn into an add.
    QTest::newRow("edit of a negative index") << u"Cyril"_s << fresh << -2 << contactChanged;
}

void TstNativeWalletContacts::refusedWithoutRequest()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(int, index);
    QFETCH(QString, text);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    const QStringList before = described(wallet);
    QSignalSpy contactsSignal(&wallet, &NativeWallet::contactsChanged);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    QVERIFY(idle(wallet));
    wallet.saveContact(name, address, index);
    QCOMPARE(contactsStatus(wallet), text);
    QVERIFY(!contactsBusy(wallet));
    QVERIFY(!wallet.isBusy());
    // The new status text is announced once. The general changed signal stays silent, because a
    // refusal never makes the wallet busy.
    QCOMPARE(contactsSignal.size(), 1);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(described(wallet), before);
    QCOMPARE(changeRequests(), 0);
}

void TstNativeWalletContacts::deleteRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text"); // empty: nothing at all happens

    QTest::newRow("index holds another address") << 0 << altar << contactChanged;
    QTest::newRow("index gone") << 5 << founder << contactChanged;
    // Unlike saveContact, deleteContact does not trim: it expects the address exactly as the row
    // holds it.
    QTest::newRow("address with spaces") << 0 << founder + u" "_s << contactChanged;
    // A negative index can never be a row, so the call returns without a text or a signal.
    QTest::newRow("negative index") << -1 << founder << QString();
}

void TstNativeWalletContacts::deleteRefused()
{
    QFETCH(int, index);
    QFETCH(QString, address);
    QFETCH(QString, text);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    const QStringList before = described(wallet);
    QSignalSpy contactsSignal(&wallet, &NativeWallet::contactsChanged);
    QVERIFY(idle(wallet));
    wallet.deleteContact(index, address);
    QCOMPARE(contactsStatus(wallet), text);
    QCOMPARE(contactsSignal.size(), text.isEmpty() ? 0 : 1);
    QVERIFY(!wallet.isBusy());
    QCOMPARE(described(wallet), before);
    QCOMPARE(changeRequests(), 0);
}

// These changes pass the local checks and fail only at the child. Each step of the chain gets a
// fault: validation, the change itself, and replies that are refused, empty, not JSON or an HTTP
// error.
void TstNativeWalletContacts::changeFails_data()
{
    QTest::addColumn<QString>("operation"); // "add", "edit" or "delete"
    QTest::addColumn<QString>("method");
    QTest::addColumn<QJsonObject>("rule"); // empty: no fault injected
    QTest::addColumn<QString>("text");

    const QJsonObject refused { { u"error"_s, QJsonObject { { u"code"_s, -2 }, { u"message"_s, u"no"_s } } } };
    QTest::newRow("address of no network") << u"add"_s << QString() << QJsonObject() << notSaved;
    // The merge alters one field of a reply that is otherwise good, so a valid address is refused
    // for its network alone.
    QTest::newRow("address of another network")
        << u"add"_s << u"validate_address"_s
        << QJsonObject { { u"merge"_s, QJsonObject { { u"nettype"_s, u"testnet"_s } } } } << notSaved;
    QTest::newRow("validation refused") << u"add"_s << u"validate_address"_s << refused << notSaved;
    QTest::newRow("validation answered empty")
        << u"edit"_s << u"validate_address"_s << QJsonObject { { u"reply"_s, u"empty"_s } } << notSaved;
    QTest::newRow("add refused") << u"add"_s << u"add_address_book"_s << refused << notSaved;
    QTest::newRow("add not JSON") << u"add"_s << u"add_address_book"_s << QJsonObject { { u"reply"_s, u"non_json"_s } }
                                  << notSaved;
    QTest::newRow("edit refused") << u"edit"_s << u"edit_address_book"_s << refused << notSaved;
    QTest::newRow("delete refused") << u"delete"_s << u"delete_address_book"_s << refused << notRemoved;
    QTest::newRow("delete answered with HTTP 500")
        << u"delete"_s << u"delete_address_book"_s << QJsonObject { { u"http_status"_s, 500 } } << notRemoved;
}

void TstNativeWalletContacts::changeFails()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QJsonObject, rule);
    QFETCH(QString, text);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    const QStringList before = described(wallet);
    if (!method.isEmpty())
        QVERIFY(scenario(walletMethods({ { method, rule } })));
    QSignalSpy savedSignal(&wallet, &NativeWallet::contactSaved);

    // Base58 of the right length, but no address: the check bytes fail.
    QString unknown = subaddresses.at(0);
    // Picks b where the address has an a, and a everywhere else, so the text differs whatever
    // address the wallet generated.
    unknown[40] = unknown.at(40) == u'a' ? u'b' : u'a';
    QVERIFY(idle(wallet));
    if (operation == u"add"_s)
        wallet.saveContact(u"Cyril"_s, method.isEmpty() ? unknown : subaddresses.at(0));
    else if (operation == u"edit"_s)
        wallet.saveContact(u"Adam"_s, subaddresses.at(0), 0);
    else
        wallet.deleteContact(1, altar);
    // The call was accepted and the chain is running, which separates these cases from the
    // refusals made without a request.
    QVERIFY(contactsBusy(wallet));
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), text);
    QCOMPARE(savedSignal.size(), 0);
    QVERIFY(!savePending(wallet));
    QCOMPARE(described(wallet), before);
    // A chain that fails before or at the change must stop there. Storing or marking a save as
    // pending would claim a change that was never made.
    QCOMPARE(zarn_test::requests(logPath, u"store"_s).size(), 0);

    // Nothing was changed in the child either.
    QVERIFY(scenario({}));
    // The unchanged list above could simply be the old one. With the faults removed, a fresh read
    // shows what the child really holds.
    QVERIFY(idle(wallet));
    wallet.loadContacts();
    QVERIFY(chainEnded(wallet));
    QCOMPARE(described(wallet), before);
}

// A request that fails gives notLoaded, while a reply that arrives with unusable entries gives
// notVerified. In both cases the rows read earlier stay in the list.
void TstNativeWalletContacts::readReplies_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // the list afterwards

    const QStringList kept { u"0 Adam founder"_s, u"1 Bára altar"_s };
    const QJsonObject refused { { u"error"_s, QJsonObject { { u"code"_s, -13 }, { u"message"_s, u"no"_s } } } };
    // Replaces the result with one that holds only these entries, whatever their JSON type, so a
    // row can also send an object where an array belongs.
    const auto replaced = [](const QJsonValue &entries) {
        return QJsonObject { { u"replace"_s, QJsonObject { { u"entries"_s, entries } } } };
    };

    QTest::newRow("refused") << refused << notLoaded << kept;
    QTest::newRow("HTTP 503") << QJsonObject { { u"http_status"_s, 503 } } << notLoaded << kept;
    QTest::newRow("result not an object")
        << QJsonObject { { u"reply"_s, u"result_not_object"_s } } << notLoaded << kept;
    QTest::newRow("entries an object") << replaced(QJsonObject()) << notVerified << kept;
    // The highest index accepted is 1000000, as the last row of this table shows, so this one is
    // just past the limit.
    QTest::newRow("index 1000001") << replaced(QJsonArray { bookEntry(1000001, u"Max"_s, zarn_mainnet::founder) })
                                   << notVerified << kept;
    QTest::newRow("index missing") << replaced(
        QJsonArray { QJsonObject { { u"description"_s, u"X"_s }, { u"address"_s, zarn_mainnet::altar } } })
                                   << notVerified << kept;
    // One bad entry rejects the whole reply. With index 4 used twice, an edit or delete could not
    // tell which contact it is for.
    QTest::newRow("index twice") << replaced(
        QJsonArray { bookEntry(4, u"X"_s, zarn_mainnet::founder), bookEntry(4, u"Y"_s, zarn_mainnet::altar) })
                                 << notVerified << kept;
    QTest::newRow("empty address") << replaced(QJsonArray { bookEntry(0, u"X"_s, QString()) }) << notVerified << kept;
    // A result without an entries field means an empty book, not a damaged one: the old rows go
    // and no error text appears.
    QTest::newRow("no entries: the book is empty")
        << QJsonObject { { u"replace"_s, QJsonObject() } } << QString() << QStringList();
    QTest::newRow("index 1000000") << replaced(QJsonArray { bookEntry(1000000, u"Max"_s, zarn_mainnet::founder) })
                                   << QString() << QStringList { u"1000000 Max founder"_s };
}

void TstNativeWalletContacts::readReplies()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    QVERIFY(scenario(walletMethods({ { u"get_address_book"_s, rule } })));
    QVERIFY(idle(wallet));
    wallet.loadContacts();
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), text);
    QCOMPARE(described(wallet), rows);
    // A bad address-book reply must not close the wallet or count as a lost child.
    QVERIFY(wallet.isOpen());
}

// All entries share one address, so only the names can decide the order. The rows come from a
// prepared reply and are never added to the child's book.
void TstNativeWalletContacts::sortedByCollation()
{
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    const QString address = zarn_mainnet::founder;
    QVERIFY(scenario(walletMethods({ { u"get_address_book"_s,
        QJsonObject { { u"replace"_s,
            QJsonObject { { u"entries"_s,
                QJsonArray { bookEntry(0, u"Hana"_s, address),
                    bookEntry(1, u"eva"_s, address),
                    bookEntry(2, u"Chrudoš"_s, address),
                    bookEntry(7, u"Čeněk"_s, address),
                    bookEntry(3, u"Cyril"_s, address),
                    bookEntry(5, u"eva"_s, address),
                    bookEntry(4, u"Émil"_s, address) } } } } } } })));

    // Must be set before loadContacts, since the order is worked out when the list is read.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    QVERIFY(idle(wallet));
    wallet.loadContacts();
    QVERIFY(chainEnded(wallet));
    QStringList names;
    // Keeps the first two words of a row, so "3 Cyril founder" becomes "3 Cyril". The index stays
    // in to tell the two evas apart.
    for (const QString &row : described(wallet))
        names.append(row.section(u' ', 0, 1));
    // In Czech, Č is a letter after C and Ch one after H, so Chrudoš comes last; by character
    // codes it would stand before Cyril. Case does not split the list either: eva lies between
    // Émil and Hana. The two evas come out as 1, then 5.
    QCOMPARE(names,
        (QStringList { u"3 Cyril"_s, u"7 Čeněk"_s, u"4 Émil"_s, u"1 eva"_s, u"5 eva"_s, u"0 Hana"_s, u"2 Chrudoš"_s }));
}

void TstNativeWalletContacts::failedStoreRetried_data()
{
    QTest::addColumn<QString>("operation"); // "add" or "delete"
    QTest::addColumn<int>("storeFailures");
    QTest::addColumn<bool>("readFails"); // the read after the failed store fails too
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");

    const QStringList added { u"0 Adam founder"_s, u"1 Bára altar"_s, u"2 Cyril sub1"_s };
    // Deleting index 0 moves Bára from 1 to 0.
    const QStringList deleted { u"0 Bára altar"_s };
    QTest::newRow("add, store fails once") << u"add"_s << 1 << false << saved << added;
    QTest::newRow("delete, store fails once") << u"delete"_s << 1 << false << removed << deleted;
    QTest::newRow("add, store fails twice") << u"add"_s << 2 << false << saved << added;
    QTest::newRow("add, store and read fail") << u"add"_s << 1 << true << saved << added;
}

// Covers a change that the child has made but not written to disk. It must stay marked as pending,
// block further changes and be finished by retrying the store alone, without sending the change
// again.
void TstNativeWalletContacts::failedStoreRetried()
{
    QFETCH(QString, operation);
    QFETCH(int, storeFailures);
    QFETCH(bool, readFails);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    const QStringList before = described(wallet);
    const QJsonObject error { { u"code"_s, -1 }, { u"message"_s, u"disk"_s } };
    // The times entry limits the fault to the first requests. With 2 failures, the store of the
    // change and the first retry fail, and the second retry succeeds.
    QJsonObject rules { { u"store"_s, QJsonObject { { u"times"_s, storeFailures }, { u"error"_s, error } } } };
    if (readFails)
        rules.insert(u"get_address_book"_s, QJsonObject { { u"times"_s, 1 }, { u"error"_s, error } });
    QVERIFY(scenario(walletMethods(rules)));
    QSignalSpy savedSignal(&wallet, &NativeWallet::contactSaved);

    QVERIFY(idle(wallet));
    if (operation == u"add"_s)
        wallet.saveContact(u"Cyril"_s, subaddresses.at(0));
    else
        wallet.deleteContact(0, founder);
    QVERIFY(chainEnded(wallet));
    QVERIFY(savePending(wallet));
    QCOMPARE(savedSignal.size(), 0);
    // The book is read even after a failed store. If that read fails too, its text replaces the
    // one about the disk, but the change is still pending.
    QCOMPARE(contactsStatus(wallet), readFails ? notLoaded : notOnDisk);
    // The change is in the child's book; the list shows it once read.
    QCOMPARE(described(wallet), readFails ? before : rows);

    // No further change while the store is pending.
    const int requestsBefore = changeRequests();
    QVERIFY(idle(wallet));
    wallet.saveContact(u"Dana"_s, subaddresses.at(1));
    QCOMPARE(contactsStatus(wallet), retryFirst);
    // After a delete the list has no index 1 any more, yet the answer is still retryFirst. The
    // pending store is checked before the row is looked up.
    wallet.deleteContact(1, altar);
    QCOMPARE(contactsStatus(wallet), retryFirst);
    QVERIFY(!wallet.isBusy());
    // A reload keeps the reminder.
    wallet.loadContacts();
    // Loading is allowed while a store is pending. The read fault was limited to one request, so
    // this read succeeds and brings up a list that the failed read had left old.
    QCOMPARE(contactsStatus(wallet), waitingToStore);
    QVERIFY(chainEnded(wallet));
    QCOMPARE(contactsStatus(wallet), waitingToStore);
    QCOMPARE(described(wallet), rows);
    // Neither refused call reached the child, not even to validate an address.
    QCOMPARE(changeRequests(), requestsBefore);

    // Runs once for each retry that is meant to fail: not at all for 1 failure, once for 2. A
    // failed retry changes nothing and can be repeated.
    for (int attempt = 1; attempt < storeFailures; ++attempt) {
        QVERIFY(idle(wallet));
        wallet.retryContactsStore();
        QVERIFY(chainEnded(wallet));
        QVERIFY(savePending(wallet));
        QCOMPARE(contactsStatus(wallet), notOnDisk);
        QCOMPARE(savedSignal.size(), 0);
    }

    QVERIFY(idle(wallet));
    wallet.retryContactsStore();
    QVERIFY(contactsBusy(wallet));
    QVERIFY(wallet.isBusy());
    QCOMPARE(contactsStatus(wallet), storing);
    QVERIFY(chainEnded(wallet));
    QVERIFY(!savePending(wallet));
    // The final text still fits the original change, saved for an add and removed for a delete, so
    // the kind of change has to be remembered until the store succeeds.
    QCOMPARE(contactsStatus(wallet), text);
    QCOMPARE(savedSignal.size(), 1);
    QCOMPARE(described(wallet), rows);
    // One store came from the change and the rest from retries. With 2 failures that makes 3
    // requests.
    QCOMPARE(zarn_test::requests(logPath, u"store"_s).size(), storeFailures + 1);

    // Nothing left to retry.
    wallet.retryContactsStore();
    QVERIFY(!wallet.isBusy());
    QCOMPARE(contactsStatus(wallet), text);
}

void TstNativeWalletContacts::lockClearsPendingChange()
{
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    QVERIFY(scenario(walletMethods({ { u"store"_s,
        QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"x"_s } } } } } })));
    QVERIFY(idle(wallet));
    wallet.saveContact(u"Cyril"_s, subaddresses.at(0));
    QVERIFY(chainEnded(wallet));
    QVERIFY(savePending(wallet));

    // Created only now, so it counts signals from the lock and not those of the failed save.
    QSignalSpy contactsSignal(&wallet, &NativeWallet::contactsChanged);
    // Nothing is waited for after this call: the rows, the status and the pending mark must be
    // gone when it returns, so a closed wallet shows no contacts.
    wallet.lock();
    // Locking may announce its changes in more than one step, so only the first signal is
    // required.
    QVERIFY(contactsSignal.size() >= 1);
    QVERIFY(!savePending(wallet));
    QVERIFY(contacts(wallet).isEmpty());
    QVERIFY(contactsStatus(wallet).isEmpty());
    // A closed wallet has no address book to retry.
    wallet.retryContactsStore();
    wallet.loadContacts();
    QVERIFY(!wallet.isBusy());
    QVERIFY(contactsStatus(wallet).isEmpty());
}

void TstNativeWalletContacts::ignoredWhileBusy_data()
{
    QTest::addColumn<QString>("holder");
    QTest::newRow("an address-book chain") << u"contacts"_s;
    QTest::newRow("another operation") << u"invoice"_s;
    QTest::newRow("a genesis proof being made") << u"genesis"_s;
    QTest::newRow("a closed wallet") << u"closed"_s;
}

// Puts the wallet into a state where address-book calls must do nothing, makes all of them, and
// checks that they left no trace, either at once or after the holder has finished.
void TstNativeWalletContacts::ignoredWhileBusy()
{
    QFETCH(QString, holder);

    zarn_test::OfflineWallet wallet(book);
    QVERIFY(openBook(wallet));
    // Half a second of delay keeps the reload or the invoice unanswered while the calls below are
    // made.
    QVERIFY(scenario(walletMethods({ { u"get_address_book"_s, QJsonObject { { u"delay_ms"_s, 500 } } },
        { u"make_integrated_address"_s, QJsonObject { { u"delay_ms"_s, 500 } } } })));
    QVERIFY(idle(wallet));
    // The genesis case sets a property by hand and starts no operation, so nothing ends it until
    // the test clears it again.
    if (holder == u"contacts"_s)
        wallet.loadContacts();
    else if (holder == u"invoice"_s)
        wallet.makeInvoice(u"42"_s);
    else if (holder == u"genesis"_s)
        QVERIFY(wallet.setProperty("genesisSigning", true));
    else
        wallet.lock();
    // Guards the test itself: if the holder had not taken effect, the calls below would be
    // ordinary ones.
    QVERIFY(wallet.isBusy() || !wallet.isOpen());

    const QString status = contactsStatus(wallet);
    const QStringList rows = described(wallet);
    QSignalSpy contactsSignal(&wallet, &NativeWallet::contactsChanged);
    QSignalSpy savedSignal(&wallet, &NativeWallet::contactSaved);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.loadContacts();
    wallet.saveContact(u"Cyril"_s, subaddresses.at(0));
    wallet.saveContact(u"Adam"_s, subaddresses.at(0), 0);
    // An empty name and the wrong address at index 0 further down would normally set an error
    // text. Here they must not, so the check for a busy or closed wallet has to come before the
    // input checks.
    wallet.saveContact(QString(), QString(), 0);
    wallet.deleteContact(0, founder);
    wallet.deleteContact(0, altar);
    wallet.retryContactsStore();
    QCOMPARE(contactsSignal.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(contactsStatus(wallet), status);

    // Without this the wallet would stay busy and the wait below would run into its time limit.
    if (holder == u"genesis"_s)
        QVERIFY(wallet.setProperty("genesisSigning", false));
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.isBusy(), waitMs);
    // Checked again after the holder is done, because a call that was queued instead of ignored
    // would show up only now.
    QCOMPARE(savedSignal.size(), 0);
    // A finished reload brings back the same two rows, and a locked wallet had none to begin with,
    // so one comparison fits each holder.
    QCOMPARE(described(wallet), rows);
    QCOMPARE(changeRequests(), 0);
}

// Gives the tests an event loop, which the waits and the child's replies need, without needing a
// display.
QTEST_GUILESS_MAIN(TstNativeWalletContacts)
#include "tst_nativewalletcontacts.moc"
