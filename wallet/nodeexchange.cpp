#include "nodeexchange.h"

#include "daemonreply.h"
#include "daemonrequest.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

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
// Open connections kept for later requests, and for how long each: as many
// as the facade's own connections can use at once, so that a burst of
// requests from several clients finds them open again next time instead of
// paying a connect and a close to the node each.
constexpr qsizetype keptConnections = zarn_bridge::connectionLimit;
constexpr int keptConnectionMs = 10000;

// A daemon path as it may stand in a request line: printable ASCII without
// spaces, so that no path can add a line of its own.
bool isPlainPath(const QByteArray &path)
{
    return std::all_of(path.cbegin(), path.cend(), [](char c) { return c > ' ' && c < 127; });
}

} // namespace

void zarn_bridge::writeNow(QTcpSocket *socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    const qintptr descriptor = socket->socketDescriptor();
    if (socket->bytesToWrite() == 0 && descriptor >= 0 && socket->state() == QAbstractSocket::ConnectedState) {
        while (sent < bytes.size()) {
            const ssize_t n = ::send(int(descriptor), bytes.constData() + sent, size_t(bytes.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break; // full, or failed: the socket's own write finds out which
        }
    }
    if (sent == 0)
        socket->write(bytes);
    else if (sent < bytes.size())
        socket->write(bytes.sliced(sent));
}

NodeExchange::Pool::Pool(QObject *parent)
    : QObject(parent)
{
    expiryTimer.setSingleShot(true);
    expiryTimer.setTimerType(Qt::PreciseTimer);
    connect(&expiryTimer, &QTimer::timeout, this, &Pool::expire);
}

void NodeExchange::Pool::expire()
{
    while (!idle.isEmpty() && idle.first().expiry.hasExpired())
        drop(idle.first().socket);
    if (!idle.isEmpty())
        expiryTimer.start(qMax<qint64>(0, idle.first().expiry.remainingTime()));
}

QTcpSocket *NodeExchange::Pool::take(quint16 port)
{
    for (qsizetype i = idle.size() - 1; i >= 0; --i) {
        QTcpSocket *socket = idle.at(i).socket;
        if (socket->peerPort() != port || socket->state() != QAbstractSocket::ConnectedState
            || socket->bytesAvailable() > 0)
            continue;
        release(i);
        return socket;
    }
    return nullptr;
}

void NodeExchange::Pool::keep(QTcpSocket *socket)
{
    if (idle.size() >= keptConnections)
        drop(idle.first().socket);
    socket->setParent(this);
    // Anything the node sends unasked, or its close, ends the connection.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    idle.append({socket, QDeadlineTimer(keptConnectionMs, Qt::PreciseTimer)});
    if (!expiryTimer.isActive())
        expiryTimer.start(keptConnectionMs);
}

void NodeExchange::Pool::clear()
{
    while (!idle.isEmpty())
        drop(idle.first().socket);
}

void NodeExchange::Pool::release(qsizetype index)
{
    // The timer stays set for a connection taken out of the pool: it then
    // finds nothing expired and is set for the next one.
    const Kept kept = idle.takeAt(index);
    kept.socket->disconnect(this);
}

void NodeExchange::Pool::drop(QTcpSocket *socket)
{
    const auto found = std::find_if(idle.cbegin(), idle.cend(), [socket](const Kept &kept) {
        return kept.socket == socket;
    });
    if (found == idle.cend())
        return;
    release(found - idle.cbegin());
    socket->abort();
    socket->deleteLater();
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
    head_ = "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nCache-Control: no-cache, no-store\r\n" + (pool ? "" : "Connection: close\r\n") + "\r\n";
    if (body_.size() <= smallBody) {
        head_ += body_;
        body_.clear();
    }
    idle.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, [this] { end(false); });

    if (!isPlainPath(path) || port == 0) {
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
        return;
    }
    open(pool ? pool->take(port) : nullptr);
}

NodeExchange::~NodeExchange()
{
    // Deleted before its end: nobody waits for finished() any more, and a
    // client that got part of a body must not wait for the rest.
    if (done)
        return;
    done = true;
    if (socket) {
        socket->disconnect(this);
        socket->abort();
    }
    if (streamed && client) {
        client->disconnect(this);
        client->abort();
    }
}

void NodeExchange::open(QTcpSocket *kept)
{
    reused = kept != nullptr;
    if (kept) {
        socket = kept;
        socket->setParent(this);
    } else {
        socket = new QTcpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy);
    }
    socket->setReadBufferSize(nodeReadPiece);
    connect(socket, &QTcpSocket::connected, this, &NodeExchange::sendRequest);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { idle.start(idleTimeoutMs); });
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        idle.start(idleTimeoutMs);
        pump();
    });
    connect(socket, &QTcpSocket::disconnected, this, [this] { socketEnded(true); });
    // The node's orderly close ends a body of unannounced length; any other
    // error ends the exchange, whatever has arrived.
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        socketEnded(error == QAbstractSocket::RemoteHostClosedError);
    });
    idle.start(idleTimeoutMs);
    if (kept)
        sendRequest();
    else
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

