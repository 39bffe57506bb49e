#include "payments/variablesymbol.h"
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString sent = u"Transakce předána uzlu. Čeká na potvrzení v bloku."_s;
const QString notInStep = u"Nejprve dokonči synchronizaci peněženky."_s;
const QString parishLoaded = u"Záznam farnosti načten."_s;
const QString parishCannotOpen = u"Záznam farnosti se nepodařilo otevřít."_s;
const QString parishRefused = u"Záznam farnosti neodpovídá této peněžence nebo neobsahuje platný stav."_s;

// A property that is missing or empty gives an empty map here, so an empty result alone does not
// prove that the name is right.
QVariantMap parishStatus(const NativeWallet &wallet)
{
    return wallet.property("parishStatus").toMap();
}

} // namespace

// Altar offerings and parish records against the localnet stand-ins: a
// fresh wallet funded by mining on the one chain of the test case pays the
// altar, and imports parish records written for its address.
class TstNativeWalletAltar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void offering();
    void offeringGuards();
    void parish_data();
    void parish();
    void parishKeptOnFailure();

private:
    // Runs the event loop for up to 60 s until the wallet is idle. True means only that work has
    // ended, not that it succeeded, so callers check the status text next.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !giver->isBusy(); }, 60000);
    }
    // A parish record for the giver, with `changes` applied, as a file.
    QUrl parishFile(const QJsonObject &changes, qint64 padTo = 0);
    QString address() const { return giver->property("address").toString(); }

    // Declared before giver, and members are destroyed in reverse order, so the network outlives
    // the wallet that uses it.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> giver;
    int files = 0;
    // An hour in the past, so the record is not dated ahead. It is fixed once per run because
    // parish() compares the formatted time with it.
    const qint64 observedAt = QDateTime::currentSecsSinceEpoch() - 3600;
};

void TstNativeWalletAltar::initTestCase()
{
    // A skip here skips every test, so init() and cleanup() do not run while giver is still null.
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    giver = std::make_unique<NativeWallet>(net.book(u"giver"_s));
    QVERIFY(net.open(*giver));
    // Ten mined rewards are spendable after this.
    QVERIFY(net.mineAndScan(*giver, 70, address()));
}

void TstNativeWalletAltar::init()
{
    QVERIFY(net.scenario({}));
    // offering() leaves the wallet a block behind and a payment needs it in step, so wait here.
    // The mark comes last to keep requests made while catching up out of the test's count.
    QVERIFY(QTest::qWaitFor([this] { return giver->syncReady() && !giver->isBusy(); }, 60000));
    net.mark();
}

void TstNativeWalletAltar::cleanup()
{
    QVERIFY(settled());
    // offeringGuards() ends with a payment in review, and prepareAltar() does nothing while one is
    // pending, so it must go before the next test. Settling first avoids cancelling in the middle
    // of a preparation.
    giver->cancelReview();
}

QUrl TstNativeWalletAltar::parishFile(const QJsonObject &changes, qint64 padTo)
{
    // This base record is one the wallet accepts; insert() below replaces the value of a key that
    // is already present, so a row names only what differs.
    QJsonObject record { { u"format"_s, u"ZARN-PARISH-1"_s },
        { u"address"_s, address() },
        { u"genesis"_s, zarn_mainnet::genesis },
        { u"aura"_s, 7 },
        { u"guardians"_s, 12 },
        { u"pending_count"_s, 3 },
        { u"observed"_s, observedAt },
        { u"budget"_s, QJsonObject { { u"available_atoms"_s, 123456789 } } },
        { u"karma"_s, u"purgatory"_s } };
    for (auto it = changes.begin(); it != changes.end(); ++it)
        record.insert(it.key(), it.value());
    QByteArray data = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // Line breaks after the closing brace are still valid JSON, so padding changes the size and
    // nothing else. With padTo at 0 nothing is added.
    if (padTo > data.size())
        data.append(QByteArray(padTo - data.size(), '\n'));
    const QString path = net.book(u"parish-%1.json"_s.arg(++files));
    QFile file(path);
    // A failed open or short write gives an empty URL, which parish() catches with isValid(). On
    // success the file is closed as the function returns, before the wallet reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return {};
    return QUrl::fromLocalFile(path);
}

