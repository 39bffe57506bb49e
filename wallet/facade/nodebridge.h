#pragma once

#include "facade/bridgetimings.h"
#include "facade/noderoute.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QThread>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class NodeBridgeServer;

// The wallet's daemon facade. The wallet RPC child uses its loopback HTTP
// server as its daemon, and the wallet core reads a few daemon facts through
// it; every such request leaves through post(), to the own node once that
// node has proved it runs the main network, otherwise to the operator's
// gateway, whose every reply must carry the main network's identity headers.
//
// Every change of route raises the route's generation; replies to requests
// made before it are dropped (an empty reply to the caller), so nothing read
// from one route is taken for an answer of the other.
//
// This object lives on the GUI thread and is the facade's public face: its
// calls, callbacks and signals are all on that thread. The work itself (the
// loopback server and its connections, the connections to the own node and
// the gateway) runs on a thread of its own (NodeBridgeServer), which lives
// as long as this object; only the route is shared with it, under a lock.
class NodeBridge : public QObject
{
    Q_OBJECT
public:
    explicit NodeBridge(QObject *parent = nullptr);
    // Aims the bridge at another gateway, trusting `extraCertificates`
    // besides the system's. For tests only: the program uses the gateway and
    // the certificate the build names, and nothing at run time changes them.
    NodeBridge(const QUrl &gateway, const QList<QSslCertificate> &extraCertificates, QObject *parent = nullptr);
    // Ends the facade's thread, every connection with it; callbacks still
    // waiting never run.
    ~NodeBridge() override;
    // Shortens the facade's waits, before start(). For tests only, which
    // must see a time-out happen without sitting through the program's.
    void setTimings(const zarn_bridge::Timings &timings);
    // Returns once the facade's thread has handled everything it was given
    // before the call. For tests, which check that nothing more happens.
    void settle();
    // Leaves the gateway unused: every request that would go there fails at
    // once. For tests of the wallet core alone, whose wallets must not reach
    // the build's gateway, which another test may be serving.
    void dropGateway() { route.dropGateway(); }
    bool hasGateway() const { return !route.state().gateway.isEmpty(); }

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
    void stop();
    bool isListening() const { return listening; }
    // The server's port while it listens, else 0.
    quint16 serverPort() const { return port; }

    // The verified own node, or an empty URL while requests go to the gateway.
    QUrl ownNode() const { return route.state().active; }
    // An offered own node whose identity check is under way: it ends with
    // routeChanged() when the node passes, ownNodeRefused() when it fails.
    bool ownNodePending() const
    {
        const NodeRoute::State now = route.state();
        return !now.candidate.isEmpty() && now.active.isEmpty() && !now.refused;
    }

Q_SIGNALS:
    void routeChanged();
    // The offered own node failed its identity check (a wrong answer, an
    // error, no answer in time); requests stay on the gateway until an
    // endpoint is offered again. The route itself did not change.
    void ownNodeRefused();
    // The own node accepted a raw transaction.
    void localTransactionQueued();
    // A forwarded request was answered, by the own node (`ownNode`) or by the
    // gateway; `fallback` marks a gateway answer to a request meant for an
    // own node (offered, still being checked, or failing the request).
    // `atMs` is the time of the answer in ms since the epoch. Connect it
    // queued: it carries values only.
    void requestServed(bool ownNode, bool fallback, qint64 atMs);

private:
    void init(std::optional<QList<QSslCertificate>> extraCertificates);
    // Runs `work` on the facade's thread, and waits for it when `wait`.
    void onServer(std::function<void()> work, bool wait = false);
    void answerPost(quint64 call, quint64 generation, const QByteArray &reply);
    void answerIdentity(quint64 call, const QJsonObject &result);
    void dropStaleIdentityReads();

    NodeRoute route;
    QThread thread;
    // Lives on `thread`; created and deleted there.
    NodeBridgeServer *server = nullptr;
    // Callbacks of requests under way, by call number: they stay on this
    // thread, and only the number travels.
    QHash<quint64, std::function<void(QByteArray)>> posts;
    // With the generation they were made at.
    QHash<quint64, std::pair<quint64, std::function<void(QJsonObject)>>> identityReads;
    quint64 lastCall = 0;
    bool listening = false;
    quint16 port = 0;
};
