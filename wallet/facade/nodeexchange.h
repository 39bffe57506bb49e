#pragma once

#include "facade/bridgetimings.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class ClientConnection;

// One POST to the own node on the loopback: HTTP/1.1 over a plain
// non-blocking socket of its own, written straight from the caller's body
// and read on the facade's thread, with no thread of its own. The reply body
// is either gathered whole or passed on to a client of the daemon facade as
// it arrives, at the pace that client reads. Each read takes what the
// exchange still expects in one system call, with no size check first. A
// body passed on goes, after the piece that came with the head, from socket
// to socket through a pipe, without being copied through the facade; where
// that cannot be, it is read and written as the rest.
class NodeExchange : public QObject
{
    Q_OBJECT
public:
    // An open connection to the node, with the one read notifier that stays
    // with it between the pool and the exchanges using it: handing it over
    // changes no watch of the event dispatcher.
    struct Link;

    // Connections the node keeps open between requests, as HTTP/1.1 allows:
    // a request on one of them starts without a new connection. Each is
    // closed after a while unused, and whenever the node closes it or sends
    // anything unasked.
    class Pool : public QObject
    {
    public:
        explicit Pool(QObject *parent = nullptr);
        ~Pool() override;
        // An open connection to 127.0.0.1:<port>, taken out of the pool, or
        // null.
        std::unique_ptr<Link> take(quint16 port);
        // Keeps a connection whose last reply the node ended without closing.
        void keep(std::unique_ptr<Link> link);
        void clear();
        // How long a kept connection stays unused before it is closed.
        void setKeepTime(int ms) { keepMs = ms; }

    private:
        struct Kept
        {
            std::unique_ptr<Link> link;
            QDeadlineTimer expiry;
        };
        void drop(const Link *link);
        void expire();
        std::vector<Kept> idle; // most recently used last, so the first expires first
        int keepMs = zarn_bridge::Timings().keptConnectionMs;
        // One timer for all of them, at the first one's expiry: a timer of
        // each would be made and registered for every request.
        QTimer expiryTimer;
    };

    // Sends `body` to "/<path>" at 127.0.0.1:<port> at once, over a
    // connection from `pool` when it has one, else over a new one (closed
    // afterwards when `pool` is null). The exchange fails on a reply that is
    // not status 200, that announces or brings more than `limit` bytes, and
    // when `idleTimeoutMs` pass without a byte moving while it waits for the
    // node. A kept connection the node closed before answering is replaced
    // by a new one once.
    NodeExchange(quint16 port, const QByteArray &path, const QByteArray &contentType, const QByteArray &body,
                 qint64 limit, int idleTimeoutMs, Pool *pool, QObject *parent = nullptr);
    ~NodeExchange() override;

    // From headReceived() on: the announced body length, or -1 when the body
    // ends with the connection.
    qint64 contentLength() const { return announced; }
    // From headReceived() on, for a reply with an announced length: writes
    // `head` to `client`, then each piece of the body as it arrives, and
    // then, unless `keepClient`, closes the client's connection. Should the
    // body not arrive whole, the client's connection is aborted, so that it
    // never takes a cut reply for a whole one.
    void streamTo(ClientConnection *client, const QByteArray &head, bool keepClient = false);
    bool streaming() const { return delivery != Delivery::Gather; }
    // The whole body, after finished(true) of an exchange that did not stream.
    QByteArray body() const { return gathered; }
    // Gives up; finished(false) follows at once.
    void abort();

    // What the exchange tells its maker; set after the constructor, which
    // tells nothing. Plain calls, where signals would cost a connection made
    // and undone for every request. Status 200, and an announced length, if
    // any, within the limit:
    std::function<void()> headReceived;
    // Exactly once, unless the exchange is deleted first. complete: the whole
    // body arrived within the limit (and, when streamed, was handed on).
    std::function<void(bool complete)> finished;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Bytes moved to or from the node: its silence counts from now.
    void moved();
    void open(std::unique_ptr<Link> kept);
    void connected();
    void sendRequest();
    void writeMore();
    void readable();
    void lost();
    void closedByNode();
    void pump();
    // One read; true when it filled what it asked for, so that more may wait.
    bool readPiece();
    // One splice of the body to the client; true when more may be taken at
    // once.
    bool splicePiece();
    // The client takes the body more slowly than the node sends it.
    void pauseForClient();
    void takePiece(QByteArray piece);
    void setReading(bool reading);
    void watchClient();
    void end(bool complete);
    void endLater();

    QPointer<Pool> pool;
    std::unique_ptr<Link> link;
    // The node's silence: a timer of the exchange's own, with no object or
    // connection of its own to make for every request, started once and
    // not again for every byte that moves.
    QBasicTimer idle;
    QElapsedTimer lastMoved;
    quint16 port;
    // What is still to be written: the header block (with a small body), then
    // the body.
    QByteArray head_;
    QByteArray body_;
    qsizetype written = 0;
    QByteArray headBytes;
    QByteArray gathered;
    QByteArray clientHead; // the head of a streamed reply, until it is written
    QPointer<ClientConnection> client;
    qint64 limit;
    qint64 announced = -1;
    qint64 received = 0;
    int idleTimeoutMs;
    // Where the exchange stands: the request goes out and nothing of the
    // reply has come (Sending); the reply's first bytes came and its head is
    // not whole (Head); the head passed and the body comes (Body); finished()
    // was told, or the exchange is being deleted (Ended).
    enum class Phase { Sending, Head, Body, Ended };
    Phase phase = Phase::Sending;
    // Where the body goes: kept here (Gather), or handed on to `client` as
    // it comes (Stream), held back while the client takes it more slowly
    // than the node sends (Paused).
    enum class Delivery { Gather, Stream, Paused };
    Delivery delivery = Delivery::Gather;
    // Facts, not states: of the connection (taken from the pool; kept by the
    // node after this reply, as its head says; closed by the node), of the
    // client (keeps its connection after this reply; watched while a body
    // streams to it), and whether the constructor has returned.
    bool reused = false;
    bool keepAlive = false;
    bool closed = false;
    bool keepClient = false;
    bool watchingClient = false;
    // The body goes on by reads and writes: the client's connection could
    // not splice it.
    bool copyBody = false;
    bool constructed = false;
};
