// The parallel drivers of the state vector: threads started for one call, one per share fixed
// before any starts, joined before the call returns; block-ordered sums; the measurement terms.
#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/failure_text.hpp"
#include "core/fault_report.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop {

namespace {

// Divides work over threads started for each call and puts partial results together by index, not
// by finishing order. The processor and worker counts decide whether a range is divided at all;
// sv_par_block_sums and sv_par_chunks then fix the shares and run them through sv_scoped_threads.
// The functions at the end build the terms and chunk bodies that a measurement passes to these
// drivers. The settings are thread-local, so a thread started here does not inherit its caller's
// flag or override.
thread_local bool nested_flag = false;
// Zero means that no override is in force, which is why an override of 0 is stored as 1.
thread_local std::uint64_t processor_override = 0;
thread_local std::uint64_t threads_started_here = 0;

}  // namespace

bool nested_parallel() { return nested_flag; }
// A plain flag with no depth count: an inner loop that clears it on leaving also clears it for the
// loop around it, unless it puts back the value it found.
void set_nested_parallel(bool on) { nested_flag = on; }

std::uint64_t sv_threads_started_here() { return threads_started_here; }

std::uint64_t sv_processor_count() {
    if (nested_flag) return 1;
    if (processor_override != 0) return processor_override;
    return logical_processor_count();
}

// Keeps the value it replaces, so overrides may be nested if they end in reverse order, on the
// thread that made them.
SvProcessorOverride::SvProcessorOverride(std::uint64_t count) : previous_(processor_override) {
    processor_override = count == 0 ? 1 : count;
}
SvProcessorOverride::~SvProcessorOverride() { processor_override = previous_; }

std::uint64_t sv_worker_count(std::uint64_t amplitudes, std::uint64_t processors) {
    // The shift rounds down: 2^20 amplitudes ask for 4 workers, and anything below 2^19 for one.
    return std::min(std::max<std::uint64_t>(amplitudes >> 18, 1), processors);
}

Status sv_scoped_threads(std::uint64_t count, const std::function<void(std::uint64_t)>& body,
                         const char* failure) {
    std::vector<std::thread> threads;
    // With the room reserved, adding a thread never has to grow the vector while earlier threads
    // are running.
    threads.reserve(count);
    std::mutex lock;
    bool failed = false;
    bool spawn_failed = false;
    for (std::uint64_t i = 0; i < count; ++i) {
        try {
            // i is captured by value because the loop changes it. The rest is captured by
            // reference, which holds because the threads are joined before these locals go away.
            threads.emplace_back([&, i] {
                const FaultReportStack report_stack;
                try {
                    // An exception that left a thread's function would end the process, so it is
                    // caught here and only noted.
                    body(i);
                } catch (...) {
                    std::lock_guard<std::mutex> hold(lock);
                    failed = true;
                }
            });
            ++threads_started_here;
        } catch (const std::system_error&) {
            // No further threads are started, but those already running finish their bodies. This
            // failure is reported ahead of one from a body.
            spawn_failed = true;
            break;
        }
    }
    // The joins come before `failed` is read, so that read needs no lock.
    for (std::thread& t : threads) t.join();
    if (spawn_failed) return fail("failed to spawn thread");
    if (failed) return fail(failure);
    return {};
}

namespace {

// The terms of [from, to) added from +0.0 in index order.
double drivers_term_sum(const SvTermFn& term, std::uint64_t from, std::uint64_t to) {
    double sum = 0.0;
    for (std::uint64_t k = from; k < to; ++k) sum = sum + term(k);
    return sum;
}

}  // namespace

std::vector<double> sv_block_sums(const SvTermFn& term, std::uint64_t first_block, std::uint64_t count,
                                  std::uint64_t block_count, std::uint64_t block_len) {
    std::vector<double> sums;
    const std::uint64_t end = std::min(first_block + count, block_count);
    for (std::uint64_t b = first_block; b < end; ++b) {
        sums.push_back(drivers_term_sum(term, b * block_len, (b + 1) * block_len));
    }
    return sums;
}

