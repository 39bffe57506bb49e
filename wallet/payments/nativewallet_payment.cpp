// Payment preparation: what the user typed on the send chapter becomes a
// signed but unrelayed transaction, published whole as the pending payment
// record for the user to review. Nothing here relays anything: every
// transfer is asked for with "do_not_relay".
#include "history/history.h"
#include "nativewallet.h"
#include "payments/payment.h"
#include "payments/relayjournal.h"
#include "payments/splitpayment.h"
#include "payments/variablesymbol.h"
#include "services/voice/voicemedia.h"
#include "tamramount.h"

#include <QJsonDocument>

namespace {

// Turns a recipient, an amount, an optional symbol and an optional attachment into the pending
// payment record. The prepare entry points check the typed input and pass it to preparePayment(),
// which has the address validated and picks a route. From there a plain payment goes to
// prepareTransfer() and one with an attachment to attachVoice(); a transfer error classed as Split
// moves on to prepareSplitPayment(). The record is published only after the reply has passed its
// checks, so a failed attempt leaves none behind. checkRecipient() stands apart and only reports
// on an address.
QJsonObject transferParams(const QJsonArray &destinations)
{
    return {
        { QStringLiteral("destinations"), destinations },
        { QStringLiteral("account_index"), 0 },
        { QStringLiteral("do_not_relay"), true },
        { QStringLiteral("get_tx_metadata"), true },
    };
}

QJsonObject validationParams(const QString &address)
{
    // With any_net_type off an address of another network does not validate, and with
    // allow_openalias off a domain name is not looked up, so the text must itself be an address.
    return {
        { QStringLiteral("address"), address },
        { QStringLiteral("any_net_type"), false },
        { QStringLiteral("allow_openalias"), false },
    };
}

bool mp3Frames(const QByteArray &data)
{
    // No place for the duration is passed, because recordingAccepted() needs just the yes or no.
    return zarn_voice::mp3Duration(data, nullptr);
}

} // namespace

void NativeWallet::prepare(
    const QString &recipient, const QString &amount, const QString &symbol, const QString &message)
{
    // A record already waiting blocks a new one; it has to be sent or dropped with cancelReview()
    // first.
    if (!isOpen() || busyFlag || !pendingPayment.isEmpty())
        return;
    // Forgets the id finishAccepted() kept from the last payment, even if the new input is then
    // refused.
    transferId.clear();
    const zarn_amount::TypedAmount typed = zarn_amount::readTypedAmount(amount);
    const qint64 atoms = typed.atoms;
    const QString trimmed = recipient.trimmed();
    // Tested before the general check below, so that an ambiguous amount gets its own, more exact
    // message.
    if (const StatusText ambiguity = zarn_amount::ambiguityMessage(amount, typed); !ambiguity.isEmpty()) {
        fail(ambiguity);
        return;
    }
    if (atoms <= 0 || trimmed.isEmpty()) {
        fail(trStatus("Zadej nativní adresu příjemce a kladnou částku s nejvýše osmi desetinnými místy."));
        return;
    }
    // The message goes on untrimmed; the attachment code judges it.
    const QJsonObject attachment
        = message.isEmpty() ? QJsonObject() : QJsonObject { { QStringLiteral("text"), message } };
    // An empty attachment object marks a plain payment: preparePayment() tests isEmpty() on it to
    // choose the path. The empty string before it means there is no altar offering.
    preparePayment(trimmed, atoms, symbol, QString(), attachment);
}

void NativeWallet::prepare(const QString &recipient, const QString &amount, const QString &symbol)
{
    prepare(recipient, amount, symbol, QString());
}

void NativeWallet::prepare(const QString &recipient, const QString &amount)
{
    prepare(recipient, amount, QString(), QString());
}

