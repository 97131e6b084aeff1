#include "core/huge_page_allocator.hpp"

#include "core/huge_pages.hpp"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vop {

namespace {



// `bytes` in whole huge pages, or 0 past what a mapping can hold.
std::size_t whole_pages(std::size_t bytes) {
    return bytes > std::size_t(-1) - 2 * kHugePageBytes ? 0 : (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

}  // namespace

#if defined(__linux__)

void* map_huge_block(std::size_t bytes) noexcept {
    const std::size_t size = whole_pages(bytes);
    if (size == 0) return nullptr;
    // One huge page more than asked, so an aligned start lies within; the ends are returned.
    const std::size_t mapped = size + kHugePageBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto from = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (from + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    if (start > from) munmap(raw, start - from);
    const std::uintptr_t end = start + size;
    if (from + mapped > end) munmap(reinterpret_cast<void*>(end), from + mapped - end);
    advise_huge_pages(reinterpret_cast<void*>(start), size);
    return reinterpret_cast<void*>(start);
}

void unmap_huge_block(void* block, std::size_t bytes) noexcept {
    if (block) munmap(block, whole_pages(bytes));
}

#else

void* map_huge_block(std::size_t bytes) noexcept { return std::malloc(bytes); }
void unmap_huge_block(void* block, std::size_t) noexcept { std::free(block); }

#endif

}  // namespace vop
