#include "shard.h"
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::rpcError;
using zarn_test::status;

namespace {

const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;
const QString warningText = u"Záložní záznam příjemce nelze uložit. Historie používá údaje nativního jádra."_s;
const QString repairing = u"Opravuji historii peněženky…"_s;
const QString repaired = u"Historie byla znovu načtena. Ověřuji zůstatek."_s;
const QString firstStoreFailed = u"Před opravou se nepodařilo uložit peněženku."_s;
const QString rescanFailed = u"Oprava historie selhala."_s;
const QString secondStoreFailed = u"Opravenou historii nelze uložit."_s;
const QString paymentFirst = u"Nejprve vyřeš rozpracovanou platbu."_s;
const QString storeUnconfirmed
    = u"Uzel platbu přijal. Uložení peněženky ještě není potvrzené; ověření se zopakuje automaticky."_s;
constexpr qsizetype storeLimitBytes = 4194304;
const QJsonObject attributeKey { { u"key"_s, u"zarn.payment.receipts.v1"_s } };

// The connection closes in the middle of the reply: no RPC error code.
const QJsonObject cutShort { { u"reply"_s, u"cut_short"_s } };

// The receipts store as the wallet file holds it; none when unreadable.
std::optional<QJsonObject> storedReceipts(NativeWallet &wallet)
{
    const std::optional<QJsonObject> result = zarn_test::rpc(wallet, u"get_attribute"_s, attributeKey);
    if (!result)
        return std::nullopt;
    return QJsonDocument::fromJson(result->value(u"value"_s).toString().toUtf8()).object();
}

QVariantMap outgoingRow(const NativeWallet &wallet, const QString &id)
{
    for (const QVariantMap &row : zarn_test::rowsOf(wallet, id)) {
        if (row.value(u"category"_s).toString() == u"out"_s)
            return row;
    }
    return {};
}

} // namespace

// The receipts store of accepted payments and the history repair, against
// the localnet stand-ins. Every test pays (or repairs) from a freshly
// restored copy of the funded altar wallet on the one chain of the test case.
class TstNativeWalletReceipts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void receiptsSurviveRescan();
    void receiptWarning_data();
    void receiptWarning();
    void acceptedTwiceWritesOnce();
    void storeLimit_data();
    void storeLimit();
    void repairFaults_data();
    void repairFaults();
    void repairStoreAfterRescanFails();
    void repairGuards();

private:
    bool prepare();
    bool pay();
    // Waits until the repair has ended with `text` and no pass is running.
    bool repairEnds(const QString &text);
    QString payeeAddress() const { return payee->property("address").toString(); }

    zarn_test::PaymentNetwork net;
    QString altarWords;
    QString payerBook;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
};

void TstNativeWalletReceipts::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    altarWords = zarn_test::fixedWalletWords(u"altar"_s);
    QVERIFY(net.start());
}

void TstNativeWalletReceipts::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    QVERIFY(net.scenario({}));
    QVERIFY(net.openPair(altarWords, payerBook, payer, payee));
    net.mark();
}

void TstNativeWalletReceipts::cleanup()
{
    QVERIFY(net.scenario({}));
    QVERIFY(net.closePair(payer, payee));
}

bool TstNativeWalletReceipts::prepare()
{
    payer->prepare(payeeAddress(), u"1,25"_s);
    const bool published = QTest::qWaitFor([this] { return !payer->isBusy(); }, 30000) && status(*payer) == reviewText;
    net.mark();
    return published;
}

bool TstNativeWalletReceipts::pay()
{
    payer->send();
    return QTest::qWaitFor(
        [this] { return !payer->isBusy() && !payer->isCommitted() && status(*payer) == sent; }, 60000);
}

bool TstNativeWalletReceipts::repairEnds(const QString &text)
{
    return QTest::qWaitFor([&] { return !payer->isBusy() && status(*payer) == text; }, 60000);
}

