// libFuzzer target for the daemon facade's request judge: whatever the bytes,
// judgeRequest() must not crash, must keep the promises the server relies
// on, and must reach the same verdict however the bytes are split into reads.
#include "facade/daemonrequest.h"
#include "fuzzcheck.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using zarn_bridge::RequestVerdict;
using Kind = RequestVerdict::Kind;

namespace {

bool same(const RequestVerdict &a, const RequestVerdict &b)
{
    return a.kind == b.kind && a.status == b.status && a.path == b.path && a.body == b.body;
}


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const RequestVerdict whole = zarn_bridge::judgeRequest(received);

    switch (whole.kind) {
    case Kind::Forward:
        zarn_fuzz::check(zarn_bridge::allowed(whole.path, whole.body));
        zarn_fuzz::check(whole.body.size() <= zarn_bridge::bodyLimit);
        zarn_fuzz::check(whole.status == 0);
        break;
    case Kind::Refuse:
        zarn_fuzz::check(whole.status == 400 || whole.status == 404 || whole.status == 405 || whole.status == 411
              || whole.status == 413);
        zarn_fuzz::check(whole.path.isEmpty() && whole.body.isEmpty());
        break;
    case Kind::NeedMore:
        zarn_fuzz::check(whole.needed == 0 || (whole.needed > received.size() && whole.needed <= zarn_bridge::requestLimit));
        break;
    }

    // The server judges the header block first and the body apart, as it
    // arrives: the same verdict in the end.
    const zarn_bridge::RequestHead head = zarn_bridge::judgeHead(received);
    switch (head.kind) {
    case zarn_bridge::RequestHead::Kind::NeedMore:
        zarn_fuzz::check(whole.kind == Kind::NeedMore && whole.needed == 0);
        break;
    case zarn_bridge::RequestHead::Kind::Refuse:
        zarn_fuzz::check(whole.kind == Kind::Refuse && whole.status == head.status);
        break;
    case zarn_bridge::RequestHead::Kind::Complete:
        zarn_fuzz::check(head.contentLength <= zarn_bridge::bodyLimit && head.total() <= zarn_bridge::requestLimit);
        if (received.size() < head.total())
            zarn_fuzz::check(whole.kind == Kind::NeedMore && whole.needed == head.total());
        else
            zarn_fuzz::check(same(zarn_bridge::judgeBody(head, received.mid(head.bodyOffset, head.contentLength)), whole));
        break;
    }

    // A verdict on the first bytes must be the verdict on all of them: the
    // server answers as soon as a prefix decides. Checked at prefix lengths
    // from the data and at the lengths where the rules turn.
    QList<qsizetype> lengths;
    quint32 state = (size > 0 ? data[0] : 0) * 2654435761u + quint32(size);
    for (int i = 0; i < 8 && size > 0; ++i) {
        state = state * 1103515245u + 12345u;
        lengths.append(1 + qsizetype(state >> 8) % qsizetype(size));
    }
    const qsizetype blank = received.indexOf("\r\n\r\n");
    for (qsizetype delta = -3; delta <= 4; ++delta) {
        lengths.append(zarn_bridge::headerLimit + delta);
        if (blank >= 0)
            lengths.append(blank + delta);
    }
    for (const qsizetype length : std::as_const(lengths)) {
        if (length <= 0 || length >= received.size())
            continue;
        const RequestVerdict prefix = zarn_bridge::judgeRequest(received.left(length));
        if (prefix.kind != Kind::NeedMore)
            zarn_fuzz::check(same(prefix, whole));
        else
            zarn_fuzz::check(prefix.needed == 0 || prefix.needed > length);
    }

    // The same bytes in up to eight reads, judged the way the server does.
    QByteArray sofar;
    qsizetype needed = 0;
    RequestVerdict first;
    bool decided = false;
    qsizetype at = 0;
    for (int read = 0; read < 8 && at < received.size() && !decided; ++read) {
        state = state * 1103515245u + 12345u;
        const qsizetype left = received.size() - at;
        const qsizetype length = read == 7 ? left : 1 + qsizetype(state >> 8) % left;
        sofar.append(received.constData() + at, length);
        at += length;
        if (sofar.size() < needed)
            continue;
        RequestVerdict verdict = zarn_bridge::judgeRequest(sofar);
        if (verdict.kind != Kind::NeedMore) {
            first = verdict;
            decided = true;
        } else {
            needed = verdict.needed;
        }
    }
    if (decided)
        zarn_fuzz::check(same(first, whole));
    else
        zarn_fuzz::check(whole.kind == Kind::NeedMore);
    return 0;
}
