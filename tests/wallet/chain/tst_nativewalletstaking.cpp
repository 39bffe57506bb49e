/*
 * Drives a NativeWallet through staking on a test chain: reading the list of stakes, preparing
 * deposits and withdrawals, sending them and mining them in. The tests share one network and one
 * wallet, so chain height and stakes carry over from test to test, while init() and cleanup()
 * reset the scripted replies, the locale and any open review. A typical test calls load() first,
 * scripts a reply with net.scenario(), calls the wallet and waits in settled(). It then compares
 * the status text, the pending record and the RPC calls logged since net.mark().
 */
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

// The wallet's own Czech texts, most of them compared as a whole with the status, so new wording
// in the wallet must be repeated here letter for letter.
const QString notConfirmed = u"Uzel zatím nepotvrdil aktivaci stakingu."_s;
const QString loadFailed = u"Staking se nepodařilo načíst. Ověř synchronizaci a zkus to znovu."_s;
const QString amountOrTerm = u"Zadej kladnou částku ZARN a vyber dobu vkladu."_s;
const QString preparing = u"Připravuji stakingovou transakci a počítám poplatek…"_s;
const QString prepareFailed
    = u"Stakingovou transakci se nepodařilo připravit. Ověř synchronizaci a dostupný zůstatek."_s;
const QString incomplete = u"Jádro nevrátilo úplné údaje transakce."_s;
const QString reviewText = u"Před odesláním ověř údaje stakingové transakce."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;

// Reads by property name at run time: a renamed property would compile and give an empty list
// here, or false in stakingReady(), so keep the names in step with the wallet.
QVariantList stakes(const NativeWallet &wallet)
{
    return wallet.property("stakes").toList();
}

bool stakingReady(const NativeWallet &wallet)
{
    return wallet.property("stakingReady").toBool();
}

// One element as the child lists it. The principal counts the smallest unit, 100000000 to one
// ZARN, and the empty withdrawal id marks a position still open.
QJsonObject position(const QString &id, int output, qint64 principal, int days)
{
    return { { u"deposit_txid"_s, id },
        { u"output_index"_s, output },
        { u"principal"_s, principal },
        { u"term_days"_s, days },
        { u"withdrawal_txid"_s, QString() } };
}

} // namespace

// Staking against the localnet stand-ins: one chain for the test case, a
// staking day of one block, and a copy of the funded altar wallet that
// stakes. The chain starts below the activation height; the first test
// takes it past.
class TstNativeWalletStaking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void activationHeight();
    void depositAndWithdraw();
    void ambiguousAmount();
    void refusedInput_data();
    void refusedInput();
    void loadFaults_data();
    void loadFaults();
    void prepareFaults_data();
    void prepareFaults();
    void guards();

private:
    bool load();
    // Runs the event loop until the wallet is idle, for at most 60 seconds. It returns false on a
    // timeout, so callers must check the result.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !wallet->isBusy(); }, 60000);
    }

    // Declared before the wallet, because members are destroyed in reverse order and the wallet
    // must go while its network still exists.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> wallet;
};

void TstNativeWalletStaking::initTestCase()
{
    // A skip here, in initTestCase(), skips the tests of the whole class, not just one.
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    // With one block to a day, a term of 30 days is over after 30 mined blocks;
    // depositAndWithdraw() counts on that.
    QVERIFY(net.start({ u"--day-blocks"_s, u"1"_s }));
    wallet = std::make_unique<NativeWallet>(net.book(u"staker"_s));
    QVERIFY(net.open(*wallet, zarn_test::fixedWalletWords(u"altar"_s)));
}

void TstNativeWalletStaking::init()
{
    QVERIFY(net.scenario({}));
    QVERIFY(settled());
    // Every other test runs past the activation height, also when run alone.
    const qint64 count = wallet->networkBlockHeight();
    // The count includes block 0, so the highest block is count - 1 and the count must exceed the
    // activation height. From a count of 9990, 10000 + 1 - 9990 = 11 blocks are mined, which makes
    // block 10000 the highest.
    if (qstrcmp(QTest::currentTestFunction(), "activationHeight") != 0 && count <= zarn_mainnet::stakingHeight)
        QVERIFY(net.mineAndScan(*wallet, int(zarn_mainnet::stakingHeight + 1 - count)));
    // Comes last, so that the calls caused by mining and scanning are not counted in the test.
    net.mark();
}

