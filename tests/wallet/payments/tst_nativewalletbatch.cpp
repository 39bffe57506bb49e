/*
 * Runs batch payments from a funded wallet through a simulated chain, from the typed text to the
 * mined transaction. A batch passes the parser, then one address check per recipient in order,
 * then a single transfer call whose result waits for review until it is sent. The refusal rows
 * stop it at each of these stages and compare the status text and the number of calls in the
 * request log. The three wallets and the chain are shared by all tests, so each run clears the
 * injected faults and moves the log mark before it starts.
 */
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

// The expected texts are compared whole with the wallet's status line, so a change of wording
// there must be repeated here.
const QString batchReview = u"Zkontroluj všechny příjemce, částky a poplatek jedné transakce."_s;
const QString checking = u"Ověřuji příjemce a počítám síťový poplatek…"_s;
const QString notBuilt
    = u"Hromadnou platbu nelze sestavit jako jednu transakci. Zkontroluj dostupný zůstatek nebo zkrať seznam."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;

} // namespace

// Batch payments against the localnet stand-ins: the funded altar wallet
// pays two fresh wallets in one transaction.
class TstNativeWalletBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest calls initTestCase() and cleanupTestCase() once, but init() and cleanup() around every
    // data row, so each row of refused() has its own fault scenario and its own call counts.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void refused_data();
    void refused();
    void paysBoth();

private:
    // "first", "second", "subaddress", "damaged" (one character of the
    // second changed), "integrated"; any other name stands for itself.
    QString address(const QString &name) const { return addresses.value(name, name); }
    bool ready()
    {
        return QTest::qWaitFor([this] { return payer->syncReady() && !payer->isBusy(); }, 60000);
    }
    // `height` is the block count that mine() returned. The poll starts the sync at once, and the
    // wait needs an exact match as well as an idle, synced wallet, so the history can be read
    // right after it.
    bool scanned(NativeWallet &wallet, qint64 height)
    {
        wallet.pollSync();
        return QTest::qWaitFor(
            [&wallet, height] {
                return wallet.property("scannedBlocks").toLongLong() == height && wallet.syncReady()
                    && !wallet.isBusy();
            },
            60000);
    }

    // Declared before the wallets and so destroyed after them: the daemon and the scratch folder
    // with the books outlive the wallets that use them.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> first;
    std::unique_ptr<NativeWallet> second;
    QMap<QString, QString> addresses;
};

void TstNativeWalletBatch::initTestCase()
{
    // A skip here skips every test of the class, so the wallets are never used while their
    // pointers are empty.
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    payer = std::make_unique<NativeWallet>(net.book(u"payer"_s));
    first = std::make_unique<NativeWallet>(net.book(u"first"_s));
    second = std::make_unique<NativeWallet>(net.book(u"second"_s));
    // The recovery words restore the wallet that the chain's first blocks were mined to. The other
    // two are opened without words and start as new, empty wallets.
    QVERIFY(net.open(*payer, zarn_test::fixedWalletWords(u"altar"_s)));
    QVERIFY(net.open(*first));
    QVERIFY(net.open(*second));

    addresses.insert(u"first"_s, first->property("address").toString());
    addresses.insert(u"second"_s, second->property("address").toString());
    QString damaged = addresses.value(u"second"_s);
    // Index 94 is the last of 95 characters. Its replacement is A, or B where it was A already, so
    // length and alphabet stay valid: the parser lets the address pass and only the child's check
    // can refuse it.
    damaged[94] = damaged.at(94) == u'A' ? u'B' : u'A';
    addresses.insert(u"damaged"_s, damaged);
    // Index 1 of account 0 is a subaddress of the second wallet; index 0 would be its main
    // address. The payment to it must arrive in the same wallet.
    const auto subaddress
        = zarn_test::rpc(*second, u"get_address"_s, { { u"account_index"_s, 0 }, { u"address_index"_s, 1 } });
    QVERIFY(subaddress);
    addresses.insert(
        u"subaddress"_s, subaddress->value(u"addresses"_s).toArray().at(0).toObject().value(u"address"_s).toString());
    const auto integrated
        = zarn_test::rpc(*second, u"make_integrated_address"_s, { { u"payment_id"_s, u"0123456789abcdef"_s } });
    QVERIFY(integrated);
    addresses.insert(u"integrated"_s, integrated->value(u"integrated_address"_s).toString());
    // The parser accepts 95 characters and refuses 106, so the rows below rest on these lengths.
    // An empty reply also fails here, not later in some unrelated row.
    QCOMPARE(address(u"first"_s).size(), 95);
    QCOMPARE(address(u"subaddress"_s).size(), 95);
    QCOMPARE(address(u"integrated"_s).size(), 106);
}

