/*
 * Draws detection events in blocks: the circuit is compiled once, then each block's frames are
 * zeroed, run through a kernel and gathered into detector and observable rows, which go to a
 * callback. The block loop is shared: whole samples and firing counts are just different callbacks
 * on it. One draw stream runs through the blocks, so they must be drawn in order, and the row
 * buffers are reused from block to block, so a callback must copy what it keeps. A bit is found
 * the same way throughout: row times words per row, plus shot / 64, at bit shot % 64.
 */
#include "sim/detector/sampler.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "sim/detector/frame_kernels/kernels.hpp"

namespace vop::detector {

namespace {

using kernels::block_words;

// Rows of words that start on a cache line.
class Rows {
public:
    // The words start uninitialised, so they must be cleared before use. Zero words hold a null
    // pointer, which the destructor may delete and clear() skips.
    explicit Rows(std::uint64_t words)
        : words_(words), data_(words == 0 ? nullptr : new (std::align_val_t{64}) std::uint64_t[words]) {}
    ~Rows() { ::operator delete[](data_, std::align_val_t{64}); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    std::uint64_t* data() { return data_; }
    void clear(std::uint64_t words) {
        if (words != 0) std::memset(data_, 0, words * sizeof(std::uint64_t));
    }
    std::uint64_t size() const { return words_; }

private:
    std::uint64_t words_;
    std::uint64_t* data_;
};

}  // namespace

void frame_sample_batches(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                          const std::function<void(const FrameSampleBatch&)>& take) {
    frame_sample_batches_while(circuit, shots, seed, [&](const FrameSampleBatch& batch) {
        take(batch);
        return true;
    });
}

void frame_sample_batches_while(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed,
                                const std::function<bool(const FrameSampleBatch&)>& take) {
    const kernels::FrameKernels& k = kernels::frame_kernels();
    const kernels::FrameProgram program = kernels::compile_frame_program(circuit, std::min(shots, 64 * block_words));
    // Rounded up to whole words: 65 shots take 2. With no shots the loop below never runs and the
    // callback is never called.
    const std::uint64_t W = (shots + 63) / 64;
    const std::uint64_t detectors = circuit.detectors.size();
    const std::uint64_t observables = circuit.observables.size();
    // A sample of one block packs its rows at its own words: fewer pages to touch and clear.
    const std::uint64_t stride = std::max<std::uint64_t>(std::min(W, block_words), 1);
    // Widened before multiplying, so that a large circuit's row count times the stride does not
    // wrap at 32 bits.
    Rows x(std::uint64_t{circuit.qubits} * stride);
    Rows z(std::uint64_t{circuit.qubits} * stride);
    Rows records(std::uint64_t{circuit.measurements} * stride);
    Rows parts(observables * stride);
    std::vector<std::uint64_t> detector_rows(detectors * std::min(W, block_words));
    std::vector<std::uint64_t> observable_rows(observables * std::min(W, block_words));
    kernels::DrawStream draws;
    // Seeded once, outside the loop: seeding per block would give every block the same draws.
    draws.state = seed;
    for (std::uint64_t h = 0; h < W; h += block_words) {
        kernels::BlockFrames frames{x.data(), z.data(), records.data(), parts.data(), std::min(block_words, W - h), 0, stride};
        // The last block may be short in words and in shots. For 600 shots W is 10: the first
        // block has 8 words and 512 shots, the second starts at h = 8 with 2 words and min(128,
        // 600 - 512) = 88 shots.
        frames.shots = std::min(64 * frames.words, shots - 64 * h);
        x.clear(x.size());
        z.clear(z.size());
        records.clear(records.size());
        parts.clear(parts.size());
        (frames.words == block_words ? k.run_full : k.run_partial)(program, frames, draws);
        k.gather(program, frames, detector_rows.data(), observable_rows.data());
        FrameSampleBatch batch;
        batch.first_shot = 64 * h;
        batch.shots = frames.shots;
        batch.words = frames.words;
        // Rows are packed at this block's own width, so a short last block fills only the front of
        // the buffer.
        batch.detector_bits = std::span<const std::uint64_t>(detector_rows.data(), detectors * frames.words);
        batch.observable_bits = std::span<const std::uint64_t>(observable_rows.data(), observables * frames.words);
        if (!take(batch)) return;
    }
}

std::uint64_t frame_sampler_bytes(const DetectorCircuit& circuit) {
    std::uint64_t records = 0;
    for (const auto& list : circuit.detectors) records += list.size();
    for (const auto& list : circuit.observables) records += list.size();
    // Rows for x, z, records, parts and the two gathered outputs, counted at full block width
    // because no shot count is known here; a shorter sample holds less.
    const std::uint64_t rows = std::uint64_t{2} * circuit.qubits + circuit.measurements + 2 * circuit.observables.size() +
                               circuit.detectors.size();
    const std::uint64_t program = circuit.ops.size() * sizeof(kernels::KernelRun) +
                                  8 * (circuit.detectors.size() + circuit.observables.size() + 2) + 4 * records;
    return program + rows * block_words * sizeof(std::uint64_t);
}

FrameSample frame_sample(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed) {
    FrameSample sample;
    sample.shots = shots;
    sample.detectors = circuit.detectors.size();
    sample.observables = circuit.observables.size();
    sample.words = (shots + 63) / 64;
    const std::uint64_t W = sample.words;
    sample.detector_bits.assign(sample.detectors * W, 0);
    sample.observable_bits.assign(sample.observables * W, 0);
    const auto place = [W](std::span<const std::uint64_t> rows, std::uint64_t count, const FrameSampleBatch& b,
                           std::vector<std::uint64_t>& into) {
        // Batches start on whole words, so rows are copied without shifting bits. With 600 shots,
        // the second batch has h = 8 and 2 words a row: its row 3 moves from words 6-7 to words
        // 38-39.
        const std::uint64_t h = b.first_shot / 64;
        for (std::uint64_t r = 0; r < count; ++r) {
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * b.words), b.words,
                        into.begin() + static_cast<std::ptrdiff_t>(r * W + h));
        }
    };
    frame_sample_batches(circuit, shots, seed, [&](const FrameSampleBatch& b) {
        place(b.detector_bits, sample.detectors, b, sample.detector_bits);
        place(b.observable_bits, sample.observables, b, sample.observable_bits);
    });
    return sample;
}

