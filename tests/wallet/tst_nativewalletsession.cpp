/*
 * Runs a NativeWallet through whole sessions with a local wallet RPC child: creating, restoring,
 * unlocking, revealing words, making invoices and locking. initTestCase() makes one template
 * wallet, and most tests copy its files into a numbered directory of their own, which saves
 * creating a wallet each time and gives a known address and known words. Faults go to the child
 * through the scenario file, and the requests it received are read back from the log; init()
 * resets both for every test and data row. Each test keeps its wallet as a local object, so the
 * wallet is destroyed before cleanup() checks that no child process and no session directory is
 * left.
 */
#include "common/languagenotice.h"
#include "localchild.h"
#include "nativewallet.h"
#include "payments/variablesymbol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString password = u"12345678"_s; // the shortest a new wallet accepts
// Also the sign of success in the rows of relayJournal(), where any other text means that the
// wallet stayed closed.
const QString unlocked = u"Peněženka je odemčená."_s;

} // namespace

// Creating, restoring, opening and locking a wallet, its recovery words and
// its invoices, against the localnet stand-in.
class TstNativeWalletSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void createWithShortestPassword();
    void refusedBeforeAnyChild_data();
    void refusedBeforeAnyChild();
    void openWithWrongThenRightPassword();
    void openWithOneCharacterPassword();
    void openNotAnswered_data();
    void openNotAnswered();
    void restoreWithIrregularSpacing();
    void restoreWithBlankWords();
    void restoreWithWrongWords();
    void accessIgnoredWhileBusyOrOpen();
    void lockWhileOpening();
    void unexpectedExitLocks();
    void addressRefused_data();
    void addressRefused();
    void changeDirectory();
    void relayJournal_data();
    void relayJournal();
    void revealWords();
    void newWalletLeadsToItsWords();
    void refusalGoesWithTheWords();
    void finishedLineEndsOnRequest();
    void revealPersonal_data();
    void revealPersonal();
    void onlyLatestRevealCounts();
    void revealOnClosedWallet();
    void makeInvoice();
    void refusedSymbol_data();
    void refusedSymbol();
    void invoiceReplyRefused_data();
    void invoiceReplyRefused();
    void invoiceClearedWhileMaking();

private:
    static QString status(const NativeWallet &wallet) { return wallet.property("status").toString(); }
    static QString words(const NativeWallet &wallet) { return wallet.property("words").toString(); }
    // Copies the wallet made once for all tests into the test's book.
    // access() and wait until the chain ends; true when the wallet is open.
    bool unlock(NativeWallet &wallet, const QString &secret, const QString &restoreWords = QString());
    // Stores the words as a wallet attribute by a direct RPC call. The wallet must be open, and
    // the value is stored as given, irregular spacing included.
    bool setPersonalWords(NativeWallet &wallet, const QString &value);

    QTemporaryDir scratch;
    // The template's directory, address and words are set once in initTestCase(). The data
    // functions run after it, so they can use them to build their rows.
    QString templateBook;
    QString templateAddress;
    QString templateWords;
    // The directory of the running test, which cleanup() inspects. A test that uses further
    // directories has to check those itself.
    QString book;
    QString scenario;
    QString log;
    // Grows with every test and every data row, so no two of them share a directory: the first
    // gets book-1, the next book-2.
    int run = 0;
};

bool TstNativeWalletSession::unlock(NativeWallet &wallet, const QString &secret, const QString &restoreWords)
{
    // A request refused at once leaves the wallet idle, so the wait below ends immediately and
    // isOpen() decides. False therefore covers a local refusal, a failure in the child and a
    // timeout; the tests tell them apart by the status.
    wallet.access(secret, restoreWords);
    return QTest::qWaitFor([&] { return !wallet.isBusy(); }, 20000) && wallet.isOpen();
}


bool TstNativeWalletSession::setPersonalWords(NativeWallet &wallet, const QString &value)
{
    bool stored = false;
    // The call returns before the child has answered; the flag set by the reply is what the wait
    // below looks for.
    wallet.call(u"set_attribute"_s,
        { { u"key"_s, u"zarn.personal.words.v1"_s }, { u"value"_s, value } },
        [&](const QJsonObject &) { stored = true; });
    return QTest::qWaitFor([&] { return stored; }, 10000);
}

void TstNativeWalletSession::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(scratch.isValid());
    // Fills in both paths, so it has to come before the first scenario is written and before the
    // first child is started.
    zarn_test::useControlFiles(scratch.path(), scenario, log);
    QVERIFY(zarn_test::writeScenario(scenario, {}));

    templateBook = scratch.filePath(u"template"_s);
    zarn_test::OfflineWallet wallet(templateBook);
    // There is nothing in this directory yet, so the unlock creates a new wallet.
    QVERIFY(unlock(wallet, password));
    templateAddress = wallet.property("address").toString();
    wallet.reveal(password);
    QTRY_VERIFY(!words(wallet).isEmpty());
    templateWords = words(wallet);
    QCOMPARE(templateWords.split(u' ').size(), 25);
    // Ends the child, so the files are at rest when the tests copy them.
    wallet.lock();
}

void TstNativeWalletSession::init()
{
    // Only the name is chosen here. A test either copies the template to this place or lets the
    // wallet start with no files at all.
    book = scratch.filePath(u"book-%1"_s.arg(++run));
    QVERIFY(zarn_test::writeScenario(scenario, {}));
    // The tests count requests from the start of the log, so entries of an earlier test would
    // spoil their numbers.
    QFile::remove(log);
}

