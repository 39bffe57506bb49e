// Payment attachments end to end against the localnet stand-ins: the inbox
// registration, sealing to the recipient, the upload with its transaction
// proof and the outbox journal, the inbox cycle and the opening of text and
// clip on both sides, with the service's faults.
#include "services/inbox/inboxprotocol.h"
#include "shard.h"
#include "wallet/mp3frames.h"
#include "wallet/paymentnetwork.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

const QString registered = u"Příjem zpráv a zvuku je zapnutý pro tuto adresu."_s;
const QString registerFailed
    = u"Příjem zpráv a zvuku se zatím nepodařilo zapnout. Peněženka to zkusí znovu automaticky."_s;
const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString delivered = u"Platba byla odeslána a její příloha doručena do schránky příjemce."_s;
const QString deliveryFailed
    = u"Platba byla odeslána. Příloha je bezpečně uložená a její doručení se zopakuje automaticky."_s;
const QString notRegistered
    = u"Příjemce zatím nemá ověřený příjem příloh nebo služba neodpovídá. Otevření nové peněženky příjem zapne "
      u"automaticky. Platbu lze připravit znovu po obnovení služby nebo bez přílohy."_s;
const QString ownAddress = u"Pro zprávu nebo zvuk k platbě zvol jinou peněženku než tuto."_s;
const QString invalidAttachment = u"Zpráva nebo nahrávka není platná. Zpráva může mít nejvýše 4096 bajtů v UTF-8."_s;
const QString noMessages
    = u"Služba zatím nepodporuje zprávy k platbám. Platba nebyla připravena; zkus to po aktualizaci služby."_s;
const QString opened = u"Zpráva k platbě byla ověřena a dešifrována."_s;
const QString playing = u"Přehrávám ověřený zvuk k platbě."_s;
const QString notAvailable = u"K platbě není dostupná ověřená příloha. Doručení může ještě probíhat."_s;
const QString nothingWaiting = u"Žádné zprávy ani zvukové přílohy nečekají na doručení."_s;

QByteArray oggClip()
{
    QByteArray bytes(600, 'o');
    bytes.replace(0, 4, "OggS");
    return bytes;
}

QJsonObject inboxRule(const QString &action, const QJsonObject &rule)
{
    return { { u"inbox"_s, QJsonObject { { u"actions"_s, QJsonObject { { action, rule } } } } } };
}

QStringList journal(const NativeWallet &wallet, const QString &folder)
{
    return QDir(wallet.directory() + u'/' + folder).entryList({ u"*.json"_s }, QDir::Files, QDir::Name);
}

} // namespace

class TstNativeWalletVoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void quietRegistration();
    void registration_data();
    void registration();
    void refused_data();
    void refused();
    void sendAndOpen_data();
    void sendAndOpen();
    void deliveryRetries();
    void badProofOpensNothing();
    void lockDropsReply();

private:
    bool ready(NativeWallet &wallet)
    {
        return QTest::qWaitFor([&wallet] { return wallet.syncReady() && !wallet.isBusy(); }, 60000);
    }
    QJsonObject inbox() { return net.net.post(u"localnet/inbox"_s, {}); }
    // Asks the inbox service for the wallet's index now: its clock is moved
    // past the pause between two index requests, which the wallet would
    // otherwise wait out (a minute) before asking again.
    static void refreshIndex(NativeWallet &wallet, zarn_test::SteppedClock &walletClock)
    {
        walletClock.skip(zarn_inbox::indexPause);
        wallet.refreshVoiceIndex();
    }
    // Prepares, confirms and relays a payment with an attachment; its id.
    QString pay(const QString &message, const QByteArray &clip, const QString &format);

    zarn_test::PaymentNetwork net;
    zarn_test::SteppedClock clock;
    zarn_test::SteppedClock payeeClock;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
};

void TstNativeWalletVoice::init()
{
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
}

