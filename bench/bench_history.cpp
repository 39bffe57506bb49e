// What the history costs the balance pass: reading the child's "get_transfers"
// and "incoming_transfers" replies, building the rows, and merging the
// recipients of sent payments into the receipts store (a store that is
// still empty, and one that already holds them all, the usual case).
//
//     build/bin/bench_history [transfers, default 10000] [rounds, default 15]

#include "benchclock.h"
#include "benchdata.h"
#include "history.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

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

    QJsonObject transfers;
    QJsonArray incoming;
    const double parseMs = zarn_bench::median(rounds, [&] {
        transfers = QJsonDocument::fromJson(transfersReply).object().value(QLatin1String("result")).toObject();
        incoming = QJsonDocument::fromJson(incomingReply)
                       .object()
                       .value(QLatin1String("result"))
                       .toObject()
                       .value(QLatin1String("transfers"))
                       .toArray();
    });

    const QJsonObject stored = zarn_history::mergeReceipts(QJsonObject(), transfers);
    QVariantList rows;
    const double buildMs = zarn_bench::median(
        rounds, [&] { rows = zarn_history::transferHistory(transfers, incoming, zarn_bench::chainHeight, stored); });
    QJsonObject merged;
    const double firstMergeMs
        = zarn_bench::median(rounds, [&] { merged = zarn_history::mergeReceipts(QJsonObject(), transfers); });
    const double againMergeMs = zarn_bench::median(rounds, [&] {
        merged = zarn_history::mergeReceipts(stored, transfers);
        // The pass compares the result with the store before it writes.
        if (merged != stored)
            qFatal("the merge changed a complete store");
    });
    const qsizetype storeBytes = QJsonDocument(stored).toJson(QJsonDocument::Compact).size();

    out << "transfers " << count << ", incoming outputs " << incoming.size() << ", rows " << rows.size()
        << ", median of " << rounds << " rounds\n";
    out << "  replies " << (transfersReply.size() + incomingReply.size()) / 1024 << " KiB, parse "
        << QString::number(parseMs, 'f', 2) << " ms\n";
    out << "  history rows " << QString::number(buildMs, 'f', 2) << " ms\n";
    out << "  receipts merge into an empty store " << QString::number(firstMergeMs, 'f', 2) << " ms (" << stored.size()
        << " receipts, " << storeBytes / 1024 << " KiB)\n";
    out << "  receipts merge, nothing new " << QString::number(againMergeMs, 'f', 2) << " ms\n";
    return rows.size() == count ? 0 : 1;
}
