/*
 * Checks two kinds of signature that NativeWallet makes with its spend key: the proof of control
 * over its address, and the answer to a login challenge of the miner pool. One wallet on one test
 * network serves all tests, and it keeps its last proof and signature from one test to the next;
 * the refusal tests use that to show that a failure leaves them alone. Signing runs in the
 * background, so each test waits for the wallet to fall idle before it reads the results. Faults
 * come in through net.scenario(), and calls are counted since the last net.mark().
 */
#include "wallet/paymentnetwork.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::rpcError;

namespace {

// Compared whole with the wallet's texts. A failed proof reports through genesisError, while the
// login reports through the general status.
const QString wrongPassword = u"Heslo nesouhlasí."_s;
const QString notSigned = u"Podpis se nepodařilo vytvořit a ověřit. Zkus to znovu."_s;
const QString challengeRefusedText = u"Výzva neodpovídá této adrese a síti ZARN."_s;
const QString loginReady = u"Podpis je připraven pro přihlášení těžaře."_s;
const QString notCompleted = u"Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."_s;

// A property that does not exist gives an empty string as well, so a misspelt name would pass a
// check for emptiness unnoticed.
QString text(const NativeWallet &wallet, const char *name)
{
    return wallet.property(name).toString();
}

// An unreadable file gives empty bytes, so a comparison with a proof known to be non-empty fails
// instead of passing by chance.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The address-control proof and the miner pool login against the localnet
// stand-ins: one fresh wallet on the chain of the test case signs, and its
// child verifies what was signed.
class TstNativeWalletGenesis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void message();
    void proof();
    void proofRefused_data();
    void proofRefused();
    void copyAndSave();
    void saveRefused();
    void manaLogin();
    void challengeRefused_data();
    void challengeRefused();
    void manaLoginNoAnswer();
    void lockClears();

private:
    // Signs the proof with the right password and waits for the end.
    bool signProof();
    // Whether the child takes `signature` of `data` as this wallet's
    // spend-key signature.
    bool verifies(const QString &data, const QString &signature);
    QString address() const { return text(*wallet, "address"); }
    QString challenge() const
    {
        // Four fields divided by "|": the tag, the genesis id, the wallet's address and the nonce.
        // "00ff" taken 16 times gives a nonce of 64 lower-case hex digits.
        return u"ZARN-MANA-POOL-LOGIN/1|"_s + zarn_mainnet::genesis + u'|' + address() + u'|' + u"00ff"_s.repeated(16);
    }

    // Declared before the wallet, so the network is destroyed after the wallet that uses it.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> wallet;
};

// A skip or a failure here keeps all the other tests from running, so they can rely on an open
// wallet.
void TstNativeWalletGenesis::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    wallet = std::make_unique<NativeWallet>(net.book(u"signer"_s));
    QVERIFY(net.open(*wallet));
}

void TstNativeWalletGenesis::init()
{
    QVERIFY(net.scenario({}));
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    // Marked only once the wallet is idle, so that calls still running from before do not enter
    // the test's counts.
    net.mark();
}

void TstNativeWalletGenesis::cleanup()
{
    QVERIFY(net.scenario({}));
    // A test that fails midway returns at once and may leave a signing in progress; it has to end
    // before the next test begins.
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
}

// True means only that the signing has ended, well or badly. proofRefused() relies on this when it
// waits for a failure.
bool TstNativeWalletGenesis::signProof()
{
    wallet->signGenesisAddress(zarn_test::walletPassword);
    return QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000);
}

bool TstNativeWalletGenesis::verifies(const QString &data, const QString &signature)
{
    // Asks the child directly, so the result does not rest on the wallet's own check. The request
    // counts as a "verify" call, so a test that counts those must do so before it calls this.
    const std::optional<QJsonObject> result = zarn_test::rpc(
        *wallet, u"verify"_s, { { u"data"_s, data }, { u"address"_s, address() }, { u"signature"_s, signature } });
    return result && result->value(u"good"_s).toBool() && result->value(u"signature_type"_s) == u"spend"_s;
}

