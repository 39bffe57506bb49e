/*
 * Converts amounts between typed text, a canonical form with a point and at most eight decimals,
 * and whole atoms, and writes them for display. parseAmount accepts only what normalizeInput
 * passes and returns 0 for the rest, so 0 also stands for unreadable. readTypedAmount adds the
 * language's decimal sign: clear text goes straight to parseAmount, while text with the other sign
 * or inner spaces gets up to two readings, which ambiguityMessage turns into a question to the
 * user. Negative atoms are shown as a dash.
 */
#include "tamramount.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

// Takes comma and point alike as the decimal sign: "1 000,5" becomes "1000.5" and ",5" becomes
// "0.5", while "5." is refused. "1,000" therefore means one, which is why readTypedAmount looks at
// the text first.
QString TamrAmount::normalizeInput(const QString &input, bool *ok)
{
    // No pattern options: "\d" stays the ASCII digits, other scripts' digits
    // are refused.
    static const QRegularExpression canonicalPattern(QStringLiteral("^\\d+(?:\\.\\d{1,8})?$"));

    if (ok)
        *ok = false;
    QString text = input.trimmed();
    // The no-break and narrow no-break spaces are common group separators in pasted numbers.
    // Spaces are then dropped wherever they stand, without checking the groups.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.remove(QLatin1Char(' '));

    const qsizetype commas = text.count(QLatin1Char(','));
    const qsizetype points = text.count(QLatin1Char('.'));
    // With more than one sign it is unclear which one marks the decimals, so nothing is guessed.
    if (commas > 1 || points > 1 || (commas > 0 && points > 0))
        return {};
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    if (!canonicalPattern.match(text).hasMatch())
        return {};
    if (ok)
        *ok = true;
    return text;
}

QString TamrAmount::formatCanonical(const QString &text, bool decimalComma)
{
    static const QRegularExpression pattern(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d+))?$"));

    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    // Text that is not a plain number comes back unchanged, so callers get no sign of failure.
    if (!match.hasMatch())
        return text;
    const QString sign = match.captured(1);
    QString digits = match.captured(2);
    const QString fraction = match.captured(3);

    qsizetype zeros = 0;
    // Stops before the last digit, so "000" becomes "0" and not an empty text.
    while (zeros < digits.size() - 1 && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);

    QString grouped;
    // The first group takes what is left over from threes: "12345" has a head of 2 and gives "12
    // 345", while six digits have a head of 3.
    const qsizetype head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped += digits.left(head);
    for (qsizetype at = head; at < digits.size(); at += 3)
        grouped += QLatin1Char(' ') + digits.mid(at, 3);

    QString result = sign + grouped;
    const QString groupedFraction = groupFraction(fraction);
    if (!groupedFraction.isEmpty())
        result += (decimalComma ? QLatin1Char(',') : QLatin1Char('.')) + groupedFraction;
    return result;
}

QString TamrAmount::groupFraction(const QString &fraction)
{
    QStringList groups;
    for (qsizetype at = 0; at < fraction.size(); at += 3)
        groups.append(fraction.mid(at, 3));
    // Only whole groups of zeros go: "50000000" becomes "500", but "12000000" becomes "120", with
    // its zero kept.
    while (!groups.isEmpty() && groups.constLast().count(QLatin1Char('0')) == groups.constLast().size())
        groups.removeLast();
    return groups.join(QLatin1Char(' '));
}

