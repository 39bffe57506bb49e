#include "nodebridge.h"

#include "daemonrequest.h"
#include "nodeexchange.h"
#include "nodeidentity.h"
#include "zarnmainnet.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

Q_LOGGING_CATEGORY(lcBridge, "zarn.wallet")

namespace {

constexpr int ownNodeTimeoutMs = 6000;
constexpr int gatewayTimeoutMs = 24000;
constexpr int connectionLifetimeMs = 35000;
constexpr qint64 identityReplyLimit = 16384;
constexpr qint64 publicReadLimit = 2097152;
constexpr qint64 heightReplyLimit = 4096;

const QByteArray jsonType = QByteArrayLiteral("application/json");
const QByteArray binaryType = QByteArrayLiteral("application/octet-stream");

bool isRawTransaction(const QString &path)
{
    return path == QLatin1String("sendrawtransaction") || path == QLatin1String("send_raw_transaction");
}

// Keeps at most limit + 1 bytes of a reply and gives up on it as soon as it
// is known to be larger than the limit.
void limitReply(QNetworkReply *reply, qint64 limit)
{
    reply->setReadBufferSize(limit + 1);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        bool number = false;
        const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&number);
        if (number && announced > limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit] {
        if (reply->bytesAvailable() > limit)
            reply->abort();
    });
}

bool arrivedWhole(QNetworkReply *reply, qint64 limit)
{
    return reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
        && reply->bytesAvailable() <= limit;
}

// Writes one reply and closes the connection; nothing once the client left.
void respond(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &contentType)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(zarn_bridge::replyHead(status, contentType, body.size()));
    socket->write(body);
    socket->flush();
    socket->disconnectFromHost();
}

} // namespace

// One connection of the loopback server.
struct NodeBridge::Client
{
    enum class Stage {
        Head, // reading the header block
        Body, // reading the body
        Sent  // answered or forwarded: nothing more is read
    };

    QPointer<QTcpSocket> socket;
    Stage stage = Stage::Head;
    QByteArray received; // the header block, and what came with it
    zarn_bridge::RequestHead head;
    QByteArray body;
};

// One request on its way to the own node or the gateway.
struct NodeBridge::Forward
{
    QString path;
    QByteArray body;
    qint64 limit = 0;
    // The whole reply, or an empty array for every failure; not called for a
    // reply streamed to `client`.
    std::function<void(QByteArray)> callback;
    // A request of the loopback server: its client, which an own-node reply
    // may be streamed to, with this content type.
    QPointer<QTcpSocket> client;
    QByteArray contentType;
};

NodeBridge::NodeBridge(QObject *parent)
    : NodeBridge(QUrl(zarn_mainnet::gateway), zarn_mainnet::extraCertificates(), parent)
{
}

NodeBridge::NodeBridge(const QUrl &gateway, const QList<QSslCertificate> &extraCertificates, QObject *parent)
    : QTcpServer(parent)
    , gatewayUrl(gateway)
    , gatewayTls(QSslConfiguration::defaultConfiguration())
{
    localNetwork.setProxy(QNetworkProxy::NoProxy);
    if (gatewayUrl.scheme() != QLatin1String("https") || gatewayUrl.host().isEmpty()) {
        // The identity headers prove nothing over plain HTTP.
        qCWarning(lcBridge) << "The gateway address" << gateway << "is not an HTTPS URL; the gateway stays unused";
        gatewayUrl.clear();
    }
    if (QHostAddress(gatewayUrl.host()).isLoopback() || gatewayUrl.host() == QLatin1String("localhost"))
        gatewayNetwork.setProxy(QNetworkProxy::NoProxy);
    // Naming any CA turns off the on-demand loading of the system's, so they
    // are named too; reading them takes a tenth of a second, once a process.
    if (!extraCertificates.isEmpty()) {
        static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
        gatewayTls.setCaCertificates(systemCertificates + extraCertificates);
    }

    connect(this, &QTcpServer::newConnection, this, &NodeBridge::acceptConnections);
}

NodeBridge::~NodeBridge()
{
    // Exchanges outlive this body (they are children); none of them may
    // call back into a half-destroyed bridge.
    const auto exchanges = findChildren<NodeExchange *>(Qt::FindDirectChildrenOnly);
    for (NodeExchange *exchange : exchanges) {
        exchange->disconnect(this);
        delete exchange;
    }
    // The managers delete their replies after this body has run; none of
    // them may call back into a half-destroyed bridge.
    for (QNetworkAccessManager *network : {&gatewayNetwork, &localNetwork}) {
        const auto replies = network->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            reply->disconnect(this);
    }
}

