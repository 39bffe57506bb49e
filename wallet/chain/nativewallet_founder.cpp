// The founder migration: the founder wallet's genesis output cannot go into
// an ordinary transfer, so it is first swept to the wallet's own address.
// The sweep is signed without relaying and becomes the pending payment
// record of kind "genesis-migration", which the user reviews and sends like
// any payment.
#include "chain/foundermigration.h"
#include "common/zarnmainnet.h"
#include "history/history.h"
#include "nativewallet.h"
#include "payments/relayjournal.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

// Runs as a chain of callbacks: the wallet lists its available outputs, chooseGenesisOutput()
// picks the genesis one, checkGenesisInput() tells whether it is still unspent, and only then does
// sweepGenesis() build the transaction. Each step starts in the callback of the one before, and
// any refusal ends the chain before a payment record exists.
void NativeWallet::prepareGenesisMigration()
{
    // A pending payment blocks the migration because sweepGenesis() assigns pendingPayment and
    // would overwrite it.
    if (!isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty() || !genesisFounder())
        return;
    if (!syncReady()) {
        fail(trStatus("Nejprve dokonči synchronizaci peněženky."));
        return;
    }
    // Set before the first request goes out, so that a second call made while the replies are
    // pending returns at the guard above.
    busyFlag = true;
    status = trStatus("Ověřuji původní výstup Genesis…");
    Q_EMIT changed();

    // On result only: a failed or refused read ends in the default failure.
    call(QStringLiteral("incoming_transfers"),
        { { QStringLiteral("transfer_type"), QStringLiteral("available") }, { QStringLiteral("account_index"), 0 } },
        [this](const QJsonObject &result) {
            // The Spendable rule fits here because the output is about to be used as an input: a
            // spent, frozen or locked one gives Unsafe.
            const zarn_founder::GenesisChoice choice = zarn_founder::chooseGenesisOutput(
                result.value(QLatin1String("transfers")).toArray(), zarn_founder::GenesisRule::Spendable);
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::Unsafe) {
                fail(trStatus("Výstup Genesis není možné bezpečně převést."));
                return;
            }
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::None) {
                fail(trStatus("Žádný původní dostupný výstup Genesis. Další převod není potřeba."));
                return;
            }
            const QString keyImage = choice.keyImage;
            // The wallet's own list may be behind the chain, so its word that the output is
            // available is not enough. State 0 lets the sweep go on, 1 means the output is already
            // spent in a block, and every other value counts as unknown and prepares nothing.
            checkGenesisInput(keyImage, [this, keyImage](int state) {
                if (state == 0) {
                    sweepGenesis(keyImage);
                } else if (state == 1) {
                    finish(trStatus("Genesis už je potvrzeně utracený. Použij Opravit historii peněženky."));
                    // The sync state points to the history repair until a
                    // later pass succeeds.
                    refreshRequested = true;
                    syncError = true;
                    verifiedHeight = -1;
                    syncStatus = trStatus("Historie Genesis vyžaduje opravu.");
                    Q_EMIT syncChanged();
                } else {
                    fail(trStatus("Stav původního výstupu Genesis nelze ověřit. Nic nebylo připraveno."));
                }
            });
        });
}

