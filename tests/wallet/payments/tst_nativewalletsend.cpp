#include "eventloop.h"
#include "payments/relayjournal.h"
#include "payments/splitpayment.h"
#include "shard.h"
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString relaying = u"Předávám podepsanou platbu uzlu…"_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;
const QString unknownToNode
    = u"Uzel platbu zatím neeviduje. Stejnou podepsanou transakci peněženka znovu předá automaticky."_s;
// The relay got no answer from the child, which may still be relaying.
const QString stillChecking = u"Spojení s jádrem peněženky se během předávání přerušilo a jádro platbu možná ještě "
                              "předává. Peněženka ji ověřuje, dokud stav nerozhodne odpověď uzlu."_s;
const QString notSavedSecurely = u"Platbu se nepodařilo bezpečně uložit."_s;
const QString storeUnconfirmed
    = u"Uzel platbu přijal. Uložení peněženky ještě není potvrzené; ověření se zopakuje automaticky."_s;
const QString checking = u"Ověřuji stav původní transakce v síti…"_s;
const QString networkHasIt
    = u"Síť transakci eviduje. Peněženka ověřuje místní záznam a použití mincí; kontrola pokračuje automaticky."_s;
const QString cannotLoad = u"Záznam rozpracované platby nelze načíst."_s;
const QString cannotVerify = u"Záznam rozpracované platby nelze ověřit."_s;

QVariantMap review(const NativeWallet &wallet)
{
    return wallet.property("review").toMap();
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject relayRule(const QJsonObject &rule)
{
    return zarn_test::walletRule(u"relay_tx"_s, rule);
}

QJsonObject rpcError(int code)
{
    return { { u"code"_s, code }, { u"message"_s, u"injected"_s } };
}

} // namespace

// Sending under the relay journal, and the verification that resolves a
// relay that failed or answered with another id, against the localnet
// stand-ins. Every test pays from a freshly restored copy of the funded
// altar wallet to a new wallet on the one chain of the test case, and mines
// what it sent before it ends.
class TstNativeWalletSend : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void paysOnce();
    void sendGuards();
    void journalNotWritten();
    void relayFaults_data();
    void relayFaults();
    void backOff();
    void relayGoesOnUnanswered();
    void unsentRowWaits();
    void droppedByNode();
    void createdOnlyWithHeight();
    void verifiedAfterScan();
    void storeFails();
    void lockWhileCommitted();
    void restoreRefused_data();
    void restoreRefused();
    void splitPayment();
    void migrationHandedOver();

private:
    // Prepares a payment of `amount` to the payee and waits for its review.
    bool prepare(const QString &amount = u"1,25"_s);
    // Waits until the payment was closed as accepted.
    bool finished();
    // Waits for a check that the automatic recovery starts after a finished
    // sync pass, once the clock is past the re-check time.
    bool recheck(qint64 skip);
    // Runs a sync pass to its end and lets what follows it (the payment
    // checks, due on the next turn) have its turn; a check that starts makes
    // the wallet busy at once.
    bool passRuns();
    // Mines a block and waits until the payee has scanned it.
    bool payeeScans();
    QString journalPath() const { return payerBook + u"/relay.json"_s; }
    QString payeeAddress() const { return payee->property("address").toString(); }

    zarn_test::PaymentNetwork net;
    zarn_test::SteppedClock clock;
    QString altarWords;
    QString payerBook;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
    QString refusedBook;
};

void TstNativeWalletSend::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    altarWords = zarn_test::fixedWalletWords(u"altar"_s);
    QVERIFY(net.start());
}

void TstNativeWalletSend::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    QVERIFY(net.scenario({}));
    clock = zarn_test::SteppedClock();
    QVERIFY(net.openPair(altarWords, payerBook, payer, payee, clock.source()));
    net.mark();
}

void TstNativeWalletSend::cleanup()
{
    QVERIFY(net.scenario({}));
    QVERIFY(net.closePair(payer, payee));
}

