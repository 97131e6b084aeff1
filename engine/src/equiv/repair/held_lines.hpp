// A proposed program text accepted only as a change of flagged lines: the line changes that turn
// the program into the proposal (a longest common subsequence of lines, common ends trimmed
// first), each of which must replace or remove a flagged line or add a line directly beside one.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace vop::equiv {

// One change at program line `line`: a line that goes (`before`), one that comes (`after`), or
// both for a replaced line.
struct LineChange {
    std::optional<std::string> before;
    std::optional<std::string> after;
    std::uint64_t line = 0;

    friend bool operator==(const LineChange&, const LineChange&) = default;
};

// Most cells of the comparison table: a proposal beyond it rewrites rather than repairs.
inline constexpr std::uint64_t held_lines_max_cells = 4000000;

// The changes in top-to-bottom order (empty for equal texts), or a refusal ending in [J021].
Result<std::vector<LineChange>> held_to_flagged_lines(std::string_view program, std::string_view proposal,
                                                      const std::set<std::uint64_t>& flagged);

// [{"line", "before", "after"}, ...], absent texts as null.
nlohmann::ordered_json changes_json(const std::vector<LineChange>& changes);

}  // namespace vop::equiv