// Asks for a signed but unsent transaction and keeps it only when checkSweep() accepts it. The
// caller must already have found `keyImage` to be unspent, as this method does not ask again.
void NativeWallet::sweepGenesis(const QString &keyImage)
{
    // With do_not_relay the transaction stays unsent until the user confirms it. The metadata must
    // be requested, since the record stores it and checkSweep() refuses an empty one.
    call(
        QStringLiteral("sweep_dust"),
        {
            { QStringLiteral("do_not_relay"), true },
            { QStringLiteral("get_tx_metadata"), true },
            { QStringLiteral("get_tx_keys"), false },
            { QStringLiteral("get_tx_hex"), false },
        },
        [this, keyImage](const QJsonObject &result) {
            // The request does not name an output, so the result has to show which one was spent.
            // checkSweep() compares the reported input with the key image chosen earlier.
            const zarn_founder::Sweep sweep = zarn_founder::checkSweep(result, keyImage);
            if (sweep.outcome == zarn_founder::Sweep::Outcome::NotOne) {
                fail(trStatus("Genesis: jádro nevrátilo přesně jednu bezpečnou transakci."));
                return;
            }
            if (sweep.outcome == zarn_founder::Sweep::Outcome::Mismatch) {
                fail(trStatus("Genesis: nesouhlasí vstup, částka nebo síťový poplatek."));
                return;
            }
            // Assigned only after both refusals above, so a sweep that fails its checks leaves
            // pendingPayment as it was.
            pendingPayment = zarn_founder::migrationRecord(sweep, address);
            finish(trStatus("Převod Genesis na vlastní adresu. Ověř částku a poplatek; nic zatím nebylo odesláno."));
        },
        {},
        [this](int code) {
            // The code is shown for every failure; a transport failure gives 0.
            fail(trStatus("Převod Genesis nelze připravit.") + QStringLiteral(" (RPC %1)").arg(code));
        });
}

// A committed migration is closed only on the chain's word: the daemon has
// the transaction confirmed, or has never heard of it while the genesis
// output is spent in a block. Every other answer keeps it committed.
void NativeWallet::recoverGenesisMigration()
{
    const QString own = address;
    // The record must be a migration that this wallet sends to itself. A committed ordinary
    // payment, or a record with another owner or recipient, is left untouched.
    if (!isOpen() || busyFlag || genesisSigning || !committed || !genesisFounder()
        || pendingPayment.value(QLatin1String("kind")).toString() != QLatin1String("genesis-migration")
        || pendingPayment.value(QLatin1String("owner")).toString() != own
        || pendingPayment.value(QLatin1String("recipient")).toString() != own)
        return;
    const QString id = pendingPayment.value(QLatin1String("id")).toString();
    // The id comes from the stored record and later becomes part of the archive's file name, so
    // its form is checked before any use.
    if (!zarn_history::historyId(id)) {
        fail(trStatus("Záznam Genesis nelze ověřit."));
        return;
    }
    busyFlag = true;
    status = trStatus("Ověřuji převod Genesis v blockchainu…");
    Q_EMIT changed();

    publicRead(QStringLiteral("get_transactions"),
        { { QStringLiteral("txs_hashes"), QJsonArray { id } }, { QStringLiteral("decode_as_json"), false } },
        [this, id](const QJsonObject &reply) {
            // Confirmed closes the record at once, while Waiting and Unverifiable keep it. Only
            // Missing goes on to the second question, because an unknown transaction alone does
            // not show what happened to the genesis output.
            switch (zarn_founder::lookUpMigration(reply, id)) {
            case zarn_founder::MigrationLookup::Confirmed:
                finishRecoveredGenesis(true);
                return;
            case zarn_founder::MigrationLookup::Waiting:
                fail(trStatus("Převod Genesis zatím čeká na potvrzení."));
                return;
            case zarn_founder::MigrationLookup::Unverifiable:
                fail(trStatus("Stav převodu Genesis nelze ověřit."));
                return;
            case zarn_founder::MigrationLookup::Missing:
                break;
            }
            // Asks for all transfers, not just the available ones, because the output looked for
            // may be spent by now and would be absent from the shorter list.
            call(QStringLiteral("incoming_transfers"),
                { { QStringLiteral("transfer_type"), QStringLiteral("all") }, { QStringLiteral("account_index"), 0 } },
                [this](const QJsonObject &result) {
                    // The Recorded rule leaves out the spent, frozen and unlocked tests, since
                    // here a spent output is an expected answer and not a fault.
                    const zarn_founder::GenesisChoice choice = zarn_founder::chooseGenesisOutput(
                        result.value(QLatin1String("transfers")).toArray(), zarn_founder::GenesisRule::Recorded);
                    if (choice.outcome == zarn_founder::GenesisChoice::Outcome::Unsafe) {
                        fail(trStatus("Záznam Genesis nelze ověřit."));
                        return;
                    }
                    if (choice.outcome == zarn_founder::GenesisChoice::Outcome::None) {
                        fail(trStatus("Původní výstup Genesis nebyl nalezen. Záznam zůstává zachován."));
                        return;
                    }
                    checkGenesisInput(choice.keyImage, [this](int state) {
                        // Only a confirmed spend closes the record. If the output is unspent or
                        // its state is unknown, the record stays committed and recovery can be
                        // tried again.
                        if (state == 1)
                            finishRecoveredGenesis(false);
                        else
                            fail(trStatus("Původní výstup není potvrzeně utracený. Záznam zůstává zachován."));
                    });
                });
        });
}

