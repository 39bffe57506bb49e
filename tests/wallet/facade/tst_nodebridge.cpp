/*
 * Runs a NodeBridge between two fake upstream daemons, a TLS gateway and a plain own node, and
 * checks what reaches each of them and what comes back. A request enters by a direct call such as
 * post(), whose callback fills an Outcome, or as raw bytes from a Client on the bridge's loopback
 * server, whose answer HttpAnswer takes apart. init() builds both daemons and the bridge for each
 * test row, and cleanup() ends the bridge before the daemons it talks to. A test sets its handlers
 * before it offers the own node, because the identity check that follows goes through the same
 * handler. Checks that something did not happen come after settle(), or after a later event that
 * proves the point has passed.
 */
#include "eventloop.h"
#include "facade/daemonrequest.h"
#include "facade/nodebridge.h"
#include "nativewallet.h"
#include "descriptorlimit.h"
#include "openpipes.h"
#include "shard.h"
#include "wallet/fakedaemon.h"
#include "wallet/localchild.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The reply of a bridge callback.
struct Outcome
{
    // Counted rather than flagged, so that a callback run twice shows up in the tests that compare
    // it with 1.
    int calls = 0;
    // Empty before the callback has run, after a failure and after an empty answer alike; done()
    // tells the first of these from the others.
    QByteArray body;
    bool done() const { return calls > 0; }
};

// Holds the bytes received so far and parses them anew on each call, so it can be asked while an
// answer is still arriving. What has not come yet reads as status 0, length -1 or an empty body.
struct HttpAnswer
{
    QByteArray raw;
    // The prefix is 9 bytes long, so "HTTP/1.1 503 Error" gives the three digits from offset 9,
    // 503. Other bytes, or none, give 0, a status that no test table expects.
    int status() const { return raw.startsWith("HTTP/1.1 ") ? raw.mid(9, 3).toInt() : 0; }
    qsizetype contentLength() const
    {
        // Lowered so that the name is found in whatever case it was sent. Before the blank line
        // has come, head() holds no more than the first three bytes, so the search fails and the
        // length is -1.
        const QByteArray lower = head().toLower();
        const qsizetype at = lower.indexOf("content-length:");
        // The name with its colon is 15 bytes. In "content-length: 42" followed by a carriage
        // return, the value starts at at + 15 and runs 3 bytes to the return, " 42", which trims
        // to 42.
        return at < 0 ? -1 : lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toLongLong();
    }
    // Keeps the four bytes of the blank line, so that the last header line still ends in its line
    // break. The tests look for headers with a break on both sides, which keeps a name from
    // matching in the middle of another.
    QByteArray head() const { return raw.left(raw.indexOf("\r\n\r\n") + 4); }
    QByteArray body() const
    {
        // An answer without its blank line has no body yet. Afterwards this is whatever has
        // arrived, which may be shorter than contentLength(); tests of cut replies compare the
        // two.
        const qsizetype blank = raw.indexOf("\r\n\r\n");
        return blank < 0 ? QByteArray() : raw.mid(blank + 4);
    }
    // The answers one after another on a kept connection, each whole by its
    // Content-Length; a cut one last.
    QList<HttpAnswer> split() const
    {
        QList<HttpAnswer> answers;
        qsizetype at = 0;
        // Each turn starts on the first byte of an answer and moves to the first byte after it.
        while (at < raw.size()) {
            const qsizetype blank = raw.indexOf("\r\n\r\n", at);
            const QByteArray head = raw.mid(at, blank < 0 ? -1 : blank - at).toLower();
            const qsizetype length = head.indexOf("content-length:");
            // Without the end of the head or a length there is no telling where the next answer
            // starts, so the rest becomes the last entry. Leaving the loop here matters, since the
            // position would not advance.
            if (blank < 0 || length < 0) {
                answers.append({raw.mid(at)});
                break;
            }
            // The body starts 4 bytes after the start of the blank line. With the blank line at 40
            // and a length of 5 the answer ends before offset 49, and the next one starts there.
            const qsizetype end = blank + 4 + head.mid(length + 15, head.indexOf('\r', length) - length - 15).trimmed().toLongLong();
            // mid() stops at the end of the data, so a body cut short gives a shorter last entry.
            // The end then lies past the data and the loop finishes.
            answers.append({raw.mid(at, end - at)});
            at = end;
        }
        return answers;
    }
};

// A client of the bridge's loopback server.
class Client
{
public:
    // Connects while blocking, for up to 5 seconds. If that fails the socket is left unconnected,
    // so closed() is true at once and answer() is empty, which a test sees as status 0.
    explicit Client(quint16 port)
    {
        // Collects bytes whenever the event loop runs, so a test can wait for a condition on the
        // answer without reading by hand. The lambda holds this object's address, so a Client must
        // stay where it was made.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        socket.waitForConnected(5000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // Hands the bytes to the system now instead of at the next turn of the event loop. Tests
        // that send a request in two parts depend on the first part leaving before the second is
        // written.
        socket.flush();
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    bool waitClosed(int timeoutMs = 15000)
    {
        // Turns the event loop while it waits, which the fake daemons and the bridge's queued
        // signals need in order to go on. Returns false when the connection is still there after
        // the time.
        return QTest::qWaitFor([this] { return closed(); }, timeoutMs);
    }
    HttpAnswer answer()
    {
        // Bytes may still sit in the socket's buffer when the connection has ended, so they are
        // fetched before the answer is looked at. Calling this again loses nothing, since the
        // bytes add up in received.
        received += socket.readAll();
        return {received};
    }

    // Open to the tests, some of which abort it to play a client that leaves.
    QTcpSocket socket;
    // Everything since the connection began, across several answers on a kept connection. A test
    // that wants to look at the next answer alone clears it first.
    QByteArray received;
};

// The length is taken from the body, so an extra Content-Length header makes a second one. Extra
// headers stand right before the blank line and each must bring its own line break. Without a
// Connection header an HTTP/1.1 request leaves the connection open.
QByteArray request(const QByteArray &target, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n" + extraHeaders + "\r\n" + body;
}

// A request after whose answer the client lets the connection close.
QByteArray closingRequest(const QByteArray &target, const QByteArray &body)
{
    return request(target, body, "Connection: close\r\n");
}

// headerBytes counts what comes before the blank line, whose four bytes are extra. It must be at
// least as large as the fixed start, since the padding is the difference.
QByteArray requestWithHeaderBlock(qsizetype headerBytes, const QByteArray &body)
{
    const QByteArray start = "POST /get_height HTTP/1.1\r\nConnection: close\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nX-Padding: ";
    // For 16384 the padding fills the block up to offset 16383, so the blank line takes 16384 to
    // 16387 and the body starts at 16388. The limit tests choose their split points by these
    // offsets.
    return start + QByteArray(headerBytes - start.size(), 'p') + "\r\n\r\n" + body;
}

// Written without spaces and with the keys in sorted order, so that two equal objects give equal
// bytes and can be compared as such.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray rpcBody(const QJsonObject &result)
{
    return FakeDaemon::rpcResult(result).body;
}

// Works on its own copy and replaces a key that is already there. A table row can thus take a good
// answer and spoil one field, leaving that field as the one reason for a refusal.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

QByteArray headerResult(const QJsonObject &header)
{
    return rpcBody(QJsonObject{{u"status"_s, u"OK"_s}, {u"block_header"_s, header}});
}

// Gives 256 times repeat bytes with every byte value in them, zero bytes and line ends included. A
// body treated as text anywhere on its way would come out changed or cut.
QByteArray allBytes(int repeat)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes.repeated(repeat);
}

// A JSON object of exactly `size` bytes with the given height.
QByteArray heightReply(qint64 height, qsizetype size)
{
    const QByteArray start = R"({"status":"OK","height":)" + QByteArray::number(height) + R"(,"pad":")";
    // The 2 stands for the closing quote and brace. For height 5 the start is 33 bytes, so a size
    // of 4096 takes 4061 spaces: 33 + 4061 + 2.
    return start + QByteArray(size - start.size() - 2, ' ') + "\"}";
}

// A gateway answer counts with the bridge only when it carries the identity headers, as
// gatewayIdentity() shows. Handlers that return a bare FakeReply for the gateway do so to have it
// refused.
FakeReply gatewayReply(const QByteArray &body, int status = 200)
{
    return FakeReply{status, body, FakeDaemon::identityHeaders()};
}

// Raw header lines ("Name: value\r\n...") as reply headers.
QList<std::pair<QByteArray, QByteArray>> headerLines(const QByteArray &lines)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    for (const QByteArray &line : lines.split('\n')) {
        // The first colon ends the name, so the colons of a Location address stay in the value.
        // The empty piece after the last line break has no colon and is left out, and trimming
        // removes the carriage return. A name given twice stays two entries.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

} // namespace

// The test framework runs init() and cleanup() around each row of a _data table, so rows share
// nothing but the certificate made in initTestCase(). A route handler, a timing or a count set in
// one row is gone in the next.
class TstNodeBridge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void route_data();
    void route();
    void routeWithdrawn_data();
    void routeWithdrawn();
    void endpointOfferedAgain();
    void identity_data();
    void identity();
    void gatewayIdentity_data();
    void gatewayIdentity();
    void requestShape();
    void forwarding_data();
    void forwarding();
    void ownNodeFailure_data();
    void ownNodeFailure();
    void replyLimits_data();
    void replyLimits();
    void serverReplyLimit_data();
    void serverReplyLimit();
    void streamedReply_data();
    void streamedReply();
    void keptConnections_data();
    void keptConnections();
    void keptConnectionsAtOnce();
    void keptConnectionExpires();
    void lateReply_data();
    void lateReply();
    void refusals_data();
    void refusals();
    void noUpstream_data();
    void noUpstream();
    void requestsPerConnection_data();
    void requestsPerConnection();
    void keptClientConnection_data();
    void keptClientConnection();
    void slowClientOfAStream_data();
    void slowClientOfAStream();
    void splicedBody_data();
    void splicedBody();
    void splicedBodyLeavesNoPipe_data();
    void splicedBodyLeavesNoPipe();
    void bodyWithoutDescriptorsForAPipe();
    void segmentedHeaderBlock_data();
    void segmentedHeaderBlock();
    void badClientsDoNotBlockOthers();
    void publicRead_data();
    void publicRead();
    void blockCount_data();
    void blockCount();
    void walletSide();
    void newWalletHeight_data();
    void newWalletHeight();
    void newWalletAfterRefusedNode();
    void ownNodeTimeout();
    void connectionLifetime();
    void endedWithRequestsUnderWay();

private:
    // The default limit is 16 MiB. The Outcome is shared with the callback, so it stays valid for
    // a callback that comes after the test has stopped looking.
    std::shared_ptr<Outcome> post(const QString &path, const QByteArray &body, qint64 limit = 16777216);
    // Needs a node handler that passes the identity check, and gives false when the node has not
    // become the route within 10 seconds.
    bool useOwnNode();
    // The own node and the gateway both answer with `answer`, each as a
    // right one of its kind would (the node passes its identity check, the
    // gateway sends its identity headers).
    void answerOnBothRoutes(const std::function<FakeReply(const FakeRequest &)> &answer);
    // Returns when the server closes the connection, so the bytes must be such that it does: a
    // request asking for it, a refusal or a failure. Otherwise the answer is empty and its status
    // 0.
    HttpAnswer exchange(const QByteArray &bytes);
    // A bridge of its own for a test, with other waits.
    void restartWith(const zarn_bridge::Timings &timings);
    // Lets what is under way between the test, the bridge's thread and the
    // fake daemons run its course: a few turns of each loop, none waiting
    // for a time. What has not happened after it was not going to.
    void settle();

    // Must live as long as the process needs the certificate files; it removes them when the test
    // object goes.
    QTemporaryDir certificates;
    QSslConfiguration serverTls;
    // The self-signed certificate itself, given to the bridge as the one it trusts. A bridge made
    // anywhere in these tests gets it, or its gateway requests would fail in the TLS handshake.
    QList<QSslCertificate> trusted;
    std::unique_ptr<FakeDaemon> gateway;
    std::unique_ptr<FakeDaemon> node;
    // Declared after the daemons and therefore destroyed before them, the same order that
    // cleanup() follows by hand.
    std::unique_ptr<NodeBridge> bridge;
};

void TstNodeBridge::initTestCase()
{
    QVERIFY(certificates.isValid());
    const QString key = certificates.filePath(u"gateway.key"_s);
    const QString certificate = certificates.filePath(u"gateway.pem"_s);
    QProcess openssl;
    // The address goes into subjectAltName because certificate checks for an IP address look
    // there. -nodes leaves the key file without a passphrase, as the key is read back below
    // without one.
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                   u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, certificate, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s});
    // Also false when the command could not be started, so a machine without openssl ends up here
    // with the text and not with a missing file later.
    QVERIFY2(openssl.waitForFinished(30000), "the openssl command is needed for the test certificate");
    QCOMPARE(openssl.exitCode(), 0);

    trusted = QSslCertificate::fromPath(certificate);
    QCOMPARE(trusted.size(), 1);
    QFile keyFile(key);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // The algorithm has to match the kind of key asked for above; read as another kind, the key
    // would be null.
    const QSslKey privateKey(keyFile.readAll(), QSsl::Ec);
    QVERIFY(!privateKey.isNull());
    serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(trusted.first());
    serverTls.setPrivateKey(privateKey);
    // The fake gateway asks its client for no certificate. The bridge's check of the gateway is a
    // matter of the client side and is not affected.
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
}

