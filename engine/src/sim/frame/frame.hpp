// Pauli frames: noisy Clifford programs run for many shots from one noiseless reference on the
// tableau, every shot carried as the Pauli error by which it differs from the reference. Sixty-four
// shots share a word per qubit; the shots are cut into batches of at most 8192, each with a random
// stream derived from the seed and its index alone, so the answers never depend on the number of
// threads that ran the batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "core/huge_page_allocator.hpp"
#include "core/pauli_term.hpp"
#include "core/result.hpp"
#include "sim/tableau/tableau.hpp"

namespace vop {

// One step of a noisy Clifford program.
enum class NoisyKind : std::uint8_t {
    Gate = 0,            // `gate`
    Depolarizing1q = 1,  // `qubit` takes X, Y or Z with probability p, a third each
    Depolarizing2q = 2,  // `qubit`, `second` take one of the 15 non-identity Paulis with probability p
    Dephasing = 3,       // `qubit` takes Z with probability p
};
struct NoisyStep {
    NoisyKind kind = NoisyKind::Gate;
    CliffordGate gate;
    std::uint32_t qubit = 0;
    std::uint32_t second = 0;
    double probability = 0.0;
};
NoisyStep noisy_gate(CliffordGate gate);
NoisyStep noisy_depolarizing_1q(std::uint32_t qubit, double p);
NoisyStep noisy_depolarizing_2q(std::uint32_t qubit, std::uint32_t second, double p);
NoisyStep noisy_dephasing(std::uint32_t qubit, double p);

// The frames of one batch: row q (words q*W .. q*W+W-1) of each array belongs to qubit q; shot
// lane j is bit j mod 64 of word j / 64. X and Z set together mean Y.
struct PauliFrames {
    std::vector<std::uint64_t> x;
    std::vector<std::uint64_t> z;
    std::size_t words = 0;
};

// The gates of the program in order, or the first bad noise step: a qubit not below n, a pair
// naming one qubit twice, a probability outside [0, 1] (NaN included).
TableauResult<std::vector<CliffordGate>> check_noisy_steps(std::uint32_t n, std::span<const NoisyStep> steps);

// A probability as NotAProbability writes it: the shortest decimal, no exponent.
TableauError not_a_probability(double p);

// How S shots are cut: W words a row (1 .. 128; 1 for no shots), capacity 64 W, ceil(S / C) batches.
struct ShotBatches {
    std::size_t words = 1;
    std::uint64_t capacity = 64;
    std::uint64_t count = 0;
};
ShotBatches shot_batches(std::uint64_t shots);
// The shots of batch i: min(C, S - i C).
std::uint64_t batch_shots(const ShotBatches& batches, std::uint64_t shots, std::uint64_t i);

// Runs kernel (i, shots of batch i) once for every batch i, on min(threads, batches) threads
// taking batch indices from one counter (on the calling thread, in order, with 0 or 1 thread or
// one batch). Each kernel keeps its batch's result in a slot of its own; the caller reads the
// slots in batch order. A kernel that throws, or a worker that cannot start, fails the whole run.
using BatchKernel = std::function<void(std::uint64_t batch, std::uint64_t shots)>;
Status run_shot_batches(std::uint64_t shots, unsigned threads, const BatchKernel& kernel);

// The SplitMix64 state of batch i of a run seeded with `seed`.
std::uint64_t batch_stream(std::uint64_t seed, std::uint64_t batch);

// X all 0, Z drawn word by word in storage order.
PauliFrames frames_new(std::uint32_t n, std::size_t words, std::uint64_t& stream);

// A gate conjugates every frame (signs play no part).
void frames_apply_gate(PauliFrames& frames, const CliffordGate& gate);

// Noise events over all 64 W lanes, placed by geometric gaps; nothing drawn for p <= 0.
void frames_apply_noise(PauliFrames& frames, const NoisyStep& step, std::uint64_t& stream);

// Lanes up to and including the next event when each has one with probability p: at least 1;
// 1 for p >= 1 with nothing drawn; 2^64 - 1 when 1 - p rounds to 1.
std::uint64_t geometric_gap(double p, std::uint64_t& stream);

// Gates and noise in program order on one batch's frames, on its stream.
void frames_run_steps(PauliFrames& frames, std::span<const NoisyStep> steps, std::uint64_t& stream);

// ---- counts ----

// Turns a 64 x 64 bit square over: bit j of a[i] becomes bit i of a[j], in the processor's
// widest registers the build has a version for.
void transpose_64_words(std::uint64_t* a);
// The same one word at a time.
void transpose_64_words_plain(std::uint64_t* a);
// Every version this build has that this processor runs, the one `transpose_64_words` takes
// first, the plain one last: all give the same bits.
using TransposeRoutine = void (*)(std::uint64_t*);
std::span<const TransposeRoutine> transpose_64_words_versions();

// One outcome of the measured qubits (position t at bit t mod 64 of word t / 64) and its shots.
struct OutcomeCount {
    std::vector<std::uint64_t> outcome;
    std::uint64_t count = 0;

