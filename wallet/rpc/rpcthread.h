#pragma once

#include "rpc/walletrpc.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

// The wallet RPC child's exchanges (RpcExchange), on a thread of their own:
// connecting, the login challenge, reading replies of megabytes and parsing
// them, none of which the window's thread waits for. What comes back to the
// caller's thread is the judged reply.
//
// The callers' handlers never leave the caller's thread: the exchange's
// thread hands back a number and the outcome. The thread ends with this
// object, after the exchanges still under way are destroyed on it (they wipe
// their copies of the request and the reply).
class RpcThread
{
public:
    struct Outcome
    {
        zarn_rpc::Reply reply;
        int status = 0;
        QString error;
    };
    using Handler = std::function<void(const Outcome &)>;

    explicit RpcThread(QObject *context);
    ~RpcThread();
    RpcThread(const RpcThread &) = delete;
    RpcThread &operator=(const RpcThread &) = delete;

    // Sends `body` to the child on `port`; `done` runs on the context's
    // thread, unless this object goes first.
    void send(quint16 port, QByteArray body, const QString &user, const QString &password, int timeoutMs,
              Handler done);

private:
    QObject *context;
    QThread thread;
    // Lives on `thread`; the exchanges are its children.
    QObject *root;
    QHash<quint64, Handler> pending;
    quint64 lastId = 0;
};
