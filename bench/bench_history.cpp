// What the history costs the balance pass, against parsing the child's
// "get_transfers" and "incoming_transfers" replies with QJsonDocument in the
// same rounds: building the rows when the replies changed (the previous rows
// freed, as the pass replaces them), keeping them when the replies are the
// same, and merging the recipients of sent payments into the receipts store
// (a store that is still empty, and one that already holds them all, the
// usual case).
//
//     build/bin/bench_history [transfers, default 10000] [rounds, default 15]

#include "benchclock.h"
#include "benchdata.h"
#include "history/history.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

namespace {

QByteArray envelope(const QJsonObject &result)
{
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("id"), QStringLiteral("book") },
                             { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                             { QStringLiteral("result"), result },
                         })
        .toJson(QJsonDocument::Compact);
}

struct Replies
{
    QJsonObject transfers;
    QJsonArray incoming;
};

Replies parse(const QByteArray &transfersReply, const QByteArray &incomingReply)
{
    return { QJsonDocument::fromJson(transfersReply).object().value(QLatin1String("result")).toObject(),
        QJsonDocument::fromJson(incomingReply)
            .object()
            .value(QLatin1String("result"))
            .toObject()
            .value(QLatin1String("transfers"))
            .toArray() };
}

QString figure(double ms)
{
    return QString::number(ms, 'f', 2);
}

QString ratio(double ms, double baseline)
{
    return QString::number(ms / baseline, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    const int rounds = arguments.size() > 2 ? arguments.at(2).toInt() : 15;
    QTextStream out(stdout);
    if (count < 1 || rounds < 1) {
        out << "usage: bench_history [transfers] [rounds]\n";
        return 2;
    }

    const QByteArray transfersReply = envelope(zarn_bench::transfers(count));
    const QByteArray incomingReply
        = envelope(QJsonObject { { QStringLiteral("transfers"), zarn_bench::incoming(count) } });
    // The pass parses each reply anew: the kept rows are compared with
    // replies of the same text, not with the same objects.
    const Replies first = parse(transfersReply, incomingReply);
    const Replies again = parse(transfersReply, incomingReply);
    const QJsonObject stored = zarn_history::mergeReceipts(QJsonObject(), first.transfers);

    // As the wallet core holds them: the shown list, dropped before each
    // pass's rows, and the cache behind it.
    QVariantList changedRows, sameRows;
    zarn_history::HistoryCache changedCache, sameCache;
    sameRows = sameCache.rows(first.transfers, first.incoming, zarn_bench::chainHeight, stored);
    qint64 height = zarn_bench::chainHeight;
    Replies parsed;
    QJsonObject transfersOnly;
    const auto [parseMs, transfersParseMs, changedMs, sameMs] = zarn_bench::medians(
        rounds,
        [&] { parsed = parse(transfersReply, incomingReply); },
        [&] { transfersOnly = QJsonDocument::fromJson(transfersReply).object(); },
        // A new block: every row's confirmations change.
        [&] {
            changedRows.clear();
            changedRows = changedCache.rows(first.transfers, first.incoming, ++height, stored);
        },
        [&] {
            sameRows.clear();
            sameRows = sameCache.rows(again.transfers, again.incoming, zarn_bench::chainHeight, stored);
        });

    QJsonObject merged;
    const auto [firstMergeMs, againMergeMs] = zarn_bench::medians(
        rounds,
        [&] { merged = zarn_history::mergeReceipts(QJsonObject(), first.transfers); },
        [&] {
            merged = zarn_history::mergeReceipts(stored, first.transfers);
            // The pass compares the result with the store before it writes.
            if (merged != stored)
                qFatal("the merge changed a complete store");
        });
    const qsizetype storeBytes = QJsonDocument(stored).toJson(QJsonDocument::Compact).size();

    out << "transfers " << count << ", incoming outputs " << first.incoming.size() << ", rows " << changedRows.size()
        << ", median of " << rounds << " rounds\n";
    out << "  parse both replies (" << (transfersReply.size() + incomingReply.size()) / 1024
        << " KiB) with QJsonDocument, the baseline " << figure(parseMs) << " ms\n";
    out << "  parse the \"get_transfers\" reply alone " << figure(transfersParseMs) << " ms\n";
    out << "  history rows, replies changed: build, old rows freed " << figure(changedMs) << " ms, "
        << ratio(changedMs, parseMs) << " x parse (" << ratio(changedMs, transfersParseMs)
        << " x the \"get_transfers\" parse)\n";
    out << "  history rows, replies the same: compared, rows kept " << figure(sameMs) << " ms, "
        << ratio(sameMs, parseMs) << " x parse\n";
    out << "  receipts merge into an empty store " << figure(firstMergeMs) << " ms (" << stored.size() << " receipts, "
        << storeBytes / 1024 << " KiB), " << ratio(firstMergeMs, parseMs) << " x parse\n";
    out << "  receipts merge, nothing new " << figure(againMergeMs) << " ms, " << ratio(againMergeMs, parseMs)
        << " x parse\n";
    return changedRows.size() == count && sameRows.size() == count ? 0 : 1;
}
