// Recording the recipients of an accepted payment in the receipts store, and
// the user's history repair: store the wallet, let the wallet RPC child
// rescan the chain, store again and verify balance and history anew.
#include "history/history.h"
#include "nativewallet.h"
#include "payments/receipts.h"

#include <QJsonDocument>

void NativeWallet::saveAcceptedHistory(std::function<void()> done)
{
    const std::optional<QJsonObject> record = zarn_receipts::acceptedReceipt(pendingPayment, address);
    if (!record) {
        done();
        return;
    }
    const QString id = pendingPayment.value(QLatin1String("id")).toString();
    // The warning never stops the payment's own completion.
    const auto warn = [this, done]() {
        historyReceiptWarning
            = trStatus("Záložní záznam příjemce nelze uložit. Historie používá údaje nativního jádra.");
        Q_EMIT changed();
        done();
    };
    readHistoryReceipts(
        [this, id, record = *record, done, warn]() {
            if (receipts.value(id).isObject() && receipts.value(id).toObject() == record) {
                done();
                return;
            }
            QJsonObject updated = receipts;
            updated.insert(id, record);
            writeReceipts(updated, done, warn);
        },
        warn);
}

void NativeWallet::repairHistory()
{
    if (!isOpen() || busyFlag || genesisSigning)
        return;
    if (committed && pendingPayment.value(QLatin1String("kind")).toString() == QLatin1String("genesis-migration")) {
        recoverGenesisMigration();
        return;
    }
    if (pendingPayment.isEmpty()) {
        startHistoryRepair();
        return;
    }
    fail(trStatus("Nejprve vyřeš rozpracovanou platbu."));
}

void NativeWallet::startHistoryRepair()
{
    busyFlag = true;
    verifiedHeight = -1;
    syncStatus = trStatus("Opravuji historii peněženky…");
    status = syncStatus;
    Q_EMIT syncChanged();
    Q_EMIT changed();
    if (genesisFounder())
        repairFounderHistory();
    else
        startSoftHistoryRepair();
}

void NativeWallet::startSoftHistoryRepair()
{
    // No on-error continuations on the stores: every error lands in
    // on-failure.
    call(
        QStringLiteral("store"),
        {},
        [this](const QJsonObject &) {
            call(
                QStringLiteral("rescan_blockchain"),
                { { QStringLiteral("hard"), false } },
                [this](const QJsonObject &) {
                    call(
                        QStringLiteral("store"),
                        {},
                        [this](const QJsonObject &) {
                            finish(trStatus("Historie byla znovu načtena. Ověřuji zůstatek."));
                            // Balance and history count as unverified until
                            // the next balance pass.
                            verifiedHeight = -1;
                            walletHeight = -1;
                            refresh();
                        },
                        [this]() { fail(trStatus("Opravenou historii nelze uložit.")); });
                },
                {},
                [this](int code) {
                    // The code is shown for every failure; a transport
                    // failure gives 0.
                    fail(trStatus("Oprava historie selhala.") + QStringLiteral(" (RPC %1)").arg(code));
                    refreshRequested = true;
                    syncError = true;
                    Q_EMIT syncChanged();
                });
        },
        [this]() { fail(trStatus("Před opravou se nepodařilo uložit peněženku.")); });
}

void NativeWallet::historyRepairFailed(const StatusText &text)
{
    verifiedHeight = -1;
    syncStatus = text;
    refreshRequested = true;
    syncError = true;
    Q_EMIT syncChanged();
    fail(text);
}
