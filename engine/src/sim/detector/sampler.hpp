// Detection events sampled from a detector circuit by Pauli frames: 64 shots a word, blocks of at
// most 8 words, noise placed by geometric skipping. One SplitMix64 stream, seeded by the caller,
// runs through blocks, ops, words, gaps and Pauli choices in that order, so the same circuit,
// shot count and seed give the same bits.
#pragma once

#include <cstdint>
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

// The detectors that fired in one shot, ascending; and its observable flips as a mask.
std::vector<std::uint32_t> shot_detectors(const FrameSample& sample, std::uint64_t shot);
std::uint64_t shot_observables(const FrameSample& sample, std::uint64_t shot);

// How many shots each detector fired in, and each observable flipped in.
std::vector<std::uint64_t> fired_counts(const std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t words);

}  // namespace vop::detector
