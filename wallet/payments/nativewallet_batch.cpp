// Batch payment: the pasted list of recipients is read, every address is
// confirmed by the wallet RPC child one after the other, and the general
// transfer builds the one transaction that pays them all.
#include "nativewallet.h"
#include "payments/batchpayment.h"
#include "tamramount.h"

// Returns without a message when no wallet is open, another operation is running or a payment is
// already pending; later refusals are reported through fail(). The whole text is parsed before the
// first RPC call, so a faulty list costs no calls.
void NativeWallet::prepareBatch(const QString &input)
{
    if (!isOpen() || busyFlag || !pendingPayment.isEmpty())
        return;
    if (!syncReady()) {
        fail(trStatus("Nejprve dokonči synchronizaci peněženky."));
        return;
    }
    const zarn_batch::Parsed parsed = zarn_batch::parse(input, zarn_amount::shownDecimal());
    switch (parsed.error) {
    case zarn_batch::Error::None:
        break;
    case zarn_batch::Error::TooLong:
        fail(trStatus("Seznam hromadné platby je příliš dlouhý."));
        return;
    case zarn_batch::Error::BadLine:
        if (!parsed.amountProblem.isEmpty()) {
            fail(trStatus("Řádek %1: %2").arg(parsed.line).arg(parsed.amountProblem));
            return;
        }
        fail(trStatus("Řádek %1: zadej adresu ZARN bez VS a kladnou částku s nejvýše osmi desetinnými místy.")
                 .arg(parsed.line));
        return;
    case zarn_batch::Error::Duplicate:
        fail(trStatus("Řádek %1: příjemce už je v seznamu.").arg(parsed.line));
        return;
    case zarn_batch::Error::TotalTooHigh:
        fail(trStatus("Celková částka je příliš vysoká."));
        return;
    case zarn_batch::Error::RecipientCount:
        fail(trStatus("Hromadná platba potřebuje 2 až 100 příjemců."));
        return;
    }

    // Set before the first call, so that a second prepareBatch() stops at the guard above while
    // replies are outstanding.
    busyFlag = true;
    status = trStatus("Ověřuji příjemce a počítám síťový poplatek…");
    Q_EMIT changed();
    validateBatch(parsed.destinations, parsed.recipients, parsed.total, 0);
}

// Checks one address per call and continues from its reply, so the transfer starts only after
// every address was accepted. With three recipients, indexes 0, 1 and 2 each make a call and index
// 3 builds the payment. The callback holds its own copies of the lists and total, as this function
// has returned by the time a later reply arrives.
void NativeWallet::validateBatch(
    const QJsonArray &destinations, const QJsonArray &recipients, qint64 total, qint64 index)
{
    if (index >= destinations.size()) {
        prepareTransfer(destinations,
            total,
            { { QStringLiteral("kind"), QStringLiteral("batch") }, { QStringLiteral("recipients"), recipients } });
        return;
    }
    const QString address = destinations.at(index).toObject().value(QLatin1String("address")).toString();
    const auto unverified = [this]() { fail(trStatus("Adresy příjemců se nepodařilo ověřit.")); };
    call(
        QStringLiteral("validate_address"),
        {
            { QStringLiteral("address"), address },
            { QStringLiteral("any_net_type"), false },
            { QStringLiteral("allow_openalias"), false },
        },
        [this, destinations, recipients, total, index](const QJsonObject &validation) {
            if (!zarn_batch::addressAccepted(validation)) {
                fail(trStatus("Příjemce %1 nemá platnou adresu ZARN bez VS.").arg(index + 1));
                return;
            }
            validateBatch(destinations, recipients, total, index + 1);
        },
        unverified,
        [unverified](int) { unverified(); });
}
