/*
 * Turns the sampler's bit rows, one row per detector or observable, into one record per shot, and
 * counts the shots a decoder gets wrong. sample_shot_blocks refills a single ShotBlock for each
 * batch and lends it to the consumer, so a consumer must copy whatever it wants to keep.
 * count_failures is such a consumer and decodes the shots in order.
 */
#include "qec/operations/sampling.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>

#include "qec/decoders/events.hpp"
#include "sim/detector/sampler.hpp"

namespace vop::qec {

namespace {

// One scan of each detector word of the batch: shot i's fired detectors ascending, its
// observable flips as a mask. Bits past the batch's shots are left out.
void gather(const detector::FrameSampleBatch& batch, ShotBlock& block) {
    const std::uint64_t W = batch.words;
    const std::uint64_t detectors = W == 0 ? 0 : batch.detector_bits.size() / W;
    const std::uint64_t observables = W == 0 ? 0 : batch.observable_bits.size() / W;
    const std::uint64_t words = (block.count + 63) / 64;
    // With 70 shots, word 1 has 6 left and keeps its low 6 bits. A full word is returned as it is,
    // because shifting a 64-bit one by 64 is undefined.
    const auto live = [&](std::uint64_t i, std::uint64_t bits) {
        const std::uint64_t left = block.count - i * 64;
        return left >= 64 ? bits : bits & ((std::uint64_t{1} << left) - 1);
    };
    // The block still holds the previous batch, so both parts are emptied before any bit is added.
    for (auto& list : block.fired) list.clear();
    std::fill(block.observables.begin(), block.observables.end(), 0);
    for (std::uint64_t d = 0; d < detectors; ++d) {
        const std::uint64_t* row = batch.detector_bits.data() + d * W;
        for (std::uint64_t i = 0; i < words; ++i) {
            // bits & (bits - 1) drops the lowest set bit, so the loop runs once per set bit: 1010
            // gives shot 1, then shot 3. The outer loop rises over detectors, which keeps each
            // shot's list ascending.
            for (std::uint64_t bits = live(i, row[i]); bits != 0; bits &= bits - 1) {
                block.fired[i * 64 + static_cast<std::uint64_t>(std::countr_zero(bits))].push_back(
                    static_cast<std::uint32_t>(d));
            }
        }
    }
    for (std::uint64_t k = 0; k < observables && k < 64; ++k) {
        const std::uint64_t* row = batch.observable_bits.data() + k * W;
        for (std::uint64_t i = 0; i < words; ++i) {
            for (std::uint64_t bits = live(i, row[i]); bits != 0; bits &= bits - 1) {
                block.observables[i * 64 + static_cast<std::uint64_t>(std::countr_zero(bits))] |= std::uint64_t{1} << k;
            }
        }
    }
}

}  // namespace

// The sampler hands over one batch at a time and frees it, so a sample of any size costs one
// batch of memory; once a consumer stops, no further batch is drawn.
void sample_shot_blocks(const detector::DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                        const std::function<bool(const ShotBlock&)>& consume) {
    ShotBlock block;
    detector::frame_sample_batches_while(circuit, shots, seed, [&](const detector::FrameSampleBatch& batch) {
        // An empty batch never reaches the consumer, and true lets the sampling go on.
        if (batch.shots == 0) return true;
        block.first = batch.first_shot;
        block.count = batch.shots;
        block.fired.resize(block.count);
        block.observables.resize(block.count);
        gather(batch, block);
        return consume(block);
    });
}

Result<std::uint64_t> count_failures(const detector::DetectorCircuit& circuit, std::uint64_t shots,
                                     std::uint64_t seed, const Decoder& decoder, const QecBounds& bounds) {
    UnionFindWorkspace workspace;
    std::uint64_t failures = 0;
    // The callback can only answer true or false, so the message leaves through this variable and
    // becomes the error after sampling ends.
    std::optional<std::string> failed;
    sample_shot_blocks(circuit, shots, seed, [&](const ShotBlock& block) {
        for (std::uint64_t i = 0; i < block.count; ++i) {
            if (bounds.stopped()) {
                failed = cancelled_message;
                return false;
            }
            auto predicted = predict_events(decoder, block.fired[i], workspace);
            if (!predicted) {
                failed = predicted.error();
                return false;
            }
            // The whole masks are compared, so a shot with several wrong observables is still one
            // failure.
            if (*predicted != block.observables[i]) ++failures;
        }
        return true;
    });
    if (failed) return fail(*failed);
    return failures;
}

}  // namespace vop::qec
