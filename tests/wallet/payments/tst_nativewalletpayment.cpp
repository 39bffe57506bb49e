/*
 * Drives a wallet's payment preparation on a scripted local network and compares the outcome:
 * status text, pending record, review map and counts of the RPC calls made. Two wallets are opened
 * once and shared by the test rows, and a name-to-address table lets the data tables refer to
 * addresses known only at run time. Before a row runs, injected faults are cleared, the payer must
 * be in step and idle, and the call log is marked. The row then starts a preparation or a
 * recipient check and mostly waits for the wallet to go idle before comparing. Afterwards the
 * review is cancelled, because a pending record blocks the next preparation.
 */
#include "payments/variablesymbol.h"
#include "tamramount.h"
#include "wallet/paymentnetwork.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using zarn_test::status;

namespace {

// These texts are compared with the wallet's status character by character, so a change of wording
// in the wallet has to be repeated here.
const QString enterPayment = u"Zadej nativní adresu příjemce a kladnou částku s nejvýše osmi desetinnými místy."_s;
const QString symbolDigits = u"Variabilní symbol musí obsahovat 1 až 10 číslic."_s;
const QString reviewText = u"Před odesláním ověř příjemce, částku a poplatek."_s;
const QString invalidAddress = u"Neplatná adresa ZARN."_s;
const QString symbolNeedsPrimary = u"Pro platbu s variabilním symbolem použij hlavní adresu příjemce."_s;
const QString symbolMismatch = u"Variabilní symbol nesouhlasí s adresou příjemce."_s;
const QString attachmentNeedsPrimary = u"Pro zprávu nebo zvuk použij hlavní příjmovou adresu ZARN."_s;
// The founder address never registers an inbox key on this chain.
const QString notRegistered
    = u"Příjemce zatím nemá ověřený příjem příloh nebo služba neodpovídá. Otevření nové peněženky příjem zapne "
      u"automaticky. Platbu lze připravit znovu po obnovení služby nebo bez přílohy."_s;
// Used alone when the transfer call fails at HTTP level, and with " (RPC -19)" appended when the
// child answers with that error code.
const QString notPrepared
    = u"Platbu se nepodařilo připravit. Ověř adresu, spojení a dostupný zůstatek včetně poplatku."_s;
const QString detailsDiffer = u"Údaje připravené platby se neshodují."_s;
const QString engineFailed = u"Jádro ZARN požadavek nedokončilo. Zkontroluj spojení a zkus to znovu."_s;
const QString preparing = u"Připravuji platbu a počítám síťový poplatek…"_s;
// The payer's unlocked balance at the time of the check stands for
// "{unlocked}"; "%1" is the amount asked for.
const QString balanceShort = u"Zůstatek {unlocked} nepokryje částku %1 a poplatek."_s;
const QString preparingParts = u"Připravuji části velké platby a počítám celkový poplatek…"_s;

// Wraps a whole "wallet" section for the scenario. It is needed where a fault is more than a rule
// for one method, as with the size limit and part count of the large payment rows.
QJsonObject walletFaults(const QJsonObject &section)
{
    return { { u"wallet"_s, section } };
}

// The texts the wallet's status went through, and whether it was ever busy.
struct Seen
{
    // A repeated status is stored once as long as no other text came between, since the changed
    // signal also fires for other properties.
    QStringList statuses;
    bool busy = false;
};

// The lambda holds its own reference to the result, so signals that arrive after the caller has
// dropped its pointer still write to a live object. The connection is not removed between rows. It
// ends with the wallet, which is both sender and context, so the captured wallet reference cannot
// outlive its target.
std::shared_ptr<Seen> watch(NativeWallet &wallet)
{
    auto seen = std::make_shared<Seen>();
    QObject::connect(&wallet, &NativeWallet::changed, &wallet, [&wallet, seen]() {
        const QString status = wallet.property("status").toString();
        if (seen->statuses.isEmpty() || seen->statuses.constLast() != status)
            seen->statuses.append(status);
        // Latched, because by the time a test looks the chain of calls has ended and isBusy() is
        // false again.
        seen->busy = seen->busy || wallet.isBusy();
    });
    return seen;
}

QVariantMap review(const NativeWallet &wallet)
{
    return wallet.property("review").toMap();
}

} // namespace

