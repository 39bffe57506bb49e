#include "history/historyrows.h"

#include <algorithm>
#include <utility>

HistoryRows::HistoryRows(QObject *parent) : QAbstractListModel(parent) { }

int HistoryRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown;
}

QVariant HistoryRows::data(const QModelIndex &index, int role) const
{
    if (role != RowRole || !index.isValid() || index.row() >= shown || index.row() >= passed.size())
        return {};
    return passed.at(index.row());
}

QHash<int, QByteArray> HistoryRows::roleNames() const
{
    return { { RowRole, QByteArrayLiteral("entry") } };
}

void HistoryRows::setLimit(int limit)
{
    limit = std::max(limit, 0);
    if (limit == shownLimit)
        return;
    shownLimit = limit;
    resize();
    Q_EMIT limitChanged();
}

void HistoryRows::show(const QVariantList &rows, int total)
{
    const int oldMatches = matches();
    const int oldTotal = totalRows;
    const QVariantList old = std::exchange(passed, rows);
    totalRows = total;
    // The rows that stay shown are compared where they stand: a row that is
    // the same map is not read again.
    const int kept = std::min(shown, int(std::min(passed.size(), qsizetype(shownLimit))));
    int first = -1;
    for (int at = 0; at <= kept; ++at) {
        const bool same = at < kept && old.at(at) == passed.at(at);
        if (at < kept && !same && first < 0)
            first = at;
        if ((same || at == kept) && first >= 0) {
            Q_EMIT dataChanged(index(first), index(at - 1), { RowRole });
            first = -1;
        }
    }
    resize();
    if (matches() != oldMatches)
        Q_EMIT matchesChanged();
    if (totalRows != oldTotal)
        Q_EMIT totalChanged();
}

void HistoryRows::resize()
{
    const int wanted = int(std::min(passed.size(), qsizetype(shownLimit)));
    if (wanted > shown) {
        beginInsertRows(QModelIndex(), shown, wanted - 1);
        shown = wanted;
        endInsertRows();
    } else if (wanted < shown) {
        beginRemoveRows(QModelIndex(), wanted, shown - 1);
        shown = wanted;
        endRemoveRows();
    }
}
