// The operating system's random source (getrandom), for keys, tokens and unguessable names.
#pragma once

#include <cstddef>

namespace vop::shell {

// Fills the bytes; 0 or the errno of the source's failure.
int random_bytes(void* out, std::size_t size);

}  // namespace vop::shell
