#pragma once

// The rest a hashing thread owes under a duty limit. Hashing earns rest in
// proportion to the time it took; the rest is taken only once enough of it
// is owed, because every pause costs the thread CPU time of its own (the
// sleep call, the timer, the switches out and back in) that the clock counts
// as rest: after batches of a fraction of a millisecond that cost alone
// would push the share of a core used well past the duty.

#include <chrono>

namespace zarn_pool {

class DutyLimit
{
public:
    // Owed rest below this is carried over to the next batches.
    static constexpr std::chrono::nanoseconds minimumRest = std::chrono::milliseconds(2);
    // A late wake-up is repaid by later pauses, but never by more than this.
    static constexpr std::chrono::nanoseconds creditLimit = std::chrono::milliseconds(100);

    // Hashing for busy at duty percent: rest busy x (100 - duty) / duty is
    // owed. Duty 100 and above owes nothing, and so does a duty below 1.
    void worked(std::chrono::nanoseconds busy, int duty);
    // How long to rest now: nothing while less than minimumRest is owed,
    // else all that is owed.
    std::chrono::nanoseconds due() const;
    // Rest actually taken: what the thread slept beyond what it owed is
    // credit (at most creditLimit) that later hashing works off first.
    void rested(std::chrono::nanoseconds slept);
    std::chrono::nanoseconds owed() const { return balance; }

private:
    std::chrono::nanoseconds balance { 0 };
};

} // namespace zarn_pool
