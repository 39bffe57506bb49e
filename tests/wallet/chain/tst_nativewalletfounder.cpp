/*
 * Drives NativeWallet's genesis migration from preparation through sending to recovery and repair,
 * against a network whose replies can be falsified call by call. One network, one chain and one
 * founder wallet serve the whole run, so the tests depend on the order in which the slots are
 * declared. Each test injects its faults with net.scenario(), starts an action, waits for the
 * wallet to fall idle, and then compares the status text, the pending record, the journal files
 * and the number of calls since net.mark(). sweepAndSend() is the turning point: it spends the
 * genesis output for good and stores the record that the later tests commit again.
 */
#include "payments/relayjournal.h"
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::rpcError;
using zarn_test::status;

namespace {

// The tests compare these texts whole with the wallet's status, so a change of wording in the
// wallet has to be made here too. Where a wallet call fails with a code, the rows append it, as in
// " (RPC -4)".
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
const QString recordUnverifiable = u"Záznam Genesis nelze ověřit."_s;
const QString conversionUnverifiable = u"Stav převodu Genesis nelze ověřit."_s;
const QString awaiting = u"Převod Genesis zatím čeká na potvrzení."_s;
const QString notSpent = u"Původní výstup není potvrzeně utracený. Záznam zůstává zachován."_s;
const QString notArchived = u"Záznam převodu Genesis nelze bezpečně archivovat."_s;
const QString repaired = u"Historie byla znovu načtena. Ověřuji zůstatek."_s;
const QString scanned = u"Genesis transakce byla ověřena a načtena. Ověřuji zůstatek."_s;
const QString scanFailed = u"Přímé načtení Genesis selhalo."_s;
const QString storeBeforeFailed = u"Před opravou se nepodařilo uložit peněženku."_s;
const QString migrationUnverifiable = u"Potvrzenou Genesis transakci nelze bezpečně ověřit."_s;

// Nests the rule under daemon, paths and the path's own name, the shape in which net.scenario() is
// given its daemon faults.
QJsonObject daemonPath(const QString &path, const QJsonObject &rule)
{
    return { { u"daemon"_s, QJsonObject { { u"paths"_s, QJsonObject { { path, rule } } } } } };
}

// Replaces the whole is_key_image_spent reply with a single state: 0 is unspent, 1 is spent in a
// block, 2 is spent in the pool. The verdict is separate, so that a good state can come with a bad
// status.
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
    // Qt Test runs the slots in the order of their declaration, with init() and cleanup() around
    // each test and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void notOffered();
    void faults_data();
    void faults();
    void spentInBlock();
    void recoveryBeforeMigration_data();
    void recoveryBeforeMigration();
    void repairBeforeMigration();
    // The slots above need the genesis output unspent, those below need it spent and `migration`
    // filled. A slot moved across this line meets the wrong chain.
    void sweepAndSend();
    void repairAfterMigration_data();
    void repairAfterMigration();
    void recoveryAfterMigration_data();
    void recoveryAfterMigration();

private:
    // Starts the preparation and waits until it has ended.
    bool prepareEnds();
    // Starts a history repair and waits until it has ended with `text`.
    bool repairEnds(const QString &text);
    // Leaves `record` committed in the relay journal, as a crash after the
    // journal write leaves it, and unlocks the founder wallet again.
    bool committedAfterUnlock(const QJsonObject &record);
    // The file exists while a record is committed; unlocking the wallet reads it back.
    QString journalPath() const { return net.book(u"founder/relay.json"_s); }
    QString archivePath(const QString &id) const { return net.book(u"founder/relay-genesis-%1.json"_s.arg(id)); }
    // A migration record of the founder wallet with another id.
    QJsonObject recordWithId(const QString &id) const;

    // Members are destroyed in reverse order, so the wallet goes before the clock and the network
    // it was set up with.
    zarn_test::PaymentNetwork net;
    zarn_test::SteppedClock clock;
    std::unique_ptr<NativeWallet> founder;
    QString genesisKeyImage;
    // The migration that went out, kept for the recovery tests.
    QJsonObject migration;
};

