/*
 * Reduces each history row once to a lower-case text and three flags, so that a later search
 * compares plain strings instead of unpacking variant maps. The filter then walks rows and index
 * side by side. Position is the only link between them, so the index must be built from the same
 * rows in the same order.
 */
#include "history/historysearch.h"

#include <QVariantMap>

#include <algorithm>

namespace zarn_history {

namespace {

void appendText(QString &into, const QVariant &value)
{
    // A missing key adds nothing but the blank that keeps two texts apart.
    if (value.isValid())
        into += value.toString();
    into += QLatin1Char(' ');
}

} // namespace

SearchIndex searchIndex(const QVariantList &rows)
{
    static const QString keys[] = {
        QStringLiteral("id"),
        QStringLiteral("amount"),
        QStringLiteral("sourceAddress"),
        QStringLiteral("accountAddress"),
        QStringLiteral("variableSymbol"),
        QStringLiteral("note"),
    };
    static const QString recipientKeys[] = {
        QStringLiteral("address"),
        QStringLiteral("contactName"),
        QStringLiteral("contactAddress"),
    };
    SearchIndex index;
    index.reserve(size_t(rows.size()));
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        SearchEntry entry;
        entry.text.reserve(512);
        for (const QString &key : keys)
            appendText(entry.text, row.value(key));
        for (const QVariant &destination : row.value(QStringLiteral("destinations")).toList()) {
            const QVariantMap recipient = destination.toMap();
            for (const QString &key : recipientKeys) {
                // Empty recipient values are skipped whole, without the blank that a missing row
                // key still adds.
                if (const QVariant text = recipient.value(key); !text.toString().isEmpty())
                    appendText(entry.text, text);
            }
        }
        // Lowered once here; the search then lowers only its term and can use a case-sensitive
        // match.
        entry.text = entry.text.toLower();
        entry.incoming = row.value(QStringLiteral("incoming")).toBool();
        entry.genesis = row.value(QStringLiteral("category")).toString() == QLatin1String("genesis");
        // A row without a height has no block either.
        const QVariant height = row.value(QStringLiteral("height"));
        // A height of -1 counts as unsettled, while 0 is a real height and does not.
        entry.unsettled = !height.isValid() || height.toLongLong() < 0 || row.value(QStringLiteral("failed")).toBool();
        index.push_back(std::move(entry));
    }
    return index;
}

QVariantList filterRows(const QVariantList &rows, const SearchIndex &index, int filter, const QString &search)
{
    const QString term = search.trimmed().toLower();
    // A number outside the enum, such as 7, equals none of the three filters below and so acts
    // like All.
    const auto chosen = HistoryFilter(filter);
    const bool filtered = chosen == HistoryFilter::Incoming || chosen == HistoryFilter::Outgoing
        || chosen == HistoryFilter::Unsettled;
    if (!filtered && term.isEmpty())
        return rows;
    QVariantList passed;
    // With 10 rows and 8 entries only the first 8 are tested; the last 2 are left out.
    const qsizetype count = std::min(rows.size(), qsizetype(index.size()));
    for (qsizetype at = 0; at < count; ++at) {
        const SearchEntry &entry = index[size_t(at)];
        if (chosen == HistoryFilter::Incoming && !entry.incoming)
            continue;
        if (chosen == HistoryFilter::Outgoing && (entry.incoming || entry.genesis))
            continue;
        if (chosen == HistoryFilter::Unsettled && !entry.unsettled)
            continue;
        // The term is one substring, inner blanks included, so it can match across the end of one
        // field and the start of the next.
        if (!term.isEmpty() && !entry.text.contains(term))
            continue;
        passed.append(rows.at(at));
    }
    return passed;
}

} // namespace zarn_history
