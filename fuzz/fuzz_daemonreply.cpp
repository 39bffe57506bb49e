// libFuzzer target for the head of the own node's replies: whatever the
// bytes, judgeReplyHead() must not crash, must keep the promises the
// daemon facade's own-node client relies on, and must reach the same verdict
// however much of the reply has arrived.
#include "facade/daemonreply.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using zarn_bridge::ReplyHead;
using Kind = ReplyHead::Kind;

namespace {


bool same(const ReplyHead &a, const ReplyHead &b)
{
    return a.kind == b.kind && a.status == b.status && a.contentLength == b.contentLength
        && a.bodyOffset == b.bodyOffset && a.keepAlive == b.keepAlive;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReplyHead whole = zarn_bridge::judgeReplyHead(received);
    if (whole.kind == Kind::Complete) {
        zarn_fuzz::check(whole.status >= 0 && whole.status <= 999);
        zarn_fuzz::check(whole.bodyOffset >= 4 && whole.bodyOffset <= received.size()
              && whole.bodyOffset - 4 <= zarn_bridge::replyHeadLimit);
        zarn_fuzz::check(received.mid(whole.bodyOffset - 4, 4) == "\r\n\r\n");
        zarn_fuzz::check(whole.contentLength >= -1);
        zarn_fuzz::check(!whole.keepAlive || whole.contentLength >= 0);
    }
    if (whole.kind == Kind::NeedMore)
        zarn_fuzz::check(received.size() <= zarn_bridge::replyHeadLimit + 3);

    // The client judges the bytes as they arrive and stops at the first
    // verdict: it must be the verdict on all of them.
    quint32 state = (size > 0 ? data[0] : 0) * 2654435761u + quint32(size);
    for (int i = 0; i < 8 && size > 0; ++i) {
        state = state * 1103515245u + 12345u;
        const qsizetype length = 1 + qsizetype(state >> 8) % qsizetype(size);
        const ReplyHead prefix = zarn_bridge::judgeReplyHead(received.left(length));
        if (prefix.kind != Kind::NeedMore)
            zarn_fuzz::check(same(prefix, whole));
    }
    return 0;
}
