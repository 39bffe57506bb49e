#include "../wallet/paymentnetwork.h"
#include "bookfiles.h"
#include "booksindex.h"
#include "walletbooks.h"

#include <QJsonArray>
#include <QLockFile>

#include <csignal>

using namespace Qt::StringLiterals;
using zarn_test::contentOf;
using zarn_test::walletPassword;

namespace {

const QString selected = u"Nová peněženka je vybraná."_s;
const QString refused = u"Jádro odmítlo operaci. Zkontroluj slova a vybranou zálohu."_s;
const QString known = u"Tuto adresu už máš mezi uloženými peněženkami."_s;
const QString ownWords = u"Moje vlastní slova k zámku"_s;

QString status(const WalletBooks &books)
{
    return books.property("status").toString();
}

QStringList bookFolders(const QString &data)
{
    return QDir(QDir(data).filePath(u"books"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// One data folder with its wallet core and its books, as main holds them.
struct Rig
{
    explicit Rig(const QString &data)
        : data(data), wallet(std::make_unique<NativeWallet>(data)), books(std::make_unique<WalletBooks>(data, *wallet))
    {
        // Its daemon is the chain's node alone: the build's gateway is the
        // localnet services' fixed port, which another test may be serving.
        wallet->dropGateway();
    }

    QString indexPath() const { return QDir(data).filePath(u"books.json"_s); }
    QVariantMap entry(const QString &id) const
    {
        for (const QVariant &book : books->entries()) {
            if (book.toMap().value(u"id"_s).toString() == id)
                return book.toMap();
        }
        return {};
    }

    // Starts an add and waits for the job to end; the status it left.
    QString add(const QString &mode,
        const QString &words = QString(),
        const QUrl &file = QUrl(),
        const QString &password = walletPassword)
    {
        // As on the books page, whose buttons wait while the open wallet
        // works (a sync pass, the inbox registration that follows it).
        QTest::qWaitFor([this] { return !wallet->isBusy(); }, 60000);
        books->add(mode, password, words, file);
        if (!books->busy())
            return status(*books);
        if (!QTest::qWaitFor([this] { return !books->busy(); }, 120000))
            return u"(still running)"_s;
        return status(*books);
    }

    // The main wallet opened the active book and is idle.
    bool opened() const
    {
        return QTest::qWaitFor([this] { return wallet->isOpen() && !wallet->isBusy() && wallet->syncReady(); }, 60000);
    }

    QString data;
    std::unique_ptr<NativeWallet> wallet;
    std::unique_ptr<WalletBooks> books;
};

} // namespace

// Adding wallet books through a temporary second wallet core, against the
// localnet wallet RPC stand-in: one chain for the whole case, and one data
// folder whose books grow from test to test.
class TstWalletBooksJob : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void firstBookBesideOriginal();
    void restoreWords();
    void failures_data();
    void failures();
    void childEnds();
    void personalWordsAndBackup();
    void openWalletChangedMeanwhile();
    void indexCreatedMeanwhile();

private:
    zarn_test::PaymentNetwork net;
    std::unique_ptr<Rig> rig;
    QString backupFile;
};

void TstWalletBooksJob::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built");
    QVERIFY(net.start());
    rig = std::make_unique<Rig>(net.book(u"native-mainnet"_s));
    QVERIFY(net.open(*rig->wallet));
    backupFile = net.book(u"chosen/my.zarnkeys"_s);
    QVERIFY(QDir().mkpath(QFileInfo(backupFile).path()));
}

void TstWalletBooksJob::cleanupTestCase()
{
    rig.reset();
}

void TstWalletBooksJob::firstBookBesideOriginal()
{
    const QString original = rig->wallet->currentAddress();
    QStringList order;
    QObject listener;
    connect(rig->books.get(), &WalletBooks::switching, &listener, [&] {
        order << u"switching "_s + rig->wallet->directory();
    });
    connect(rig->books.get(), &WalletBooks::added, &listener, [&] { order << u"added "_s + status(*rig->books); });

    QCOMPARE(rig->add(u"random"_s), selected);
    const QString id = rig->books->activeId();
    QVERIFY(zarn_books::validId(id) && id != u"original"_s);
    QCOMPARE(order, QStringList({ u"switching "_s + rig->data, u"added "_s + selected }));
    QCOMPARE(rig->wallet->directory(), rig->books->folder(id));

    // The original wallet comes first, without "personal".
    const QJsonObject index = QJsonDocument::fromJson(contentOf(rig->indexPath())).object();
    const QJsonArray books = index.value(u"books"_s).toArray();
    QCOMPARE(books.size(), 2);
    QCOMPARE(books.at(0).toObject(), QJsonObject({ { u"id"_s, u"original"_s }, { u"address"_s, original } }));
    QCOMPARE(books.at(1).toObject().value(u"id"_s).toString(), id);
    QCOMPARE(books.at(1).toObject().value(u"personal"_s), QJsonValue(false));
    QCOMPARE(index.value(u"active"_s).toString(), id);

    // The main wallet opens the new book with the password given to add.
    QVERIFY(rig->opened());
    QCOMPARE(rig->wallet->currentAddress(), rig->entry(id).value(u"address"_s).toString());
    QVERIFY(rig->wallet->matchesPassword(walletPassword));
    // The temporary wallet's child and session are gone.
    QCOMPARE(zarn_test::sessionDirectories(rig->books->folder(id)).size(), 1);
    QCOMPARE(zarn_test::childProcesses(rig->books->folder(id)).size(), 1);
}

void TstWalletBooksJob::restoreWords()
{
    const QString words = zarn_test::fixedWalletWords(u"altar"_s);
    QVERIFY(!words.isEmpty());
    QString spaced = words;
    spaced.replace(u' ', u"  \t\n"_s);
    QCOMPARE(rig->add(u"seed"_s, spaced), selected);
    const QVariantMap book = rig->entry(rig->books->activeId());
    QCOMPARE(book.value(u"address"_s).toString(), zarn_mainnet::altar);
    QCOMPARE(book.value(u"personal"_s), QVariant(false));
    QVERIFY(rig->opened());
    QCOMPARE(rig->wallet->currentAddress(), zarn_mainnet::altar);

    // The same words once more: a listed address is refused, nothing stays.
    const QByteArray index = contentOf(rig->indexPath());
    const QStringList folders = bookFolders(rig->data);
    QCOMPARE(rig->add(u"seed"_s, words), known);
    QCOMPARE(contentOf(rig->indexPath()), index);
    QCOMPARE(bookFolders(rig->data), folders);
}

void TstWalletBooksJob::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QJsonObject>("scenario");
    QTest::addColumn<QString>("expected");

