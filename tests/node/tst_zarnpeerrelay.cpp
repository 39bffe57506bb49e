#include "common/zarnmainnet.h"
#include "eventloop.h"
#include "fakedaemon.h"
#include "peerenvelope.h"
#include "poolrelay.h"
#include "zarnpeer.h"
#include "zarnpeer_p.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// The tests' view of the component's private state.
struct ZarnPeerProbe
{
    static ZarnPeer::Impl &of(ZarnPeer &peer) { return *peer.d; }
};

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Pool row `n`: an id that sorts by n and a blob of its own.
QString rowId(int n)
{
    return u"%1"_s.arg(n, 64, 16, QLatin1Char('0'));
}

QString rowBlob(int n)
{
    return u"0a%1"_s.arg(n, 8, 16, QLatin1Char('0'));
}

QJsonObject poolEntry(const QString &id, const QString &blob)
{
    return { { u"id_hash"_s, id }, { u"tx_blob"_s, blob } };
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString blobOf(const FakeRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(u"tx_as_hex"_s).toString();
}

zarn_peer::Network networkWithGateway(const QString &gateway)
{
    zarn_peer::Network network = zarn_peer::Network::mainnet();
    network.gateway = gateway;
    return network;
}

// A local node: identity, a tip, a pool and submission, which puts an
// accepted transaction into the pool. `refused` blobs are answered as double
// spends.
struct PoolNode
{
    FakeDaemon daemon;
    QJsonArray pool;
    QSet<QString> refused;
    QStringList submitted;
    QList<bool> submittedDoNotRelay;

    PoolNode()
    {
        daemon.handler = [this](const FakeRequest &request) -> FakeReply {
            if (auto answer = FakeDaemon::identity(request))
                return *answer;
            if (request.path == "json_rpc" && request.rpcMethod() == u"get_last_block_header"_s) {
                const QJsonObject tip { { u"height"_s, 41 },
                    { u"hash"_s, QString(64, u'a') },
                    { u"wide_cumulative_difficulty"_s, u"0x10"_s } };
                return FakeDaemon::rpcResult({ { u"status"_s, u"OK"_s }, { u"block_header"_s, tip } });
            }
            if (request.path == "get_transaction_pool")
                return FakeReply { 200, compact({ { u"status"_s, u"OK"_s }, { u"transactions"_s, pool } }) };
            if (request.path == "send_raw_transaction") {
                const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                const QString blob = body.value(u"tx_as_hex"_s).toString();
                submitted.append(blob);
                submittedDoNotRelay.append(body.value(u"do_not_relay"_s).toBool(true));
                if (refused.contains(blob))
                    return FakeReply { 200, compact({ { u"status"_s, u"Failed"_s }, { u"double_spend"_s, true } }) };
                const QString id = zarn_peer::fingerprint(blob);
                if (!std::any_of(pool.cbegin(), pool.cend(), [&](const QJsonValue &entry) {
                        return entry.toObject().value(u"id_hash"_s).toString() == id;
                    }))
                    pool.append(poolEntry(id, blob));
                return FakeReply { 200, compact({ { u"status"_s, u"OK"_s }, { u"double_spend"_s, false } }) };
            }
            return FakeReply { 404, {} };
        };
    }
};

// A community peer as far as the relay asks one: submission (POST) and pool
// pages (GET), inside the identity envelope of another component.
struct FakePeer
{
    enum class Submit { Accept, Refuse, OtherFingerprint, Down };
    FakeDaemon daemon;
    Submit submit = Submit::Accept;
    QJsonObject page { { u"transactions"_s, QJsonArray() }, { u"next"_s, QString() } };
    int delayMs = 0;

    FakePeer()
    {
        daemon.handler = [this](const FakeRequest &request) -> FakeReply {
            const zarn_peer::Network network = zarn_peer::Network::mainnet();
            const QString id = u"00000000-0000-4000-8000-000000000001"_s;
            FakeReply reply;
            if (request.method == "GET") {
                reply = FakeReply { 200, compact(zarn_peer::envelope(network, id, page)) };
            } else {
                const QString blob = blobOf(request);
                QJsonObject result { { u"status"_s, u"OK"_s }, { u"tx_fingerprint"_s, zarn_peer::fingerprint(blob) } };
                if (submit == Submit::Refuse)
                    result.insert(u"status"_s, u"Failed"_s);
                if (submit == Submit::OtherFingerprint)
                    result.insert(u"tx_fingerprint"_s, QString(64, u'0'));
                reply = submit == Submit::Down ? FakeReply { 503, {} }
                                               : FakeReply { 200, compact(zarn_peer::envelope(network, id, result)) };
            }
            reply.delayMs = delayMs;
            return reply;
        };
    }
    QString url() const { return daemon.endpoint() + u"/peer"_s; }
    qsizetype submissions() const
    {
        return std::count_if(daemon.requests.cbegin(), daemon.requests.cend(), [](const FakeRequest &request) {
            return request.method == "POST";
        });
    }
    QList<FakeRequest> pageRequests() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &request : daemon.requests) {
            if (request.method == "GET")
                out.append(request);
        }
        return out;
    }
};