void TstNativeWalletGenesis::message()
{
    QCOMPARE(text(*wallet, "genesisMessage"),
        u"ZARN-GENESIS-ADDRESS-CONTROL/1|"_s + zarn_mainnet::genesis + u'|' + address());
    // A wallet that was never opened has no address to put into the message, so the whole message
    // is empty, not just its last field.
    NativeWallet closed(net.book(u"closed"_s));
    QCOMPARE(text(closed, "genesisMessage"), QString());
}

// A wrong password starts nothing; the right one gives a proof that the
// child verified, serialised compactly in the document's order.
void TstNativeWalletGenesis::proof()
{
    // Counts the change signals, to show that the wrong password is reported exactly once.
    QSignalSpy changed(wallet.get(), &NativeWallet::changed);
    wallet->signGenesisAddress(u"not the password"_s);
    QCOMPARE(text(*wallet, "genesisError"), wrongPassword);
    QVERIFY(!wallet->isBusy());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(net.walletCalls(u"sign"_s), 0);

    wallet->signGenesisAddress(zarn_test::walletPassword);
    QVERIFY(wallet->property("genesisSigning").toBool());
    QVERIFY(wallet->isBusy());
    QCOMPARE(text(*wallet, "genesisError"), QString());
    // A second request while signing does nothing.
    wallet->signGenesisAddress(zarn_test::walletPassword);
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    // One call of each kind shows both that the second request was dropped and that the wallet had
    // its own signature verified before offering the proof.
    QCOMPARE(net.walletCalls(u"sign"_s), 1);
    QCOMPARE(net.walletCalls(u"verify"_s), 1);
    QCOMPARE(text(*wallet, "genesisError"), QString());
    const QString proof = text(*wallet, "genesisProof");
    const QJsonObject document = QJsonDocument::fromJson(proof.toUtf8()).object();
    const QString message = text(*wallet, "genesisMessage");
    const QString signature = document.value(u"signature"_s).toString();
    // The document was parsed only to get the signature. Rebuilding the text by hand and comparing
    // it whole fixes the order of the members and the absence of spaces, which a comparison of
    // JSON objects would not notice.
    QCOMPARE(proof,
        u"{\"address\":\""_s + address() + u"\",\"message\":\""_s + message + u"\",\"signature\":\""_s + signature
            + u"\"}"_s);
    QVERIFY(verifies(message, signature));
    const QJsonObject signParams
        = zarn_test::requests(net.logPath, u"sign"_s).constLast().value(u"params"_s).toObject();
    // The signature type is asked for explicitly, because the proof must come from the spend key;
    // a view-key signature is refused in proofRefused().
    QCOMPARE(signParams, (QJsonObject { { u"data"_s, message }, { u"signature_type"_s, u"spend"_s } }));
}

void TstNativeWalletGenesis::proofRefused_data()
{
    // The method says which of the two calls gets the fault: the signing itself or the check that
    // follows it.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QJsonObject>("rule");
    const auto verification = [](const QJsonObject &result) { return QJsonObject { { u"replace"_s, result } }; };
    QTest::newRow("sign refused") << u"sign"_s << rpcError(-1);
    QTest::newRow("sign cut short") << u"sign"_s << QJsonObject { { u"reply"_s, u"cut_short"_s } };
    QTest::newRow("verify refused") << u"verify"_s << rpcError(-2);
    // A good spend-key signature in every other respect, so only the version can be the reason for
    // the refusal.
    QTest::newRow("version 1") << u"verify"_s
                               << verification({ { u"good"_s, true },
                                      { u"version"_s, 1 },
                                      { u"signature_type"_s, u"spend"_s } });
    QTest::newRow("view key") << u"verify"_s
                              << verification(
                                     { { u"good"_s, true }, { u"version"_s, 2 }, { u"signature_type"_s, u"view"_s } });
    QTest::newRow("not good") << u"verify"_s << verification({ { u"good"_s, false } });
    // Only the sign reply is false here. The verify call has no rule, so the child itself has to
    // turn the signature down.
    QTest::newRow("signature replaced") << u"sign"_s
                                        << QJsonObject { { u"replace"_s,
                                               QJsonObject { { u"signature"_s, u"SigV2forged"_s } } } };
}