    // Restored words have no backup file to check.
    QTest::newRow("words that fail their check")
        << u"seed"_s << QStringList(25, u"abbey"_s).join(u' ') << QJsonObject()
        << u"Jádro slova nepřijalo. Zkontroluj všechna slova i jejich pořadí."_s;
    QTest::newRow("create refused") << u"random"_s << QString()
                                    << zarn_test::walletRule(u"create_wallet"_s,
                                           { { u"error"_s,
                                               QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"no"_s } } } })
                                    << refused;
    QTest::newRow("not a main-network address")
        << u"random"_s << QString()
        << zarn_test::walletRule(u"get_address"_s,
               { { u"times"_s, 1 }, { u"replace"_s, QJsonObject { { u"address"_s, u"ztd1abc"_s } } } })
        << u"Jádro nevrátilo nativní adresu ZARN."_s;
    QTest::newRow("recovery key of 24 words")
        << u"personal"_s << ownWords
        << zarn_test::walletRule(u"query_key"_s,
               { { u"replace"_s, QJsonObject { { u"key"_s, QStringList(24, u"abbey"_s).join(u' ') } } } })
        << u"Záloha neobsahuje nativní peněženku s 25 slovy."_s;
    QTest::newRow("password change refused")
        << u"personal"_s << ownWords
        << zarn_test::walletRule(u"change_wallet_password"_s,
               { { u"error"_s, QJsonObject { { u"code"_s, -22 }, { u"message"_s, u"no"_s } } } })
        << refused;
}