// The gateway's answers to a relayed transaction.
enum class Gateway { Accept, DoubleSpend, NoIdentity, Error, None };

// A component whose local node counts as verified, with its targets and
// gateway set by the test; passes are started by hand.
struct Relay
{
    PoolNode node;
    FakeDaemon gateway;
    Gateway answer = Gateway::Accept;
    std::unique_ptr<ZarnPeer> peer;

    explicit Relay(bool withGateway = true)
    {
        gateway.handler = [this](const FakeRequest &) -> FakeReply {
            switch (answer) {
            case Gateway::Accept:
                return FakeReply { 200, R"({"status":"OK","double_spend":false})", FakeDaemon::identityHeaders() };
            case Gateway::DoubleSpend:
                return FakeReply { 200, R"({"status":"OK","double_spend":true})", FakeDaemon::identityHeaders() };
            case Gateway::NoIdentity:
                return FakeReply { 200, R"({"status":"OK"})" };
            case Gateway::Error:
            case Gateway::None:
                break;
            }
            return FakeReply { 500, {}, FakeDaemon::identityHeaders() };
        };
        const QString url = u"http://127.0.0.1:%1/zarn/mainnet/wallet-node.php?net=main"_s.arg(gateway.port());
        peer = std::make_unique<ZarnPeer>(networkWithGateway(withGateway ? url : QString()));
        ZarnPeer::Impl &d = impl();
        d.localEndpoint = node.daemon.endpoint();
        d.localVerified = true;
        d.localCheckedAt = now();
    }
    ZarnPeer::Impl &impl() { return ZarnPeerProbe::of(*peer); }
    void addTarget(const FakePeer &target)
    {
        impl().candidates.append({ target.url(), {} });
        impl().poolPeers.insert(target.url());
    }
    // One whole pass; false when it did not end in time.
    bool pass()
    {
        ZarnPeer::Impl &d = impl();
        d.localCheckedAt = now();
        d.pollPool();
        return QTest::qWaitFor([&d] { return !d.poolBusy; }, 15000);
    }
};

// Whether `map` holds `key` with an expiry about `durationMs` from now.
bool expiresIn(const QHash<QString, qint64> &map, const QString &key, qint64 durationMs)
{
    const qint64 left = map.value(key, 0) - now();
    return left > durationMs - 10000 && left <= durationMs;
}

} // namespace

Q_DECLARE_METATYPE(Gateway)
Q_DECLARE_METATYPE(FakePeer::Submit)

// The pool relay pass against a fake local node, fake peers and a fake
// gateway, and between two real components.
class TstZarnPeerRelay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void relayOutcome_data();
    void relayOutcome();
    void cachedVerdicts_data();
    void cachedVerdicts();
    void localPoolRead_data();
    void localPoolRead();
    void windowOutsideLocalCheck();
    void pullAndImport();
    void resetDuringPass();
    void twoComponents();
};

