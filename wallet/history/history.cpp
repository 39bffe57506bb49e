/*
 * Builds the wallet's history rows from JSON transfer lists, and caches, decorates and supplements
 * them. buildRows reads the entries into plain structs, sorts small references to them and then
 * writes each row with its keys already in order, the genesis row last. HistoryCache keeps one set
 * of inputs with the rows made from it; it builds outside its mutex and uses an epoch to discard
 * results that clear() has overtaken. withContacts and withCommittedPayment work afterwards on
 * finished rows and return altered copies. Receipts pass through parseReceipts and mergeReceipts
 * and stand in for owners and destinations that an outgoing entry lacks.
 */
#include "history/history.h"

#include "common/zarnmainnet.h"
#include "payments/variablesymbol.h"
#include "tamramount.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn_history {

namespace {

// The base58 alphabet: digits without 0, letters without I, O and l.
constexpr char base58Alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
// Computed at compile time, with one flag per ASCII code. The string_view ends before the
// terminating zero, so code 0 stays false.
constexpr std::array<bool, 128> base58Characters = [] {
    std::array<bool, 128> table {};
    for (char c : std::string_view(base58Alphabet))
        table[size_t(c)] = true;
    return table;
}();

bool base58Character(char16_t c)
{
    // The bound must be tested first, because it keeps the index inside the table. A character
    // such as é, code 233, is refused there.
    return c < base58Characters.size() && base58Characters[c];
}

// Whole numbers only: 1.5, "7" and true all count as missing.
qint64 integer(const QJsonObject &object, QLatin1String key, qint64 missing)
{
    // Works for absent keys too: they read as undefined, which is not a whole number.
    return object.value(key).toInteger(missing);
}

QString text(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

// The texts of a build that depend on the interface language: the kinds,
// translated once per build, and the decimal separator of the amounts.
struct Labels
{
    // The default argument is evaluated at each construction, so a new Labels picks up the
    // separator in force at that moment, as the initialisers below do for the language.
    explicit Labels(QChar decimal = zarn_amount::shownDecimal()) : decimal(decimal) { }

    QString mining = QCoreApplication::translate("NativeWallet", "Těžební odměna");
    QString received = QCoreApplication::translate("NativeWallet", "Příjem");
    QString sent = QCoreApplication::translate("NativeWallet", "Odesláno");
    QString failed = QCoreApplication::translate("NativeWallet", "Platba selhala");
    QString waiting = QCoreApplication::translate("NativeWallet", "Čeká na potvrzení");
    QChar decimal;

    // Compares the translated texts as well as the separator. HistoryCache relies on this to
    // notice a change of language and rebuild its rows.
    bool operator==(const Labels &) const = default;
};

// The fields of one transfer entry that the rows use, read in one walk over
// the entry. Missing fields keep these defaults.
struct Transfer
{
    QString id;
    QString address;
    QString paymentId;
    QString note;
    QJsonArray destinations;
    qint64 height = -1;
    qint64 timestamp = 0;
    qint64 atoms = -1;
    qint64 fee = -1;
    bool mining = false;
    bool locked = false;
    bool doubleSpendSeen = false;
};

// Unknown keys are skipped, and a value of the wrong type falls back to the field's default: a fee
// given as the string "12" reads as -1. A new key needs its case under the right length, or it is
// never matched.
Transfer readTransfer(const QJsonObject &entry)
{
    Transfer transfer;
    for (auto field = entry.constBegin(), end = entry.constEnd(); field != end; ++field) {
        const QString key = field.key();
        const QJsonValueConstRef value = field.value();
        // By length first: one or two comparisons per key.
        switch (key.size()) {
        case 3:
            if (key == QLatin1String("fee"))
                transfer.fee = value.toInteger(-1);
            break;
        case 4:
            if (key == QLatin1String("txid"))
                transfer.id = value.toString();
            else if (key == QLatin1String("type"))
                transfer.mining = value.toString() == QLatin1String("block");
            else if (key == QLatin1String("note"))
                transfer.note = value.toString();
            break;
        case 6:
            if (key == QLatin1String("amount"))
                transfer.atoms = value.toInteger(-1);
            else if (key == QLatin1String("height"))
                transfer.height = value.toInteger(-1);
            else if (key == QLatin1String("locked"))
                transfer.locked = value.toBool(false);
            break;
        case 7:
            if (key == QLatin1String("address"))
                transfer.address = value.toString();
            break;
        case 9:
            if (key == QLatin1String("timestamp"))
                transfer.timestamp = value.toInteger(0);
            break;
        case 10:
            if (key == QLatin1String("payment_id"))
                transfer.paymentId = value.toString();
            break;
        case 12:
            if (key == QLatin1String("destinations"))
                transfer.destinations = value.toArray();
            break;
        case 17:
            if (key == QLatin1String("double_spend_seen"))
                transfer.doubleSpendSeen = value.toBool(false);
            break;
        }
    }
    return transfer;
}

// One of the child's transfer lists, in the order the rows are made.
enum : size_t { inList, outList, pendingList };
// hasHeight tells whether the reported height is used at all. Where it is false the row shows
// height -1 and counts as having 0 confirmations.
struct TransferList
{
    QLatin1String name;
    QString category;
    bool hasHeight;
    bool incoming;
    bool failed;
};

// The position of each entry matters twice: inList, outList and pendingList index this table, and
// rows with equal times appear in its order.
const TransferList transferLists[] = {
    { QLatin1String("in"), QStringLiteral("in"), true, true, false },
    { QLatin1String("out"), QStringLiteral("out"), true, false, false },
    { QLatin1String("pending"), QStringLiteral("pending"), false, false, false },
    { QLatin1String("pool"), QStringLiteral("pool"), false, true, false },
    { QLatin1String("failed"), QStringLiteral("failed"), false, false, true },
};

struct Recipient
{
    QString address;
    qint64 atoms;
};

// The reported recipients that pass the destination filter.
QList<Recipient> recipients(const QJsonArray &reported)
{
    QList<Recipient> kept;
    for (const QJsonValueConstRef value : reported) {
        const QJsonObject destination = value.toObject();
        // These starting values fail the filter below, so a recipient that lacks either field is
        // dropped without a separate check.
        Recipient recipient { QString(), -1 };
        for (auto field = destination.constBegin(), end = destination.constEnd(); field != end; ++field) {
            const QString key = field.key();
            if (key == QLatin1String("address"))
                recipient.address = field.value().toString();
            else if (key == QLatin1String("amount"))
                recipient.atoms = field.value().toInteger(-1);
        }
        // The integer test goes first and spares the scan of the address when the amount is
        // unusable.
        if (recipient.atoms >= 0 && historyAddress(recipient.address))
            kept.append(std::move(recipient));
    }
    return kept;
}

// The texts of the amounts that repeat within a build: fees, and the
// recipients' amounts of sent payments.
class AmountTexts
{
public:
    // The separator is fixed for the life of the object because the texts are stored under the
    // amount alone. Another separator needs another object.
    explicit AmountTexts(QChar decimal) : decimal(decimal) { }

    // Each different amount is formatted once; later calls return the stored text, which QString
    // shares rather than copies.
    QString operator()(qint64 atoms)
    {
        const auto known = texts.constFind(atoms);
        if (known != texts.cend())
            return *known;
        return *texts.insert(atoms, zarn_amount::amountText(atoms, decimal));
    }

private:
    QChar decimal;
    QHash<qint64, QString> texts;
};

// The keys of a history row, in the order of QString's operator<, so that
// each row's map is filled by appending at its end rather than by searching.
enum Field : int {
    // The values index rowKeys(), so both lists must have the same order. A new field goes into
    // its sorted place in both, and FieldCount stays last so that it equals the number of keys.
    AccountAddress,
    AdditionalLock,
    Amount,
    Category,
    Confirmations,
    DestinationSource,
    Destinations,
    DoubleSpendSeen,
    Failed,
    Fee,
    Height,
    Id,
    Incoming,
    Kind,
    MaturityRemaining,
    Mining,
    Note,
    SourceAddress,
    Timestamp,
    VariableSymbol,
    FieldCount
};

// Built on the first call and shared by every row after that. Capitals sort before small letters,
// which is why "destinationSource" precedes "destinations".
const std::array<QString, FieldCount> &rowKeys()
{
    static const std::array<QString, FieldCount> keys {
        QStringLiteral("accountAddress"),
        QStringLiteral("additionalLock"),
        QStringLiteral("amount"),
        QStringLiteral("category"),
        QStringLiteral("confirmations"),
        QStringLiteral("destinationSource"),
        QStringLiteral("destinations"),
        QStringLiteral("doubleSpendSeen"),
        QStringLiteral("failed"),
        QStringLiteral("fee"),
        QStringLiteral("height"),
        QStringLiteral("id"),
        QStringLiteral("incoming"),
        QStringLiteral("kind"),
        QStringLiteral("maturityRemaining"),
        QStringLiteral("mining"),
        QStringLiteral("note"),
        QStringLiteral("sourceAddress"),
        QStringLiteral("timestamp"),
        QStringLiteral("variableSymbol"),
    };
    Q_ASSERT(std::is_sorted(keys.cbegin(), keys.cend()));
    return keys;
}

// Writes one row, its keys in order: every key once, each appended at the
// end of the map.
class RowWriter
{
public:
    // Calls must follow the order of Field. The hint at the end then makes each insertion constant
    // time, where a plain insert would search the map.
    template <typename Value> RowWriter &add(Field field, Value &&value)
    {
        const QString &key = rowKeys()[field];
        // The strict comparison catches a repeated key as well as one out of order, in builds with
        // assertions. Without them a late key would still land in its place, only more slowly, and
        // a repeated one would be ignored.
        Q_ASSERT(row.empty() || row.crbegin()->first < key);
        row.emplace_hint(row.end(), key, std::forward<Value>(value));
        return *this;
    }

    // Ends the chain: the entries are moved out, so a writer serves for one row. The assertion
    // catches a row that leaves out a field.
    QVariantMap map()
    {
        Q_ASSERT(row.size() == FieldCount);
        return QVariantMap(std::move(row));
    }

private:
    std::map<QString, QVariant> row;
};

QVariantMap destinationRow(const QString &address, const QString &amount)
{
    // "address" sorts before "amount".
    std::map<QString, QVariant> row;
    row.emplace_hint(row.end(), QStringLiteral("address"), address);
    row.emplace_hint(row.end(), QStringLiteral("amount"), amount);
    return QVariantMap(std::move(row));
}

// Fields that have no meaning for the genesis output are still written, empty or as -1, because
// map() expects all of them. Confirmations equal the wallet height, since the output sits at
// height 0.
QVariantMap genesisRow(const QString &id, qint64 atoms, qint64 timestamp, qint64 walletHeight, QChar decimal)
{
    return RowWriter()
        .add(AccountAddress, QString())
        .add(AdditionalLock, false)
        .add(Amount, zarn_amount::amountText(atoms, decimal))
        .add(Category, QStringLiteral("genesis"))
        .add(Confirmations, walletHeight > 0 ? walletHeight : qint64(-1))
        .add(DestinationSource, QString())
        .add(Destinations, QVariantList())
        .add(DoubleSpendSeen, false)
        .add(Failed, false)
        .add(Fee, QString())
        .add(Height, qint64(0))
        .add(Id, id)
        .add(Incoming, false)
        .add(Kind, QStringLiteral("Genesis"))
        .add(MaturityRemaining, qint64(-1))
        .add(Mining, false)
        .add(Note, QString())
        .add(SourceAddress, QString())
        .add(Timestamp, timestamp)
        .add(VariableSymbol, QString())
        .map();
}

// Only a payment id that begins with the hexadecimal "VS" can carry a
// variable symbol; the others skip the decoder.
QString variableSymbol(const QString &paymentId)
{
    if (!paymentId.startsWith(QLatin1String("5653"), Qt::CaseInsensitive))
        return {};
    return zarn_vs::decode(paymentId);
}

// Works in three steps: read all lists, order the entries, write the rows. It touches no shared
// state, so HistoryCache can run it without holding its mutex.
QVariantList buildRows(const QJsonObject &transfers,
    const QJsonArray &incoming,
    qint64 walletHeight,
    const QJsonObject &receipts,
    const Labels &labels)
{
    AmountTexts amountText(labels.decimal);

    // Has one vector for each entry of transferLists, under the same index. The vectors must not
    // change after this loop, because the places and references used below point into them.
    std::array<std::vector<Transfer>, std::size(transferLists)> entries;
    for (size_t list = 0; list < entries.size(); ++list) {
        const QJsonArray reported = transfers.value(transferLists[list].name).toArray();
        entries[list].reserve(size_t(reported.size()));
        for (const QJsonValueConstRef value : reported)
            entries[list].push_back(readTransfer(value.toObject()));
    }

    // An incoming transfer that the wallet also sent came from one of its own
    // addresses: the owner of the outgoing entry ("out", then "pending").
    QHash<QString, QString> owners;
    // When both lists hold an id, the later insert from "pending" replaces the owner found in
    // "out".
    for (size_t list : { outList, pendingList }) {
        for (const Transfer &transfer : entries[list]) {
            if (historyId(transfer.id) && historyAddress(transfer.address))
                owners.insert(transfer.id, transfer.address);
        }
    }

    // The ordinary rows, newest first; equal times keep the list order and
    // the order inside a list (a stable sort). The genesis output has a row
    // of its own, the last one made from "in" winning.
    struct Place
    {
        // Three numbers stand for a row during sorting, so the sort moves these instead of whole
        // transfers or maps.
        qint64 timestamp;
        size_t list;
        size_t index;
    };
    std::vector<Place> places;
    std::optional<QVariantMap> genesis;
    for (size_t list = 0; list < entries.size(); ++list) {
        for (size_t index = 0; index < entries[list].size(); ++index) {
            const Transfer &transfer = entries[list][index];
            // Must be checked before a place is recorded, or the genesis output would also appear
            // among the ordinary rows. The id alone is not enough; the height has to be 0 too.
            if (list == inList && transfer.height == 0 && transfer.id == zarn_mainnet::genesis_transaction) {
                genesis = genesisRow(transfer.id, transfer.atoms, transfer.timestamp, walletHeight, labels.decimal);
                continue;
            }
            places.push_back({ transfer.timestamp, list, index });
        }
    }
    // Needs a strict comparison. Two entries at time 50, one from "in" and one from "out", compare
    // as equal and keep that order.
    std::stable_sort(
        places.begin(), places.end(), [](const Place &a, const Place &b) { return a.timestamp > b.timestamp; });

    QVariantList rows;
    rows.reserve(qsizetype(places.size()) + 1);
    const QString native = QStringLiteral("native");
    const QString local = QStringLiteral("local");
    for (const Place &place : places) {
        const TransferList &list = transferLists[place.list];
        const Transfer &transfer = entries[place.list][place.index];
        const qint64 height = list.hasHeight ? transfer.height : -1;

        QString account = transfer.address;
        // An address of the wrong form counts as missing, which lets the receipt's owner take its
        // place further down for outgoing rows.
        if (!historyAddress(account))
            account.clear();

        // Made once and used twice for an incoming row: as its amount and as that of its single
        // destination. It bypasses the cache, which serves the fees and the recipients of sent
        // payments.
        const QString amount = zarn_amount::amountText(transfer.atoms, labels.decimal);
        QVariantList destinations;
        QString source = native;
        if (list.incoming) {
            // What the child reports as recipients of an incoming transfer
            // is not ours to show; the row lists the own receiving address
            // alone.
            if (!account.isEmpty() && transfer.atoms >= 0)
                destinations.append(destinationRow(account, amount));
        } else {
            // The receipt fills in what the child no longer reports.
            QList<Recipient> reported = recipients(transfer.destinations);
            // The receipt is looked up only when the account or the destinations are missing. Each
            // of the two is replaced on its own, so a reported account can appear beside
            // destinations from the receipt.
            if (account.isEmpty() || reported.isEmpty()) {
                const QJsonObject receipt = receipts.value(transfer.id).toObject();
                const QString owner = text(receipt, QLatin1String("owner"));
                if (account.isEmpty() && historyAddress(owner))
                    account = owner;
                if (reported.isEmpty()) {
                    reported = recipients(receipt.value(QLatin1String("destinations")).toArray());
                    source = local;
                }
            }
            destinations.reserve(reported.size());
            for (const Recipient &recipient : reported)
                destinations.append(destinationRow(recipient.address, amountText(recipient.atoms)));
        }
        // Covers a receipt without usable destinations, where the source already says "local", and
        // an incoming row without a valid own address.
        if (destinations.isEmpty())
            source.clear();

        qint64 confirmations = 0;
        bool confirmationsKnown = true;
        if (list.hasHeight) {
            // At walletHeight 100 an entry at height 90 has 10 confirmations and one at height 103
            // has 0, not -3. If either height is unknown the count is -1, and the lock and
            // maturity below are not derived from it.
            confirmationsKnown = walletHeight > 0 && height >= 0;
            confirmations = confirmationsKnown ? std::max<qint64>(0, walletHeight - height) : -1;
        }
        const qint64 maturity = transfer.mining ? miningMaturity : transferMaturity;

        // The order of the tests sets the precedence: a block reward is labelled as mining in any
        // list. Every branch is a member of labels, so the reference binds to an existing string
        // and nothing is copied.
        const QString &kind = transfer.mining ? labels.mining
            : place.list == inList            ? labels.received
            : place.list == outList           ? labels.sent
            : list.failed                     ? labels.failed
                                              : labels.waiting;
        // Counts down to 0. Entries in "pending" and "pool" have 0 confirmations and show the
        // whole maturity, while failed ones show -1 because they are not maturing.
        const qint64 maturityRemaining
            = !list.failed && confirmationsKnown ? std::max<qint64>(0, maturity - confirmations) : -1;
        // The calls follow the order of Field, and moving one breaks the writer's ordering rule.
        // The lock is reported only after ordinary maturity, since being locked before then is
        // normal.
        rows.append(RowWriter()
                        .add(AccountAddress, account)
                        .add(AdditionalLock,
                            list.hasHeight && confirmationsKnown && confirmations >= maturity && transfer.locked)
                        .add(Amount, amount)
                        .add(Category, list.category)
                        .add(Confirmations, confirmations)
                        .add(DestinationSource, source)
                        .add(Destinations, destinations)
                        .add(DoubleSpendSeen, transfer.doubleSpendSeen)
                        .add(Failed, list.failed)
                        .add(Fee, transfer.fee >= 0 ? amountText(transfer.fee) : QString())
                        .add(Height, height)
                        .add(Id, transfer.id)
                        .add(Incoming, list.incoming)
                        .add(Kind, kind)
                        .add(MaturityRemaining, maturityRemaining)
                        .add(Mining, transfer.mining)
                        .add(Note, transfer.note)
                        .add(SourceAddress, list.incoming ? owners.value(transfer.id) : account)
                        .add(Timestamp, transfer.timestamp)
                        .add(VariableSymbol, variableSymbol(transfer.paymentId))
                        .map());
    }

    // A genesis output that the transfer lists leave out still shows, found
    // among the incoming outputs; their time is unknown.
    if (!genesis) {
        for (const QJsonValueConstRef value : incoming) {
            const QJsonObject output = value.toObject();
            // Tests the height first, so the id is read only for outputs at height 0. A missing
            // height gives -1 and is skipped as well.
            if (integer(output, QLatin1String("block_height"), -1) != 0)
                continue;
            const QString id = text(output, QLatin1String("tx_hash"));
            const qint64 atoms = integer(output, QLatin1String("amount"), -1);
            if (id == zarn_mainnet::genesis_transaction && atoms > 0) {
                genesis = genesisRow(id, atoms, 0, walletHeight, labels.decimal);
                break;
            }
        }
    }
    // Appended after the sorted rows, so the genesis output is last even when its timestamp is 0
    // or newer than others.
    if (genesis)
        rows.append(std::move(*genesis));
    return rows;
}

} // namespace

// Requires 64 lowercase hexadecimal digits. Uppercase is refused, so one transaction cannot appear
// under two spellings as a key of the owners or receipts.
bool historyId(const QString &text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Tests the form alone: length 95 or 106 and the base58 alphabet. Passing does not mean that the
// check bytes are right.
bool historyAddress(const QString &text)
{
    if (text.size() != 95 && text.size() != 106)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return base58Character(c.unicode()); });
}

