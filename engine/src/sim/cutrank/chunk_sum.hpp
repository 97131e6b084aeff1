// Chunked sums on scoped threads: an index range cut into at most 256 chunks that depend only on
// its length, run on threads from 32768 items on, their four-lane partial sums added in chunk
// order, so a result carries the same bits on any number of processors.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/result.hpp"

namespace vop {

using ChunkSums = std::array<double, 4>;
using CutChunkFn = std::function<ChunkSums(std::uint64_t start, std::uint64_t end)>;

// Threads start from this many items on.
inline constexpr std::uint64_t cut_chunk_threads_from = 32768;

// The chunk count m = min(items, 256) (1 for none) and size ceil(items / m).
struct CutChunks {
    std::uint64_t count = 1;
    std::uint64_t size = 0;
};
CutChunks cut_chunks(std::uint64_t items);

// Runs fn on every non-empty chunk and answers the lane sums of the slots in chunk order. A chunk
// that throws fails the call with "a scoped thread panicked", a thread that cannot start with
// "failed to spawn thread". `processors` 0 reads the drivers' processor count (sv_processor_count:
// an override in force, 1 under an outer parallel loop, else the processors the process has).
Result<ChunkSums> cut_chunk_sum(std::uint64_t items, const CutChunkFn& fn, std::uint64_t processors = 0);

}  // namespace vop
