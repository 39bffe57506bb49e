#include "facade/nodebridgeserver.h"

#include "common/zarnmainnet.h"
#include "facade/clientconnection.h"
#include "facade/daemonrequest.h"
#include "facade/loopbacksocket.h"
#include "facade/nodeexchange.h"
#include "facade/nodeidentity.h"
#include "facade/noderoute.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBridge, "zarn.wallet")

namespace {

// After an accept error the server waits this long before it accepts again:
// an error that lasts (no descriptors left) must not become a busy loop.
constexpr int acceptRetryMs = 250;
// An accept error is logged at most this often.
constexpr qint64 acceptWarningIntervalMs = 60000;
constexpr qint64 identityReplyLimit = 16384;
// Answered requests are told to the GUI thread at most this often.
constexpr qint64 servedNoticeMs = 50;

const QByteArray jsonType = QByteArrayLiteral("application/json");
const QByteArray binaryType = QByteArrayLiteral("application/octet-stream");

// The content type of requests to a daemon path, and of their replies.
const QByteArray &contentTypeOf(QByteArrayView path)
{
    return path.endsWith(".bin") ? binaryType : jsonType;
}

bool isRawTransaction(QByteArrayView path)
{
    return path == "sendrawtransaction" || path == "send_raw_transaction";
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

// Writes one reply and, unless `keepAlive`, closes the connection; nothing
// once the client left.
void respond(ClientConnection *socket, int status, const QByteArray &body, const QByteArray &contentType,
             bool keepAlive = false)
{
    if (!socket->isOpen())
        return;
    // A small reply goes out in one write, a large one without copying it.
    const QByteArray head = zarn_bridge::replyHead(status, contentType, body.size(), keepAlive);
    if (body.size() <= 4096) {
        socket->write(head + body);
    } else {
        socket->write(head);
        socket->write(body);
    }
    if (!keepAlive)
        socket->disconnectFromHost();
}

} // namespace

// One connection of the loopback server, owned by the server.
struct NodeBridgeServer::Client
{
    enum class Stage {
        Head,    // reading the header block
        Waiting, // a large request, left unread until the budget has room
        Body,    // reading the body
        Sent     // answered or forwarded: nothing more is read
    };

    quint64 id = 0;
    // Null once the socket is gone; the client stays while its request is
    // still being forwarded, holding its place among the connections.
    QPointer<ClientConnection> socket;
    // Whatever the connection is doing then, even waiting for the daemon,
    // it is aborted at this point.
    QDeadlineTimer endOfLife;
    bool ended = false; // aborted at its end of life
    Stage stage = Stage::Head;
    // The header block, and what came with it; once the head is complete,
    // only what came after the request (the start of the next one).
    QByteArray received;
    zarn_bridge::RequestHead head;
    QByteArray body;
    qint64 reserved = 0; // of the large-request budget, by the current request
    quint64 requests = 0; // dispatched so far on this connection
    bool forwarding = false; // the current request is with the own node or the gateway
};

// One request on its way to the own node or the gateway.
struct NodeBridgeServer::Forward
{
    ~Forward()
    {
        // The body is no longer kept for a second try.
        if (server && origin != 0)
            server->forwardEnded(origin, request);
    }

