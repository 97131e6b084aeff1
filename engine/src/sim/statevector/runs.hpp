// Runs of whole operation lists: checked, fused up to a width and applied in grouped chunks;
// the chunk runner the runs share.
//
// Every product and every sum here is one separately rounded binary64 operation in a fixed order
// (no fused multiply-add, no reassociation), and every reduction over a state is summed in at
// most 64 fixed blocks added in block order, so results carry the same bits whatever the number
// of threads, chunks or lanes.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sim/statevector/state.hpp"

namespace vop {

// What a run answers: success, a refused operation (nothing applied), or a failure of its
// threads (the state then partly updated and to be discarded).
struct SvRunStatus {
    std::optional<BadGate> bad_gate;
    std::optional<std::string> failure;

    bool ok() const { return !bad_gate && !failure; }
    explicit operator bool() const { return ok(); }
    std::string message() const;
};

// Checks every operation, fuses them when w >= 2 and applies them in grouped chunks.
SvRunStatus sv_run(StateVector& state, std::span<const SvOp> ops, std::uint32_t w);

std::vector<SvOp> fuse_ops(std::span<const SvOp> ops, std::uint32_t w);
// Earlier, then later, as one operation.
SvOp merge_ops(const SvOp& later, const SvOp& earlier);
// The op acting on the listed qubits (every qubit of the op among them), identity on the others.
std::vector<SvComplex> embed_matrix(const SvOp& op, std::span<const std::uint32_t> qubits);
std::vector<SvComplex> complex_matmul(std::span<const SvComplex> left, std::span<const SvComplex> right,
                                      std::uint64_t dim);

// ---- the chunk runner of grouped runs ----

struct DiagonalPlace {
    bool is_local = false;
    std::uint32_t local_position = 0;
    std::uint32_t global_position = 0;
};

// One operation of a group in scratch coordinates: dense (offsets, bits, matrix) or diagonal
// (entries, places; the first place the most significant bit of the table index).
struct PreparedOp {
    // Scratch bits exchanged just before this operation (SvRunGroup::lane_swaps).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> swaps_before;
    bool diagonal = false;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> bits;
    std::span<const SvComplex> matrix;
    std::vector<SvComplex> entries;
    std::vector<DiagonalPlace> places;
};

struct SvRunGroup {
    std::vector<std::uint32_t> outer_positions;
    std::vector<std::uint64_t> local_offsets;
    std::uint64_t run_len = 1;
    std::vector<PreparedOp> ops;
    // Every exchange of two scratch bits, a bit inside a vector (the first) with one at or above
    // the vector width, that the operations make before them, in order: so that every dense
    // operation runs on whole vectors. Undone in reverse order before the scatter.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lane_swaps;
    // The first pass over a chunk reads the state through the runs, and the last one writes it,
    // in place of the copies in and out; set where those passes have such forms.
    bool gather_first = false;
    bool scatter_last = false;
    // A chunk whose amplitudes are all +0.0 is left as it is: every entry is finite and the last
    // operation sums its rows from +0.0, so the work would give back +0.0 everywhere.
    bool zero_chunks_stay = false;
    double* re = nullptr;
    double* im = nullptr;
};

// Scratch of `len` amplitudes whose two parts start on a cache line, so that no whole-vector
// load or store of the kernels spans two lines (the allocator puts a large block 16 bytes past a
// page, which splits every vector of a 64-byte width).
class SvLineScratch {
public:
    explicit SvLineScratch(std::uint64_t len);
    std::span<double> re() { return re_; }
    std::span<double> im() { return im_; }

private:
    std::vector<double> re_store_, im_store_;
    std::span<double> re_, im_;
};

// Chunks first .. end - 1 through the scratch; `then`, when below the chunk count, the chunk the
// caller applies next, whose lines are asked for during the last one.
inline constexpr std::uint64_t sv_no_chunk = ~std::uint64_t{0};
void sv_chunk_apply(const SvRunGroup& group, std::uint64_t first, std::uint64_t end,
                    std::span<double> scratch_re, std::span<double> scratch_im, std::uint64_t then = sv_no_chunk);
void sv_chunk_worker(std::atomic<std::uint64_t>& counter, std::uint64_t batch, std::uint64_t total,
                     const SvRunGroup& group, std::uint64_t chunk_len);

}  // namespace vop
