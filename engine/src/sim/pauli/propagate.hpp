// Sparse Pauli propagation: observables pushed backwards through a program of Clifford steps and
// Pauli rotations as a sum of weighted Pauli strings on 1 to 1024 qubits, read in |0...0> at the
// end. Truncation by coefficient, weight and a budget of live terms bounds the sum; what it drops
// is summed as the bound on the value's error. The outcome is the same, bit for bit, for every
// number of workers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/pool.hpp"
#include "core/result.hpp"
#include "sim/pauli/spd.hpp"
#include "sim/pauli/strings.hpp"

namespace vop::spd {

// Kinds 0 H, 1 S, 2 Sdg, 3 Sx, 4 Sxdg, 5 X, 6 Y, 7 Z on `a`; 8 Cx (control a, target b), 9 Cz,
// 10 Swap; 11 rotation exp(-i angle P / 2); 12 exp(-i t pi/4 P) with t quarter turns. Letters of
// a generator: 0 X, 1 Y, 2 Z.
struct SpdStep {
    std::uint8_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double angle = 0.0;
    std::uint8_t quarter_turns = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> generator;
};

struct SpdProgram {
    std::uint32_t qubits = 0;
    std::vector<SpdStep> steps;
};

struct SpdObservable {
    double coefficient = 1.0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> terms;
};

struct SpdTruncation {
    std::optional<std::uint32_t> max_weight;
    double threshold = 0.0;
};

struct SpdOutcome {
    double value = 0.0;
    double bound = 0.0;
    std::uint64_t peak_terms = 0;
    std::uint64_t final_terms = 0;
    std::uint64_t work = 0;  // the live terms before each step, summed
    double threshold = 0.0;
    // Stopped at its work allowance: the steps still to push through (the first `steps_left`
    // of the program) and the live terms then, in `final_terms`; the value and bound unset.
    bool finished = true;
    std::uint64_t steps_left = 0;
};

inline constexpr std::uint32_t spd_max_qubits = 1024;

// The words of one plane for n qubits: 1, 2, 4, 8 or 16.
std::uint32_t spd_plane_words(std::uint32_t n);

// The shares a whole-sum step over `items` takes: 1 below 32768 items or with one worker, else
// min(items >> 13, 4 workers).
std::uint64_t spd_share_count(std::uint64_t items, std::uint64_t workers);

// ---- the sum's own operations (the pool absent with one worker) ----

void spd_insert_term(PauliSum& sum, String string, double coefficient);
Status spd_rebuild_index(PauliSum& sum, std::uint64_t extra, std::size_t workers, Pool* pool);
Result<double> spd_truncate(PauliSum& sum, double threshold, std::optional<std::uint32_t> max_weight,
                            std::size_t workers, Pool* pool);

// Checks the program and observables (the refusals name what to change), then propagates;
// stops (unfinished) before the first step met with `allowance` or more work counted.
Result<SpdOutcome> spd_propagate(std::size_t workers, const SpdProgram& program,
                                 std::span<const SpdObservable> observables, const SpdTruncation& truncation,
                                 std::uint64_t max_terms, std::uint64_t allowance = UINT64_MAX);

}  // namespace vop::spd
