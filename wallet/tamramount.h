#pragma once

#include "common/statustext.h"

#include <QString>

// The one amount rule of the program: how typed amounts are read and how
// amounts are written for display. 100000000 atoms make one coin.
class TamrAmount
{
public:
    // The canonical text of a typed amount ("123.45"), or an empty text with
    // *ok false when the input is refused. Spaces of the grouping kinds
    // (U+0020, U+00A0, U+202F) are removed, a single "," counts as ".", and at
    // most eight decimals are allowed; no sign.
    static QString normalizeInput(const QString &input, bool *ok = nullptr);

    // The display form of a decimal text: integer digits grouped by three,
    // fraction grouped by three with trailing zero groups dropped. A text that
    // is not a plain decimal number comes back exactly as given.
    static QString formatCanonical(const QString &text, bool decimalComma);

    // Fraction digits in groups of three, trailing all-zero groups dropped.
    static QString groupFraction(const QString &fraction);
};

namespace zarn_amount {

inline constexpr qint64 atomsPerCoin = 100000000;

// Atoms of a typed amount; 0 for every refused text, so callers treat any
// result of 0 or less as no valid amount.
qint64 parseAmount(const QString &text);

// The text of an amount of atoms with the decimal comma, "—" for a negative
// count: the form that payment records, journals and receipts keep, whatever
// the interface language.
QString amountText(qint64 atoms);
// The same with the given decimal separator. Written digit by digit: the
// history formats thousands of amounts per pass.
QString amountText(qint64 atoms, QChar decimal);

// The decimal separator of amounts shown to the user. The interface sets the
// default locale when its language is chosen: the point where that locale
// writes a decimal point (English), else the comma. The C locale, in force
// until a language is chosen (tests, tools), keeps the comma.
QChar shownDecimal();
// An amount of atoms as the interface shows it now.
QString shownAmount(qint64 atoms);
// An amount text of amountText, with either separator, as the interface
// shows it now.
QString shownAmount(const QString &text);

// An amount that a user typed, read in the interface language. The same
// digits mean a thousand times more or less depending on the reader ("1,500"
// is 1.5 in German and 1500 in English), so only the language's own decimal
// sign is taken; the other sign and any grouping of digits are refused with
// the readings they allow, and the user chooses by typing again.
struct TypedAmount
{
    qint64 atoms = 0; // greater than 0 only when the text was accepted
    bool ambiguous = false; // the other sign or a group separator was typed
    qint64 decimalReading = 0; // atoms with the other sign read as the decimal sign; 0 when not possible
    qint64 groupedReading = 0; // atoms with separators read as thousands groups; 0 when not possible
};
TypedAmount readTypedAmount(const QString &text, QChar decimal);
// The same with the decimal sign of the interface language (shownDecimal).
TypedAmount readTypedAmount(const QString &text);

// An amount of atoms as a user would type it: no grouping, the fraction
// without trailing zeros ("1,5", "1500").
QString typedForm(qint64 atoms, QChar decimal);

// The sentence that tells the user why an ambiguous amount was refused and
// which readings it allows; empty when the amount is not ambiguous or no
// reading exists.
StatusText ambiguityMessage(const QString &text, const TypedAmount &amount, QChar decimal);
// The same with the decimal sign of the interface language.
StatusText ambiguityMessage(const QString &text, const TypedAmount &amount);

} // namespace zarn_amount
