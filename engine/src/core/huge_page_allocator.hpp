// An allocator for the large lists a reader writes once, front to back: a block of 1 MiB or
// more is mapped on its own, 2 MiB-aligned and rounded up to whole 2 MiB pages, and asked to
// be backed by huge pages, so its first touch takes one fault a 2 MiB page instead of 512
// (a block that a general heap hands out starts off the 2 MiB grid, and only its aligned
// middle could take them). A block let go goes back to the system at once. Smaller blocks
// come from the general heap. Where the system offers no huge pages the block is mapped as
// usual; a failure to map is `std::bad_alloc`, as from the general heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace vop {

// Blocks this large or larger are mapped on their own.
inline constexpr std::size_t kHugeBlockBytes = std::size_t{1} << 20;

// A mapped block of at least `bytes` (>= kHugeBlockBytes), or nullptr where none could be made.
void* map_huge_block(std::size_t bytes) noexcept;
// Returns a block from map_huge_block asked with the same `bytes`.
void unmap_huge_block(void* block, std::size_t bytes) noexcept;

template <typename T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeBlockBytes) return static_cast<T*>(::operator new(bytes));
        void* block = map_huge_block(bytes);
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeBlockBytes) {
            ::operator delete(p);
        } else {
            unmap_huge_block(p, bytes);
        }
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

// The same for a list that only some of its makers size at once: the general heap, as
// std::allocator, unless made with `mapped` (a builder that knows the list's length before it
// writes it), when blocks of kHugeBlockBytes or more are mapped as above. The choice travels with
// the list (moved, swapped and copied lists keep their maker's).
template <typename T>
struct SwitchedHugePageAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    bool mapped = false;

    SwitchedHugePageAllocator() = default;
    explicit SwitchedHugePageAllocator(bool on) noexcept : mapped(on) {}
    template <typename U>
    SwitchedHugePageAllocator(const SwitchedHugePageAllocator<U>& other) noexcept : mapped(other.mapped) {}

    T* allocate(std::size_t n) {
        if (!mapped) return std::allocator<T>().allocate(n);
        return HugePageAllocator<T>().allocate(n);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        if (!mapped) {
            std::allocator<T>().deallocate(p, n);
        } else {
            HugePageAllocator<T>().deallocate(p, n);
        }
    }

    template <typename U>
    bool operator==(const SwitchedHugePageAllocator<U>& other) const noexcept {
        return mapped == other.mapped;
    }
};

}  // namespace vop
