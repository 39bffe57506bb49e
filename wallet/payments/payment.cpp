/*
 * Turns the wallet RPC child's JSON replies and the pending payment record into decisions and
 * display values, and sends no request itself. A validation result picks a Route, an
 * integrated-address reply is held against the payment id that was sent, and a transfer reply
 * becomes a Prepared once its fields pass. An error code goes through transferError instead, and
 * reviewMap reads the record for display. The functions share no state, so the caller hands in the
 * facts of earlier steps again.
 */
#include "payments/payment.h"

#include "history/history.h"
#include "payments/splitpayment.h"
#include "tamramount.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <algorithm>

namespace zarn_payment {

namespace {

// Hexadecimal text of whole bytes, no more than the relay journal holds.
bool signedMetadata(const QString &metadata)
{
    // The limit counts characters, two to a byte, so 33554432 of them carry 16777216 bytes. An odd
    // length would leave half a byte and is refused.
    if (metadata.isEmpty() || metadata.size() % 2 != 0 || metadata.size() > zarn_split::metadataLimit)
        return false;
    return std::all_of(metadata.cbegin(), metadata.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

bool recordingAccepted(
    const QByteArray &data, const QString &format, const std::function<bool(const QByteArray &)> &mp3Frames)
{
    const bool mp3 = format == QLatin1String("mp3");
    // The size is tested before the content, so `mp3Frames` never gets oversized data. Exactly 128
    // bytes are refused and 129 pass.
    if (data.size() <= 128 || data.size() > (mp3 ? 512000 : 256000))
        return false;
    if (format == QLatin1String("ogg"))
        return data.startsWith("OggS");
    if (format == QLatin1String("m4a"))
        return data.mid(4, 4) == "ftyp";
    // An empty `mp3Frames` means refusal; calling it would throw std::bad_function_call. An
    // unknown format also ends here as false.
    return mp3 && mp3Frames && mp3Frames(data);
}

bool mainnetAddress(const QJsonObject &validation)
{
    // Missing keys read as false and as empty text, so an empty reply is refused.
    return validation.value(QLatin1String("valid")).toBool()
        && validation.value(QLatin1String("nettype")).toString() == QLatin1String("mainnet");
}

Route route(const QJsonObject &validation, bool altar, bool attachment, bool symbol)
{
    if (!mainnetAddress(validation))
        return Route::Invalid;
    const bool integrated = validation.value(QLatin1String("integrated")).toBool();
    const bool subaddress = validation.value(QLatin1String("subaddress")).toBool();
    // Comes before the integrated case: an integrated address for the altar gives
    // AltarNeedsPrimary, not Integrated.
    if (altar && (integrated || subaddress))
        return Route::AltarNeedsPrimary;
    // Only a subaddress is turned down here. An integrated address with an attachment goes on and
    // ends as Integrated.
    if (attachment && subaddress)
        return Route::AttachmentNeedsPrimary;
    // An integrated address wins over a symbol, because it already carries a payment id. With
    // `symbol` set the answer is still Integrated.
    if (integrated)
        return Route::Integrated;
    if (symbol)
        return subaddress ? Route::SymbolNeedsPrimary : Route::WithSymbol;
    return Route::Direct;
}

bool integratedAddressMade(const QJsonObject &reply, const QString &paymentId)
{
    const QString address = reply.value(QLatin1String("integrated_address")).toString();
    // The payment id is compared with its letter case, so the caller must pass it in the spelling
    // it expects back.
    return address.size() == 106 && zarn_history::historyAddress(address)
        && reply.value(QLatin1String("payment_id")).toString() == paymentId;
}

std::optional<Prepared> signedTransaction(const QJsonObject &reply)
{
    Prepared prepared;
    prepared.id = reply.value(QLatin1String("tx_hash")).toString();
    prepared.metadata = reply.value(QLatin1String("tx_metadata")).toString();
    // A fee that is missing or not a whole number becomes -1 and is refused below. Zero stays a
    // valid fee, so it could not serve as the default.
    prepared.fee = reply.value(QLatin1String("fee")).toInteger(-1);
    if (!zarn_history::historyId(prepared.id) || !signedMetadata(prepared.metadata) || prepared.fee < 0)
        return std::nullopt;
    return prepared;
}

std::optional<Prepared> preparedTransfer(const QJsonObject &reply, qint64 atoms)
{
    if (reply.value(QLatin1String("amount")).toInteger(-1) != atoms)
        return std::nullopt;
    return signedTransaction(reply);
}

// Tells a reply without amounts from one with wrong amounts. batchAmountsMatch returns false for
// both when there are destinations, so a caller that treats them differently has to ask here
// first.
bool batchAmountsReported(const QJsonObject &reply)
{
    return !reply.value(QLatin1String("amounts_by_dest"))
                .toObject()
                .value(QLatin1String("amounts"))
                .toArray()
                .isEmpty();
}

bool batchAmountsMatch(const QJsonObject &reply, const QJsonArray &destinations)
{
    QList<qint64> reported;
    const QJsonArray amounts
        = reply.value(QLatin1String("amounts_by_dest")).toObject().value(QLatin1String("amounts")).toArray();
    for (const QJsonValue &amount : amounts)
        reported.append(amount.toInteger(-1));
    QList<qint64> asked;
    // An unreadable asked amount becomes 0, while an unreadable reported one becomes -1. The
    // defaults differ so that two unreadable values never count as a match.
    for (const QJsonValue &destination : destinations)
        asked.append(destination.toObject().value(QLatin1String("amount")).toInteger(0));
    // Sorting both lists makes the order irrelevant but keeps duplicates: asked 5, 5, 7 matches
    // reported 7, 5, 5 and not 5, 7, 7.
    std::sort(reported.begin(), reported.end());
    std::sort(asked.begin(), asked.end());
    return reported == asked;
}

TransferError transferError(int code, const QJsonArray &destinations, const QJsonObject &meta, bool founder)
{
    const bool batch = meta.value(QLatin1String("kind")).toString() == QLatin1String("batch");
    // The code for a transaction that would be too large (-18 in the wallet
    // RPC protocol). A payment with an attachment or to the altar must stay
    // one transaction.
    if (code == -18 && !batch && destinations.size() == 1 && !meta.contains(QLatin1String("altarOffering"))
        && !meta.contains(QLatin1String("voice")))
        return TransferError::Split;
    // Not enough outputs to mix with (-19): the founder wallet must first
    // convert its genesis output.
    if (code == -19 && founder)
        return TransferError::GenesisHint;
    // Codes whose special condition did not hold arrive here too: -18 for a batch, or -19 outside
    // the founder wallet, ends as Failed.
    if (notEnoughMoney(code))
        return TransferError::NotEnoughMoney;
    return TransferError::Failed;
}

bool notEnoughMoney(int code)
{
    return code == -17 || code == -37;
}

StatusText notEnoughMoneyText(const QString &unlocked, qint64 atoms)
{
    // The amounts take the decimal sign of the language of each reading.
    const auto shown = static_cast<QString (*)(const QString &)>(&zarn_amount::shownAmount);
    // An empty balance is replaced by amountText(-1), the text for an unknown amount. `unlocked`
    // arrives as text already, while `atoms` is still a number and is converted here.
    return StatusText("NativeWallet", QT_TRANSLATE_NOOP("NativeWallet", "Zůstatek %1 nepokryje částku %2 a poplatek."))
        .arg(unlocked.isEmpty() ? zarn_amount::amountText(-1) : unlocked, shown)
        .arg(zarn_amount::amountText(atoms), shown);
}

QVariantMap reviewMap(const QJsonObject &record, bool committed)
{
    const auto text = [&record](const char *key) { return record.value(QLatin1String(key)).toString(); };
    // The record keeps amounts in the one form of every record; the review
    // shows them in the interface language.
    QVariantList recipients = record.value(QLatin1String("recipients")).toArray().toVariantList();
    for (QVariant &recipient : recipients) {
        QVariantMap shown = recipient.toMap();
        const auto amount = shown.find(QStringLiteral("amount"));
        // Only text amounts are reformatted; an amount of another type stays as it is.
        if (amount != shown.end() && amount->typeId() == QMetaType::QString)
            *amount = zarn_amount::shownAmount(amount->toString());
        // toMap() returned a copy, so the changed map must be stored back or the list would keep
        // the old amount.
        recipient = shown;
    }
    // "hasAudio" decides whenever it is present, even when it is false. Only a record without it
    // is judged by its "voice" object.
    const bool hasVoice = record.contains(QLatin1String("hasAudio")) ? record.value(QLatin1String("hasAudio")).toBool()
                                                                     : record.value(QLatin1String("voice")).isObject();
    // Part numbers are shown from 1, so "partIndex" 0 becomes "partNumber" 1. A record without
    // parts gives "partCount" 0 and "partNumber" 1. `committed` comes from the caller, not from
    // the record.
    return {
        { QStringLiteral("recipient"), text("recipient") },
        { QStringLiteral("amount"), zarn_amount::shownAmount(text("amount")) },
        { QStringLiteral("fee"), zarn_amount::shownAmount(text("fee")) },
        { QStringLiteral("id"), text("id") },
        { QStringLiteral("committed"), committed },
        { QStringLiteral("partCount"), qint64(record.value(QLatin1String("parts")).toArray().size()) },
        { QStringLiteral("partNumber"), record.value(QLatin1String("partIndex")).toInt(0) + 1 },
        { QStringLiteral("variableSymbol"), text("variableSymbol") },
        { QStringLiteral("kind"), text("kind") },
        { QStringLiteral("days"), record.value(QLatin1String("days")).toInt(0) },
        { QStringLiteral("recipients"), recipients },
        { QStringLiteral("altarOffering"), text("altarOffering") },
        { QStringLiteral("hasVoice"), hasVoice },
        { QStringLiteral("hasMessage"), record.value(QLatin1String("hasMessage")).toBool() },
    };
}

} // namespace zarn_payment