// Returns the 64 key bytes of an address, or an empty array if it cannot be decoded. A
// 95-character address has eight full blocks and one of 7 characters, so 8 * 8 + 5 = 69 bytes;
// less 4 check bytes and 64 key bytes, the keys start at byte 1. For 106 characters it is 77 bytes
// less 12 and 64, which again gives 1. The check bytes are not verified.
QByteArray addressKeys(const QString &address)
{
    // Block-wise base58: 11 characters per 8 bytes, a shorter last block.
    static constexpr int blockBytes[12] = { 0, -1, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8 };
    if (!historyAddress(address))
        return {};
    QByteArray bytes;
    bytes.reserve(address.size() * 8 / 11 + 8);
    for (qsizetype start = 0; start < address.size(); start += 11) {
        const qsizetype length = std::min<qsizetype>(11, address.size() - start);
        const int size = blockBytes[length];
        if (size < 0)
            return {};
        // Eleven base58 digits can reach 58^11, about 2.5e19, which is more than 64 bits hold. The
        // wider type keeps the excess visible for the range test below.
        unsigned __int128 value = 0;
        for (qsizetype i = start; i < start + length; ++i) {
            const char c = char(address.at(i).unicode());
            // The search cannot come back empty, because historyAddress has already limited the
            // text to these 58 characters. The offset in the alphabet is the digit's value.
            const char *at = std::char_traits<char>::find(base58Alphabet, 58, c);
            value = value * 58 + unsigned(at - base58Alphabet);
        }
        // A block whose number does not fit its byte count is no valid encoding. For a 5-byte
        // block, anything of 2^40 or more is refused.
        if (value >> (8 * size) != 0)
            return {};
        // Writes the highest byte first, so each block keeps its leading zero bytes and the key
        // positions stay fixed.
        for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
            bytes.append(char(quint8(value >> shift)));
    }
    // The keys sit before the 4 check bytes, and before the 8-byte payment
    // id of an integrated address.
    const qsizetype tail = address.size() == 106 ? 12 : 4;
    if (bytes.size() < tail + 64 + 1)
        return {};
    return bytes.mid(bytes.size() - tail - 64, 64);
}

