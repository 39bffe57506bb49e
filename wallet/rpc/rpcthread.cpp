/*
 * Runs each exchange on a worker thread and brings its outcome back to the context's thread.
 * send() files the handler under a new number and posts the work to root; the finished exchange
 * posts number and outcome back, and the handler is looked up there. pending and lastId have no
 * lock, so send() must be called on the context's thread.
 */
#include "rpc/rpcthread.h"

#include "common/secrets.h"
#include "rpc/rpcexchange.h"

#include <utility>

RpcThread::RpcThread(QObject *context)
    : context(context), root(new QObject)
{
    thread.setObjectName(QStringLiteral("wallet RPC"));
    // Qt refuses to move an object that has a parent, so root has none and is deleted by hand.
    root->moveToThread(&thread);
    // Emitted on the thread itself as it ends: what is still under way goes
    // there.
    QObject::connect(&thread, &QThread::finished, root, [root = root] { delete root; }, Qt::DirectConnection);
    thread.start();
}

RpcThread::~RpcThread()
{
    thread.quit();
    thread.wait();
}

void RpcThread::send(quint16 port, QByteArray body, const QString &user, const QString &password, int timeoutMs,
                     Handler done)
{
    const quint64 id = ++lastId;
    pending.insert(id, std::move(done));
    QMetaObject::invokeMethod(
        root,
        [this, root = root, context = context, id, port, body = std::move(body), user, password, timeoutMs]() mutable {
            auto *exchange = new RpcExchange(port, std::move(body), user, password, timeoutMs, root);
            QObject::connect(exchange, &RpcExchange::finished, exchange, [this, exchange, context, id] {
                Outcome outcome;
                outcome.status = exchange->status();
                outcome.error = exchange->error();
                QByteArray reply = exchange->takeBody();
                outcome.reply = zarn_rpc::judgeReply(exchange->succeeded(), reply);
                // Some replies carry words or keys.
                zarn_secrets::wipe(reply);
                // Deferred, because this runs inside a signal of the exchange itself.
                exchange->deleteLater();
                QMetaObject::invokeMethod(
                    context,
                    [this, id, outcome = std::move(outcome)] {
                        // take() removes the entry before the call, so a handler runs at most once
                        // and may itself call send().
                        if (const Handler done = pending.take(id))
                            done(outcome);
                    },
                    Qt::QueuedConnection);
            });
            exchange->start();
        },
        Qt::QueuedConnection);
}
