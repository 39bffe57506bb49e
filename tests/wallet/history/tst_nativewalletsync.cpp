#include "common/zarnmainnet.h"
#include "payments/variablesymbol.h"
#include "shard.h"
#include "wallet/paymentnetwork.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString syncing = u"Synchronizuji peněženku…"_s;
const QString verifying = u"Ověřuji zůstatek peněženky…"_s;
const QString continuing = u"Synchronizace pokračuje…"_s;
const QString unverified = u"Zůstatek se nepodařilo ověřit."_s;
constexpr qint64 coin = 100000000;

// Everything a test wants to know about the states a wallet went through.
struct Watch
{
    QStringList statuses; // each new syncStatus value, in order
    bool sawBusy = false;
    int historyLoads = 0;
    // The sync verdict given while a pass ran or the heights disagreed.
    QStringList falseVerdicts;
};

std::shared_ptr<Watch> watch(NativeWallet &wallet)
{
    auto seen = std::make_shared<Watch>();
    auto look = [&wallet, seen]() {
        const QString status = wallet.property("syncStatus").toString();
        if (seen->statuses.isEmpty() || seen->statuses.constLast() != status)
            seen->statuses.append(status);
        seen->sawBusy = seen->sawBusy || wallet.isBusy();
        if (wallet.syncReady()
            && (wallet.isBusy() || !status.isEmpty()
                || wallet.property("scannedBlocks") != wallet.property("networkBlocks")))
            seen->falseVerdicts.append(status);
    };
    QObject::connect(&wallet, &NativeWallet::syncChanged, &wallet, look);
    QObject::connect(&wallet, &NativeWallet::changed, &wallet, look);
    QObject::connect(&wallet, &NativeWallet::historyLoaded, &wallet, [seen]() { ++seen->historyLoads; });
    return seen;
}

QString text(const NativeWallet &wallet, const char *name)
{
    return wallet.property(name).toString();
}

qint64 number(const NativeWallet &wallet, const char *name)
{
    return wallet.property(name).toLongLong();
}

QVariantMap rowOf(const NativeWallet &wallet, const QString &id, const QString &category = QString())
{
    const QVariantList rows = wallet.historyRows();
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value(u"id"_s) == id && (category.isEmpty() || map.value(u"category"_s) == category))
            return map;
    }
    return {};
}

QVariantMap destination(const QString &address, const QString &amount)
{
    return { { u"address"_s, address }, { u"amount"_s, amount } };
}

// The interface switches its language as the program does: the translators
// change, which the application hears of, and then the default locale.
void switchLanguage(QLocale::Language language)
{
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    QLocale::setDefault(QLocale(language));
}

} // namespace

// The sync loop against the localnet stand-ins: the wallet RPC child and a
// simulated chain that the test mines on demand, reached through the
// wallet's daemon facade on its own-node route.
class TstNativeWalletSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void followsTheChain();
    void refreshAsked();
    void historyPublishedWhenItChanges_data();
    void historyPublishedWhenItChanges();
    void faults_data();
    void faults();
    void lockDuringPass_data();
    void lockDuringPass();
    void busyOperationDefers_data();
    void busyOperationDefers();
    void founder_data();
    void founder();
    void paymentInHistory();
    void amountsFollowTheLanguage();
    void receiptsFillHistory();
    void copyOperations();
    void closedWallet();

private:
    // The attachment inbox is not this test's topic: without an inbox
    // service no background attachment work takes the busy flag in step.
    bool route(NativeWallet &wallet)
    {
        const bool routed = net->route(wallet);
        wallet.setVoiceEndpoint(QUrl());
        return routed;
    }
    // Unlocks (restoring `words` when given) and waits for the first pass to
    // end in step.
    bool unlock(NativeWallet &wallet, const QString &words = QString());
    bool openWallet(NativeWallet &wallet, const QString &words = QString())
    {
        return route(wallet) && unlock(wallet, words);
    }
    bool scenario(const QJsonObject &faults) { return net->scenario(faults); }
    int requests(const QString &method) const { return net->walletCalls(method); }
    int daemonRequests(const QString &path) const { return net->daemonCalls(path); }
    QString book(const QString &name) const { return net->book(name); }
    std::optional<QJsonObject> call(NativeWallet &wallet, const QString &method, const QJsonObject &params)
    {
        return zarn_test::rpc(wallet, method, params);
    }

    // A new chain for every test.
    std::unique_ptr<zarn_test::PaymentNetwork> net;
    QString altarWords;
    QString founderWords;
};

bool TstNativeWalletSync::unlock(NativeWallet &wallet, const QString &words)
{
    wallet.access(zarn_test::walletPassword, words);
    // The first pass restores and scans the whole chain: minutes on a busy machine.
    return QTest::qWaitFor([&] { return wallet.syncReady(); }, 180000);
}