void TstNativeWalletStaking::cleanup()
{
    // Qt runs cleanup() after a failed test too, so the English locale set in depositAndWithdraw()
    // cannot leak into the next test's amounts.
    QLocale::setDefault(QLocale::c());
    QVERIFY(net.scenario({}));
    QVERIFY(settled());
    // Done once the wallet is idle: a transaction still pending from a test that stopped early
    // would make the next prepareStake() do nothing.
    wallet->cancelReview();
}

// Succeeds only when the wallet came to rest in time, the node confirmed staking and no message is
// left. The last condition also means that a good load clears an older text such as the one shown
// after sending.
bool TstNativeWalletStaking::load()
{
    wallet->loadStakes();
    return settled() && stakingReady(*wallet) && status(*wallet).isEmpty();
}

// Nothing happens while the highest block is below the activation height;
// with block 10000 the list is read and the node confirms staking.
void TstNativeWalletStaking::activationHeight()
{
    const qint64 count = wallet->networkBlockHeight();
    // Blocks cannot be taken back, so the state below the height can be tested only on a chain
    // that has not reached it.
    if (count >= zarn_mainnet::stakingHeight)
        QSKIP("the chain is past the activation height already");
    // Brings the count to exactly 10000, which makes 9999 the highest block: the last height at
    // which staking must still be off.
    QVERIFY(net.mineAndScan(*wallet, int(zarn_mainnet::stakingHeight - count)));
    QCOMPARE(wallet->networkBlockHeight(), zarn_mainnet::stakingHeight);
    QCOMPARE(wallet->property("stakingHeight").toInt(), 10000);

    QSignalSpy changed(wallet.get(), &NativeWallet::changed);
    wallet->loadStakes();
    wallet->prepareStake(u"1"_s, 10);
    // No changed signal at all means that both calls returned before touching any state, not that
    // they failed with a message.
    QCOMPARE(changed.count(), 0);
    QVERIFY(!stakingReady(*wallet));

    QVERIFY(net.mineAndScan(*wallet, 1));
    net.mark();
    QVERIFY(load());
    QCOMPARE(net.walletCalls(u"zarn_stakes"_s), 1);
    // Still empty because Qt runs the slots in the order of their declaration, and the first
    // deposit is made in the test after this one.
    QVERIFY(stakes(*wallet).isEmpty());
}