// Closes the committed record and starts the history repair. `confirmed` is true when the daemon
// has the recorded transaction in a block, and false when it does not know that id but the genesis
// output is spent.
void NativeWallet::finishRecoveredGenesis(bool confirmed)
{
    const QString id = pendingPayment.value(QLatin1String("id")).toString();
    const QString journal = bookDirectory.filePath(zarn_journal::fileName);
    // The id in the name gives each migration its own archive. If one already exists for this id,
    // the move below fails and the record stays as it is.
    const QString archive = bookDirectory.filePath(QStringLiteral("relay-genesis-%1.json").arg(id));
    // The journal itself becomes the archive, in one step that never
    // replaces an existing archive.
    if (!zarn_founder::moveWithoutReplacing(journal, archive)) {
        // Returning here keeps pendingPayment and committed in step with the journal still on
        // disk. Clearing them before the move would lose the record in memory while its file
        // remained.
        fail(trStatus("Záznam převodu Genesis nelze bezpečně archivovat."));
        return;
    }
    // Without confirmation the output was spent by a transaction other than one the daemon knows
    // under this id, so the id is not shown as the transfer.
    if (confirmed)
        transferId = id;
    pendingPayment = QJsonObject();
    committed = false;
    startHistoryRepair();
}

// The founder's history repair: nothing migrated yet means the ordinary
// repair; a spent genesis output means the mined migration transaction is
// verified and scanned directly.
void NativeWallet::repairFounderHistory()
{
    // This request has a failure callback of its own, so that a failed read also ends in
    // historyRepairFailed() like the other refusals of the repair.
    call(
        QStringLiteral("incoming_transfers"),
        { { QStringLiteral("transfer_type"), QStringLiteral("all") }, { QStringLiteral("account_index"), 0 } },
        [this](const QJsonObject &result) {
            const zarn_founder::GenesisChoice choice = zarn_founder::chooseGenesisOutput(
                result.value(QLatin1String("transfers")).toArray(), zarn_founder::GenesisRule::Recorded);
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::Unsafe) {
                historyRepairFailed(trStatus("Původní výstup Genesis nelze ověřit."));
                return;
            }
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::None) {
                historyRepairFailed(trStatus("Původní výstup Genesis nebyl nalezen. Záznam zůstává zachován."));
                return;
            }
            const QString keyImage = choice.keyImage;
            // The state picks the kind of repair: 0 means the genesis output is still unspent and
            // the ordinary repair is enough, 1 leads to the direct scan, and anything else stops
            // without changing the history.
            checkGenesisInput(keyImage, [this, keyImage](int state) {
                if (state == 0)
                    startSoftHistoryRepair();
                else if (state == 1)
                    scanFounderMigration(keyImage);
                else
                    historyRepairFailed(trStatus("Stav Genesis v blockchainu nelze ověřit."));
            });
        },
        [this]() { historyRepairFailed(trStatus("Původní výstup Genesis nelze ověřit.")); });
}

