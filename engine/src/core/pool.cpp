/*
 * Runs numbered shares of work on the calling thread and on pthread workers that live for one
 * scope. The scope starts the workers, hands the pool to a kernel and joins them afterwards. Each
 * dispatch inside the kernel publishes a job under the lock, and caller and workers draw share
 * numbers from one atomic counter until none is left. It returns only when every worker has
 * counted itself out, so the job, counter and data can live on the caller's stack. The range and
 * chunk forms build on this dispatch, and exceptions from the work come back as failures.
 */
#include "core/pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/failure_text.hpp"
#include "core/fault_report.hpp"

namespace vop {
namespace {

constexpr std::size_t kWorkerStackBytes = std::size_t{2} << 20;

// The type of a stored exception can be examined only by throwing it again; one not derived from
// std::exception gets the fallback text.
std::string failure_text(const std::exception_ptr& failure, const char* without_message) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return exception_failure_text(e);
    } catch (...) {
        return without_message;
    }
}

Error share_failure(const std::exception_ptr& failure) {
    return fail(failure_text(failure, "a share failed without a message"));
}

// Every participant runs this: first come, first served, no index twice.
void share_loop(const PoolJob& job) {
    for (;;) {
        // Each participant draws one number too many before it stops, so 3 shares and 2
        // participants leave the counter at 5.
        const std::uint64_t k = job.counter->fetch_add(1, std::memory_order_seq_cst);
        if (k >= job.shares) return;
        job.fn(job.data, k);
    }
}

// Testing the remainder instead of adding d - 1 first avoids overflow for large n: ceil_div(10, 4)
// is 2 + 1 = 3. d must not be zero.
std::uint64_t ceil_div(std::uint64_t n, std::uint64_t d) { return n / d + (n % d != 0); }

struct WorkerThread {
    Pool* pool = nullptr;
    std::size_t number = 0;
    pthread_t id{};
    bool failed = false;  // read by the owner only after joining
};

void* worker_thread_main(void* arg) {
    auto* self = static_cast<WorkerThread*>(arg);
    const FaultReportStack report_stack;
    try {
        // Both kinds of failure end as a flag, because an exception must not leave a thread's
        // start function.
        if (!pool_worker_loop(*self->pool, self->number)) self->failed = true;
    } catch (...) {
        self->failed = true;
    }
    return nullptr;
}

struct RangeJob {
    const pool_detail::Step* step;
    std::uint64_t n;
    std::uint64_t shares;
};

void run_range_share(void* data, std::uint64_t k) {
    const auto* job = static_cast<const RangeJob*>(data);
    // The bounds follow from n, shares and k alone, so ranges need no storage for each share.
    const ShareRange r = pool_share_range(job->n, job->shares, k);
    (*job->step)(k, r.start, r.end);
}

// One chunk's input, held until a participant takes it.
struct ChunkSlot {
    std::mutex lock;
    bool present = false;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

struct ChunkJob {
    const pool_detail::Step* step;
    ChunkSlot* slots;
    std::uint64_t chunks;
};

// The share step of the chunk forms: take chunk k out of its slot, then work on it.
void pool_take_chunk_map(void* data, std::uint64_t k) {
    const auto* job = static_cast<const ChunkJob*>(data);
    if (k >= job->chunks) throw std::logic_error("a chunk");
    ChunkSlot& slot = job->slots[k];
    std::uint64_t start;
    std::uint64_t end;
    {
        // The lock covers only the hand-over; the step runs after it is released.
        std::lock_guard<std::mutex> hold(slot.lock);
        if (!slot.present) throw std::logic_error("a chunk, once");
        // Taking a chunk clears its mark, so a second draw of the same chunk throws instead of
        // repeating the work.
        slot.present = false;
        start = slot.start;
        end = slot.end;
    }
    (*job->step)(k, start, end);
}

}  // namespace

// Holds the lock except while waiting or running shares. Each worker remembers the last generation
// it served, so a spurious wakeup sends it back to waiting and no job is taken twice by the same
// worker.
Status pool_worker_loop(Pool& pool, std::size_t /*worker*/) {
    std::uint64_t last = 0;
    bool lost_job = false;
    std::unique_lock<std::mutex> held(pool.lock);
    for (;;) {
        if (pool.stop) break;
        if (pool.generation == last) {
            pool.work.wait(held);
            continue;
        }
        last = pool.generation;
        bool failed = false;
        if (!pool.job) {
            // Cannot happen: a job is published before the generation moves. Count out anyway
            // so the dispatcher is never left waiting, and report the thread as failed.
            lost_job = true;
            failed = true;
        } else {
            // Copied while the lock is held; the counter inside is still the one shared with the
            // dispatcher.
            const PoolJob job = *pool.job;
            held.unlock();
            try {
                share_loop(job);
            } catch (...) {
                failed = true;  // the payload is discarded; the dispatch reports it
            }
            held.lock();
        }
        if (failed) pool.worker_panicked = true;
        // Counted down after a failure too, or the dispatcher would wait for ever. The last worker
        // out wakes it.
        if (--pool.remaining == 0) pool.done.notify_one();
    }
    held.unlock();
    if (lost_job) return fail("a step to run");
    return {};
}

