/*
 * Checks the reader of HTTP header blocks, zarn_http::readHead, and two helpers beside it:
 * isFieldText, which judges whether bytes may stand in a field value, and blankLine, which finds
 * where a header block ends. Most tests are tables: a slot ending in _data fills the rows, and Qt
 * Test runs the slot of the same name once per row. The two tests without a table look at the
 * callback that receives the fields. The tests share no state, so their order does not matter.
 */
#include "common/httphead.h"

#include <QTest>

using namespace Qt::StringLiterals;
using zarn_http::Fault;

// Lets a Fault be a column of the test table, since addColumn and QFETCH handle values by their
// metatype.
Q_DECLARE_METATYPE(zarn_http::Fault)

// The one reader of header blocks, on blocks as a server or client finds
// them before the blank line.
class TstHttpHead : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readHead_data();
    void readHead();
    void fields();
    void refusedByCaller();
    void fieldText_data();
    void fieldText();
    void blankLine_data();
    void blankLine();
};

// A row holds the block, then what the returned head must say. A contentLength of -1 means that no
// length was accepted, either because the block has none or because reading stopped before or at
// it. The start line is expected even beside a fault.
void TstHttpHead::readHead_data()
{
    // The values streamed into a row must follow this column order and have exactly these types,
    // hence the qint64(-1) in the rows.
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("contentLength");
    QTest::addColumn<QByteArray>("startLine");

    const QByteArray start = "POST /x HTTP/1.1"_ba;
    // Puts one line end between the start line and the fields and none after the last field, so
    // the last line of a block ends with the data.
    const auto block = [&](const QByteArray &fields) { return start + "\r\n" + fields; };

    QTest::newRow("start line alone") << start << Fault::None << qint64(-1) << start;
    // An empty block is no fault to this reader; it gives an empty start line, and refusing that
    // is left to whoever reads the start line.
    QTest::newRow("empty block") << QByteArray() << Fault::None << qint64(-1) << QByteArray();
    QTest::newRow("length") << block("Content-Length: 12") << Fault::None << qint64(12) << start;
    QTest::newRow("names in any case") << block("cOnTeNt-LeNgTh: 3") << Fault::None << qint64(3) << start;
    QTest::newRow("spaces and tabs around the value")
        << block("Content-Length: \t 7 \t") << Fault::None << qint64(7) << start;
    QTest::newRow("no space after the colon") << block("Content-Length:7") << Fault::None << qint64(7) << start;
    QTest::newRow("length zero") << block("Content-Length: 0") << Fault::None << qint64(0) << start;
    QTest::newRow("leading zeros") << block("Content-Length: 007") << Fault::None << qint64(7) << start;
    // The longest length taken: 18 digits fit a qint64 whatever the digits are, as its maximum,
    // 9223372036854775807, has 19.
    QTest::newRow("18 digits") << block("Content-Length: 999999999999999999") << Fault::None
                               << qint64(999999999999999999) << start;
    QTest::newRow("several fields") << block("Host: a\r\nX-Tab:\tb c\r\nContent-Length: 1\r\nX-Empty:") << Fault::None
                                    << qint64(1) << start;
    // Where char is signed these bytes are negative, so a test for control bytes that compares
    // plain chars with 0x20 would refuse them.
    QTest::newRow("bytes above ASCII in a value")
        << block("X-Name: \xc5\xbe\xc3\xa1") << Fault::None << qint64(-1) << start;
    // The punctuation that HTTP allows in a field name, with digits, must pass; the quote in a
    // name further down must not.
    QTest::newRow("token characters in a name") << block("X!#$%&'*+-.^_`|~09: v") << Fault::None << qint64(-1) << start;

    // This number would still fit a qint64, so the rule counts digits and does not look at the
    // value.
    QTest::newRow("19 digits") << block("Content-Length: 1000000000000000000") << Fault::BadLength << qint64(-1)
                               << start;
    // An empty length is a fault, unlike a missing one, which gives Fault::None with the same -1.
    QTest::newRow("length empty") << block("Content-Length:") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("length signed") << block("Content-Length: +5") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("length negative") << block("Content-Length: -5") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("length hexadecimal") << block("Content-Length: 0x5") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("length as a list") << block("Content-Length: 5, 5") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("length with a space inside")
        << block("Content-Length: 1 2") << Fault::BadLength << qint64(-1) << start;
    // A repeated length is refused even when both agree. The head keeps the first one, 5, beside
    // the fault, so a contentLength other than -1 does not mean the head was accepted: fault has
    // to be looked at first.
    QTest::newRow("same length twice") << block("Content-Length: 5\r\ncontent-length: 5") << Fault::SecondLength
                                       << qint64(5) << start;
    QTest::newRow("two lengths") << block("Content-Length: 5\r\nContent-Length: 6") << Fault::SecondLength << qint64(5)
                                 << start;
    QTest::newRow("transfer encoding") << block("Transfer-Encoding: chunked") << Fault::TransferEncoding << qint64(-1)
                                       << start;
    // The field is refused whatever its value, even when it names no coding or nothing at all.
    QTest::newRow("transfer encoding identity")
        << block("Transfer-Encoding: identity") << Fault::TransferEncoding << qint64(-1) << start;
    QTest::newRow("transfer encoding empty")
        << block("TRANSFER-ENCODING:") << Fault::TransferEncoding << qint64(-1) << start;

    // The space is not trimmed off the name. Trimming it would give a length of 5 here, and
    // skipping the line as an unknown field would hide a length from the caller.
    QTest::newRow("space before the colon")
        << block("Content-Length : 5") << Fault::MalformedField << qint64(-1) << start;
    QTest::newRow("tab before the colon")
        << block("Content-Length\t: 5") << Fault::MalformedField << qint64(-1) << start;
    QTest::newRow("space inside a name") << block("Content Length: 5") << Fault::MalformedField << qint64(-1) << start;
    QTest::newRow("no colon") << block("Content-Length 5") << Fault::MalformedField << qint64(-1) << start;
    // Reading stops at the line without a colon, so the valid length after it is not taken and
    // contentLength stays -1.
    QTest::newRow("no colon, line ends") << block("Host\r\nContent-Length: 5") << Fault::MalformedField << qint64(-1)
                                         << start;
    QTest::newRow("empty name") << block(": 5") << Fault::MalformedField << qint64(-1) << start;
    QTest::newRow("quote in a name") << block("X\"y: 5") << Fault::MalformedField << qint64(-1) << start;
    // A line that starts with a space or a tab is neither joined to the value before it nor read
    // as a field of its own, so this length does not count.
    QTest::newRow("folded with a space") << block("X-A: 1\r\n Content-Length: 5") << Fault::FoldedLine << qint64(-1)
                                         << start;
    QTest::newRow("folded with a tab") << block("X-A: 1\r\n\tmore") << Fault::FoldedLine << qint64(-1) << start;
    QTest::newRow("folded right after the start line")
        << block(" Content-Length: 5") << Fault::FoldedLine << qint64(-1) << start;

    QTest::newRow("bare LF between fields")
        << block("X-A: 1\nContent-Length: 5") << Fault::ControlByte << qint64(-1) << start;
    // The start line ends at the bare LF although that LF is the fault, so the reported start line
    // does not contain the text after it.
    QTest::newRow("bare LF after the start line")
        << start + "\nContent-Length: 5" << Fault::ControlByte << qint64(-1) << start;
    // Only the CR next to the LF belongs to the line end. The one before it stays as the last byte
    // of the start line and is the control byte reported.
    QTest::newRow("bare LF after the start line, with CR")
        << start + "\r\r\nContent-Length: 5" << Fault::ControlByte << qint64(-1) << start + "\r";
    QTest::newRow("bare CR in a value") << block("X-A: 1\rContent-Length: 5") << Fault::ControlByte << qint64(-1)
                                        << start;
    // The CR is the last byte of the block with no LF behind it, so it must not pass as half of a
    // line end.
    QTest::newRow("bare CR at the end") << block("X-A: 1\r") << Fault::ControlByte << qint64(-1) << start;
    // A control byte in a name is reported as ControlByte, not as MalformedField. The tab is the
    // exception: before a colon it makes the field malformed, and inside a value it is allowed.
    QTest::newRow("CR in a name") << block("X\r-A: 1") << Fault::ControlByte << qint64(-1) << start;
    // The NUL is added as a char because a plain literal turned into a QByteArray ends at its
    // first NUL, and "\02" would be read as one octal escape.
    QTest::newRow("NUL in a value") << block("X-A: 1"_ba + '\0' + "2") << Fault::ControlByte << qint64(-1) << start;
    QTest::newRow("NUL in a name") << block("X"_ba + '\0' + ": 1") << Fault::ControlByte << qint64(-1) << start;
    // DEL is 0x7f, above the printable characters, so a test for bytes below 0x20 alone would let
    // it through.
    QTest::newRow("DEL in a value") << block("X-A: 1\x7f") << Fault::ControlByte << qint64(-1) << start;
    QTest::newRow("escape in a value") << block("X-A: \x1b[31m") << Fault::ControlByte << qint64(-1) << start;
    // QByteArray::trimmed() would remove the vertical tab as white space and leave a good length
    // of 5. Only spaces and tabs may be dropped around a value.
    QTest::newRow("vertical tab before a value")
        << block("Content-Length:\x0b 5") << Fault::ControlByte << qint64(-1) << start;
    // The fault is in the first line, so the length below it is not read, yet the start line is
    // still reported whole.
    QTest::newRow("control byte in the start line") << "POST /x\x01 HTTP/1.1\r\nContent-Length: 5"_ba
                                                    << Fault::ControlByte << qint64(-1) << "POST /x\x01 HTTP/1.1"_ba;

    // The first fault in line order is the one reported.
    QTest::newRow("bad length before transfer encoding")
        << block("Content-Length: x\r\nTransfer-Encoding: chunked") << Fault::BadLength << qint64(-1) << start;
    QTest::newRow("transfer encoding before a bad length")
        << block("Transfer-Encoding: chunked\r\nContent-Length: x") << Fault::TransferEncoding << qint64(-1) << start;
}