void TstNativeWalletVoice::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    QVERIFY(net.net.inboxUrl().isValid());
    payer = std::make_unique<NativeWallet>(net.book(u"payer"_s));
    payer->setClock(clock.source());
    payee = std::make_unique<NativeWallet>(net.book(u"payee"_s));
    payee->setClock(payeeClock.source());
    QVERIFY(net.open(*payer, zarn_test::fixedWalletWords(u"altar"_s)));
    QVERIFY(net.open(*payee));
}

void TstNativeWalletVoice::cleanup()
{
    QVERIFY(net.scenario({}));
    if (payer && !payer->pendingRecord().isEmpty() && !payer->isCommitted())
        payer->cancelReview();
}

void TstNativeWalletVoice::cleanupTestCase()
{
    payer.reset();
    payee.reset();
}

// Both wallets registered quietly when their first pass ended in step.
void TstNativeWalletVoice::quietRegistration()
{
    const QString address = payee->property("address").toString();
    const QString registration = payee->directory() + u"/payment-registration.json"_s;
    QTRY_COMPARE_WITH_TIMEOUT(inbox().value(u"keys"_s).toObject().value(address).toString().size(), 64, 30000);
    // The wallet writes its file once the inbox's answer has come back.
    QTRY_COMPARE_WITH_TIMEOUT(zarn_inbox::readVoiceJson(registration).value(u"owner"_s).toString(), address, 30000);
    const QJsonObject file = zarn_inbox::readVoiceJson(registration);
    QCOMPARE(file.value(u"key"_s).toString(), inbox().value(u"keys"_s).toObject().value(address).toString());
    QCOMPARE(file.value(u"version"_s).toInt(), 1);
    QCOMPARE(status(*payee), QString());
    QCOMPARE(int(QFile::permissions(registration) & 0x0077), 0);
}

// The user's registration through the real transport: only a reply with
// status 200, at most 1 MiB and "ok" true counts; a redirect is not followed.
void TstNativeWalletVoice::registration_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("status");
    QTest::newRow("good reply") << QJsonObject() << registered;
    QTest::newRow("reply of 1048576 bytes") << QJsonObject { { u"pad_to"_s, zarn_inbox::replyLimit } } << registered;
    QTest::newRow("reply of 1048577 bytes")
        << QJsonObject { { u"pad_to"_s, zarn_inbox::replyLimit + 1 } } << registerFailed;
    QTest::newRow("ok as a string") << QJsonObject { { u"merge"_s, QJsonObject { { u"ok"_s, u"true"_s } } } }
                                    << registerFailed;
    QTest::newRow("redirect") << QJsonObject { { u"http_status"_s, 302 } } << registerFailed;
    QTest::newRow("not JSON") << QJsonObject { { u"reply"_s, u"non_json"_s } } << registerFailed;
    QTest::newRow("connection dropped") << QJsonObject { { u"drop"_s, true } } << registerFailed;
    // 4 KiB at 20 bytes a second: over three minutes of bytes that each
    // restart the transfer time-out; the request ends at its 15 s all the same.
    QTest::newRow("trickling reply") << QJsonObject { { u"drip_bytes_per_second"_s, 20 }, { u"pad_to"_s, 4096 } }
                                     << registerFailed;
}

void TstNativeWalletVoice::registration()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, status);
    QVERIFY(net.scenario(rule.isEmpty() ? QJsonObject() : inboxRule(u"register"_s, rule)));
    QVERIFY(ready(*payee));
    payee->registerVoice();
    QVERIFY(payee->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!payee->isBusy(), 30000);
    QCOMPARE(::status(*payee), status);
}