void NativeWallet::prepareWithVoice(const QString &recipient,
    const QString &amount,
    const QString &symbol,
    const QByteArray &data,
    const QString &format,
    const QString &message)
{
    if (!isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty())
        return;
    const zarn_amount::TypedAmount typed = zarn_amount::readTypedAmount(amount);
    const qint64 atoms = typed.atoms;
    const QString trimmed = recipient.trimmed();
    if (const StatusText ambiguity = zarn_amount::ambiguityMessage(amount, typed); !ambiguity.isEmpty()) {
        fail(ambiguity);
        return;
    }
    if (atoms <= 0 || trimmed.isEmpty()) {
        fail(trStatus("Zadej adresu příjemce a kladnou částku."));
        return;
    }
    // The raw bytes are judged before they are encoded, so a refused recording costs no request
    // and leaves busyFlag down.
    if (!zarn_payment::recordingAccepted(data, format, mp3Frames)) {
        fail(trStatus("Nahrávku nelze přiložit. Nahraj ji znovu nebo ji odeber."));
        return;
    }
    // JSON strings cannot hold raw bytes, hence Base64, which makes the data about a third longer:
    // 3 bytes become 4 characters. The object is never empty, even without a text, so this payment
    // always counts as having an attachment.
    const QJsonObject attachment {
        { QStringLiteral("data"), QString::fromLatin1(data.toBase64()) },
        { QStringLiteral("format"), format },
        { QStringLiteral("text"), message },
    };
    preparePayment(trimmed, atoms, symbol, QString(), attachment);
}

void NativeWallet::prepareWithVoice(const QString &recipient,
    const QString &amount,
    const QString &symbol,
    const QByteArray &data,
    const QString &format)
{
    prepareWithVoice(recipient, amount, symbol, data, format, QString());
}