void TstZarnPeerRelay::relayOutcome_data()
{
    using S = FakePeer::Submit;
    QTest::addColumn<QList<S>>("peers");
    QTest::addColumn<Gateway>("gateway");
    QTest::addColumn<bool>("relayed");
    QTest::addColumn<QList<int>>("submissions"); // per peer
    QTest::addColumn<int>("gatewayRequests");

    QTest::newRow("no targets, gateway takes it") << QList<S>() << Gateway::Accept << true << QList<int>() << 1;
    QTest::newRow("no targets, gateway double spend")
        << QList<S>() << Gateway::DoubleSpend << false << QList<int>() << 1;
    QTest::newRow("gateway without identity headers")
        << QList<S>() << Gateway::NoIdentity << false << QList<int>() << 1;
    QTest::newRow("gateway transport error") << QList<S>() << Gateway::Error << false << QList<int>() << 1;
    QTest::newRow("no targets, no gateway") << QList<S>() << Gateway::None << false << QList<int>() << 0;
    QTest::newRow("first peer takes it") << QList<S> { S::Accept, S::Accept } << Gateway::Accept << true
                                         << QList<int> { 1, 0 } << 0;
    QTest::newRow("refusal moves to the next peer")
        << QList<S> { S::Refuse, S::Accept } << Gateway::Accept << true << QList<int> { 1, 1 } << 0;
    QTest::newRow("other fingerprint counts as refusal")
        << QList<S> { S::OtherFingerprint, S::Accept } << Gateway::Accept << true << QList<int> { 1, 1 } << 0;
    QTest::newRow("unreachable peer") << QList<S> { S::Down, S::Accept } << Gateway::Accept << true
                                      << QList<int> { 1, 1 } << 0;
    QTest::newRow("four peers refuse, the fifth is not asked")
        << QList<S> { S::Refuse, S::Refuse, S::Down, S::Refuse, S::Accept } << Gateway::Accept << true
        << QList<int> { 1, 1, 1, 1, 0 } << 1;
    QTest::newRow("peers and gateway refuse")
        << QList<S> { S::Refuse, S::OtherFingerprint } << Gateway::DoubleSpend << false << QList<int> { 1, 1 } << 1;
}

void TstZarnPeerRelay::relayOutcome()
{
    QFETCH(QList<FakePeer::Submit>, peers);
    QFETCH(Gateway, gateway);
    QFETCH(bool, relayed);
    QFETCH(QList<int>, submissions);
    QFETCH(int, gatewayRequests);

    Relay relay(gateway != Gateway::None);
    relay.answer = gateway;
    // Uppercase in the node's listing: relayed in lower case.
    relay.node.pool.append(poolEntry(rowId(1), u"0A0B0C"_s));
    std::vector<std::unique_ptr<FakePeer>> targets;
    for (FakePeer::Submit submit : peers) {
        targets.push_back(std::make_unique<FakePeer>());
        targets.back()->submit = submit;
        relay.addTarget(*targets.back());
    }
    QSignalSpy relayedSpy(relay.peer.get(), &ZarnPeer::transactionRelayed);
    QVERIFY(relay.pass());

    QCOMPARE(relayedSpy.size(), 1);
    QCOMPARE(relayedSpy.first(), (QVariantList { rowId(1), relayed }));
    const QString fingerprint = zarn_peer::fingerprint(u"0a0b0c"_s);
    ZarnPeer::Impl &d = relay.impl();
    for (size_t i = 0; i < targets.size(); ++i) {
        const FakePeer &target = *targets.at(i);
        QCOMPARE(target.submissions(), submissions.at(qsizetype(i)));
        const QString key = zarn_peer::peerKey(target.url(), fingerprint);
        if (target.submissions() == 0)
            continue;
        if (target.submit == FakePeer::Submit::Accept) {
            QVERIFY(expiresIn(d.acceptedUntil, key, 300000));
        } else {
            QVERIFY(expiresIn(d.rejectedUntil, key, 15000));
        }
        const FakeRequest &sent = target.daemon.requests.first();
        QCOMPARE(sent.query.queryItemValue(u"action"_s), u"submit"_s);
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(), (QJsonObject { { u"tx_as_hex"_s, u"0a0b0c"_s } }));
    }

    QCOMPARE(relay.gateway.requests.size(), gatewayRequests);
    const QString key = zarn_peer::gatewayKey(fingerprint);
    if (gatewayRequests > 0) {
        const FakeRequest &sent = relay.gateway.requests.first();
        QCOMPARE(sent.route, "send_raw_transaction");
        QCOMPARE(sent.query.queryItemValue(u"net"_s), u"main"_s);
        QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
            (QJsonObject { { u"tx_as_hex"_s, u"0a0b0c"_s }, { u"do_not_relay"_s, false } }));
        QVERIFY(relayed ? expiresIn(d.acceptedUntil, key, 300000) : expiresIn(d.rejectedUntil, key, 15000));
    } else {
        QVERIFY(!d.acceptedUntil.contains(key) && !d.rejectedUntil.contains(key));
    }
    // The row read from the local pool counts as held by it for a minute.
    QVERIFY(expiresIn(d.acceptedUntil, zarn_peer::localKey(fingerprint), 60000));
    // The first two targets' pools were asked for, the others' not.
    for (size_t i = 0; i < targets.size(); ++i)
        QCOMPARE(targets.at(i)->pageRequests().size(), i < 2 ? 1 : 0);
    QVERIFY(d.poolTimer.isActive());
    QCOMPARE(d.poolTimer.interval(), 5000);
}