    QByteArray path; // as it goes to the daemon, without the leading slash
    QByteArray body;
    qint64 limit = 0;
    // The route's generation when the request was made: an answer counts
    // only while it is unchanged.
    quint64 generation = 0;
    // The whole reply, or an empty array for every failure; not called for a
    // reply streamed to `client`.
    std::function<void(QByteArray)> callback;
    // Meant for an own node, but sent to the gateway.
    bool fallback = false;
    // A request of the loopback server: its client's socket, which an
    // own-node reply may be streamed to, with this content type.
    QPointer<ClientConnection> client;
    QByteArray contentType;
    // The server and the id of the client the request came from (0 for the
    // wallet core's own requests), and its number among that client's.
    QPointer<NodeBridgeServer> server;
    quint64 origin = 0;
    quint64 request = 0;
    // The client keeps its connection for another request after this one.
    bool keepClient = false;
};

NodeBridgeServer::NodeBridgeServer(NodeRoute &route, std::optional<QList<QSslCertificate>> extraCertificates,
                                   QObject *parent)
    : QObject(parent)
    , route(route)
    , gatewayExtraCertificates(std::move(extraCertificates))
{
    localNetwork.setProxy(QNetworkProxy::NoProxy);
    const QUrl gateway = route.state().gateway;
    if (QHostAddress(gateway.host()).isLoopback() || gateway.host() == QLatin1String("localhost"))
        gatewayNetwork.setProxy(QNetworkProxy::NoProxy);

    acceptRetry.setSingleShot(true);
    acceptRetry.setInterval(acceptRetryMs);
    connect(&acceptRetry, &QTimer::timeout, this, &NodeBridgeServer::updateAccepting);
    serveKick.setSingleShot(true);
    serveKick.setInterval(0);
    connect(&serveKick, &QTimer::timeout, this, &NodeBridgeServer::serveWaiting);
    lifetimeTimer.setSingleShot(true);
    lifetimeTimer.setTimerType(Qt::PreciseTimer);
    connect(&lifetimeTimer, &QTimer::timeout, this, &NodeBridgeServer::endExpiredConnections);
    servedNotice.setSingleShot(true);
    connect(&servedNotice, &QTimer::timeout, this, &NodeBridgeServer::noticeServed);
    reaper.setSingleShot(true);
    reaper.setInterval(0);
    connect(&reaper, &QTimer::timeout, this, [this] {
        std::vector<NodeExchange *> ended;
        ended.swap(retired);
        for (NodeExchange *exchange : ended)
            delete exchange;
        // The room stays for the next ones, unless a deletion retired more.
        ended.clear();
        if (retired.empty())
            retired.swap(ended);
    });
}

void NodeBridgeServer::retire(NodeExchange *exchange)
{
    // Deleted on the next turn of the event loop, as deleteLater() would,
    // but without posting an event, which wakes the event loop through a
    // system call: one fewer for every request.
    retired.push_back(exchange);
    if (!reaper.isActive())
        reaper.start();
}

NodeBridgeServer::~NodeBridgeServer()
{
    acceptNotifier.reset();
    if (listener >= 0)
        ::close(listener);
    // Connections and exchanges outlive this body (they are children); none
    // of them may reach back into a half-destroyed server.
    closing = true;
    clients.clear();
    const auto exchanges = findChildren<NodeExchange *>(Qt::FindDirectChildrenOnly);
    for (NodeExchange *exchange : exchanges) {
        exchange->headReceived = nullptr;
        exchange->finished = nullptr;
        delete exchange;
    }
    // The managers delete their replies after this body has run; none of
    // them may call back into a half-destroyed server.
    for (QNetworkAccessManager *network : {&gatewayNetwork, &localNetwork}) {
        const auto replies = network->findChildren<QNetworkReply *>();
        for (QNetworkReply *reply : replies)
            reply->disconnect(this);
    }
}

QNetworkRequest NodeBridgeServer::peerRequest(const QUrl &base, const QString &path, bool local) const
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
    request.setTransferTimeout(local ? timings.ownNodeMs : timings.gatewayMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache, no-store");
    // Only status 200 counts, so a redirect is a failure, never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!local)
        request.setSslConfiguration(gatewayConfiguration());
    return request;
}

// Made on the first gateway request, not at start-up: naming any CA turns
// off the on-demand loading of the system's, so they are named too, and
// reading them takes a tenth of a second.
const QSslConfiguration &NodeBridgeServer::gatewayConfiguration() const
{
    if (!gatewayTls) {
        if (!gatewayExtraCertificates)
            gatewayExtraCertificates = zarn_mainnet::extraCertificates();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (!gatewayExtraCertificates->isEmpty()) {
            static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
            configuration.setCaCertificates(systemCertificates + *gatewayExtraCertificates);
        }
        gatewayTls = configuration;
    }
    return *gatewayTls;
}

void NodeBridgeServer::routeMoved()
{
    ownNodeConnections.clear();
    // What the old route still sends is no answer on the new one: a stream
    // under way is cut, and the client sees its connection fail.
    const auto exchanges = findChildren<NodeExchange *>(Qt::FindDirectChildrenOnly);
    for (NodeExchange *exchange : exchanges) {
        if (exchange->streaming())
            exchange->abort();
    }
}

void NodeBridgeServer::checkIdentity(const QUrl &candidate, quint64 generation)
{
    // A failed step ends the check: requests stay on the gateway until the
    // next endpoint is offered, and whoever waits for the check's end (a new
    // wallet's height) hears of it at once. identityRead() calls back only
    // while the route is the one the check began on.
    const auto refuse = [this, candidate, generation] {
        if (route.refuse(candidate, generation))
            Q_EMIT refused(generation);
    };
    identityRead(candidate, generation, QStringLiteral("get_info"), {},
                 [this, candidate, generation, refuse](QJsonObject info) {
                     if (!zarn_bridge::nodeInfoMatches(info)) {
                         refuse();
                         return;
                     }
                     const QJsonObject params{{QStringLiteral("height"), 0}};
                     identityRead(candidate, generation, QStringLiteral("get_block_header_by_height"), params,
                                  [this, candidate, generation, refuse](QJsonObject block) {
                                      if (!zarn_bridge::genesisHeaderMatches(
                                              block.value(QLatin1String("block_header")).toObject())) {
                                          refuse();
                                          return;
                                      }
                                      if (route.verify(candidate, generation))
                                          Q_EMIT verified();
                                  });
                 });
}

void NodeBridgeServer::identityRead(const QUrl &endpoint, quint64 generation, const QString &method,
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
        if (generation != route.generation())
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

void NodeBridgeServer::post(const QString &path, const QByteArray &body, qint64 limit, quint64 generation,
                            bool viaGateway, std::function<void(QByteArray)> callback)
{
    auto request = std::make_shared<Forward>();
    request->path = path.toLatin1();
    request->body = body;
    request->limit = limit;
    request->generation = generation;
    request->callback = std::move(callback);
    forward(std::move(request), viaGateway);
}

void NodeBridgeServer::forward(std::shared_ptr<Forward> request, bool viaGateway)
{
    const NodeRoute::State now = route.state();
    if (now.generation != request->generation) {
        QTimer::singleShot(0, this, [request] { request->callback({}); });
        return;
    }
    if (!viaGateway && !now.active.isEmpty()) {
        forwardToOwnNode(std::move(request), now.active);
        return;
    }
    if (!now.candidate.isEmpty())
        request->fallback = true;
    if (now.gateway.isEmpty()) {
        QTimer::singleShot(0, this, [request] { request->callback({}); });
        return;
    }
    forwardToGateway(std::move(request), now.gateway);
}

void NodeBridgeServer::forwardToOwnNode(std::shared_ptr<Forward> request, const QUrl &endpoint)
{
    const QByteArray &contentType = contentTypeOf(request->path);
    // A raw transaction goes over a connection of its own: a kept one the
    // node has closed meanwhile would make it be sent a second time.
    auto *exchange = new NodeExchange(quint16(endpoint.port()), request->path, contentType,
                                      request->body, request->limit, timings.ownNodeMs,
                                      isRawTransaction(request->path) ? nullptr : &ownNodeConnections, this);
    exchange->headReceived = [this, exchange, request] {
        // Status and length passed: a client of the server gets the body as
        // it arrives, with the node's length as its own. Not a raw
        // transaction, whose answer is read here, nor an empty body, which
        // the client is told of as a failure.
        if (request->generation != route.generation() || !request->client || isRawTransaction(request->path)
            || exchange->contentLength() <= 0 || !request->client->isOpen())
            return;
        exchange->streamTo(request->client,
                           zarn_bridge::replyHead(200, request->contentType, exchange->contentLength(),
                                                  request->keepClient),
                           request->keepClient);
    };
    exchange->finished = [this, exchange, request](bool complete) {
        retire(exchange);
        const bool current = request->generation == route.generation();
        if (complete && current)
            served(true, false);
        // A streamed body reached the client whole, or the client lost its
        // connection: once bytes went out, nothing can be tried again.
        if (exchange->streaming()) {
            if (Client *origin = findClient(request->origin); complete && request->keepClient && origin)
                nextRequest(*origin);
            return;
        }
        if (!current) {
            request->callback({});
            return;
        }
        if (complete) {
            const QByteArray data = exchange->body();
            if (isRawTransaction(request->path)
                && QJsonDocument::fromJson(data).object().value(QLatin1String("status")).toString()
                    == QLatin1String("OK"))
                Q_EMIT transactionQueued();
            request->callback(data);
            return;
        }
        // A raw transaction is never sent to a second place.
        if (!isRawTransaction(request->path)) {
            qCWarning(lcBridge).noquote() << "The own node did not answer" << request->path << "- asking the gateway";
            request->fallback = true;
            forward(request, true);
            return;
        }
        request->callback({});
    };
}

void NodeBridgeServer::forwardToGateway(std::shared_ptr<Forward> request, const QUrl &gateway)
{
    QNetworkRequest outgoing = peerRequest(gateway, QString::fromLatin1(request->path), false);
    outgoing.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeOf(request->path));
    QNetworkReply *reply = gatewayNetwork.post(outgoing, request->body);
    limitReply(reply, request->limit);
    connect(reply, &QNetworkReply::finished, this, [this, reply, request] {
        reply->deleteLater();
        if (request->generation != route.generation()) {
            request->callback({});
            return;
        }
        const bool succeeded = arrivedWhole(reply, request->limit)
            && zarn_bridge::gatewayHeadersMatch(reply->rawHeader("X-ZARN-Genesis"), reply->rawHeader("X-ZARN-Rules"),
                                                reply->rawHeader("X-ZARN-Staking-Height"));
        if (succeeded)
            served(false, request->fallback);
        request->callback(succeeded ? reply->readAll() : QByteArray());
    });
}

void NodeBridgeServer::setTimings(const zarn_bridge::Timings &wanted)
{
    timings = wanted;
    ownNodeConnections.setKeepTime(wanted.keptConnectionMs);
}

bool NodeBridgeServer::start()
{
    if (isListening())
        return true;
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return false;
    // Every reply goes out at once, and a streamed one in several writes:
    // none waits for the client's acknowledgement of the last. Each accepted
    // connection takes these settings from the listening socket.
    zarn_bridge::tuneLoopbackSocket(descriptor);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(descriptor, zarn_bridge::listenBacklog) != 0
        || ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        qCWarning(lcBridge) << "The daemon facade cannot listen on 127.0.0.1:" << std::strerror(errno);
        ::close(descriptor);
        return false;
    }
    listener = descriptor;
    port = ntohs(address.sin_port);
    // The server accepts by itself, as no ready-made server does: one that
    // takes an accept failing for want of descriptors (EMFILE) for a passing
    // error tries again at once, a busy loop for as long as the shortage
    // lasts; and one that accepts everything queued cannot stop at its bound
    // and leave the rest in the kernel's backlog.
    acceptNotifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    connect(acceptNotifier.get(), &QSocketNotifier::activated, this, &NodeBridgeServer::acceptConnections);
    acceptPaused = false;
    return true;
}

