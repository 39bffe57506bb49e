/*
 * Exercises the ZarnPeer component over real loopback sockets, with scripted HTTP daemons standing
 * in for the local node and for remote peers. Tests reach the component's internals through a
 * probe, seed or read its maps and timers, then check signals, callbacks and the raw bytes its
 * server sends. LocalNode scripts the node's answers, and Sharing puts a component on top of it
 * that is verified and listening, which the server tests start from. Replies arrive through the
 * event loop, so most checks wait with QTRY macros or signal spies; a plain check right after a
 * call means the effect is immediate.
 */
#include "common/zarnmainnet.h"
#include "eventloop.h"
#include "fakedaemon.h"
#include "peerenvelope.h"
#include "zarnpeer.h"
#include "zarnpeer_p.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

// The tests' view of the component's private state.
struct ZarnPeerProbe
{
    // The member d is private, so ZarnPeer has to grant this struct access. The reference is valid
    // only while the peer lives.
    static ZarnPeer::Impl &of(ZarnPeer &peer) { return *peer.d; }
};

namespace {

// A signal row with its status (the last argument) as the text it reads.
QVariantList readable(QVariantList row)
{
    // The status travels as its own type inside the signal; turning it into a string lets a whole
    // row be compared with a list of plain values in one check.
    row.last() = row.last().toString();
    return row;
}

// It has the length of a 32-byte hash in hex, so it passes where a block hash or parent is
// expected. Many tests reuse it for different blocks, since the fake node links nothing.
const QString hashA = QString(64, u'a');

struct Outcome
{
    // Set by the recorder, so a test can tell a callback that never ran from one that ran with an
    // empty result and an empty error.
    bool called = false;
    // Counts the calls, because one request must report once; the flag alone would hide a second
    // report.
    int calls = 0;
    QJsonObject result;
    QString error;
};

// A callback that records into `outcome`.
ZarnPeer::Impl::Callback recorder(const std::shared_ptr<Outcome> &outcome)
{
    // The shared pointer is captured by value, so a callback that fires after the test function
    // has moved on still writes into live memory.
    return [outcome](const QJsonObject &result, const StatusText &error) {
        outcome->called = true;
        ++outcome->calls;
        outcome->result = result;
        outcome->error = error.toString();
    };
}

int freePort()
{
    // Listening on port 0 lets the system choose a free port. The probe closes when the function
    // returns, so the caller can bind the number, or use it as an address where nothing answers.
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

QJsonObject header(qint64 height, const QString &hash, const QString &work = u"0x10"_s)
{
    // The height is the block's own, counted from zero: a header at 41 makes the component report
    // 42 blocks. The default work is not zero, which the component's header check demands; tests
    // pass 0x0 to have a header refused.
    return { { u"height"_s, height }, { u"hash"_s, hash }, { u"wide_cumulative_difficulty"_s, work } };
}

// The local node behind the server: identity, tip, headers, rounds, a pool
// and transaction submission, each answer changeable by the test.
struct LocalNode
{
    // Records each request, so tests can also check what the component sent to its node.
    FakeDaemon daemon;
    // Answer to get_last_block_header. Its default, height 41 with non-zero work, is one the
    // component accepts.
    QJsonObject tip = header(41, hashA);
    // Rows are sent in the order they are stored here, so sorting and filtering seen by a client
    // come from the component's server.
    QJsonArray pool;
    // Whole body of the send_raw_transaction answer. A test can keep the status OK and add a flag
    // such as double_spend.
    QJsonObject submitReply { { u"status"_s, u"OK"_s } };
    // Work given to headers asked by height, but not to the tip. The default of zero shows where
    // such a header is passed on unchecked and where it is refused.
    QString headerWork = u"0x0"_s;
    // Makes headers by height fail with a status other than OK inside a well-formed HTTP 200
    // answer, so the refusal has to be found in the JSON.
    bool refuseHeaders = false;

    // The handler captures this object and reads its fields on each request, so a change by the
    // test applies from the next request on. For the same reason the object must stay where it was
    // built.
    LocalNode()
    {
        daemon.handler = [this](const FakeRequest &request) -> FakeReply {
            if (request.path == "json_rpc") {
                const QJsonObject params = QJsonDocument::fromJson(request.body).object().value(u"params"_s).toObject();
                const QString method = request.rpcMethod();
                // A missing height reads as 0. Height 0 is the genesis, which is left to the
                // identity answers below; only later blocks are made up here.
                if (method == u"get_block_header_by_height"_s && params.value(u"height"_s).toInteger() > 0) {
                    if (refuseHeaders)
                        return FakeDaemon::rpcResult({ { u"status"_s, u"Failed"_s } });
                    const qint64 height = params.value(u"height"_s).toInteger();
                    return FakeDaemon::rpcResult(
                        { { u"status"_s, u"OK"_s }, { u"block_header"_s, header(height, hashA, headerWork) } });
                }
                // Covers the calls by which the component recognises its network. It has to come
                // after the branch above, so that headers over height 0 follow headerWork and
                // refuseHeaders.
                if (auto answer = FakeDaemon::identity(request))
                    return *answer;
                if (method == u"get_last_block_header"_s)
                    return FakeDaemon::rpcResult({ { u"status"_s, u"OK"_s }, { u"block_header"_s, tip } });
                // One round exists, the one starting at 5. Another start gives a JSON-RPC error
                // under HTTP 200, the way a node turns down a call it understood.
                if (method == u"get_zarn_round"_s) {
                    if (params.value(u"start_height"_s).toInteger() != 5)
                        return FakeReply { 200, R"({"jsonrpc":"2.0","id":"0","error":{"code":-31,"message":"no"}})" };
                    // The round holds two blocks from 5, so the next height is 7. The extra field
                    // is there to show that the server does not pass unknown fields on to its
                    // clients.
                    return FakeDaemon::rpcResult({ { u"status"_s, u"OK"_s },
                        { u"blocks"_s, QJsonArray { u"00"_s, u"01"_s } },
                        { u"next_height"_s, 7 },
                        { u"last_block"_s, hashA },
                        { u"extra"_s, 1 } });
                }
                return FakeReply { 404, {} };
            }
            if (request.path == "get_transaction_pool")
                return FakeReply { 200,
                    QJsonDocument(QJsonObject { { u"status"_s, u"OK"_s }, { u"transactions"_s, pool } })
                        .toJson(QJsonDocument::Compact) };
            if (request.path == "send_raw_transaction")
                return FakeReply { 200, QJsonDocument(submitReply).toJson(QJsonDocument::Compact) };
            return FakeReply { 404, {} };
        };
    }
};

// Sends raw bytes to the server and returns everything it sent back before
// it closed the connection.
QByteArray exchange(int port, const QByteArray &bytes)
{
    // A new socket for each exchange, since the server closes the connection after its answer. The
    // text for a failed connection is no HTTP answer, so statusOf turns it into -1.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "not connected";
    // The spy exists before the write, so a disconnect that comes early is still recorded.
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.write(bytes);
    // If the connection is already gone, no further signal will come and the wait would sit out
    // its 15 seconds. The wait runs the event loop, which the peer and the fake daemon in this
    // thread need to produce the answer.
    if (socket.state() == QAbstractSocket::ConnectedState)
        closed.wait(15000);
    return socket.readAll();
}

// A connection to the server from the loopback address `source`: the server
// tells its clients apart by their addresses, and every 127.x.y.z is the
// loopback interface.
std::unique_ptr<QTcpSocket> connectFrom(const QString &source, int port)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Binding before connecting fixes the source address the server will see; the system still
    // picks the source port.
    socket->bind(QHostAddress(source));
    socket->connectToHost(QHostAddress::LocalHost, port);
    // Callers verify the returned pointer, so a failed connection stops the test there and not at
    // a later null access.
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

QByteArray get(const QByteArray &target)
{
    // The target goes into the request line as it is, so a test can send malformed or duplicated
    // query items on purpose.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray postJson(const QByteArray &target, const QByteArray &body)
{
    // The length is taken from the byte array, so it counts bytes and not characters.
    return "POST " + target + " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

int statusOf(const QByteArray &answer)
{
    // The prefix is 9 characters long, so the three digits start at index 9: "HTTP/1.1 404 Error"
    // gives 404. An empty answer, from a connection closed without a reply, gives -1.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
}

QJsonObject bodyOf(const QByteArray &answer)
{
    // The four bytes skipped are the blank line that ends the head. Text that is not a JSON object
    // yields an empty object, so a comparison fails without a crash.
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

} // namespace

// The peer component: its settings, reset and expiry maps, its requests to
// the local node and to peers, and its community peer server.
class TstZarnPeer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs the private slots as test functions in this order. A slot whose name ends in
    // _data is not a test: it fills the table of rows for the function of the same name.
    void constructedIdle();
    void endpointResets();
    void peersReset();
    void listenSettings();
    void remember();
    void requestRelay();
    void requestLimits_data();
    void requestLimits();
    void requestTimesOut();
    void gatewayIdentity_data();
    void gatewayIdentity();
    void rpcReplies_data();
    void rpcReplies();
    void rpcWithoutEndpoint();
    void routeRefusal();
    void remoteQuery();
    void staleReplyIsDropped();
    void destroyedInFlight();
    void pollLocalCheck_data();
    void pollLocalCheck();
    void pollAgainstPeer();
    void serverAnswers_data();
    void serverAnswers();
    void serverLocalWindow();
    void serverPool();
    void serverSubmit();
    void serverConnectionLimits();
    void serverLimitsEachAddress();
    void serverSlowHeadsGiveWay();
    void serverSlowRequestsGiveWay_data();
    void serverSlowRequestsGiveWay();
    void serverBusyAddressGivesWay_data();
    void serverBusyAddressGivesWay();
    void pollKeepsRefusalReasons_data();
    void pollKeepsRefusalReasons();
    void claimedHeightIsNotPublished();
    void statusTextsAreTranslated();
    void twoComponents();

private:
    // A component with a verified local node and sharing on.
    struct Sharing
    {
        // Declared before the peer, so it is destroyed after it; the component can still talk to
        // its node while it is being torn down.
        LocalNode node;
        ZarnPeer peer;
        int port = freePort();
        // The result of the wait in the constructor. Each test verifies it first, because a check
        // inside the constructor could not stop the test function.
        bool ready = false;

        Sharing()
        {
            // The port is set before sharing goes on, so the default port is never opened. The
            // endpoint comes last because setting it starts the check that opens the window.
            peer.setListenPort(port);
            peer.setShareEnabled(true);
            peer.setLocalEndpoint(node.daemon.endpoint());
            // Waits until the component has verified the node; before that the server answers 503.
            // The wait ends early on success, and after 5 seconds at the latest.
            ready = QTest::qWaitFor([this] { return ZarnPeerProbe::of(peer).localWindowOpen(); }, 5000);
        }
    };
};

// A new component must do nothing on its own: no timer, no listening socket and no port in use
// until a setting asks for it.
void TstZarnPeer::constructedIdle()
{
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    QVERIFY(!d.syncTimer.isActive());
    QVERIFY(!d.poolTimer.isActive());
    QVERIFY(!d.server.isListening());
    QCOMPARE(peer.activePort(), 0);
    QCOMPARE(d.listenPort, 39480);
    QVERIFY(QUuid::fromString(d.peerId).isNull() == false);
    // A UUID written without braces: 32 hex digits and 4 hyphens. With braces it would have 38
    // characters.
    QCOMPARE(d.peerId.size(), 36);

    ZarnPeer other;
    // Each object needs its own id, since a component refuses answers that carry the id it sends
    // itself.
    QVERIFY(ZarnPeerProbe::of(other).peerId != d.peerId);
}

// Follows one endpoint through being set, set again and replaced by an invalid one. The event loop
// does not run between the steps, so the timers are seen as the setter left them.
void TstZarnPeer::endpointResets()
{
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    QSignalSpy state(&peer, &ZarnPeer::stateChanged);
    // An endpoint where nothing listens: the passes start and fail quietly.
    const QString endpoint = u"http://127.0.0.1:%1"_s.arg(freePort());

    peer.setLocalEndpoint(endpoint);
    // The same endpoint again is no change: no second signal, and the generation below stays at 1.
    peer.setLocalEndpoint(endpoint);
    QCOMPARE(state.size(), 1);
    // The columns are: synchronized, local block count, target block count, peers that serve, and
    // status text. The counts are 0 because nothing has been verified for the new endpoint.
    QCOMPARE(readable(state.first()), (QVariantList { false, 0LL, 0LL, 0, u"Ověřuji místní uzel a spojení s peery…"_s }));
    // The generation goes up with each reset. Replies belonging to an older generation are
    // dropped, as staleReplyIsDropped shows.
    QCOMPARE(d.generation, 1);
    QVERIFY(d.syncTimer.isActive());
    // Interval 0 makes the first check run at the next turn of the event loop, while the first
    // pool pass waits 1200 ms.
    QCOMPARE(d.syncTimer.interval(), 0);
    QVERIFY(d.poolTimer.isActive());
    QCOMPARE(d.poolTimer.interval(), 1200);

    // A refused endpoint clears the old one.
    d.localVerified = true;
    // Plants state as if a check had passed, so the next step can show which parts a reset clears
    // and which it keeps.
    d.localHead = { 5, hashA, QString(32, u'0') };
    d.acceptedUntil.insert(u"k"_s, 1);
    d.backoffUntil.insert(u"p"_s, 1);
    // An endpoint with a path is refused. The refusal empties the setting, so the component does
    // not go on using the previous node.
    peer.setLocalEndpoint(endpoint + u"/json_rpc"_s);
    QCOMPARE(peer.localEndpoint(), QString());
    QCOMPARE(state.size(), 2);
    QCOMPARE(readable(state.last()), (QVariantList { false, 0LL, 0LL, 0, u"Místní uzel není spuštěn."_s }));
    QVERIFY(!d.syncTimer.isActive());
    QVERIFY(!d.poolTimer.isActive());
    QVERIFY(!d.localVerified);
    QVERIFY(d.acceptedUntil.isEmpty());
    // The waiting time of a peer belongs to the peer and not to the local node, so it outlives a
    // change of endpoint.
    QCOMPARE(d.backoffUntil.size(), 1);
    QCOMPARE(d.generation, 2);
}

// Tells a real change of the peer list from one that is equal after clean-up; only the real one
// resets and forgets the waiting times.
void TstZarnPeer::peersReset()
{
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    QSignalSpy state(&peer, &ZarnPeer::stateChanged);
    const QStringList urls { u"http://a.example/"_s, u"http://b.example/"_s };

    peer.setPeers(urls);
    QCOMPARE(state.size(), 1);
    QCOMPARE(state.last().last().toString(), u"Místní uzel není spuštěn."_s);
    d.backoffUntil.insert(urls.first(), QDateTime::currentMSecsSinceEpoch() + 30000);

    // The spaces are trimmed and the address with a user name is left out, so the list equals the
    // current one. No signal is sent, and the waiting time of the first peer stays.
    peer.setPeers({ u" http://a.example/"_s, u"http://b.example/ "_s, u"http://me@c.example/"_s });
    QCOMPARE(state.size(), 1);
    QCOMPARE(d.backoffUntil.size(), 1);

    // The order counts: the same two addresses swapped are a new list, which clears the waiting
    // times.
    peer.setPeers({ urls.at(1), urls.at(0) });
    QCOMPARE(state.size(), 2);
    QVERIFY(d.backoffUntil.isEmpty());
    QCOMPARE(peer.peers(), (QStringList { urls.at(1), urls.at(0) }));
}

// Walks through port and sharing changes and counts the signals, so neither a refused value nor an
// unchanged one may send any.
void TstZarnPeer::listenSettings()
{
    ZarnPeer peer;
    QSignalSpy listen(&peer, &ZarnPeer::listenChanged);
    // Ports 0 and 65536 lie just outside the valid range and are ignored. The next two calls
    // repeat the defaults, so they change nothing either.
    peer.setListenPort(0);
    peer.setListenPort(65536);
    peer.setListenPort(39480);
    peer.setShareEnabled(false);
    QCOMPARE(listen.size(), 0);

    // Sharing on a port that another program holds.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
    // With sharing off the new port is only stored. The signal is sent all the same, with 0 as the
    // port in use.
    peer.setListenPort(holder.serverPort());
    QCOMPARE(listen.size(), 1);
    QCOMPARE(readable(listen.last()), (QVariantList { 0, u"Sdílení uzlu je vypnuté."_s }));
    // Opening fails because the holder has the port. Sharing stays switched on as a setting, so
    // the port change below opens the server without another call.
    peer.setShareEnabled(true);
    QCOMPARE(readable(listen.last()), (QVariantList { 0, u"Port komunitního uzlu nelze otevřít."_s }));
    QCOMPARE(peer.activePort(), 0);

    const int port = freePort();
    peer.setListenPort(port);
    QCOMPARE(readable(listen.last()), (QVariantList { port, u"Komunitní ZARN peer naslouchá na portu %1."_s.arg(port) }));
    QCOMPARE(peer.activePort(), port);

    peer.setShareEnabled(false);
    QCOMPARE(readable(listen.last()), (QVariantList { 0, u"Sdílení uzlu je vypnuté."_s }));
    QCOMPARE(peer.activePort(), 0);
    // One signal for each effective change: busy port stored, sharing on, free port, sharing off.
    // The four ignored calls at the top added none.
    QCOMPARE(listen.size(), 4);
}

// The expiry maps are capped at 4096 entries, so keys that come from outside cannot make them grow
// without end.
void TstZarnPeer::remember()
{
    QHash<QString, qint64> map;
    for (int i = 0; i < 4096; ++i)
        ZarnPeer::Impl::remember(map, QString::number(i), i);
    QCOMPARE(map.size(), 4096);
    // A key already present is overwritten in place, and nothing has to leave although the map is
    // full.
    ZarnPeer::Impl::remember(map, u"7"_s, 99);
    QCOMPARE(map.size(), 4096);
    QCOMPARE(map.value(u"7"_s), 99);
    // A new key in a full map pushes one entry out. Which one is left open here; only the size and
    // the new value are checked.
    ZarnPeer::Impl::remember(map, u"new"_s, 1);
    QCOMPARE(map.size(), 4096);
    QCOMPARE(map.value(u"new"_s), 1);
}

void TstZarnPeer::requestRelay()
{
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    // Without a local endpoint there is nothing to relay from, so the call must not start the
    // timer.
    peer.requestRelay();
    QVERIFY(!d.poolTimer.isActive());

    peer.setLocalEndpoint(u"http://127.0.0.1:%1"_s.arg(freePort()));
    // Setting the endpoint started the timer, so it is stopped here; otherwise the checks below
    // could not tell who started it.
    d.poolTimer.stop();
    // Imitates a pool pass under way. A relay request during it must not start the timer.
    d.poolBusy = true;
    peer.requestRelay();
    QVERIFY(!d.poolTimer.isActive());
    d.poolBusy = false;
    peer.requestRelay();
    QVERIFY(d.poolTimer.isActive());
    // A requested relay comes after 100 ms, much sooner than the 1200 ms that follow a new
    // endpoint.
    QCOMPARE(d.poolTimer.interval(), 100);
}

// The rows pin down the order of the checks in request: the size first, then the HTTP status, then
// whether the body is a JSON object.
void TstZarnPeer::requestLimits_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error");
    const QByteArray object = R"({"a":"xxxxxxxxxx"})"; // 18 bytes
    const QString tooLarge = u"Odpověď překročila bezpečný limit."_s;
    const QString refused = u"Uzel neodpověděl včas nebo požadavek odmítl."_s;
    QTest::newRow("exactly the limit") << 200 << object << qint64(18) << QString();
    // The body is 18 bytes and the limit 17. Together with the row above this shows that the limit
    // itself is still allowed.
    QTest::newRow("one byte more") << 200 << object << qint64(17) << tooLarge;
    QTest::newRow("too large beats status") << 500 << object << qint64(17) << tooLarge;
    // Spaces before a JSON value are legal, so this body would parse; the size is the sole reason
    // to refuse it.
    QTest::newRow("large reply, small limit") << 200 << QByteArray(1 << 20, ' ') + "{}" << qint64(1000) << tooLarge;
    QTest::newRow("server error") << 500 << object << qint64(100) << refused;
    QTest::newRow("not found") << 404 << object << qint64(100) << refused;
    // A redirect counts as a refusal, like an error status.
    QTest::newRow("moved") << 301 << object << qint64(100) << refused;
    QTest::newRow("found") << 302 << object << qint64(100) << refused;
    // Valid JSON is not enough: the callback takes an object, so an array is refused with the same
    // text as broken or empty input.
    QTest::newRow("array") << 200 << QByteArray("[]") << qint64(100) << u"Neplatná odpověď uzlu."_s;
    QTest::newRow("not json") << 200 << QByteArray("{") << qint64(100) << u"Neplatná odpověď uzlu."_s;
    QTest::newRow("empty") << 200 << QByteArray() << qint64(100) << u"Neplatná odpověď uzlu."_s;
}

void TstZarnPeer::requestLimits()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, limit);
    QFETCH(QString, error);
    FakeDaemon server;
    FakeDaemon target;
    server.handler = [&](const FakeRequest &) {
        // Each row carries a Location header that leads to the second daemon. If a redirect were
        // followed, that daemon would record a request.
        return FakeReply { status, body, { { "Location", target.endpoint().toLatin1() + "/" } } };
    };
    ZarnPeer peer;
    auto outcome = std::make_shared<Outcome>();
    // The numbers are the size limit in bytes and the time limit in milliseconds. The last
    // argument turns the gateway identity check off.
    ZarnPeerProbe::of(peer).request(
        QUrl(server.endpoint() + u"/x"_s), "GET", {}, limit, 5000, true, recorder(outcome), false);
    QTRY_VERIFY(outcome->called);
    QCOMPARE(outcome->error, error);
    // A request must report exactly once, whichever check stopped it.
    QCOMPARE(outcome->calls, 1);
    QCOMPARE(target.requests.size(), 0);
    // A finished request has to leave the list of replies, which a reset uses to drop what is
    // still running.
    QVERIFY(ZarnPeerProbe::of(peer).replies.isEmpty());
    if (error.isEmpty())
        QCOMPARE(outcome->result, QJsonDocument::fromJson(body).object());
    else
        QVERIFY(outcome->result.isEmpty());
}

