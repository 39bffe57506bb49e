/*
 * Checks the payment rules of zarn_payment and two static NativeWallet functions against
 * hand-built data, with no wallet process, daemon or network behind them. Small builders in the
 * unnamed namespace make JSON replies in the shape the code under test reads, and can leave a
 * member out or give it a wrong type. Most tests come in pairs: a _data slot fills a table, and
 * the slot of the same name fetches one row at a time, makes the call and compares. Rows often
 * differ from an accepted one in a single point, so a failing row names the rule that broke. The
 * one state shared between tests is the default QLocale, which the language test changes and puts
 * back to C.
 */
#include "nativewallet.h"
#include "payments/payment.h"
#include "tamramount.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using zarn_payment::Route;
using zarn_payment::TransferError;

namespace {

// The 16 digits repeated 4 times give 64 lowercase hexadecimal characters, the form the code under
// test accepts as a transaction id. Rows for bad ids are derived from it with chopped(1), which
// leaves 63, or toUpper(), so the length and the case of this constant matter.
const QString txid = u"0123456789abcdef"_s.repeated(4);
// Also 64 lowercase hexadecimal digits, so a row that uses it fails for naming another transaction
// and not for a malformed id.
const QString otherId = QString(64, u'f');

// The address check reply that the route rows start from. With true, "mainnet", false and false it
// describes a standard address; setting one of the last two flags turns it into an integrated
// address or a subaddress.
QJsonObject validation(bool valid, const QString &nettype, bool integrated, bool subaddress)
{
    return {
        { u"valid"_s, valid },
        { u"nettype"_s, nettype },
        { u"integrated"_s, integrated },
        { u"subaddress"_s, subaddress },
    };
}

// Takes QJsonValue throughout so that a row can pass a number, a text or a fraction in any place.
// QJsonValue::Undefined stands for a missing member: with it as the fee, the reply has tx_hash,
// tx_metadata and amount but no "fee" key at all, which is a different case from a fee of 0.
QJsonObject transferReply(
    const QJsonValue &id, const QJsonValue &metadata, const QJsonValue &amount, const QJsonValue &fee)
{
    QJsonObject reply;
    const auto put = [&reply](const QString &key, const QJsonValue &value) {
        if (!value.isUndefined())
            reply.insert(key, value);
    };
    put(u"tx_hash"_s, id);
    put(u"tx_metadata"_s, metadata);
    put(u"amount"_s, amount);
    put(u"fee"_s, fee);
    return reply;
}

// Builds the list of payees as it is sent with a transfer. The address is the same 95 characters
// in each entry because the tests using this list turn on the amounts and on the number of
// entries. An amount may be something other than a number, which the batch rows use.
QJsonArray destinations(std::initializer_list<QJsonValue> amounts)
{
    QJsonArray list;
    for (const QJsonValue &amount : amounts)
        list.append(QJsonObject { { u"address"_s, u"4"_s + QString(94, u'A') }, { u"amount"_s, amount } });
    return list;
}

// The status defaults to "OK", so a row that expects -1 without giving a status is refused because
// of its lists and not because of the status.
QJsonObject daemonReply(const QJsonArray &txs, const QJsonArray &missed, const QString &status = u"OK"_s)
{
    return { { u"status"_s, status }, { u"txs"_s, txs }, { u"missed_tx"_s, missed } };
}

// One transaction of a "get_transactions" reply; an undefined value leaves
// the member out.
QJsonObject daemonTx(const QJsonValue &inPool,
    const QJsonValue &doubleSpend,
    const QJsonValue &confirmations,
    const QJsonValue &height,
    const QString &id = txid)
{
    // The hash is set outside the optional members, so each transaction built here has an id. To
    // test a foreign transaction, a row passes otherId as the last argument.
    QJsonObject tx { { u"tx_hash"_s, id } };
    const auto put = [&tx](const QString &key, const QJsonValue &value) {
        if (!value.isUndefined())
            tx.insert(key, value);
    };
    put(u"in_pool"_s, inPool);
    put(u"double_spend_seen"_s, doubleSpend);
    put(u"confirmations"_s, confirmations);
    put(u"block_height"_s, height);
    return tx;
}

// One entry of a transfer lookup, holding just the two members that the hasOutgoingTransfer rows
// vary.
QJsonObject transferEntry(const QString &id, const QString &type)
{
    return { { u"txid"_s, id }, { u"type"_s, type } };
}

} // namespace

// Makes the two enums usable as column types in addColumn and QFETCH. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(zarn_payment::Route)
Q_DECLARE_METATYPE(zarn_payment::TransferError)