// Payment preparation against the localnet stand-ins: the payer is the
// funded altar wallet, the payee a fresh wallet, both kept open for the
// whole test case.
class TstNativeWalletPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds these slots by name: initTestCase and cleanupTestCase run once, init and
    // cleanup run around each data row, and a slot ending in _data fills the table for the slot of
    // the same name without the ending.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void entryChecks_data();
    void entryChecks();
    void publishedRecord();
    void notInStep();
    void childReplies_data();
    void childReplies();
    void founderHint();
    void checkRecipient_data();
    void checkRecipient();
    void recording_data();
    void recording();
    void closedWallet();

private:
    // A recipient named in a table: "payee", "subaddress", "integrated"
    // (symbol 12345), "plain integrated" (a payment id that is no symbol),
    // "damaged" (one character changed), "own", or the text itself.
    QString recipient(const QString &name) const;
    // Both conditions are needed: a wallet can be in step and still have a call running, and
    // preparation is refused while it is out of step. Returns false after 30 seconds instead of
    // hanging.
    bool ready()
    {
        return QTest::qWaitFor([this] { return payer->syncReady() && !payer->isBusy(); }, 30000);
    }

    // Declared before the wallets so that it is destroyed after them, members being destroyed in
    // reverse order. cleanupTestCase keeps the same order by resetting both wallets while the
    // network still exists.
    zarn_test::PaymentNetwork net;
    std::unique_ptr<NativeWallet> payer;
    std::unique_ptr<NativeWallet> payee;
    QMap<QString, QString> addresses;
};

// A name missing from the table is returned unchanged, which is how rows pass raw text such as
// "hello" or three spaces straight to the wallet.
QString TstNativeWalletPayment::recipient(const QString &name) const
{
    return addresses.value(name, name);
}

void TstNativeWalletPayment::initTestCase()
{
    if (!zarn_test::standInPresent())
        QSKIP("the localnet wallet RPC stand-in is not built beside the test");
    QVERIFY(net.start());
    payer = std::make_unique<NativeWallet>(net.book(u"payer"_s));
    payee = std::make_unique<NativeWallet>(net.book(u"payee"_s));
    QVERIFY(net.open(*payer, zarn_test::fixedWalletWords(u"altar"_s)));
    QVERIFY(net.open(*payee));

    const QString own = payee->property("address").toString();
    // The fixed length is checked first because the code below writes to index 94, the last
    // character.
    QCOMPARE(own.size(), 95);
    addresses.insert(u"payee"_s, own);
    addresses.insert(u"own"_s, payer->property("address").toString());
    addresses.insert(u"unregistered"_s, zarn_mainnet::founder);
    QString damaged = own;
    // The replacement differs from the original whatever it was: an A becomes B, anything else
    // becomes A. The length stays 95, so the text passes a length check and only the child can
    // tell that the address is wrong.
    damaged[94] = damaged.at(94) == u'A' ? u'B' : u'A';
    addresses.insert(u"damaged"_s, damaged);

    const auto subaddress
        = zarn_test::rpc(*payee, u"get_address"_s, { { u"account_index"_s, 0 }, { u"address_index"_s, 1 } });
    QVERIFY(subaddress);
    addresses.insert(
        u"subaddress"_s, subaddress->value(u"addresses"_s).toArray().at(0).toObject().value(u"address"_s).toString());
    // This payment id is the encoded form of symbol 12345, so the wallet can read the symbol back
    // out of the address. The next request uses a raw id instead, for which the rows expect an
    // accepted payment with an empty symbol.
    const auto integrated
        = zarn_test::rpc(*payee, u"make_integrated_address"_s, { { u"payment_id"_s, zarn_vs::encode(u"12345"_s) } });
    QVERIFY(integrated);
    addresses.insert(u"integrated"_s, integrated->value(u"integrated_address"_s).toString());
    const auto plain
        = zarn_test::rpc(*payee, u"make_integrated_address"_s, { { u"payment_id"_s, u"0123456789abcdef"_s } });
    QVERIFY(plain);
    addresses.insert(u"plain integrated"_s, plain->value(u"integrated_address"_s).toString());
    QCOMPARE(addresses.value(u"subaddress"_s).size(), 95);
    QCOMPARE(addresses.value(u"integrated"_s).size(), 106);
    QCOMPARE(addresses.value(u"plain integrated"_s).size(), 106);
}

// The order matters. Faults left by a row must be gone before the payer can get in step, and the
// mark comes last so that calls made while catching up are not counted as calls of the row.
void TstNativeWalletPayment::init()
{
    QVERIFY(net.scenario({}));
    QVERIFY(ready());
    net.mark();
}

