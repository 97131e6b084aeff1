// The dense state-vector simulator: a pure state of up to 32 qubits, operations on some of its
// qubits, the kernels that apply them, runs of whole operation lists, controlled one-qubit gates,
// shots, Pauli expectations and density-matrix readouts.
//
// Every product and every sum here is one separately rounded binary64 operation in a fixed order
// (no fused multiply-add, no reassociation), and every reduction over a state is summed in at
// most 64 fixed blocks added in block order, so results carry the same bits whatever the number
// of threads, chunks or lanes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/pauli_term.hpp"
#include "qasm/library.hpp"
#include "core/result.hpp"

namespace vop {

using SvComplex = qasm::Complex;

// The state of n qubits: 2^n amplitudes, real and imaginary parts in two separate arrays.
// Qubit q is bit n-1-q of an amplitude index: qubit 0 is the most significant bit.
struct StateVector {
    std::vector<double> re;
    std::vector<double> im;
    std::uint32_t n = 0;
};

// One operation on k qubits: the 2^k x 2^k matrix, row-major, the first listed qubit being the
// most significant bit of a row or column index.
struct SvOp {
    std::vector<std::uint32_t> qubits;
    std::vector<SvComplex> matrix;

    friend bool operator==(const SvOp&, const SvOp&) = default;
};

// An operation that cannot act on the state, with the position its caller gave it.
struct BadGate {
    std::uint64_t index = 0;

    friend bool operator==(const BadGate&, const BadGate&) = default;
};

// Pauli strings here: the letters 'X', 'Y' and 'Z' of a PauliTerm act, every other one is the
// identity.

// ---- the state and its small operations ----

inline constexpr std::uint32_t sv_max_qubits = 32;

// |0...0> on n qubits. Fails above 32 qubits, and when the two arrays cannot be allocated, with a
// message naming the qubits and the bytes.
Result<StateVector> state_vector_new(std::uint32_t n);

// Nothing when the operation can act on n qubits: at least one qubit, all distinct and below n,
// and exactly 4^k matrix entries. Otherwise `BadGate` with the given index.
std::optional<BadGate> sv_check_op(std::uint32_t n, const SvOp& op, std::uint64_t index);

// kind 1 X, 2 Y, 3 Z, any other value the identity.
SvOp pauli_op(std::uint32_t qubit, std::uint8_t kind);
SvOp one_qubit_op(std::uint32_t qubit, SvComplex m00, SvComplex m01, SvComplex m10, SvComplex m11);
// K0 = [[1, 0], [0, sqrt(1-g)]], K1 = [[0, sqrt(g)], [0, 0]], in that order.
std::vector<SvOp> amplitude_damping_ops(std::uint32_t qubit, double gamma);

// One shot's uniform u in (0, 1], (m + 0.5) 2^-53 from the top 53 bits m of a SplitMix64 draw,
// and the draw's position.
struct SvDraw {
    double u = 0.0;
    std::uint64_t index = 0;
};

// The draws of `shots` shots from `seed`, sorted by u, then by position.
std::vector<SvDraw> sv_draws(std::uint64_t shots, std::uint64_t seed);

// The basis index each sorted draw lands on, entry t for the draw of position t: one walk of the
// cumulative probabilities. A draw past the last cumulative sum goes to the last outcome of
// non-zero probability, so no shot lands on an outcome of probability zero.
Result<std::vector<std::uint64_t>> sv_assign_draws(const StateVector& state, std::span<const SvDraw> draws);

// One basis index per shot, in draw order; the state is only read.
Result<std::vector<std::uint64_t>> sv_sample(const StateVector& state, std::uint64_t shots,
                                             std::uint64_t seed);

// A Pauli string on n qubits as X^x_mask Z^z_mask with y_count factors of i (each Y is i X Z).
// Terms naming a qubit at or above n are left out.
struct PauliMasks {
    std::uint64_t x_mask = 0;
    std::uint64_t z_mask = 0;
    std::uint32_t y_count = 0;
};
PauliMasks pauli_masks(std::uint32_t n, std::span<const PauliTerm> terms);

// Re <psi|P|psi> of the Pauli string; no terms give the squared norm.
Result<double> sv_pauli_expectation(const StateVector& state, std::span<const PauliTerm> terms);

// ---- threads ----

// Set by an outer parallel loop around each of its tasks; while set, everything here works in
// the calling thread alone.
bool nested_parallel();
void set_nested_parallel(bool on);

// The logical processors the operating system makes available to the process, at least 1.
std::uint64_t logical_processor_count();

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

using SvTermFn = std::function<double(std::uint64_t)>;
using SvChunkFn = std::function<void(std::span<double> re, std::span<double> im, std::uint64_t start)>;

// The sum of f over [0, len) in min(len, 64) equal blocks, added in block order from +0.0.
// `len` is at least 1. A failing thread fails the call with "a chunk".
Result<double> sv_par_blocks(std::uint64_t len, const SvTermFn& f);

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

// ---- kernels ----

// The amplitudes of a buffer in place. `bits` are the gate's bit positions ascending, `offsets`
// the 2^k member offsets of the matrix's basis states.
void sv_dense_kernel(std::span<double> re, std::span<double> im, std::span<const SvComplex> matrix,
                     std::span<const std::uint64_t> offsets, std::span<const std::uint32_t> bits);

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
    double* re = nullptr;
    double* im = nullptr;
};
void sv_controlled_kernel(const SvControlledContext& context, std::uint64_t first, std::uint64_t end);
void sv_controlled_share(const SvControlledContext& context, std::uint64_t share,
                         std::uint64_t share_len, std::uint64_t total);

