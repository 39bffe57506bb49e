// libFuzzer target for the one reader of HTTP/1.x header blocks: whatever
// the bytes, readHead() must not crash, and a block it takes must hold to its
// rule line by line, as a plain second reading of the same bytes sees them.
#include "common/httphead.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {


bool isToken(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype fieldsSeen = 0;
    qint64 lengths = 0;
    bool encoded = false;
    const zarn_http::Head head = zarn_http::readHead(block, 1000, [&](QByteArrayView name, QByteArrayView value) {
        ++fieldsSeen;
        zarn_fuzz::check(!name.isEmpty() && zarn_http::isFieldText(value));
        for (const char c : name)
            zarn_fuzz::check(isToken(c));
        zarn_fuzz::check(value.isEmpty()
            || (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t'));
        lengths += zarn_http::equalsNoCase(name, "content-length") ? 1 : 0;
        encoded = encoded || zarn_http::equalsNoCase(name, "transfer-encoding");
        return true;
    });
    zarn_fuzz::check(block.startsWith(head.startLine.toByteArray()));

    // The verdict does not depend on the length limit, except for a length
    // above it.
    const zarn_http::Head unlimited = zarn_http::readHead(block);
    zarn_fuzz::check(head.fault == unlimited.fault
        || (head.fault == zarn_http::Fault::LengthTooLarge && unlimited.contentLength > 1000));

    if (head.fault != zarn_http::Fault::None)
        return 0;
    zarn_fuzz::check(head.contentLength >= -1 && head.contentLength <= 1000);
    zarn_fuzz::check(lengths <= 1 && lengths == (head.contentLength >= 0 ? 1 : 0));
    zarn_fuzz::check(!encoded);

    // Taken: every line ends with CR LF, holds no other CR, LF or control
    // byte but a tab, and every line after the first is a field that starts
    // with a token character and has a colon right after its name.
    QList<QByteArray> lines = block.split('\n');
    const qsizetype ended = lines.size() - 1; // lines followed by an LF
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast(); // a block that ends with a line end
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (i < ended) {
            zarn_fuzz::check(line.endsWith('\r'));
            line.chop(1);
        }
        zarn_fuzz::check(zarn_http::isFieldText(line));
        if (i == 0) {
            zarn_fuzz::check(line == head.startLine.toByteArray());
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        zarn_fuzz::check(colon > 0);
        for (qsizetype at = 0; at < colon; ++at)
            zarn_fuzz::check(isToken(line.at(at)));
    }
    zarn_fuzz::check(fieldsSeen == lines.size() - 1);
    return 0;
}