// Callers have already tested for an open wallet, a free busyFlag and no pending record; this
// method does not repeat those tests. The amount must be positive and the recipient trimmed.
void NativeWallet::preparePayment(const QString &recipient,
    qint64 atoms,
    const QString &symbol,
    const QString &altarOffering,
    const QJsonObject &attachment)
{
    if (!syncReady()) {
        fail(trStatus("Nejprve dokonči synchronizaci peněženky."));
        return;
    }
    // The typed form is kept for comparison and for the record, the encoded form is what goes out
    // as payment_id.
    const QString typedSymbol = symbol.trimmed();
    const QString symbolId = typedSymbol.isEmpty() ? QString() : zarn_vs::encode(typedSymbol);
    // No symbol at all is fine; an error is a typed text that encodes to nothing.
    if (!typedSymbol.isEmpty() && symbolId.isEmpty()) {
        fail(trStatus("Variabilní symbol musí obsahovat 1 až 10 číslic."));
        return;
    }

    // Raised before the first request, so that prepare(), send() and cancelReview() return early
    // while the chained calls run.
    busyFlag = true;
    status = trStatus("Připravuji platbu a počítám síťový poplatek…");
    Q_EMIT changed();

    // Every failure of the three address calls ends with the client's own
    // failure text: none of them is given a failure continuation.
    call(QStringLiteral("validate_address"),
        validationParams(recipient),
        [this, recipient, atoms, typedSymbol, symbolId, altarOffering, attachment](const QJsonObject &validation) {
            using zarn_payment::Route;
            const bool withAttachment = !attachment.isEmpty();
            // The route depends on the validated address and on which extras are wanted: offering,
            // attachment, symbol. The handlers below rely on this choice and do not look at the
            // address type again.
            switch (zarn_payment::route(validation, !altarOffering.isEmpty(), withAttachment, !typedSymbol.isEmpty())) {
            case Route::Invalid:
                fail(trStatus("Neplatná adresa ZARN."));
                return;
            case Route::AltarNeedsPrimary:
                fail(trStatus("Oltář potřebuje hlavní příjmovou adresu ZARN."));
                return;
            case Route::AttachmentNeedsPrimary:
                fail(trStatus("Pro zprávu nebo zvuk použij hlavní příjmovou adresu ZARN."));
                return;
            case Route::SymbolNeedsPrimary:
                fail(trStatus("Pro platbu s variabilním symbolem použij hlavní adresu příjemce."));
                return;
            case Route::Integrated:
                call(QStringLiteral("split_integrated_address"),
                    { { QStringLiteral("integrated_address"), recipient } },
                    [this, recipient, atoms, typedSymbol, altarOffering, attachment](const QJsonObject &split) {
                        // An integrated address already carries a symbol. With 123 typed and 456
                        // carried the payment is refused; with nothing typed, 456 is taken over
                        // into the record.
                        const QString carried = zarn_vs::decode(split.value(QLatin1String("payment_id")).toString());
                        if (!typedSymbol.isEmpty() && typedSymbol != carried) {
                            fail(trStatus("Variabilní symbol nesouhlasí s adresou příjemce."));
                            return;
                        }
                        // The coins go to the address as the user gave it; attachVoice() also gets
                        // the plain address split out of it.
                        if (attachment.isEmpty())
                            prepareTransfer(recipient, recipient, atoms, carried, altarOffering);
                        else
                            attachVoice(recipient,
                                recipient,
                                split.value(QLatin1String("standard_address")).toString(),
                                atoms,
                                carried,
                                attachment);
                    });
                return;
            case Route::WithSymbol:
                call(QStringLiteral("make_integrated_address"),
                    { { QStringLiteral("standard_address"), recipient }, { QStringLiteral("payment_id"), symbolId } },
                    [this, recipient, atoms, typedSymbol, symbolId, altarOffering, attachment](
                        const QJsonObject &made) {
                        // The reply is checked against the symbol that was asked for before any
                        // coins are directed to the address it holds.
                        if (!zarn_payment::integratedAddressMade(made, symbolId)) {
                            fail(trStatus("Adresu s variabilním symbolem se nepodařilo vytvořit."));
                            return;
                        }
                        // The transfer pays this address, while the record keeps the one the user
                        // typed as recipient, with the symbol beside it, so the review shows
                        // familiar values.
                        const QString integrated = made.value(QLatin1String("integrated_address")).toString();
                        if (attachment.isEmpty())
                            prepareTransfer(integrated, recipient, atoms, typedSymbol, altarOffering);
                        else
                            attachVoice(integrated, recipient, recipient, atoms, typedSymbol, attachment);
                    });
                return;
            case Route::Direct:
                if (attachment.isEmpty())
                    prepareTransfer(recipient, recipient, atoms, QString(), altarOffering);
                else
                    attachVoice(recipient, recipient, recipient, atoms, QString(), attachment);
                return;
            }
        });
}

void NativeWallet::prepareTransfer(const QString &address,
    const QString &recipient,
    qint64 atoms,
    const QString &variableSymbol,
    const QString &altarOffering)
{
    QJsonObject meta {
        { QStringLiteral("recipient"), recipient },
        { QStringLiteral("variableSymbol"), variableSymbol },
    };
    // The key exists only for an offering. When it is absent, finishAccepted() reads an empty
    // string into altarReceipt.
    if (!altarOffering.isEmpty())
        meta.insert(QStringLiteral("altarOffering"), altarOffering);
    const QJsonArray destinations {
        QJsonObject { { QStringLiteral("address"), address }, { QStringLiteral("amount"), atoms } },
    };
    prepareTransfer(destinations, atoms, meta);
}

