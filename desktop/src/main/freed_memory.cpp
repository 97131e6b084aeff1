/*
 * Trims the heap after calls of 1 MiB or more; without glibc it does nothing.
 */
#include "main/freed_memory.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vop::desktop {

void give_back_after_call(std::size_t argument_bytes) {
    if (argument_bytes < kLargeCallBytes) return;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vop::desktop
