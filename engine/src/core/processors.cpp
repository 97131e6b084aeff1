/*
 * Counts the processors in the affinity mask, falls back to the hardware count when the mask
 * cannot be read, and keeps the first answer in a function-local static.
 */
#include "core/processors.hpp"

#include <sched.h>

#include <thread>

namespace vop {

namespace {

std::uint64_t processors_read_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::uint64_t>(count);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency answers 0 when it cannot tell.
    return hardware == 0 ? 1 : hardware;
}

}  // namespace

std::uint64_t logical_processor_count() {
    static const std::uint64_t count = processors_read_count();
    return count;
}

}  // namespace vop