void pool_shutdown(Pool& pool) {
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        // Set under the lock, so a worker that has tested stop but not yet begun to wait cannot
        // miss the wakeup.
        pool.stop = true;
    }
    pool.work.notify_all();
}

Status pool_dispatch(std::size_t participants, Pool* pool, std::uint64_t shares, ShareFn fn,
                     void* data) {
    std::atomic<std::uint64_t> counter{0};
    const PoolJob job{fn, data, shares, &counter};
    if (pool == nullptr) {
        try {
            // Without a pool the caller runs the shares in order, and the first exception leaves
            // the later ones unrun.
            share_loop(job);
        } catch (...) {
            return share_failure(std::current_exception());
        }
        return {};
    }
    // The count of workers to wait for comes from participants, so a number that differs from the
    // threads started would end the wait too early or never.
    if (participants != pool->participants || participants < 2) {
        return fail("a dispatch for " + std::to_string(participants) + " participants on a pool made for " +
                    std::to_string(pool->participants) + ": dispatch with the count the kernel was given");
    }
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        // Generation, job and remaining change under one lock, so a woken worker sees all three
        // together.
        ++pool->generation;
        pool->job = job;
        // The caller works as well but does not count itself: 4 participants leave 3 to wait for.
        pool->remaining = participants - 1;
    }
    pool->work.notify_all();

    std::exception_ptr own;
    try {
        share_loop(job);
    } catch (...) {
        // Kept until the workers are done: returning now would destroy the counter, and perhaps
        // the data, while they still use them.
        own = std::current_exception();
    }

    bool worker_failed;
    {
        std::unique_lock<std::mutex> held(pool->lock);
        while (pool->remaining != 0) pool->done.wait(held);
        pool->job.reset();
        worker_failed = pool->worker_panicked;
        // Cleared so that this failure is not reported again by the next dispatch on the same
        // pool.
        pool->worker_panicked = false;
    }
    // The caller's own failure goes first because its message survives; a worker's exception was
    // discarded.
    if (own) return share_failure(own);
    if (worker_failed) return fail("a worker panicked");
    return {};
}