void TstNodeBridge::init()
{
    // Skips before anything is built. cleanup() then resets pointers that are still null, which
    // does nothing.
    if (!zarn_test::inThisShard())
        QSKIP("run by another shard of this test");
    gateway = std::make_unique<FakeDaemon>(serverTls);
    // The heights and the "from" fields differ between the daemons, 9 here and 7 at the node, so a
    // test can tell from the answer alone which of them was asked.
    gateway->handler = [](const FakeRequest &) { return gatewayReply(R"({"status":"OK","height":9,"from":"gateway"})"); };
    node = std::make_unique<FakeDaemon>();
    node->handler = [](const FakeRequest &request) {
        // Identity reads are answered first. Without this the default node would fail its check
        // and useOwnNode() would time out.
        if (auto answer = FakeDaemon::identity(request))
            return *answer;
        return FakeReply{200, R"({"status":"OK","height":7,"from":"node"})"};
    };
    bridge = std::make_unique<NodeBridge>(gateway->gatewayUrl(), trusted);
    // Starts listening, which gives the port that serverPort() returns. No own node is offered
    // yet, so requests go to the gateway until a test changes that.
    QVERIFY(bridge->start());
}

void TstNodeBridge::cleanup()
{
    // The bridge goes first, while both daemons still exist, so requests under way end from its
    // side and not as upstream failures.
    bridge.reset();
    node.reset();
    gateway.reset();
}

std::shared_ptr<Outcome> TstNodeBridge::post(const QString &path, const QByteArray &body, qint64 limit)
{
    auto outcome = std::make_shared<Outcome>();
    // The callback holds the Outcome by shared pointer and nothing of the calling test, so it may
    // run late without touching a stack that is gone.
    bridge->post(path, body, limit, [outcome](const QByteArray &reply) {
        ++outcome->calls;
        outcome->body = reply;
    });
    return outcome;
}

// Replaces both handlers, so it has to be called before useOwnNode() and undoes whatever handler
// the test had set earlier.
void TstNodeBridge::answerOnBothRoutes(const std::function<FakeReply(const FakeRequest &)> &answer)
{
    node->handler = [answer](const FakeRequest &request) {
        // The text is the id that the bridge's own check puts in its envelope. Looking for it as
        // well keeps the canned identity for that check, so a get_info sent by the test itself
        // gets the test's answer.
        if (auto identity = FakeDaemon::identity(request); identity && request.body.contains("zarn-node-identity"))
            return *identity;
        return answer(request);
    };
    gateway->handler = [answer](const FakeRequest &request) {
        FakeReply reply = answer(request);
        // Overwrites the headers the callback may have set. The identity headers are what makes
        // the bridge accept the answer.
        reply.headers = FakeDaemon::identityHeaders();
        return reply;
    };
}

bool TstNodeBridge::useOwnNode()
{
    // The check ends on the facade's thread, which tells this one with a
    // queued routeChanged() after the route has changed: the node counts as
    // taken once that has come too, so that no spy of the test catches it
    // late. An offer that changes nothing tells nothing.
    QSignalSpy changes(bridge.get(), &NodeBridge::routeChanged);
    bridge->setLocalEndpoint(node->endpoint());
    // The offer reports its change before setLocalEndpoint() returns. A fresh offer thus gives one
    // signal here and a second when the node is taken, while an endpoint that is already the route
    // gives none and the wait ends at once.
    const bool offered = changes.count() > 0;
    return QTest::qWaitFor(
        [&] { return !bridge->ownNode().isEmpty() && (!offered || changes.count() >= 2); }, 10000);
}

// The new bridge knows no own node and has a port of its own. Call this before useOwnNode() and
// before a Client is made, or both would belong to the bridge that has just been destroyed.
void TstNodeBridge::restartWith(const zarn_bridge::Timings &timings)
{
    bridge.reset();
    bridge = std::make_unique<NodeBridge>(gateway->gatewayUrl(), trusted);
    // Set between construction and start(), so the waits hold from the first connection on.
    bridge->setTimings(timings);
    QVERIFY(bridge->start());
}

void TstNodeBridge::settle()
{
    // An event may cross from this thread to the bridge's and back more than once, as a request,
    // its answer and the callback do. Each turn lets both sides go one step further.
    for (int turn = 0; turn < 10; ++turn) {
        bridge->settle();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

HttpAnswer TstNodeBridge::exchange(const QByteArray &bytes)
{
    Client client(bridge->serverPort());
    client.send(bytes);
    // A connection that stays open gives an empty answer here, even if bytes came. Callers then
    // fail on status 0 and not on a half-read reply.
    if (!client.waitClosed())
        return {};
    return client.answer();
}

void TstNodeBridge::route_data()
{
    QTest::addColumn<QString>("endpoint"); // %1: the node's port
    QTest::addColumn<bool>("identityPasses");
    QTest::addColumn<bool>("checked");  // the node is asked for its identity
    QTest::addColumn<bool>("ownNode");  // requests go to it in the end

    QTest::newRow("no endpoint") << QString() << true << false << false;
    QTest::newRow("own node") << u"http://127.0.0.1:%1"_s << true << true << true;
    QTest::newRow("own node with a slash") << u"http://127.0.0.1:%1/"_s << true << true << true;
    // The offer is well-formed and the node answers, so the check runs; the wrong network then
    // ends it. One routeChanged() comes for the offer and none for a node taken.
    QTest::newRow("own node failing its identity") << u"http://127.0.0.1:%1"_s << false << true << false;
    // From here on the endpoint is turned down for its form alone. The node would pass its check
    // in these rows, so a request arriving there would show that the form was not looked at.
    QTest::newRow("localhost") << u"http://localhost:%1"_s << true << false << false;
    QTest::newRow("https") << u"https://127.0.0.1:%1"_s << true << false << false;
    QTest::newRow("no port") << u"http://127.0.0.1"_s << true << false << false;
    QTest::newRow("port 0") << u"http://127.0.0.1:0"_s << true << false << false;
    QTest::newRow("path") << u"http://127.0.0.1:%1/json_rpc"_s << true << false << false;
    QTest::newRow("user information") << u"http://zarn@127.0.0.1:%1"_s << true << false << false;
    QTest::newRow("query") << u"http://127.0.0.1:%1/?x=1"_s << true << false << false;
    QTest::newRow("fragment") << u"http://127.0.0.1:%1#x"_s << true << false << false;
}

void TstNodeBridge::route()
{
    QFETCH(QString, endpoint);
    QFETCH(bool, identityPasses);
    QFETCH(bool, checked);
    QFETCH(bool, ownNode);

    node->handler = [identityPasses](const FakeRequest &request) {
        // The network type is the single field that differs from a good answer.
        const QJsonObject info = identityPasses ? FakeDaemon::mainnetInfo()
                                                : with(FakeDaemon::mainnetInfo(), u"nettype"_s, u"testnet"_s);
        if (auto answer = FakeDaemon::identity(request, info))
            return *answer;
        return FakeReply{200, R"({"status":"OK","height":7})"};
    };
    QSignalSpy changes(bridge.get(), &NodeBridge::routeChanged);
    // Rows without a place for the port are used as they stand, since arg() expects a marker to
    // replace.
    bridge->setLocalEndpoint(endpoint.contains(u"%1"_s) ? endpoint.arg(node->port()) : endpoint);
    // A node that passes is waited for until it is the route. One that fails leaves no such mark,
    // so the wait is for its first request, and settle() lets the rest of the check end. Rows that
    // are turned down have nothing to wait for.
    if (ownNode)
        QVERIFY(QTest::qWaitFor([this] { return !bridge->ownNode().isEmpty(); }, 10000));
    else if (checked)
        QVERIFY(QTest::qWaitFor([this] { return node->count("json_rpc") >= 1; }, 10000));
    settle();
    QCOMPARE(node->count("json_rpc") > 0, checked);
    // One signal for the accepted offer and one for the node taken: 2 for a good node, 1 for one
    // that fails its check, 0 for an endpoint turned down.
    QCOMPARE(changes.count(), int(checked) + int(ownNode));

    // 0 means not answered yet. blockCount() gives a positive height or -1, so it cannot be
    // mistaken for an answer.
    qint64 height = 0;
    bridge->blockCount([&height](qint64 value) { height = value; });
    QVERIFY(QTest::qWaitFor([&height] { return height != 0; }, 10000));
    QCOMPARE(height, ownNode ? 7 : 9);
    // Both counts are checked, so that a request sent to both daemons fails even when the right
    // answer arrives first.
    QCOMPARE(node->count("get_height"), ownNode ? 1 : 0);
    QCOMPARE(gateway->count("get_height"), ownNode ? 0 : 1);
}

void TstNodeBridge::routeWithdrawn_data()
{
    QTest::addColumn<QString>("offer"); // %1: a port where no node runs

    QTest::newRow("empty endpoint") << QString();
    QTest::newRow("refused endpoint") << u"http://localhost:%1"_s;
    QTest::newRow("another endpoint, not answering") << u"http://127.0.0.1:%1"_s;
}

void TstNodeBridge::routeWithdrawn()
{
    QFETCH(QString, offer);

    QVERIFY(useOwnNode());
    // The system picks a port for a server that ends with this lambda, so the number is a real one
    // with no listener behind it.
    const quint16 freePort = [] {
        QTcpServer server;
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        return server.serverPort();
    }();
    QSignalSpy changes(bridge.get(), &NodeBridge::routeChanged);
    bridge->setLocalEndpoint(offer.contains(u"%1"_s) ? offer.arg(freePort) : offer);
    // Checked without turning the event loop: the old route is gone when setLocalEndpoint()
    // returns. That holds for the new endpoint that is worth checking too, whose outcome is still
    // open at this point.
    QCOMPARE(changes.count(), 1);
    QVERIFY(bridge->ownNode().isEmpty());

    const auto reply = post(u"get_info"_s, "{}");
    QVERIFY(QTest::qWaitFor([&reply] { return reply->done(); }, 10000));
    // The request right after the withdrawal goes to the gateway, even while the check of another
    // endpoint may be running.
    QVERIFY(reply->body.contains("gateway"));
    QCOMPARE(node->count("get_info"), 0);
}

void TstNodeBridge::endpointOfferedAgain()
{
    // Offered again while it is the route: nothing happens.
    QVERIFY(useOwnNode());
    const qsizetype identityReads = node->requests.size();
    QSignalSpy changes(bridge.get(), &NodeBridge::routeChanged);
    // The added slash makes a different string for the same endpoint. It must count as the same,
    // or the route would be dropped and checked again.
    bridge->setLocalEndpoint(node->endpoint() + u"/"_s);
    settle();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(node->requests.size(), identityReads);
    QVERIFY(!bridge->ownNode().isEmpty());

    // Offered again while its check runs: the check starts over, and the
    // first check's late answers count for nothing.
    bridge->setLocalEndpoint(QString());
    // Emptied so that the counts below are those of the two overlapping checks alone.
    node->requests.clear();
    node->handler = [](const FakeRequest &request) {
        FakeReply answer = FakeDaemon::identity(request).value_or(FakeReply{});
        // The delay holds the first check at its first question long enough for the second offer
        // to fall inside it.
        if (request.rpcMethod() == u"get_info"_s)
            answer.delayMs = 300;
        return answer;
    };
    changes.clear();
    bridge->setLocalEndpoint(node->endpoint());
    // The second offer must not come before the node has the first check's question; otherwise
    // there would be no late answer to ignore.
    QVERIFY(QTest::qWaitFor([this] { return node->count("json_rpc", u"get_info"_s) == 1; }, 10000));
    bridge->setLocalEndpoint(node->endpoint());
    // The withdrawal came before the spy was cleared, so these are the two offers, each telling of
    // its change at once. The third signal, checked below, is the node being taken, which happens
    // once.
    QCOMPARE(changes.count(), 2);
    QVERIFY(QTest::qWaitFor([this] { return !bridge->ownNode().isEmpty(); }, 10000));
    settle();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(node->count("json_rpc", u"get_info"_s), 2);
    // Two checks began with get_info but one went on to ask for block 0. The first check's late
    // answer therefore did not move anything forward.
    QCOMPARE(node->count("json_rpc", u"get_block_header_by_height"_s), 1);
}

void TstNodeBridge::identity_data()
{
    QTest::addColumn<QByteArray>("infoReply");
    QTest::addColumn<int>("infoStatus");
    QTest::addColumn<QByteArray>("headerReply");
    QTest::addColumn<bool>("passes");

    // Each row starts from these good answers and changes one thing, so a node that is taken
    // wrongly points to the one test that is missing.
    const QJsonObject info = FakeDaemon::mainnetInfo();
    const QByteArray goodInfo = rpcBody(info);
    const QByteArray goodHeader = headerResult(FakeDaemon::genesisHeader());

    QTest::newRow("main-network node") << goodInfo << 200 << goodHeader << true;
    QTest::newRow("node of another network") << rpcBody(with(info, u"nettype"_s, u"stagenet"_s)) << 200
                                             << goodHeader << false;
    QTest::newRow("node of other rules") << rpcBody(with(info, u"zarn_rules_version"_s, 2)) << 200 << goodHeader
                                         << false;
    QTest::newRow("node of another staking height")
        << rpcBody(with(info, u"zarn_staking_activation_height"_s, 20000)) << 200 << goodHeader << false;
    QTest::newRow("node behind, no blocks") << rpcBody(with(info, u"height"_s, 0)) << 200 << goodHeader << false;
    QTest::newRow("untrusted node") << rpcBody(with(info, u"untrusted"_s, true)) << 200 << goodHeader << false;
    QTest::newRow("status not OK") << rpcBody(with(info, u"status"_s, u"BUSY"_s)) << 200 << goodHeader << false;
    // The result beside the error would pass on its own. The presence of an error has to be enough
    // to refuse it.
    QTest::newRow("json-rpc error beside the result")
        << compact(QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, -1}}}, {u"result"_s, info}}) << 200 << goodHeader
        << false;
    QTest::newRow("http error") << goodInfo << 500 << goodHeader << false;
    QTest::newRow("not json") << QByteArray("OK") << 200 << goodHeader << false;
    // The padding alone is 16384 bytes, so with the fields around it the answer is past the limit.
    QTest::newRow("answer past 16384 bytes")
        << rpcBody(with(info, u"padding"_s, QString(16384, u'x'))) << 200 << goodHeader << false;
    // In compact JSON an empty "padding" field with its comma adds 13 bytes. Taking these and the
    // good answer's size from 16384 brings the whole to the limit itself, which still passes.
    QTest::newRow("answer just within 16384 bytes")
        << rpcBody(with(info, u"padding"_s, QString(16384 - goodInfo.size() - 13, u'x'))) << 200 << goodHeader
        << true;
    QTest::newRow("another genesis")
        << goodInfo << 200 << headerResult(with(FakeDaemon::genesisHeader(), u"hash"_s, QString(64, u'c'))) << false;
    // The hash is the right one here; the orphan mark has to be looked at separately.
    QTest::newRow("orphaned genesis")
        << goodInfo << 200 << headerResult(with(FakeDaemon::genesisHeader(), u"orphan_status"_s, true)) << false;
}

