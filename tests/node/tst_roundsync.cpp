// The synchronisation run end to end on one machine: own nodes and peers'
// nodes are node daemon stand-ins (localnet/ridor) on free ports, a peer is
// a second peer component sharing its node, and the forks are staged with the
// stand-in's switches.

#include "common/zarnmainnet.h"
#include "localnetwork.h"
#include "ridorprocess.h"
#include "zarnpeer.h"
#include "zarnpeer_p.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

struct ZarnPeerProbe
{
    static ZarnPeer::Impl &of(ZarnPeer &peer) { return *peer.d; }
};

namespace {

// A signal row with its status (the last argument) as the text it reads.
QVariantList readable(QVariantList row)
{
    row.last() = row.last().toString();
    return row;
}

const QString current = u"Místní řetězec je ověřený a aktuální."_s;

// A community peer: a peer component sharing its own node.
struct SharedPeer
{
    zarn_test::Ridor node;
    ZarnPeer peer;
    int port = 0;
    bool ready = false;

    explicit SharedPeer(const QString &seed = {}, const QJsonObject &scenario = {}) : node(seed, scenario) { }

    QString url() const { return u"http://127.0.0.1:%1/peer"_s.arg(port); }
    // Starts sharing once the node holds the chain the test staged. The port
    // is chosen just before the server opens it; one that another program
    // took in between is replaced by another.
    bool share()
    {
        for (int attempt = 0; attempt < 5 && (port == 0 || peer.activePort() != port); ++attempt) {
            port = zarn_test::freeLoopbackPort();
            peer.setListenPort(port);
            peer.setShareEnabled(true);
        }
        if (peer.activePort() != port)
            return false;
        peer.setLocalEndpoint(node.endpoint());
        ready = zarn_test::waitFor([this] { return ZarnPeerProbe::of(peer).localWindowOpen(); }, 60000);
        return ready;
    }
};

// The wallet's own node and its peer component.
struct OwnNode
{
    zarn_test::Ridor node;
    ZarnPeer peer;
    QSignalSpy states { &peer, &ZarnPeer::stateChanged };

    explicit OwnNode(const QString &seed = {}) : node(seed) { }

    void follow(const QStringList &peers)
    {
        peer.setPeers(peers);
        peer.setLocalEndpoint(node.endpoint());
    }
    bool reaches(const QString &status, int ms = 120000)
    {
        return zarn_test::waitFor([&] { return !states.isEmpty() && states.last().last().toString() == status; }, ms);
    }
    QStringList statuses() const
    {
        QStringList out;
        for (const QList<QVariant> &state : states)
            out.append(state.last().toString());
        return out;
    }
};

// [start, size] of the chain's last round.
std::pair<qint64, qint64> lastRound(zarn_test::Ridor &node)
{
    const QJsonArray starts = node.status().value(u"round_starts"_s).toArray();
    const QJsonArray last = starts.last().toArray();
    return { last.at(0).toInteger(), last.at(1).toInteger() };
}

} // namespace

class TstRoundSync : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catchesUpFromGenesis();
    void forkInsideRoundStepsDown();
    void betterBranchOnly_data();
    void betterBranchOnly();
    void lyingPeerIsBackedOff();
    void failedRunBacksOff_data();
    void failedRunBacksOff();
    void operatorCommunityPeers();
    void resetDropsTheRun();
};

void TstRoundSync::catchesUpFromGenesis()
{
    SharedPeer peer;
    QVERIFY(peer.node.up);
    const qint64 count = peer.node.mineRounds(40);
    QVERIFY(count > 80);
    QVERIFY(peer.share());
    OwnNode own;
    QVERIFY(own.node.up);
    own.follow({ peer.url() });
    QVERIFY2(own.reaches(current), qPrintable(own.statuses().join(u'\n')));
    QCOMPARE(readable(own.states.last()), (QVariantList { true, count, count, 1, current }));
    QCOMPARE(own.node.top(), peer.node.top());

    // Every round was imported as it came, with its progress published, and
    // no branch was adopted.
    const QStringList statuses = own.statuses();
    QVERIFY(statuses.contains(u"Ověřuji a stahuji celá HTP kola…"_s));
    QVERIFY(statuses.contains(u"Ověřuji HTP kola: místní uzel přijal %1 bloků."_s.arg(count)));
    const qsizetype imports = own.node.logged(u"import_zarn_round"_s);
    QCOMPARE(imports, statuses.filter(u"Ověřuji HTP kola:"_s).size());
    QVERIFY(imports >= 40);
    QCOMPARE(own.node.logged(u"adopt_zarn_branch"_s), 0);
    QVERIFY(ZarnPeerProbe::of(own.peer).synchronized);
}

