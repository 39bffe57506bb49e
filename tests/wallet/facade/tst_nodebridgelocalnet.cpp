// The wallet RPC stand-in reads the chain through the daemon facade, which
// forwards to the localnet daemon stand-in: first over the gateway route
// (HTTPS, identity headers), then over the own-node route once the stand-in
// node has passed the identity check. Both stand-ins run on 127.0.0.1 on
// ports the system picks.
#include "facade/nodebridge.h"

#include <QAuthenticator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Listening on port 0 makes the system pick a port. The server closes as the function returns, so
// the number can be handed to a process that binds it itself. If listening fails, the result is 0.
quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return server.serverPort();
}

// Asks the process to end and kills it only after 5 seconds without an exit. A process that never
// started, or has already ended, is left alone, so this may be called after a failed start.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// POSTs a JSON object and waits for the JSON answer; an empty object on
// failure.
QJsonObject postJson(QNetworkAccessManager &network, const QUrl &url, const QJsonObject &body, int timeoutMs = 30000)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The wait runs the event loop, without which the reply could not finish. It lasts a second
    // longer than the transfer timeout, 31 s against the default 30 s, so a stalled request
    // normally ends through its own timeout and abort() is the last resort.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs + 1000))
        reply->abort();
    // Text that is no JSON object, including no text at all, parses to an empty object, so callers
    // see one kind of failure whatever went wrong.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return answer;
}

// The wallet RPC stand-in, started as the wallet core starts it, with the
// daemon facade as its daemon.
class WalletProgram
{
public:
    WalletProgram(const QString &directory, quint16 daemonPort)
        : port(freePort())
    {
        network.setProxy(QNetworkProxy::NoProxy);
        // The login is read when the server asks for it, not when the connection is made, so it
        // can be set up before the login file exists. The lambda holds this object's address, so
        // the object must stay where it was built.
        QObject::connect(&network, &QNetworkAccessManager::authenticationRequired, &network,
                         [this](QNetworkReply *, QAuthenticator *authenticator) {
                             authenticator->setUser(user);
                             authenticator->setPassword(password);
                         });
        process.setWorkingDirectory(directory);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(qEnvironmentVariable("ZARN_WALLET_RPC"),
                      {u"--wallet-dir"_s, directory, u"--rpc-bind-ip"_s, u"127.0.0.1"_s, u"--rpc-bind-port"_s,
                       QString::number(port), u"--daemon-address"_s, u"127.0.0.1:%1"_s.arg(daemonPort),
                       u"--rpc-ssl"_s, u"disabled"_s, u"--daemon-ssl"_s, u"disabled"_s,
                       u"--allow-mismatched-daemon-version"_s, u"--log-file"_s, directory + u"/wallet.log"_s,
                       u"--log-level"_s, u"0"_s});
        // The program writes its login to a file named after its port. Waiting for a size above 0
        // rather than for the file itself avoids reading it between creation and writing. After 15
        // seconds without it the password stays empty and ready() is false.
        const QString loginFile = directory + u"/monero-wallet-rpc.%1.login"_s.arg(port);
        if (!QTest::qWaitFor([&loginFile] { return QFile(loginFile).size() > 0; }, 15000))
            return;
        QFile login(loginFile);
        if (login.open(QIODevice::ReadOnly)) {
            const QString line = QString::fromUtf8(login.read(4096)).trimmed();
            user = line.section(u':', 0, 0);
            // Everything after the first colon belongs to the password, so "user:a:b" gives the
            // user "user" and the password "a:b".
            password = line.section(u':', 1);
        }
    }
    // Stopping here, before the members are destroyed, keeps the QProcess from being destroyed
    // while its program still runs.
    ~WalletProgram() { stop(process); }

    bool ready() const { return process.state() == QProcess::Running && !password.isEmpty(); }
    // The "result" object, or the whole answer when there is none.
    QJsonObject call(const QString &method, const QJsonObject &params = {})
    {
        const QJsonObject answer = postJson(network, QUrl(u"http://127.0.0.1:%1/json_rpc"_s.arg(port)),
                                            {{u"jsonrpc"_s, u"2.0"_s},
                                             {u"id"_s, u"0"_s},
                                             {u"method"_s, method},
                                             {u"params"_s, params}});
        // An RPC error carries no "result", so the caller gets the answer with its error in it.
        // That object is not empty, which lets a test check a method with an empty result by
        // isEmpty() and print the error otherwise.
        return answer.contains(u"result"_s) ? answer.value(u"result"_s).toObject() : answer;
    }

