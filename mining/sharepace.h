#pragma once

// How the pool client keeps a pool that hands out too easy work from setting
// its pace. A share is worth submitting only as long as the pool can use it;
// at a difficulty this machine beats at every few hashes the threads would
// find thousands a second, and sending each one (and reporting each answer)
// would swamp the pool, the connection and the window. Shares beyond the
// pace are dropped and the pool is told nothing; the pool client reports the
// easy pool once per connection instead.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>

namespace zarn_pool {

// A token bucket shared by the hashing threads, lock-free: at most
// sharesPerSecond shares a second on average, with bursts of as many.
class SharePace
{
public:
    static constexpr int sharesPerSecond = 8;
    static constexpr std::chrono::nanoseconds interval = std::chrono::nanoseconds(1000000000 / sharesPerSecond);

    // True when a share found at `now` may be submitted; any thread.
    bool admit(std::chrono::steady_clock::time_point now);
    // Shares refused since the last reset.
    quint64 withheld() const { return refused; }
    void reset();

private:
    // The theoretical arrival time of the next share, in nanoseconds of the
    // steady clock: the bucket is full when it lies in the past.
    std::atomic<qint64> next { 0 };
    std::atomic<quint64> refused { 0 };
};

// What the pool client shows of the share results and pool messages of one
// moment: notices of the same message collapse into one line, so the log
// gets a line per kind and second however fast the pool answers.
class NoticeBatch
{
public:
    struct Notice
    {
        QString message;
        QString detail;
        bool operator==(const Notice &) const = default;
    };

    // Kinds gathered at once; a pool that sends ever new texts loses the
    // ones beyond this until the next take.
    static constexpr int kindLimit = 16;

    // number: the running number of a share (shown as "#number"), or -1.
    // False when the notice was dropped (kindLimit).
    bool add(const QString &message, const QString &detail, int number = -1);
    bool isEmpty() const { return groups.isEmpty(); }
    // One notice per message, in the order of their first arrival: a single
    // one as it came; several as the plural message with the count, then the
    // range of numbers or the last detail ("Podíly přijaty." · "12× ·
    // #302–#313").
    QList<Notice> take();

private:
    struct Group
    {
        QString message;
        QString detail;
        int count = 0;
        int first = -1;
        int last = -1;
    };
    QList<Group> groups;
};

// The message that stands for several of `message`.
QString pluralNotice(const QString &message);

// The pool's lines in a receive buffer. Whole lines are taken out of
// `buffer`, trimmed, blank ones skipped; what follows the last line end
// stays for the next read. A line (or an unfinished rest) longer than
// lineLimit bytes makes `overflow` true and the lines after it are not
// taken.
struct PoolLines
{
    QList<QByteArray> lines;
    bool overflow = false;
};
inline constexpr qsizetype lineLimit = 131072;
PoolLines takeLines(QByteArray &buffer, qsizetype limit = lineLimit);

} // namespace zarn_pool
