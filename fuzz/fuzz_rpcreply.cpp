// libFuzzer target for the head of the wallet RPC child's replies and the
// Digest challenge in them: whatever the bytes, parseHead() and choose()
// must not crash, and the Authorization value made from what they take must
// never hold a byte that ends or splits our header line.
#include "common/httphead.h"
#include "fuzzcheck.h"
#include "rpc/httpdigest.h"
#include "rpc/rpcreply.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));

    // The whole input as a head, as the exchange hands it over: the bytes
    // before the blank line.
    const qsizetype blank = received.indexOf("\r\n\r\n");
    const QByteArray head = blank < 0 ? received : received.left(blank);
    if (const auto parsed = zarn_rpchttp::parseHead(head)) {
        zarn_fuzz::check(parsed->status >= 100 && parsed->status <= 999);
        zarn_fuzz::check(parsed->contentLength >= -1);
        for (const QByteArray &value : parsed->challenges)
            zarn_fuzz::check(zarn_http::isFieldText(value));
        if (const auto challenge = zarn_digest::choose(parsed->challenges)) {
            const QByteArray line = zarn_digest::authorization(
                *challenge, "POST", "/json_rpc", QStringLiteral("user"), QStringLiteral("pass"), 1, "0a4f113b");
            zarn_fuzz::check(!line.isEmpty() && zarn_http::isFieldText(line));
        }
    }

    // The input as challenge values straight away, as if a reader had let
    // anything through: what choose() takes is still safe to write.
    const QList<QByteArray> values = received.split('\n');
    if (const auto challenge = zarn_digest::choose(values)) {
        zarn_fuzz::check(zarn_http::isFieldText(challenge->realm) && zarn_http::isFieldText(challenge->nonce)
            && zarn_http::isFieldText(challenge->opaque));
        const QByteArray line = zarn_digest::authorization(
            *challenge, "POST", "/json_rpc", QStringLiteral("user"), QStringLiteral("pass"), 1, "0a4f113b");
        zarn_fuzz::check(!line.isEmpty() && zarn_http::isFieldText(line));
    }
    return 0;
}
