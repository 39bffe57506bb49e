#include "payments/relayjournal.h"
#include "rpc/booksession.h"
#include "shard.h"
#include "wallet/paymentnetwork.h"

#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;
const QString networkHasIt
    = u"Síť transakci eviduje. Peněženka ověřuje místní záznam a použití mincí; kontrola pokračuje automaticky."_s;
const QString engineStopped = u"Místní jádro peněženky se ukončilo. Peněženku můžeš znovu odemknout."_s;
// Everything a wallet may say from the next unlock until the payment is
// closed; a failure text among them would show a payment that went out as
// failed.
const QStringList recoveryTexts {
    u"Otevírám místní peněženku…"_s,
    u"Peněženka je odemčená."_s,
    u"Předávám podepsanou platbu uzlu…"_s,
    networkHasIt,
    sent,
};

QJsonObject held(const QJsonObject &rule)
{
    QJsonObject delayed = rule;
    delayed.insert(u"delay_ms"_s, 5000);
    return delayed;
}

} // namespace

// A payment interrupted at each step after its journal was written: the
// wallet RPC child is killed under a live wallet, or the whole wallet is
// left behind as a crashed program leaves it and a new one opens the book.
// After the next unlock the payment is closed exactly once or is still
// being verified; it is never lost, sent twice or shown as failed.
class TstNativeWalletRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void interrupted_data();
    void interrupted();
    void splitInterrupted_data();
    void splitInterrupted();

private:
    // The book's one running wallet RPC child.
    qint64 child() const;
    // A block later the payee has each of the transactions `ids` once and
    // no other incoming payment; the payer lists them as sent, not failed.
    void paidOnce(const QStringList &ids);
    // What relay_tx carried since the mark, in order.
    QStringList relayedHexes() const;
    // Kills the child under the live wallet and waits until the wallet
    // noticed.
    bool killChild();
    // Leaves the payer behind: none of its own continuations run again and
    // its child ends as at the end of a session; a new wallet object takes
    // the book over.
    bool abandonPayer();

    zarn_test::PaymentNetwork net;
    zarn_test::SteppedClock clock;
    QString altarWords;
    QString payerBook;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
    std::unique_ptr<NativeWallet> abandoned;
};

void TstNativeWalletRecovery::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    altarWords = zarn_test::fixedWalletWords(u"altar"_s);
    QVERIFY(net.start());
}

void TstNativeWalletRecovery::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    QVERIFY(net.scenario({}));
    clock = zarn_test::SteppedClock();
    QVERIFY(net.openPair(altarWords, payerBook, payer, payee, clock.source()));
}

void TstNativeWalletRecovery::cleanup()
{
    QVERIFY(net.scenario({}));
    // The wallet that took over the book goes first: the abandoned one gives
    // back a book lock by its name when it is destroyed.
    const bool closed = net.closePair(payer, payee);
    if (abandoned) {
        // Taken back to this thread only to be destroyed.
        abandoned->moveToThread(QThread::currentThread());
        abandoned.reset();
    }
    QVERIFY(closed);
}

qint64 TstNativeWalletRecovery::child() const
{
    for (const qint64 pid : zarn_test::childProcesses(payerBook)) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        // Skip a zombie that has not been reaped yet.
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            return pid;
    }
    return -1;
}

void TstNativeWalletRecovery::paidOnce(const QStringList &ids)
{
    const qint64 height = net.mine(1);
    QVERIFY(height > 0);
    for (NativeWallet *wallet : { payee.get(), payer.get() }) {
        wallet->pollSync();
        QTRY_VERIFY_WITH_TIMEOUT(
            wallet->property("scannedBlocks").toLongLong() == height && wallet->syncReady(), 60000);
    }
    QCOMPARE(zarn_test::incomingRows(*payee), ids.size());
    for (const QString &id : ids) {
        QCOMPARE(zarn_test::rowsOf(*payee, id).size(), 1);
        const QList<QVariantMap> own = zarn_test::rowsOf(*payer, id);
        QVERIFY2(!own.isEmpty(), qPrintable(id));
        for (const QVariantMap &row : own)
            QCOMPARE(row.value(u"failed"_s).toBool(), false);
    }
}

QStringList TstNativeWalletRecovery::relayedHexes() const
{
    QStringList hexes;
    for (const QJsonObject &entry : net.since()) {
        if (entry.value(u"method"_s).toString() == u"relay_tx"_s)
            hexes.append(entry.value(u"params"_s).toObject().value(u"hex"_s).toString());
    }
    return hexes;
}

