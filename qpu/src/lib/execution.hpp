// The execution statement a built-in client gives for a job: the members its request body
// sends, the values at the client's setting pointers, its fixed settings, the five switches,
// whether the program runs verbatim, and the client's one-sentence note.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "lib/provider_error.hpp"

namespace vop::qpu {

// In the order mitigation, twirling, decoupling, remapping, optimisation.
using ExecutionSwitches = std::array<const char*, 5>;

// "stated_by", "sent" {"fields", "settings"}, "verbatim", "note", then the five switches.
Json execution_record(const Json& body, const std::vector<std::string>& pointers,
                      const std::vector<std::pair<std::string, Json>>& fixed, const ExecutionSwitches& switches,
                      bool verbatim, const std::string& note);

}  // namespace vop::qpu
