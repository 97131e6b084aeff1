// Large buffers that the readers fill at once (tokens, statement lists) are asked to be
// backed by huge pages: a first touch of fresh memory is the dominant cost of a large read,
// and a huge page takes one fault where small pages take 512.
#pragma once

#include <cstddef>

namespace vop {

// The huge page of the systems that offer them here.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A hint for the 2 MiB-aligned part of [data, data + bytes); ignored where the system does
// not take it.
void advise_huge_pages(const void* data, std::size_t bytes);

// The whole pages of [data, data + bytes) backed at once, in one call, where the system offers
// it and the stretch is worth it (64 KiB or more): a list about to be written front to back then
// takes no fault a page. Ignored elsewhere.
void back_pages_now(const void* data, std::size_t bytes);

}  // namespace vop
