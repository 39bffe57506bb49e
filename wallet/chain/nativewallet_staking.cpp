// Staking: the wallet's stake positions as the child lists them, and
// deposits and withdrawals built by the child without relaying. A prepared
// staking transaction becomes the pending payment record, reviewed and sent
// like any payment.
#include "nativewallet.h"
#include "chain/staking.h"
#include "payments/payment.h"
#include "tamramount.h"

bool NativeWallet::stakingSynchronized() const
{
    // networkHeight is handed over as a block count, not as the height of the top block; the
    // comparison with the activation height relies on that.
    return zarn_staking::synchronized(syncReady(), networkHeight);
}

void NativeWallet::loadStakes()
{
    if (!isOpen() || busyFlag || genesisSigning || !stakingSynchronized())
        return;
    // stakingReady stays false until a reply confirms activation, so prepareStake() and
    // prepareWithdrawal() do nothing during the load and after a failed one. The old rows in
    // stakes remain until the reply replaces them.
    stakingReady = false;
    busyFlag = true;
    Q_EMIT changed();
    call(
        QStringLiteral("zarn_stakes"),
        {},
        [this](const QJsonObject &result) {
            const zarn_staking::Positions positions = zarn_staking::positions(result);
            stakes = positions.rows;
            stakingReady = positions.active;
            // The rows are taken over even when staking is not active yet; in that case the status
            // explains why deposits and withdrawals stay closed. An active reply ends with an
            // empty status.
            finish(stakingReady ? StatusText() : trStatus("Uzel zatím nepotvrdil aktivaci stakingu."));
        },
        [this]() { fail(trStatus("Staking se nepodařilo načíst. Ověř synchronizaci a zkus to znovu.")); });
}

void NativeWallet::prepareStake(const QString &amount, int days)
{
    // pendingPayment must be empty because a prepared transaction is stored there and would
    // overwrite a payment still waiting for review. stakingReady means that loadStakes() has to
    // succeed first.
    if (!isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty() || !stakingReady || !stakingSynchronized())
        return;
    const zarn_amount::TypedAmount typed = zarn_amount::readTypedAmount(amount);
    const qint64 atoms = typed.atoms;
    // Asked before the range check, so an amount that can be read in two ways gets its own
    // explanation instead of the general message about a positive amount.
    if (const StatusText ambiguity = zarn_amount::ambiguityMessage(amount, typed); !ambiguity.isEmpty()) {
        fail(ambiguity);
        return;
    }
    if (atoms <= 0 || !zarn_staking::termAllowed(days)) {
        fail(trStatus("Zadej kladnou částku ZARN a vyber dobu vkladu."));
        return;
    }
    // The child gets the amount as a whole number of atoms, while the record keeps it as text for
    // the review. Both come from the same atoms value, so the text shown cannot drift from the
    // amount requested.
    prepareStakingTransaction(QStringLiteral("zarn_prepare_stake"),
        { { QStringLiteral("amount"), atoms }, { QStringLiteral("term_days"), days } },
        { { QStringLiteral("kind"), QStringLiteral("stake") },
            { QStringLiteral("amount"), zarn_amount::amountText(atoms) },
            { QStringLiteral("days"), days } });
}

void NativeWallet::prepareWithdrawal(const QString &deposit, int output)
{
    if (!isOpen() || busyFlag || genesisSigning || !pendingPayment.isEmpty() || !stakingReady || !stakingSynchronized())
        return;
    // The deposit is looked up in the rows of the last loadStakes(). An unknown or already
    // withdrawn one ends here without a message and without a call to the child.
    const std::optional<QVariantMap> position = zarn_staking::openPosition(stakes, deposit, output);
    if (!position)
        return;
    prepareStakingTransaction(QStringLiteral("zarn_prepare_withdrawal"),
        { { QStringLiteral("deposit_txid"), deposit }, { QStringLiteral("output_index"), output } },
        { { QStringLiteral("kind"), QStringLiteral("unstake") },
            { QStringLiteral("recipient"), deposit },
            // The row shows the amount in the interface language; the record
            // keeps the form of every other payment record.
            { QStringLiteral("amount"),
                zarn_amount::amountText(
                    zarn_amount::parseAmount(position->value(QStringLiteral("amount")).toString())) } });
}

// Common end of prepareStake() and prepareWithdrawal(), which have already checked the wallet's
// state; this method repeats none of those checks. `params` goes to the child, while `record`
// stays here and becomes the pending payment once the reply supplies its remaining fields.
void NativeWallet::prepareStakingTransaction(const QString &method, const QJsonObject &params, QJsonObject record)
{
    busyFlag = true;
    status = trStatus("Připravuji stakingovou transakci a počítám poplatek…");
    Q_EMIT changed();
    call(
        method,
        params,
        [this, record](const QJsonObject &result) mutable {
            // A reply can arrive without an error and still lack transaction details. Nothing is
            // stored then, and pendingPayment stays as it was.
            const std::optional<zarn_payment::Prepared> prepared = zarn_payment::signedTransaction(result);
            if (!prepared) {
                fail(trStatus("Jádro nevrátilo úplné údaje transakce."));
                return;
            }
            // The lambda is mutable because these fields are added to its own captured copy of the
            // record. The id, metadata and fee come from the child's reply, and the owner ties the
            // record to this wallet's address.
            record.insert(QStringLiteral("id"), prepared->id);
            record.insert(QStringLiteral("metadata"), prepared->metadata);
            record.insert(QStringLiteral("owner"), address);
            record.insert(QStringLiteral("fee"), zarn_amount::amountText(prepared->fee));
            // Stored before finish() reports the result, so the record is already in place when
            // the status asks the user to check it.
            pendingPayment = record;
            finish(trStatus("Před odesláním ověř údaje stakingové transakce."));
        },
        [this]() {
            fail(trStatus("Stakingovou transakci se nepodařilo připravit. Ověř synchronizaci a dostupný zůstatek."));
        });
}
