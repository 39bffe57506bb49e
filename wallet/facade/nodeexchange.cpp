#include "facade/nodeexchange.h"

#include "facade/clientconnection.h"
#include "facade/daemonreply.h"
#include "facade/daemonrequest.h"
#include "facade/loopbacksocket.h"

#include <QSocketNotifier>
#include <QTimerEvent>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the node's socket may hold before the body is taken from it: the
// node is paused by TCP beyond it, so a client that reads slowly never
// makes the facade hold a whole reply.
constexpr qint64 nodeReadPiece = 262144;
// Bytes of a streamed body waiting to go out to the client; beyond this,
// nothing more is read from the node until the client has taken half.
constexpr qint64 streamBacklogLimit = 1048576;
// Bodies up to this size go out in one write with the header block.
constexpr qsizetype smallBody = 4096;
// Open connections kept for later requests: as many as the facade's own
// connections can use at once, so that a burst of requests from several
// clients finds them open again next time instead of paying a connect and a
// close to the node each.
constexpr qsizetype keptConnections = zarn_bridge::connectionLimit;
// The first read of a reply: its header block, and with it a small body.
constexpr qsizetype headPiece = 16384;
// Reads of one reply in one turn of the event loop, at most.
constexpr int readsPerTurn = 16;

// A daemon path as it may stand in a request line: printable ASCII without
// spaces, so that no path can add a line of its own.
bool isPlainPath(const QByteArray &path)
{
    return std::all_of(path.cbegin(), path.cend(), [](char c) { return c > ' ' && c < 127; });
}

} // namespace

struct NodeExchange::Link
{
    Link(int fd, quint16 port)
        : fd(fd)
        , port(port)
        , readNotifier(new QSocketNotifier(fd, QSocketNotifier::Read))
    {
        // Whoever uses the connection now is told; a copy is called, since
        // the call may end the connection and this object with it.
        QObject::connect(readNotifier, &QSocketNotifier::activated, readNotifier, [this] {
            if (const std::function<void()> call = onReadable)
                call();
        });
    }
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link()
    {
        // Unwatched before the descriptor is closed, whose number the next
        // socket may get at once; deleted later, since this may run in one
        // of its own activations.
        for (QSocketNotifier *notifier : {readNotifier, writeNotifier}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->disconnect();
                notifier->deleteLater();
            }
        }
        ::close(fd);
    }

    void watchWrites(std::function<void()> call)
    {
        onWritable = std::move(call);
        if (!writeNotifier) {
            writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write);
            QObject::connect(writeNotifier, &QSocketNotifier::activated, writeNotifier, [this] {
                if (const std::function<void()> call = onWritable)
                    call();
            });
        }
        writeNotifier->setEnabled(true);
    }
    void stopWatchingWrites()
    {
        onWritable = nullptr;
        if (writeNotifier)
            writeNotifier->setEnabled(false);
    }

    const int fd;
    const quint16 port;
    QSocketNotifier *readNotifier;
    QSocketNotifier *writeNotifier = nullptr; // made for the first write that has to wait
    std::function<void()> onReadable;
    std::function<void()> onWritable;
};

NodeExchange::Pool::Pool(QObject *parent)
    : QObject(parent)
{
    expiryTimer.setSingleShot(true);
    expiryTimer.setTimerType(Qt::PreciseTimer);
    connect(&expiryTimer, &QTimer::timeout, this, &Pool::expire);
}

NodeExchange::Pool::~Pool() = default;

void NodeExchange::Pool::expire()
{
    while (!idle.empty() && idle.front().expiry.hasExpired())
        idle.erase(idle.begin());
    if (!idle.empty())
        expiryTimer.start(qMax<qint64>(0, idle.front().expiry.remainingTime()));
}

std::unique_ptr<NodeExchange::Link> NodeExchange::Pool::take(quint16 port)
{
    // The timer stays set for a connection taken out of the pool: it then
    // finds nothing expired and is set for the next one.
    for (auto kept = idle.rbegin(); kept != idle.rend(); ++kept) {
        if (kept->link->port != port)
            continue;
        std::unique_ptr<Link> link = std::move(kept->link);
        idle.erase(std::next(kept).base());
        link->onReadable = nullptr;
        return link;
    }
    return nullptr;
}