void TstNativeWalletSession::cleanup()
{
    // The child of a wallet that was just destroyed may need a moment to end, hence the repeated
    // check. The session directories are looked at only after that and must be gone by then.
    QTRY_VERIFY(zarn_test::childProcesses(book).isEmpty());
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
}

void TstNativeWalletSession::createWithShortestPassword()
{
    zarn_test::OfflineWallet wallet(book);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.access(password);
    QVERIFY(wallet.isBusy());
    QCOMPARE(status(wallet), u"Otevírám místní peněženku…"_s);
    // The busy state and the opening text are announced together by one signal, before access()
    // returns.
    QCOMPARE(changed.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.isOpen(), 20000);
    QCOMPARE(status(wallet), unlocked);
    QVERIFY(!wallet.isBusy());
    QVERIFY(wallet.exists());
    // A created wallet has keys of its own; the template's address here would mean that the
    // template had been opened.
    QVERIFY(wallet.property("address").toString() != templateAddress);

    // value(0) gives an empty object when no such request was logged, so a missing request shows
    // up as a failed comparison and not as an access out of range.
    const QJsonObject params = zarn_test::requests(log, u"create_wallet"_s).value(0).value(u"params"_s).toObject();
    QCOMPARE(params.value(u"filename"_s).toString(), u"zarn"_s);
    QCOMPARE(params.value(u"language"_s).toString(), u"English"_s);

    // The password is checked against its tag; the tag goes with the lock.
    QVERIFY(wallet.matchesPassword(password));
    // Differs from the right password in the last character only.
    QVERIFY(!wallet.matchesPassword(u"12345679"_s));
    QVERIFY(!wallet.matchesPassword(QString()));

    // Taken before the lock, because afterwards the process can no longer be found by its book.
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);
    wallet.lock();
    QCOMPARE(status(wallet), u"Peněženka je zamčená."_s);
    QVERIFY(!wallet.isOpen());
    QVERIFY(!wallet.matchesPassword(password));
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
    // Checked without waiting: lock() returns only when the child has ended and its session
    // directory is removed.
    QVERIFY(zarn_test::processGone(children.first()));
}

void TstNativeWalletSession::refusedBeforeAnyChild_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("restoreWords");
    QTest::addColumn<QString>("text");

    const QString tooShort = u"Pro novou peněženku zadej heslo alespoň o osmi znacích."_s;
    const QString alreadyThere = u"V tomto zařízení už je uložená nativní peněženka."_s;
    QTest::newRow("new, 7 characters") << false << u"1234567"_s << QString() << tooShort;
    QTest::newRow("new, empty password") << false << QString() << QString() << tooShort;
    // An empty password is refused for a stored wallet too, with the same text as for a new one,
    // while any other length goes on to the child.
    QTest::newRow("existing, empty password") << true << QString() << QString() << tooShort;
    QTest::newRow("restore, 7 characters") << false << u"abcdefg"_s << templateWords << tooShort;
    QTest::newRow("restore over a wallet") << true << password << templateWords << alreadyThere;
    // Words that are blank but not empty still count as a wish to restore when a wallet is stored.
    // Without one they simply create a wallet, as restoreWithBlankWords() shows.
    QTest::newRow("blank words over a wallet") << true << password << u" \n\t "_s << alreadyThere;

    QStringList list = templateWords.split(u' ');
    // The first 24 of the 25 words; the text names the number that was found.
    QTest::newRow("restore, 24 words")
        << false << password << QStringList(list.mid(0, 24)).join(u' ')
        << u"Obnovovací fráze má 25 slov, zadaných je 24. Doplň nebo oprav je, nic se nesmazalo."_s;
    // Index 4 is the fifth word, and the text counts from one. The words are joined with two
    // spaces here, so the numbering also has to ignore the additional blanks.
    list[4] += u'1';
    QTest::newRow("restore, word 5 with a digit")
        << false << password << list.join(u"  "_s)
        << u"Slovo č. 5 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají."_s;
    // One run of 10000 letters would also fail as a single word, but the length is tested first
    // and gives the more useful text.
    QTest::newRow("restore, 10000 characters pasted")
        << false << password << QString(10000, u'x')
        << u"Vložený text je na obnovovací frázi příliš dlouhý (nejvýš 1000 znaků). Nech v poli jen 25 slov."_s;
}

void TstNativeWalletSession::refusedBeforeAnyChild()
{
    QFETCH(bool, existing);
    QFETCH(QString, secret);
    QFETCH(QString, restoreWords);
    QFETCH(QString, text);

    if (existing)
        QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    wallet.access(secret, restoreWords);
    // Read without waiting, as these refusals are made inside access() itself.
    QCOMPARE(status(wallet), text);
    QVERIFY(!wallet.isBusy());
    QVERIFY(zarn_test::childProcesses(book).isEmpty());
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());
    // A refusal neither creates a wallet nor removes the one that was there.
    QCOMPARE(wallet.exists(), existing);

    // The refusal, made in Czech, reads in the language chosen afterwards.
    struct English : QTranslator
    {
        // A QTranslator that has loaded no file counts as empty, and installTranslator() would
        // then return false without announcing a change of language.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // Marks the texts of the two contexts a refusal can come from. A null string means no
            // translation, so texts of other contexts stay as they are.
            return qstrcmp(context, "NativeWallet") == 0 || qstrcmp(context, "RecoveryWords") == 0
                ? u"EN "_s + QString::fromUtf8(source)
                : QString();
        }
    } english;
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    QCoreApplication::installTranslator(&english);
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard makes sure that
    // the translator does not stay installed for the next rows.
    const auto removal = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });
    LanguageNotice::announce();
    QVERIFY(changed.count() >= 1);
    // The status must be translated anew when it is read. A wallet that kept the finished Czech
    // text would show it here without the prefix.
    QCOMPARE(status(wallet), u"EN "_s + text);
}

