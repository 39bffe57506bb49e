#pragma once

#include "nodeexchange.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class QSocketNotifier;
class QTcpSocket;

// The wallet's daemon facade. The wallet RPC child uses its loopback HTTP
// server as its daemon, and the wallet core reads a few daemon facts through
// it; every such request leaves through post(), to the own node once that
// node has proved it runs the main network, otherwise to the operator's
// gateway, whose every reply must carry the main network's identity headers.
//
// Every change of route raises `routeGeneration`; replies to requests made
// before it are dropped (an empty reply to the caller), so nothing read from
// one route is taken for an answer of the other.
//
// Forwarded requests to the own node go over a plain loopback HTTP/1.1
// client (NodeExchange), which writes the body as it stands and hands a
// reply on to the loopback server's client while it arrives. The gateway,
// HTTPS with its identity headers, and the own node's two identity reads go
// through QNetworkAccessManager.
class NodeBridge : public QTcpServer
{
    Q_OBJECT
public:
    explicit NodeBridge(QObject *parent = nullptr);
    // Aims the bridge at another gateway, trusting `extraCertificates`
    // besides the system's. For tests only: the program uses the gateway and
    // the certificate the build names, and nothing at run time changes them.
    NodeBridge(const QUrl &gateway, const QList<QSslCertificate> &extraCertificates, QObject *parent = nullptr);
    ~NodeBridge() override;
    // Leaves the gateway unused: every request that would go there fails at
    // once. For tests of the wallet core alone, whose wallets must not reach
    // the build's gateway, which another test may be serving.
    void dropGateway() { gatewayUrl.clear(); }
    bool hasGateway() const { return !gatewayUrl.isEmpty(); }

    // Offers the own node's endpoint, "http://127.0.0.1:<port>"; any other
    // text, the empty one included, withdraws it.
    void setLocalEndpoint(const QString &endpoint);
    // Forwards one daemon request. `callback` runs once, with the reply body,
    // or with an empty array for every failure (a reply larger than `limit`
    // bytes included).
    void post(const QString &path, const QByteArray &body, qint64 limit, std::function<void(QByteArray)> callback,
              bool viaGateway = false);
    // The wallet core's own reads: "get_transactions" and
    // "is_key_image_spent" only. The callback gets the reply object when its
    // "status" is "OK", else an empty object.
    void publicRead(const QString &method, const QJsonObject &params, std::function<void(QJsonObject)> callback);
    // The network height, or -1.
    void blockCount(std::function<void(qint64)> callback);
    // One JSON-RPC read straight to a candidate own node: the callback gets
    // the "result" object when its "status" is "OK", else an empty object,
    // and never runs when the route changed meanwhile.
    void identityRead(const QUrl &endpoint, quint64 generation, const QString &method, const QJsonObject &params,
                      std::function<void(QJsonObject)> callback);

    // The loopback server for the wallet RPC child: listens on 127.0.0.1 at
    // a port the system picks (read it with serverPort()).
    bool start();
    // Stops listening and aborts every open client connection.
    //
    // The server holds at most zarn_bridge::connectionLimit connections and
    // zarn_bridge::largeRequestBudget bytes of large requests (see
    // daemonrequest.h). At the bound, a new connection takes the place of
    // the oldest one that has not sent its whole request yet; when every
    // connection holds a whole request, accepting pauses until one ends.
    void stop();

    // The verified own node, or an empty URL while requests go to the gateway.
    QUrl ownNode() const { return activeEndpoint; }
    // An offered own node whose identity check has not passed (yet).
    bool ownNodePending() const { return !candidateEndpoint.isEmpty() && activeEndpoint.isEmpty(); }

Q_SIGNALS:
    void routeChanged();
    // The own node accepted a raw transaction.
    void localTransactionQueued();
    // A forwarded request was answered, by the own node (`ownNode`) or by the
    // gateway; `fallback` marks a gateway answer to a request meant for an
    // own node (offered, still being checked, or failing the request).
    // `atMs` is the time of the answer in ms since the epoch. Connect it
    // queued: it carries values only.
    void requestServed(bool ownNode, bool fallback, qint64 atMs);

private:
    struct Client;
    struct Forward;

    QNetworkRequest peerRequest(const QUrl &base, const QString &path, bool local) const;
    const QSslConfiguration &gatewayConfiguration() const;
    void checkIdentity(const QUrl &candidate, quint64 generation);
    void forward(std::shared_ptr<Forward> request, bool viaGateway);
    void forwardToOwnNode(std::shared_ptr<Forward> request, quint64 generation);
    void forwardToGateway(std::shared_ptr<Forward> request, quint64 generation);
    void acceptConnections();
    void acceptFailed(int error);
    void setAccepting(bool accepting);
    void updateAccepting();
    void attach(QTcpSocket *socket);
    void readRequest(Client &client);
    void dispatch(Client &client);
    Client *idleClient() const;
    bool evictIdleClient();
    bool reserveBudget(Client &client);
    void releaseBudget(Client &client);
    void detach(Client &client);
    void kickWaiting();
    void serveWaiting();
    void endExpiredConnections();

    QNetworkAccessManager gatewayNetwork;
    QNetworkAccessManager localNetwork;
    QUrl activeEndpoint;
    QUrl candidateEndpoint;
    QUrl gatewayUrl;
    quint64 routeGeneration = 0;
    // Empty until the first gateway request when the build's file is meant.
    mutable std::optional<QList<QSslCertificate>> gatewayExtraCertificates;
    mutable std::optional<QSslConfiguration> gatewayTls;

    // Open connections to the own node between requests.
    NodeExchange::Pool ownNodeConnections;
    // Connections of the loopback server, oldest first, each until its
    // socket is gone and its request is no longer being forwarded.
    QList<Client *> clients;
    // Of zarn_bridge::largeRequestBudget, held by requests being read or
    // forwarded.
    qint64 largeRequestBytes = 0;
    // Watches the listening socket while the server accepts.
    std::unique_ptr<QSocketNotifier> acceptNotifier;
    // Runs while accepting waits after an accept error.
    QTimer acceptRetry;
    // Zero-time timer: a connection or budget came free.
    QTimer serveKick;
    // Set for the oldest connection's end of life: one timer for all of
    // them, where a timer of each would be made and registered for every
    // request.
    QTimer lifetimeTimer;
    bool acceptPaused = false;
    // The last accept failed for want of descriptors, and no accept has
    // since found the backlog empty.
    bool descriptorsShort = false;
    QElapsedTimer acceptWarned;
};