// The mark comes last, once the payer is idle, so that calls left over from an earlier test do not
// enter this test's counts.
void TstNativeWalletBatch::init()
{
    QVERIFY(net.scenario({}));
    QVERIFY(ready());
    net.mark();
}

// Also runs after a failed test. The faults go first, then the call in flight may finish, and only
// then is the review dropped; a batch left in review would block the next one.
void TstNativeWalletBatch::cleanup()
{
    QVERIFY(net.scenario({}));
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    payer->cancelReview();
}

// Ends the wallets while the chain still runs. After a skipped initTestCase() the pointers are
// empty and reset() does nothing.
void TstNativeWalletBatch::cleanupTestCase()
{
    payer.reset();
    first.reset();
    second.reset();
}

// Batches that end without a record, each with the text the user sees and
// how far the child was asked.
void TstNativeWalletBatch::refused_data()
{
    QTest::addColumn<QStringList>("lines"); // "name;amount", the name replaced by its address
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("validations");
    QTest::addColumn<int>("transfers");

    const QJsonObject none;
    // Two ways for a call to fail: this one at the HTTP level, without a usable reply, and the
    // next as a regular JSON-RPC error object.
    const QJsonObject httpError { { u"http_status"_s, 503 } };
    const QJsonObject rpcError { { u"error"_s, QJsonObject { { u"code"_s, -2 }, { u"message"_s, u"injected"_s } } } };

    // Addresses are checked one after another and the first refusal ends the batch: two calls
    // here, one when the first address is the damaged one, and no transfer in either case.
    QTest::newRow("child refuses the second address")
        << QStringList { u"first;1"_s, u"damaged;1"_s } << none
        << u"Příjemce 2 nemá platnou adresu ZARN bez VS."_s << 2 << 0;
    QTest::newRow("child refuses the first address, the second is not asked")
        << QStringList { u"damaged;1"_s, u"first;1"_s } << none
        << u"Příjemce 1 nemá platnou adresu ZARN bez VS."_s << 1 << 0;
    QTest::newRow("recipient number counts recipients, not lines")
        << QStringList { u""_s, u"first;1"_s, u""_s, u"damaged;1"_s } << none
        << u"Příjemce 2 nemá platnou adresu ZARN bez VS."_s << 2 << 0;
    QTest::newRow("address check fails")
        << QStringList { u"first;1"_s, u"second;1"_s } << zarn_test::walletRule(u"validate_address"_s, httpError)
        << u"Adresy příjemců se nepodařilo ověřit."_s << 1 << 0;
    QTest::newRow("address check answers an error")
        << QStringList { u"first;1"_s, u"second;1"_s } << zarn_test::walletRule(u"validate_address"_s, rpcError)
        << u"Adresy příjemců se nepodařilo ověřit."_s << 1 << 0;
    // The parser turns this down by itself, so the child gets no call at all. The same holds for
    // the next three rows.
    QTest::newRow("integrated address is a bad line")
        << QStringList { u"first;1"_s, u"integrated;1"_s } << none
        << u"Řádek 2: zadej adresu ZARN bez VS a kladnou částku s nejvýše osmi desetinnými místy."_s << 0 << 0;
    QTest::newRow("same recipient twice") << QStringList { u"first;1"_s, u"first, 2"_s } << none
                                          << u"Řádek 2: příjemce už je v seznamu."_s << 0 << 0;
    QTest::newRow("one recipient") << QStringList { u"first;1"_s } << none
                                   << u"Hromadná platba potřebuje 2 až 100 příjemců."_s << 0 << 0;
    // 92233720368 coins still fit in 64 bits of atoms, and one more coin does not.
    QTest::newRow("total too high")
        << QStringList { u"first;92233720368"_s, u"second;1"_s } << none << u"Celková částka je příliš vysoká."_s << 0
        << 0;
    // "{unlocked}" stands for the payer's unlocked balance at the time of the check.
    QTest::newRow("more than the balance")
        << QStringList { u"first;900000000"_s, u"second;1"_s } << none
        << u"Zůstatek {unlocked} nepokryje částku %1 a poplatek."_s.arg(
               zarn_amount::amountText(900000001 * zarn_amount::atomsPerCoin))
        << 2 << 1;
    // The child's error code is appended to the text. One transfer call, and the check in
    // refused() for no transfer_split, show that the payment is not retried in parts.
    QTest::newRow("too large for one transaction is never split")
        << QStringList { u"first;1"_s, u"second;1"_s }
        << QJsonObject { { u"wallet"_s,
               QJsonObject { { u"too_large"_s, QJsonObject { { u"amount"_s, 100000000 } } } } } }
        << notBuilt + u" (RPC -18)"_s << 2 << 1;
    QTest::newRow("transfer fails") << QStringList { u"first;1"_s, u"second;1"_s }
                                    << zarn_test::walletRule(u"transfer"_s, httpError) << notBuilt << 2 << 1;
    // The request is for 1 and 2 coins, and the altered reply lists 1 coin three times. Both add
    // up to 300000000 atoms, so comparing totals would miss it; the amounts have to be compared
    // one by one.
    QTest::newRow("signed amounts per recipient differ")
        << QStringList { u"first;1"_s, u"second;2"_s }
        << zarn_test::walletRule(u"transfer"_s,
               { { u"merge"_s,
                   QJsonObject { { u"amounts_by_dest"_s,
                       QJsonObject { { u"amounts"_s, QJsonArray { 100000000, 100000000, 100000000 } } } } } } })
        << u"Částky jednotlivých plateb vrácené jádrem se neshodují."_s << 2 << 1;
    // Shared by the next two rows: a reply without the list and one with an empty list must both
    // stop the payment, since there is nothing to compare the request with.
    const QString notReported = u"Jádro ZARN neuvedlo částky jednotlivých plateb, proto nebylo nic odesláno."_s;
    QTest::newRow("no amounts per recipient")
        << QStringList { u"first;1"_s, u"second;2"_s }
        << zarn_test::walletRule(
               u"transfer"_s, { { u"merge"_s, QJsonObject { { u"amounts_by_dest"_s, QJsonObject {} } } } })
        << notReported << 2 << 1;
    QTest::newRow("empty amounts per recipient")
        << QStringList { u"first;1"_s, u"second;2"_s }
        << zarn_test::walletRule(u"transfer"_s,
               { { u"merge"_s,
                   QJsonObject { { u"amounts_by_dest"_s, QJsonObject { { u"amounts"_s, QJsonArray {} } } } } } })
        << notReported << 2 << 1;
}