void TstNativeWalletSession::openWithWrongThenRightPassword()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(!unlock(wallet, u"x"_s));
    QCOMPARE(status(wallet), u"Peněženku se nepodařilo odemknout. Zkontroluj heslo."_s);
    QVERIFY(!wallet.matchesPassword(u"x"_s));

    // The child stays logged in and is used again.
    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);
    QVERIFY(unlock(wallet, password));
    QCOMPARE(status(wallet), unlocked);
    QCOMPARE(wallet.property("address").toString(), templateAddress);
    // The same process id before and after: the second try did not start another child.
    QCOMPARE(zarn_test::childProcesses(book), children);
    // One request for the wrong password and one for the right one; the wrong one is judged by the
    // child, not by the wallet.
    QCOMPARE(zarn_test::requests(log, u"open_wallet"_s).size(), 2);
}

void TstNativeWalletSession::openNotAnswered_data()
{
    QTest::addColumn<QJsonObject>("rule"); // for the first open_wallet
    QTest::addColumn<QString>("text");

    const QString checkPassword = u"Peněženku se nepodařilo odemknout. Zkontroluj heslo."_s;
    const QString noAnswer
        = u"Místní jádro peněženky (zarn-wallet-rpc) neodpovědělo, a tak peněženka zůstává zamčená. Zkus to znovu."_s;
    const QJsonObject refusal { { u"code"_s, -1 }, { u"message"_s, u"injected"_s } };
    // The password used is right, but the wallet cannot know that: an RPC error in reply to
    // open_wallet is read as a refusal of the password. Every rule here applies once, so the
    // second unlock meets no fault.
    QTest::newRow("refused") << QJsonObject { { u"error"_s, refusal }, { u"times"_s, 1 } } << checkPassword;
    // In this row and the next two no usable JSON-RPC answer arrives, so nothing has been said
    // about the password and the text must not blame it.
    QTest::newRow("connection dropped") << QJsonObject { { u"drop"_s, true }, { u"times"_s, 1 } } << noAnswer;
    QTest::newRow("HTTP 503") << QJsonObject { { u"http_status"_s, 503 }, { u"times"_s, 1 } } << noAnswer;
    QTest::newRow("not JSON") << QJsonObject { { u"reply"_s, u"non_json"_s }, { u"times"_s, 1 } } << noAnswer;
}

// Only the child's own refusal of open_wallet speaks of the password; a
// child that sent no answer is named, and the next try opens the wallet.
void TstNativeWalletSession::openNotAnswered()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, text);

    QVERIFY(zarn_test::copyBook(templateBook, book));
    QVERIFY(zarn_test::writeScenario(scenario, zarn_test::walletRule(u"open_wallet"_s, rule)));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(!unlock(wallet, password));
    QCOMPARE(status(wallet), text);
    QVERIFY(unlock(wallet, password));
    QCOMPARE(status(wallet), unlocked);
}

void TstNativeWalletSession::openWithOneCharacterPassword()
{
    // Only new wallets need eight characters; one made elsewhere with a
    // shorter password still opens.
    zarn_test::OfflineWallet wallet(book);
    bool created = false;
    // The wallet is created by direct calls, because access() would refuse a password of one
    // character for a new wallet.
    wallet.start([&] {
        wallet.call(u"create_wallet"_s,
            { { u"filename"_s, u"zarn"_s }, { u"password"_s, u"x"_s } },
            [&](const QJsonObject &) { created = true; });
    });
    QTRY_VERIFY_WITH_TIMEOUT(created, 20000);
    wallet.lock();
    QVERIFY(wallet.exists());
    QVERIFY(unlock(wallet, u"x"_s));
    QVERIFY(wallet.matchesPassword(u"x"_s));
}

void TstNativeWalletSession::restoreWithIrregularSpacing()
{
    QStringList list = templateWords.split(u' ');
    QString typed = u"\n  "_s;
    // The separators take turns: two tabs after the first word, a line break among spaces after
    // the second, two spaces after the third, and so on. Word 25 has index 24, so the text also
    // ends with tabs.
    for (int i = 0; i < list.size(); ++i)
        typed += list.at(i) + (i % 3 == 0 ? u"\t\t"_s : i % 3 == 1 ? u" \n   "_s : u"  "_s);
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password, typed));
    QCOMPARE(status(wallet), unlocked);
    QCOMPARE(wallet.property("address").toString(), templateAddress);
    const QJsonObject params
        = zarn_test::requests(log, u"restore_deterministic_wallet"_s).value(0).value(u"params"_s).toObject();
    // Compared as a JSON value, since toInt() would turn a missing member into 0 too. Height 0
    // makes the restored wallet scan the chain from its beginning and find its older payments.
    QCOMPARE(params.value(u"restore_height"_s), QJsonValue(0));
    QCOMPARE(params.value(u"filename"_s).toString(), u"zarn"_s);
}