bool TstNativeWalletSend::prepare(const QString &amount)
{
    payer->prepare(payeeAddress(), amount);
    const bool published = QTest::qWaitFor([this] { return !payer->isBusy(); }, 30000) && status(*payer) == reviewText;
    net.mark();
    return published;
}

bool TstNativeWalletSend::finished()
{
    return QTest::qWaitFor(
        [this] { return !payer->isBusy() && !payer->isCommitted() && status(*payer) == sent; }, 60000);
}

bool TstNativeWalletSend::recheck(qint64 skip)
{
    const int checks = net.daemonCalls(u"get_transactions"_s);
    clock.skip(skip);
    payer->pollSync();
    return QTest::qWaitFor(
        [this, checks] { return net.daemonCalls(u"get_transactions"_s) > checks && !payer->isBusy(); }, 60000);
}

bool TstNativeWalletSend::passRuns()
{
    // A pass says so when the chain's height is in and again when it ends.
    QSignalSpy sync(payer.get(), &NativeWallet::syncChanged);
    payer->pollSync();
    return QTest::qWaitFor([&] { return sync.count() >= 2 && payer->syncReady(); }, 60000) && zarn_test::settle();
}

bool TstNativeWalletSend::payeeScans()
{
    const qint64 height = net.mine(1);
    if (height < 0)
        return false;
    payee->pollSync();
    return QTest::qWaitFor(
        [this, height] { return payee->property("scannedBlocks").toLongLong() == height && payee->syncReady(); },
        60000);
}

// The journal is on disk before the relay request reaches the child; the
// payment is closed once, and the payee receives it once.
void TstNativeWalletSend::paysOnce()
{
    QVERIFY(prepare());
    const QJsonObject record = payer->pendingRecord();
    const QString id = record.value(u"id"_s).toString();
    QVERIFY(!QFileInfo::exists(journalPath()));
    // Held at the child long enough to look at the journal meanwhile.
    QVERIFY(net.scenario(relayRule({ { u"delay_ms"_s, 3000 } })));

    payer->send();
    QVERIFY(payer->isCommitted());
    QCOMPARE(review(*payer).value(u"committed"_s).toBool(), true);
    QCOMPARE(status(*payer), relaying);
    QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"relay_tx"_s), 1, 30000);
    const QFileInfo journal(journalPath());
    QVERIFY(journal.exists());
    QCOMPARE(zarn_journal::read(journalPath()).record, record);
    QJsonObject relay;
    for (const QJsonObject &entry : net.since()) {
        if (entry.value(u"method"_s).toString() == u"relay_tx"_s)
            relay = entry;
    }
    QCOMPARE(relay.value(u"params"_s).toObject().value(u"hex"_s), record.value(u"metadata"_s));
    // The log keeps milliseconds, rounded.
    QVERIFY2(journal.lastModified().toMSecsSinceEpoch() <= qint64(relay.value(u"time"_s).toDouble() * 1000) + 1,
        "the journal was written after the relay request");

    QVERIFY(finished());
    QCOMPARE(payer->property("transferId").toString(), id);
    QVERIFY(review(*payer).isEmpty());
    QVERIFY(payer->pendingRecord().isEmpty());
    QVERIFY(!QFileInfo::exists(journalPath()));
    QCOMPARE(payer->property("altarReceipt").toString(), QString());
    // Accepted at the relay reply itself: stored, never re-read from the
    // daemon, never built again.
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QVERIFY(net.walletCalls(u"store"_s) >= 1);
    QCOMPARE(net.walletCalls(u"get_transfer_by_txid"_s), 0);
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);

    QVERIFY(payeeScans());
    const QList<QVariantMap> received = zarn_test::rowsOf(*payee, id);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).value(u"amount"_s).toString(), zarn_amount::amountText(125000000));
    QCOMPARE(zarn_test::incomingRows(*payee), 1);

    // The next payment starts without the last one's id.
    QTRY_VERIFY_WITH_TIMEOUT(payer->syncReady() && !payer->isBusy(), 60000);
    payer->prepare(payeeAddress(), u"1"_s);
    QCOMPARE(payer->property("transferId").toString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    payer->cancelReview();
}

