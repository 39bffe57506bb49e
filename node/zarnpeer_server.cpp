// The community peer server: a small HTTP/1.1 server of its own on a
// QTcpServer. Every connection carries one request, gets one answer and is
// closed; the answers come from the local node and only while it was
// verified recently.

#include "zarnpeer_p.h"

#include <QDateTime>
#include <QJsonArray>

#include <memory>

// Takes waiting sockets from the server, lets admitConnection decide which may stay, gathers bytes
// until a request parses, and answers it. Control passes from here to readRequest, then dispatch,
// then respond, with reject as the short way out. The Connection kept for each socket carries
// progress between reads, and its admission part is weighed again whenever a newcomer arrives.
// Arrivals and parsed requests both add to addressWork, which later admissions consult. Callbacks
// from the local node may run after the client has left, so they hold the socket through a
// QPointer.
void ZarnPeer::Impl::acceptConnections()
{
    for (int taken = 0; taken < acceptsPerTurn; ++taken) {
        QTcpSocket *socket = server.nextPendingConnection();
        if (!socket)
            break;
        // Gone while it waited: its disconnected signal came before anyone listened.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            // The socket is a child of the server and would otherwise stay in memory as long as
            // the server does.
            socket->deleteLater();
            continue;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString address = socket->peerAddress().toString();
        // Filled in one pass, so an index into `open` names the same connection in `order`. The
        // copies also stay valid when an eviction below changes `connections`.
        QList<QTcpSocket *> order;
        QList<zarn_peer::OpenConnection> open;
        for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
            order.append(it.key());
            open.append(it.value()->admission);
        }
        const auto workOf = [this, now](const QString &client) {
            return zarn_peer::workAt(addressWork.value(client), now, serverTimes.workHalfLifeMs);
        };
        // Holds the newcomer's address and that of each open connection. Several connections from
        // one address write the same figure, since nothing is charged in between.
        QHash<QString, double> work { { address, workOf(address) } };
        for (const zarn_peer::OpenConnection &c : std::as_const(open))
            work.insert(c.address, workOf(c.address));
        // Judged on the work before this attempt; the charge below counts from the address's next
        // attempt on.
        const zarn_peer::Admission admission
            = zarn_peer::admitConnection(open, restingAddresses, address, now, work, serverTimes);
        // Turning a connection away is work too: an address that reconnects
        // as fast as it is refused is the busiest.
        chargeWork(address, 1, now);
        if (!admission.accept) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (admission.evict >= 0) {
            if (admission.rest) {
                // Ended rests are cleared first to make room. If the table is still full, the
                // connection is evicted all the same, but its address gets no rest.
                restingAddresses.removeIf([now](const auto &entry) { return entry.value() <= now; });
                if (restingAddresses.size() < zarn_peer::restingAddressesLimit)
                    restingAddresses.insert(open.at(admission.evict).address, now + serverTimes.headDeadlineMs);
            }
            // Its disconnected handler takes it out of `sockets` and `connections`.
            order.at(admission.evict)->abort();
        }

        sockets.insert(socket);
        auto connection = std::make_shared<Connection>();
        connection->admission = { address, now };
        connections.insert(socket, connection);
        socket->setReadBufferSize(zarn_peer::requestLimit);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Deletion is deferred because this handler runs inside a signal of the very socket it
        // disposes of.
        QObject::connect(socket, &QTcpSocket::disconnected, owner, [this, socket] {
            sockets.remove(socket);
            connections.remove(socket);
            socket->deleteLater();
        });
        // A slow client holds a connection for at most this long.
        auto *lifetime = new QTimer(socket);
        lifetime->setSingleShot(true);
        QObject::connect(lifetime, &QTimer::timeout, socket, &QTcpSocket::abort);
        // Started once and not renewed by traffic: a client that sends one byte a second is still
        // cut off 20 seconds after it was accepted.
        lifetime->start(connectionLifetimeMs);
        // The handler shares ownership of the connection, so the reference given to readRequest
        // stays valid even if an abort in there removes the entry from `connections`.
        QObject::connect(
            socket, &QTcpSocket::readyRead, owner, [this, socket, connection] { readRequest(socket, *connection); });
        // Bytes that came while it waited in the server's queue announced
        // themselves before anyone listened.
        if (socket->bytesAvailable() > 0)
            readRequest(socket, *connection);
    }
    // With 40 sockets waiting, the turns take 16, 16 and 8; the zero delay lets other events run
    // in between.
    if (server.hasPendingConnections())
        acceptTimer.start(0);
}