// Also runs after a failed row. Faults are cleared first so that a running chain can finish, and
// the review is cancelled only once the payer is idle, so a record published late is dropped too.
// A record left behind would make the next prepare() do nothing.
void TstNativeWalletPayment::cleanup()
{
    QVERIFY(net.scenario({}));
    QTRY_VERIFY(!payer->isBusy());
    payer->cancelReview();
}

void TstNativeWalletPayment::cleanupTestCase()
{
    payer.reset();
    payee.reset();
}

// The columns show how far a payment got. With busy false the entry was refused from its text
// alone; with busy true and transfer false it was refused after the address check; with transfer
// true and "-" as the symbol, signing was asked for but no record came of it.
void TstNativeWalletPayment::entryChecks_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("busy"); // a chain of calls started
    QTest::addColumn<bool>("transfer"); // the child was asked to sign
    QTest::addColumn<QString>("recordSymbol"); // "-": nothing published

    const QString none = u"-"_s;
    QTest::newRow("zero amount") << u"payee"_s << u"0"_s << u""_s << u""_s << enterPayment << false << false << none;
    QTest::newRow("empty amount") << u"payee"_s << u""_s << u""_s << u""_s << enterPayment << false << false << none;
    QTest::newRow("nine decimals") << u"payee"_s << u"0,123456789"_s << u""_s << u""_s << enterPayment << false << false
                                   << none;
    QTest::newRow("negative amount") << u"payee"_s << u"-1"_s << u""_s << u""_s << enterPayment << false << false
                                     << none;
    QTest::newRow("recipient of spaces") << u"   "_s << u"1"_s << u""_s << u""_s << enterPayment << false << false
                                         << none;
    // Without a chosen language the comma is the decimal sign; a point or a
    // group space is refused with the readings it allows.
    for (const QString &typed : { u"1.500"_s, u"1 500"_s }) {
        // The expected text is built with the same functions and the same comma setting, so these
        // rows check that the refusal reaches the status, not how it is worded.
        const QString refusal
            = zarn_amount::ambiguityMessage(typed, zarn_amount::readTypedAmount(typed, u','), u',').toString();
        QTest::addRow("ambiguous %s", qPrintable(typed))
            << u"payee"_s << typed << u""_s << u""_s << refusal << false << false << none;
    }
    QTest::newRow("amount with comma and spaces")
        << u"payee"_s << u" 1,5 "_s << u""_s << u""_s << reviewText << true << true << u""_s;
    // The smallest amount there is: with 100000000 atoms to a coin, 0,00000001 is exactly one
    // atom. The row with nine decimals lies just beyond it.
    QTest::newRow("eight decimals") << u"payee"_s << u"0,00000001"_s << u""_s << u""_s << reviewText << true << true
                                    << u""_s;
    QTest::newRow("symbol of 11 digits") << u"payee"_s << u"1"_s << u"12345678901"_s << u""_s << symbolDigits << false
                                         << false << none;
    QTest::newRow("symbol with a letter")
        << u"payee"_s << u"1"_s << u"12a4"_s << u""_s << symbolDigits << false << false << none;
    QTest::newRow("symbol with spaces around")
        << u"payee"_s << u"1"_s << u" 42 "_s << u""_s << reviewText << true << true << u"42"_s;
    // The symbol is kept as text, not as a number, so its leading zero has to survive into the
    // review.
    QTest::newRow("symbol of 10 digits") << u"payee"_s << u"1"_s << u"0123456789"_s << u""_s << reviewText << true
                                         << true << u"0123456789"_s;
    QTest::newRow("damaged address") << u"damaged"_s << u"1"_s << u""_s << u""_s << invalidAddress << true << false
                                     << none;
    QTest::newRow("text that is no address")
        << u"hello"_s << u"1"_s << u""_s << u""_s << invalidAddress << true << false << none;
    QTest::newRow("subaddress") << u"subaddress"_s << u"1"_s << u""_s << u""_s << reviewText << true << true << u""_s;
    // A symbol is carried by an integrated address built from the recipient, which needs the
    // primary address. The refusal comes after validate_address, since the text alone passes the
    // entry checks.
    QTest::newRow("subaddress with symbol")
        << u"subaddress"_s << u"1"_s << u"42"_s << u""_s << symbolNeedsPrimary << true << false << none;
    QTest::newRow("integrated address") << u"integrated"_s << u"1"_s << u""_s << u""_s << reviewText << true << true
                                        << u"12345"_s;
    QTest::newRow("integrated address, its symbol")
        << u"integrated"_s << u"1"_s << u"12345"_s << u""_s << reviewText << true << true << u"12345"_s;
    // The address carries 12345 and the entry says 999. Neither is preferred over the other; the
    // payment is refused before signing.
    QTest::newRow("integrated address, another symbol")
        << u"integrated"_s << u"1"_s << u"999"_s << u""_s << symbolMismatch << true << false << none;
    QTest::newRow("integrated address without symbol")
        << u"plain integrated"_s << u"1"_s << u""_s << u""_s << reviewText << true << true << u""_s;
    QTest::newRow("own address") << u"own"_s << u"1"_s << u""_s << u""_s << reviewText << true << true << u""_s;
    // Only "%1" is filled here. "{unlocked}" stays in the text until entryChecks() replaces it,
    // because the balance is not known when the table is built. The multiplication is done in 64
    // bits: 100000 coins are 10000000000000 atoms, too many for 32.
    const auto shortBy
        = [](qint64 coins) { return balanceShort.arg(zarn_amount::amountText(coins * zarn_amount::atomsPerCoin)); };
    QTest::newRow("more than the balance")
        << u"payee"_s << u"100000"_s << u""_s << u""_s << shortBy(100000) << true << true << none;
    QTest::newRow("more than the unlocked balance")
        << u"payee"_s << u"1000"_s << u""_s << u""_s << shortBy(1000) << true << true << none;
    QTest::newRow("message to a subaddress")
        << u"subaddress"_s << u"1"_s << u""_s << u"Díky"_s << attachmentNeedsPrimary << true << false << none;
    QTest::newRow("message to an unregistered inbox")
        << u"unregistered"_s << u"1"_s << u""_s << u"Díky"_s << notRegistered << true << false << none;
}