void TstZarnPeerRelay::cachedVerdicts_data()
{
    QTest::addColumn<bool>("withPeers");
    QTest::addColumn<QString>("destination"); // "peer" (the first target) or "gateway"
    QTest::addColumn<bool>("accepted"); // which map the verdict is in
    QTest::addColumn<qint64>("expiresInMs"); // negative: expired
    QTest::addColumn<QList<int>>("submissions");
    QTest::addColumn<int>("gatewayRequests");
    QTest::addColumn<bool>("relayed");

    QTest::newRow("peer took it 100 s ago")
        << true << u"peer"_s << true << 200000LL << QList<int> { 0, 0 } << 0 << true;
    QTest::newRow("peer refused it 10 s ago")
        << true << u"peer"_s << false << 5000LL << QList<int> { 0, 1 } << 0 << true;
    QTest::newRow("expired acceptance: asked again")
        << true << u"peer"_s << true << -1000LL << QList<int> { 1, 0 } << 0 << true;
    QTest::newRow("expired refusal: asked again")
        << true << u"peer"_s << false << -1000LL << QList<int> { 1, 0 } << 0 << true;
    QTest::newRow("gateway took it") << false << u"gateway"_s << true << 200000LL << QList<int>() << 0 << true;
    QTest::newRow("gateway refused it 5 s ago")
        << false << u"gateway"_s << false << 10000LL << QList<int>() << 0 << false;
    QTest::newRow("gateway refusal expired") << false << u"gateway"_s << false << -1LL << QList<int>() << 1 << true;
}

void TstZarnPeerRelay::cachedVerdicts()
{
    QFETCH(bool, withPeers);
    QFETCH(QString, destination);
    QFETCH(bool, accepted);
    QFETCH(qint64, expiresInMs);
    QFETCH(QList<int>, submissions);
    QFETCH(int, gatewayRequests);
    QFETCH(bool, relayed);

    Relay relay;
    relay.node.pool.append(poolEntry(rowId(7), rowBlob(7)));
    FakePeer first, second;
    if (withPeers) {
        relay.addTarget(first);
        relay.addTarget(second);
    }
    const QString fingerprint = zarn_peer::fingerprint(rowBlob(7));
    const QString key
        = destination == u"peer"_s ? zarn_peer::peerKey(first.url(), fingerprint) : zarn_peer::gatewayKey(fingerprint);
    ZarnPeer::Impl &d = relay.impl();
    (accepted ? d.acceptedUntil : d.rejectedUntil).insert(key, now() + expiresInMs);

    QSignalSpy relayedSpy(relay.peer.get(), &ZarnPeer::transactionRelayed);
    QVERIFY(relay.pass());
    QCOMPARE(relayedSpy.size(), 1);
    QCOMPARE(relayedSpy.first(), (QVariantList { rowId(7), relayed }));
    if (withPeers) {
        QCOMPARE(first.submissions(), submissions.at(0));
        QCOMPARE(second.submissions(), submissions.at(1));
    }
    QCOMPARE(relay.gateway.requests.size(), gatewayRequests);
    // An expired verdict is gone at the start of the pass; the fresh answer
    // wrote a new one.
    if (expiresInMs < 0) {
        QVERIFY(expiresIn(d.acceptedUntil, key, 300000));
        QVERIFY(!d.rejectedUntil.contains(key));
    }
}

void TstZarnPeerRelay::localPoolRead_data()
{
    QTest::addColumn<QJsonArray>("pool");
    QTest::addColumn<QStringList>("relayed"); // ids in signal order; empty: the read failed or held nothing

    const auto id = [](const QString &start) { return start + QString(62, u'0'); };
    const QJsonObject a = poolEntry(id(u"a1"_s), rowBlob(1));
    const QJsonObject b = poolEntry(id(u"b2"_s), rowBlob(2));
    const QJsonObject c = poolEntry(id(u"0a"_s), rowBlob(3));
    QJsonObject held = poolEntry(id(u"05"_s), rowBlob(4));
    held.insert(u"do_not_relay"_s, true);

    QTest::newRow("sorted by id") << QJsonArray { b, c, a } << QStringList { id(u"0a"_s), id(u"a1"_s), id(u"b2"_s) };
    QTest::newRow("do_not_relay left out") << QJsonArray { held, a } << QStringList { id(u"a1"_s) };
    QTest::newRow("empty pool") << QJsonArray() << QStringList();
    QTest::newRow("same id twice") << QJsonArray { a, b, a } << QStringList();
    QTest::newRow("entry not an object") << QJsonArray { a, 4 } << QStringList();
    QTest::newRow("uppercase id") << QJsonArray { poolEntry(id(u"A1"_s), rowBlob(1)) } << QStringList();
    QTest::newRow("odd blob") << QJsonArray { poolEntry(id(u"a1"_s), u"abc"_s) } << QStringList();
}

