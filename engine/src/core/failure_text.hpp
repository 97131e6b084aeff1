// The words of a failure caught as an exception where a thread or a kernel turns it into a
// result: memory that could not be had says so and what to change, as a state vector's own
// allocation failure does; any other failure keeps its own text.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace vop {

inline constexpr const char* memory_not_allocated =
    "the run needed memory that could not be allocated; give the job more memory, run fewer qubits or another method";

inline std::string exception_failure_text(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return memory_not_allocated;
    return e.what();
}

}  // namespace vop
