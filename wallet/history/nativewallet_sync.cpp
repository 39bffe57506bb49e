// The sync loop: one timer-driven pass at a time compares the network's block
// count with the wallet RPC child's height and then scans, verifies the
// balance and rebuilds the history, or does nothing when the wallet is in
// step. Every reply is handled as it comes; a lock in between drops it
// (`call` and the height read both check `sessionToken`).
#include "history/history.h"
#include "history/syncpass.h"
#include "nativewallet.h"
#include "tamramount.h"

#include <QTimer>

using zarn_sync::catchUpInterval;
using zarn_sync::inStepInterval;

// The values are filled in by position, so their order must follow the declaration of State; the
// first three are all qint64, and a swap would still compile.
zarn_sync::State NativeWallet::syncState() const
{
    return { walletHeight, networkHeight, verifiedHeight, refreshRequested, syncError };
}

// A non-empty syncStatus is enough to withhold the verdict, so setting a status line also takes
// the ready state away until the line is cleared.
bool NativeWallet::syncReady() const
{
    return zarn_sync::ready(syncState(), isOpen(), syncStatus.isEmpty(), passInProgress);
}

// Asks for a full pass now. If one is already under way, pollSync returns at once and the flags
// set here remain: that pass picks them up if it has not chosen its step yet, otherwise finishSync
// finds syncError set and comes back soon.
void NativeWallet::refresh()
{
    if (!isOpen())
        return;
    refreshRequested = true;
    // Nothing has failed here; the flag makes nextStep choose Scan even when the heights are
    // equal, where refreshRequested alone would only read the balance again.
    syncError = true;
    syncStatus = trStatus("Synchronizuji peněženku…");
    Q_EMIT syncChanged();
    if (!pollTimer.isActive())
        pollTimer.start(catchUpInterval);
    pollSync();
}

void NativeWallet::pollSync()
{
    if (!isOpen() || busyFlag || genesisSigning || pollInFlight)
        return;
    // pollTimer repeats, so it can fire again while replies are awaited; this flag keeps two
    // passes from overlapping. Every way out of a pass has to clear it, or later ticks would
    // return above.
    pollInFlight = true;
    const qint64 token = sessionToken;
    bridge.blockCount([this, token](qint64 count) {
        if (token != sessionToken)
            return;
        syncAtCount(count);
    });
}

void NativeWallet::syncAtCount(qint64 count)
{
    // A count that is too large is stored as unknown (-1), so that networkBlocks does not publish
    // it together with the failure.
    networkHeight = count < zarn_sync::maxHeight ? count : -1;
    if (count < 1 || count >= zarn_sync::maxHeight) {
        syncFailed(trStatus("Výška hlavní sítě není dostupná."));
        return;
    }
    // Another operation started while the count was on its way; it keeps the
    // wallet until it ends.
    if (busyFlag || genesisSigning) {
        // Without this release the next tick would still find a pass in flight and return.
        pollInFlight = false;
        if (count != walletHeight)
            syncStatus = trStatus("Synchronizace pokračuje…");
        Q_EMIT syncChanged();
        pollTimer.start(catchUpInterval);
        return;
    }
    // In a routine poll all heights equal the count and no flag is set, so the status stays as it
    // is and syncReady does not drop. With a count of 101 and a wallet verified at 100, the line
    // appears.
    if (count != walletHeight || syncError || refreshRequested || count != verifiedHeight)
        syncStatus = trStatus("Synchronizuji peněženku…");
    Q_EMIT syncChanged();

    call(
        QStringLiteral("get_height"),
        {},
        [this](const QJsonObject &result) { syncAtHeight(zarn_sync::parseHeight(result)); },
        [this]() {
            walletHeight = -1;
            syncFailed(trStatus("Výška peněženky není dostupná."));
        });
}

void NativeWallet::syncAtHeight(qint64 height)
{
    walletHeight = height;
    // parseHeight lets 0 through, but a pass needs a height of at least 1, so 0 fails here
    // together with -1.
    if (walletHeight < 1) {
        syncFailed(trStatus("Výška peněženky není dostupná."));
        return;
    }
    // The height reply took its own time, so another operation may have started since the check in
    // syncAtCount. The pass steps back before it takes the busy flag.
    if (busyFlag || genesisSigning) {
        pollInFlight = false;
        Q_EMIT syncChanged();
        pollTimer.start(catchUpInterval);
        return;
    }

    // With the network at 103, a wallet at 100 gives Scan; a wallet at 103 that was verified at
    // 100 gives Balance; all three at 103 with no flag set gives InStep.
    switch (zarn_sync::nextStep(syncState())) {
    case zarn_sync::Step::Scan:
        // Cleared before the scan and not after it, so that a refresh() during the pass can set it
        // again for finishSync to see.
        syncError = false;
        // passInProgress records that busyFlag belongs to this pass. syncFailed releases busyFlag
        // only when it is set, so the two are raised together.
        passInProgress = true;
        busyFlag = true;
        refreshRequested = true;
        syncStatus = trStatus("Synchronizuji peněženku…");
        Q_EMIT syncChanged();
        Q_EMIT changed();
        call(
            QStringLiteral("refresh"),
            { { QStringLiteral("start_height"), 0 } },
            [this](const QJsonObject &result) {
                // A reply without this member reads as -1 and fails the pass, while 0 fetched
                // blocks is a valid answer.
                if (result.value(QLatin1String("blocks_fetched")).toInteger(-1) < 0) {
                    syncFailed(trStatus("Jádro nevrátilo výsledek synchronizace."));
                    return;
                }
                readSyncedHeight();
            },
            {},
            [this](int code) {
                StatusText message = trStatus("Synchronizace jádra selhala.");
                if (code != 0)
                    message += QStringLiteral(" (RPC %1)").arg(code);
                syncFailed(message);
            });
        return;
    case zarn_sync::Step::Balance:
        busyFlag = true;
        passInProgress = true;
        // Taken down before the reads, so that a refresh() or a failure during them can raise it
        // again.
        refreshRequested = false;
        syncStatus = trStatus("Ověřuji zůstatek peněženky…");
        Q_EMIT syncChanged();
        Q_EMIT changed();
        balances();
        return;
    case zarn_sync::Step::InStep:
        // This step never took busyFlag, so only pollInFlight has to be given back.
        pollInFlight = false;
        syncStatus.clear();
        Q_EMIT syncChanged();
        pollTimer.start(inStepInterval);
        afterSyncPass();
        return;
    }
}

