// Verification of a committed payment whose relay failed, answered with
// another id, or whose outcome was lost: the daemon says whether it has the
// transaction, the wallet RPC child whether it lists it as sent, and the
// payment is then accepted, the same signed transaction relayed again, or
// the payment left committed to be looked at again later. Nothing here
// builds or signs a transaction.
#include "nativewallet.h"
#include "payments/relayjournal.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool transactionId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern.match(id).hasMatch();
}

} // namespace

int NativeWallet::verifiedPendingState(const QString &id, const QJsonObject &reply)
{
    if (!transactionId(id) || reply.value(QLatin1String("status")).toString() != QLatin1String("OK"))
        return -1;
    const QJsonArray txs = reply.value(QLatin1String("txs")).toArray();
    const QJsonArray missed = reply.value(QLatin1String("missed_tx")).toArray();
    if (txs.isEmpty())
        return missed == QJsonArray { id } ? 0 : -1;
    if (txs.size() > 1 || !missed.isEmpty())
        return -1;
    const QJsonObject tx = txs.at(0).toObject();
    const QJsonValue inPool = tx.value(QLatin1String("in_pool"));
    const QJsonValue doubleSpend = tx.value(QLatin1String("double_spend_seen"));
    // A missing double-spend flag counts as seen.
    if (tx.value(QLatin1String("tx_hash")).toString() != id || !inPool.isBool() || !doubleSpend.isBool()
        || doubleSpend.toBool())
        return -1;
    if (inPool.toBool())
        return tx.value(QLatin1String("confirmations")).toInteger(0) == 0 ? 1 : -1;
    return tx.value(QLatin1String("confirmations")).toInteger(-1) > 0
            && tx.value(QLatin1String("block_height")).toInteger(-1) >= 0
        ? 2
        : -1;
}

bool NativeWallet::hasOutgoingTransfer(const QString &id, const QJsonObject &reply, bool outOnly)
{
    if (!transactionId(id))
        return false;
    const auto sent = [&id, outOnly](const QJsonObject &transfer) {
        const QString type = transfer.value(QLatin1String("type")).toString();
        return transfer.value(QLatin1String("txid")).toString() == id
            && (type == QLatin1String("out") || (!outOnly && type == QLatin1String("pending")));
    };
    if (sent(reply.value(QLatin1String("transfer")).toObject()))
        return true;
    const QJsonArray transfers = reply.value(QLatin1String("transfers")).toArray();
    return std::any_of(
        transfers.cbegin(), transfers.cend(), [&sent](const QJsonValue &value) { return sent(value.toObject()); });
}

void NativeWallet::recoverRelay(int code, bool allowRelay, bool relayUnanswered)
{
    const QString id = pendingPayment.value(QLatin1String("id")).toString();
    publicRead(QStringLiteral("get_transactions"),
        { { QStringLiteral("txs_hashes"), QJsonArray { id } }, { QStringLiteral("decode_as_json"), false } },
        [this, id, code, allowRelay, relayUnanswered](const QJsonObject &reply) {
            if (pendingPayment.value(QLatin1String("id")).toString() != id)
                return;
            const int state = verifiedPendingState(id, reply);
            if (state == 2 || state == 1) {
                call(
                    QStringLiteral("get_transfer_by_txid"),
                    { { QStringLiteral("txid"), id } },
                    [this, id, state](const QJsonObject &result) {
                        if (hasOutgoingTransfer(id, result, false))
                            accepted();
                        else
                            verifyListedTransfer(id, state);
                    },
                    [this, id, state]() { verifyListedTransfer(id, state); });
                return;
            }
            if (state == 0 && allowRelay && now() >= relayRetryTime) {
                relayPendingPayment();
                return;
            }
            StatusText text;
            if (state == 0 && relayUnanswered) {
                // Asked right after the connection broke, the node may not
                // have the transaction yet while the child is still
                // relaying it: its answer now says nothing of a resend.
                text = trStatus("Spojení s jádrem peněženky se během předávání přerušilo a jádro platbu možná ještě "
                                "předává. Peněženka ji ověřuje, dokud stav nerozhodne odpověď uzlu.");
            } else if (state == 0) {
                text = trStatus("Uzel platbu zatím neeviduje. Stejnou podepsanou transakci peněženka znovu předá "
                                "automaticky.");
            } else {
                text = trStatus("Stav platby zatím nelze ověřit. Záznam zůstává uložený a kontrola pokračuje "
                                "automaticky.");
            }
            if (code != 0)
                text += QStringLiteral(" (RPC %1)").arg(code);
            fail(text);
        });
}

void NativeWallet::verifyListedTransfer(const QString &id, int state)
{
    const auto unresolved = [this]() {
        fail(trStatus("Síť transakci eviduje. Peněženka ověřuje místní záznam a použití mincí; kontrola pokračuje "
                "automaticky."));
    };
    // Only a mined transaction can be imported; one in the pool is left for a
    // later check.
    if (state != 2) {
        unresolved();
        return;
    }
    call(
        QStringLiteral("scan_tx"),
        { { QStringLiteral("txids"), QJsonArray { id } } },
        [this, id, unresolved](const QJsonObject &) {
            call(
                QStringLiteral("get_transfer_by_txid"),
                { { QStringLiteral("txid"), id } },
                [this, id, unresolved](const QJsonObject &result) {
                    if (hasOutgoingTransfer(id, result, true))
                        accepted();
                    else
                        unresolved();
                },
                unresolved);
        },
        unresolved);
}

void NativeWallet::checkPendingPayment()
{
    if (!isOpen() || busyFlag || genesisSigning || !committed || pendingPayment.isEmpty())
        return;
    if (pendingPayment.value(QLatin1String("kind")).toString() == QLatin1String("genesis-migration")) {
        recoverGenesisMigration();
        return;
    }
    busyFlag = true;
    status = trStatus("Ověřuji stav původní transakce v síti…");
    nextCheckTime = now() + zarn_journal::recheckSeconds;
    Q_EMIT changed();
    recoverRelay(0, false);
}

void NativeWallet::maybeRecoverPayment()
{
    const qint64 current = now();
    if (!syncReady() || busyFlag || genesisSigning || !committed || pendingPayment.isEmpty() || nextCheckTime > current)
        return;
    nextCheckTime = current + zarn_journal::recheckSeconds;
    if (pendingPayment.value(QLatin1String("kind")).toString() == QLatin1String("genesis-migration")) {
        recoverGenesisMigration();
        return;
    }
    busyFlag = true;
    Q_EMIT changed();
    // The only path that relays again on its own.
    recoverRelay(0, true);
}