void TstNativeWalletBatch::refused()
{
    QFETCH(QStringList, lines);
    QFETCH(QJsonObject, faults);
    QFETCH(QString, status);
    QFETCH(int, validations);
    QFETCH(int, transfers);

    QStringList typed;
    for (const QString &line : lines) {
        // Only the part before the first separator is a name, so "first, 2" keeps its comma and
        // space. Lines without a separator, such as the blank ones, go through unchanged.
        const qsizetype separator = line.indexOf(QRegularExpression(u"[;,]"_s));
        typed.append(separator < 0 ? line : address(line.left(separator)) + line.mid(separator));
    }
    // The balance depends on the blocks mined so far, so it is read from the payer just before the
    // batch and not fixed in the table.
    if (status.contains(u"{unlocked}"_s)) {
        const QString unlocked = payer->property("unlocked").toString();
        QVERIFY(!unlocked.isEmpty());
        status.replace(u"{unlocked}"_s, unlocked);
    }
    QVERIFY(net.scenario(faults));
    payer->prepareBatch(typed.join(u'\n'));
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    // The fetched column hides the helper function of the same name, hence the leading `::`.
    QCOMPARE(::status(*payer), status);
    QVERIFY(payer->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"validate_address"_s), validations);
    QCOMPARE(net.walletCalls(u"transfer"_s), transfers);
    QCOMPARE(net.walletCalls(u"transfer_split"_s), 0);
}

