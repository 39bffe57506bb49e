#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The community peer server's side of the protocol as pure functions: reading
// one HTTP request from the bytes a connection delivered, checking what it
// asks for, and writing the answer. The server sends one answer per
// connection and closes it, so there is no pipelining and no keep-alive.
namespace zarn_peer {

// Bytes one connection may deliver (the socket's read buffer is this size).
constexpr qsizetype requestLimit = 2129920;
// Bytes before the blank line that ends the head.
constexpr qsizetype headLimit = 16384;
constexpr qsizetype contentLengthDigits = 8;
// A submission's hexadecimal text plus room for its JSON wrapping.
constexpr qint64 contentLengthLimit = 2097408;
constexpr qint64 submitHexLimit = 2097152;
// An answer body above this becomes {"error":"Response limit"} with 503.
constexpr qsizetype answerLimit = 75497472;
constexpr qsizetype poolPageRows = 16;
constexpr qsizetype poolPageCharacters = 4194304;

struct HttpRequest
{
    enum class State {
        Incomplete, // wait for more bytes
        Complete,
        Refused, // answer `status` and take nothing more
    };
    State state = State::Incomplete;
    int status = 0;
    QByteArray method;
    QByteArray target;
    QByteArray body;
};

// Reads the one request at the start of `buffer` (all bytes received so far).
HttpRequest readRequest(const QByteArray &buffer);

// What a complete request asks for, once its path, query, method and
// parameters checked. `status` is 0 when it can be served, else the code to
// refuse it with.
struct PeerCall
{
    int status = 0;
    QString action;
    qint64 height = -1;
    QString parent;
    QString after;
    QString txHex;
};

PeerCall readCall(const QByteArray &method, const QByteArray &target, const QByteArray &body);

// The whole answer: status line, headers and compact JSON body.
QByteArray httpAnswer(int status, const QJsonObject &body);

// One transaction of a pool.
struct PoolRow
{
    QString idHash;
    QString txBlob;
};

// The page of `rows` (sorted by id hash) that follows the id `after`:
// {"transactions": [{"id_hash", "tx_blob"}...], "next": id or ""}.
QJsonObject poolPage(const QList<PoolRow> &rows, const QString &after);

} // namespace zarn_peer
