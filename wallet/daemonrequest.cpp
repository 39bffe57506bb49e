/*
 * Decides whether an HTTP request may be passed on to the daemon, and builds the header block of
 * replies. The head is judged first, from the bytes received so far, and yields a refusal, a wish
 * for more data, or the path and the body's position. Once the body is there, the path and, for
 * JSON-RPC, the method are looked up in fixed lists; what is not listed is refused. The functions
 * keep no state between calls, so a caller can repeat them on a growing buffer.
 */
#include "daemonrequest.h"

#include "httptext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace zarn_bridge {

namespace {

const QSet<QByteArray> &routes()
{
    // Names stand without the leading slash and are matched exactly, including case, so a path
    // with a query string is not found. "json_rpc" is absent because allowed() judges it by its
    // method.
    static const QSet<QByteArray> paths{
        "getblocks.bin",
        "get_blocks.bin",
        "get_blocks_by_height.bin",
        "gethashes.bin",
        "get_hashes.bin",
        "get_o_indexes.bin",
        "getouts.bin",
        "get_outs.bin",
        "get_output_distribution.bin",
        "get_transaction_pool_hashes.bin",
        "getinfo",
        "get_info",
        "getheight",
        "get_height",
        "gettransactions",
        "get_transactions",
        "get_transaction_pool",
        "get_transaction_pool_stats",
        "get_transaction_pool_hashes",
        "is_key_image_spent",
        "sendrawtransaction",
        "send_raw_transaction",
        "get_outs",
    };
    return paths;
}

const QSet<QString> &methods()
{
    // "get_txpool_backlog" and "getblockheadersrange" are the spellings the
    // wallet RPC program actually sends; the other two forms are kept for
    // clients that use them.
    static const QSet<QString> names{
        QStringLiteral("get_version"),
        QStringLiteral("get_info"),
        QStringLiteral("get_block_count"),
        QStringLiteral("getblockcount"),
        QStringLiteral("get_last_block_header"),
        QStringLiteral("get_block_header_by_height"),
        QStringLiteral("get_block_header_by_hash"),
        QStringLiteral("get_block_headers_range"),
        QStringLiteral("getblockheadersrange"),
        QStringLiteral("get_output_distribution"),
        QStringLiteral("get_output_histogram"),
        QStringLiteral("get_fee_estimate"),
        QStringLiteral("hard_fork_info"),
        QStringLiteral("get_tamr_stake"),
        QStringLiteral("get_transaction_pool_backlog"),
        QStringLiteral("get_txpool_backlog"),
        QStringLiteral("get_block"),
        QStringLiteral("getblock"),
        QStringLiteral("get_height"),
    };
    // The empty string must never be added: jsonRpcMethod() returns it for a body it rejects, and
    // its absence here is what refuses such a body.
    return names;
}

RequestVerdict refuse(int status)
{
    RequestVerdict verdict;
    verdict.kind = RequestVerdict::Kind::Refuse;
    verdict.status = status;
    return verdict;
}

// Members of the outermost object of a text that is known to be valid JSON,
// counted as written. Qt keeps only the last of two members with the same
// name, while a daemon may take the first; counting shows the difference.
qsizetype writtenMembers(const QByteArray &json)
{
    // In {"a":"b","c":[1,"d"]} the names "a" and "c" are counted, giving 2. "b" is a value, and
    // "d" lies at depth 2.
    qsizetype members = 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    // True when the next string at depth 1 is a member name: after the opening brace and after
    // each comma there. It drops once a name is counted, so the string value that follows is not.
    bool expectName = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            if (depth == 1 && expectName) {
                ++members;
                expectName = false;
            }
            break;
        case '{':
        case '[':
            ++depth;
            // Opening a nested object or array sets this to false, so names inside are not
            // counted. After it closes, the next comma at depth 1 sets it again.
            expectName = depth == 1;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            expectName = depth == 1;
            break;
        default:
            break;
        }
    }
    return members;
}

} // namespace

QString jsonRpcMethod(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A JSON-RPC batch is an array, not an object, so it is turned away here too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    // With "method" written twice the text has 2 members but the parsed object has 1. The method
    // read here could then differ from the one the daemon runs, so no method is returned.
    if (writtenMembers(body) != object.size())
        return {};
    return object.value(QLatin1String("method")).toString();
}

bool allowed(const QByteArray &path, const QByteArray &body)
{
    // The body matters only for this path; for the other routes the path alone decides.
    if (path == "json_rpc")
        return methods().contains(jsonRpcMethod(body));
    return routes().contains(path);
}

