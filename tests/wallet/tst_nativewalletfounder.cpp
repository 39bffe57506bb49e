#include "paymentnetwork.h"
#include "relayjournal.h"
#include "tamramount.h"

#include <QFileInfo>
#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The wallet's status texts are compared as a whole, so a change of wording in the wallet must be
// repeated here.
const QString checking = u"Ověřuji původní výstup Genesis…"_s;
const QString prepared = u"Převod Genesis na vlastní adresu. Ověř částku a poplatek; nic zatím nebylo odesláno."_s;
const QString unsafe = u"Výstup Genesis není možné bezpečně převést."_s;
const QString noneLeft = u"Žádný původní dostupný výstup Genesis. Další převod není potřeba."_s;
const QString spent = u"Genesis už je potvrzeně utracený. Použij Opravit historii peněženky."_s;
const QString needsRepair = u"Historie Genesis vyžaduje opravu."_s;
const QString unverifiable = u"Stav původního výstupu Genesis nelze ověřit. Nic nebylo připraveno."_s;
const QString notPrepared = u"Převod Genesis nelze připravit."_s;
const QString notOne = u"Genesis: jádro nevrátilo přesně jednu bezpečnou transakci."_s;
const QString mismatch = u"Genesis: nesouhlasí vstup, částka nebo síťový poplatek."_s;
const QString engineFailed = u"Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;

QString status(const NativeWallet &wallet)
{
    return wallet.property("status").toString();
}

// Builds a scenario whose only rule replaces the daemon's answer about spent key images. The state
// becomes the single element of spent_status: the tests use 0 for unspent, 1 for spent in a block
// and 2 for spent in the pool. The verdict can be changed on its own, which gives a reply with a
// good state under a bad status.
QJsonObject keyImageReply(const QJsonValue &state, const QString &verdict = u"OK"_s)
{
    const QJsonObject reply { { u"status"_s, verdict }, { u"spent_status"_s, QJsonArray { state } } };
    return { { u"daemon"_s,
        QJsonObject {
            { u"paths"_s, QJsonObject { { u"is_key_image_spent"_s, QJsonObject { { u"replace"_s, reply } } } } } } } };
}

} // namespace

// The founder migration against the localnet stand-ins: the founder wallet
// sweeps its genesis output to its own address and sends it like a payment.
// The faults come first; the sweep that really goes out spends the genesis
// output of the test case's chain, so it runs last.
class TstNativeWalletFounder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slots in the order of their declaration, so this order is what keeps
    // sweepAndSend() last.
    void notOffered();
    void faults_data();
    void faults();
    void spentInBlock();
    void sweepAndSend();

private:
    // Starts the preparation and waits until it has ended.
    bool prepareEnds();

    // Declared before the wallet and therefore destroyed after it: the wallet never outlives the
    // network it talks to.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> founder;
    QString genesisKeyImage;
};

void TstNativeWalletFounder::initTestCase()
{
    // A skip inside initTestCase() skips all the tests of the class, not just this step.
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    founder = std::make_unique<NativeWallet>(net.book(u"founder"_s));
    QVERIFY(net.open(*founder, zarn_test::fixedWalletWords(u"founder"_s)));
    QVERIFY(founder->genesisFounder());
    // Asks the wallet RPC directly for the outputs it holds as available, to make sure that the
    // tests start with a genesis output that can still be converted.
    const std::optional<QJsonObject> available = zarn_test::rpc(
        *founder, u"incoming_transfers"_s, { { u"transfer_type"_s, u"available"_s }, { u"account_index"_s, 0 } });
    QVERIFY(available);
    for (const QJsonValue &output : available->value(u"transfers"_s).toArray()) {
        if (output[u"tx_hash"_s].toString() == zarn_mainnet::genesis_transaction)
            genesisKeyImage = output[u"key_image"_s].toString();
    }
    // The key image stays empty when no available output carries the genesis hash, so a wallet
    // without that output stops the run here with size 0 instead of 64.
    QCOMPARE(genesisKeyImage.size(), 64);
}