// A skip or a failure here keeps all the other tests from running, so they can take an open
// founder wallet for granted.
void TstNativeWalletFounder::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    founder = std::make_unique<NativeWallet>(net.book(u"founder"_s));
    founder->setClock(clock.source());
    QVERIFY(net.open(*founder, zarn_test::fixedWalletWords(u"founder"_s)));
    // The fixed words are what make this wallet the founder; the wallet that notOffered() opens
    // without them is not one.
    QVERIFY(founder->genesisFounder());
    const std::optional<QJsonObject> available = zarn_test::rpc(
        *founder, u"incoming_transfers"_s, { { u"transfer_type"_s, u"available"_s }, { u"account_index"_s, 0 } });
    QVERIFY(available);
    for (const QJsonValue &output : available->value(u"transfers"_s).toArray()) {
        if (output[u"tx_hash"_s].toString() == zarn_mainnet::genesis_transaction)
            genesisKeyImage = output[u"key_image"_s].toString();
    }
    // The key image stays empty when no available output comes from the genesis transaction, so
    // its length also proves that the wallet holds that output.
    QCOMPARE(genesisKeyImage.size(), 64);
}

// Several tests end with the wallet out of sync on purpose, so each one begins with a fresh poll
// under an empty scenario. The mark comes last, to keep the calls of this sync out of the test's
// counts.
void TstNativeWalletFounder::init()
{
    QVERIFY(net.scenario({}));
    founder->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
    net.mark();
}

void TstNativeWalletFounder::cleanup()
{
    QVERIFY(net.scenario({}));
    if (founder->isCommitted()) {
        // A record left committed goes with its journal; the next test
        // starts from a wallet without one.
        founder->lock();
        QVERIFY(QFile::remove(journalPath()));
        QVERIFY(zarn_test::PaymentNetwork::unlock(*founder));
    }
    // A record that was prepared but never committed has no journal to remove, so the review is
    // cancelled instead.
    founder->cancelReview();
}

bool TstNativeWalletFounder::repairEnds(const QString &text)
{
    // The busy state is read straight after the call, so a repair that did not start gives false
    // at once instead of after 60 seconds. The text and the idle state must hold together, since
    // the text alone could appear before the work ends.
    founder->repairHistory();
    return founder->isBusy() && QTest::qWaitFor([&] { return !founder->isBusy() && status(*founder) == text; }, 60000);
}

bool TstNativeWalletFounder::committedAfterUnlock(const QJsonObject &record)
{
    // The journal is written while the wallet is locked, so that the unlock finds the record as it
    // would after a restart.
    founder->lock();
    if (!zarn_journal::write(journalPath(), record))
        return false;
    // Marked before the unlock, because the unlock may itself start a check of the record and
    // those requests must show up in net.since().
    net.mark();
    return zarn_test::PaymentNetwork::unlock(*founder) && founder->isCommitted();
}

// Has the same seven members as a record the wallet prepares. The amounts keep its rule too:
// genesisAmount - 80000 to the own address plus a fee of 80000 gives genesisAmount again. Owner
// and recipient are both the founder, as a migration pays its own wallet.
QJsonObject TstNativeWalletFounder::recordWithId(const QString &id) const
{
    const QString own = founder->property("address").toString();
    return {
        { u"kind"_s, u"genesis-migration"_s },
        { u"recipient"_s, own },
        { u"owner"_s, own },
        { u"id"_s, id },
        { u"metadata"_s, u"00ff"_s },
        { u"amount"_s, zarn_amount::amountText(zarn_mainnet::genesisAmount - 80000) },
        { u"fee"_s, zarn_amount::amountText(80000) },
    };
}

