#include "facade/daemonrequest.h"

#include "common/httphead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <array>
#include <iterator>

namespace zarn_bridge {

namespace {

const QSet<QByteArray> &routes()
{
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

// "get_txpool_backlog" and "getblockheadersrange" are the spellings the
// wallet RPC program actually sends; the other two forms are kept for
// clients that use them.
constexpr QByteArrayView allowedMethods[] = {
    "get_version",
    "get_info",
    "get_block_count",
    "getblockcount",
    "get_last_block_header",
    "get_block_header_by_height",
    "get_block_header_by_hash",
    "get_block_headers_range",
    "getblockheadersrange",
    "get_output_distribution",
    "get_output_histogram",
    "get_fee_estimate",
    "hard_fork_info",
    "get_tamr_stake",
    "get_transaction_pool_backlog",
    "get_txpool_backlog",
    "get_block",
    "getblock",
    "get_height",
};

bool methodAllowed(QByteArrayView method)
{
    return std::find(std::begin(allowedMethods), std::end(allowedMethods), method) != std::end(allowedMethods);
}

// Reads the JSON-RPC bodies the wallet RPC program sends without building a
// document: one object of printable ASCII, strings without escapes, plain
// numbers, a few levels deep. Whatever it is not sure of (an escape, a byte
// outside printable ASCII, an exponent, a long number, deep nesting, many
// members) it leaves to the full parser; what it reads, it reads as that
// parser does.
class PlainJson
{
public:
    explicit PlainJson(QByteArrayView text)
        : at(text.data())
        , end(text.data() + text.size())
    {
    }

    // The method named by the body: the value of its one "method" member,
    // empty when that is not a string, when there is none, or when a member
    // is named twice; nullopt when the body is not plain enough to tell.
    std::optional<QByteArrayView> method()
    {
        skipSpace();
        if (at == end || *at != '{')
            return std::nullopt;
        std::array<QByteArrayView, maxMembers> names;
        size_t count = 0;
        std::optional<QByteArrayView> found;
        bool named = false;
        bool twice = false;
        const bool read = object([&](QByteArrayView name, std::optional<QByteArrayView> text) {
            if (count == names.size())
                return false;
            twice = twice || std::find(names.begin(), names.begin() + count, name) != names.begin() + count;
            names[count++] = name;
            if (name == "method") {
                named = true;
                found = text;
            }
            return true;
        });
        skipSpace();
        if (!read || at != end)
            return std::nullopt;
        if (twice || !named || !found)
            return QByteArrayView();
        return found;
    }

private:
    static constexpr int maxDepth = 32;
    static constexpr size_t maxMembers = 32;
    static constexpr int maxDigits = 15; // of each part of a number: exact in a double

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void skipSpace()
    {
        while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
    }

    bool string(QByteArrayView *text)
    {
        const char *start = ++at;
        while (at != end && *at != '"') {
            if (*at < 0x20 || *at > 0x7e || *at == '\\')
                return false;
            ++at;
        }
        if (at == end)
            return false;
        *text = QByteArrayView(start, at - start);
        ++at;
        return true;
    }

    bool digits(bool leadingZeroAlone)
    {
        const char *start = at;
        if (leadingZeroAlone && at != end && *at == '0') {
            ++at;
            return true;
        }
        while (at != end && isDigit(*at))
            ++at;
        return at != start && at - start <= maxDigits;
    }

    bool number()
    {
        if (*at == '-')
            ++at;
        if (!digits(true))
            return false;
        if (at != end && *at == '.') {
            ++at;
            if (!digits(false))
                return false;
        }
        return at == end || (*at != 'e' && *at != 'E' && !isDigit(*at));
    }

    bool word(QByteArrayView expected)
    {
        if (QByteArrayView(at, end - at).startsWith(expected)) {
            at += expected.size();
            return true;
        }
        return false;
    }

    // A value; `text` is set to a string's text, and emptied for any other value.
    bool value(std::optional<QByteArrayView> *text)
    {
        skipSpace();
        if (at == end)
            return false;
        if (text)
            text->reset();
        switch (*at) {
        case '"': {
            QByteArrayView read;
            if (!string(&read))
                return false;
            if (text)
                *text = read;
            return true;
        }
        case '{':
            return object([](QByteArrayView, std::optional<QByteArrayView>) { return true; });
        case '[':
            return array();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return (*at == '-' || isDigit(*at)) && number();
        }
    }

    // The members of an object, each name with a string value's text (or
    // none) handed to `member`, which may stop the reading.
    template<typename Member>
    bool object(Member member)
    {
        return sequence('}', [&] {
            skipSpace();
            QByteArrayView name;
            if (at == end || *at != '"' || !string(&name))
                return false;
            skipSpace();
            if (at == end || *at++ != ':')
                return false;
            std::optional<QByteArrayView> text;
            return value(&text) && member(name, text);
        });
    }

    bool array()
    {
        return sequence(']', [&] { return value(nullptr); });
    }

    // An object's or an array's items, read by `item`, up to `close`.
    template<typename Item>
    bool sequence(char close, Item item)
    {
        if (++depth > maxDepth)
            return false;
        ++at;
        skipSpace();
        if (at != end && *at == close) {
            ++at;
            --depth;
            return true;
        }
        for (;;) {
            if (!item())
                return false;
            skipSpace();
            if (at == end)
                return false;
            if (*at == close) {
                ++at;
                --depth;
                return true;
            }
            if (*at++ != ',')
                return false;
        }
    }

    const char *at;
    const char *end;
    int depth = 0;
};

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
    qsizetype members = 0;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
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
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    if (writtenMembers(body) != object.size())
        return {};
    return object.value(QLatin1String("method")).toString();
}

std::optional<QByteArrayView> plainJsonRpcMethod(QByteArrayView body)
{
    return PlainJson(body).method();
}

bool allowed(const QByteArray &path, const QByteArray &body)
{
    if (path != "json_rpc")
        return routes().contains(path);
    // Most bodies are read in place; the rest by the full parser.
    if (const std::optional<QByteArrayView> method = plainJsonRpcMethod(body))
        return methodAllowed(*method);
    return methodAllowed(jsonRpcMethod(body).toUtf8());
}

RequestHead judgeHead(QByteArrayView received)
{
    RequestHead head;
    const qsizetype blank = zarn_http::blankLine(received);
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
    head.kind = RequestHead::Kind::Refuse;
    if (blank > headerLimit) {
        head.status = 413;
        return head;
    }

    const zarn_http::Head fields = zarn_http::readHead(received.first(blank), bodyLimit);
    // The request line: three parts between single spaces.
    const QByteArrayView requestLine = fields.startLine.trimmed();
    const qsizetype space = requestLine.indexOf(' ');
    const qsizetype secondSpace = space < 0 ? -1 : requestLine.indexOf(' ', space + 1);
    const QByteArrayView target =
        secondSpace < 0 ? QByteArrayView() : requestLine.sliced(space + 1, secondSpace - space - 1);
    if (secondSpace < 0 || requestLine.indexOf(' ', secondSpace + 1) >= 0 || requestLine.first(space) != "POST"
        || !target.startsWith('/')) {
        head.status = 405;
        return head;
    }

    // A bad Content-Length is 413 as a too large one is; any other fault of
    // the header block is 400.
    switch (fields.fault) {
    case zarn_http::Fault::None:
        break;
    case zarn_http::Fault::BadLength:
    case zarn_http::Fault::LengthTooLarge:
        head.status = 413;
        return head;
    default:
        head.status = 400;
        return head;
    }
    const qint64 contentLength = fields.contentLength;
    const bool keepAlive = requestLine.sliced(secondSpace + 1) == "HTTP/1.1" && !fields.close;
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
    head.path = target.sliced(1) == "getblocks_by_height.bin" ? QByteArrayLiteral("get_blocks_by_height.bin")
                                                               : target.sliced(1).toByteArray();
    head.bodyOffset = blank + 4;
    head.contentLength = contentLength;
    head.keepAlive = keepAlive;
    return head;
}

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
        verdict.needed = head.total();
        return verdict;
    }
    return judgeBody(head, received.mid(head.bodyOffset, head.contentLength));
}

QByteArray replyHead(int status, const QByteArray &contentType, qsizetype bodyLength, bool keepAlive)
{
    // Made in one array: this runs for every reply.
    QByteArray head;
    head.reserve(96 + contentType.size());
    zarn_http::appendNumber(head.append("HTTP/1.1 "), status).append(status == 200 ? " OK\r\n" : " Error\r\n");
    head.append("Content-Type: ").append(contentType);
    zarn_http::appendNumber(head.append("\r\nContent-Length: "), bodyLength);
    head.append(keepAlive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n");
    return head;
}

} // namespace zarn_bridge
