#include "qec/operations/sampling.hpp"

#include <algorithm>
#include <bit>

#include "sim/detector/sampler.hpp"

namespace vop::qec {

namespace {

void gather(const detector::FrameSample& sample, std::uint64_t first, ShotBlock& block) {
    const std::uint64_t W = sample.words;
    const std::uint64_t word0 = first / 64;
    const std::uint64_t words = (block.count + 63) / 64;
    for (auto& list : block.fired) list.clear();
    std::fill(block.observables.begin(), block.observables.end(), 0);
    for (std::uint64_t d = 0; d < sample.detectors; ++d) {
        const std::uint64_t* row = sample.detector_bits.data() + d * W + word0;
        for (std::uint64_t i = 0; i < words; ++i) {
            for (std::uint64_t bits = row[i]; bits != 0; bits &= bits - 1) {
                block.fired[i * 64 + static_cast<std::uint64_t>(std::countr_zero(bits))].push_back(
                    static_cast<std::uint32_t>(d));
            }
        }
    }
    for (std::uint64_t k = 0; k < sample.observables && k < 64; ++k) {
        const std::uint64_t* row = sample.observable_bits.data() + k * W + word0;
        for (std::uint64_t i = 0; i < words; ++i) {
            for (std::uint64_t bits = row[i]; bits != 0; bits &= bits - 1) {
                block.observables[i * 64 + static_cast<std::uint64_t>(std::countr_zero(bits))] |= std::uint64_t{1} << k;
            }
        }
    }
}

}  // namespace

void sample_shot_blocks(const detector::DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                        const std::function<bool(const ShotBlock&)>& consume) {
    const detector::FrameSample sample = detector::frame_sample(circuit, shots, seed);
    ShotBlock block;
    for (std::uint64_t first = 0; first < shots; first += shots_per_block) {
        block.first = first;
        block.count = std::min(shots_per_block, shots - first);
        block.fired.resize(block.count);
        block.observables.resize(block.count);
        gather(sample, first, block);
        if (!consume(block)) return;
    }
}

}  // namespace vop::qec
