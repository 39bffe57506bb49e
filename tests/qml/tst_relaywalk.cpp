// Two copies of the real program on one machine, each on a fresh home with
// its own node installed from the local release host: A shares its node as
// a community peer, B's only peer is A. B's node takes a transaction, and
// the pool relay carries it into A's node pool. Both nodes start from one
// seed chain with spendable rewards, so each takes the other's
// transactions; A's node then moves two rounds ahead, and B syncs them
// from A before its node takes the transaction. A picture of the
// own-node chapter of each goes to the folder the driver names.
#include "application.h"
#include "localnetwalk.h"
#include "zarnnodehost.h"
#include "zarnpeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Step;

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The hex of a transaction spending the coinbase output with this global
// index in the stand-ins' format (canonical JSON: keys sorted, no blanks);
// the stand-ins do not check spend authority.
QString spendCoinbase(int outputIndex)
{
    const qint64 reward = 1000000000;
    const qint64 fee = 20000 * 3;
    const QString image = sha256("image " + QByteArray::number(outputIndex));
    QJsonArray extra { 1 };
    for (char byte : QCryptographicHash::hash(image.toLatin1(), QCryptographicHash::Sha256))
        extra.append(int(quint8(byte)));
    const QJsonObject key { { QStringLiteral("key"), sha256("key " + QByteArray::number(outputIndex)) } };
    const QJsonObject input { { QStringLiteral("amount"), reward },
        { QStringLiteral("key_offsets"), QJsonArray { outputIndex } },
        { QStringLiteral("k_image"), image } };
    const QJsonObject tx {
        { QStringLiteral("version"), 2 },
        { QStringLiteral("unlock_time"), 0 },
        { QStringLiteral("vin"), QJsonArray { QJsonObject { { QStringLiteral("key"), input } } } },
        { QStringLiteral("vout"),
            QJsonArray {
                QJsonObject { { QStringLiteral("amount"), reward - fee }, { QStringLiteral("target"), key } } } },
        { QStringLiteral("extra"), extra },
        { QStringLiteral("rct_signatures"),
            QJsonObject { { QStringLiteral("type"), 6 }, { QStringLiteral("txnFee"), fee } } },
    };
    return QString::fromLatin1(QJsonDocument(tx).toJson(QJsonDocument::Compact).toHex());
}

const QString relayedBlob = spendCoinbase(1);
const QString relayedId = sha256(QByteArray::fromHex(relayedBlob.toLatin1()));

// Installs and starts the own node with the given peer settings, then runs
// the role's steps against it, and stops the node again.
class Walker : public zarn_walk::BookWalker
{
public:
    Walker(QString pictures, QString role, int sharedPort)
        : BookWalker(std::move(pictures)), role(std::move(role)), sharedPort(sharedPort)
    { }

private:
    QObject *host() const { return objects.value(QStringLiteral("zarnNodeHost")); }
    QString peerUrl() const { return QStringLiteral("http://127.0.0.1:%1/peer").arg(sharedPort); }

