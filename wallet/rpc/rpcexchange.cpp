#include "rpc/rpcexchange.h"

#include "common/secrets.h"
#include "rpc/httpdigest.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <sodium.h>
#include <utility>

namespace {

const QByteArray rpcPath = QByteArrayLiteral("/json_rpc");

} // namespace

RpcExchange::RpcExchange(
    quint16 port, QByteArray body, const QString &user, const QString &password, int timeoutMs, QObject *parent)
    : QObject(parent), port(port), requestBody(std::move(body)), user(user), password(password)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    deadline.setSingleShot(true);
    deadline.setInterval(timeoutMs);
    connect(&deadline, &QTimer::timeout, this, [this] { finish(QStringLiteral("time-out")); });
    connect(&socket, &QTcpSocket::connected, this, [this] { send(!authorization.isEmpty()); });
    connect(&socket, &QTcpSocket::readyRead, this, &RpcExchange::onReadyRead);
    connect(&socket, &QTcpSocket::disconnected, this, &RpcExchange::onClosed);
    connect(&socket, &QAbstractSocket::errorOccurred, this, &RpcExchange::onClosed);
}

RpcExchange::~RpcExchange()
{
    socket.abort();
    zarn_secrets::wipe(requestBody);
    zarn_secrets::wipe(password);
    zarn_secrets::wipe(authorization);
    zarn_secrets::wipe(received);
    zarn_secrets::wipe(replyBody);
}

void RpcExchange::start()
{
    deadline.start();
    socket.connectToHost(QHostAddress::LocalHost, port);
}

QByteArray RpcExchange::takeBody()
{
    return std::exchange(replyBody, QByteArray());
}

void RpcExchange::send(bool withCredentials)
{
    if (done)
        return;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray request = "POST " + rpcPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(requestBody.size()) + "\r\n";
    if (withCredentials)
        request += "Authorization: " + authorization + "\r\n";
    request += "\r\n" + requestBody;
    ++sends;
    socket.write(request);
    zarn_secrets::wipe(request);
}

void RpcExchange::onReadyRead()
{
    if (done)
        return;
    takeAvailable();
    if (parseReceived())
        onReply();
}

void RpcExchange::takeAvailable()
{
    // Straight into the buffer that parseReceived sized for the body: a
    // copy of megabytes fewer than by way of readAll, and none of the
    // reply left unwiped in freed memory.
    const qint64 available = socket.bytesAvailable();
    if (available <= 0)
        return;
    const qsizetype have = received.size();
    received.resize(have + available);
    const qint64 got = socket.read(received.data() + have, available);
    received.resize(have + qMax<qint64>(got, 0));
}

void RpcExchange::onClosed()
{
    if (done || reconnecting)
        return;
    takeAvailable();
    if (parseReceived()) {
        onReply();
        return;
    }
    // A reply without a length runs to the end of the connection.
    if (head && head->contentLength < 0) {
        replyBody = std::exchange(received, QByteArray());
        onReply();
        return;
    }
    finish(socket.error() == QAbstractSocket::ConnectionRefusedError ? socket.errorString()
                                                                     : QStringLiteral("connection closed"));
}

bool RpcExchange::parseReceived()
{
    while (!head) {
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) {
            if (received.size() > zarn_rpchttp::headLimit)
                finish(QStringLiteral("reply head too large"));
            return false;
        }
        head = zarn_rpchttp::parseHead(received.left(end));
        received.remove(0, end + 4);
        if (!head) {
            finish(QStringLiteral("reply does not parse"));
            return false;
        }
        if (head->status < 200) // an interim reply (100 Continue): the real one follows
            head.reset();
    }
    const qint64 length = head->status == 204 || head->status == 304 ? 0 : head->contentLength;
    if (length > zarn_rpchttp::bodyLimit || received.size() > zarn_rpchttp::bodyLimit) {
        finish(QStringLiteral("reply too large"));
        return false;
    }
    if (length < 0)
        return false;
    // A reply of megabytes (ten thousand transfers) is gathered in one
    // buffer of its size: no copy per growth left behind in freed memory,
    // and none made when the body is complete.
    if (received.capacity() < length)
        received.reserve(length);
    if (received.size() < length)
        return false;
    if (received.size() == length) {
        replyBody = std::exchange(received, QByteArray());
        return true;
    }
    replyBody = received.left(length);
    zarn_secrets::wipe(received);
    received.clear();
    return true;
}

void RpcExchange::onReply()
{
    if (done)
        return;
    const zarn_rpchttp::ResponseHead answered = *head;
    head.reset();
    // The one further send: the answer to a challenge that the child gave
    // this request.
    if (answered.status == 401 && sends == 1 && !password.isEmpty()) {
        if (const auto challenge = zarn_digest::choose(answered.challenges)) {
            QByteArray cnonce(16, '\0');
            randombytes_buf(cnonce.data(), size_t(cnonce.size()));
            authorization = zarn_digest::authorization(*challenge, "POST", rpcPath, user, password, 1, cnonce.toHex());
            // Empty for a user name that no header line can carry: the 401 stands.
            if (!authorization.isEmpty()) {
                zarn_secrets::wipe(replyBody);
                replyBody.clear();
                if (socket.state() == QAbstractSocket::ConnectedState) {
                    send(true);
                } else {
                    // The child closed the connection with its challenge.
                    reconnecting = true;
                    socket.abort();
                    reconnecting = false;
                    socket.connectToHost(QHostAddress::LocalHost, port);
                }
                return;
            }
        }
    }
    httpStatus = answered.status;
    finish({});
}

void RpcExchange::finish(const QString &error)
{
    if (done)
        return;
    done = true;
    failure = error;
    deadline.stop();
    socket.abort();
    if (!error.isEmpty())
        zarn_secrets::wipe(replyBody);
    Q_EMIT finished();
}
