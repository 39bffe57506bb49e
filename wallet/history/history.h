#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

// The history rows that the wallet pages, the payment notifier and the
// attachment code read, built from what the wallet RPC child reports, and
// the receipts store that keeps the recipients of sent payments in the
// wallet file. Pure functions: no wallet state, no event loop.
namespace zarn_history {

// The wallet attribute that holds the receipts store.
inline const QString receiptAttribute = QStringLiteral("zarn.payment.receipts.v1");
// The compact JSON text of the receipts store never exceeds this many bytes.
inline constexpr qsizetype receiptsLimit = 4194304;

// Blocks until a transfer's normal unlock.
inline constexpr qint64 miningMaturity = 60;
inline constexpr qint64 transferMaturity = 10;

// Exactly 64 lowercase hexadecimal digits.
bool historyId(const QString &text);
// 95 base58 characters, or 106 (an integrated address). Syntax only: neither
// the check bytes nor the network prefix are looked at.
bool historyAddress(const QString &text);
// The reported recipients that can be shown: {"address", "amount"} with a
// valid address and an amount of 0 or more atoms, in their order; every other
// element is dropped.
QJsonArray historyDestinations(const QJsonArray &reported);

// The public keys an address carries: the 64 bytes of the spend and view
// keys from its base58 text (95 characters: a standard address or a
// subaddress; 106: an integrated address, whose payment id is left out).
// Empty for any other text. The check bytes are not looked at.
QByteArray addressKeys(const QString &address);
// The contact row (see contacts.h) a recipient address belongs to: the row
// that holds this very address, else the first row with a 95-character
// address whose keys an integrated recipient address carries. An empty map
// when no row fits.
QVariantMap recipientContact(const QVariantList &contacts, const QString &address);
// `rows` with the contact of each recipient of the outgoing rows: a
// recipient that is a contact gets "contactName" and "contactAddress" (the
// address the user saved); other recipients and the incoming rows, whose
// recipients are the wallet's own, stay as they are.
QVariantList withContacts(const QVariantList &rows, const QVariantList &contacts);
// `rows` with the failed row of the committed payment (`committedId`, the
// transaction of the relay journal; empty when none) shown as what it is:
// not failed, "committed" set and its kind saying that it waits to be
// relayed. A child lists a transaction that its daemon never took as
// failed, while the wallet keeps verifying it and relays the same signed
// transaction again, and the status says so.
QVariantList withCommittedPayment(const QVariantList &rows, const QString &committedId);

// The history rows, newest first, the genesis row (when the wallet owns the
// genesis output) last. `transfers` is the "get_transfers" result,
// `incoming` the "transfers" array of "incoming_transfers" (empty when that
// read failed), `walletHeight` the child's height (a block count, -1 when
// unknown) and `receipts` the receipts store. Malformed input never fails:
// missing fields take their defaults and invalid addresses are dropped.
QVariantList transferHistory(
    const QJsonObject &transfers, const QJsonArray &incoming, qint64 walletHeight, const QJsonObject &receipts);

// The rows of the last build and what they were built from. The balance pass
// reads the child's whole history each time; while the child reports the
// same lists at the same height, with the same receipts and in the same
// interface language, the rows of the last build are kept. Safe to use from
// a builder thread beside the window's.
class HistoryCache
{
public:
    HistoryCache();
    ~HistoryCache();

    // transferHistory of these inputs. A builder thread passes the decimal
    // separator (zarn_amount::shownDecimal) read on the window's thread,
    // which alone sets the default locale.
    QVariantList rows(const QJsonObject &transfers,
        const QJsonArray &incoming,
        qint64 walletHeight,
        const QJsonObject &receipts,
        std::optional<QChar> decimal = std::nullopt);
    // The rows of the last inputs in the current interface language (kinds
    // and decimal separator); empty while nothing was built since clear().
    QVariantList relabelled(std::optional<QChar> decimal = std::nullopt);
    // Forgets the rows and their inputs; a build running meanwhile does not
    // bring them back.
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The receipts store from the attribute's text: an empty text is an empty
// store; a text over the limit, unparsable or not a JSON object gives none.
std::optional<QJsonObject> parseReceipts(const QString &value);
// `receipts` with the recipients of the outgoing ("out", then "pending")
// transfers that it does not hold yet. Stored receipts are never changed.
QJsonObject mergeReceipts(const QJsonObject &receipts, const QJsonObject &transfers);

} // namespace zarn_history
