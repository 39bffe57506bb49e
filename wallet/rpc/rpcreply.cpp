/*
 * Checks the head of a reply and reduces it to status, declared length and login challenges.
 * zarn_http::readHead() applies the line rules; only the status line is judged here.
 */
#include "rpc/rpcreply.h"

#include "common/httphead.h"

#include <limits>

namespace zarn_rpchttp {

std::optional<ResponseHead> parseHead(const QByteArray &head)
{
    ResponseHead parsed;
    // The body's size is judged against bodyLimit once the head is read.
    const zarn_http::Head fields
        = zarn_http::readHead(head, std::numeric_limits<qint64>::max(), [&](QByteArrayView name, QByteArrayView value) {
              // Several challenges may arrive, so each value is added in order rather than
              // replacing the last.
              if (zarn_http::equalsNoCase(name, "www-authenticate"))
                  parsed.challenges.append(value.toByteArray());
              return true;
          });
    if (fields.fault != zarn_http::Fault::None)
        return std::nullopt;
    const QList<QByteArray> statusParts = fields.startLine.toByteArray().trimmed().split(' ');
    if (statusParts.size() < 2 || !statusParts.at(0).startsWith("HTTP/1."))
        return std::nullopt;
    bool numeric = false;
    parsed.status = statusParts.at(1).toInt(&numeric);
    // "099" has three characters and parses as 99, so the lower bound is needed as well as the
    // length.
    if (!numeric || statusParts.at(1).size() != 3 || parsed.status < 100)
        return std::nullopt;
    parsed.contentLength = fields.contentLength;
    return parsed;
}

} // namespace zarn_rpchttp
