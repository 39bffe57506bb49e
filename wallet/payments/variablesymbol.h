#pragma once

#include <QString>

// A variable symbol (1 to 10 decimal digits, like an invoice number) packed
// into the 8-byte payment id of a transaction: "VS", the digit count, then
// the digits in packed decimal padded with 0xF nibbles.
namespace zarn_vs {

// The 16 lowercase hexadecimal characters of the payment id, or an empty text
// unless the symbol is 1 to 10 characters "0" to "9" (not trimmed here).
QString encode(const QString &digits);

// The digits of a payment id, or an empty text when the id is not a variable
// symbol in canonical form. The 64-character long form (the id followed by 48
// zeros) is accepted too.
QString decode(QString paymentId);

} // namespace zarn_vs
