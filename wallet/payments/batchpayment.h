#pragma once

#include "common/statustext.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// A batch payment pays 2 to 100 recipients in one transaction. The user
// pastes one line per recipient: a 95-character address, ";" or ",", and the
// amount. These rules read that text; the wallet RPC child confirms the
// addresses afterwards.
namespace zarn_batch {

inline constexpr qsizetype maxInput = 16000;
inline constexpr int minRecipients = 2;
inline constexpr int maxRecipients = 100;

enum class Error {
    None,
    TooLong, // more than maxInput characters
    BadLine, // not an address, separator and positive amount; `line` tells which
    Duplicate, // an address already on the list; `line` tells which
    TotalTooHigh, // the amounts together overflow 64 bits
    RecipientCount, // fewer than 2 or more than 100 recipients
};

struct Parsed
{
    QJsonArray destinations; // {"address", "amount": atoms}, in input order
    QJsonArray recipients; // {"address", "amount": amount text}, in input order
    qint64 total = 0;
    Error error = Error::None;
    int line = 0; // 1-based, counting every line of the text; 0 when no line is at fault
    StatusText amountProblem; // with BadLine: why the line's amount is ambiguous, when it is
};

// The batch of the pasted text, or the first fault in it (and then empty
// lists). Lines are split at line feeds and trimmed; blank lines are skipped
// but counted. Amounts are read with the given decimal sign, that of the
// interface language (zarn_amount::readTypedAmount).
Parsed parse(const QString &input, QChar decimal);

// A "validate_address" result that a batch accepts: a valid address of the
// main network that is not integrated (subaddresses are accepted).
bool addressAccepted(const QJsonObject &validation);

} // namespace zarn_batch