    friend bool operator==(const OutcomeCount&, const OutcomeCount&) = default;
};

// Tallies of packed outcomes held flat: row i is words[i * width .. (i + 1) * width), with
// counts[i] shots.
struct PackedCounts {
    std::size_t width = 0;
    std::vector<std::uint64_t> words;
    std::vector<std::uint64_t> counts;
};

// Distinct packed rows of one width with their shots, found by hashing whole rows; rows stay in
// the order they first came.
class PackedTally {
public:
    // `expected`: about the most distinct rows there will be, so the slots are sized once.
    PackedTally(std::size_t width, std::uint64_t expected);

    // Adds rows[0 .. count) of one shot each.
    void add_rows(const std::uint64_t* rows, std::size_t count);
    // Adds the rows of `counts`, with their counts.
    void add_counts(const PackedCounts& counts);

    PackedCounts take() { return std::move(counts_); }

private:
    void add_one(const std::uint64_t* row, std::uint64_t hash, std::uint64_t shots);
    std::uint64_t hash(const std::uint64_t* row) const;
    void grow();

    // The slots are probed at random, each a fresh page at first: mapped on their own from 1 MiB
    // up, they fault a 2 MiB page at a time.
    using Slots = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;

    PackedCounts counts_;
    Slots slots_;  // top half of the hash | row index + 1; 0 for empty
    std::vector<std::uint64_t> hashes_;
};

// The counts of S shots of the program measured on `measured` (a qubit may repeat), with every
// measured bit flipped with probability readout_p; larger counts first, equal counts by outcome
// words ascending. Fails, before anything is simulated, on a bad step, a readout probability
// outside [0, 1], a gate the tableau refuses, then a measured qubit not below n.
TableauResult<std::vector<OutcomeCount>> stabilizer_sample_batches(std::uint32_t n, std::span<const NoisyStep> steps,
                                                                   std::span<const std::uint32_t> measured,
                                                                   double readout_p, std::uint64_t shots,
                                                                   std::uint64_t seed, unsigned threads);

// The same counts, the distinct outcomes in no particular order.
TableauResult<PackedCounts> stabilizer_sample_packed(std::uint32_t n, std::span<const NoisyStep> steps,
                                                     std::span<const std::uint32_t> measured, double readout_p,
                                                     std::uint64_t shots, std::uint64_t seed, unsigned threads);

// ---- expectation values ----

struct ExpectationEstimate {
    double value = 0.0;
    double standard_error = 0.0;

    friend bool operator==(const ExpectationEstimate&, const ExpectationEstimate&) = default;
};

// The noiseless value of each observable on the reference tableau, times the mean sign that the
// frames of max(S, 1) shots give it, with its standard error (0 below two shots). An observable
// whose noiseless value is 0 answers (0, 0).
TableauResult<std::vector<ExpectationEstimate>> stabilizer_noisy_expectations(
    std::uint32_t n, std::span<const NoisyStep> steps, const std::vector<std::vector<PauliTerm>>& observables,
    std::uint64_t shots, std::uint64_t seed, unsigned threads);

}  // namespace vop
