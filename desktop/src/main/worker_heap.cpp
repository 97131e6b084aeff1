#include "main/worker_heap.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/huge_pages.hpp"

namespace vop::desktop {

namespace {

// The heap's first part, reserved at once: room for a large job's strings and tables. Untouched
// pages cost nothing; touched ones past its first stretch are backed two megabytes at a time
// where the system allows. The first stretch keeps small pages: a small job touches only a few
// of them, where one huge page would cost it the clearing of two megabytes.
constexpr std::size_t first_part = std::size_t{256} << 20;
constexpr std::size_t small_pages = std::size_t{8} << 20;

}  // namespace

void prepare_worker_heap() {
#if defined(__GLIBC__)
    // Blocks up to the largest the heap may serve come from it (larger ones, such as a state
    // vector, are mapped apart and given back when freed); what is freed stays for reuse.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The heap grown by its first part at once, marked for huge pages, and left free for the job.
    mallopt(M_TOP_PAD, static_cast<int>(first_part));
    void* block = std::malloc(std::size_t{1} << 20);
    void* end = sbrk(0);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const auto top = reinterpret_cast<std::uintptr_t>(end);
    // Only when the block came from the part just grown (a heap that could not grow is mapped
    // elsewhere, and is left as it is).
    if (block != nullptr && end != reinterpret_cast<void*>(-1) && start < top && top - start <= first_part + (2u << 20)) {
        // Only a hint: without huge pages the heap works as before.
        if (top - start > small_pages) advise_huge_pages(static_cast<char*>(block) + small_pages, top - start - small_pages);
    }
    std::free(block);
    mallopt(M_TOP_PAD, 128 << 10);
#endif
}

}  // namespace vop::desktop
