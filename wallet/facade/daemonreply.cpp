#include "facade/daemonreply.h"

#include "facade/httptext.h"

namespace zarn_bridge {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.x SSS" followed by the end of the line or a space and the reason;
// the status, or -1.
int statusOf(QByteArrayView line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line.at(7)) || line.at(8) != ' ')
        return -1;
    if (!isDigit(line.at(9)) || !isDigit(line.at(10)) || !isDigit(line.at(11)))
        return -1;
    if (line.size() > 12 && line.at(12) != ' ')
        return -1;
    return (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
}

// A decimal length of at most 18 digits, so that it never overflows; -1 else.
qint64 lengthOf(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

ReplyHead judgeReplyHead(QByteArrayView received)
{
    ReplyHead head;
    const qsizetype blank = received.indexOf("\r\n\r\n");
    if (blank < 0 || blank > replyHeadLimit) {
        if (blank > replyHeadLimit || received.size() - 3 > replyHeadLimit)
            head.kind = ReplyHead::Kind::Invalid;
        return head;
    }
    head.kind = ReplyHead::Kind::Invalid;

    const QByteArrayView block = received.first(blank);
    const qsizetype firstEnd = block.indexOf('\n');
    const QByteArrayView statusLine = firstEnd < 0 ? block : block.first(firstEnd);
    head.status = statusOf(statusLine.endsWith('\r') ? statusLine.chopped(1) : statusLine);
    if (head.status < 0)
        return head;
    qint64 contentLength = -1;
    bool keepAlive = statusLine.startsWith("HTTP/1.1");
    bool closes = false;
    const auto judgeLine = [&](QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return true;
        // A folded line or a space before the colon: other readers of the
        // same bytes might see another header, so none is trusted.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t') || line.at(colon - 1) == ' '
            || line.at(colon - 1) == '\t')
            return false;
        const QByteArrayView name = line.first(colon);
        if (http::equalsNoCase(name, "transfer-encoding"))
            return false;
        if (http::equalsNoCase(name, "connection")) {
            http::forEachPiece(line.sliced(colon + 1), ',', [&](QByteArrayView token) {
                token = token.trimmed();
                closes = closes || http::equalsNoCase(token, "close");
                keepAlive = keepAlive || http::equalsNoCase(token, "keep-alive");
                return true;
            });
            return true;
        }
        if (!http::equalsNoCase(name, "content-length"))
            return true;
        const qint64 value = lengthOf(line.sliced(colon + 1).trimmed());
        if (value < 0 || (contentLength >= 0 && value != contentLength))
            return false;
        contentLength = value;
        return true;
    };
    if (firstEnd >= 0 && !http::forEachPiece(block.sliced(firstEnd + 1), '\n', judgeLine))
        return head;
    head.kind = ReplyHead::Kind::Complete;
    head.contentLength = contentLength;
    head.bodyOffset = blank + 4;
    head.keepAlive = keepAlive && !closes && contentLength >= 0;
    return head;
}

} // namespace zarn_bridge