namespace zarn_amount {

qint64 parseAmount(const QString &text)
{
    bool ok = false;
    const QString canonical = TamrAmount::normalizeInput(text, &ok);
    // 28 characters is the longest text converted; longer ones are refused
    // whatever their value, even with many leading zeros.
    if (!ok || canonical.size() >= 29)
        return 0;
    const qsizetype point = canonical.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? canonical : canonical.left(point);
    const QString fraction = point < 0 ? QString() : canonical.mid(point + 1);
    // Padding the fraction to eight places and joining it to the whole gives atoms without
    // floating point: "12.5" becomes "1250000000".
    const QString digits = whole + fraction.leftJustified(8, QLatin1Char('0'));
    bool converted = false;
    const qint64 atoms = digits.toLongLong(&converted, 10);
    // A value beyond qint64 fails to convert and is reported as 0 like any other unreadable text.
    return converted ? atoms : 0;
}

QString amountText(qint64 atoms)
{
    return amountText(atoms, QLatin1Char(','));
}

// Writes what formatCanonical makes of "<whole>.<eight digits>": the whole
// coins in groups of three, the fraction in groups of 3, 3 and 2 digits with
// trailing all-zero groups dropped.
QString amountText(qint64 atoms, QChar decimal)
{
    if (atoms < 0)
        return QString(QChar(0x2014));
    // The longest text, of the largest amount: "92 233 720 368,547 758 07".
    QChar text[32];
    qsizetype length = 0;

    char digits[20];
    int count = 0;
    qint64 whole = atoms / atomsPerCoin;
    // Collects the digits lowest first; the loop runs at least once, so zero coins still give "0".
    do {
        digits[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    for (int at = count - 1; at >= 0; --at) {
        text[length++] = QLatin1Char(digits[at]);
        // A space follows whenever the digits still to come are a multiple of three: 1234 gets one
        // after the 1.
        if (at > 0 && at % 3 == 0)
            text[length++] = QLatin1Char(' ');
    }

    const qint64 fraction = atoms % atomsPerCoin;
    // Picks how many places remain once trailing zero groups are dropped: 1 shows all 8, 12345000
    // shows 6 as "123 450", and 50000000 shows 3 as "500".
    const int shown = fraction % 100 != 0 ? 8 : fraction % 100000 != 0 ? 6 : fraction != 0 ? 3 : 0;
    if (shown > 0) {
        char places[8];
        qint64 rest = fraction;
        // Fills all eight places, so leading zeros are kept: 5 becomes "00000005".
        for (int at = 7; at >= 0; --at) {
            places[at] = char('0' + rest % 10);
            rest /= 10;
        }
        text[length++] = decimal;
        for (int at = 0; at < shown; ++at) {
            if (at > 0 && at % 3 == 0)
                text[length++] = QLatin1Char(' ');
            text[length++] = QLatin1Char(places[at]);
        }
    }
    return QString(text, length);
}

QChar shownDecimal()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLatin1Char(',');
    // Any decimal sign other than a point is shown as a comma, because normalizeInput reads only
    // these two.
    return locale.decimalPoint() == QLatin1String(".") ? QLatin1Char('.') : QLatin1Char(',');
}

QString shownAmount(qint64 atoms)
{
    return amountText(atoms, shownDecimal());
}

QString shownAmount(const QString &text)
{
    const QChar decimal = shownDecimal();
    const QChar other = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    // Swaps the sign alone and leaves the grouping; the text is taken to be an amount and is not
    // checked.
    if (!text.contains(other))
        return text;
    QString shown = text;
    shown.replace(other, decimal);
    return shown;
}

namespace {

bool groupSeparator(QChar c, QChar other)
{
    return c == other || c.isSpace();
}

// "1.500" (German) or "1,500 000" (English) read as whole digits in groups:
// the first group of one to three digits, every further one of exactly three,
// all before the decimal sign.
qint64 groupedAtoms(const QString &text, QChar decimal, QChar other)
{
    const qsizetype point = text.indexOf(decimal);
    const QString whole = point < 0 ? text : text.left(point);
    // Keeps the decimal sign, so that it can be joined to the digits again below.
    const QString fraction = point < 0 ? QString() : text.mid(point);
    for (const QChar c : fraction) {
        if (groupSeparator(c, other))
            return 0;
    }
    QString digits;
    qsizetype groupLength = 0;
    bool first = true;
    for (const QChar c : whole) {
        if (groupSeparator(c, other)) {
            // Judges the group just ended: "1500 000" fails on its first group of four, and two
            // separators in a row fail on an empty one.
            if (groupLength == 0 || groupLength > 3 || (!first && groupLength != 3))
                return 0;
            first = false;
            groupLength = 0;
            continue;
        }
        digits += c;
        ++groupLength;
    }
    // The last group ends without a separator and is checked here. If first is still true, there
    // was no grouping before the decimal sign, so no grouped reading exists.
    if (first || groupLength != 3)
        return 0;
    return parseAmount(digits + fraction);
}

} // namespace

TypedAmount readTypedAmount(const QString &text, QChar decimal)
{
    const QChar other = decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString trimmed = text.trimmed();
    TypedAmount amount;
    bool spaced = false;
    // Inner spaces have to be found here, because parseAmount would drop them silently.
    for (const QChar c : trimmed)
        spaced = spaced || c.isSpace();
    if (!spaced && !trimmed.contains(other)) {
        // With neither the other sign nor a space left, the shared rule reads
        // exactly the language's decimal sign.
        amount.atoms = parseAmount(trimmed);
        return amount;
    }
    // From here atoms is not set, only the readings. With a decimal comma, "1.500" reads as
    // 150000000 atoms or, grouped, as 150000000000, while "1.50" has only the first reading.
    amount.ambiguous = true;
    if (!spaced && trimmed.count(other) == 1 && !trimmed.contains(decimal))
        amount.decimalReading = parseAmount(QString(trimmed).replace(other, decimal));
    amount.groupedReading = groupedAtoms(trimmed, decimal, other);
    return amount;
}

TypedAmount readTypedAmount(const QString &text)
{
    return readTypedAmount(text, shownDecimal());
}

QString typedForm(qint64 atoms, QChar decimal)
{
    if (atoms < 0)
        return QString(QChar(0x2014));
    // Written without grouping, so that the suggested amount is not ambiguous again when typed
    // back.
    QString text = QString::number(atoms / atomsPerCoin);
    // Padded to eight places before the zeros are cut from the end: 5000000 becomes "05000000" and
    // then "05".
    QString fraction = QStringLiteral("%1").arg(atoms % atomsPerCoin, 8, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += decimal + fraction;
    return text;
}

StatusText ambiguityMessage(const QString &text, const TypedAmount &amount, QChar decimal)
{
    if (!amount.ambiguous)
        return {};
    const QString typed = text.trimmed();
    const QString sign = QString(decimal);
    if (amount.decimalReading > 0 && amount.groupedReading > 0) {
        return StatusText("TamrAmount",
            QT_TRANSLATE_NOOP("TamrAmount",
                "Částka „%1“ může znamenat %2 ZARN, nebo %3 ZARN. Napiš ji znovu: desetinná místa odděl znakem „%4“ "
                "a tisíce neodděluj."))
            .arg(typed)
            .arg(typedForm(amount.decimalReading, decimal))
            .arg(typedForm(amount.groupedReading, decimal))
            .arg(sign);
    }
    if (amount.decimalReading > 0) {
        return StatusText("TamrAmount",
            QT_TRANSLATE_NOOP("TamrAmount",
                "Částku „%1“ nelze přijmout: desetinná místa odděl znakem „%2“. Myslíš %3 ZARN?"))
            .arg(typed)
            .arg(sign)
            .arg(typedForm(amount.decimalReading, decimal));
    }
    if (amount.groupedReading > 0) {
        return StatusText("TamrAmount",
            QT_TRANSLATE_NOOP("TamrAmount",
                "Částku „%1“ nelze přijmout: tisíce neodděluj mezerou ani tečkou či čárkou. Myslíš %2 ZARN?"))
            .arg(typed)
            .arg(typedForm(amount.groupedReading, decimal));
    }
    // Ambiguous text with no positive reading, such as "1.2.3", ends here. An empty message
    // therefore does not mean that the amount was accepted; callers have to look at ambiguous as
    // well.
    return {};
}

StatusText ambiguityMessage(const QString &text, const TypedAmount &amount)
{
    return ambiguityMessage(text, amount, shownDecimal());
}

} // namespace zarn_amount