void TstNodeBridge::identity()
{
    QFETCH(QByteArray, infoReply);
    QFETCH(int, infoStatus);
    QFETCH(QByteArray, headerReply);
    QFETCH(bool, passes);

    // Answers by method and leaves the id aside, so the rows decide both steps of the check. The
    // header answer is good where the first answer is the bad one.
    node->handler = [=](const FakeRequest &request) {
        if (request.rpcMethod() == u"get_info"_s)
            return FakeReply{infoStatus, infoReply};
        return FakeReply{200, headerReply};
    };
    QSignalSpy refusals(bridge.get(), &NodeBridge::ownNodeRefused);
    bridge->setLocalEndpoint(node->endpoint());
    // True as soon as the offer has returned, before any answer can have come. Callers that wait
    // for a check to end can therefore look at this right after offering.
    QVERIFY(bridge->ownNodePending());
    if (passes) {
        QVERIFY(QTest::qWaitFor([this] { return !bridge->ownNode().isEmpty(); }, 10000));
        QVERIFY(!bridge->ownNodePending());
        QCOMPARE(refusals.count(), 0);
        return;
    }
    // A first request shows that the check has begun. Without this the empty ownNode() below would
    // also hold for a check that had not started.
    QVERIFY(QTest::qWaitFor([this] { return node->count("json_rpc") >= 1; }, 10000));
    settle();
    QVERIFY(bridge->ownNode().isEmpty());
    // The failed check has ended, and said so once.
    QVERIFY(refusals.count() == 1 || refusals.wait(10000));
    QCOMPARE(refusals.count(), 1);
    QVERIFY(!bridge->ownNodePending());
}

void TstNodeBridge::gatewayIdentity_data()
{
    QTest::addColumn<QByteArray>("headers"); // %1 in a Location: the gateway's port
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("passes");

    // The genesis comes from the same constants the product uses, while rules and staking height
    // are written out, so a change of either there is noticed here.
    const QByteArray genesis = "X-ZARN-Genesis: " + zarn_mainnet::genesis.toLatin1() + "\r\n";
    const QByteArray rules = "X-ZARN-Rules: 1\r\n";
    const QByteArray staking = "X-ZARN-Staking-Height: 10000\r\n";

    QTest::newRow("identity headers") << genesis + rules + staking << 200 << true;
    QTest::newRow("names in lower case")
        << "x-zarn-genesis: " + zarn_mainnet::genesis.toLatin1() + "\r\nx-zarn-rules: 1\r\nx-zarn-staking-height: 10000\r\n"
        << 200 << true;
    QTest::newRow("genesis missing") << rules + staking << 200 << false;
    QTest::newRow("rules missing") << genesis + staking << 200 << false;
    QTest::newRow("staking height missing") << genesis + rules << 200 << false;
    // As a number 01 equals 1. The refusal shows that the value is compared as it is written.
    QTest::newRow("rules with a leading zero") << genesis + "X-ZARN-Rules: 01\r\n" + staking << 200 << false;
    QTest::newRow("genesis of another network")
        << "X-ZARN-Genesis: " + QByteArray(64, 'e') + "\r\n" + rules + staking << 200 << false;
    // Both lines carry the right value, and the answer is still refused: a repeated header is not
    // settled by taking one of them.
    QTest::newRow("rules given twice") << genesis + rules + rules + staking << 200 << false;
    QTest::newRow("http error") << genesis + rules + staking << 500 << false;
    // The target is the gateway itself, so a redirect that was followed would arrive as a second
    // request. The count of 1 at the end of the test rules that out.
    QTest::newRow("redirect") << genesis + rules + staking + "Location: https://127.0.0.1:%1/elsewhere\r\n" << 302
                              << false;
}

void TstNodeBridge::gatewayIdentity()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    QFETCH(bool, passes);

    // The port is known once the gateway runs, after the table was made, so it is filled in here.
    // Rows without the marker are left as they are.
    headers.replace("%1", QByteArray::number(gateway->port()));
    const QByteArray body = R"({"status":"OK","height":9})";
    gateway->handler = [=](const FakeRequest &) { return FakeReply{status, body, headerLines(headers)}; };
    const auto reply = post(u"get_height"_s, "{}");
    QVERIFY(QTest::qWaitFor([&reply] { return reply->done(); }, 10000));
    // A refused identity gives the caller an empty body, although the body that came with it was a
    // fine one.
    QCOMPARE(reply->body, passes ? body : QByteArray());
    QCOMPARE(gateway->requests.size(), 1);
}

void TstNodeBridge::requestShape()
{
    // Both routes: a fresh answer every time, never a cached one.
    QVERIFY(useOwnNode());
    auto toNode = post(u"get_transactions"_s, "{}");
    QVERIFY(QTest::qWaitFor([&toNode] { return toNode->done(); }, 10000));
    // The same request is sent again after the withdrawal, so both routes can be compared. The
    // first must be finished by now, since a change of route drops what is under way.
    bridge->setLocalEndpoint(QString());
    auto toGateway = post(u"get_transactions"_s, "{}");
    QVERIFY(QTest::qWaitFor([&toGateway] { return toGateway->done(); }, 10000));

    const FakeRequest atNode = node->requests.last();
    QCOMPARE(atNode.method, QByteArray("POST"));
    QCOMPARE(atNode.path, QByteArray("get_transactions"));
    QCOMPARE(atNode.route, QByteArray());
    QCOMPARE(atNode.headers.value("cache-control"), QByteArray("no-cache, no-store"));
    const FakeRequest atGateway = gateway->requests.last();
    QCOMPARE(atGateway.method, QByteArray("POST"));
    // The gateway has one path for all requests and gets the daemon's path beside it as the route.
    // At the own node it is the other way round: the path is the daemon's and the route is empty.
    QCOMPARE(atGateway.path, QByteArray("zarn/mainnet/wallet-node.php"));
    QCOMPARE(atGateway.route, QByteArray("get_transactions"));
    QCOMPARE(atGateway.headers.value("cache-control"), QByteArray("no-cache, no-store"));

    // The identity reads: one compact JSON-RPC envelope each.
    const FakeRequest info = node->requests.first();
    QCOMPARE(info.path, QByteArray("json_rpc"));
    QCOMPARE(info.headers.value("content-type"), QByteArray("application/json"));
    const QJsonObject envelope = QJsonDocument::fromJson(info.body).object();
    QCOMPARE(envelope.value(u"jsonrpc"_s).toString(), u"2.0"_s);
    QCOMPARE(envelope.value(u"id"_s).toString(), u"zarn-node-identity"_s);
    QCOMPARE(envelope.value(u"method"_s).toString(), u"get_info"_s);
    // Parsing and writing again gives the same bytes, so the envelope was sent without spaces and
    // with its keys in sorted order.
    QCOMPARE(compact(envelope), info.body);
    const QJsonObject header = QJsonDocument::fromJson(node->requests.at(1).body).object();
    QCOMPARE(header.value(u"method"_s).toString(), u"get_block_header_by_height"_s);
    QCOMPARE(header.value(u"params"_s).toObject(), QJsonObject({{u"height"_s, 0}}));
}

void TstNodeBridge::forwarding_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("upstreamPath");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray json = "application/json";
    const QByteArray binary = "application/octet-stream";
    const QByteArray range = R"({"jsonrpc":"2.0","id":"0","method":"get_block_headers_range","params":{"start_height":1,"end_height":2}})";
    const QByteArray shortRange = R"({"jsonrpc":"2.0","id":"0","method":"getblockheadersrange","params":{"start_height":1,"end_height":2}})";
    const QByteArray backlog = R"({"jsonrpc":"2.0","id":"0","method":"get_txpool_backlog"})";
    // The reply is 76800 bytes and runs the other way from the request's byte order. A bridge that
    // echoed the request, or swapped the two, would not pass.
    QByteArray reversed = allBytes(300);
    std::reverse(reversed.begin(), reversed.end());

    for (const bool ownNode : {false, true}) {
        const char *route = ownNode ? "own node: " : "gateway: ";
        QTest::newRow((QByteArray(route) + "daemon path").constData())
            << ownNode << QByteArray("/get_info") << QByteArray("{}") << QByteArray("get_info") << json
            << QByteArray(R"({"status":"OK"})");
        QTest::newRow((QByteArray(route) + "json-rpc").constData())
            << ownNode << QByteArray("/json_rpc") << range << QByteArray("json_rpc") << json
            << QByteArray(R"({"id":"0","jsonrpc":"2.0","result":{"status":"OK","headers":[]}})");
        // This short spelling is accepted and goes upstream unchanged, since the test compares the
        // body the upstream got with the one sent. Compare the blocks-by-height row, where the
        // path is rewritten.
        QTest::newRow((QByteArray(route) + "headers range, short spelling").constData())
            << ownNode << QByteArray("/json_rpc") << shortRange << QByteArray("json_rpc") << json
            << QByteArray(R"({"result":{}})");
        QTest::newRow((QByteArray(route) + "pool backlog, short spelling").constData())
            << ownNode << QByteArray("/json_rpc") << backlog << QByteArray("json_rpc") << json
            << QByteArray(R"({"result":{"backlog":""}})");
        QTest::newRow((QByteArray(route) + "binary").constData())
            << ownNode << QByteArray("/get_blocks.bin") << allBytes(64) << QByteArray("get_blocks.bin") << binary
            << reversed;
        // The client's old path arrives upstream under the other spelling. The reply starts with a
        // zero byte, so its length is given explicitly; as a plain string it would be empty.
        QTest::newRow((QByteArray(route) + "old blocks-by-height spelling").constData())
            << ownNode << QByteArray("/getblocks_by_height.bin") << allBytes(1) << QByteArray("get_blocks_by_height.bin")
            << binary << QByteArray("\0\1\2", 3);
    }
}

void TstNodeBridge::forwarding()
{
    QFETCH(bool, ownNode);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, upstreamPath);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, reply);

    node->handler = [reply](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        return FakeReply{200, reply};
    };
    gateway->handler = [reply](const FakeRequest &) { return gatewayReply(reply); };
    if (ownNode)
        QVERIFY(useOwnNode());
    // The number of identity reads, or 0 when the gateway is the route. Counting from here leaves
    // the check out of what the request itself caused.
    const qsizetype identityReads = node->requests.size();

    const HttpAnswer answer = exchange(closingRequest(target, body));
    QCOMPARE(answer.status(), 200);
    // The type follows from the path the client asked for: binary for the .bin paths and JSON for
    // the others. The fake replies bring none of their own.
    QVERIFY(answer.head().contains("\r\nContent-Type: " + contentType + "\r\n"));
    QVERIFY(answer.head().contains("\r\nContent-Length: " + QByteArray::number(reply.size()) + "\r\n"));
    QVERIFY(answer.head().contains("\r\nConnection: close\r\n"));
    QCOMPARE(answer.body(), reply);

    FakeDaemon &upstream = ownNode ? *node : *gateway;
    FakeDaemon &other = ownNode ? *gateway : *node;
    // One request at the chosen upstream and no more at the other, so nothing was asked twice or
    // in both places.
    QCOMPARE(upstream.requests.size(), ownNode ? identityReads + 1 : 1);
    QCOMPARE(other.requests.size(), ownNode ? 0 : identityReads);
    const FakeRequest &received = upstream.requests.last();
    QCOMPARE(received.daemonPath(), upstreamPath);
    QCOMPARE(received.body, body);
    // The upstream gets the content type too, although the client in this test sent none.
    QCOMPARE(received.headers.value("content-type"), contentType);
}

