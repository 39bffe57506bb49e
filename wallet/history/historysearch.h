#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

// The history chapter's filter and search, done where the rows are: a page
// that filtered ten thousand rows in script converted every row on every
// keystroke and on every sync pass. Pure functions: no wallet state.
namespace zarn_history {

// What the filter and the search look at in one history row, read once when
// the rows are published.
struct SearchEntry
{
    // The row's searchable texts in lower case, joined by blanks: id, amount,
    // source and account address, variable symbol, note, and of every
    // recipient its address, contact name and contact address.
    QString text;
    bool incoming = false;
    bool genesis = false;
    // Waiting in the pool (no block height) or failed.
    bool unsettled = false;
};
using SearchIndex = std::vector<SearchEntry>;

// The filters of the chapter's choice, by index.
enum class HistoryFilter { All = 0, Incoming = 1, Outgoing = 2, Unsettled = 3 };

// One entry per row, in the rows' order.
SearchIndex searchIndex(const QVariantList &rows);

// The rows that pass `filter` (an index of HistoryFilter; any other shows
// every row) and contain `search` (trimmed, case-insensitive; empty finds
// every row), in their order. With neither, `rows` itself.
QVariantList filterRows(const QVariantList &rows, const SearchIndex &index, int filter, const QString &search);

} // namespace zarn_history
