#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>
#include <limits>

// The one reader of HTTP/1.x header blocks, for requests and replies alike,
// and the small pieces of header text around it. Everything is read where
// it lies: no copy, no allocation.
//
// A block is read by one strict rule, whoever sent it, because two readers
// that disagree on the same bytes (one takes a header that the other skips)
// are how a request or a body's end gets smuggled past a check:
// - every line ends with CR LF; a CR or LF anywhere else, or any other
//   control byte but a tab, is refused;
// - a field is a name of token characters, a colon straight after it, and a
//   value; names are compared without case; a line that starts with a space
//   or a tab (a folded line) is refused;
// - Content-Length is 1 to 18 decimal digits and appears once;
// - Transfer-Encoding is refused: every body here is framed by its length
//   or by the end of the connection.
// Letter case is ASCII only, as QByteArray::toLower() has it.
namespace zarn_http {

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

// `text` is `lower` (written in lower case), its ASCII letters in any case.
inline bool equalsNoCase(QByteArrayView text, QByteArrayView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiLower(text.at(i)) != lower.at(i))
            return false;
    }
    return true;
}

inline bool startsWithNoCase(QByteArrayView text, QByteArrayView lower)
{
    return text.size() >= lower.size() && equalsNoCase(text.first(lower.size()), lower);
}

// Calls `each` with every piece of `text` between `separator`s, cut as
// QByteArray::split() cuts (empty pieces too, and one empty piece for an
// empty text), until `each` returns false; false when it did.
template<typename Each>
bool forEachPiece(QByteArrayView text, char separator, Each each)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = text.indexOf(separator, from);
        if (!each(text.sliced(from, (end < 0 ? text.size() : end) - from)))
            return false;
        if (end < 0)
            return true;
        from = end + 1;
    }
}

// Where the blank line that ends a header block starts: the index of the
// first "\r\n\r\n" in `text`, or -1. As text.indexOf("\r\n\r\n"), but
// looking only at each line feed, found by memchr(): a general substring
// search costs several times as much on every request and reply the daemon
// facade reads.
inline qsizetype blankLine(QByteArrayView text)
{
    // The first line feed that ends "\r\n\r\n" ends the first one.
    for (qsizetype from = 3;;) {
        const qsizetype lineFeed = text.indexOf('\n', from);
        if (lineFeed < 0)
            return -1;
        if (text.at(lineFeed - 1) == '\r' && text.at(lineFeed - 2) == '\n' && text.at(lineFeed - 3) == '\r')
            return lineFeed - 3;
        from = lineFeed + 1;
    }
}

// Appends `number` in decimal, with no array of its own.
inline QByteArray &appendNumber(QByteArray &to, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return to.append(digits, end - digits);
}

// Whether `text` may stand in a header value, or in a quoted string that a
// header line of ours will carry: no control byte but a tab.
bool isFieldText(QByteArrayView text);

// Why a header block was refused, in the order its lines are read: the
// first fault found is the one reported.
enum class Fault {
    None,
    ControlByte, // a CR or LF that does not end a line, or another control byte but a tab
    FoldedLine, // a line that starts with a space or a tab
    MalformedField, // no colon, an empty name, or a name with a byte that is not a token character (a space too)
    BadLength, // a Content-Length that is not 1 to 18 decimal digits
    LengthTooLarge, // a Content-Length above the reader's limit
    SecondLength, // a Content-Length after another one, even an equal one
    TransferEncoding, // any Transfer-Encoding, "identity" too
    Refused, // the caller's own check of a field said no
};

struct Head
{
    Fault fault = Fault::None;
    // The request or status line, without its line end; set even when a
    // later line is at fault.
    QByteArrayView startLine;
    // The Content-Length, or -1 when there is none.
    qint64 contentLength = -1;
    // Connection options: "close" and "keep-alive" among them.
    bool close = false;
    bool keepAlive = false;
};

namespace detail {

// Reads the start line of `block` and returns where the fields begin (past
// its CR LF, or block.size() when it is the only line); ControlByte in `head`
// when the start line is at fault.
qsizetype readStartLine(QByteArrayView block, Head &head);
// Reads the field line starting at `at`: its name and value (without the
// spaces and tabs around it) and where the next line starts; a fault, or None.
Fault readField(QByteArrayView block, qsizetype &at, QByteArrayView &name, QByteArrayView &value);
// Judges a field the reader itself keeps (Content-Length, Transfer-Encoding,
// Connection) into `head`; a fault, or None.
Fault judgeField(QByteArrayView name, QByteArrayView value, qint64 lengthLimit, Head &head);

} // namespace detail

// Reads a header block: the bytes before the blank line that ends it. Every
// field that passes the rule above is handed to `field(name, value)` (value
// without the spaces and tabs around it) before the reader looks at it
// itself; `field` returns false to refuse the block (Fault::Refused). A
// Content-Length above `lengthLimit` is LengthTooLarge.
template<typename Field>
Head readHead(QByteArrayView block, qint64 lengthLimit, Field field)
{
    Head head;
    qsizetype at = detail::readStartLine(block, head);
    while (head.fault == Fault::None && at < block.size()) {
        QByteArrayView name;
        QByteArrayView value;
        head.fault = detail::readField(block, at, name, value);
        if (head.fault != Fault::None)
            break;
        if (!field(name, value))
            head.fault = Fault::Refused;
        else
            head.fault = detail::judgeField(name, value, lengthLimit, head);
    }
    return head;
}

inline Head readHead(QByteArrayView block, qint64 lengthLimit = std::numeric_limits<qint64>::max())
{
    return readHead(block, lengthLimit, [](QByteArrayView, QByteArrayView) { return true; });
}

} // namespace zarn_http
