// A payment with an attachment whose program is killed after the node took
// the payment and before the attachment was uploaded: the next unlock of the
// book finishes the payment, uploads the attachment exactly once, and the
// recipient opens it.
#include "rpc/booksession.h"
#include "services/inbox/inboxprotocol.h"
#include "shard.h"
#include "wallet/paymentnetwork.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString delivered = u"Platba byla odeslána a její příloha doručena do schránky příjemce."_s;

QJsonObject held(const QString &program, const QString &kind, const QString &name, const QJsonObject &rule)
{
    QJsonObject delayed = rule;
    delayed.insert(u"delay_ms"_s, 5000);
    return { { program, QJsonObject { { kind, QJsonObject { { name, delayed } } } } } };
}

} // namespace

class TstNativeWalletVoiceRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void killedBeforeUpload_data();
    void killedBeforeUpload();

private:
    // Leaves the payer behind as a killed program would: none of its own
    // continuations run again, its child ends, and a new wallet object takes
    // the book over.
    bool abandonPayer();
    int uploads() const;

    zarn_test::PaymentNetwork net;
    zarn_test::SteppedClock clock;
    zarn_test::SteppedClock payeeClock;
    QString payerBook;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
    std::unique_ptr<NativeWallet> abandoned;
};

void TstNativeWalletVoiceRecovery::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
}

void TstNativeWalletVoiceRecovery::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    QVERIFY(net.scenario({}));
    clock = zarn_test::SteppedClock();
    payeeClock = zarn_test::SteppedClock();
    QVERIFY(net.openPair(zarn_test::fixedWalletWords(u"altar"_s), payerBook, payer, payee, clock.source()));
    payee->setClock(payeeClock.source());
    // The payee's first cycle registers its inbox key.
    QVERIFY(QTest::qWaitFor(
        [this] {
            return zarn_inbox::readVoiceJson(payee->directory() + u"/payment-registration.json"_s)
                       .value(u"owner"_s)
                       .toString()
                == payee->property("address").toString();
        },
        30000));
}

void TstNativeWalletVoiceRecovery::cleanup()
{
    QVERIFY(net.scenario({}));
    const bool closed = net.closePair(payer, payee);
    if (abandoned) {
        abandoned->moveToThread(QThread::currentThread());
        abandoned.reset();
    }
    QVERIFY(closed);
}

bool TstNativeWalletVoiceRecovery::abandonPayer()
{
    qint64 pid = -1;
    for (const qint64 candidate : zarn_test::childProcesses(payerBook)) {
        QFile stat(u"/proc/%1/stat"_s.arg(candidate));
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            pid = candidate;
    }
    abandoned = std::move(payer);
    abandoned->moveToThread(nullptr);
    if (pid < 0 || ::kill(pid_t(pid), SIGTERM) != 0)
        return false;
    if (!QTest::qWaitFor([pid] { return zarn_test::processGone(pid); }, 10000))
        return false;
    if (!QFile::remove(QDir(payerBook).filePath(zarn_booksession::lockFileName)))
        return false;
    payer = std::make_unique<NativeWallet>(payerBook);
    payer->setClock(clock.source());
    return net.route(*payer);
}

int TstNativeWalletVoiceRecovery::uploads() const
{
    int count = 0;
    for (const QJsonObject &entry : net.since())
        count
            += entry.value(u"program"_s).toString() == u"inbox"_s && entry.value(u"method"_s).toString() == u"upload"_s;
    return count;
}

void TstNativeWalletVoiceRecovery::killedBeforeUpload_data()
{
    QTest::addColumn<QString>("step");
    // Relayed, the wallet not yet stored: the attachment is only in the relay
    // journal. Journaled in the outbox, the upload on its way: the relay
    // journal is gone.
    QTest::newRow("relayed, before store") << u"store"_s;
    QTest::newRow("outbox written, upload held") << u"upload"_s;
}

void TstNativeWalletVoiceRecovery::killedBeforeUpload()
{
    QFETCH(QString, step);
    const QString to = payee->property("address").toString();
    payer->prepare(to, u"0,2"_s, QString(), u"Díky za večeři"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);
    const QString id = payer->pendingRecord().value(u"id"_s).toString();

    QVERIFY(net.scenario(step == u"store"_s ? held(u"wallet"_s, u"methods"_s, u"store"_s, { { u"drop"_s, true } })
                                            : held(u"inbox"_s, u"actions"_s, u"upload"_s, { { u"drop"_s, true } })));
    net.mark();
    payer->send();
    if (step == u"store"_s) {
        QTRY_COMPARE_WITH_TIMEOUT(net.walletCalls(u"store"_s), 1, 30000);
        QVERIFY(QFileInfo::exists(payerBook + u"/relay.json"_s));
        QVERIFY(!QFileInfo::exists(payerBook + u"/voice-outbox"_s));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(uploads(), 1, 30000);
        QVERIFY(!QFileInfo::exists(payerBook + u"/relay.json"_s));
        QVERIFY(QFileInfo::exists(payerBook + u"/voice-outbox/"_s + id + u".json"_s));
    }
    QVERIFY(abandonPayer());
    QVERIFY(net.scenario({}));

    net.mark();
    payer->access(zarn_test::walletPassword);
    QTRY_COMPARE_WITH_TIMEOUT(status(*payer), delivered, 120000);
    QVERIFY(!QFileInfo::exists(payerBook + u"/relay.json"_s));
    QVERIFY(QDir(payerBook + u"/voice-outbox"_s).isEmpty());
    QCOMPARE(uploads(), 1);

    QVERIFY(net.mineAndScan(*payee, 1));
    // Past the pause between two index requests, which the payee's first
    // cycles began: it asks again now rather than in a minute.
    payeeClock.skip(zarn_inbox::indexPause);
    payee->refreshVoiceIndex();
    QTRY_VERIFY_WITH_TIMEOUT(payee->property("voiceIds").toStringList().contains(id), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(payee->syncReady() && !payee->isBusy(), 60000);
    QSignalSpy messages(payee.get(), &NativeWallet::paymentMessageReceived);
    payee->receiveVoice(id);
    QTRY_COMPARE_WITH_TIMEOUT(messages.count(), 1, 30000);
    QCOMPARE(messages.at(0).at(1).toString(), u"Díky za večeři"_s);
}

QTEST_MAIN(TstNativeWalletVoiceRecovery)
#include "tst_nativewalletvoicerecovery.moc"
