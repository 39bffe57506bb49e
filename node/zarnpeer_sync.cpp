// The synchronisation run: one plan against the best peer finds where the
// two chains meet, moves the peer's chain into the offline local node in
// whole HTP rounds and checks the local tip at the end.
//
// Crash and failure rule: every round or branch the node confirmed stays
// written; a failure only drops the plan (and the branch it gathered but did
// not write) and keeps its peer away for a while. Nothing is undone, because
// the node itself only ever accepted whole, checked rounds.

#include "syncplan.h"
#include "zarnpeer_p.h"

#include <QDateTime>

#include <algorithm>

void ZarnPeer::Impl::startPlan(const Candidate &best, const zarn_peer::Head &local)
{
    auto plan = std::make_shared<Plan>();
    plan->peer = best.peerUrl;
    plan->candidate = best.head;
    plan->origin = local;
    plan->nextHeight = local.height;
    plan->lastBlock = local.hash;
    publish(false, ZarnPeer::trStatus("Ověřuji a stahuji celá HTP kola…"));
    // A longer local chain with less work: the meeting point lies at or below
    // the peer's tip, so no tip probe is needed.
    if (plan->origin.height > plan->candidate.height) {
        common(plan, 0, plan->candidate.height - 1);
        return;
    }
    peerHeader(plan->peer, plan->origin.height - 1, [this, plan](const zarn_peer::Head &head, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        // The peer's chain holds the local tip: extend it as the plan stands.
        if (head.hash == plan->lastBlock) {
            nextRound(plan);
            return;
        }
        common(plan, 0, std::min(plan->candidate.height, plan->origin.height) - 1);
    });
}

void ZarnPeer::Impl::failPlan(const std::shared_ptr<Plan> &plan, const StatusText &message)
{
    backoffUntil.insert(plan->peer, QDateTime::currentMSecsSinceEpoch() + zarn_peer::peerBackoffMs);
    noteOutcome(plan->peer, message);
    syncBusy = false;
    publish(false, message);
    syncTimer.start(1000);
}

void ZarnPeer::Impl::localHeader(qint64 height, HeadCallback done)
{
    rpc(
        QStringLiteral("get_block_header_by_height"),
        { { QStringLiteral("height"), height } },
        [height, done](const QJsonObject &result, const StatusText &error) {
            if (!error.isEmpty()) {
                done({}, error);
                return;
            }
            zarn_peer::Head head;
            if (!zarn_peer::parseHeader(result.value(QLatin1String("block_header")).toObject(), head)
                || head.height != height + 1) {
                done({}, ZarnPeer::trStatus("Neplatná místní hlavička."));
                return;
            }
            done(head, StatusText());
        },
        localReadTimeoutMs);
}

void ZarnPeer::Impl::common(std::shared_ptr<Plan> plan, qint64 lo, qint64 hi)
{
    if (lo >= hi) {
        boundary(plan, lo + 1, 0);
        return;
    }
    const qint64 mid = zarn_peer::probeHeight(lo, hi);
    // Strictly one after the other: the peer first, then the local node.
    peerHeader(plan->peer, mid, [this, plan, lo, hi, mid](const zarn_peer::Head &remoteHead, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        localHeader(
            mid, [this, plan, lo, hi, mid, remoteHead](const zarn_peer::Head &localAtMid, const StatusText &error) {
                if (!error.isEmpty()) {
                    failPlan(plan, error);
                    return;
                }
                if (localAtMid.hash == remoteHead.hash)
                    common(plan, mid, hi);
                else
                    common(plan, lo, mid - 1);
            });
    });
}

void ZarnPeer::Impl::boundary(std::shared_ptr<Plan> plan, qint64 start, int attempt)
{
    localHeader(start - 1, [this, plan, start, attempt](const zarn_peer::Head &below, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        const QJsonObject params {
            { QStringLiteral("start_height"), start },
            { QStringLiteral("previous_block"), below.hash },
        };
        rpc(
            QStringLiteral("get_zarn_round"),
            params,
            [this, plan, start, attempt, below](const QJsonObject &, const StatusText &error) {
                if (error.isEmpty()) {
                    plan->nextHeight = start;
                    plan->lastBlock = below.hash;
                    plan->replaceCount = plan->origin.height - start;
                    nextRound(plan);
                    return;
                }
                // Rounds are two or three blocks long, so a round starts at
                // most two blocks below the meeting point.
                if (attempt <= 1 && start >= 2) {
                    boundary(plan, start - 1, attempt + 1);
                    return;
                }
                failPlan(plan, ZarnPeer::trStatus("Společný předek není na hranici úplného HTP kola."));
            },
            localReadTimeoutMs);
    });
}

