// A canned wallet RPC child for bench_syncpass, built beside it under the
// name the wallet core starts. It takes the child's arguments, writes its
// login file, and answers the sync pass's JSON-RPC methods at once from
// replies made when it starts, so that the benchmark measures the wallet
// core rather than a wallet. No authentication: the wallet core offers its
// login only when asked.

#include "benchdata.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Wraps `value` as a complete JSON-RPC success body. The id is the fixed string "book", not copied
// from the request.
QByteArray result(const QJsonObject &value)
{
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("id"), QStringLiteral("book") },
                             { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                             { QStringLiteral("result"), value },
                         })
        .toJson(QJsonDocument::Compact);
}

// The failure counterpart of result(): an "error" object with `code` takes the place of "result",
// and the message is the same for each code.
QByteArray error(int code)
{
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("id"), QStringLiteral("book") },
                             { QStringLiteral("jsonrpc"), QStringLiteral("2.0") },
                             { QStringLiteral("error"),
                                 QJsonObject { { QStringLiteral("code"), code },
                                     { QStringLiteral("message"), QStringLiteral("canned") } } },
                         })
        .toJson(QJsonDocument::Compact);
}

// Owns the listening server, the prepared reply bodies and the attributes set while it runs. The
// constructor fills the replies, listen() hands each connection to attach(), and attach() passes
// each complete request body to answer().
class Child
{
public:
    explicit Child(int transfers)
    {
        replies.insert(QStringLiteral("get_height"), result({ { QStringLiteral("height"), zarn_bench::chainHeight } }));
        replies.insert(QStringLiteral("refresh"),
            result({ { QStringLiteral("blocks_fetched"), 0 }, { QStringLiteral("received_money"), false } }));
        // Fixed figures, not sums over the made-up transfers.
        replies.insert(QStringLiteral("get_balance"),
            result({ { QStringLiteral("balance"), 5000 * zarn_bench::coin },
                { QStringLiteral("unlocked_balance"), 4000 * zarn_bench::coin } }));
        // Built from the same count as the incoming outputs below, so that output n carries the
        // txid of transfer n.
        replies.insert(QStringLiteral("get_transfers"), result(zarn_bench::transfers(transfers)));
        replies.insert(QStringLiteral("incoming_transfers"),
            result({ { QStringLiteral("transfers"), zarn_bench::incoming(transfers) } }));
        replies.insert(
            QStringLiteral("get_address"), result({ { QStringLiteral("address"), zarn_bench::address(0) } }));
        // These methods succeed with an empty result; for "set_attribute", answer() also stores
        // the value.
        for (const char *empty : { "create_wallet", "open_wallet", "store", "set_attribute" })
            replies.insert(QString::fromLatin1(empty), result({}));
    }

    bool listen(quint16 port)
    {
        // Takes connections until none is pending, and listens on the loopback address only.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                attach(socket);
        });
        return server.listen(QHostAddress(QHostAddress::LocalHost), port);
    }

private:
    void attach(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes of requests not yet complete, kept from one readyRead to the next. The connected
        // lambda holds the buffer, so it goes with the socket.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // One read may bring several requests or only part of one: each whole request is
            // answered in turn, and a remainder waits for more bytes.
            for (;;) {
                const qsizetype blank = buffer->indexOf("\r\n\r\n");
                if (blank < 0)
                    return;
                // Lowered so that the header name matches in any case; the body is cut from the
                // untouched buffer.
                const QByteArray head = buffer->left(blank).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // 15 is the length of "content-length:", so "content-length: 42" yields 42. As the
                // last header it has no '\r' after it; the negative length then makes mid() take
                // the rest. Without the header the body counts as empty.
                const qsizetype length
                    = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                // The 4 is the blank line's "\r\n\r\n": with a head of 100 bytes and a body of 42,
                // it waits for 146.
                if (buffer->size() < blank + 4 + length)
                    return;
                const QByteArray body = buffer->mid(blank + 4, length);
                buffer->remove(0, blank + 4 + length);
                // A body that is not a JSON object becomes an empty one, whose empty method name
                // gets error -32601.
                const QByteArray reply = answer(QJsonDocument::fromJson(body).object());
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
            }
        });
    }

    QByteArray answer(const QJsonObject &request)
    {
        const QString method = request.value(QLatin1String("method")).toString();
        const QJsonObject params = request.value(QLatin1String("params")).toObject();
        // The receipts store lives as long as the child, as in the wallet file.
        if (method == QLatin1String("set_attribute"))
            attributes.insert(params.value(QLatin1String("key")).toString(), params.value(QLatin1String("value")));
        if (method == QLatin1String("get_attribute")) {
            const QString key = params.value(QLatin1String("key")).toString();
            return attributes.contains(key) ? result({ { QStringLiteral("value"), attributes.value(key) } })
                                            : error(-45);
        }
        // Also reached by "set_attribute" after storing. A method without a prepared reply gets
        // -32601, JSON-RPC's "method not found".
        return replies.value(method, error(-32601));
    }

    QTcpServer server;
    QHash<QString, QByteArray> replies;
    QHash<QString, QJsonValue> attributes;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--rpc-bind-port"));
    // Index 0 is the program's own name. A missing, non-numeric or too large port, such as 70000,
    // becomes 0 and ends the program.
    const quint16 port = at > 0 ? arguments.value(at + 1).toUShort() : 0;
    if (port == 0)
        return 2;
    bool ok = false;
    const int transfers = qEnvironmentVariableIntValue("ZARN_BENCH_TRANSFERS", &ok);

    Child child(ok && transfers > 0 ? transfers : 10000);
    if (!child.listen(port))
        return 1;
    // Written once the port listens, as the real program does.
    QFile login(QStringLiteral("monero-wallet-rpc.%1.login").arg(port));
    if (!login.open(QIODevice::WriteOnly) || login.write("bench:canned-login-of-the-benchmark\n") < 0)
        return 1;
    login.close();
    return application.exec();
}
