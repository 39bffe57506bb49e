#include "common/httphead.h"

#include <array>
#include <string_view>

namespace zarn_http {

namespace {

enum ByteClass : unsigned char {
    Control = 0, // a control byte but a tab, CR and LF among them
    Text = 1, // may stand in a value
    Token = 2 | Text, // may stand in a name as well
};

constexpr std::array<unsigned char, 256> byteClasses = [] {
    std::array<unsigned char, 256> classes {};
    for (int c = 0; c < 256; ++c) {
        if (c == '\t' || (c >= 0x20 && c != 0x7f))
            classes[c] = Text;
    }
    for (const char c : std::string_view("!#$%&'*+-.^_`|~"))
        classes[static_cast<unsigned char>(c)] = Token;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = Token;
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[c] = Token;
        classes[c - 'a' + 'A'] = Token;
    }
    return classes;
}();

unsigned char classOf(char c)
{
    return byteClasses[static_cast<unsigned char>(c)];
}

// From `at`, past every byte that may stand in a value; where it stopped.
qsizetype skipText(QByteArrayView block, qsizetype at)
{
    const char *data = block.data();
    const qsizetype size = block.size();
    while (at < size && classOf(data[at]) != Control)
        ++at;
    return at;
}

// The line that reached `at` ends there: a CR LF, or the end of the block.
// Sets `next` to where the next line starts.
bool endsLine(QByteArrayView block, qsizetype at, qsizetype &next)
{
    if (at == block.size()) {
        next = at;
        return true;
    }
    if (block.at(at) == '\r' && at + 1 < block.size() && block.at(at + 1) == '\n') {
        next = at + 2;
        return true;
    }
    return false;
}

// 1 to 18 decimal digits, so that it never overflows; -1 else.
qint64 lengthOf(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

bool isFieldText(QByteArrayView text)
{
    return skipText(text, 0) == text.size();
}

namespace detail {

qsizetype readStartLine(QByteArrayView block, Head &head)
{
    const qsizetype end = skipText(block, 0);
    head.startLine = block.first(end);
    qsizetype next = end;
    if (!endsLine(block, end, next)) {
        head.fault = Fault::ControlByte;
        // A line cut by a bare LF still shows its caller the line it began.
        const qsizetype lineFeed = block.indexOf('\n', end);
        head.startLine = block.first(lineFeed < 0 ? block.size() : lineFeed);
        if (head.startLine.endsWith('\r'))
            head.startLine.chop(1);
    }
    return next;
}

Fault readField(QByteArrayView block, qsizetype &at, QByteArrayView &name, QByteArrayView &value)
{
    const char *data = block.data();
    const qsizetype size = block.size();
    const qsizetype start = at;
    if (data[at] == ' ' || data[at] == '\t')
        return Fault::FoldedLine;
    qsizetype colon = at;
    while (colon < size && classOf(data[colon]) == Token)
        ++colon;
    if (colon == size || data[colon] != ':') {
        qsizetype next = colon;
        if (colon < size && classOf(data[colon]) == Control && !endsLine(block, colon, next))
            return Fault::ControlByte;
        return Fault::MalformedField;
    }
    if (colon == start)
        return Fault::MalformedField;
    const qsizetype end = skipText(block, colon + 1);
    if (!endsLine(block, end, at))
        return Fault::ControlByte;
    name = block.sliced(start, colon - start);
    value = block.sliced(colon + 1, end - colon - 1).trimmed();
    return Fault::None;
}

Fault judgeField(QByteArrayView name, QByteArrayView value, qint64 lengthLimit, Head &head)
{
    if (equalsNoCase(name, "content-length")) {
        if (head.contentLength >= 0)
            return Fault::SecondLength;
        const qint64 length = lengthOf(value);
        if (length < 0)
            return Fault::BadLength;
        if (length > lengthLimit)
            return Fault::LengthTooLarge;
        head.contentLength = length;
    } else if (equalsNoCase(name, "transfer-encoding")) {
        return Fault::TransferEncoding;
    } else if (equalsNoCase(name, "connection")) {
        forEachPiece(value, ',', [&](QByteArrayView option) {
            option = option.trimmed();
            head.close = head.close || equalsNoCase(option, "close");
            head.keepAlive = head.keepAlive || equalsNoCase(option, "keep-alive");
            return true;
        });
    }
    return Fault::None;
}

} // namespace detail

} // namespace zarn_http
