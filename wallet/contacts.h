#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

// The rules of the wallet's address book: which names and addresses may be
// saved, which rows of the wallet RPC child's "get_address_book" reply are
// believed, and in what order the pages get them. Pure functions: no wallet
// state, no event loop.
//
// A contact row is a QVariantMap {"index": qint64, "name": QString,
// "address": QString}; "index" is the entry's index in the child's book.
namespace zarn_contacts {

// The child's indices are never larger; a reply with a larger one is refused.
inline constexpr qint64 maxIndex = 1000000;
// In UTF-16 code units.
inline constexpr qsizetype maxNameLength = 80;
inline constexpr qsizetype maxReceivedAddressLength = 200;
// Names saved by another program of the protocol family may be longer than
// this program's own; nobody writes a contact name of this size.
inline constexpr qsizetype maxReceivedNameLength = 1000;
// Far more contacts than anyone keeps; a larger book is not a real one.
inline constexpr qsizetype maxContacts = 2000;

// A name to save, already trimmed: 1 to 80 UTF-16 code units without NUL,
// line feed or carriage return.
bool validName(const QString &name);
// An address to save, already trimmed: 95 (standard address or subaddress) or
// 106 (integrated address) characters of the base58 alphabet. Syntax only;
// the child's "validate_address" decides the rest.
bool validAddress(const QString &address);
// Whether a "validate_address" result accepts the address for the main
// network.
bool mainnetAddress(const QJsonObject &validation);

// The rows of a "get_address_book" result, sorted by name; none when the
// reply cannot be believed as a whole ("entries" neither absent nor an array
// or more than maxContacts of them, an index outside 0 to maxIndex or given
// twice, an address empty or longer than maxReceivedAddressLength, a
// description longer than maxReceivedNameLength).
std::optional<QVariantList> parseAddressBook(const QJsonObject &result);
// Stable sort by "name" with the current locale's collation
// (QString::localeAwareCompare): equal names keep their order.
void sortByName(QVariantList &rows);

enum class SaveCheck {
    Allowed,
    // Another row (another index) already holds the address.
    DuplicateAddress,
    // An edit of an index that no row has any more.
    Changed,
};
// Whether `address` may be saved under `index` (-1: a new contact) given the
// rows last read. An edit may keep the row's own address.
SaveCheck checkSave(const QVariantList &rows, const QString &address, qint64 index);
// Whether a row with this index still carries this address.
bool canDelete(const QVariantList &rows, qint64 index, const QString &expectedAddress);
// The name of the contact `address` (compared trimmed, as the payment takes
// it) belongs to, as zarn_history::recipientContact() finds it; empty when
// none does.
QString nameFor(const QVariantList &rows, const QString &address);

} // namespace zarn_contacts