// Works in a fixed order: verify the transaction on the chain, store the wallet, back up its file,
// scan the transaction, then check what the scan found. The backup must come before scan_tx, which
// changes the wallet's history. The id is the fixed one of the main network and not that of a
// pending record.
void NativeWallet::scanFounderMigration(const QString &keyImage)
{
    const QString id = zarn_mainnet::founder_migration;
    status = trStatus("Načítám potvrzenou Genesis transakci…");
    syncStatus = status;
    Q_EMIT syncChanged();
    Q_EMIT changed();

    // Decoding is requested because matchesFounderMigration() reads the inputs, the output count
    // and the fee from "as_json".
    publicRead(QStringLiteral("get_transactions"),
        { { QStringLiteral("txs_hashes"), QJsonArray { id } }, { QStringLiteral("decode_as_json"), true } },
        [this, id, keyImage](const QJsonObject &reply) {
            const QJsonArray txs = reply.value(QLatin1String("txs")).toArray();
            qint64 amount = 0;
            // The size test stands before txs.at(0), so an empty list is refused without being
            // indexed. `amount` is filled only when the match succeeds, and the later callbacks
            // carry it along as the sum to expect.
            if (reply.value(QLatin1String("status")).toString() != QLatin1String("OK") || txs.size() != 1
                || !matchesFounderMigration(txs.at(0).toObject(), keyImage, amount)) {
                historyRepairFailed(trStatus("Potvrzenou Genesis transakci nelze bezpečně ověřit."));
                return;
            }
            // Storing first brings the file on disk up to date; otherwise the backup would miss
            // what the wallet has only in memory.
            call(
                QStringLiteral("store"),
                {},
                [this, id, keyImage, amount](const QJsonObject &) {
                    // The time in milliseconds gives each attempt its own backup name.
                    // backupWalletFile() never replaces a file, so a fixed name would make every
                    // repair after the first one fail.
                    const QString backup = bookDirectory.filePath(
                        QStringLiteral("zarn.before-genesis-scan-%1").arg(QDateTime::currentMSecsSinceEpoch()));
                    if (!zarn_founder::backupWalletFile(bookDirectory.filePath(QStringLiteral("zarn")), backup)) {
                        historyRepairFailed(trStatus("Před opravou se nepodařilo zálohovat historii peněženky."));
                        return;
                    }
                    call(
                        QStringLiteral("scan_tx"),
                        { { QStringLiteral("txids"), QJsonArray { id } } },
                        [this, id, keyImage, amount](
                            const QJsonObject &) { verifyScannedMigration(id, keyImage, amount); },
                        {},
                        [this](int code) {
                            // The code is shown for every failure; a transport
                            // failure gives 0.
                            historyRepairFailed(
                                trStatus("Přímé načtení Genesis selhalo.") + QStringLiteral(" (RPC %1)").arg(code));
                        });
                },
                [this]() { historyRepairFailed(trStatus("Před opravou se nepodařilo uložit peněženku.")); });
        });
}

// A scan that succeeds does not yet prove that the wallet owns the new outputs, so the transfers
// are read again and must add up to `amount`. Only then is the wallet stored and the transfer
// reported.
void NativeWallet::verifyScannedMigration(const QString &id, const QString &keyImage, qint64 amount)
{
    call(
        QStringLiteral("incoming_transfers"),
        { { QStringLiteral("transfer_type"), QStringLiteral("all") }, { QStringLiteral("account_index"), 0 } },
        [this, id, keyImage, amount](const QJsonObject &result) {
            if (!verifiedFounderOutputs(result.value(QLatin1String("transfers")).toArray(), keyImage, amount)) {
                historyRepairFailed(trStatus("Jádro zatím neověřilo vlastnictví převedených Genesis mincí."));
                return;
            }
            call(
                QStringLiteral("store"),
                {},
                [this, id](const QJsonObject &) {
                    transferId = id;
                    // Both heights go back to -1 before refresh(), so that values from before the
                    // scan do not pass for the state of the repaired history.
                    verifiedHeight = -1;
                    walletHeight = -1;
                    finish(trStatus("Genesis transakce byla ověřena a načtena. Ověřuji zůstatek."));
                    refresh();
                },
                [this]() { historyRepairFailed(trStatus("Opravenou historii nelze uložit.")); });
        },
        [this]() { historyRepairFailed(trStatus("Opravenou historii nelze ověřit.")); });
}