// The common path for one destination or many; atoms must be the sum over all destinations, as the
// reply is checked against it. The record is taken by value because the reply handler adds its own
// fields to its copy.
void NativeWallet::prepareTransfer(const QJsonArray &destinations, qint64 atoms, QJsonObject meta)
{
    meta.insert(QStringLiteral("historyDestinations"), destinations);
    // An ordinary payment has no kind, which reads as an empty string and so is not a batch.
    const bool batch = meta.value(QLatin1String("kind")).toString() == QLatin1String("batch");

    call(
        QStringLiteral("transfer"),
        transferParams(destinations),
        [this, destinations, atoms, meta, batch](const QJsonObject &result) mutable {
            // Nothing is taken from the reply unless it fits the requested amount; an empty
            // optional ends the preparation.
            const std::optional<zarn_payment::Prepared> prepared = zarn_payment::preparedTransfer(result, atoms);
            if (!prepared) {
                fail(trStatus("Údaje připravené platby se neshodují."));
                return;
            }
            // The transaction is signed but not relayed (do_not_relay): a
            // refusal here sends nothing.
            if (batch && !zarn_payment::batchAmountsReported(result)) {
                fail(trStatus("Jádro ZARN neuvedlo částky jednotlivých plateb, proto nebylo nic odesláno."));
                return;
            }
            // A matching total would not be enough for a batch: amounts of 3 and 7 add up to 10
            // just as 5 and 5 do, so each is compared with its destination.
            if (batch && !zarn_payment::batchAmountsMatch(result, destinations)) {
                fail(trStatus("Částky jednotlivých plateb vrácené jádrem se neshodují."));
                return;
            }
            // Sending depends on these two fields: relayPendingPayment() hands the metadata to
            // relay_tx and takes the relay as successful only if the returned hash equals this id.
            meta.insert(QStringLiteral("id"), prepared->id);
            meta.insert(QStringLiteral("metadata"), prepared->metadata);
            // This is the wallet's own address, a member, not one of the destinations.
            meta.insert(QStringLiteral("owner"), address);
            meta.insert(QStringLiteral("amount"), zarn_amount::amountText(atoms));
            meta.insert(QStringLiteral("fee"), zarn_amount::amountText(prepared->fee));
            // From here on review() has something to show and send() something to journal, so this
            // must stay after the last check.
            pendingPayment = meta;
            finish(batch ? trStatus("Zkontroluj všechny příjemce, částky a poplatek jedné transakce.")
                         : trStatus("Před odesláním ověř příjemce, částku a poplatek."));
        },
        {},
        [this, destinations, atoms, meta, batch](int code) {
            // This handler has its own copy of the record, without the fields the success handler
            // inserts, so the split attempt starts from the original one.
            switch (zarn_payment::transferError(code, destinations, meta, genesisFounder())) {
            case zarn_payment::TransferError::Split:
                prepareSplitPayment(destinations, atoms, meta);
                return;
            case zarn_payment::TransferError::GenesisHint:
                fail(trStatus("Genesis potřebuje nejprve převod na vlastní adresu. Použij Připravit převod Genesis."));
                return;
            case zarn_payment::TransferError::NotEnoughMoney:
                fail(zarn_payment::notEnoughMoneyText(unlocked, atoms));
                return;
            case zarn_payment::TransferError::Failed:
                break;
            }
            StatusText text = batch ? trStatus("Hromadnou platbu nelze sestavit jako jednu transakci. Zkontroluj dostupný "
                                      "zůstatek nebo zkrať seznam.")
                                 : trStatus("Platbu se nepodařilo připravit. Ověř adresu, spojení a dostupný zůstatek "
                                      "včetně poplatku.");
            // Code 0 means a transport failure, not an answer from the RPC, so no number is shown
            // for it.
            if (code != 0)
                text += QStringLiteral(" (RPC %1)").arg(code);
            fail(text);
        });
}