// One transaction pays both wallets (the second at a subaddress); after it
// is relayed and mined each wallet holds its own amount.
void TstNativeWalletBatch::paysBoth()
{
    const QString to1 = address(u"first"_s);
    const QString to2 = address(u"subaddress"_s);
    QSignalSpy changed(payer.get(), &NativeWallet::changed);
    // One input mixes blank lines, both line endings, spaces around the semicolon and a comma as
    // separator. ",0,5" is the separator followed by 0,5, which makes 50000000 atoms.
    payer->prepareBatch(u"\r\n"_s + to1 + u" ; 1,25\r\n\n"_s + to2 + u",0,5"_s);
    // Busy state and status must be set before prepareBatch() returns; no event loop has run yet.
    QVERIFY(payer->isBusy());
    QCOMPARE(status(*payer), checking);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), batchReview);
    QCOMPARE(net.walletCalls(u"validate_address"_s), 2);
    QCOMPARE(net.walletCalls(u"transfer"_s), 1);
    QCOMPARE(net.walletCalls(u"transfer_split"_s), 0);
    QJsonArray asked;
    for (const QJsonObject &entry : net.since()) {
        if (entry.value(u"method"_s).toString() == u"transfer"_s)
            asked = entry.value(u"params"_s).toObject().value(u"destinations"_s).toArray();
    }
    const QJsonArray destinations {
        QJsonObject { { u"address"_s, to1 }, { u"amount"_s, 125000000 } },
        QJsonObject { { u"address"_s, to2 }, { u"amount"_s, 50000000 } },
    };
    // Array equality also covers the order and the plain integer atoms, so the child was asked for
    // exactly what was typed.
    QCOMPARE(asked, destinations);

    const QJsonObject record = payer->pendingRecord();
    QCOMPARE(record.value(u"kind"_s).toString(), u"batch"_s);
    QCOMPARE(record.value(u"historyDestinations"_s).toArray(), destinations);
    // These two fields must be absent from a batch record; the recipients are in the destination
    // list instead.
    QVERIFY(!record.contains(u"recipient"_s));
    QVERIFY(!record.contains(u"variableSymbol"_s));
    // The sum of both payments: 125000000 + 50000000 = 175000000 atoms.
    QCOMPARE(record.value(u"amount"_s).toString(), zarn_amount::amountText(175000000));
    const QVariantMap shown = payer->property("review").toMap();
    QCOMPARE(shown.value(u"kind"_s).toString(), u"batch"_s);
    QCOMPARE(shown.value(u"partCount"_s).toLongLong(), 0);
    const QVariantList recipients = shown.value(u"recipients"_s).toList();
    QCOMPARE(recipients.size(), 2);
    QCOMPARE(recipients.at(0).toMap(),
        QVariantMap({ { u"address"_s, to1 }, { u"amount"_s, zarn_amount::amountText(125000000) } }));
    QCOMPARE(recipients.at(1).toMap(),
        QVariantMap({ { u"address"_s, to2 }, { u"amount"_s, zarn_amount::amountText(50000000) } }));

    // A second batch waits until this one is sent or cancelled.
    const int seen = changed.count();
    payer->prepareBatch(to1 + u";1\n"_s + to2 + u";1"_s);
    QCOMPARE(changed.count(), seen);
    QCOMPARE(payer->pendingRecord(), record);

    // Taken before sending, to show below that the transaction handed to the node is the one that
    // was reviewed, relayed by a single call.
    const QString id = record.value(u"id"_s).toString();
    payer->send();
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy() && !payer->isCommitted() && status(*payer) == sent, 60000);
    QCOMPARE(payer->property("transferId").toString(), id);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 1);

    // Mined without an address, so the block reward goes to neither payee and cannot blur their
    // histories.
    const qint64 height = net.mine(1);
    QVERIFY(height > 0);
    QVERIFY(scanned(*first, height));
    QVERIFY(scanned(*second, height));
    // Each payee sees one row under the shared transaction id, with its own amount only. The
    // second was paid at its subaddress, and the row still shows up in that wallet.
    const QList<QVariantMap> toFirst = zarn_test::rowsOf(*first, id);
    QCOMPARE(toFirst.size(), 1);
    QCOMPARE(toFirst.at(0).value(u"amount"_s).toString(), zarn_amount::amountText(125000000));
    const QList<QVariantMap> toSecond = zarn_test::rowsOf(*second, id);
    QCOMPARE(toSecond.size(), 1);
    QCOMPARE(toSecond.at(0).value(u"amount"_s).toString(), zarn_amount::amountText(50000000));
}

// Unlike the parser test, this one needs an application object: the wallets' child processes,
// network replies and timers all depend on its event loop.
QTEST_MAIN(TstNativeWalletBatch)
#include "tst_nativewalletbatch.moc"