// True says only that a preparation started and ended, not that it succeeded; the callers read the
// outcome from the status. The first text must be set before the call returns, ahead of any reply.
bool TstNativeWalletFounder::prepareEnds()
{
    founder->prepareGenesisMigration();
    if (!founder->isBusy() || status(*founder) != checking)
        return false;
    return QTest::qWaitFor([this] { return !founder->isBusy(); }, 60000);
}

// Only the founder wallet, open and idle, prepares a migration;
// otherwise nothing changes, not even the status.
void TstNativeWalletFounder::notOffered()
{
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
    // Read once the repair is running, so the comparison below would notice a refused preparation
    // that overwrote the repair's own text.
    const QString repairing = status(*founder);
    founder->prepareGenesisMigration();
    QCOMPARE(status(*founder), repairing);
    QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy(), 60000);
    // Counted from the mark in init(), so this covers both the other wallet and the busy founder.
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), 0);
}

// Every refusal on the way: the available outputs, the key-image status
// and the signed sweep; nothing is prepared in any of them.
void TstNativeWalletFounder::faults_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("text");
    // The column tells how far the preparation got: the checks of outputs and key image stop
    // before the sweep, the checks of its result come after it.
    QTest::addColumn<bool>("swept"); // sweep_dust was asked for

    const auto transfersReplaced = [](const QJsonArray &transfers) {
        return zarn_test::walletRule(
            u"incoming_transfers"_s, { { u"replace"_s, QJsonObject { { u"transfers"_s, transfers } } } });
    };
    // An output that meets every condition for the migration, so a row built on it fails only for
    // the one thing it changes.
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
    // Unlike `replace`, this rule has the sweep performed and puts only the named members over its
    // reply. The rest of the reply stays real, and each row breaks one check.
    const auto sweepMerged = [](const QJsonObject &members) {
        return zarn_test::walletRule(u"sweep_dust"_s, { { u"perform"_s, true }, { u"merge"_s, members } });
    };

    // A failed listing gives the general text without the code, while a failed sweep further down
    // shows its code.
    QTest::newRow("transfers unreadable") << zarn_test::walletRule(
        u"incoming_transfers"_s, { { u"error"_s, QJsonObject { { u"code"_s, -1 }, { u"message"_s, u"injected"_s } } } })
                                          << engineFailed << false;
    // Both entries carry the same key image, yet they are not folded into one: more than one match
    // is refused.
    QTest::newRow("two genesis entries") << transfersReplaced(
        { withImage(QString(64, u'a')), withImage(QString(64, u'a')) })
                                         << unsafe << false;
    // An empty list is no error. It gives the same text as a founder wallet whose migration is
    // done.
    QTest::newRow("no genesis entry") << transfersReplaced({}) << noneLeft << false;
    // Taken by the choice, refused by the key-image check without a request.
    QTest::newRow("upper-case key image")
        << transfersReplaced({ withImage(QString(64, u'A')) }) << unverifiable << false;
    // A spend in the pool is not yet confirmed, so it must not lead to the "spent" text and its
    // advice to repair the history.
    QTest::newRow("spent in the pool") << keyImageReply(2) << unverifiable << false;
    // One key image calls for exactly one state; a second one spoils the reply even though both
    // say unspent.
    QTest::newRow("two key-image states") << QJsonObject { { u"daemon"_s,
        QJsonObject { { u"paths"_s,
            QJsonObject { { u"is_key_image_spent"_s,
                QJsonObject { { u"replace"_s,
                    QJsonObject { { u"status"_s, u"OK"_s }, { u"spent_status"_s, QJsonArray { 0, 0 } } } } } } } } } } }
                                          << unverifiable << false;
    // The state 0 would let the sweep go ahead, so this row shows that the status is checked as
    // well.
    QTest::newRow("daemon busy") << keyImageReply(0, u"BUSY"_s) << unverifiable << false;
    QTest::newRow("sweep refused") << zarn_test::walletRule(
        u"sweep_dust"_s, { { u"error"_s, QJsonObject { { u"code"_s, -4 }, { u"message"_s, u"injected"_s } } } })
                                   << notPrepared + u" (RPC -4)"_s << true;
    // A reply that breaks off carries no RPC error of its own, and the text then shows code 0.
    QTest::newRow("sweep cut short") << zarn_test::walletRule(u"sweep_dust"_s, { { u"reply"_s, u"cut_short"_s } })
                                     << notPrepared + u" (RPC 0)"_s << true;
    QTest::newRow("two transactions") << sweepMerged(
        { { u"tx_hash_list"_s, QJsonArray { QString(64, u'a'), QString(64, u'b') } } })
                                      << notOne << true;
    // Three hex digits do not make whole bytes, so this metadata cannot be a transaction to relay
    // later.
    QTest::newRow("odd-length metadata") << sweepMerged({ { u"tx_metadata_list"_s, QJsonArray { u"abc"_s } } })
                                         << mismatch << true;
    // The sweep must spend the very key image that was checked before it; 64 times "b" stands for
    // some other output.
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
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), swept ? 1 : 0);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
    // Singles out the upper-case key image row, as the other rows with this text put their fault
    // under `daemon`. There the image is refused by its form and the daemon is not asked.
    if (text == unverifiable && !faults.contains(u"daemon"_s))
        QCOMPARE(net.daemonCalls(u"is_key_image_spent"_s), 0);
}

