// The chunked fan-out of the cut-rank table's operations.
#include "sim/cutrank/chunk_sum.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "sim/statevector/drivers.hpp"

namespace vop {
namespace {

constexpr const char* chunk_fault = "a scoped thread panicked";

struct Slot {
    std::mutex lock;
    ChunkSums sums{0.0, 0.0, 0.0, 0.0};
};

}  // namespace

CutChunks cut_chunks(std::uint64_t items) {
    CutChunks c;
    c.count = items == 0 ? 1 : std::min<std::uint64_t>(items, 256);
    // Rounding up can leave trailing chunks empty: 300 items make 256 chunks of size 2, and those
    // from index 150 on have nothing to do. Their clamped start equals their end, so they are
    // skipped and their slots stay zero.
    c.size = (items + c.count - 1) / c.count;
    return c;
}

Result<ChunkSums> cut_chunk_sum(std::uint64_t items, const CutChunkFn& fn, std::uint64_t processors) {
    const CutChunks chunks = cut_chunks(items);
    auto slots = std::make_unique<Slot[]>(chunks.count);
    auto run_chunk = [&](std::uint64_t a) {
        const std::uint64_t start = std::min(a * chunks.size, items);
        const std::uint64_t end = std::min((a + 1) * chunks.size, items);
        if (start >= end) return;
        const ChunkSums s = fn(start, end);
        std::lock_guard<std::mutex> hold(slots[a].lock);
        slots[a].sums = s;
    };
    const std::uint64_t cpus = processors == 0 ? sv_processor_count() : processors;
    const std::uint64_t workers = std::min<std::uint64_t>(chunks.count, std::max<std::uint64_t>(cpus, 1));
    // The serial path walks the same chunks instead of making one long pass, which would round
    // differently from the threaded sum.
    if (workers < 2 || items < cut_chunk_threads_from) {
        try {
            for (std::uint64_t a = 0; a < chunks.count; ++a) run_chunk(a);
        } catch (...) {
            return fail(chunk_fault);
        }
    } else {
        std::atomic<std::uint64_t> next{0};
        Status ran = sv_scoped_threads(
            workers,
            [&](std::uint64_t) {
                // Each fetch_add claims one chunk, so faster workers take more of them; which
                // worker runs a chunk does not matter, as its sums go to the slot of its own
                // index.
                for (std::uint64_t a = next.fetch_add(1); a < chunks.count; a = next.fetch_add(1)) run_chunk(a);
            },
            chunk_fault);
        if (!ran) return std::move(ran).take_error();
    }
    // Added only after the workers finish, since floating-point addition depends on order.
    ChunkSums total{0.0, 0.0, 0.0, 0.0};
    for (std::uint64_t a = 0; a < chunks.count; ++a) {
        for (std::size_t lane = 0; lane < 4; ++lane) total[lane] = total[lane] + slots[a].sums[lane];
    }
    return total;
}

}  // namespace vop