// A failed signing leaves the error and keeps the earlier proof.
void TstNativeWalletGenesis::proofRefused()
{
    QFETCH(QString, method);
    QFETCH(QJsonObject, rule);
    // Makes the earlier proof before any fault is set, so that a row can also run on its own.
    if (text(*wallet, "genesisProof").isEmpty())
        QVERIFY(signProof());
    const QString earlier = text(*wallet, "genesisProof");
    QVERIFY(!earlier.isEmpty());
    const QString status = text(*wallet, "status");
    QVERIFY(net.scenario(zarn_test::walletRule(method, rule)));
    QVERIFY(signProof());
    QVERIFY(!wallet->property("genesisSigning").toBool());
    QCOMPARE(text(*wallet, "genesisError"), notSigned);
    QCOMPARE(text(*wallet, "genesisProof"), earlier);
    // The wallet's status is not the proof's business.
    QCOMPARE(text(*wallet, "status"), status);
}

void TstNativeWalletGenesis::copyAndSave()
{
    QVERIFY(signProof());
    const QString proof = text(*wallet, "genesisProof");
    QVERIFY(!proof.isEmpty());

    // Cleared first, so that a proof copied earlier cannot make the comparison pass.
    QGuiApplication::clipboard()->clear();
    QVERIFY(wallet->copyGenesisProof());
    QCOMPARE(QGuiApplication::clipboard()->text(), proof);

    // The upper-case ending shows that the file extension is accepted in any letter case.
    const QString path = net.book(u"ZARN-genesis-proof.JSON"_s);
    QVERIFY(wallet->saveGenesisProof(QUrl::fromLocalFile(path)));
    QCOMPARE(bytesOf(path), proof.toUtf8());
    // Saved again over the first file.
    QVERIFY(wallet->saveGenesisProof(QUrl::fromLocalFile(path)));
    QCOMPARE(bytesOf(path), proof.toUtf8());
}

// Destinations that are refused leave nothing behind; without a proof or an
// open wallet nothing is copied or saved.
void TstNativeWalletGenesis::saveRefused()
{
    // With a proof at hand, the refusals below can only be due to the destination.
    QVERIFY(signProof());
    const QString folder = net.book(u"saves"_s);
    QVERIFY(QDir().mkpath(folder));
    // Three reasons for a refusal in turn: an ending other than json, a folder that does not
    // exist, and an address that is not a local file.
    QVERIFY(!wallet->saveGenesisProof(QUrl::fromLocalFile(folder + u"/proof.txt"_s)));
    QVERIFY(!wallet->saveGenesisProof(QUrl::fromLocalFile(folder + u"/missing/proof.json"_s)));
    QVERIFY(!wallet->saveGenesisProof(QUrl(u"https://127.0.0.1/proof.json"_s)));
    // Hidden entries are listed too, so a temporary file left over or a folder "missing" created
    // on the way would show.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    NativeWallet closed(net.book(u"closed"_s));
    QVERIFY(!closed.copyGenesisProof());
    QVERIFY(!closed.saveGenesisProof(QUrl::fromLocalFile(folder + u"/closed.json"_s)));
    QVERIFY(!QFileInfo::exists(folder + u"/closed.json"_s));
}

void TstNativeWalletGenesis::manaLogin()
{
    wallet->signManaLogin(challenge());
    QVERIFY(wallet->isBusy());
    QCOMPARE(text(*wallet, "manaSignature"), QString());
    // Busy: a second challenge is not taken.
    wallet->signManaLogin(challenge());
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    QCOMPARE(text(*wallet, "status"), loginReady);
    QCOMPARE(net.walletCalls(u"sign"_s), 1);
    const QString signature = text(*wallet, "manaSignature");
    QVERIFY(!signature.isEmpty());
    // Verified against the full challenge, which shows that the text was signed exactly as it was
    // given.
    QVERIFY(verifies(challenge(), signature));
}