void TstNativeWalletPayment::entryChecks()
{
    QFETCH(QString, to);
    QFETCH(QString, amount);
    QFETCH(QString, symbol);
    QFETCH(QString, message);
    QFETCH(QString, status);
    QFETCH(bool, busy);
    QFETCH(bool, transfer);
    QFETCH(QString, recordSymbol);

    // Read before the payment starts, and required to be non-empty, as an empty balance would turn
    // the placeholder into nothing and hide a missing value in the message.
    const QString unlocked = payer->property("unlocked").toString();
    QVERIFY(!unlocked.isEmpty());
    status.replace(u"{unlocked}"_s, unlocked);

    // Connected before prepare(), otherwise the first signals, and with them the short-lived
    // preparing text, could be missed.
    const std::shared_ptr<Seen> seen = watch(*payer);
    payer->prepare(recipient(to), amount, symbol, message);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    // The global qualifier is needed because the fetched column named status hides the helper
    // function of the same name.
    QCOMPARE(::status(*payer), status);
    QCOMPARE(seen->busy, busy);
    QCOMPARE(seen->statuses.contains(preparing), busy);
    QCOMPARE(net.walletCalls(u"validate_address"_s) > 0, busy);
    QCOMPARE(net.walletCalls(u"transfer"_s) > 0, transfer);
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);

    const QVariantMap shown = review(*payer);
    // A dash means that no record may exist, while an empty string means a record without a
    // symbol, so the two must not be merged.
    if (recordSymbol == u"-"_s) {
        QVERIFY(payer->pendingRecord().isEmpty());
        QVERIFY(shown.isEmpty());
        return;
    }
    // The review shows the address the user entered, less surrounding spaces. For an integrated
    // address that is the integrated form, not the primary address inside it.
    QCOMPARE(shown.value(u"recipient"_s).toString(), recipient(to).trimmed());
    QCOMPARE(shown.value(u"variableSymbol"_s).toString(), recordSymbol);
    QCOMPARE(shown.value(u"amount"_s).toString(), zarn_amount::amountText(zarn_amount::parseAmount(amount)));
    // Every transfer is signed without being relayed.
    const QList<QJsonObject> sent = net.since();
    // The loop alone would pass on an empty log. It proves something because each row that gets
    // here has transfer set, so at least one transfer was counted above.
    for (const QJsonObject &entry : sent) {
        if (entry.value(u"method"_s).toString() == u"transfer"_s) {
            QCOMPARE(entry.value(u"params"_s).toObject().value(u"do_not_relay"_s), QJsonValue(true));
            QCOMPARE(entry.value(u"params"_s).toObject().value(u"get_tx_metadata"_s), QJsonValue(true));
        }
    }
}

