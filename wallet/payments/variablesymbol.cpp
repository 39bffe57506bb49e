/*
 * Packs a short run of digits into eight bytes, written as hexadecimal text, and reads it back.
 * Two fixed letters mark the id, the third byte holds the digit count and the other five hold two
 * digits each. decode finishes by running encode on its own result, so a change of layout must be
 * made in both.
 */
#include "payments/variablesymbol.h"

#include <QByteArray>

namespace zarn_vs {

QString encode(const QString &digits)
{
    if (digits.isEmpty() || digits.size() > 10)
        return {};
    QByteArray bytes(8, char(0xFF));
    bytes[0] = 'V';
    bytes[1] = 'S';
    bytes[2] = char(digits.size());
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int value = digits.at(i).unicode() - u'0';
        if (value < 0 || value > 9)
            return {};
        const qsizetype at = 3 + i / 2;
        // An even position fills the high half and leaves F in the low half, which the next digit
        // replaces. "12345" gives the bytes 12 34 5F FF FF after the count, in full
        // 56530512345fffff.
        if (i % 2 == 0)
            bytes[at] = char(value * 16 + 0xF);
        else
            bytes[at] = char((quint8(bytes.at(at)) & 0xF0) | value);
    }
    return QString::fromLatin1(bytes.toHex());
}

QString decode(QString paymentId)
{
    if (paymentId.size() == 64 && paymentId.right(48).count(QLatin1Char('0')) == 48)
        paymentId.truncate(16);
    if (paymentId.size() != 16)
        return {};
    const QByteArray bytes = QByteArray::fromHex(paymentId.toLatin1());
    if (bytes.size() != 8 || bytes.at(0) != 'V' || bytes.at(1) != 'S')
        return {};
    const int count = quint8(bytes.at(2));
    if (count < 1 || count > 10)
        return {};
    QString digits;
    for (int i = 0; i < count; ++i) {
        const quint8 packed = quint8(bytes.at(3 + i / 2));
        const int value = i % 2 == 0 ? packed >> 4 : packed & 0x0F;
        if (value > 9)
            return {};
        digits += QChar(u'0' + value);
    }
    // Re-encoding refuses filler nibbles other than F, stray characters that
    // fromHex() skipped, and every other non-canonical spelling.
    if (encode(digits).compare(paymentId, Qt::CaseInsensitive) != 0)
        return {};
    return digits;
}

} // namespace zarn_vs