void TstNativeWalletFounder::init()
{
    // The faults have to go before the poll, or the pass would meet those of the previous test.
    // After spentInBlock() this pass is also what makes the wallet report itself synchronised
    // again.
    QVERIFY(net.scenario({}));
    founder->pollSync();
    // Waiting for idle matters as much as waiting for the sync: a busy wallet ignores
    // prepareGenesisMigration(), and prepareEnds() would return false.
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
    net.mark();
}

void TstNativeWalletFounder::cleanup()
{
    QVERIFY(net.scenario({}));
    // Drops a review that a failed check left open; with a record pending, the next preparation
    // would change nothing. A committed payment is left alone.
    if (!founder->isCommitted())
        founder->cancelReview();
}

bool TstNativeWalletFounder::prepareEnds()
{
    founder->prepareGenesisMigration();
    // The busy state and the first text must be there as soon as the call returns. This keeps a
    // preparation that never began from passing as one that ended with the status of an earlier
    // row.
    if (!founder->isBusy() || status(*founder) != checking)
        return false;
    // True means only that the preparation came to an end, refused or not; the callers tell the
    // outcome from the status.
    return QTest::qWaitFor([this] { return !founder->isBusy(); }, 60000);
}

// Only the founder wallet, open and idle, prepares a migration;
// otherwise nothing changes, not even the status.
void TstNativeWalletFounder::notOffered()
{
    // An ordinary wallet with words of its own, open and idle, so that not being the founder is
    // the only reason left for the refusal.
    NativeWallet other(net.book(u"other"_s));
    QVERIFY(net.open(other));
    QVERIFY(!other.genesisFounder());
    const QString before = status(other);
    other.prepareGenesisMigration();
    QCOMPARE(status(other), before);
    QVERIFY(!other.isBusy());

    // A busy wallet (here repairing its history); a pending record is tried
    // in sweepAndSend().
    founder->repairHistory();
    QVERIFY(founder->isBusy());
    const QString repairing = status(*founder);
    founder->prepareGenesisMigration();
    QCOMPARE(status(*founder), repairing);
    QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy(), 60000);
    // Neither of the two ignored calls got as far as asking for a sweep.
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), 0);
}