void NodeExchange::Pool::keep(std::unique_ptr<Link> link)
{
    if (qsizetype(idle.size()) >= keptConnections)
        idle.erase(idle.begin());
    // Anything the node sends unasked, or its close, ends the connection.
    const Link *kept = link.get();
    link->stopWatchingWrites();
    link->onReadable = [this, kept] { drop(kept); };
    link->readNotifier->setEnabled(true);
    idle.push_back({std::move(link), QDeadlineTimer(keepMs, Qt::PreciseTimer)});
    if (!expiryTimer.isActive())
        expiryTimer.start(keepMs);
}

void NodeExchange::Pool::clear()
{
    idle.clear();
}

void NodeExchange::Pool::drop(const Link *link)
{
    const auto found =
        std::find_if(idle.begin(), idle.end(), [link](const Kept &kept) { return kept.link.get() == link; });
    if (found != idle.end())
        idle.erase(found);
}

NodeExchange::NodeExchange(quint16 port, const QByteArray &path, const QByteArray &contentType,
                           const QByteArray &body, qint64 limit, int timeoutMs, Pool *pool, QObject *parent)
    : QObject(parent)
    , pool(pool)
    , port(port)
    , body_(body)
    , limit(limit)
    , idleTimeoutMs(timeoutMs)
{
    // The header block, and a small body with it, made in one array: its
    // pieces copied once each to their place, where appending each would
    // check and grow the array again for every one of them.
    const bool bodyWithHead = body_.size() <= smallBody;
    char portDigits[8];
    const char *const portEnd = std::to_chars(portDigits, portDigits + sizeof portDigits, port).ptr;
    char lengthDigits[24];
    const char *const lengthEnd = std::to_chars(lengthDigits, lengthDigits + sizeof lengthDigits, body.size()).ptr;
    const QByteArrayView pieces[] = {
        "POST /",
        path,
        " HTTP/1.1\r\nHost: 127.0.0.1:",
        QByteArrayView(portDigits, portEnd),
        "\r\nContent-Type: ",
        contentType,
        "\r\nContent-Length: ",
        QByteArrayView(lengthDigits, lengthEnd),
        "\r\nCache-Control: no-cache, no-store\r\n",
        pool ? "" : "Connection: close\r\n",
        "\r\n",
        bodyWithHead ? QByteArrayView(body_) : QByteArrayView(),
    };
    qsizetype size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    head_ = QByteArray(size, Qt::Uninitialized);
    char *to = head_.data();
    for (const QByteArrayView piece : pieces) {
        std::copy_n(piece.data(), piece.size(), to);
        to += piece.size();
    }
    if (bodyWithHead)
        body_.clear();

    if (!isPlainPath(path) || port == 0)
        endLater();
    else
        open(pool ? pool->take(port) : nullptr);
    constructed = true;
}

NodeExchange::~NodeExchange()
{
    // Deleted before its end: nobody waits for finished() any more, and a
    // client that got part of a body must not wait for the rest.
    if (phase == Phase::Ended)
        return;
    phase = Phase::Ended;
    link.reset();
    if (delivery != Delivery::Gather && client) {
        client->disconnect(this);
        client->abort();
    }
}

void NodeExchange::moved()
{
    // Only the time is taken: the timer runs on, and when it fires it
    // counts the silence from here.
    lastMoved.start();
    if (!idle.isActive())
        idle.start(idleTimeoutMs, this);
}

void NodeExchange::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != idle.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    const qint64 silent = lastMoved.elapsed();
    if (silent < idleTimeoutMs) {
        idle.start(int(idleTimeoutMs - silent), this);
        return;
    }
    idle.stop();
    end(false);
}

void NodeExchange::endLater()
{
    // Whoever made the exchange sets finished after the constructor: a
    // failure found in it is told on the next turn.
    QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
}