// Two ways a server can stall: one never answers, the other keeps the transfer alive without
// getting anywhere. Both must end near the 600 ms limit.
void TstZarnPeer::requestTimesOut()
{
    FakeDaemon silent;
    silent.handler = [](const FakeRequest &) {
        FakeReply reply;
        reply.silent = true;
        return reply;
    };
    // A reply that trickles one byte after another never ends the transfer
    // time-out; the request's own guard ends it.
    FakeDaemon trickling;
    trickling.handler = [](const FakeRequest &) {
        // With 100 bytes announced and 50 ms between the pieces, the reply would need about 5
        // seconds, far beyond the limit of 600 ms.
        FakeReply reply(200, "{");
        reply.announcedLength = 100;
        reply.trickleMs = 50;
        return reply;
    };
    ZarnPeer peer;
    for (FakeDaemon *server : { &silent, &trickling }) {
        auto outcome = std::make_shared<Outcome>();
        QElapsedTimer clock;
        clock.start();
        ZarnPeerProbe::of(peer).request(
            QUrl(server->endpoint()), "POST", {}, 1000, 600, false, recorder(outcome), false);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->called, 5000);
        // Slightly below 600 because Qt's coarse timers may fire up to 5 percent early, which
        // would be at 570 ms. A callback before 550 ms would mean a failure other than the
        // time-out.
        QVERIFY(clock.elapsed() >= 550);
        QCOMPARE(outcome->error, u"Uzel neodpověděl včas nebo požadavek odmítl."_s);
    }
}

