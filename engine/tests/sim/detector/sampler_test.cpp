/*
 * Runs short circuits through the frame sampler and holds its packed bits to exact counts, to a
 * locked stream and to the rates the error model predicts. A sample keeps one row of 64-bit words
 * per detector and per observable, one bit per shot. The same sample is reached whole, in batches
 * and as bare counts, and the three must agree for one circuit, shot count and seed. Seeds are
 * fixed, so the statistical bounds answer alike on each run.
 */
#include "sim/detector/sampler.hpp"

#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "process_support.hpp"
#include "sim/detector/detector_test_support.hpp"
#include "sim/detector/error_model.hpp"
#include "sim/detector/memory_circuit.hpp"

namespace vop::detector {
namespace {

using testing::built;

std::uint64_t fired(std::string_view text, std::uint64_t shots, std::uint64_t seed = 1) {
    const FrameSample s = frame_sample(built(text), shots, seed);
    return fired_counts(s.detector_bits, s.detectors, s.words).at(0);
}

// A Z error leaves a Z-basis measurement alone, and M(1) flips the record but not the qubit, so a
// second M is unflipped. The last probability, 5e-17, is so small that 1 - p rounds to exactly 1
// in a double; it must still not act as a certain error.
TEST(FrameSampler, CertainAndImpossibleErrors) {
    EXPECT_EQ(fired("R 0\nX_ERROR(1) 0\nM 0\nDETECTOR rec[-1]\n", 1000), 1000u);
    EXPECT_EQ(fired("R 0\nX_ERROR(0) 0\nM 0\nDETECTOR rec[-1]\n", 1000), 0u);
    EXPECT_EQ(fired("R 0\nZ_ERROR(1) 0\nM 0\nDETECTOR rec[-1]\n", 1000), 0u);
    EXPECT_EQ(fired("R 0\nM(1) 0\nDETECTOR rec[-1]\n", 1000), 1000u);
    EXPECT_EQ(fired("R 0\nM(1) 0\nM 0\nDETECTOR rec[-1]\n", 1000), 0u);
    EXPECT_EQ(fired("R 0\nX_ERROR(0.00000000000000005) 0\nM 0\nDETECTOR rec[-1]\n", 100000), 0u);
}

// 100 shots need two words, and shot 99 is bit 35 of the second. fired_counts is told the words
// but not the shots, so a count of exactly 100 also needs the 28 spare bits to be zero.
// Observables come back as a mask: observable 1 alone is 1 << 1 = 2.
TEST(FrameSampler, BlocksWordsAndShotReadout) {
    const DetectorCircuit c = built("R 0 1\nX_ERROR(1) 1\nM 0 1\nDETECTOR rec[-2]\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(1) rec[-1]\n");
    const FrameSample hundred = frame_sample(c, 100, 3);
    EXPECT_EQ(hundred.words, 2u);
    EXPECT_EQ(shot_detectors(hundred, 99), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(shot_observables(hundred, 99), 2u);
    EXPECT_EQ(fired_counts(hundred.detector_bits, 2, 2), (std::vector<std::uint64_t>{0, 100}));
    const FrameSample six_hundred = frame_sample(c, 600, 3);
    EXPECT_EQ(six_hundred.words, 10u);
    EXPECT_EQ(fired_counts(six_hundred.detector_bits, 2, 10), (std::vector<std::uint64_t>{0, 600}));
    const FrameSample none = frame_sample(c, 0, 3);
    EXPECT_EQ(none.words, 0u);
    EXPECT_TRUE(none.detector_bits.empty());
    const FrameSample quiet = frame_sample(built("R 0\nM 0\nDETECTOR rec[-1]\n"), 10, 1);
    EXPECT_TRUE(shot_detectors(quiet, 3).empty());
    EXPECT_EQ(shot_observables(quiet, 3), 0u);
}

TEST(FrameSampler, TheSameSeedGivesTheSameBits) {
    const DetectorCircuit c = built(*memory_circuit_text(3, 3, 0.01));
    const FrameSample a = frame_sample(c, 1000, 42);
    const FrameSample b = frame_sample(c, 1000, 42);
    EXPECT_EQ(a.detector_bits, b.detector_bits);
    EXPECT_EQ(a.observable_bits, b.observable_bits);
    EXPECT_NE(frame_sample(c, 1000, 43).detector_bits, a.detector_bits);
}

TEST(FrameSampler, GoldenBitsOfOneSeed) {
    // Locks the stream: a change to the order of draws changes these bits.
    const FrameSample s = frame_sample(built(*memory_circuit_text(3, 2, 0.05)), 64, 7);
    // Counts alone would miss bits that moved within a row, so the words are also folded in order,
    // wrapping modulo 2^64.
    std::uint64_t folded = 0;
    for (std::uint64_t w : s.detector_bits) folded = folded * 31 + w;
    EXPECT_EQ(fired_counts(s.detector_bits, s.detectors, s.words),
              (std::vector<std::uint64_t>{16, 28, 32, 20, 21, 20, 23, 13, 23, 29, 26, 25, 24, 24, 19, 8}));
    EXPECT_EQ(folded, 8536049267463300298u);
}

TEST(FrameSampler, BatchesLaidSideBySideAreTheSample) {
    const DetectorCircuit c = built(*memory_circuit_text(3, 3, 0.01));
    for (std::uint64_t shots : {0u, 1u, 64u, 100u, 512u, 600u, 1500u}) {
        const FrameSample whole = frame_sample(c, shots, 11);
        std::vector<std::uint64_t> firsts, sizes;
        std::vector<std::uint64_t> detector_bits(whole.detector_bits.size(), 0);
        std::vector<std::uint64_t> observable_bits(whole.observable_bits.size(), 0);
        frame_sample_batches(c, shots, 11, [&](const FrameSampleBatch& b) {
            firsts.push_back(b.first_shot);
            sizes.push_back(b.shots);
            EXPECT_EQ(b.words, (b.shots + 63) / 64);
            EXPECT_EQ(b.detector_bits.size(), whole.detectors * b.words);
            for (std::uint64_t r = 0; r < whole.detectors; ++r) {
                for (std::uint64_t i = 0; i < b.words; ++i) {
                    // A batch's rows are b.words wide and the whole sample's are whole.words wide,
                    // hence the two strides. The division needs first_shot to be a multiple of 64:
                    // with 600 shots, a batch starting at 512 lands at word 8 of each 10-word row.
                    detector_bits[r * whole.words + b.first_shot / 64 + i] = b.detector_bits[r * b.words + i];
                }
            }
            for (std::uint64_t r = 0; r < whole.observables; ++r) {
                for (std::uint64_t i = 0; i < b.words; ++i) {
                    observable_bits[r * whole.words + b.first_shot / 64 + i] = b.observable_bits[r * b.words + i];
                }
            }
        });
        EXPECT_EQ(detector_bits, whole.detector_bits) << shots << " shots";
        EXPECT_EQ(observable_bits, whole.observable_bits) << shots << " shots";
        // Batches must arrive in shot order with no gap or overlap, and their sizes must add up to
        // the request.
        std::uint64_t next = 0;
        for (std::size_t i = 0; i < firsts.size(); ++i) {
            EXPECT_EQ(firsts[i], next);
            EXPECT_LE(sizes[i], 512u);
            next += sizes[i];
        }
        EXPECT_EQ(next, shots);
        const FiringCounts counts = frame_firing_counts(c, shots, 11);
        EXPECT_EQ(counts.detectors, fired_counts(whole.detector_bits, whole.detectors, whole.words));
        EXPECT_EQ(counts.observables, fired_counts(whole.observable_bits, whole.observables, whole.words));
    }
}

TEST(FrameSampler, CountsDoNotGrowWithTheShots) {
    // The peak resident size is reset to the present one, the counts run, and the peak may grow
    // only by the sampler's working rows: keeping every shot of this run would take 122 MB.
    {
        // The flush pushes the write out before the stream is tested; a refusal by the kernel
        // would otherwise show only on close.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        if (!reset) GTEST_SKIP() << "this system cannot reset the peak resident size (/proc/self/clear_refs)";
    }
    const DetectorCircuit c = built(*memory_circuit_text(17, 17, 0.001));
    // The circuit already exists when the baseline is read, so its own size is not charged to the
    // counts.
    const long before = vop_test::status_kb("VmRSS");
    const FiringCounts counts = frame_firing_counts(c, 200000, 1);
    const long peak = vop_test::status_kb("VmHWM");
    ASSERT_GE(before, 0);
    EXPECT_LT(peak - before, 24 * 1024) << "the peak grew by " << peak - before << " kB";
    EXPECT_EQ(counts.detectors.size(), c.detectors.size());
}

TEST(FrameSampler, RandomDetectorsFireAboutHalfTheTime) {
    const std::uint64_t n = fired("R 0\nH 0\nM 0\nDETECTOR rec[-1]\n", 10000);
    // The count's standard deviation is sqrt(10000 * 0.25) = 50, so this allows five of them
    // either way.
    EXPECT_NEAR(static_cast<double>(n), 5000.0, 5 * 50.0);
}

TEST(FrameSampler, FiringRatesMatchTheErrorModel) {
    for (std::uint32_t d : {3u, 5u}) {
        const DetectorCircuit c = built(*memory_circuit_text(d, d, 0.002));
        auto model = detector_error_model(c);
        ASSERT_TRUE(model);
        std::vector<double> keep(c.detectors.size(), 1.0);
        for (const ErrorMechanism& m : model->mechanisms) {
            // A detector fires when an odd number of its mechanisms happen, which has probability
            // (1 - product of (1 - 2p)) / 2. Two mechanisms of 0.1 keep 0.8 * 0.8 = 0.64 and give
            // 0.18, the same as 2 * 0.1 * 0.9.
            for (std::uint32_t det : m.detectors) keep[det] *= 1.0 - 2.0 * m.probability;
        }
        const std::uint64_t shots = 100000;
        const FrameSample s = frame_sample(c, shots, d);
        const auto counts = fired_counts(s.detector_bits, s.detectors, s.words);
        for (std::size_t det = 0; det < keep.size(); ++det) {
            const double rate = (1.0 - keep[det]) / 2.0;
            const double sigma = std::sqrt(rate * (1 - rate) / static_cast<double>(shots));
            EXPECT_NEAR(static_cast<double>(counts[det]) / static_cast<double>(shots), rate, 5 * sigma + 1e-9)
                << "d " << d << " detector " << det;
        }
    }
}

}  // namespace
}  // namespace vop::detector
