/*
 * Drives the functions that decide whether an HTTP request may go on to the daemon, from raw bytes
 * to a verdict. Most tests are a table in a _data slot and a slot of the same name that runs once
 * per row. judgeRequest() is tested on whole requests, then on the same bytes cut into pieces;
 * judgeHead() and judgeBody() are tested as the two separate steps, and allowed() on path and body
 * without any HTTP around them. The builders and outcome() in the unnamed namespace are shared,
 * and no state passes between rows.
 */
#include "facade/daemonrequest.h"

#include <QTest>

using namespace zarn_bridge;
using Kind = RequestVerdict::Kind;

namespace {

// -1: more bytes needed; 0: forwarded; else the refusal status.
constexpr int needMore = -1;
// Neither value can be an HTTP status, so a single int column can hold the three kinds of outcome.
constexpr int forwarded = 0;

QByteArray request(const QByteArray &target, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    // Content-Length is counted from the body, so it is right for binary data too. The extra
    // headers come after it and must each end with CRLF; a Content-Length among them is therefore
    // the second one.
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n" + extraHeaders + "\r\n" + body;
}

// A request whose header block (everything before the blank line) is
// exactly `headerBytes` long, padded with an ignored header line.
QByteArray requestWithHeaderBlock(qsizetype headerBytes, const QByteArray &body, const QByteArray &target = "/get_info")
{
    // The size is exact only if headerBytes is at least start.size(). With "/get_info" and "{}"
    // the start takes 55 bytes, and the rest up to headerBytes is padding. The request as a whole
    // is headerBytes + 4 + body.size() bytes long.
    const QByteArray start = "POST " + target + " HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nX-Padding: ";
    return start + QByteArray(headerBytes - start.size(), 'p') + "\r\n\r\n" + body;
}

int outcome(const RequestVerdict &verdict)
{
    // There is no default branch, so that a compiler with warnings on can point out a kind added
    // later.
    switch (verdict.kind) {
    case Kind::NeedMore:
        return needMore;
    case Kind::Forward:
        return forwarded;
    case Kind::Refuse:
        return verdict.status;
    }
    // Matches no expected outcome, so a kind outside the enumeration fails the row that met it.
    return -2;
}

// Feeds the pieces one after another, as a connection's reads would, and
// returns the first verdict that decides something.
RequestVerdict feed(const QList<QByteArray> &pieces)
{
    QByteArray received;
    // The total number of bytes, counted from the start of the request, before which judging again
    // is pointless. Zero lets the first piece be judged at once.
    qsizetype needed = 0;
    for (const QByteArray &piece : pieces) {
        received += piece;
        // Takes the verdict at its word. If `needed` were set too high, the loop would skip the
        // piece that completes the request and run out without a decision, which segmentation()
        // would then notice.
        if (received.size() < needed)
            continue;
        RequestVerdict verdict = judgeRequest(received);
        if (verdict.kind != Kind::NeedMore)
            return verdict;
        needed = verdict.needed;
    }
    // The pieces ran out undecided, and the caller gets a default verdict.
    return {};
}

QByteArray allBytes(int repeat)
{
    // Includes NUL, CR, LF and the bytes above 127, which would show up any handling of the body
    // as text or as a C string.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes.repeated(repeat);
}

} // namespace

class TstDaemonRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Some slots share a name with the function they test. Inside the class the slot's name hides
    // that function, so calls to allowed() and replyHead() are written with zarn_bridge:: in
    // front.
    void judge_data();
    void judge();
    void limits_data();
    void limits();
    void segmentation_data();
    void segmentation();
    void head_data();
    void head();
    void allowed_data();
    void allowed();
    void keepAlive_data();
    void keepAlive();
    void replyHead();
};