class TstPayment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the tests through the meta-object: it runs the private slots, and takes the
    // rows for a slot from the one with the same name plus _data. Renaming one of a pair without
    // the other leaves the test without its table, and QFETCH then fails.
    void recording_data();
    void recording();
    void route_data();
    void route();
    void integratedAddressMade_data();
    void integratedAddressMade();
    void preparedTransfer_data();
    void preparedTransfer();
    void batchAmounts_data();
    void batchAmounts();
    void batchAmountsReported_data();
    void batchAmountsReported();
    void transferError_data();
    void transferError();
    void notEnoughMoneyText_data();
    void notEnoughMoneyText();
    void reviewOfOrdinaryPayment();
    void reviewOfOtherRecords_data();
    void reviewOfOtherRecords();
    void reviewAmountsInTheLanguage_data();
    void reviewAmountsInTheLanguage();
    void verifiedPendingState_data();
    void verifiedPendingState();
    void hasOutgoingTransfer_data();
    void hasOutgoingTransfer();
};

// The rows pin the size limits on both sides. For ogg, 128 bytes are refused and 129 accepted,
// 256000 accepted and 256001 refused. An mp3 of 300000 bytes passes, so its upper limit is a
// different one, and 512001 is too many even when the frame walk agrees.
void TstPayment::recording_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("mp3Frames"); // what the MP3 frame walk says
    QTest::addColumn<bool>("accepted");

    // Only the first bytes matter to the signature check; zero bytes pad the rest up to the wanted
    // size. With 129, that is 4 bytes of "OggS" and 125 zeros.
    const auto ogg = [](qsizetype size) { return QByteArray("OggS").leftJustified(size, '\0'); };
    // The four bytes from fromHex come first so that "ftyp" lands at offset 4, where an MP4
    // container carries its box type. Put at offset 0, the text would not look like such a file.
    const auto m4a
        = [](qsizetype size) { return (QByteArray::fromHex("00000020") + "ftypM4A ").leftJustified(size, '\0'); };
    QTest::newRow("ogg") << ogg(5000) << u"ogg"_s << false << true;
    QTest::newRow("ogg of 128 bytes") << ogg(128) << u"ogg"_s << false << false;
    QTest::newRow("ogg of 129 bytes") << ogg(129) << u"ogg"_s << false << true;
    QTest::newRow("ogg of 256000 bytes") << ogg(256000) << u"ogg"_s << false << true;
    QTest::newRow("ogg of 256001 bytes") << ogg(256001) << u"ogg"_s << false << false;
    // A sound m4a file under the name ogg: the content has to agree with the stated format, and a
    // known signature of another format is not enough.
    QTest::newRow("ogg without its signature") << m4a(5000) << u"ogg"_s << false << false;
    QTest::newRow("format in capitals") << ogg(5000) << u"OGG"_s << false << false;
    QTest::newRow("m4a") << m4a(5000) << u"m4a"_s << false << true;
    QTest::newRow("m4a of 256001 bytes") << m4a(256001) << u"m4a"_s << false << false;
    QTest::newRow("m4a without ftyp") << ogg(5000) << u"m4a"_s << false << false;
    QTest::newRow("mp3 of 300000 bytes") << QByteArray(300000, '\xff') << u"mp3"_s << true << true;
    QTest::newRow("mp3 of 512001 bytes") << QByteArray(512001, '\xff') << u"mp3"_s << true << false;
    // The bytes and the size would do, so the refusal comes from the callback alone. The row
    // before it shows the reverse, where the callback agrees and the size decides.
    QTest::newRow("mp3 refused by the frame walk") << QByteArray(5000, '\xff') << u"mp3"_s << false << false;
    // The frame walk is set to true here to show that its answer does not let in a format that is
    // not on the list.
    QTest::newRow("other format") << ogg(5000) << u"wav"_s << true << false;
}

// The MP3 frame walk is handed in as a function, so this test replaces it with one that ignores
// the bytes and returns the value of the row. The mp3 rows can therefore use plain filler instead
// of real audio.
void TstPayment::recording()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, format);
    QFETCH(bool, mp3Frames);
    QFETCH(bool, accepted);
    QCOMPARE(
        zarn_payment::recordingAccepted(data, format, [mp3Frames](const QByteArray &) { return mp3Frames; }), accepted);
}