// The record as published, the review map built from it, and what the
// record blocks and what it does not.
void TstNativeWalletPayment::publishedRecord()
{
    const QString to = recipient(u"payee"_s);
    payer->prepare(to, u"2,5"_s, u"7"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(status(*payer), reviewText);

    const QJsonObject record = payer->pendingRecord();
    QCOMPARE(record.value(u"owner"_s).toString(), recipient(u"own"_s));
    QCOMPARE(record.value(u"recipient"_s).toString(), to);
    QCOMPARE(record.value(u"variableSymbol"_s).toString(), u"7"_s);
    QVERIFY(!record.value(u"metadata"_s).toString().isEmpty());
    const QJsonArray destinations = record.value(u"historyDestinations"_s).toArray();
    QCOMPARE(destinations.size(), 1);
    // The symbol travels in an integrated address made for it.
    const QString integrated = destinations.at(0).toObject().value(u"address"_s).toString();
    QCOMPARE(integrated.size(), 106);
    // 2,5 coins at 100000000 atoms each give 250000000 atoms.
    QCOMPARE(destinations.at(0).toObject().value(u"amount"_s), QJsonValue(250000000));
    // Takes the address apart again to show that it leads to the payee and carries symbol 7. A
    // failed call yields an empty object, so it ends in a failed comparison and not in reading an
    // empty optional.
    const QJsonObject split = zarn_test::rpc(*payee,
        u"split_integrated_address"_s,
        { { u"integrated_address"_s,
            integrated } }).value_or(QJsonObject());
    QCOMPARE(split.value(u"standard_address"_s).toString(), to);
    QCOMPARE(zarn_vs::decode(split.value(u"payment_id"_s).toString()), u"7"_s);

    const QVariantMap shown = review(*payer);
    // The exact count catches a key added to or dropped from the map, including keys not compared
    // below.
    QCOMPARE(shown.size(), 14);
    QCOMPARE(shown.value(u"recipient"_s).toString(), to);
    QCOMPARE(shown.value(u"amount"_s).toString(), zarn_amount::amountText(250000000));
    QCOMPARE(shown.value(u"fee"_s).toString(), record.value(u"fee"_s).toString());
    QVERIFY(!shown.value(u"fee"_s).toString().isEmpty());
    QCOMPARE(shown.value(u"id"_s).toString().size(), 64);
    QCOMPARE(shown.value(u"committed"_s).toBool(), false);
    // A part count of 0 marks an ordinary payment in one transaction; its part number is 1 all the
    // same.
    QCOMPARE(shown.value(u"partCount"_s).toLongLong(), 0);
    QCOMPARE(shown.value(u"partNumber"_s).toInt(), 1);
    QCOMPARE(shown.value(u"kind"_s).toString(), QString());
    QCOMPARE(shown.value(u"days"_s).toInt(), 0);
    QCOMPARE(shown.value(u"recipients"_s).toList(), QVariantList());

    // While it is pending no other payment is prepared; the recipient check
    // still works.
    net.mark();
    // The spy is read right after both calls, with no event loop in between, so it catches only an
    // immediate reaction. A transfer started later would show in the call count below, which was
    // marked anew because preparing the first payment already made one.
    QSignalSpy changed(payer.get(), &NativeWallet::changed);
    payer->prepare(to, u"1"_s);
    payer->prepareWithVoice(to, u"1"_s, QString(), QByteArray(200, 'x'), u"ogg"_s);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(payer->pendingRecord(), record);
    payer->checkRecipient(to);
    QTRY_COMPARE(payer->property("recipientValidation").toMap().value(u"state"_s).toString(), u"valid"_s);
    QCOMPARE(status(*payer), reviewText);
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);

    payer->cancelReview();
    QVERIFY(payer->pendingRecord().isEmpty());
    QVERIFY(review(*payer).isEmpty());
    QCOMPARE(status(*payer), QString());
    QCOMPARE(net.walletCalls(u"relay_tx"_s), 0);
}

void TstNativeWalletPayment::notInStep()
{
    // refresh() puts the wallet out of step at once. No events are processed before prepare(), so
    // synchronisation cannot finish in between and the refusal is certain to be met. The final
    // wait checks that the payer recovers.
    payer->refresh();
    QVERIFY(!payer->syncReady());
    payer->prepare(recipient(u"payee"_s), u"1"_s);
    QCOMPARE(status(*payer), u"Nejprve dokonči synchronizaci peněženky."_s);
    QVERIFY(payer->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"validate_address"_s), 0);
    QVERIFY(ready());
}

