// The stabiliser-rank branch walk: every t (tdg) gate is (e^{i pi/8} I + e^{-i pi/8} S) over
// 2 cos(pi/8) (and its adjoint), so a program with t such gates is a sum of 2^t tracked
// stabiliser branches whose amplitudes add exactly into AmplitudeSum counters. Work items are
// whole subtrees below a prefix (the exact walk) or groups of 64 sampled branches; they are
// handed out one at a time to worker threads of the walk's own, and the workers' sums are
// added in the order the workers started, so answers never depend on the thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "forms/clifford_t_ops.hpp"
#include "sim/stabrank/tracked.hpp"

namespace vop {

// Codes 0 to 11, 12 t and 13 tdg; the qubit count; the program's phase in sixteenths of a turn.
using RankProgram = qasm::CliffordTCircuit;

// A branch to walk from gate `next` on, carrying its phase in sixteenths of a turn.
struct BranchPrefix {
    TrackedTableau state;
    std::uint64_t next = 0;
    std::uint8_t phase = 0;
};

// Adds item i's terms into the sums (one per target); nothing or the tableau's refusal.
using BranchItemFn = std::function<TableauStatus(std::uint64_t item, std::vector<AmplitudeSum>& sums)>;

// Runs items 0 .. items - 1 on min(threads, max(items, 1)) workers (the calling thread alone
// for 0 or 1 thread) and answers the sums' total. A refused item ends its worker; the first
// worker in start order that refused gives the message (fmt_tableau_error). A worker that
// throws gives "a branch walk does not panic", a thread that cannot start "failed to spawn
// thread".
Result<std::vector<AmplitudeSum>> stabrank_walk_branches(std::uint64_t items, std::size_t targets, unsigned threads,
                                                        const BranchItemFn& item);

// The exact item: every branch below prefix i.
BranchItemFn stabrank_exact_item(std::span<const BranchPrefix> prefixes, const RankProgram& program,
                                 std::span<const std::vector<std::uint8_t>> targets);

// The sampled item: samples 64 i .. min(64 i + 64, samples) - 1, sample s drawing its choices
// from the SplitMix64 stream started at s * 0xd1b54a32d192ed03 ^ seed.
BranchItemFn stabrank_sample_item(std::uint64_t samples, std::uint64_t seed, const RankProgram& program,
                                  std::span<const std::vector<std::uint8_t>> targets);

// Walks every branch of `state` from gate g on with phase p, depth first, identity branch first.
TableauStatus stabrank_walk_exact(TrackedTableau state, std::uint64_t g, std::uint32_t p, const RankProgram& program,
                                  std::span<const std::vector<std::uint8_t>> targets, std::vector<AmplitudeSum>& sums);

// The sum as (re, im) times `scale`, in double precision, blocks in increasing power.
std::pair<double, double> amplitude_sum_value(const AmplitudeSum& sum, double scale);

}  // namespace vop
