// How many processors this process may run on: its affinity mask's count, else the
// machine's, and at least 1. Read once, at the first call, and kept for the process's life
// (a worker is a process per job; asking the kernel on every run cost a system call each).
#pragma once

#include <cstdint>

namespace vop {

std::uint64_t logical_processor_count();

}  // namespace vop