// Checks that `tx` is the known migration, mined at its known height, and that it spends exactly
// the genesis output. On success `amount` receives what the outputs must hold together; on false
// it is left unchanged.
bool NativeWallet::matchesFounderMigration(const QJsonObject &tx, const QString &keyImage, qint64 &amount)
{
    const qint64 genesis = zarn_mainnet::genesisAmount;
    // Missing flags read as true and missing confirmations as 0, so an incomplete entry is
    // refused. Nine confirmations are too few and ten pass.
    if (tx.value(QLatin1String("tx_hash")).toString() != zarn_mainnet::founder_migration
        || tx.value(QLatin1String("in_pool")).toBool(true) || tx.value(QLatin1String("double_spend_seen")).toBool(true)
        || tx.value(QLatin1String("confirmations")).toInteger(0) < 10
        || tx.value(QLatin1String("block_height")).toInteger(-1) != zarn_mainnet::migrationHeight)
        return false;
    const QJsonObject decoded
        = QJsonDocument::fromJson(tx.value(QLatin1String("as_json")).toString().toUtf8()).object();
    // Text that is not a JSON object decodes to an empty one, whose version reads as 0 and is
    // refused here. The count of inputs must be checked before inputs.at(0) is used.
    const QJsonArray inputs = decoded.value(QLatin1String("vin")).toArray();
    if (decoded.value(QLatin1String("version")).toInt(0) != 2
        || decoded.value(QLatin1String("vout")).toArray().size() != 2 || inputs.size() != 1)
        return false;
    // The input states its amount openly, so it can be compared with the genesis amount. A single
    // key offset means that the input refers to one output only, with no decoys beside it.
    const QJsonObject key = inputs.at(0).toObject().value(QLatin1String("key")).toObject();
    if (key.value(QLatin1String("amount")).toInteger(-1) != genesis
        || key.value(QLatin1String("k_image")).toString() != keyImage
        || key.value(QLatin1String("key_offsets")).toArray().size() != 1)
        return false;
    const qint64 fee
        = decoded.value(QLatin1String("rct_signatures")).toObject().value(QLatin1String("txnFee")).toInteger(-1);
    // A missing fee reads as -1 and is refused. A fee equal to the whole amount would leave
    // nothing for the outputs, so it must be smaller.
    if (fee < 0 || fee >= genesis)
        return false;
    // With a genesis amount of 1000 and a fee of 30, the outputs must hold 970 together.
    amount = genesis - fee;
    return true;
}

// Compares the wallet's transfers with the chain's account of the migration: the genesis output
// must be listed as spent, and the migration's outputs must sum to `expected`. Transfers of other
// transactions are ignored, as the wallet may hold more coins.
bool NativeWallet::verifiedFounderOutputs(const QJsonArray &transfers, const QString &keyImage, qint64 expected)
{
    if (transfers.isEmpty())
        return false;
    bool seen = false;
    qint64 sum = 0;
    for (const QJsonValue &value : transfers) {
        const QJsonObject output = value.toObject();
        const QString hash = output.value(QLatin1String("tx_hash")).toString();
        const qint64 amount = output.value(QLatin1String("amount")).toInteger(-1);
        const qint64 height = output.value(QLatin1String("block_height")).toInteger(-1);
        if (hash == zarn_mainnet::genesis_transaction) {
            // Here a missing "spent" reads as false and is refused, because the wallet must state
            // outright that the output is gone.
            if (output.value(QLatin1String("key_image")).toString() != keyImage || height != 0
                || amount != zarn_mainnet::genesisAmount || !output.value(QLatin1String("spent")).toBool(false))
                return false;
            seen = true;
        } else if (hash == zarn_mainnet::founder_migration) {
            // Checked as amount > expected - sum, which cannot overflow.
            if (amount < 0 || height != zarn_mainnet::migrationHeight || amount > expected - sum)
                return false;
            // With 970 expected, outputs of 600 and 370 reach the sum. A further one of 1 is
            // refused above, since 1 is more than the 0 that is left.
            sum += amount;
        }
    }
    // A smaller sum means that the wallet has not recognised every output as its own, so a partial
    // result does not count as a finished repair.
    return expected > 0 && seen && sum == expected;
}