// A genesis output that the daemon reports spent in a block sends the user
// to the history repair; the sync state says so until a pass succeeds.
void TstNativeWalletFounder::spentInBlock()
{
    // Only the reply says spent; the output on the chain is untouched. That is why the next init()
    // can bring the wallet back in sync and sweepAndSend() can still use the output.
    QVERIFY(net.scenario(keyImageReply(1)));
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), spent);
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
    // The migration is mined in the block at the migration height, as the
    // network mined it.
    const qint64 count = net.mine(1);
    // A longer chain would already have passed the migration height, and the transaction could no
    // longer be mined there.
    QVERIFY(count > 0 && count <= zarn_mainnet::migrationHeight);
    if (count < zarn_mainnet::migrationHeight)
        QCOMPARE(net.mine(int(zarn_mainnet::migrationHeight - count)), zarn_mainnet::migrationHeight);
    founder->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
    net.mark();
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), prepared);
    const QJsonObject record = founder->pendingRecord();
    const QString own = founder->property("address").toString();
    QCOMPARE(record.value(u"kind"_s).toString(), u"genesis-migration"_s);
    QCOMPARE(record.value(u"recipient"_s).toString(), own);
    QCOMPARE(record.value(u"owner"_s).toString(), own);
    // Seven members are kind, recipient, owner, id, metadata, amount and fee; an extra one would
    // end up in the journal as well.
    QCOMPARE(record.size(), 7);
    // The output is swept whole, so what does not come back to the wallet must be the fee.
    QCOMPARE(zarn_amount::parseAmount(record.value(u"amount"_s).toString())
            + zarn_amount::parseAmount(record.value(u"fee"_s).toString()),
        zarn_mainnet::genesisAmount);
    // Prepared is not yet committed: the record waits for the user's review and send() has not
    // been called.
    QVERIFY(!founder->isCommitted());
    QCOMPARE(founder->property("review").toMap().value(u"kind"_s).toString(), u"genesis-migration"_s);
    const QJsonObject sweep = zarn_test::requests(net.logPath, u"sweep_dust"_s).constLast();
    // The whole parameter object is compared, so an added or dropped flag fails here. do_not_relay
    // is the one that matters most: without it the sweep would go out before the user has
    // confirmed it.
    QCOMPARE(sweep.value(u"params"_s).toObject(),
        (QJsonObject { { u"do_not_relay"_s, true },
            { u"get_tx_metadata"_s, true },
            { u"get_tx_keys"_s, false },
            { u"get_tx_hex"_s, false } }));
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
    // With the record pending, a second preparation changes nothing.
    const int reads = net.walletCalls(u"incoming_transfers"_s);
    founder->prepareGenesisMigration();
    QVERIFY(!founder->isBusy());
    QCOMPARE(status(*founder), prepared);
    QCOMPARE(founder->pendingRecord(), record);
    QCOMPARE(net.walletCalls(u"incoming_transfers"_s), reads);

    founder->send();
    QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy() && status(*founder) == sent, 60000);
    QCOMPARE(founder->property("transferId").toString(), record.value(u"id"_s).toString());
    // The sweep made on this chain has the known id of the migration. The repair tests below count
    // on it, since the wallet looks for exactly that transaction.
    QCOMPARE(record.value(u"id"_s).toString(), zarn_mainnet::founder_migration);
    QVERIFY(!QFileInfo::exists(net.book(u"founder/relay.json"_s)));
    QVERIFY(founder->pendingRecord().isEmpty());

    // Taken from the copy made before send(), because the wallet no longer has a pending record by
    // now.
    migration = record;

    // Mined at the migration height, then ten confirmations.
    QCOMPARE(net.mine(10), zarn_mainnet::migrationHeight + 10);
    founder->pollSync();
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
    net.mark();
    QVERIFY(prepareEnds());
    QCOMPARE(status(*founder), noneLeft);
    QCOMPARE(net.walletCalls(u"sweep_dust"_s), 0);
}

