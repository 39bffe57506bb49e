#include "facade/nodebridge.h"

#include "common/zarnmainnet.h"
#include "facade/epolldispatcher.h"
#include "facade/nodebridgeserver.h"
#include "facade/nodeidentity.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcBridge)

namespace {

constexpr qint64 publicReadLimit = 2097152;
constexpr qint64 heightReplyLimit = 4096;

QUrl usableGateway(const QUrl &gateway)
{
    if (gateway.scheme() == QLatin1String("https") && !gateway.host().isEmpty())
        return gateway;
    // The identity headers prove nothing over plain HTTP.
    qCWarning(lcBridge) << "The gateway address" << gateway << "is not an HTTPS URL; the gateway stays unused";
    return {};
}

} // namespace

NodeBridge::NodeBridge(QObject *parent)
    : QObject(parent)
    , route(usableGateway(QUrl(zarn_mainnet::gateway)))
{
    // The build's extra CA file is read with the first gateway request:
    // reading a certificate starts the TLS library, which start-up does not
    // need.
    init(std::nullopt);
}

NodeBridge::NodeBridge(const QUrl &gateway, const QList<QSslCertificate> &extraCertificates, QObject *parent)
    : QObject(parent)
    , route(usableGateway(gateway))
{
    init(extraCertificates);
}

void NodeBridge::init(std::optional<QList<QSslCertificate>> extraCertificates)
{
    thread.setObjectName(QStringLiteral("zarn-facade"));
    // The thread watches every client's and every own-node connection; its
    // turns cost what is ready, not what is open.
    thread.setEventDispatcher(new EpollDispatcher);
    // Made on the facade's thread, so that its sockets, timers and network
    // managers belong to that thread from the start.
    auto *anchor = new QObject;
    anchor->moveToThread(&thread);
    connect(&thread, &QThread::finished, anchor, &QObject::deleteLater);
    thread.start();
    QMetaObject::invokeMethod(
        anchor,
        [this, &extraCertificates] {
            server = new NodeBridgeServer(route, std::move(extraCertificates));
            connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        },
        Qt::BlockingQueuedConnection);

    // Queued: they come from the facade's thread. The order of a request's
    // signals and its callback stays as the server sent them.
    connect(server, &NodeBridgeServer::verified, this, [this] {
        dropStaleIdentityReads();
        Q_EMIT routeChanged();
    });
    connect(server, &NodeBridgeServer::refused, this, [this](quint64 generation) {
        if (generation == route.generation())
            Q_EMIT ownNodeRefused();
    });
    connect(server, &NodeBridgeServer::transactionQueued, this, &NodeBridge::localTransactionQueued);
    connect(server, &NodeBridgeServer::requestsServed, this, [this] {
        for (const NodeBridgeServer::Served &served : server->takeServed())
            Q_EMIT requestServed(served.ownNode, served.fallback, served.atMs);
    });
}

NodeBridge::~NodeBridge()
{
    // The server, its connections and its exchanges are deleted on their
    // own thread as it ends; what they still post here is dropped with this
    // object.
    thread.quit();
    thread.wait();
}

void NodeBridge::onServer(std::function<void()> work, bool wait)
{
    QMetaObject::invokeMethod(server, std::move(work), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void NodeBridge::setTimings(const zarn_bridge::Timings &timings)
{
    onServer([server = server, timings] { server->setTimings(timings); }, true);
}

void NodeBridge::settle()
{
    onServer([] {}, true);
}

void NodeBridge::setLocalEndpoint(const QString &endpoint)
{
    const QUrl offered = zarn_bridge::ownNodeEndpoint(endpoint);
    const quint64 generation = route.offer(offered);
    if (generation == 0)
        return;
    dropStaleIdentityReads();
    onServer([server = server, offered, generation] {
        server->routeMoved();
        if (!offered.isEmpty())
            server->checkIdentity(offered, generation);
    });
    Q_EMIT routeChanged();
}

void NodeBridge::post(const QString &path, const QByteArray &body, qint64 limit,
                      std::function<void(QByteArray)> callback, bool viaGateway)
{
    const quint64 call = ++lastCall;
    const quint64 generation = route.generation();
    posts.insert(call, std::move(callback));
    onServer([this, server = server, path, body, limit, generation, viaGateway, call] {
        server->post(path, body, limit, generation, viaGateway, [this, call, generation](const QByteArray &reply) {
            QMetaObject::invokeMethod(
                this, [this, call, generation, reply] { answerPost(call, generation, reply); }, Qt::QueuedConnection);
        });
    });
}

void NodeBridge::answerPost(quint64 call, quint64 generation, const QByteArray &reply)
{
    const std::function<void(QByteArray)> callback = posts.take(call);
    if (!callback)
        return;
    // The route may have changed after the server took the answer.
    callback(generation == route.generation() ? reply : QByteArray());
}

void NodeBridge::identityRead(const QUrl &endpoint, quint64 generation, const QString &method,
                              const QJsonObject &params, std::function<void(QJsonObject)> callback)
{
    if (generation != route.generation())
        return;
    const quint64 call = ++lastCall;
    identityReads.insert(call, {generation, std::move(callback)});
    onServer([this, server = server, endpoint, generation, method, params, call] {
        server->identityRead(endpoint, generation, method, params, [this, call](const QJsonObject &result) {
            QMetaObject::invokeMethod(
                this, [this, call, result] { answerIdentity(call, result); }, Qt::QueuedConnection);
        });
    });
}

void NodeBridge::answerIdentity(quint64 call, const QJsonObject &result)
{
    const auto [generation, callback] = identityReads.take(call);
    if (callback && generation == route.generation())
        callback(result);
}

void NodeBridge::dropStaleIdentityReads()
{
    // The server drops their answers, so nothing else would remove them.
    const quint64 now = route.generation();
    identityReads.removeIf([now](const auto &read) { return read.value().first != now; });
}

void NodeBridge::publicRead(const QString &method, const QJsonObject &params,
                            std::function<void(QJsonObject)> callback)
{
    if (method != QLatin1String("get_transactions") && method != QLatin1String("is_key_image_spent")) {
        callback({});
        return;
    }
    post(
        method, QJsonDocument(params).toJson(QJsonDocument::Compact), publicReadLimit,
        [callback = std::move(callback)](const QByteArray &reply) {
            const QJsonObject object = QJsonDocument::fromJson(reply).object();
            callback(object.value(QLatin1String("status")).toString() == QLatin1String("OK") ? object : QJsonObject());
        },
        false);
}

void NodeBridge::blockCount(std::function<void(qint64)> callback)
{
    post(
        QStringLiteral("get_height"), QByteArrayLiteral("{}"), heightReplyLimit,
        [callback = std::move(callback)](const QByteArray &reply) {
            const QJsonObject object = QJsonDocument::fromJson(reply).object();
            const qint64 height = object.value(QLatin1String("height")).toInteger(-1);
            const bool ok = object.value(QLatin1String("status")).toString() == QLatin1String("OK");
            callback(ok && height >= 1 ? height : -1);
        },
        false);
}

bool NodeBridge::start()
{
    if (listening)
        return true;
    quint16 listeningPort = 0;
    onServer(
        [server = server, &listeningPort] {
            if (server->start())
                listeningPort = server->serverPort();
        },
        true);
    listening = listeningPort != 0;
    port = listeningPort;
    return listening;
}

void NodeBridge::stop()
{
    onServer([server = server] { server->stop(); }, true);
    listening = false;
    port = 0;
}