void NodeExchange::sendRequest()
{
    // Small writes go out at once instead of waiting for the peer's
    // acknowledgement of the previous one.
    if (!reused)
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    zarn_bridge::writeNow(socket, head_);
    // What the kernel does not take at once goes into the socket's buffer,
    // which shares the array.
    if (!body_.isEmpty())
        zarn_bridge::writeNow(socket, body_);
    socket->flush();
    // The node's silence counts from here; bytesWritten() restarts the wait
    // only for what went through the buffer.
    idle.start(idleTimeoutMs);
}

void NodeExchange::socketEnded(bool orderly)
{
    if (done)
        return;
    if (reused && !replied) {
        // The node closed a kept connection before it took this request:
        // once more, over a new connection.
        QTcpSocket *stale = socket;
        stale->disconnect(this);
        stale->abort();
        stale->deleteLater();
        open(nullptr);
        return;
    }
    if (!orderly) {
        end(false);
        return;
    }
    closed = true;
    pump();
}

void NodeExchange::streamTo(QTcpSocket *target, const QByteArray &head, bool keep)
{
    if (done || !headDone || streamed || announced < 0 || !target)
        return;
    streamed = true;
    keepClient = keep;
    client = target;
    // Written with the first piece of the body: a small reply goes out in
    // one segment.
    clientHead = head;
    connect(client, &QTcpSocket::bytesWritten, this, [this] {
        if (paused && client && client->bytesToWrite() <= streamBacklogLimit / 2) {
            paused = false;
            idle.start(idleTimeoutMs);
            pump();
        }
    });
    connect(client, &QTcpSocket::disconnected, this, [this] { end(false); });
}

void NodeExchange::abort()
{
    end(false);
}

void NodeExchange::pump()
{
    while (!done) {
        if (streamed && client && client->bytesToWrite() > streamBacklogLimit) {
            // The client reads more slowly than the node writes: its pace,
            // not the node's silence, holds the exchange up.
            paused = true;
            idle.stop();
            return;
        }
        if (socket->bytesAvailable() <= 0)
            break;
        if (!replied) {
            replied = true;
            head_.clear();
            body_.clear();
        }
        if (headDone) {
            takePiece(socket->readAll());
            continue;
        }
        headBytes += socket->readAll();
        const zarn_bridge::ReplyHead head = zarn_bridge::judgeReplyHead(headBytes);
        if (head.kind == zarn_bridge::ReplyHead::Kind::NeedMore)
            continue;
        if (head.kind == zarn_bridge::ReplyHead::Kind::Invalid || head.status != 200 || head.contentLength > limit) {
            end(false);
            return;
        }
        headDone = true;
        announced = head.contentLength;
        keepAlive = head.keepAlive;
        const QByteArray first = headBytes.sliced(head.bodyOffset);
        headBytes.clear();
        Q_EMIT headReceived();
        if (done)
            return;
        if (!streamed && announced > 0)
            gathered.reserve(announced);
        takePiece(first);
    }
    if (!done && closed && socket->bytesAvailable() <= 0) {
        // Closed by the node: whole only when the body was to end so.
        end(headDone && announced < 0);
    }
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
    if (streamed) {
        if (!client || client->state() != QAbstractSocket::ConnectedState) {
            end(false);
            return;
        }
        if (!clientHead.isEmpty()) {
            if (received == announced && piece.size() <= smallBody) {
                piece.prepend(clientHead);
            } else {
                // More than one write: each goes out at once instead of
                // waiting for the client's acknowledgement of the one before.
                client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                zarn_bridge::writeNow(client, clientHead);
            }
            clientHead.clear();
        }
        zarn_bridge::writeNow(client, piece);
        client->flush();
    } else {
        gathered += piece;
    }
    if (received == announced)
        end(true);
}

void NodeExchange::end(bool complete)
{
    if (done)
        return;
    done = true;
    idle.stop();
    if (socket) {
        socket->disconnect(this);
        if (complete && keepAlive && pool && socket->state() == QAbstractSocket::ConnectedState
            && socket->bytesAvailable() == 0) {
            pool->keep(socket);
            socket = nullptr;
        } else if (complete) {
            socket->close();
        } else {
            socket->abort();
        }
    }
    if (streamed && client) {
        client->disconnect(this);
        if (!complete)
            client->abort();
        else if (!keepClient)
            client->disconnectFromHost();
    }
    Q_EMIT finished(complete);
}
