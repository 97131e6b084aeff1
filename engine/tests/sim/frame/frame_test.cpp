/*
 * Checks the parts that frame sampling is built from: the random stream, the cutting of shots into
 * batches, the check of noisy steps, and Pauli frames under gates and noise. A frame holds X and Z
 * bits for each qubit, one lane per shot and 64 lanes to a word, with a qubit's words side by
 * side. Random choices come from a stream passed by reference, and many tests copy it beforehand
 * and replay the draws. Comparing the two streams at the end then proves how many draws were
 * spent, which matters because an extra draw would change all later results for a seed.
 */
#include "sim/frame/frame.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <limits>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/splitmix.hpp"

namespace vop {
namespace {

TEST(SplitMix, PublishedFirstOutputs) {
    // The state is advanced by the call, so the second expectation depends on the first having
    // run.
    std::uint64_t s = 0;
    EXPECT_EQ(splitmix64_next(s), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(splitmix64_next(s), 0x6E789E6AA1B965F4ull);
}

TEST(ShotBatches, CutsShotsIntoBatchesOfAtMost8192) {
    struct Case {
        std::uint64_t shots;
        std::size_t words;
        std::uint64_t count;
        std::vector<std::uint64_t> sizes;
    };
    // Words are rounded up from the shots of the largest batch: 100 shots need 2 words, and 8193
    // keep the full 128 though the second batch holds one shot. Zero shots still get one word but
    // no batch.
    const Case cases[] = {
        {0, 1, 0, {}},
        {1, 1, 1, {1}},
        {100, 2, 1, {100}},
        {8192, 128, 1, {8192}},
        {8193, 128, 2, {8192, 1}},
        {20000, 128, 3, {8192, 8192, 3616}},
    };
    for (const Case& c : cases) {
        const ShotBatches b = shot_batches(c.shots);
        EXPECT_EQ(b.words, c.words) << c.shots;
        EXPECT_EQ(b.capacity, 64 * c.words);
        // Asserted, not expected, since the count then indexes c.sizes.
        ASSERT_EQ(b.count, c.count) << c.shots;
        for (std::uint64_t i = 0; i < b.count; ++i) EXPECT_EQ(batch_shots(b, c.shots, i), c.sizes[i]);
    }
}

TEST(RunShotBatches, EveryBatchOnceWhateverTheThreads) {
    for (unsigned threads : {0u, 1u, 2u, 16u}) {
        std::vector<std::uint64_t> slots(3, 0);
        std::atomic<int> calls{0};
        // Each batch writes only its own slot, so no lock is needed; the shared call counter has
        // to be atomic. A batch run twice would leave the slots right but push calls past 3.
        const Status ran = run_shot_batches(20000, threads, [&](std::uint64_t i, std::uint64_t m) {
            slots[i] = m;
            ++calls;
        });
        ASSERT_TRUE(ran.ok()) << ran.error();
        EXPECT_EQ(calls.load(), 3);
        EXPECT_EQ(slots, (std::vector<std::uint64_t>{8192, 8192, 3616})) << threads;
    }
    int calls = 0;
    EXPECT_TRUE(run_shot_batches(0, 4, [&](std::uint64_t, std::uint64_t) { ++calls; }).ok());
    EXPECT_EQ(calls, 0);
}

TEST(RunShotBatches, AFailingBatchFailsTheRun) {
    for (unsigned threads : {1u, 3u}) {
        // 40000 shots make five batches, so the throwing one sits in the middle. The exception
        // must come back as a failed status and not escape the run, with one thread or several.
        const Status ran = run_shot_batches(40000, threads, [&](std::uint64_t i, std::uint64_t) {
            if (i == 2) throw std::runtime_error("boom");
        });
        EXPECT_FALSE(ran.ok()) << threads;
    }
}

TEST(BatchStream, DependsOnSeedAndIndexOnly) {
    // With seed and index both 0 the product vanishes, leaving the constant plus one increment.
    EXPECT_EQ(batch_stream(0, 0), 0xF4A3E5A50001ull + 0x9E3779B97F4A7C15ull);
    EXPECT_EQ(batch_stream(7, 3), ((3 * 0xD1B54A32D192ED03ull) ^ 7 ^ 0xF4A3E5A50001ull) + 0x9E3779B97F4A7C15ull);
}

TEST(CheckNoisySteps, FirstBadStepDecides) {
    struct Case {
        std::vector<NoisyStep> steps;
        const char* message;
    };
    // The tableau has qubits 0 to 4. Within a step the first qubit is tested before the second, so
    // 6 is named and not 9; across steps the earlier fault wins, so qubit 8 is named and not the
    // 5.0 after it. NaN needs its own case because it is neither below 0 nor above 1.
    const Case cases[] = {
        {{noisy_depolarizing_2q(3, 3, 0.1)}, "qubit 3 named twice"},
        {{noisy_depolarizing_2q(1, 9, 0.1)}, "qubit 9 of a 5-qubit tableau"},
        {{noisy_depolarizing_2q(6, 9, 0.1)}, "qubit 6 of a 5-qubit tableau"},
        {{noisy_depolarizing_1q(0, 1.5)}, "1.5 is not a probability"},
        {{noisy_dephasing(7, 0.1)}, "qubit 7 of a 5-qubit tableau"},
        {{noisy_dephasing(1, 2.0)}, "2 is not a probability"},
        {{noisy_dephasing(1, -1.0)}, "-1 is not a probability"},
        {{noisy_dephasing(1, std::numeric_limits<double>::quiet_NaN())}, "NaN is not a probability"},
        {{noisy_dephasing(1, 0.1), noisy_depolarizing_1q(8, 0.1), noisy_dephasing(1, 5.0)}, "qubit 8 of a 5-qubit tableau"},
    };
    for (const Case& c : cases) {
        auto r = check_noisy_steps(5, c.steps);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(fmt_tableau_error(r.error()), c.message);
    }
    // Gates pass unchanged, their qubits are the tableau's to test.
    const std::vector<NoisyStep> steps = {noisy_gate({CliffordOp::Cx, 0, 9}), noisy_dephasing(1, 0.0), noisy_gate({CliffordOp::H, 2, 0})};
    auto gates = check_noisy_steps(5, steps);
    ASSERT_TRUE(gates.ok());
    // The noise step is dropped and the gates keep their order.
    EXPECT_EQ(gates.value(), (std::vector<CliffordGate>{{CliffordOp::Cx, 0, 9}, {CliffordOp::H, 2, 0}}));
}

TEST(FramesNew, XClearZDrawnInStorageOrder) {
    std::uint64_t stream = 42;
    const PauliFrames f = frames_new(3, 2, stream);
    std::uint64_t again = 42;
    ASSERT_EQ(f.z.size(), 6u);
    // Z on |0> changes nothing, so Z bits can start random; a later H turns them into random X
    // bits and so into random outcomes.
    for (std::uint64_t word : f.z) EXPECT_EQ(word, splitmix64_next(again));
    EXPECT_EQ(f.x, std::vector<std::uint64_t>(6, 0));
    EXPECT_EQ(stream, again);
}

// A frame moves under a gate as a tableau's generators do, signs aside: 64 random Paulis on two
// qubits pushed through both.
TEST(FramesApplyGate, ConjugatesLikeTheTableau) {
    std::uint64_t s = 3;
    // The codes 0 to 11 are cast straight to gate kinds, so a change to the enum's order or size
    // changes what is covered here. One-qubit kinds act on qubit 1.
    for (std::uint32_t code = 0; code < 12; ++code) {
        PauliFrames f;
        f.words = 1;
        f.x = {splitmix64_next(s), splitmix64_next(s)};
        f.z = {splitmix64_next(s), splitmix64_next(s)};
        Tableau t;
        t.qubits = 2;
        t.words = 1;
        // With one word per qubit the two layouts agree, so lane k of the frame is generator k of
        // the tableau.
        t.x_bits = f.x;
        t.z_bits = f.z;
        t.signs = {0};
        const CliffordGate g{static_cast<CliffordOp>(code), 1, 0};
        ASSERT_FALSE(tableau_apply(t, g));
        frames_apply_gate(f, g);
        EXPECT_EQ(f.x, t.x_bits) << code;
        EXPECT_EQ(f.z, t.z_bits) << code;
    }
}

TEST(GeometricGap, CertainImpossibleAndMean) {
    std::uint64_t stream = 9;
    EXPECT_EQ(geometric_gap(1.0, stream), 1u);
    EXPECT_EQ(stream, 9u);  // nothing drawn
    // The mean gap 1 / p is 1e20, beyond the largest 64-bit value of about 1.8e19, so the gap is
    // held at that value.
    EXPECT_EQ(geometric_gap(1e-20, stream), ~std::uint64_t{0});
    // The stream's state grows by one increment per draw, so the difference counts the draws.
    EXPECT_EQ(stream, 9u + splitmix64_increment);  // one draw spent

    double sum = 0;
    for (int i = 0; i < 20000; ++i) sum += static_cast<double>(geometric_gap(0.1, stream));
    // The mean gap is 1 / 0.1 = 10. One gap deviates by about 9.5, the mean of 20000 by about
    // 0.07.
    EXPECT_NEAR(sum / 20000, 10.0, 0.3);
}

TEST(FramesApplyNoise, ZeroAndTinyProbabilitiesPlaceNothing) {
    for (double p : {0.0, 1e-20}) {
        std::uint64_t stream = 5;
        PauliFrames f = frames_new(2, 2, stream);
        const PauliFrames before = f;
        const std::uint64_t drawn = stream;
        frames_apply_noise(f, noisy_depolarizing_2q(0, 1, p), stream);
        EXPECT_EQ(f.x, before.x);
        EXPECT_EQ(f.z, before.z);
        // Only p = 0 promises an untouched stream; the tiny p may spend a draw to learn that its
        // first hit lies past the last lane.
        if (p == 0.0) {
            EXPECT_EQ(stream, drawn);
        }
    }
}

TEST(FramesApplyNoise, CertainNoiseHitsEveryLane) {
    // Dephasing flips every Z bit and no X bit, drawing nothing.
    std::uint64_t stream = 5;
    PauliFrames f = frames_new(2, 2, stream);
    const PauliFrames before = f;
    const std::uint64_t drawn = stream;
    frames_apply_noise(f, noisy_dephasing(1, 1.0), stream);
    EXPECT_EQ(stream, drawn);
    EXPECT_EQ(f.x, before.x);
    // With two words a qubit, words 2 and 3 belong to qubit 1 and words 0 and 1 to qubit 0.
    EXPECT_EQ(f.z[2], ~before.z[2]);
    EXPECT_EQ(f.z[0], before.z[0]);

    // Depolarizing: one draw a lane, r = 0 X, 1 Y, 2 Z; an X already there is cleared by r = 0.
    f.x = {~std::uint64_t{0}, ~std::uint64_t{0}, 0, 0};
    const PauliFrames held = f;
    // At p = 1 the gaps draw nothing, so the replay holds just the choice of Pauli for each lane.
    std::uint64_t replay = stream;
    frames_apply_noise(f, noisy_depolarizing_1q(0, 1.0), stream);
    for (std::uint64_t lane = 0; lane < 128; ++lane) {
        const std::uint64_t r = splitmix64_next(replay) % 3;
        const std::uint64_t bit = std::uint64_t{1} << (lane % 64);
        const bool x_flipped = ((f.x[lane / 64] ^ held.x[lane / 64]) & bit) != 0;
        const bool z_flipped = ((f.z[lane / 64] ^ held.z[lane / 64]) & bit) != 0;
        // X and Y flip the X bit and Y and Z flip the Z bit, so only r = 2 spares the first and
        // only r = 0 the second.
        EXPECT_EQ(x_flipped, r != 2) << lane;
        EXPECT_EQ(z_flipped, r != 0) << lane;
    }
    EXPECT_EQ(stream, replay);

    // Two qubits: h = draw mod 15 + 1, the first qubit's factor h / 4, the second's h mod 4.
    PauliFrames g = frames_new(2, 1, stream);
    const PauliFrames g0 = g;
    replay = stream;
    frames_apply_noise(g, noisy_depolarizing_2q(0, 1, 1.0), stream);
    int events_on_both = 0;
    for (std::uint64_t lane = 0; lane < 64; ++lane) {
        // The range 1 to 15 leaves out 0, the identity on both qubits. For example h = 6 gives 1
        // and 2, X on the first and Y on the second.
        const unsigned h = static_cast<unsigned>(splitmix64_next(replay) % 15) + 1;
        const std::uint64_t bit = std::uint64_t{1} << lane;
        // Reads back the factor that hit qubit q in this lane: 0 none, 1 X, 2 Y, 3 Z. Indexing by
        // q alone works because these frames have one word per qubit.
        const auto code = [&](std::size_t q) {
            const bool x = ((g.x[q] ^ g0.x[q]) & bit) != 0;
            const bool z = ((g.z[q] ^ g0.z[q]) & bit) != 0;
            return x && z ? 2u : x ? 1u : z ? 3u : 0u;
        };
        EXPECT_EQ(code(0), h >> 2);
        EXPECT_EQ(code(1), h & 3);
        events_on_both += (h >> 2) != 0 && (h & 3) != 0;
    }
    EXPECT_GT(events_on_both, 0);
}

}  // namespace
}  // namespace vop