// A committed migration record is closed only on the chain's word. Before
// the genesis output moved, every answer keeps it committed, its journal
// in place; records that are not the founder's own migration are never
// looked at.
void TstNativeWalletFounder::recoveryBeforeMigration_data()
{
    // Each row replaces members of a record from recordWithId() and always sets the id, which that
    // record starts out without.
    QTest::addColumn<QJsonObject>("change"); // members replaced in the record
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("text"); // empty: never checked

    const QString unknown = QString(64, u'b');
    const QJsonObject known { { u"id"_s, unknown } };
    // The base entry looks like a confirmed transaction with three confirmations, so each row
    // shows that its one changed member is enough to keep the record open.
    const auto listed = [&unknown](const QJsonObject &members) {
        QJsonObject tx { { u"tx_hash"_s, unknown },
            { u"in_pool"_s, false },
            { u"confirmations"_s, 3 },
            { u"double_spend_seen"_s, false } };
        for (auto it = members.begin(); it != members.end(); ++it)
            tx.insert(it.key(), it.value());
        return daemonPath(u"get_transactions"_s,
            { { u"replace"_s,
                QJsonObject {
                    { u"status"_s, u"OK"_s }, { u"txs"_s, QJsonArray { tx } }, { u"missed_tx"_s, QJsonArray() } } } });
    };

    // A daemon that does not know the id proves nothing by itself. The state of the genesis output
    // decides: unspent keeps the record here, spent closes it in recoveryAfterMigration().
    QTest::newRow("unknown to the daemon, genesis unspent") << known << QJsonObject() << notSpent;
    QTest::newRow("id in upper case") << QJsonObject { { u"id"_s, unknown.toUpper() } } << QJsonObject()
                                      << recordUnverifiable;
    // The entry still claims three confirmations, but being in the pool outweighs them.
    QTest::newRow("in the pool") << known << listed({ { u"in_pool"_s, true } }) << awaiting;
    QTest::newRow("double spend seen") << known << listed({ { u"double_spend_seen"_s, true } }) << awaiting;
    QTest::newRow("daemon busy") << known
                                 << daemonPath(u"get_transactions"_s,
                                        { { u"replace"_s, QJsonObject { { u"status"_s, u"BUSY"_s } } } })
                                 << conversionUnverifiable;
    // The daemon answers properly but about another hash, and such an answer must not count for
    // the record.
    QTest::newRow("another transaction listed")
        << known << listed({ { u"tx_hash"_s, QString(64, u'c') } }) << conversionUnverifiable;
    // The kind is compared letter by letter, so this record does not count as a migration at all.
    QTest::newRow("kind in other letter case")
        << QJsonObject { { u"id"_s, unknown }, { u"kind"_s, u"Genesis-Migration"_s } } << QJsonObject() << QString();
    QTest::newRow("recipient another wallet")
        << QJsonObject { { u"id"_s, unknown }, { u"recipient"_s, zarn_mainnet::altar } } << QJsonObject() << QString();
}

