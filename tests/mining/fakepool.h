/*
 * Listens on the loopback address and plays the server side of a line-based exchange. Each
 * accepted socket gets an index shared by connections, received and buffers: incoming bytes gather
 * in its buffer, and complete lines move on to its list. Tests write to the newest connection and
 * read back what it sent. Accepting and receiving run on signals, so the test has to keep the
 * event loop turning.
 */
#pragma once

// A scripted pool on 127.0.0.1 for the pool client's tests: it records every
// line it receives per connection and writes whatever the test tells it to.

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class FakePool : public QObject
{
public:
    // Port 0 lets the system pick a free port, which port() then reports.
    explicit FakePool(quint16 port = 0)
    {
        server.listen(QHostAddress::LocalHost, port);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connections.append(socket);
                received.append(QList<QByteArray>());
                const int index = int(connections.size()) - 1;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
                    buffers[index] += socket->readAll();
                    // A read may end in mid-line: "a\nb" records "a" and keeps "b" until its
                    // newline arrives.
                    for (qsizetype end = buffers[index].indexOf('\n'); end >= 0;
                         end = buffers[index].indexOf('\n')) {
                        received[index].append(buffers[index].left(end));
                        buffers[index].remove(0, end + 1);
                    }
                });
                buffers.append(QByteArray());
            }
        });
    }

    quint16 port() const { return server.serverPort(); }
    bool listening() const { return server.isListening(); }
    QTcpSocket *last() const { return connections.isEmpty() ? nullptr : connections.constLast(); }

    // Needs an accepted connection, since last() is null before the first one.
    void write(const QByteArray &bytes)
    {
        last()->write(bytes);
        last()->flush();
    }
    void send(const QJsonObject &object) { write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'); }

    // The lines the newest connection sent.
    QList<QByteArray> lines() const { return received.isEmpty() ? QList<QByteArray>() : received.constLast(); }
    QJsonObject lastRequest() const
    {
        const auto all = lines();
        return all.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(all.constLast()).object();
    }

    QTcpServer server;
    QList<QTcpSocket *> connections;
    QList<QList<QByteArray>> received;
    QList<QByteArray> buffers;
};
