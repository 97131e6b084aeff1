// Counts of a noisy Clifford program: one noiseless reference outcome from the tableau, then every
// shot's outcome as the reference with the X part of its frame and its readout flips applied.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "core/saturating.hpp"
#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// What one batch of the counts reads, shared and unchanged by every batch.
struct CountsRun {
    std::uint32_t n;
    std::span<const NoisyStep> steps;
    std::span<const std::uint32_t> measured;
    std::vector<Word> reference;
    double readout_p;
    std::uint64_t seed;
    std::size_t words;
};

// The outcomes of the batch's shots, one row of ceil(M / 64) words each: the reference bits with
// the frames' X bits of the measured qubits, 64 positions by 64 lanes at a time.
std::vector<Word> outcome_table(const CountsRun& run, const PauliFrames& frames, std::uint64_t shots) {
    const std::size_t m_bits = run.measured.size();
    const std::size_t row_words = (m_bits + 63) / 64;
    std::vector<Word> table(static_cast<std::size_t>(shots) * row_words, 0);
    // The reference as masks to XOR, one per measured position.
    std::vector<Word> flip(row_words * 64, 0);
    for (std::size_t t = 0; t < m_bits; ++t) flip[t] = ((run.reference[t / 64] >> (t % 64)) & 1) ? ~Word{0} : 0;
    Word block[64];
    // Lane word by lane word, so the squares of one word fill the same 64 rows.
    for (std::size_t c = 0; c < frames.words && c * 64 < shots; ++c) {
        const std::size_t lanes = std::min<std::uint64_t>(64, shots - c * 64);
        for (std::size_t tw = 0; tw < row_words; ++tw) {
            for (std::size_t j = 0; j < 64; ++j) {
                const std::size_t t = tw * 64 + j;
                block[j] = t < m_bits ? frames.x[std::size_t{run.measured[t]} * frames.words + c] ^ flip[t] : 0;
            }
            transpose_64_words(block);
            for (std::size_t l = 0; l < lanes; ++l) table[(c * 64 + l) * row_words + tw] = block[l];
        }
    }
    return table;
}

// The outcome rows of one batch's shots, readout flips applied.
std::vector<Word> batch_outcomes(const CountsRun& run, std::uint64_t batch, std::uint64_t shots) {
    std::uint64_t stream = batch_stream(run.seed, batch);
    PauliFrames frames = frames_new(run.n, run.words, stream);
    frames_run_steps(frames, run.steps, stream);
    const std::size_t m_bits = run.measured.size();
    const std::size_t row_words = (m_bits + 63) / 64;
    std::vector<Word> table = outcome_table(run, frames, shots);
    if (run.readout_p > 0.0 && m_bits > 0) {
        const std::uint64_t positions = shots * m_bits;
        std::uint64_t d = 0;
        for (;;) {
            const std::uint64_t gap = geometric_gap(run.readout_p, stream);
            d = sat_add(d, gap);
            if (d > positions) break;
            const std::uint64_t s = (d - 1) / m_bits;
            const std::uint64_t t = (d - 1) % m_bits;
            table[s * row_words + t / 64] ^= Word{1} << (t % 64);
        }
    }
    return table;
}

}  // namespace