void NodeBridgeServer::stop()
{
    acceptNotifier.reset();
    acceptRetry.stop();
    acceptPaused = false;
    if (listener >= 0)
        ::close(listener);
    listener = -1;
    port = 0;
    const auto sockets = findChildren<ClientConnection *>(Qt::FindDirectChildrenOnly);
    for (ClientConnection *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void NodeBridgeServer::acceptConnections()
{
    // At most a bound's worth per turn of the event loop, so that a flood of
    // connections cannot hold up everything else.
    for (int taken = 0; taken < zarn_bridge::connectionLimit; ++taken) {
        const bool full = clients.size() >= zarn_bridge::connectionLimit;
        if (full && !idleClient()) {
            // Every connection holds a whole request: the rest wait in the
            // kernel's backlog until one ends.
            setAccepting(false);
            return;
        }
        const int descriptor = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                descriptorsShort = false;
            else
                acceptFailed(errno);
            return;
        }
        if (full)
            evictIdleClient();
        attach(new ClientConnection(descriptor, this));
    }
}

void NodeBridgeServer::acceptFailed(int error)
{
    if (!acceptWarned.isValid() || acceptWarned.hasExpired(acceptWarningIntervalMs)) {
        qCWarning(lcBridge) << "The daemon facade cannot accept a connection:" << std::strerror(error);
        acceptWarned.start();
    }
    // The connection stays queued and the listening socket readable, so a
    // try at once would fail the same way, again and again. Out of
    // descriptors, the oldest idle client gives up its own, and accepting
    // goes on: each round costs an idle connection, so it cannot spin.
    // Otherwise the next try waits a while.
    if (error == EMFILE || error == ENFILE) {
        descriptorsShort = true;
        if (evictIdleClient())
            return;
    }
    setAccepting(false);
    acceptRetry.start();
}

void NodeBridgeServer::setAccepting(bool accepting)
{
    if (acceptNotifier)
        acceptNotifier->setEnabled(accepting);
    acceptPaused = !accepting;
}

void NodeBridgeServer::updateAccepting()
{
    if (!acceptPaused || !acceptNotifier || acceptRetry.isActive())
        return;
    if (clients.size() >= zarn_bridge::connectionLimit && !idleClient())
        return;
    setAccepting(true);
}

void NodeBridgeServer::attach(ClientConnection *socket)
{
    auto owned = std::make_unique<Client>();
    Client &client = *owned;
    client.id = ++lastClientId;
    client.socket = socket;
    // Connections come in order, so the first one in the list whose life
    // has not ended is the next to end.
    client.endOfLife = QDeadlineTimer(timings.connectionLifeMs, Qt::PreciseTimer);
    clients.push_back(std::move(owned));
    if (!lifetimeTimer.isActive())
        lifetimeTimer.start(timings.connectionLifeMs);

    const quint64 id = client.id;
    connect(socket, &ClientConnection::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, id] { socketGone(id); });
    connect(socket, &ClientConnection::readyRead, this, [this, id] {
        if (Client *found = findClient(id))
            readRequest(*found);
    });

    // The wallet RPC child writes its request as soon as it is connected,
    // so it is usually there by now: taken at once, it saves a turn of the
    // event loop.
    readRequest(client);
}

