// Counts of a noisy Clifford program: one noiseless reference outcome from the tableau, then every
// shot's outcome as the reference with the X part of its frame and its readout flips applied.
#include <algorithm>
#include <numeric>
#include <utility>

#include "core/saturating.hpp"
#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

// a[i] bit j becomes a[j] bit i.
void transpose_64(Word* a) {
    Word mask = 0x00000000FFFFFFFFull;
    for (unsigned j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (unsigned k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const Word t = ((a[k] >> j) ^ a[k | j]) & mask;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

bool words_less(const Word* a, const Word* b, std::size_t len) {
    for (std::size_t k = 0; k < len; ++k) {
        if (a[k] != b[k]) return a[k] < b[k];
    }
    return false;
}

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
    Word block[64];
    for (std::size_t tw = 0; tw < row_words; ++tw) {
        for (std::size_t c = 0; c < frames.words && c * 64 < shots; ++c) {
            for (std::size_t j = 0; j < 64; ++j) {
                const std::size_t t = tw * 64 + j;
                if (t >= m_bits) {
                    block[j] = 0;
                    continue;
                }
                const Word x = frames.x[std::size_t{run.measured[t]} * frames.words + c];
                block[j] = ((run.reference[t / 64] >> (t % 64)) & 1) ? ~x : x;
            }
            transpose_64(block);
            const std::size_t lanes = std::min<std::uint64_t>(64, shots - c * 64);
            for (std::size_t l = 0; l < lanes; ++l) table[(c * 64 + l) * row_words + tw] = block[l];
        }
    }
    return table;
}

// The distinct rows of the table with their counts, in increasing outcome order.
std::vector<OutcomeCount> count_rows(const std::vector<Word>& table, std::size_t row_words, std::uint64_t shots) {
    std::vector<std::uint32_t> order(static_cast<std::size_t>(shots));
    std::iota(order.begin(), order.end(), 0u);
    const Word* base = table.data();
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return words_less(base + a * row_words, base + b * row_words, row_words);
    });
    std::vector<OutcomeCount> out;
    for (std::size_t i = 0; i < order.size();) {
        const Word* row = base + std::size_t{order[i]} * row_words;
        std::size_t j = i + 1;
        while (j < order.size() && std::equal(row, row + row_words, base + std::size_t{order[j]} * row_words)) ++j;
        out.push_back(OutcomeCount{std::vector<Word>(row, row + row_words), j - i});
        i = j;
    }
    return out;
}

std::vector<OutcomeCount> counts_batch(const CountsRun& run, std::uint64_t batch, std::uint64_t shots) {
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
    if (m_bits == 0) return {OutcomeCount{{}, shots}};
    return count_rows(table, row_words, shots);
}

// Equal outcomes of all batches added, then larger counts first; equal counts keep their
// increasing outcome order.
std::vector<OutcomeCount> merge_counts(std::vector<std::vector<OutcomeCount>>& batches) {
    std::vector<OutcomeCount> all;
    for (auto& b : batches) {
        for (auto& row : b) all.push_back(std::move(row));
    }
    const auto outcome_less = [](const OutcomeCount& a, const OutcomeCount& b) {
        return std::lexicographical_compare(a.outcome.begin(), a.outcome.end(), b.outcome.begin(), b.outcome.end());
    };
    std::sort(all.begin(), all.end(), outcome_less);
    std::vector<OutcomeCount> merged;
    for (auto& row : all) {
        if (!merged.empty() && merged.back().outcome == row.outcome) {
            merged.back().count += row.count;
        } else {
            merged.push_back(std::move(row));
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const OutcomeCount& a, const OutcomeCount& b) { return a.count > b.count; });
    return merged;
}

}  // namespace

TableauResult<std::vector<OutcomeCount>> stabilizer_sample_batches(std::uint32_t n, std::span<const NoisyStep> steps,
                                                                   std::span<const std::uint32_t> measured,
                                                                   double readout_p, std::uint64_t shots,
                                                                   std::uint64_t seed, unsigned threads) {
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
    CountsRun run{n, steps, measured, std::move(reference_outcome), readout_p, seed, batches.words};
    std::vector<std::vector<OutcomeCount>> slots(static_cast<std::size_t>(batches.count));
    Status ran = run_shot_batches(shots, threads, [&](std::uint64_t i, std::uint64_t m) {
        slots[static_cast<std::size_t>(i)] = counts_batch(run, i, m);
    });
    if (!ran) return tableau_internal(ran.error());
    return merge_counts(slots);
}

}  // namespace vop
