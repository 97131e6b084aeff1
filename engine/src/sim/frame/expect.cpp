// Noisy expectation values: the exact noiseless value of each observable from the reference
// tableau, times the mean sign the shots' frames give it (a frame that anticommutes with the
// observable turns that shot's sign over).
#include <bit>
#include <cmath>
#include <utility>

#include "sim/frame/frame.hpp"

namespace vop {
namespace {

using Word = std::uint64_t;

struct ExpectRun {
    std::uint32_t n;
    std::span<const NoisyStep> steps;
    const std::vector<std::vector<PauliTerm>>* observables;
    std::vector<std::int8_t> reference;
    std::uint64_t seed;
    std::size_t words;
};

char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

// Per observable, the lanes among the batch's shots whose frame anticommutes with it.
std::vector<std::uint64_t> expectation_flips_batch(const ExpectRun& run, std::uint64_t batch, std::uint64_t shots) {
    // The batch index fixes the stream's start, then frames_new draws the Z rows from it and
    // frames_run_steps the noise. Both advance the same state, so swapping or adding a draw
    // changes every later value.
    std::uint64_t stream = batch_stream(run.seed, batch);
    PauliFrames frames = frames_new(run.n, run.words, stream);
    frames_run_steps(frames, run.steps, stream);
    const std::size_t w = frames.words;
    std::vector<std::uint64_t> flips(run.observables->size(), 0);
    for (std::size_t k = 0; k < flips.size(); ++k) {
        // The flip count stays 0 here, and the caller answers (0, 0) for such an observable
        // without reading it.
        if (run.reference[k] == 0) continue;
        const std::vector<PauliTerm>& terms = (*run.observables)[k];
        // The noise ran on whole words, but words past the batch's last shot are not counted.
        for (std::size_t c = 0; c < w && c * 64 < shots; ++c) {
            Word o = 0;
            for (const PauliTerm& term : terms) {
                const Word x = frames.x[std::size_t{term.qubit} * w + c];
                const Word z = frames.z[std::size_t{term.qubit} * w + c];
                switch (upper(term.letter)) {
                // A factor anticommutes with the frame's other components: X with Z, Z with X, Y
                // with either alone but not both. XOR over the terms keeps the parity, so two
                // anticommuting factors cancel.
                case U'X': o ^= z; break;
                case U'Y': o ^= x ^ z; break;
                case U'Z': o ^= x; break;
                default: break;
                }
            }
            // Keeps the real shots of a part-filled last word: with 70 shots and c = 1 the mask is
            // the low 6 bits. A full word must skip this, since a shift by 64 is undefined.
            if (shots < (c + 1) * 64) o &= (Word{1} << (shots - c * 64)) - 1;
            flips[k] += static_cast<std::uint64_t>(std::popcount(o));
        }
    }
    return flips;
}

}  // namespace

TableauResult<std::vector<ExpectationEstimate>> stabilizer_noisy_expectations(
    std::uint32_t n, std::span<const NoisyStep> steps, const std::vector<std::vector<PauliTerm>>& observables,
    std::uint64_t shots, std::uint64_t seed, unsigned threads) {
    auto gates = check_noisy_steps(n, steps);
    if (!gates) return std::move(gates).take_error();
    std::vector<std::int8_t> reference;
    {
        // Only the gates go in, so the reference is noiseless.
        auto tableau = tableau_of_gates(n, gates.value());
        if (!tableau) return std::move(tableau).take_error();
        for (const std::vector<PauliTerm>& terms : observables) {
            auto value = tableau_expectation(tableau.value(), terms);
            if (!value) return std::move(value).take_error();
            reference.push_back(value.value());
        }
    }

    const std::uint64_t simulated = shots == 0 ? 1 : shots;
    const ShotBatches batches = shot_batches(simulated);
    // `reference` is moved from here on; later reads go through run.reference.
    ExpectRun run{n, steps, &observables, std::move(reference), seed, batches.words};
    std::vector<std::vector<std::uint64_t>> slots(static_cast<std::size_t>(batches.count));
    // Each batch writes only its own slot of a vector sized beforehand, so the threads need no
    // lock.
    Status ran = run_shot_batches(simulated, threads, [&](std::uint64_t i, std::uint64_t m) {
        slots[static_cast<std::size_t>(i)] = expectation_flips_batch(run, i, m);
    });
    if (!ran) return tableau_internal(ran.error());

    std::vector<ExpectationEstimate> out;
    const double r = static_cast<double>(simulated);
    for (std::size_t k = 0; k < observables.size(); ++k) {
        if (run.reference[k] == 0) {
            out.push_back(ExpectationEstimate{0.0, 0.0});
            continue;
        }
        std::uint64_t flipped = 0;
        for (const auto& slot : slots) flipped += slot[k];
        const double v = 1.0 - (2.0 * static_cast<double>(flipped)) / r;
        // Standard error of a mean of +1 and -1 signs, with the r - 1 divisor: 100 flips in 1000
        // shots give v = 0.8 and sqrt(0.36 / 999), about 0.019.
        const double error = shots < 2 ? 0.0 : std::sqrt(((1.0 - v * v) * r / (r - 1.0)) / r);
        out.push_back(ExpectationEstimate{v * run.reference[k], error});
    }
    return out;
}

}  // namespace vop