void TstNativeWalletPayment::childReplies_data()
{
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("parts"); // -1: nothing published

    // A dropped connection is sent again by Qt and only ends at the call's
    // time-out; an HTTP error is the same failure without the wait.
    const QJsonObject httpError { { u"http_status"_s, 503 } };
    const auto error = [](int code) {
        return QJsonObject { { u"error"_s, QJsonObject { { u"code"_s, code }, { u"message"_s, u"injected"_s } } } };
    };
    const auto merged = [](const QJsonObject &members) { return QJsonObject { { u"merge"_s, members } }; };
    // The payments using this ask for 3 coins, 300000000 atoms, which is above the 100000000 given
    // here, and the successful one expects as many parts as split_parts says.
    const QJsonObject tooLarge {
        { u"too_large"_s, QJsonObject { { u"amount"_s, 100000000 } } },
        { u"split_parts"_s, 3 },
    };
    // Works on a copy, so a rule for transfer_split in one row does not leak into the others.
    const auto tooLargeAnd = [&tooLarge](const QJsonObject &rule) {
        QJsonObject section = tooLarge;
        section.insert(u"methods"_s, QJsonObject { { u"transfer_split"_s, rule } });
        return walletFaults(section);
    };

    QTest::newRow("address check failed") << zarn_test::walletRule(u"validate_address"_s, httpError) << u"payee"_s
                                          << u"1"_s << u""_s << engineFailed << -1;
    QTest::newRow("address check refused") << zarn_test::walletRule(u"validate_address"_s, error(-2)) << u"payee"_s
                                           << u"1"_s << u""_s << engineFailed << -1;
    QTest::newRow("integrated address not split") << zarn_test::walletRule(u"split_integrated_address"_s, error(-2))
                                                  << u"integrated"_s << u"1"_s << u""_s << engineFailed << -1;
    // The call succeeds but returns a payment id that does not belong to symbol 42. The wallet has
    // to compare the reply with its request, or the payee could not match the payment to the
    // symbol.
    QTest::newRow("symbol address with another payment id")
        << zarn_test::walletRule(u"make_integrated_address"_s, merged({ { u"payment_id"_s, u"0000000000000000"_s } }))
        << u"payee"_s << u"1"_s << u"42"_s << u"Adresu s variabilním symbolem se nepodařilo vytvořit."_s << -1;
    QTest::newRow("transfer failed") << zarn_test::walletRule(u"transfer"_s, httpError) << u"payee"_s << u"1"_s << u""_s
                                     << notPrepared << -1;
    QTest::newRow("unmixable outputs on another wallet")
        << zarn_test::walletRule(u"transfer"_s, error(-19)) << u"payee"_s << u"1"_s << u""_s
        << notPrepared + u" (RPC -19)"_s << -1;
    // One coin is 100000000 atoms and the reply claims 99999999, so even a difference of one atom
    // must stop the payment.
    QTest::newRow("signed one atom short")
        << zarn_test::walletRule(u"transfer"_s, merged({ { u"amount"_s, 99999999 } })) << u"payee"_s << u"1"_s << u""_s
        << detailsDiffer << -1;
    QTest::newRow("signed without metadata")
        << zarn_test::walletRule(u"transfer"_s, merged({ { u"tx_metadata"_s, u""_s } })) << u"payee"_s << u"1"_s
        << u""_s << detailsDiffer << -1;
    // A zero fee is accepted for a single transaction, yet the last row expects a split payment
    // whose listed fees are all zero to be refused.
    QTest::newRow("fee of 0") << zarn_test::walletRule(u"transfer"_s, merged({ { u"fee"_s, 0 } })) << u"payee"_s
                              << u"1"_s << u""_s << reviewText << 0;
    QTest::newRow("too large for one transaction")
        << walletFaults(tooLarge) << u"payee"_s << u"3"_s << u"42"_s << reviewText << 3;
    // An HTTP failure brings no RPC error code, and the split message shows that as 0. The single
    // transfer message leaves the code out in the same case.
    QTest::newRow("too large, split failed") << tooLargeAnd(httpError) << u"payee"_s << u"3"_s << u""_s
                                             << u"Velkou platbu se nepodařilo připravit. (RPC 0)"_s << -1;
    QTest::newRow("too large, split short of money")
        << tooLargeAnd(error(-17)) << u"payee"_s << u"3"_s << u""_s
        << balanceShort.arg(zarn_amount::amountText(3 * zarn_amount::atomsPerCoin)) << -1;
    QTest::newRow("too large, split fee of 0") << tooLargeAnd(merged({ { u"fee_list"_s, QJsonArray { 0, 0, 0 } } }))
                                               << u"payee"_s << u"3"_s << u""_s << detailsDiffer << -1;
}