// The recipients of an accepted payment are written to the wallet file
// before it is stored, survive a lock and a new wallet object on the same
// book, and fill the history row once a repair's rescan made the child
// forget them.
void TstNativeWalletReceipts::receiptsSurviveRescan()
{
    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    const QString owner = payer->property("address").toString();
    QVERIFY(pay());
    QCOMPARE(payer->property("historyReceiptWarning").toString(), QString());

    // relay_tx, then the receipt, then the store that closes the payment.
    QStringList order;
    QString written;
    for (const QJsonObject &entry : net.since()) {
        const QString method = entry.value(u"method"_s).toString();
        if (method == u"relay_tx"_s || method == u"set_attribute"_s || method == u"store"_s)
            order.append(method);
        if (method == u"set_attribute"_s && written.isEmpty())
            written = entry.value(u"params"_s).toObject().value(u"value"_s).toString();
    }
    QVERIFY2(order.size() >= 3, qPrintable(order.join(u' ')));
    QCOMPARE(order.mid(0, 3), (QStringList { u"relay_tx"_s, u"set_attribute"_s, u"store"_s }));
    const QJsonObject receipt {
        { u"owner"_s, owner },
        { u"destinations"_s,
            QJsonArray { QJsonObject { { u"address"_s, payeeAddress() }, { u"amount"_s, 125000000 } } } },
    };
    QCOMPARE(QJsonDocument::fromJson(written.toUtf8()).object().value(id).toObject(), receipt);
    // Compact JSON: no white space.
    QVERIFY(!written.contains(u' ') && !written.contains(u'\n'));

    payer->lock();
    QVERIFY(zarn_test::PaymentNetwork::unlock(*payer));
    QCOMPARE(storedReceipts(*payer).value_or(QJsonObject()).value(id).toObject(), receipt);

    // A restart: a new wallet object on the same book.
    payer.reset();
    payer = std::make_unique<NativeWallet>(payerBook);
    QVERIFY(net.open(*payer));
    QCOMPARE(storedReceipts(*payer).value_or(QJsonObject()).value(id).toObject(), receipt);

    const qint64 height = net.mine(1);
    QVERIFY(height > 0);
    payer->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(
        payer->property("scannedBlocks").toLongLong() == height && payer->syncReady() && !payer->isBusy(), 60000);
    QCOMPARE(outgoingRow(*payer, id).value(u"destinationSource"_s).toString(), u"native"_s);

    net.mark();
    payer->repairHistory();
    QVERIFY(payer->isBusy());
    QCOMPARE(status(*payer), repairing);
    QCOMPARE(payer->property("syncStatus").toString(), repairing);
    QVERIFY(repairEnds(repaired));
    // Balance and history are verified again by the next pass.
    QVERIFY(!payer->syncReady());
    QCOMPARE(payer->property("scannedBlocks").toLongLong(), -1);
    QStringList chain;
    QJsonObject rescan;
    for (const QJsonObject &entry : net.since()) {
        const QString method = entry.value(u"method"_s).toString();
        if (method == u"store"_s || method == u"rescan_blockchain"_s)
            chain.append(method);
        if (method == u"rescan_blockchain"_s)
            rescan = entry.value(u"params"_s).toObject();
    }
    QCOMPARE(chain.mid(0, 3), (QStringList { u"store"_s, u"rescan_blockchain"_s, u"store"_s }));
    QCOMPARE(rescan, (QJsonObject { { u"hard"_s, false } }));

    QTRY_VERIFY_WITH_TIMEOUT(payer->syncReady() && !payer->isBusy(), 60000);
    const QVariantMap row = outgoingRow(*payer, id);
    const QVariantMap shown { { u"address"_s, payeeAddress() }, { u"amount"_s, zarn_amount::amountText(125000000) } };
    QCOMPARE(row.value(u"destinations"_s).toList(), QVariantList { shown });
    QCOMPARE(row.value(u"destinationSource"_s).toString(), u"local"_s);
}