void ZarnPeer::Impl::chargeWork(const QString &address, double units, qint64 now)
{
    auto known = addressWork.find(address);
    if (known == addressWork.end()) {
        // Bounded: addresses whose work has faded go first; when none has,
        // a new address goes uncounted, as if it had asked nothing yet.
        if (addressWork.size() >= zarn_peer::workAddressesLimit) {
            // Compares the work as it stands now, not as it was stored: 0.49 goes, 0.5 stays.
            // Addresses already in the table never reach this scan and are charged even when it is
            // full.
            addressWork.removeIf([this, now](const auto &entry) {
                return zarn_peer::workAt(entry.value(), now, serverTimes.workHalfLifeMs) < 0.5;
            });
            if (addressWork.size() >= zarn_peer::workAddressesLimit)
                return;
        }
        known = addressWork.insert(address, {});
    }
    *known = zarn_peer::addWork(*known, units, now, serverTimes.workHalfLifeMs);
}

void ZarnPeer::Impl::readRequest(QTcpSocket *socket, Connection &connection)
{
    // Anything sent after the one request ends the connection at once, even if its answer is still
    // being fetched.
    if (connection.handled) {
        socket->abort();
        return;
    }
    // The buffer can grow to requestLimit + 1 bytes and no further. The extra byte tells an
    // oversized request from one of exactly requestLimit bytes.
    connection.buffer += socket->read(zarn_peer::requestLimit + 1 - connection.buffer.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    zarn_peer::OpenConnection &progress = connection.admission;
    if (!progress.headDone) {
        // Searches the whole buffer each time, so a separator split between two reads is still
        // found.
        const qsizetype blank = connection.buffer.indexOf("\r\n\r\n");
        if (blank >= 0) {
            progress.headDone = true;
            progress.bodyPending = true;
            progress.headDoneAt = now;
            // With the blank line at offset 120 the body starts at 124, and a buffer of 150 bytes
            // then counts as 26 body bytes.
            connection.headEnd = blank + 4;
        }
    }
    if (progress.bodyPending)
        progress.bodyBytes = connection.buffer.size() - connection.headEnd;
    const zarn_peer::HttpRequest parsed = zarn_peer::readRequest(connection.buffer);
    // Reached once per connection, as `handled` stops later calls. With the unit charged on
    // arrival, a parsed request costs its address two units.
    if (parsed.state != zarn_peer::HttpRequest::State::Incomplete) {
        progress.bodyPending = false;
        chargeWork(progress.address, 1, now);
    }
    switch (parsed.state) {
    case zarn_peer::HttpRequest::State::Incomplete:
        return;
    case zarn_peer::HttpRequest::State::Refused:
        connection.handled = true;
        // A refusal can come before the blank line was seen; admission must not go on treating
        // this connection as one still sending its head.
        connection.admission.headDone = true;
        connection.buffer.clear();
        reject(socket, parsed.status);
        return;
    case zarn_peer::HttpRequest::State::Complete:
        connection.handled = true;
        connection.admission.headDone = true;
        connection.buffer.clear();
        dispatch(socket, parsed.method, parsed.target, parsed.body);
        return;
    }
}

void ZarnPeer::Impl::dispatch(
    QPointer<QTcpSocket> socket, const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    // Checked before the request is interpreted, so even a malformed call gets 503 while the
    // window is closed.
    if (!localWindowOpen()) {
        reject(socket, 503);
        return;
    }
    const zarn_peer::PeerCall call = zarn_peer::readCall(method, target, body);
    if (call.status != 0) {
        reject(socket, call.status);
        return;
    }

    if (call.action == QLatin1String("tip")) {
        rpc(
            QStringLiteral("get_last_block_header"),
            {},
            [this, socket](const QJsonObject &reply, const StatusText &error) {
                const QJsonObject header = reply.value(QLatin1String("block_header")).toObject();
                zarn_peer::Head head;
                // A missing block_header becomes an empty object, which has to fail here rather
                // than go out as a tip. `head` serves only this check; the header is sent as the
                // node gave it.
                if (!error.isEmpty() || !zarn_peer::parseHeader(header, head)) {
                    reject(socket, 503);
                    return;
                }
                respond(socket, 200, envelope(header));
            },
            localReadTimeoutMs);
    } else if (call.action == QLatin1String("header")) {
        rpc(
            QStringLiteral("get_block_header_by_height"),
            { { QStringLiteral("height"), call.height } },
            [this, socket](const QJsonObject &reply, const StatusText &error) {
                if (!error.isEmpty()) {
                    reject(socket, 404);
                    return;
                }
                respond(socket, 200, envelope(reply.value(QLatin1String("block_header")).toObject()));
            },
            localReadTimeoutMs);
    } else if (call.action == QLatin1String("round")) {
        const QJsonObject params { { QStringLiteral("start_height"), call.height },
            { QStringLiteral("previous_block"), call.parent } };
        rpc(
            QStringLiteral("get_zarn_round"),
            params,
            [this, socket](const QJsonObject &reply, const StatusText &error) {
                if (!error.isEmpty()) {
                    reject(socket, 404);
                    return;
                }
                // Passed on unchecked: the asking client checks the round.
                QJsonObject round { { QStringLiteral("transactions"),
                    reply.value(QLatin1String("transactions")).toArray() } };
                // Absent fields stay absent instead of becoming null, whereas `transactions` is
                // always an array, empty if the node sent none.
                for (const char *name : { "blocks", "next_height", "last_block" }) {
                    if (reply.contains(QLatin1String(name)))
                        round.insert(QLatin1String(name), reply.value(QLatin1String(name)));
                }
                respond(socket, 200, envelope(round));
            },
            localReadTimeoutMs);
    } else if (call.action == QLatin1String("pool")) {
        // `after` is copied because `call` is gone by the time the pool has been read.
        readPool([this, socket, after = call.after](const QList<PoolRow> &rows, const StatusText &error) {
            if (!error.isEmpty()) {
                reject(socket, 503);
                return;
            }
            respond(socket, 200, envelope(zarn_peer::poolPage(rows, after)));
        });
    } else {
        // Takes every action not named above, so a new action needs its own branch before this
        // one.
        const QJsonObject params { { QStringLiteral("tx_as_hex"), call.txHex },
            { QStringLiteral("do_not_relay"), false } };
        route(
            QStringLiteral("send_raw_transaction"),
            params,
            [this, socket, blob = call.txHex](const QJsonObject &reply, const StatusText &error) {
                if (!error.isEmpty() || !zarn_peer::accepted(reply)) {
                    reject(socket, 422);
                    return;
                }
                const QString fingerprint = zarn_peer::fingerprint(blob);
                // The verdict goes into the map that the relay pass also consults, and lasts 60
                // seconds.
                remember(
                    acceptedUntil, QStringLiteral("local:") + fingerprint, QDateTime::currentMSecsSinceEpoch() + 60000);
                // The sender's relay() compares this fingerprint with its own and counts a missing
                // or different one as a refusal.
                respond(socket,
                    200,
                    envelope({ { QStringLiteral("status"), QStringLiteral("OK") },
                        { QStringLiteral("tx_fingerprint"), fingerprint } }));
                // Brings the next pass forward so that the new transaction travels on soon. A
                // running pass sets the timer itself when it ends.
                if (!poolBusy && !localEndpoint.isEmpty())
                    poolTimer.start(100);
            },
            localReadTimeoutMs);
    }
}

void ZarnPeer::Impl::respond(QPointer<QTcpSocket> socket, int status, const QJsonObject &body)
{
    // Covers a socket already deleted, one aborted but awaiting deletion, and one that is closing
    // after an earlier answer.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(zarn_peer::httpAnswer(status, body));
    // Pending output is sent before the connection closes.
    socket->disconnectFromHost();
}

// The body is the same for every refusal; only the status tells the client what happened.
void ZarnPeer::Impl::reject(QPointer<QTcpSocket> socket, int status)
{
    respond(socket, status, { { QStringLiteral("error"), QStringLiteral("Request unavailable") } });
}