RequestHead judgeHead(QByteArrayView received)
{
    RequestHead head;
    const qsizetype blank = received.indexOf("\r\n\r\n");
    if (blank < 0) {
        // A blank line that arrives later starts at size - 3 at the earliest;
        // refusing only once that is past the limit keeps the verdict the
        // same however the header block was split into reads.
        if (received.size() - 3 > headerLimit) {
            head.kind = RequestHead::Kind::Refuse;
            head.status = 413;
        }
        return head;
    }
    // From here on the result counts as a refusal, so the early returns only need to set a status.
    // The kind changes to Complete at the end, after the last check has passed.
    head.kind = RequestHead::Kind::Refuse;
    if (blank > headerLimit) {
        head.status = 413;
        return head;
    }

    // The request line: three parts between single spaces.
    const QByteArrayView block = received.first(blank);
    const qsizetype firstEnd = block.indexOf('\n');
    // The line was cut at the line feed, so trimming removes the carriage return that would
    // otherwise stay attached to the HTTP version.
    const QByteArrayView requestLine = (firstEnd < 0 ? block : block.first(firstEnd)).trimmed();
    const qsizetype space = requestLine.indexOf(' ');
    const qsizetype secondSpace = space < 0 ? -1 : requestLine.indexOf(' ', space + 1);
    // For "POST /get_info HTTP/1.1" the spaces are at 4 and 14, so the target is the 9 characters
    // from position 5: "/get_info".
    const QByteArrayView target =
        secondSpace < 0 ? QByteArrayView() : requestLine.sliced(space + 1, secondSpace - space - 1);
    // The test for a missing space has to come first: it keeps first(space) from being called with
    // -1.
    if (secondSpace < 0 || requestLine.indexOf(' ', secondSpace + 1) >= 0 || requestLine.first(space) != "POST"
        || !target.startsWith('/')) {
        head.status = 405;
        return head;
    }

    // -1 means that no Content-Length has been seen yet. Zero would not do, since it is a valid
    // length.
    qint64 contentLength = -1;
    // HTTP/1.1 keeps connections open unless told otherwise; with another version the connection
    // is closed after the reply.
    bool keepAlive = requestLine.sliced(secondSpace + 1) == "HTTP/1.1";
    const bool judged = http::forEachPiece(block, '\n', [&](QByteArrayView line) {
        if (http::startsWithNoCase(line, "connection:")) {
            // The value may list several options, and the header may occur more than once. The
            // result is combined with the earlier one, so a single "close" cannot be undone by a
            // later "keep-alive".
            http::forEachPiece(line.sliced(11), ',', [&](QByteArrayView option) {
                keepAlive = keepAlive && !http::equalsNoCase(option.trimmed(), "close");
                return true;
            });
            return true;
        }
        // The body is located by Content-Length alone. A chunked body would have a different end,
        // so the two sides could disagree about where the request stops.
        if (http::startsWithNoCase(line, "transfer-encoding:")) {
            head.status = 400;
            return false;
        }
        if (!http::startsWithNoCase(line, "content-length:"))
            return true;
        // A second Content-Length is refused even when it repeats the same number, so there is
        // never a choice between two lengths.
        if (contentLength >= 0) {
            head.status = 400;
            return false;
        }
        bool number = false;
        const qint64 value = line.sliced(line.indexOf(':') + 1).trimmed().toLongLong(&number, 10);
        // The cast to unsigned folds two checks into one: -1 becomes 18446744073709551615 and
        // fails the limit like a length that is too large. Text that is not a number or overflows
        // qint64 gets the same 413.
        if (!number || quint64(value) > quint64(bodyLimit)) {
            head.status = 413;
            return false;
        }
        contentLength = value;
        return true;
    });
    // The callback has already set the status that belongs to the header it stopped at.
    if (!judged)
        return head;
    if (contentLength < 0) {
        head.status = 411;
        return head;
    }
    // Judged on the request's own size, not on how much has arrived: bytes
    // after the body never count.
    if (blank + 4 + contentLength > requestLimit) {
        head.status = 413;
        return head;
    }

    head.kind = RequestHead::Kind::Complete;
    // The spelling without the underscore is replaced by the listed one, so both pass allowed()
    // and the daemon sees a single form. The path is copied out of the view, so the head does not
    // depend on the caller's buffer for it.
    head.path = target.sliced(1) == "getblocks_by_height.bin" ? QByteArrayLiteral("get_blocks_by_height.bin")
                                                               : target.sliced(1).toByteArray();
    // The 4 bytes are the CR LF CR LF that ends the header block.
    head.bodyOffset = blank + 4;
    head.contentLength = contentLength;
    head.keepAlive = keepAlive;
    return head;
}

// Expects a head of kind Complete and exactly its contentLength bytes of body. The verdict carries
// only the path and the body; the client's own headers are not passed on.
RequestVerdict judgeBody(const RequestHead &head, const QByteArray &body)
{
    if (!allowed(head.path, body))
        return refuse(404);
    RequestVerdict verdict;
    verdict.kind = RequestVerdict::Kind::Forward;
    verdict.path = head.path;
    verdict.body = body;
    return verdict;
}

RequestVerdict judgeRequest(const QByteArray &received)
{
    const RequestHead head = judgeHead(received);
    switch (head.kind) {
    case RequestHead::Kind::NeedMore:
        return {};
    case RequestHead::Kind::Refuse:
        return refuse(head.status);
    case RequestHead::Kind::Complete:
        break;
    }
    if (received.size() < head.total()) {
        RequestVerdict verdict;
        // Tells the caller how many bytes the whole request takes, so it can wait for that size
        // instead of judging again after each read.
        verdict.needed = head.total();
        return verdict;
    }
    // Cut to the declared length, so bytes that follow the body are neither judged nor forwarded.
    return judgeBody(head, received.mid(head.bodyOffset, head.contentLength));
}

QByteArray replyHead(int status, const QByteArray &contentType, qsizetype bodyLength, bool keepAlive)
{
    // Made in one array: this runs for every reply.
    QByteArray head;
    head.reserve(96 + contentType.size());
    http::appendNumber(head.append("HTTP/1.1 "), status).append(status == 200 ? " OK\r\n" : " Error\r\n");
    head.append("Content-Type: ").append(contentType);
    http::appendNumber(head.append("\r\nContent-Length: "), bodyLength);
    // The close header is written only when the connection ends, since staying open is the
    // HTTP/1.1 default. Both forms finish with the blank line, so the body can follow directly.
    head.append(keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    return head;
}

} // namespace zarn_bridge
