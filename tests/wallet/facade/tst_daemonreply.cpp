/*
 * Holds judgeReplyHead() to a table of hand-written HTTP replies and to the size limit of their
 * header block. Qt Test runs each _data slot first, then calls the slot of the same name once per
 * row, which fetches the row's columns by name. judge() compares as much of the result as its kind
 * gives meaning to, while limits() looks at the kind alone. The rows share no state, so their
 * order doesn't matter.
 */
#include "facade/daemonreply.h"

#include <QTest>

using namespace zarn_bridge;
using Kind = ReplyHead::Kind;

namespace {

// A reply head with the given header lines.
QByteArray reply(const QByteArray &lines, const QByteArray &statusLine = "HTTP/1.1 200 OK")
{
    // Header lines must bring their own CRLF. The last CRLF here then forms the blank line that
    // ends the head, also when `lines` is empty.
    return statusLine + "\r\n" + lines + "\r\n";
}

} // namespace

class TstDaemonReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judge_data();
    void judge();
    void limits_data();
    void limits();
};

void TstDaemonReply::judge_data()
{
    // The values of a row follow this order and must have exactly these types, which is why
    // lengths are written as qint64(12) and kinds are cast to int.
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("contentLength");
    QTest::addColumn<bool>("keepAlive");

    const int complete = int(Kind::Complete);
    const int invalid = int(Kind::Invalid);
    const int needMore = int(Kind::NeedMore);

    // Four body bytes have come of the twelve announced, and the head is complete all the same:
    // the verdict doesn't wait for the body.
    QTest::newRow("announced length") << reply("Content-Length: 12\r\n") + "body" << complete << 200 << qint64(12)
                                      << true;
    QTest::newRow("names in any case") << reply("CONTENT-length: 3\r\n") << complete << 200 << qint64(3) << true;
    // Without a length, -1 is reported and keepAlive must be false, since the end of the
    // connection is what marks the end of the body.
    QTest::newRow("no length: the body ends with the connection")
        << reply("Content-Type: application/json\r\n") << complete << 200 << qint64(-1) << false;
    QTest::newRow("status line alone") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << complete << 200 << qint64(-1)
                                       << false;
    QTest::newRow("length zero") << reply("Content-Length: 0\r\n") << complete << 200 << qint64(0) << true;
    // Repeating a length is refused even when both values agree. Status 200 is still expected,
    // because the status line was read before the headers failed.
    QTest::newRow("same length twice") << reply("Content-Length: 5\r\nContent-Length: 5\r\n") << invalid << 200
                                       << qint64(-1) << false;
    QTest::newRow("other status") << reply("Content-Length: 0\r\n", "HTTP/1.1 503 Busy") << complete << 503
                                  << qint64(0) << true;
    QTest::newRow("status without a reason") << reply("Content-Length: 1\r\n", "HTTP/1.1 200") << complete << 200
                                             << qint64(1) << true;
    QTest::newRow("connection close") << reply("Connection: close\r\nContent-Length: 1\r\n") << complete << 200
                                      << qint64(1) << false;
    QTest::newRow("close among other tokens") << reply("Connection: Upgrade, CLOSE\r\nContent-Length: 1\r\n")
                                              << complete << 200 << qint64(1) << false;
    QTest::newRow("HTTP/1.0 closes") << reply("Content-Length: 1\r\n", "HTTP/1.0 200 OK") << complete << 200
                                     << qint64(1) << false;
    QTest::newRow("HTTP/1.0 asking to keep")
        << reply("Connection: keep-alive\r\nContent-Length: 1\r\n", "HTTP/1.0 200 OK") << complete << 200
        << qint64(1) << true;
    // Close wins over keep-alive, and the options count across several Connection lines.
    QTest::newRow("keep-alive and close: close") << reply("Connection: keep-alive\r\nConnection: close\r\n"
                                                          "Content-Length: 1\r\n")
                                                 << complete << 200 << qint64(1) << false;

    QTest::newRow("nothing yet") << QByteArray() << needMore << 0 << qint64(-1) << false;
    // The last CRLF ends a header line but no blank line follows, so more headers may still come.
    QTest::newRow("header block unfinished") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") << needMore
                                             << 0 << qint64(-1) << false;

    QTest::newRow("chunked") << reply("Transfer-Encoding: chunked\r\n") << invalid << 200 << qint64(-1) << false;
    QTest::newRow("chunked beside a length") << reply("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n")
                                             << invalid << 200 << qint64(-1) << false;
    QTest::newRow("two different lengths") << reply("Content-Length: 5\r\nContent-Length: 6\r\n") << invalid << 200
                                           << qint64(-1) << false;
    QTest::newRow("length not a number") << reply("Content-Length: 5x\r\n") << invalid << 200 << qint64(-1)
                                         << false;
    QTest::newRow("length negative") << reply("Content-Length: -1\r\n") << invalid << 200 << qint64(-1) << false;
    QTest::newRow("length empty") << reply("Content-Length:\r\n") << invalid << 200 << qint64(-1) << false;
    // The number has 19 digits yet would fit a qint64, so this row pins the digit count and not an
    // overflow.
    QTest::newRow("length beyond 18 digits") << reply("Content-Length: 1000000000000000000\r\n") << invalid << 200
                                             << qint64(-1) << false;
    QTest::newRow("space before the colon") << reply("Content-Length : 5\r\n") << invalid << 200 << qint64(-1)
                                            << false;
    QTest::newRow("folded line") << reply("Content-Length: 5\r\n X-Folded: 1\r\n") << invalid << 200 << qint64(-1)
                                 << false;
    QTest::newRow("line without a colon") << reply("Content-Length 5\r\n") << invalid << 200 << qint64(-1)
                                          << false;
    // Here and in the next three rows the status line itself is refused, so no status is known and
    // -1 is expected.
    QTest::newRow("not HTTP") << reply("Content-Length: 1\r\n", "ICY 200 OK") << invalid << -1 << qint64(-1)
                              << false;
    QTest::newRow("HTTP/2 status line") << reply("Content-Length: 1\r\n", "HTTP/2 200") << invalid << -1
                                        << qint64(-1) << false;
    QTest::newRow("status of two digits") << reply("Content-Length: 1\r\n", "HTTP/1.1 20 OK") << invalid << -1
                                          << qint64(-1) << false;
    // Three digits must be followed by a space or by the end of the line, as "HTTP/1.1 200" above
    // shows.
    QTest::newRow("status run into the reason") << reply("Content-Length: 1\r\n", "HTTP/1.1 200OK") << invalid
                                                << -1 << qint64(-1) << false;
}