void NodeExchange::open(std::unique_ptr<Link> kept)
{
    reused = kept != nullptr;
    bool connecting = false; // a new connection not yet established
    if (kept) {
        link = std::move(kept);
    } else {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            endLater();
            return;
        }
        zarn_bridge::tuneLoopbackSocket(fd);
        link = std::make_unique<Link>(fd, port);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            if (errno != EINPROGRESS) {
                link.reset();
                endLater();
                return;
            }
            connecting = true;
        }
    }
    // A failed connect shows as readable too: its read reports the error.
    link->onReadable = [this] { readable(); };
    link->readNotifier->setEnabled(true);
    if (connecting) {
        moved();
        link->watchWrites([this] { connected(); });
        return;
    }
    // The request goes out first: the bytes it moves start the node's
    // silence (writeMore()), and the timer's registration waits until the
    // node has them. Should none have moved, the silence counts from now.
    sendRequest();
    if (phase == Phase::Sending && !idle.isActive())
        moved();
}

void NodeExchange::connected()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(link->fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        lost();
        return;
    }
    link->stopWatchingWrites();
    sendRequest();
}

void NodeExchange::sendRequest()
{
    written = 0;
    writeMore();
}

void NodeExchange::writeMore()
{
    if (phase != Phase::Sending)
        return;
    const qsizetype total = head_.size() + body_.size();
    bool progressed = false;
    while (written < total) {
        const bool inHead = written < head_.size();
        const QByteArray &part = inHead ? head_ : body_;
        const qsizetype offset = inHead ? written : written - head_.size();
        const ssize_t n = ::send(link->fd, part.constData() + offset, size_t(part.size() - offset),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += n;
            progressed = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            lost();
            return;
        }
    }
    // The node's silence counts from the last byte that moved.
    if (progressed)
        moved();
    if (written < total)
        link->watchWrites([this] { writeMore(); });
    else
        link->stopWatchingWrites();
}

void NodeExchange::readable()
{
    if (phase == Phase::Ended)
        return;
    moved();
    pump();
}

void NodeExchange::lost()
{
    if (phase == Phase::Ended)
        return;
    if (reused && phase == Phase::Sending) {
        // The node closed a kept connection before it took this request:
        // once more, over a new connection.
        link.reset();
        open(nullptr);
        return;
    }
    end(false);
}

void NodeExchange::closedByNode()
{
    if (reused && phase == Phase::Sending) {
        lost();
        return;
    }
    closed = true;
    // Closed by the node: whole only when the body was to end so.
    end(phase == Phase::Body && announced < 0);
}

void NodeExchange::streamTo(ClientConnection *target, const QByteArray &head, bool keep)
{
    if (phase != Phase::Body || delivery != Delivery::Gather || announced < 0 || !target)
        return;
    delivery = Delivery::Stream;
    keepClient = keep;
    client = target;
    // Written with the first piece of the body: a small reply goes out in
    // one segment.
    clientHead = head;
}

void NodeExchange::watchClient()
{
    // Only for a body in more than one piece: most come whole with the head.
    watchingClient = true;
    connect(client, &ClientConnection::bytesWritten, this, [this] {
        if (delivery == Delivery::Paused && client && client->bytesToWrite() <= streamBacklogLimit / 2) {
            delivery = Delivery::Stream;
            setReading(true);
            moved();
            pump();
        }
    });
    connect(client, &ClientConnection::disconnected, this, [this] { end(false); });
}

void NodeExchange::abort()
{
    end(false);
}

void NodeExchange::setReading(bool reading)
{
    if (link)
        link->readNotifier->setEnabled(reading);
}

void NodeExchange::pump()
{
    // Reads on while each read is filled: a short one has taken what the
    // socket held, and the notifier brings the rest on a later turn. At most
    // readsPerTurn, so that one large reply does not hold up every other
    // connection for long.
    for (int reads = 0; reads < readsPerTurn && readPiece(); ++reads) {
    }
}