// Looks for the exact address first and returns the first contact that has it. Only then is an
// integrated address matched by its keys to a contact saved under a standard address, so an exact
// match later in the list beats a key match earlier in it. An empty map means that no contact was
// found.
QVariantMap recipientContact(const QVariantList &contacts, const QString &address)
{
    if (address.isEmpty())
        return {};
    for (const QVariant &contact : contacts) {
        if (contact.toMap().value(QStringLiteral("address")).toString() == address)
            return contact.toMap();
    }
    // A standard address has to match exactly; the comparison by keys is for integrated ones,
    // which carry a payment id besides the keys.
    if (address.size() != 106)
        return {};
    const QByteArray keys = addressKeys(address);
    if (keys.isEmpty())
        return {};
    for (const QVariant &contact : contacts) {
        const QVariantMap row = contact.toMap();
        const QString saved = row.value(QStringLiteral("address")).toString();
        // The length test avoids decoding contacts that cannot qualify. One that fails to decode
        // gives an empty array and cannot equal `keys`, which is known to be non-empty here.
        if (saved.size() == 95 && addressKeys(saved) == keys)
            return row;
    }
    return {};
}

// Adds the contact's name and saved address to each destination that has one. The saved address
// can differ from the paid one when an integrated address was matched by its keys, so both are
// kept.
QVariantList withContacts(const QVariantList &rows, const QVariantList &contacts)
{
    const QString destinationsKey = QStringLiteral("destinations");
    const QString addressKey = QStringLiteral("address");
    const QString nameKey = QStringLiteral("name");
    const QString contactNameKey = QStringLiteral("contactName");
    const QString contactAddressKey = QStringLiteral("contactAddress");
    if (contacts.isEmpty())
        return rows;
    QVariantList named;
    named.reserve(rows.size());
    for (const QVariant &value : rows) {
        QVariantMap row = value.toMap();
        // The destination of an incoming row is the wallet's own address, so such rows pass
        // through unchanged, as do rows without destinations.
        if (row.value(QStringLiteral("incoming")).toBool() || !row.contains(destinationsKey)) {
            named.append(value);
            continue;
        }
        QVariantList destinations = row.value(destinationsKey).toList();
        for (QVariant &destination : destinations) {
            QVariantMap recipient = destination.toMap();
            const QVariantMap contact = recipientContact(contacts, recipient.value(addressKey).toString());
            if (contact.isEmpty())
                continue;
            recipient.insert(contactAddressKey, contact.value(addressKey).toString());
            recipient.insert(contactNameKey, contact.value(nameKey).toString());
            // toMap() returned a copy, so the changed map has to be put back into the list. The
            // same holds for the list and its row below.
            destination = recipient;
        }
        row.insert(destinationsKey, destinations);
        named.append(row);
    }
    return named;
}

