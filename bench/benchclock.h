#pragma once

// The clock of the benchmarks.

#include <QElapsedTimer>
#include <QtNumeric>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace zarn_bench {

// Milliseconds of one run, the median of the rounds. A run that returns a
// bool reports with false that it failed, and the figure is then NaN.
template <typename Run> double median(int rounds, const Run &run)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        clock.start();
        if constexpr (std::is_same_v<decltype(run()), bool>) {
            if (!run())
                return qQNaN();
        } else {
            run();
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace zarn_bench
