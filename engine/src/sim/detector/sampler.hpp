// Detection events sampled from a detector circuit by Pauli frames: 64 shots a word, blocks of at
// most 8 words, noise placed by geometric skipping. One SplitMix64 stream, seeded by the caller,
// runs through blocks, ops, words, gaps and Pauli choices in that order, so the same circuit,
// shot count and seed give the same bits.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/detector/circuit.hpp"

namespace vop::detector {

struct FrameSample {
    std::vector<std::uint64_t> detector_bits;    // detectors rows of `words` words
    std::vector<std::uint64_t> observable_bits;  // observables rows of `words` words
    std::uint64_t shots = 0;
    std::uint64_t detectors = 0;
    std::uint64_t observables = 0;
    std::uint64_t words = 0;
};

FrameSample frame_sample(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed);

// One block of a sample as the sampler hands it over, in shot order: shots first_shot ..
// first_shot + shots - 1, at most 512; row d of `detector_bits` is words d·words .. d·words +
// words - 1, and likewise for the observables. The rows live only until the handler returns.
struct FrameSampleBatch {
    std::uint64_t first_shot = 0;
    std::uint64_t shots = 0;
    std::uint64_t words = 0;
    std::span<const std::uint64_t> detector_bits;
    std::span<const std::uint64_t> observable_bits;
};

// The same sample as frame_sample, block by block to `take`, so that nothing of it grows with
// the shot count: frame_sample's rows are these batches' rows laid side by side.
void frame_sample_batches(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                          const std::function<void(const FrameSampleBatch&)>& take);
// The same, until `take` answers false: no later batch is drawn.
void frame_sample_batches_while(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                                const std::function<bool(const FrameSampleBatch&)>& take);

// What the sampler holds while it draws: the circuit compiled for the kernels, one block of
// frames and records, and one block of detector and observable rows.
std::uint64_t frame_sampler_bytes(const DetectorCircuit& circuit);

// How many of the shots each detector fired in and each observable flipped in, from the batches.
struct FiringCounts {
    std::vector<std::uint64_t> detectors;
    std::vector<std::uint64_t> observables;
};
FiringCounts frame_firing_counts(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed);

// The detectors that fired in one shot, ascending; and its observable flips as a mask.
std::vector<std::uint32_t> shot_detectors(const FrameSample& sample, std::uint64_t shot);
std::uint64_t shot_observables(const FrameSample& sample, std::uint64_t shot);

// How many shots each detector fired in, and each observable flipped in.
std::vector<std::uint64_t> fired_counts(const std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t words);

}  // namespace vop::detector