// Each row replaces one identity header of the gateway by its own value, or removes it when the
// value is empty.
void TstZarnPeer::gatewayIdentity_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value"); // empty: header left out
    QTest::addColumn<bool>("passes");
    // An unrelated header does not disturb the check; the three identity headers are sent
    // unchanged.
    QTest::newRow("all three") << QByteArray("X-Other") << QByteArray("1") << true;
    QTest::newRow("no rules") << QByteArray("X-ZARN-Rules") << QByteArray() << false;
    QTest::newRow("other staking") << QByteArray("X-ZARN-Staking-Height") << QByteArray("10001") << false;
    // Space around a header value is not part of the value in HTTP, so the padded number still
    // matches.
    QTest::newRow("padded staking") << QByteArray("X-ZARN-Staking-Height")
                                    << " " + QByteArray::number(zarn_mainnet::stakingHeight) << true;
    // The genesis is compared by exact text, so the same hash in upper case is refused.
    QTest::newRow("genesis upper case") << QByteArray("X-ZARN-Genesis") << zarn_mainnet::genesis.toUpper().toLatin1()
                                        << false;
}

void TstZarnPeer::gatewayIdentity()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(bool, passes);
    FakeDaemon gateway;
    gateway.handler = [&](const FakeRequest &) {
        FakeReply::Headers headers;
        // The header under test is skipped before its replacement is added, so the reply never
        // carries it twice with different values.
        for (const auto &[header, text] : FakeDaemon::identityHeaders()) {
            if (header != name)
                headers.append({ header, text });
        }
        if (!value.isEmpty())
            headers.append({ name, value });
        return FakeReply { 200, R"({"status":"OK"})", headers };
    };
    ZarnPeer peer;
    // The same reply is read without and with the check, which shows that only the last argument
    // of request makes the headers count.
    for (const bool check : { false, true }) {
        auto outcome = std::make_shared<Outcome>();
        ZarnPeerProbe::of(peer).request(
            QUrl(gateway.endpoint()), "POST", {}, 1000, 5000, false, recorder(outcome), check);
        QTRY_VERIFY(outcome->called);
        QCOMPARE(outcome->error, passes || !check ? QString() : u"Nesouhlasí identita záložního uzlu."_s);
    }
}

// An answer passes only with a result object whose status is OK and with no error member. A
// missing status is as bad as a wrong one.
void TstZarnPeer::rpcReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    const QString refused = u"Místní ZARN uzel požadavek neověřil."_s;
    QTest::newRow("ok") << QByteArray(R"({"result":{"status":"OK","height":5}})") << QString();
    QTest::newRow("busy") << QByteArray(R"({"result":{"status":"BUSY"}})") << refused;
    QTest::newRow("no status") << QByteArray(R"({"result":{"height":5}})") << refused;
    QTest::newRow("result and error") << QByteArray(R"({"result":{"status":"OK"},"error":{"code":1}})") << refused;
    QTest::newRow("error only") << QByteArray(R"({"error":{"code":-32601}})") << refused;
    QTest::newRow("result array") << QByteArray(R"({"result":[]})") << refused;
}

