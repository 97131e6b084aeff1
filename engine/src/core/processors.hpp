// How many processors this process may run on: its affinity mask's count, else the
// machine's, and at least 1.
#pragma once

#include <cstdint>

namespace vop {

std::uint64_t logical_processor_count();

}  // namespace vop
