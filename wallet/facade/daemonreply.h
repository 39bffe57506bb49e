#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The reply side of the own node's HTTP, as a pure function of the bytes
// received so far: the daemon facade's own-node client and its fuzz target
// both go through judgeReplyHead().
namespace zarn_bridge {

// Position of the blank line that ends a reply's header block: at most this.
inline constexpr qsizetype replyHeadLimit = 16384;

struct ReplyHead
{
    enum class Kind {
        NeedMore, // the header block is not complete yet
        Invalid,  // not a reply this client can read
        Complete
    };
    Kind kind = Kind::NeedMore;
    int status = 0;
    // The announced body length, or -1: the body ends with the connection.
    qint64 contentLength = -1;
    qsizetype bodyOffset = 0;
    // The node keeps the connection open after this reply: HTTP/1.1 without
    // "Connection: close", or HTTP/1.0 with "Connection: keep-alive", and a
    // body of announced length.
    bool keepAlive = false;
};

// Judges the header block at the start of an HTTP/1.x reply. A block that
// zarn_http::readHead() refuses is Invalid: among others one with a
// Transfer-Encoding (the client asks for none and decodes none), or with a
// second Content-Length or one that is not a decimal number, either of which
// would leave the body's end in doubt.
ReplyHead judgeReplyHead(QByteArrayView received);

} // namespace zarn_bridge