void TstWalletBooksJob::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, words);
    QFETCH(QJsonObject, scenario);
    QFETCH(QString, expected);

    QVERIFY(rig->opened());
    const QByteArray index = contentOf(rig->indexPath());
    const QVariantList entries = rig->books->entries();
    const QString active = rig->books->activeId();
    const QStringList folders = bookFolders(rig->data);
    const qint64 session = rig->wallet->currentSessionToken();
    QSignalSpy switching(rig->books.get(), &WalletBooks::switching);
    QFile::remove(backupFile);

    QVERIFY(net.scenario(scenario));
    const QString outcome = rig->add(mode, words, QUrl::fromLocalFile(backupFile));
    QVERIFY(net.scenario({}));
    QCOMPARE(outcome, expected);

    QCOMPARE(contentOf(rig->indexPath()), index);
    QCOMPARE(rig->books->entries(), entries);
    QCOMPARE(rig->books->activeId(), active);
    QCOMPARE(bookFolders(rig->data), folders);
    QCOMPARE(switching.count(), 0);
    QCOMPARE(rig->wallet->currentSessionToken(), session);
    QVERIFY(rig->wallet->isOpen());
    // A backup written before the failure stays where the user chose.
    QCOMPARE(QFileInfo::exists(backupFile), mode == u"personal"_s && expected == refused);
}

void TstWalletBooksJob::childEnds()
{
    QVERIFY(rig->opened());
    const QByteArray index = contentOf(rig->indexPath());
    const QStringList folders = bookFolders(rig->data);
    QVERIFY(net.scenario(zarn_test::walletRule(u"create_wallet"_s, { { u"delay_ms"_s, 5000 } })));
    rig->books->add(u"random"_s, walletPassword, QString(), QUrl());
    QVERIFY(rig->books->busy());

    // The temporary wallet's child, in the one new book folder.
    qint64 child = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &folder : bookFolders(rig->data)) {
                const QList<qint64> found = zarn_test::childProcesses(rig->books->folder(folder));
                if (!folders.contains(folder) && !found.isEmpty())
                    child = found.first();
            }
            return child > 0;
        },
        30000));
    QCOMPARE(::kill(pid_t(child), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!rig->books->busy(), 60000);
    QVERIFY(net.scenario({}));

    // The child's end and the lost reply may both be noticed; the first
    // failure names the outcome.
    QVERIFY2(QStringList({ u"Místní jádro se nepodařilo otevřít."_s, refused }).contains(status(*rig->books)),
        qPrintable(status(*rig->books)));
    QCOMPARE(contentOf(rig->indexPath()), index);
    QCOMPARE(bookFolders(rig->data), folders);
    QVERIFY(rig->wallet->isOpen());
}