// Reached from the error handler of a running preparation, with busyFlag still raised; that is why
// it is not set here.
void NativeWallet::prepareSplitPayment(const QJsonArray &destinations, qint64 atoms, QJsonObject meta)
{
    meta.insert(QStringLiteral("historyDestinations"), destinations);
    status = trStatus("Připravuji části velké platby a počítám celkový poplatek…");
    Q_EMIT changed();

    call(
        QStringLiteral("transfer_split"),
        transferParams(destinations),
        [this, atoms, meta](const QJsonObject &result) mutable {
            // Filled in by decode() through a reference, and used only when parts came back. An
            // empty array means the reply was refused.
            qint64 totalFee = 0;
            const QJsonArray parts = zarn_split::decode(result, atoms, totalFee);
            if (parts.isEmpty()) {
                fail(trStatus("Údaje připravené platby se neshodují."));
                return;
            }
            meta.insert(QStringLiteral("owner"), address);
            // Totals are kept as whole atoms next to the formatted texts below, since selectPart()
            // changes which part the record stands for.
            meta.insert(QStringLiteral("totalAtoms"), atoms);
            meta.insert(QStringLiteral("feeAtoms"), totalFee);
            meta.insert(QStringLiteral("amount"), zarn_amount::amountText(atoms));
            meta.insert(QStringLiteral("fee"), zarn_amount::amountText(totalFee));
            meta.insert(QStringLiteral("parts"), parts);
            // Makes the first part the current one. After each accepted part finishAccepted()
            // selects the next: with three parts the indexes run 0, 1, 2, and after 2 the test 3 <
            // 3 fails and the payment is completed.
            zarn_split::selectPart(meta, 0);
            // The whole record must fit into the relay journal.
            if (QJsonDocument(meta).toJson(QJsonDocument::Compact).size() > zarn_journal::sizeLimit) {
                // Refused before anything is published: send() cannot relay a payment it has not
                // journaled.
                fail(trStatus("Platba je pro místní záznam příliš velká. Zkus menší částku."));
                return;
            }
            pendingPayment = meta;
            finish(trStatus("Před odesláním ověř příjemce, částku a poplatek."));
        },
        {},
        [this, atoms](int code) {
            if (zarn_payment::notEnoughMoney(code)) {
                fail(zarn_payment::notEnoughMoneyText(unlocked, atoms));
                return;
            }
            // Here a transport failure shows its code 0 too.
            fail(trStatus("Velkou platbu se nepodařilo připravit.") + QStringLiteral(" (RPC %1)").arg(code));
        });
}

// Publishes its answer in recipientValidation and creates no payment. The state goes from checking
// to valid, invalid or unavailable; the last keeps a failed request apart from a bad address.
void NativeWallet::checkRecipient(const QString &text)
{
    if (!isOpen() || busyFlag || genesisSigning)
        return;
    const QString trimmed = text.trimmed();
    recipientValidation
        = { { QStringLiteral("address"), trimmed }, { QStringLiteral("state"), QStringLiteral("invalid") } };
    // The local test comes first, so a half-typed text is published as invalid at once, without a
    // request and without raising busyFlag.
    if (!zarn_history::historyAddress(trimmed)) {
        Q_EMIT changed();
        return;
    }

    busyFlag = true;
    recipientValidation.insert(QStringLiteral("state"), QStringLiteral("checking"));
    Q_EMIT changed();
    // Lowers busyFlag itself instead of ending through finish() or fail(), so no payment status is
    // written for a mere address check. The checked text goes along with the state, so a reader
    // can tell which input the answer belongs to.
    const auto settle = [this, trimmed](const QString &state) {
        recipientValidation = { { QStringLiteral("address"), trimmed }, { QStringLiteral("state"), state } };
        busyFlag = false;
        Q_EMIT changed();
    };
    call(
        QStringLiteral("validate_address"),
        validationParams(trimmed),
        [settle](const QJsonObject &validation) {
            settle(zarn_payment::mainnetAddress(validation) ? QStringLiteral("valid") : QStringLiteral("invalid"));
        },
        {},
        [settle](int) { settle(QStringLiteral("unavailable")); });
}

QVariantMap NativeWallet::review() const
{
    // An empty map means there is nothing to review.
    if (pendingPayment.isEmpty() || address.isEmpty())
        return {};
    return zarn_payment::reviewMap(pendingPayment, committed);
}

void NativeWallet::cancelReview()
{
    // A committed payment is in the relay journal and may already have reached the node, so
    // dropping the record here would lose track of it.
    if (busyFlag || committed)
        return;
    pendingPayment = QJsonObject();
    status.clear();
    Q_EMIT changed();
}
