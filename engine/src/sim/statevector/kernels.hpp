// The state-vector gate kernels: dense, quarter, halves and controlled one-qubit passes over
// amplitude buffers. The callers have checked every operation; a kernel only computes, on the
// lanes of the instruction set in use (lane_table.hpp), with the same bits on every set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/statevector/lane_table.hpp"
#include "sim/statevector/state.hpp"

namespace vop {

// The amplitudes of a buffer in place. `bits` are the gate's bit positions ascending, `offsets`
// the 2^k member offsets of the matrix's basis states.
void sv_dense_kernel(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                     std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits);

// Whether sv_dense_kernel_mapped has a form for a gate on these bits (ascending): two to five,
// the lowest at or above the vector width.
bool sv_dense_maps(std::span<const std::uint32_t> bits);
// sv_dense_kernel with the scratch (re, im) on one side and the state through the map on the
// other: gathered, it reads the state and writes the scratch; otherwise it reads the scratch and
// writes the state. The same bits as sv_dense_kernel on a copy.
void sv_dense_kernel_mapped(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                            std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits,
                            const SvRunMap& map, bool gather);

// A two-qubit matrix on adjacent bits: quarter q of a block holds the amplitudes whose two gate
// bits spell q; ids[j] is the quarter of basis state j.
struct SvQuarters {
    std::span<double> re[4];
    std::span<double> im[4];
};
void sv_quarter_kernel(const SvQuarters& quarters, const std::uint64_t (&ids)[4],
                       std::span<const SvComplex> matrix);

// One basis state of an operation cut at its top bit: which half, and its offset there.
struct HalfEntry {
    std::uint8_t half = 0;
    std::uint64_t offset = 0;
};
void sv_halves_kernel(std::span<double> low_re, std::span<double> low_im, std::span<double> high_re,
                      std::span<double> high_im, std::span<const SvComplex> matrix,
                      std::span<const HalfEntry> entries, std::span<const std::uint32_t> lower_bits);

// What `sv_controlled_kernel` needs of a controlled one-qubit gate on a state.
struct SvControlledContext {
    std::vector<std::uint32_t> positions;  // control and target bits, ascending
    SvComplex matrix[4];
    std::uint64_t lo_mask = 0;
    std::uint64_t hi_mask = 0;
    bool diagonal = false;
    bool swap = false;
    // The arithmetic of the dense and diagonal passes, for a matrix on all the gate's qubits
    // found to be controlled: an off-diagonal block summed in row order from +0.0, a diagonal
    // block as single factors, entries of exactly 1 skipped. Swap mode exchanges as ever.
    bool dense_order = false;
    double* re = nullptr;
    double* im = nullptr;
};
void sv_controlled_kernel(const SvControlledContext& context, std::uint64_t first, std::uint64_t end);
void sv_controlled_share(const SvControlledContext& context, std::uint64_t share,
                         std::uint64_t share_len, std::uint64_t total);

}  // namespace vop