// A deposit is prepared, reviewed and sent like a payment; once mined it is
// listed, and after its term it is withdrawn the same way.
void TstNativeWalletStaking::depositAndWithdraw()
{
    QVERIFY(load());
    net.mark();
    // The blanks and the decimal comma are part of the test: the input must reach the child as
    // 150000000 units, as the logged parameters show below.
    wallet->prepareStake(u" 1,5 "_s, 30);
    // Compared before the event loop runs again, so the text and the busy state must be set within
    // prepareStake() itself.
    QCOMPARE(status(*wallet), preparing);
    QVERIFY(wallet->isBusy());
    QVERIFY(settled());
    QCOMPARE(status(*wallet), reviewText);
    const QJsonObject deposit = wallet->pendingRecord();
    QCOMPARE(deposit.value(u"kind"_s).toString(), u"stake"_s);
    QCOMPARE(deposit.value(u"amount"_s).toString(), zarn_amount::amountText(150000000));
    QCOMPARE(deposit.value(u"days"_s).toInt(), 30);
    QCOMPARE(deposit.value(u"owner"_s).toString(), wallet->property("address").toString());
    QCOMPARE(deposit.value(u"id"_s).toString().size(), 64);
    QVERIFY(!deposit.value(u"metadata"_s).toString().isEmpty());
    QVERIFY(!deposit.value(u"fee"_s).toString().isEmpty());
    const QVariantMap review = wallet->property("review").toMap();
    QCOMPARE(review.value(u"kind"_s).toString(), u"stake"_s);
    QCOMPARE(review.value(u"days"_s).toInt(), 30);
    const QList<QJsonObject> asked = zarn_test::requests(net.logPath, u"zarn_prepare_stake"_s);
    QCOMPARE(asked.size(), 1);
    const QJsonObject params { { u"amount"_s, 150000000 }, { u"term_days"_s, 30 } };
    // Compares the whole object, so an additional parameter would fail as well as a wrong one.
    QCOMPARE(asked.constLast().value(u"params"_s).toObject(), params);

    // No second preparation while one is pending.
    QSignalSpy changed(wallet.get(), &NativeWallet::changed);
    // The wallet is idle here and the input is valid, so only the pending record can be what stops
    // this call.
    wallet->prepareStake(u"1"_s, 10);
    QCOMPARE(changed.count(), 0);

    wallet->send();
    // Waits for both flags, since the checks below expect the transaction handed over and its
    // record cleared.
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy() && !wallet->isCommitted(); }, 60000));
    QCOMPARE(status(*wallet), sent);
    QVERIFY(wallet->pendingRecord().isEmpty());
    QVERIFY(net.mineAndScan(*wallet, 1));
    QVERIFY(load());
    QCOMPARE(stakes(*wallet).size(), 1);
    const QVariantMap row = stakes(*wallet).constFirst().toMap();
    const QString id = deposit.value(u"id"_s).toString();
    QCOMPARE(row.value(u"id"_s).toString(), id);
    QCOMPARE(row.value(u"amount"_s).toString(), zarn_amount::amountText(150000000));
    QCOMPARE(row.value(u"days"_s).toInt(), 30);
    QCOMPARE(row.value(u"withdrawal"_s).toString(), QString());
    // A withdrawal names its position by deposit id and output index together, so the index is
    // taken from the listed row.
    const int output = row.value(u"output"_s).toInt();

    // The term is not over: the child refuses.
    wallet->prepareWithdrawal(id, output);
    QVERIFY(settled());
    // Unlike the silent guards, this attempt starts and ends with a message: the wallet leaves it
    // to the child to judge whether the term is over.
    QCOMPARE(status(*wallet), prepareFailed);
    QVERIFY(wallet->pendingRecord().isEmpty());

    // In English the list shows the decimal point; the withdrawal's record
    // keeps the form of every record.
    QLocale::setDefault(QLocale(QLocale::English));
    // One block for each of the 30 days, on top of the block that holds the deposit.
    QVERIFY(net.mineAndScan(*wallet, 30));
    QVERIFY(load());
    QCOMPARE(stakes(*wallet).constFirst().toMap().value(u"amount"_s).toString(), u"1.500"_s);
    net.mark();
    wallet->prepareWithdrawal(id, output);
    QVERIFY(settled());
    QCOMPARE(status(*wallet), reviewText);
    const QJsonObject withdrawal = wallet->pendingRecord();
    QCOMPARE(withdrawal.value(u"kind"_s).toString(), u"unstake"_s);
    QCOMPARE(withdrawal.value(u"recipient"_s).toString(), id);
    // The record keeps the comma although the locale is English, while the review shown to the
    // user follows the locale with a point. Both stand for 150000000 units.
    QCOMPARE(withdrawal.value(u"amount"_s).toString(), u"1,500"_s);
    QCOMPARE(wallet->property("review").toMap().value(u"amount"_s).toString(), u"1.500"_s);
    QVERIFY(!withdrawal.contains(u"days"_s));
    const QJsonObject withdrawalParams { { u"deposit_txid"_s, id }, { u"output_index"_s, output } };
    QCOMPARE(zarn_test::requests(net.logPath, u"zarn_prepare_withdrawal"_s).constLast().value(u"params"_s).toObject(),
        withdrawalParams);

    wallet->send();
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy() && !wallet->isCommitted(); }, 60000));
    QCOMPARE(status(*wallet), sent);
    QVERIFY(net.mineAndScan(*wallet, 1));
    QVERIFY(load());
    // A withdrawn position stays in the list and now carries the id of the withdrawal, which is
    // how the wallet can tell it from an open one.
    QCOMPARE(
        stakes(*wallet).constFirst().toMap().value(u"withdrawal"_s).toString(), withdrawal.value(u"id"_s).toString());

    // A withdrawn position, or one that is not listed, is not prepared again.
    net.mark();
    changed.clear();
    wallet->prepareWithdrawal(id, output);
    // This id has the right length, so the call is stopped for not being in the list.
    wallet->prepareWithdrawal(QString(64, u'0'), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(net.walletCalls(u"zarn_prepare_withdrawal"_s), 0);
}