// Gives the kernel a running pool, or a null pool and a count of 1 when fewer than two
// participants are asked for. The kernel's exceptions are caught, so the shutdown and the joins
// are reached whatever it does.
Status pool_scope_fan_out(std::size_t participants, const PoolKernel& kernel) {
    auto run_kernel = [&](Pool* pool, std::size_t count) -> Status {
        try {
            return kernel(pool, count);
        } catch (...) {
            return fail(failure_text(std::current_exception(), "the kernel failed without a message"));
        }
    };
    if (participants < 2) return run_kernel(nullptr, 1);

    Pool pool;
    pool.participants = participants;
    std::vector<WorkerThread> threads;
    try {
        // Sized before the first thread starts, because each worker keeps a pointer to its element
        // and a later reallocation would leave it dangling.
        threads.resize(participants - 1);
    } catch (...) {
        return fail("failed to spawn thread");
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return fail("failed to spawn thread");
    bool spawned = pthread_attr_setstacksize(&attr, kWorkerStackBytes) == 0;
    std::size_t started = 0;
    for (std::size_t i = 0; spawned && i < threads.size(); ++i) {
        threads[i].pool = &pool;
        threads[i].number = i + 1;
        if (pthread_create(&threads[i].id, &attr, worker_thread_main, &threads[i]) != 0) {
            // Ends the loop but does not return: workers already started use pool and threads, and
            // must be stopped and joined before these go out of scope.
            spawned = false;
        } else {
            ++started;
        }
    }
    pthread_attr_destroy(&attr);

    Status answer;
    if (spawned) answer = run_kernel(&pool, participants);
    pool_shutdown(pool);
    bool thread_failed = false;
    // Only the first started entries hold the id of a real thread.
    for (std::size_t i = 0; i < started; ++i) {
        pthread_join(threads[i].id, nullptr);
        thread_failed = thread_failed || threads[i].failed;
    }
    if (!spawned) return fail("failed to spawn thread");
    if (!answer) return answer;
    if (thread_failed) return fail("a scoped thread panicked");
    return {};
}

std::uint64_t pool_share_count(std::uint64_t n, std::uint64_t max_shares) {
    // At most one share an item, but one share even for n = 0: n = 3 with max_shares = 8 gives 3.
    return std::min(max_shares, std::max<std::uint64_t>(n, 1));
}

ShareRange pool_share_range(std::uint64_t n, std::uint64_t shares, std::uint64_t k) {
    if (shares == 0) return {n, n};
    // Rounding up makes the last shares short or empty: 10 items in 4 shares give 0-3, 3-6, 6-9
    // and 9-10, while 5 items give 0-2, 2-4, 4-5 and 5-5.
    const std::uint64_t chunk = ceil_div(n, shares);
    // k * chunk cannot pass n by more than one chunk for k < shares, so no overflow.
    return {std::min(n, k * chunk), std::min(n, (k + 1) * chunk)};
}

namespace pool_detail {

Error missing_result(const char* message) { return fail(message); }

Status each_range(std::size_t participants, Pool* pool, std::uint64_t n, std::uint64_t shares,
                  const Step& step) {
    // Runs in order on the calling thread without a dispatch; zero shares succeed with nothing
    // done.
    if (shares <= 1 || participants <= 1) {
        try {
            for (std::uint64_t k = 0; k < shares; ++k) {
                const ShareRange r = pool_share_range(n, shares, k);
                step(k, r.start, r.end);
            }
        } catch (...) {
            return share_failure(std::current_exception());
        }
        return {};
    }
    RangeJob job{&step, n, shares};
    return pool_dispatch(participants, pool, shares, run_range_share, &job);
}

Status each_chunk(std::size_t participants, Pool* pool, std::uint64_t n, std::uint64_t size,
                  const Step& step) {
    if (size == 0) return fail("ask for chunks of at least one item");
    const std::uint64_t chunks = ceil_div(n, size);
    if (chunks <= 1 || participants <= 1) {
        try {
            for (std::uint64_t k = 0; k < chunks; ++k) {
                const std::uint64_t start = k * size;
                // start is below n for every k < chunks, so n - start cannot wrap: n = 10 and size
                // = 4 give chunks of 4, 4 and 2.
                step(k, start, start + std::min(size, n - start));
            }
        } catch (...) {
            return share_failure(std::current_exception());
        }
        return {};
    }
    std::unique_ptr<ChunkSlot[]> slots;
    try {
        slots = std::make_unique<ChunkSlot[]>(chunks);
    } catch (...) {
        return share_failure(std::current_exception());
    }
    // The slots are filled without their locks, since no other thread can reach them before the
    // dispatch publishes the job.
    for (std::uint64_t k = 0; k < chunks; ++k) {
        slots[k].present = true;
        slots[k].start = k * size;
        slots[k].end = slots[k].start + std::min(size, n - slots[k].start);
    }
    ChunkJob job{&step, slots.get(), chunks};
    return pool_dispatch(participants, pool, chunks, pool_take_chunk_map, &job);
}

}  // namespace pool_detail

Status pool_run_shares(std::size_t participants, Pool* pool, std::uint64_t n,
                       std::uint64_t max_shares, const RangeFn& closure) {
    if (max_shares == 0) return fail("ask pool_run_shares for at least one share");
    const std::uint64_t shares = pool_share_count(n, max_shares);
    if (shares == 1 || participants <= 1) {
        return pool_detail::each_range(participants, pool, n, shares,
                                       [&](std::uint64_t, std::uint64_t start, std::uint64_t end) {
                                           closure(start, end);
                                       });
    }
    // One mark for each share, so that the caller can confirm afterwards that every one was
    // completed.
    struct DoneSlot {
        std::mutex lock;
        bool done = false;
    };
    std::unique_ptr<DoneSlot[]> slots;
    try {
        slots = std::make_unique<DoneSlot[]>(shares);
    } catch (...) {
        return share_failure(std::current_exception());
    }
    Status ran = pool_detail::each_range(
        participants, pool, n, shares, [&](std::uint64_t k, std::uint64_t start, std::uint64_t end) {
            closure(start, end);
            std::lock_guard<std::mutex> hold(slots[k].lock);
            // Reached only when the closure returned, so a share that threw stays unmarked.
            slots[k].done = true;
        });
    if (!ran) return ran;
    for (std::uint64_t k = 0; k < shares; ++k) {
        if (!slots[k].done) return fail("every share ran");
    }
    return {};
}

ChunkPlan pool_par_chunks_plan(std::uint64_t n, std::size_t participants) {
    const std::uint64_t p = std::max<std::size_t>(participants, 1);
    ChunkPlan plan;
    // Small inputs stay in one share. Above that, a share is added for each 8192 items, up to 4 a
    // participant: n = 100000 with 4 participants gives 12 shares, a chunk of 8334 and 12 chunks.
    if (n < 32768 || p == 1) {
        plan.shares = 1;
    } else {
        // 4p cannot overflow for any thread count a machine can start.
        plan.shares = std::clamp<std::uint64_t>(n >> 13, 1, 4 * p);
    }
    // The minimum of 1 keeps the next division defined when n is 0, which then gives no chunks.
    plan.chunk = std::max<std::uint64_t>(ceil_div(n, plan.shares), 1);
    plan.chunks = ceil_div(n, plan.chunk);
    plan.parallel = p > 1 && plan.chunks >= 2;
    return plan;
}

}  // namespace vop