void TstNativeWalletPayment::childReplies()
{
    QFETCH(QJsonObject, faults);
    QFETCH(QString, to);
    QFETCH(QString, amount);
    QFETCH(QString, symbol);
    QFETCH(QString, status);
    QFETCH(int, parts);
    status.replace(u"{unlocked}"_s, payer->property("unlocked").toString());

    // Set only now, after init() has brought the payer in step, so the faults hit the payment and
    // not the synchronisation before it.
    QVERIFY(net.scenario(faults));
    const std::shared_ptr<Seen> seen = watch(*payer);
    payer->prepare(recipient(to), amount, symbol);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(::status(*payer), status);
    if (parts < 0) {
        QVERIFY(payer->pendingRecord().isEmpty());
        return;
    }
    const QVariantMap shown = review(*payer);
    QCOMPARE(shown.value(u"partCount"_s).toLongLong(), parts);
    QCOMPARE(shown.value(u"partNumber"_s).toInt(), 1);
    QCOMPARE(shown.value(u"variableSymbol"_s).toString(), symbol);
    QCOMPARE(seen->statuses.contains(preparingParts), parts > 0);
    if (parts > 0) {
        // A split payment is one record: its total covers all parts, 300000000 atoms for 3 coins,
        // and its own id is that of the first part. One transfer_split call has to deliver all the
        // parts.
        const QJsonObject record = payer->pendingRecord();
        QCOMPARE(record.value(u"totalAtoms"_s).toInteger(), zarn_amount::parseAmount(amount));
        QCOMPARE(record.value(u"id"_s), record.value(u"parts"_s).toArray().at(0).toObject().value(u"id"_s));
        QCOMPARE(net.walletCalls(u"transfer_split"_s), 1);
    }
}

// The founder wallet, whose only money is the genesis output, is sent to
// the genesis conversion.
void TstNativeWalletPayment::founderHint()
{
    // A wallet of its own, since the hint depends on whose wallet pays. genesisFounder() is
    // checked first so that a wrong wallet fails there and not as a puzzling status text.
    NativeWallet founder(net.book(u"founder"_s));
    QVERIFY(net.open(founder, zarn_test::fixedWalletWords(u"founder"_s)));
    QVERIFY(founder.genesisFounder());
    founder.prepare(recipient(u"payee"_s), u"1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!founder.isBusy(), 30000);
    QCOMPARE(
        status(founder), u"Genesis potřebuje nejprve převod na vlastní adresu. Použij Připravit převod Genesis."_s);
    QVERIFY(founder.pendingRecord().isEmpty());
}

void TstNativeWalletPayment::checkRecipient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("faults");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("asked"); // the child was asked

    // Text of the wrong length is settled without the child; the damaged address has the right
    // length and needs its answer. An error from the child gives "unavailable", not "invalid",
    // because a missing answer says nothing about the address.
    const QJsonObject none;
    QTest::newRow("no address") << u"hello"_s << none << u"invalid"_s << false;
    QTest::newRow("94 characters") << u"payee-"_s << none << u"invalid"_s << false;
    QTest::newRow("address with spaces around") << u" payee "_s << none << u"valid"_s << true;
    QTest::newRow("subaddress") << u"subaddress"_s << none << u"valid"_s << true;
    QTest::newRow("integrated address") << u"integrated"_s << none << u"valid"_s << true;
    QTest::newRow("damaged address") << u"damaged"_s << none << u"invalid"_s << true;
    QTest::newRow("child refuses") << u"payee"_s
                                   << zarn_test::walletRule(u"validate_address"_s,
                                          { { u"error"_s,
                                              QJsonObject { { u"code"_s, -2 }, { u"message"_s, u"injected"_s } } } })
                                   << u"unavailable"_s << true;
    QTest::newRow("child fails") << u"payee"_s
                                 << zarn_test::walletRule(u"validate_address"_s, { { u"http_status"_s, 500 } })
                                 << u"unavailable"_s << true;
}