void TstZarnPeer::rpcReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    FakeDaemon node;
    node.handler = [&](const FakeRequest &) { return FakeReply { 200, reply }; };
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    // Written straight into the private field, so no check of the node starts and the first
    // recorded request is the call below. The trailing slash must not appear doubled in the path
    // sent.
    d.localEndpoint = node.endpoint() + u"/"_s;
    auto outcome = std::make_shared<Outcome>();
    d.rpc(u"get_info"_s, { { u"a"_s, 1 } }, recorder(outcome), 5000);
    QTRY_VERIFY(outcome->called);
    QCOMPARE(outcome->error, error);
    const QJsonObject expected { { u"status"_s, u"OK"_s }, { u"height"_s, 5 } };
    // On an error the callback gets an empty result, so a caller cannot use half-checked data by
    // mistake.
    QCOMPARE(outcome->result, error.isEmpty() ? expected : QJsonObject());
    const FakeRequest &sent = node.requests.first();
    QCOMPARE(sent.path, QByteArray("json_rpc"));
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
        (QJsonObject { { u"jsonrpc"_s, u"2.0"_s },
            { u"id"_s, u"zarn-peer"_s },
            { u"method"_s, u"get_info"_s },
            { u"params"_s, QJsonObject { { u"a"_s, 1 } } } }));
    // The fake daemon's headers are looked up in lower case.
    QCOMPARE(sent.headers.value("accept"), QByteArray("application/json"));
    QCOMPARE(sent.headers.value("cache-control"), QByteArray("no-cache, no-store"));
}

void TstZarnPeer::rpcWithoutEndpoint()
{
    ZarnPeer peer;
    auto outcome = std::make_shared<Outcome>();
    ZarnPeerProbe::of(peer).rpc(u"get_info"_s, {}, recorder(outcome), 5000);
    // Checked without waiting: with no endpoint the callback runs inside the call itself. Callers
    // must be ready for it before rpc returns.
    QVERIFY(outcome->called);
    QCOMPARE(outcome->error, u"Místní uzel není připojen."_s);
}

// Unlike rpc, route hands over the node's answer along with the error, so the caller can read why
// a transaction was refused.
void TstZarnPeer::routeRefusal()
{
    FakeDaemon node;
    node.handler = [](const FakeRequest &) { return FakeReply { 200, R"({"status":"Failed","double_spend":true})" }; };
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    d.localEndpoint = node.endpoint();
    auto outcome = std::make_shared<Outcome>();
    d.route(u"send_raw_transaction"_s, { { u"tx_as_hex"_s, u"00"_s } }, recorder(outcome), 5000);
    QTRY_VERIFY(outcome->called);
    QCOMPARE(outcome->error, u"Místní ZARN uzel požadavek odmítl."_s);
    QCOMPARE(outcome->result.value(u"double_spend"_s), QJsonValue(true));
    QCOMPARE(node.requests.first().path, QByteArray("send_raw_transaction"));
    QCOMPARE(node.requests.first().method, QByteArray("POST"));
}

void TstZarnPeer::remoteQuery()
{
    FakeDaemon remotePeer;
    QByteArray target;
    // A second component, used only for its envelope: its id differs from that of the asking one,
    // so the answer is accepted.
    ZarnPeer answering;
    remotePeer.handler = [&](const FakeRequest &) {
        return FakeReply { 200, QJsonDocument(ZarnPeerProbe::of(answering).envelope({ { u"x"_s, 1 } })).toJson() };
    };
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    // The configured address already holds a private item and two items the protocol uses itself,
    // action and height. The latter must give way to those of the actual request.
    const QString url = remotePeer.endpoint() + u"/p/peer?action=pool&key=secret&height=9"_s;
    auto outcome = std::make_shared<Outcome>();
    QUrlQuery query;
    query.addQueryItem(u"height"_s, u"41"_s);
    d.remote(url, u"header"_s, query, recorder(outcome));
    QTRY_VERIFY(outcome->called);
    QCOMPARE(outcome->error, QString());
    QCOMPARE(outcome->result, (QJsonObject { { u"x"_s, 1 } }));
    // A peer that has given a valid answer becomes a candidate for the pool exchange, stored under
    // the address as configured, private item included.
    QVERIFY(d.poolPeers.contains(url));
    QCOMPARE(remotePeer.requests.first().path, QByteArray("p/peer"));
    QCOMPARE(remotePeer.requests.first().method, QByteArray("GET"));

    // The request line as sent: the private item kept, the protocol's own
    // items replaced by the new ones in their order.
    QTcpServer raw;
    // A bare TCP server, because the order and the exact text of the query can be seen only in the
    // request line itself.
    QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
    QByteArray requestLine;
    QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
        QTcpSocket *socket = raw.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            const QByteArray head = socket->readAll();
            requestLine = head.left(head.indexOf("\r\n"));
            const QByteArray body = QJsonDocument(ZarnPeerProbe::of(answering).envelope({})).toJson();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        });
    });
    auto sent = std::make_shared<Outcome>();
    QUrlQuery round;
    round.addQueryItem(u"height"_s, u"5"_s);
    round.addQueryItem(u"parent"_s, hashA);
    // Of the four items only key survives. The old after, action and parent go, then action,
    // height and parent are added; after does not return, since this request has none.
    d.remote(u"http://127.0.0.1:%1/peer?after=x&key=secret&action=pool&parent=y"_s.arg(raw.serverPort()),
        u"round"_s,
        round,
        recorder(sent));
    QTRY_VERIFY(sent->called);
    QCOMPARE(sent->error, QString());
    QCOMPARE(requestLine, "GET /peer?key=secret&action=round&height=5&parent=" + hashA.toLatin1() + " HTTP/1.1");

    // An answer of this very component is refused.
    remotePeer.handler = [&](const FakeRequest &) { return FakeReply { 200, QJsonDocument(d.envelope({})).toJson() }; };
    auto own = std::make_shared<Outcome>();
    d.remote(url, u"tip"_s, {}, recorder(own));
    QTRY_VERIFY(own->called);
    QCOMPARE(own->error, u"Peer má jinou síť, genesis nebo pravidla."_s);
}

// Covers both ways a callback is silenced after a reset: the reply is aborted, or it arrives with
// an outdated generation.
void TstZarnPeer::staleReplyIsDropped()
{
    FakeDaemon slow;
    slow.handler = [](const FakeRequest &) {
        FakeReply reply(200, "{}");
        reply.delayMs = 300;
        return reply;
    };
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    auto outcome = std::make_shared<Outcome>();
    d.request(QUrl(slow.endpoint()), "GET", {}, 100, 5000, true, recorder(outcome), false);
    // The reset must hit a request the daemon already holds; without this wait it might abort one
    // that was never sent.
    QTRY_COMPARE(slow.requests.size(), 1);
    d.reset();
    QVERIFY(d.replies.isEmpty());
    // The abort has reached the daemon, whose reply can no longer come; what
    // the abort left queued here has run.
    QTRY_COMPARE(slow.openConnections(), 0);
    QVERIFY(zarn_test::settle());
    QVERIFY(!outcome->called);

    // A reply that arrives after a reset without an abort is dropped too:
    // it is sent, it arrives (its handler forgets the reply), and nobody is
    // told.
    const int repliedBefore = slow.replied; // the aborted one's, were it written before the abort reached it
    auto late = std::make_shared<Outcome>();
    d.request(QUrl(slow.endpoint()), "GET", {}, 100, 5000, true, recorder(late), false);
    // Changes the generation alone, so the reply stays alive and completes. Only the comparison
    // with the generation the request started under can hold it back.
    ++d.generation;
    QTRY_COMPARE(slow.replied, repliedBefore + 1);
    // Bookkeeping is not skipped for outdated replies: the entry leaves the list although the
    // callback is not run.
    QTRY_VERIFY(d.replies.isEmpty());
    QVERIFY(zarn_test::settle());
    QVERIFY(!late->called);
}

// Destroys the component with a request going out and a client coming in. Neither may lead to a
// callback or a signal afterwards.
void TstZarnPeer::destroyedInFlight()
{
    FakeDaemon slow;
    slow.handler = [](const FakeRequest &) {
        FakeReply reply(200, "{}");
        reply.delayMs = 200;
        return reply;
    };
    LocalNode node;
    auto peer = std::make_unique<ZarnPeer>();
    const int port = freePort();
    peer->setListenPort(port);
    peer->setShareEnabled(true);
    // The spies are attached after the settings, so the signals those sent do not count. They stay
    // readable after the component is gone.
    QSignalSpy state(peer.get(), &ZarnPeer::stateChanged);
    QSignalSpy listen(peer.get(), &ZarnPeer::listenChanged);
    auto outcome = std::make_shared<Outcome>();
    ZarnPeerProbe::of(*peer).request(QUrl(slow.endpoint()), "GET", {}, 100, 5000, true, recorder(outcome), false);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(5000));
    // Destruction must meet a connection the server has accepted and a request the daemon has
    // received, so both are awaited first.
    QTRY_COMPARE(ZarnPeerProbe::of(*peer).sockets.size(), 1);
    QTRY_COMPARE(slow.requests.size(), 1);

    peer.reset();
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    // The request has ended with the component, at the daemon too: its
    // connection is gone, or its reply went out to nobody. What that left
    // queued here has run.
    QTRY_VERIFY(slow.openConnections() == 0 || slow.replied == 1);
    QVERIFY(zarn_test::settle());
    QVERIFY(!outcome->called);
    QCOMPARE(state.size(), 0);
    QCOMPARE(listen.size(), 0);
    // The port is free again.
    QTcpServer again;
    QVERIFY(again.listen(QHostAddress::AnyIPv4, port));
}