void TstNativeWalletVoice::refused_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("asked"); // the inbox service was asked for the key

    QTest::newRow("own address") << u"own"_s << u"Díky"_s << QJsonObject() << ownAddress << false;
    QTest::newRow("control character") << u"payee"_s << u"a\u0007"_s << QJsonObject() << invalidAttachment << false;
    QTest::newRow("unregistered recipient") << u"unregistered"_s << u"Díky"_s << QJsonObject() << notRegistered << true;
    QTest::newRow("service without messages")
        << u"payee"_s << u"Díky"_s
        << inboxRule(u"key"_s, { { u"merge"_s, QJsonObject { { u"formats"_s, QJsonArray { u"ogg"_s } } } } })
        << noMessages << true;
    QTest::newRow("key of another wallet")
        << u"payee"_s << u"Díky"_s
        << inboxRule(u"key"_s, { { u"merge"_s, QJsonObject { { u"key"_s, QString(64, u'1') } } } }) << notRegistered
        << true;
    QTest::newRow("upper-case key") << u"payee"_s << u"Díky"_s
                                    << inboxRule(u"key"_s,
                                           { { u"merge"_s, QJsonObject { { u"key"_s, QString(64, u'A') } } } })
                                    << notRegistered << true;
    QTest::newRow("service down") << u"payee"_s << u"Díky"_s << inboxRule(u"key"_s, { { u"drop"_s, true } })
                                  << notRegistered << true;
}

void TstNativeWalletVoice::refused()
{
    QFETCH(QString, to);
    QFETCH(QString, message);
    QFETCH(QJsonObject, faults);
    QFETCH(QString, status);
    QFETCH(bool, asked);

    const QString address = to == u"own"_s ? payer->property("address").toString()
        : to == u"payee"_s                 ? payee->property("address").toString()
                                           : zarn_mainnet::founder;
    QVERIFY(net.scenario(faults));
    QVERIFY(ready(*payer));
    net.mark();
    payer->prepare(address, u"0,2"_s, QString(), message);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(::status(*payer), status);
    QVERIFY(payer->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);
    int keyRequests = 0;
    for (const QJsonObject &entry : net.since())
        keyRequests += entry.value(u"program"_s).toString() == u"inbox"_s;
    QCOMPARE(keyRequests > 0, asked);
}

QString TstNativeWalletVoice::pay(const QString &message, const QByteArray &clip, const QString &format)
{
    const QString to = payee->property("address").toString();
    if (!ready(*payer))
        return {};
    if (clip.isEmpty())
        payer->prepare(to, u"0,2"_s, QString(), message);
    else
        payer->prepareWithVoice(to, u"0,2"_s, QString(), clip, format, message);
    if (!QTest::qWaitFor([this] { return !payer->isBusy(); }, 30000) || status(*payer) != reviewText)
        return {};
    const QString id = payer->pendingRecord().value(u"id"_s).toString();
    payer->send();
    return id;
}

void TstNativeWalletVoice::sendAndOpen_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("clip");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("sealedFormat");

    QTest::newRow("message and Ogg clip") << u"Díky za večeři"_s << oggClip() << u"ogg"_s << u"payment-v1"_s;
    QTest::newRow("message alone") << u"  Díky\n"_s << QByteArray() << QString() << u"payment-v1"_s;
    QTest::newRow("MP3 clip alone") << QString() << mp3frames::frames(20) << u"mp3"_s << u"mp3"_s;
}

