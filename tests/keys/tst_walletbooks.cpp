/*
 * Tests how the book list is loaded from disk, how the active book is switched and how an add is
 * turned down. A test first lays out keys files and an index in a fresh scratch folder, then binds
 * a wallet and builds the books object on top of it; that order matters, because the index is read
 * during construction. The outcome is then read from the status text, the signals, the wallet's
 * directory and the bytes of the index file. Refusals are checked from both sides: the right
 * message appears, and the files and the bound wallet stay as they were.
 */
#include "bookfiles.h"
#include "booksindex.h"
#include "common/zarnmainnet.h"
#include "nativewallet.h"
#include "walletbooks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using zarn_test::bookAddress;
using zarn_test::bookEntry;
using zarn_test::contentOf;
using zarn_test::writeFile;

namespace {

// The status is compared with these texts letter for letter, so a change of wording in the class
// has to be made here as well.
const QString unverified = u"Seznam peněženek se nepodařilo ověřit."_s;
const QString notSaved = u"Výběr peněženky se nepodařilo uložit."_s;
const QString checkPassword = u"Zkontroluj heslo peněženky."_s;
const QString chooseFile = u"Vyber záložní soubor a zadej vlastní slova."_s;
const QString outsideFolder = u"Vyber záložní soubor mimo složku peněženky."_s;
const QString preparing = u"Připravuji peněženku…"_s;
const QString unreadable = u"Záložní soubor se nepodařilo načíst."_s;

// Goes through the meta-object by property name. A name the class does not have gives an invalid
// QVariant, which turns into an empty string and not into an error.
QString status(const WalletBooks &books)
{
    return books.property("status").toString();
}

} // namespace

// The books index as the class loads and saves it, switching books, and the
// checks of an add that come before any wallet RPC child.
class TstWalletBooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the files of another.
    void init();

    void withoutIndex();
    void load_data();
    void load();
    void select();
    void selectIgnored();
    void selectRefused_data();
    void selectRefused();
    void addRefused_data();
    void addRefused();

private:
    // Derived from scratch on each call and not stored, so it follows the new folder after init()
    // and must not be called before it.
    QString data() const { return scratch->filePath(u"native-mainnet"_s); }
    QString indexPath() const { return QDir(data()).filePath(u"books.json"_s); }
    // Makes a book folder holding a wallet keys file.
    bool makeBook(const QString &id) const;
    // An index of the original wallet and book-abcdef, both with keys.
    bool twoBooks(const QString &active = u"original"_s) const;

    // Held by pointer so that init() can swap in a new folder; letting go of the old one deletes
    // it from disk.
    std::unique_ptr<QTemporaryDir> scratch;
};

void TstWalletBooks::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch->isValid());
    // Just the data folder is made. The keys files, the index and the books subfolder are left to
    // the tests, since their absence is a case of its own.
    QVERIFY(QDir().mkpath(data()));
}

// The original wallet lies directly in the data folder, any other book in its own folder under
// books. So "original" gives native-mainnet/zarn.keys and "book-abcdef" gives
// native-mainnet/books/book-abcdef/zarn.keys.
bool TstWalletBooks::makeBook(const QString &id) const
{
    const QString folder = id == u"original"_s ? data() : QDir(data()).filePath(u"books/"_s + id);
    return QDir().mkpath(folder) && writeFile(QDir(folder).filePath(u"zarn.keys"_s), "keys");
}

