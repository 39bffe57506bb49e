/*
 * Turns the JSON transfer lists of a wallet into display rows, newest first, with the genesis
 * output last. transferHistory walks the lists twice: first to learn which own address sent each
 * outgoing transaction, then to make the rows, so an incoming row can name its source whatever the
 * list order. Stored receipts supply the owner and destinations that an outgoing entry lacks. They
 * come in through parseReceipts and grow through mergeReceipts, which uses the same id, address
 * and destination filters as the rows. The functions keep no state between calls; the amount cache
 * lives for one build.
 */
#include "history.h"

#include "tamramount.h"
#include "variablesymbol.h"
#include "zarnmainnet.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QVariantMap>

#include <algorithm>
#include <vector>

namespace zarn_history {

namespace {

// Leaves out 0, I, O and l, which base58 does not use. The argument stays 16 bits wide, so a
// character outside ASCII fails every range instead of being narrowed into one.
bool base58Character(char16_t c)
{
    return (c >= u'1' && c <= u'9') || (c >= u'A' && c <= u'H') || (c >= u'J' && c <= u'N') || (c >= u'P' && c <= u'Z')
        || (c >= u'a' && c <= u'k') || (c >= u'm' && c <= u'z');
}

// Whole numbers only: 1.5, "7" and true all count as missing.
qint64 integer(const QJsonObject &object, QLatin1String key, qint64 missing)
{
    // An absent key gives an undefined value, which toInteger also turns into `missing`, so
    // callers need no separate test for presence.
    return object.value(key).toInteger(missing);
}

// Gives an empty string for an absent key or a value that is not a string. historyId and
// historyAddress then refuse it by its length.
QString text(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

// The kind texts, translated once per build of the list.
struct Kinds
{
    QString mining = QCoreApplication::translate("NativeWallet", "Těžební odměna");
    QString received = QCoreApplication::translate("NativeWallet", "Příjem");
    QString sent = QCoreApplication::translate("NativeWallet", "Odesláno");
    QString failed = QCoreApplication::translate("NativeWallet", "Platba selhala");
    QString waiting = QCoreApplication::translate("NativeWallet", "Čeká na potvrzení");
};

// After recipients() has filtered the list, the address has a valid form and atoms is zero or
// more.
struct Recipient
{
    QString address;
    qint64 atoms;
};

// The reported recipients that pass the destination filter.
QList<Recipient> recipients(const QJsonArray &reported)
{
    QList<Recipient> kept;
    for (const QJsonValue &value : reported) {
        const QJsonObject destination = value.toObject();
        // A missing or fractional amount becomes -1 here, and the test below drops the recipient.
        // An amount of 0 is kept.
        Recipient recipient { text(destination, QLatin1String("address")),
            integer(destination, QLatin1String("amount"), -1) };
        if (historyAddress(recipient.address) && recipient.atoms >= 0)
            kept.append(std::move(recipient));
    }
    return kept;
}

// The amount texts of one build. A received transfer's amount is also its
// recipient's and fees repeat, so many texts are asked for more than once.
class AmountTexts
{
public:
    // Looks the amount up first and formats it only on a miss. insert returns an iterator to the
    // new entry, so the text is read back without a second lookup.
    QString operator()(qint64 atoms)
    {
        const auto known = texts.constFind(atoms);
        if (known != texts.cend())
            return *known;
        return *texts.insert(atoms, zarn_amount::amountText(atoms));
    }

private:
    QHash<qint64, QString> texts;
};

// Takes the cache by reference so that the recipients' amounts and the row's own amount share one
// set of formatted texts.
QVariantList destinationRows(const QList<Recipient> &destinations, AmountTexts &amountText)
{
    QVariantList rows;
    rows.reserve(destinations.size());
    for (const Recipient &destination : destinations) {
        rows.append(QVariantMap {
            { QStringLiteral("address"), destination.address },
            { QStringLiteral("amount"), amountText(destination.atoms) },
        });
    }
    return rows;
}

// Carries the same keys as an ordinary row, so a reader of the list needs no special case; a key
// added to one must be added to the other. At height 0 the confirmations equal the wallet height
// itself, for example 500 at height 500, and -1 stands for unknown when the height is not
// positive.
QVariantMap genesisRow(const QString &id, qint64 atoms, qint64 timestamp, qint64 walletHeight)
{
    return {
        { QStringLiteral("kind"), QStringLiteral("Genesis") },
        { QStringLiteral("category"), QStringLiteral("genesis") },
        { QStringLiteral("height"), qint64(0) },
        { QStringLiteral("id"), id },
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("amount"), zarn_amount::amountText(atoms) },
        { QStringLiteral("variableSymbol"), QString() },
        { QStringLiteral("incoming"), false },
        { QStringLiteral("failed"), false },
        { QStringLiteral("mining"), false },
        { QStringLiteral("sourceAddress"), QString() },
        { QStringLiteral("accountAddress"), QString() },
        { QStringLiteral("destinations"), QVariantList() },
        { QStringLiteral("destinationSource"), QString() },
        { QStringLiteral("fee"), QString() },
        { QStringLiteral("note"), QString() },
        { QStringLiteral("doubleSpendSeen"), false },
        { QStringLiteral("confirmations"), walletHeight > 0 ? walletHeight : qint64(-1) },
        { QStringLiteral("maturityRemaining"), qint64(-1) },
        { QStringLiteral("additionalLock"), false },
    };
}

// Keeps the timestamp beside the row so that the sort compares plain integers and needs no map
// lookups.
struct Event
{
    qint64 timestamp;
    QVariantMap row;
};

} // namespace

// Accepts lowercase digits only, so an id with "AB" in it is refused. Ids serve as keys of the
// owners and the receipts, where two spellings of one id would not match.
bool historyId(const QString &text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// Checks length and alphabet only: 95 characters for a standard address, 106 for an integrated
// one. The checksum is not verified.
bool historyAddress(const QString &text)
{
    if (text.size() != 95 && text.size() != 106)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return base58Character(c.unicode()); });
}

