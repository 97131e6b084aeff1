// The `locks` command: "held" shows the lines and gate steps a program's lock markers hold,
// "brief" turns the locks into sentences for whoever writes a proposal, and "check" holds a
// proposal against the base and the lock request. Answers compact JSON text, or a message in
// its place. Synchronous, stateless.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vop::verdict {

Result<std::string> locks(const std::string& name, std::string_view args);

}  // namespace vop::verdict