// A pays B with an attachment: it is sealed twice, journaled on acceptance,
// uploaded with a proof, listed for B after the block and opened by both.
void TstNativeWalletVoice::sendAndOpen()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, clip);
    QFETCH(QString, format);
    QFETCH(QString, sealedFormat);

    const QString to = payee->property("address").toString();
    QVERIFY(ready(*payer));
    if (clip.isEmpty())
        payer->prepare(to, u"0,2"_s, QString(), message);
    else
        payer->prepareWithVoice(to, u"0,2"_s, QString(), clip, format, message);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);
    const QJsonObject record = payer->pendingRecord();
    const QJsonObject voice = record.value(u"voice"_s).toObject();
    const QJsonObject local = record.value(u"voiceLocal"_s).toObject();
    QCOMPARE(voice.value(u"to"_s).toString(), to);
    QCOMPARE(voice.value(u"format"_s).toString(), sealedFormat);
    QCOMPARE(voice.value(u"key"_s).toString(), inbox().value(u"keys"_s).toObject().value(to).toString());
    QCOMPARE(local.value(u"format"_s).toString(), sealedFormat);
    QVERIFY(!voice.value(u"ciphertext"_s).toString().isEmpty());
    QVERIFY(voice.value(u"ciphertext"_s) != local.value(u"ciphertext"_s));
    QCOMPARE(record.value(u"hasMessage"_s).toBool(), !message.isEmpty());
    QCOMPARE(record.value(u"hasAudio"_s).toBool(), !clip.isEmpty());
    QCOMPARE(record.value(u"historyDestinations"_s).toArray().size(), 1);
    const QString id = record.value(u"id"_s).toString();

    payer->send();
    QTRY_COMPARE_WITH_TIMEOUT(status(*payer), delivered, 60000);
    QVERIFY(journal(*payer, u"voice-outbox"_s).isEmpty());
    QCOMPARE(journal(*payer, u"voice-sent"_s).contains(id + u".json"_s), true);
    const QFile::Permissions permissions = QFile::permissions(payer->directory() + u"/voice-sent/"_s + id + u".json"_s);
    QCOMPARE(int(permissions & 0x0077), 0);
    int stored = 0;
    for (const QJsonValue &entry : inbox().value(u"attachments"_s).toArray())
        stored += entry.toObject().value(u"id"_s).toString() == id;
    QCOMPARE(stored, 1);

    // After the block the recipient's cycle lists it; opening it proves,
    // decrypts and hands out text, then audio.
    QVERIFY(net.mineAndScan(*payee, 1));
    refreshIndex(*payee, payeeClock);
    QTRY_VERIFY_WITH_TIMEOUT(payee->property("voiceIds").toStringList().contains(id), 60000);
    QVERIFY(ready(*payee));
    QSignalSpy messages(payee.get(), &NativeWallet::paymentMessageReceived);
    QSignalSpy clips(payee.get(), &NativeWallet::voiceReceived);
    payee->receiveVoice(id);
    QTRY_VERIFY_WITH_TIMEOUT(!payee->isBusy(), 30000);
    QCOMPARE(status(*payee), message.isEmpty() ? playing : opened);
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages.at(0), (QList<QVariant> { id, message }));
    QCOMPARE(clips.count(), clip.isEmpty() ? 0 : 1);
    if (!clip.isEmpty())
        QCOMPARE(clips.at(0), (QList<QVariant> { clip, format }));
    QVERIFY(journal(*payee, u"voice-inbox"_s).contains(id + u".json"_s));
    QVERIFY(journal(*payee, u"voice-played"_s).contains(id + u".json"_s));
    // The status line goes with its action: the end of the clip's playback
    // takes the playback's line, a turn to another chapter the message's.
    payee->setAudioBusy(true);
    payee->setAudioBusy(false);
    QCOMPARE(status(*payee), message.isEmpty() ? QString() : opened);
    payee->clearAttachmentStatus();
    QCOMPARE(status(*payee), QString());

    // The sender opens its own copy from its history.
    QVERIFY(net.mineAndScan(*payer, 0) || ready(*payer));
    refreshIndex(*payer, clock);
    QTRY_VERIFY_WITH_TIMEOUT(payer->property("voiceIds").toStringList().contains(id), 60000);
    QVERIFY(ready(*payer));
    QSignalSpy ownMessages(payer.get(), &NativeWallet::paymentMessageReceived);
    QSignalSpy ownClips(payer.get(), &NativeWallet::voiceReceived);
    payer->receiveVoice(id);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(ownMessages.count(), message.isEmpty() ? 0 : 1);
    QCOMPARE(ownClips.count(), clip.isEmpty() ? 0 : 1);
    // A later status is no attachment's and stays.
    payer->finish(StatusText::verbatim(u"Jiný stav"_s));
    payer->setAudioBusy(true);
    payer->setAudioBusy(false);
    payer->clearAttachmentStatus();
    QCOMPARE(status(*payer), u"Jiný stav"_s);
}

