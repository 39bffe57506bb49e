#pragma once

#include "common/statustext.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The decisions of the payment preparation, apart from the calls that feed
// them: which recordings may be attached, how a recipient is paid after the
// wallet RPC child validated its address, whether a signed transfer matches
// what was asked for, what an error of "transfer" leads to, and the review
// map that the pages show for the pending payment record.
namespace zarn_payment {

// A recording is more than 128 bytes and at most 512000 ("mp3") or 256000
// bytes (any other format). "ogg" must begin with "OggS", "m4a" must carry
// "ftyp" at bytes 4 to 7, and an "mp3" must pass `mp3Frames`; format names
// are compared case-sensitively and no other format is accepted.
bool recordingAccepted(
    const QByteArray &data, const QString &format, const std::function<bool(const QByteArray &)> &mp3Frames);

// A "validate_address" result for an address of the main network.
bool mainnetAddress(const QJsonObject &validation);

enum class Route {
    Invalid, // not an address of the main network
    AltarNeedsPrimary, // the altar is paid only to a primary address
    AttachmentNeedsPrimary, // a message or recording needs the primary address
    Integrated, // the address carries its own payment id
    SymbolNeedsPrimary, // a variable symbol cannot go to a subaddress
    WithSymbol, // the symbol goes into an integrated address made for it
    Direct, // paid as typed
};

// How a recipient is paid, judged from its "validate_address" result in this
// order: network, altar, attachment, integrated, symbol.
Route route(const QJsonObject &validation, bool altar, bool attachment, bool symbol);

// A "make_integrated_address" result counts only with an integrated address
// (106 base58 characters) and exactly the payment id that was sent.
bool integratedAddressMade(const QJsonObject &reply, const QString &paymentId);

struct Prepared
{
    QString id;
    QString metadata;
    qint64 fee = 0;
};

// A signed transaction in a result: a "tx_hash" of 64 lowercase hexadecimal
// digits, "tx_metadata" of hexadecimal bytes (at most the relay journal's
// size) and a fee of zero or more. None otherwise.
std::optional<Prepared> signedTransaction(const QJsonObject &reply);

// A "transfer" result signed for exactly `atoms`, with a signed transaction
// as `signedTransaction` takes it. None otherwise.
std::optional<Prepared> preparedTransfer(const QJsonObject &reply, qint64 atoms);

// Whether a batch's "transfer" result reports per-destination amounts at all
// (a non-empty "amounts_by_dest" "amounts" list).
bool batchAmountsReported(const QJsonObject &reply);

// Whether the per-destination amounts of a batch's "transfer" result are, as
// a multiset, those that were asked for.
bool batchAmountsMatch(const QJsonObject &reply, const QJsonArray &destinations);

enum class TransferError {
    Split, // too large: an ordinary single payment goes out in parts
    GenesisHint, // the founder's only money is the unmixable genesis output
    NotEnoughMoney, // the balance does not pay the amount and the fee
    Failed,
};

// What an error code of "transfer" (0 for a transport failure) leads to for
// these destinations and this pending record meta.
TransferError transferError(int code, const QJsonArray &destinations, const QJsonObject &meta, bool founder);

// Whether the wallet RPC child refused for want of money: -17 (not enough
// money) or -37 (not enough unlocked money).
bool notEnoughMoney(int code);

// The status text of a payment the balance does not pay, with the unlocked
// balance and the amount asked for as amount texts. The child refuses before
// it has a fee, so the fee is named without a figure. An unknown balance
// (empty text) shows as "—".
StatusText notEnoughMoneyText(const QString &unlocked, qint64 atoms);

// The 14 keys of the review map of a non-empty pending payment record.
QVariantMap reviewMap(const QJsonObject &record, bool committed);

} // namespace zarn_payment