// Every refusal on the way: the available outputs, the key-image status
// and the signed sweep; nothing is prepared in any of them.
void TstNativeWalletFounder::faults_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("swept"); // sweep_dust was asked for

    // Replaces the wallet's list of outputs, so a row decides exactly which entries the choice
    // gets to see.
    const auto transfersReplaced = [](const QJsonArray &transfers) {
        return zarn_test::walletRule(
            u"incoming_transfers"_s, { { u"replace"_s, QJsonObject { { u"transfers"_s, transfers } } } });
    };
    // An entry that the choice accepts: the genesis hash and amount, block 0, unspent, not frozen
    // and unlocked. The key image is left out because withImage() adds it to a copy for each row.
    const QJsonObject genesis {
        { u"tx_hash"_s, zarn_mainnet::genesis_transaction },
        { u"amount"_s, zarn_mainnet::genesisAmount },
        { u"block_height"_s, 0 },
        { u"spent"_s, false },
        { u"frozen"_s, false },
        { u"unlocked"_s, true },
    };
    const auto withImage = [&genesis](const QString &image) {
        QJsonObject output = genesis;
        output.insert(u"key_image"_s, image);
        return output;
    };
    // The sweep is performed and only the named members of its reply are overwritten, so a row
    // contains just the one value it falsifies.
    const auto sweepMerged = [](const QJsonObject &members) {
        return zarn_test::walletRule(u"sweep_dust"_s, { { u"perform"_s, true }, { u"merge"_s, members } });
    };

    // An error from the look-up of the outputs ends with the general engine text, without a code;
    // only a failed sweep shows its RPC code.
    QTest::newRow("transfers unreadable") << zarn_test::walletRule(
        u"incoming_transfers"_s, { { u"error"_s, QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"injected"_s } } } })
                                          << engineFailed << false;
    // Two entries for the one genesis output are refused as they stand, even though each of them
    // alone would be accepted.
    QTest::newRow("two genesis entries") << transfersReplaced(
        { withImage(QString(64, u'a')), withImage(QString(64, u'a')) })
                                         << unsafe << false;
    QTest::newRow("no genesis entry") << transfersReplaced({}) << noneLeft << false;
    // Taken by the choice, refused by the key-image check without a request.
    QTest::newRow("upper-case key image")
        << transfersReplaced({ withImage(QString(64, u'A')) }) << unverifiable << false;
    // State 2 differs from state 1 in spentInBlock(): a spend that is only in the pool may not be
    // confirmed, so the user is not sent to repair the history.
    QTest::newRow("spent in the pool") << keyImageReply(2) << unverifiable << false;
    // Both states say unspent, yet the reply is refused, because one key image was asked about and
    // two answers came. It is written out since keyImageReply() makes exactly one state.
    QTest::newRow("two key-image states") << QJsonObject { { u"daemon"_s,
        QJsonObject { { u"paths"_s,
            QJsonObject { { u"is_key_image_spent"_s,
                QJsonObject { { u"replace"_s,
                    QJsonObject { { u"status"_s, u"OK"_s }, { u"spent_status"_s, QJsonArray { 0, 0 } } } } } } } } } } }
                                          << unverifiable << false;
    // The state alone would allow the sweep; the status of the reply has to be OK as well.
    QTest::newRow("daemon busy") << keyImageReply(0, u"BUSY"_s) << unverifiable << false;
    QTest::newRow("sweep refused") << zarn_test::walletRule(
        u"sweep_dust"_s, { { u"error"_s, QJsonObject { { u"code"_s, -4 }, { u"message"_s, u"injected"_s } } } })
                                   << notPrepared + u" (RPC -4)"_s << true;
    // A reply that breaks off carries no RPC error code, and the text then shows 0.
    QTest::newRow("sweep cut short") << zarn_test::walletRule(u"sweep_dust"_s, { { u"reply"_s, u"cut_short"_s } })
                                     << notPrepared + u" (RPC 0)"_s << true;
    // A single sweep must give a single transaction, as the record holds only one; two hashes are
    // refused before the inputs are compared.
    QTest::newRow("two transactions") << sweepMerged(
        { { u"tx_hash_list"_s, QJsonArray { QString(64, u'a'), QString(64, u'b') } } })
                                      << notOne << true;
    // Hexadecimal text takes two digits for a byte, so three digits cannot be a whole number of
    // bytes.
    QTest::newRow("odd-length metadata") << sweepMerged({ { u"tx_metadata_list"_s, QJsonArray { u"abc"_s } } })
                                         << mismatch << true;
    // The reply names a key image of 64 times b, which is not the one of the genesis output that
    // was chosen and checked before the sweep.
    QTest::newRow("another input") << sweepMerged({ { u"spent_key_images_list"_s,
        QJsonArray { QJsonObject { { u"key_images"_s, QJsonArray { QString(64, u'b') } } } } } })
                                   << mismatch << true;
}

void TstNativeWalletFounder::faults()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, text);
    QFETCH(bool, swept);

    QVERIFY(net.scenario(faults));
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), text);
    QVERIFY(founder->pendingRecord().isEmpty());
    // The count shows where the preparation stopped: 0 when the outputs or the key image were
    // refused, 1 when the reply to the sweep was.
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), swept ? 1 : 0);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
    // Holds for the upper-case row alone, as the other three rows with this text bring a daemon
    // rule. There the key image is refused by its form, so the daemon must not have been asked.
    if (text == unverifiable && !faults.contains(u"daemon"_s))
        QCOMPARE(net.daemonCalls(u"is_key_image_spent"_s), 0);
}