NodeBridgeServer::Client *NodeBridgeServer::findClient(quint64 id) const
{
    // At most connectionLimit of them: a look through the list costs less
    // than keeping an index beside it.
    for (const std::unique_ptr<Client> &client : clients) {
        if (client->id == id)
            return client.get();
    }
    return nullptr;
}

void NodeBridgeServer::removeClient(quint64 id)
{
    const auto found = std::find_if(clients.begin(), clients.end(),
                                    [id](const std::unique_ptr<Client> &client) { return client->id == id; });
    if (found == clients.end())
        return;
    largeRequestBytes -= (*found)->reserved;
    clients.erase(found);
    kickWaiting();
}

void NodeBridgeServer::socketGone(quint64 id)
{
    Client *client = findClient(id);
    if (client && !client->forwarding)
        removeClient(id);
}

void NodeBridgeServer::forwardEnded(quint64 id, quint64 request)
{
    // A kept connection that went on to its next request (nextRequest()
    // ended this one's forward) may be reading a large body already, whose
    // budget is its own.
    Client *client = closing ? nullptr : findClient(id);
    if (!client || !client->forwarding || client->requests != request)
        return;
    client->forwarding = false;
    releaseBudget(*client);
    if (!client->socket)
        removeClient(id);
}

void NodeBridgeServer::served(bool ownNode, bool fallback)
{
    QMutexLocker lock(&servedMutex);
    const bool first = servedQueue.empty();
    servedQueue.push_back({ownNode, fallback, QDateTime::currentMSecsSinceEpoch()});
    lock.unlock();
    // One signal for however many come before the GUI thread takes them, and
    // at most one every servedNoticeMs while requests keep coming: each signal
    // wakes the GUI thread.
    if (!first || servedNotice.isActive())
        return;
    if (servedNoticed.isValid() && !servedNoticed.hasExpired(servedNoticeMs)) {
        servedNotice.start(int(servedNoticeMs - servedNoticed.elapsed()));
        return;
    }
    noticeServed();
}

