#pragma once

#include <algorithm>

// A node daemon or wallet-node gateway stand-in for the daemon facade's tests
// and benchmark: an HTTP/1.1 server on 127.0.0.1 (plain, or HTTPS with a
// given certificate) that records every request and answers through a
// handler. Keep-alive, no chunked bodies: what QNetworkAccessManager sends.
// A reply may also be given as raw bytes, to show the facade replies no
// well-behaved daemon sends.

#include "common/zarnmainnet.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct FakeRequest
{
    QByteArray method;
    QByteArray path;  // without the leading "/" and the query
    QByteArray route; // the gateway's "route" query item
    QUrlQuery query;  // all query items
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    // The JSON-RPC method, for requests to "json_rpc".
    QString rpcMethod() const
    {
        return QJsonDocument::fromJson(body).object().value(QLatin1String("method")).toString();
    }
    // The daemon path, whichever way the request came.
    QByteArray daemonPath() const { return route.isEmpty() ? path : route; }
};

struct FakeReply
{
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    FakeReply() = default;
    FakeReply(int status, const QByteArray &body, const Headers &headers = {})
        : status(status)
        , body(body)
        , headers(headers)
    {
    }

    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool silent = false;         // never answer
    qint64 announcedLength = -1; // announce this Content-Length, send the body, then hang
    int trickleMs = 0;           // after the body, one more byte this often
    QByteArray raw;              // sent as it stands instead of status, headers and body
    bool close = false;          // close the connection once the reply is sent
};

class FakeDaemon
{
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;

    // Plain HTTP, as the own node speaks.
    FakeDaemon()
        : server(std::make_unique<QTcpServer>())
    {
        listen();
    }
    // HTTPS, as the gateway speaks.
    explicit FakeDaemon(const QSslConfiguration &tls)
    {
        auto secure = std::make_unique<QSslServer>();
        secure->setSslConfiguration(tls);
        server = std::move(secure);
        listen();
    }

    quint16 port() const { return server->serverPort(); }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl gatewayUrl() const
    {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/zarn/mainnet/wallet-node.php").arg(port()));
    }
    // Requests for a daemon path (or, for "json_rpc", a JSON-RPC method).
    qsizetype count(const QByteArray &daemonPath, const QString &rpcMethod = {}) const
    {
        return std::count_if(requests.cbegin(), requests.cend(), [&](const FakeRequest &request) {
            return request.daemonPath() == daemonPath && (rpcMethod.isEmpty() || request.rpcMethod() == rpcMethod);
        });
    }
    void close() { server->close(); }
    // Closes every open connection at once, as a node does with idle ones.
    void dropConnections()
    {
        const auto sockets = server->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
    }

    // Connections a client holds open now.
    int openConnections() const
    {
        const auto sockets = server->findChildren<QTcpSocket *>();
        return int(std::count_if(sockets.cbegin(), sockets.cend(), [](const QTcpSocket *socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));
    }

    Handler handler;
    QList<FakeRequest> requests;
    int connections = 0; // accepted so far
    // Replies whose every byte the kernel has taken for the client so far: a
    // test that checks a late reply is dropped waits for it to be out first.
    int replied = 0;

    static QJsonObject mainnetInfo()
    {
        return QJsonObject{
            {QStringLiteral("status"), QStringLiteral("OK")},
            {QStringLiteral("nettype"), zarn_mainnet::nettype},
            {QStringLiteral("zarn_rules_version"), zarn_mainnet::rulesVersion},
            {QStringLiteral("zarn_staking_activation_height"), zarn_mainnet::stakingHeight},
            {QStringLiteral("height"), 1200},
            {QStringLiteral("untrusted"), false},
        };
    }
    static QJsonObject genesisHeader()
    {
        return QJsonObject{
            {QStringLiteral("height"), 0},
            {QStringLiteral("hash"), zarn_mainnet::genesis},
            {QStringLiteral("orphan_status"), false},
        };
    }
    static FakeReply rpcResult(const QJsonObject &result)
    {
        const QJsonObject envelope{
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), QStringLiteral("0")},
            {QStringLiteral("result"), result},
        };
        return FakeReply{200, QJsonDocument(envelope).toJson(QJsonDocument::Compact)};
    }
    // The answers of a node to the two identity reads, nothing for other
    // requests.
    static std::optional<FakeReply> identity(const FakeRequest &request, const QJsonObject &info = mainnetInfo(),
                                             const QJsonObject &header = genesisHeader())
    {
        if (request.path != "json_rpc")
            return std::nullopt;
        if (request.rpcMethod() == QLatin1String("get_info"))
            return rpcResult(info);
        if (request.rpcMethod() == QLatin1String("get_block_header_by_height"))
            return rpcResult(QJsonObject{{QStringLiteral("status"), QStringLiteral("OK")},
                                         {QStringLiteral("block_header"), header}});
        return std::nullopt;
    }
    static QList<std::pair<QByteArray, QByteArray>> identityHeaders()
    {
        return {
            {"X-ZARN-Genesis", zarn_mainnet::genesis.toLatin1()},
            {"X-ZARN-Rules", QByteArray::number(zarn_mainnet::rulesVersion)},
            {"X-ZARN-Staking-Height", QByteArray::number(zarn_mainnet::stakingHeight)},
        };
    }

