#pragma once

#include <QByteArray>
#include <QHash>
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

// Admission of connections to the public server. Without these bounds a few
// clients that drip their requests, or repeat them from one address, hold
// every place for the whole lifetime of a connection.
constexpr int maximumConnections = 8;
constexpr int connectionsPerAddress = 2;
// A client has this long (ms from acceptance) to send its whole head; later
// it gives way to a new connection that finds no free place, and its address
// is then not taken again for as long, so that slow clients that reconnect at
// once do not push each other out in turn and fill every place again.
constexpr qint64 headDeadlineMs = 3000;
// The same for the body, counted from the end of the head, plus the time its
// bytes so far would take at `bodyRateFloor` bytes a second: a large
// submission over a slow line keeps its place, a body dripped a byte at a
// time does not.
constexpr qint64 bodyDeadlineMs = 3000;
constexpr qint64 bodyRateFloor = 16384;
constexpr qsizetype restingAddressesLimit = 4096;
// The server's work for each address (one unit per connection it took, one
// per request it read to the end), halved every `workHalfLifeMs`. When every
// place is taken, an address that has had clearly more than a newcomer's
// address (twice as much and `workMargin` units more) gives up a place: a
// busy address cannot keep out one that asks now and then.
constexpr qint64 workHalfLifeMs = 2000;
constexpr double workMargin = 8;
constexpr qsizetype workAddressesLimit = 4096;

// The times admission goes by (ms); the tests shorten them.
struct ServerTimes
{
    qint64 headDeadlineMs = zarn_peer::headDeadlineMs;
    qint64 bodyDeadlineMs = zarn_peer::bodyDeadlineMs;
    qint64 workHalfLifeMs = zarn_peer::workHalfLifeMs;
};

// One accepted connection as admission sees it.
struct OpenConnection
{
    QString address; // the client's address in text form
    qint64 acceptedAt = 0; // ms since the epoch
    bool headDone = false; // the blank line after the head has arrived
    bool bodyPending = false; // the head has arrived, not yet all of the body
    qint64 headDoneAt = 0; // ms since the epoch
    qint64 bodyBytes = 0; // of the body so far
};

// When `connection` misses its deadline (ms since the epoch), or -1 once its
// whole request has arrived.
qint64 overdueAt(const OpenConnection &connection, const ServerTimes &times);

// An address's work in units, decaying since `at` (ms since the epoch).
struct Work
{
    double units = 0;
    qint64 at = 0;
};

double workAt(const Work &work, qint64 now, qint64 halfLifeMs);
Work addWork(const Work &work, double units, qint64 now, qint64 halfLifeMs);

struct Admission
{
    bool accept = false;
    qsizetype evict = -1; // index into the open connections to close first, or -1
    bool rest = false; // the evicted connection missed its deadline: its address rests
};

// Whether a new connection from `address` at `now` is taken: not while the
// address rests (`resting` maps addresses to the end of their rest, ms since
// the epoch), at most `connectionsPerAddress` from one address, and beyond
// `maximumConnections` only in the place of the connection that missed its
// deadline the longest ago, or else of a connection of the address with the
// most work (`work`: the decayed units of the addresses involved) when that
// is clearly more than the newcomer's.
Admission admitConnection(const QList<OpenConnection> &open,
    const QHash<QString, qint64> &resting,
    const QString &address,
    qint64 now,
    const QHash<QString, double> &work = {},
    const ServerTimes &times = {});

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