void TstNativeWalletSession::restoreWithBlankWords()
{
    // With no wallet here, blank words make a new wallet.
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password, u"  \n\t "_s));
    QVERIFY(wallet.property("address").toString() != templateAddress);
    // The log tells the two ways apart: blank words must not reach the child as an attempt to
    // restore.
    QCOMPARE(zarn_test::requests(log, u"create_wallet"_s).size(), 1);
    QVERIFY(zarn_test::requests(log, u"restore_deterministic_wallet"_s).isEmpty());
}

void TstNativeWalletSession::restoreWithWrongWords()
{
    zarn_test::OfflineWallet wallet(book);
    // 25 words of letters pass the local check; the wallet RPC program
    // knows its list and refuses them.
    QVERIFY(!unlock(wallet, password, QStringList(25, u"amen"_s).join(u' ')));
    QCOMPARE(status(wallet), u"Peněženku se nepodařilo vytvořit. Při obnově ověř všechna slova i jejich pořadí."_s);
    // A refused restore leaves no wallet behind, so the user can correct the words and try again
    // in the same place.
    QVERIFY(!wallet.exists());
    wallet.lock();
}

void TstNativeWalletSession::accessIgnoredWhileBusyOrOpen()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    wallet.access(password);
    wallet.access(u"1"_s); // busy: no effect
    QCOMPARE(status(wallet), u"Otevírám místní peněženku…"_s);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.isOpen(), 20000);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.access(password, templateWords); // open: no effect
    QCOMPARE(changed.size(), 0);
    QCOMPARE(status(wallet), unlocked);
    // Only the first access() led to a request; neither the one made while busy nor the one made
    // while open was queued for later.
    QCOMPARE(zarn_test::requests(log, u"open_wallet"_s).size(), 1);
}

void TstNativeWalletSession::lockWhileOpening()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    // The address is the step after open_wallet. Holding its reply back for 500 ms gives a moment
    // in which the child has opened the wallet but the wallet does not yet count as open.
    QVERIFY(zarn_test::writeScenario(scenario, zarn_test::walletRule(u"get_address"_s, { { u"delay_ms"_s, 500 } })));
    zarn_test::OfflineWallet wallet(book);
    wallet.access(password);
    // The request is in the log while its reply is still held back, so the lock falls in the
    // middle of the opening.
    QTRY_COMPARE_WITH_TIMEOUT(zarn_test::requests(log, u"get_address"_s).size(), 1, 20000);
    wallet.lock();
    QVERIFY(!wallet.isBusy());
    // Empty, not the text about a locked wallet: that one follows the lock of a wallet that was
    // open.
    QVERIFY(status(wallet).isEmpty());

    // The next unlock is a session of its own; nothing of the first one
    // reaches it.
    QVERIFY(zarn_test::writeScenario(scenario, {}));
    QVERIFY(unlock(wallet, password));
    QCOMPARE(status(wallet), unlocked);
}

void TstNativeWalletSession::unexpectedExitLocks()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    // The words are shown first, so that the checks below can prove that the exit of the child
    // takes them away.
    wallet.reveal(password);
    QTRY_VERIFY(!words(wallet).isEmpty());
    QSignalSpy closed(&wallet, &NativeWallet::closed);

    const QList<qint64> children = zarn_test::childProcesses(book);
    QCOMPARE(children.size(), 1);
    // SIGKILL leaves the child no chance to tidy up, so the session directory has to be removed by
    // the wallet itself.
    QCOMPARE(::kill(pid_t(children.first()), SIGKILL), 0);
    // The wallet learns of the exit through the event loop, hence the wait; everything checked
    // after it must already be true at that moment.
    QTRY_VERIFY(!wallet.isOpen());
    QCOMPARE(status(wallet), u"Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout."_s);
    QCOMPARE(closed.size(), 1);
    QVERIFY(words(wallet).isEmpty());
    QVERIFY(!wallet.matchesPassword(password));
    QVERIFY(zarn_test::sessionDirectories(book).isEmpty());

    // The same object can be used again: the unlock starts a new child in place of the dead one.
    QVERIFY(unlock(wallet, password));
}

void TstNativeWalletSession::addressRefused_data()
{
    QTest::addColumn<QString>("reported");
    QTest::newRow("empty") << QString();
    QTest::newRow("300000 characters") << QString(300000, u'A');
    // The length fits, 94 letters and one digit, but the base58 alphabet has no 0.
    QTest::newRow("95, not base58") << QString(94, u'A') + u'0';
    // Made only of base58 characters, so its length of 106 is what gives it away as something
    // other than the wallet's own address.
    QTest::newRow("integrated") << QString(106, u'A');
}

