#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The request side of the daemon facade's loopback HTTP server, as pure
// functions of the bytes received so far: no socket, no event loop. The
// server and the fuzz target both go through judgeRequest().
namespace zarn_bridge {

// Position of the blank line that ends the header block: at most this.
inline constexpr qsizetype headerLimit = 16384;
// A whole request (header block, blank line and body): at most this.
inline constexpr qsizetype requestLimit = 2113536;
// The Content-Length value: at most this.
inline constexpr qint64 bodyLimit = 2097152;
// A reply taken from the daemon or the gateway for the wallet RPC child.
inline constexpr qint64 forwardReplyLimit = 16777216;

// Load limits of the server. Every client is on the loopback, the wallet RPC
// child among them, so none can be told apart by address; what keeps the
// child served is a bound on what all clients together may hold.
//
// Open connections at most, a request being forwarded counted until it is
// over. At the bound a new connection takes the place of the oldest one
// whose request has not fully arrived; when every one holds a whole
// request, the server stops accepting and the kernel's backlog keeps the
// rest waiting.
inline constexpr int connectionLimit = 64;
// Connections the kernel completes and holds for the server until it takes
// them. Several times the bound, so that a burst of connections made at
// once (by the child's threads, say) waits there for its turn: a connection
// the kernel has no room for is dropped, and its client tries again only
// after a second.
inline constexpr int listenBacklog = 4 * connectionLimit;
// A request of at most this many bytes (header block, blank line and body)
// is read at once: the child's JSON-RPC calls and block requests are far
// smaller, and 64 connections holding this much each stay near 4 MiB.
inline constexpr qsizetype smallRequestLimit = 65536;
// The most one read takes of a body, straight into the body's own buffer:
// large enough that a large body comes in a few reads.
inline constexpr qsizetype bodyReadPiece = 1048576;
// Larger requests share this many bytes, counting each body once in its own
// buffer and once more up to a read piece on its way in: each waits, unread,
// until it fits beside those already held. Four bodies of the largest size.
inline constexpr qint64 largeRequestBudget = 4 * (bodyLimit + bodyReadPiece);

struct RequestVerdict
{
    enum class Kind {
        NeedMore, // the bytes so far decide nothing yet
        Refuse,   // answer `status` with an empty body
        Forward   // pass `body` to the daemon path `path`
    };
    Kind kind = Kind::NeedMore;
    int status = 0;
    // NeedMore: the size the whole request will have once its head is
    // known, else 0; the server reads until it has that many bytes.
    qsizetype needed = 0;
    QByteArray path;
    QByteArray body;
};

// What the header block of a request decides, before its body is there.
struct RequestHead
{
    enum class Kind {
        NeedMore, // the header block is not complete yet
        Refuse,   // answer `status` with an empty body
        Complete  // the body of `contentLength` bytes starts at `bodyOffset`
    };
    Kind kind = Kind::NeedMore;
    int status = 0;
    QByteArray path; // the daemon path, the old spelling of one already renamed
    qsizetype bodyOffset = 0;
    qsizetype contentLength = 0;
    // The client keeps the connection for another request after the reply:
    // HTTP/1.1 without "close" among its Connection options.
    bool keepAlive = false;
    qsizetype total() const { return bodyOffset + contentLength; }
};

// Judges the header block at the start of the bytes received on one
// connection; bytes after it are not looked at. A Complete head is within
// every size limit.
RequestHead judgeHead(QByteArrayView received);

// Judges the body of a request whose head was Complete: Forward, or Refuse
// 404 when the path or the JSON-RPC method may not pass.
RequestVerdict judgeBody(const RequestHead &head, const QByteArray &body);

// Judges the bytes received on one connection, as judgeHead() and then
// judgeBody() would. The verdict depends only on
// the bytes, never on how they were split into reads: once it is not
// NeedMore, more bytes never change it, and bytes after the request are
// ignored.
RequestVerdict judgeRequest(const QByteArray &received);

// Whether a daemon path, or for "json_rpc" the JSON-RPC method named in the
// body, may pass to the daemon.
bool allowed(const QByteArray &path, const QByteArray &body);

// The "method" of a JSON-RPC request body; empty unless the body is one
// JSON object naming each member at most once.
QString jsonRpcMethod(const QByteArray &body);

// The same, read in place without building a document, for the plain bodies
// the wallet RPC program sends; nullopt when the body is not plain enough to
// tell, and only jsonRpcMethod() can. Whatever it does tell is what
// jsonRpcMethod() would.
std::optional<QByteArrayView> plainJsonRpcMethod(QByteArrayView body);

// The header block of one reply, ending with the blank line. Unless
// `keepAlive`, it tells the client that the connection closes after it.
QByteArray replyHead(int status, const QByteArray &contentType, qsizetype bodyLength, bool keepAlive = false);

} // namespace zarn_bridge