void NodeBridgeServer::noticeServed()
{
    servedNoticed.start();
    Q_EMIT requestsServed();
}

std::vector<NodeBridgeServer::Served> NodeBridgeServer::takeServed()
{
    QMutexLocker lock(&servedMutex);
    std::vector<Served> taken;
    taken.swap(servedQueue);
    return taken;
}

void NodeBridgeServer::readRequest(Client &client)
{
    ClientConnection *socket = client.socket;
    if (!socket)
        return;
    if (client.stage == Client::Stage::Head) {
        // Enough to decide on any header block, and no more.
        const qsizetype room = zarn_bridge::headerLimit + 4 - client.received.size();
        if (room > 0) {
            readScratch.resize(room);
            const qint64 got = socket->read(readScratch.data(), room);
            if (got > 0)
                client.received.append(readScratch.constData(), got);
        }
        const zarn_bridge::RequestHead head = zarn_bridge::judgeHead(client.received);
        if (head.kind == zarn_bridge::RequestHead::Kind::NeedMore)
            return;
        if (head.kind == zarn_bridge::RequestHead::Kind::Refuse) {
            client.stage = Client::Stage::Sent;
            client.received.clear();
            socket->setReading(false);
            respond(socket, head.status, {}, jsonType);
            return;
        }
        client.head = head;
        // The bytes after the header block start the body: at most one
        // header block's worth, no more was read. Any after the body start
        // the next request.
        client.body = client.received.mid(head.bodyOffset, head.contentLength);
        client.received = client.received.size() > head.total() ? client.received.mid(head.total()) : QByteArray();
        client.stage = Client::Stage::Body;
        if (head.total() > zarn_bridge::smallRequestLimit && !reserveBudget(client)) {
            client.stage = Client::Stage::Waiting;
            socket->setReading(false);
            return;
        }
        client.body.reserve(head.contentLength);
    }
    if (client.stage != Client::Stage::Body)
        return;

    // Straight from the kernel to the body's place, a piece at a time while
    // the pieces come whole; bytes after the body stay in the kernel.
    for (;;) {
        const qsizetype have = client.body.size();
        const qint64 want = qMin(client.head.contentLength - have, zarn_bridge::bodyReadPiece);
        if (want <= 0)
            break;
        client.body.resize(have + want);
        const qint64 got = socket->read(client.body.data() + have, want);
        client.body.resize(have + got);
        if (got < want)
            break;
    }
    if (client.body.size() < client.head.contentLength)
        return;
    dispatch(client);
}