// The wallet is open only with an address that a wallet gives as its own.
void TstNativeWalletSession::addressRefused()
{
    QFETCH(QString, reported);
    QVERIFY(zarn_test::copyBook(templateBook, book));
    QVERIFY(zarn_test::writeScenario(scenario,
        zarn_test::walletRule(u"get_address"_s, { { u"replace"_s, QJsonObject { { u"address"_s, reported } } } })));
    zarn_test::OfflineWallet wallet(book);
    // The child accepted the password and opened the wallet; the unlock still fails, because the
    // address is checked before the wallet counts as open.
    QVERIFY(!unlock(wallet, password));
    QCOMPARE(status(wallet), u"Jádro nevrátilo příjmovou adresu."_s);
    QVERIFY(wallet.property("address").toString().isEmpty());
    // The right password no longer matches either, so a failed opening does not keep what it needs
    // to check one.
    QVERIFY(!wallet.matchesPassword(password));
}

void TstNativeWalletSession::changeDirectory()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    const QString first = book;
    // cleanup() will look at the new directory only, which is why the old one is checked below in
    // this test.
    book = scratch.filePath(u"book-%1"_s.arg(++run));

    QSignalSpy closed(&wallet, &NativeWallet::closed);
    wallet.changeDirectory(book);
    // The change of directory locks the open wallet before it returns, with exactly one closed
    // signal and the child already gone.
    QCOMPARE(closed.size(), 1);
    QVERIFY(!wallet.isOpen());
    QCOMPARE(status(wallet), u"Peněženka je zamčená."_s);
    QVERIFY(zarn_test::childProcesses(first).isEmpty());
    QVERIFY(zarn_test::sessionDirectories(first).isEmpty());
    QCOMPARE(wallet.directory(), book);
    QVERIFY(!wallet.exists());

    // The next unlock makes a new wallet in the new directory.
    QVERIFY(unlock(wallet, password));
    QVERIFY(wallet.property("address").toString() != templateAddress);
    // The keys file takes its name from the wallet name zarn that is sent in create_wallet.
    QVERIFY(QFile::exists(QDir(book).filePath(u"zarn.keys"_s)));
}

void TstNativeWalletSession::relayJournal_data()
{
    QTest::addColumn<QByteArray>("journal"); // empty: a directory in its place
    QTest::addColumn<QString>("text");

    // Two kinds of failure: this text is for a journal that cannot be read at all, the next one
    // for a journal that was read but whose content is not accepted.
    const QString notLoaded = u"Záznam rozpracované platby nelze načíst."_s;
    const QString notVerified = u"Záznam rozpracované platby nelze ověřit."_s;
    const QByteArray owner = templateAddress.toLatin1();
    // Left without its closing brace on purpose, so that a row can either close it or append
    // further members first.
    const QByteArray record = R"({"id":"ab","metadata":"0123","owner":")" + owner + R"(")";

    QTest::newRow("trusted") << QByteArray(record + "}") << unlocked;
    // The metadata is in order, but the record belongs to another address. A payment signed by one
    // wallet must not be taken up by another one that finds the file in its directory.
    QTest::newRow("another owner") << QByteArray(R"({"metadata":"0123","owner":"Zother"})") << notVerified;
    QTest::newRow("owner not a string") << QByteArray(R"({"metadata":"0123","owner":7})") << notVerified;
    QTest::newRow("no metadata") << QByteArray(R"({"owner":")" + owner + R"("})") << notVerified;
    QTest::newRow("empty metadata") << QByteArray(R"({"metadata":"","owner":")" + owner + R"("})") << notVerified;
    QTest::newRow("metadata not a string")
        << QByteArray(R"({"metadata":12,"owner":")" + owner + R"("})") << notVerified;
    // Cut off after the key, as an interrupted write could leave it.
    QTest::newRow("not JSON") << QByteArray("{\"owner\":") << notVerified;
    QTest::newRow("array") << QByteArray("[1]") << notVerified;
    // The owner and the metadata are those of the accepted row; the members of a split payment
    // alone lead to the refusal.
    QTest::newRow("split payment") << QByteArray(record + R"(,"parts":[],"partIndex":0})") << notVerified;
    QTest::newRow("a directory") << QByteArray() << notLoaded;

    // Padded with spaces inside the object to the limit, and one byte over.
    const qsizetype limit = 33554432;
    QByteArray largest = record + "}";
    // The spaces go in after the opening brace, where JSON ignores them. A record of 200 bytes
    // would get 33554232 of them and reach exactly 33554432.
    largest.insert(1, QByteArray(limit - largest.size(), ' '));
    QTest::newRow("exactly 32 MiB") << largest << unlocked;
    // Still valid JSON with the right owner, so only its size can refuse it, and the text is the
    // one for a journal that could not be loaded.
    QTest::newRow("one byte over 32 MiB") << QByteArray(largest).insert(1, ' ') << notLoaded;
}

void TstNativeWalletSession::relayJournal()
{
    QFETCH(QByteArray, journal);
    QFETCH(QString, text);

    QVERIFY(zarn_test::copyBook(templateBook, book));
    const QString path = QDir(book).filePath(u"relay.json"_s);
    if (journal.isEmpty()) {
        // A directory under the journal's name exists but cannot be read as a file. It must be
        // reported, not mistaken for a missing journal.
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(journal), journal.size());
    }

    zarn_test::OfflineWallet wallet(book);
    const bool opened = unlock(wallet, password);
    QCOMPARE(status(wallet), text);
    QCOMPARE(opened, text == unlocked);
    // A journal that is accepted makes the wallet committed as soon as it opens: the payment was
    // handed over in an earlier session and its outcome is still to be found out.
    QCOMPARE(wallet.isCommitted(), opened);
    if (opened)
        QCOMPARE(wallet.pendingRecord().value(u"metadata"_s).toString(), u"0123"_s);
    else
        QVERIFY(wallet.pendingRecord().isEmpty());
    // The journal is never changed here.
    QCOMPARE(QFileInfo(path).size(), journal.isEmpty() ? QFileInfo(path).size() : journal.size());
    // For the row with the directory this is the check that counts, as the size above is then
    // compared with itself.
    QVERIFY(QFileInfo::exists(path));
}

