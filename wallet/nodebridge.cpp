#include "nodebridge.h"

#include "daemonrequest.h"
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
    socket->disconnectFromHost();
}

struct IncomingRequest
{
    QByteArray received;
    qsizetype needed = 0;
};

} // namespace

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
    const quint64 generation = routeGeneration;
    const bool local = !viaGateway && !activeEndpoint.isEmpty();
    if (!local && gatewayUrl.isEmpty()) {
        QTimer::singleShot(0, this, [callback = std::move(callback)] { callback({}); });
        return;
    }

    QNetworkRequest request = peerRequest(local ? activeEndpoint : gatewayUrl, path, local);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      path.endsWith(QLatin1String(".bin")) ? binaryType : jsonType);
    QNetworkReply *reply = (local ? localNetwork : gatewayNetwork).post(request, body);
    limitReply(reply, limit);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, generation, local, path, body, limit, callback = std::move(callback)]() mutable {
                reply->deleteLater();
                if (generation != routeGeneration) {
                    callback({});
                    return;
                }
                bool succeeded = arrivedWhole(reply, limit);
                if (succeeded && !local)
                    succeeded = zarn_bridge::gatewayHeadersMatch(reply->rawHeader("X-ZARN-Genesis"),
                                                                 reply->rawHeader("X-ZARN-Rules"),
                                                                 reply->rawHeader("X-ZARN-Staking-Height"));
                if (succeeded) {
                    const QByteArray data = reply->readAll();
                    if (local && isRawTransaction(path)
                        && QJsonDocument::fromJson(data).object().value(QLatin1String("status")).toString()
                            == QLatin1String("OK"))
                        Q_EMIT localTransactionQueued();
                    callback(data);
                    return;
                }
                // A raw transaction is never sent to a second place.
                if (local && !isRawTransaction(path)) {
                    post(path, body, limit, std::move(callback), true);
                    return;
                }
                callback({});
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
    socket->setReadBufferSize(zarn_bridge::socketReadBufferSize);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Whatever the connection is doing then, even waiting for the daemon.
    QTimer::singleShot(connectionLifetimeMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });

    auto incoming = std::make_shared<IncomingRequest>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, incoming] {
        // One request per connection: what follows it stays unread. A
        // refused connection is closing and reads nothing more either.
        if (socket->property("sent").toBool())
            return;
        incoming->received += socket->readAll();
        if (incoming->received.size() < incoming->needed)
            return;
        zarn_bridge::RequestVerdict verdict = zarn_bridge::judgeRequest(incoming->received);
        switch (verdict.kind) {
        case zarn_bridge::RequestVerdict::Kind::NeedMore:
            incoming->needed = verdict.needed;
            return;
        case zarn_bridge::RequestVerdict::Kind::Refuse:
            socket->setProperty("sent", true);
            incoming->received.clear();
            respond(socket, verdict.status, {}, jsonType);
            return;
        case zarn_bridge::RequestVerdict::Kind::Forward:
            break;
        }
        socket->setProperty("sent", true);
        incoming->received.clear();
        const QString path = QString::fromLatin1(verdict.path);
        const QByteArray contentType = path.endsWith(QLatin1String(".bin")) ? binaryType : jsonType;
        QPointer<QTcpSocket> client(socket);
        post(
            path, verdict.body, zarn_bridge::forwardReplyLimit,
            [client, contentType](const QByteArray &reply) {
                if (!client)
                    return;
                if (reply.isEmpty())
                    respond(client, 503, {}, jsonType);
                else
                    respond(client, 200, reply, contentType);
            },
            false);
    });
}
