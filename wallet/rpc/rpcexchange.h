#pragma once

#include "rpc/rpcreply.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

// One JSON-RPC request to the wallet RPC child, on a connection of its own.
//
// The request goes out at most twice: once, and once more with credentials
// when the child answered it with a Digest challenge (401) on that
// connection. Any other loss of the connection after the request was
// written ends the exchange as a transport failure, never with another send:
// the child may have carried the request out (a relay reaches the node, an
// address book entry is added), and only the caller can decide what to do
// next. Qt's network access manager sends such a request again on a new
// connection with the same Digest nonce count and leaves the decision to the
// child; this client is here so that it never does.
//
// The request bytes may hold a password (opening a wallet) and the reply
// words or keys; the exchange's own copies of both are wiped when it is
// destroyed. The socket's buffers (Qt's and the kernel's) hold copies of
// their own for a while, which no wipe here reaches.
class RpcExchange : public QObject
{
    Q_OBJECT
public:
    RpcExchange(quint16 port,
        QByteArray body,
        const QString &user,
        const QString &password,
        int timeoutMs,
        QObject *parent = nullptr);
    ~RpcExchange() override;

    void start();

    // After finished(): whether a whole reply with a 2xx status arrived, and
    // its body (taken: a second call returns nothing).
    bool succeeded() const { return httpStatus >= 200 && httpStatus < 300 && failure.isEmpty(); }
    int status() const { return httpStatus; }
    QString error() const { return failure; }
    QByteArray takeBody();

Q_SIGNALS:
    void finished();

private:
    void send(bool withCredentials);
    void onReadyRead();
    void onClosed();
    // Moves what the socket holds to the end of `received`, in place.
    void takeAvailable();
    // Parses what has arrived; true once the reply is whole.
    bool parseReceived();
    void onReply();
    void finish(const QString &error);

    QTcpSocket socket;
    QTimer deadline;
    quint16 port;
    QByteArray requestBody;
    QString user;
    QString password;
    QByteArray authorization;
    int sends = 0;
    bool reconnecting = false; // the connection is being replaced: its end is no failure
    bool done = false;
    QByteArray received;
    std::optional<zarn_rpchttp::ResponseHead> head;
    QByteArray replyBody;
    int httpStatus = 0;
    QString failure;
};
