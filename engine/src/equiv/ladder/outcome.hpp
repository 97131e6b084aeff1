// The one answer of every equivalence check: "verdict", "how", "why", then "global_phase" (the
// phase in units of π, where the rung measured it) and "distance" (what the state-vector rungs
// measured between the outputs) or "steps" (the rewrite proof's count), in that order. Callers
// read "verdict" and "how"; an absent "how" reads as "none". "equivalent" means equal to the
// rounding of doubles; "approximately equivalent" is a pair that passes the overlap floor but
// is measurably apart, which no caller takes as equal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vop::equiv {

using Json = nlohmann::ordered_json;

// {"verdict", "how", "why"}.
Json equivalence_outcome(std::string_view verdict, std::string_view how, std::string why);

// The same with "global_phase" appended: null when the phase is not finite.
Json equivalence_outcome(std::string_view verdict, std::string_view how, std::string why, double global_phase);

// The same with "distance" appended: null when it is not finite.
Json with_distance(Json outcome, double distance);

// "unchecked" by "none".
inline Json unchecked_outcome(std::string why) { return equivalence_outcome("unchecked", "none", std::move(why)); }

// The outcome's "verdict", or the empty text when it has none.
std::string outcome_verdict(const Json& outcome);

// The outcome's "how", or "none" when it has none.
std::string outcome_how(const Json& outcome);

// "equivalent" by a rung that proves it: "tableau", "exact", "rewrites" or "state" (the last
// for the same prepared state).
bool outcome_proves_equal(const Json& outcome);

// A number with exactly `decimals` digits after the point, as the messages write them
// ("0.500000", "-0.2500").
std::string fixed_text(double value, int decimals);

}  // namespace vop::equiv