// Each row spoils one thing and keeps the other valid. With nine decimals the amount is a tenth of
// the smallest unit, 0,00000001 ZARN, and cannot be expressed.
void TstNativeWalletStaking::refusedInput_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("days");
    QTest::newRow("45 days") << u"1"_s << 45;
    QTest::newRow("no term") << u"1"_s << 0;
    QTest::newRow("amount 0") << u"0"_s << 30;
    QTest::newRow("amount empty") << QString() << 30;
    QTest::newRow("nine decimals") << u"0,000000001"_s << 30;
    QTest::newRow("negative") << u"-1"_s << 30;
}

// An amount with the other decimal sign is refused with both readings
// rather than staked a thousand times too large or too small.
void TstNativeWalletStaking::ambiguousAmount()
{
    QVERIFY(load());
    net.mark();
    // The point may be a decimal sign, giving 1,5, or group thousands, giving 1500. The status
    // must name both, and it is there without waiting because nothing is started.
    wallet->prepareStake(u"1.500"_s, 30);
    QVERIFY2(status(*wallet).contains(u"1,5 ZARN"_s), qPrintable(status(*wallet)));
    QVERIFY2(status(*wallet).contains(u"1500 ZARN"_s), qPrintable(status(*wallet)));
    QVERIFY(!wallet->isBusy());
    QVERIFY(wallet->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"zarn_prepare_stake"_s), 0);
}

// A refused amount or term gives its text and reaches no child.
void TstNativeWalletStaking::refusedInput()
{
    QFETCH(QString, amount);
    QFETCH(int, days);
    // Staking must be ready first: otherwise prepareStake() would return silently and the text
    // about amount and term would never appear.
    QVERIFY(load());
    net.mark();
    wallet->prepareStake(amount, days);
    QCOMPARE(status(*wallet), amountOrTerm);
    QVERIFY(!wallet->isBusy());
    QVERIFY(wallet->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"zarn_prepare_stake"_s), 0);
}

void TstNativeWalletStaking::loadFaults_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows"); // -1: the earlier rows stay
    const QString id = QString(64, u'a');
    QTest::newRow("error") << QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, -13 } } } } << loadFailed << -1;
    QTest::newRow("cut short") << QJsonObject { { u"reply"_s, u"cut_short"_s } } << loadFailed << -1;
    QTest::newRow("not json") << QJsonObject { { u"reply"_s, u"non_json"_s } } << loadFailed << -1;
    // Only the first of the five elements is kept. The others have an id of 63 characters, output
    // -1, principal 0 and term 0. The reply is readable, so the list is replaced even though
    // staking counts as not confirmed.
    QTest::newRow("active missing, bad elements left out") << QJsonObject { { u"replace"_s,
        QJsonObject { { u"positions"_s,
            QJsonArray { position(id, 0, 5, 10),
                position(QString(63, u'a'), 0, 5, 10),
                position(id, -1, 5, 10),
                position(id, 1, 0, 10),
                position(id, 2, 5, 0) } } } } } << notConfirmed
                                                           << 1;
    QTest::newRow("not active") << QJsonObject {
        { u"replace"_s, QJsonObject { { u"active"_s, false }, { u"positions"_s, QJsonArray {} } } }
    } << notConfirmed << 0;
}

void TstNativeWalletStaking::loadFaults()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, text);
    QFETCH(int, rows);
    // A good load comes first, so that readiness has something to lose and the rows to compare are
    // those of a successful reply.
    QVERIFY(load());
    const QVariantList before = stakes(*wallet);
    QVERIFY(net.scenario(zarn_test::walletRule(u"zarn_stakes"_s, rule)));
    wallet->loadStakes();
    QVERIFY(wallet->isBusy());
    // Readiness is withdrawn as soon as loading starts, not when the reply turns out bad, so no
    // stake can be prepared on an old confirmation.
    QVERIFY(!stakingReady(*wallet));
    QVERIFY(settled());
    QCOMPARE(status(*wallet), text);
    QVERIFY(!stakingReady(*wallet));
    if (rows < 0)
        QCOMPARE(stakes(*wallet), before);
    else
        QCOMPARE(stakes(*wallet).size(), rows);
    // Not ready: no preparation starts.
    net.mark();
    wallet->prepareStake(u"1"_s, 10);
    QVERIFY(!wallet->isBusy());
    QCOMPARE(net.walletCalls(u"zarn_prepare_stake"_s), 0);
}