void TstNativeWalletSession::revealWords()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    QSignalSpy wordsChanged(&wallet, &NativeWallet::wordsChanged);

    wallet.reveal(u"wrong password"_s);
    QCOMPARE(status(wallet), u"Heslo nesouhlasí. Boží slova zůstávají skrytá."_s);
    // The wrong password is turned down by the wallet itself; the child is never asked for the
    // key.
    QVERIFY(zarn_test::requests(log, u"query_key"_s).isEmpty());

    // Revealing never blocks other operations (seen between two sync
    // passes, which do).
    QTRY_VERIFY(!wallet.isBusy());
    wallet.reveal(password);
    QVERIFY(!wallet.isBusy());
    QTRY_COMPARE(words(wallet), templateWords);
    QCOMPARE(wordsChanged.size(), 1);

    wallet.hideWords();
    QVERIFY(words(wallet).isEmpty());
    QCOMPARE(wordsChanged.size(), 2);
    wallet.hideWords(); // nothing left to hide: no signal
    QCOMPARE(wordsChanged.size(), 2);

    wallet.reveal(password);
    QTRY_VERIFY(!words(wallet).isEmpty());
    wallet.lock();
    QVERIFY(words(wallet).isEmpty());
    // One signal for each change: the words shown, hidden, shown again and taken away by the lock.
    QCOMPARE(wordsChanged.size(), 4);
}

// A wallet made here shows its new words once without the password again;
// an opened or restored one never does, and a lock forgets the offer.
void TstNativeWalletSession::newWalletLeadsToItsWords()
{
    {
        zarn_test::OfflineWallet wallet(book);
        QVERIFY(!wallet.isNewWallet());
        QVERIFY(unlock(wallet, password));
        // Read once through the property and elsewhere through isNewWallet(), so both ways are
        // covered.
        QVERIFY(wallet.property("newWallet").toBool());
        wallet.lock();
        QVERIFY(!wallet.isNewWallet());
        QVERIFY(unlock(wallet, password));
        // The files are the same as before the lock, but the offer belongs to the session that
        // created the wallet.
        QVERIFY(!wallet.isNewWallet());
        wallet.revealNew(); // nothing to offer: no words asked for
        QVERIFY(zarn_test::requests(log, u"query_key"_s).isEmpty());
        wallet.lock();
    }
    // The block above destroys the first wallet, so its child must be gone before the next one
    // starts.
    QTRY_VERIFY(zarn_test::childProcesses(book).isEmpty());

    const QString fresh = book + u"-fresh"_s;
    zarn_test::OfflineWallet wallet(fresh);
    QVERIFY(unlock(wallet, password));
    QVERIFY(wallet.isNewWallet());
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.revealNew();
    // The offer is used up by the words arriving, not by the request, so a request that fails does
    // not cost the user the only chance.
    QVERIFY(wallet.isNewWallet()); // until the words are there
    QTRY_COMPARE(words(wallet).split(u' ').size(), 25);
    QVERIFY(!wallet.isNewWallet());
    QVERIFY(!changed.isEmpty());
    wallet.hideWords();
    wallet.revealNew(); // once only
    // Tested without waiting, because the second call sends nothing; the request count below
    // confirms it.
    QVERIFY(words(wallet).isEmpty());
    QCOMPARE(zarn_test::requests(log, u"query_key"_s).size(), 1);
    wallet.lock();
    // This directory is not the one cleanup() looks at, so its child is checked here, after an
    // explicit lock.
    QTRY_VERIFY(zarn_test::childProcesses(fresh).isEmpty());

    // Restored words are known already.
    const QString restored = book + u"-restored"_s;
    zarn_test::OfflineWallet again(restored);
    QVERIFY(unlock(again, password, templateWords));
    QVERIFY(!again.isNewWallet());
    again.lock();
    QTRY_VERIFY(zarn_test::childProcesses(restored).isEmpty());
}

// A wrong password's refusal does not stay beside the words that the right
// one revealed.
void TstNativeWalletSession::refusalGoesWithTheWords()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    // A sync pass that follows the unlock could still be running; the status is compared only once
    // it has ended.
    QTRY_VERIFY(!wallet.isBusy());
    wallet.reveal(u"wrong password"_s);
    QCOMPARE(status(wallet), u"Heslo nesouhlasí. Boží slova zůstávají skrytá."_s);
    wallet.reveal(password);
    QTRY_COMPARE(words(wallet), templateWords);
    // The refusal is cleared and no new text takes its place: the words themselves are the answer.
    QCOMPARE(status(wallet), QString());
}

