// The cut-rank amplitude pass: one walk along a cut order's qubit order with a table of 2^k
// complex amplitudes, k the rank of the cut just passed, replaying the order's step records.
// It computes A(x) = sum over y of prod_q M_q[x_q][y_q] (-1)^(edges with both ends 1 in y) for
// a given bit string, or draws a bit string qubit by qubit from the exact distribution and
// answers it with its amplitude. Every table loop runs through cut_chunk_sum, so results carry
// the same bits on any number of processors.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/result.hpp"
#include "sim/cutrank/cut_order.hpp"

namespace vop {

// The widest cut each precision's table takes: a larger one is refused before any allocation.
inline constexpr std::uint64_t cutrank_f64_widest = 59;
inline constexpr std::uint64_t cutrank_f32_widest = 60;

struct CutPass {
    std::vector<std::uint8_t> bits;  // by qubit
    Complex amplitude;
};

// `bits` (one byte per qubit) fixes the outcome; without it each qubit is drawn from `random`,
// a SplitMix64 state advanced once per position. Failures: the CutTooWide text with the pass's
// own limit, and the chunk sums' thread faults.
Result<CutPass> cutrank_pass_f64(const CutOrder& cut, std::optional<std::span<const std::uint8_t>> bits,
                                 std::uint64_t& random);
Result<CutPass> cutrank_pass_f32(const CutOrder& cut, std::optional<std::span<const std::uint8_t>> bits,
                                 std::uint64_t& random);

// The amplitude of one bit string: "a bit string is not one bit per qubit" when it does not
// have one byte per qubit, the CutTooWide text when the widest cut passes `limit`.
Result<Complex> cutrank_amplitude(const CutOrder& cut, std::span<const std::uint8_t> bits, std::uint64_t limit,
                                  bool single);

// One table of 2^capacity_bits entries with the pass's step, for measuring the table operations
// position by position (the benchmarks); the pass itself does not use it.
class CutTableProbe {
public:
    CutTableProbe(unsigned capacity_bits, bool single);
    ~CutTableProbe();
    CutTableProbe(const CutTableProbe&) = delete;
    CutTableProbe& operator=(const CutTableProbe&) = delete;

    // Sets the length to 2^bits entries, each `value`.
    void fill(unsigned bits, Complex value);
    // Sets the length to 2^bits, keeping the entries.
    void set_length(unsigned bits);
    // One position: the record's table operations on the current length.
    Result<std::uint8_t> step(const CutStep& record, const Matrix2& m, std::optional<std::uint8_t> given,
                              std::uint64_t& random);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vop