void TstNativeWalletPayment::checkRecipient()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, faults);
    QFETCH(QString, state);
    QFETCH(bool, asked);

    // The table holds names, not addresses, so the markers are resolved here. "payee-" becomes the
    // address less its last character, 94 in all, and for a name with spaces the bare name is
    // looked up and the spaces are put back around the address.
    QString typed = text;
    if (text == u"payee-"_s)
        typed = recipient(u"payee"_s).chopped(1);
    else if (text.trimmed() != text)
        typed = u" "_s + recipient(text.trimmed()) + u" "_s;
    else
        typed = recipient(text);
    QVERIFY(net.scenario(faults));
    const QString before = status(*payer);

    payer->checkRecipient(typed);
    // Read before any event is processed, so this is the state set by the call itself: "checking"
    // while the child is asked, or "invalid" straight away.
    const QVariantMap started = payer->property("recipientValidation").toMap();
    QCOMPARE(started.value(u"address"_s).toString(), typed.trimmed());
    QCOMPARE(started.value(u"state"_s).toString(), asked ? u"checking"_s : u"invalid"_s);
    QCOMPARE(payer->isBusy(), asked);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(payer->property("recipientValidation").toMap(),
        QVariantMap({ { u"address"_s, typed.trimmed() }, { u"state"_s, state } }));
    QCOMPARE(net.walletCalls(u"validate_address"_s) > 0, asked);
    // A recipient check reports through its own property and must leave the payment status alone,
    // even when the child fails.
    QCOMPARE(status(*payer), before);
}

void TstNativeWalletPayment::recording_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("status");

    // Four marker bytes followed by filler up to 4000 bytes. That is enough to get past the
    // recording check, as the last two rows are refused for their recipient. The 128 byte row
    // keeps the marker and fails on size, while the next one has the size but no marker.
    const QByteArray ogg = QByteArray("OggS").leftJustified(4000, '\1');
    const QString refused = u"Nahrávku nelze přiložit. Nahraj ji znovu nebo ji odeber."_s;
    QTest::newRow("no amount") << u"payee"_s << u""_s << ogg << u"ogg"_s
                               << u"Zadej adresu příjemce a kladnou částku."_s;
    QTest::newRow("128 bytes") << u"payee"_s << u"1"_s << ogg.left(128) << u"ogg"_s << refused;
    QTest::newRow("not an Ogg file") << u"payee"_s << u"1"_s << QByteArray(4000, '\1') << u"ogg"_s << refused;
    QTest::newRow("unchecked MP3") << u"payee"_s << u"1"_s << QByteArray(4000, '\xff') << u"mp3"_s << refused;
    QTest::newRow("to a subaddress") << u"subaddress"_s << u"1"_s << ogg << u"ogg"_s << attachmentNeedsPrimary;
    QTest::newRow("recording to an unregistered inbox") << u"unregistered"_s << u"1"_s << ogg << u"ogg"_s
                                                        << notRegistered;
}

void TstNativeWalletPayment::recording()
{
    QFETCH(QString, to);
    QFETCH(QString, amount);
    QFETCH(QByteArray, data);
    QFETCH(QString, format);
    QFETCH(QString, status);

    payer->prepareWithVoice(recipient(to), amount, QString(), data, format);
    QTRY_VERIFY_WITH_TIMEOUT(!payer->isBusy(), 30000);
    QCOMPARE(::status(*payer), status);
    QVERIFY(payer->pendingRecord().isEmpty());
    QCOMPARE(net.walletCalls(u"transfer"_s), 0);
}

// A closed wallet prepares nothing, checks nothing and has nothing to show.
void TstNativeWalletPayment::closedWallet()
{
    // Never opened, so each call below must return without emitting changed. cancelReview() comes
    // after the count is read, so the test makes no claim about its signal, only that the status
    // stays empty.
    NativeWallet closed(net.book(u"closed"_s));
    QSignalSpy changed(&closed, &NativeWallet::changed);
    closed.prepare(recipient(u"payee"_s), u"1"_s);
    closed.prepareWithVoice(recipient(u"payee"_s), u"1"_s, QString(), QByteArray(4000, 'x'), u"ogg"_s);
    closed.checkRecipient(recipient(u"payee"_s));
    closed.send();
    closed.checkPendingPayment();
    QCOMPARE(changed.count(), 0);
    QVERIFY(closed.property("recipientValidation").toMap().isEmpty());
    QVERIFY(review(closed).isEmpty());
    closed.cancelReview();
    QCOMPARE(status(closed), QString());
}

// The class with Q_OBJECT is defined in a source file, not a header, so the generated moc code has
// to be included after it here.
QTEST_MAIN(TstNativeWalletPayment)
#include "tst_nativewalletpayment.moc"