void TstDaemonRequest::judge_data()
{
    // Path and body are compared for refused and unfinished requests too. Their empty columns are
    // thus a demand: such a verdict must carry neither.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");

    const QByteArray info = R"({"jsonrpc":"2.0","id":"0","method":"get_info"})";
    const QByteArray binary = allBytes(4);

    QTest::newRow("daemon path") << request("/get_info", "{}") << forwarded << QByteArray("get_info") << QByteArray("{}");
    QTest::newRow("json-rpc method") << request("/json_rpc", info) << forwarded << QByteArray("json_rpc") << info;
    // The body is 1024 bytes long, each byte value four times.
    QTest::newRow("binary body kept byte for byte")
        << request("/get_blocks.bin", binary) << forwarded << QByteArray("get_blocks.bin") << binary;
    // The path handed on differs from the one asked for, so the verdict's path has to be used for
    // forwarding and not the request line.
    QTest::newRow("old blocks-by-height spelling renamed")
        << request("/getblocks_by_height.bin", "x") << forwarded << QByteArray("get_blocks_by_height.bin")
        << QByteArray("x");
    // Content-Length ends the body after two bytes. What follows is neither added to the body nor
    // judged as a request of its own.
    QTest::newRow("bytes after the body ignored")
        << request("/get_height", "{}") + "POST /stop_daemon HTTP/1.1\r\n" << forwarded << QByteArray("get_height")
        << QByteArray("{}");
    QTest::newRow("header names in any case")
        << QByteArray("POST /get_height HTTP/1.1\r\nCONTENT-LENGTH: 2\r\n\r\n{}") << forwarded
        << QByteArray("get_height") << QByteArray("{}");
    // The first line up to its CRLF has four parts when split at spaces, which alone would give
    // 405 as in the row "four parts". Expecting 400 means the bare line feed is noticed before the
    // request line is taken apart.
    QTest::newRow("bare line feed between headers")
        << QByteArray("POST /get_height HTTP/1.1\nContent-Length: 2\r\n\r\n{}") << 400 << QByteArray()
        << QByteArray();
    QTest::newRow("content length zero") << request("/get_height", {}) << forwarded << QByteArray("get_height")
                                         << QByteArray();

    QTest::newRow("nothing yet") << QByteArray() << needMore << QByteArray() << QByteArray();
    QTest::newRow("header block unfinished")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: 2\r\n") << needMore << QByteArray() << QByteArray();
    // One byte of the body is missing. judgeRequest() waits for it, while judgeHead() would
    // already call such a head complete.
    QTest::newRow("body unfinished") << request("/get_info", "{}").chopped(1) << needMore << QByteArray()
                                     << QByteArray();

    // From here to the empty request line, each fault in the request line gives 405, whether it
    // lies in the method, the target or the number of parts.
    QTest::newRow("GET") << QByteArray("GET /get_info HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405 << QByteArray()
                         << QByteArray();
    QTest::newRow("method in lower case") << QByteArray("post /get_info HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405
                                          << QByteArray() << QByteArray();
    // The second space leaves an empty part between method and target; runs of spaces are not
    // merged.
    QTest::newRow("two spaces after the method")
        << QByteArray("POST  /get_info HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405 << QByteArray() << QByteArray();
    QTest::newRow("target without slash") << QByteArray("POST get_info HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405
                                          << QByteArray() << QByteArray();
    QTest::newRow("no protocol version") << QByteArray("POST /get_info\r\nContent-Length: 0\r\n\r\n") << 405
                                         << QByteArray() << QByteArray();
    QTest::newRow("four parts") << QByteArray("POST /get_info HTTP/1.1 x\r\nContent-Length: 0\r\n\r\n") << 405
                                << QByteArray() << QByteArray();
    // The blank line stands at offset 0, so the header block is finished but empty. It must be
    // refused rather than waited on.
    QTest::newRow("empty request line") << QByteArray("\r\n\r\n") << 405 << QByteArray() << QByteArray();

    QTest::newRow("transfer encoding") << request("/get_info", "{}", "Transfer-Encoding: chunked\r\n") << 400
                                       << QByteArray() << QByteArray();
    // Together with the next row this pins that header lines are judged in order and the first bad
    // one sets the status: 400 for the transfer encoding here, 413 for the unreadable length
    // there.
    QTest::newRow("transfer encoding before content length")
        << QByteArray("POST /get_info HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}") << 400
        << QByteArray() << QByteArray();
    QTest::newRow("bad content length before transfer encoding")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: x\r\nTransfer-Encoding: chunked\r\n\r\n") << 413
        << QByteArray() << QByteArray();
    QTest::newRow("second content length") << request("/get_info", "{}", "Content-Length: 3\r\n") << 400
                                           << QByteArray() << QByteArray();
    // Equal values don't excuse the repetition, and the lower-case name must still be recognised
    // as the same header.
    QTest::newRow("second equal content length") << request("/get_info", "{}", "content-length: 2\r\n") << 400
                                                 << QByteArray() << QByteArray();
    QTest::newRow("no content length") << QByteArray("POST /get_info HTTP/1.1\r\nHost: x\r\n\r\n") << 411
                                       << QByteArray() << QByteArray();
    // The head ends straight after the request line, so there are no header lines to split. The
    // missing length gives 411.
    QTest::newRow("request line alone") << QByteArray("POST /get_info HTTP/1.1\r\n\r\n") << 411 << QByteArray()
                                        << QByteArray();
    // Both the version and the length are missing. The request line is judged first, so 405 wins
    // over 411.
    QTest::newRow("request line alone, without a version")
        << QByteArray("POST /get_info\r\n\r\n") << 405 << QByteArray() << QByteArray();
    // The name must touch its colon. Trimming the space would turn this into a valid length of 2
    // and the request would pass.
    QTest::newRow("space before the colon")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length : 2\r\n\r\n{}") << 400 << QByteArray() << QByteArray();
    // A line that starts with a space continues the one before it in old HTTP. It is refused and
    // not read as a Content-Length header.
    QTest::newRow("folded line")
        << QByteArray("POST /get_info HTTP/1.1\r\n Content-Length: 2\r\n\r\n{}") << 400 << QByteArray() << QByteArray();

    // These requests are well formed and fail on what they ask for, which gives 404. The target is
    // compared whole, so a query or a trailing slash makes it another path.
    QTest::newRow("query stays in the path") << request("/get_info?x=1", "{}") << 404 << QByteArray() << QByteArray();
    QTest::newRow("unknown path") << request("/stop_daemon", "{}") << 404 << QByteArray() << QByteArray();
    QTest::newRow("path with a trailing slash") << request("/get_info/", "{}") << 404 << QByteArray() << QByteArray();
    // The path json_rpc is not enough to pass: the method in the body decides, and an empty body
    // names none.
    QTest::newRow("json-rpc without a body") << request("/json_rpc", {}) << 404 << QByteArray() << QByteArray();
    QTest::newRow("json-rpc method not allowed")
        << request("/json_rpc", R"({"method":"stop_daemon"})") << 404 << QByteArray() << QByteArray();
}

void TstDaemonRequest::judge()
{
    QFETCH(QByteArray, received);
    QFETCH(int, outcome);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);

    const RequestVerdict verdict = judgeRequest(received);
    // The local variable from QFETCH hides the helper of the same name, hence the leading colons.
    QCOMPARE(::outcome(verdict), outcome);
    QCOMPARE(verdict.path, path);
    QCOMPARE(verdict.body, body);
}

void TstDaemonRequest::limits_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("outcome");

    const QByteArray largest(bodyLimit, '\x01');
    QTest::newRow("content length at the limit") << request("/get_blocks.bin", largest) << forwarded;
    // The number is written out and does not follow bodyLimit. No body is sent, so 413 has to come
    // from the announced length; if the limit were raised to this value or above, the row would
    // get needMore instead.
    QTest::newRow("content length past the limit, announced only")
        << QByteArray("POST /get_blocks.bin HTTP/1.1\r\nContent-Length: 2097153\r\n\r\n") << 413;
    QTest::newRow("content length negative") << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: -1\r\n\r\n")
                                             << 413;
    QTest::newRow("content length not a number")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n") << 413;
    QTest::newRow("content length empty") << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length:\r\n\r\n") << 413;
    // This is 2^64 + 1, which would wrap round to a harmless-looking 1 in unsigned 64-bit
    // arithmetic.
    QTest::newRow("content length beyond 64 bits")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: 18446744073709551617\r\n\r\n") << 413;
    // Reading the number with a detected base would make this 16; only decimal digits count.
    QTest::newRow("content length hexadecimal")
        << QByteArray("POST /get_info HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n") << 413;

    QTest::newRow("header block at the limit") << requestWithHeaderBlock(headerLimit, "{}") << forwarded;
    QTest::newRow("header block past the limit") << requestWithHeaderBlock(headerLimit + 1, "{}") << 413;
    // No blank line can follow in time any more, so the size alone gives 413, although these bytes
    // don't form a request line either. One byte less, in the next row, and the answer is still to
    // wait.
    QTest::newRow("no blank line within the limit") << QByteArray(headerLimit + 4, 'a') << 413;
    QTest::newRow("no blank line yet, one could still come in time") << QByteArray(headerLimit + 3, 'a') << needMore;

    // Header block and body fit their limits, the request as a whole does
    // not: judged as soon as the header block is known.
    const qsizetype room = requestLimit - headerLimit - 4;
    // Header block, the four bytes of the blank line and `room` bytes of body add up to exactly
    // requestLimit. The next row adds one byte.
    QTest::newRow("request at the limit")
        << requestWithHeaderBlock(headerLimit, QByteArray(room, 'b'), "/get_blocks.bin") << forwarded;
    QTest::newRow("request past the limit")
        << requestWithHeaderBlock(headerLimit, QByteArray(room + 1, 'b'), "/get_blocks.bin") << 413;
    // Cut off right behind the blank line, so the total must be worked out from Content-Length
    // before any body byte arrives.
    QTest::newRow("request past the limit, header block only")
        << requestWithHeaderBlock(headerLimit, QByteArray(room + 1, 'b'), "/get_blocks.bin").left(headerLimit + 4)
        << 413;
}

void TstDaemonRequest::limits()
{
    QFETCH(QByteArray, received);
    QFETCH(int, outcome);

    QCOMPARE(::outcome(judgeRequest(received)), outcome);
}

void TstDaemonRequest::segmentation_data()
{
    QTest::addColumn<QByteArray>("received");

    // A row here must be decided when judged whole, since segmentation() rejects one that still
    // needs more.
    QTest::newRow("json-rpc") << request("/json_rpc", R"({"method":"get_block_count"})");
    QTest::newRow("binary") << request("/get_outs.bin", allBytes(2));
    QTest::newRow("refused method") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    QTest::newRow("refused path with more bytes behind") << request("/stop_daemon", "{}") + "junk";
    QTest::newRow("header block at the limit") << requestWithHeaderBlock(headerLimit, "{}");
    QTest::newRow("header block past the limit") << requestWithHeaderBlock(headerLimit + 1, "{}");
    // One body byte more than the request limit leaves room for, as in limits_data().
    QTest::newRow("header block at the limit, request past it")
        << requestWithHeaderBlock(headerLimit, QByteArray(requestLimit - headerLimit - 3, 'b'), "/get_blocks.bin");
    // Bytes behind a complete request must not count towards its limit, however the reads happen
    // to cut them.
    QTest::newRow("request at the limit, bytes behind it")
        << requestWithHeaderBlock(headerLimit, QByteArray(requestLimit - headerLimit - 4, 'b'), "/get_blocks.bin")
            + QByteArray(4096, 'x');
}

void TstDaemonRequest::segmentation()
{
    QFETCH(QByteArray, received);

    const RequestVerdict whole = judgeRequest(received);
    // Without this, a row that is never decided could agree with feed() running out of pieces and
    // prove nothing.
    QVERIFY(whole.kind != Kind::NeedMore);

    // Every split into two reads near the start, around the blank line and
    // near the end, and one read per byte of the header block.
    const qsizetype blank = received.indexOf("\r\n\r\n");
    QList<qsizetype> splits;
    // Covers cuts within the request line and the first headers. The ranges may overlap; a
    // repeated split only costs time.
    for (qsizetype at = 1; at < 64; ++at)
        splits << at;
    // Includes the cuts inside the four bytes of the blank line, where a search that goes on from
    // the last read could miss it.
    for (qsizetype at = qMax<qsizetype>(1, blank - 8); at <= blank + 8; ++at)
        splits << at;
    for (qsizetype at = qMax<qsizetype>(1, received.size() - 8); at < received.size(); ++at)
        splits << at;
    for (const qsizetype at : std::as_const(splits)) {
        // Short requests end before some of these positions. The refused GET is 37 bytes long, so
        // of the first range the splits from 37 to 63 are dropped.
        if (at <= 0 || at >= received.size())
            continue;
        const RequestVerdict pieces = feed({received.left(at), received.mid(at)});
        // The first piece alone may already decide, for instance on a refused method. The verdict
        // must then be the one the whole request gets.
        QVERIFY2(pieces.kind == whole.kind && pieces.status == whole.status && pieces.path == whole.path
                     && pieces.body == whole.body,
                 qPrintable(QStringLiteral("split at %1").arg(at)));
    }

    // Ends just behind the blank line, or at the end of the data if there is none. The body
    // follows as a single piece, because a read per byte would take very long for the large rows.
    const qsizetype headerEnd = qMin<qsizetype>(received.size(), blank < 0 ? received.size() : blank + 4);
    QList<QByteArray> bytewise;
    for (qsizetype at = 0; at < headerEnd; ++at)
        bytewise << received.mid(at, 1);
    bytewise << received.mid(headerEnd);
    const RequestVerdict single = feed(bytewise);
    QCOMPARE(single.kind, whole.kind);
    QCOMPARE(single.status, whole.status);
    QCOMPARE(single.path, whole.path);
    QCOMPARE(single.body, whole.body);
}

void TstDaemonRequest::head_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("outcome"); // -1: more bytes needed; 0: complete; else the refusal status
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<qsizetype>("bodyOffset");
    QTest::addColumn<qsizetype>("contentLength");

    // This head is 52 bytes long. Each of the first three rows expects bodyOffset 52 and
    // contentLength 4, however much of the body has come.
    const QByteArray head = "POST /get_blocks.bin HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    // The server reads a body apart from its head: the head alone decides
    // where the body starts, how long it is and where it goes.
    QTest::newRow("head alone") << head << forwarded << QByteArray("get_blocks.bin") << head.size() << qsizetype(4);
    QTest::newRow("head with part of the body") << head + "ab" << forwarded << QByteArray("get_blocks.bin")
                                                << head.size() << qsizetype(4);
    QTest::newRow("head with more than the body") << head + "abcdefgh" << forwarded << QByteArray("get_blocks.bin")
                                                  << head.size() << qsizetype(4);
    // The new name is one byte longer than the old one. The offset still counts the bytes received
    // and must not move with the renaming.
    QTest::newRow("old spelling renamed") << request("/getblocks_by_height.bin", "x").chopped(1) << forwarded
                                          << QByteArray("get_blocks_by_height.bin")
                                          << request("/getblocks_by_height.bin", "x").size() - 1 << qsizetype(1);
    // A path that may not pass is refused with its body, never by its head.
    QTest::newRow("unknown path") << request("/stop_daemon", "{}").chopped(2) << forwarded
                                  << QByteArray("stop_daemon") << request("/stop_daemon", "{}").size() - 2
                                  << qsizetype(2);
    // Only the final line feed is missing, so the blank line is not there yet.
    QTest::newRow("unfinished") << head.chopped(1) << needMore << QByteArray() << qsizetype(0) << qsizetype(0);
    QTest::newRow("refused method") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << 405
                                    << QByteArray() << qsizetype(0) << qsizetype(0);
    // The announced length and the head together pass requestLimit by one byte, so the body
    // needn't be read to refuse it.
    QTest::newRow("request past the limit, head only")
        << requestWithHeaderBlock(headerLimit, QByteArray(requestLimit - headerLimit - 3, 'b'), "/get_blocks.bin")
               .left(headerLimit + 4)
        << 413 << QByteArray() << qsizetype(0) << qsizetype(0);
}

void TstDaemonRequest::head()
{
    QFETCH(QByteArray, received);
    QFETCH(int, outcome);
    QFETCH(QByteArray, path);
    QFETCH(qsizetype, bodyOffset);
    QFETCH(qsizetype, contentLength);

    const RequestHead head = judgeHead(received);
    switch (head.kind) {
    case RequestHead::Kind::NeedMore:
        // An unfinished or refused head ends the test in its case; the path and the two sizes are
        // compared for a complete one only.
        QCOMPARE(outcome, needMore);
        return;
    case RequestHead::Kind::Refuse:
        QCOMPARE(head.status, outcome);
        return;
    case RequestHead::Kind::Complete:
        QCOMPARE(outcome, forwarded);
        break;
    }
    QCOMPARE(head.path, path);
    QCOMPARE(head.bodyOffset, bodyOffset);
    QCOMPARE(head.contentLength, contentLength);
    // The second step must agree with allowed() for the same path and body. With "stop_daemon" the
    // complete head from before turns into a refusal here. The body may be shorter than announced,
    // since some rows send only part of it or none.
    QCOMPARE(judgeBody(head, received.mid(bodyOffset, contentLength)).kind,
             zarn_bridge::allowed(path, received.mid(bodyOffset, contentLength)) ? Kind::Forward : Kind::Refuse);
}

void TstDaemonRequest::allowed_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("passes");

    // Paths: what the wallet RPC child asks, in both of its spellings, and
    // what lies next to them. The full list is the code's own; these rows
    // are its edges.
    struct PathRow
    {
        const char *name;
        QByteArray path;
        bool passes;
    };
    // The near misses differ by a letter, by case, by a space or by the .bin ending, so matching
    // by prefix or without regard to case would fail.
    const PathRow paths[] = {
        {"binary blocks", "get_blocks.bin", true},
        {"binary blocks, old spelling", "getblocks.bin", true},
        {"binary outputs", "get_outs.bin", true},
        {"outputs as JSON", "get_outs", true},
        {"info", "get_info", true},
        {"info, old spelling", "getinfo", true},
        {"height, old spelling", "getheight", true},
        {"transactions, old spelling", "gettransactions", true},
        {"key images", "is_key_image_spent", true},
        {"raw transaction", "send_raw_transaction", true},
        {"raw transaction, old spelling", "sendrawtransaction", true},
        {"pool hashes, both forms", "get_transaction_pool_hashes.bin", true},
        {"path of another case", "GET_INFO", false},
        {"path with a letter more", "get_infos", false},
        {"path with a letter less", "get_inf", false},
        {"binary form of a JSON path", "get_info.bin", false},
        {"JSON form of a binary-only path", "get_blocks", false},
        {"path with a trailing space", "get_info ", false},
        {"old spelling with an underscore too many", "get_blocks_bin", false},
        {"stopping the daemon", "stop_daemon", false},
        {"starting mining", "start_mining", false},
        {"peer list", "get_peer_list", false},
        {"log level", "set_log_level", false},
    };
    // The body is empty in these rows: a path other than json_rpc must pass or fail by its name.
    for (const PathRow &row : paths)
        QTest::newRow(row.name) << row.path << QByteArray() << row.passes;

    // JSON-RPC methods, likewise.
    struct MethodRow
    {
        const char *name;
        QByteArray method;
        bool passes;
    };
    const MethodRow methods[] = {
        {"method version", "get_version", true},
        {"method block count", "get_block_count", true},
        {"method block count, old spelling", "getblockcount", true},
        {"method header by height", "get_block_header_by_height", true},
        {"method header range, old spelling", "getblockheadersrange", true},
        {"method block, old spelling", "getblock", true},
        {"method stake of the coin", "get_tamr_stake", true},
        {"method pool backlog, both names", "get_txpool_backlog", true},
        {"method hard fork", "hard_fork_info", true},
        {"method of another case", "Get_Info", false},
        {"method with a letter more", "get_block_counts", false},
        {"method with a space", "get_info ", false},
        {"method empty", "", false},
        {"method submitting a block", "submit_block", false},
        {"method flushing the pool", "flush_txpool", false},
        {"method setting bans", "set_bans", false},
        {"method generating blocks", "generateblocks", false},
        {"method relaying", "relay_tx", false},
        {"method sync info", "sync_info", false},
    };
    // The method name is set into an otherwise valid call, so the name alone decides. The row
    // "method empty" yields "method":"", which is a string and still fails.
    for (const MethodRow &row : methods)
        QTest::newRow(row.name) << QByteArray("json_rpc")
                                << QByteArray(R"({"jsonrpc":"2.0","id":"0","method":")" + row.method
                                              + R"(","params":{}})")
                                << row.passes;

    QTest::newRow("get_transactions as a method")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_transactions"})") << false;
    // Being a permitted path doesn't make a name a permitted method; the two are looked up apart.
    QTest::newRow("json_rpc as a method") << QByteArray("json_rpc") << QByteArray(R"({"method":"json_rpc"})") << false;
    QTest::newRow("method of another case") << QByteArray("json_rpc") << QByteArray(R"({"method":"GET_INFO"})")
                                            << false;
    QTest::newRow("method written with an escape")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_\u0069nfo"})") << true;
    QTest::newRow("method not a string") << QByteArray("json_rpc") << QByteArray(R"({"method":1})") << false;
    // Only a member of the outermost object names the method. One found deeper down must not stand
    // in for it.
    QTest::newRow("method inside params only")
        << QByteArray("json_rpc") << QByteArray(R"({"params":{"method":"get_info"}})") << false;
    // A batch is refused as a whole, even if each call in it would pass alone.
    QTest::newRow("batch array") << QByteArray("json_rpc") << QByteArray(R"([{"method":"get_info"}])") << false;
    QTest::newRow("not json") << QByteArray("json_rpc") << QByteArray("method=get_info") << false;
    QTest::newRow("trailing garbage") << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info"}x)") << false;
    QTest::newRow("empty body") << QByteArray("json_rpc") << QByteArray() << false;
    // Parsers disagree on which of two equal names counts.
    QTest::newRow("method named twice, allowed last")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"stop_daemon","method":"get_info"})") << false;
    QTest::newRow("method named twice, allowed first")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info","method":"stop_daemon"})") << false;
    QTest::newRow("method named twice, once escaped")
        << QByteArray("json_rpc") << QByteArray(R"({"m\u0065thod":"stop_daemon","method":"get_info"})") << false;
    // The rule on equal names covers the outermost object, so "a" may occur twice inside params.
    // The brace and the escaped quotes within strings must not be taken for structure.
    QTest::newRow("equal names nested are fine")
        << QByteArray("json_rpc")
        << QByteArray(R"({"params":{"a":1,"a":[{"x":"}"}]},"id":"{\"method\"","method":"get_info"})") << true;

    // Plain bodies are read in place, the rest by the full parser: the
    // verdict is the same either way.
    QTest::newRow("space around every token")
        << QByteArray("json_rpc") << QByteArray(" {\t\"id\" : \"0\" ,\r\n \"method\" :\"get_info\" } \n") << true;
    QTest::newRow("params of every kind")
        << QByteArray("json_rpc")
        << QByteArray(R"({"method":"get_block","params":{"h":-0.5,"l":[0,12,true,false,null,{},[]],"s":""}})") << true;
    // Repetition is refused for other names as well, not just for "method".
    QTest::newRow("plain names twice")
        << QByteArray("json_rpc") << QByteArray(R"({"id":1,"id":2,"method":"get_info"})") << false;
    QTest::newRow("method null") << QByteArray("json_rpc") << QByteArray(R"({"method":null})") << false;
    QTest::newRow("number with an exponent")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info","x":1e5})") << true;
    // A double ends near 1.8e308, so this is refused although it follows the JSON grammar, whereas
    // 1e5 above passes.
    QTest::newRow("number beyond a double")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info","x":1e400})") << false;
    QTest::newRow("number with a leading zero")
        << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info","x":01})") << false;
    // These two bytes are valid UTF-8 for one letter. In a value they do no harm; in the method
    // name of the next row they make it an unknown one.
    QTest::newRow("letters beyond ASCII")
        << QByteArray("json_rpc") << QByteArray("{\"method\":\"get_info\",\"x\":\"\xc3\xa9\"}") << true;
    QTest::newRow("method beyond ASCII")
        << QByteArray("json_rpc") << QByteArray("{\"method\":\"get_inf\xc3\xb6\"}") << false;
    // The byte 0xff never occurs in UTF-8, so the body is refused although its method is
    // permitted.
    QTest::newRow("not UTF-8") << QByteArray("json_rpc") << QByteArray("{\"method\":\"get_info\",\"x\":\"\xff\"}")
                               << false;
    QTest::newRow("control character in a string, as the full parser takes it")
        << QByteArray("json_rpc") << QByteArray("{\"method\":\"get_info\",\"x\":\"\x01\"}") << true;
    // Forty arrays inside one another: depth alone is no reason to refuse.
    QTest::newRow("nested deeply")
        << QByteArray("json_rpc")
        << QByteArray(R"({"method":"get_info","x":)") + QByteArray(40, '[') + QByteArray(40, ']') + "}" << true;
    // The lambda is called on the spot to build the body: m0 to m39, then the method, 41 different
    // names in one object.
    QTest::newRow("many members")
        << QByteArray("json_rpc") << [] {
               QByteArray body = "{";
               for (int i = 0; i < 40; ++i)
                   body += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
               return body + R"("method":"get_info"})";
           }() << true;
    // m0 is written once before the loop and again by its first round, so the repeated name must
    // be found among 42 members.
    QTest::newRow("many members, one named twice")
        << QByteArray("json_rpc") << [] {
               QByteArray body = R"({"m0":0,)";
               for (int i = 0; i < 40; ++i)
                   body += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
               return body + R"("method":"get_info"})";
           }() << false;
    QTest::newRow("unfinished") << QByteArray("json_rpc") << QByteArray(R"({"method":"get_info")") << false;

    QTest::newRow("unknown path") << QByteArray("stop_daemon") << QByteArray() << false;
    QTest::newRow("path with a query") << QByteArray("get_info?") << QByteArray() << false;
    // allowed() expects the path without its slash, the form in which judgeRequest() and
    // judgeHead() report it.
    QTest::newRow("path with a leading slash") << QByteArray("/get_info") << QByteArray() << false;
    QTest::newRow("empty path") << QByteArray() << QByteArray() << false;
}

