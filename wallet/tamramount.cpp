#include "tamramount.h"

#include <QRegularExpression>

QString TamrAmount::normalizeInput(const QString &input, bool *ok)
{
    // No pattern options: "\d" stays the ASCII digits, other scripts' digits
    // are refused.
    static const QRegularExpression canonicalPattern(QStringLiteral("^\\d+(?:\\.\\d{1,8})?$"));

    if (ok)
        *ok = false;
    QString text = input.trimmed();
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.remove(QLatin1Char(' '));

    const qsizetype commas = text.count(QLatin1Char(','));
    const qsizetype points = text.count(QLatin1Char('.'));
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
    if (!match.hasMatch())
        return text;
    const QString sign = match.captured(1);
    QString digits = match.captured(2);
    const QString fraction = match.captured(3);

    qsizetype zeros = 0;
    while (zeros < digits.size() - 1 && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);

    QString grouped;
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
    const QString digits = whole + fraction.leftJustified(8, QLatin1Char('0'));
    bool converted = false;
    const qint64 atoms = digits.toLongLong(&converted, 10);
    return converted ? atoms : 0;
}

QString amountText(qint64 atoms)
{
    if (atoms < 0)
        return QString(QChar(0x2014));
    const QString text = QString::number(atoms / atomsPerCoin) + QLatin1Char('.')
        + QStringLiteral("%1").arg(atoms % atomsPerCoin, 8, 10, QLatin1Char('0'));
    return TamrAmount::formatCanonical(text, true);
}

} // namespace zarn_amount