namespace {

// One swap stage of the transpose: the J-bit blocks off the diagonal of each 2J square trade
// places. Stages on different bits of the index commute.
template <unsigned J, Word M>
void transpose_stage(Word* a) {
    for (unsigned base = 0; base < 64; base += 2 * J) {
        for (unsigned k = base; k < base + J; ++k) {
            const Word t = ((a[k] >> J) ^ a[k + J]) & M;
            a[k] ^= t << J;
            a[k + J] ^= t;
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#define TRANSPOSE_IN_VECTORS 1
// Two words a register (the base instruction set has them everywhere), or four where the
// processor has 256-bit registers: the stages of a register's width and more take that many
// word pairs an instruction; the narrower ones regroup two registers into the words they pair
// first. 66 and 48 ns a square here, against 120 one word at a time.
using WordPair = Word __attribute__((vector_size(16)));
using WordQuad = Word __attribute__((vector_size(32)));
// The helpers below are always inlined, so how a call would pass a 256-bit value never arises.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <class V>
__attribute__((always_inline)) inline V transpose_load(const Word* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
__attribute__((always_inline)) inline void transpose_store(Word* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

// Stage J on registers of L words, J >= L: the pairs' members lie in different registers.
template <class V, unsigned L, unsigned J, Word M>
__attribute__((always_inline)) inline void transpose_stage_wide(Word* a) {
    V m;
    for (unsigned l = 0; l < L; ++l) m[l] = M;
    for (unsigned base = 0; base < 64; base += 2 * J) {
        for (unsigned k = base; k < base + J; k += L) {
            const V x = transpose_load<V>(a + k);
            const V y = transpose_load<V>(a + k + J);
            const V t = ((x >> J) ^ y) & m;
            transpose_store(a + k, x ^ (t << J));
            transpose_store(a + k + J, y ^ t);
        }
    }
}

// Stage J < L: two registers' words regrouped into each pair's first and second members
// (`firsts`, `seconds`), the swap done, and put back (`back_first`, `back_second`).
template <class V, unsigned L, unsigned J, Word M>
__attribute__((always_inline)) inline void transpose_stage_narrow(Word* a, const V& firsts, const V& seconds,
                                                                  const V& back_first, const V& back_second) {
    V m;
    for (unsigned l = 0; l < L; ++l) m[l] = M;
    for (unsigned k = 0; k < 64; k += 2 * L) {
        const V v = transpose_load<V>(a + k);
        const V w = transpose_load<V>(a + k + L);
        V x = __builtin_shuffle(v, w, firsts);
        V y = __builtin_shuffle(v, w, seconds);
        const V t = ((x >> J) ^ y) & m;
        x ^= t << J;
        y ^= t;
        transpose_store(a + k, __builtin_shuffle(x, y, back_first));
        transpose_store(a + k + L, __builtin_shuffle(x, y, back_second));
    }
}

void transpose_in_pairs(Word* a) {
    transpose_stage_wide<WordPair, 2, 32, 0x00000000FFFFFFFFull>(a);
    transpose_stage_wide<WordPair, 2, 16, 0x0000FFFF0000FFFFull>(a);
    transpose_stage_wide<WordPair, 2, 8, 0x00FF00FF00FF00FFull>(a);
    transpose_stage_wide<WordPair, 2, 4, 0x0F0F0F0F0F0F0F0Full>(a);
    transpose_stage_wide<WordPair, 2, 2, 0x3333333333333333ull>(a);
    const WordPair firsts = {0, 2};
    const WordPair seconds = {1, 3};
    transpose_stage_narrow<WordPair, 2, 1, 0x5555555555555555ull>(a, firsts, seconds, firsts, seconds);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void transpose_in_quads(Word* a) {
    transpose_stage_wide<WordQuad, 4, 32, 0x00000000FFFFFFFFull>(a);
    transpose_stage_wide<WordQuad, 4, 16, 0x0000FFFF0000FFFFull>(a);
    transpose_stage_wide<WordQuad, 4, 8, 0x00FF00FF00FF00FFull>(a);
    transpose_stage_wide<WordQuad, 4, 4, 0x0F0F0F0F0F0F0F0Full>(a);
    // Words 0, 1 pair with 2, 3 (J = 2) and 0 with 1 (J = 1), within each group of four.
    const WordQuad halves_first = {0, 1, 4, 5};
    const WordQuad halves_second = {2, 3, 6, 7};
    transpose_stage_narrow<WordQuad, 4, 2, 0x3333333333333333ull>(a, halves_first, halves_second, halves_first,
                                                                  halves_second);
    const WordQuad evens = {0, 2, 4, 6};
    const WordQuad odds = {1, 3, 5, 7};
    const WordQuad back_first = {0, 4, 1, 5};
    const WordQuad back_second = {2, 6, 3, 7};
    transpose_stage_narrow<WordQuad, 4, 1, 0x5555555555555555ull>(a, evens, odds, back_first, back_second);
}
#endif
#pragma GCC diagnostic pop

#endif

// The versions this build has that this processor runs, the widest first.
std::vector<TransposeRoutine> runnable_transposes() {
    std::vector<TransposeRoutine> out;
#if defined(TRANSPOSE_IN_VECTORS)
#if defined(__x86_64__)
    __builtin_cpu_init();  // in case this runs before the library's own constructors
    if (__builtin_cpu_supports("avx2")) out.push_back(&transpose_in_quads);
#endif
    out.push_back(&transpose_in_pairs);
#endif
    out.push_back(&transpose_64_words_plain);
    return out;
}

}  // namespace

std::span<const TransposeRoutine> transpose_64_words_versions() {
    static const std::vector<TransposeRoutine> versions = runnable_transposes();
    return versions;
}

void transpose_64_words(Word* a) {
    static const TransposeRoutine routine = transpose_64_words_versions().front();
    routine(a);
}

void transpose_64_words_plain(Word* a) {
    transpose_stage<32, 0x00000000FFFFFFFFull>(a);
    transpose_stage<16, 0x0000FFFF0000FFFFull>(a);
    transpose_stage<8, 0x00FF00FF00FF00FFull>(a);
    transpose_stage<4, 0x0F0F0F0F0F0F0F0Full>(a);
    transpose_stage<2, 0x3333333333333333ull>(a);
    transpose_stage<1, 0x5555555555555555ull>(a);
}
#undef TRANSPOSE_IN_VECTORS

TableauResult<PackedCounts> stabilizer_sample_packed(std::uint32_t n, std::span<const NoisyStep> steps,
                                                     std::span<const std::uint32_t> measured, double readout_p,
                                                     std::uint64_t shots, std::uint64_t seed, unsigned threads) {
    auto gates = check_noisy_steps(n, steps);
    if (!gates) return std::move(gates).take_error();
    if (!(readout_p >= 0.0 && readout_p <= 1.0)) return not_a_probability(readout_p);
    std::vector<Word> reference_outcome;
    {
        // The shots never touch the tableau: it is dropped before they run.
        auto reference = tableau_of_gates(n, gates.value());
        if (!reference) return std::move(reference).take_error();
        for (std::uint32_t q : measured) {
            if (q >= n) return tableau_qubit_out_of_range(q, n);
        }
        reference_outcome = tableau_sampler(tableau_canonicalize(reference.value()), measured).offset;
    }

    const ShotBatches batches = shot_batches(shots);
    const std::size_t row_words = (measured.size() + 63) / 64;
    if (measured.empty()) {
        // One outcome, the empty one; the frames would be read for nothing.
        PackedCounts none;
        none.counts.push_back(shots);
        return none;
    }
    CountsRun run{n, steps, measured, std::move(reference_outcome), readout_p, seed, batches.words};
    PackedTally all(row_words, shots);
    // Batches that run one after another on this thread add their rows to the one tally in
    // batch order; batches on worker threads tally alone and are added in batch order after.
    const bool serial = threads == 0 || std::min<std::uint64_t>(threads, std::max<std::uint64_t>(batches.count, 1)) == 1;
    std::vector<PackedCounts> slots(serial ? 0 : static_cast<std::size_t>(batches.count));
    Status ran = run_shot_batches(shots, threads, [&](std::uint64_t i, std::uint64_t m) {
        const std::vector<Word> table = batch_outcomes(run, i, m);
        if (serial) {
            all.add_rows(table.data(), static_cast<std::size_t>(m));
            return;
        }
        PackedTally batch(row_words, m);
        batch.add_rows(table.data(), static_cast<std::size_t>(m));
        slots[static_cast<std::size_t>(i)] = batch.take();
    });
    if (!ran) return tableau_internal(ran.error());
    for (const PackedCounts& batch : slots) all.add_counts(batch);
    return all.take();
}

TableauResult<std::vector<OutcomeCount>> stabilizer_sample_batches(std::uint32_t n, std::span<const NoisyStep> steps,
                                                                   std::span<const std::uint32_t> measured,
                                                                   double readout_p, std::uint64_t shots,
                                                                   std::uint64_t seed, unsigned threads) {
    auto packed = stabilizer_sample_packed(n, steps, measured, readout_p, shots, seed, threads);
    if (!packed) return std::move(packed).take_error();
    const PackedCounts& counts = packed.value();
    const std::size_t width = counts.width;
    const auto row = [&](std::size_t i) { return counts.words.data() + i * width; };
    // Larger counts first, equal counts by outcome words from word 0, as unsigned numbers.
    std::vector<std::size_t> order(counts.counts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (counts.counts[a] != counts.counts[b]) return counts.counts[a] > counts.counts[b];
        return std::lexicographical_compare(row(a), row(a) + width, row(b), row(b) + width);
    });
    std::vector<OutcomeCount> out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(OutcomeCount{std::vector<Word>(row(i), row(i) + width), counts.counts[i]});
    return out;
}

}  // namespace vop