void TstDaemonRequest::allowed()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, passes);

    QCOMPARE(zarn_bridge::allowed(path, body), passes);
}

void TstDaemonRequest::keepAlive_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("kept");

    // HTTP/1.1 keeps the connection unless the request asks to close it.
    QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << true;
    QTest::newRow("HTTP/1.1, keep-alive") << QByteArray("HTTP/1.1") << QByteArray("Connection: keep-alive\r\n")
                                          << true;
    QTest::newRow("HTTP/1.1, close") << QByteArray("HTTP/1.1") << QByteArray("Connection: close\r\n") << false;
    QTest::newRow("close in capitals") << QByteArray("HTTP/1.1") << QByteArray("CONNECTION: Close\r\n") << false;
    QTest::newRow("close among options") << QByteArray("HTTP/1.1") << QByteArray("Connection: TE, close\r\n")
                                         << false;
    // As with replies, one close outweighs a keep-alive, whichever line it stands on.
    QTest::newRow("close on a second line")
        << QByteArray("HTTP/1.1") << QByteArray("Connection: keep-alive\r\nConnection: close\r\n") << false;
    // Options are compared as whole words, so "closed" doesn't count as "close".
    QTest::newRow("close as part of a word") << QByteArray("HTTP/1.1") << QByteArray("Connection: closed\r\n")
                                             << true;
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << false;
    // A request in HTTP/1.0 is not kept even when it asks for it. The reply side differs: there
    // judgeReplyHead() honours the same option.
    QTest::newRow("HTTP/1.0, keep-alive") << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n")
                                          << false;
    // The version is not a reason to refuse the head, but one other than HTTP/1.1 isn't kept.
    QTest::newRow("unknown version") << QByteArray("HTTP/2") << QByteArray() << false;
}