// Besides the plain cases, the rows fix which rule wins when several apply. An invalid address
// comes before the altar, the altar before the integrated address, and the integrated address
// before attachment and symbol. For a subaddress, the attachment is named before the symbol.
void TstPayment::route_data()
{
    QTest::addColumn<QJsonObject>("validation");
    QTest::addColumn<bool>("altar");
    QTest::addColumn<bool>("attachment");
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<Route>("route");

    const QJsonObject standard = validation(true, u"mainnet"_s, false, false);
    const QJsonObject subaddress = validation(true, u"mainnet"_s, false, true);
    const QJsonObject integrated = validation(true, u"mainnet"_s, true, false);
    QTest::newRow("standard") << standard << false << false << false << Route::Direct;
    QTest::newRow("standard with symbol") << standard << false << false << true << Route::WithSymbol;
    // A standard address can take all three extras, so none of the NeedsPrimary results applies
    // and the symbol decides the route.
    QTest::newRow("standard, everything") << standard << true << true << true << Route::WithSymbol;
    QTest::newRow("not valid") << validation(false, u"mainnet"_s, false, false) << false << false << false
                               << Route::Invalid;
    QTest::newRow("test network") << validation(true, u"testnet"_s, false, false) << false << false << false
                                  << Route::Invalid;
    QTest::newRow("empty reply") << QJsonObject() << false << false << false << Route::Invalid;
    // The text "true" is not the boolean true. A lenient conversion would let this reply through
    // as a direct payment.
    QTest::newRow("valid as text") << QJsonObject { { u"valid"_s, u"true"_s }, { u"nettype"_s, u"mainnet"_s } } << false
                                   << false << false << Route::Invalid;
    QTest::newRow("subaddress") << subaddress << false << false << false << Route::Direct;
    QTest::newRow("subaddress with symbol") << subaddress << false << false << true << Route::SymbolNeedsPrimary;
    QTest::newRow("subaddress with attachment") << subaddress << false << true << true << Route::AttachmentNeedsPrimary;
    QTest::newRow("subaddress to the altar") << subaddress << true << false << false << Route::AltarNeedsPrimary;
    QTest::newRow("integrated") << integrated << false << false << false << Route::Integrated;
    QTest::newRow("integrated with symbol") << integrated << false << true << true << Route::Integrated;
    QTest::newRow("integrated to the altar") << integrated << true << false << false << Route::AltarNeedsPrimary;
    QTest::newRow("invalid before the altar")
        << validation(false, u"mainnet"_s, true, false) << true << false << false << Route::Invalid;
}

// The namespace has to be written out in the call: inside this function the plain name route means
// the fetched value, and in the class it means the slot.
void TstPayment::route()
{
    QFETCH(QJsonObject, validation);
    QFETCH(bool, altar);
    QFETCH(bool, attachment);
    QFETCH(bool, symbol);
    QFETCH(Route, route);
    QCOMPARE(zarn_payment::route(validation, altar, attachment, symbol), route);
}

// The accepted address has 106 characters, "4" and 105 times "A", and the reply has to repeat the
// payment id that was asked for. Cutting the address to 95 characters gives the length of a
// standard address, which carries no payment id and is refused.
void TstPayment::integratedAddressMade_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("made");
    const QString address = u"4"_s + QString(105, u'A');
    const QString id = u"5653059f1f2f3f4f"_s;
    QTest::newRow("made") << QJsonObject { { u"integrated_address"_s, address }, { u"payment_id"_s, id } } << true;
    QTest::newRow("another id") << QJsonObject { { u"integrated_address"_s, address },
        { u"payment_id"_s, u"5653059f1f2f3f40"_s } }
                                << false;
    // The id is compared exactly. As hexadecimal it is the same number in capitals, but it is
    // still refused.
    QTest::newRow("id in capitals") << QJsonObject { { u"integrated_address"_s, address },
        { u"payment_id"_s, id.toUpper() } }
                                    << false;
    QTest::newRow("no address") << QJsonObject { { u"integrated_address"_s, u""_s }, { u"payment_id"_s, id } } << false;
    QTest::newRow("no id") << QJsonObject { { u"integrated_address"_s, address } } << false;
    QTest::newRow("standard address") << QJsonObject { { u"integrated_address"_s, address.left(95) },
        { u"payment_id"_s, id } } << false;
    QTest::newRow("address of 300000") << QJsonObject { { u"integrated_address"_s, QString(300000, u'A') },
        { u"payment_id"_s, id } } << false;
    // Keeps the length at 106, as 105 characters and then "0", so that only the alphabet can be
    // the reason for refusal: base58 has no digit zero.
    QTest::newRow("not base58") << QJsonObject { { u"integrated_address"_s, address.left(105) + u'0' },
        { u"payment_id"_s, id } }
                                << false;
}

void TstPayment::integratedAddressMade()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, made);
    // The id passed here is the one the rows are built around. It is written out in both
    // functions, so a change to one has to be made in the other, or the accepted row fails.
    QCOMPARE(zarn_payment::integratedAddressMade(reply, u"5653059f1f2f3f4f"_s), made);
}