void TstNodeBridge::ownNodeFailure_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("upstreamStatus");
    QTest::addColumn<QByteArray>("upstreamBody");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("gatewayAsked");
    QTest::addColumn<bool>("queued");
    // Who the bridge says answered: "own node", "gateway", "gateway in place
    // of the own node", or empty for no answer.
    QTest::addColumn<QString>("served");

    // The body of the default gateway handler, which stays in place in the rows that use the own
    // node. Getting it back shows that the gateway answered in the node's stead.
    const QByteArray fromGateway = R"({"status":"OK","height":9,"from":"gateway"})";
    const QByteArray accepted = R"({"status":"OK"})";

    QTest::newRow("read failing at the node, tried at the gateway")
        << true << u"get_transactions"_s << 500 << QByteArray("{}") << fromGateway << true << false << u"gateway in place of the own node"_s;
    QTest::newRow("redirect from the node, tried at the gateway")
        << true << u"get_info"_s << 302 << QByteArray() << fromGateway << true << false << u"gateway in place of the own node"_s;
    // An error inside a 200 answer is the daemon's answer, not a failure of the node, so it goes
    // to the caller and the gateway is not asked.
    QTest::newRow("json-rpc error of the node passed on")
        << true << u"json_rpc"_s << 200 << QByteArray(R"({"error":{"code":-5}})")
        << QByteArray(R"({"error":{"code":-5}})") << false << false << u"own node"_s;
    // The caller gets an empty body here as after a failure. The difference shows in
    // requestServed, which comes here and does not come for a failure.
    QTest::newRow("empty answer of the node passed on")
        << true << u"get_info"_s << 200 << QByteArray() << QByteArray() << false << false << u"own node"_s;
    // After a failed send it is open whether the node took the transaction, and the gateway is not
    // asked to send it again. The body says OK, but the status of 500 decides and the caller gets
    // nothing.
    QTest::newRow("raw transaction failing at the node, not repeated")
        << true << u"sendrawtransaction"_s << 500 << accepted << QByteArray() << false << false << u""_s;
    QTest::newRow("raw transaction in the other spelling, not repeated")
        << true << u"send_raw_transaction"_s << 503 << accepted << QByteArray() << false << false << u""_s;
    QTest::newRow("raw transaction accepted by the node")
        << true << u"send_raw_transaction"_s << 200 << accepted << accepted << false << true << u"own node"_s;
    QTest::newRow("raw transaction in the other spelling accepted")
        << true << u"sendrawtransaction"_s << 200 << accepted << accepted << false << true << u"own node"_s;
    // Delivered and answered, but not accepted. The node counts as having served the request,
    // while no transaction is reported as queued.
    QTest::newRow("raw transaction refused in the node's answer")
        << true << u"sendrawtransaction"_s << 200 << QByteArray(R"({"status":"Failed"})")
        << QByteArray(R"({"status":"Failed"})") << false << false << u"own node"_s;
    // The queued signal belongs to the own node. The same accepted transaction sent through the
    // gateway gives none.
    QTest::newRow("raw transaction accepted by the gateway")
        << false << u"send_raw_transaction"_s << 200 << accepted << accepted << true << false << u"gateway"_s;
}

void TstNodeBridge::ownNodeFailure()
{
    QFETCH(bool, ownNode);
    QFETCH(QString, path);
    QFETCH(int, upstreamStatus);
    QFETCH(QByteArray, upstreamBody);
    QFETCH(QByteArray, expected);
    QFETCH(bool, gatewayAsked);
    QFETCH(bool, queued);
    QFETCH(QString, served);

    node->handler = [=](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{upstreamStatus, upstreamBody};
        // A redirect needs a target to be one. If it were followed, the request would go to port 1
        // of this machine and not to the gateway.
        if (upstreamStatus == 302)
            reply.headers.append(std::pair<QByteArray, QByteArray>("Location", "http://127.0.0.1:1/"));
        return reply;
    };
    // Where the own node is the route the default gateway handler stays, so that a retry there has
    // something good to return.
    if (!ownNode)
        gateway->handler = [=](const FakeRequest &) { return gatewayReply(upstreamBody, upstreamStatus); };
    if (ownNode)
        QVERIFY(useOwnNode());

    auto outcome = std::make_shared<Outcome>();
    // Starts at -1, which neither of the expected values is, so a callback that never ran cannot
    // look like one that ran without a signal.
    int signalsBeforeCallback = -1;
    QSignalSpy queuedSpy(bridge.get(), &NodeBridge::localTransactionQueued);
    QSignalSpy servedSpy(bridge.get(), &NodeBridge::requestServed);
    const qint64 postedAt = QDateTime::currentMSecsSinceEpoch();
    bridge->post(path, "{\"tx_as_hex\":\"00\"}", 16777216, [&, outcome](const QByteArray &reply) {
        // Read inside the callback: 1 means the queued signal had already been delivered when the
        // caller got its answer. A caller may rely on that order.
        signalsBeforeCallback = queuedSpy.count();
        ++outcome->calls;
        outcome->body = reply;
    });
    QVERIFY(QTest::qWaitFor([&outcome] { return outcome->done(); }, 10000));
    settle();
    QCOMPARE(outcome->calls, 1);
    QCOMPARE(outcome->body, expected);
    QCOMPARE(gateway->requests.size(), gatewayAsked ? 1 : 0);
    QCOMPARE(queuedSpy.count(), queued ? 1 : 0);
    QCOMPARE(signalsBeforeCallback, queued ? 1 : 0);
    // A request that failed everywhere names nobody; an answered one is reported once, even when
    // two upstreams were tried.
    QCOMPARE(servedSpy.count(), served.isEmpty() ? 0 : 1);
    if (!served.isEmpty()) {
        const QList<QVariant> answer = servedSpy.first();
        // The first argument says whether the own node answered, the second whether the gateway
        // stood in for it. The second has a meaning only when the first is false.
        const QString said = answer.at(0).toBool() ? u"own node"_s
            : answer.at(1).toBool()                 ? u"gateway in place of the own node"_s
                                                    : u"gateway"_s;
        QCOMPARE(said, served);
        // The third argument is a wall-clock time in milliseconds, so it is compared with one
        // taken before the request was posted.
        QVERIFY(answer.at(2).toLongLong() >= postedAt);
    }
}

void TstNodeBridge::replyLimits_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("announced"); // -1: the true size
    QTest::addColumn<bool>("passes");

    QTest::newRow("gateway: at the limit") << false << qint64(1000) << 1000 << qint64(-1) << true;
    QTest::newRow("gateway: one byte past") << false << qint64(1000) << 1001 << qint64(-1) << false;
    // Ten bytes would fit the limit of 1000. The announced 1001 is enough to refuse the reply, so
    // the limit does not wait for the bytes to arrive.
    QTest::newRow("gateway: past the limit, announced only") << false << qint64(1000) << 10 << qint64(1001) << false;
    QTest::newRow("own node: at the limit") << true << qint64(65536) << 65536 << qint64(-1) << true;
    QTest::newRow("own node: one byte past") << true << qint64(65536) << 65537 << qint64(-1) << false;
    QTest::newRow("own node: past the limit, announced only") << true << qint64(1000) << 10 << qint64(5000) << false;
}

void TstNodeBridge::replyLimits()
{
    QFETCH(bool, ownNode);
    QFETCH(qint64, limit);
    QFETCH(int, size);
    QFETCH(qint64, announced);
    QFETCH(bool, passes);

    const QByteArray body(size, 'r');
    node->handler = [=](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{200, body};
        reply.announcedLength = announced;
        return reply;
    };
    // Gives the same reply as the node. When the node's is refused and the gateway is asked in its
    // place, that one is too large as well, and the refusal stays visible as an empty body.
    gateway->handler = [=](const FakeRequest &) {
        FakeReply reply = gatewayReply(body);
        reply.announcedLength = announced;
        return reply;
    };
    if (ownNode)
        QVERIFY(useOwnNode());

    // A binary read, which may be retried at the gateway, with the limit of the row in place of
    // the default.
    const auto reply = post(u"get_outs.bin"_s, "x", limit);
    QVERIFY(QTest::qWaitFor([&reply] { return reply->done(); }, 30000));
    QCOMPARE(reply->body, passes ? body : QByteArray());
}

void TstNodeBridge::serverReplyLimit_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("status");

    for (const bool ownNode : {false, true}) {
        const QByteArray route = ownNode ? "own node: " : "gateway: ";
        // The limit is taken from the bridge's own constant, so the rows move with it: exactly at
        // it passes, one more byte gives 503.
        QTest::newRow(route + "reply at the limit") << ownNode << qsizetype(zarn_bridge::forwardReplyLimit) << 200;
        QTest::newRow(route + "reply one byte past") << ownNode << qsizetype(zarn_bridge::forwardReplyLimit + 1)
                                                     << 503;
    }
}

void TstNodeBridge::serverReplyLimit()
{
    QFETCH(bool, ownNode);
    QFETCH(qsizetype, size);
    QFETCH(int, status);

    QByteArray body(size, 'b');
    // The two ends differ from the filling, so a body that lost or gained a byte at either end is
    // not equal to the one sent.
    body[0] = '\0';
    body[size - 1] = '\xff';
    // The own node's reply goes on to the client as it arrives; one past the
    // limit is refused by its announced length before a byte goes out, and
    // the gateway, asked next, fails it as well.
    node->handler = [body](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        return FakeReply{200, body};
    };
    gateway->handler = [body](const FakeRequest &) { return gatewayReply(body); };
    if (ownNode)
        QVERIFY(useOwnNode());
    Client client(bridge->serverPort());
    client.send(closingRequest("/get_blocks.bin", "q"));
    QVERIFY(client.waitClosed(30000));
    const HttpAnswer answer = client.answer();
    QCOMPARE(answer.status(), status);
    // A refusal has no body at all. This rules out a reply that was begun and then broken off at
    // the limit.
    QCOMPARE(answer.body().size(), status == 200 ? size : 0);
    if (status == 200)
        QVERIFY(answer.body() == body);
    QCOMPARE(node->count("get_blocks.bin"), ownNode ? 1 : 0);
}

void TstNodeBridge::streamedReply_data()
{
    QTest::addColumn<QByteArray>("raw");      // the own node's reply as it is sent
    QTest::addColumn<bool>("nodeCloses");     // after it
    QTest::addColumn<bool>("withdrawn");      // the own node is withdrawn once part of the body is out
    QTest::addColumn<qint64>("announced");    // to the client
    QTest::addColumn<QByteArray>("body");     // what the client receives of it
    QTest::addColumn<bool>("gatewayAsked");

    const QByteArray part(1000, 'p');
    const QByteArray fromGateway = R"({"status":"OK","height":9,"from":"gateway"})";
    // Announces 100000 bytes while the rows that use it send 1000, so 99000 are outstanding when
    // the connection ends.
    const QByteArray cutHead = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";

    // Once part of a body is out, nothing can be tried elsewhere: the client
    // loses its connection short of the announced length, and never takes
    // a cut reply for a whole one.
    QTest::newRow("node closes short of the announced length")
        << cutHead + part << true << false << qint64(100000) << part << false;
    QTest::newRow("own node withdrawn while the body streams")
        << cutHead + part << false << true << qint64(100000) << part << false;
    // Without a length the end of the body is the end of the node's connection. The client is
    // still told a length, 1000, which can be known only after the whole body has been gathered.
    QTest::newRow("body without a length, gathered first")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n") + part << true << false
        << qint64(part.size()) << part << false;
    // The length says 5, so "hello" is the body and the rest stays behind, although it arrived
    // together with it.
    QTest::newRow("bytes past the announced length left out")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more") << true << false
        << qint64(5) << QByteArray("hello") << false;
    // The client sees the gateway's body and length. That is possible because nothing of the
    // node's reply had gone out when it was given up.
    QTest::newRow("chunked body: the node failed, the gateway answers")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n") << false
        << false << qint64(fromGateway.size()) << fromGateway << true;
}

void TstNodeBridge::streamedReply()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, nodeCloses);
    QFETCH(bool, withdrawn);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, body);
    QFETCH(bool, gatewayAsked);

    node->handler = [=](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply;
        // The reply goes out byte for byte as the table has it, head included, since these rows
        // depend on what the head says or leaves out.
        reply.raw = raw;
        reply.close = nodeCloses;
        return reply;
    };
    QVERIFY(useOwnNode());
    Client client(bridge->serverPort());
    client.send(closingRequest("/get_blocks.bin", "q"));
    if (withdrawn) {
        // Waits until the client holds the first 1000 bytes, so the withdrawal falls in the middle
        // of the body and not before its head.
        QVERIFY(QTest::qWaitFor([&client] { return client.answer().body().size() >= 1000; }, 10000));
        bridge->setLocalEndpoint(QString());
    }
    QVERIFY(client.waitClosed());
    const HttpAnswer answer = client.answer();
    // 200 also for the cut bodies, because the head had gone out by then. The client learns of the
    // cut from the announced length.
    QCOMPARE(answer.status(), 200);
    QVERIFY(answer.head().contains("\r\nContent-Length: " + QByteArray::number(announced) + "\r\n"));
    QCOMPARE(answer.body(), body);
    QCOMPARE(gateway->requests.size(), gatewayAsked ? 1 : 0);
}

