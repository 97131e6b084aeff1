// The constraints of an exercise stated as sentences in a locale, one line per constraint in a
// fixed order, for the lesson and for the course check; and the wording of one count bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vop::course {

using Json = nlohmann::ordered_json;

struct ConstraintLine {
    std::string kind;     // allow, count, t_count, two_qubit, no_smells, estimate, qubits, inject, keeps, unitary
    std::string subject;  // the gate of a count, the resource of an estimate, the input of inject
    std::string text;
};

// "exactly 2 cx", "at least 1 cx", "at most 4 cx", "between 1 and 3 cx"; empty when the bound
// has neither a whole-number "min" nor "max".
std::string count_bound_wording(const Json& bound, std::string_view gate, std::string_view locale);

std::vector<ConstraintLine> constraint_texts(const Json& constraints, std::string_view locale);

// The name of an estimate's resource ("Toffoli gates"), in the singular for a count of one.
std::string estimate_what_text(std::string_view locale, const std::string& what, std::string_view count);

// A bound's "max" as decimal digits when it is a non-negative integer, else "?".
std::string max_text(const Json& bound);

}  // namespace vop::course