void TstWalletBooksJob::personalWordsAndBackup()
{
    QFile::remove(backupFile);
    QCOMPARE(rig->add(u"personal"_s, u"  Moje vlastní\tslova  k zámku "_s, QUrl::fromLocalFile(backupFile)), selected);
    const QString id = rig->books->activeId();
    const QString address = rig->entry(id).value(u"address"_s).toString();
    QCOMPARE(rig->entry(id).value(u"personal"_s), QVariant(true));
    QVERIFY(rig->opened());
    QCOMPARE(rig->wallet->currentAddress(), address);

    // The backup is the keys file as the own words sealed it; the book's keys
    // file has since been sealed with the wallet password.
    const QByteArray backup = contentOf(backupFile);
    QVERIFY(!backup.isEmpty());
    QVERIFY(backup != contentOf(QDir(rig->books->folder(id)).filePath(u"zarn.keys"_s)));

    // The own words are kept in the wallet, simplified.
    rig->wallet->revealPersonal(walletPassword);
    QTRY_COMPARE_WITH_TIMEOUT(rig->wallet->revealedWords(), ownWords, 30000);
    rig->wallet->hideWords();

    // While the book is listed, its backup is refused; wrong words fail.
    const QByteArray index = contentOf(rig->indexPath());
    QCOMPARE(rig->add(u"backup"_s, ownWords, QUrl::fromLocalFile(backupFile)), known);
    QCOMPARE(rig->add(u"backup"_s, u"jiná slova"_s, QUrl::fromLocalFile(backupFile)), refused);
    QCOMPARE(contentOf(rig->indexPath()), index);

    // Another data folder without any wallet restores it: the index holds
    // the restored book alone.
    Rig other(net.book(u"other"_s));
    QVERIFY(net.route(*other.wallet));
    QCOMPARE(other.add(u"backup"_s, ownWords, QUrl::fromLocalFile(backupFile)), selected);
    const QVariantList books = other.books->entries();
    QCOMPARE(books.size(), 1);
    QCOMPARE(books.at(0).toMap().value(u"address"_s).toString(), address);
    QCOMPARE(books.at(0).toMap().value(u"personal"_s), QVariant(true));
    QVERIFY(other.opened());
    QCOMPARE(other.wallet->currentAddress(), address);
    QCOMPARE(contentOf(backupFile), backup);
}

void TstWalletBooksJob::openWalletChangedMeanwhile()
{
    QVERIFY(rig->opened());
    const QByteArray index = contentOf(rig->indexPath());
    const QStringList folders = bookFolders(rig->data);
    rig->books->add(u"random"_s, walletPassword, QString(), QUrl());
    QVERIFY(rig->books->busy());
    rig->wallet->lock();
    QTRY_VERIFY_WITH_TIMEOUT(!rig->books->busy(), 120000);
    QCOMPARE(status(*rig->books), u"Stav původní peněženky se změnil. Otevři ji a zkus to znovu."_s);
    QCOMPARE(contentOf(rig->indexPath()), index);
    QCOMPARE(bookFolders(rig->data), folders);
    QVERIFY(!rig->wallet->isOpen());
}

void TstWalletBooksJob::indexCreatedMeanwhile()
{
    Rig fresh(net.book(u"fresh"_s));
    // With no route to a daemon there is no chain height to start the new
    // wallet's scan at: no wallet is made, and the user is told to wait.
    QCOMPARE(fresh.add(u"random"_s),
        u"Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení."_s);
    QVERIFY(bookFolders(fresh.data).isEmpty());
    QVERIFY(!QFile::exists(fresh.indexPath()));

    QVERIFY(net.route(*fresh.wallet));
    fresh.books->add(u"random"_s, walletPassword, QString(), QUrl());
    QVERIFY(fresh.books->busy());
    // Another instance writes its own index while the job runs.
    const QByteArray theirs = zarn_books::serializeIndex(
        { QJsonObject { { u"id"_s, u"original"_s }, { u"address"_s, zarn_mainnet::founder } } }, u"original"_s);
    QVERIFY(zarn_books::privateWrite(fresh.indexPath(), theirs));
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.books->busy(), 120000);
    QCOMPARE(status(*fresh.books), u"Výběr peněženky se nepodařilo uložit."_s);
    QCOMPARE(contentOf(fresh.indexPath()), theirs);
    QVERIFY(bookFolders(fresh.data).isEmpty());
    QVERIFY(fresh.books->entries().isEmpty());
}

QTEST_MAIN(TstWalletBooksJob)
#include "tst_walletbooksjob.moc"