// send does nothing without an open wallet, without a record or while the
// wallet is busy; a committed record cannot be cancelled.
void TstNativeWalletSend::sendGuards()
{
    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy closedChanged(&closed, &NativeWallet::changed);
    closed.send();
    QCOMPARE(closedChanged.count(), 0);

    QSignalSpy changed(payer.get(), &NativeWallet::changed);
    payer->send();
    QCOMPARE(changed.count(), 0);

    QVERIFY(prepare());
    QVERIFY(net.scenario(relayRule({ { u"delay_ms"_s, 1000 } })));
    payer->send();
    QVERIFY(payer->isBusy());
    const QString relayingStatus = status(*payer);
    changed.clear();
    payer->send();
    payer->cancelReview();
    payer->checkPendingPayment();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(status(*payer), relayingStatus);
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
}

// A journal that cannot be written stops the payment before anything is
// relayed; it can be sent once the journal can be written.
void TstNativeWalletSend::journalNotWritten()
{
    QVERIFY(prepare());
    // CI runs as root, so a directory in the journal's place stands in for
    // a file that cannot be written.
    QVERIFY(QDir(payerBook).mkdir(u"relay.json"_s));
    payer->send();
    QCOMPARE(status(*payer), notSavedSecurely);
    QVERIFY(!payer->isBusy());
    QVERIFY(!payer->isCommitted());
    QCOMPARE(review(*payer).value(u"committed"_s).toBool(), false);
    // A relay would have gone out on the loop's next turns; one that did
    // is also counted once the payment below is sent.
    QVERIFY(zarn_test::settle());
    QVERIFY(!payer->isBusy());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);

    // Uncommitted, the payment can still be dropped or sent.
    QVERIFY(QDir(payerBook).rmdir(u"relay.json"_s));
    payer->send();
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
}

void TstNativeWalletSend::relayFaults_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("first"); // the status after the relay
    QTest::addColumn<bool>("relayed"); // the node got the transaction

    const QString otherId = QString(64, u'e');
    QTest::newRow("refused with -16") << QJsonObject { { u"error"_s, rpcError(-16) }, { u"times"_s, 1 } }
                                      << unknownToNode + u" (RPC -16)"_s << false;
    QTest::newRow("connection failed") << QJsonObject { { u"http_status"_s, 503 }, { u"times"_s, 1 } } << stillChecking
                                       << false;
    QTest::newRow("another id") << QJsonObject { { u"replace"_s, QJsonObject { { u"tx_hash"_s, otherId } } },
        { u"times"_s, 1 } } << unknownToNode
                                << false;
    QTest::newRow("refused with -16 after relaying")
        << QJsonObject { { u"error"_s, rpcError(-16) }, { u"perform"_s, true }, { u"times"_s, 1 } } << sent << true;
    QTest::newRow("another id after relaying")
        << QJsonObject { { u"merge"_s, QJsonObject { { u"tx_hash"_s, otherId } } }, { u"times"_s, 1 } } << sent << true;
    QTest::newRow("connection failed after relaying")
        << QJsonObject { { u"http_status"_s, 503 }, { u"perform"_s, true }, { u"times"_s, 1 } } << sent << true;
    // A dropped connection fails the relay at once: the request is never
    // sent again behind the relay's own back-off.
    QTest::newRow("connection dropped") << QJsonObject { { u"drop"_s, true }, { u"times"_s, 1 } } << stillChecking
                                        << false;
    QTest::newRow("connection dropped after relaying")
        << QJsonObject { { u"drop"_s, true }, { u"perform"_s, true }, { u"times"_s, 1 } } << sent << true;
}

