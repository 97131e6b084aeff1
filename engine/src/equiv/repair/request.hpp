// The engine's repair request: a program text repaired only in ways that can be checked. A
// proposed text is taken when it changes no more than the lines its diagnostics flag; the
// engine's own rules then run round by round, each edit held to the lines the rule declared.
// Every repair is recorded with its edit; a case that needs a decision ends the repairs and goes
// to the person with advice. The answer carries a verdict document on the final text.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "equiv/repair/rules.hpp"

namespace vop::equiv {

// Rounds of rules a request runs at most.
inline constexpr std::uint64_t repair_rounds_max = 64;

// The choices of a request: null and true give the defaults, an object its choices; anything
// else, and every bad member, is refused with [J022].
Result<RepairChoices> read_repair_choices(const nlohmann::ordered_json& choices);

// {"ok", "changed", "qasm", "repairs", "needs_person", "verdict"}, or a refusal ending in [J021]
// or [J022]. Keeps no state between calls.
Result<nlohmann::ordered_json> repair_program(std::string_view text, const nlohmann::ordered_json& choices);

}  // namespace vop::equiv
