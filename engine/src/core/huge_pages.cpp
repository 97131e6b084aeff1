/*
 * Turns a buffer's byte range into page-aligned madvise calls, rounding the start up and the end
 * down so that no byte outside the buffer is covered, and ignores the result because both calls
 * are only hints.
 */
#include "core/huge_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vop {

void advise_huge_pages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = kHugePageBytes;
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    // With 2 MiB pages, 5 MiB starting at 1 MiB gives begin 2 MiB and end 6 MiB: two huge pages.
    const std::uintptr_t begin = (from + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (from + bytes) & ~(huge - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void back_pages_now(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t page = 4096;
    if (bytes < (std::size_t{64} << 10)) return;
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (from + page - 1) & ~(page - 1);
    const std::uintptr_t end = (from + bytes) & ~(page - 1);
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace vop