// A relay that failed or named another id is never taken as success: the
// daemon and the wallet are asked first. What the node has is accepted;
// what it lacks is relayed again by the automatic check, never by the
// manual one.
void TstNativeWalletSend::relayFaults()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, first);
    QFETCH(bool, relayed);

    QVERIFY(prepare());
    const QJsonObject record = payer->pendingRecord();
    const QString id = record.value(u"id"_s).toString();
    QVERIFY(net.scenario(relayRule(rule)));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 60000);
    QCOMPARE(status(*payer), first);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QVERIFY(net.daemonCalls(u"get_transactions"_s) >= 1);

    if (relayed) {
        QVERIFY(finished());
        QCOMPARE(net.walletCalls(u"get_transfer_by_txid"_s), 1);
    } else {
        QVERIFY(payer->isCommitted());
        QCOMPARE(zarn_journal::read(journalPath()).record, record);
        QCOMPARE(payer->property("transferId").toString(), QString());
        QCOMPARE(review(*payer).value(u"committed"_s).toBool(), true);
        QCOMPARE(net.walletCalls(u"store"_s), 0);

        payer->checkPendingPayment();
        QCOMPARE(status(*payer), checking);
        QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
        QCOMPARE(status(*payer), unknownToNode);
        QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);

        // Past the re-check time and the back-off of a first failure.
        QVERIFY(recheck(61));
        QVERIFY(finished());
        QCOMPARE(net.walletCalls(u"relay_tx"_s), 2);
    }
    QCOMPARE(payer->property("transferId").toString(), id);
    QVERIFY(!QFileInfo::exists(journalPath()));
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::rowsOf(*payee, id).size(), 1);
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

// After each failed relay the automatic check waits longer before it relays
// again (60 s, then 120 s); the user's own repeat does not wait and leaves the
// journal as it is.
void TstNativeWalletSend::backOff()
{
    QVERIFY(prepare());
    QVERIFY(net.scenario(relayRule({ { u"error"_s, rpcError(-16) }, { u"times"_s, 2 } })));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), unknownToNode + u" (RPC -16)"_s);

    // A check within 30 s of the relay does not start at all.
    const int before = net.daemonCalls(u"get_transactions"_s);
    clock.skip(20);
    QVERIFY(passRuns());
    QVERIFY(!payer->isBusy());
    QCOMPARE(net.daemonCalls(u"get_transactions"_s), before);

    QVERIFY(recheck(11)); // 31 s after the relay: checked, not yet relayed
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QCOMPARE(status(*payer), unknownToNode);
    QVERIFY(recheck(30)); // 61 s: relayed again, and refused again
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 2);
    QCOMPARE(status(*payer), unknownToNode + u" (RPC -16)"_s);
    QVERIFY(recheck(61)); // 61 s after the second failure: still waiting
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 2);

    const QByteArray journal = bytesOf(journalPath());
    const QDateTime written = QFileInfo(journalPath()).lastModified();
    payer->send();
    QCOMPARE(status(*payer), relaying);
    QCOMPARE(bytesOf(journalPath()), journal);
    QCOMPARE(QFileInfo(journalPath()).lastModified(), written);
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 3);
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

