// The commands that study programs rather than run them: `taste` (the taste model), `novelty`
// (a design against the known constructions and given programs) and `converge` (a cohort's
// diversity, a history's convergence on a model's proposals). Each answers the engine's
// document as compact JSON text, or the error object.
#pragma once

#include <optional>

#include "main/dispatcher.hpp"
#include "main/json_text.hpp"
#include "taste/novelty/measure.hpp"

namespace vop::desktop {

// The next element from `at` that is an object with a string "name" and a string "qasm";
// nothing at the end of the array. `at` is left after the element given.
std::optional<taste::NamedProgram> read_named_program(Json::const_iterator& at, Json::const_iterator end);

// "next" weighs every pair of candidates: it runs on the blocking pool, and `cancel` ends it.
bool taste_runs_long(const CallArgs& args);
shell::CommandReply taste_body(Caldra& caldra, const CallArgs& args);
shell::CommandReply novelty_command(Caldra&, const CallArgs& args);
shell::CommandReply converge_command(Caldra&, const CallArgs& args);

}  // namespace vop::desktop
