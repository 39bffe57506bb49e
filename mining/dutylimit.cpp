/*
 * Keeps a signed balance of rest: worked adds to it, due reports it once large enough, and rested
 * subtracts, leaving limited credit below zero.
 */
#include "dutylimit.h"

#include <algorithm>

namespace zarn_pool {

void DutyLimit::worked(std::chrono::nanoseconds busy, int duty)
{
    if (duty < 1 || duty >= 100 || busy <= std::chrono::nanoseconds::zero())
        return;
    // At duty 25, 3 ms of hashing owes 9 ms.
    balance += busy * (100 - duty) / duty;
}

std::chrono::nanoseconds DutyLimit::due() const
{
    return balance >= minimumRest ? balance : std::chrono::nanoseconds::zero();
}

void DutyLimit::rested(std::chrono::nanoseconds slept)
{
    balance = std::max(balance - slept, -creditLimit);
}

} // namespace zarn_pool
