#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>

// Pieces of HTTP/1.x header text, read where they lie: no copy, no
// allocation. Letter case is ASCII only, as QByteArray::toLower() has it.
namespace zarn_bridge::http {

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

// Appends `number` in decimal, with no array of its own.
inline QByteArray &appendNumber(QByteArray &to, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return to.append(digits, end - digits);
}

} // namespace zarn_bridge::http
