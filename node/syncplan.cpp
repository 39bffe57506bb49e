/*
 * Supplies the bisection step of the meeting-point search, the cap on a branch held in memory and
 * the strict check of the node's answer to a write.
 */
#include "syncplan.h"

#include <limits>

namespace zarn_peer {

qint64 probeHeight(qint64 lo, qint64 hi)
{
    // Rounds up: 10 and 13 give 12, 10 and 11 give 11.
    return lo + (hi - lo + 1) / 2;
}

bool branchFits(qsizetype rounds, qint64 bytes, qint64 size)
{
    // Subtraction keeps a large `size` from overflowing a sum.
    return rounds < branchRoundLimit && size <= branchBytesLimit - bytes;
}

bool confirmsWrite(const QJsonObject &result, qint64 nextHeight, const QString &lastBlock)
{
    const QJsonValue height = result.value(QLatin1String("next_height"));
    // toInteger() gives the default for a number that is not integral.
    const qint64 reported = height.isDouble() ? height.toInteger(-1) : -1;
    if (reported < 0 || reported > std::numeric_limits<qint64>::max() - 1 || reported != nextHeight)
        return false;
    return result.value(QLatin1String("last_block")) == QJsonValue(lastBlock);
}

} // namespace zarn_peer