// Presents a failed payment as waiting when its id is the committed one. Both conditions must
// hold, so a row with that id in another list keeps its state. Only "failed", "committed" and
// "kind" are written; the category and the other values stay as built.
QVariantList withCommittedPayment(const QVariantList &rows, const QString &committedId)
{
    if (committedId.isEmpty())
        return rows;
    const QString idKey = QStringLiteral("id");
    const QString failedKey = QStringLiteral("failed");
    // The loop below changes this copy; the implicitly shared list detaches, so the caller's rows
    // stay as they were.
    QVariantList shown = rows;
    for (QVariant &value : shown) {
        QVariantMap row = value.toMap();
        if (row.value(idKey).toString() != committedId || !row.value(failedKey).toBool())
            continue;
        row.insert(failedKey, false);
        row.insert(QStringLiteral("committed"), true);
        row.insert(QStringLiteral("kind"), QCoreApplication::translate("NativeWallet", "Čeká na předání"));
        value = row;
    }
    return shown;
}

// Reuses the filter of the rows, so a receipt holds only destinations that buildRows will accept
// when it reads them back.
QJsonArray historyDestinations(const QJsonArray &reported)
{
    QJsonArray kept;
    for (const Recipient &recipient : recipients(reported)) {
        kept.append(QJsonObject {
            { QStringLiteral("address"), recipient.address },
            { QStringLiteral("amount"), recipient.atoms },
        });
    }
    return kept;
}

