/*
 * Checks contact names and addresses before they are saved, and turns the child's address book
 * reply into sorted rows. The parser accepts or refuses a reply as a whole; the rows it returns
 * are what the save, delete and name lookups later search. Those lookups trust the parser's
 * guarantees, above all that indices are unique and never negative. Rows are passed in by the
 * caller, so the answers are only as fresh as the last reply.
 */
#include "contacts.h"

#include "history/history.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace zarn_contacts {

namespace {

// The parser writes rows with these keys and the other functions read them, so a changed spelling
// also has to be changed wherever else the rows are read.
const QString indexKey = QStringLiteral("index");
const QString nameKey = QStringLiteral("name");
const QString addressKey = QStringLiteral("address");

} // namespace

bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() > maxNameLength)
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c == QChar(u'\0') || c == QChar(u'\n') || c == QChar(u'\r');
    });
}

bool validAddress(const QString &address)
{
    // Compiled once for the life of the process.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[1-9A-HJ-NP-Za-km-z]{95}(?:[1-9A-HJ-NP-Za-km-z]{11})?\\z"));
    return pattern.match(address).hasMatch();
}

bool mainnetAddress(const QJsonObject &validation)
{
    // Comparing whole JSON values also checks their type: the string "true", the number 1 or a
    // missing member does not count as valid.
    return validation.value(QLatin1String("valid")) == QJsonValue(true)
        && validation.value(QLatin1String("nettype")) == QJsonValue(QLatin1String("mainnet"));
}

std::optional<QVariantList> parseAddressBook(const QJsonObject &result)
{
    const QJsonValue entries = result.value(QLatin1String("entries"));
    // An absent "entries" is an empty book and gives an empty list. A null or another non-array
    // value is a malformed reply and gives nullopt, so the caller can tell the two apart.
    if (!entries.isUndefined() && !entries.isArray())
        return std::nullopt;

    const QJsonArray array = entries.toArray();
    if (array.size() > maxContacts)
        return std::nullopt;
    QVariantList rows;
    rows.reserve(array.size());
    QSet<qint64> seen;
    for (const QJsonValue &element : array) {
        const QJsonObject entry = element.toObject();
        // A missing or fractional index becomes -1 and is refused by the range check below. An
        // empty name is accepted, although validName() would not let one be saved.
        const qint64 index = entry.value(QLatin1String("index")).toInteger(-1);
        const QString address = entry.value(QLatin1String("address")).toString();
        const QString name = entry.value(QLatin1String("description")).toString();
        if (index < 0 || index > maxIndex || address.isEmpty() || address.size() > maxReceivedAddressLength
            || name.size() > maxReceivedNameLength || seen.contains(index))
            return std::nullopt;
        seen.insert(index);
        rows.append(QVariantMap {
            { indexKey, index },
            { nameKey, name },
            { addressKey, address },
        });
    }
    sortByName(rows);
    return rows;
}

void sortByName(QVariantList &rows)
{
    // Must stay a strict "less than": with <= equal names would each come before the other, which
    // breaks the rules of std::stable_sort.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant &left, const QVariant &right) {
        return QString::localeAwareCompare(
                   left.toMap().value(nameKey).toString(), right.toMap().value(nameKey).toString())
            < 0;
    });
}

// With A at index 0 and B at index 1, saving A under 0 is Allowed, B under 0 is DuplicateAddress
// and C under 5 is Changed. A new contact uses -1, which no parsed row has, so each row is
// compared by address.
SaveCheck checkSave(const QVariantList &rows, const QString &address, qint64 index)
{
    bool matched = false;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        const qint64 rowIndex = map.value(indexKey).toLongLong();
        if (rowIndex == index)
            matched = true;
        else if (map.value(addressKey).toString() == address)
            return SaveCheck::DuplicateAddress;
    }
    // Reached when no other row holds the address, so a duplicate is reported ahead of a vanished
    // index.
    return index != -1 && !matched ? SaveCheck::Changed : SaveCheck::Allowed;
}

bool canDelete(const QVariantList &rows, qint64 index, const QString &expectedAddress)
{
    // The index alone is not enough: if the book has changed since the user chose the row, the
    // same index may stand for another contact.
    return std::any_of(rows.cbegin(), rows.cend(), [&](const QVariant &row) {
        const QVariantMap map = row.toMap();
        return map.value(indexKey).toLongLong() == index && map.value(addressKey).toString() == expectedAddress;
    });
}

QString nameFor(const QVariantList &rows, const QString &address)
{
    // The history names a payment's recipients by the same rule.
    return zarn_history::recipientContact(rows, address.trimmed()).value(nameKey).toString();
}

} // namespace zarn_contacts