// The connection to the child breaks as soon as the relay went out, while
// the child goes on relaying: asked at once, the node does not have the
// payment yet, and the status says that the check goes on rather than that
// the payment will be sent again. The check then finds it, relayed once.
void TstNativeWalletSend::relayGoesOnUnanswered()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    QVERIFY(net.scenario(relayRule({ { u"drop_first"_s, true }, { u"delay_ms"_s, 5000 }, { u"times"_s, 1 } })));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 60000);
    QCOMPARE(status(*payer), stillChecking);
    QVERIFY(payer->isCommitted());
    QCOMPARE(zarn_journal::read(journalPath()).record.value(u"id"_s).toString(), id);

    // The child's relay reaches the node after all, by whichever route.
    const auto reachedNode = [this] {
        for (const QJsonObject &entry : net.since()) {
            if (entry.value(u"path"_s).toString() == u"send_raw_transaction"_s)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(reachedNode(), 60000);
    payer->checkPendingPayment();
    QVERIFY(finished());
    QCOMPARE(payer->property("transferId").toString(), id);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::rowsOf(*payee, id).size(), 1);
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

// The node goes away before it answers the relay, and the child keeps the
// transaction listed as failed. The status says that the wallet relays the
// same transaction again, and so does the payment's history row: it is not
// shown as failed while the payment is committed. The next relay closes it.
void TstNativeWalletSend::unsentRowWaits()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    const QJsonObject unanswered { { u"paths"_s,
        QJsonObject { { u"send_raw_transaction"_s, QJsonObject { { u"drop"_s, true }, { u"times"_s, 1 } } } } } };
    const QJsonObject keepsUnsent { { u"list_unsent_relay"_s, true } };
    QVERIFY(net.scenario({ { u"wallet"_s, keepsUnsent }, { u"daemon"_s, unanswered }, { u"gateway"_s, unanswered } }));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 60000);
    QVERIFY2(status(*payer).startsWith(unknownToNode), qPrintable(status(*payer)));
    QVERIFY(payer->isCommitted());

    // The node is back; the next balance pass lists what the child has.
    QVERIFY(net.scenario({ { u"wallet"_s, keepsUnsent } }));
    payer->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!zarn_test::rowsOf(*payer, id).isEmpty() && !payer->isBusy(), 60000);
    const QVariantMap row = zarn_test::rowsOf(*payer, id).at(0);
    QCOMPARE(row.value(u"failed"_s).toBool(), false);
    QCOMPARE(row.value(u"kind"_s).toString(), u"Čeká na předání"_s);
    QVERIFY2(status(*payer).startsWith(unknownToNode), qPrintable(status(*payer)));
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);

    // Past the re-check time and the back-off of a first failure.
    QVERIFY(recheck(61));
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 2);
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::rowsOf(*payee, id).size(), 1);
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

// The node has the transaction but the wallet does not list it: while it
// waits in the pool the check leaves it for later; once it is mined the
// wallet imports it ("scan_tx") and the payment is closed.
// The node answers the relay as accepted but never keeps the transaction:
// the next sync shows the row failed, and the status stops saying that the
// payment waits for a block.
void TstNativeWalletSend::droppedByNode()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    const QJsonObject accepted { { u"replace"_s, QJsonObject { { u"status"_s, u"OK"_s }, { u"untrusted"_s, false } } },
        { u"times"_s, 1 } };
    const QJsonObject dropped { { u"paths"_s, QJsonObject { { u"send_raw_transaction"_s, accepted } } } };
    QVERIFY(net.scenario({ { u"daemon"_s, dropped }, { u"gateway"_s, dropped } }));
    payer->send();
    QVERIFY(finished());
    QCOMPARE(payer->property("transferId").toString(), id);

    payer->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(!zarn_test::rowsOf(*payer, id).isEmpty()
            && zarn_test::rowsOf(*payer, id).at(0).value(u"failed"_s).toBool() && !payer->isBusy(),
        60000);
    QCOMPARE(status(*payer), u"Odeslaná platba selhala: uzel ji zahodil a nebude potvrzena. Můžeš ji poslat znovu."_s);
}