void TstNativeWalletSync::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    altarWords = zarn_test::fixedWalletWords(u"altar"_s);
    founderWords = zarn_test::fixedWalletWords(u"founder"_s);
    QCOMPARE(altarWords.split(u' ').size(), 25);
    QCOMPARE(founderWords.split(u' ').size(), 25);
}

void TstNativeWalletSync::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    net = std::make_unique<zarn_test::PaymentNetwork>();
    QVERIFY(net->start());
}

void TstNativeWalletSync::cleanup()
{
    net.reset();
    QLocale::setDefault(QLocale::c());
}

// A wallet at 120 blocks follows the network to 125 and on, also when the
// network grows while the child scans.
void TstNativeWalletSync::followsTheChain()
{
    NativeWallet wallet(book(u"altar"_s));
    const std::shared_ptr<Watch> seen = watch(wallet);
    QVERIFY(openWallet(wallet, altarWords));

    QCOMPARE(number(wallet, "scannedBlocks"), 120);
    QCOMPARE(number(wallet, "networkBlocks"), 120);
    QCOMPARE(text(wallet, "syncStatus"), QString());
    QVERIFY(!wallet.isBusy());
    // 119 rewards of 10 coins; a reward at height h is spendable from 60
    // blocks on, so those of heights 1 to 60 are.
    QCOMPARE(text(wallet, "balance"), u"1 190"_s);
    QCOMPARE(text(wallet, "unlocked"), u"600"_s);
    QCOMPARE(text(wallet, "manaAvailable"), u"600"_s);
    QCOMPARE(text(wallet, "manaConfirmed"), u"590"_s);
    QCOMPARE(wallet.historyRows().size(), zarn_test::fundedBlocks);
    QCOMPARE(seen->historyLoads, 1);
    QVariantMap newest;
    for (const QVariant &row : wallet.historyRows()) {
        if (row.toMap().value(u"height"_s).toLongLong() == 119)
            newest = row.toMap();
    }
    QCOMPARE(newest.value(u"kind"_s).toString(), u"Těžební odměna"_s);
    QCOMPARE(newest.value(u"mining"_s).toBool(), true);
    QCOMPARE(newest.value(u"confirmations"_s).toLongLong(), 1);
    QCOMPARE(newest.value(u"maturityRemaining"_s).toLongLong(), 59);
    const QString newestId = newest.value(u"id"_s).toString();

    // Five blocks later: a scan step, then the balance pass.
    QCOMPARE(net->mine(5), 125);
    seen->statuses.clear();
    const int scans = requests(u"refresh"_s);
    wallet.pollSync();
    // In step until the new count arrives.
    QTRY_COMPARE(number(wallet, "networkBlocks"), 125);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(number(wallet, "scannedBlocks"), 125);
    QCOMPARE(number(wallet, "networkBlocks"), 125);
    QCOMPARE(requests(u"refresh"_s), scans + 1);
    QCOMPARE(seen->statuses, (QStringList { syncing, verifying, QString() }));
    QCOMPARE(text(wallet, "unlocked"), u"650"_s);
    QCOMPARE(rowOf(wallet, newestId).value(u"confirmations"_s).toLongLong(), 6);
    QCOMPARE(seen->historyLoads, 2);

    // A pass that finds nothing new asks the child for its height only.
    const int balanceReads = requests(u"get_balance"_s);
    const int heightReads = requests(u"get_height"_s);
    wallet.pollSync();
    QTRY_COMPARE(requests(u"get_height"_s), heightReads + 1);
    QVERIFY(wallet.syncReady());
    QCOMPARE(requests(u"get_balance"_s), balanceReads);

    // The network moves on while the child scans: the pass gives the wallet
    // back and the next poll, 5 s later, verifies the balance without
    // scanning again.
    QVERIFY(scenario(zarn_test::walletRule(u"refresh"_s, { { u"delay_ms"_s, 1500 }, { u"times"_s, 1 } })));
    QCOMPARE(net->mine(1), 126);
    seen->statuses.clear();
    wallet.pollSync();
    QTRY_VERIFY(wallet.isBusy());
    QVERIFY(!wallet.syncReady());
    QCOMPARE(net->mine(1), 127);
    QTRY_COMPARE_WITH_TIMEOUT(text(wallet, "syncStatus"), continuing, 10000);
    QVERIFY(!wallet.isBusy());
    QVERIFY(!wallet.syncReady());
    QCOMPARE(number(wallet, "scannedBlocks"), 127);
    QCOMPARE(number(wallet, "networkBlocks"), 126);
    const int scansBefore = requests(u"refresh"_s);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 15000);
    QCOMPARE(number(wallet, "networkBlocks"), 127);
    QCOMPARE(requests(u"refresh"_s), scansBefore);
    QCOMPARE(seen->statuses, (QStringList { syncing, continuing, syncing, verifying, QString() }));
    QCOMPARE(rowOf(wallet, newestId).value(u"confirmations"_s).toLongLong(), 8);

    QCOMPARE(seen->falseVerdicts, QStringList());
}