private:
    // A connection's outgoing bytes: how many the kernel has taken, and
    // where each reply ends among them, trickled bytes counted too.
    struct Outgoing
    {
        qint64 written = 0;
        QList<qint64> replyEnds;
    };

    void listen()
    {
        server->listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), [this] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                attach(socket);
        });
    }

    void attach(QTcpSocket *socket)
    {
        ++connections;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto out = std::make_shared<Outgoing>();
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, out](qint64 bytes) {
            out->written += bytes;
            countReplied(*out);
        });
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, out] {
            *buffer += socket->readAll();
            serve(socket, *buffer, out);
        });
    }

    void serve(QTcpSocket *socket, QByteArray &buffer, const std::shared_ptr<Outgoing> &out)
    {
        for (;;) {
            const qsizetype blank = buffer.indexOf("\r\n\r\n");
            if (blank < 0)
                return;
            const QList<QByteArray> lines = buffer.left(blank).split('\n');
            const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
            FakeRequest request;
            request.method = requestLine.value(0);
            const QUrl target(QString::fromLatin1(requestLine.value(1)));
            request.path = target.path().mid(1).toLatin1();
            request.query = QUrlQuery(target);
            request.route = request.query.queryItemValue(QStringLiteral("route")).toLatin1();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer.size() < blank + 4 + length)
                return;
            request.body = buffer.mid(blank + 4, length);
            buffer.remove(0, blank + 4 + length);
            requests.append(request);
            answer(socket, handler ? handler(request) : FakeReply{}, out);
        }
    }

    void countReplied(Outgoing &out)
    {
        while (!out.replyEnds.isEmpty() && out.replyEnds.first() <= out.written) {
            out.replyEnds.removeFirst();
            ++replied;
        }
    }

    void answer(QTcpSocket *socket, const FakeReply &reply, const std::shared_ptr<Outgoing> &out)
    {
        if (reply.silent)
            return;
        auto send = [this, socket, out, close = reply.close](const QByteArray &bytes) {
            socket->write(bytes);
            out->replyEnds.append(out->written + socket->bytesToWrite());
            countReplied(*out); // in case the write went out before it returned
            if (close)
                socket->disconnectFromHost();
        };
        if (!reply.raw.isEmpty()) {
            send(reply.raw);
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Other");
        const qint64 length = reply.announcedLength >= 0 ? reply.announcedLength : reply.body.size();
        head += "\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        const QByteArray bytes = head + reply.body;
        if (reply.trickleMs > 0) {
            auto *trickle = new QTimer(socket);
            QObject::connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("t"); });
            trickle->start(reply.trickleMs);
        }
        if (reply.delayMs <= 0) {
            send(bytes);
            return;
        }
        QTimer::singleShot(reply.delayMs, socket, [send, bytes] { send(bytes); });
    }

    std::unique_ptr<QTcpServer> server;
};
