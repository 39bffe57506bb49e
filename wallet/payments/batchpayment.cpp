/*
 * Turns pasted text into two parallel arrays, one with amounts in atoms and one with amounts as
 * text, plus their sum. The first fault ends the parse with a fresh result, so recipients gathered
 * before it are never handed on. The pattern judges only an address's shape; addressAccepted()
 * later judges the wallet RPC child's answer about it.
 */
#include "payments/batchpayment.h"

#include "payments/payment.h"
#include "tamramount.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <limits>

namespace zarn_batch {

namespace {

Parsed failed(Error error, int line = 0)
{
    Parsed parsed;
    parsed.error = error;
    parsed.line = line;
    return parsed;
}

} // namespace

Parsed parse(const QString &input, QChar decimal)
{
    if (input.size() > maxInput)
        return failed(Error::TooLong);

    // An address of exactly 95 base58 characters (integrated addresses have
    // 106 and cannot be entered), then the first ";" or ",", then the amount,
    // which may itself use a decimal comma.
    static const QRegularExpression linePattern(
        QStringLiteral("\\A([1-9A-HJ-NP-Za-km-z]{95})\\s*[;,]\\s*(.+)\\z"));

    Parsed parsed;
    QSet<QString> taken;
    const QStringList lines = input.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = int(index) + 1;
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = linePattern.match(line);
        const zarn_amount::TypedAmount typed
            = match.hasMatch() ? zarn_amount::readTypedAmount(match.captured(2), decimal) : zarn_amount::TypedAmount();
        const qint64 atoms = typed.atoms;
        if (atoms < 1) {
            Parsed bad = failed(Error::BadLine, number);
            bad.amountProblem = zarn_amount::ambiguityMessage(match.captured(2), typed, decimal);
            return bad;
        }
        const QString address = match.captured(1);
        if (taken.contains(address))
            return failed(Error::Duplicate, number);
        // Tested by subtraction because adding first could itself overflow. The total is never
        // negative here, so the difference always fits.
        if (atoms > std::numeric_limits<qint64>::max() - parsed.total)
            return failed(Error::TotalTooHigh, number);
        // Reached by the 101st distinct address. A repeated address after 100 recipients is
        // reported as a duplicate instead, since that test comes first.
        if (taken.size() >= maxRecipients)
            return failed(Error::RecipientCount, number);
        taken.insert(address);
        parsed.total += atoms;
        parsed.destinations.append(
            QJsonObject { { QStringLiteral("address"), address }, { QStringLiteral("amount"), atoms } });
        parsed.recipients.append(QJsonObject {
            { QStringLiteral("address"), address }, { QStringLiteral("amount"), zarn_amount::amountText(atoms) } });
    }
    // Too few recipients show only at the end; empty or all-blank text ends here too.
    if (parsed.destinations.size() < minRecipients)
        return failed(Error::RecipientCount);
    return parsed;
}

bool addressAccepted(const QJsonObject &validation)
{
    // A missing or non-boolean field must refuse the address: toBool() alone would turn it into
    // false, which reads as "not integrated".
    const QJsonValue integrated = validation.value(QLatin1String("integrated"));
    return zarn_payment::mainnetAddress(validation) && integrated.isBool() && !integrated.toBool();
}

} // namespace zarn_batch
