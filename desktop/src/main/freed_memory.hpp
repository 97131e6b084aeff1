// Giving the system back what a large call read and let go: the heap keeps freed pages for
// reuse, so a refused document of tens of megabytes would otherwise leave the program holding
// what its reading took, long after the answer.
#pragma once

#include <cstddef>

namespace vop::desktop {

// Arguments of this size or more are large: after such a call the freed pages go back.
inline constexpr std::size_t kLargeCallBytes = std::size_t{1} << 20;

// Returns the heap's free pages to the system when `argument_bytes` is large; otherwise nothing.
void give_back_after_call(std::size_t argument_bytes);

}  // namespace vop::desktop