void TstNativeWalletGenesis::challengeRefused_data()
{
    QTest::addColumn<QString>("suffix"); // appended to a valid challenge
    QTest::addColumn<QString>("nonce"); // replaces the valid nonce when set
    // The single "|" opens a fifth field that is empty, and even that is too many.
    QTest::newRow("fifth field") << u"|"_s << QString();
    QTest::newRow("upper-case nonce") << QString() << u"00FF"_s.repeated(16);
    // Only hex digits, but one short of 64, so the length alone must lead to the refusal.
    QTest::newRow("nonce of 63") << QString() << u"0"_s.repeated(63);
    QTest::newRow("trailing space") << u" "_s << QString();
}

// A refused challenge keeps the last signature and reaches no child.
void TstNativeWalletGenesis::challengeRefused()
{
    QFETCH(QString, suffix);
    QFETCH(QString, nonce);
    if (text(*wallet, "manaSignature").isEmpty()) {
        wallet->signManaLogin(challenge());
        QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    }
    const QString earlier = text(*wallet, "manaSignature");
    QVERIFY(!earlier.isEmpty());
    // The signing just above may have made a "sign" call after the mark in init(), and the count
    // below must start at zero.
    net.mark();
    QString refused = challenge() + suffix;
    if (!nonce.isEmpty())
        refused = refused.left(refused.lastIndexOf(u'|') + 1) + nonce;
    wallet->signManaLogin(refused);
    QCOMPARE(text(*wallet, "status"), challengeRefusedText);
    QVERIFY(!wallet->isBusy());
    QCOMPARE(text(*wallet, "manaSignature"), earlier);
    QCOMPARE(net.walletCalls(u"sign"_s), 0);

    // Another wallet's challenge.
    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy closedChanged(&closed, &NativeWallet::changed);
    closed.signManaLogin(challenge());
    // The challenge names the signer's address, and this wallet is not open. It ignores the
    // challenge without any signal, so not even a status text is reported.
    QCOMPARE(closedChanged.count(), 0);
}

// The child does not answer: busy during the call, then the client's own
// failure text and no signature.
void TstNativeWalletGenesis::manaLoginNoAnswer()
{
    QVERIFY(net.scenario(zarn_test::walletRule(u"sign"_s, { { u"reply"_s, u"cut_short"_s } })));
    wallet->signManaLogin(challenge());
    QVERIFY(wallet->isBusy());
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    QCOMPARE(text(*wallet, "status"), notCompleted);
    // The new login clears the old signature when it starts, so a failed call leaves none, whereas
    // a refused challenge keeps the last one.
    QCOMPARE(text(*wallet, "manaSignature"), QString());
}

void TstNativeWalletGenesis::lockClears()
{
    QVERIFY(signProof());
    wallet->signManaLogin(challenge());
    QVERIFY(QTest::qWaitFor([this] { return !wallet->isBusy(); }, 30000));
    // Fills the error too, so that the lock has a proof, a signature and an error to clear. The
    // wrong password must not cost the wallet its proof, as the next check shows.
    wallet->signGenesisAddress(u"wrong"_s);
    QVERIFY(!text(*wallet, "genesisProof").isEmpty());
    // A lock while signing: no proof comes afterwards.
    QVERIFY(net.scenario(zarn_test::walletRule(u"verify"_s, { { u"delay_ms"_s, 500 } })));
    wallet->signGenesisAddress(zarn_test::walletPassword);
    QVERIFY(wallet->property("genesisSigning").toBool());
    wallet->lock();
    for (const char *name : { "genesisProof", "genesisError", "manaSignature", "manaAvailable", "manaConfirmed" })
        QVERIFY2(text(*wallet, name).isEmpty(), name);
    QVERIFY(!wallet->property("genesisSigning").toBool());
    QVERIFY(!wallet->copyGenesisProof());
    QVERIFY(zarn_test::PaymentNetwork::unlock(*wallet));
    // Unlocking does not bring the old proof back, nor does the interrupted signing deliver one.
    QCOMPARE(text(*wallet, "genesisProof"), QString());
}

// QTEST_MAIN creates a QGuiApplication when Qt Gui is linked in, and copyAndSave() needs one for
// the clipboard.
QTEST_MAIN(TstNativeWalletGenesis)
#include "tst_nativewalletgenesis.moc"
