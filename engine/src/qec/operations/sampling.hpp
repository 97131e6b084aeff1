// Sampled shots handed out a block at a time, each shot as its fired detectors (ascending) and
// its observable flips (bit k for observable k below 64), gathered in one scan of the block's
// detector words. The bits are frame_sample's for the same circuit, count and seed.
// The sampler streams: one block of memory, whatever the shot count.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/result.hpp"
#include "qec/decoders/decoder.hpp"
#include "qec/operations/bounds.hpp"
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

// The shots whose predicted observables differ from the sampled ones, decoded one after another
// with one workspace; the decoder's first message, or "cancelled" when the stop is asked
// (looked at before every shot).
Result<std::uint64_t> count_failures(const detector::DetectorCircuit& circuit, std::uint64_t shots,
                                     std::uint64_t seed, const Decoder& decoder, const QecBounds& bounds);

}  // namespace vop::qec
