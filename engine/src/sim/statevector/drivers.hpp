// How work on a state is divided over threads: the processor count, scoped threads, block sums
// in a fixed order and chunked passes, and the measurement terms they run.
//
// Every product and every sum here is one separately rounded binary64 operation in a fixed order
// (no fused multiply-add, no reassociation), and every reduction over a state is summed in at
// most 64 fixed blocks added in block order, so results carry the same bits whatever the number
// of threads, chunks or lanes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/processors.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

// Set by an outer parallel loop around each of its tasks; while set, everything here works in
// the calling thread alone.
bool nested_parallel();
void set_nested_parallel(bool on);

// The processor count the drivers divide work by: 1 under `nested_parallel`, else the count of
// an override in force on this thread, else the logical processors available to the process.
std::uint64_t sv_processor_count();

// Makes this thread read `count` processors (at least 1) while it lives; for tests that compare
// runs on different thread counts.
class SvProcessorOverride {
public:
    explicit SvProcessorOverride(std::uint64_t count);
    ~SvProcessorOverride();
    SvProcessorOverride(const SvProcessorOverride&) = delete;
    SvProcessorOverride& operator=(const SvProcessorOverride&) = delete;

private:
    std::uint64_t previous_;
};

// Work on a state is divided only from 2^14 amplitudes on.
inline constexpr std::uint64_t sv_divide_from = 16384;

// Workers for a range of `amplitudes`: one per 2^18, at least one, at most `processors`.
std::uint64_t sv_worker_count(std::uint64_t amplitudes, std::uint64_t processors);

// Runs body(0) .. body(count - 1) each on a thread of its own; the calling thread only waits.
// Every started thread is joined before this returns. A body that throws makes the call fail
// with `failure`; a thread that cannot be started with "failed to spawn thread".
Status sv_scoped_threads(std::uint64_t count, const std::function<void(std::uint64_t)>& body,
                         const char* failure = "a scoped thread panicked");
// How many threads the calls of `sv_scoped_threads` made on this thread have started and
// joined so far: tests read it to know that work they mean to split really ran on threads.
std::uint64_t sv_threads_started_here();

using SvTermFn = std::function<double(std::uint64_t)>;
using SvChunkFn = std::function<void(std::span<double> re, std::span<double> im, std::uint64_t start)>;

// The sum of f over [0, len) in min(len, 64) equal blocks, added in block order from +0.0.
// `len` is at least 1. A failing thread fails the call with "a chunk".
Result<double> sv_par_blocks(std::uint64_t len, const SvTermFn& f);
// sv_par_blocks with each block's sum given whole: `block(from, to)` must add the terms of
// [from, to) from +0.0 in index order (then the bits are sv_par_blocks' for those terms), with
// no call per term.
using SvBlockFn = std::function<double(std::uint64_t from, std::uint64_t to)>;
Result<double> sv_par_block_sums(std::uint64_t len, const SvBlockFn& block);

// Runs f in place on chunks of both arrays whose lengths are multiples of `unit` (at least 1),
// one thread per chunk, or once on the whole arrays when the state is small.
Status sv_par_chunks(std::span<double> re, std::span<double> im, std::uint64_t unit, const SvChunkFn& f);

// The bodies of the drivers' threads.
void sv_chunk_call(const SvChunkFn& f, std::span<double> re, std::span<double> im,
                   std::uint64_t chunk, std::uint64_t chunk_len);
std::vector<double> sv_block_sums(const SvTermFn& term, std::uint64_t first_block, std::uint64_t count,
                                  std::uint64_t block_count, std::uint64_t block_len);

// Measurement terms: the squared magnitude of amplitude i when its measured bit (mask) reads
// `outcome` (or 1), else 0; and the collapse that keeps those amplitudes scaled and zeroes the
// others. The state must outlive the term.
SvTermFn sv_outcome_weight(std::uint64_t mask, bool outcome, const StateVector& state);
SvTermFn sv_one_weight(std::uint64_t mask, const StateVector& state);
SvChunkFn sv_collapse_chunk(std::uint64_t mask, bool outcome, double scale);

}  // namespace vop