// Each row spoils one of the node's three answers: its info, its genesis or its tip. The status
// tells at which step the check stopped.
void TstZarnPeer::pollLocalCheck_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QJsonObject>("genesis");
    QTest::addColumn<QJsonObject>("tip");
    QTest::addColumn<QString>("status");
    const QJsonObject info = FakeDaemon::mainnetInfo();
    const QJsonObject genesis = FakeDaemon::genesisHeader();
    const QJsonObject tip = header(41, hashA);
    const QString otherNetwork = u"Místní uzel má jinou síť nebo pravidla."_s;
    // The best a node without peers can reach: verified, but waiting for a peer to compare with.
    QTest::newRow("verified") << info << genesis << tip
                              << u"Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení."_s;
    QJsonObject otherNettype = info;
    otherNettype.insert(u"nettype"_s, u"testnet"_s);
    QTest::newRow("other nettype") << otherNettype << genesis << tip << otherNetwork;
    QJsonObject heightZero = info;
    heightZero.insert(u"height"_s, 0);
    QJsonObject heightText = info;
    // The right number in the wrong JSON type is refused, not converted.
    heightText.insert(u"height"_s, u"5"_s);
    QJsonObject otherRules = info;
    otherRules.insert(u"zarn_rules_version"_s, 2);
    QJsonObject noStaking = info;
    noStaking.remove(u"zarn_staking_activation_height"_s);
    QJsonObject otherGenesis = genesis;
    otherGenesis.insert(u"hash"_s, hashA);
    QTest::newRow("height 0") << heightZero << genesis << tip << otherNetwork;
    QTest::newRow("height as text") << heightText << genesis << tip << otherNetwork;
    QTest::newRow("other rules") << otherRules << genesis << tip << otherNetwork;
    QTest::newRow("no staking height") << noStaking << genesis << tip << otherNetwork;
    QTest::newRow("other genesis") << info << otherGenesis << tip << u"Nesouhlasí genesis místního uzlu."_s;
    QTest::newRow("tip without work") << info << genesis << header(41, hashA, u"0x0"_s)
                                      << u"Místní hlavička není platná."_s;
}

void TstZarnPeer::pollLocalCheck()
{
    QFETCH(QJsonObject, info);
    QFETCH(QJsonObject, genesis);
    QFETCH(QJsonObject, tip);
    QFETCH(QString, status);
    FakeDaemon node;
    node.handler = [&](const FakeRequest &request) {
        // The tip is answered before the identity calls because each row supplies its own. Other
        // calls get a 404.
        if (request.rpcMethod() == u"get_last_block_header"_s)
            return FakeDaemon::rpcResult({ { u"status"_s, u"OK"_s }, { u"block_header"_s, tip } });
        return FakeDaemon::identity(request, info, genesis).value_or(FakeReply { 404, {} });
    };
    ZarnPeer peer;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(peer);
    QSignalSpy state(&peer, &ZarnPeer::stateChanged);
    peer.setLocalEndpoint(node.endpoint());
    // The first signal is the checking text sent by setLocalEndpoint, the second the outcome of
    // the pass.
    QTRY_COMPARE(state.size(), 2);
    QCOMPARE(state.last().last().toString(), status);
    QCOMPARE(state.last().first().toBool(), false);
    const bool verified = status.startsWith(u"Čekám"_s);
    QCOMPARE(d.localVerified, verified);
    // The tip header has height 41, so the chain has 42 blocks. A node that failed the check
    // leaves 0 here and in the signal.
    QCOMPARE(d.localHead.height, verified ? 42 : 0);
    QCOMPARE(state.last().at(1).toLongLong(), verified ? 42 : 0);
    QVERIFY(!d.syncBusy);
    QVERIFY(d.syncTimer.isActive());
    // The next pass is planned after a failure as well as after a success, so a node that recovers
    // is noticed.
    QCOMPARE(d.syncTimer.interval(), 5000);
    // The genesis is never asked for past a wrong network, nor the tip past
    // a wrong genesis.
    if (status == u"Místní uzel má jinou síť nebo pravidla."_s)
        QCOMPARE(node.requests.size(), 1);
    if (status == u"Nesouhlasí genesis místního uzlu."_s)
        QCOMPARE(node.requests.size(), 2);
}

// Both components use the same fake node, so their tips agree and the check ends as synchronized
// without any download.
void TstZarnPeer::pollAgainstPeer()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer b;
    QSignalSpy state(&b, &ZarnPeer::stateChanged);
    // The second address has no listener. The peer count of 1 below shows that a dead peer neither
    // counts nor blocks the result.
    b.setPeers({ u"http://127.0.0.1:%1/peer"_s.arg(a.port), u"http://127.0.0.1:%1/"_s.arg(freePort()) });
    b.setLocalEndpoint(a.node.daemon.endpoint());
    // Three signals in order: the peer list set without a node, the endpoint being checked, and
    // the result.
    QTRY_COMPARE(state.size(), 3);
    QCOMPARE(readable(state.last()), (QVariantList { true, 42LL, 42LL, 1, u"Místní řetězec je ověřený a aktuální."_s }));
    QVERIFY(ZarnPeerProbe::of(b).synchronized);
}

// Rows are raw bytes, so requests no proper client would send can be tried as well. The statuses
// separate malformed requests (400), wrong methods (405), oversized ones (413) and things not
// available (404).
void TstZarnPeer::serverAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("result"); // empty: the refusal body
    const QJsonObject refusal { { u"error"_s, u"Request unavailable"_s } };
    QTest::newRow("tip") << get("/?action=tip") << 200 << header(41, hashA);
    QTest::newRow("tip at /peer") << get("/peer?action=tip") << 200 << header(41, hashA);
    // The node's header has zero work and is served all the same: checking a header by height is
    // left to the peer that asked, see the peerHeader call in statusTextsAreTranslated.
    QTest::newRow("header, unchecked") << get("/peer?action=header&height=3") << 200 << header(3, hashA, u"0x0"_s);
    // The node's answer is rebuilt, not copied: status and extra are gone, and an empty
    // transactions list is added although the node sent none.
    QTest::newRow("round") << get("/?action=round&height=5&parent=" + hashA.toLatin1()) << 200
                           << QJsonObject { { u"blocks"_s, QJsonArray { u"00"_s, u"01"_s } },
                                  { u"transactions"_s, QJsonArray {} },
                                  { u"next_height"_s, 7 },
                                  { u"last_block"_s, hashA } };
    // The fake node knows only the round at 5, so its JSON-RPC error for 6 becomes a 404.
    QTest::newRow("round the node refuses")
        << get("/?action=round&height=6&parent=" + hashA.toLatin1()) << 404 << QJsonObject();
    QTest::newRow("unknown action") << get("/?action=blocks") << 404 << QJsonObject();
    QTest::newRow("other path") << get("/json_rpc?action=tip") << 404 << QJsonObject();
    // A repeated key is refused even when both values agree, so no reader has to choose between
    // them.
    QTest::newRow("duplicate key") << get("/peer?action=tip&action=tip") << 400 << QJsonObject();
    QTest::newRow("tip by post") << postJson("/?action=tip", "{}") << 405 << QJsonObject();
    QTest::newRow("bad request line") << QByteArray("GET /?action=tip\r\n\r\n") << 400 << QJsonObject();
    QTest::newRow("garbage") << QByteArray("\x01\x02\r\n\r\n") << 400 << QJsonObject();
    QTest::newRow("chunked") << QByteArray("POST /?action=submit HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 400
                             << QJsonObject();
    // The head never ends, so the refusal has to come while it is still arriving.
    QTest::newRow("large head") << "GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a') << 413 << QJsonObject();
    // No byte of the body is sent: the announced length alone leads to the refusal.
    QTest::newRow("large body") << QByteArray("POST /?action=submit HTTP/1.1\r\nContent-Type: application/json\r\n"
                                              "Content-Length: 2097409\r\n\r\n")
                                << 413 << QJsonObject();
    // Only the plain form of a number is taken: 3 is served above, 03 is a bad request.
    QTest::newRow("height with leading zero") << get("/?action=header&height=03") << 400 << QJsonObject();
}

void TstZarnPeer::serverAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QJsonObject, result);
    Sharing a;
    QVERIFY(a.ready);
    const QByteArray answer = exchange(a.port, bytes);
    QCOMPARE(statusOf(answer), status);
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
    QVERIFY2(head.contains(status == 200 ? " OK\r\n" : " Error\r\n"), head);
    QVERIFY(head.contains("\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\n"));
    // It is the last header, and its value is the answer without the head and the 4 bytes of the
    // blank line. With a head of 150 bytes and 194 in all, it must read 40.
    QVERIFY(head.endsWith("Content-Length: " + QByteArray::number(answer.size() - head.size() - 4)));
    const QJsonObject body = bodyOf(answer);
    if (status != 200) {
        // Every refusal has this one body, so a client learns the reason only from the status.
        QCOMPARE(body, (QJsonObject { { u"error"_s, u"Request unavailable"_s } }));
        return;
    }
    // A third component reads the envelope, since the one that wrote it would refuse its own id.
    ZarnPeer reader;
    QVERIFY(ZarnPeerProbe::of(reader).envelopeMatches(body));
    QCOMPARE(body.value(u"peer_id"_s).toString(), ZarnPeerProbe::of(a.peer).peerId);
    QCOMPARE(body.value(u"result"_s).toObject(), result);
}