// refresh() always scans and verifies anew; asked during a balance pass, it
// makes that pass end unverified and the next one start over.
void TstNativeWalletSync::refreshAsked()
{
    NativeWallet wallet(book(u"altar"_s));
    const std::shared_ptr<Watch> seen = watch(wallet);
    QVERIFY(openWallet(wallet, altarWords));

    const int scans = requests(u"refresh"_s);
    seen->statuses.clear();
    wallet.refresh();
    QVERIFY(!wallet.syncReady());
    QCOMPARE(text(wallet, "syncStatus"), syncing);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(requests(u"refresh"_s), scans + 1);
    QCOMPARE(seen->statuses, (QStringList { syncing, verifying, QString() }));

    QVERIFY(scenario(zarn_test::walletRule(u"get_transfers"_s, { { u"delay_ms"_s, 1500 }, { u"times"_s, 1 } })));
    const int transferReads = requests(u"get_transfers"_s);
    seen->statuses.clear();
    wallet.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(requests(u"get_transfers"_s), transferReads + 1, 20000);
    QCOMPARE(text(wallet, "syncStatus"), verifying);
    wallet.refresh(); // while the balance pass waits for the transfers
    QCOMPARE(text(wallet, "syncStatus"), syncing);
    QVERIFY(wallet.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(text(wallet, "syncStatus"), continuing, 10000);
    QVERIFY(!wallet.isBusy());
    QVERIFY(!wallet.syncReady());
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 15000);
    QCOMPARE(requests(u"refresh"_s), scans + 3);
    QCOMPARE(seen->statuses, (QStringList { syncing, verifying, syncing, continuing, syncing, verifying, QString() }));
    QCOMPARE(seen->falseVerdicts, QStringList());
}

void TstNativeWalletSync::historyPublishedWhenItChanges_data()
{
    QTest::addColumn<int>("blocks"); // mined before the pass
    QTest::addColumn<int>("filter"); // chosen after it; -1 none
    QTest::addColumn<int>("published"); // historyChanged signals
    QTest::addColumn<bool>("told"); // the chapter's shown rows told to read anew

    QTest::newRow("a pass that finds nothing new") << 0 << -1 << 0 << false;
    QTest::newRow("a new block: new confirmations") << 1 << -1 << 1 << true;
    // All of the altar wallet's rows are incoming: the same rows pass.
    QTest::newRow("a filter that lets every row pass") << 0 << 1 << 0 << false;
}

// The history of ten thousand rows reaches the pages only when it changed:
// a pass that reads the same transfers at the same height emits changed
// and historyLoaded, but neither publishes the list again nor filters it.
void TstNativeWalletSync::historyPublishedWhenItChanges()
{
    QFETCH(int, blocks);
    QFETCH(int, filter);
    QFETCH(int, published);
    QFETCH(bool, told);
    NativeWallet wallet(book(u"altar"_s));
    QVERIFY(openWallet(wallet, altarWords));
    const QVariantList before = wallet.historyRows();
    HistoryRows *shown = wallet.shownHistory();
    QCOMPARE(shown->matches(), before.size());

    QSignalSpy histories(&wallet, &NativeWallet::historyChanged);
    QSignalSpy shownRows(shown, &HistoryRows::dataChanged);
    QSignalSpy removedRows(shown, &HistoryRows::rowsRemoved);
    QSignalSpy changes(&wallet, &NativeWallet::changed);
    QSignalSpy loads(&wallet, &NativeWallet::historyLoaded);
    if (blocks > 0)
        QCOMPARE(net->mine(blocks), 120 + blocks);
    // A whole pass: scan, balance, transfers, outputs, history, store.
    wallet.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    if (filter >= 0)
        wallet.filterHistory(filter, QString());
    QCOMPARE(loads.size(), 1);
    QVERIFY(changes.size() > 0);
    QCOMPARE(histories.size(), published);
    QCOMPARE(shownRows.size() + removedRows.size() > 0, told);
    QCOMPARE(wallet.historyRows().constData() == before.constData(), published == 0);
    if (filter >= 0) {
        // The altar wallet's rows are its mining rewards, all incoming.
        QCOMPARE(shown->matches(), filter == 1 ? before.size() : 0);
        wallet.filterHistory(2, QString());
        QCOMPARE(shown->matches(), 0);
        QCOMPARE(shown->rowCount(), 0);
    }
}