// Two outcomes are told apart: an error or a broken reply gives the general failure, while a
// readable reply with a missing or impossible field is reported as incomplete.
void TstNativeWalletStaking::prepareFaults_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("text");
    const QString id = QString(64, u'b');
    QTest::newRow("refused") << QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, -17 } } } } << prepareFailed;
    QTest::newRow("cut short") << QJsonObject { { u"reply"_s, u"cut_short"_s } } << prepareFailed;
    // The replacement stands for the whole result, so a key left out here is missing from the
    // reply.
    QTest::newRow("fee missing") << QJsonObject {
        { u"replace"_s, QJsonObject { { u"tx_hash"_s, id }, { u"tx_metadata"_s, u"00"_s } } }
    } << incomplete;
    QTest::newRow("negative fee") << QJsonObject {
        { u"replace"_s, QJsonObject { { u"tx_hash"_s, id }, { u"tx_metadata"_s, u"00"_s }, { u"fee"_s, -1 } } }
    } << incomplete;
    QTest::newRow("metadata empty") << QJsonObject {
        { u"replace"_s, QJsonObject { { u"tx_hash"_s, id }, { u"tx_metadata"_s, QString() }, { u"fee"_s, 1 } } }
    } << incomplete;
    QTest::newRow("short id") << QJsonObject { { u"replace"_s,
        QJsonObject { { u"tx_hash"_s, QString(63, u'b') }, { u"tx_metadata"_s, u"00"_s }, { u"fee"_s, 1 } } } }
                              << incomplete;
}

void TstNativeWalletStaking::prepareFaults()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, text);
    QVERIFY(load());
    QVERIFY(net.scenario(zarn_test::walletRule(u"zarn_prepare_stake"_s, rule)));
    wallet->prepareStake(u"2"_s, 10);
    QVERIFY(settled());
    QCOMPARE(status(*wallet), text);
    // Neither a record nor a review may remain, or a transaction with incomplete data could be
    // offered for sending.
    QVERIFY(wallet->pendingRecord().isEmpty());
    QVERIFY(wallet->property("review").toMap().isEmpty());
}

// A closed wallet, a busy one, or one not in step does nothing.
void TstNativeWalletStaking::guards()
{
    // Constructed but never opened, so the three calls below must return without a signal.
    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy closedChanged(&closed, &NativeWallet::changed);
    closed.loadStakes();
    closed.prepareStake(u"1"_s, 10);
    closed.prepareWithdrawal(QString(64, u'a'), 0);
    QCOMPARE(closedChanged.count(), 0);

    QVERIFY(load());
    // The delay holds the first reply back long enough for the calls below to meet a busy wallet.
    QVERIFY(net.scenario(zarn_test::walletRule(u"zarn_stakes"_s, { { u"delay_ms"_s, 1000 } })));
    wallet->loadStakes();
    QVERIFY(wallet->isBusy());
    net.mark();
    wallet->loadStakes();
    wallet->prepareStake(u"1"_s, 10);
    QVERIFY(settled());
    // The one call counted is that of the first loadStakes(), whose request is logged after
    // mark(); a second accepted call would make it two.
    QCOMPARE(net.walletCalls(u"zarn_stakes"_s), 1);
    QCOMPARE(net.walletCalls(u"zarn_prepare_stake"_s), 0);

    // A new block: the wallet is not in step until its next pass.
    QVERIFY(net.scenario({}));
    QVERIFY(load());
    // Mines without the scan that mineAndScan() adds, which leaves the wallet one block behind.
    QVERIFY(net.mine(1) > 0);
    wallet->refresh();
    net.mark();
    wallet->loadStakes();
    wallet->prepareStake(u"1"_s, 10);
    QCOMPARE(net.walletCalls(u"zarn_stakes"_s) + net.walletCalls(u"zarn_prepare_stake"_s), 0);
    // Lets the wallet catch up, so that the test does not end in the middle of a pass.
    QVERIFY(QTest::qWaitFor([this] { return wallet->syncReady() && !wallet->isBusy(); }, 60000));
}

QTEST_MAIN(TstNativeWalletStaking)
#include "tst_nativewalletstaking.moc"
