// libFuzzer target for the daemon facade's in-place reading of JSON-RPC
// bodies: whatever the bytes, plainJsonRpcMethod() must not crash, and
// whenever it names a method (or none) it must agree with the full JSON
// parser on the same body, since the facade lets a method through on its
// word alone.
#include "facade/daemonrequest.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArrayView> plain = zarn_bridge::plainJsonRpcMethod(body);
    const QString full = zarn_bridge::jsonRpcMethod(body);
    if (plain)
        zarn_fuzz::check(plain->toByteArray() == full.toUtf8());
    return 0;
}