// The server speaks for its node only while the last check is recent and successful. Otherwise it
// answers 503 and keeps listening.
void TstZarnPeer::serverLocalWindow()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // The check stays valid for a time between 29 and 31 seconds; the distance to either side
    // leaves room for the exchange itself.
    d.localCheckedAt = QDateTime::currentMSecsSinceEpoch() - 29000;
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 200);
    d.localCheckedAt = QDateTime::currentMSecsSinceEpoch() - 31000;
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 503);
    d.localCheckedAt = QDateTime::currentMSecsSinceEpoch();
    // The time is fresh again, so this 503 comes from the missing verification alone.
    d.localVerified = false;
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 503);

    // A tip the node cannot vouch for is not served; the same header asked
    // as a header is passed on.
    d.localVerified = true;
    // Zero work in a longer spelling is still zero. The tip is the server's own statement, so a
    // bad one gives 503.
    a.node.tip = header(41, hashA, u"0x00000000"_s);
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 503);
    QCOMPARE(statusOf(exchange(a.port, get("/?action=header&height=41"))), 200);
    a.node.refuseHeaders = true;
    QCOMPARE(statusOf(exchange(a.port, get("/?action=header&height=41"))), 404);

    // A reset drops the open connections and keeps listening.
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, a.port);
    QVERIFY(waiting.waitForConnected(5000));
    QTRY_COMPARE(d.sockets.size(), 1);

    // With no endpoint every request gets 503 while sharing stays on.
    a.peer.setLocalEndpoint(QString());
    QTRY_COMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(waiting.readAll(), QByteArray());
    QVERIFY(a.peer.activePort() > 0);
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 503);
}

void TstZarnPeer::serverPool()
{
    Sharing a;
    QVERIFY(a.ready);
    QStringList ids;
    // Counting down while prepending leaves ids in ascending order but fills the pool in
    // descending order, so the sorted page below must be the server's work.
    for (int i = 19; i >= 0; --i) {
        // 62 zeros and two hex digits make a 64-character id; for 19 the digits are 13.
        ids.prepend(QString(62, u'0') + u"%1"_s.arg(i, 2, 16, QLatin1Char('0')));
        a.node.pool.append(QJsonObject { { u"id_hash"_s, ids.first() }, { u"tx_blob"_s, u"AB"_s } });
    }
    // Its id would sort last and appear as a fifth row on the second page; the count of 4 there
    // shows that a row marked as not to be relayed is held back.
    a.node.pool.append(
        QJsonObject { { u"id_hash"_s, QString(64, u'f') }, { u"tx_blob"_s, u"00"_s }, { u"do_not_relay"_s, true } });

    QJsonObject page = bodyOf(exchange(a.port, get("/?action=pool"))).value(u"result"_s).toObject();
    QJsonArray rows = page.value(u"transactions"_s).toArray();
    // A page has 16 of the 20 rows. Blobs are sent in lower case: AB arrives as ab.
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows.first().toObject(), (QJsonObject { { u"id_hash"_s, ids.first() }, { u"tx_blob"_s, u"ab"_s } }));
    // The next value is the last id of this page, to be sent back as after. Asking with index 15
    // gives the rows 16 to 19, and an empty next then marks the end.
    QCOMPARE(page.value(u"next"_s).toString(), ids.at(15));

    page = bodyOf(exchange(a.port, get("/?action=pool&after=" + ids.at(15).toLatin1()))).value(u"result"_s).toObject();
    QCOMPARE(page.value(u"transactions"_s).toArray().size(), 4);
    QCOMPARE(page.value(u"next"_s).toString(), QString());

    // A pool the node reports with a repeated id is not served.
    a.node.pool.append(a.node.pool.first());
    QCOMPARE(statusOf(exchange(a.port, get("/?action=pool"))), 503);
}

void TstZarnPeer::serverSubmit()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // The fingerprint is the SHA-256 of the two decoded bytes, not of the text 00ff, so the
    // spelling of the hex does not change it.
    const QString fingerprint = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromHex("00ff"), QCryptographicHash::Sha256).toHex());

    // The status says OK but a refusal flag is set. The client gets 422, and the transaction is
    // not remembered as accepted.
    a.node.submitReply = { { u"status"_s, u"OK"_s }, { u"double_spend"_s, true } };
    QCOMPARE(statusOf(exchange(a.port, postJson("/?action=submit", R"({"tx_as_hex":"00ff"})"))), 422);
    QVERIFY(!d.acceptedUntil.contains(u"local:"_s + fingerprint));

    a.node.submitReply = { { u"status"_s, u"OK"_s } };
    // Stopped so that the active timer further down can only come from the accepted submission.
    d.poolTimer.stop();
    const QByteArray answer = exchange(a.port, postJson("/?action=submit", R"({"tx_as_hex":"00ff"})"));
    QCOMPARE(statusOf(answer), 200);
    QCOMPARE(bodyOf(answer).value(u"result"_s).toObject(),
        (QJsonObject { { u"status"_s, u"OK"_s }, { u"tx_fingerprint"_s, fingerprint } }));
    // The prefix keeps what the local node accepted apart from other entries in the same map. The
    // entry holds for more than 50 seconds.
    QVERIFY(d.acceptedUntil.value(u"local:"_s + fingerprint) > QDateTime::currentMSecsSinceEpoch() + 50000);
    QVERIFY(d.poolTimer.isActive());
    // An accepted transaction triggers the same early relay as requestRelay, instead of waiting
    // for the next regular pool pass.
    QCOMPARE(d.poolTimer.interval(), 100);
    const FakeRequest sent = a.node.daemon.requests.last();
    QCOMPARE(sent.path, QByteArray("send_raw_transaction"));
    QCOMPARE(QJsonDocument::fromJson(sent.body).object(),
        (QJsonObject { { u"tx_as_hex"_s, u"00ff"_s }, { u"do_not_relay"_s, false } }));

    // A body with an unknown member is a bad request, even when the transaction in it is one just
    // accepted.
    QCOMPARE(statusOf(exchange(a.port, postJson("/?action=submit", R"({"tx_as_hex":"00ff","x":1})"))), 400);
}

// The server holds eight connections at most, and each ends 20 seconds after it was accepted,
// however the client behaves.
void TstZarnPeer::serverConnectionLimits()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // Eight slow clients from eight addresses, each with a whole head and
    // half a body, so none of them misses the head deadline.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(connectFrom(u"127.0.0.%1"_s.arg(i + 2), a.port));
        QVERIFY(slow.back());
        // The part sent is 12 of the 18 announced bytes. The 6 bytes written later by the first
        // client complete the body exactly.
        slow.back()->write("POST /?action=submit HTTP/1.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 18\r\n\r\n{\"tx_as_hex\"");
    }
    QTRY_COMPARE(d.sockets.size(), 8);
    // Waits until the server has parsed each head, because a finished head is what moves a
    // connection from the head deadline to the body deadline.
    for (QTcpSocket *socket : d.connections.keys())
        QTRY_VERIFY(d.connections.value(socket)->admission.headDone);

    // The ninth is closed at once, without an answer.
    auto ninth = connectFrom(u"127.0.0.20"_s, a.port);
    QVERIFY(ninth);
    QTRY_COMPARE(ninth->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(ninth->readAll(), QByteArray());
    QCOMPARE(d.sockets.size(), 8);

    // A completed request is answered; bytes after it end the connection.
    slow.front()->write(":\"00\"}");
    QTRY_VERIFY(slow.front()->bytesAvailable() > 0 || slow.front()->state() != QAbstractSocket::ConnectedState);

    // The others are dropped 20 seconds after they were accepted, unanswered.
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(d.sockets.isEmpty(), 25000);
    // The clock starts after the connections were accepted, so it shows somewhat less than 20
    // seconds. The bound of 15 still rules out an early drop.
    QVERIFY(clock.elapsed() > 15000);
    // Starts at 1 because the first client completed its request and may hold an answer.
    for (std::size_t i = 1; i < slow.size(); ++i) {
        QTRY_COMPARE(slow.at(i)->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(slow.at(i)->readAll(), QByteArray());
    }
    QVERIFY(d.connections.isEmpty());
    // Shows that the places are free again once the slow clients are gone.
    QCOMPARE(statusOf(exchange(a.port, get("/?action=tip"))), 200);
}

// One address may hold two connections, so a single client cannot take all eight places.
void TstZarnPeer::serverLimitsEachAddress()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    // The two connections send nothing; being open is enough to use up the share of their address.
    for (int i = 0; i < 2; ++i) {
        held.push_back(connectFrom(u"127.0.0.1"_s, a.port));
        QVERIFY(held.back());
    }
    QTRY_COMPARE(d.sockets.size(), 2);

    // A third connection from the same address is closed unanswered ...
    auto third = connectFrom(u"127.0.0.1"_s, a.port);
    QVERIFY(third);
    QTRY_COMPARE(third->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(third->readAll(), QByteArray());
    QCOMPARE(d.sockets.size(), 2);

    // ... while another address is served.
    auto other = connectFrom(u"127.0.0.2"_s, a.port);
    QVERIFY(other);
    QSignalSpy closed(other.get(), &QTcpSocket::disconnected);
    other->write(get("/?action=tip"));
    QVERIFY(closed.wait(15000));
    QCOMPARE(statusOf(other->readAll()), 200);
}

// When all places are taken, a client whose head is overdue loses its place to a newcomer.
void TstZarnPeer::serverSlowHeadsGiveWay()
{
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // Eight clients from eight addresses that never finish their heads.
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(connectFrom(u"127.0.0.%1"_s.arg(i + 2), a.port));
        QVERIFY(slow.back());
        // The line is complete but the blank line that ends a head is missing, so the server goes
        // on waiting.
        slow.back()->write("GET /?action=tip HTTP/1.1\r\n");
    }
    QTRY_COMPARE(d.sockets.size(), 8);

    // Another client gets in once their head deadline passed, long before
    // their 20 s lifetime ends.
    QByteArray answer;
    // Until a head is overdue the newcomer is closed unanswered, which reads as -1 and leads to
    // another try. The 12 seconds are less than the 20 of a lifetime, so success cannot come from
    // connections simply expiring.
    QVERIFY(QTest::qWaitFor(
        [&] {
            answer = exchange(a.port, get("/?action=tip"));
            return statusOf(answer) == 200;
        },
        12000));
    // The connection that gave way got no answer.
    QTRY_VERIFY(std::any_of(slow.cbegin(), slow.cend(), [](const auto &socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    }));
    for (const auto &socket : slow)
        QCOMPARE(socket->readAll(), QByteArray());
}

