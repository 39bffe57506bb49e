#pragma once

// The private state of the peer component. Only node/zarnpeer*.cpp and the
// tests include this header.

#include "peerhttp.h"
#include "peerrecords.h"
#include "zarnpeer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QNetworkReply;

// Every request carries a byte limit and a time-out; `generation` makes the
// replies of an earlier state (before a reset or the destruction) silent, so
// a callback never sees a component that has moved on.
class ZarnPeer::Impl
{
public:
    using Callback = std::function<void(QJsonObject, StatusText)>;
    using HeadCallback = std::function<void(zarn_peer::Head, StatusText)>;
    using PoolRow = zarn_peer::PoolRow;

    struct Candidate
    {
        QString peerUrl;
        zarn_peer::Head head;
    };

    // One synchronisation run against one peer, shared by its asynchronous
    // steps and gone with the last of them (node/zarnpeer_sync.cpp).
    struct Plan
    {
        QString peer;
        zarn_peer::Head candidate; // the tip to reach
        zarn_peer::Head origin; // the local tip the run started from
        qint64 nextHeight = 0; // block count at which the next round starts
        qint64 replaceCount = 0; // local blocks above the meeting point; 0: extending
        QString lastBlock; // hash of the block just below nextHeight
        QJsonArray rounds; // a branch not yet written
        qint64 bytes = 0; // hexadecimal characters in rounds
    };

    // Limits of the local node's answers and of a community peer's answers
    // by action, in bytes, and the time-outs of the local node's calls.
    static constexpr qint64 localReplyLimit = 75497472;
    static constexpr qint64 roundReplyLimit = 75497472;
    static constexpr qint64 poolReplyLimit = 4325376;
    static constexpr qint64 smallReplyLimit = 131072;
    static constexpr qint64 replyReadBuffer = 262144;
    static constexpr int roundTimeoutMs = 30000;
    static constexpr int peerTimeoutMs = 8000;
    static constexpr int localReadTimeoutMs = 12000;
    // Writing one round, and a whole branch, into the local node.
    static constexpr int importTimeoutMs = 60000;
    static constexpr int adoptTimeoutMs = 180000;
    // The server answers only while the local node was verified this recently.
    static constexpr qint64 localWindowMs = 30000;
    static constexpr int maximumConnections = zarn_peer::maximumConnections;
    static constexpr int connectionLifetimeMs = 20000;
    // Connections taken from the listening socket in one turn of the event
    // loop (the GUI thread's): clients that reconnect as fast as they are
    // turned away would otherwise keep the loop accepting and never return.
    static constexpr int acceptsPerTurn = 16;
    // Room in the kernel for connections that wait for their turn, so that a
    // burst does not drop a newcomer's handshake (it would retry a second later).
    static constexpr int listenBacklog = 256;
    static constexpr qsizetype expiryMapLimit = 4096;
    static constexpr qsizetype poolRowsLimit = 32768;
    static constexpr qsizetype poolBlobLimit = 2097152;
    static constexpr int defaultListenPort = 39480;

    Impl(ZarnPeer *owner, const zarn_peer::Network &network);
    ~Impl();

    void reset();
    void configureServer();
    static void remember(QHash<QString, qint64> &map, const QString &key, qint64 expiry);
    bool localWindowOpen() const;

    void poll();
    void pollPool();
    void candidatesReady(const zarn_peer::Head &local, QList<Candidate> found);
    void localTip(HeadCallback done);
    void peerHeader(const QString &peerUrl, qint64 height, HeadCallback done);
    void publish(bool ready, const StatusText &status);
    // Keeps why `peer` was refused (empty: it answered with a valid head).
    void noteOutcome(const QString &peer, const StatusText &reason);

