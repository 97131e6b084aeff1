/*
 * Fills a buffer from the kernel's random source, resuming after short reads and signals; returns
 * 0, or the errno of the call that failed.
 */
#include "shell/random.hpp"

#include <sys/random.h>

#include <cerrno>

namespace vop::shell {

int random_bytes(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace vop::shell
