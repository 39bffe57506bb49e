#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The head of a reply from the wallet RPC child, read as a pure function of
// its bytes: RpcExchange and its fuzz target both go through parseHead().
namespace zarn_rpchttp {

// Limits of a reply from the child: its status line and headers, its body.
inline constexpr qsizetype headLimit = 64 * 1024;
inline constexpr qsizetype bodyLimit = 256 * 1024 * 1024;

struct ResponseHead
{
    int status = 0;
    qint64 contentLength = -1; // -1: not given, the body runs to the end of the connection
    QList<QByteArray> challenges; // the WWW-Authenticate values
};

// The status line and header lines of a reply, without the blank line that
// ends them; nullopt when they do not parse as HTTP/1.x or break the rule of
// zarn_http::readHead() (a Transfer-Encoding among others: the child's
// replies are framed by their length or by the end of the connection).
std::optional<ResponseHead> parseHead(const QByteArray &head);

} // namespace zarn_rpchttp