    QProcess process;

private:
    quint16 port;
    QNetworkAccessManager network;
    QString user;
    QString password;
};

} // namespace

// Both routes share one daemon process, its chain and one wallet directory. Each test builds its
// own bridge and wallet program, and the wallet files in the directory carry the wallet from the
// first test to the second.
class TstNodeBridgeLocalnet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // In this order: the second reads the wallet that the first funded.
    void gatewayRoute();
    void ownNodeRoute();

private:
    QJsonObject control(const QString &path, const QJsonObject &body = {});
    qint64 daemonHeight();

    // Declared before the daemon, so it is destroyed after it: the chain state and the TLS file
    // lie in this directory.
    QTemporaryDir directory;
    QProcess daemon;
    QNetworkAccessManager network;
    QString rpcEndpoint;
    QUrl gatewayUrl;
    QList<QSslCertificate> gatewayCertificate;
    // Set by gatewayRoute(); ownNodeRoute() fails at once while it is empty.
    QString address;
};

void TstNodeBridgeLocalnet::initTestCase()
{
    QVERIFY(directory.isValid());
    network.setProxy(QNetworkProxy::NoProxy);
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both ports are 0, so the daemon's first output line, a JSON object, is the only source of
    // the addresses used below. The tests compare exact heights, so the chain must not grow except
    // when a test mines.
    daemon.start(QStringLiteral(ZARN_SOURCE_DIR "/localnet/localnet-daemon"),
                 {u"--rpc-port"_s, u"0"_s, u"--gateway-port"_s, u"0"_s, u"--block-interval"_s, u"0"_s,
                  u"--state-dir"_s, directory.filePath(u"chain"_s), u"--tls-file"_s,
                  directory.filePath(u"tls.pem"_s)});
    QVERIFY2(QTest::qWaitFor([this] { return daemon.canReadLine(); }, 30000), "the daemon stand-in did not start");
    const QJsonObject started = QJsonDocument::fromJson(daemon.readLine()).object();
    rpcEndpoint = started.value(u"rpc"_s).toString();
    gatewayUrl = QUrl(started.value(u"gateway"_s).toString());
    QVERIFY(rpcEndpoint.startsWith(u"http://127.0.0.1:"_s));
    QCOMPARE(gatewayUrl.host(), u"127.0.0.1"_s);
    // A missing or unreadable file gives an empty list, which the size check catches here instead
    // of as a TLS failure later.
    gatewayCertificate = QSslCertificate::fromPath(started.value(u"tls_file"_s).toString());
    QCOMPARE(gatewayCertificate.size(), 1);
}

void TstNodeBridgeLocalnet::cleanupTestCase()
{
    stop(daemon);
}

QJsonObject TstNodeBridgeLocalnet::control(const QString &path, const QJsonObject &body)
{
    return postJson(network, QUrl(rpcEndpoint + u"/localnet/"_s + path), body);
}

qint64 TstNodeBridgeLocalnet::daemonHeight()
{
    // An answer without a whole-number height gives -1, which no test can mistake for a real chain
    // height.
    return control(u"status"_s).value(u"height"_s).toInteger(-1);
}