void TstRoundSync::forkInsideRoundStepsDown()
{
    SharedPeer peer;
    QVERIFY(peer.node.up);
    peer.node.mineRounds(10);
    OwnNode own(peer.node.dataDir());
    QVERIFY(own.node.up);
    QCOMPARE(own.node.top(), peer.node.top());

    // Both chains leave the common one after the first block of the last
    // round; the own branch closes its round, the peer's grows further.
    const auto [start, size] = lastRound(peer.node);
    QCOMPARE(own.node.fork(start + 1, 1), start + 2);
    own.node.mineRounds(0);
    peer.node.fork(start + 1, 2);
    const qint64 count = peer.node.mineRounds(3);
    const QString ownTipBefore = own.node.top();
    QVERIFY(own.node.height() < count);
    QVERIFY(peer.share());

    own.follow({ peer.url() });
    QVERIFY2(own.reaches(current), qPrintable(own.statuses().join(u'\n')));
    QCOMPARE(own.node.top(), peer.node.top());
    QVERIFY(own.node.top() != ownTipBefore);

    // The meeting point is block `start`: the node refused a round right
    // above it and confirmed the one at the round's start.
    QList<qint64> asked;
    for (const QJsonObject &entry : own.node.rpcLog()) {
        if (entry.value(u"method"_s) == QJsonValue(u"get_zarn_round"_s))
            asked.append(entry.value(u"params"_s).toObject().value(u"start_height"_s).toInteger());
    }
    QCOMPARE(asked, (QList<qint64> { start + 1, start }));
    QCOMPARE(own.node.logged(u"adopt_zarn_branch"_s), 1);
}

void TstRoundSync::betterBranchOnly_data()
{
    QTest::addColumn<int>("ownRounds");
    QTest::addColumn<int>("peerRounds");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("better branch") << 1 << 4 << true;
    QTest::newRow("worse branch") << 4 << 1 << false;
}

void TstRoundSync::betterBranchOnly()
{
    QFETCH(int, ownRounds);
    QFETCH(int, peerRounds);
    QFETCH(bool, adopted);
    SharedPeer peer;
    QVERIFY(peer.node.up);
    const qint64 common = peer.node.mineRounds(6);
    OwnNode own(peer.node.dataDir());
    QVERIFY(own.node.up);
    // Both branches leave the common chain at a round boundary.
    own.node.fork(common, 1);
    own.node.mineRounds(ownRounds);
    peer.node.fork(common, 2);
    peer.node.mineRounds(peerRounds);
    const QString ownTip = own.node.top();
    const qint64 ownHeight = own.node.height();
    QVERIFY(peer.share());

    own.follow({ peer.url() });
    QVERIFY2(own.reaches(current), qPrintable(own.statuses().join(u'\n')));
    if (adopted) {
        QCOMPARE(own.node.top(), peer.node.top());
        QCOMPARE(own.node.logged(u"adopt_zarn_branch"_s), 1);
    } else {
        QCOMPARE(own.node.top(), ownTip);
        QCOMPARE(own.states.last().at(1).toLongLong(), ownHeight);
        QCOMPARE(own.node.logged(u"get_zarn_round"_s), 0);
        QCOMPARE(peer.node.logged(u"get_zarn_round"_s), 0);
    }
}

void TstRoundSync::lyingPeerIsBackedOff()
{
    SharedPeer liar(QString(), QJsonObject { { u"ridor"_s, QJsonObject { { u"work_bonus"_s, 100000 } } } });
    QVERIFY(liar.node.up);
    const qint64 lied = liar.node.mineRounds(5);
    SharedPeer honest(liar.node.dataDir());
    QVERIFY(honest.node.up);
    const qint64 count = honest.node.mineRounds(5);
    QVERIFY(liar.share());
    QVERIFY(honest.share());

    OwnNode own;
    QVERIFY(own.node.up);
    own.follow({ liar.url(), honest.url() });
    QVERIFY2(own.reaches(current), qPrintable(own.statuses().join(u'\n')));
    // The liar's rounds were real and stay written; its tip's work was not,
    // so its run failed, it was backed off and the honest peer took over.
    const QStringList statuses = own.statuses();
    QVERIFY(statuses.contains(u"Nezávisle ověřená práce nebo vrchol řetězce nesouhlasí."_s));
    QVERIFY(statuses.contains(u"Ověřuji HTP kola: místní uzel přijal %1 bloků."_s.arg(lied)));
    // No target but the local node's own height was ever published.
    for (const QVariantList &state : std::as_const(own.states))
        QVERIFY(state.at(2).toLongLong() == 0 || state.at(2) == state.at(1));
    ZarnPeer::Impl &d = ZarnPeerProbe::of(own.peer);
    QVERIFY(d.backoffUntil.value(liar.url()) > QDateTime::currentMSecsSinceEpoch());
    QVERIFY(!d.backoffUntil.contains(honest.url()));
    QCOMPARE(readable(own.states.last()), (QVariantList { true, count, count, 1, current }));
    QCOMPARE(own.node.top(), honest.node.top());
}

