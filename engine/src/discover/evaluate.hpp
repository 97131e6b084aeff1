// Whether one candidate program does a specification's job: it takes the reference's inputs,
// reads at every size, keeps to the gate and connectivity rules and matches the reference at
// each size (same circuit, or same state). A pass gets its cost (weighted measures summed over
// the sizes), its two axis values and its strength (the weakest size's proof). A refusal is a
// `failure` text, never an error; a candidate that breaks only a rule is judged again without
// the rules, and what it would have been is attached as its `aberration`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/stop.hpp"
#include "discover/prepare.hpp"

namespace vop::discover {

struct Evaluation {
    bool verified = false;
    std::optional<std::string> strength;
    std::optional<std::string> failure;
    std::vector<Json> sizes;  // {"inputs", "verdict", "how", "measures"} per size checked
    std::optional<double> cost;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> axes;
    std::optional<Json> aberration;
};

struct PassResult {
    Evaluation evaluation;
    std::optional<Json> broke;  // {"kind": "gates", "gate"} or {"kind": "connectivity"}
};

// `stop_asked` is looked at before each size and inside each size's equivalence or state check:
// a stop ends the evaluation with the failure "cancelled".
PassResult evaluate_pass(const PreparedSpec& prepared, std::string_view source, bool enforce_rules,
                         const StopAsked& stop_asked = {});
Evaluation evaluate_candidate(const PreparedSpec& prepared, std::string_view source, const StopAsked& stop_asked = {});

// 2 for "exact", "state", "tableau", "rewrites"; 1 for "random"; 0 otherwise.
int strength_rank(std::string_view how);

// A cost as JSON: the number, or null when it is not finite.
Json cost_json(double cost);
Json evaluation_json(const Evaluation& evaluation);

}  // namespace vop::discover
