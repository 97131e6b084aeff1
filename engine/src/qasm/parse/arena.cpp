// The arena's blocks: each is twice the one before, from 64 KiB up to 4 MiB, so a small
// program takes little and a large one a few hundred blocks.
#include <cstdlib>

#include "qasm/huge_pages.hpp"
#include "qasm/parse/arena.hpp"

namespace vop::qasm {

namespace {

constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kLargestBlock = std::size_t{1} << 22;

}  // namespace

Arena::~Arena() {
    for (Block* block = blocks_; block != nullptr;) {
        Block* next = block->next;
        ::operator delete(static_cast<void*>(block));
        block = next;
    }
}

void* Arena::allocate_slow(std::size_t bytes, std::size_t align) {
    std::size_t size = blocks_ == nullptr ? kFirstBlock : std::min(2 * blocks_->bytes, kLargestBlock);
    const std::size_t needed = sizeof(Block) + bytes + align;
    if (size < needed) size = needed;
    void* memory = ::operator new(size);
    Block* block = static_cast<Block*>(memory);
    block->next = blocks_;
    block->bytes = size;
    blocks_ = block;
    reserved_ += size;
    if (size >= kLargestBlock) advise_huge_pages(memory, size);
    cursor_ = reinterpret_cast<std::uintptr_t>(memory) + sizeof(Block);
    limit_ = reinterpret_cast<std::uintptr_t>(memory) + size;
    return allocate(bytes, align);
}

}  // namespace vop::qasm