void TstNodeBridge::keptConnections_data()
{
    QTest::addColumn<QString>("second"); // the path of the second request
    QTest::addColumn<bool>("firstCloses"); // the node ends the first reply with "Connection: close"
    QTest::addColumn<bool>("dropped");     // the node drops its connections between the requests
    QTest::addColumn<int>("connections");  // the node's connections for both requests

    QTest::newRow("second read on the kept connection") << u"get_info"_s << false << false << 1;
    // The first connection is dead when the second request is sent. The bridge sends that request
    // again on a new connection, so there are two connections, and the node still sees each
    // request once.
    QTest::newRow("kept connection dropped unseen: sent again on a new one") << u"get_info"_s << false << true << 2;
    QTest::newRow("node closing after its reply") << u"get_info"_s << true << false << 2;
    // A transaction does not go out on a kept connection, where a failure would raise the question
    // of sending it again. It opens a second one although the first is free.
    QTest::newRow("raw transaction on a connection of its own") << u"send_raw_transaction"_s << false << false << 2;
}

void TstNodeBridge::keptConnections()
{
    QFETCH(QString, second);
    QFETCH(bool, firstCloses);
    QFETCH(bool, dropped);
    QFETCH(int, connections);

    node->handler = [firstCloses](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{200, R"({"status":"OK","from":"node"})"};
        if (firstCloses) {
            // The header announces the close and the daemon then carries it out. The bridge has to
            // open a new connection for the next request instead of using this one.
            reply.headers.append(std::pair<QByteArray, QByteArray>("Connection", "close"));
            reply.close = true;
        }
        return reply;
    };
    QVERIFY(useOwnNode());
    // The identity reads take connections of their own.
    const int before = node->connections;
    // Finished before the second request is sent, so that its connection is free to be used again.
    const auto first = post(u"get_info"_s, "{}");
    QVERIFY(QTest::qWaitFor([&first] { return first->done(); }, 10000));
    QVERIFY(first->body.contains("node"));
    if (dropped)
        node->dropConnections(); // the bridge has no event loop turn to notice it before it sends
    const auto next = post(second, "{}");
    QVERIFY(QTest::qWaitFor([&next] { return next->done(); }, 10000));
    QVERIFY(next->body.contains("node"));
    QCOMPARE(node->connections - before, connections);
    // For get_info both requests have the same path, which makes 2. The one sent on a dropped
    // connection is counted once, since the node did not read it the first time.
    QCOMPARE(node->count(second.toLatin1()), second == u"get_info"_s ? 2 : 1);
    QCOMPARE(gateway->requests.size(), 0);
}

void TstNodeBridge::keptConnectionsAtOnce()
{
    // Requests in flight together each need a connection of their own; the
    // next burst finds all of them open again.
    node->handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{200, R"({"status":"OK","from":"node"})"};
        // Keeps the first replies back until the whole burst has been posted, so that no
        // connection becomes free early and serves two requests.
        reply.delayMs = 100;
        return reply;
    };
    QVERIFY(useOwnNode());
    const int before = node->connections;
    constexpr int burst = 12;
    // The first round opens 12 connections and the second must find them: the total stays 12,
    // where opening anew would make 24 and keeping just one would make 23.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (int i = 0; i < burst; ++i)
            outcomes.push_back(post(u"get_info"_s, "{}"));
        QVERIFY(QTest::qWaitFor(
            [&outcomes] { return std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) { return o->done(); }); },
            20000));
        for (const auto &outcome : outcomes)
            QVERIFY(outcome->body.contains("node"));
    }
    QCOMPARE(node->connections - before, burst);
    QCOMPARE(gateway->requests.size(), 0);
}

void TstNodeBridge::keptConnectionExpires()
{
    zarn_bridge::Timings timings;
    // Short enough for the test to wait for, and long enough to look at the open connection before
    // it goes.
    timings.keptConnectionMs = 2000;
    restartWith(timings);
    node->handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity")) {
            answer->close = true; // the identity reads' connections are not the ones watched here
            return *answer;
        }
        return FakeReply{200, R"({"status":"OK","from":"node"})"};
    };
    QVERIFY(useOwnNode());
    // The identity connections must be gone first. Otherwise the count of 1 below might be one of
    // theirs and the wait for 0 would measure the wrong one.
    QTRY_COMPARE_WITH_TIMEOUT(node->openConnections(), 0, 20000);
    const auto first = post(u"get_info"_s, "{}");
    QVERIFY(QTest::qWaitFor([&first] { return first->done(); }, 10000));
    QElapsedTimer unused;
    unused.start();
    // The reply has been delivered and its connection is still open: it is being kept, and the
    // clock below measures for how long.
    QCOMPARE(node->openConnections(), 1);
    // Closed by the bridge once it was unused for its time, not before. The
    // clock started after the bridge had put it aside, which may have been
    // a moment earlier on a busy machine; half the time is far from "at once".
    QTRY_COMPARE_WITH_TIMEOUT(node->openConnections(), 0, 30000);
    QVERIFY2(unused.elapsed() >= timings.keptConnectionMs / 2, qPrintable(QString::number(unused.elapsed())));
}

void TstNodeBridge::lateReply_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<bool>("throughServer");

    // Offering a node is already a change of route, before its check has passed. The request at
    // the gateway is dropped even though the gateway goes on serving.
    QTest::newRow("gateway, then an own node is offered") << false << false;
    QTest::newRow("own node, then it is withdrawn") << true << false;
    QTest::newRow("through the server") << false << true;
}

void TstNodeBridge::lateReply()
{
    QFETCH(bool, ownNode);
    QFETCH(bool, throughServer);

    node->handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request))
            return *answer;
        FakeReply reply{200, R"({"status":"OK","from":"node"})"};
        // Leaves 400 ms in which the upstream has the request and the caller has no answer. The
        // route is changed in that gap.
        reply.delayMs = 400;
        return reply;
    };
    gateway->handler = [](const FakeRequest &) {
        FakeReply reply = gatewayReply(R"({"status":"OK","from":"gateway"})");
        reply.delayMs = 400;
        return reply;
    };
    if (ownNode)
        QVERIFY(useOwnNode());
    FakeDaemon &upstream = ownNode ? *node : *gateway;

    std::unique_ptr<Client> client;
    std::shared_ptr<Outcome> reply;
    if (throughServer) {
        client = std::make_unique<Client>(bridge->serverPort());
        client->send(request("/get_info", "{}"));
    } else {
        reply = post(u"get_info"_s, "{}");
    }
    // The route may change only once the request has arrived. Changed earlier, the request could
    // go to the new route, and nothing would be late.
    QVERIFY(QTest::qWaitFor([&upstream] { return upstream.count("get_info") == 1; }, 10000));
    bridge->setLocalEndpoint(ownNode ? QString() : node->endpoint());

    if (throughServer) {
        // The request did not ask for the connection to close. The bridge closes it because the
        // request failed.
        QVERIFY(client->waitClosed());
        QCOMPARE(client->answer().status(), 503);
    } else {
        QVERIFY(QTest::qWaitFor([&reply] { return reply->done(); }, 10000));
        settle();
        // Still 1 after settle(), so the late answer of the old route did not run the callback a
        // second time.
        QCOMPARE(reply->calls, 1);
        QCOMPARE(reply->body, QByteArray());
    }
    // Dropped, not tried again somewhere else.
    QCOMPARE(gateway->count("get_info") + node->count("get_info"), 1);
}

void TstNodeBridge::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    QTest::newRow("GET") << QByteArray("GET /get_info HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405;
    QTest::newRow("method in lower case") << QByteArray("post /get_info HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}")
                                          << 405;
    QTest::newRow("two spaces") << QByteArray("POST  /get_info HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}") << 405;
    QTest::newRow("target without slash") << QByteArray("POST get_info HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}")
                                          << 405;
    QTest::newRow("path with a query") << request("/get_info?a=b", "{}") << 404;
    QTest::newRow("unknown path") << request("/stop_daemon", "{}") << 404;
    // Fine as a path and refused as a JSON-RPC method: the two have lists of their own.
    QTest::newRow("get_transactions as a method") << request("/json_rpc", R"({"method":"get_transactions"})") << 404;
    QTest::newRow("json-rpc without a body") << request("/json_rpc", {}) << 404;
    // The first name would be allowed and the second not. A reader that took either one might
    // disagree with the daemon about which is meant, so the body is refused whole.
    QTest::newRow("json-rpc method named twice")
        << request("/json_rpc", R"({"method":"get_info","method":"flush_txpool"})") << 404;
    QTest::newRow("transfer encoding") << request("/get_info", "{}", "Transfer-Encoding: chunked\r\n") << 400;
    // The two rows before and after this one give 400 for a doubtful framing. Here the unreadable
    // length stands first and decides, so the answer is 413.
    QTest::newRow("bad content length before transfer encoding")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: no\r\nTransfer-Encoding: chunked\r\n\r\n") << 413;
    QTest::newRow("two content lengths") << request("/get_info", "{}", "Content-Length: 2\r\n") << 400;
    QTest::newRow("no content length") << QByteArray("POST /get_info HTTP/1.1\r\n\r\n{}") << 411;
    // One byte more than 2 MiB. No body follows, so the refusal rests on the number alone and does
    // not wait for data.
    QTest::newRow("content length past the limit")
        << QByteArray("POST /get_blocks.bin HTTP/1.1\r\nContent-Length: 2097153\r\n\r\n") << 413;
    QTest::newRow("content length negative") << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: -1\r\n\r\n")
                                             << 413;
    QTest::newRow("content length not a number")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: two\r\n\r\n") << 413;
    // One byte past the limit of 16384, in a request that is otherwise good;
    // segmentedHeaderBlock() has the block of exactly 16384 that passes.
    QTest::newRow("header block past the limit") << requestWithHeaderBlock(16385, "{}") << 413;
    // There is no blank line at all. The server must give up when the bytes pass the limit instead
    // of waiting for an end of the header block.
    QTest::newRow("no header block end in sight") << QByteArray(16400, 'a') << 413;
}

void TstNodeBridge::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);

    // No request here asks for the close, apart from the one with the padded header block.
    // exchange() returning an answer shows that a refusal ends the connection.
    const HttpAnswer answer = exchange(bytes);
    QCOMPARE(answer.status(), status);
    // Compared byte for byte, so a refusal also carries no body and no detail of what was wrong.
    // The status is compared first to give the shorter message when it differs.
    QCOMPARE(answer.raw,
             "HTTP/1.1 " + QByteArray::number(status)
                 + " Error\r\nContent-Type: application/json\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QCOMPARE(gateway->requests.size(), 0);
}

void TstNodeBridge::noUpstream_data()
{
    QTest::addColumn<QString>("upstream");

    QTest::newRow("gateway not listening") << u"closed"_s;
    QTest::newRow("gateway without identity headers") << u"anonymous"_s;
    QTest::newRow("own node answering an empty body") << u"empty"_s;
}

void TstNodeBridge::noUpstream()
{
    QFETCH(QString, upstream);

    if (upstream == u"closed"_s) {
        // The bridge keeps its address, so connecting fails as with a gateway that is down.
        gateway->close();
    } else if (upstream == u"anonymous"_s) {
        gateway->handler = [](const FakeRequest &) { return FakeReply{200, R"({"status":"OK"})"}; };
    } else {
        // Through post() an empty answer of the own node is passed on as it is. Through the server
        // the same answer becomes a 503, since an empty 200 would tell the client nothing.
        node->handler = [](const FakeRequest &request) {
            if (auto answer = FakeDaemon::identity(request))
                return *answer;
            return FakeReply{200, {}};
        };
        QVERIFY(useOwnNode());
    }
    // A plain request that would leave the connection open on success; the close comes from the
    // failure.
    const HttpAnswer answer = exchange(request("/get_info", "{}"));
    QCOMPARE(answer.raw,
             QByteArray("HTTP/1.1 503 Error\r\nContent-Type: application/json\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n"));
}

void TstNodeBridge::requestsPerConnection_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("kept"); // the connection serves the second request too

    // Has no Connection header, so the version alone decides: HTTP/1.0 closes after the answer
    // where HTTP/1.1 would stay open.
    const QByteArray http10 = "POST /get_height HTTP/1.0\r\nContent-Length: 2\r\n\r\n{}";
    for (const bool ownNode : {false, true}) {
        const QByteArray route = ownNode ? "own node: " : "gateway: ";
        QTest::newRow(route + "client asking to close") << ownNode << closingRequest("/get_height", "{}") << false;
        // The option stands second in a list and with a capital letter. Comparing the whole header
        // value with "close" would miss it.
        QTest::newRow(route + "close among other options")
            << ownNode << request("/get_height", "{}", "Connection: TE, Close\r\n") << false;
        QTest::newRow(route + "HTTP/1.0") << ownNode << http10 << false;
        QTest::newRow(route + "HTTP/1.1, kept") << ownNode << request("/get_height", "{}") << true;
        QTest::newRow(route + "HTTP/1.1, kept by name")
            << ownNode << request("/get_height", "{}", "Connection: keep-alive\r\n") << true;
    }
}