// An offering is an ordinary payment of its price to the altar with its
// code as the variable symbol; once accepted, its key is the altar receipt.
void TstNativeWalletAltar::offering()
{
    giver->prepareAltar(u"redemption"_s);
    QVERIFY(settled());
    QCOMPARE(status(*giver), reviewText);
    const QJsonObject record = giver->pendingRecord();
    QCOMPARE(record.value(u"altarOffering"_s).toString(), u"redemption"_s);
    QCOMPARE(record.value(u"variableSymbol"_s).toString(), u"11004"_s);
    QCOMPARE(record.value(u"recipient"_s).toString(), zarn_mainnet::altar);
    QCOMPARE(record.value(u"amount"_s).toString(), zarn_amount::amountText(1000000000));
    QCOMPARE(giver->property("review").toMap().value(u"altarOffering"_s).toString(), u"redemption"_s);

    // requests() gives a list whose last entry is the newest. Check that it is not empty first, as
    // constLast() needs an element.
    const QList<QJsonObject> made = zarn_test::requests(net.logPath, u"make_integrated_address"_s);
    QVERIFY(!made.isEmpty());
    const QJsonObject madeParams = made.constLast().value(u"params"_s).toObject();
    QCOMPARE(madeParams.value(u"standard_address"_s).toString(), zarn_mainnet::altar);
    // The code 11004 reaches the network as a payment ID, so the request is compared with its
    // encoded form, not with the digits.
    QCOMPARE(madeParams.value(u"payment_id"_s).toString(), zarn_vs::encode(u"11004"_s));
    // This is read before send(), so the transfer request already goes out during preparation. It
    // carries the amount as a whole number, while the record above keeps it as text.
    const QJsonArray destinations = zarn_test::requests(net.logPath, u"transfer"_s)
                                        .constLast()
                                        .value(u"params"_s)
                                        .toObject()
                                        .value(u"destinations"_s)
                                        .toArray();
    QCOMPARE(destinations.size(), 1);
    QCOMPARE(destinations.at(0).toObject().value(u"amount"_s).toInteger(), 1000000000);

    giver->send();
    // settled() waits only for the busy flag; the committed flag must clear as well before the
    // receipt is read.
    QVERIFY(QTest::qWaitFor([this] { return !giver->isBusy() && !giver->isCommitted(); }, 60000));
    QCOMPARE(status(*giver), sent);
    QCOMPARE(giver->property("altarReceipt").toString(), u"redemption"_s);

    // Not in step: the payment preparation refuses, and the last receipt is
    // gone already.
    QVERIFY(net.mineAndScan(*giver, 1));
    // This block is mined without a scan, which leaves the wallet one block behind the chain.
    QVERIFY(net.mine(1) > 0);
    giver->refresh();
    // Leaves the transfer of the first offering out of the count, so the zero below covers the
    // refused one alone.
    net.mark();
    giver->prepareAltar(u"sermon"_s);
    QCOMPARE(status(*giver), notInStep);
    QCOMPARE(giver->property("altarReceipt").toString(), QString());
    QVERIFY(giver->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);
}