// The child, unable to ask the node for the height, would start a new
// wallet's scan at its own estimate a few blocks ahead and never see the
// blocks below it. No wallet is created until the height is known; then the
// first block paid to it is seen.
void TstNativeWalletSend::createdOnlyWithHeight()
{
    const qint64 height = payer->scannedBlocks();
    QVERIFY(height > 0);
    const QJsonObject estimate { { u"offline_create_estimate"_s, height + 5 } };
    const QJsonObject noHeight { { u"paths"_s,
        QJsonObject { { u"get_height"_s, QJsonObject { { u"http_status"_s, 503 } } } } } };

    NativeWallet late(net.book(u"late"_s));
    QVERIFY(net.route(late));
    // The build's gateway is a fixed loopback port that another test's local
    // network may serve meanwhile: it would hand out a height of its own.
    late.dropGateway();
    QVERIFY(net.scenario({ { u"wallet"_s, estimate }, { u"daemon"_s, noHeight }, { u"gateway"_s, noHeight } }));
    net.mark();
    late.access(zarn_test::walletPassword);
    QTRY_VERIFY_WITH_TIMEOUT(!late.isBusy(), 60000);
    QCOMPARE(status(late),
        u"Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení."_s);
    QVERIFY(!late.isOpen());
    QVERIFY(!late.exists());
    QCOMPARE(net.walletCalls(u"create_wallet"_s), 0);

    QVERIFY(net.scenario({ { u"wallet"_s, estimate } }));
    QVERIFY(zarn_test::PaymentNetwork::unlock(late));
    const QString address = late.property("address").toString();
    QVERIFY(net.mineAndScan(late, 1, address));
    QVERIFY(net.mineAndScan(late, 6));
    QCOMPARE(zarn_test::incomingRows(late), 1);
}

void TstNativeWalletSend::verifiedAfterScan()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    const QJsonObject notListed { { u"error"_s, rpcError(-8) }, { u"times"_s, 1 } };
    const QJsonObject anotherId { { u"merge"_s, QJsonObject { { u"tx_hash"_s, QString(64, u'e') } } } };
    const QJsonObject faults { { u"wallet"_s,
        QJsonObject { { u"methods"_s,
            QJsonObject { { u"relay_tx"_s, anotherId }, { u"get_transfer_by_txid"_s, notListed } } } } } };
    QVERIFY(net.scenario(faults));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), networkHasIt);
    QVERIFY(payer->isCommitted());
    QCOMPARE(net.walletCalls(u"get_transfer_by_txid"_s), 1);
    QCOMPARE(net.walletCalls(u"scan_tx"_s), 0);

    QVERIFY(net.mine(1) > 0);
    // Written anew, so that the child counts the rule again.
    QVERIFY(net.scenario(zarn_test::walletRule(u"get_transfer_by_txid"_s, notListed)));
    clock.skip(31);
    payer->pollSync();
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"scan_tx"_s), 1);
    QCOMPARE(net.walletCalls(u"get_transfer_by_txid"_s), 3);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QCOMPARE(payer->property("transferId").toString(), id);
}

// The node took the payment but the wallet file was not stored: the payment
// stays committed and the next check closes it, without relaying again.
void TstNativeWalletSend::storeFails()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    QVERIFY(net.scenario(zarn_test::walletRule(u"store"_s, { { u"error"_s, rpcError(-1) }, { u"times"_s, 1 } })));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), storeUnconfirmed);
    QVERIFY(payer->isCommitted());
    QVERIFY(QFileInfo::exists(journalPath()));
    QCOMPARE(payer->property("transferId").toString(), QString());

    QVERIFY(net.scenario({}));
    QVERIFY(recheck(31));
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);
    QCOMPARE(payer->property("transferId").toString(), id);
    QVERIFY(!QFileInfo::exists(journalPath()));
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

