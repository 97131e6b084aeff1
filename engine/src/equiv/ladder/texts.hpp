// Two OpenQASM texts compared by the ladder: the engine side of the `equivalent` command. A text
// that does not read is an "unchecked" outcome naming it; both are read before either refusal.
#pragma once

#include <string_view>

#include "equiv/ladder/outcome.hpp"

namespace vop::equiv {

Json check_equivalent_texts(std::string_view first, std::string_view second);

}  // namespace vop::equiv
