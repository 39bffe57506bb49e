#include "facade/daemonreply.h"

#include "common/httphead.h"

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

} // namespace

ReplyHead judgeReplyHead(QByteArrayView received)
{
    ReplyHead head;
    const qsizetype blank = zarn_http::blankLine(received);
    if (blank < 0 || blank > replyHeadLimit) {
        if (blank > replyHeadLimit || received.size() - 3 > replyHeadLimit)
            head.kind = ReplyHead::Kind::Invalid;
        return head;
    }
    head.kind = ReplyHead::Kind::Invalid;

    // Any fault of the block leaves the body's end in doubt, since another
    // reader of the same bytes might see other headers: none is trusted.
    const zarn_http::Head fields = zarn_http::readHead(received.first(blank));
    head.status = statusOf(fields.startLine);
    if (head.status < 0 || fields.fault != zarn_http::Fault::None)
        return head;
    head.kind = ReplyHead::Kind::Complete;
    head.contentLength = fields.contentLength;
    head.bodyOffset = blank + 4;
    head.keepAlive = (fields.startLine.startsWith("HTTP/1.1") || fields.keepAlive) && !fields.close
        && fields.contentLength >= 0;
    return head;
}

} // namespace zarn_bridge