// Reads the block of the row without a limit and compares the three results, then repeats the
// reading with limits around the length the row expects.
void TstHttpHead::readHead()
{
    QFETCH(QByteArray, block);
    QFETCH(Fault, fault);
    QFETCH(qint64, contentLength);
    QFETCH(QByteArray, startLine);

    const zarn_http::Head head = zarn_http::readHead(block);
    QCOMPARE(head.fault, fault);
    QCOMPARE(head.contentLength, contentLength);
    QCOMPARE(head.startLine.toByteArray(), startLine);

    // A length limit turns a length above it into its own fault, and leaves
    // every other verdict alone.
    if (fault == Fault::None && contentLength > 0) {
        // The limit itself is still allowed: a length of 12 passes with limit 12 and is too large
        // with limit 11. Rows with a length of 0 or -1 are left out, as one less would be a
        // negative limit.
        QCOMPARE(zarn_http::readHead(block, contentLength).fault, Fault::None);
        QCOMPARE(zarn_http::readHead(block, contentLength - 1).fault, Fault::LengthTooLarge);
    }
}

// Follows the callback of readHead: it gets the fields in the order of the block, with the name
// spelled as it came and the value without the spaces around it.
void TstHttpHead::fields()
{
    const QByteArray block
        = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"a b\", nonce=\"n\"\r\n"
          "Connection: Upgrade, CLOSE\r\nconnection:keep-alive\r\nX-Empty:   \r\nContent-Length: 0"_ba;
    QList<QPair<QByteArray, QByteArray>> seen;
    const zarn_http::Head head = zarn_http::readHead(block, 100, [&](QByteArrayView name, QByteArrayView value) {
        // The name and value arrive as views, so they are copied before they are kept.
        seen.append({ name.toByteArray(), value.toByteArray() });
        return true;
    });
    QCOMPARE(head.fault, Fault::None);
    QCOMPARE(head.startLine, "HTTP/1.1 401 Unauthorized"_ba);
    QCOMPARE(head.contentLength, qint64(0));
    // Both flags are set, because two Connection fields are read together and their list items
    // match in any case. The reader does not choose between them; that is up to the caller.
    QVERIFY(head.close);
    QVERIFY(head.keepAlive);
    // The two Connection fields stay separate entries, the value of three spaces becomes empty,
    // and the length is handed on like any other field.
    const QList<QPair<QByteArray, QByteArray>> expected {
        { "WWW-Authenticate"_ba, "Digest realm=\"a b\", nonce=\"n\""_ba },
        { "Connection"_ba, "Upgrade, CLOSE"_ba },
        { "connection"_ba, "keep-alive"_ba },
        { "X-Empty"_ba, QByteArray() },
        { "Content-Length"_ba, "0"_ba },
    };
    QVERIFY(seen == expected);

    // A field after a fault is never handed on.
    seen.clear();
    zarn_http::readHead("GET / HTTP/1.1\r\nA: 1\r\nB : 2\r\nC: 3"_ba, 100, [&](QByteArrayView name, QByteArrayView) {
        seen.append({ name.toByteArray(), {} });
        return true;
    });
    // Only A was handed on. The field with the fault, B with a space before its colon, does not
    // reach the callback either.
    QCOMPARE(seen.size(), 1);
}