// The rows are judged against an asked amount of 150000000, which the test slot passes. The amount
// has to match to the atom: 149999999 and 150000001 are both refused. A fee of 0 is a valid
// answer, while a negative, fractional or missing fee refuses the whole reply.
void TstPayment::preparedTransfer_data()
{
    QTest::addColumn<QJsonObject>("reply");
    // A single column can hold both results because a fee below 0 is refused by the function
    // itself, so -1 can't be mistaken for an accepted fee.
    QTest::addColumn<qint64>("fee"); // -1: refused

    const QJsonValue none = QJsonValue::Undefined;
    QTest::newRow("signed") << transferReply(txid, u"00ff"_s, 150000000, 80000) << qint64(80000);
    QTest::newRow("fee of 0") << transferReply(txid, u"00ff"_s, 150000000, 0) << qint64(0);
    QTest::newRow("amount one atom short") << transferReply(txid, u"00ff"_s, 149999999, 80000) << qint64(-1);
    QTest::newRow("amount one atom more") << transferReply(txid, u"00ff"_s, 150000001, 80000) << qint64(-1);
    QTest::newRow("amount missing") << transferReply(txid, u"00ff"_s, none, 80000) << qint64(-1);
    QTest::newRow("amount as text") << transferReply(txid, u"00ff"_s, u"150000000"_s, 80000) << qint64(-1);
    QTest::newRow("fee negative") << transferReply(txid, u"00ff"_s, 150000000, -1) << qint64(-1);
    QTest::newRow("fee not whole") << transferReply(txid, u"00ff"_s, 150000000, 0.5) << qint64(-1);
    QTest::newRow("fee missing") << transferReply(txid, u"00ff"_s, 150000000, none) << qint64(-1);
    QTest::newRow("hash of 63 characters") << transferReply(txid.chopped(1), u"00ff"_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("hash missing") << transferReply(none, u"00ff"_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("hash of 64, not hexadecimal")
        << transferReply(QString(64, u'g'), u"00ff"_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("hash in capitals") << transferReply(txid.toUpper(), u"00ff"_s, 150000000, 80000) << qint64(-1);
    // "00fg" has an even length and fails on the letter g; "00f" in the next row has good digits
    // and fails on its length of 3. Together they show that metadata must be whole bytes in
    // hexadecimal.
    QTest::newRow("metadata not hexadecimal") << transferReply(txid, u"00fg"_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("metadata of odd length") << transferReply(txid, u"00f"_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("metadata empty") << transferReply(txid, u""_s, 150000000, 80000) << qint64(-1);
    QTest::newRow("metadata missing") << transferReply(txid, none, 150000000, 80000) << qint64(-1);
}

void TstPayment::preparedTransfer()
{
    QFETCH(QJsonObject, reply);
    QFETCH(qint64, fee);
    const std::optional<zarn_payment::Prepared> prepared = zarn_payment::preparedTransfer(reply, 150000000);
    // A failed QCOMPARE leaves the slot at once. Past this line and the check after it, the
    // optional is known to hold a value and can be dereferenced.
    QCOMPARE(prepared.has_value(), fee >= 0);
    if (!prepared)
        return;
    // The accepted rows share one id and one metadata text, so these are compared with constants.
    // A new accepted row with other values would need columns for them.
    QCOMPARE(prepared->id, txid);
    QCOMPARE(prepared->metadata, u"00ff"_s);
    QCOMPARE(prepared->fee, fee);
}

// The amounts are matched as a multiset: order does not count, but how often an amount occurs
// does. {5, 5, 7} against {5, 7, 7} has the same length and the same distinct values, and still
// has to be refused.
void TstPayment::batchAmounts_data()
{
    QTest::addColumn<QJsonArray>("reported");
    QTest::addColumn<QJsonArray>("asked");
    QTest::addColumn<bool>("match");
    QTest::newRow("same order") << QJsonArray { 5, 7, 9 } << destinations({ 5, 7, 9 }) << true;
    QTest::newRow("other order") << QJsonArray { 9, 5, 7 } << destinations({ 7, 9, 5 }) << true;
    QTest::newRow("repeated amounts") << QJsonArray { 5, 5, 7 } << destinations({ 5, 7, 5 }) << true;
    QTest::newRow("one differs") << QJsonArray { 5, 7, 8 } << destinations({ 5, 7, 9 }) << false;
    QTest::newRow("one fewer") << QJsonArray { 5, 7 } << destinations({ 5, 7, 9 }) << false;
    QTest::newRow("multiset differs") << QJsonArray { 5, 5, 7 } << destinations({ 5, 7, 7 }) << false;
    QTest::newRow("reported not whole") << QJsonArray { 5, 7.5 } << destinations({ 5, 7 }) << false;
    // An asked amount that is not a whole number counts as 0, a reported one
    // as -1: they never meet.
    QTest::newRow("asked not whole") << QJsonArray { 5, 0 } << destinations({ 5, u"x"_s }) << true;
    // The reported "x" becomes -1 and the asked "x" becomes 0, so {5, -1} is held against {5, 0}
    // and fails. In the row before, the reported list has a real 0 and meets the asked "x".
    QTest::newRow("both not whole") << QJsonArray { 5, u"x"_s } << destinations({ 5, u"x"_s }) << false;
}

void TstPayment::batchAmounts()
{
    QFETCH(QJsonArray, reported);
    QFETCH(QJsonArray, asked);
    QFETCH(bool, match);
    // The amounts sit two levels down, in "amounts" inside "amounts_by_dest". A flat list would
    // not be found.
    const QJsonObject reply { { u"amounts_by_dest"_s, QJsonObject { { u"amounts"_s, reported } } } };
    QCOMPARE(zarn_payment::batchAmountsMatch(reply, asked), match);
}

// Asks only whether the reply carries a usable list of amounts, apart from whether they match what
// was asked. A total in "amount" does not count, nor does an empty list, a number in place of the
// list, or the list placed directly under "amounts_by_dest".
void TstPayment::batchAmountsReported_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("reported");

    const auto byDestination = [](const QJsonValue &value) {
        return QJsonObject { { u"amounts_by_dest"_s, value } };
    };
    QTest::newRow("amounts") << byDestination(QJsonObject { { u"amounts"_s, QJsonArray { 5, 7 } } }) << true;
    QTest::newRow("no member") << QJsonObject { { u"amount"_s, 12 } } << false;
    QTest::newRow("no amounts") << byDestination(QJsonObject {}) << false;
    QTest::newRow("empty amounts") << byDestination(QJsonObject { { u"amounts"_s, QJsonArray {} } }) << false;
    QTest::newRow("amounts not a list") << byDestination(QJsonObject { { u"amounts"_s, 12 } }) << false;
    QTest::newRow("not an object") << byDestination(QJsonArray { 5, 7 }) << false;
}

void TstPayment::batchAmountsReported()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, reported);
    QCOMPARE(zarn_payment::batchAmountsReported(reply), reported);
}

// The outcome hangs on the code first. Split is offered for -18 only when there is one destination
// and no batch, attachment or altar offering. The founder flag matters for -19 and changes nothing
// for -18. Codes -17 and -37 give NotEnoughMoney for a batch and an altar offering too, and 0,
// which stands for a transport failure, gives Failed.
void TstPayment::transferError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("destinationCount");
    QTest::addColumn<QString>("metaKey"); // a member of the record meta
    QTest::addColumn<bool>("founder");
    QTest::addColumn<TransferError>("outcome");

    QTest::newRow("too large, ordinary") << -18 << 1 << QString() << false << TransferError::Split;
    QTest::newRow("too large, founder") << -18 << 1 << QString() << true << TransferError::Split;
    QTest::newRow("too large, batch") << -18 << 2 << u"batch"_s << false << TransferError::Failed;
    // Has two destinations but no batch mark in the record, so the number of destinations alone is
    // enough to rule out a split.
    QTest::newRow("too large, two destinations") << -18 << 2 << QString() << false << TransferError::Failed;
    QTest::newRow("too large, attachment") << -18 << 1 << u"voice"_s << false << TransferError::Failed;
    QTest::newRow("too large, altar") << -18 << 1 << u"altarOffering"_s << false << TransferError::Failed;
    QTest::newRow("unmixable, founder") << -19 << 1 << QString() << true << TransferError::GenesisHint;
    QTest::newRow("unmixable, founder's batch") << -19 << 2 << u"batch"_s << true << TransferError::GenesisHint;
    QTest::newRow("unmixable, other wallet") << -19 << 1 << QString() << false << TransferError::Failed;
    QTest::newRow("not enough money") << -17 << 1 << QString() << true << TransferError::NotEnoughMoney;
    QTest::newRow("not enough unlocked money") << -37 << 1 << QString() << false << TransferError::NotEnoughMoney;
    QTest::newRow("not enough money, batch") << -17 << 2 << u"batch"_s << false << TransferError::NotEnoughMoney;
    QTest::newRow("not enough money, altar")
        << -17 << 1 << u"altarOffering"_s << false << TransferError::NotEnoughMoney;
    QTest::newRow("transaction not possible") << -16 << 1 << QString() << false << TransferError::Failed;
    QTest::newRow("transport failure") << 0 << 1 << QString() << true << TransferError::Failed;
}

void TstPayment::transferError()
{
    QFETCH(int, code);
    QFETCH(int, destinationCount);
    QFETCH(QString, metaKey);
    QFETCH(bool, founder);
    QFETCH(TransferError, outcome);
    QJsonArray list;
    for (int i = 0; i < destinationCount; ++i)
        list.append(destinations({ 100 }).at(0));
    // The record holds a recipient in each row, so a plain member in it is shown not to stand in
    // the way of a split.
    QJsonObject meta { { u"recipient"_s, u"x"_s } };
    // A batch is marked by the value of "kind" and not by a member of its own, unlike the other
    // two marks. The voice mark is given as an empty object, so its presence has to count even
    // with nothing in it.
    if (metaKey == u"batch"_s)
        meta.insert(u"kind"_s, u"batch"_s);
    else if (!metaKey.isEmpty())
        meta.insert(metaKey, metaKey == u"voice"_s ? QJsonValue(QJsonObject()) : QJsonValue(u"key"_s));
    QCOMPARE(zarn_payment::transferError(code, list, meta, founder), outcome);
}

// The balance arrives as finished text and the amount as atoms, so only the amount is formatted by
// the function. An empty balance means it is not known yet and is shown as a dash, so that the
// sentence has no gap.
void TstPayment::notEnoughMoneyText_data()
{
    QTest::addColumn<QString>("unlocked");
    QTest::addColumn<qint64>("atoms");
    QTest::addColumn<QString>("balanceShown");

    const QString balance = zarn_amount::amountText(150000000);
    QTest::newRow("balance and amount") << balance << qint64(100000000000) << balance;
    QTest::newRow("a fraction asked for") << balance << qint64(150000001) << balance;
    QTest::newRow("balance not known yet") << QString() << qint64(100000000) << u"—"_s;
}

// The wallet RPC child refuses for want of money before it has a fee: the
// text names the balance and the amount, not the RPC code.
void TstPayment::notEnoughMoneyText()
{
    QFETCH(QString, unlocked);
    QFETCH(qint64, atoms);
    QFETCH(QString, balanceShown);
    const QString text = zarn_payment::notEnoughMoneyText(unlocked, atoms).toString();
    // The two-argument form of arg() fills both places in one pass, so text inserted for %1 is not
    // searched again for %2. The amount goes through the same amountText as in the program, which
    // keeps this test independent of how numbers are written.
    QCOMPARE(text, u"Zůstatek %1 nepokryje částku %2 a poplatek."_s.arg(balanceShown, zarn_amount::amountText(atoms)));
    QVERIFY(!text.contains(u"RPC"_s));
}

// Compares the whole map, so an added or lost key fails the test. The record holds "metadata",
// "owner" and "historyDestinations" as well, and the expected map shows that these do not reach
// the review.
void TstPayment::reviewOfOrdinaryPayment()
{
    const QJsonObject record {
        { u"recipient"_s, u"recipient"_s },
        { u"variableSymbol"_s, u"42"_s },
        { u"historyDestinations"_s, destinations({ 150000000 }) },
        { u"id"_s, txid },
        { u"metadata"_s, u"00ff"_s },
        { u"owner"_s, u"owner"_s },
        { u"amount"_s, u"1,5"_s },
        { u"fee"_s, u"0,000 8"_s },
    };
    // Members missing from the record come out as defaults and are not left out: no parts gives a
    // count of 0 and part number 1, no kind gives an empty text, no days gives 0. The committed
    // flag comes from the second argument of reviewMap, not from the record.
    const QVariantMap expected {
        { u"recipient"_s, u"recipient"_s },
        { u"amount"_s, u"1,5"_s },
        { u"fee"_s, u"0,000 8"_s },
        { u"id"_s, txid },
        { u"committed"_s, true },
        { u"partCount"_s, qint64(0) },
        { u"partNumber"_s, 1 },
        { u"variableSymbol"_s, u"42"_s },
        { u"kind"_s, u""_s },
        { u"days"_s, 0 },
        { u"recipients"_s, QVariantList() },
        { u"altarOffering"_s, u""_s },
        { u"hasVoice"_s, false },
        { u"hasMessage"_s, false },
    };
    const QVariantMap review = zarn_payment::reviewMap(record, true);
    // QVariant compares numbers across types, so an int 0 in the map would equal the qint64 0
    // expected here. That is why the metatypes are checked separately afterwards.
    QCOMPARE(review, expected);
    // The types the pages rely on, not only the values.
    QCOMPARE(review.value(u"partCount"_s).metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(review.value(u"partNumber"_s).metaType(), QMetaType::fromType<int>());
    QCOMPARE(review.value(u"recipient"_s).metaType(), QMetaType::fromType<QString>());
}

// Each row looks at one key that the ordinary payment leaves at its default, or at a flag whose
// source can vary.
void TstPayment::reviewOfOtherRecords_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // The third part is an empty object, and it still counts: the expected part count is 3, not
    // the number of parts that have an id.
    const QJsonArray parts { QJsonObject { { u"id"_s, txid } }, QJsonObject { { u"id"_s, otherId } }, QJsonObject() };
    QTest::newRow("split part count") << QJsonObject { { u"parts"_s, parts }, { u"partIndex"_s, 1 } } << u"partCount"_s
                                      << QVariant(qint64(3));
    // The index in the record counts from 0 and the number shown counts from 1, so partIndex 1
    // becomes part 2 of 3.
    QTest::newRow("split part number") << QJsonObject { { u"parts"_s, parts }, { u"partIndex"_s, 1 } }
                                       << u"partNumber"_s << QVariant(2);
    QTest::newRow("stake days") << QJsonObject { { u"kind"_s, u"stake"_s }, { u"days"_s, 30 } } << u"days"_s
                                << QVariant(30);
    QTest::newRow("batch recipients") << QJsonObject { { u"kind"_s, u"batch"_s },
        { u"recipients"_s, QJsonArray { QJsonObject { { u"address"_s, u"a"_s }, { u"amount"_s, u"1"_s } } } } }
                                      << u"recipients"_s
                                      << QVariant(QVariantList {
                                             QVariantMap { { u"address"_s, u"a"_s }, { u"amount"_s, u"1"_s } } });
    QTest::newRow("altar offering") << QJsonObject { { u"altarOffering"_s, u"candle"_s } } << u"altarOffering"_s
                                    << QVariant(u"candle"_s);
    QTest::newRow("voice object without hasAudio")
        << QJsonObject { { u"voice"_s, QJsonObject { { u"to"_s, u"x"_s } } } } << u"hasVoice"_s << QVariant(true);
    // An explicit hasAudio decides. Only when it is absent, as in the row before, does the
    // presence of a voice object stand in for it; a voice that is a text does not count.
    QTest::newRow("hasAudio false wins over a voice object")
        << QJsonObject { { u"voice"_s, QJsonObject() }, { u"hasAudio"_s, false } } << u"hasVoice"_s << QVariant(false);
    QTest::newRow("voice not an object") << QJsonObject { { u"voice"_s, u"x"_s } } << u"hasVoice"_s << QVariant(false);
    QTest::newRow("message") << QJsonObject { { u"hasMessage"_s, true } } << u"hasMessage"_s << QVariant(true);
    QTest::newRow("not committed") << QJsonObject { { u"id"_s, txid } } << u"committed"_s << QVariant(false);
}

void TstPayment::reviewOfOtherRecords()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QVariantMap review = zarn_payment::reviewMap(record, false);
    // The number of keys in the expected map of reviewOfOrdinaryPayment. Even a record with one
    // member has to yield the full set, so a new key in reviewMap means a change in both tests.
    QCOMPARE(review.size(), 14);
    QCOMPARE(review.value(key), value);
}