// Locking keeps the journal as it is; the next unlock restores the payment
// committed, and its first finished sync pass relays it.
void TstNativeWalletSend::lockWhileCommitted()
{
    QVERIFY(prepare());
    const QJsonObject record = payer->pendingRecord();
    QVERIFY(net.scenario(relayRule({ { u"error"_s, rpcError(-16) } })));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QVERIFY(payer->isCommitted());
    const QByteArray journal = bytesOf(journalPath());

    payer->lock();
    QVERIFY(!payer->isCommitted());
    QVERIFY(review(*payer).isEmpty());
    QCOMPARE(bytesOf(journalPath()), journal);

    const auto restored = std::make_shared<QJsonObject>();
    connect(payer.get(), &NativeWallet::changed, payer.get(), [restored, wallet = payer.get()]() {
        if (restored->isEmpty() && wallet->isCommitted() && wallet->isOpen())
            *restored = wallet->pendingRecord();
    });
    QVERIFY(net.scenario({}));
    payer->access(zarn_test::walletPassword);
    QTRY_VERIFY_WITH_TIMEOUT(!restored->isEmpty(), 30000);
    QCOMPARE(*restored, record);
    QVERIFY(finished());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 2);
    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::incomingRows(*payee), 1);
}

void TstNativeWalletSend::restoreRefused_data()
{
    QTest::addColumn<QString>("journal"); // what relay.json is
    QTest::addColumn<QString>("status");
    QTest::newRow("another owner") << u"another owner"_s << cannotVerify;
    QTest::newRow("no metadata") << u"no metadata"_s << cannotVerify;
    QTest::newRow("part index past the parts") << u"part index"_s << cannotVerify;
    QTest::newRow("not a JSON object") << u"array"_s << cannotVerify;
    QTest::newRow("one byte over the limit") << u"large"_s << cannotLoad;
    QTest::newRow("a directory") << u"directory"_s << cannotLoad;
}

// A journal that cannot be resumed keeps the wallet locked and stays as it
// was.
void TstNativeWalletSend::restoreRefused()
{
    QFETCH(QString, journal);
    QFETCH(QString, status);

    const QString owner = payer->property("address").toString();
    payer->lock();
    const QString path = journalPath();
    QJsonObject record {
        { u"recipient"_s, payeeAddress() },
        { u"variableSymbol"_s, u""_s },
        { u"id"_s, QString(64, u'a') },
        { u"metadata"_s, u"00ff"_s },
        { u"owner"_s, owner },
        { u"amount"_s, u"2"_s },
        { u"fee"_s, u"0,000 4"_s },
    };
    if (journal == u"another owner"_s)
        record.insert(u"owner"_s, payeeAddress());
    if (journal == u"no metadata"_s)
        record.insert(u"metadata"_s, u""_s);
    if (journal == u"part index"_s) {
        record.insert(u"totalAtoms"_s, 200000000);
        record.insert(u"feeAtoms"_s, 40000);
        record.insert(u"parts"_s,
            QJsonArray {
                QJsonObject { { u"id"_s, QString(64, u'a') },
                    { u"metadata"_s, u"00ff"_s },
                    { u"atoms"_s, 100000000 },
                    { u"fee"_s, 20000 } },
                QJsonObject { { u"id"_s, QString(64, u'b') },
                    { u"metadata"_s, u"11ff"_s },
                    { u"atoms"_s, 100000000 },
                    { u"fee"_s, 20000 } },
            });
        record.insert(u"partIndex"_s, 2);
    }
    QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (journal == u"array"_s)
        bytes = "[]";
    if (journal == u"large"_s)
        bytes = bytes.chopped(1) + ",\"pad\":\"" + QByteArray(zarn_journal::sizeLimit - bytes.size() - 8, 'x') + "\"}";
    if (journal == u"directory"_s)
        QVERIFY(QDir(payerBook).mkdir(u"relay.json"_s));
    else
        QVERIFY(writeBytes(path, bytes));
    if (journal == u"large"_s)
        QCOMPARE(QFileInfo(path).size(), zarn_journal::sizeLimit + 1);

    payer->access(zarn_test::walletPassword);
    QTRY_COMPARE_WITH_TIMEOUT(::status(*payer), status, 30000);
    QVERIFY(!payer->isBusy());
    QVERIFY(!payer->isOpen());
    QVERIFY(!payer->isCommitted());
    QVERIFY(review(*payer).isEmpty());
    if (journal == u"directory"_s)
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(bytesOf(path), bytes);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
}

