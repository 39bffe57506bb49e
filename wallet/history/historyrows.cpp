#include "history/historyrows.h"

#include <algorithm>
#include <utility>

HistoryRows::HistoryRows(QObject *parent) : QAbstractListModel(parent) { }

int HistoryRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown;
}

namespace {

const QString confirmationsKey = QStringLiteral("confirmations");
const QString idKey = QStringLiteral("id");

QString idOf(const QVariant &row)
{
    return row.toMap().value(idKey).toString();
}

// How many rows came before the rows shown so far: the old first row found
// further down with the old rows after it in their order, as far as both
// are shown. 0 where the rows did not move down.
int rowsOnTop(const QVariantList &old, int shown, const QVariantList &rows, int limit)
{
    const int reach = int(std::min(rows.size(), qsizetype(limit)));
    if (shown == 0 || reach < 2)
        return 0;
    const QString first = idOf(old.at(0));
    if (first.isEmpty())
        return 0;
    for (int came = 1; came < reach; ++came) {
        if (idOf(rows.at(came)) != first)
            continue;
        for (int at = 1; at < std::min(shown, reach - came); ++at) {
            if (idOf(rows.at(came + at)) != idOf(old.at(at)))
                return 0;
        }
        return came;
    }
    return 0;
}

// How a shown row changed from one list to the next.
enum class Change { None, Confirmations, Row };

Change change(const QVariant &before, const QVariant &after)
{
    if (before == after)
        return Change::None;
    QVariantMap one = before.toMap();
    QVariantMap other = after.toMap();
    one.remove(confirmationsKey);
    other.remove(confirmationsKey);
    return one == other ? Change::Confirmations : Change::Row;
}

} // namespace

QVariant HistoryRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shown || index.row() >= passed.size())
        return {};
    if (role == RowRole)
        return passed.at(index.row());
    if (role == ConfirmationsRole)
        return passed.at(index.row()).toMap().value(confirmationsKey);
    return {};
}

QHash<int, QByteArray> HistoryRows::roleNames() const
{
    return { { RowRole, QByteArrayLiteral("entry") }, { ConfirmationsRole, QByteArrayLiteral("confirmations") } };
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
    // New rows on top (a new payment) come in as rows of their own, so that
    // the shown rows keep their payment. The rows that move down past the
    // limit go to the top and are read anew there as the new ones: the page
    // keeps what it made for them instead of making rows anew.
    const int wanted = int(std::min(passed.size(), qsizetype(shownLimit)));
    const int came = rowsOnTop(old, shown, passed, shownLimit);
    if (came > 0) {
        const int gone = std::max(shown + came - wanted, 0);
        const int renamed = std::min(came, gone);
        if (renamed > 0) {
            beginMoveRows(QModelIndex(), shown - renamed, shown - 1, QModelIndex(), 0);
            endMoveRows();
        }
        if (gone > renamed) {
            beginRemoveRows(QModelIndex(), shown - (gone - renamed), shown - 1);
            shown -= gone - renamed;
            endRemoveRows();
        }
        if (came > renamed) {
            beginInsertRows(QModelIndex(), renamed, came - 1);
            shown += came - renamed;
            endInsertRows();
        }
        if (renamed > 0)
            Q_EMIT dataChanged(index(0), index(renamed - 1), { RowRole, ConfirmationsRole });
    }
    // The rows that stay shown are compared with what they showed; each run
    // of rows that changed alike is told at once.
    const int kept = std::min(shown, wanted);
    int first = 0;
    Change run = Change::None;
    for (int at = came; at <= kept; ++at) {
        const Change next = at < kept ? change(old.at(at - came), passed.at(at)) : Change::None;
        if (next == run)
            continue;
        if (run == Change::Confirmations)
            Q_EMIT dataChanged(index(first), index(at - 1), { ConfirmationsRole });
        else if (run == Change::Row)
            Q_EMIT dataChanged(index(first), index(at - 1), { RowRole, ConfirmationsRole });
        first = at;
        run = next;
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
