#pragma once

#include "facade/nodeexchange.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NodeRoute;
class QNetworkReply;
class ClientConnection;
class QSocketNotifier;

// The daemon facade's work, on a thread of its own so that carrying blocks
// never holds up the window: the loopback HTTP server for the wallet RPC
// child, the requests to the own node and the gateway, and the own node's
// identity check. NodeBridge, on the GUI thread, is its public face; it
// creates this object on the facade's thread and calls it only there, and
// every callback given to it runs there too.
//
// Forwarded requests to the own node go over a plain loopback HTTP/1.1
// client (NodeExchange), which writes the body as it stands and hands a
// reply on to the loopback server's client while it arrives. The gateway,
// HTTPS with its identity headers, and the own node's two identity reads go
// through QNetworkAccessManager.
class NodeBridgeServer : public QObject
{
    Q_OBJECT
public:
    // `extraCertificates`: empty until the first gateway request reads the
    // build's file, when unset.
    NodeBridgeServer(NodeRoute &route, std::optional<QList<QSslCertificate>> extraCertificates,
                     QObject *parent = nullptr);
    ~NodeBridgeServer() override;

    // Forwards one daemon request made while the route was at `generation`.
    // `callback` runs once, with the reply body, or with an empty array for
    // every failure (a reply larger than `limit` bytes, and a route changed
    // meanwhile, included).
    void post(const QString &path, const QByteArray &body, qint64 limit, quint64 generation, bool viaGateway,
              std::function<void(QByteArray)> callback);
    // One JSON-RPC read straight to a candidate own node: the callback gets
    // the "result" object when its "status" is "OK", else an empty object,
    // and never runs when the route changed meanwhile.
    void identityRead(const QUrl &endpoint, quint64 generation, const QString &method, const QJsonObject &params,
                      std::function<void(QJsonObject)> callback);
    // Checks the offered own node; the route takes it once both identity
    // reads pass under the same generation.
    void checkIdentity(const QUrl &candidate, quint64 generation);
    // The route changed: kept connections to the old own node are closed,
    // and a reply still streaming from it is cut.
    void routeMoved();

    // For tests: shorter waits (see bridgetimings.h).
    void setTimings(const zarn_bridge::Timings &timings);

    // Listens on 127.0.0.1 at a port the system picks.
    bool start();
    bool isListening() const { return listener >= 0; }
    // The port while listening, else 0.
    quint16 serverPort() const { return port; }
    // Stops listening and aborts every open client connection.
    //
    // The server holds at most zarn_bridge::connectionLimit connections and
    // zarn_bridge::largeRequestBudget bytes of large requests (see
    // daemonrequest.h). At the bound, a new connection takes the place of
    // the oldest one that has not sent its whole request yet; when every
    // connection holds a whole request, accepting pauses until one ends.
    void stop();

Q_SIGNALS:
    // The identity check of the candidate passed: the route changed.
    void verified();
    // The identity check of the candidate offered at `generation` failed.
    void refused(quint64 generation);
    // The own node accepted a raw transaction.
    void transactionQueued();
    // Answered requests wait to be taken with takeServed().
    void requestsServed();

public:
    // An answered request, as NodeBridge::requestServed tells it.
    struct Served
    {
        bool ownNode = false;
        bool fallback = false;
        qint64 atMs = 0;
    };
    // The answered requests since the last call, oldest first. Thread-safe.
    std::vector<Served> takeServed();

private:
    struct Client;
    struct Forward;

    QNetworkRequest peerRequest(const QUrl &base, const QString &path, bool local) const;
    const QSslConfiguration &gatewayConfiguration() const;
    void forward(std::shared_ptr<Forward> request, bool viaGateway);
    void forwardToOwnNode(std::shared_ptr<Forward> request, const QUrl &endpoint);
    void forwardToGateway(std::shared_ptr<Forward> request, const QUrl &gateway);
    void acceptConnections();
    void acceptFailed(int error);
    void setAccepting(bool accepting);
    void updateAccepting();
    void attach(ClientConnection *socket);
    void readRequest(Client &client);
    void dispatch(Client &client);
    // The reply to a client that keeps its connection is out: read its next
    // request.
    void nextRequest(Client &client);
    Client *idleClient() const;
    bool evictIdleClient();
    bool reserveBudget(Client &client);
    void releaseBudget(Client &client);
    Client *findClient(quint64 id) const;
    // Takes the client out of the server's connections and ends it.
    void removeClient(quint64 id);
    // The connection's socket is gone; its client goes too unless a request
    // of it is still being forwarded.
    void socketGone(quint64 id);
    // A forwarded request of the client is over, answered or not.
    void forwardEnded(quint64 id, quint64 request);
    void kickWaiting();
    void serveWaiting();
    void endExpiredConnections();
    void served(bool ownNode, bool fallback);
    void noticeServed();
    // Deletes a finished exchange once the current event is handled.
    void retire(NodeExchange *exchange);

    NodeRoute &route;
    zarn_bridge::Timings timings;
    // Set while the server is destroyed: requests that end then tell it
    // nothing. Declared first, so that it outlives the members whose
    // destruction ends such requests.
    bool closing = false;
    QNetworkAccessManager gatewayNetwork;
    QNetworkAccessManager localNetwork;
    // Empty until the first gateway request when the build's file is meant.
    mutable std::optional<QList<QSslCertificate>> gatewayExtraCertificates;
    mutable std::optional<QSslConfiguration> gatewayTls;

    // Open connections to the own node between requests.
    NodeExchange::Pool ownNodeConnections;
    // Connections of the loopback server, in the order their lives end,
    // each until its socket is gone and its request is no longer being
    // forwarded. The server is their one owner: everything else (the
    // socket's handlers, a forwarded request, its answer) names a client by
    // its id and finds it here, or finds it gone.
    std::vector<std::unique_ptr<Client>> clients;
    quint64 lastClientId = 0;
    // Of zarn_bridge::largeRequestBudget, held by requests being read or
    // forwarded.
    qint64 largeRequestBytes = 0;
    // The listening socket, a plain one: the server accepts by itself (see
    // start()), so nothing of a QTcpServer would be used but its listen().
    int listener = -1;
    quint16 port = 0;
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
    // Finished exchanges, deleted by `reaper`. Children of this server
    // until then, so that its destructor deletes those left.
    std::vector<NodeExchange *> retired;
    QTimer reaper;
    // Where a header block is read to, before it joins what came of it.
    QByteArray readScratch;
    QMutex servedMutex;
    std::vector<Served> servedQueue;
    // The last requestsServed(), and the signal held back after it.
    QElapsedTimer servedNoticed;
    QTimer servedNotice;
};