    void startPlan(const Candidate &best, const zarn_peer::Head &local);
    void settle();
    void failPlan(const std::shared_ptr<Plan> &plan, const StatusText &message);
    void localHeader(qint64 height, HeadCallback done);
    void common(std::shared_ptr<Plan> plan, qint64 lo, qint64 hi);
    void boundary(std::shared_ptr<Plan> plan, qint64 start, int attempt);
    void nextRound(std::shared_ptr<Plan> plan);
    void commit(
        std::shared_ptr<Plan> plan, QJsonObject round, qint64 nextHeight, const QString &lastBlock, bool branch);
    void finalCheck(std::shared_ptr<Plan> plan);

    void request(const QUrl &url,
        const QByteArray &method,
        const QJsonObject &body,
        qint64 maxBytes,
        int timeoutMs,
        bool local,
        Callback done,
        bool checkGatewayIdentity);
    void rpc(const QString &method, const QJsonObject &params, Callback done, int timeoutMs);
    void route(const QString &path, const QJsonObject &body, Callback done, int timeoutMs);
    void remote(const QString &peerUrl,
        const QString &action,
        const QUrlQuery &query,
        Callback done,
        const QJsonObject &body = {},
        bool post = false);
    void readPool(std::function<void(QList<PoolRow>, StatusText)> done);
    void relayRows(QList<PoolRow> rows, const QStringList &targets);
    void relay(const PoolRow &row, const QStringList &targets, int index, std::function<void()> done);
    void settleGateway(const PoolRow &row,
        const QString &key,
        const QJsonObject &reply,
        const StatusText &error,
        const std::function<void()> &done);
    void pullPool(const QStringList &targets, int index);
    void importPool(const QList<PoolRow> &rows, int index, std::function<void()> done);
    QJsonObject envelope(const QJsonObject &result) const;
    bool envelopeMatches(const QJsonObject &reply) const;

    // Per accepted connection: the bytes received so far, whether its one
    // request was already handed on or refused, and what admission weighs.
    struct Connection
    {
        QByteArray buffer;
        qsizetype headEnd = 0; // where the body starts in `buffer`, once the head is done
        bool handled = false;
        zarn_peer::OpenConnection admission;
    };

    void acceptConnections();
    // Counts `units` of the server's work for `address` (see zarn_peer::workHalfLifeMs).
    void chargeWork(const QString &address, double units, qint64 now);
    void readRequest(QTcpSocket *socket, Connection &connection);
    void dispatch(
        QPointer<QTcpSocket> socket, const QByteArray &method, const QByteArray &target, const QByteArray &body);
    void respond(QPointer<QTcpSocket> socket, int status, const QJsonObject &body);
    void reject(QPointer<QTcpSocket> socket, int status);

    ZarnPeer *owner;
    zarn_peer::Network network;
    QNetworkAccessManager localNetwork;
    QNetworkAccessManager remoteNetwork;
    QTcpServer server;
    QTimer syncTimer;
    QTimer poolTimer;
    QTimer acceptTimer; // the next turn of acceptConnections
    QSet<QNetworkReply *> replies;
    QSet<QTcpSocket *> sockets;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> connections; // the state of each of `sockets`
    QHash<QString, qint64> restingAddresses; // address to the end of its rest after it gave way
    QHash<QString, zarn_peer::Work> addressWork; // the server's recent work for each client address
    zarn_peer::ServerTimes serverTimes;
    QString localEndpoint;
    QString peerId;
    QStringList peers;
    QHash<QString, qint64> backoffUntil;
    QHash<QString, qint64> acceptedUntil;
    QHash<QString, qint64> rejectedUntil;
    QHash<QString, QString> poolCursors;
    QSet<QString> poolPeers;
    QSet<QString> seenPool;
    QList<Candidate> candidates;
    QHash<QString, StatusText> outcomes; // peer URL to why its last answer was refused, "" when it served
    zarn_peer::Head localHead;
    qint64 targetHeight = 0;
    qint64 localCheckedAt = 0;
    int generation = 0;
    int listenPort = defaultListenPort;
    int peerCount = 0;
    int poolWindow = 0;
    int targetRotation = 0;
    bool shareEnabled = false;
    bool syncBusy = false;
    bool poolBusy = false;
    bool localVerified = false;
    bool synchronized = false;
};