void NodeBridgeServer::dispatch(Client &client)
{
    ClientConnection *socket = client.socket;
    client.stage = Client::Stage::Sent;
    ++client.requests;
    // One request at a time: what follows it stays unread until it has been
    // answered, and for good unless the client keeps the connection.
    socket->setReading(false);
    const zarn_bridge::RequestVerdict verdict = zarn_bridge::judgeBody(client.head, client.body);
    client.body = QByteArray();
    if (verdict.kind != zarn_bridge::RequestVerdict::Kind::Forward) {
        releaseBudget(client);
        respond(socket, verdict.status, {}, jsonType);
        return;
    }

    // Out of descriptors, an idle client also gives way to the connection
    // this request may need to the node.
    if (descriptorsShort)
        evictIdleClient();
    auto request = std::make_shared<Forward>();
    request->path = verdict.path;
    request->body = verdict.body;
    request->limit = zarn_bridge::forwardReplyLimit;
    request->generation = route.generation();
    request->contentType = contentTypeOf(request->path);
    request->client = socket;
    request->server = this;
    request->origin = client.id;
    request->request = client.requests;
    client.forwarding = true;
    // A failed request closes the connection all the same: the client starts
    // afresh, on a new one.
    request->keepClient = client.head.keepAlive;
    request->callback = [this, id = client.id, socket = QPointer<ClientConnection>(socket),
                         contentType = request->contentType, keep = request->keepClient](const QByteArray &reply) {
        if (!socket)
            return;
        if (reply.isEmpty()) {
            respond(socket, 503, {}, jsonType);
            return;
        }
        respond(socket, 200, reply, contentType, keep);
        if (Client *kept = findClient(id); kept && keep)
            nextRequest(*kept);
    };
    forward(std::move(request), false);
}

