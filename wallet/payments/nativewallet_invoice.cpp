// Invoices: the wallet's own address combined with a variable symbol.
#include "nativewallet.h"
#include "payments/payment.h"
#include "payments/variablesymbol.h"

#include <QClipboard>
#include <QGuiApplication>

// Builds an integrated address from the wallet's own address and a typed symbol by asking the
// wallet RPC, and keeps it until it is cleared or replaced. Each request remembers the generation
// number that clearInvoice() raises, so a reply that comes after a newer clear is dropped. Copying
// needs a finished address.
void NativeWallet::makeInvoice(const QString &symbol)
{
    if (address.isEmpty() || busyFlag)
        return;
    // Runs before the generation is captured below, and drops the old address even if the new
    // symbol is then refused.
    clearInvoice();
    const QString paymentId = zarn_vs::encode(symbol.trimmed());
    if (paymentId.isEmpty()) {
        fail(trStatus("Variabilní symbol musí obsahovat 1 až 10 číslic."));
        return;
    }

    busyFlag = true;
    Q_EMIT changed();
    const qint64 generation = invoiceGeneration;
    call(
        QStringLiteral("make_integrated_address"),
        { { QStringLiteral("standard_address"), address }, { QStringLiteral("payment_id"), paymentId } },
        [this, generation, paymentId](const QJsonObject &result) {
            // The symbol changed or the invoice was dismissed meanwhile.
            if (generation != invoiceGeneration) {
                finish(StatusText());
                return;
            }
            if (!zarn_payment::integratedAddressMade(result, paymentId)) {
                fail(trStatus("Adresu s variabilním symbolem se nepodařilo vytvořit."));
                return;
            }
            invoiceAddress = result.value(QLatin1String("integrated_address")).toString();
            finish(trStatus("Adresa s variabilním symbolem je připravená."));
        },
        [this]() { fail(trStatus("Adresu s variabilním symbolem se nepodařilo vytvořit.")); });
}

void NativeWallet::clearInvoice()
{
    // Raised even when no address is held: a request may still be running, and its reply must find
    // a different number.
    ++invoiceGeneration;
    if (invoiceAddress.isEmpty())
        return;
    invoiceAddress.clear();
    Q_EMIT changed();
}

void NativeWallet::copyInvoice()
{
    if (address.isEmpty() || invoiceAddress.isEmpty())
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(invoiceAddress, QClipboard::Clipboard);
}