// A failed upload keeps the outbox file and backs off; the retry delivers
// it once, and an empty outbox says so.
void TstNativeWalletVoice::deliveryRetries()
{
    QVERIFY(net.scenario(inboxRule(u"upload"_s, { { u"http_status"_s, 503 } })));
    const QString id = pay(u"Znovu"_s, QByteArray(), QString());
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(status(*payer), deliveryFailed, 60000);
    QCOMPARE(journal(*payer, u"voice-outbox"_s), QStringList { id + u".json"_s });

    // Not due yet: the background check leaves it.
    net.mark();
    payer->refreshVoiceIndex();
    QTest::qWait(500);
    QCOMPARE(net.walletCalls(u"get_tx_proof"_s), 0);

    QVERIFY(net.scenario({}));
    clock.skip(31);
    QVERIFY(ready(*payer));
    payer->retryVoice();
    QTRY_COMPARE_WITH_TIMEOUT(status(*payer), delivered, 60000);
    QVERIFY(journal(*payer, u"voice-outbox"_s).isEmpty());
    int stored = 0;
    for (const QJsonValue &entry : inbox().value(u"attachments"_s).toArray())
        stored += entry.toObject().value(u"id"_s).toString() == id;
    QCOMPARE(stored, 1);

    QVERIFY(ready(*payer));
    payer->retryVoice();
    QCOMPARE(status(*payer), nothingWaiting);
}

// An attachment whose proof does not vouch for its bytes opens nothing.
void TstNativeWalletVoice::badProofOpensNothing()
{
    const QString id = pay(u"Podvrh"_s, QByteArray(), QString());
    QVERIFY(!id.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(status(*payer), delivered, 60000);
    QVERIFY(net.mineAndScan(*payee, 1));
    refreshIndex(*payee, payeeClock);
    QTRY_VERIFY_WITH_TIMEOUT(payee->property("voiceIds").toStringList().contains(id), 60000);
    QVERIFY(ready(*payee));

    // A proof of the right payment but for other bytes: the stand-in signs
    // what the payer asks, so ask it for a proof bound to another digest.
    const auto other = zarn_test::rpc(*payer,
        u"get_tx_proof"_s,
        { { u"txid"_s, id },
            { u"address"_s, payee->property("address").toString() },
            { u"message"_s,
                zarn_inbox::proofMessage(
                    payee->property("address").toString(), id, QString(64, u'0'), u"payment-v1"_s) } });
    QVERIFY(other);
    QVERIFY(net.scenario(
        inboxRule(u"inbox"_s, { { u"merge"_s, QJsonObject { { u"proof"_s, other->value(u"signature"_s) } } } })));
    QSignalSpy messages(payee.get(), &NativeWallet::paymentMessageReceived);
    payee->receiveVoice(id);
    QTRY_VERIFY_WITH_TIMEOUT(!payee->isBusy(), 30000);
    QCOMPARE(status(*payee), notAvailable);
    QCOMPARE(messages.count(), 0);
    QVERIFY(!journal(*payee, u"voice-inbox"_s).contains(id + u".json"_s));
}

// A reply that arrives after the lock runs nothing: the lock's own state
// stands. Runs last, it closes the payee.
void TstNativeWalletVoice::lockDropsReply()
{
    QVERIFY(net.scenario(inboxRule(u"register"_s, { { u"delay_ms"_s, 1500 } })));
    QVERIFY(ready(*payee));
    QFile::remove(payee->directory() + u"/payment-registration.json"_s);
    net.mark();
    payee->registerVoice();
    QVERIFY(payee->isBusy());
    const auto registering = [this]() {
        for (const QJsonObject &entry : net.since()) {
            if (entry.value(u"program"_s).toString() == u"inbox"_s
                && entry.value(u"method"_s).toString() == u"register"_s)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(registering(), 20000); // the request is with the service now
    payee->lock();
    const QString locked = status(*payee);
    QTest::qWait(2500);
    QCOMPARE(status(*payee), locked);
    QVERIFY(!payee->isBusy());
    QVERIFY(!QFile::exists(payee->directory() + u"/payment-registration.json"_s));
}

QTEST_MAIN(TstNativeWalletVoice)
#include "tst_nativewalletvoice.moc"