bool TstNativeWalletRecovery::killChild()
{
    const qint64 pid = child();
    if (pid < 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    return QTest::qWaitFor([this] { return status(*payer) == engineStopped && !payer->isOpen(); }, 10000);
}

bool TstNativeWalletRecovery::abandonPayer()
{
    const qint64 pid = child();
    abandoned = std::move(payer);
    // Without a thread the object gets no events: no reply, timer or child
    // exit reaches it any more, and nothing locks it.
    abandoned->moveToThread(nullptr);
    if (pid < 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return false;
    if (!QTest::qWaitFor([pid] { return zarn_test::processGone(pid); }, 10000))
        return false;
    // The book lock of a program that is gone is stale, and the next program
    // takes it over; this one lives on in the test's own process, so its
    // lock is taken away by hand.
    if (!QFile::remove(QDir(payerBook).filePath(zarn_booksession::lockFileName)))
        return false;
    payer = std::make_unique<NativeWallet>(payerBook);
    payer->setClock(clock.source());
    return net.route(*payer);
}

void TstNativeWalletRecovery::interrupted_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("abandon"); // else the child is killed under the live wallet
    QTest::addColumn<bool>("closedAtUnlock"); // closed by the first check after the unlock
    QTest::addColumn<int>("relays");

    // The child lost the relay when it was killed before storing the wallet:
    // only a mined block tells it about its payment. A child that ends
    // normally stores what it knows, the pending payment included.
    QTest::newRow("journal written, child killed") << u"journal written"_s << false << true << 2;
    QTest::newRow("journal written, wallet abandoned") << u"journal written"_s << true << true << 2;
    QTest::newRow("relayed, child killed") << u"relayed"_s << false << false << 1;
    QTest::newRow("relayed, wallet abandoned") << u"relayed"_s << true << true << 1;
    QTest::newRow("before store, child killed") << u"before store"_s << false << false << 1;
    QTest::newRow("before store, wallet abandoned") << u"before store"_s << true << true << 1;
}

void TstNativeWalletRecovery::interrupted()
{
    QFETCH(QString, step);
    QFETCH(bool, abandon);
    QFETCH(bool, closedAtUnlock);
    QFETCH(int, relays);

    const QString payee = this->payee->property("address").toString();
    payer->prepare(payee, u"1,25"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);
    const QJsonObject record = payer->pendingRecord();
    const QString id = record.value(u"id"_s).toString();
    const QString journal = payerBook + u"/relay.json"_s;

    // Each step is held at the stand-ins long enough to interrupt it there.
    if (step == u"journal written"_s) {
        QVERIFY(net.scenario(zarn_test::walletRule(u"relay_tx"_s, held({ { u"drop"_s, true } }))));
    } else if (step == u"relayed"_s) {
        QJsonObject faults = zarn_test::walletRule(
            u"relay_tx"_s, { { u"http_status"_s, 503 }, { u"perform"_s, true }, { u"times"_s, 1 } });
        faults.insert(u"daemon"_s,
            QJsonObject { { u"paths"_s, QJsonObject { { u"get_transactions"_s, held({ { u"times"_s, 1 } }) } } } });
        QVERIFY(net.scenario(faults));
    } else {
        QVERIFY(net.scenario(zarn_test::walletRule(u"store"_s, held({ { u"drop"_s, true } }))));
    }
    net.mark();
    payer->send();
    if (step == u"journal written"_s)
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"relay_tx"_s), 1, 30000);
    else if (step == u"relayed"_s)
        QTRY_VERIFY_WITH_TIMEOUT(net.daemonCalls(u"get_transactions"_s) > 0, 30000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"store"_s), 1, 30000);
    QCOMPARE(zarn_test::requests(net.logPath, u"relay_tx"_s).constLast().value(u"params"_s).toObject(),
        QJsonObject({ { u"hex"_s, record.value(u"metadata"_s) } }));

    if (abandon)
        QVERIFY(abandonPayer());
    else
        QVERIFY(killChild());
    QVERIFY(net.scenario({}));
    QCOMPARE(zarn_journal::read(journal).record, record);

    const auto statuses = std::make_shared<QStringList>();
    connect(payer.get(), &NativeWallet::changed, payer.get(), [statuses, wallet = payer.get()]() {
        if (statuses->isEmpty() || statuses->constLast() != status(*wallet))
            statuses->append(status(*wallet));
    });
    payer->access(zarn_test::walletPassword);
    if (!closedAtUnlock) {
        // The node has it in its pool, the new child does not know it yet.
        QTRY_COMPARE_WITH_TIMEOUT(status(*payer), networkHasIt, 60000);
        QVERIFY(!payer->isBusy());
        QVERIFY(payer->isCommitted());
        QCOMPARE(payer->property("review").toMap().value(u"committed"_s).toBool(), true);
        QCOMPARE(zarn_journal::read(journal).record, record);
        // A block later the next automatic check finds it mined and sent.
        QVERIFY(net.mine(1) > 0);
        clock.skip(31);
        payer->pollSync();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy() && status(*payer) == sent, 60000);
    QVERIFY(!payer->isCommitted());
    QCOMPARE(payer->property("transferId").toString(), id);
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(net.walletCalls(u"relay_tx"_s), relays);
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);
    for (const QString &text : std::as_const(*statuses))
        QVERIFY2(recoveryTexts.contains(text), qPrintable(text));

    paidOnce({ id });
}