void TstDaemonReply::judge()
{
    QFETCH(QByteArray, received);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(qint64, contentLength);
    QFETCH(bool, keepAlive);

    const ReplyHead head = judgeReplyHead(received);
    QCOMPARE(int(head.kind), kind);
    // The status column of an unfinished head is a filler and is not compared.
    if (head.kind == Kind::NeedMore)
        return;
    QCOMPARE(head.status, status);
    // An invalid head still has its status checked, but its length and keepAlive columns are
    // fillers.
    if (head.kind != Kind::Complete)
        return;
    QCOMPARE(head.contentLength, contentLength);
    QCOMPARE(head.keepAlive, keepAlive);
    // The body starts after the four bytes of the first blank line: "HTTP/1.1 200 OK" is 15 bytes
    // long, so with no headers the offset is 19.
    QCOMPARE(head.bodyOffset, received.indexOf("\r\n\r\n") + 4);
}

void TstDaemonReply::limits_data()
{
    QTest::addColumn<qsizetype>("headerBytes"); // before the blank line
    QTest::addColumn<bool>("blankLine");
    QTest::addColumn<int>("kind");

    QTest::newRow("header block at the limit") << replyHeadLimit << true << int(Kind::Complete);
    QTest::newRow("header block past the limit") << replyHeadLimit + 1 << true << int(Kind::Invalid);
    // A header block of exactly the limit has its blank line end at limit + 4. With limit + 3
    // bytes the last one may still be on its way; with one more, the blank line would have to be
    // there.
    QTest::newRow("no blank line, one could still come in time") << replyHeadLimit + 3 << false
                                                                 << int(Kind::NeedMore);
    QTest::newRow("no blank line within the limit") << replyHeadLimit + 4 << false << int(Kind::Invalid);
}

void TstDaemonReply::limits()
{
    QFETCH(qsizetype, headerBytes);
    QFETCH(bool, blankLine);
    QFETCH(int, kind);

    const QByteArray start = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nX-Padding: ";
    // The fixed start takes 47 bytes, so headerBytes must be at least that for the block to get
    // the exact size. The blank line is added on top and doesn't count.
    QByteArray received = start + QByteArray(headerBytes - start.size(), 'p');
    if (blankLine)
        received += "\r\n\r\n";
    QCOMPARE(int(judgeReplyHead(received).kind), kind);
}

// No application object is created, as the tests need no event loop. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TstDaemonReply)
#include "tst_daemonreply.moc"
