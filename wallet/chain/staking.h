#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The decisions of staking, apart from the calls that feed them: when the
// chain allows staking, which terms a deposit may have, how the child's
// list of positions becomes the stake rows, and which row a withdrawal takes.
namespace zarn_staking {

// The staking activation height; the highest block must be at least this
// high, so the network's block count must exceed it.
inline constexpr int activationHeight = 10000;

// Whether staking operations may run: the wallet is in step and the block
// count is past the activation height.
bool synchronized(bool syncReady, qint64 networkBlockCount);

// The deposit terms in days: 10, 30, 90, 180 and 365.
bool termAllowed(int days);

struct Positions
{
    QVariantList rows; // "id", "output", "amount", "days", "withdrawal"
    bool active = false;
};

// The stake rows of a "zarn_stakes" result, in the child's order; elements
// without a deposit id of 64 lowercase hexadecimal digits, a non-negative
// output index, a positive principal and a positive term, or with a
// withdrawal id that is neither empty nor such an id, are left out.
Positions positions(const QJsonObject &result);

// The first row of `deposit` and `output` that has not been withdrawn.
std::optional<QVariantMap> openPosition(const QVariantList &rows, const QString &deposit, int output);

} // namespace zarn_staking
