// What one sync pass costs when nothing is new, against a canned wallet RPC
// child (fakechild.cpp, built beside this program as zarn-wallet-rpc) and a
// stand-in node on the own-node route:
//   - the poll of a wallet in step: the network's count and the child's height;
//   - a refresh: a scan that fetches nothing, then the balance pass with the
//     whole history (balance, transfers, receipts, incoming outputs, rows,
//     mana, store).
//
//     build/bench/syncpass/bench_syncpass [transfers, default 10000] [rounds, default 15]

#include "benchclock.h"
#include "benchdata.h"
#include "fakedaemon.h"
#include "nativewallet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

bool waitUntil(const std::function<bool()> &done, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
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
        out << "usage: bench_syncpass [transfers] [rounds]\n";
        return 2;
    }
    qputenv("ZARN_BENCH_TRANSFERS", QByteArray::number(count));

    FakeDaemon node;
    node.handler = [](const FakeRequest &request) {
        if (auto identity = FakeDaemon::identity(request))
            return *identity;
        return FakeReply { 200,
            QJsonDocument(QJsonObject { { QStringLiteral("status"), QStringLiteral("OK") },
                              { QStringLiteral("height"), zarn_bench::chainHeight } })
                .toJson(QJsonDocument::Compact) };
    };

    QTemporaryDir scratch;
    NativeWallet wallet(scratch.filePath(QStringLiteral("book")));
    qsizetype syncs = 0;
    QObject::connect(&wallet, &NativeWallet::syncChanged, &wallet, [&syncs] { ++syncs; });
    wallet.setLocalNodeEndpoint(node.endpoint());
    // One change when the node is offered, one when it passed its check.
    if (!waitUntil([&] { return syncs >= 2; }, 10000)) {
        out << "the stand-in node was not accepted\n";
        return 1;
    }
    wallet.access(QStringLiteral("benchmark password"));
    if (!waitUntil([&] { return wallet.syncReady(); })) {
        out << "the first pass did not end in step: " << wallet.property("syncStatus").toString() << " / "
            << wallet.property("status").toString() << "\n";
        return 1;
    }
    const qsizetype rows = wallet.historyRows().size();

    // A pass in step emits syncChanged twice: when the count arrives and
    // when it ends.
    const double pollMs = zarn_bench::median(rounds, [&] {
        const qsizetype before = syncs;
        wallet.pollSync();
        return waitUntil([&] { return syncs >= before + 2; }) && wallet.syncReady();
    });
    const double refreshMs = zarn_bench::median(rounds, [&] {
        wallet.refresh();
        return waitUntil([&] { return wallet.syncReady(); });
    });

    out << "transfers " << count << ", history rows " << rows << ", median of " << rounds << " rounds\n";
    out << "  poll in step " << QString::number(pollMs, 'f', 2) << " ms\n";
    out << "  refresh: scan and balance pass, nothing new " << QString::number(refreshMs, 'f', 2) << " ms\n";
    wallet.lock();
    return qIsNaN(pollMs) || qIsNaN(refreshMs) || rows != count ? 1 : 0;
}