void TstNodeBridgeLocalnet::gatewayRoute()
{
    NodeBridge bridge(gatewayUrl, gatewayCertificate);
    QVERIFY(bridge.start());
    // Built after the bridge and so destroyed before it: the wallet program is stopped while its
    // daemon address is still served.
    WalletProgram wallet(directory.path(), bridge.serverPort());
    QVERIFY(wallet.ready());

    QVERIFY(wallet.call(u"create_wallet"_s, {{u"filename"_s, u"zarn"_s}, {u"password"_s, u"heslo"_s},
                                             {u"language"_s, u"English"_s}})
                .isEmpty());
    address = wallet.call(u"get_address"_s, {{u"account_index"_s, 0}}).value(u"address"_s).toString();
    QVERIFY(!address.isEmpty());

    // Enough blocks that the first rewards can be spent.
    QCOMPARE(control(u"mine"_s, {{u"blocks"_s, 70}, {u"address"_s, address}}).value(u"status"_s).toString(),
             u"OK"_s);
    const qint64 height = daemonHeight();
    // The height counts blocks, the genesis block included, so 70 mined blocks make it at least
    // 71.
    QVERIFY(height > 70);

    const QJsonObject refreshed = wallet.call(u"refresh"_s);
    QVERIFY2(refreshed.contains(u"blocks_fetched"_s), QJsonDocument(refreshed).toJson().constData());
    QCOMPARE(wallet.call(u"get_height"_s).value(u"height"_s).toInteger(), height);
    const QJsonObject balance = wallet.call(u"get_balance"_s);
    QVERIFY(balance.value(u"balance"_s).toInteger() > 0);
    // Rewards count in the balance before they may be spent. The unlocked part must be positive
    // too, as ownNodeRoute() pays from this wallet.
    QVERIFY(balance.value(u"unlocked_balance"_s).toInteger() > 0);
    // No local endpoint was set, so the answers above came over the gateway; an own node here
    // would mean the test had proved the wrong route.
    QVERIFY(bridge.ownNode().isEmpty());
}

void TstNodeBridgeLocalnet::ownNodeRoute()
{
    QVERIFY(!address.isEmpty());
    // The stand-in's certificate is not trusted here, so the gateway route
    // fails: every answer the wallet gets can only come from the own node.
    NodeBridge bridge(gatewayUrl, {});
    QVERIFY(bridge.start());
    WalletProgram wallet(directory.path(), bridge.serverPort());
    QVERIFY(wallet.ready());
    QVERIFY(wallet.call(u"open_wallet"_s, {{u"filename"_s, u"zarn"_s}, {u"password"_s, u"heslo"_s}}).isEmpty());

    QCOMPARE(control(u"mine"_s, {{u"blocks"_s, 2}, {u"address"_s, address}}).value(u"status"_s).toString(), u"OK"_s);
    const qint64 height = daemonHeight();
    // The result is ignored because this refresh has no working route. The next check shows its
    // effect: if both stood at 71 before, the daemon is now at 73 and the wallet still below that.
    wallet.call(u"refresh"_s);
    QVERIFY(wallet.call(u"get_height"_s).value(u"height"_s).toInteger() < height);

    // The endpoint is not used straight away: ownNode() stays empty until the node is accepted, so
    // the wallet must not refresh before the wait ends.
    bridge.setLocalEndpoint(rpcEndpoint);
    QVERIFY(QTest::qWaitFor([&bridge] { return !bridge.ownNode().isEmpty(); }, 15000));
    const QJsonObject refreshed = wallet.call(u"refresh"_s);
    QVERIFY2(refreshed.contains(u"blocks_fetched"_s), QJsonDocument(refreshed).toJson().constData());
    QCOMPARE(wallet.call(u"get_height"_s).value(u"height"_s).toInteger(), height);

    // A payment relayed by the own node is reported for the peers.
    QSignalSpy queued(&bridge, &NodeBridge::localTransactionQueued);
    // The spy has to exist before this call, as the signal can come while the call waits for its
    // answer. The wallet pays its own address, so no second wallet is needed.
    const QJsonObject sent = wallet.call(
        u"transfer"_s,
        {{u"destinations"_s, QJsonArray{QJsonObject{{u"amount"_s, 100000000}, {u"address"_s, address}}}},
         {u"account_index"_s, 0}});
    const QString transaction = sent.value(u"tx_hash"_s).toString();
    QVERIFY2(!transaction.isEmpty(), QJsonDocument(sent).toJson().constData());
    // Checked without a wait: the signal must have come, exactly once, by the time the wallet has
    // its answer.
    QCOMPARE(queued.count(), 1);
    // The hash is looked for in the whole status text, so the check does not depend on which
    // member lists it. It shows that the payment reached the daemon and not just the bridge.
    QVERIFY(QJsonDocument(control(u"status"_s)).toJson().contains(transaction.toLatin1()));
}

// Processes, sockets and timers need an application object, but nothing here needs a display.
QTEST_GUILESS_MAIN(TstNodeBridgeLocalnet)
#include "tst_nodebridgelocalnet.moc"
