/*
 * Checks a stabilizer tableau that also tracks one amplitude exactly: the one at its reference
 * string, equal to 2^(-inv_sqrt2_power / 2) times e^(i pi phase / 4). Amplitudes of requested
 * basis strings are accumulated as integer counters and turned into floating point only at the
 * end. Hand-worked states pin the conventions, and random Clifford circuits are then compared with
 * the dense state, amplitude by amplitude.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/stabrank/stabrank_test_support.hpp"
#include "sim/stabrank/walk.hpp"

namespace vop {
namespace {

TrackedTableau fresh(std::uint32_t n) { return new_tracked_tableau(n).value(); }

// A returned error fails the assertion, but that ends only this helper; the calling test carries
// on.
void apply(TrackedTableau& t, CliffordOp op, std::uint32_t a, std::uint32_t b = 0) {
    ASSERT_FALSE(tableau_apply_tracked(t, {op, a, b}));
}

TEST(TrackedTableau, OneQubitHadamards) {
    TrackedTableau t = fresh(1);
    apply(t, CliffordOp::H, 0);
    EXPECT_EQ(t.inv_sqrt2_power, 1);
    EXPECT_EQ(t.phase, 0);
    apply(t, CliffordOp::H, 0);
    EXPECT_EQ(t.inv_sqrt2_power, 0);
    EXPECT_EQ(t.phase, 0);
    EXPECT_EQ(t.reference[0], 0u);

    // X then H gives (|0> - |1>) / sqrt(2). The reference is 1, whose amplitude is negative, hence
    // phase 4, or e^(i pi).
    TrackedTableau minus = fresh(1);
    apply(minus, CliffordOp::X, 0);
    apply(minus, CliffordOp::H, 0);
    EXPECT_EQ(minus.reference[0], 1u);
    EXPECT_EQ(minus.inv_sqrt2_power, 1);
    EXPECT_EQ(minus.phase, 4);

    // Sx takes |0> to a state whose |0> amplitude is (1 + i) / 2 = e^(i pi / 4) / sqrt(2), hence
    // power 1 and phase 1.
    TrackedTableau root = fresh(1);
    apply(root, CliffordOp::Sx, 0);
    EXPECT_EQ(root.reference[0], 0u);
    EXPECT_EQ(root.inv_sqrt2_power, 1);
    EXPECT_EQ(root.phase, 1);
}

TEST(TrackedTableau, BellPairAmplitudes) {
    TrackedTableau t = fresh(2);
    apply(t, CliffordOp::H, 0);
    apply(t, CliffordOp::Cx, 0, 1);
    EXPECT_EQ(t.reference[0], 0u);
    EXPECT_EQ(t.inv_sqrt2_power, 1);
    EXPECT_EQ(t.phase, 0);
    const std::vector<std::vector<std::uint8_t>> targets = {{0, 0}, {0, 1}, {1, 1}};
    // The offset counts steps of pi / 8, half the unit of `phase`, so 8 is a factor of -1 and
    // turns the counter from 1 to -1.
    for (const std::uint32_t offset : {0u, 8u}) {
        std::vector<AmplitudeSum> sums(3);
        ASSERT_FALSE(tracked_accumulate_amplitudes(t, offset, targets, sums));
        const std::int64_t want = offset == 0 ? 1 : -1;
        for (const std::size_t i : {0u, 2u}) {
            ASSERT_EQ(sums[i].blocks.size(), 2u);
            EXPECT_EQ(sums[i].blocks[1][0], want);
            EXPECT_EQ(sums[i].blocks[0], (std::array<std::int64_t, 8>{}));
        }
        // A zero amplitude adds no term, so the sum for 01 never gets a block.
        EXPECT_TRUE(sums[1].blocks.empty());
    }
}

TEST(TrackedTableau, RefusalsChangeNothing) {
    TrackedTableau t = fresh(3);
    apply(t, CliffordOp::H, 1);
    const TrackedTableau before = t;
    EXPECT_EQ(fmt_tableau_error(*tableau_apply_tracked(t, {CliffordOp::Cx, 2, 2})), "qubit 2 named twice");
    EXPECT_EQ(fmt_tableau_error(*tableau_apply_tracked(t, {CliffordOp::H, 3, 0})), "qubit 3 of a 3-qubit tableau");
    EXPECT_EQ(fmt_tableau_error(*tableau_apply_tracked(t, {CliffordOp::Sxdg, 7, 0})), "qubit 7 of a 3-qubit tableau");
    EXPECT_EQ(t, before);
    // The target has bytes for qubits 0 and 1 only; the error names the first qubit without one,
    // and the sum stays untouched.
    const std::vector<std::vector<std::uint8_t>> short_target = {{0, 0}};
    std::vector<AmplitudeSum> sums(1);
    EXPECT_EQ(fmt_tableau_error(*tracked_accumulate_amplitudes(t, 0, short_target, sums)), "qubit 2 of a 3-qubit tableau");
    EXPECT_TRUE(sums[0].blocks.empty());
}

// Block k counts terms scaled by 2^(-k / 2), and its eight counters stand for the phases e^(i pi j
// / 8). A phase of j + 8 is the negative of j and subtracts: 2 and 10 cancel, and 15 puts -1 in
// counter 7. Adding or merging lengthens the block list as needed.
TEST(AmplitudeSumCounters, TermsAndLengthening) {
    AmplitudeSum sum;
    amplitude_sum_add(sum, 3, 2);
    amplitude_sum_add(sum, 3, 10);
    amplitude_sum_add(sum, 0, 15);
    ASSERT_EQ(sum.blocks.size(), 4u);
    EXPECT_EQ(sum.blocks[3][2], 0);
    EXPECT_EQ(sum.blocks[0][7], -1);
    AmplitudeSum total;
    amplitude_sum_merge(total, sum);
    amplitude_sum_merge(total, sum);
    EXPECT_EQ(total.blocks.size(), 4u);
    EXPECT_EQ(total.blocks[0][7], -2);
}

// Every amplitude of the tracked state, reference string and phase included, against the dense
// state on random Clifford circuits.
TEST(TrackedTableau, MatchesTheStateVectorExactly) {
    for (std::uint32_t n = 2; n <= 10; n += 2) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            const auto gates = vop_test::random_clifford_gates(n, 12 * static_cast<int>(n), seed * 31 + n);
            TrackedTableau t = fresh(n);
            for (const CliffordGate& g : gates) ASSERT_FALSE(tableau_apply_tracked(t, g));
            EXPECT_EQ(t.tableau, tableau_of_gates(n, gates).value());
            const StateVector dense = vop_test::dense_state_of(n, gates);
            std::vector<std::vector<std::uint8_t>> targets;
            for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) targets.push_back(vop_test::basis_bytes(n, i));
            std::vector<AmplitudeSum> sums(targets.size());
            ASSERT_FALSE(tracked_accumulate_amplitudes(t, 0, targets, sums));
            std::uint64_t ref = 0;
            // The reference keeps qubit q at bit q, while the dense index keeps it at bit n - 1 -
            // q, so the bits are reversed. For n = 4, qubit 0 alone gives index 8.
            for (std::uint32_t q = 0; q < n; ++q) ref |= static_cast<std::uint64_t>((t.reference[0] >> q) & 1) << (n - 1 - q);
            const double mag = std::exp2(-0.5 * t.inv_sqrt2_power);
            EXPECT_NEAR(dense.re[ref], mag * std::cos(M_PI * t.phase / 4), 1e-12);
            EXPECT_NEAR(dense.im[ref], mag * std::sin(M_PI * t.phase / 4), 1e-12);
            for (std::size_t i = 0; i < targets.size(); ++i) {
                const auto [re, im] = amplitude_sum_value(sums[i], 1.0);
                ASSERT_NEAR(re, dense.re[i], 1e-12) << n << " " << seed << " " << i;
                ASSERT_NEAR(im, dense.im[i], 1e-12) << n << " " << seed << " " << i;
            }
        }
    }
}

}  // namespace
}  // namespace vop