// The route without a cache: each call builds every row anew with the current language and
// separator.
QVariantList transferHistory(
    const QJsonObject &transfers, const QJsonArray &incoming, qint64 walletHeight, const QJsonObject &receipts)
{
    return buildRows(transfers, incoming, walletHeight, receipts, Labels());
}

// The mutex guards every other member. The five inputs, from transfers to labels, form the key of
// the cached rows and must be replaced together with them.
struct HistoryCache::Impl
{
    QMutex mutex;
    // Raised by clear(): a build that began before it keeps its rows to
    // itself.
    quint64 epoch = 0;
    QJsonObject transfers;
    QJsonArray incoming;
    qint64 walletHeight = -1;
    QJsonObject receipts;
    Labels labels;
    QVariantList rows;
    // Tells a real result from the initial or cleared state. An empty history is a valid result,
    // so empty rows alone could not show this.
    bool built = false;
};

HistoryCache::HistoryCache() : d(std::make_unique<Impl>())
{ }

// Defined here because destroying the owned Impl needs its complete type.
HistoryCache::~HistoryCache() = default;

// Takes the mutex twice, to compare and to store, and builds in between without it, so a long
// build does not hold up other callers. Two threads may therefore build at once, and the later one
// to finish replaces the earlier result.
QVariantList HistoryCache::rows(const QJsonObject &transfers,
    const QJsonArray &incoming,
    qint64 walletHeight,
    const QJsonObject &receipts,
    std::optional<QChar> decimal)
{
    Labels labels(decimal.value_or(zarn_amount::shownDecimal()));
    quint64 epoch = 0;
    {
        QMutexLocker lock(&d->mutex);
        // The flag, the height and the labels are cheap and come first; the JSON comparisons run
        // only when those agree.
        if (d->built && walletHeight == d->walletHeight && labels == d->labels && transfers == d->transfers
            && incoming == d->incoming && receipts == d->receipts) {
            // The cache keeps the replies just read and drops the equal
            // older ones here: a parsed reply of a long history is megabytes
            // of small allocations, which the caller's thread (the window's)
            // would otherwise free when it lets go of the new one.
            const QJsonObject olderTransfers = std::exchange(d->transfers, transfers);
            const QJsonArray olderIncoming = std::exchange(d->incoming, incoming);
            const QVariantList kept = d->rows;
            // Unlocking before the return means that the older replies, which are freed at the end
            // of this scope, are released without holding the mutex.
            lock.unlock();
            return kept;
        }
        epoch = d->epoch;
    }
    QVariantList built = buildRows(transfers, incoming, walletHeight, receipts, labels);
    // Receives the previous rows so that they are freed after the unlock and not while other
    // threads wait.
    QVariantList dropped;
    QMutexLocker lock(&d->mutex);
    // clear() ran during the build. The caller still gets its rows, but storing them would bring
    // back data that was meant to be gone.
    if (epoch != d->epoch)
        return built;
    dropped = std::move(d->rows);
    d->rows = built;
    d->transfers = transfers;
    d->incoming = incoming;
    d->walletHeight = walletHeight;
    d->receipts = receipts;
    d->labels = std::move(labels);
    d->built = true;
    lock.unlock();
    return built;
}