// Only the decimal separator follows the language. The space between groups of digits stays, also
// for German, so "1 234,5" becomes "1 234.5" in English and is unchanged in the other two.
void TstPayment::reviewAmountsInTheLanguage_data()
{
    QTest::addColumn<QString>("language"); // the default locale the interface set
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("recipientAmount");

    QTest::newRow("cs") << u"cs"_s << u"1 234,5"_s << u"0,000 800"_s << u"1,5"_s;
    QTest::newRow("en") << u"en"_s << u"1 234.5"_s << u"0.000 800"_s << u"1.5"_s;
    QTest::newRow("de") << u"de"_s << u"1 234,5"_s << u"0,000 800"_s << u"1,5"_s;
}

// The record keeps the one form of every record; the review shows its
// amounts with the decimal separator of the interface language.
void TstPayment::reviewAmountsInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, amount);
    QFETCH(QString, fee);
    QFETCH(QString, recipientAmount);

    const QJsonObject record {
        { u"amount"_s, u"1 234,5"_s },
        { u"fee"_s, u"0,000 800"_s },
        { u"recipients"_s, QJsonArray { QJsonObject { { u"address"_s, u"a"_s }, { u"amount"_s, u"1,5"_s } } } },
    };
    const QJsonObject stored = record;
    // The default locale belongs to the whole process. It is put back right after the call and
    // before the comparisons, because a failed QCOMPARE returns at once and would leave the
    // language of this row set for the tests that follow.
    QLocale::setDefault(QLocale(language));
    const QVariantMap review = zarn_payment::reviewMap(record, false);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(review.value(u"amount"_s).toString(), amount);
    QCOMPARE(review.value(u"fee"_s).toString(), fee);
    // The amounts inside the recipients list are converted as well, not only those at the top. The
    // round brackets around the list keep its commas from being taken as separate macro arguments.
    QCOMPARE(review.value(u"recipients"_s).toList(),
        QVariantList({ QVariantMap { { u"address"_s, u"a"_s }, { u"amount"_s, recipientAmount } } }));
    // The conversion is for display only; a record changed in place would then be kept in the form
    // of one language.
    QCOMPARE(record, stored);
}