    // One request of the walk itself; `answered` receives the JSON object
    // of a 200 answer, or an empty one.
    void ask(const QUrl &url, const QJsonObject *body, std::function<void(QJsonObject)> answered)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(8000);
        QNetworkReply *reply = body ? http->post(request, QJsonDocument(*body).toJson()) : http->get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answered = std::move(answered)] {
            reply->deleteLater();
            const bool ok = reply->error() == QNetworkReply::NoError;
            answered(ok ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject());
        });
    }

    // A step that asks again every second until `holds` says yes.
    Step polling(const QString &name, std::function<void()> askOnce, int limitMs)
    {
        return { name,
            [this, askOnce] {
                found = false;
                askOnce();
                auto *again = new QTimer(window);
                again->setObjectName(QStringLiteral("walkPoll"));
                QObject::connect(again, &QTimer::timeout, window, [this, again, askOnce] {
                    if (found)
                        again->deleteLater();
                    else
                        askOnce();
                });
                again->start(1000);
            },
            [this] { return found; },
            limitMs };
    }

    bool holdsRelayed(const QJsonObject &poolResult) const
    {
        const QJsonArray rows = poolResult.value(QStringLiteral("transactions")).toArray();
        return std::any_of(rows.cbegin(), rows.cend(), [](const QJsonValue &row) {
            return row.toObject().value(QStringLiteral("id_hash")).toString() == relayedId;
        });
    }

    std::vector<Step> scenarioSteps() override
    {
        const bool sharing = role == QLatin1String("share");
        std::vector<Step> steps {
            openBook(),
            { QStringLiteral("peer settings"),
                [this, sharing] {
                    // A sharing wallet still needs one peer address; nothing answers there.
                    const QString peers = sharing ? QStringLiteral("http://127.0.0.1:9/peer") : peerUrl();
                    bool stored = false;
                    QMetaObject::invokeMethod(host(),
                        "configurePeers",
                        Q_RETURN_ARG(bool, stored),
                        Q_ARG(QString, peers),
                        Q_ARG(int, sharing ? sharedPort : 39480),
                        Q_ARG(bool, sharing));
                    print(QStringLiteral("peers stored %1").arg(stored));
                },
                [this, sharing] { return host()->property("shareEnabled").toBool() == sharing; } },
            openOwnNodeChapter(),
            { QStringLiteral("install"),
                [this] {
                    QObject::connect(qobject_cast<ZarnNodeHost *>(host()),
                        &ZarnNodeHost::rpcEndpointChanged,
                        [this](const QString &endpoint) {
                            if (!endpoint.isEmpty())
                                nodeEndpoint = endpoint;
                        });
                    QObject::connect(qobject_cast<ZarnNodeHost *>(host()),
                        &ZarnNodeHost::localEndpointChanged,
                        [this](const QString &endpoint) { walletEndpoint = endpoint; });
                    click(named(QStringLiteral("installOwnNode")));
                },
                [this] { return !nodeEndpoint.isEmpty(); },
                180000 },
        };
        if (sharing) {
            steps.push_back({ QStringLiteral("sharing"),
                [] {},
                [this] { return host()->property("activeListenPort").toInt() == sharedPort; } });
            // A's chain moves two rounds past the seed both started from, so
            // B has rounds to fetch from A before its chain is current.
            steps.push_back({ QStringLiteral("own node mines two rounds"),
                [this] {
                    const QJsonObject body { { QStringLiteral("rounds"), 2 } };
                    ask(QUrl(nodeEndpoint + QStringLiteral("/localnet/mine")), &body, [this](const QJsonObject &reply) {
                        print(QStringLiteral("own chain at %1 blocks")
                                  .arg(reply.value(QStringLiteral("height")).toInt()));
                        found = reply.value(QStringLiteral("status")).toString() == QLatin1String("OK");
                    });
                },
                [this] { return found; },
                15000 });
            // The transaction B's node took arrives in this node's pool.
            steps.push_back(polling(
                QStringLiteral("relayed into the own pool"),
                [this] {
                    static const QJsonObject none;
                    ask(QUrl(nodeEndpoint + QStringLiteral("/get_transaction_pool")),
                        &none,
                        [this](const QJsonObject &pool) { found = found || holdsRelayed(pool); });
                },
                240000));
        } else {
            // The seed's top block is at height 62; A's two more rounds hold
            // at least two blocks, which reach B only from A.
            steps.push_back({ QStringLiteral("synchronised from the peer"),
                [] {},
                [this] {
                    const qlonglong height = host()->property("height").toLongLong();
                    if (walletEndpoint.isEmpty() || height < 64
                        || height != host()->property("targetHeight").toLongLong())
                        return false;
                    print(QStringLiteral("synchronised to height %1").arg(height));
                    return true;
                },
                240000 });
            steps.push_back({ QStringLiteral("own node takes a transaction"),
                [this] {
                    found = false;
                    // Before the node has it: the next relay pass may come at once.
                    QObject::connect(qobject_cast<ZarnPeer *>(objects.value(QStringLiteral("zarnPeer"))),
                        &ZarnPeer::transactionRelayed,
                        [this](const QString &txid, bool accepted) {
                            if (txid != relayedId || relayed)
                                return;
                            print(QStringLiteral("relayed %1").arg(accepted));
                            relayed = accepted;
                        });
                    const QJsonObject body { { QStringLiteral("tx_as_hex"), relayedBlob },
                        { QStringLiteral("do_not_relay"), false } };
                    ask(QUrl(nodeEndpoint + QStringLiteral("/send_raw_transaction")),
                        &body,
                        [this](const QJsonObject &reply) {
                            print(QStringLiteral("own node answered ")
                                + reply.value(QStringLiteral("status")).toString());
                            found = reply.value(QStringLiteral("status")).toString() == QLatin1String("OK");
                        });
                },
                [this] { return found; },
                15000 });
            // Taken by A's server, which answers only once A's node holds it.
            steps.push_back({ QStringLiteral("relayed to the peer"), [] {}, [this] { return relayed; }, 240000 });
        }
        steps.push_back(picture(role + QStringLiteral("-cs")));
        steps.push_back({ QStringLiteral("stop"),
            [this] { click(named(QStringLiteral("stopOwnNode"))); },
            [this] { return !host()->property("running").toBool(); },
            30000 });
        return steps;
    }

    QString role;
    int sharedPort = 0;
    QString nodeEndpoint;
    // Offered to the wallet once the peer component finds the chain current.
    QString walletEndpoint;
    zarn_walk::WalkHttp http;
    bool found = false;
    bool relayed = false;
};