// Makes the rows again from the stored inputs with the current texts, without new replies. Before
// the first build and after clear() there are no inputs, and the list is empty.
QVariantList HistoryCache::relabelled(std::optional<QChar> decimal)
{
    QJsonObject transfers;
    QJsonArray incoming;
    qint64 walletHeight = -1;
    QJsonObject receipts;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->built)
            return {};
        transfers = d->transfers;
        incoming = d->incoming;
        walletHeight = d->walletHeight;
        receipts = d->receipts;
    }
    // Called after the lock above has gone out of scope. rows() takes the same mutex, which is not
    // recursive, so holding it here would deadlock.
    return rows(transfers, incoming, walletHeight, receipts, decimal);
}

void HistoryCache::clear()
{
    QMutexLocker lock(&d->mutex);
    d->transfers = QJsonObject();
    d->incoming = QJsonArray();
    d->walletHeight = -1;
    d->receipts = QJsonObject();
    // Passing a separator avoids asking for the one in use. Its value does not matter, as `built`
    // is false and these labels are not compared until a new build has replaced them.
    d->labels = Labels(QLatin1Char(','));
    d->rows.clear();
    d->built = false;
    // Raised under the same lock as the reset: a build that noted epoch 0 finds 1 when it comes to
    // store and leaves the cache empty.
    ++d->epoch;
}