// Reads the height again after the scan and compares it with the network height fetched at the
// start of the pass. If the count was 500 and the scan ended at 502, the two differ, and the next
// pass fetches a new count.
void NativeWallet::readSyncedHeight()
{
    call(
        QStringLiteral("get_height"),
        {},
        [this](const QJsonObject &result) {
            walletHeight = zarn_sync::parseHeight(result);
            if (walletHeight < 1) {
                syncFailed(trStatus("Výška peněženky není dostupná."));
                return;
            }
            if (walletHeight == networkHeight) {
                refreshRequested = false;
                syncStatus = trStatus("Ověřuji zůstatek peněženky…");
                Q_EMIT syncChanged();
                balances();
                return;
            }
            // The network moved on during the scan. refreshRequested stays
            // set, so the pass that finds the heights equal verifies the
            // balance.
            pollInFlight = false;
            busyFlag = false;
            passInProgress = false;
            syncStatus = trStatus("Synchronizace pokračuje…");
            Q_EMIT syncChanged();
            Q_EMIT changed();
            pollTimer.start(catchUpInterval);
        },
        [this]() {
            walletHeight = -1;
            syncFailed(trStatus("Výška peněženky není dostupná."));
        });
}

// Both callers come here with busyFlag and passInProgress already raised. Each reply starts the
// next call, so a failed link ends the pass through finishSync(false) and the later links do not
// run.
void NativeWallet::balances()
{
    call(
        QStringLiteral("get_balance"),
        { { QStringLiteral("account_index"), 0 } },
        [this](const QJsonObject &result) {
            const std::optional<zarn_sync::Balance> parsed = zarn_sync::parseBalance(result);
            if (!parsed) {
                finishSync(false);
                return;
            }
            // Published with the rest of the pass by finishSync.
            balance = zarn_amount::shownAmount(parsed->total);
            unlocked = zarn_amount::shownAmount(parsed->unlocked);
            call(
                QStringLiteral("get_transfers"),
                {
                    { QStringLiteral("in"), true },
                    { QStringLiteral("out"), true },
                    { QStringLiteral("pending"), true },
                    { QStringLiteral("pool"), true },
                    { QStringLiteral("failed"), true },
                    { QStringLiteral("account_index"), 0 },
                },
                [this](const QJsonObject &transfers) {
                    // The reply is captured by value because the merge may end after this handler
                    // has returned. manaBalances waits for it, since it copies `receipts` for the
                    // history rows.
                    mergeHistoryReceipts(transfers, [this, transfers]() { manaBalances(transfers); });
                },
                [this]() { finishSync(false); });
        },
        [this]() { finishSync(false); });
}

void NativeWallet::manaBalances(const QJsonObject &transfers)
{
    // The payment this session just sent was dropped by the node after it
    // accepted it: the status stops saying that it waits for a block.
    if (status == trStatus("Transakce předána uzlu. Čeká na potvrzení v bloku.")
        && zarn_sync::transferFailed(transfers, transferId)) {
        // The new text no longer matches the test above, so the failure is reported once and not
        // again on the next pass.
        status = trStatus("Odeslaná platba selhala: uzel ji zahodil a nebude potvrzena. Můžeš ji poslat znovu.");
        Q_EMIT changed();
    }
    call(
        QStringLiteral("incoming_transfers"),
        { { QStringLiteral("transfer_type"), QStringLiteral("all") }, { QStringLiteral("account_index"), 0 } },
        [this, transfers](const QJsonObject &result) {
            const QJsonArray outputs = result.value(QLatin1String("transfers")).toArray();
            // The row builder runs on historyBuilder's thread, so it gets copies taken here on the
            // window's thread. Reading the members from there would race with this thread.
            const qint64 height = walletHeight;
            const QJsonObject stored = receipts;
            const QChar decimal = zarn_amount::shownDecimal();
            buildHistory(
                [transfers, outputs, height, stored, decimal](zarn_history::HistoryCache &cache) {
                    return cache.rows(transfers, outputs, height, stored, decimal);
                },
                [this, outputs]() { afterHistory(outputs); });
        },
        [this, transfers]() {
            // Without the outputs the history is still built, from the transfers and an empty
            // list, but the pass then counts as failed and is tried again.
            const qint64 height = walletHeight;
            const QJsonObject stored = receipts;
            const QChar decimal = zarn_amount::shownDecimal();
            buildHistory(
                [transfers, height, stored, decimal](zarn_history::HistoryCache &cache) {
                    return cache.rows(transfers, QJsonArray(), height, stored, decimal);
                },
                [this]() {
                    manaAvailable.clear();
                    manaConfirmed.clear();
                    finishSync(false);
                });
        });
}

