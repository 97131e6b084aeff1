// A program's answer checks judged on one state, each with its sentence for the user; and the
// edit distance the reader uses to suggest the statement a misspelt word meant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "landscape/program/model.hpp"

namespace vop::landscape {

struct CheckResult {
    std::string message;
    std::string kind;  // "different", "permutation", "balance" or "matches"
    bool passed = false;
};

const char* check_kind_name(const CheckLine& line);

// The line fits the state (the reader checks every line against the program's variables).
CheckResult evaluate_check_line(const CheckLine& line, const State& state);

struct WordDistance {
    std::string candidate;
    std::size_t distance = 0;
};

// Levenshtein distance counted in Unicode scalar values.
WordDistance word_distance(std::string_view word, std::string_view candidate);

}  // namespace vop::landscape
