/*
 * Limits how fast found shares go out, folds repeated notices into one line each, and cuts
 * received bytes into lines. The share limiter works on atomics, so threads can share it; the
 * notice batch and the line cutter take no lock, so calls on the same object must not overlap.
 */
#include "sharepace.h"

#include <QCoreApplication>

#include <algorithm>

namespace zarn_pool {

bool SharePace::admit(std::chrono::steady_clock::time_point now)
{
    using namespace std::chrono;
    const qint64 at = duration_cast<nanoseconds>(now.time_since_epoch()).count();
    const qint64 step = interval.count();
    const qint64 burst = step * (sharesPerSecond - 1);
    qint64 seen = next.load();
    for (;;) {
        const qint64 due = std::max(seen, at);
        // The step is 125 ms and the burst 875 ms. After a pause, eight shares at one instant see
        // a lead of 0, 125, up to 875 ms and pass; the ninth sees 1000 ms and is refused.
        if (due - at > burst) {
            ++refused;
            return false;
        }
        // A failed exchange loads the current value into seen, so the next round judges the share
        // afresh and two threads cannot claim the same slot.
        if (next.compare_exchange_weak(seen, due + step))
            return true;
    }
}

void SharePace::reset()
{
    next = 0;
    refused = 0;
}

QString pluralNotice(const QString &message)
{
    if (message == QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl přijat.")))
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíly přijaty."));
    if (message == QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíl odmítnut.")))
        return QString::fromUtf8(QT_TRANSLATE_NOOP("Runtime", "Podíly odmítnuty."));
    return message;
}

bool NoticeBatch::add(const QString &message, const QString &detail, int number)
{
    auto group = std::find_if(groups.begin(), groups.end(), [&message](const Group &g) { return g.message == message; });
    if (group == groups.end()) {
        // At the limit only a new message is dropped; a known one still counts.
        if (groups.size() >= kindLimit)
            return false;
        groups.append(Group { message, detail, 0, number, number });
        group = groups.end() - 1;
    }
    ++group->count;
    group->detail = detail;
    group->last = number;
    return true;
}

QList<NoticeBatch::Notice> NoticeBatch::take()
{
    QList<Notice> out;
    for (const Group &group : std::as_const(groups)) {
        // A group whose first or latest number is negative shows its last detail instead of a
        // range.
        const bool numbered = group.first >= 0 && group.last >= 0;
        if (group.count == 1) {
            out.append({ group.message, numbered ? QStringLiteral("#%1").arg(group.last) : group.detail });
            continue;
        }
        QString detail = QStringLiteral("%1×").arg(group.count);
        if (numbered)
            detail += QStringLiteral(" · #%1–#%2").arg(group.first).arg(group.last);
        else if (!group.detail.isEmpty())
            detail += QStringLiteral(" · ") + group.detail;
        out.append({ pluralNotice(group.message), detail });
    }
    groups.clear();
    return out;
}

PoolLines takeLines(QByteArray &buffer, qsizetype limit)
{
    PoolLines out;
    // Lines are cut out by position and the buffer shortened once at the
    // end: removing each line from the front would be quadratic in a burst
    // of short lines.
    qsizetype start = 0;
    for (qsizetype end = buffer.indexOf('\n'); end >= 0; end = buffer.indexOf('\n', start)) {
        // Length is measured before trimming. On overflow start stays put, so the overlong line
        // remains in the buffer.
        if (end - start > limit) {
            out.overflow = true;
            break;
        }
        const QByteArray line = QByteArray(buffer.constData() + start, end - start).trimmed();
        start = end + 1;
        if (!line.isEmpty())
            out.lines.append(line);
    }
    buffer.remove(0, start);
    if (buffer.size() > limit)
        out.overflow = true;
    return out;
}

} // namespace zarn_pool
