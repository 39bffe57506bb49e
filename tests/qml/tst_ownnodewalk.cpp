// The real program pays through its own node against the local network. On a
// fresh home the user creates wallet A, which the network funds, and locks
// it; then installs and starts the own node, which syncs from its genesis
// block through the operator's community peers only. Once the node is
// verified and current, the wallet core moves its daemon route to it; A,
// unlocked again, syncs and pays wallet B (made in another home) through the
// own node, the pool relay carries the payment from the offline node to the
// network, where it is mined, and the own node brings the block back. Stopping
// the node moves the wallet back to the gateway. B, unlocked over the gateway,
// sees the payment.
//
// The walk writes marks into the stand-ins' request log where the route
// changes, so the driver can tell which daemon requests went where. Pictures
// of the installed, synchronised, paid and stopped states in cs, en and de
// go to the folder the build names.
#include "application.h"
#include "localnetwalk.h"
#include "nativewallet.h"
#include "zarnnodehost.h"
#include "zarnpeer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QString password = QStringLiteral("vlastni-uzel-plati");

using zarn_walk::append;
using zarn_walk::checkRun;
using zarn_walk::Outcome;
using zarn_walk::print;
using zarn_walk::recordMessage;
using zarn_walk::Scratch;
using zarn_walk::Step;
using zarn_walk::valueAfter;

