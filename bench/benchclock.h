#pragma once

// The clock of the benchmarks.

#include <QElapsedTimer>
#include <QtNumeric>

#include <algorithm>
#include <array>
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

// Milliseconds of each run, the medians of rounds in which the runs take
// turns, so that a machine that changes its pace during the benchmark
// weighs on the runs and their baseline alike.
template <typename... Runs> std::array<double, sizeof...(Runs)> medians(int rounds, const Runs &...runs)
{
    std::array<std::vector<double>, sizeof...(Runs)> times;
    QElapsedTimer clock;
    for (int round = 0; round < rounds; ++round) {
        size_t index = 0;
        ((clock.start(), runs(), times[index++].push_back(double(clock.nsecsElapsed()) / 1e6)), ...);
    }
    std::array<double, sizeof...(Runs)> result;
    for (size_t index = 0; index < times.size(); ++index) {
        std::sort(times[index].begin(), times[index].end());
        result[index] = times[index].at(times[index].size() / 2);
    }
    return result;
}

} // namespace zarn_bench