void TstZarnPeerRelay::localPoolRead()
{
    QFETCH(QJsonArray, pool);
    QFETCH(QStringList, relayed);

    // Neither targets nor a gateway: every row is settled at once, in
    // selection order, without a request.
    Relay relay(false);
    relay.node.pool = pool;
    QSignalSpy relayedSpy(relay.peer.get(), &ZarnPeer::transactionRelayed);
    QVERIFY(relay.pass());

    QStringList ids;
    for (const QVariantList &emission : std::as_const(relayedSpy)) {
        ids.append(emission.at(0).toString());
        QCOMPARE(emission.at(1).toBool(), false);
    }
    QCOMPARE(ids, relayed);
    QCOMPARE(relay.node.daemon.requests.size(), 1);
    QVERIFY(relay.gateway.requests.isEmpty());
    QCOMPARE(relay.impl().poolTimer.interval(), 5000);
    QVERIFY(relay.impl().poolTimer.isActive());
    // A failed read leaves the seen set as it was; a good one replaces it.
    QCOMPARE(relay.impl().seenPool.size(), relayed.size());
}

void TstZarnPeerRelay::windowOutsideLocalCheck()
{
    Relay relay;
    ZarnPeer::Impl &d = relay.impl();
    relay.node.pool.append(poolEntry(rowId(1), rowBlob(1)));
    d.localCheckedAt = now() - 31000;
    d.pollPool();
    QVERIFY(!d.poolBusy);
    QVERIFY(d.poolTimer.isActive());
    QCOMPARE(d.poolTimer.interval(), 5000);
    // Every request of a pass is in flight from the moment it is made: none
    // was, neither in the call nor in what the call left queued.
    QVERIFY(zarn_test::settle());
    QVERIFY(d.replies.isEmpty());
    QVERIFY(relay.node.daemon.requests.isEmpty());

    // A pass under way is not started twice, and the timer is left alone.
    d.poolTimer.stop();
    d.poolBusy = true;
    d.localCheckedAt = now();
    d.pollPool();
    QVERIFY(!d.poolTimer.isActive());
    QVERIFY(zarn_test::settle());
    QVERIFY(d.replies.isEmpty());
    QVERIFY(relay.node.daemon.requests.isEmpty());
}

void TstZarnPeerRelay::pullAndImport()
{
    Relay relay;
    ZarnPeer::Impl &d = relay.impl();
    FakePeer first, second, third;
    for (const FakePeer *target : { &first, &second, &third })
        relay.addTarget(*target);
    const QString cursorOfSecond = rowId(0x50);
    d.poolCursors.insert(second.url(), cursorOfSecond);

    // The first peer's page is good: one row the local node takes, one it
    // refuses. The second peer's is not ascending: nothing of it is taken.
    first.page
        = { { u"transactions"_s, QJsonArray { poolEntry(rowId(0x61), u"0B01"_s), poolEntry(rowId(0x62), u"0b02"_s) } },
              { u"next"_s, rowId(0x62) } };
    relay.node.refused.insert(u"0b02"_s);
    second.page
        = { { u"transactions"_s, QJsonArray { poolEntry(rowId(0x72), u"0c02"_s), poolEntry(rowId(0x71), u"0c01"_s) } },
              { u"next"_s, QString() } };
    QVERIFY(relay.pass());

    QCOMPARE(relay.node.submitted, (QStringList { u"0b01"_s, u"0b02"_s }));
    QCOMPARE(relay.node.submittedDoNotRelay, (QList<bool> { false, false }));
    QVERIFY(expiresIn(d.acceptedUntil, zarn_peer::localKey(zarn_peer::fingerprint(u"0b01"_s)), 60000));
    QVERIFY(expiresIn(d.rejectedUntil, zarn_peer::localKey(zarn_peer::fingerprint(u"0b02"_s)), 30000));
    QCOMPARE(d.poolCursors.value(first.url()), rowId(0x62));
    QVERIFY(!d.poolCursors.contains(second.url()));
    QCOMPARE(second.pageRequests().first().query.queryItemValue(u"after"_s), cursorOfSecond);
    QVERIFY(!first.pageRequests().first().query.hasQueryItem(u"after"_s));
    QVERIFY(third.pageRequests().isEmpty());

    // Next pass, targets in the same order: the first peer is asked after
    // its cursor; the second, now from the start, offers rows whose verdicts
    // still count, so the local node is not asked again. The first of them
    // is in the local pool now and goes back out to peers.
    d.targetRotation = 0;
    first.page = { { u"transactions"_s, QJsonArray() }, { u"next"_s, QString() } };
    second.page
        = { { u"transactions"_s, QJsonArray { poolEntry(rowId(0x61), u"0b01"_s), poolEntry(rowId(0x62), u"0b02"_s) } },
              { u"next"_s, QString() } };
    QVERIFY(relay.pass());
    QCOMPARE(first.pageRequests().last().query.queryItemValue(u"after"_s), rowId(0x62));
    QVERIFY(!second.pageRequests().last().query.hasQueryItem(u"after"_s));
    QCOMPARE(relay.node.submitted.size(), 2);
    QCOMPARE(d.poolCursors.value(first.url()), QString());
    QCOMPARE(d.poolCursors.value(second.url()), QString());
    QCOMPARE(d.targetRotation, 1);
}