// ---- one operation ----

// Applies an operation that passed `sv_check_op` for the state's n. Fails only when a thread
// fails or cannot be started; the state must then be discarded.
Status sv_apply_op(StateVector& state, const SvOp& op);

// True when every entry off the diagonal is zero in both parts (-0.0 is zero, NaN is not).
bool sv_matrix_is_diagonal(std::span<const SvComplex> matrix, std::uint64_t dim);

// A one-qubit gate held whole under controls (each acting on 1).
struct SvControlledGate {
    std::vector<std::uint32_t> controls;
    SvComplex matrix[4];
    std::uint32_t target = 0;
};

// Nothing when the controls and the target are distinct and below n, else `BadGate` with index.
std::optional<BadGate> check_controlled_gate(std::uint32_t n, const SvControlledGate& gate,
                                             std::uint64_t index);

// Applies a gate that passed `check_controlled_gate`, one pass over the pairs it touches.
Status sv_apply_controlled(StateVector& state, const SvControlledGate& gate);

// ---- runs of operation lists ----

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
    double* re = nullptr;
    double* im = nullptr;
};

void sv_chunk_apply(const SvRunGroup& group, std::uint64_t first, std::uint64_t end,
                    std::span<double> scratch_re, std::span<double> scratch_im);
void sv_chunk_worker(std::atomic<std::uint64_t>& counter, std::uint64_t batch, std::uint64_t total,
                     const SvRunGroup& group, std::uint64_t chunk_len);

// ---- density matrices and amplitude lists ----

// rho of n qubits as a state of 2n qubits: entry (r, c) at amplitude (r << n) | c.
struct DensityMatrix {
    StateVector state;
    std::uint32_t n = 0;
};

struct Observable {
    double coeff = 0.0;
    std::vector<PauliTerm> pauli;
};

// Probabilities of reading each basis state when every read bit flips with probability x.
std::vector<double> dm_readout_probabilities(const DensityMatrix& dm, double x);
// coeff * Re Tr(P rho).
double dm_pauli_expectation(const DensityMatrix& dm, const Observable& observable);
// {"bits", "re", "im"} for each text of n characters '0'/'1', qubit n-1 written first.
nlohmann::ordered_json amplitude_entries(const StateVector& state, std::uint32_t n,
                                         std::span<const std::string> texts);

}  // namespace vop