void TstNativeWalletFounder::recoveryBeforeMigration()
{
    QFETCH(QJsonObject, change);
    QFETCH(QJsonObject, faults);
    QFETCH(QString, text);

    QJsonObject record = recordWithId(QString());
    for (auto it = change.begin(); it != change.end(); ++it)
        record.insert(it.key(), it.value());
    QVERIFY(net.scenario(faults));
    QVERIFY(committedAfterUnlock(record));
    const QString id = record.value(u"id"_s).toString();
    const QString before = status(*founder);
    // The check after the unlock, or this one when it comes first.
    founder->recoverGenesisMigration();
    // A record that is not the founder's migration starts no work, so this can be checked at once
    // without waiting.
    if (text.isEmpty()) {
        QVERIFY(!founder->isBusy());
        QCOMPARE(status(*founder), before);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy() && status(*founder) == text, 60000);
    }
    // Holds for every row: a refused or undecided check neither drops the record, nor rewrites the
    // journal, nor leaves an archive.
    QVERIFY(founder->isCommitted());
    QCOMPARE(zarn_journal::read(journalPath()).record, record);
    QVERIFY(!QFileInfo::exists(archivePath(id)));
    if (text == recordUnverifiable || text.isEmpty()) {
        for (const QJsonObject &entry : net.since()) {
            const QJsonArray asked = entry.value(u"params"_s).toObject().value(u"txs_hashes"_s).toArray();
            // The lower-case form is looked for too, so an upper-case id that was quietly
            // normalised and then asked about would also fail.
            QVERIFY(!asked.contains(id) && !asked.contains(id.toLower()));
        }
    }
}

// Before the migration the founder's repair is the ordinary one and never
// fetches the migration transaction.
void TstNativeWalletFounder::repairBeforeMigration()
{
    QVERIFY(repairEnds(repaired));
    QCOMPARE(net.walletCalls(u"rescan_blockchain"_s), 1);
    QCOMPARE(net.walletCalls(u"scan_tx"_s), 0);
    // The hash is searched for in every logged request since the mark, whichever method carried
    // it.
    for (const QJsonObject &entry : net.since())
        QVERIFY(!entry.value(u"params"_s)
                     .toObject()
                     .value(u"txs_hashes"_s)
                     .toArray()
                     .contains(zarn_mainnet::founder_migration));
}

// After the migration the repair verifies the mined transaction, backs the
// wallet file up and scans the transaction directly.
void TstNativeWalletFounder::repairAfterMigration_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("text");
    // The backup is made between the first store and the scan, so the rows that fail earlier
    // expect none and the rows that fail in the scan keep theirs.
    QTest::addColumn<bool>("backedUp");

    QTest::newRow("migration not listed")
        << daemonPath(u"get_transactions"_s, { { u"replace"_s, QJsonObject { { u"status"_s, u"BUSY"_s } } } })
        << migrationUnverifiable << false;
    QTest::newRow("first store refused") << zarn_test::walletRule(u"store"_s, rpcError(-1)) << storeBeforeFailed
                                         << false;
    QTest::newRow("scan cut short") << zarn_test::walletRule(u"scan_tx"_s, { { u"reply"_s, u"cut_short"_s } })
                                    << scanFailed + u" (RPC 0)"_s << true;
    QTest::newRow("scan refused") << zarn_test::walletRule(u"scan_tx"_s, rpcError(-13)) << scanFailed + u" (RPC -13)"_s
                                  << true;
    QTest::newRow("verified and scanned") << QJsonObject() << scanned << true;
}