// A line of the request log that the stand-ins share: where the walk's route
// changes happened among the requests.
void mark(const QString &event)
{
    QFile log(qEnvironmentVariable("ZARN_LOCALNET_LOG"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QJsonObject entry { { QStringLiteral("program"), QStringLiteral("walk") },
        { QStringLiteral("event"), event },
        { QStringLiteral("time"), double(QDateTime::currentMSecsSinceEpoch()) / 1000 } };
    log.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

class Walker : public zarn_walk::LocalnetWalker
{
public:
    Walker(QString scenario, QString pictures, Scratch scratch, int daemonPort)
        : LocalnetWalker(std::move(pictures), std::move(scratch), daemonPort), scenario(std::move(scenario))
    { }

private:
    ZarnNodeHost *host() const { return qobject_cast<ZarnNodeHost *>(objects.value(QStringLiteral("zarnNodeHost"))); }
    NativeWallet *core() const { return qobject_cast<NativeWallet *>(wallet); }

    std::vector<Step> scenarioSteps() override
    {
        if (scenario == QLatin1String("receiver"))
            return {
                openBook(),
                createWallet(password),
                { QStringLiteral("note the address"),
                    [this] { scratch.write(QStringLiteral("receiver"), wallet->property("address").toString()); },
                    [this] { return !scratch.read(QStringLiteral("receiver")).isEmpty(); } },
            };
        if (scenario == QLatin1String("received"))
            return {
                openBook(),
                unlock(password),
                { QStringLiteral("incoming in the history"),
                    [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                    [this] {
                        const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), true);
                        if (row.isEmpty())
                            return false;
                        print(QStringLiteral("incoming ") + row.value(QStringLiteral("amount")).toString());
                        return true;
                    },
                    120000 },
            };
        return payerSteps();
    }

    std::vector<Step> payerSteps()
    {
        std::vector<Step> steps {
            openBook(),
            createWallet(password),
            // Ten of the seventy rewards are spendable at the network's tip.
            mine(70, [this] { return wallet->property("address").toString(); }),
            { QStringLiteral("lock the wallet"),
                [this] {
                    turnTo(0);
                    click(button(QStringLiteral("Zamknout peněženku")));
                },
                [this] { return !isOpen(); } },
            openOwnNodeChapter(),
            { QStringLiteral("install"),
                [this] {
                    QObject::connect(
                        host(), &ZarnNodeHost::rpcEndpointChanged, window, [this](const QString &endpoint) {
                            if (!endpoint.isEmpty())
                                verifiedEndpoint = endpoint;
                        });
                    QObject::connect(
                        host(), &ZarnNodeHost::localEndpointChanged, window, [this](const QString &endpoint) {
                            if (endpoint.isEmpty() && !walletEndpoint.isEmpty())
                                ++withdrawals;
                            walletEndpoint = endpoint;
                        });
                    QObject::connect(qobject_cast<ZarnPeer *>(objects.value(QStringLiteral("zarnPeer"))),
                        &ZarnPeer::transactionRelayed,
                        window,
                        [this](const QString &txid, bool accepted) {
                            if (accepted)
                                relayed.insert(txid);
                        });
                    click(named(QStringLiteral("installOwnNode")));
                },
                [this] { return host()->busy(); } },
            { QStringLiteral("installed and verified"),
                [] {},
                [this] {
                    if (verifiedEndpoint.isEmpty())
                        return false;
                    print(QStringLiteral("node version ") + host()->version());
                    return true;
                },
                120000 },
        };
        append(steps, inLanguages(QStringLiteral("01-installed")));
        steps.push_back({ QStringLiteral("synchronised"),
            [] {},
            [this] {
                if (walletEndpoint.isEmpty())
                    return false;
                print(QStringLiteral("height %1 of %2, peers %3")
                          .arg(host()->height())
                          .arg(host()->targetHeight())
                          .arg(host()->peerCount()));
                return true;
            },
            120000 });
        append(steps, inLanguages(QStringLiteral("02-synchronised")));
        append(steps, peerSettingsSteps());
        append(steps,
            {
                // The wallet is locked, so no daemon request is under way
                // while the route moves: every later one belongs to the own
                // node until the node is stopped.
                { QStringLiteral("own route"),
                    [] {},
                    [this] {
                        if (core()->ownNode() != QUrl(walletEndpoint))
                            return false;
                        mark(QStringLiteral("own route"));
                        print(QStringLiteral("own route ") + walletEndpoint);
                        markRouteChanges();
                        return true;
                    },
                    30000 },
                { QStringLiteral("to the wallet"), [this] { turnTo(0); }, [] { return true; } },
                unlock(password),
                { QStringLiteral("to the send chapter"), [this] { turnTo(1); }, [] { return true; } },
                waitForBalance(),
                { QStringLiteral("fill the form"),
                    [this] {
                        type(named(QStringLiteral("sendRecipient")), scratch.read(QStringLiteral("receiver")));
                        type(named(QStringLiteral("sendAmount")), QStringLiteral("2,5"));
                    },
                    [this] {
                        QQuickItem *amount = named(QStringLiteral("sendAmount"));
                        return amount && amount->property("text").toString() == QLatin1String("2,5");
                    } },
                { QStringLiteral("prepare"),
                    [this] { click(button(QStringLiteral("Zkontrolovat platbu"))); },
                    [this] {
                        return !review().value(QStringLiteral("id")).toString().isEmpty()
                            && button(QStringLiteral("Potvrdit a odeslat"));
                    },
                    60000 },
                { QStringLiteral("confirm"),
                    [this] { click(button(QStringLiteral("Potvrdit a odeslat"))); },
                    [this] {
                        const QString id = wallet->property("transferId").toString();
                        if (id.isEmpty() || !review().isEmpty())
                            return false;
                        scratch.write(QStringLiteral("transfer"), id);
                        print(QStringLiteral("sent ") + id);
                        return true;
                    },
                    60000 },
                // The own node is offline: only the pool relay takes the
                // payment to a community peer, and so into the network's pool.
                { QStringLiteral("relayed"),
                    [] {},
                    [this] {
                        const QString id = scratch.read(QStringLiteral("transfer"));
                        if (!relayed.contains(id))
                            return false;
                        print(QStringLiteral("relayed ") + id);
                        return true;
                    },
                    60000 },
                // The node host withdraws the node from the wallet core while
                // the node fetches a new round and offers it again once the
                // node is current; the wallet is locked meanwhile, so that
                // the own-route part of the log holds the own node's work only.
                { QStringLiteral("lock for the next round"),
                    [this] {
                        heightBeforeBlock = host()->height();
                        withdrawals = 0;
                        turnTo(0);
                        click(button(QStringLiteral("Zamknout peněženku")));
                    },
                    [this] { return !isOpen(); } },
                // A round holds at most three blocks: three close the one the
                // payment is mined in, and the peers hand it to the own node.
                mine(3, [] { return QString(); }),
                { QStringLiteral("own node has the block"),
                    [] {},
                    [this] {
                        if (host()->height() <= heightBeforeBlock || host()->localEndpoint().isEmpty()
                            || core()->ownNode() != QUrl(host()->localEndpoint()))
                            return false;
                        print(QStringLiteral("caught up to %1, withdrawn %2 times meanwhile")
                                  .arg(host()->height())
                                  .arg(withdrawals));
                        return true;
                    },
                    60000 },
                unlock(password),
                { QStringLiteral("to the send chapter again"), [this] { turnTo(1); }, [] { return true; } },
                { QStringLiteral("mined in the history"),
                    [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                    [this] {
                        const QVariantMap row = historyRow(scratch.read(QStringLiteral("transfer")), false);
                        if (row.value(QStringLiteral("height")).toLongLong() <= 0)
                            return false;
                        print(QStringLiteral("outgoing %1 at height %2")
                                  .arg(row.value(QStringLiteral("amount")).toString())
                                  .arg(row.value(QStringLiteral("height")).toLongLong()));
                        return true;
                    },
                    120000 },
                { QStringLiteral("to the history chapter"), [this] { turnTo(3); }, [] { return true; } },
            });
        append(steps, inLanguages(QStringLiteral("03-paid")));
        append(steps,
            {
                // With the wallet locked no daemon request is under way: the
                // route the chapter reports is that of the last one the
                // stand-ins logged.
                { QStringLiteral("lock to read the route"),
                    [this] {
                        turnTo(0);
                        click(button(QStringLiteral("Zamknout peněženku")));
                    },
                    [this] { return !isOpen(); } },
                { QStringLiteral("the chapter's route"),
                    [this] { turnTo(12); },
                    [this] {
                        QQuickItem *route = named(QStringLiteral("ownNodeRoute"));
                        if (!route)
                            return false;
                        mark(QStringLiteral("route read"));
                        const QDateTime fallback = core()->property("gatewayFallbackAt").toDateTime();
                        print(QStringLiteral("route %1").arg(core()->property("daemonRoute").toString()));
                        print(QStringLiteral("fallback %1").arg(
                            fallback.isValid() ? QString::number(fallback.toMSecsSinceEpoch()) : QStringLiteral("none")));
                        print(QStringLiteral("fallback shown %1")
                                  .arg(named(QStringLiteral("ownNodeFallback")) ? QStringLiteral("yes")
                                                                                : QStringLiteral("no")));
                        print(QStringLiteral("route text ") + route->property("text").toString());
                        return true;
                    } },
                { QStringLiteral("to the wallet before the stop"), [this] { turnTo(0); }, [] { return true; } },
                unlock(password),
                { QStringLiteral("back to the own-node chapter"),
                    [this] { turnTo(12); },
                    [this] { return named(QStringLiteral("stopOwnNode")) != nullptr; } },
                { QStringLiteral("stop"),
                    [this] {
                        stopping = true;
                        mark(QStringLiteral("gateway route"));
                        click(named(QStringLiteral("stopOwnNode")));
                    },
                    [this] { return !host()->running() && core()->ownNode().isEmpty(); },
                    30000 },
                // The route change asks the wallet to check its state anew,
                // now through the gateway.
                { QStringLiteral("synchronised through the gateway"),
                    [this] { QMetaObject::invokeMethod(wallet, "refresh"); },
                    [this] { return wallet->property("syncReady").toBool() && !wallet->property("busy").toBool(); },
                    60000 },
            });
        append(steps, inLanguages(QStringLiteral("04-stopped")));
        return steps;
    }

    // While the node runs, a port and a peer typed into the chapter outlast
    // the host's publications (a health poll every few seconds) and are
    // stored by the save. The wallet is locked: the save makes the peer
    // component start over, and the node host withdraws the node meanwhile.
    std::vector<Step> peerSettingsSteps()
    {
        return {
            { QStringLiteral("type a port and a peer"),
                [this] {
                    typedPort = QString::number(host()->listenPort() == 39491 ? 39492 : 39491);
                    QUrl peer(host()->peers().value(0));
                    peer.setQuery(QStringLiteral("node=c"));
                    typedPeer = peer.toString();
                    click(named(QStringLiteral("ownNodePeerPort")));
                    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
                    for (const QChar character : typedPort)
                        QTest::keyClick(window, character.toLatin1());
                    click(named(QStringLiteral("ownNodePeers")));
                    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(window, Qt::Key_Return);
                    for (const QChar character : typedPeer)
                        QTest::keyClick(window, character.toLatin1());
                    hostChanges = 0;
                    QObject::connect(host(), &ZarnNodeHost::changed, window, [this] { ++hostChanges; });
                },
                [this] { return typedPeerShown() && typedPortShown(); } },
            { QStringLiteral("typed values outlast the host's publications"),
                [] {},
                [this] {
                    if (hostChanges < 3 || !host()->running())
                        return false;
                    print(QStringLiteral("kept through %1 publications: port %2, peer %3")
                              .arg(hostChanges)
                              .arg(typedPortShown() ? QStringLiteral("yes") : QStringLiteral("no"))
                              .arg(typedPeerShown() ? QStringLiteral("yes") : QStringLiteral("no")));
                    return typedPeerShown() && typedPortShown();
                },
                60000 },
            { QStringLiteral("save the peer network"),
                [this] {
                    mark(QStringLiteral("peers saved"));
                    click(named(QStringLiteral("saveOwnNodePeers")));
                },
                [this] {
                    const bool stored = host()->listenPort() == typedPort.toInt()
                        && host()->peers().contains(QUrl(typedPeer).toString(QUrl::FullyEncoded));
                    if (stored)
                        print(QStringLiteral("stored port %1 and peer %2").arg(typedPort, typedPeer));
                    return stored && host()->error().isEmpty();
                },
                30000 },
        };
    }

    bool typedPortShown() const
    {
        QQuickItem *port = named(QStringLiteral("ownNodePeerPort"));
        return port && port->property("text").toString() == typedPort;
    }

    bool typedPeerShown() const
    {
        QQuickItem *peers = named(QStringLiteral("ownNodePeers"));
        return peers && peers->property("text").toString().endsWith(u'\n' + typedPeer);
    }

    // From the own route on until the node is stopped, the log shows where
    // the node host withdrew the node from the wallet core (while the node
    // fetches a round, or when its checks went unanswered) and where it came
    // back: the wallet's requests between the two rightly go to the gateway.
    void markRouteChanges()
    {
        QObject::connect(core(), &NativeWallet::syncChanged, window, [this] {
            const bool own = !core()->ownNode().isEmpty();
            if (stopping || own == onOwnRoute)
                return;
            onOwnRoute = own;
            mark(own ? QStringLiteral("own route") : QStringLiteral("withdrawn"));
        });
    }

    QString scenario;
    bool onOwnRoute = true;
    bool stopping = false;
    QString verifiedEndpoint;
    QString walletEndpoint;
    QSet<QString> relayed;
    qlonglong heightBeforeBlock = 0;
    int withdrawals = 0;
    int hostChanges = 0;
    QString typedPort;
    QString typedPeer;
};

// The request log in order, split at the walk's marks.
struct Phases
{
    QList<QJsonObject> gatewayBefore, own, withdrawn, gatewayAfter;
    // Every line in order, the walk's marks included.
    QList<QJsonObject> all;
};

Phases readLog(const QString &path)
{
    QFile log(path);
    Phases phases;
    if (!log.open(QIODevice::ReadOnly))
        return phases;
    QList<QJsonObject> *phase = &phases.gatewayBefore;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.isEmpty())
            continue;
        phases.all.append(entry);
        if (entry.value(QStringLiteral("program")).toString() == QLatin1String("walk")) {
            const QString event = entry.value(QStringLiteral("event")).toString();
            if (event == QLatin1String("own route"))
                phase = &phases.own;
            else if (event == QLatin1String("withdrawn"))
                phase = &phases.withdrawn;
            else if (event == QLatin1String("gateway route"))
                phase = &phases.gatewayAfter;
            continue;
        }
        phase->append(entry);
    }
    return phases;
}

// A daemon request of the program (the wallet RPC child or the wallet core)
// as a stand-in logged it: the gateway's route and the own node's path carry
// no leading "/", unlike the release host and the community peers.
QString daemonRequest(const QJsonObject &entry, const QString &program)
{
    const QString path = entry.value(QStringLiteral("path")).toString();
    if (entry.value(QStringLiteral("program")).toString() != program || path.isEmpty() || path.startsWith(u'/'))
        return {};
    const QString method = entry.value(QStringLiteral("method")).toString();
    return method.isEmpty() ? path : path + QLatin1Char(' ') + method;
}

// A request that only the wallet (its RPC child or its core) sends to its
// daemon: the node host, the bridge's identity check and the peer component
// send none of them.
bool walletRequest(const QJsonObject &entry, const QString &program)
{
    const QString request = daemonRequest(entry, program);
    return request.endsWith(QLatin1String(".bin")) || request == QLatin1String("get_height")
        || request == QLatin1String("get_transactions") || request == QLatin1String("is_key_image_spent");
}

QStringList daemonRequests(const QList<QJsonObject> &entries, const QString &program)
{
    QStringList requests;
    for (const QJsonObject &entry : entries)
        if (const QString request = daemonRequest(entry, program); !request.isEmpty())
            requests.append(request);
    return requests;
}

} // namespace