bool NodeExchange::readPiece()
{
    // Never more than the exchange still expects: what comes after it stays
    // in the kernel.
    if (phase == Phase::Ended || !link)
        return false;
    if (delivery != Delivery::Gather && client && client->bytesToWrite() > streamBacklogLimit) {
        pauseForClient();
        return false;
    }
    if (phase == Phase::Body && delivery != Delivery::Gather && !copyBody)
        return splicePiece();
    qint64 want = headPiece;
    if (phase == Phase::Body)
        want = announced >= 0 ? qMin(nodeReadPiece, announced - received) : nodeReadPiece;
    QByteArray piece(want, Qt::Uninitialized);
    const ssize_t got = ::recv(link->fd, piece.data(), size_t(want), MSG_DONTWAIT);
    if (got < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            lost();
        return false;
    }
    if (got == 0) {
        closedByNode();
        return false;
    }
    piece.truncate(got);
    if (phase == Phase::Sending) {
        phase = Phase::Head;
        head_.clear();
        body_.clear();
        link->stopWatchingWrites();
    }
    const bool filled = got == want;
    if (phase == Phase::Body) {
        takePiece(std::move(piece));
        return filled && phase != Phase::Ended;
    }
    headBytes += piece;
    const zarn_bridge::ReplyHead head = zarn_bridge::judgeReplyHead(headBytes);
    if (head.kind == zarn_bridge::ReplyHead::Kind::NeedMore)
        return filled;
    if (head.kind == zarn_bridge::ReplyHead::Kind::Invalid || head.status != 200 || head.contentLength > limit) {
        end(false);
        return false;
    }
    phase = Phase::Body;
    announced = head.contentLength;
    keepAlive = head.keepAlive;
    const QByteArray first = headBytes.sliced(head.bodyOffset);
    headBytes.clear();
    if (headReceived)
        headReceived();
    if (phase == Phase::Ended)
        return false;
    if (delivery == Delivery::Gather && announced > 0)
        gathered.reserve(announced);
    takePiece(first);
    return filled && phase != Phase::Ended;
}

void NodeExchange::pauseForClient()
{
    // Its pace, not the node's silence, holds the exchange up.
    delivery = Delivery::Paused;
    idle.stop();
    setReading(false);
}

bool NodeExchange::splicePiece()
{
    if (!client || !client->isOpen()) {
        end(false);
        return false;
    }
    // Never more than the body still expected: what comes after it stays in
    // the kernel, as with a read.
    const qint64 got = client->spliceFrom(link->fd, announced - received);
    if (got == ClientConnection::spliceUnavailable) {
        copyBody = true;
        return true;
    }
    if (got == ClientConnection::spliceFull) {
        // What the pipe holds waits for the client as written bytes do.
        pauseForClient();
        return false;
    }
    if (got == ClientConnection::spliceWait)
        return false;
    if (got == 0) {
        closedByNode();
        return false;
    }
    received += got;
    if (received > limit) {
        end(false);
        return false;
    }
    moved();
    if (received == announced) {
        end(true);
        return false;
    }
    return true;
}

void NodeExchange::takePiece(QByteArray piece)
{
    // Bytes after the announced body are no part of it, and leave the
    // connection in doubt.
    if (announced >= 0 && received + piece.size() > announced) {
        piece.truncate(announced - received);
        keepAlive = false;
    }
    received += piece.size();
    if (received > limit) {
        end(false);
        return;
    }
    if (delivery != Delivery::Gather) {
        if (!client || !client->isOpen()) {
            end(false);
            return;
        }
        if (!clientHead.isEmpty()) {
            // With the first piece, the one that came with the node's own
            // head, in one write.
            if (piece.size() <= headPiece)
                piece.prepend(clientHead);
            else
                client->write(clientHead);
            clientHead.clear();
        }
        client->write(piece);
        if (received != announced && !watchingClient)
            watchClient();
    } else {
        gathered += piece;
    }
    if (received == announced)
        end(true);
}

void NodeExchange::end(bool complete)
{
    if (phase == Phase::Ended)
        return;
    if (!constructed) {
        endLater();
        return;
    }
    phase = Phase::Ended;
    idle.stop();
    if (link) {
        if (complete && keepAlive && pool && !closed)
            pool->keep(std::move(link));
        else
            link.reset();
    }
    if (delivery != Delivery::Gather && client) {
        if (watchingClient)
            client->disconnect(this);
        if (!complete)
            client->abort();
        else if (!keepClient)
            client->disconnectFromHost();
    }
    if (finished)
        finished(complete);
}
