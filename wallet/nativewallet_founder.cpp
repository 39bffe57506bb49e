// The founder migration: the founder wallet's genesis output cannot go into
// an ordinary transfer, so it is first swept to the wallet's own address.
// The sweep is signed without relaying and becomes the pending payment
// record of kind "genesis-migration", which the user reviews and sends like
// any payment.
#include "foundermigration.h"
#include "nativewallet.h"

void NativeWallet::prepareGenesisMigration()
{
    if (!isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty() || !genesisFounder())
        return;
    if (!syncReady()) {
        fail(tr("Nejprve dokonči synchronizaci peněženky."));
        return;
    }
    busyFlag = true;
    status = tr("Ověřuji původní výstup Genesis…");
    Q_EMIT changed();

    // On result only: a failed or refused read ends in the default failure.
    call(QStringLiteral("incoming_transfers"),
        { { QStringLiteral("transfer_type"), QStringLiteral("available") }, { QStringLiteral("account_index"), 0 } },
        [this](const QJsonObject &result) {
            const zarn_founder::GenesisChoice choice
                = zarn_founder::chooseGenesisOutput(result.value(QLatin1String("transfers")).toArray());
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::Unsafe) {
                fail(tr("Výstup Genesis není možné bezpečně převést."));
                return;
            }
            if (choice.outcome == zarn_founder::GenesisChoice::Outcome::None) {
                fail(tr("Žádný původní dostupný výstup Genesis. Další převod není potřeba."));
                return;
            }
            const QString keyImage = choice.keyImage;
            checkGenesisInput(keyImage, [this, keyImage](int state) {
                if (state == 0) {
                    sweepGenesis(keyImage);
                } else if (state == 1) {
                    finish(tr("Genesis už je potvrzeně utracený. Použij Opravit historii peněženky."));
                    // The sync state points to the history repair until a
                    // later pass succeeds.
                    refreshRequested = true;
                    syncError = true;
                    verifiedHeight = -1;
                    syncStatus = tr("Historie Genesis vyžaduje opravu.");
                    Q_EMIT syncChanged();
                } else {
                    fail(tr("Stav původního výstupu Genesis nelze ověřit. Nic nebylo připraveno."));
                }
            });
        });
}

void NativeWallet::sweepGenesis(const QString &keyImage)
{
    call(
        QStringLiteral("sweep_dust"),
        {
            { QStringLiteral("do_not_relay"), true },
            { QStringLiteral("get_tx_metadata"), true },
            { QStringLiteral("get_tx_keys"), false },
            { QStringLiteral("get_tx_hex"), false },
        },
        [this, keyImage](const QJsonObject &result) {
            const zarn_founder::Sweep sweep = zarn_founder::checkSweep(result, keyImage);
            if (sweep.outcome == zarn_founder::Sweep::Outcome::NotOne) {
                fail(tr("Genesis: jádro nevrátilo přesně jednu bezpečnou transakci."));
                return;
            }
            if (sweep.outcome == zarn_founder::Sweep::Outcome::Mismatch) {
                fail(tr("Genesis: nesouhlasí vstup, částka nebo síťový poplatek."));
                return;
            }
            pendingPayment = zarn_founder::migrationRecord(sweep, address);
            finish(tr("Převod Genesis na vlastní adresu. Ověř částku a poplatek; nic zatím nebylo odesláno."));
        },
        {},
        [this](int code) {
            // The code is shown for every failure; a transport failure gives 0.
            fail(tr("Převod Genesis nelze připravit.") + QStringLiteral(" (RPC %1)").arg(code));
        });
}
