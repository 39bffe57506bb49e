#include "peerrecords.h"
#include "zarnpeer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// One node stand-in `ridor`, started offline on free loopback ports the way
// the node host starts it; `seed` is a chain.jsonl it starts from.
class Ridor
{
public:
    bool start(const QString &dataDir, const QString &seed = {})
    {
        port = freePort();
        const QStringList arguments { u"--offline"_s,
            u"--non-interactive"_s,
            u"--data-dir"_s,
            dataDir,
            u"--p2p-bind-ip"_s,
            u"127.0.0.1"_s,
            u"--p2p-bind-port"_s,
            QString::number(freePort()),
            u"--rpc-bind-ip"_s,
            u"127.0.0.1"_s,
            u"--rpc-bind-port"_s,
            QString::number(port),
            u"--rpc-ssl"_s,
            u"disabled"_s,
            u"--no-zmq"_s,
            u"--zmq-rpc-bind-ip"_s,
            u"127.0.0.1"_s,
            u"--zmq-rpc-bind-port"_s,
            QString::number(freePort()),
            u"--disable-dns-checkpoints"_s,
            u"--check-updates"_s,
            u"disabled"_s,
            u"--max-concurrency"_s,
            u"2"_s,
            u"--log-file"_s,
            dataDir + u"/zarn.log"_s,
            u"--max-log-file-size"_s,
            u"5000000"_s,
            u"--max-log-files"_s,
            u"2"_s };
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"ZARN_LOCALNET_NETWORK"_s, QStringLiteral(ZARN_NETWORK_FILE));
        if (!seed.isEmpty())
            environment.insert(u"ZARN_RIDOR_SEED"_s, seed);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(ZARN_SOURCE_DIR "/localnet/ridor"), arguments);
        return QTest::qWaitFor([this] { return post(u"get_height"_s, {}).value(u"status"_s) == u"OK"_s; }, 20000);
    }
    ~Ridor()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }

    QString endpoint() const { return u"http://127.0.0.1:%1"_s.arg(port); }

    // A plain path of the node; an empty object when it does not answer.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(endpoint() + u"/"_s + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(manager.post(request, QJsonDocument(body).toJson()));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QStringList pool()
    {
        QStringList ids;
        const QJsonArray listed = post(u"get_transaction_pool"_s, {}).value(u"transactions"_s).toArray();
        for (const QJsonValue &entry : listed)
            ids.append(entry.toObject().value(u"id_hash"_s).toString());
        return ids;
    }

    QProcess process;
    int port = 0;
};

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The hex of a transaction spending the coinbase output with this global
// index (10 coins, spendable 60 blocks after its block) in the stand-ins'
// transaction format: canonical JSON, keys sorted, no spaces. The stand-ins
// do not check spend authority.
QString spendCoinbase(int outputIndex)
{
    const qint64 reward = 1000000000;
    const qint64 fee = 20000 * 3;
    const QString image = sha256("image " + QByteArray::number(outputIndex));
    QJsonArray extra { 1 };
    for (char byte : QCryptographicHash::hash(image.toLatin1(), QCryptographicHash::Sha256))
        extra.append(int(quint8(byte)));
    const QJsonObject tx {
        { u"version"_s, 2 },
        { u"unlock_time"_s, 0 },
        { u"vin"_s,
            QJsonArray { QJsonObject { { u"key"_s,
                QJsonObject { { u"amount"_s, reward },
                    { u"key_offsets"_s, QJsonArray { outputIndex } },
                    { u"k_image"_s, image } } } } } },
        { u"vout"_s,
            QJsonArray { QJsonObject { { u"amount"_s, reward - fee },
                { u"target"_s, QJsonObject { { u"key"_s, sha256("key " + QByteArray::number(outputIndex)) } } } } } },
        { u"extra"_s, extra },
        { u"rct_signatures"_s, QJsonObject { { u"type"_s, 6 }, { u"txnFee"_s, fee } } },
    };
    return QString::fromLatin1(QJsonDocument(tx).toJson(QJsonDocument::Compact).toHex());
}

} // namespace

// The pool relay between two components over two node stand-ins: A shares
// its node, B's only peer is A.
class TstZarnPeerRidor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void relayBetweenTwoNodes();
};

void TstZarnPeerRidor::relayBetweenTwoNodes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : { "seed", "a", "b" })
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(name)));

    // Both nodes start from one chain with spendable rewards, so that each
    // takes the other's transactions and B finds its chain current against A.
    // A node cuts the chain it starts from back to its last whole round (up
    // to two blocks); after that, the rewards of blocks 1 and 2 must still be
    // 60 blocks deep.
    {
        Ridor seed;
        QVERIFY(seed.start(dir.filePath(u"seed"_s)));
        QCOMPARE(seed.post(u"localnet/mine"_s, { { u"blocks"_s, 64 } }).value(u"height"_s), QJsonValue(65));
    }
    Ridor nodeA, nodeB;
    QVERIFY(nodeA.start(dir.filePath(u"a"_s), dir.filePath(u"seed/chain.jsonl"_s)));
    QVERIFY(nodeB.start(dir.filePath(u"b"_s), dir.filePath(u"seed/chain.jsonl"_s)));

    const QString fromB = spendCoinbase(1);
    const QString fromA = spendCoinbase(2);
    const QString idB = sha256(QByteArray::fromHex(fromB.toLatin1()));
    const QString idA = sha256(QByteArray::fromHex(fromA.toLatin1()));
    const QJsonObject takenByB = nodeB.post(u"send_raw_transaction"_s, { { u"tx_as_hex"_s, fromB } });
    QVERIFY2(zarn_peer::accepted(takenByB), QJsonDocument(takenByB).toJson().constData());
    QVERIFY(zarn_peer::accepted(nodeA.post(u"send_raw_transaction"_s, { { u"tx_as_hex"_s, fromA } })));
    QCOMPARE(nodeB.pool(), QStringList { idB });

    // No gateway: the test covers the way through peers only.
    zarn_peer::Network network = zarn_peer::Network::mainnet();
    network.gateway.clear();
    const int port = freePort();
    ZarnPeer a(network);
    a.setListenPort(port);
    a.setShareEnabled(true);
    QCOMPARE(a.activePort(), port);
    a.setLocalEndpoint(nodeA.endpoint());

    ZarnPeer b(network);
    QSignalSpy relayedByB(&b, &ZarnPeer::transactionRelayed);
    QSignalSpy stateOfB(&b, &ZarnPeer::stateChanged);
    b.setPeers({ u"http://127.0.0.1:%1/peer"_s.arg(port) });
    b.setLocalEndpoint(nodeB.endpoint());

    QTRY_VERIFY_WITH_TIMEOUT(nodeA.pool().contains(idB), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(relayedByB.contains(QVariantList({ idB, true })), 5000);
    QVERIFY(std::any_of(stateOfB.cbegin(), stateOfB.cend(), [](const QVariantList &state) {
        return state.at(0).toBool() && state.at(3).toInt() == 1;
    }));
    // And back: B pulls A's pool into its own node.
    QTRY_VERIFY_WITH_TIMEOUT(nodeB.pool().contains(idA), 30000);
}

QTEST_GUILESS_MAIN(TstZarnPeerRidor)
#include "tst_zarnpeerridor.moc"
