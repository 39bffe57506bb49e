#pragma once

// A small HTTP/1.1 release host for the node host's tests: each path answers
// with a canned reply, a redirect, a cut-short or over-long body, or nothing.

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct ReleaseRoute
{
    QByteArray body;
    int status = 200;
    QByteArray location; // a redirect target (status 302) when set
    qint64 declaredLength = -1; // Content-Length when it differs from the body
    bool hang = false; // read the request and never answer
    int dripBytesPerSecond = 0; // when set, the body leaves at this rate
};

class ReleaseServer : public QTcpServer
{
public:
    ReleaseServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    QHash<QString, ReleaseRoute> routes;
    QStringList requested;
    QList<QByteArray> userAgents;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromLatin1(first.value(1));
        requested.append(path);
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                userAgents.append(line.mid(11).trimmed());
        }
        const auto found = routes.constFind(path);
        if (found == routes.constEnd()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const ReleaseRoute &route = *found;
        if (route.hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.location.isEmpty() ? route.status : 302) + " X\r\n";
        if (!route.location.isEmpty())
            head += "Location: " + route.location + "\r\n";
        const qint64 length = route.declaredLength >= 0 ? route.declaredLength : route.body.size();
        head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        if (route.dripBytesPerSecond > 0) {
            socket->write(head);
            drip(socket, route.body, qMax(1, route.dripBytesPerSecond / 10));
            return;
        }
        socket->write(head + route.body);
        socket->disconnectFromHost();
    }

    // A few bytes every 100 ms, each keeping a client's inactivity time-out
    // from firing; the timer dies with the socket when the client gives up.
    void drip(QTcpSocket *socket, const QByteArray &body, int step)
    {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, body, step, sent] {
            socket->write(body.mid(*sent, step));
            *sent += step;
            if (*sent >= body.size())
                socket->disconnectFromHost();
        });
        timer->start(100);
    }

    QHash<QTcpSocket *, QByteArray> pending;
};