// A receipts store that cannot be read or written shows the warning for the
// rest of the session; the payment completes all the same.
void TstNativeWalletReceipts::receiptWarning_data()
{
    QTest::addColumn<QJsonObject>("fault");

    QTest::newRow("read refused") << zarn_test::walletRule(u"get_attribute"_s, rpcError(-1));
    QTest::newRow("read cut short") << zarn_test::walletRule(u"get_attribute"_s, cutShort);
    QTest::newRow("stored text not an object")
        << zarn_test::walletRule(u"get_attribute"_s, { { u"replace"_s, QJsonObject { { u"value"_s, u"[]"_s } } } });
    QTest::newRow("write refused") << zarn_test::walletRule(u"set_attribute"_s, rpcError(-1));
    QTest::newRow("write cut short") << zarn_test::walletRule(u"set_attribute"_s, cutShort);
}

void TstNativeWalletReceipts::receiptWarning()
{
    QFETCH(QJsonObject, fault);

    QVERIFY(prepare());
    QVERIFY(net.scenario(fault));
    QSignalSpy changed(payer.get(), &NativeWallet::changed);
    QVERIFY(pay());
    QCOMPARE(payer->property("historyReceiptWarning").toString(), warningText);
    QVERIFY(!payer->isCommitted());

    // Stays through the following passes; only a lock clears it.
    QVERIFY(net.scenario({}));
    QTRY_VERIFY_WITH_TIMEOUT(payer->syncReady() && !payer->isBusy(), 60000);
    QCOMPARE(payer->property("historyReceiptWarning").toString(), warningText);
    payer->lock();
    QCOMPARE(payer->property("historyReceiptWarning").toString(), QString());
}

// A payment accepted a second time (its store failed and the next check
// finds it at the node) finds its receipt already written.
void TstNativeWalletReceipts::acceptedTwiceWritesOnce()
{
    QVERIFY(prepare());
    QVERIFY(net.scenario(
        zarn_test::walletRule(u"store"_s, { { u"times"_s, 1 }, { u"error"_s, rpcError(-1).value(u"error"_s) } })));
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy() && status(*payer) == storeUnconfirmed, 60000);
    QVERIFY(payer->isCommitted());
    QCOMPARE(net.walletCalls(u"set_attribute"_s), 1);

    payer->checkPendingPayment();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy() && status(*payer) == sent, 60000);
    QVERIFY(!payer->isCommitted());
    QCOMPARE(net.walletCalls(u"set_attribute"_s), 1);
    QCOMPARE(payer->property("historyReceiptWarning").toString(), QString());
}

// The store's compact text may hold 4 MiB: a receipt that fills it exactly
// is written, one byte more is not, and a stored text over the limit is not
// used at all.
void TstNativeWalletReceipts::storeLimit_data()
{
    QTest::addColumn<qsizetype>("storedBytes"); // 0: sized so that the receipt lands on the limit
    QTest::addColumn<qsizetype>("over"); // bytes the store would have over the limit with the receipt
    QTest::addColumn<bool>("written");

    QTest::newRow("receipt fills the store exactly") << qsizetype(0) << qsizetype(0) << true;
    QTest::newRow("receipt one byte too many") << qsizetype(0) << qsizetype(1) << false;
    QTest::newRow("stored text at the limit") << storeLimitBytes << qsizetype(0) << false;
    QTest::newRow("stored text over the limit") << storeLimitBytes + 1 << qsizetype(0) << false;
}

void TstNativeWalletReceipts::storeLimit()
{
    QFETCH(qsizetype, storedBytes);
    QFETCH(qsizetype, over);
    QFETCH(bool, written);

    QVERIFY(prepare());
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    const QJsonObject receipt {
        { u"owner"_s, payer->property("address").toString() },
        { u"destinations"_s,
            QJsonArray { QJsonObject { { u"address"_s, payeeAddress() }, { u"amount"_s, 125000000 } } } },
    };
    // {"pad":"xx…"} takes 10 bytes besides the padding; the receipt adds a
    // comma, its quoted id, a colon and its own compact text.
    const qsizetype added = 1 + 66 + 1 + QJsonDocument(receipt).toJson(QJsonDocument::Compact).size();
    const qsizetype filler = storedBytes > 0 ? storedBytes : storeLimitBytes + over - added;
    const QByteArray stored
        = QJsonDocument(QJsonObject { { u"pad"_s, QString(filler - 10, u'x') } }).toJson(QJsonDocument::Compact);
    QCOMPARE(stored.size(), filler);
    QVERIFY(zarn_test::rpc(*payer,
        u"set_attribute"_s,
        QJsonObject { { u"key"_s, attributeKey.value(u"key"_s) }, { u"value"_s, QString::fromUtf8(stored) } }));

    net.mark();
    QVERIFY(pay());
    QCOMPARE(net.walletCalls(u"set_attribute"_s), written ? 1 : 0);
    QCOMPARE(payer->property("historyReceiptWarning").toString(), written ? QString() : warningText);
    const std::optional<QJsonObject> now = storedReceipts(*payer);
    QVERIFY(now);
    QCOMPARE(now->value(id).toObject(), written ? receipt : QJsonObject());
    if (written)
        QCOMPARE(QJsonDocument(*now).toJson(QJsonDocument::Compact).size(), storeLimitBytes);
}