// An unknown key, a closed wallet or a pending payment: nothing happens.
void TstNativeWalletAltar::offeringGuards()
{
    QVERIFY(giver->property("altarAvailable").toBool());
    QCOMPARE(giver->altarPrice(u"candle"_s), 1);
    // Keys are case-sensitive, and an unknown key has the price 0.
    QCOMPARE(giver->altarPrice(u"Candle"_s), 0);

    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy closedChanged(&closed, &NativeWallet::changed);
    closed.prepareAltar(u"candle"_s);
    // The record is valid, so only the closed wallet can be the reason that nothing happens.
    closed.importParish(parishFile({}));
    QCOMPARE(closedChanged.count(), 0);

    QSignalSpy changed(giver.get(), &NativeWallet::changed);
    giver->prepareAltar(u"Candle"_s);
    giver->prepareAltar(QString());
    QCOMPARE(changed.count(), 0);

    giver->prepareAltar(u"candle"_s);
    QVERIFY(settled());
    QCOMPARE(status(*giver), reviewText);
    const QJsonObject pending = giver->pendingRecord();
    net.mark();
    // Forget the signals of the candle payment, so that a count of 0 speaks for the second call
    // alone.
    changed.clear();
    giver->prepareAltar(u"blessing"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(giver->pendingRecord(), pending);
    QCOMPARE(net.since().size(), 0);
}

void TstNativeWalletAltar::parish_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<qint64>("padTo");
    QTest::addColumn<QString>("text");
    // The LL suffix matters: the column is qint64, and Qt Test refuses a plain int in it.
    QTest::newRow("valid") << QJsonObject() << 0LL << parishLoaded;
    // The size limit is inclusive: 16384 bytes load, and one more in the next row is refused.
    QTest::newRow("exactly 16384 bytes") << QJsonObject() << 16384LL << parishLoaded;
    QTest::newRow("16385 bytes") << QJsonObject() << 16385LL << parishRefused;
    QTest::newRow("another wallet's address")
        << QJsonObject { { u"address"_s, zarn_mainnet::founder } } << 0LL << parishRefused;
    QTest::newRow("another network") << QJsonObject { { u"genesis"_s, QString(64, u'1') } } << 0LL << parishRefused;
    // The table is built before the rows run, so 60 s are added for the time in between. The
    // record is 181 s ahead when built and still at least 121 s ahead if imported within a minute.
    QTest::newRow("observed 121 s ahead")
        << QJsonObject { { u"observed"_s, QDateTime::currentSecsSinceEpoch() + 121 + 60 } } << 0LL << parishRefused;
}

void TstNativeWalletAltar::parish()
{
    QFETCH(QJsonObject, changes);
    QFETCH(qint64, padTo);
    QFETCH(QString, text);
    const QUrl source = parishFile(changes, padTo);
    QVERIFY(source.isValid());
    giver->importParish(source);
    QCOMPARE(status(*giver), text);
    QVERIFY(!giver->isBusy());
    // Refused rows end here; what a refusal does to an earlier status is checked in
    // parishKeptOnFailure().
    if (text != parishLoaded)
        return;
    // Some fields change on the way: pending_count becomes waiting, available_atoms becomes the
    // amount text in room, karma is translated and observed becomes local time.
    const QVariantMap expected { { u"aura"_s, 7LL },
        { u"guardians"_s, 12LL },
        { u"waiting"_s, 3LL },
        { u"room"_s, zarn_amount::amountText(123456789) },
        { u"karma"_s, u"pozastavená"_s },
        { u"observed"_s, QDateTime::fromSecsSinceEpoch(observedAt).toString(u"d. M. yyyy hh:mm:ss"_s) } };
    QCOMPARE(parishStatus(*giver), expected);
}

// A refused or unreadable record keeps the last status; another scheme is
// not read at all.
void TstNativeWalletAltar::parishKeptOnFailure()
{
    giver->importParish(parishFile({ { u"karma"_s, u"warning"_s } }));
    QCOMPARE(status(*giver), parishLoaded);
    const QVariantMap loaded = parishStatus(*giver);
    QCOMPARE(loaded.value(u"karma"_s).toString(), u"varování"_s);

    // Karma words must match exactly, so the capital letter is enough to refuse an otherwise valid
    // record.
    giver->importParish(parishFile({ { u"karma"_s, u"Normal"_s } }));
    QCOMPARE(status(*giver), parishRefused);
    QCOMPARE(parishStatus(*giver), loaded);

    giver->importParish(QUrl::fromLocalFile(net.book(u"no such record.json"_s)));
    QCOMPARE(status(*giver), parishCannotOpen);
    QCOMPARE(parishStatus(*giver), loaded);

    // The spy starts after the earlier imports, so a count of 0 shows that the https URL caused no
    // change at all.
    QSignalSpy changed(giver.get(), &NativeWallet::changed);
    giver->importParish(QUrl(u"https://127.0.0.1/parish.json"_s));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(parishStatus(*giver), loaded);

    // Locking clears the parish status, unlike a failed import. The wallet is unlocked again so
    // that the shared giver is left open.
    giver->lock();
    QVERIFY(parishStatus(*giver).isEmpty());
    QVERIFY(zarn_test::PaymentNetwork::unlock(*giver));
}

// The waits above need an event loop, so this test runs with an application object.
QTEST_MAIN(TstNativeWalletAltar)
#include "tst_nativewalletaltar.moc"
