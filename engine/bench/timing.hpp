// Wall times of a piece of work run several times: the best run (the least disturbed by the
// rest of the machine) or the median one; two pieces taken in turns, so a change in the machine's
// load falls on both alike.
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

inline double median_of(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `work` and `floor` run in turns, `rounds` times each, each giving the seconds it measured of
// itself (so what it sets up is left out): the median of each, and the median of the rounds' own
// ratios (work over the floor run just before it).
struct InTurns {
    double work_median = 0.0, floor_median = 0.0, ratio_median = 0.0;
    std::vector<double> ratios;
};

inline InTurns in_turns_timed(const std::function<double()>& work, const std::function<double()>& floor, int rounds) {
    std::vector<double> works, floors;
    InTurns turns;
    for (int i = 0; i < rounds; ++i) {
        floors.push_back(floor());
        works.push_back(work());
        turns.ratios.push_back(floors.back() > 0.0 ? works.back() / floors.back() : 0.0);
    }
    turns.work_median = median_of(works);
    turns.floor_median = median_of(floors);
    turns.ratio_median = median_of(turns.ratios);
    return turns;
}

// The same, each timed whole.
inline InTurns in_turns(const std::function<void()>& work, const std::function<void()>& floor, int rounds) {
    return in_turns_timed([&] { return run_times(work, 1).front(); }, [&] { return run_times(floor, 1).front(); },
                          rounds);
}

}  // namespace vop_bench