// Each step of the repair that fails ends the chain with its own text.
void TstNativeWalletReceipts::repairFaults_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rescanned");

    QTest::newRow("first store refused") << zarn_test::walletRule(u"store"_s, rpcError(-1)) << firstStoreFailed
                                         << false;
    QTest::newRow("first store cut short") << zarn_test::walletRule(u"store"_s, cutShort) << firstStoreFailed << false;
    QTest::newRow("rescan refused") << zarn_test::walletRule(u"rescan_blockchain"_s, rpcError(-13))
                                    << rescanFailed + u" (RPC -13)"_s << true;
    // A transport failure has no code of its own: 0 is shown.
    QTest::newRow("rescan cut short") << zarn_test::walletRule(u"rescan_blockchain"_s, cutShort)
                                      << rescanFailed + u" (RPC 0)"_s << true;
}

void TstNativeWalletReceipts::repairFaults()
{
    QFETCH(QJsonObject, fault);
    QFETCH(QString, text);
    QFETCH(bool, rescanned);

    QVERIFY(net.scenario(fault));
    net.mark();
    payer->repairHistory();
    QVERIFY(repairEnds(text));
    QCOMPARE(net.walletCalls(u"rescan_blockchain"_s), rescanned ? 1 : 0);
    if (rescanned) {
        // The sync state waits for a new pass.
        QVERIFY(!payer->syncReady());
        QCOMPARE(payer->property("syncStatus").toString(), repairing);
    }
    QVERIFY(net.scenario({}));
    payer->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(payer->syncReady() && !payer->isBusy(), 60000);
}

// The store after the rescan fails: the rescan is held at the child until
// the store is made to fail.
void TstNativeWalletReceipts::repairStoreAfterRescanFails()
{
    QVERIFY(net.scenario(zarn_test::walletRule(u"rescan_blockchain"_s, { { u"delay_ms"_s, 2000 } })));
    net.mark();
    payer->repairHistory();
    QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"rescan_blockchain"_s), 1, 30000);
    QVERIFY(net.scenario(zarn_test::walletRule(u"store"_s, rpcError(-1))));
    QVERIFY(repairEnds(secondStoreFailed));
    QCOMPARE(net.walletCalls(u"store"_s), 2);
    QVERIFY(net.scenario({}));
    payer->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(payer->syncReady() && !payer->isBusy(), 60000);
}

// No repair on a closed or busy wallet, and none while a payment is
// prepared.
void TstNativeWalletReceipts::repairGuards()
{
    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy closedChanged(&closed, &NativeWallet::changed);
    closed.repairHistory();
    QCOMPARE(closedChanged.count(), 0);

    payer->prepare(payeeAddress(), u"1,25"_s);
    QVERIFY(payer->isBusy());
    const QString preparing = status(*payer);
    payer->repairHistory();
    QCOMPARE(status(*payer), preparing);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);

    net.mark();
    payer->repairHistory();
    QCOMPARE(status(*payer), paymentFirst);
    QVERIFY(!payer->isBusy());
    QCOMPARE(payer->pendingRecord().isEmpty(), false);
    QCOMPARE(net.walletCalls(u"rescan_blockchain"_s), 0);
    payer->cancelReview();
}

QTEST_MAIN(TstNativeWalletReceipts)
#include "tst_nativewalletreceipts.moc"