void TstRoundSync::failedRunBacksOff_data()
{
    const auto rule = [](const QString &method, const QJsonObject &fault) {
        return QJsonObject { { u"ridor"_s, QJsonObject { { u"methods"_s, QJsonObject { { method, fault } } } } } };
    };
    QTest::addColumn<QJsonObject>("ownFaults");
    QTest::addColumn<QJsonObject>("peerFaults");
    QTest::addColumn<QString>("message");
    QTest::newRow("import not confirmed")
        << rule(u"import_zarn_round"_s, { { u"merge"_s, QJsonObject { { u"next_height"_s, 1 } } } }) << QJsonObject()
        << u"Nesouhlasí potvrzení místního zápisu HTP kola."_s;
    QTest::newRow("import refused") << rule(u"import_zarn_round"_s,
        { { u"error"_s, QJsonObject { { u"code"_s, -32 }, { u"message"_s, u"bad round"_s } } } })
                                    << QJsonObject() << u"Místní ZARN uzel požadavek neověřil."_s;
    QTest::newRow("round past the tip") << QJsonObject()
                                        << rule(u"get_zarn_round"_s,
                                               { { u"merge"_s, QJsonObject { { u"next_height"_s, 100000 } } } })
                                        << u"Peer vrátil neúplné HTP kolo nebo změnil větev."_s;
}

void TstRoundSync::failedRunBacksOff()
{
    QFETCH(QJsonObject, ownFaults);
    QFETCH(QJsonObject, peerFaults);
    QFETCH(QString, message);
    SharedPeer peer;
    QVERIFY(peer.node.up);
    peer.node.mineRounds(5);
    QVERIFY(peer.share());
    peer.node.setScenario(peerFaults);
    OwnNode own;
    QVERIFY(own.node.up);
    own.node.setScenario(ownFaults);
    own.follow({ peer.url() });
    QVERIFY2(own.reaches(message), qPrintable(own.statuses().join(u'\n')));
    QVERIFY(ZarnPeerProbe::of(own.peer).backoffUntil.value(peer.url()) > QDateTime::currentMSecsSinceEpoch());
    // Nothing was confirmed, so no progress was published and the failure
    // reports the height the run started from.
    QVERIFY(own.statuses().filter(u"Ověřuji HTP kola:"_s).isEmpty());
    QCOMPARE(own.states.last().at(1).toLongLong(), 1);
    // The next pass a second later has no peer left to ask.
    QVERIFY(own.reaches(u"Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení."_s, 60000));
}

void TstRoundSync::operatorCommunityPeers()
{
    // The local network's operator peers on its HTTPS port, by the default
    // list's form: the build's peer endpoint with ?node=a and ?node=b.
    QTemporaryDir state;
    zarn_test::LocalNetwork network;
    QVERIFY(network.start(state.path(), 40));
    QUrl endpoint(zarn_mainnet::peers);
    endpoint.setPort(network.service(u"gateway"_s).port());
    QStringList peers;
    for (const QString &node : { u"a"_s, u"b"_s }) {
        QUrl url = endpoint;
        url.setQuery(u"node="_s + node);
        peers.append(url.toString());
    }
    OwnNode own;
    QVERIFY(own.node.up);
    own.follow(peers);
    QVERIFY2(own.reaches(current), qPrintable(own.statuses().join(u'\n')));
    // The operator's peers stand at the end of the last complete round.
    const qint64 height = own.states.last().at(1).toLongLong();
    QVERIFY(height > 38 && height <= 41);
    QCOMPARE(own.states.last().at(3).toInt(), 2);
    const QJsonObject header = network.post(u"json_rpc"_s,
        { { u"jsonrpc"_s, u"2.0"_s },
            { u"id"_s, 1 },
            { u"method"_s, u"get_block_header_by_height"_s },
            { u"params"_s, QJsonObject { { u"height"_s, height - 1 } } } });
    QCOMPARE(own.node.top(),
        header.value(u"result"_s).toObject().value(u"block_header"_s).toObject().value(u"hash"_s).toString());
}

void TstRoundSync::resetDropsTheRun()
{
    SharedPeer peer;
    QVERIFY(peer.node.up);
    peer.node.mineRounds(300);
    QVERIFY(peer.share());
    OwnNode own;
    QVERIFY(own.node.up);
    own.follow({ peer.url() });
    QVERIFY(zarn_test::waitFor([&] { return !own.statuses().filter(u"Ověřuji HTP kola:"_s).isEmpty(); }, 60000));
    own.peer.setLocalEndpoint(QString());
    QCOMPARE(own.states.last().last().toString(), u"Místní uzel není spuštěn."_s);
    const qsizetype published = own.states.size();
    // The run's pending replies were abandoned unseen and no pass is due, so
    // nothing of the run can follow; what it wrote stays in the node.
    ZarnPeer::Impl &d = ZarnPeerProbe::of(own.peer);
    QVERIFY(d.replies.isEmpty());
    QVERIFY(!d.syncTimer.isActive());
    QVERIFY(!d.syncBusy);
    QVERIFY(own.node.height() > 1);
    QVERIFY(own.node.height() < peer.node.height());
    QCOMPARE(own.states.size(), published);
}

QTEST_GUILESS_MAIN(TstRoundSync)
#include "tst_roundsync.moc"
