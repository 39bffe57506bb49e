#pragma once

#include <QJsonObject>
#include <QString>

// The pure rules of one synchronisation plan: where the meeting-point search
// probes next, whether the local node confirmed a write, and how much of an
// unwritten branch may be held before anything reaches the node.
namespace zarn_peer {

// A branch that replaces local blocks is gathered whole before the node sees
// it; these bound what a peer can make the wallet hold in memory.
constexpr qsizetype branchRoundLimit = 512;
constexpr qint64 branchBytesLimit = 67108864;
// A peer whose plan failed is not asked for its tip for this long.
constexpr qint64 peerBackoffMs = 30000;

// The header height probed next when the chains are known to agree at `lo`
// and the meeting point lies at most at `hi`: the upper middle, so that the
// search always moves (it is greater than `lo` whenever `lo` < `hi`).
qint64 probeHeight(qint64 lo, qint64 hi);

// Whether one more round of `size` hexadecimal characters still fits a branch
// that already holds `rounds` rounds and `bytes` characters.
bool branchFits(qsizetype rounds, qint64 bytes, qint64 size);

// Whether the node's answer to a round import or branch adoption reports
// exactly the tip the plan expects: "next_height" a whole JSON number equal
// to `nextHeight` and "last_block" the string `lastBlock`.
bool confirmsWrite(const QJsonObject &result, qint64 nextHeight, const QString &lastBlock);

} // namespace zarn_peer
