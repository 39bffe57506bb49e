#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The rows the history chapter shows: of the rows that pass its filter and
// search, the first `limit`. A list of ten thousand rows handed to the page
// is converted, held and freed by the page's engine on the window's thread,
// every sync pass; this model hands over one row at a time, and a new list
// tells the page only which of the shown rows changed, came or went, so that
// the rows stay made and read only their own row anew.
class HistoryRows : public QAbstractListModel
{
    Q_OBJECT
    // How many rows pass the filter and the search.
    Q_PROPERTY(int matches READ matches NOTIFY matchesChanged)
    // How many rows the history has.
    Q_PROPERTY(int total READ total NOTIFY totalChanged)
    // How many of the matching rows are shown, from the newest.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)

public:
    // A row, as the page reads it: `entry`; and its confirmations on their
    // own, `confirmations`: a new block changes them on every row, and a row
    // whose only change they are is told only of them.
    enum Role { RowRole = Qt::UserRole + 1, ConfirmationsRole };

    explicit HistoryRows(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int matches() const { return int(passed.size()); }
    int total() const { return totalRows; }
    int limit() const { return shownLimit; }
    void setLimit(int limit);
    // All rows that pass, in their order.
    const QVariantList &rows() const { return passed; }

    // Takes `rows` (those that pass, of a history of `total` rows) and tells
    // the page what changed among the shown ones: a row that is the same map
    // nothing, one whose confirmations alone changed only those.
    void show(const QVariantList &rows, int total);

Q_SIGNALS:
    void matchesChanged();
    void totalChanged();
    void limitChanged();

private:
    // Brings the shown count to what `passed` and the limit give.
    void resize();

    QVariantList passed;
    int totalRows = 0;
    int shownLimit = 30;
    int shown = 0;
};
