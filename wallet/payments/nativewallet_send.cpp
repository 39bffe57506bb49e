// Sending a reviewed payment. The rule is write-ahead: the whole pending
// payment record goes into the relay journal before the first relay
// request, and the journal is removed only once the payment is accepted, its
// receipts recorded and the wallet stored. In between the payment is
// committed: it can be relayed again or verified, never dropped or rebuilt.
#include "nativewallet.h"
#include "payments/relayjournal.h"
#include "payments/splitpayment.h"

#include <QDateTime>

qint64 NativeWallet::now() const
{
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

void NativeWallet::setClock(std::function<qint64()> source)
{
    clock = std::move(source);
}

void NativeWallet::send()
{
    if (!isOpen() || pendingPayment.isEmpty() || busyFlag)
        return;
    if (committed) {
        if (pendingPayment.value(QLatin1String("kind")).toString() == QLatin1String("genesis-migration"))
            recoverGenesisMigration();
        else
            relayPendingPayment(); // a repeat asked for by the user does not wait for the back-off
        return;
    }
    if (!writeRelayJournal(pendingPayment)) {
        fail(trStatus("Platbu se nepodařilo bezpečně uložit."));
        return;
    }
    committed = true;
    relayPendingPayment();
}

bool NativeWallet::writeRelayJournal(const QJsonObject &record)
{
    return zarn_journal::write(bookDirectory.filePath(zarn_journal::fileName), record);
}

void NativeWallet::relayPendingPayment()
{
    if (!isOpen() || !committed || pendingPayment.isEmpty())
        return;
    busyFlag = true;
    status = trStatus("Předávám podepsanou platbu uzlu…");
    Q_EMIT changed();
    nextCheckTime = now() + zarn_journal::recheckSeconds;

    call(
        QStringLiteral("relay_tx"),
        { { QStringLiteral("hex"), pendingPayment.value(QLatin1String("metadata")) } },
        [this](const QJsonObject &result) {
            // Only the expected id counts as success; anything else is
            // verified with the daemon.
            if (result.value(QLatin1String("tx_hash")) != pendingPayment.value(QLatin1String("id")))
                recoverRelay(0, false);
            else
                accepted();
        },
        {},
        [this](int code) {
            ++relayFailures;
            relayRetryTime = now() + zarn_journal::retryDelay(relayFailures);
            recoverRelay(code, false);
        },
        // The same steps as a refusal with no code; only what the status
        // says differs, since the child may still be relaying.
        [this]() {
            ++relayFailures;
            relayRetryTime = now() + zarn_journal::retryDelay(relayFailures);
            recoverRelay(0, false, true);
        });
}

void NativeWallet::accepted()
{
    const qint64 token = sessionToken;
    saveAcceptedHistory([this, token]() {
        if (token != sessionToken)
            return;
        call(
            QStringLiteral("store"),
            {},
            [this](const QJsonObject &) { finishAccepted(); },
            [this]() {
                fail(trStatus("Uzel platbu přijal. Uložení peněženky ještě není potvrzené; ověření se zopakuje "
                        "automaticky."));
            });
    });
}

void NativeWallet::finishAccepted()
{
    const QJsonArray parts = pendingPayment.value(QLatin1String("parts")).toArray();
    const int index = pendingPayment.value(QLatin1String("partIndex")).toInt(0);
    if (!parts.isEmpty() && index + 1 < parts.size()) {
        // The next part is journaled before it is relayed, like the first.
        QJsonObject next = pendingPayment;
        zarn_split::selectPart(next, index + 1);
        if (!writeRelayJournal(next)) {
            fail(trStatus("Platbu se nepodařilo bezpečně uložit."));
            return;
        }
        pendingPayment = next;
        relayFailures = 0;
        relayRetryTime = 0;
        relayPendingPayment();
        return;
    }

    if (!saveAcceptedVoice()) {
        fail(trStatus("Platba byla předána. Uložení zprávy nebo zvuku se dokončí automaticky; původní záznam zůstává "
                "zachovaný."));
        return;
    }
    QJsonObject attachment = pendingPayment.value(QLatin1String("voice")).toObject();
    attachment.insert(QStringLiteral("id"), pendingPayment.value(QLatin1String("id")));
    transferId = pendingPayment.value(QLatin1String("id")).toString();
    if (!zarn_journal::remove(bookDirectory.filePath(zarn_journal::fileName))) {
        fail(trStatus("Platba byla předána. Záznam o předání se nepodařilo uzavřít."));
        return;
    }

    altarReceipt = pendingPayment.value(QLatin1String("altarOffering")).toString();
    pendingPayment = QJsonObject();
    committed = false;
    relayFailures = 0;
    nextCheckTime = 0;
    relayRetryTime = 0;
    finish(trStatus("Transakce předána uzlu. Čeká na potvrzení v bloku."));
    refresh();
    if (attachment.contains(QLatin1String("ciphertext")))
        uploadAcceptedVoice(attachment);
}
