// Sampled shots handed out a block at a time, each shot as its fired detectors (ascending) and
// its observable flips (bit k for observable k below 64), gathered in one scan of the block's
// detector words. The bits are frame_sample's for the same circuit, count and seed.
// The sampler streams: one block of memory, whatever the shot count.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/detector/circuit.hpp"

namespace vop::qec {

inline constexpr std::uint64_t shots_per_block = 512;

struct ShotBlock {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::vector<std::vector<std::uint32_t>> fired;  // count lists
    std::vector<std::uint64_t> observables;         // count masks
};

// Calls consume for every block in shot order; consume answers false to stop early.
void sample_shot_blocks(const detector::DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                        const std::function<bool(const ShotBlock&)>& consume);

}  // namespace vop::qec