// A callback that returns false ends the reading with Fault::Refused. The Transfer-Encoding line
// behind the refused field would be a fault of its own, but it is never reached, so there is one
// call and the verdict stays Refused.
void TstHttpHead::refusedByCaller()
{
    int calls = 0;
    const zarn_http::Head head
        = zarn_http::readHead("GET / HTTP/1.1\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked"_ba,
            100,
            [&](QByteArrayView name, QByteArrayView) {
                ++calls;
                return !zarn_http::equalsNoCase(name, "content-encoding");
            });
    QCOMPARE(head.fault, Fault::Refused);
    QCOMPARE(calls, 1);
}

// Text passes when it holds no control byte other than the tab; the empty text passes too.
void TstHttpHead::fieldText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fieldText");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("printable with spaces and tabs") << "a b\tc \"q\" \\"_ba << true;
    // The byte 0xff never occurs in UTF-8, so the text is judged byte by byte and not as valid
    // UTF-8.
    QTest::newRow("bytes above ASCII") << "\xc5\xbe\xff"_ba << true;
    QTest::newRow("CR") << "abc\rdef"_ba << false;
    QTest::newRow("LF") << "abc\ndef"_ba << false;
    // Written into a header, this text would end its own line and start a second field, which is
    // why CR and LF must not pass.
    QTest::newRow("CR LF") << "abc\r\nX-Injected: 1"_ba << false;
    QTest::newRow("NUL") << "ab"_ba + '\0' << false;
    QTest::newRow("DEL") << "ab\x7f"_ba << false;
    QTest::newRow("escape") << "\x1b"_ba << false;
}