// Separates absence from failure: an empty value is an empty set of receipts, while nullopt
// reports text over the limit, invalid JSON or a top level that is not an object.
std::optional<QJsonObject> parseReceipts(const QString &value)
{
    if (value.isEmpty())
        return QJsonObject();
    const QByteArray bytes = value.toUtf8();
    // Measured in bytes after conversion, so accented letters count more than once. It comes
    // before the parser, which therefore never sees an oversized text.
    if (bytes.size() > receiptsLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Works on a copy and returns it. An id that already has a receipt is skipped, so repeating the
// merge with the same transfers changes nothing.
QJsonObject mergeReceipts(const QJsonObject &receipts, const QJsonObject &transfers)
{
    QJsonObject updated = receipts;
    for (QLatin1String list : { QLatin1String("out"), QLatin1String("pending") }) {
        const QJsonArray entries = transfers.value(list).toArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString id = text(entry, QLatin1String("txid"));
            const QString owner = text(entry, QLatin1String("address"));
            if (!historyId(id) || !historyAddress(owner) || updated.contains(id))
                continue;
            const QJsonArray destinations = historyDestinations(entry.value(QLatin1String("destinations")).toArray());
            // Leaving the id free lets a later reply with destinations fill it, whereas an empty
            // receipt would block that through the contains() test.
            if (destinations.isEmpty())
                continue;
            updated.insert(id,
                QJsonObject {
                    { QStringLiteral("owner"), owner },
                    { QStringLiteral("destinations"), destinations },
                });
        }
    }
    return updated;
}

} // namespace zarn_history
