#pragma once

// A plain-HTTP server on 127.0.0.1 that answers each request with the next
// canned answer, for the controllers of the operator's services. It records
// what it was asked, and can hold answers back until a test releases them.
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <functional>

namespace zarn_test {

class CannedServer : public QObject
{
public:
    struct Answer
    {
        Answer(int status = 200, QByteArray body = {}, bool hold = false)
            : status(status)
            , body(std::move(body))
            , hold(hold)
        {
        }
        int status;
        QByteArray body;
        bool hold; // answered only by release()
        bool drop = false; // the connection closes without an answer
        QByteArray extraHeaders;
    };

    CannedServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    // Answers after the queued ones run out.
    Answer fallback { 200, "{}" };
    std::deque<Answer> queue;
    QList<QByteArray> bodies; // request bodies, in arrival order
    QList<QByteArray> paths;

    // When set, answers every request that the queue does not (the path and
    // the body in, the answer out).
    std::function<Answer(const QByteArray &path, const QByteArray &body)> responder;

    void answerNext(const Answer &answer) { queue.push_back(answer); }

    void release()
    {
        const auto waiting = held;
        held.clear();
        for (const auto &[socket, answer] : waiting)
            if (socket)
                write(socket, answer);
    }

    int heldCount() const { return held.size(); }

    // Connections not yet ended: an answer, once out, closes its own.
    int openConnections() const
    {
        const auto sockets = server.findChildren<QTcpSocket *>();
        return int(std::count_if(sockets.cbegin(), sockets.cend(), [](const QTcpSocket *socket) {
            return socket->state() != QAbstractSocket::UnconnectedState;
        }));
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        paths.append(buffer.left(buffer.indexOf('\r')).split(' ').value(1));
        bodies.append(buffer.mid(end + 4, length));
        buffers.remove(socket);
        Answer answer = responder ? responder(paths.constLast(), bodies.constLast()) : fallback;
        if (!queue.empty()) {
            answer = queue.front();
            queue.pop_front();
        }
        if (answer.hold)
            held.append({socket, answer});
        else
            write(socket, answer);
    }

    void write(QTcpSocket *socket, const Answer &answer)
    {
        if (!answer.drop) {
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n"
                          "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(answer.body.size()) + "\r\n" + answer.extraHeaders + "\r\n" + answer.body);
        }
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
    QList<std::pair<QPointer<QTcpSocket>, Answer>> held;
};

} // namespace zarn_test