int runScenario(char **argv)
{
    // argv: program --scenario PICTURES ROLE PORT
    qInstallMessageHandler(recordMessage);
    Walker walker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    int count = 1;
    const int code = zarn_app::run(count, argv, &walker);
    print(QStringLiteral("exit %1").arg(code));
    return code;
}

// Starts this executable for one role on a fresh home, as zarn_walk::runWalk
// does, but without waiting: the two roles run at the same time.
std::unique_ptr<QProcess> startWalk(const QStringList &arguments, const QString &home, const QString &seed)
{
    QDir().mkpath(home + QStringLiteral("/.run"));
    QFile::setPermissions(
        home + QStringLiteral("/.run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.run"));
    // The installed node stand-in starts from this chain.
    environment.insert(QStringLiteral("ZARN_RIDOR_SEED"), seed);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

Outcome finish(QProcess &process, int timeoutMs)
{
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    process.waitForFinished(5000);
    const QString all = QString::fromUtf8(process.readAll());
    return { all.split(QLatin1Char('\n'), Qt::SkipEmptyParts), all };
}

} // namespace

class TstRelayWalk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    QProcess network;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        // 62 blocks: the first block's reward is spendable from block count 61.
        QVERIFY(zarn_walk::startLocalnet(network,
                    scratch.filePath(QStringLiteral("chain")),
                    { QStringLiteral("--blocks"), QStringLiteral("62") })
            > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void shareAndRelay()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::AnyIPv4, 0);
        const QString port = QString::number(probe.serverPort());
        probe.close();
        const QString seed = scratch.filePath(QStringLiteral("chain"));
        const QString pictures = QStringLiteral(ZARN_WALK_PICTURES);

        auto sharing = startWalk({ QStringLiteral("--scenario"), pictures, QStringLiteral("share"), port },
            scratch.filePath(QStringLiteral("home-a")),
            seed);
        auto relaying = startWalk({ QStringLiteral("--scenario"), pictures, QStringLiteral("relay"), port },
            scratch.filePath(QStringLiteral("home-b")),
            seed);
        const Outcome relayed = finish(*relaying, 600000);
        const Outcome shared = finish(*sharing, 120000);
        checkRun(relayed);
        checkRun(shared);
        QVERIFY2(relayed.lines.filter(QStringLiteral("synchronised to height")).size() == 1, qPrintable(relayed.all));
        QVERIFY2(relayed.lines.contains(QStringLiteral("own node answered OK")), qPrintable(relayed.all));
        QVERIFY2(shared.lines.contains(QStringLiteral("step relayed into the own pool done")), qPrintable(shared.all));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--scenario") == 0)
        return runScenario(argv);
    QCoreApplication application(argc, argv);
    TstRelayWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relaywalk.moc"