void TstNativeWalletSync::faults_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("status"); // empty: the pass must still succeed
    QTest::addColumn<qint64>("scanned"); // scannedBlocks afterwards
    QTest::addColumn<QString>("mana"); // manaAvailable afterwards
    QTest::addColumn<bool>("retry"); // wait for the loop's own retry instead of asking

    const QJsonObject refused { { u"error"_s, QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"refused"_s } } } };
    const auto wallet
        = [](const QString &method, const QJsonObject &rule) { return zarn_test::walletRule(method, rule); };

    QTest::newRow("network height 0") << QJsonObject { { u"daemon"_s,
        QJsonObject { { u"paths"_s,
            QJsonObject { { u"get_height"_s,
                QJsonObject {
                    { u"replace"_s, QJsonObject { { u"status"_s, u"OK"_s }, { u"height"_s, 0 } } } } } } } } } }
                                      << u"Výška hlavní sítě není dostupná."_s << 120LL << u"600"_s << true;
    QTest::newRow("network height 2^62") << QJsonObject { { u"daemon"_s,
        QJsonObject { { u"paths"_s,
            QJsonObject { { u"get_height"_s,
                QJsonObject { { u"replace"_s,
                    QJsonObject { { u"status"_s, u"OK"_s }, { u"height"_s, qint64(1) << 62 } } } } } } } } } }
                                         << u"Výška hlavní sítě není dostupná."_s << 120LL << u"600"_s << true;
    QTest::newRow("wallet height 2^62") << wallet(
        u"get_height"_s, { { u"replace"_s, QJsonObject { { u"height"_s, qint64(1) << 62 } } } })
                                        << u"Výška peněženky není dostupná."_s << -1LL << u"600"_s << false;
    QTest::newRow("wallet height refused")
        << wallet(u"get_height"_s, refused) << u"Výška peněženky není dostupná."_s << -1LL << u"600"_s << false;
    QTest::newRow("wallet height 0") << wallet(
        u"get_height"_s, { { u"replace"_s, QJsonObject { { u"height"_s, 0 } } } })
                                     << u"Výška peněženky není dostupná."_s << 0LL << u"600"_s << false;
    QTest::newRow("scan refused with a code")
        << wallet(
               u"refresh"_s, { { u"error"_s, QJsonObject { { u"code"_s, -38 }, { u"message"_s, u"no daemon"_s } } } })
        << u"Synchronizace jádra selhala. (RPC -38)"_s << 120LL << u"600"_s << false;
    QTest::newRow("scan failed in transport") << wallet(u"refresh"_s, { { u"http_status"_s, 500 } })
                                              << u"Synchronizace jádra selhala."_s << 120LL << u"600"_s << false;
    // Dropped with every attempt: the pass fails at once instead of sending
    // the scan again until its time-out.
    QTest::newRow("scan connection dropped") << wallet(u"refresh"_s, { { u"drop"_s, true } })
                                             << u"Synchronizace jádra selhala."_s << 120LL << u"600"_s << false;
    QTest::newRow("scan without a result")
        << wallet(u"refresh"_s, { { u"replace"_s, QJsonObject() } }) << u"Jádro nevrátilo výsledek synchronizace."_s
        << 120LL << u"600"_s << false;
    QTest::newRow("more unlocked than the balance") << wallet(
        u"get_balance"_s, { { u"replace"_s, QJsonObject { { u"balance"_s, 5 }, { u"unlocked_balance"_s, 7 } } } })
                                                    << unverified << 120LL << u"600"_s << false;
    QTest::newRow("balance missing") << wallet(
        u"get_balance"_s, { { u"replace"_s, QJsonObject { { u"unlocked_balance"_s, 7 } } } })
                                     << unverified << 120LL << u"600"_s << false;
    QTest::newRow("transfers refused") << wallet(u"get_transfers"_s, refused) << unverified << 120LL << u"600"_s
                                       << false;
    QTest::newRow("incoming outputs refused")
        << wallet(u"incoming_transfers"_s, refused) << unverified << 120LL << QString() << false;
    QTest::newRow("store refused") << wallet(u"store"_s, refused) << unverified << 120LL << u"600"_s << false;
    QTest::newRow("receipts unreadable") << wallet(u"get_attribute"_s, refused) << QString() << 120LL << u"600"_s
                                         << false;
}

// Every failure ends the pass with its text, gives the wallet back, and the
// next pass after the fault recovers. Balance texts and history stay.
void TstNativeWalletSync::faults()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, status);
    QFETCH(qint64, scanned);
    QFETCH(QString, mana);
    QFETCH(bool, retry);

    NativeWallet wallet(book(u"altar"_s));
    const std::shared_ptr<Watch> seen = watch(wallet);
    QVERIFY(openWallet(wallet, altarWords));
    const int loads = seen->historyLoads;

    QVERIFY(scenario(faults));
    wallet.refresh();
    if (status.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(text(wallet, "syncStatus"), status, 30000);
        QVERIFY(!wallet.syncReady());
        QVERIFY(!wallet.isBusy());
        QCOMPARE(number(wallet, "scannedBlocks"), scanned);
    }
    QCOMPARE(text(wallet, "balance"), u"1 190"_s);
    QCOMPARE(text(wallet, "unlocked"), u"600"_s);
    QCOMPARE(text(wallet, "manaAvailable"), mana);
    QCOMPARE(wallet.historyRows().size(), zarn_test::fundedBlocks);

    // Five seconds after a failure the loop tries again by itself.
    QVERIFY(scenario({}));
    if (!retry)
        wallet.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), retry ? 10000 : 30000);
    QCOMPARE(text(wallet, "manaAvailable"), u"600"_s);
    QVERIFY(seen->historyLoads > loads);
    QCOMPARE(seen->falseVerdicts, QStringList());
}

