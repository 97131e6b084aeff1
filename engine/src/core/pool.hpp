// The worker pool of one data-parallel kernel call: participants - 1 scoped worker threads,
// the calling thread working as the last participant, each parallel step published as one job
// whose shares are handed out by an atomic counter.
//
// Work passed to the pool fails by throwing. The pool catches every such failure and answers it
// as a value: a failure in a share on a worker thread becomes "a worker panicked"; a failure on
// the calling thread (in a share, in a serially run range or chunk, or in the kernel) becomes
// that exception's what(), or a fixed sentence for an exception that is not a std::exception.
// Nothing thrown by the work leaves these functions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vop {


// The work of one job, called with the job's data and one share index.
using ShareFn = void (*)(void* data, std::uint64_t share);

// A published job: the share loop over `counter` for shares 0 .. shares - 1.
struct PoolJob {
    ShareFn fn = nullptr;
    void* data = nullptr;
    std::uint64_t shares = 0;
    std::atomic<std::uint64_t>* counter = nullptr;
};

// Made only by pool_scope_fan_out, on its stack. All fields but the two conditions and
// `participants` (fixed before any thread starts) are guarded by `lock`.
struct Pool {
    std::size_t participants = 0;  // the worker threads and the owner
    std::mutex lock;
    std::optional<PoolJob> job;
    std::uint64_t generation = 0;
    std::uint64_t remaining = 0;
    bool stop = false;
    bool worker_panicked = false;
    std::condition_variable work;
    std::condition_variable done;
};

// A kernel gets the pool (none with a single participant) and the participant count.
using PoolKernel = std::function<Status(Pool* pool, std::size_t participants)>;

// Runs the kernel with `participants` threads in all: participants - 1 workers with 2 MiB
// stacks plus the calling thread; 0 or 1 runs the kernel at once with no pool and a count of 1.
// The pool is shut down and every thread joined before this returns, on every path. The
// kernel's failure (answered or thrown) comes first; then "a scoped thread panicked" when a
// worker thread failed outside its shares; "failed to spawn thread" when a worker could not
// be started (the kernel then does not run).
Status pool_scope_fan_out(std::size_t participants, const PoolKernel& kernel);

// The body of worker thread number `worker` (1 .. participants - 1); returns when `stop` is
// set. Fails, once stopped, with "a step to run" if a generation ever came without a job.
Status pool_worker_loop(Pool& pool, std::size_t worker);

// Makes every worker leave at its next look at the pool.
void pool_shutdown(Pool& pool);

// Runs shares 0 .. shares - 1, each exactly once, on the pool's workers and the calling thread
// (in order on the calling thread alone without a pool). Only the pool's owner thread may
// dispatch. A `participants` other than the count the pool was made for would wait for workers
// that do not exist, or lose count of those that do: it fails before anything runs.
Status pool_dispatch(std::size_t participants, Pool* pool, std::uint64_t shares, ShareFn fn,
                     void* data);

// Called with one range [start, end) of items.
using RangeFn = std::function<void(std::uint64_t start, std::uint64_t end)>;

// A share's range of items: share k of `shares` covers [min(n, k c), min(n, (k + 1) c)) with
// c = ceil(n / shares).
struct ShareRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
std::uint64_t pool_share_count(std::uint64_t n, std::uint64_t max_shares);
ShareRange pool_share_range(std::uint64_t n, std::uint64_t shares, std::uint64_t k);

// Cuts items 0 .. n - 1 into min(max_shares, max(n, 1)) ranges and calls the closure with each;
// serially in order with one share or one participant. `max_shares` must be at least 1.
Status pool_run_shares(std::size_t participants, Pool* pool, std::uint64_t n,
                       std::uint64_t max_shares, const RangeFn& closure);

// How a list of n items is cut into chunks for a participant count (the Pauli terms of
// sim/pauli/term_chunks.hpp).
struct ChunkPlan {
    std::uint64_t shares = 1;  // 1 below 32768 items or with one participant, else n >> 13 in [1, 4p]
    std::uint64_t chunk = 1;   // max(ceil(n / shares), 1)
    std::uint64_t chunks = 0;  // ceil(n / chunk)
    bool parallel = false;     // more than one participant and at least two chunks
};
ChunkPlan pool_par_chunks_plan(std::uint64_t n, std::size_t participants);

namespace pool_detail {

// step(k, start, end) for share or chunk k.
using Step = std::function<void(std::uint64_t k, std::uint64_t start, std::uint64_t end)>;

// The ranges of pool_share_range, serially with one share or one participant.
Status each_range(std::size_t participants, Pool* pool, std::uint64_t n, std::uint64_t shares,
                  const Step& step);
// Chunks of `size` items (the last one shorter), each taken once from its slot; serially in
// order unless there are several chunks and several participants. `size` is at least 1.
Status each_chunk(std::size_t participants, Pool* pool, std::uint64_t n, std::uint64_t size,
                  const Step& step);

Error missing_result(const char* message);

template <class R>
struct ResultSlot {
    std::mutex lock;
    std::optional<R> value;
};

template <class R>
Result<std::vector<R>> collect(ResultSlot<R>* slots, std::uint64_t count, const char* missing) {
    std::vector<R> out;
    out.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
        if (!slots[k].value) return missing_result(missing);
        out.push_back(std::move(*slots[k].value));
    }
    return out;
}

}  // namespace pool_detail

// As pool_run_shares, with one result per range, answered in share order. A `max_shares` of 0
// counts as 1.
template <class F>
auto pool_map_shares(std::size_t participants, Pool* pool, std::uint64_t n,
                     std::uint64_t max_shares, F&& closure)
    -> Result<std::vector<std::invoke_result_t<F&, std::uint64_t, std::uint64_t>>> {
    using R = std::invoke_result_t<F&, std::uint64_t, std::uint64_t>;
    const std::uint64_t shares = pool_share_count(n, max_shares == 0 ? 1 : max_shares);
    auto slots = std::make_unique<pool_detail::ResultSlot<R>[]>(shares);
    Status ran = pool_detail::each_range(
        participants, pool, n, shares, [&](std::uint64_t k, std::uint64_t start, std::uint64_t end) {
            R r = closure(start, end);
            std::lock_guard<std::mutex> hold(slots[k].lock);
            slots[k].value = std::move(r);
        });
    if (!ran) return std::move(ran).take_error();
    return pool_detail::collect(slots.get(), shares, "every share ran");
}

// Cuts the items into chunks of `chunk_size` (the last one shorter), gives the closure each
// chunk and answers its results in chunk order. `chunk_size` must be at least 1.
template <class T, class F>
auto pool_map_chunks(std::size_t participants, Pool* pool, std::span<T> items,
                     std::uint64_t chunk_size, F&& closure)
    -> Result<std::vector<std::invoke_result_t<F&, std::span<T>>>> {
    using R = std::invoke_result_t<F&, std::span<T>>;
    if (chunk_size == 0) return fail("ask for chunks of at least one item");
    const std::uint64_t n = items.size();
    const std::uint64_t chunks = n / chunk_size + (n % chunk_size != 0);
    auto slots = std::make_unique<pool_detail::ResultSlot<R>[]>(chunks);
    Status ran = pool_detail::each_chunk(
        participants, pool, n, chunk_size, [&](std::uint64_t k, std::uint64_t start, std::uint64_t end) {
            R r = closure(items.subspan(start, end - start));
            std::lock_guard<std::mutex> hold(slots[k].lock);
            slots[k].value = std::move(r);
        });
    if (!ran) return std::move(ran).take_error();
    return pool_detail::collect(slots.get(), chunks, "every chunk ran");
}

}  // namespace vop
