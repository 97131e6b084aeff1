/*
 * Checks the thread pool from the fan-out, which hands a pool and its participant count to a
 * kernel on the calling thread, through the dispatch, which spreads numbered shares over caller
 * and workers, to the helpers that cut ranges and item lists. Dispatch and helpers also run
 * serially when given no pool. Exceptions thrown by kernels and shares come back as error texts,
 * and a pool must serve again after a failed share. A dispatch has to pass the same participant
 * count that the fan-out gave its kernel.
 */
#include "core/pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>


namespace {

using vop::Pool;
using vop::Status;

using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Waits for a flag that another participant sets; gives up after a while so that a broken pool
// fails the test instead of hanging it.
bool wait_for(const std::atomic<bool>& flag) {
    // The steady clock is unaffected by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(PoolFanOut, OneOrNoParticipantRunsAtOnceWithoutAPool) {
    // Asking for 0 is treated as asking for 1: the kernel still runs, with a null pool and a count
    // of 1.
    for (std::size_t asked : {0u, 1u}) {
        bool ran = false;
        Status s = vop::pool_scope_fan_out(asked, [&](Pool* pool, std::size_t count) -> Status {
            ran = true;
            EXPECT_EQ(pool, nullptr);
            EXPECT_EQ(count, 1u);
            return {};
        });
        EXPECT_TRUE(s.ok());
        EXPECT_TRUE(ran);
    }
}

TEST(PoolFanOut, KernelGetsThePoolAndItsAnswerIsTheAnswer) {
    const auto caller = std::this_thread::get_id();
    // The kernel stays on the calling thread even with workers present, and the Status it returns
    // becomes the result of the fan-out.
    Status s = vop::pool_scope_fan_out(4, [&](Pool* pool, std::size_t count) -> Status {
        EXPECT_NE(pool, nullptr);
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(std::this_thread::get_id(), caller);
        return vop::fail("the kernel says no");
    });
    EXPECT_EQ(s.error(), "the kernel says no");

    // An exception does not leave the fan-out; its what() text becomes the error. A thrown int has
    // no such text, so a fixed message takes its place, here on the path without a pool.
    Status thrown = vop::pool_scope_fan_out(3, [](Pool*, std::size_t) -> Status {
        throw std::runtime_error("kernel broke");
    });
    EXPECT_EQ(thrown.error(), "kernel broke");

    Status odd = vop::pool_scope_fan_out(1, [](Pool*, std::size_t) -> Status { throw 7; });
    EXPECT_EQ(odd.error(), "the kernel failed without a message");
}

TEST(PoolDispatch, WithoutAPoolRunsEveryShareInOrderOnTheCaller) {
    // A plain vector and bool are enough because the shares should run one after another on this
    // thread. The caller's id is taken when the struct is built.
    struct Seen {
        std::vector<std::uint64_t> order;
        std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
    } seen;
    // Captures nothing and takes its state through the data pointer, the calling form that the
    // named share functions here have too.
    auto fn = [](void* data, std::uint64_t k) {
        auto* s = static_cast<Seen*>(data);
        s->order.push_back(k);
        if (std::this_thread::get_id() != s->caller) s->elsewhere = true;
    };
    ASSERT_TRUE(vop::pool_dispatch(1, nullptr, 5, fn, &seen).ok());
    EXPECT_EQ(seen.order, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(seen.elsewhere);
}

TEST(PoolDispatch, EveryShareRunsOnceOverManyDispatches) {
    constexpr std::size_t participants = 4;
    Status s = vop::pool_scope_fan_out(participants, [](Pool* pool, std::size_t count) -> Status {
        // Counts below, at and above the four participants: with 0, 1 or 3 shares some
        // participants get none, with 17 or 200 the shares outnumber them.
        for (std::uint64_t shares : {0u, 1u, 3u, 4u, 17u, 200u}) {
            // Repeated dispatches on one pool give a worker that lags behind in one the chance to
            // disturb the next.
            for (int round = 0; round < 50; ++round) {
                // Atomic, since a share handed out twice could be counted by two threads at once
                // and a plain int might lose one count. The vector ends with the round, so a
                // dispatch must not return while a share still uses it.
                std::vector<std::atomic<int>> runs(shares);
                auto fn = [](void* data, std::uint64_t k) {
                    (*static_cast<std::vector<std::atomic<int>>*>(data))[k].fetch_add(1);
                };
                Status d = vop::pool_dispatch(count, pool, shares, fn, &runs);
                if (!d) return d;
                for (auto& r : runs) EXPECT_EQ(r.load(), 1);
            }
        }
        return {};
    });
    EXPECT_TRUE(s.ok()) << s.error();
}

TEST(PoolDispatch, ZeroSharesRunNothing) {
    Status s = vop::pool_scope_fan_out(3, [](Pool* pool, std::size_t count) -> Status {
        bool ran = false;
        auto fn = [](void* data, std::uint64_t) { *static_cast<bool*>(data) = true; };
        // Nothing to run is a success, not an error.
        Status d = vop::pool_dispatch(count, pool, 0, fn, &ran);
        EXPECT_FALSE(ran);
        return d;
    });
    EXPECT_TRUE(s.ok());
}

// Two shares: the caller's share waits until a worker holds the other one, so that share is
// known to run on a worker.
struct TwoShares {
    // Taken where the object is built, so build it on the thread that dispatches; two_shares tells
    // the caller from a worker by this id.
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> worker_started{false};
    std::atomic<bool> worker_finished{false};
    bool caller_throws = false;
    bool worker_throws = false;
    // Turns false when the wait times out, meaning that no worker took the other share. The tests
    // assert it before they trust the error text.
    bool caller_waited = true;
};

void two_shares(void* data, std::uint64_t) {
    auto* t = static_cast<TwoShares*>(data);
    if (std::this_thread::get_id() == t->caller) {
        t->caller_waited = wait_for(t->worker_started);
        if (t->caller_throws) throw std::runtime_error("the caller's share broke");
        return;
    }
    // Lets the caller's share go on, possibly to its throw, while this one sleeps. A dispatch that
    // did not wait for its worker would then return with worker_finished still false.
    t->worker_started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t->worker_finished = true;
    // This text does not reach the caller, who gets "a worker panicked" instead, unlike a failure
    // of the caller's own share, which keeps its message.
    if (t->worker_throws) throw std::logic_error("ignored text");
}

TEST(PoolDispatch, AShareFailingOnAWorkerIsAWorkerPanic) {
    TwoShares t;
    t.worker_throws = true;
    Status s = vop::pool_scope_fan_out(2, [&](Pool* pool, std::size_t count) -> Status {
        return vop::pool_dispatch(count, pool, 2, two_shares, &t);
    });
    ASSERT_TRUE(t.caller_waited);
    EXPECT_EQ(s.error(), "a worker panicked");
}

TEST(PoolDispatch, AShareFailingOnTheCallerIsRaisedAfterTheWorkersFinish) {
    TwoShares t;
    t.caller_throws = true;
    bool finished_before_answer = false;
    Status s = vop::pool_scope_fan_out(2, [&](Pool* pool, std::size_t count) -> Status {
        Status d = vop::pool_dispatch(count, pool, 2, two_shares, &t);
        // Read inside the kernel, right after the dispatch. Read after the fan-out, the flag could
        // be true merely because the workers had been joined, and would prove nothing about the
        // dispatch.
        finished_before_answer = t.worker_finished.load();
        return d;
    });
    ASSERT_TRUE(t.caller_waited);
    EXPECT_TRUE(finished_before_answer);
    EXPECT_EQ(s.error(), "the caller's share broke");

    // Both fail: the caller's own failure is the one raised.
    TwoShares both;
    both.caller_throws = both.worker_throws = true;
    s = vop::pool_scope_fan_out(2, [&](Pool* pool, std::size_t count) -> Status {
        return vop::pool_dispatch(count, pool, 2, two_shares, &both);
    });
    EXPECT_EQ(s.error(), "the caller's share broke");

    // The serial path turns exceptions into errors as well, again with a fixed text for one that
    // carries no message.
    auto odd = [](void*, std::uint64_t) { throw 42; };
    EXPECT_EQ(vop::pool_dispatch(1, nullptr, 1, odd, nullptr).error(),
              "a share failed without a message");
}

TEST(PoolDispatch, ThePoolServesAgainAfterAFailedShare) {
    Status s = vop::pool_scope_fan_out(2, [](Pool* pool, std::size_t count) -> Status {
        TwoShares t;
        t.worker_throws = true;
        EXPECT_EQ(vop::pool_dispatch(count, pool, 2, two_shares, &t).error(), "a worker panicked");
        std::atomic<int> runs{0};
        auto fn = [](void* data, std::uint64_t) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
        // The mark left by the failed worker must not outlast its dispatch: all 8 shares run, and
        // the answer is a success again.
        Status again = vop::pool_dispatch(count, pool, 8, fn, &runs);
        EXPECT_EQ(runs.load(), 8);
        return again;
    });
    EXPECT_TRUE(s.ok()) << s.error();
}

TEST(PoolDispatch, AParticipantCountOtherThanThePoolsFailsWithoutRunning) {
    // Too many would wait for a worker that does not exist; too few would lose count of one
    // that does. Either fails at once, and the pool still serves its own count afterwards.
    Status s = vop::pool_scope_fan_out(3, [](Pool* pool, std::size_t count) -> Status {
        // Shared by the refused dispatches and the good one: it must still be 0 after the former,
        // then reach 6 from the pool's own count.
        std::atomic<int> runs{0};
        auto fn = [](void* data, std::uint64_t) { static_cast<std::atomic<int>*>(data)->fetch_add(1); };
        struct Case {
            std::size_t asked;
            const char* message;
        } cases[] = {
            {4, "a dispatch for 4 participants on a pool made for 3: dispatch with the count the kernel was given"},
            {2, "a dispatch for 2 participants on a pool made for 3: dispatch with the count the kernel was given"},
            {1, "a dispatch for 1 participants on a pool made for 3: dispatch with the count the kernel was given"},
            {0, "a dispatch for 0 participants on a pool made for 3: dispatch with the count the kernel was given"},
        };
        // Even 1 is refused here, though it is the normal count without a pool: the count is
        // compared with the one the pool was made for.
        for (const Case& c : cases) {
            Status d = vop::pool_dispatch(c.asked, pool, 6, fn, &runs);
            EXPECT_FALSE(d.ok()) << c.asked;
            if (!d.ok()) {
                EXPECT_EQ(d.error(), c.message);
            }
        }
        EXPECT_EQ(runs.load(), 0);
        Status own = vop::pool_dispatch(count, pool, 6, fn, &runs);
        EXPECT_EQ(runs.load(), 6);
        return own;
    });
    EXPECT_TRUE(s.ok()) << s.error();
}

TEST(PoolWorkerLoop, AGenerationWithoutAJobCountsOutAndFailsTheThread) {
    // Built by hand rather than by a fan-out, so that the test can set the shared fields itself
    // and run the worker loop on its own thread.
    Pool pool;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.generation = 1;  // published without a job: a broken invariant
        pool.remaining = 1;
    }
    Status answer;
    // The broken state is in place before the thread starts. The worker writes answer and the test
    // reads it after the join, so it needs no lock.
    std::thread worker([&] { answer = vop::pool_worker_loop(pool, 1); });
    {
        // The wait releases the lock, which lets the worker count itself out, and its condition
        // covers a worker that was done before the wait began. worker_panicked is then read under
        // the same lock.
        std::unique_lock<std::mutex> held(pool.lock);
        // The dispatcher is not left waiting.
        ASSERT_TRUE(pool.done.wait_for(held, std::chrono::seconds(20), [&] { return pool.remaining == 0; }));
        EXPECT_TRUE(pool.worker_panicked);
    }
    // Comes before the join, which would hang if the loop were still waiting for work.
    vop::pool_shutdown(pool);
    worker.join();
    EXPECT_EQ(answer.error(), "a step to run");
}

// Shares on a pool may finish in any order, so their ranges are sorted before the comparison.
// Empty ranges keep their place too: {4, 5} sorts before {5, 5}.
Ranges sorted(Ranges r) {
    std::sort(r.begin(), r.end());
    return r;
}

TEST(PoolShares, RangesOfRunShares) {
    struct Case {
        std::uint64_t n, max;
        Ranges want;
    };
    // A share's width is n over the share count, rounded up, and ends are capped at n: 10 in 4
    // gives width 3 and a last share of one item. Three items make three shares even when 8 are
    // allowed, while no items still make one call with {0, 0}.
    const std::vector<Case> cases = {
        {10, 4, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
        {0, 4, {{0, 0}}},
        {3, 8, {{0, 1}, {1, 2}, {2, 3}}},
        {5, 1, {{0, 5}}},
        // ceil(5 / 4) = 2: the last share is empty.
        {5, 4, {{0, 2}, {2, 4}, {4, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        Ranges serial;
        Status s = vop::pool_run_shares(1, nullptr, c.n, c.max, [&](std::uint64_t a, std::uint64_t b) {
            serial.emplace_back(a, b);
        });
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(serial, c.want) << "n " << c.n << " max " << c.max;

        Ranges pooled;
        std::mutex m;
        s = vop::pool_scope_fan_out(3, [&](Pool* pool, std::size_t count) -> Status {
            return vop::pool_run_shares(count, pool, c.n, c.max, [&](std::uint64_t a, std::uint64_t b) {
                // Workers append at the same time, and a vector does not allow that without a
                // lock. The serial run above needs none.
                std::lock_guard<std::mutex> hold(m);
                pooled.emplace_back(a, b);
            });
        });
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(sorted(pooled), c.want) << "n " << c.n << " max " << c.max;
    }
    // A maximum of 0 is an error here, whereas pool_map_shares takes it as 1.
    EXPECT_EQ(vop::pool_run_shares(1, nullptr, 10, 0, [](std::uint64_t, std::uint64_t) {}).error(),
              "ask pool_run_shares for at least one share");
}

TEST(PoolShares, MapSharesAnswersInShareOrder) {
    // Answers with its own bounds, so a result shows which share made it and whether it sits in
    // the right place.
    auto range = [](std::uint64_t a, std::uint64_t b) { return std::make_pair(a, b); };
    auto serial = vop::pool_map_shares(1, nullptr, 10, 4, range);
    ASSERT_TRUE(serial.ok());
    EXPECT_EQ(*serial, (Ranges{{0, 3}, {3, 6}, {6, 9}, {9, 10}}));

    auto none = vop::pool_map_shares(1, nullptr, 7, 0, range);  // 0 counts as 1
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(*none, (Ranges{{0, 7}}));

    Ranges pooled;
    Status s = vop::pool_scope_fan_out(4, [&](Pool* pool, std::size_t count) -> Status {
        auto r = vop::pool_map_shares(count, pool, 1000, 16, range);
        if (!r) return std::move(r).take_error();
        pooled = *r;
        return {};
    });
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(pooled.size(), 16u);
    // ceil(1000 / 16) = 63, so share k starts at 63k. The last one would run from 945 to 1008 and
    // is capped at 1000.
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(pooled[k], std::make_pair(std::min<std::uint64_t>(1000, k * 63),
                                            std::min<std::uint64_t>(1000, (k + 1) * 63)));
    }

    // The shares are 0 to 2 and 2 to 4, so the second one throws, and that single failure makes
    // the whole answer an error.
    auto broken = vop::pool_map_shares(1, nullptr, 4, 2, [](std::uint64_t a, std::uint64_t) -> int {
        if (a > 0) throw std::runtime_error("second range broke");
        return 0;
    });
    EXPECT_EQ(broken.error(), "second range broke");
}

TEST(PoolChunks, MapChunksCutsBySizeAndKeepsChunkOrder) {
    std::vector<int> items(10);
    for (int i = 0; i < 10; ++i) items[i] = i;
    // front() needs at least one item, so an empty list must give no chunks at all, unlike the
    // range helpers, which make one empty share.
    auto first_and_size = [](std::span<int> c) { return std::make_pair(c.front(), c.size()); };
    // The 3 is a chunk size, not a number of shares: ten items make three full chunks and a last
    // one with a single item.
    const std::vector<std::pair<int, std::size_t>> want = {{0, 3}, {3, 3}, {6, 3}, {9, 1}};

    auto serial = vop::pool_map_chunks(1, nullptr, std::span<int>(items), 3, first_and_size);
    ASSERT_TRUE(serial.ok());
    EXPECT_EQ(*serial, want);

    Status s = vop::pool_scope_fan_out(3, [&](Pool* pool, std::size_t count) -> Status {
        auto r = vop::pool_map_chunks(count, pool, std::span<int>(items), 3, first_and_size);
        if (!r) return std::move(r).take_error();
        EXPECT_EQ(*r, want);
        // Chunks may write their own items.
        auto doubled = vop::pool_map_chunks(count, pool, std::span<int>(items), 2, [](std::span<int> c) {
            // The span refers to the items themselves, and chunks do not overlap, so they can be
            // written without a lock.
            for (int& v : c) v *= 2;
            return 0;
        });
        return doubled.ok() ? Status{} : std::move(doubled).take_error();
    });
    ASSERT_TRUE(s.ok());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(items[i], 2 * i);

    auto empty = vop::pool_map_chunks(1, nullptr, std::span<int>(), 3, first_and_size);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(vop::pool_map_chunks(1, nullptr, std::span<int>(items), 0, first_and_size).error(),
              "ask for chunks of at least one item");
}

TEST(PoolChunks, ParChunksPlan) {
    struct Case {
        std::uint64_t n;
        std::size_t participants;
        std::uint64_t shares, chunk, chunks;
        bool parallel;
    };
    // These rows follow one share per 8192 items, at most four per participant: 32768 gives 4
    // shares, and 100000 gives 12, cut to 4 x 2 = 8 chunks of 12500. With 32767 items, or fewer
    // than two participants, the plan is one serial share. No items give 0 chunks, but the chunk
    // size stays at 1.
    const std::vector<Case> cases = {
        {32767, 8, 1, 32767, 1, false},
        {100000, 2, 8, 12500, 8, true},
        {65536, 8, 8, 8192, 8, true},
        {32768, 8, 4, 8192, 4, true},
        {1000000, 2, 8, 125000, 8, true},  // 122 clamped to 4 x 2
        {1000000, 1, 1, 1000000, 1, false},
        {0, 4, 1, 1, 0, false},
        {5, 0, 1, 5, 1, false},
    };
    for (const Case& c : cases) {
        const vop::ChunkPlan p = vop::pool_par_chunks_plan(c.n, c.participants);
        EXPECT_EQ(p.shares, c.shares) << c.n << " on " << c.participants;
        EXPECT_EQ(p.chunk, c.chunk) << c.n << " on " << c.participants;
        EXPECT_EQ(p.chunks, c.chunks) << c.n << " on " << c.participants;
        EXPECT_EQ(p.parallel, c.parallel) << c.n << " on " << c.participants;
    }
}

}  // namespace