void TstNativeWalletSync::lockDuringPass_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("program"); // whose log shows the slow request
    QTest::addColumn<QString>("request");

    const QJsonObject slow { { u"delay_ms"_s, 1500 } };
    QTest::newRow("network height on its way")
        << QJsonObject { { u"daemon"_s, QJsonObject { { u"paths"_s, QJsonObject { { u"get_height"_s, slow } } } } } }
        << u"daemon"_s << u"get_height"_s;
    QTest::newRow("scan step") << zarn_test::walletRule(u"refresh"_s, slow) << u"wallet"_s << u"refresh"_s;
    QTest::newRow("balance pass") << zarn_test::walletRule(u"get_transfers"_s, slow) << u"wallet"_s
                                  << u"get_transfers"_s;
}

// A lock in the middle of a pass: whatever arrives late is dropped, and the
// next session starts clean.
void TstNativeWalletSync::lockDuringPass()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, program);
    QFETCH(QString, request);

    NativeWallet wallet(book(u"altar"_s));
    QVERIFY(openWallet(wallet, altarWords));
    const auto count = [&]() { return program == u"daemon"_s ? daemonRequests(request) : requests(request); };
    const int before = count();
    QVERIFY(scenario(faults));
    wallet.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(count() > before, 20000);

    wallet.lock();
    QVERIFY(!wallet.isOpen());
    QVERIFY(!wallet.isBusy());
    QVERIFY(!wallet.syncReady());
    QCOMPARE(text(wallet, "syncStatus"), QString());
    QCOMPARE(number(wallet, "networkBlocks"), -1);
    QCOMPARE(text(wallet, "status"), u"Peněženka je zamčená."_s);

    // The slow reply lands (or its connection fails) after the lock.
    QSignalSpy sync(&wallet, &NativeWallet::syncChanged);
    QSignalSpy change(&wallet, &NativeWallet::changed);
    QVERIFY(!sync.wait(2000));
    QCOMPARE(change.count(), 0);
    QCOMPARE(number(wallet, "networkBlocks"), -1);
    QCOMPARE(text(wallet, "syncStatus"), QString());

    QVERIFY(scenario({}));
    const std::shared_ptr<Watch> seen = watch(wallet);
    QVERIFY(unlock(wallet));
    for (const QString &status : std::as_const(seen->statuses))
        QVERIFY2(status.isEmpty() || status == syncing || status == verifying, qPrintable(status));
    QCOMPARE(wallet.historyRows().size(), zarn_test::fundedBlocks);
}

void TstNativeWalletSync::busyOperationDefers_data()
{
    QTest::addColumn<int>("mined");
    QTest::addColumn<QString>("status");
    QTest::newRow("heights agree") << 0 << QString();
    QTest::newRow("network moved on") << 1 << continuing;
}