void NodeBridgeServer::nextRequest(Client &client)
{
    ClientConnection *socket = client.socket;
    if (!socket || !socket->isOpen())
        return;
    client.forwarding = false;
    releaseBudget(client);
    client.stage = Client::Stage::Head;
    client.head = {};
    client.body = QByteArray();
    socket->setReading(true);
    // A new life for the next request, counted from the end of this one.
    // The list stays in the order the connections' lives end.
    client.ended = false;
    client.endOfLife = QDeadlineTimer(timings.connectionLifeMs, Qt::PreciseTimer);
    const auto at = std::find_if(clients.begin(), clients.end(),
                                 [&client](const std::unique_ptr<Client> &kept) { return kept.get() == &client; });
    std::rotate(at, at + 1, clients.end());
    if (!lifetimeTimer.isActive())
        lifetimeTimer.start(timings.connectionLifeMs);
    // Bytes the client sent meanwhile are read on the next turn.
    if (!client.received.isEmpty())
        readRequest(client);
}

void NodeBridgeServer::endExpiredConnections()
{
    // Aborting may end a forwarded request and so change the list: the
    // sockets to end are gathered first.
    QList<QPointer<ClientConnection>> expired;
    qint64 next = -1;
    for (const std::unique_ptr<Client> &client : clients) {
        if (client->ended || !client->socket)
            continue;
        if (client->endOfLife.hasExpired()) {
            client->ended = true;
            expired.append(client->socket);
        } else if (next < 0) {
            next = client->endOfLife.remainingTime();
        }
    }
    for (const QPointer<ClientConnection> &socket : std::as_const(expired)) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    if (next >= 0 && !lifetimeTimer.isActive())
        lifetimeTimer.start(next);
}

NodeBridgeServer::Client *NodeBridgeServer::idleClient() const
{
    // The oldest connection that has not sent its whole header block, else
    // the oldest whose request is still arriving. The wallet RPC child writes
    // each request as soon as it is connected, so its connections leave
    // these stages at once, while a client that holds a connection idle
    // stays in them and is the first to go. A request that has arrived whole
    // is never dropped.
    Client *idlest = nullptr;
    for (const std::unique_ptr<Client> &client : clients) {
        if (client->stage == Client::Stage::Head)
            return client.get();
        if (!idlest && client->stage != Client::Stage::Sent)
            idlest = client.get();
    }
    return idlest;
}

bool NodeBridgeServer::evictIdleClient()
{
    Client *victim = idleClient();
    if (!victim)
        return false;
    const QPointer<ClientConnection> socket = victim->socket;
    removeClient(victim->id);
    if (socket) {
        socket->abort();
        socket->deleteLater();
    }
    return true;
}

bool NodeBridgeServer::reserveBudget(Client &client)
{
    // The body's own buffer, and up to a read piece of it on its way in.
    const qint64 size = client.head.contentLength + qMin(client.head.contentLength, zarn_bridge::bodyReadPiece);
    if (largeRequestBytes + size > zarn_bridge::largeRequestBudget)
        return false;
    largeRequestBytes += size;
    client.reserved = size;
    return true;
}

void NodeBridgeServer::releaseBudget(Client &client)
{
    if (client.reserved == 0)
        return;
    largeRequestBytes -= client.reserved;
    client.reserved = 0;
    kickWaiting();
}

void NodeBridgeServer::kickWaiting()
{
    // Only when something waits: a request for budget, a connection for a
    // place, or accepting for its pause to end.
    const bool waiting = std::any_of(clients.cbegin(), clients.cend(), [](const std::unique_ptr<Client> &client) {
        return client->stage == Client::Stage::Waiting;
    });
    if (waiting || acceptPaused)
        serveKick.start();
}

void NodeBridgeServer::serveWaiting()
{
    // Budget goes to waiting requests in the order they came; the first that
    // does not fit holds back the rest, so that no large request is passed
    // over for good by smaller ones.
    std::vector<quint64> waiting;
    for (const std::unique_ptr<Client> &client : clients) {
        if (client->stage == Client::Stage::Waiting)
            waiting.push_back(client->id);
    }
    for (const quint64 id : waiting) {
        Client *client = findClient(id);
        if (!client || !reserveBudget(*client))
            break;
        client->stage = Client::Stage::Body;
        client->body.reserve(client->head.contentLength);
        if (client->socket)
            client->socket->setReading(true);
        readRequest(*client);
    }
    updateAccepting();
}