// The two deadlines are set far apart, 50 ms against a minute, so each row shows which one applies
// to the state its connections are in.
void TstZarnPeer::serverSlowRequestsGiveWay_data()
{
    QTest::addColumn<QByteArray>("sent"); // by each of eight clients from four addresses
    QTest::addColumn<int>("headDeadlineMs");
    QTest::addColumn<int>("bodyDeadlineMs");
    QTest::addColumn<bool>("answered"); // else the newcomer is turned away at once
    const QByteArray halfBody = "POST /?action=submit HTTP/1.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 18\r\n\r\n{\"tx_as";
    QTest::newRow("bodies late after whole heads") << halfBody << 60000 << 50 << true;
    // The heads are whole, so the short head deadline no longer applies and nobody has to give
    // way, although the bodies are unfinished.
    QTest::newRow("bodies within their deadline") << halfBody << 50 << 60000 << false;
    QTest::newRow("heads late") << QByteArray("GET /?action=tip HTTP/1.1\r\n") << 50 << 60000 << true;
}

void TstZarnPeer::serverSlowRequestsGiveWay()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, headDeadlineMs);
    QFETCH(int, bodyDeadlineMs);
    QFETCH(bool, answered);
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // Set before any client connects, so every connection of the test lives under these values.
    d.serverTimes.headDeadlineMs = headDeadlineMs;
    d.serverTimes.bodyDeadlineMs = bodyDeadlineMs;
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(connectFrom(u"127.0.0.%1"_s.arg(2 + i / 2), a.port));
        QVERIFY(slow.back());
        slow.back()->write(sent);
    }
    QTRY_COMPARE(d.sockets.size(), 8);
    const bool whole = sent.contains("\r\n\r\n");
    for (QTcpSocket *socket : d.connections.keys())
        QTRY_COMPARE(d.connections.value(socket)->admission.headDone, whole);

    QByteArray answer;
    if (answered) {
        // Long before the 20 s a connection may live.
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer = exchange(a.port, get("/?action=tip"));
                return statusOf(answer) == 200;
            },
            15000));
    } else {
        QCOMPARE(exchange(a.port, get("/?action=tip")), QByteArray());
    }
    // The one that gave way (if any) got no answer, the others keep their places.
    const auto closed = [&slow] {
        return std::count_if(slow.cbegin(), slow.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    if (answered)
        QTRY_VERIFY(closed() >= 1);
    // One newcomer was served, so exactly one place was given up; the other seven clients stay
    // connected.
    QCOMPARE(closed(), answered ? 1 : 0);
    for (const auto &socket : slow)
        QCOMPARE(socket->readAll(), QByteArray());
}

// With nobody overdue, the work recorded for each address decides. Equal work is not enough to
// push someone out.
void TstZarnPeer::serverBusyAddressGivesWay_data()
{
    QTest::addColumn<double>("newcomerWork"); // of 127.0.0.1; each busy address has 1000
    QTest::addColumn<bool>("answered");
    QTest::newRow("an address that asks now and then") << 0.0 << true;
    QTest::newRow("an address as busy") << 1000.0 << false;
}

void TstZarnPeer::serverBusyAddressGivesWay()
{
    QFETCH(double, newcomerWork);
    QFETCH(bool, answered);
    Sharing a;
    QVERIFY(a.ready);
    ZarnPeer::Impl &d = ZarnPeerProbe::of(a.peer);
    // Nothing fades or runs late while the test runs.
    d.serverTimes = { 600000, 600000, 3600000 };
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (int i = 0; i < 8; ++i) {
        busy.push_back(connectFrom(u"127.0.0.%1"_s.arg(2 + i / 2), a.port));
        QVERIFY(busy.back());
        busy.back()->write("GET /?action=tip HTTP/1.1\r\n");
    }
    QTRY_COMPARE(d.sockets.size(), 8);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Addresses 2 to 5 are the four in use by the busy clients. Each entry pairs the amount of
    // work with the time it was recorded, given here as now. Writing the map directly avoids
    // making hundreds of real requests.
    for (int i = 2; i < 6; ++i)
        d.addressWork.insert(u"127.0.0.%1"_s.arg(i), { 1000, now });
    d.addressWork.insert(u"127.0.0.1"_s, { newcomerWork, now });

    const QByteArray answer = exchange(a.port, get("/?action=tip"));
    // A status of -1 means the connection was closed without an answer, so the newcomer was turned
    // away.
    QCOMPARE(statusOf(answer), answered ? 200 : -1);
    const auto closed = [&busy] {
        return std::count_if(busy.cbegin(), busy.cend(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    };
    if (answered)
        QTRY_VERIFY(closed() >= 1);
    QCOMPARE(closed(), answered ? 1 : 0);
    for (const auto &socket : busy)
        QCOMPARE(socket->readAll(), QByteArray());
}

// Each fault spoils the peer's answer at one stage, and the text kept for the peer must name that
// stage. An empty fault is the control row with a peer that serves.
void TstZarnPeer::pollKeepsRefusalReasons_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString identity = u"Peer má jinou síť, genesis nebo pravidla."_s;
    QTest::newRow("other network") << u"network"_s << identity;
    QTest::newRow("other genesis") << u"genesis"_s << identity;
    QTest::newRow("its own answer replayed") << u"own id"_s << identity;
    QTest::newRow("oversized") << u"oversized"_s << u"Odpověď překročila bezpečný limit."_s;
    QTest::newRow("redirect") << u"redirect"_s << u"Uzel neodpověděl včas nebo požadavek odmítl."_s;
    QTest::newRow("header without work") << u"header"_s << u"Peer vrátil neplatnou hlavičku."_s;
    QTest::newRow("serves") << u""_s << u"Odpověděl platnou hlavičkou."_s;
}

void TstZarnPeer::pollKeepsRefusalReasons()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    LocalNode local;
    ZarnPeer b;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(b);
    FakeDaemon peer;
    peer.handler = [&](const FakeRequest &) {
        // A copy, so the component's own idea of the network stays as it is while the answer is
        // falsified.
        zarn_peer::Network network = d.network;
        if (fault == u"network"_s)
            network.id = u"zarn-other"_s;
        if (fault == u"genesis"_s)
            network.genesis = QString(64, u'b');
        const QJsonObject tip = header(41, hashA, fault == u"header"_s ? u"0x0"_s : u"0x10"_s);
        const QJsonObject body = zarn_peer::envelope(network, fault == u"own id"_s ? d.peerId : u"other"_s, tip);
        // The padding is legal JSON space and the envelope behind it is valid, which leaves the
        // size as the only fault.
        if (fault == u"oversized"_s)
            return FakeReply { 200, QByteArray(200000, ' ') + QJsonDocument(body).toJson() };
        if (fault == u"redirect"_s)
            return FakeReply { 302, {}, { { "Location", "http://127.0.0.1:1/peer" } } };
        return FakeReply { 200, QJsonDocument(body).toJson() };
    };
    const QString url = peer.endpoint() + u"/peer"_s;
    b.setPeers({ url });
    QSignalSpy state(&b, &ZarnPeer::stateChanged);
    QSignalSpy changed(&b, &ZarnPeer::changed);
    // Before the first pass a configured peer is already listed, marked as not yet asked.
    QCOMPARE(b.peerDetails(),
        (QVariantList {
            QVariantMap { { u"url"_s, url }, { u"answered"_s, false }, { u"text"_s, u"Zatím nedotázán."_s } } }));
    b.setLocalEndpoint(local.daemon.endpoint());
    // Setting the endpoint sends the checking text first, so the wait goes on until a signal with
    // another status arrives.
    QTRY_VERIFY_WITH_TIMEOUT(
        !state.isEmpty() && state.last().last().toString() != u"Ověřuji místní uzel a spojení s peery…"_s, 15000);
    QVERIFY(!changed.isEmpty());
    const bool serves = fault.isEmpty();
    QCOMPARE(b.peerDetails(),
        (QVariantList { QVariantMap { { u"url"_s, url }, { u"answered"_s, serves }, { u"text"_s, reason } } }));
    // A serving peer leads to another final state; the row below is only for a node left without a
    // usable peer.
    if (serves)
        return;
    // Waiting for a peer, the node shows no target: no peer gave one.
    QCOMPARE(readable(state.last()),
        (QVariantList {
            false, 42LL, 0LL, 0, u"Čekám na ověřitelného ZARN peera. Zkontroluj adresy a připojení."_s }));
}

// A peer's claim of height and work must not reach the user as a target before the blocks behind
// it have been checked.
void TstZarnPeer::claimedHeightIsNotPublished()
{
    // The local node at 42 blocks; the peer claims 1076 and more work, but
    // its chain ends where the local one does.
    LocalNode local;
    ZarnPeer b;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(b);
    FakeDaemon peer;
    peer.handler = [&](const FakeRequest &request) {
        const QString action = request.query.queryItemValue(u"action"_s);
        if (action == u"tip"_s) {
            // Height 1075 means 1076 blocks, and 0xffff is more work than the local 0x10, so the
            // component has a reason to start a download. Each further question gets a 404, so the
            // run fails.
            const QJsonObject claimed = header(1075, QString(64, u'c'), u"0xffff"_s);
            return FakeReply { 200, QJsonDocument(zarn_peer::envelope(d.network, u"liar"_s, claimed)).toJson() };
        }
        return FakeReply { 404, R"({"error":"Request unavailable"})" };
    };
    const QString url = peer.endpoint() + u"/peer"_s;
    QSignalSpy state(&b, &ZarnPeer::stateChanged);
    b.setPeers({ url });
    b.setLocalEndpoint(local.daemon.endpoint());
    // The peer gets a waiting time once its run has failed, which makes this the sign that the
    // whole attempt is over.
    QTRY_VERIFY_WITH_TIMEOUT(d.backoffUntil.contains(url), 15000);
    QTRY_VERIFY(!d.syncBusy);
    bool sawRun = false;
    for (const QVariantList &emitted : std::as_const(state)) {
        // Column 2 is the target height; it has to be 0 in each signal sent, not just in the last
        // one.
        QVERIFY2(emitted.at(2).toLongLong() == 0, qPrintable(emitted.last().toString()));
        sawRun = sawRun || emitted.last().toString() == u"Ověřuji a stahuji celá HTP kola…"_s;
    }
    // Without this the loop above would also pass if no download had ever started.
    QVERIFY(sawRun);
    // Why the run failed stays with the peer, also while the next polls
    // wait for a peer.
    QCOMPARE(
        b.peerDetails().first().toMap().value(u"text"_s).toString(), u"Uzel neodpověděl včas nebo požadavek odmítl."_s);
}

void TstZarnPeer::statusTextsAreTranslated()
{
    // A translator that marks what it translates: a status shown to the user
    // has passed through it.
    struct Marker : QTranslator
    {
        // The base class reports itself empty while no translation file is loaded. This one
        // answers from code, so it must say that it has content.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            // Only texts of the ZarnPeer context are marked. For others the null string means no
            // translation, and Qt falls back to the source text.
            return qstrcmp(context, "ZarnPeer") == 0 ? u"EN "_s + QString::fromUtf8(source) : QString();
        }
    } marker;
    QCoreApplication::installTranslator(&marker);
    // A failed check returns from the function early; the guard removes the marker on that path
    // too, so later tests see the plain texts.
    const auto removal = qScopeGuard([&] { QCoreApplication::removeTranslator(&marker); });

    LocalNode local;
    ZarnPeer b;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(b);
    b.setLocalEndpoint(local.daemon.endpoint());
    // Waits until the first pass is over, so changing the node's answers below does not disturb a
    // check still running.
    QTRY_VERIFY(!d.syncBusy && d.localVerified);

    // The node refuses a call; the node and a peer send headers that do not
    // fit.
    local.refuseHeaders = true;
    // An optional separates a callback that has not run from one that ran with an empty error.
    std::optional<QString> refused;
    d.localHeader(3, [&](const zarn_peer::Head &, const StatusText &error) { refused = error.toString(); });
    QTRY_VERIFY(refused);
    QCOMPARE(*refused, u"EN Místní ZARN uzel požadavek neověřil."_s);

    local.refuseHeaders = false;
    // The node now answers properly, but with zero work, so the fault lies in the header and a
    // different text is expected.
    local.headerWork = u"0x0"_s;
    std::optional<QString> invalid;
    d.localHeader(3, [&](const zarn_peer::Head &, const StatusText &error) { invalid = error.toString(); });
    QTRY_VERIFY(invalid);
    QCOMPARE(*invalid, u"EN Neplatná místní hlavička."_s);

    Sharing a;
    QVERIFY(a.ready);
    std::optional<QString> peerInvalid;
    // The sharing component's node still has its default of zero work for headers by height. Its
    // server passes the header on, and the reading side refuses it.
    d.peerHeader(u"http://127.0.0.1:%1/peer"_s.arg(a.port), 3, [&](const zarn_peer::Head &, const StatusText &error) {
        peerInvalid = error.toString();
    });
    QTRY_VERIFY(peerInvalid);
    QCOMPARE(*peerInvalid, u"EN Peer vrátil neplatnou hlavičku."_s);
}

