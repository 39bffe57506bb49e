#pragma once

// The clock of the benchmarks.

#include <QElapsedTimer>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarn_bench {

// The median of the figures that are numbers: the middle one, or the mean
// of the two in the middle; NaN when there is none.
inline double median(std::vector<double> values)
{
    std::erase_if(values, [](double value) { return qIsNaN(value); });
    if (values.empty())
        return qQNaN();
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
    return median(std::move(times));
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
    for (size_t index = 0; index < times.size(); ++index)
        result[index] = median(std::move(times[index]));
    return result;
}

} // namespace zarn_bench