// A count that arrives while another operation holds the wallet starts
// nothing; the loop comes back 5 s later.
void TstNativeWalletSync::busyOperationDefers()
{
    QFETCH(int, mined);
    QFETCH(QString, status);

    NativeWallet wallet(book(u"altar"_s));
    QVERIFY(openWallet(wallet, altarWords));
    if (mined > 0)
        QCOMPARE(net->mine(mined), 120 + mined);

    // The count is on its way when the invoice takes the wallet.
    QVERIFY(scenario(
        { { u"daemon"_s,
              QJsonObject { { u"paths"_s,
                  QJsonObject { { u"get_height"_s, QJsonObject { { u"delay_ms"_s, 1000 }, { u"times"_s, 1 } } } } } } },
            { u"wallet"_s,
                QJsonObject { { u"methods"_s,
                    QJsonObject { { u"make_integrated_address"_s, QJsonObject { { u"delay_ms"_s, 2500 } } } } } } } }));
    const int counts = daemonRequests(u"get_height"_s);
    const int heights = requests(u"get_height"_s);
    wallet.pollSync();
    QTRY_VERIFY(daemonRequests(u"get_height"_s) > counts);
    QSignalSpy sync(&wallet, &NativeWallet::syncChanged);
    wallet.makeInvoice(u"12345"_s);
    QVERIFY(wallet.isBusy());
    QVERIFY(sync.wait(5000)); // the count has arrived
    QCOMPARE(number(wallet, "networkBlocks"), 120 + mined);
    QCOMPARE(text(wallet, "syncStatus"), status);
    QVERIFY(wallet.isBusy());
    QCOMPARE(requests(u"get_height"_s), heights);

    QTRY_VERIFY_WITH_TIMEOUT(!wallet.isBusy(), 10000);
    QVERIFY(!text(wallet, "invoiceAddress").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(requests(u"get_height"_s) > heights, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(number(wallet, "scannedBlocks"), 120 + mined);
}

void TstNativeWalletSync::founder_data()
{
    QTest::addColumn<QJsonObject>("keyImageReply"); // empty: the daemon's own
    QTest::addColumn<QString>("status"); // empty: in step

    const auto spent = [](const QJsonValue &state) {
        return QJsonObject { { u"status"_s, u"OK"_s }, { u"spent_status"_s, QJsonArray { state } } };
    };
    QTest::newRow("genesis unspent") << QJsonObject() << QString();
    QTest::newRow("spent in a block") << spent(1) << u"Genesis už je utracený. Oprav historii peněženky."_s;
    QTest::newRow("spent in the pool") << spent(2) << u"Stav Genesis v blockchainu nelze ověřit."_s;
    QTest::newRow("daemon not OK") << QJsonObject { { u"status"_s, u"BUSY"_s } }
                                   << u"Stav Genesis v blockchainu nelze ověřit."_s;
}

// The founder's wallet is stored only once the daemon confirms that the
// genesis output is still unspent.
void TstNativeWalletSync::founder()
{
    QFETCH(QJsonObject, keyImageReply);
    QFETCH(QString, status);

    NativeWallet wallet(book(u"founder"_s));
    QVERIFY(openWallet(wallet, founderWords));
    QVERIFY(wallet.genesisFounder());
    const QVariantMap genesis = wallet.historyRows().constLast().toMap();
    QCOMPARE(genesis.value(u"category"_s).toString(), u"genesis"_s);
    QCOMPARE(genesis.value(u"kind"_s).toString(), u"Genesis"_s);
    QCOMPARE(genesis.value(u"id"_s).toString(), zarn_mainnet::genesis_transaction);
    QCOMPARE(genesis.value(u"amount"_s).toString(), u"500 000"_s);
    QCOMPARE(genesis.value(u"confirmations"_s).toLongLong(), 120);
    QVERIFY(daemonRequests(u"is_key_image_spent"_s) > 0);

    if (!keyImageReply.isEmpty()) {
        QVERIFY(scenario({ { u"daemon"_s,
            QJsonObject { { u"paths"_s,
                QJsonObject { { u"is_key_image_spent"_s, QJsonObject { { u"replace"_s, keyImageReply } } } } } } } }));
    }
    const int checks = daemonRequests(u"is_key_image_spent"_s);
    const int stores = requests(u"store"_s);
    wallet.refresh();
    if (status.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
        QCOMPARE(requests(u"store"_s), stores + 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(text(wallet, "syncStatus"), status, 30000);
        QVERIFY(!wallet.syncReady());
        QVERIFY(!wallet.isBusy());
        QCOMPARE(requests(u"store"_s), stores);
    }
    QCOMPARE(daemonRequests(u"is_key_image_spent"_s), checks + 1);
}

// A payment from another wallet: first waiting in the pool, then received,
// its confirmations growing with every block.
void TstNativeWalletSync::paymentInHistory()
{
    NativeWallet sender(book(u"altar"_s));
    NativeWallet receiver(book(u"receiver"_s));
    QVERIFY(openWallet(sender, altarWords));
    QVERIFY(openWallet(receiver));
    const QString own = text(receiver, "address");
    QVERIFY(!own.isEmpty());

    const QJsonObject invoice
        = call(receiver, u"make_integrated_address"_s, { { u"payment_id"_s, zarn_vs::encode(u"12345"_s) } })
              .value_or(QJsonObject());
    const QString integrated = invoice.value(u"integrated_address"_s).toString();
    QCOMPARE(integrated.size(), 106);
    const QJsonObject sent = call(sender,
        u"transfer"_s,
        { { u"destinations"_s,
              QJsonArray { QJsonObject { { u"address"_s, integrated }, { u"amount"_s, 250000000 } } } },
            { u"account_index"_s,
                0 } }).value_or(QJsonObject());
    const QString id = sent.value(u"tx_hash"_s).toString();
    QCOMPARE(id.size(), 64);

    receiver.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!rowOf(receiver, id).isEmpty(), 30000);
    QTRY_VERIFY(receiver.syncReady());
    QVariantMap row = rowOf(receiver, id);
    QCOMPARE(row.value(u"category"_s).toString(), u"pool"_s);
    QCOMPARE(row.value(u"kind"_s).toString(), u"Čeká na potvrzení"_s);
    QCOMPARE(row.value(u"incoming"_s).toBool(), true);
    QCOMPARE(row.value(u"height"_s).toLongLong(), -1);
    QCOMPARE(row.value(u"confirmations"_s).toLongLong(), 0);
    QCOMPARE(row.value(u"amount"_s).toString(), u"2,500"_s);
    QCOMPARE(row.value(u"variableSymbol"_s).toString(), u"12345"_s);

    QCOMPARE(net->mine(1), 121);
    receiver.pollSync();
    QTRY_COMPARE_WITH_TIMEOUT(number(receiver, "scannedBlocks"), 121, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.syncReady(), 30000);
    row = rowOf(receiver, id);
    QCOMPARE(row.value(u"category"_s).toString(), u"in"_s);
    QCOMPARE(row.value(u"kind"_s).toString(), u"Příjem"_s);
    QCOMPARE(row.value(u"incoming"_s).toBool(), true);
    QCOMPARE(row.value(u"mining"_s).toBool(), false);
    QCOMPARE(row.value(u"failed"_s).toBool(), false);
    QCOMPARE(row.value(u"height"_s).toLongLong(), 120);
    QCOMPARE(row.value(u"confirmations"_s).toLongLong(), 1);
    QCOMPARE(row.value(u"maturityRemaining"_s).toLongLong(), 9);
    QCOMPARE(row.value(u"amount"_s).toString(), u"2,500"_s);
    QCOMPARE(row.value(u"variableSymbol"_s).toString(), u"12345"_s);
    QCOMPARE(row.value(u"accountAddress"_s).toString(), own);
    QCOMPARE(row.value(u"destinations"_s).toList(), QVariantList { destination(own, u"2,500"_s) });
    QCOMPARE(row.value(u"destinationSource"_s).toString(), u"native"_s);
    QCOMPARE(text(receiver, "balance"), u"2,500"_s);
    QCOMPARE(text(receiver, "unlocked"), u"0"_s);

    QCOMPARE(net->mine(4), 125);
    receiver.pollSync();
    QTRY_COMPARE_WITH_TIMEOUT(number(receiver, "scannedBlocks"), 125, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.syncReady(), 30000);
    row = rowOf(receiver, id);
    QCOMPARE(row.value(u"confirmations"_s).toLongLong(), 5);
    QCOMPARE(row.value(u"maturityRemaining"_s).toLongLong(), 5);

    // The sender lists the same transaction as sent, with its recipient.
    sender.pollSync();
    QTRY_COMPARE_WITH_TIMEOUT(number(sender, "scannedBlocks"), 125, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sender.syncReady(), 30000);
    row = rowOf(sender, id, u"out"_s);
    QCOMPARE(row.value(u"kind"_s).toString(), u"Odesláno"_s);
    QCOMPARE(row.value(u"confirmations"_s).toLongLong(), 5);
    QCOMPARE(row.value(u"destinations"_s).toList(), QVariantList { destination(integrated, u"2,500"_s) });
    QCOMPARE(row.value(u"destinationSource"_s).toString(), u"native"_s);
    QVERIFY(!row.value(u"fee"_s).toString().isEmpty());
}

// Shown amounts follow the interface language while the wallets are open:
// the decimal point in English, the comma in Czech and German, in the
// balance and in the history rows' amounts, fees and recipients alike.
void TstNativeWalletSync::amountsFollowTheLanguage()
{
    NativeWallet sender(book(u"altar"_s));
    NativeWallet receiver(book(u"receiver"_s));
    QVERIFY(openWallet(sender, altarWords));
    QVERIFY(openWallet(receiver));
    const QString own = text(receiver, "address");
    const QString id = call(sender,
        u"transfer"_s,
        { { u"destinations"_s, QJsonArray { QJsonObject { { u"address"_s, own }, { u"amount"_s, 250000000 } } } },
            { u"account_index"_s, 0 } })
                           .value_or(QJsonObject())
                           .value(u"tx_hash"_s)
                           .toString();
    QCOMPARE(id.size(), 64);
    QCOMPARE(net->mine(1), 121);
    for (NativeWallet *wallet : { &sender, &receiver }) {
        wallet->pollSync();
        QTRY_COMPARE_WITH_TIMEOUT(number(*wallet, "scannedBlocks"), 121, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(wallet->syncReady(), 30000);
    }
    const QString fee = rowOf(sender, id, u"out"_s).value(u"fee"_s).toString();
    QVERIFY2(fee.startsWith(u"0,"_s), qPrintable(fee));

    const auto shows = [&](const QString &decimal) {
        const QString amount = u"2"_s + decimal + u"500"_s;
        const QVariantMap received = rowOf(receiver, id);
        const QVariantMap sent = rowOf(sender, id, u"out"_s);
        return received.value(u"amount"_s).toString() == amount
            && received.value(u"destinations"_s).toList() == QVariantList { destination(own, amount) }
        && sent.value(u"destinations"_s).toList() == QVariantList { destination(own, amount) }
        && sent.value(u"fee"_s).toString() == QString(fee).replace(u',', decimal.at(0))
            && text(receiver, "balance") == amount;
    };
    QVERIFY(shows(u","_s));
    switchLanguage(QLocale::English);
    QTRY_VERIFY(shows(u"."_s));
    switchLanguage(QLocale::German);
    QTRY_VERIFY(shows(u","_s));
}

// The recipients of a sent payment are kept in the wallet file, and the
// history falls back on them once the child no longer reports them.
void TstNativeWalletSync::receiptsFillHistory()
{
    NativeWallet wallet(book(u"altar"_s));
    QVERIFY(openWallet(wallet, altarWords));
    const QString own = text(wallet, "address");
    const QString recipient = zarn_mainnet::founder;
    const QString id = call(wallet,
        u"transfer"_s,
        { { u"destinations"_s, QJsonArray { QJsonObject { { u"address"_s, recipient }, { u"amount"_s, 250000000 } } } },
            { u"account_index"_s, 0 } })
                           .value_or(QJsonObject())
                           .value(u"tx_hash"_s)
                           .toString();
    QCOMPARE(id.size(), 64);
    const QJsonObject key { { u"key"_s, u"zarn.payment.receipts.v1"_s } };

    // A store that cannot be written costs the pass nothing.
    QVERIFY(scenario(zarn_test::walletRule(
        u"set_attribute"_s, { { u"error"_s, QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"refused"_s } } } })));
    const int writes = requests(u"set_attribute"_s);
    wallet.refresh();
    QTRY_VERIFY_WITH_TIMEOUT(requests(u"set_attribute"_s) > writes, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(rowOf(wallet, id, u"pending"_s).value(u"destinationSource"_s).toString(), u"native"_s);
    QVERIFY(!call(wallet, u"get_attribute"_s, key));

    // The next pass writes it.
    QVERIFY(scenario({}));
    wallet.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(requests(u"set_attribute"_s), writes + 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    const QJsonObject stored = QJsonDocument::fromJson(
        call(wallet, u"get_attribute"_s, key).value_or(QJsonObject()).value(u"value"_s).toString().toUtf8())
                                   .object();
    const QJsonObject receipt {
        { u"owner"_s, own },
        { u"destinations"_s, QJsonArray { QJsonObject { { u"address"_s, recipient }, { u"amount"_s, 250000000 } } } },
    };
    QCOMPARE(stored, (QJsonObject { { id, receipt } }));

    // Nothing new: nothing written.
    wallet.refresh();
    QVERIFY(!wallet.syncReady());
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(requests(u"set_attribute"_s), writes + 2);

    // Mined, then rescanned: the child forgets the recipients it knew, and
    // the receipt fills in.
    QCOMPARE(net->mine(1), 121);
    wallet.pollSync();
    QTRY_COMPARE_WITH_TIMEOUT(number(wallet, "scannedBlocks"), 121, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    QCOMPARE(rowOf(wallet, id, u"out"_s).value(u"destinationSource"_s).toString(), u"native"_s);
    QVERIFY(call(wallet, u"rescan_blockchain"_s, { { u"hard"_s, false } }));
    wallet.refresh();
    QVERIFY(!wallet.syncReady());
    QTRY_VERIFY_WITH_TIMEOUT(wallet.syncReady(), 30000);
    const QVariantMap row = rowOf(wallet, id, u"out"_s);
    QCOMPARE(row.value(u"destinations"_s).toList(), QVariantList { destination(recipient, u"2,500"_s) });
    QCOMPARE(row.value(u"destinationSource"_s).toString(), u"local"_s);
    QCOMPARE(row.value(u"accountAddress"_s).toString(), own);
}

// The history page copies valid ids and addresses of an open wallet only.
void TstNativeWalletSync::copyOperations()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard);
    const QString marker = u"untouched"_s;
    const QString id = QString(64, u'c');
    const QString address = zarn_mainnet::founder;

    NativeWallet wallet(book(u"copy"_s));
    clipboard->setText(marker);
    wallet.copyTransactionId(id);
    wallet.copyHistoryAddress(address);
    QCOMPARE(clipboard->text(), marker);

    QVERIFY(openWallet(wallet));
    for (const QString &refused : { id.left(63), id.toUpper(), id + u"c"_s, QString() }) {
        wallet.copyTransactionId(refused);
        QCOMPARE(clipboard->text(), marker);
    }
    for (const QString &refused : { address + u"1"_s, u"0"_s + address.mid(1), address.left(94) }) {
        wallet.copyHistoryAddress(refused);
        QCOMPARE(clipboard->text(), marker);
    }
    wallet.copyTransactionId(id);
    QCOMPARE(clipboard->text(), id);
    wallet.copyHistoryAddress(address);
    QCOMPARE(clipboard->text(), address);

    wallet.lock();
    clipboard->setText(marker);
    wallet.copyTransactionId(id);
    QCOMPARE(clipboard->text(), marker);
}

// A closed wallet runs no pass.
void TstNativeWalletSync::closedWallet()
{
    NativeWallet wallet(book(u"closed"_s));
    QSignalSpy sync(&wallet, &NativeWallet::syncChanged);
    wallet.refresh();
    wallet.pollSync();
    QCOMPARE(sync.count(), 0);
    QVERIFY(!wallet.syncReady());
    QCOMPARE(text(wallet, "syncStatus"), QString());
    QCOMPARE(number(wallet, "scannedBlocks"), -1);
    QCOMPARE(number(wallet, "networkBlocks"), -1);
}

QTEST_MAIN(TstNativeWalletSync)
#include "tst_nativewalletsync.moc"