// A payment too large for one transaction goes out part by part: each part
// is journaled before its relay and stored after it; the journal goes when
// the last part is stored.
void TstNativeWalletSend::splitPayment()
{
    QVERIFY(net.scenario({ { u"wallet"_s,
        QJsonObject { { u"too_large"_s, QJsonObject { { u"amount"_s, 100000000 } } }, { u"split_parts"_s, 3 } } } }));
    QVERIFY(prepare(u"3"_s));
    const QJsonObject record = payer->pendingRecord();
    const QJsonArray parts = record.value(u"parts"_s).toArray();
    QCOMPARE(parts.size(), 3);
    QCOMPARE(review(*payer).value(u"partCount"_s).toLongLong(), 3);

    QVERIFY(net.scenario({ { u"wallet"_s,
        QJsonObject {
            { u"methods"_s, QJsonObject { { u"relay_tx"_s, QJsonObject { { u"delay_ms"_s, 3000 } } } } } } } }));
    net.mark();
    QList<int> journaledParts;
    payer->send();
    for (int part = 0; part < 3; ++part) {
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"relay_tx"_s), part + 1, 30000);
        const QJsonObject journal = zarn_journal::read(journalPath()).record;
        journaledParts.append(journal.value(u"partIndex"_s).toInt(-1));
        QCOMPARE(journal.value(u"id"_s), parts.at(part).toObject().value(u"id"_s));
        QVERIFY(zarn_split::validJournal(journal));
        QCOMPARE(review(*payer).value(u"partNumber"_s).toInt(), part + 1);
    }
    QCOMPARE(journaledParts, QList<int>({ 0, 1, 2 }));
    QVERIFY(finished());
    QCOMPARE(payer->property("transferId").toString(), parts.at(2).toObject().value(u"id"_s).toString());
    QVERIFY(!QFileInfo::exists(journalPath()));

    // Relay, store, relay, store, relay, store.
    QStringList order;
    for (const QJsonObject &entry : net.since()) {
        const QString method = entry.value(u"method"_s).toString();
        if (method == u"relay_tx"_s || method == u"store"_s)
            order.append(method);
    }
    QCOMPARE(order.mid(0, 6),
        QStringList({ u"relay_tx"_s, u"store"_s, u"relay_tx"_s, u"store"_s, u"relay_tx"_s, u"store"_s }));

    QVERIFY(payeeScans());
    QCOMPARE(zarn_test::incomingRows(*payee), 3);
    for (const QJsonValue &part : parts)
        QCOMPARE(zarn_test::rowsOf(*payee, part.toObject().value(u"id"_s).toString()).size(), 1);
}

// A committed founder migration is resumed by the migration recovery, not
// by the payment checks.
void TstNativeWalletSend::migrationHandedOver()
{
    const QJsonObject record {
        { u"kind"_s, u"genesis-migration"_s },
        { u"recipient"_s, payer->property("address").toString() },
        { u"id"_s, QString(64, u'a') },
        { u"metadata"_s, u"00ff"_s },
        { u"owner"_s, payer->property("address").toString() },
        { u"amount"_s, u"2"_s },
        { u"fee"_s, u"0,000 4"_s },
    };
    payer->lock();
    QVERIFY(zarn_journal::write(journalPath(), record));
    net.mark();
    QVERIFY(zarn_test::PaymentNetwork::unlock(*payer));
    QVERIFY(payer->isCommitted());
    QCOMPARE(review(*payer).value(u"kind"_s).toString(), u"genesis-migration"_s);
    payer->checkPendingPayment();
    payer->send();
    clock.skip(31);
    QVERIFY(passRuns());
    QVERIFY(!payer->isBusy());
    QCOMPARE(net.daemonCalls(u"get_transactions"_s), 0);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
    QCOMPARE(zarn_journal::read(journalPath()).record, record);
}

QTEST_MAIN(TstNativeWalletSend)
#include "tst_nativewalletsend.moc"