// Puts two real components against each other: what one side serves as tip, header, round and pool
// must be accepted by the other side's reader.
void TstZarnPeer::twoComponents()
{
    Sharing a;
    QVERIFY(a.ready);
    a.node.pool.append(QJsonObject { { u"id_hash"_s, hashA }, { u"tx_blob"_s, u"00ff"_s } });
    ZarnPeer b;
    ZarnPeer::Impl &d = ZarnPeerProbe::of(b);
    const QString url = u"http://127.0.0.1:%1/peer"_s.arg(a.port);

    auto tip = std::make_shared<Outcome>();
    d.remote(url, u"tip"_s, {}, recorder(tip));
    QTRY_VERIFY(tip->called);
    zarn_peer::Head head;
    QVERIFY2(zarn_peer::parseHeader(tip->result, head), qPrintable(tip->error));
    // The reader turns the header's height 41 into a count of 42 blocks.
    QCOMPARE(head.height, 42);
    QVERIFY(d.poolPeers.contains(url));

    // Work must be above zero for peerHeader to accept the header; the node's default would be
    // refused here.
    a.node.headerWork = u"0x3"_s;
    std::optional<zarn_peer::Head> read;
    d.peerHeader(url, 3, [&](const zarn_peer::Head &head, const StatusText &error) {
        QCOMPARE(error.toString(), QString());
        read = head;
    });
    QTRY_VERIFY(read);
    // The parsed head counts blocks, so header 3 gives 4. The raw header fetched below through
    // remote still says 3.
    QCOMPARE(read->height, 4);
    auto header = std::make_shared<Outcome>();
    QUrlQuery height;
    height.addQueryItem(u"height"_s, u"3"_s);
    d.remote(url, u"header"_s, height, recorder(header));
    QTRY_VERIFY(header->called);
    QCOMPARE(header->result.value(u"height"_s), QJsonValue(3));

    auto round = std::make_shared<Outcome>();
    QUrlQuery start;
    start.addQueryItem(u"height"_s, u"5"_s);
    start.addQueryItem(u"parent"_s, hashA);
    d.remote(url, u"round"_s, start, recorder(round));
    QTRY_VERIFY(round->called);
    QJsonObject out;
    qint64 next = 0;
    QString last;
    qint64 bytes = 0;
    // Reads the round from height 5 against a head of 7 blocks whose last hash matches. The two
    // blocks lead to 5 + 2 = 7 as the next height.
    QVERIFY(zarn_peer::readRound(round->result, 5, { 7, hashA, QString(32, u'1') }, out, next, last, bytes));
    QCOMPARE(next, 7);

    auto pool = std::make_shared<Outcome>();
    d.remote(url, u"pool"_s, {}, recorder(pool));
    QTRY_VERIFY(pool->called);
    QCOMPARE(pool->result.value(u"transactions"_s).toArray().size(), 1);

    // A's own transport refuses its own answers.
    auto self = std::make_shared<Outcome>();
    // The component asks its own server. The envelope is correct except that it carries the
    // asker's own id, so a node that lists itself as a peer does not confirm itself.
    ZarnPeerProbe::of(a.peer).remote(url, u"tip"_s, {}, recorder(self));
    QTRY_VERIFY(self->called);
    QCOMPARE(self->error, u"Peer má jinou síť, genesis nebo pravidla."_s);
}

// Runs the tests under a QCoreApplication, which supplies the event loop for sockets and timers
// without a display. The moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TstZarnPeer)
#include "tst_zarnpeer.moc"