// The states are 0 for a transaction the daemon does not know, 1 for one waiting in the pool, 2
// for a mined one and -1 when the reply does not settle it. A state other than -1 needs a
// well-formed id, status "OK" and exactly one statement about exactly this id. Contradictions and
// missing flags end in -1, not in a guess.
void TstPayment::verifiedPendingState_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("state");

    const QJsonValue none = QJsonValue::Undefined;
    const QJsonArray nothing;
    const QJsonArray missed { txid };
    const auto one = [](const QJsonObject &tx) { return QJsonArray { tx }; };
    QTest::newRow("missed") << txid << daemonReply(nothing, missed) << 0;
    // The missed list has to hold the asked id and nothing else; finding it among others is not
    // enough.
    QTest::newRow("missed with another id") << txid << daemonReply(nothing, QJsonArray { txid, otherId }) << -1;
    QTest::newRow("missed another id only") << txid << daemonReply(nothing, QJsonArray { otherId }) << -1;
    QTest::newRow("nothing at all") << txid << daemonReply(nothing, nothing) << -1;
    QTest::newRow("status BUSY") << txid << daemonReply(nothing, missed, u"BUSY"_s) << -1;
    QTest::newRow("failed read") << txid << QJsonObject() << -1;
    // The request and the reply agree on the id here, so the refusal comes from its form: capitals
    // are not accepted. The next row does the same with 63 digits.
    QTest::newRow("id in capitals") << txid.toUpper() << daemonReply(nothing, QJsonArray { txid.toUpper() }) << -1;
    QTest::newRow("id of 63 digits") << txid.chopped(1) << daemonReply(nothing, QJsonArray { txid.chopped(1) }) << -1;
    QTest::newRow("in the pool") << txid << daemonReply(one(daemonTx(true, false, 0, none)), nothing) << 1;
    // In the pool, a missing confirmation count is as good as 0. For a mined transaction it is
    // not, as a later row shows, because there a positive count is part of the proof.
    QTest::newRow("in the pool, confirmations absent")
        << txid << daemonReply(one(daemonTx(true, false, none, none)), nothing) << 1;
    QTest::newRow("in the pool with 3 confirmations")
        << txid << daemonReply(one(daemonTx(true, false, 3, none)), nothing) << -1;
    QTest::newRow("double spend seen") << txid << daemonReply(one(daemonTx(true, true, 0, none)), nothing) << -1;
    // The flag has to be a real boolean false. If it is absent, or is the text "false", a double
    // spend can't be ruled out.
    QTest::newRow("double spend flag absent") << txid << daemonReply(one(daemonTx(true, none, 0, none)), nothing) << -1;
    QTest::newRow("double spend flag as text")
        << txid << daemonReply(one(daemonTx(true, u"false"_s, 0, none)), nothing) << -1;
    QTest::newRow("pool flag absent") << txid << daemonReply(one(daemonTx(none, false, 0, none)), nothing) << -1;
    QTest::newRow("pool flag as number") << txid << daemonReply(one(daemonTx(1, false, 0, none)), nothing) << -1;
    // Height 0 is a valid height, so the check has to ask whether the number is there and not
    // whether it is above 0.
    QTest::newRow("mined at height 0") << txid << daemonReply(one(daemonTx(false, false, 5, 0)), nothing) << 2;
    QTest::newRow("mined, height absent") << txid << daemonReply(one(daemonTx(false, false, 5, none)), nothing) << -1;
    QTest::newRow("mined, no confirmation") << txid << daemonReply(one(daemonTx(false, false, 0, 7)), nothing) << -1;
    QTest::newRow("mined, confirmations absent")
        << txid << daemonReply(one(daemonTx(false, false, none, 7)), nothing) << -1;
    QTest::newRow("another transaction") << txid << daemonReply(one(daemonTx(false, false, 5, 7, otherId)), nothing)
                                         << -1;
    // The daemon can't both list a transaction and miss it, so the good entry for a mined
    // transaction does not win.
    QTest::newRow("one listed and one missed") << txid << daemonReply(one(daemonTx(false, false, 5, 7)), missed) << -1;
    // Both entries are identical and would each give state 2 alone. Two answers to a question
    // about one id are still refused.
    QTest::newRow("two transactions") << txid
                                      << daemonReply(
                                             QJsonArray { daemonTx(false, false, 5, 7), daemonTx(false, false, 5, 7) },
                                             nothing)
                                      << -1;
}