void NativeWallet::afterHistory(const QJsonArray &outputs)
{
    Q_EMIT historyLoaded();

    // Unknown mana is shown as empty text, not as zero; an empty list of outputs, in contrast,
    // gives two sums of zero.
    const std::optional<zarn_sync::Mana> mana = zarn_sync::manaSums(outputs);
    manaAvailable = mana ? zarn_amount::shownAmount(mana->available) : QString();
    manaConfirmed = mana ? zarn_amount::shownAmount(mana->waiting) : QString();

    if (genesisFounder()) {
        if (const std::optional<QString> keyImage = zarn_sync::unspentGenesisKeyImage(outputs)) {
            // The wallet is stored only once the daemon confirms that
            // the genesis output is still unspent.
            checkGenesisInput(*keyImage, [this](int state) {
                // Only 0 leads to the store. A spend still in the pool (2) and an unknown state
                // (-1) share the last branch.
                if (state == 0) {
                    storeAfterBalances();
                } else if (state == 1) {
                    syncFailed(trStatus("Genesis už je utracený. Oprav historii peněženky."));
                    // syncFailed has just started the timer with the 5-second interval; starting
                    // it again replaces that with 15 seconds.
                    pollTimer.start(inStepInterval);
                } else {
                    syncFailed(trStatus("Stav Genesis v blockchainu nelze ověřit."));
                }
            });
            return;
        }
    }
    storeAfterBalances();
}

// The only link that ends in finishSync(true), so a height counts as verified only after the child
// has answered the store call.
void NativeWallet::storeAfterBalances()
{
    call(
        QStringLiteral("store"),
        {},
        [this](const QJsonObject &) { finishSync(true); },
        [this]() { finishSync(false); });
}

void NativeWallet::finishSync(bool ok)
{
    // Success also requires known and equal heights, so verifiedHeight is never set to -1 or to a
    // height behind the network's.
    if (!ok || walletHeight <= 0 || walletHeight != networkHeight) {
        syncFailed(trStatus("Zůstatek se nepodařilo ověřit."));
        return;
    }
    verifiedHeight = walletHeight;
    pollInFlight = false;
    busyFlag = false;
    passInProgress = false;
    // A refresh asked for during the pass: say so and come back soon.
    syncStatus = syncError ? trStatus("Synchronizace pokračuje…") : StatusText();
    Q_EMIT syncChanged();
    Q_EMIT changed();
    // syncError stays set if refresh() raised it during the pass: the next tick then comes after 5
    // seconds instead of 15, and nextStep chooses Scan.
    pollTimer.start(syncError ? catchUpInterval : inStepInterval);
    afterSyncPass();
}

// The common end of a failed pass and of a failed height read before one. The flags it leaves make
// the next pass scan again, and verifiedHeight at -1 takes back the ready verdict.
void NativeWallet::syncFailed(const StatusText &message)
{
    pollInFlight = false;
    refreshRequested = true;
    syncError = true;
    verifiedHeight = -1;
    syncStatus = message;
    // A failure outside a pass leaves the busy flag of whatever holds it.
    if (passInProgress) {
        passInProgress = false;
        busyFlag = false;
    }
    Q_EMIT syncChanged();
    Q_EMIT changed();
    if (isOpen())
        pollTimer.start(catchUpInterval);
}

// Waits for the next turn of the event loop, so the follow-up work starts after the caller has
// returned. A lock may fall in between, hence the token.
void NativeWallet::afterSyncPass()
{
    const qint64 token = sessionToken;
    QTimer::singleShot(0, this, [this, token]() {
        if (token != sessionToken)
            return;
        maybeRecoverPayment();
        refreshVoiceIndex();
    });
}

// `done` can run before this function returns: text that is not a key image gets -1 at once,
// without a request. A caller should have nothing left to do after the call, as in afterHistory.
void NativeWallet::checkGenesisInput(const QString &keyImage, std::function<void(int)> done)
{
    if (!zarn_sync::keyImageText(keyImage)) {
        done(-1);
        return;
    }
    publicRead(QStringLiteral("is_key_image_spent"),
        { { QStringLiteral("key_images"), QJsonArray { keyImage } } },
        [done](const QJsonObject &reply) { done(zarn_sync::keyImageStatus(reply)); });
}