QNetworkRequest NodeBridge::peerRequest(const QUrl &base, const QString &path, bool local) const
{
    QUrl url = base;
    if (local) {
        url.setPath(QLatin1Char('/') + path);
        url.setQuery(QString());
    } else {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("route"), path);
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(local ? ownNodeTimeoutMs : gatewayTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    // Only status 200 counts, so a redirect is a failure, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!local)
        request.setSslConfiguration(gatewayTls);
    return request;
}

void NodeBridge::setLocalEndpoint(const QString &endpoint)
{
    const QUrl offered = zarn_bridge::ownNodeEndpoint(endpoint);
    // The same endpoint offered while its check runs restarts the check.
    if (offered == candidateEndpoint && (offered.isEmpty() || offered == activeEndpoint))
        return;
    candidateEndpoint = offered;
    activeEndpoint.clear();
    ownNodeConnections.clear();
    ++routeGeneration;
    Q_EMIT routeChanged();
    if (!offered.isEmpty())
        checkIdentity(offered, routeGeneration);
}

void NodeBridge::checkIdentity(const QUrl &candidate, quint64 generation)
{
    // A failed step ends the check silently: requests stay on the gateway
    // until the next endpoint is offered.
    identityRead(candidate, generation, QStringLiteral("get_info"), {}, [this, candidate, generation](QJsonObject info) {
        if (!zarn_bridge::nodeInfoMatches(info))
            return;
        const QJsonObject params{{QStringLiteral("height"), 0}};
        identityRead(candidate, generation, QStringLiteral("get_block_header_by_height"), params,
                     [this, candidate, generation](QJsonObject block) {
                         if (!zarn_bridge::genesisHeaderMatches(block.value(QLatin1String("block_header")).toObject()))
                             return;
                         if (generation != routeGeneration)
                             return;
                         activeEndpoint = candidate;
                         ++routeGeneration;
                         Q_EMIT routeChanged();
                     });
    });
}

void NodeBridge::identityRead(const QUrl &endpoint, quint64 generation, const QString &method,
                              const QJsonObject &params, std::function<void(QJsonObject)> callback)
{
    QNetworkRequest request = peerRequest(endpoint, QStringLiteral("json_rpc"), true);
    request.setHeader(QNetworkRequest::ContentTypeHeader, jsonType);
    const QJsonObject envelope{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), QStringLiteral("zarn-node-identity")},
        {QStringLiteral("method"), method},
        {QStringLiteral("params"), params},
    };
    QNetworkReply *reply = localNetwork.post(request, QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    limitReply(reply, identityReplyLimit);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, callback = std::move(callback)] {
        reply->deleteLater();
        if (generation != routeGeneration)
            return;
        QJsonObject answer;
        if (arrivedWhole(reply, identityReplyLimit))
            answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (answer.contains(QLatin1String("error"))) {
            callback({});
            return;
        }
        const QJsonObject result = answer.value(QLatin1String("result")).toObject();
        callback(result.value(QLatin1String("status")).toString() == QLatin1String("OK") ? result : QJsonObject());
    });
}

void NodeBridge::post(const QString &path, const QByteArray &body, qint64 limit,
                      std::function<void(QByteArray)> callback, bool viaGateway)
{
    auto request = std::make_shared<Forward>();
    request->path = path;
    request->body = body;
    request->limit = limit;
    request->callback = std::move(callback);
    forward(std::move(request), viaGateway);
}

void NodeBridge::forward(std::shared_ptr<Forward> request, bool viaGateway)
{
    const quint64 generation = routeGeneration;
    if (!viaGateway && !activeEndpoint.isEmpty()) {
        forwardToOwnNode(std::move(request), generation);
        return;
    }
    if (gatewayUrl.isEmpty()) {
        QTimer::singleShot(0, this, [request] { request->callback({}); });
        return;
    }
    forwardToGateway(std::move(request), generation);
}

void NodeBridge::forwardToOwnNode(std::shared_ptr<Forward> request, quint64 generation)
{
    const QByteArray contentType = request->path.endsWith(QLatin1String(".bin")) ? binaryType : jsonType;
    // A raw transaction goes over a connection of its own: a kept one the
    // node has closed meanwhile would make it be sent a second time.
    auto *exchange = new NodeExchange(quint16(activeEndpoint.port()), request->path.toLatin1(), contentType,
                                      request->body, request->limit, ownNodeTimeoutMs,
                                      isRawTransaction(request->path) ? nullptr : &ownNodeConnections, this);
    connect(exchange, &NodeExchange::headReceived, this, [this, exchange, request, generation] {
        // Status and length passed: a client of the server gets the body as
        // it arrives, with the node's length as its own. Not a raw
        // transaction, whose answer is read here, nor an empty body, which
        // the client is told of as a failure.
        if (generation != routeGeneration || !request->client || isRawTransaction(request->path)
            || exchange->contentLength() <= 0 || request->client->state() != QAbstractSocket::ConnectedState)
            return;
        exchange->streamTo(request->client,
                           zarn_bridge::replyHead(200, request->contentType, exchange->contentLength()));
    });
    connect(exchange, &NodeExchange::finished, this, [this, exchange, request, generation](bool complete) {
        exchange->deleteLater();
        // A streamed body reached the client whole, or the client lost its
        // connection: once bytes went out, nothing can be tried again.
        if (exchange->streaming())
            return;
        if (generation != routeGeneration) {
            request->callback({});
            return;
        }
        if (complete) {
            const QByteArray data = exchange->body();
            if (isRawTransaction(request->path)
                && QJsonDocument::fromJson(data).object().value(QLatin1String("status")).toString()
                    == QLatin1String("OK"))
                Q_EMIT localTransactionQueued();
            request->callback(data);
            return;
        }
        // A raw transaction is never sent to a second place.
        if (!isRawTransaction(request->path)) {
            forward(request, true);
            return;
        }
        request->callback({});
    });
    // What the old route still sends is no answer on the new one: a stream
    // under way is cut, and the client sees its connection fail.
    connect(this, &NodeBridge::routeChanged, exchange, [exchange] {
        if (exchange->streaming())
            exchange->abort();
    });
}

