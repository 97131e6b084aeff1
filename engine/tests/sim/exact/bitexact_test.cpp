/*
 * Checks a statevector simulator that works in integers, where an amplitude is a pair of integers
 * scaled by 2^30, so results can be compared for equality and not within a tolerance. The tests
 * build small circuits through gate and simulate them through run, then look at amplitudes indexed
 * by basis state, with qubit 0 as the lowest bit. The same states feed the byte encoding, the
 * digest and the seeded sampler. Refusals are tested by calling the simulator directly, since run
 * reports an error as a test failure. Several expected values depend on the circuit's revision
 * flag, which changes the rounding of gates.
 */
#include "sim/exact/bitexact.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace vop {
namespace {

// Simulates the ops from |0...0>. A refused circuit is recorded with ADD_FAILURE, which doesn't
// stop the test, and a default state is returned so that the caller can still compare and fail.
ExactState run(std::vector<CompactOp> ops, std::uint8_t n, bool revised = true) {
    auto result = exact_statevector(CompactCircuit{std::move(ops), revised, n});
    if (auto* fault = std::get_if<CompactCircuitError>(&result)) {
        ADD_FAILURE() << fault->display();
        return {};
    }
    return std::get<ExactState>(std::move(result));
}

// Takes the gate and target first because most ops need nothing more. CompactOp is filled by
// position as controls, param, gate, target, so a change in its field order must be followed here.
CompactOp gate(CompactGate g, std::uint8_t target, std::vector<std::uint8_t> controls = {}, std::uint16_t param = 0) {
    return CompactOp{std::move(controls), param, g, target};
}

using A = ExactAmplitude;

// 2^30/√2 is about 759250124.994: the revised circuit uses 759250125 and the first revision
// 759250124. Squaring the larger one gives 2^29 after scaling, so two H gates return exactly 2^30.
// The smaller one gives about 2^29 - 1.4 per product, and the expected sum ends 2 short, at
// 1073741822. Both results are pinned, so neither constant can be changed to suit the other.
TEST(BitExactState, HadamardTwiceDependsOnTheRevision) {
    const ExactState once = run({gate(CompactGate::H, 0)}, 1, true);
    EXPECT_EQ(once.amplitudes, (std::vector<A>{{759250125, 0}, {759250125, 0}}));
    const ExactState twice = run({gate(CompactGate::H, 0), gate(CompactGate::H, 0)}, 1, true);
    EXPECT_EQ(twice.amplitudes, (std::vector<A>{{1073741824, 0}, {0, 0}}));

    const ExactState once_first = run({gate(CompactGate::H, 0)}, 1, false);
    EXPECT_EQ(once_first.amplitudes, (std::vector<A>{{759250124, 0}, {759250124, 0}}));
    const ExactState twice_first = run({gate(CompactGate::H, 0), gate(CompactGate::H, 0)}, 1, false);
    EXPECT_EQ(twice_first.amplitudes, (std::vector<A>{{1073741822, 0}, {0, 0}}));
}

TEST(BitExactState, BellPairAndPhases) {
    const ExactState bell = run({gate(CompactGate::H, 0), gate(CompactGate::X, 1, {0})}, 2);
    EXPECT_EQ(bell.amplitudes, (std::vector<A>{{759250125, 0}, {0, 0}, {0, 0}, {759250125, 0}}));

    const ExactState ht = run({gate(CompactGate::H, 0), gate(CompactGate::T, 0)}, 1);
    // H gives 1/√2 and T multiplies it by (1 + i)/√2, so both parts are 1/2, which is 2^29 =
    // 536870912 in this scale.
    EXPECT_EQ(ht.amplitudes[1], (A{536870912, 536870912}));

    // Y|0> = i|1>; S and P(2) agree; P(1) is Z.
    EXPECT_EQ(run({gate(CompactGate::Y, 0)}, 1).amplitudes, (std::vector<A>{{0, 0}, {0, 1073741824}}));
    EXPECT_EQ(run({gate(CompactGate::X, 0), gate(CompactGate::S, 0)}, 1).amplitudes,
              run({gate(CompactGate::X, 0), gate(CompactGate::P, 0, {}, 2)}, 1).amplitudes);
    EXPECT_EQ(run({gate(CompactGate::X, 0), gate(CompactGate::P, 0, {}, 1)}, 1).amplitudes,
              (std::vector<A>{{0, 0}, {-1073741824, 0}}));
    // The drifting first-revision phase of P(19) has no imaginary part.
    EXPECT_EQ(run({gate(CompactGate::X, 0), gate(CompactGate::P, 0, {}, 19)}, 1, false).amplitudes[1],
              (A{1073741823, 0}));
    // P(k) turns by 2π/2^k, as P(1) = Z and P(2) = S show. For k = 32 the imaginary part is 2^30 ·
    // 2π/2^32, about 1.57, which rounds to 2, while the real part stays at 2^30.
    EXPECT_EQ(run({gate(CompactGate::X, 0), gate(CompactGate::P, 0, {}, 32)}, 1, true).amplitudes[1],
              (A{1073741824, 2}));
}

TEST(BitExactState, ControlsSelectThePairs) {
    // X under control 1 does nothing while qubit 1 is 0, and the identity never acts.
    EXPECT_EQ(run({gate(CompactGate::X, 0, {1}), gate(CompactGate::I, 1, {0})}, 2).amplitudes,
              (std::vector<A>{{1073741824, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // Two controls set, on three qubits: |011> -> |111> (qubit 0 the least significant bit).
    const ExactState ccx = run({gate(CompactGate::X, 0), gate(CompactGate::X, 1), gate(CompactGate::X, 2, {0, 1})}, 3);
    EXPECT_EQ(ccx.amplitudes[7], (A{1073741824, 0}));
    EXPECT_EQ(ccx.amplitudes[3], (A{0, 0}));
    // A repeated control of a first-revision circuit adds nothing.
    const ExactState repeated = run({gate(CompactGate::X, 0), gate(CompactGate::X, 1, {0, 0})}, 2, false);
    EXPECT_EQ(repeated.amplitudes[3], (A{1073741824, 0}));
}

// At 16 bytes an amplitude, 27 qubits would take 2 GiB, so the count has to be checked before the
// list is allocated. That circuit has no ops, which leaves the qubit count as the one thing to
// refuse. In the second circuit target 3 is the first index past the valid range 0 to 2.
TEST(BitExactState, RefusalsComeBeforeAnyMemory) {
    auto too_many = exact_statevector(CompactCircuit{{}, true, 27});
    ASSERT_TRUE(std::holds_alternative<CompactCircuitError>(too_many));
    EXPECT_EQ(std::get<CompactCircuitError>(too_many).display(), "too many qubits: 27");
    auto bad = exact_statevector(CompactCircuit{{gate(CompactGate::X, 3)}, true, 3});
    ASSERT_TRUE(std::holds_alternative<CompactCircuitError>(bad));
    EXPECT_EQ(std::get<CompactCircuitError>(bad).display(), "target 3 \u2265 n_qubits 3");
}

TEST(BitExactState, ApplyRefusesAnOpThatDoesNotFitTheList) {
    std::vector<A> amplitudes(4, A{});
    amplitudes[0] = A{exact_one, 0};
    // A refused op must leave the caller's list as it was, because the gate is applied in place.
    // The copy is compared after both refusals.
    const auto before = amplitudes;
    auto fault = exact_apply_gate(amplitudes, 2, gate(CompactGate::X, 2), true);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->display(), "target 2 \u2265 n_qubits 2");
    // Here the op itself fits, but three qubits need 2^3 = 8 amplitudes and the list holds 4.
    fault = exact_apply_gate(amplitudes, 3, gate(CompactGate::X, 0), true);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->display(), "4 amplitudes for 3 qubits");
    EXPECT_EQ(amplitudes, before);
}

TEST(BitExactState, AmplitudeBytesAndDigest) {
    // An amplitude takes 16 bytes: the real part, then the imaginary part, each as 8 little-endian
    // bytes. The -1 shows the two's complement form as eight 0xff bytes, and the second real part
    // has eight different bytes so that a wrong order shows.
    const std::vector<A> amplitudes{{1, -1}, {0x0102030405060708, 0}};
    const std::vector<std::uint8_t> bytes = amplitude_bytes(amplitudes);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[7], 0);
    for (int b = 8; b < 16; ++b) EXPECT_EQ(bytes[b], 0xff) << b;
    EXPECT_EQ(bytes[16], 0x08);
    EXPECT_EQ(bytes[23], 0x01);

    // |0> of one qubit: tag, version, n, scale exponent and two amplitudes, 61 bytes.
    const ExactState zero = run({}, 1);
    std::vector<std::uint8_t> framed;
    const char tag[] = "vop:quantum-statevector";
    // The tag has 23 characters. Copying by that length leaves out the string's terminating zero,
    // which would otherwise enter the hash.
    framed.insert(framed.end(), tag, tag + 23);
    framed.push_back(0x01);
    framed.push_back(1);
    // The scale exponent 30 is written as four little-endian bytes. The sum is then 23 + 1 + 1 + 4
    // + 32 = 61.
    for (std::uint8_t b : {0x1e, 0, 0, 0}) framed.push_back(b);
    const auto amps = amplitude_bytes(zero.amplitudes);
    framed.insert(framed.end(), amps.begin(), amps.end());
    ASSERT_EQ(framed.size(), 61u);
    EXPECT_EQ(statevector_digest(zero), blake3(framed));
    EXPECT_NE(statevector_digest(zero), statevector_digest(run({gate(CompactGate::X, 0)}, 1)));
}

TEST(BitExactState, SamplesAreSeededAndNeverLandOnZeroWeight) {
    const ExactState bell = run({gate(CompactGate::H, 0), gate(CompactGate::X, 1, {0})}, 2);
    // Counts are indexed by basis state, and the same seed must give the same counts. The bell
    // state has weight only at indexes 0 and 3, so a shot at 1 or 2 would mean that a boundary
    // between the weights is off by one.
    const auto counts = exact_sample(bell.amplitudes, 7, 1000);
    EXPECT_EQ(counts, exact_sample(bell.amplitudes, 7, 1000));
    EXPECT_EQ(counts[1] + counts[2], 0u);
    EXPECT_EQ(counts[0] + counts[3], 1000u);
    EXPECT_GT(counts[0], 400u);
    EXPECT_GT(counts[3], 400u);
    EXPECT_NE(counts, exact_sample(bell.amplitudes, 8, 1000));

    // With a total weight of zero there is nothing to draw from, so the shots are dropped and the
    // counts stay zero.
    const std::vector<A> zeros(4, A{});
    EXPECT_EQ(exact_sample(zeros, 1, 10), (std::vector<std::uint64_t>(4, 0)));
    // A basis state takes every shot.
    const ExactState one = run({gate(CompactGate::X, 1)}, 2);
    EXPECT_EQ(exact_sample(one.amplitudes, 3, 5), (std::vector<std::uint64_t>{0, 0, 5, 0}));
}

TEST(BitExactState, SampleDrawsFollowSplitMix64) {
    // Weights 1 and 3: draw r = z mod 4 lands on index 0 only when r is 0.
    const std::vector<A> amplitudes{{1, 0}, {1, 1}, {0, 1}};
    std::uint64_t expected0 = 0;
    for (std::uint64_t j = 0; j < 64; ++j) {
        // Draw j depends only on the seed and j, starting from seed + (j + 1) times the increment,
        // so the first draw already uses one step. The unsigned arithmetic is meant to wrap at
        // 2^64.
        std::uint64_t z = 42 + (j + 1) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        if (z % 4 == 0) ++expected0;
    }
    const auto counts = exact_sample(amplitudes, 42, 64);
    EXPECT_EQ(counts[0], expected0);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 64u);
}

}  // namespace
}  // namespace vop