// Writes the filtered recipients back as JSON in the shape that recipients() reads, so what is
// stored in a receipt can later pass through the same filter again.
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

// A walletHeight of zero or less means unknown, and `incoming` is used only when "in" holds no
// genesis entry.
QVariantList transferHistory(
    const QJsonObject &transfers, const QJsonArray &incoming, qint64 walletHeight, const QJsonObject &receipts)
{
    const Kinds kinds;
    AmountTexts amountText;

    // An incoming transfer that the wallet also sent came from one of its own
    // addresses: the owner of the outgoing entry.
    QHash<QString, QString> owners;
    // "pending" comes second and insert replaces an earlier value, so its owner wins when both
    // lists hold the same id.
    for (QLatin1String list : { QLatin1String("out"), QLatin1String("pending") }) {
        const QJsonArray entries = transfers.value(list).toArray();
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QString id = text(entry, QLatin1String("txid"));
            const QString owner = text(entry, QLatin1String("address"));
            if (historyId(id) && historyAddress(owner))
                owners.insert(id, owner);
        }
    }

    std::vector<Event> events;
    // Held apart from the events because it goes to the end of the list whatever its timestamp is.
    std::optional<QVariantMap> genesis;
    // Rows in this list order; the sort below keeps it for equal times.
    const QLatin1String lists[] = { QLatin1String("in"),
        QLatin1String("out"),
        QLatin1String("pending"),
        QLatin1String("pool"),
        QLatin1String("failed") };
    for (QLatin1String list : lists) {
        // Only "in" and "out" entries have their height read. The other lists get -1 even if an
        // entry reports one.
        const bool hasHeight = list == QLatin1String("in") || list == QLatin1String("out");
        const bool incomingList = list == QLatin1String("in") || list == QLatin1String("pool");
        const bool failedList = list == QLatin1String("failed");
        const QJsonArray entries = transfers.value(list).toArray();
        events.reserve(events.size() + size_t(entries.size()));
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const qint64 height = hasHeight ? integer(entry, QLatin1String("height"), -1) : -1;
            const QString id = text(entry, QLatin1String("txid"));
            const qint64 timestamp = integer(entry, QLatin1String("timestamp"), 0);
            const qint64 atoms = integer(entry, QLatin1String("amount"), -1);

            // Both the height and the id must match. The continue keeps the entry out of the
            // ordinary rows, which would otherwise show it twice.
            if (list == QLatin1String("in") && height == 0 && id == zarn_mainnet::genesis_transaction) {
                genesis = genesisRow(id, atoms, timestamp, walletHeight);
                continue;
            }

            const bool mining = text(entry, QLatin1String("type")) == QLatin1String("block");
            QString kind;
            // Mining is tested before the list, so a block reward keeps its own kind text in any
            // of the five lists.
            if (mining)
                kind = kinds.mining;
            else if (list == QLatin1String("in"))
                kind = kinds.received;
            else if (list == QLatin1String("out"))
                kind = kinds.sent;
            else if (failedList)
                kind = kinds.failed;
            else
                kind = kinds.waiting;

            QString account = text(entry, QLatin1String("address"));
            if (!historyAddress(account))
                account.clear();

            QList<Recipient> destinations;
            QString source = QStringLiteral("native");
            if (incomingList) {
                // What the child reports as recipients of an incoming
                // transfer is not ours to show; the row lists the own
                // receiving address alone.
                if (!account.isEmpty() && atoms >= 0)
                    destinations.append({ account, atoms });
            } else {
                // The entry's own destinations come first and the receipt is only a fallback. An
                // unknown id gives an empty receipt, whose owner and destinations then fail the
                // filters, so no test for its presence is needed.
                destinations = recipients(entry.value(QLatin1String("destinations")).toArray());
                const QJsonObject receipt = receipts.value(id).toObject();
                const QString owner = text(receipt, QLatin1String("owner"));
                if (account.isEmpty() && historyAddress(owner))
                    account = owner;
                if (destinations.isEmpty()) {
                    destinations = recipients(receipt.value(QLatin1String("destinations")).toArray());
                    source = QStringLiteral("local");
                }
            }
            // "local" is set above even when the receipt has nothing to offer, so the source is
            // cleared here once no destination remains.
            if (destinations.isEmpty())
                source.clear();

            const qint64 fee = integer(entry, QLatin1String("fee"), -1);
            // For an incoming row this is empty unless the wallet sent the same transaction
            // itself. For an outgoing row it is the paying account.
            const QString sourceAddress = incomingList ? owners.value(id) : account;

            qint64 confirmations = 0;
            bool confirmationsKnown = true;
            if (hasHeight) {
                // With walletHeight 100 and height 97 there are 3 confirmations. A transfer above
                // the wallet height is held at 0, and an unknown height on either side gives -1.
                // Lists without heights keep a known count of 0.
                confirmationsKnown = walletHeight > 0 && height >= 0;
                confirmations = confirmationsKnown ? std::max<qint64>(0, walletHeight - height) : -1;
            }
            const qint64 maturity = mining ? miningMaturity : transferMaturity;
            // A pending or pool entry has 0 confirmations and so shows the full maturity. Failed
            // entries and unknown counts give -1, which is distinct from 0, meaning mature.
            const qint64 maturityRemaining
                = !failedList && confirmationsKnown ? std::max<qint64>(0, maturity - confirmations) : -1;
            // A locked output is expected before maturity, so the flag counts only once the
            // ordinary maturity has been reached.
            const bool additionalLock = hasHeight && confirmationsKnown && confirmations >= maturity
                && entry.value(QLatin1String("locked")).toBool(false);

            events.push_back({ timestamp,
                QVariantMap {
                    { QStringLiteral("kind"), kind },
                    { QStringLiteral("category"), QString(list) },
                    { QStringLiteral("height"), height },
                    { QStringLiteral("id"), id },
                    { QStringLiteral("timestamp"), timestamp },
                    { QStringLiteral("amount"), amountText(atoms) },
                    { QStringLiteral("variableSymbol"), zarn_vs::decode(text(entry, QLatin1String("payment_id"))) },
                    { QStringLiteral("incoming"), incomingList },
                    { QStringLiteral("failed"), failedList },
                    { QStringLiteral("mining"), mining },
                    { QStringLiteral("sourceAddress"), sourceAddress },
                    { QStringLiteral("accountAddress"), account },
                    { QStringLiteral("destinations"), destinationRows(destinations, amountText) },
                    { QStringLiteral("destinationSource"), source },
                    { QStringLiteral("fee"), fee >= 0 ? amountText(fee) : QString() },
                    { QStringLiteral("note"), text(entry, QLatin1String("note")) },
                    { QStringLiteral("doubleSpendSeen"),
                        entry.value(QLatin1String("double_spend_seen")).toBool(false) },
                    { QStringLiteral("confirmations"), confirmations },
                    { QStringLiteral("maturityRemaining"), maturityRemaining },
                    { QStringLiteral("additionalLock"), additionalLock },
                } });
        }
    }

    // A genesis output that the transfer lists leave out still shows, found
    // among the incoming outputs; their time is unknown.
    if (!genesis) {
        // A missing height reads as -1 and so is never taken for height 0. The search stops at the
        // first match.
        for (const QJsonValue &value : incoming) {
            const QJsonObject output = value.toObject();
            const QString id = text(output, QLatin1String("tx_hash"));
            const qint64 atoms = integer(output, QLatin1String("amount"), -1);
            if (integer(output, QLatin1String("block_height"), -1) == 0 && id == zarn_mainnet::genesis_transaction
                && atoms > 0) {
                genesis = genesisRow(id, atoms, 0, walletHeight);
                break;
            }
        }
    }

    // The comparison must stay strict: with >= two equal times would each sort before the other,
    // which the sort does not allow.
    std::stable_sort(
        events.begin(), events.end(), [](const Event &a, const Event &b) { return a.timestamp > b.timestamp; });

    QVariantList rows;
    rows.reserve(qsizetype(events.size()) + 1);
    for (Event &event : events)
        rows.append(std::move(event.row));
    if (genesis)
        rows.append(std::move(*genesis));
    return rows;
}

// An empty string means no receipts yet and gives an empty object. nullopt is kept for text that
// is too long or is not a JSON object, so a caller can tell the two apart.
std::optional<QJsonObject> parseReceipts(const QString &value)
{
    if (value.isEmpty())
        return QJsonObject();
    const QByteArray bytes = value.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is applied before parsing. A text of
    // exactly receiptsLimit bytes still passes.
    if (bytes.size() > receiptsLimit)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Adds receipts and leaves existing ones as they are: the first one stored for an id stays, and
// "out" is read before "pending".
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
            // Nothing is stored without a usable destination, as an empty receipt would occupy the
            // id and keep a later, fuller report from being recorded.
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