// A split payment of three parts whose child is killed after the second
// part reached the node: the next unlock finishes the payment with the
// third part, which reaches the payee once, and never relays the first two
// again.
void TstNativeWalletRecovery::splitInterrupted_data()
{
    QTest::addColumn<bool>("secondStored"); // else the child dies while storing the wallet after part two
    QTest::addColumn<QString>("journalId"); // the part the journal names at the kill: "second" or "third"

    // The second part is in the node's pool but the new child never heard
    // of it: a mined block and the next automatic check accept it, then the
    // third part goes out.
    QTest::newRow("part two relayed, not stored") << false << u"second"_s;
    // The journal already moved on to the third part, whose relay never
    // reached the node: the first check after the unlock relays it.
    QTest::newRow("part two stored, part three lost") << true << u"third"_s;
}

void TstNativeWalletRecovery::splitInterrupted()
{
    QFETCH(bool, secondStored);
    QFETCH(QString, journalId);

    const QString payee = this->payee->property("address").toString();
    QVERIFY(net.scenario({ { u"wallet"_s,
        QJsonObject { { u"too_large"_s, QJsonObject { { u"amount"_s, 100000000 } } }, { u"split_parts"_s, 3 } } } }));
    payer->prepare(payee, u"3"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);
    const QJsonArray parts = payer->pendingRecord().value(u"parts"_s).toArray();
    QCOMPARE(parts.size(), 3);
    const auto metadata = [&parts](int index) { return parts.at(index).toObject().value(u"metadata"_s); };
    const QString journal = payerBook + u"/relay.json"_s;

    // Every relay is held a little, so that the second one can be caught
    // on its way and the fault for what follows it set in time.
    QVERIFY(net.scenario(zarn_test::walletRule(u"relay_tx"_s, { { u"delay_ms"_s, 3000 } })));
    net.mark();
    payer->send();
    QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"relay_tx"_s), 2, 30000);
    if (secondStored) {
        QVERIFY(net.scenario(zarn_test::walletRule(u"relay_tx"_s, held({ { u"drop"_s, true }, { u"times"_s, 1 } }))));
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"relay_tx"_s), 3, 30000);
    } else {
        QVERIFY(net.scenario(zarn_test::walletRule(u"store"_s, held({ { u"drop"_s, true } }))));
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"store"_s), 2, 30000);
    }
    const QStringList before = relayedHexes();
    for (int index = 0; index < before.size(); ++index)
        QCOMPARE(before.at(index), metadata(index).toString());
    QVERIFY(killChild());
    QVERIFY(net.scenario({}));
    const int current = journalId == u"third"_s ? 2 : 1;
    const QJsonObject journaled = zarn_journal::read(journal).record;
    QCOMPARE(journaled.value(u"partIndex"_s).toInt(-1), current);
    QCOMPARE(journaled.value(u"metadata"_s), metadata(current));

    const auto statuses = std::make_shared<QStringList>();
    connect(payer.get(), &NativeWallet::changed, payer.get(), [statuses, wallet = payer.get()]() {
        if (statuses->isEmpty() || statuses->constLast() != status(*wallet))
            statuses->append(status(*wallet));
    });
    net.mark();
    payer->access(zarn_test::walletPassword);
    if (!secondStored) {
        QTRY_COMPARE_WITH_TIMEOUT(status(*payer), networkHasIt, 60000);
        QVERIFY(payer->isCommitted());
        QVERIFY(net.mine(1) > 0);
        clock.skip(31);
        payer->pollSync();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy() && status(*payer) == sent, 60000);
    QVERIFY(!payer->isCommitted());
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(payer->property("transferId").toString(), parts.at(2).toObject().value(u"id"_s).toString());
    // After the kill only the third part went out, exactly once.
    QCOMPARE(relayedHexes(), QStringList { metadata(2).toString() });
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);
    QCOMPARE(net.walletCalls(u"transfer_split"_s), 0);
    for (const QString &text : std::as_const(*statuses))
        QVERIFY2(recoveryTexts.contains(text), qPrintable(text));

    QStringList ids;
    for (const QJsonValue &part : parts)
        ids.append(part.toObject().value(u"id"_s).toString());
    paidOnce(ids);
}

QTEST_MAIN(TstNativeWalletRecovery)
#include "tst_nativewalletrecovery.moc"