// The reader turned to another chapter: a finished action's line ends, a
// running one's stays until it finishes.
void TstNativeWalletSession::finishedLineEndsOnRequest()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    QTRY_VERIFY(!wallet.isBusy());
    wallet.reveal(u"wrong password"_s);
    QCOMPARE(status(wallet), u"Heslo nesouhlasí. Boží slova zůstávají skrytá."_s);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.dismissStatus();
    QCOMPARE(status(wallet), QString());
    QCOMPARE(changed.size(), 1);
    wallet.dismissStatus(); // nothing left: no signal
    QCOMPARE(changed.size(), 1);

    wallet.repairHistory();
    QVERIFY(wallet.isBusy());
    wallet.dismissStatus();
    // While the repair runs, the request to end the line does nothing, or the user would lose
    // sight of work that is still going on.
    QCOMPARE(status(wallet), u"Opravuji historii peněženky…"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!wallet.isBusy(), 30000);
}

void TstNativeWalletSession::revealPersonal_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");

    // The attribute was never set, which must read differently from an attribute that is set but
    // blank, as in the last row.
    QTest::newRow("none stored") << false << QString() << QString() << u"Obnovovací frázi se nepodařilo načíst."_s;
    // Each run of blanks becomes one space and the ends are trimmed. The last column is not used
    // when words are shown.
    QTest::newRow("irregular spacing") << true << u"  alpha \n beta\tgamma "_s << u"alpha beta gamma"_s << QString();
    QTest::newRow("blank") << true << u" \n "_s << QString() << u"Tato peněženka nemá obnovovací frázi."_s;
}

void TstNativeWalletSession::revealPersonal()
{
    QFETCH(bool, stored);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, text);

    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    if (stored)
        QVERIFY(setPersonalWords(wallet, value));

    wallet.revealPersonal(password);
    if (!shown.isEmpty()) {
        QTRY_COMPARE(words(wallet), shown);
        // Showing the words leaves the earlier status in place, as there was no refusal to clear.
        QCOMPARE(status(wallet), unlocked);
    } else {
        QTRY_COMPARE(status(wallet), text);
        QVERIFY(words(wallet).isEmpty());
    }
    QCOMPARE(zarn_test::requests(log, u"get_attribute"_s).value(0).value(u"params"_s).toObject().value(u"key"_s),
        QJsonValue(u"zarn.personal.words.v1"_s));
}

void TstNativeWalletSession::onlyLatestRevealCounts()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    QStringList seen; // outlives the wallet, whose lock hides the words once more
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    QVERIFY(setPersonalWords(wallet, u"personal words"_s));
    // The older request is answered first; it must not show its words.
    QJsonObject faults = zarn_test::walletRule(u"query_key"_s, { { u"delay_ms"_s, 200 } });
    // walletRule() makes a rule for one method, so the second one is added by hand. Qt's JSON
    // objects are values: what is taken out here is a copy and has to be inserted again below.
    QJsonObject methods = faults.value(u"wallet"_s).toObject().value(u"methods"_s).toObject();
    methods.insert(u"get_attribute"_s, QJsonObject { { u"delay_ms"_s, 900 } });
    faults.insert(u"wallet"_s, QJsonObject { { u"methods"_s, methods } });
    QVERIFY(zarn_test::writeScenario(scenario, faults));

    // Records every change and not just the final words, so words of the older request that appear
    // only for a moment would be noticed too.
    connect(&wallet, &NativeWallet::wordsChanged, this, [&] { seen.append(words(wallet)); });
    wallet.reveal(password);
    wallet.revealPersonal(password);
    QTRY_COMPARE(words(wallet), u"personal words"_s);
    QCOMPARE(seen, QStringList { u"personal words"_s });
    // The older request did reach the child, so its words were dropped when the reply came; it is
    // not that they were never asked for.
    QCOMPARE(zarn_test::requests(log, u"query_key"_s).size(), 1);
}

void TstNativeWalletSession::revealOnClosedWallet()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.reveal(password);
    wallet.revealPersonal(password);
    // A closed wallet ignores both requests without a signal, a text or a child process.
    QCOMPARE(changed.size(), 0);
    QVERIFY(status(wallet).isEmpty());
    QVERIFY(zarn_test::childProcesses(book).isEmpty());
}

void TstNativeWalletSession::makeInvoice()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    wallet.makeInvoice(u"42"_s); // closed: nothing happens
    QVERIFY(status(wallet).isEmpty());
    QVERIFY(unlock(wallet, password));

    // A known text in the clipboard makes it visible that copying without an invoice does not even
    // empty it.
    QGuiApplication::clipboard()->setText(u"before"_s);
    wallet.copyInvoice(); // no invoice yet: clipboard unchanged
    QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);

    // The spaces around the symbol are removed before it is encoded.
    wallet.makeInvoice(u" 42 "_s);
    QVERIFY(wallet.isBusy());
    QTRY_VERIFY(!wallet.isBusy());
    QCOMPARE(status(wallet), u"Adresa s variabilním symbolem je připravená."_s);
    const QString invoice = wallet.property("invoiceAddress").toString();
    QVERIFY(!invoice.isEmpty());
    const QJsonObject params
        = zarn_test::requests(log, u"make_integrated_address"_s).value(0).value(u"params"_s).toObject();
    // The id is written out, not computed with zarn_vs::encode(), so a change of the encoding
    // fails here. Invoices already given out depend on it staying the same.
    QCOMPARE(params.value(u"payment_id"_s).toString(), u"56530242ffffffff"_s);
    QCOMPARE(params.value(u"standard_address"_s).toString(), templateAddress);

    wallet.copyInvoice();
    QCOMPARE(QGuiApplication::clipboard()->text(), invoice);

    QSignalSpy changed(&wallet, &NativeWallet::changed);
    wallet.clearInvoice();
    QVERIFY(wallet.property("invoiceAddress").toString().isEmpty());
    QCOMPARE(changed.size(), 1);
    wallet.clearInvoice(); // already empty: no signal
    QCOMPARE(changed.size(), 1);

    wallet.makeInvoice(u"7"_s);
    QTRY_VERIFY(!wallet.property("invoiceAddress").toString().isEmpty());
    // An invoice belongs to the open wallet; left in place, it would still be offered after
    // another wallet had been opened.
    wallet.lock();
    QVERIFY(wallet.property("invoiceAddress").toString().isEmpty());
}

