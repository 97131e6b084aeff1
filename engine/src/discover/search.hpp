// The seeded blind search: each iteration draws a cell holder, changes its text a line at a
// time (remove, copy, exchange with the next, another gate, an index shifted, operands
// swapped) and judges the result, until the budget's evaluations or seconds are spent. Every
// choice comes from one SplitMix64 stream, so a seed gives the same candidates again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discover/judge.hpp"

namespace vop::discover {

struct SearchOptions {
    const SigningKey* key = nullptr;
    std::uint64_t seed = 0;
    std::uint64_t max_mutations = 2;  // 0 counts as 1
    // When given, every text judging evaluated (duplicates left out), for a caller that times them.
    std::vector<std::string>* evaluated = nullptr;
    // Looked at before each evaluation (and between the sizes of one); true ends the search.
    StopAsked stop_asked{};
};

// The most evaluations one search may be asked for: each may take long, and the page asks a
// few dozen at a time, so a larger count is refused rather than left running for hours.
inline constexpr std::uint64_t max_search_evaluations = 1000;
// The refusal of a larger count.
std::string search_evaluations_refusal(std::uint64_t asked);

void search_discoveries(const PreparedSpec& prepared, Archive& archive, const SearchOptions& options,
                        std::chrono::steady_clock::time_point start, std::vector<std::string>& kept);

// Whether the search may change this line (a gate statement, not a declaration, a
// measurement, an assignment or a block).
bool is_mutable_line(std::string_view line);

// One change attempt on a text, its draws taken from `state`; `gates` is the specification's
// list as written (empty: every replacement allowed). Gives the text unchanged when nothing
// changed.
std::string mutate_once(std::string_view text, std::uint64_t& state, const std::vector<std::string>& gates);

}  // namespace vop::discover
