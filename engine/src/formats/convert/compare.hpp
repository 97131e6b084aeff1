// Whether the program read and the program read back after writing are the same program: a
// bound on the work first; straight programs through the equivalence ladder; otherwise step for
// step, and when the steps differ the outcome distributions of the debugger's branch tree.
// Never fails: every way out is an outcome object {"verdict", "how", "why"}.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formats/front_end.hpp"

namespace vop::formats {

inline constexpr std::uint32_t compare_max_qubits = 2048;
inline constexpr double compare_max_gates = 262144;
inline constexpr double compare_max_amplitudes = 4e9;

// One outcome object {"verdict", "how", "why"}.
Json compare_outcome(const char* verdict, const char* how, std::string why);

Json compare_converted(const Program& a, std::string_view a_text, const Program& b, std::string_view b_text);
// Final outcome bit strings to probabilities over every branch, or none when the tree cannot be
// had or does not add up to 1.
std::optional<std::map<std::string, double>> branch_distribution(std::string_view text);

}  // namespace vop::formats