void TstNodeBridge::requestsPerConnection()
{
    QFETCH(bool, ownNode);
    QFETCH(QByteArray, first);
    QFETCH(bool, kept);

    // The first request's answer is slow, the second's at once: each answer
    // still follows its own request.
    const auto answer = [](const FakeRequest &request) {
        FakeReply reply{200, "{\"status\":\"OK\",\"path\":\"" + request.daemonPath() + "\"}"};
        // If the second request were sent on at once, its quick answer would overtake this one.
        // The order of the answers then shows whether the bridge keeps them in line.
        if (request.daemonPath() == "get_height")
            reply.delayMs = 300;
        return reply;
    };
    answerOnBothRoutes(answer);
    if (ownNode)
        QVERIFY(useOwnNode());
    FakeDaemon &upstream = ownNode ? *node : *gateway;

    // Both requests in one write: the second waits in the connection until
    // the first is answered.
    Client client(bridge->serverPort());
    // The second request asks for the close, so waitClosed() ends in both kinds of rows: after one
    // answer where the first closes, after two where the connection is kept.
    client.send(first + closingRequest("/get_info", "{}"));
    QVERIFY(client.waitClosed());
    const QList<HttpAnswer> answers = client.answer().split();
    QCOMPARE(answers.size(), kept ? 2 : 1);
    QCOMPARE(answers.first().status(), 200);
    QCOMPARE(answers.first().body(), QByteArray(R"({"status":"OK","path":"get_height"})"));
    // The header has to agree with what the connection does. A client told nothing would send its
    // next request into a closed connection.
    QCOMPARE(answers.first().head().contains("\r\nConnection: close\r\n"), !kept);
    if (kept) {
        QCOMPARE(answers.last().status(), 200);
        QCOMPARE(answers.last().body(), QByteArray(R"({"status":"OK","path":"get_info"})"));
        QVERIFY(answers.last().head().contains("\r\nConnection: close\r\n"));
    }
    // Where the first request closes the connection, the second one is already in the server's
    // hands and must still not be sent upstream.
    QCOMPARE(upstream.count("get_info"), kept ? 1 : 0);
    QCOMPARE(upstream.count("get_height"), 1);
}

void TstNodeBridge::keptClientConnection_data()
{
    QTest::addColumn<bool>("ownNode");
    QTest::addColumn<QString>("end"); // how the second answer ends the connection

    for (const bool ownNode : {false, true}) {
        const QByteArray route = ownNode ? "own node: " : "gateway: ";
        QTest::newRow(route + "third request after a pause") << ownNode << u"third"_s;
        QTest::newRow(route + "refusal closes") << ownNode << u"refusal"_s;
        // An answer of failure closes the connection just as a refusal does, so a request queued
        // behind it is lost and the client has to send it again.
        QTest::newRow(route + "failure closes") << ownNode << u"failure"_s;
    }
}

void TstNodeBridge::keptClientConnection()
{
    QFETCH(bool, ownNode);
    QFETCH(QString, end);

    // Block-sized answers go to the client as they arrive from the own node;
    // the connection serves the next request once one is whole.
    const QByteArray blocks = allBytes(8192); // 2 MiB
    const auto answer = [blocks](const FakeRequest &request) {
        if (request.daemonPath() == "get_blocks.bin")
            return FakeReply{200, blocks};
        // Fails at whichever upstream is the route. On the own node's route the bridge then asks
        // the gateway, which is made to fail as well further down.
        if (request.daemonPath() == "get_outs.bin")
            return FakeReply{500, {}};
        return FakeReply{200, R"({"status":"OK","height":5})"};
    };
    answerOnBothRoutes(answer);
    if (ownNode)
        QVERIFY(useOwnNode());

    Client client(bridge->serverPort());
    const auto waitAnswers = [&client](int count) {
        return QTest::qWaitFor(
            [&] {
                const QList<HttpAnswer> answers = client.answer().split();
                // A closed connection ends the wait early instead of after 30 seconds, which is
                // why each call is followed by a check that it is still open. Otherwise the last
                // answer must have the length it announced, since split() also returns one that is
                // still arriving.
                return client.closed()
                    || (answers.size() == count && answers.last().body().size() == answers.last().contentLength());
            },
            30000);
    };
    client.send(request("/get_blocks.bin", "q"));
    QVERIFY(waitAnswers(1));
    QVERIFY(!client.closed());
    // Sent after the large answer is whole: the connection must have returned to reading requests
    // once the body had passed through.
    client.send(request("/get_height", "{}"));
    QVERIFY(waitAnswers(2));
    QVERIFY(!client.closed());

    if (end == u"third"_s) {
        client.send(closingRequest("/get_height", "{}"));
    } else if (end == u"refusal"_s) {
        // Both in one write, so the good request is there when the first is refused. It must stay
        // unanswered, which the count of three answers and the count of get_height show.
        client.send(request("/stop_daemon", "{}") + request("/get_height", "{}"));
    } else {
        // Without this the own node's failure would be made good by the gateway. This reply also
        // lacks the identity headers, so it counts as a failure twice over.
        gateway->handler = [](const FakeRequest &) { return FakeReply{500, {}}; };
        client.send(request("/get_outs.bin", "q") + request("/get_height", "{}"));
    }
    QVERIFY(client.waitClosed());
    const QList<HttpAnswer> answers = client.answer().split();
    QCOMPARE(answers.size(), 3);
    QCOMPARE(answers.at(0).status(), 200);
    QVERIFY(answers.at(0).body() == blocks);
    QCOMPARE(answers.at(1).body(), QByteArray(R"({"status":"OK","height":5})"));
    const int status = end == u"third"_s ? 200 : end == u"refusal"_s ? 404 : 503;
    QCOMPARE(answers.at(2).status(), status);
    QVERIFY(answers.at(2).head().contains("\r\nConnection: close\r\n"));
    // The second answer took one get_height. The third row adds one more; in the others the
    // request behind the failed one has not been forwarded.
    QCOMPARE((ownNode ? *node : *gateway).count("get_height"), end == u"third"_s ? 2 : 1);
}

void TstNodeBridge::slowClientOfAStream_data()
{
    QTest::addColumn<bool>("leaves"); // the client closes its connection half-way

    QTest::newRow("reads slowly to the end, then asks again") << false;
    QTest::newRow("leaves half-way") << true;
}

void TstNodeBridge::slowClientOfAStream()
{
    QFETCH(bool, leaves);

    // A body larger than every buffer on its way: the facade has to wait for
    // the client, and the bytes must reach it whole and in order, however
    // they travel meanwhile.
    const QByteArray blocks = allBytes(48 * 1024); // 12 MiB
    node->handler = [blocks](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        if (request.daemonPath() == "get_blocks.bin")
            return FakeReply{200, blocks};
        return FakeReply{200, R"({"status":"OK","height":5})"};
    };
    QVERIFY(useOwnNode());

    QTcpSocket client;
    // The socket stops taking bytes from the system once it holds this much. The system's buffers
    // then fill up and the bridge has to stop sending, which a client without this limit would not
    // bring about.
    client.setReadBufferSize(262144);
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), bridge->serverPort());
    QVERIFY(client.waitForConnected(10000));
    client.write(request("/get_blocks.bin", "q"));
    client.flush();
    // Reads a quarter MiB at a time, with pauses in between.
    QByteArray received;
    QTimer pace;
    pace.setInterval(5);
    // Takes at most one quarter MiB each time, so the 12 MiB need at least 48 turns, with the
    // bridge held back in between.
    QObject::connect(&pace, &QTimer::timeout, &client, [&] { received += client.read(262144); });
    pace.start();
    const auto whole = [&] {
        const HttpAnswer answer{received};
        // The length is -1 until the head is complete, so the first half keeps an empty start from
        // counting as whole.
        return answer.contentLength() >= 0 && answer.body().size() >= answer.contentLength();
    };
    if (leaves) {
        QVERIFY(QTest::qWaitFor([&] { return received.size() > blocks.size() / 2; }, 60000));
        pace.stop();
        // Closes at once and throws away what is buffered, with roughly half of the body still to
        // come.
        client.abort();
        // The facade lets the node's connection go with the cut reply, and
        // serves the next client as before.
        Client next(bridge->serverPort());
        next.send(closingRequest("/get_height", "{}"));
        QVERIFY(next.waitClosed(30000));
        QCOMPARE(next.answer().status(), 200);
        QVERIFY(next.answer().body().contains("\"height\":5"));
        return;
    }
    QVERIFY2(QTest::qWaitFor(whole, 120000), QByteArray::number(received.size()).constData());
    const HttpAnswer answer{received};
    QCOMPARE(answer.status(), 200);
    QCOMPARE(answer.contentLength(), blocks.size());
    QVERIFY(answer.body() == blocks);
    // The request did not ask for a close, so the slow client can go on using its connection after
    // the long body.
    QVERIFY(client.state() == QAbstractSocket::ConnectedState);

    // whole() looks at everything received, so the first answer has to go before the second can be
    // judged. The timer goes on reading into the same buffer.
    received.clear();
    client.write(closingRequest("/get_height", "{}"));
    client.flush();
    QVERIFY(QTest::qWaitFor(whole, 30000));
    QCOMPARE(HttpAnswer{received}.status(), 200);
    QVERIFY(HttpAnswer{received}.body().contains("\"height\":5"));
}

void TstNodeBridge::splicedBody_data()
{
    QTest::addColumn<QByteArray>("sent");    // the node's body, after its head
    QTest::addColumn<qint64>("announced");   // by the node, and to the client
    QTest::addColumn<int>("trickleMs");      // the node sends one more byte this often after it
    QTest::addColumn<bool>("nodeCloses");    // after `sent`
    QTest::addColumn<QByteArray>("expected"); // the body the client gets, whole when as long as announced

    // 4096 times 256 bytes. The first row sends 12 bytes more than this and announces exactly
    // this; the others announce three times as much as they send.
    const QByteArray blocks = allBytes(4096); // 1 MiB, more than the pipe holds
    // The body's end comes long after its head, with more behind it in the
    // same segment, and the node goes on sending: not one byte past the
    // announced length goes further.
    QTest::newRow("bytes past the announced length")
        << blocks + "past the end" << qint64(blocks.size()) << 5 << false << blocks;
    // Once part of a body is out, the client loses its connection short of
    // the announced length, and what it got is the body's start.
    QTest::newRow("node closes short of the announced length")
        << blocks << qint64(3 * blocks.size()) << 0 << true << blocks;
    // Nothing closes the connection here. The end comes from the wait for the own node, which the
    // test sets to 2 seconds so that silence is noticed in time.
    QTest::newRow("node falls silent short of the announced length")
        << blocks << qint64(3 * blocks.size()) << 0 << false << blocks;
}

void TstNodeBridge::splicedBody()
{
    QFETCH(QByteArray, sent);
    QFETCH(qint64, announced);
    QFETCH(int, trickleMs);
    QFETCH(bool, nodeCloses);
    QFETCH(QByteArray, expected);

    zarn_bridge::Timings timings;
    // Long enough for the rows that end by themselves, and the thing that ends the row in which
    // the node stays silent.
    timings.ownNodeMs = 2000;
    restartWith(timings);
    node->handler = [=](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{200, sent};
        reply.announcedLength = announced;
        reply.trickleMs = trickleMs;
        reply.close = nodeCloses;
        return reply;
    };
    QVERIFY(useOwnNode());
    Client client(bridge->serverPort());
    client.send(closingRequest("/get_blocks.bin", "q"));
    QVERIFY(client.waitClosed(30000));
    const HttpAnswer answer = client.answer();
    QCOMPARE(answer.status(), 200);
    QCOMPARE(answer.contentLength(), announced);
    if (expected.size() == announced) {
        QVERIFY(answer.body() == expected);
    } else {
        // How much of the sent part reaches the client before the cut is left open, so the check
        // is for a true beginning of the body and for less than was announced.
        QVERIFY(answer.body().size() < announced);
        QVERIFY(expected.startsWith(answer.body()));
    }
}

void TstNodeBridge::splicedBodyLeavesNoPipe_data()
{
    QTest::addColumn<bool>("leaves"); // the client closes its connection half-way

    QTest::newRow("client reads to the end") << false;
    QTest::newRow("client leaves half-way") << true;
}

