// Catching up a genesis-only own node in HTP rounds from one local peer:
//   - the wallet's way: the peer component syncs its node from a second peer
//     component that shares the peer's node (tip, search, round fetches over
//     the community peer protocol, imports, final check);
//   - the baseline: the same rounds read from the peer's node and imported
//     into a fresh node directly over JSON-RPC, one after the other.
// Both runs in the same process and on the same chain; the ratio is the
// wallet's blocks per second over the baseline's.
//
//     build/bin/bench_roundsync [blocks, default 10000]

#include "ridorprocess.h"
#include "zarnpeer.h"
#include "zarnpeer_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

struct ZarnPeerProbe
{
    static ZarnPeer::Impl &of(ZarnPeer &peer) { return *peer.d; }
};

namespace {

// Seconds of a direct copy of every round from `source` into `target`, or
// a negative number when a round did not go through.
double directImport(zarn_test::Ridor &source, zarn_test::Ridor &target, const QString &genesis, qint64 count)
{
    QElapsedTimer clock;
    clock.start();
    qint64 height = 1;
    QString parent = genesis;
    while (height < count) {
        const QJsonObject round = source.rpc(QStringLiteral("get_zarn_round"),
            { { QStringLiteral("start_height"), height }, { QStringLiteral("previous_block"), parent } });
        const QJsonObject written = target.rpc(QStringLiteral("import_zarn_round"),
            { { QStringLiteral("blocks"), round.value(QLatin1String("blocks")) },
                { QStringLiteral("transactions"), round.value(QLatin1String("transactions")) } });
        if (written.value(QLatin1String("next_height")).toInteger()
                != round.value(QLatin1String("next_height")).toInteger()
            || round.isEmpty())
            return -1;
        height = round.value(QLatin1String("next_height")).toInteger();
        parent = round.value(QLatin1String("last_block")).toString();
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    const qint64 blocks = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10000;
    if (blocks < 2 || blocks > 100000) {
        out << "usage: bench_roundsync [blocks 2..100000]\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("ZARN_LOCALNET_NETWORK"))
        qputenv("ZARN_LOCALNET_NETWORK", ZARN_NETWORK_FILE);

    zarn_test::Ridor source;
    if (!source.up) {
        out << "the peer's node stand-in did not start\n";
        return 1;
    }
    source.mineBlocks(int(blocks));
    const qint64 count = source.mineRounds(0);
    const QString genesis
        = source.rpc(QStringLiteral("get_block_header_by_height"), { { QStringLiteral("height"), 0 } })
              .value(QLatin1String("block_header"))
              .toObject()
              .value(QLatin1String("hash"))
              .toString();
    out << "chain: " << count << " blocks\n";
    out.flush();

    zarn_test::Ridor direct;
    const double baseline = direct.up ? directImport(source, direct, genesis, count) : -1;
    if (baseline <= 0 || direct.top() != source.top()) {
        out << "the direct import failed\n";
        return 1;
    }

    ZarnPeer sharing;
    const int port = zarn_test::freeLoopbackPort();
    sharing.setListenPort(port);
    sharing.setShareEnabled(true);
    sharing.setLocalEndpoint(source.endpoint());
    if (!zarn_test::waitFor([&] { return ZarnPeerProbe::of(sharing).localWindowOpen(); }, 20000)) {
        out << "the sharing peer component did not verify its node\n";
        return 1;
    }
    zarn_test::Ridor own;
    ZarnPeer peer;
    bool synchronized = false;
    QObject::connect(&peer, &ZarnPeer::stateChanged, [&](bool ready) { synchronized = ready; });
    peer.setPeers({ QStringLiteral("http://127.0.0.1:%1/peer").arg(port) });
    QElapsedTimer clock;
    clock.start();
    peer.setLocalEndpoint(own.endpoint());
    if (!own.up || !zarn_test::waitFor([&] { return synchronized; }, 3600000) || own.top() != source.top()) {
        out << "the synchronisation did not reach the peer's tip\n";
        return 1;
    }
    const double wallet = double(clock.nsecsElapsed()) / 1e9;

    const double imported = double(count - 1);
    out << "direct import:      " << qRound64(imported / baseline) << " blocks/s (" << baseline << " s)\n";
    out << "peer component:     " << qRound64(imported / wallet) << " blocks/s (" << wallet << " s)\n";
    out << "ratio to baseline:  " << QString::number(baseline / wallet, 'f', 3) << "\n";
    return 0;
}