void TstZarnPeerRelay::resetDuringPass()
{
    Relay relay;
    ZarnPeer::Impl &d = relay.impl();
    relay.node.pool.append(poolEntry(rowId(1), rowBlob(1)));
    FakePeer slow;
    slow.delayMs = 1500;
    relay.addTarget(slow);
    QSignalSpy relayedSpy(relay.peer.get(), &ZarnPeer::transactionRelayed);
    d.pollPool();
    QTRY_COMPARE(slow.daemon.requests.size(), 1);

    d.reset();
    QVERIFY(!d.poolBusy);
    QCOMPARE(d.poolTimer.interval(), 1200);
    QVERIFY(d.poolTimer.isActive());
    // Only the abandoned pass could speak now.
    d.poolTimer.stop();
    d.syncTimer.stop();
    // The abandoned request has ended at the peer too: aborted, its
    // connection gone, or answered late and taken in here. What that left
    // queued has run.
    QTRY_VERIFY_WITH_TIMEOUT(slow.daemon.openConnections() == 0 || slow.daemon.replied == 1, 15000);
    QTRY_VERIFY(d.replies.isEmpty());
    QVERIFY(zarn_test::settle());
    QCOMPARE(relayedSpy.size(), 0);
    QVERIFY(d.acceptedUntil.isEmpty());
    QVERIFY(relay.gateway.requests.isEmpty());
}

void TstZarnPeerRelay::twoComponents()
{
    // No gateway: with one, A would offer its pool to the operator.
    const zarn_peer::Network network = networkWithGateway({});
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    const int port = probe.serverPort();
    probe.close();

    PoolNode nodeA, nodeB;
    const QString fromA = u"0d0a"_s;
    nodeA.pool.append(poolEntry(zarn_peer::fingerprint(fromA), fromA));
    const QString fromB = u"0e0b"_s;
    const QString idB = zarn_peer::fingerprint(fromB);
    nodeB.pool.append(poolEntry(idB, fromB));

    ZarnPeer a(network);
    a.setListenPort(port);
    a.setShareEnabled(true);
    QCOMPARE(a.activePort(), port);
    a.setLocalEndpoint(nodeA.daemon.endpoint());

    ZarnPeer b(network);
    QSignalSpy relayedByB(&b, &ZarnPeer::transactionRelayed);
    b.setPeers({ u"http://127.0.0.1:%1/peer"_s.arg(port) });
    b.setLocalEndpoint(nodeB.daemon.endpoint());

    // B's transaction reaches A's node pool through A's server, and A's
    // reaches B's node through B's pull of A's pool.
    QTRY_VERIFY_WITH_TIMEOUT(nodeA.submitted.contains(fromB), 15000);
    QVERIFY(std::any_of(nodeA.pool.cbegin(), nodeA.pool.cend(), [&](const QJsonValue &entry) {
        return entry.toObject().value(u"tx_blob"_s).toString() == fromB;
    }));
    QTRY_VERIFY_WITH_TIMEOUT(relayedByB.contains(QVariantList({ idB, true })), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(nodeB.submitted.contains(fromA), 15000);
}

QTEST_GUILESS_MAIN(TstZarnPeerRelay)
#include "tst_zarnpeerrelay.moc"
