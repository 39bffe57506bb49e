// libFuzzer target for the community peer server's request reader and call
// check: whatever bytes a client sends, the reader must not crash, must never
// hand on more than its limits allow, and the check must only pass what the
// actions can serve.
#include "fuzzcheck.h"
#include "peerhttp.h"
#include "peerrecords.h"

#include <cstdint>
#include <cstdlib>

using zarn_peer::HttpRequest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char *>(data), qsizetype(size));
    const HttpRequest request = zarn_peer::readRequest(received);
    switch (request.state) {
    case HttpRequest::State::Incomplete:
        zarn_fuzz::check(received.size() <= zarn_peer::headLimit || received.indexOf("\r\n\r\n") >= 0);
        zarn_fuzz::check(received.size() <= zarn_peer::requestLimit);
        return 0;
    case HttpRequest::State::Refused:
        zarn_fuzz::check(request.status == 400 || request.status == 413);
        return 0;
    case HttpRequest::State::Complete:
        break;
    }
    zarn_fuzz::check(request.body.size() <= zarn_peer::contentLengthLimit);
    zarn_fuzz::check(received.indexOf("\r\n\r\n") <= zarn_peer::headLimit);
    zarn_fuzz::check(received.endsWith(request.body));
    zarn_fuzz::check(request.method != "GET" || request.body.isEmpty());

    // A request read from fewer bytes is never complete.
    if (!received.isEmpty())
        zarn_fuzz::check(zarn_peer::readRequest(received.chopped(1)).state != HttpRequest::State::Complete);

    const zarn_peer::PeerCall call = zarn_peer::readCall(request.method, request.target, request.body);
    switch (call.status) {
    case 0:
        break;
    case 400:
    case 404:
    case 405:
        return 0;
    default:
        zarn_fuzz::check(false);
    }
    if (call.action == QLatin1String("tip"))
        zarn_fuzz::check(request.method == "GET");
    else if (call.action == QLatin1String("header"))
        zarn_fuzz::check(call.height >= 0 && call.height < 1000000000000000000LL);
    else if (call.action == QLatin1String("round"))
        zarn_fuzz::check(call.height >= 1 && zarn_peer::validHash(call.parent));
    else if (call.action == QLatin1String("pool"))
        zarn_fuzz::check(call.after.isEmpty() || zarn_peer::validHash(call.after));
    else if (call.action == QLatin1String("submit"))
        zarn_fuzz::check(request.method == "POST" && zarn_peer::validHex(call.txHex, zarn_peer::submitHexLimit));
    else
        zarn_fuzz::check(false);
    return 0;
}