void TstDaemonRequest::keepAlive()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, headers);
    QFETCH(bool, kept);

    // The header lines under test go in before the blank line and must end with CRLF, or the head
    // would never be finished.
    const QByteArray received = "POST /get_info " + version + "\r\nContent-Length: 2\r\n" + headers + "\r\n{}";
    const RequestHead head = judgeHead(received);
    QCOMPARE(head.kind, RequestHead::Kind::Complete);
    QCOMPARE(head.keepAlive, kept);
    // The option changes nothing else.
    QCOMPARE(outcome(judgeRequest(received)), forwarded);
}

// Pins the reply head byte for byte. Without the fourth argument the connection is announced as
// closing; passing true leaves that line out, which in HTTP/1.1 means it stays open. The reason is
// "OK" for 200 and "Error" for 503.
void TstDaemonRequest::replyHead()
{
    QCOMPARE(zarn_bridge::replyHead(200, "application/octet-stream", 3),
             QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 3\r\n"
                        "Connection: close\r\n\r\n"));
    QCOMPARE(zarn_bridge::replyHead(503, "application/json", 0),
             QByteArray("HTTP/1.1 503 Error\r\nContent-Type: application/json\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n"));
    QCOMPARE(zarn_bridge::replyHead(200, "application/json", 2, true),
             QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n"));
}

// Judging works on byte arrays alone, so the tests run without an application object.
QTEST_APPLESS_MAIN(TstDaemonRequest)
#include "tst_daemonrequest.moc"