void TstNativeWalletSession::refusedSymbol_data()
{
    QTest::addColumn<QString>("symbol");
    // One digit over the limit of ten.
    QTest::newRow("11 digits") << u"12345678901"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << u"   "_s;
    QTest::newRow("letter") << u"12a4"_s;
}

void TstNativeWalletSession::refusedSymbol()
{
    QFETCH(QString, symbol);
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    // A valid invoice comes first, so that there is something for the refused symbol to take away.
    wallet.makeInvoice(u"1"_s);
    QTRY_VERIFY(!wallet.property("invoiceAddress").toString().isEmpty());
    // A sync pass may hold the wallet busy meanwhile; a busy wallet ignores
    // the request altogether.
    QTRY_VERIFY(!wallet.isBusy());

    // A refused symbol also takes away the invoice shown before.
    wallet.makeInvoice(symbol);
    QCOMPARE(status(wallet), u"Variabilní symbol musí obsahovat 1 až 10 číslic."_s);
    QVERIFY(!wallet.isBusy());
    QVERIFY(wallet.property("invoiceAddress").toString().isEmpty());
    // The one request is that of the valid symbol; the refused one never reached the child.
    QCOMPARE(zarn_test::requests(log, u"make_integrated_address"_s).size(), 1);
}

void TstNativeWalletSession::invoiceReplyRefused_data()
{
    QTest::addColumn<QJsonObject>("rule");
    // The id the wallet expects back for the symbol 42. The rows with a bad address return it
    // unchanged, so the address is their only fault.
    const QString id = zarn_vs::encode(u"42"_s);
    QTest::newRow("RPC error") << QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, -5 } } } };
    QTest::newRow("HTTP error") << QJsonObject { { u"http_status"_s, 500 } };
    // The same id in other letter case is refused: the echo has to match character for character.
    QTest::newRow("echo in uppercase") << QJsonObject { { u"merge"_s,
        QJsonObject { { u"payment_id"_s, id.toUpper() } } } };
    // A well-formed id, but for the symbol 43; an address made with it would assign the payment to
    // another invoice.
    QTest::newRow("another id") << QJsonObject { { u"merge"_s,
        QJsonObject { { u"payment_id"_s, zarn_vs::encode(u"43"_s) } } } };
    QTest::newRow("no address") << QJsonObject { { u"replace"_s,
        QJsonObject { { u"integrated_address"_s, u""_s }, { u"payment_id"_s, id } } } };
    // The length of a reply is limited too, so an oversized address does not get as far as the
    // display.
    QTest::newRow("address of 300000") << QJsonObject { { u"replace"_s,
        QJsonObject { { u"integrated_address"_s, QString(300000, u'A') }, { u"payment_id"_s, id } } } };
}

void TstNativeWalletSession::invoiceReplyRefused()
{
    QFETCH(QJsonObject, rule);
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    // Written only after the unlock, so the fault concerns the invoice and not the opening.
    QVERIFY(zarn_test::writeScenario(scenario, zarn_test::walletRule(u"make_integrated_address"_s, rule)));
    wallet.makeInvoice(u"42"_s);
    QTRY_VERIFY(!wallet.isBusy());
    QCOMPARE(status(wallet), u"Adresu s variabilním symbolem se nepodařilo vytvořit."_s);
    QVERIFY(wallet.property("invoiceAddress").toString().isEmpty());
    // A failed invoice does not end the session.
    QVERIFY(wallet.isOpen());
}

void TstNativeWalletSession::invoiceClearedWhileMaking()
{
    QVERIFY(zarn_test::copyBook(templateBook, book));
    zarn_test::OfflineWallet wallet(book);
    QVERIFY(unlock(wallet, password));
    QVERIFY(zarn_test::writeScenario(
        scenario, zarn_test::walletRule(u"make_integrated_address"_s, { { u"delay_ms"_s, 300 } })));
    wallet.makeInvoice(u"42"_s);
    wallet.clearInvoice(); // the symbol field changed meanwhile
    // Clearing does not call the request back: the wallet stays busy until the delayed reply
    // arrives, and the reply is then discarded.
    QVERIFY(wallet.isBusy());
    QTRY_VERIFY(!wallet.isBusy());
    // Neither success nor failure is reported, as the user has already given up this invoice.
    QVERIFY(status(wallet).isEmpty());
    QVERIFY(wallet.property("invoiceAddress").toString().isEmpty());
}

// makeInvoice() uses the clipboard and so needs a QGuiApplication, which this macro creates when
// the test is linked with Qt Gui; QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TstNativeWalletSession)
#include "tst_nativewalletsession.moc"