bool TstWalletBooks::twoBooks(const QString &active) const
{
    // The chain stops at the first step that fails, so one QVERIFY around the call covers both
    // folders and the index.
    return makeBook(u"original"_s) && makeBook(u"book-abcdef"_s)
        && writeFile(indexPath(),
            zarn_books::serializeIndex(
                { bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-abcdef"_s, bookAddress(1)) }, active));
}

void TstWalletBooks::withoutIndex()
{
    // The wallet is already bound to the data folder here. A missing index is a normal first
    // start: the original is active, no message is shown, the wallet is not closed and no index is
    // written just by loading.
    NativeWallet wallet(data());
    QSignalSpy closed(&wallet, &NativeWallet::closed);
    WalletBooks books(data(), wallet);
    QVERIFY(books.entries().isEmpty());
    QCOMPARE(books.activeId(), u"original"_s);
    QVERIFY(status(books).isEmpty());
    QVERIFY(!books.busy());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(wallet.directory(), data());
    QVERIFY(!QFileInfo::exists(indexPath()));
}

void TstWalletBooks::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("active");
    QTest::addColumn<bool>("trusted");

    const QJsonArray two { bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-abcdef"_s, bookAddress(1)) };
    // Builds the bytes with the program's own serializer, so a row differs from a good index just
    // in the fault it is named after.
    const auto make
        = [](const QJsonArray &books, const QString &active) { return zarn_books::serializeIndex(books, active); };
    QTest::newRow("original active") << make(two, u"original"_s) << u"original"_s << true;
    QTest::newRow("added book active") << make(two, u"book-abcdef"_s) << u"book-abcdef"_s << true;
    QByteArray padded = make(two, u"book-abcdef"_s);
    // Spaces after the closing brace are legal JSON, so the padding changes the size and nothing
    // else. The file ends up at exactly indexLimit bytes and must still load; the single space
    // appended below takes it over the limit, and the same content must be refused.
    padded.append(QByteArray(zarn_books::indexLimit - padded.size(), ' '));
    QTest::newRow("exactly 1 MiB") << padded << u"book-abcdef"_s << true;
    padded.append(' ');
    QTest::newRow("one byte more") << padded << u"original"_s << false;
    // The folder of book-ghijkl is never made, so it holds no keys file.
    const QJsonArray keyless { bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"book-ghijkl"_s, bookAddress(2)) };
    QTest::newRow("active folder without keys") << make(keyless, u"book-ghijkl"_s) << u"original"_s << false;
    QTest::newRow("active not listed") << make(two, u"book-zzzzzz"_s) << u"original"_s << false;
    // The two entries have different addresses, so the id is the part that repeats.
    QTest::newRow("repeated id") << make(
        { bookEntry(u"original"_s, bookAddress(0)), bookEntry(u"original"_s, bookAddress(1)) }, u"original"_s)
                                 << u"original"_s << false;
    QTest::newRow("empty books") << make({}, u"original"_s) << u"original"_s << false;
    // The replacement relies on the compact form without a space after the colon. If the
    // serializer wrote it differently, nothing would be replaced and the row would load as a good
    // index.
    QTest::newRow("version 2") << QByteArray(make(two, u"original"_s)).replace("\"version\":1", "\"version\":2")
                               << u"original"_s << false;
    QTest::newRow("not JSON") << QByteArray("not json") << u"original"_s << false;
    // An empty file is not the same as no file: withoutIndex() expects an empty status, while this
    // row expects the index to be rejected.
    QTest::newRow("empty file") << QByteArray() << u"original"_s << false;
}

void TstWalletBooks::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, active);
    QFETCH(bool, trusted);
    QVERIFY(makeBook(u"original"_s));
    QVERIFY(makeBook(u"book-abcdef"_s));
    QVERIFY(writeFile(indexPath(), bytes));

    // A wallet bound elsewhere shows whether the books moved it.
    NativeWallet wallet(scratch->filePath(u"elsewhere"_s));
    // The spy has to exist before the books object, because the wallet is moved inside that
    // object's constructor.
    QSignalSpy closed(&wallet, &NativeWallet::closed);
    WalletBooks books(data(), wallet);
    QCOMPARE(books.activeId(), active);
    QCOMPARE(books.busy(), false);
    if (trusted) {
        QVERIFY(status(books).isEmpty());
        QCOMPARE(books.entries(), zarn_books::parseIndex(bytes).books.toVariantList());
        // Even with the original active the wallet is closed once, since it has to move from the
        // other folder to the data folder.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(wallet.directory(), books.folder(active));
        QCOMPARE(books.folder(u"original"_s), QDir(data()).absolutePath());
        return;
    }
    // A rejected index is not used in part: the list is empty, the original counts as active and
    // the wallet stays where it was bound.
    QCOMPARE(status(books), unverified);
    QVERIFY(books.entries().isEmpty());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(wallet.directory(), scratch->filePath(u"elsewhere"_s));

    // Nothing rewrites the rejected file, and no book is made.
    books.select(u"book-abcdef"_s);
    // With a locked original wallet and a good start, this same call would answer with
    // checkPassword, as addRefused() shows. Here the message about the index stays, so the
    // rejected index blocks the add before the password is looked at.
    books.add(u"random"_s, u"12345678"_s, QString(), QUrl());
    QCOMPARE(status(books), unverified);
    QVERIFY(!books.busy());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(contentOf(indexPath()), bytes);
    QVERIFY(!QFileInfo::exists(QDir(data()).filePath(u"books/book-ghijkl"_s)));
    QCOMPARE(QDir(QDir(data()).filePath(u"books"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { u"book-abcdef"_s });
}

void TstWalletBooks::select()
{
    QVERIFY(twoBooks());
    NativeWallet wallet(data());
    WalletBooks books(data(), wallet);
    QSignalSpy changed(&books, &WalletBooks::changed);
    QStringList seen;
    // Notes the wallet's directory at the moment of the signal. Both objects live in this thread,
    // so the lambda runs inside the emit and sees the state before whatever select() does next.
    connect(&books, &WalletBooks::switching, this, [&] { seen << wallet.directory(); });

    books.select(u"book-abcdef"_s);
    QCOMPARE(status(books), u"Vybraná peněženka je připravená k odemčení."_s);
    // The old folder is expected: switching is announced while the wallet is still bound to the
    // previous book, so listeners can let go of it first.
    QCOMPARE(seen, QStringList { books.folder(u"original"_s) });
    QCOMPARE(wallet.directory(), books.folder(u"book-abcdef"_s));
    QCOMPARE(books.activeId(), u"book-abcdef"_s);
    QVERIFY(changed.count() >= 1);
    const QByteArray written = contentOf(indexPath());
    // The exact bytes matter because a later save compares the file with what was last read or
    // written. QJsonObject keeps its keys sorted, hence active, books, version, and address before
    // id.
    QCOMPARE(written,
        (u"{\"active\":\"book-abcdef\",\"books\":[{\"address\":\"%1\",\"id\":\"original\"},"
         "{\"address\":\"%2\",\"id\":\"book-abcdef\"}],\"version\":1}"_s)
            .arg(bookAddress(0), bookAddress(1))
            .toUtf8());
    // Read and write for the owner, nothing for group and others.
    QCOMPARE(zarn_test::fileMode(indexPath()), 0600);

    // The second save compares with the bytes this instance wrote itself.
    books.select(u"original"_s);
    QCOMPARE(books.activeId(), u"original"_s);
    QCOMPARE(wallet.directory(), books.folder(u"original"_s));
    QVERIFY(contentOf(indexPath()).contains("\"active\":\"original\""));
    QCOMPARE(seen.size(), 2);
}

void TstWalletBooks::selectIgnored()
{
    // Three requests that are dropped without a message: the book already active, an id not in the
    // index and an empty id. This differs from selectRefused(), where the user is told that the
    // choice was not saved.
    QVERIFY(twoBooks());
    NativeWallet wallet(data());
    WalletBooks books(data(), wallet);
    QSignalSpy switching(&books, &WalletBooks::switching);
    QSignalSpy closed(&wallet, &NativeWallet::closed);
    const QByteArray before = contentOf(indexPath());
    for (const QString &id : { u"original"_s, u"book-zzzzzz"_s, QString() })
        books.select(id);
    QVERIFY(status(books).isEmpty());
    QCOMPARE(switching.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(contentOf(indexPath()), before);
}

void TstWalletBooks::selectRefused_data()
{
    // The first two faults hit the book's folder, the third the lock, the last two the index on
    // disk. All of them must end in the same message and the same untouched state.
    QTest::addColumn<QString>("fault");
    QTest::newRow("book folder deleted") << u"deleted"_s;
    QTest::newRow("keys file removed") << u"keys"_s;
    QTest::newRow("lock held by another instance") << u"lock"_s;
    QTest::newRow("index rewritten by another instance") << u"rewritten"_s;
    QTest::newRow("index removed by another instance") << u"removed"_s;
}

void TstWalletBooks::selectRefused()
{
    QFETCH(QString, fault);
    QVERIFY(twoBooks());
    NativeWallet wallet(data());
    WalletBooks books(data(), wallet);
    QSignalSpy switching(&books, &WalletBooks::switching);
    QSignalSpy closed(&wallet, &NativeWallet::closed);

    // Creating the object takes no lock; just the "lock" row does that below. It is declared at
    // function level so that the lock is still held when select() runs.
    QLockFile other(QDir(data()).filePath(u"books.lock"_s));
    const QString book = books.folder(u"book-abcdef"_s);
    // The fault is made after the books were loaded, so select() must look at the disk again and
    // cannot rely on what it read at the start. In the "rewritten" row one address changes while
    // the ids and the active book stay the same, so a comparison of ids would miss it.
    if (fault == u"deleted"_s)
        QVERIFY(QDir(book).removeRecursively());
    else if (fault == u"keys"_s)
        QVERIFY(QFile::remove(QDir(book).filePath(u"zarn.keys"_s)));
    else if (fault == u"lock"_s)
        QVERIFY(other.tryLock(0));
    else if (fault == u"rewritten"_s)
        QVERIFY(
            writeFile(indexPath(), contentOf(indexPath()).replace(bookAddress(0).toUtf8(), bookAddress(3).toUtf8())));
    else
        QVERIFY(QFile::remove(indexPath()));
    // Taken after the fault, so the later comparison shows what select() did and not what the
    // fault did.
    const QByteArray before = contentOf(indexPath());

    books.select(u"book-abcdef"_s);
    QCOMPARE(status(books), notSaved);
    // The refusal comes before the switch is announced, so listeners never let go of a wallet that
    // then stays in use.
    QCOMPARE(switching.count(), 0);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(books.activeId(), u"original"_s);
    QCOMPARE(wallet.directory(), data());
    QCOMPARE(contentOf(indexPath()), before);
    // A removed index must not come back. Its contents alone need not tell a missing file from an
    // empty one, so existence is checked separately.
    QCOMPARE(QFileInfo::exists(indexPath()), fault != u"removed"_s);
}

void TstWalletBooks::addRefused_data()
{
    QTest::addColumn<bool>("walletExists");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("words");
    // Where the chosen file lies: "none" (no URL), "web", "data", "books",
    // "link", "missing folder", "empty", "large" or "outside".
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    // Whether the job starts and fails on the next turn.
    QTest::addColumn<bool>("job");

    // Each word takes five letters and a space, six characters in all, which the row with a digit
    // in word 9 counts on.
    const QString seed25 = QStringList(25, u"abbey"_s).join(u' ');
    const QString seed24 = QStringList(24, u"abbey"_s).join(u' ');
    const QString own = u"moje vlastní slova"_s;
    QTest::newRow("new wallet, 7 characters")
        << false << u"random"_s << u"1234567"_s << QString() << u"none"_s << checkPassword << false;
    // The password is long enough for a new wallet; the keys file of the original makes the
    // difference, as that wallet exists and was not unlocked.
    QTest::newRow("locked wallet") << true << u"random"_s << u"12345678"_s << QString() << u"none"_s << checkPassword
                                   << false;
    // Modes are case sensitive, and an unknown one is dropped with no message at all.
    QTest::newRow("unknown mode") << false << u"Random"_s << u"12345678"_s << QString() << u"none"_s << QString()
                                  << false;
    QTest::newRow("24 words") << false << u"seed"_s << u"12345678"_s << seed24 << u"none"_s
                              << u"Obnovovací fráze má 25 slov, zadaných je 24. Doplň nebo oprav je, nic se nesmazalo."_s
                              << false;
    QTest::newRow("26 words") << false << u"seed"_s << u"12345678"_s << (seed25 + u" abbey"_s) << u"none"_s
                              << u"Obnovovací fráze má 25 slov, zadaných je 26. Doplň nebo oprav je, nic se nesmazalo."_s
                              << false;
    // Word 9 starts after eight words of six characters, at index 8 * 6 = 48, and its five letters
    // are replaced. The count stays 25, so the message is about the word and not the number of
    // words.
    QTest::newRow("word 9 with a digit")
        << false << u"seed"_s << u"12345678"_s << QString(seed25).replace(8 * 6, 5, u"abb3y"_s) << u"none"_s
        << u"Slovo č. 9 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají."_s << false;
    // The text is a single word, yet the answer is about length, so the length is checked before
    // words are counted.
    QTest::newRow("10000 characters pasted")
        << false << u"seed"_s << u"12345678"_s << QString(10000, u'a') << u"none"_s
        << u"Vložený text je na obnovovací frázi příliš dlouhý (nejvýš 1000 znaků). Nech v poli jen 25 slov."_s << false;
    QTest::newRow("no file") << false << u"personal"_s << u"12345678"_s << own << u"none"_s << chooseFile << false;
    QTest::newRow("web file") << false << u"backup"_s << u"12345678"_s << own << u"web"_s << chooseFile << false;
    QTest::newRow("no words") << false << u"personal"_s << u"12345678"_s << u" \n "_s << u"outside"_s << chooseFile
                              << false;
    // One character over the limit even when the two trailing spaces are trimmed. The 4 MiB row
    // below uses exactly 2048 characters and gets past this check.
    QTest::newRow("2049 characters") << false << u"personal"_s << u"12345678"_s << (QString(2049, u'a') + u"  "_s)
                                     << u"outside"_s << chooseFile << false;
    // This file and the one in books are never created, so the refusal rests on where the path
    // lies and not on reading it.
    QTest::newRow("file in the data folder")
        << false << u"personal"_s << u"12345678"_s << own << u"data"_s << outsideFolder << false;
    QTest::newRow("file in books") << false << u"backup"_s << u"12345678"_s << own << u"books"_s << outsideFolder
                                   << false;
    // The link and its target both lie outside the data folder; it is turned down for being a
    // link.
    QTest::newRow("symbolic link") << false << u"backup"_s << u"12345678"_s << own << u"link"_s << outsideFolder
                                   << false;
    // From here on the rows pass the checks made inside add() and fail in the job, when the file
    // is read.
    QTest::newRow("backup in a missing folder")
        << false << u"backup"_s << u"12345678"_s << own << u"missing folder"_s << unreadable << true;
    QTest::newRow("empty backup") << false << u"backup"_s << u"12345678"_s << own << u"empty"_s << unreadable << true;
    QTest::newRow("backup over 4 MiB") << false << u"backup"_s << u"12345678"_s << (QString(2048, u'a')) << u"large"_s
                                       << unreadable << true;
}

void TstWalletBooks::addRefused()
{
    QFETCH(bool, walletExists);
    QFETCH(QString, mode);
    QFETCH(QString, password);
    QFETCH(QString, words);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QFETCH(bool, job);

    if (walletExists)
        QVERIFY(makeBook(u"original"_s));
    // Made for all rows, so the last check lists a real folder; a missing one would give an empty
    // list too.
    QVERIFY(QDir().mkpath(QDir(data()).filePath(u"books"_s)));
    const QString outside = scratch->filePath(u"backup.zarnkeys"_s);
    QVERIFY(writeFile(outside, "keys"));
    QUrl url;
    if (file == u"web"_s)
        url = QUrl(u"https://example.org/backup.zarnkeys"_s);
    else if (file == u"data"_s)
        url = QUrl::fromLocalFile(QDir(data()).filePath(u"backup.zarnkeys"_s));
    else if (file == u"books"_s)
        url = QUrl::fromLocalFile(QDir(data()).filePath(u"books/backup.zarnkeys"_s));
    else if (file == u"link"_s) {
        url = QUrl::fromLocalFile(scratch->filePath(u"link.zarnkeys"_s));
        QVERIFY(QFile::link(outside, url.toLocalFile()));
    } else if (file == u"missing folder"_s)
        url = QUrl::fromLocalFile(scratch->filePath(u"gone/backup.zarnkeys"_s));
    else if (file == u"empty"_s) {
        url = QUrl::fromLocalFile(outside);
        QVERIFY(writeFile(outside, {}));
    } else if (file == u"large"_s) {
        url = QUrl::fromLocalFile(outside);
        // One byte over the limit, so the size alone makes the backup unreadable.
        QVERIFY(writeFile(outside, QByteArray(zarn_books::keysLimit + 1, 'k')));
    } else if (file == u"outside"_s)
        url = QUrl::fromLocalFile(outside);

    NativeWallet wallet(data());
    WalletBooks books(data(), wallet);
    QSignalSpy switching(&books, &WalletBooks::switching);
    books.add(mode, password, words, url);
    if (!job) {
        // Without a job the answer is there as soon as add() returns, with no turn of the event
        // loop.
        QCOMPARE(status(books), expected);
        QVERIFY(!books.busy());
    } else {
        QCOMPARE(status(books), preparing);
        QVERIFY(books.busy());
        // A second add while the job exists is ignored.
        books.add(u"random"_s, u"12345678"_s, QString(), QUrl());
        QCOMPARE(status(books), preparing);
        // Runs the event loop until the job has ended; the failure cannot be seen before that.
        QTRY_VERIFY(!books.busy());
        QCOMPARE(status(books), expected);
    }
    // Holds for both kinds of refusal: a job that started and failed also leaves no switch, no
    // index and no book folder behind.
    QCOMPARE(switching.count(), 0);
    QVERIFY(!QFileInfo::exists(indexPath()));
    QVERIFY(QDir(QDir(data()).filePath(u"books"_s))
                .entryList({ u"book-*"_s }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
}

// The job needs an event loop but no window, so the main function creates a QCoreApplication. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TstWalletBooks)
#include "tst_walletbooks.moc"
