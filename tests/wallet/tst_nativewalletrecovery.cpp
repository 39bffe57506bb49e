#include "paymentnetwork.h"
#include "relayjournal.h"

#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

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

QString status(const NativeWallet &wallet)
{
    return wallet.property("status").toString();
}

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

private:
    // The book's one running wallet RPC child.
    qint64 child() const;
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
    int books = 0;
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
    QVERIFY(net.scenario({}));
    clock = zarn_test::SteppedClock();
    ++books;
    payerBook = net.book(u"payer-%1"_s.arg(books));
    payer = std::make_unique<NativeWallet>(payerBook);
    payer->setClock(clock.source());
    payee = std::make_unique<NativeWallet>(net.book(u"payee-%1"_s.arg(books)));
    QVERIFY(net.open(*payer, altarWords));
    QVERIFY(net.open(*payee));
}

void TstNativeWalletRecovery::cleanup()
{
    QVERIFY(net.scenario({}));
    if (abandoned) {
        // Taken back to this thread only to be destroyed.
        abandoned->moveToThread(QThread::currentThread());
        abandoned.reset();
    }
    payer.reset();
    payee.reset();
    QVERIFY(net.mine(1) > 0);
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

    if (abandon) {
        QVERIFY(abandonPayer());
    } else {
        const qint64 pid = child();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(status(*payer), engineStopped, 10000);
        QVERIFY(!payer->isOpen());
    }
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

    // The payee gets it once; the payer lists it as sent, not as failed.
    const qint64 height = net.mine(1);
    QVERIFY(height > 0);
    this->payee->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(
        this->payee->property("scannedBlocks").toLongLong() == height && this->payee->syncReady(), 60000);
    QCOMPARE(zarn_test::incomingRows(*this->payee), 1);
    QCOMPARE(zarn_test::rowsOf(*this->payee, id).size(), 1);
    payer->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(payer->property("scannedBlocks").toLongLong() == height && payer->syncReady(), 60000);
    const QList<QVariantMap> own = zarn_test::rowsOf(*payer, id);
    QVERIFY(!own.isEmpty());
    for (const QVariantMap &row : own)
        QCOMPARE(row.value(u"failed"_s).toBool(), false);
}

QTEST_MAIN(TstNativeWalletRecovery)
#include "tst_nativewalletrecovery.moc"