FiringCounts frame_firing_counts(const DetectorCircuit& circuit, std::uint64_t shots, std::uint64_t seed) {
    const kernels::FrameKernels& k = kernels::frame_kernels();
    FiringCounts counts;
    counts.detectors.assign(circuit.detectors.size(), 0);
    counts.observables.assign(circuit.observables.size(), 0);
    frame_sample_batches(circuit, shots, seed, [&](const FrameSampleBatch& b) {
        // Relies on count_rows adding to the counters, which run on across batches. It gets no
        // shot count, so bits past the last shot must be zero.
        k.count_rows(b.detector_bits.data(), counts.detectors.size(), b.words, counts.detectors.data());
        k.count_rows(b.observable_bits.data(), counts.observables.size(), b.words, counts.observables.data());
    });
    return counts;
}

std::vector<std::uint32_t> shot_detectors(const FrameSample& sample, std::uint64_t shot) {
    std::vector<std::uint32_t> out;
    for (std::uint64_t d = 0; d < sample.detectors; ++d) {
        // Shot 70 is bit 6 of word 1 in each row. The shot must be below sample.shots; the index
        // is not checked.
        if ((sample.detector_bits[d * sample.words + shot / 64] >> (shot % 64)) & 1) {
            out.push_back(static_cast<std::uint32_t>(d));
        }
    }
    return out;
}

std::uint64_t shot_observables(const FrameSample& sample, std::uint64_t shot) {
    std::uint64_t mask = 0;
    // The mask has room for 64 observables; later ones are left out, as shifting by 64 or more is
    // undefined.
    for (std::uint64_t k = 0; k < sample.observables && k < 64; ++k) {
        if ((sample.observable_bits[k * sample.words + shot / 64] >> (shot % 64)) & 1) mask |= std::uint64_t{1} << k;
    }
    return mask;
}

std::vector<std::uint64_t> fired_counts(const std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t words) {
    std::vector<std::uint64_t> counts(rows, 0);
    if (words != 0) kernels::frame_kernels().count_rows(bits.data(), rows, words, counts.data());
    return counts;
}

}  // namespace vop::detector
