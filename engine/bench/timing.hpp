// Wall times of a piece of work run several times: the best run (the least disturbed by the
// rest of the machine) or the median one.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace vop_bench {

inline std::vector<double> run_times(const std::function<void()>& work, int repeats) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

inline double best_seconds(const std::function<void()>& work, int repeats) {
    const std::vector<double> times = run_times(work, repeats);
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

inline double median_seconds(const std::function<void()>& work, int repeats) {
    std::vector<double> times = run_times(work, repeats);
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace vop_bench
