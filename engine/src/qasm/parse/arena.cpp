// The arena's blocks: each is twice the one before, from 64 KiB up to 8 MiB, so a small
// program takes little and a large one a few dozen blocks. Blocks of 2 MiB and more are
// mapped on their own, starting on a huge page: a block that straddles huge pages leaves its
// ends on small pages, whose first touches cost several times as much a byte.
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/huge_pages.hpp"
#include "qasm/parse/arena.hpp"

namespace vop::qasm {

namespace {

constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kLargestBlock = std::size_t{1} << 23;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::atomic<std::size_t> g_mapped{0};

void* map_block(std::size_t size) {
#if defined(__linux__)
    const std::size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto from = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t at = (from + kHugePage - 1) & ~(kHugePage - 1);
    if (at > from) munmap(raw, at - from);
    if (from + span > at + size) munmap(reinterpret_cast<void*>(at + size), from + span - (at + size));
    advise_huge_pages(reinterpret_cast<void*>(at), size);
    g_mapped.fetch_add(size, std::memory_order_relaxed);
    return reinterpret_cast<void*>(at);
#else
    return ::operator new(size);
#endif
}

void unmap_block(void* block, std::size_t size) {
#if defined(__linux__)
    munmap(block, size);
    g_mapped.fetch_sub(size, std::memory_order_relaxed);
#else
    (void)size;
    ::operator delete(block);
#endif
}

}  // namespace

std::size_t arena_mapped_bytes() { return g_mapped.load(std::memory_order_relaxed); }

void Arena::release(Block* blocks) {
    for (Block* block = blocks; block != nullptr;) {
        Block* next = block->next;
        if (block->bytes >= kHugePage) {
            unmap_block(block, block->bytes);
        } else {
            ::operator delete(static_cast<void*>(block));
        }
        block = next;
    }
}

Arena::~Arena() { release(blocks_); }

void Arena::rewind() {
    if (blocks_ == nullptr) return;
    release(blocks_->next);
    blocks_->next = nullptr;
    reserved_ = blocks_->bytes;
    cursor_ = reinterpret_cast<std::uintptr_t>(blocks_) + sizeof(Block);
    limit_ = reinterpret_cast<std::uintptr_t>(blocks_) + blocks_->bytes;
}

void* Arena::allocate_slow(std::size_t bytes, std::size_t align) {
    std::size_t size = blocks_ == nullptr ? kFirstBlock : std::min(2 * blocks_->bytes, kLargestBlock);
    const std::size_t needed = sizeof(Block) + bytes + align;
    if (size < needed) size = needed;
    if (size >= kHugePage) size = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = size >= kHugePage ? map_block(size) : ::operator new(size);
    Block* block = static_cast<Block*>(memory);
    block->next = blocks_;
    block->bytes = size;
    blocks_ = block;
    reserved_ += size;
    cursor_ = reinterpret_cast<std::uintptr_t>(memory) + sizeof(Block);
    limit_ = reinterpret_cast<std::uintptr_t>(memory) + size;
    return allocate(bytes, align);
}

}  // namespace vop::qasm