void TstPayment::verifiedPendingState()
{
    QFETCH(QString, id);
    QFETCH(QJsonObject, reply);
    QFETCH(int, state);
    // The function is static and takes the reply as an argument, so the test needs no wallet
    // object.
    QCOMPARE(NativeWallet::verifiedPendingState(id, reply), state);
}

// The two columns are the answers for the last argument false and true. They differ for "pending"
// alone, which counts as outgoing unless only "out" is wanted. The types "pool", "failed" and "in"
// do not count in either mode.
void TstPayment::hasOutgoingTransfer_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("listed"); // pending counts
    QTest::addColumn<bool>("listedOut"); // out only

    const auto single = [](const QString &type) {
        return QJsonObject { { u"transfer"_s, transferEntry(txid, type) } };
    };
    QTest::newRow("out") << txid << single(u"out"_s) << true << true;
    QTest::newRow("pending") << txid << single(u"pending"_s) << true << false;
    QTest::newRow("pool") << txid << single(u"pool"_s) << false << false;
    QTest::newRow("failed") << txid << single(u"failed"_s) << false << false;
    QTest::newRow("in") << txid << single(u"in"_s) << false << false;
    // The reply can carry one entry in "transfer" and more in "transfers". An incoming entry for
    // the same id, as when a wallet pays itself, must not end the search before the outgoing one
    // is found.
    QTest::newRow("out in the list after an incoming entry")
        << txid
        << QJsonObject { { u"transfer"_s, transferEntry(txid, u"in"_s) },
               { u"transfers"_s, QJsonArray { transferEntry(txid, u"in"_s), transferEntry(txid, u"out"_s) } } }
        << true << true;
    QTest::newRow("out of another transaction")
        << txid
        << QJsonObject { { u"transfer"_s, transferEntry(otherId, u"out"_s) },
               { u"transfers"_s, QJsonArray { transferEntry(otherId, u"out"_s) } } }
        << false << false;
    // The entry has the same capital id, so a plain comparison would match. The answer is false
    // because the asked id is not in the accepted form.
    QTest::newRow("id in capitals") << txid.toUpper()
                                    << QJsonObject { { u"transfer"_s, transferEntry(txid.toUpper(), u"out"_s) } }
                                    << false << false;
    QTest::newRow("empty result") << txid << QJsonObject() << false << false;
}

void TstPayment::hasOutgoingTransfer()
{
    QFETCH(QString, id);
    QFETCH(QJsonObject, reply);
    QFETCH(bool, listed);
    QFETCH(bool, listedOut);
    QCOMPARE(NativeWallet::hasOutgoingTransfer(id, reply, false), listed);
    QCOMPARE(NativeWallet::hasOutgoingTransfer(id, reply, true), listedOut);
}

// Runs the tests without creating an application object, so a test that needs an event loop or
// other application services would need a different main macro. The include below brings in the
// moc output, which is required because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TstPayment)
#include "tst_payment.moc"