void TstNodeBridge::splicedBodyLeavesNoPipe()
{
    QFETCH(bool, leaves);

    // Large enough that the body is still under way when the client has read half of it, the
    // moment at which the pipes are counted.
    const QByteArray blocks = allBytes(32 * 1024); // 8 MiB
    node->handler = [blocks](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        return FakeReply{200, blocks};
    };
    QVERIFY(useOwnNode());
    // Taken after the node has been accepted, so that what start-up and the identity check have
    // opened is part of the base and not taken for a leak.
    const int pipesBefore = zarn_test::openPipes();

    QTcpSocket client;
    client.setReadBufferSize(262144);
    client.connectToHost(QHostAddress(QHostAddress::LocalHost), bridge->serverPort());
    QVERIFY(client.waitForConnected(10000));
    client.write(request("/get_blocks.bin", "q"));
    client.flush();
    QByteArray received;
    QTimer pace;
    pace.setInterval(5);
    QObject::connect(&pace, &QTimer::timeout, &client, [&] { received += client.read(262144); });
    pace.start();
    // Under way, the body passes through a pipe of the client's connection.
    QVERIFY(QTest::qWaitFor([&] { return received.size() > blocks.size() / 2; }, 60000));
    // Without this the test could pass for the wrong reason: a body that never went through a pipe
    // leaves none behind either.
    QVERIFY(zarn_test::openPipes() > pipesBefore);
    if (leaves) {
        pace.stop();
        client.abort();
    } else {
        QVERIFY(QTest::qWaitFor([&] { return HttpAnswer{received}.body().size() >= blocks.size(); }, 60000));
        QVERIFY(HttpAnswer{received}.body() == blocks);
        // The connection was kept, so the client has to end it. The pipe belongs to the connection
        // and may stay open until then.
        client.disconnectFromHost();
    }
    // The pipe goes with the connection.
    QVERIFY2(QTest::qWaitFor([&] { return zarn_test::openPipes() == pipesBefore; }, 30000),
             QByteArray::number(zarn_test::openPipes() - pipesBefore).constData());
}

void TstNodeBridge::bodyWithoutDescriptorsForAPipe()
{
    // 3 x 4096 x 256 bytes, so the body is too large to go out in one piece and has to be passed
    // on in several.
    const QByteArray blocks = allBytes(3 * 4096); // 3 MiB
    node->handler = [blocks](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        if (request.daemonPath() == "get_blocks.bin")
            return FakeReply{200, blocks};
        return FakeReply{200, R"({"status":"OK","height":5})"};
    };
    QVERIFY(useOwnNode());
    // A first request leaves the client's connection and one to the node
    // open, so that the next needs no new descriptor.
    Client client(bridge->serverPort());
    client.send(request("/get_height", "{}"));
    // The answer must be whole enough to have a body, and the connection must be idle again,
    // before the descriptors are taken away.
    QVERIFY(QTest::qWaitFor([&] { return client.answer().split().size() == 1 && client.answer().body().size() > 0; },
                            10000));
    // The client may have its answer before the node has finished its own side. Waiting here makes
    // sure the node's connection is free to be used again.
    QVERIFY(QTest::qWaitFor([&] { return node->replied == node->requests.size(); }, 10000));
    const int pipesBefore = zarn_test::openPipes();
    // answer() would otherwise start with the first reply, and the status and length below would
    // be read from that one.
    client.received.clear();

    // No descriptor is free below the limit: the facade cannot make a pipe,
    // and passes the body on as it did before it had one.
    zarn_test::NoFreeDescriptor noneFree;
    // If descriptors were still to be had, the bridge could make its pipe and the test would show
    // nothing.
    QVERIFY(noneFree.active());
    client.send(closingRequest("/get_blocks.bin", "q"));
    QVERIFY(client.waitClosed(30000));
    // Descriptors are given back before the results are looked at, so that the checks and whatever
    // follows can open files again.
    QVERIFY(noneFree.restore());
    const HttpAnswer answer = client.answer();
    QCOMPARE(answer.status(), 200);
    QCOMPARE(answer.contentLength(), blocks.size());
    QVERIFY(answer.body() == blocks);
    // A failed attempt to make a pipe must not leave half of one behind.
    QCOMPARE(zarn_test::openPipes(), pipesBefore);
}

void TstNodeBridge::segmentedHeaderBlock_data()
{
    QTest::addColumn<qsizetype>("headerBytes");
    QTest::addColumn<qsizetype>("split");
    QTest::addColumn<int>("status");

    // The first read holds more than 16384 bytes without a complete blank line. The limit is for
    // the header block, so bytes that may belong to the blank line must not count against it.
    QTest::newRow("block at the limit, first read one byte past it") << qsizetype(16384) << qsizetype(16385) << 200;
    // The furthest case of the same kind: three of the blank line's four bytes are there and one
    // is missing.
    QTest::newRow("block at the limit, first read three bytes past it") << qsizetype(16384) << qsizetype(16387)
                                                                        << 200;
    QTest::newRow("block at the limit, first read ends on it") << qsizetype(16384) << qsizetype(16384) << 200;
    // The first read has the same length as in the row before and cannot be refused yet. The next
    // byte is another of the block and not the start of the blank line, and that settles it.
    QTest::newRow("block past the limit, first read ends on the limit") << qsizetype(16385) << qsizetype(16384)
                                                                        << 413;
    // A split at 0 sends nothing first and then everything in one write, so the complete block is
    // there to be measured.
    QTest::newRow("block past the limit, in one read") << qsizetype(16385) << qsizetype(0) << 413;
}

void TstNodeBridge::segmentedHeaderBlock()
{
    QFETCH(qsizetype, headerBytes);
    QFETCH(qsizetype, split);
    QFETCH(int, status);

    const QByteArray bytes = requestWithHeaderBlock(headerBytes, "{}");
    Client client(bridge->serverPort());
    client.send(bytes.left(split));
    // Let the server read the first part on its own.
    settle();
    // No row may be refused on its first part, not even the two that end in 413, because the block
    // could still end within the limit.
    QVERIFY(!client.closed());
    client.send(bytes.mid(split));
    QVERIFY(client.waitClosed());
    QCOMPARE(client.answer().status(), status);
}

void TstNodeBridge::badClientsDoNotBlockOthers()
{
    // Waits far longer than the good client's wait for its answer: an
    // answer held up until a bad client timed out would miss it.
    zarn_bridge::Timings timings;
    // Two minutes for each wait, against the 15 seconds exchange() allows. None of the bad clients
    // below is therefore cleared away by a time-out while the good one waits.
    timings.ownNodeMs = timings.gatewayMs = timings.connectionLifeMs = 120000;
    restartWith(timings);
    gateway->handler = [](const FakeRequest &) {
        FakeReply reply = gatewayReply(R"({"status":"OK","height":9})");
        reply.delayMs = 300;
        return reply;
    };
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    std::vector<std::unique_ptr<Client>> clients;
    auto open = [&](const QByteArray &bytes) {
        // Held by pointer, since the growing vector would otherwise move clients whose sockets
        // refer back to them. The returned address stays valid for the later abort.
        clients.push_back(std::make_unique<Client>(bridge->serverPort()));
        clients.back()->send(bytes);
        return clients.back().get();
    };
    for (int i = 0; i < 12; ++i) {
        // Between 1 and 40000 bytes. Depending on its length, the noise may stay below the limit
        // for a header block or go past it.
        QByteArray noise(1 + random.bounded(40000), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        open(noise);
    }
    open(QByteArray(100000, '\0'));
    // These stop at different points: in the body with 1 byte of 100, in the middle of a header
    // name, and, with the empty one, before the first byte. Each leaves the server waiting for
    // more.
    open("POST /get_info HTTP/1.1\r\nContent-Length: 100\r\n\r\n{");
    open("POST /get_info HTTP/1.1\r\nContent-Len");
    open(QByteArray());
    // Clients that leave as soon as they have sent, and while their request
    // is forwarded.
    for (int i = 0; i < 4; ++i)
        open(request("/get_info", "{}"))->socket.abort();
    for (int i = 0; i < 4; ++i) {
        Client *leaving = open(request("/get_height", "{}"));
        // 50 ms is well within the 300 ms the gateway takes, so the request is upstream when its
        // client goes. The timer is tied to the socket and falls away with it.
        QTimer::singleShot(50, &leaving->socket, [leaving] { leaving->socket.abort(); });
    }

    // The one good client comes last, behind all the others, and still gets its answer in time.
    const HttpAnswer answer = exchange(closingRequest("/get_height", "{}"));
    QCOMPARE(answer.status(), 200);

    // Let the answers for the clients that left arrive.
    settle();
    QVERIFY(bridge->isListening());

    // Stopping aborts every open connection, and the server starts again.
    bridge->stop();
    // Checked before the clients, so stop() has to take effect by the time it returns.
    QVERIFY(!bridge->isListening());
    for (const auto &client : clients)
        QVERIFY(client->waitClosed(5000));
    QVERIFY(bridge->start());
    // The port is asked for again on this call, so the test does not depend on the server coming
    // back on the same one.
    QCOMPARE(exchange(closingRequest("/get_height", "{}")).status(), 200);
}

void TstNodeBridge::publicRead_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("passes");

    const QByteArray ok = R"({"status":"OK","txs":[],"missed_tx":[]})";
    QTest::newRow("transactions") << u"get_transactions"_s << ok << true << true;
    QTest::newRow("key images") << u"is_key_image_spent"_s << QByteArray(R"({"status":"OK","spent_status":[0]})")
                                << true << true;
    QTest::newRow("status not OK") << u"get_transactions"_s << QByteArray(R"({"status":"Failed"})") << true << false;
    QTest::newRow("not json") << u"get_transactions"_s << QByteArray("OK") << true << false;
    // The filling alone is 2 MiB, so the JSON around it puts the reply past the limit. It is valid
    // and says OK, which leaves the size as the reason for the refusal.
    QTest::newRow("reply past 2 MiB") << u"get_transactions"_s
                                      << QByteArray(R"({"status":"OK","pad":")" + QByteArray(2097152, 'p') + "\"}")
                                      << true << false;
    QTest::newRow("other method") << u"get_info"_s << ok << false << false;
    // A reply is ready at the gateway in both rows that send nothing, so an empty result shows
    // that the method was turned down and not that the network failed.
    QTest::newRow("raw transaction") << u"send_raw_transaction"_s << ok << false << false;
}

void TstNodeBridge::publicRead()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, reply);
    QFETCH(bool, sent);
    QFETCH(bool, passes);

    gateway->handler = [reply](const FakeRequest &) { return gatewayReply(reply); };
    const QJsonObject params{{u"txs_hashes"_s, QJsonArray{QString(64, u'a')}}, {u"decode_as_json"_s, false}};
    // Counted so that both a second call and a missing one are noticed. The object alone could not
    // tell a refusal from no answer at all.
    int calls = 0;
    QJsonObject result;
    bridge->publicRead(method, params, [&](const QJsonObject &object) {
        ++calls;
        result = object;
    });
    if (!sent) {
        // Refused at once, before anything is sent.
        QCOMPARE(calls, 1);
        QVERIFY(result.isEmpty());
        settle();
        QCOMPARE(gateway->requests.size(), 0);
        return;
    }
    QVERIFY(QTest::qWaitFor([&calls] { return calls > 0; }, 10000));
    QCOMPARE(gateway->requests.size(), 1);
    QCOMPARE(gateway->requests.first().route, method.toLatin1());
    // The parameters are sent as the whole body, without a JSON-RPC envelope, and the method name
    // is the route.
    QCOMPARE(gateway->requests.first().body, compact(params));
    QCOMPARE(result, passes ? QJsonDocument::fromJson(reply).object() : QJsonObject());
}

void TstNodeBridge::blockCount_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("height");

    QTest::newRow("height") << QByteArray(R"({"status":"OK","height":5})") << qint64(5);
    QTest::newRow("first block") << QByteArray(R"({"status":"OK","height":1})") << qint64(1);
    // A height of 0 is treated like a failure. It also keeps 0 free to mean "not answered yet" for
    // callers that wait as this test does.
    QTest::newRow("no blocks") << QByteArray(R"({"status":"OK","height":0})") << qint64(-1);
    QTest::newRow("status not OK") << QByteArray(R"({"status":"BUSY","height":5})") << qint64(-1);
    QTest::newRow("height missing") << QByteArray(R"({"status":"OK"})") << qint64(-1);
    // A number in quotes is not converted; the field has to be a JSON number.
    QTest::newRow("height as text") << QByteArray(R"({"status":"OK","height":"5"})") << qint64(-1);
    QTest::newRow("not json") << QByteArray("5") << qint64(-1);
    // Both rows hold the same height and valid JSON, so the one byte between them is what decides.
    QTest::newRow("reply of 4096 bytes") << heightReply(5, 4096) << qint64(5);
    QTest::newRow("reply of 4097 bytes") << heightReply(5, 4097) << qint64(-1);
}

void TstNodeBridge::blockCount()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, height);

    gateway->handler = [reply](const FakeRequest &) { return gatewayReply(reply); };
    // Changes to the height or to -1 when the callback runs, which is what ends the wait below.
    qint64 result = 0;
    bridge->blockCount([&result](qint64 value) { result = value; });
    QVERIFY(QTest::qWaitFor([&result] { return result != 0; }, 10000));
    QCOMPARE(result, height);
    QCOMPARE(gateway->requests.first().route, QByteArray("get_height"));
    QCOMPARE(gateway->requests.first().body, QByteArray("{}"));
}

