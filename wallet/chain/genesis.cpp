/*
 * Decides what counts in signing and verifying an address proof and in the pool login. Each
 * function judges only its arguments and reports a refusal as false or an empty string, so the
 * caller must test the result before it signs or saves anything.
 */
#include "chain/genesis.h"

#include "common/zarnmainnet.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace zarn_genesis {

// A missing field falls back to a value that fails its test, so an incomplete reply is not
// accepted.
bool signatureAccepted(const QJsonObject &verification)
{
    return verification.value(QLatin1String("good")).toBool(false)
        && verification.value(QLatin1String("version")).toInteger(0) == 2
        && verification.value(QLatin1String("signature_type")) == QLatin1String("spend");
}

QString proof(const QString &address, const QString &message, const QString &signature)
{
    // A JSON object keeps its members sorted, which is the document's order.
    const QJsonObject document {
        { QStringLiteral("address"), address },
        { QStringLiteral("message"), message },
        { QStringLiteral("signature"), signature },
    };
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

bool challengeAccepted(const QString &challenge, const QString &address)
{
    // Anchored at both ends: "$" alone would let a final line break through.
    static const QRegularExpression nonce(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    // Empty parts are kept so that a doubled or trailing "|" changes the count: a valid challenge
    // with one more "|" at its end gives five parts and is refused.
    const QStringList parts = challenge.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    return parts.size() == 4 && !address.isEmpty() && parts.at(0) == QLatin1String("ZARN-MANA-POOL-LOGIN/1")
        && parts.at(1) == zarn_mainnet::genesis && parts.at(2) == address && nonce.match(parts.at(3)).hasMatch();
}

QString proofPath(const QUrl &destination)
{
    if (!destination.isLocalFile())
        return {};
    const QString path = destination.toLocalFile();
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? path : QString();
}

} // namespace zarn_genesis
