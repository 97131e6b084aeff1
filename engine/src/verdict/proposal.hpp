// A proposed program text held against its edit locks, change by change: each run of the line
// diff between the base and the proposal with the locks it breaks (held lines, or a change
// elsewhere to what a name they use means or to the comments and blocks around them, which
// decide whether, how often and on what they run; the region asked for, held qubit declarations,
// avoided texts, avoided or unlisted gates). The proposal is read
// as a program only when a gate rule asks for it. Never fails; keeps no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/context.hpp"
#include "verdict/lock_request.hpp"

namespace vop::verdict {

// {"ok", "changes": [{"index", "line", "breaches": [{"rule", "why"}]}], "allowed", "held",
// "unread"}.
Json check_proposal(std::string_view base, std::string_view proposal, const Locks& locks,
                    const qasm::ProgramInputs& inputs);

// The names joined by ", ".
std::string joined_names(const std::vector<std::string>& names);

// The text's runs of white space made one space, its ends dropped.
std::string normalise_white_space(std::string_view text);

}  // namespace vop::verdict