void TstHttpHead::fieldText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, fieldText);

    QCOMPARE(zarn_http::isFieldText(text), fieldText);
}

// The expected number is the offset of the first CR of the first CR LF CR LF, or -1 when there is
// none.
void TstHttpHead::blankLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qsizetype>("blank");

    QTest::newRow("empty") << QByteArray() << qsizetype(-1);
    QTest::newRow("only the blank line") << "\r\n\r\n"_ba << qsizetype(0);
    // The start line has 15 bytes, its line end 2 and "Host: a" 7, which gives 24. The second
    // blank line, in the body, must not be the one found.
    QTest::newRow("after a header block, body following")
        << "POST / HTTP/1.1\r\nHost: a\r\n\r\nbody\r\n\r\n"_ba << qsizetype(24);
    QTest::newRow("not yet whole") << "GET / HTTP/1.1\r\nHost: a\r\n\r"_ba << qsizetype(-1);
    QTest::newRow("line feeds alone") << "a\n\nb\n\n"_ba << qsizetype(-1);
    // The match starts at the second CR, offset 2: a search that fails at the first CR has to try
    // again from the very next byte.
    QTest::newRow("bare CR before CR LF") << "a\r\r\n\r\n"_ba << qsizetype(2);
    QTest::newRow("LF CR LF is no blank line") << "a\n\r\n"_ba << qsizetype(-1);
    QTest::newRow("line feed first") << "\n\r\n\r\n"_ba << qsizetype(1);
    QTest::newRow("CR LF CR LF LF") << "a\r\n\r\n\n"_ba << qsizetype(1);
    QTest::newRow("three bytes") << "\r\n\r"_ba << qsizetype(-1);
}

void TstHttpHead::blankLine()
{
    QFETCH(QByteArray, text);
    QFETCH(qsizetype, blank);

    QCOMPARE(zarn_http::blankLine(text), blank);
    // Whatever the bytes, where a substring search finds it.
    QCOMPARE(zarn_http::blankLine(text), QByteArrayView(text).indexOf("\r\n\r\n"));
}

// No application object is made: the functions under test work on bytes alone and need no event
// loop.
QTEST_APPLESS_MAIN(TstHttpHead)
#include "tst_httphead.moc"
