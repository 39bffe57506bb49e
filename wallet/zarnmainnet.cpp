/*
 * Checks an address text by length, first character and Base58 alphabet only; nothing is decoded.
 */
#include "zarnmainnet.h"

namespace zarn_mainnet {

bool isMainnetAddress(const QString &text)
{
    // The size test comes first, so front() never runs on an empty text.
    if (text.size() != 95 || text.front() != addressPrefix)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Starts at 1 because Base58 omits 0, like I, O and l below.
        const bool digit = u >= u'1' && u <= u'9';
        const bool upper = u >= u'A' && u <= u'Z' && u != u'I' && u != u'O';
        const bool lower = u >= u'a' && u <= u'z' && u != u'l';
        if (!digit && !upper && !lower)
            return false;
    }
    return true;
}

} // namespace zarn_mainnet