// A genesis output that the daemon reports spent in a block sends the user
// to the history repair; the sync state says so until a pass succeeds.
void TstNativeWalletFounder::spentInBlock()
{
    QVERIFY(net.scenario(keyImageReply(1)));
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), spent);
    // The refusal changes more than the status line: the sync state turns to needing a repair, and
    // syncReady() stays false until the poll in the next init().
    QCOMPARE(founder->property("syncStatus").toString(), needsRepair);
    QVERIFY(!founder->syncReady());
    QVERIFY(founder->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), 0);
}

// The sweep becomes the migration record; sent, it reaches the network
// under the journal like a payment, and afterwards there is nothing left
// to convert.
void TstNativeWalletFounder::sweepAndSend()
{
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), prepared);
    const QJsonObject record = founder->pendingRecord();
    const QString own = founder->property("address").toString();
    QCOMPARE(record.value(u"kind"_s).toString(), u"genesis-migration"_s);
    QCOMPARE(record.value(u"recipient"_s).toString(), own);
    QCOMPARE(record.value(u"owner"_s).toString(), own);
    // An exact count, so a member added to or dropped from the record has to be reflected here.
    QCOMPARE(record.size(), 7);
    // The sweep leaves no change: the amount and the fee together are the whole output. From an
    // output of 100 with a fee of 1, the recipient must get 99.
    QCOMPARE(zarn_amount::parseAmount(record.value(u"amount"_s).toString())
            + zarn_amount::parseAmount(record.value(u"fee"_s).toString()),
        zarn_mainnet::genesisAmount);
    QVERIFY(!founder->isCommitted());
    QCOMPARE(founder->property("review").toMap().value(u"kind"_s).toString(), u"genesis-migration"_s);
    // The last request is taken, since the rows of faults() have already asked for sweeps on the
    // same network.
    const QJsonObject sweep = zarn_test::requests(net.logPath, u"sweep_dust"_s).constLast();
    // The sweep is only built and signed here. do_not_relay keeps it from the network until
    // send(), and the requested metadata is what the relay later needs.
    QCOMPARE(sweep.value(u"params"_s).toObject(),
        (QJsonObject { { u"do_not_relay"_s, true },
            { u"get_tx_metadata"_s, true },
            { u"get_tx_keys"_s, false },
            { u"get_tx_hex"_s, false } }));
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
    // With the record pending, a second preparation changes nothing.
    const int reads = net.walletCalls(u"incoming_transfers"_s);
    // The number of look-ups stays the same, so the pending record stops the call before its first
    // request and the reviewed transaction is not replaced.
    founder->prepareGenesisMigration();
    QVERIFY(!founder->isBusy());
    QCOMPARE(status(*founder), prepared);
    QCOMPARE(founder->pendingRecord(), record);
    QCOMPARE(net.walletCalls(u"incoming_transfers"_s), reads);

    founder->send();
    // Both conditions are needed, as the wallet passes through other texts while it works, and the
    // final one counts only when nothing is running any more.
    QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy() && status(*founder) == sent, 60000);
    QCOMPARE(founder->property("transferId").toString(), record.value(u"id"_s).toString());
    // The migration has a fixed id instead of one made for each payment.
    QCOMPARE(record.value(u"id"_s).toString(), zarn_mainnet::founder_migration);
    // The journal exists only while the outcome is open; once the payment is known to be sent, the
    // file must be gone.
    QVERIFY(!QFileInfo::exists(net.book(u"founder/relay.json"_s)));
    QVERIFY(founder->pendingRecord().isEmpty());

    // A block confirms the sweep, and the new mark after the poll starts the counts from 0, so the
    // sweep made above does not appear in the last check.
    QVERIFY(net.mine(1) > 0);
    founder->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
    net.mark();
    QVERIFY(prepareEnds());
    // The wallet still owns the swept coins, but they now come from another transaction than the
    // genesis one, so the choice finds no entry.
    QCOMPARE(status(*founder), noneLeft);
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), 0);
}

QTEST_MAIN(TstNativeWalletFounder)
#include "tst_nativewalletfounder.moc"