void NodeBridge::forwardToGateway(std::shared_ptr<Forward> request, quint64 generation)
{
    QNetworkRequest outgoing = peerRequest(gatewayUrl, request->path, false);
    outgoing.setHeader(QNetworkRequest::ContentTypeHeader,
                       request->path.endsWith(QLatin1String(".bin")) ? binaryType : jsonType);
    QNetworkReply *reply = gatewayNetwork.post(outgoing, request->body);
    limitReply(reply, request->limit);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, request] {
        reply->deleteLater();
        if (generation != routeGeneration) {
            request->callback({});
            return;
        }
        const bool succeeded = arrivedWhole(reply, request->limit)
            && zarn_bridge::gatewayHeadersMatch(reply->rawHeader("X-ZARN-Genesis"), reply->rawHeader("X-ZARN-Rules"),
                                                reply->rawHeader("X-ZARN-Staking-Height"));
        request->callback(succeeded ? reply->readAll() : QByteArray());
    });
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
    return isListening() || listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void NodeBridge::stop()
{
    close();
    const auto sockets = findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void NodeBridge::acceptConnections()
{
    while (hasPendingConnections())
        attach(nextPendingConnection());
}

void NodeBridge::attach(QTcpSocket *socket)
{
    // Enough to decide on any header block, and no more: the body is read
    // into a buffer of its own.
    socket->setReadBufferSize(zarn_bridge::headerLimit + 4);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Whatever the connection is doing then, even waiting for the daemon. A
    // timer of the socket's own, gone with it: a single-shot timer would
    // stay registered for the whole lifetime after every short request, and
    // thousands of them make every timer start slow.
    auto *lifetime = new QTimer(socket);
    lifetime->setSingleShot(true);
    connect(lifetime, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    lifetime->start(connectionLifetimeMs);

    auto client = std::make_shared<Client>();
    client->socket = socket;
    connect(socket, &QTcpSocket::readyRead, socket, [this, client] { readRequest(*client); });
}

void NodeBridge::readRequest(Client &client)
{
    QTcpSocket *socket = client.socket;
    if (!socket)
        return;
    if (client.stage == Client::Stage::Head) {
        client.received += socket->readAll();
        const zarn_bridge::RequestHead head = zarn_bridge::judgeHead(client.received);
        if (head.kind == zarn_bridge::RequestHead::Kind::NeedMore)
            return;
        if (head.kind == zarn_bridge::RequestHead::Kind::Refuse) {
            client.stage = Client::Stage::Sent;
            client.received.clear();
            respond(socket, head.status, {}, jsonType);
            return;
        }
        // The body gets a buffer of its own, of its announced size; what
        // came with the header block, at most a header block's worth, is its
        // start.
        client.head = head;
        client.body = client.received.mid(head.bodyOffset, head.contentLength);
        client.body.reserve(head.contentLength);
        client.received = QByteArray();
        client.stage = Client::Stage::Body;
        socket->setReadBufferSize(zarn_bridge::socketReadBufferSize);
    }
    if (client.stage != Client::Stage::Body)
        return;

    // Straight from the socket's buffer to the body's place.
    const qsizetype have = client.body.size();
    const qint64 take = qMin<qint64>(socket->bytesAvailable(), client.head.contentLength - have);
    if (take > 0) {
        client.body.resize(have + take);
        client.body.resize(have + socket->read(client.body.data() + have, take));
    }
    if (client.body.size() < client.head.contentLength)
        return;
    dispatch(client);
}

void NodeBridge::dispatch(Client &client)
{
    QTcpSocket *socket = client.socket;
    // One request per connection: what follows it stays unread.
    client.stage = Client::Stage::Sent;
    const zarn_bridge::RequestVerdict verdict = zarn_bridge::judgeBody(client.head, client.body);
    client.body = QByteArray();
    if (verdict.kind != zarn_bridge::RequestVerdict::Kind::Forward) {
        respond(socket, verdict.status, {}, jsonType);
        return;
    }

    auto request = std::make_shared<Forward>();
    request->path = QString::fromLatin1(verdict.path);
    request->body = verdict.body;
    request->limit = zarn_bridge::forwardReplyLimit;
    request->contentType = request->path.endsWith(QLatin1String(".bin")) ? binaryType : jsonType;
    request->client = socket;
    request->callback = [client = QPointer<QTcpSocket>(socket), contentType = request->contentType](
                            const QByteArray &reply) {
        if (!client)
            return;
        if (reply.isEmpty())
            respond(client, 503, {}, jsonType);
        else
            respond(client, 200, reply, contentType);
    };
    forward(std::move(request), false);
}