void TstNativeWalletFounder::repairAfterMigration()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, text);
    QFETCH(bool, backedUp);

    QVERIFY2(!migration.isEmpty(), "needs the migration sent by sweepAndSend");
    QVERIFY(net.scenario(faults));
    const QDir book(net.book(u"founder"_s));
    // Backups of earlier rows stay in the same folder, so only the difference counts: the third
    // row that makes one finds at least two there already.
    const QStringList before = book.entryList({ u"zarn.before-genesis-scan-*"_s }, QDir::Files);
    QVERIFY(repairEnds(text));
    const QStringList backups = book.entryList({ u"zarn.before-genesis-scan-*"_s }, QDir::Files);
    QCOMPARE(backups.size(), before.size() + (backedUp ? 1 : 0));
    if (text != scanned) {
        // A failed repair also blocks the sync state, so the wallet does not pass for ready with a
        // history that was not mended.
        QCOMPARE(founder->property("syncStatus").toString(), text);
        QVERIFY(!founder->syncReady());
        return;
    }
    QCOMPARE(founder->property("transferId").toString(), zarn_mainnet::founder_migration);
    QCOMPARE(net.walletCalls(u"scan_tx"_s), 1);
    // The direct scan takes the place of the full rescan that the repair uses before the
    // migration.
    QCOMPARE(net.walletCalls(u"rescan_blockchain"_s), 0);
    // The scan alone does not make the wallet ready. The balance is still being checked, and only
    // the sync that follows ends that.
    QVERIFY(!founder->syncReady());
    QTRY_VERIFY_WITH_TIMEOUT(founder->syncReady() && !founder->isBusy(), 60000);
}

// After the migration a committed record is closed: its journal becomes
// the archive and the founder's repair follows at once.
void TstNativeWalletFounder::recoveryAfterMigration_data()
{
    QTest::addColumn<bool>("unknownId"); // else the real migration
    QTest::addColumn<bool>("archived"); // an archive of the id exists already
    QTest::addColumn<QString>("text");

    QTest::newRow("archive already there") << false << true << notArchived;
    QTest::newRow("confirmed migration") << false << false << scanned;
    // The daemon does not know this id, but the genesis output is spent in a block, so the
    // recorded transaction can no longer go through and the record may be closed.
    QTest::newRow("unknown id, genesis spent") << true << false << scanned;
}

void TstNativeWalletFounder::recoveryAfterMigration()
{
    QFETCH(bool, unknownId);
    QFETCH(bool, archived);
    QFETCH(QString, text);

    QVERIFY2(!migration.isEmpty(), "needs the migration sent by sweepAndSend");
    const QJsonObject record = unknownId ? recordWithId(QString(64, u'd')) : migration;
    const QString id = record.value(u"id"_s).toString();
    const QString archive = archivePath(id);
    // Two rows use the id of the real migration, and the first leaves its file behind. Without
    // this removal the second would be refused as already archived.
    QFile::remove(archive);
    if (archived) {
        QFile existing(archive);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    // Comes after the archive is in place, because the unlock may start the check that already
    // runs into it.
    QVERIFY(committedAfterUnlock(record));
    founder->recoverGenesisMigration();
    QTRY_VERIFY_WITH_TIMEOUT(!founder->isBusy() && status(*founder) == text, 60000);
    if (archived) {
        QVERIFY(founder->isCommitted());
        // An existing archive is not overwritten, and the journal stays as the only copy of the
        // record until it can be archived.
        QCOMPARE(zarn_journal::read(journalPath()).record, record);
        QFile kept(archive);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        return;
    }
    QVERIFY(!founder->isCommitted());
    QVERIFY(founder->pendingRecord().isEmpty());
    QVERIFY(!QFileInfo::exists(journalPath()));
    // The archive must hold the record unchanged, since the journal it came from is gone.
    QCOMPARE(zarn_journal::read(archive).record, record);
    // The repair that follows sets the id of the mined migration.
    QCOMPARE(founder->property("transferId").toString(), zarn_mainnet::founder_migration);
}

QTEST_MAIN(TstNativeWalletFounder)
#include "tst_nativewalletfounder.moc"