void ZarnPeer::Impl::nextRound(std::shared_ptr<Plan> plan)
{
    if (plan->nextHeight == plan->candidate.height) {
        finalCheck(plan);
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("height"), QString::number(plan->nextHeight));
    query.addQueryItem(QStringLiteral("parent"), plan->lastBlock);
    remote(plan->peer, QStringLiteral("round"), query, [this, plan](const QJsonObject &reply, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        QJsonObject round;
        qint64 next = 0;
        QString last;
        qint64 size = 0;
        if (!zarn_peer::readRound(reply, plan->nextHeight, plan->candidate, round, next, last, size)) {
            failPlan(plan, ZarnPeer::trStatus("Peer vrátil neúplné HTP kolo nebo změnil větev."));
            return;
        }
        if (plan->replaceCount == 0) {
            commit(plan, round, next, last, false);
            return;
        }
        if (!zarn_peer::branchFits(plan->rounds.size(), plan->bytes, size)) {
            failPlan(plan, ZarnPeer::trStatus("Větev překročila bezpečné okno 512 kol / 64 MiB."));
            return;
        }
        plan->rounds.append(round);
        plan->bytes += size;
        if (next == plan->candidate.height) {
            // readRound already matched the candidate's hash at its tip.
            commit(plan, {}, next, last, true);
            return;
        }
        // The peer confirms that the branch gathered so far is still its
        // chain, and tells the work it carries.
        peerHeader(plan->peer, next - 1, [this, plan, next, last](const zarn_peer::Head &head, const StatusText &error) {
            if (!error.isEmpty() || head.hash != last) {
                failPlan(plan, ZarnPeer::trStatus("Peer změnil rozpracovanou větev."));
                return;
            }
            if (head.outranks(plan->origin)) {
                commit(plan, {}, next, last, true);
                return;
            }
            plan->nextHeight = next;
            plan->lastBlock = last;
            nextRound(plan);
        });
    });
}

void ZarnPeer::Impl::commit(
    std::shared_ptr<Plan> plan, QJsonObject round, qint64 nextHeight, const QString &lastBlock, bool branch)
{
    auto confirmed = [this, plan, nextHeight, lastBlock, branch](const QJsonObject &result, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        if (!zarn_peer::confirmsWrite(result, nextHeight, lastBlock)) {
            failPlan(plan, ZarnPeer::trStatus("Nesouhlasí potvrzení místního zápisu HTP kola."));
            return;
        }
        plan->nextHeight = nextHeight;
        plan->lastBlock = lastBlock;
        if (branch) {
            plan->replaceCount = 0;
            plan->rounds = {};
            plan->bytes = 0;
        }
        // The work stays as last checked until the next local tip check.
        localHead.height = nextHeight;
        localHead.hash = lastBlock;
        // Only the height the local node itself accepted is shown: the
        // peer's claimed tip is backed by nothing until the final check.
        publish(false, ZarnPeer::trStatus("Ověřuji HTP kola: místní uzel přijal %1 bloků.").arg(nextHeight));
        nextRound(plan);
    };
    if (!branch) {
        rpc(QStringLiteral("import_zarn_round"), round, confirmed, importTimeoutMs);
        return;
    }
    const QJsonObject params {
        { QStringLiteral("expected_tip"), plan->origin.hash },
        { QStringLiteral("candidate_tip"), lastBlock },
        { QStringLiteral("rounds"), plan->rounds },
    };
    rpc(QStringLiteral("adopt_zarn_branch"), params, confirmed, adoptTimeoutMs);
}

void ZarnPeer::Impl::finalCheck(std::shared_ptr<Plan> plan)
{
    localTip([this, plan](const zarn_peer::Head &head, const StatusText &error) {
        if (!error.isEmpty()) {
            failPlan(plan, error);
            return;
        }
        // The peer's claimed work is checked here against what the local
        // node computed itself from the blocks it accepted.
        if (!(head == plan->candidate)) {
            failPlan(plan, ZarnPeer::trStatus("Nezávisle ověřená práce nebo vrchol řetězce nesouhlasí."));
            return;
        }
        settle();
    });
}