class TstOwnNodeWalk : public QObject
{
    Q_OBJECT

private:
    Outcome run(const QString &scenario, const QString &home)
    {
        return zarn_walk::runLocalnetWalk(
            scenario, QStringLiteral(ZARN_WALK_PICTURES), scratch.path(), daemonPort, home, 300000);
    }

    // One read of the local network's plain daemon port.
    QJsonObject ask(const QString &path, const QJsonObject &body)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(daemonPort).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        const QJsonObject answer = finished ? QJsonDocument::fromJson(reply->readAll()).object() : QJsonObject();
        delete reply;
        return answer;
    }

    QTemporaryDir scratch;
    QProcess network;
    int daemonPort = 0;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        QDir(QStringLiteral(ZARN_WALK_PICTURES)).removeRecursively();
        QVERIFY(QDir().mkpath(QStringLiteral(ZARN_WALK_PICTURES)));
        qputenv("ZARN_LOCALNET_LOG", scratch.filePath(QStringLiteral("requests.log")).toUtf8());
        daemonPort = zarn_walk::startLocalnet(network, scratch.filePath(QStringLiteral("chain")));
        QVERIFY(daemonPort > 0);
    }

    void cleanupTestCase() { zarn_walk::stopLocalnet(network); }

    void payThroughTheOwnNode()
    {
        const QString receiverHome = scratch.filePath(QStringLiteral("home-b"));
        const Outcome receiver = run(QStringLiteral("receiver"), receiverHome);
        checkRun(receiver);
        if (QTest::currentTestFailed())
            return;

        const Outcome payer = run(QStringLiteral("payer"), scratch.filePath(QStringLiteral("home-a")));
        checkRun(payer);
        if (QTest::currentTestFailed())
            return;
        for (const QString &line : payer.lines.filter(QRegularExpression(
                 QStringLiteral("^(node version|height|own route|sent|relayed|caught up|outgoing) "))))
            qInfo("%s", qPrintable(line));
        const QString id = valueAfter(payer.lines, QStringLiteral("sent"));
        QCOMPARE(id.size(), 64);
        QVERIFY2(payer.lines.contains(QStringLiteral("relayed ") + id), qPrintable(payer.all));

        // Mined on the network, out of its pool.
        const QJsonObject mined
            = ask(QStringLiteral("get_transactions"), { { QStringLiteral("txs_hashes"), QJsonArray { id } } });
        const QJsonObject minedTx = mined.value(QStringLiteral("txs")).toArray().first().toObject();
        QVERIFY2(minedTx.value(QStringLiteral("block_height")).toInteger() > 0
                && !minedTx.value(QStringLiteral("in_pool")).toBool(),
            QJsonDocument(mined).toJson().constData());

        const Phases log = readLog(scratch.filePath(QStringLiteral("requests.log")));
        QVERIFY2(!log.own.isEmpty() && !log.gatewayAfter.isEmpty(), "the walk marked both route changes");
        // While the own node served the wallet, the gateway saw none of its
        // daemon requests; the own node saw the wallet sync and pay.
        // The one exception: a request the own node left unanswered (a time
        // limit run out on a busy machine), which the program said it sent
        // to the gateway instead.
        QStringList leaked = daemonRequests(log.own, QStringLiteral("gateway"));
        for (const QString &line : payer.lines) {
            const QString path = line.section(QStringLiteral("The own node did not answer "), 1).section(u' ', 0, 0);
            const auto answered = std::find_if(leaked.begin(), leaked.end(), [&path](const QString &request) {
                return !path.isEmpty() && (request == path || request.startsWith(path + u' '));
            });
            if (answered != leaked.end())
                leaked.erase(answered);
        }
        if (!leaked.isEmpty()) {
            // The whole exchange in order, for the reader of a failed run.
            QFile whole(scratch.filePath(QStringLiteral("requests.log")));
            if (whole.open(QIODevice::ReadOnly))
                for (const QByteArray &line : whole.readAll().split('\n'))
                    qInfo("%s", line.left(160).constData());
        }
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(u' ')));
        const QStringList own = daemonRequests(log.own, QStringLiteral("ridor"));
        QVERIFY2(own.contains(QStringLiteral("get_blocks.bin")), qPrintable(own.join(u' ')));
        QVERIFY2(own.contains(QStringLiteral("get_height")), qPrintable(own.join(u' ')));
        // The payment reached the own node first, then a community peer.
        qsizetype sentAt = -1;
        qsizetype submittedAt = -1;
        for (qsizetype i = 0; i < log.own.size(); ++i) {
            const QJsonObject &entry = log.own.at(i);
            const QString blob
                = entry.value(QStringLiteral("params")).toObject().value(QStringLiteral("tx_as_hex")).toString();
            if (sentAt < 0 && daemonRequest(entry, QStringLiteral("ridor")) == QLatin1String("send_raw_transaction")
                && QCryptographicHash::hash(QByteArray::fromHex(blob.toLatin1()), QCryptographicHash::Sha256).toHex()
                    == id.toLatin1())
                sentAt = i;
            if (sentAt >= 0 && submittedAt < 0
                && entry.value(QStringLiteral("program")).toString() == QLatin1String("peers")
                && entry.value(QStringLiteral("action")).toString() == QLatin1String("submit"))
                submittedAt = i;
        }
        QVERIFY2(sentAt >= 0, qPrintable(own.join(u' ')));
        QVERIFY2(submittedAt > sentAt, "a community peer took the payment from the own node's pool");
        // Once the node stopped, the wallet's requests went to the gateway.
        const QStringList after = daemonRequests(log.gatewayAfter, QStringLiteral("gateway"));
        QVERIFY2(after.contains(QStringLiteral("get_height")) || after.contains(QStringLiteral("get_blocks.bin")),
            qPrintable(after.join(u' ')));

        // The typed port and peer were kept and stored, and the peer
        // component asked the typed peer.
        QVERIFY2(payer.lines.filter(QStringLiteral("kept through")).size() == 1
                && payer.lines.filter(QRegularExpression(QStringLiteral("^stored port "))).size() == 1,
            qPrintable(payer.all));
        bool savedMark = false;
        bool typedPeerAsked = false;
        for (const QJsonObject &entry : log.all) {
            if (entry.value(QStringLiteral("event")).toString() == QLatin1String("peers saved"))
                savedMark = true;
            else if (savedMark && entry.value(QStringLiteral("program")).toString() == QLatin1String("peers")
                     && entry.value(QStringLiteral("node")).toString() == QLatin1String("c"))
                typedPeerAsked = true;
        }
        QVERIFY2(typedPeerAsked, "the peer component asked the peer typed into the chapter");

        // The route the chapter reported with the wallet locked is that of
        // the wallet's last daemon request before it was read; the last
        // fall back to the gateway it reported is that of the gateway's last
        // wallet request since the own route began.
        qsizetype ownFrom = -1;
        qsizetype readAt = -1;
        for (qsizetype i = 0; i < log.all.size(); ++i) {
            const QString event = log.all.at(i).value(QStringLiteral("event")).toString();
            if (ownFrom < 0 && event == QLatin1String("own route"))
                ownFrom = i;
            if (event == QLatin1String("route read"))
                readAt = i;
        }
        QVERIFY(ownFrom >= 0 && readAt > ownFrom);
        QString lastRoute;
        double lastGatewayAt = -1;
        for (qsizetype i = ownFrom; i < readAt; ++i) {
            const QJsonObject &entry = log.all.at(i);
            if (walletRequest(entry, QStringLiteral("ridor")))
                lastRoute = QStringLiteral("ownNode");
            if (walletRequest(entry, QStringLiteral("gateway"))) {
                lastRoute = QStringLiteral("gateway");
                lastGatewayAt = entry.value(QStringLiteral("time")).toDouble();
            }
        }
        QCOMPARE(valueAfter(payer.lines, QStringLiteral("route")), lastRoute);
        const QString fallback = valueAfter(payer.lines, QStringLiteral("fallback"));
        qInfo("route %s, last fall back %s, gateway's last wallet request %.3f", qPrintable(lastRoute),
            qPrintable(fallback), lastGatewayAt);
        if (lastGatewayAt < 0) {
            QCOMPARE(fallback, QStringLiteral("none"));
        } else {
            // Answered after it arrived (one second for the clocks' rounding).
            QVERIFY2(fallback.toLongLong() >= qint64(lastGatewayAt * 1000) - 1000, qPrintable(fallback));
        }
        QVERIFY(payer.lines.contains(QStringLiteral("fallback shown ")
                                     + (fallback == QLatin1String("none") ? QStringLiteral("no") : QStringLiteral("yes"))));

        const Outcome received = run(QStringLiteral("received"), receiverHome);
        checkRun(received);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(zarn_walk::coins(valueAfter(received.lines, QStringLiteral("incoming"))), 2.5);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 6 && qstrcmp(argv[1], "--scenario") == 0)
        return zarn_walk::runLocalnetScenario<Walker>(argv);
    QCoreApplication application(argc, argv);
    TstOwnNodeWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownnodewalk.moc"