Result<double> sv_par_block_sums(std::uint64_t len, const SvBlockFn& block) {
    // The number of blocks depends on len alone, never on the workers, and this fixes how the
    // additions are grouped. A len of 2^20 gives 64 blocks of 16384.
    const std::uint64_t nb = std::min<std::uint64_t>(len, 64);
    // An empty range answers here, before the division by nb.
    if (nb == 0) return 0.0;
    const std::uint64_t b = len / nb;
    const auto sums_of = [&](std::uint64_t first, std::uint64_t count) {
        std::vector<double> sums;
        for (std::uint64_t k = first; k < std::min(first + count, nb); ++k) sums.push_back(block(k * b, (k + 1) * b));
        return sums;
    };
    // Small ranges never divide: the processor count is not even asked for.
    const std::uint64_t workers = len < sv_divide_from ? 1 : std::min(sv_worker_count(len, sv_processor_count()), nb);
    std::vector<double> sums;
    if (len < sv_divide_from || workers < 2) {
        sums = sums_of(0, nb);
    } else {
        const std::uint64_t step = (nb + workers - 1) / workers;
        // Rounding step up can leave workers without blocks: 24 workers take 3 blocks each, so 22
        // threads cover all 64.
        const std::uint64_t threads = (nb + step - 1) / step;
        std::vector<std::vector<double>> lists(threads);
        Status ran = sv_scoped_threads(threads, [&](std::uint64_t t) { lists[t] = sums_of(t * step, step); }, "a chunk");
        if (!ran) return std::move(ran).take_error();
        // Lists are joined by thread index, which restores block order whichever thread ended
        // first.
        for (const auto& list : lists) sums.insert(sums.end(), list.begin(), list.end());
    }
    double total = 0.0;
    for (double s : sums) total = total + s;
    return total;
}

Result<double> sv_par_blocks(std::uint64_t len, const SvTermFn& f) {
    return sv_par_block_sums(len, [&f](std::uint64_t from, std::uint64_t to) { return drivers_term_sum(f, from, to); });
}

void sv_chunk_call(const SvChunkFn& f, std::span<double> re, std::span<double> im, std::uint64_t chunk,
                   std::uint64_t chunk_len) {
    // The chunk's place in the whole state is passed along, because the spans it gets start again
    // at 0.
    f(re, im, chunk * chunk_len);
}

Status sv_par_chunks(std::span<double> re, std::span<double> im, std::uint64_t unit, const SvChunkFn& f) {
    const std::uint64_t n = re.size();
    const std::uint64_t workers = n < sv_divide_from ? 1 : sv_worker_count(n, sv_processor_count());
    const std::uint64_t units = n / unit;
    // With fewer units than workers the whole range runs here in one call; callers that want a
    // finer division must arrange it themselves.
    if (n < sv_divide_from || workers < 2 || units < workers) {
        try {
            f(re, im, 0);
        } catch (const std::exception& e) {
            return fail(exception_failure_text(e));
        }
        return {};
    }
    // Chunks are whole units, so no unit is shared by two threads. With 8 units and 3 workers the
    // chunks hold 3, 3 and 2.
    const std::uint64_t c = (units + workers - 1) / workers * unit;
    const std::uint64_t chunks = std::min((n + c - 1) / c, (im.size() + c - 1) / c);
    return sv_scoped_threads(chunks, [&](std::uint64_t t) {
        const std::uint64_t start = t * c;
        const std::uint64_t len = std::min({c, n - start, im.size() - start});
        sv_chunk_call(f, re.subspan(start, len), im.subspan(start, len), t, c);
    });
}

SvTermFn sv_outcome_weight(std::uint64_t mask, bool outcome, const StateVector& state) {
    // Only a pointer is kept, so the term reads the amplitudes as they are when it is called.
    const StateVector* s = &state;
    return [mask, outcome, s](std::uint64_t i) {
        if (i >= s->re.size() || i >= s->im.size()) throw std::out_of_range("an amplitude index past the state");
        if (((i & mask) != 0) != outcome) return 0.0;
        return s->re[i] * s->re[i] + s->im[i] * s->im[i];
    };
}

SvTermFn sv_one_weight(std::uint64_t mask, const StateVector& state) { return sv_outcome_weight(mask, true, state); }

SvChunkFn sv_collapse_chunk(std::uint64_t mask, bool outcome, double scale) {
    return [mask, outcome, scale](std::span<double> re, std::span<double> im, std::uint64_t first) {
        const std::uint64_t len = std::min(re.size(), im.size());
        for (std::uint64_t j = 0; j < len; ++j) {
            // The mask applies to the index in the whole state. In a chunk starting at 8 with mask
            // 8, j = 0 has the bit set, though j itself does not.
            const std::uint64_t i = first + j;
            if (((i & mask) != 0) == outcome) {
                re[j] = re[j] * scale;
                im[j] = im[j] * scale;
            } else {
                re[j] = 0.0;
                im[j] = 0.0;
            }
        }
    };
}

}  // namespace vop