void TstNodeBridge::walletSide()
{
    QTemporaryDir directory;
    // The wallet has a bridge of its own, so the one from init() takes no part here. The node is
    // shared, and its counts show the wallet's requests.
    NativeWallet wallet(directory.path());
    QSignalSpy syncChanges(&wallet, &NativeWallet::syncChanged);

    // A new route makes the sync state start over.
    wallet.setLocalNodeEndpoint(node->endpoint());
    // Before any event loop turn: the wallet reports the change when the endpoint is set, without
    // waiting for the check.
    QVERIFY(syncChanges.count() >= 1);
    QCOMPARE(wallet.property("syncStatus").toString(), u"Ověřuji spojení a stav peněženky…"_s);
    // -1 stands for a chain height that is not known. Until the new route has answered, nothing
    // from an earlier one is shown.
    QCOMPARE(wallet.property("networkBlocks").toLongLong(), -1);
    // The identity check of the wallet's own bridge passes: a second change.
    QVERIFY(QTest::qWaitFor([&syncChanges] { return syncChanges.count() >= 2; }, 10000));

    // A closed wallet takes no daemon answers. The facade tells this thread
    // that the node served the read just before it hands the answer over:
    // once that has come and the process has settled (the wallet's facade
    // thread included), the answer has been here.
    QSignalSpy served(&wallet, &NativeWallet::routeReported);
    // One flag for both reads below. The first is sent and answered, the second is a method that
    // publicRead() refuses; a closed wallet passes on neither result.
    bool called = false;
    wallet.publicRead(u"get_transactions"_s, {{u"txs_hashes"_s, QJsonArray{QString(64, u'a')}}},
                      [&called](const QJsonObject &) { called = true; });
    wallet.publicRead(u"get_info"_s, {}, [&called](const QJsonObject &) { called = true; });
    QVERIFY(QTest::qWaitFor([&served] { return served.count() >= 1; }, 10000));
    QVERIFY(zarn_test::settleProcess());
    // The read did reach the node, so the silence of the callback is the wallet's doing and not a
    // request that was not sent.
    QCOMPARE(node->count("get_transactions"), 1);
    QCOMPARE(wallet.property("daemonRoute").toString(), u"ownNode"_s);
    QVERIFY(!called);
}

// A new wallet's scan starts at the chain height, which waits for an offered
// own node's check to end. The bound on that wait is made far longer than
// the test may take: the check's end, passed or failed, must end the wait,
// and a later ask must not wait for a check that is over.
void TstNodeBridge::newWalletHeight_data()
{
    QTest::addColumn<QString>("offer"); // %1: the node's port, %2: a port where nothing listens
    QTest::addColumn<QByteArray>("info"); // the node's get_info result, empty: its identity as it is
    QTest::addColumn<QByteArray>("header"); // its block 0 header, empty: the genesis
    QTest::addColumn<qint64>("height"); // -1: no route answers (no gateway here)

    // Each holds one wrong field, the network in the first and the genesis hash in the second. The
    // checks thus fail at their first and at their second question.
    const QByteArray otherNetwork = compact(with(FakeDaemon::mainnetInfo(), u"nettype"_s, u"testnet"_s));
    const QByteArray otherGenesis = compact(with(FakeDaemon::genesisHeader(), u"hash"_s, QString(64, u'c')));
    QTest::newRow("node passes its check") << u"http://127.0.0.1:%1"_s << QByteArray() << QByteArray() << qint64(7);
    QTest::newRow("node of another network") << u"http://127.0.0.1:%1"_s << otherNetwork << QByteArray() << qint64(-1);
    QTest::newRow("node of another genesis") << u"http://127.0.0.1:%1"_s << QByteArray() << otherGenesis << qint64(-1);
    // The word is a marker for the handler, which turns it into a status of 500. It is not sent as
    // an answer.
    QTest::newRow("node answering an error") << u"http://127.0.0.1:%1"_s << QByteArray("error") << QByteArray()
                                             << qint64(-1);
    // The check ends with a refused connection and not with an answer, and must release the
    // waiting height in the same way.
    QTest::newRow("nothing listening") << u"http://127.0.0.1:%2"_s << QByteArray() << QByteArray() << qint64(-1);
}

void TstNodeBridge::newWalletHeight()
{
    QFETCH(QString, offer);
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, header);
    QFETCH(qint64, height);

    node->handler = [info, header](const FakeRequest &request) {
        // The overrides come before the general identity answer. With both left empty the request
        // falls through to it and the node passes.
        if (request.rpcMethod() == u"get_info"_s && info == "error")
            return FakeReply{500, "{}"};
        if (request.rpcMethod() == u"get_info"_s && !info.isEmpty())
            return FakeDaemon::rpcResult(QJsonDocument::fromJson(info).object());
        if (request.rpcMethod() == u"get_block_header_by_height"_s && !header.isEmpty())
            return FakeReply{200, headerResult(QJsonDocument::fromJson(header).object())};
        if (auto answer = FakeDaemon::identity(request))
            return *answer;
        return FakeReply{200, R"({"status":"OK","height":7})"};
    };
    // Gives the number of a port whose listener is closed again when the lambda returns.
    const quint16 freePort = [] {
        QTcpServer server;
        server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        return server.serverPort();
    }();

    QTemporaryDir directory;
    NativeWallet wallet(directory.path());
    // The build's gateway may be another test's local network.
    wallet.dropGateway();
    // Ten minutes, against the 30 seconds each question is given. A wait that ran to its bound
    // would fail the test.
    wallet.setOwnNodeWait(600000);
    wallet.setLocalNodeEndpoint(
        offer.replace(u"%1"_s, QString::number(node->port())).replace(u"%2"_s, QString::number(freePort)));
    // The first question comes right after the offer, with the check still open, and the second
    // when it is over. Both must come to the same result.
    for (const char *ask : {"during the check", "after it"}) {
        qint64 answer = 0;
        wallet.chainHeight([&answer](qint64 value) { answer = value; });
        QVERIFY2(QTest::qWaitFor([&answer] { return answer != 0; }, 30000), ask);
        QCOMPARE(answer, height);
    }
    // Each of the two questions reads the height once. A node that failed its check is not asked
    // for it, although it would have answered 7.
    QCOMPARE(node->count("get_height"), height > 0 ? 2 : 0);
}

// Creating a wallet while the offered own node fails its check, with no
// gateway answering: refused with the network's text as soon as the check
// has failed, and no wallet is made on a height the wallet program guessed.
void TstNodeBridge::newWalletAfterRefusedNode()
{
    if (!zarn_test::standInPresent())
        QSKIP("the wallet RPC stand-in is not built");
    // Would give a height to anyone who asked, so the count of 0 at the end shows that the refused
    // node was left alone.
    node->handler = [](const FakeRequest &request) {
        if (request.rpcMethod() == u"get_info"_s)
            return FakeDaemon::rpcResult(with(FakeDaemon::mainnetInfo(), u"nettype"_s, u"testnet"_s));
        return FakeReply{200, R"({"status":"OK","height":7})"};
    };
    QTemporaryDir directory;
    NativeWallet wallet(directory.path());
    wallet.dropGateway();
    wallet.setOwnNodeWait(600000);
    wallet.setLocalNodeEndpoint(node->endpoint());
    wallet.access(u"vlastni-uzel-odmitnut"_s);
    // The request is taken up at once and then waits for the check. If it had ended here already,
    // the wait below would prove nothing.
    QVERIFY(wallet.isBusy());
    // A minute is far below the bound of ten, so it is the failed check that ends this wait.
    QVERIFY(QTest::qWaitFor([&wallet] { return !wallet.isBusy(); }, 60000));
    QCOMPARE(wallet.statusText(),
             u"Síť ZARN teď není dostupná, a tak novou peněženku nelze bezpečně založit. Zkus to znovu, až bude spojení."_s);
    QVERIFY(!wallet.isOpen());
    // Checked apart from isOpen(), since a wallet could have been written to disk without being
    // open.
    QVERIFY(!wallet.exists());
    QCOMPARE(node->count("get_height"), 0);
}

void TstNodeBridge::ownNodeTimeout()
{
    zarn_bridge::Timings timings;
    // Set on a new bridge before the node is offered. The identity check must be answered within
    // this time too, which the handler does at once.
    timings.ownNodeMs = 2000;
    restartWith(timings);
    node->handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request))
            return *answer;
        FakeReply reply;
        // The node takes the request and says nothing, so neither an error nor a closed connection
        // tells the bridge to go on.
        reply.silent = true;
        return reply;
    };
    QVERIFY(useOwnNode());
    QElapsedTimer clock;
    clock.start();
    const auto reply = post(u"get_transactions"_s, "{}");
    QVERIFY(QTest::qWaitFor([&reply] { return reply->done(); }, 30000));
    QVERIFY(reply->body.contains("gateway"));
    QCOMPARE(node->count("get_transactions"), 1);
    // The read was tried once at each place: the node's time ran out and the gateway then
    // answered, within the same call.
    QCOMPARE(gateway->count("get_transactions"), 1);
    // The node's silence ended it, not anything sooner.
    QVERIFY2(clock.elapsed() >= timings.ownNodeMs, qPrintable(QString::number(clock.elapsed())));
}

void TstNodeBridge::connectionLifetime()
{
    zarn_bridge::Timings timings;
    // Shorter than the waits for the upstreams have to be, so the end of the connection's life is
    // what the test sees.
    timings.connectionLifeMs = 1500;
    restartWith(timings);
    // A gateway that keeps sending, so that no transfer time-out ends the
    // forwarded request first.
    gateway->handler = [](const FakeRequest &) {
        FakeReply reply = gatewayReply({});
        // A million bytes at one each second would take days, so the reply cannot finish by
        // itself.
        reply.announcedLength = 1000000;
        reply.trickleMs = 1000;
        return reply;
    };
    QElapsedTimer clock;
    // Started before the first client connects. Each connection begins later than the clock, so
    // the measured time cannot be shorter than a full life for one that got it.
    clock.start();
    Client idle(bridge->serverPort());
    Client partial(bridge->serverPort());
    partial.send("POST /get_info HTTP/1.1\r\nContent-");
    Client waiting(bridge->serverPort());
    waiting.send(request("/get_info", "{}"));

    // Each ends at the end of its life, and not before: an idle one, one in
    // the middle of its header block, and one whose answer is still coming.
    for (Client *client : {&idle, &partial, &waiting}) {
        QVERIFY(client->waitClosed(30000));
        QVERIFY2(clock.elapsed() >= timings.connectionLifeMs, qPrintable(QString::number(clock.elapsed())));
    }
    // Not even a head has gone out. The gateway's reply was incomplete, and the client gets
    // nothing that could pass for an answer.
    QCOMPARE(waiting.answer().raw, QByteArray());
}

void TstNodeBridge::endedWithRequestsUnderWay()
{
    // The node answers only part of each reply, and the gateway nothing:
    // every request is still under way when the bridge ends.
    node->handler = [](const FakeRequest &request) {
        if (auto answer = FakeDaemon::identity(request); answer && request.body.contains("zarn-node-identity"))
            return *answer;
        FakeReply reply{200, QByteArray(1000, 'p')};
        // 1000 bytes out of 100000 and no close, so the reply stays open without an error.
        reply.announcedLength = 100000;
        return reply;
    };
    gateway->handler = [](const FakeRequest &) {
        FakeReply reply;
        reply.silent = true;
        return reply;
    };
    QVERIFY(useOwnNode());
    // Shared with the callbacks and not a plain local, so that one which did run after all would
    // still count safely.
    auto calls = std::make_shared<int>(0);
    // The last argument sends the second request to the gateway although the own node is the
    // route, so that one request hangs at each of them.
    for (const bool viaGateway : {false, true})
        bridge->post(u"get_blocks.bin"_s, "q", 16777216, [calls](const QByteArray &) { ++*calls; }, viaGateway);
    std::vector<std::unique_ptr<Client>> clients;
    // One client has part of a streamed body and the other is still in its header block, so the
    // bridge ends with connections in both states.
    for (const QByteArray &bytes : {request("/get_blocks.bin", "q"), QByteArray("POST /get_info HTTP/1.1\r\n")}) {
        clients.push_back(std::make_unique<Client>(bridge->serverPort()));
        clients.back()->send(bytes);
    }
    // Two at the node, one from post() and one from the client, and one at the gateway. Ending the
    // bridge before they arrived would test something else.
    QVERIFY(QTest::qWaitFor([this] { return node->count("get_blocks.bin") == 2 && gateway->requests.size() == 1; },
                            10000));
    // The streamed part must have reached the client, so that its connection is cut with a body
    // half delivered.
    QVERIFY(QTest::qWaitFor([&clients] { return clients.front()->answer().body().size() == 1000; }, 10000));

    // Ending waits for the facade's thread, which takes every connection
    // with it; the callbacks never run.
    bridge.reset();
    for (const auto &client : clients)
        QVERIFY(client->waitClosed(5000));
    // The same 1000 bytes as before: the end adds nothing, such as an error answer in the middle
    // of the body.
    QCOMPARE(clients.front()->answer().body().size(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(node->openConnections(), 0, 10000);
    // A callback that had been queued for this thread would run now. The count is checked after
    // it, so "never" covers what was still waiting.
    QCoreApplication::processEvents();
    QCOMPARE(*calls, 0);
}

// Runs with a QCoreApplication and no display. The include after it brings in the meta-object
// code, which a class with Q_OBJECT declared in a source file needs.
QTEST_GUILESS_MAIN(TstNodeBridge)
#include "tst_nodebridge.moc"
