/*
 * Exercises the relay belief-propagation decoder through the counters it returns as well as its
 * correction. A first leg that does not depend on the seed runs first, and further legs follow
 * when it fails to converge. The message count is two per edge of the Tanner graph for each
 * iteration, which ties the counters together. Small hand-made codes cover the limits, and random
 * errors on a larger code cover repeatability.
 */
#include <gtest/gtest.h>

#include "qec/code_decoders/relay_bp.hpp"
#include "qec/codes/named.hpp"

namespace vop::qec {
namespace {

TEST(RelayBp, AllZeroSyndromeConvergesAtOnce) {
    const auto named = parse_code("bb:72");
    ASSERT_TRUE(named.ok());
    const RelayResult r = decode_code_relay_bp(named->code, Bits(named->code.checks.size(), 0), 1);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.legs, 1u);
    EXPECT_EQ(r.iterations, 1u);
    EXPECT_EQ(r.messages, 2 * tanner_graph(named->code).edges);
    EXPECT_EQ(r.correction, Bits(named->code.n, 0));
}

TEST(RelayBp, NoChecks) {
    const Code code = make_code("x", 3, {}, {});
    // Without checks there is nothing to violate, yet one leg and one iteration are still counted;
    // with no edges, the message count stays 0.
    const RelayResult r = decode_code_relay_bp(code, {}, 1);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.legs, 1u);
    EXPECT_EQ(r.iterations, 1u);
    EXPECT_EQ(r.messages, 0u);
    EXPECT_EQ(r.correction, Bits(3, 0));
}

TEST(RelayBp, UnsatisfiableSyndromeRunsEveryLeg) {
    // Two checks on the same qubit that ask for different parities.
    const Code code = make_code("x", 1, {{0}, {0}}, {});
    const RelayResult r = decode_code_relay_bp(code, Bits{1, 0}, 5);
    EXPECT_FALSE(r.converged);
    EXPECT_EQ(r.legs, 16u);
    EXPECT_EQ(r.iterations, 1024u);
    // The graph has two edges, so 1024 iterations at two messages an edge give 4096.
    EXPECT_EQ(r.messages, 2048u * 2);
}

TEST(RelayBp, SingleEdgeCheckFixesItsQubit) {
    const Code code = make_code("x", 2, {{0}, {0, 1}}, {});
    // The first check forces qubit 0 to 1. The second then has its odd parity already, so qubit 1
    // must be 0.
    const RelayResult r = decode_code_relay_bp(code, Bits{1, 1}, 1);
    EXPECT_TRUE(r.converged);
    EXPECT_EQ(r.correction, (Bits{1, 0}));
    // A shorter syndrome leaves the last check out.
    const RelayResult short_one = decode_code_relay_bp(code, Bits{1}, 1);
    EXPECT_TRUE(short_one.converged);
    // With the second check left out nothing constrains qubit 1, so only qubit 0 is tested.
    EXPECT_EQ(short_one.correction[0], 1);
}

TEST(RelayBp, DeterministicAndSeedOnlyMovesTheRelayLegs) {
    const auto named = parse_code("bb:72");
    ASSERT_TRUE(named.ok());
    const Code& code = named->code;
    std::uint64_t state = 11;
    std::size_t relayed = 0;
    for (int trial = 0; trial < 60; ++trial) {
        Bits error(code.n, 0);
        const int weight = 1 + trial % 6;
        for (int f = 0; f < weight; ++f) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            // The generator's low bits repeat with short periods, so the index comes from the high
            // ones. A qubit drawn twice cancels, so the weight may be lower than asked.
            error[(state >> 33) % code.n] ^= 1;
        }
        const Bits syndrome = syndrome_of(code.checks, error);
        const RelayResult a = decode_code_relay_bp(code, syndrome, 1);
        const RelayResult b = decode_code_relay_bp(code, syndrome, 1);
        EXPECT_EQ(a.correction, b.correction);
        EXPECT_EQ(a.legs, b.legs);
        EXPECT_EQ(a.iterations, b.iterations);
        EXPECT_EQ(a.messages, b.messages);
        EXPECT_EQ(a.converged, b.converged);
        if (a.converged) { EXPECT_EQ(syndrome_of(code.checks, a.correction), syndrome); }
        const RelayResult other = decode_code_relay_bp(code, syndrome, 987654321);
        // A result reached in the first leg must be the same under another seed; later legs may
        // differ, so they are only counted.
        if (a.legs == 1) {
            EXPECT_EQ(other.correction, a.correction);
            EXPECT_EQ(other.iterations, a.iterations);
            EXPECT_EQ(other.legs, 1u);
        } else {
            ++relayed;
        }
        if (other.converged) { EXPECT_EQ(syndrome_of(code.checks, other.correction), syndrome); }
    }
    // The count goes into the test report and decides nothing.
    RecordProperty("relayed", static_cast<int>(relayed));
}

}  // namespace
}  // namespace vop::qec
