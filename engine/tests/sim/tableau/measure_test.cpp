/*
 * Measures qubits of stabiliser tableaus and checks the reported probabilities, the collapse that
 * follows and the refusal of impossible outcomes. Tests build a tableau from a gate list, ask for
 * the probability of reading 1, then measure with an outcome they choose themselves, which has to
 * be possible or the call fails. Collapsed tableaus are checked through the commutation rules of
 * their rows and against a dense state vector projected in step. The ordering of outcome lists is
 * tested here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "sim/tableau/tableau.hpp"
#include "sim/tableau/tableau_test_support.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/state.hpp"

namespace vop {
namespace {

Tableau tableau_measure_run(std::uint32_t n, const std::vector<CliffordGate>& gates) { return tableau_of_gates(n, gates).value(); }

double prob(const Tableau& t, std::uint32_t q) {
    auto p = tableau_prob_one(t, q);
    EXPECT_TRUE(p.ok()) << p.error();
    // On an error the helper returns -1.0, which no probability equals, so the caller's comparison
    // fails too instead of reading a missing value.
    return p.ok() ? p.value() : -1.0;
}

// The invariants: stabilisers commute, destabilisers commute, destabiliser i anticommutes with
// stabiliser i only.
void expect_invariants(const Tableau& t) {
    const std::size_t n = t.qubits;
    const PauliRows rows = tableau_generator_rows(t, 0, 2 * n);
    for (std::size_t a = 0; a < 2 * n; ++a) {
        // Commuting is symmetric, so each pair is tested once. The rows lie end to end, words per
        // row, so row b starts at b * d, and the only anticommuting pairs are i and i + n.
        for (std::size_t b = a + 1; b < 2 * n; ++b) {
            const std::size_t d = rows.words;
            const bool anti = observable_anticommutes(rows, a, std::span(rows.x_bits).subspan(b * d, d),
                                                      std::span(rows.z_bits).subspan(b * d, d));
            EXPECT_EQ(anti, a < n && b == a + n) << a << " " << b;
        }
    }
}

TEST(TableauMeasure, RandomOutcomeCollapses) {
    Tableau t = tableau_measure_run(1, {{CliffordOp::H, 0, 0}});
    EXPECT_EQ(prob(t, 0), 0.5);
    ASSERT_TRUE(tableau_measure(t, 0, 1).ok());
    EXPECT_EQ(tableau_expectation(t, std::vector<PauliTerm>{{0, U'Z'}}).value(), -1);
    EXPECT_EQ(prob(t, 0), 1.0);
    // The copy shows that a refused outcome leaves the tableau as it was. After reading 1, the
    // probability of 0 is zero.
    const Tableau before = t;
    const Status refused = tableau_measure(t, 0, 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "qubit 0 cannot read 0");
    EXPECT_EQ(t, before);
}

TEST(TableauMeasure, CertainOutcomes) {
    Tableau t = tableau_measure_run(3, {});
    for (std::uint32_t q = 0; q < 3; ++q) EXPECT_EQ(prob(t, q), 0.0);
    const Tableau before = t;
    EXPECT_TRUE(tableau_measure(t, 0, 0).ok());
    // A certain outcome carries no new information, so even the successful measurement changes
    // nothing.
    EXPECT_EQ(t, before);
    const Status refused = tableau_measure(t, 2, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "qubit 2 cannot read 1");
    EXPECT_EQ(t, before);
}

TEST(TableauMeasure, BellPairCorrelates) {
    for (std::uint8_t outcome : {0, 1}) {
        // The tableau is rebuilt for each outcome because the measurement collapses it. Qubit 1 is
        // 50:50 before and must then copy qubit 0.
        Tableau t = tableau_measure_run(2, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}});
        ASSERT_TRUE(tableau_measure(t, 0, outcome).ok());
        EXPECT_EQ(prob(t, 1), outcome ? 1.0 : 0.0);
        expect_invariants(t);
    }
}

// Measuring every qubit of a random state, one by one with random outcomes where they are free,
// keeps the invariants and ends in a certain outcome that was asked for.
TEST(TableauMeasure, KeepsTheInvariantsOnRandomStates) {
    std::uint64_t s = 99;
    const std::uint32_t n = 35;
    Tableau t = tableau_measure_run(n, vop_test::random_clifford_gates(n, 250, 98));
    std::vector<std::uint8_t> read(n);
    for (std::uint32_t q = 0; q < n; ++q) {
        const double p = prob(t, q);
        // A stabiliser state gives exactly 0, 0.5 or 1, so comparing with == is sound. A free
        // qubit takes a random bit; otherwise p == 1.0 yields the only outcome that will be
        // accepted.
        read[q] = p == 0.5 ? static_cast<std::uint8_t>(splitmix64_next(s) & 1) : p == 1.0;
        ASSERT_TRUE(tableau_measure(t, q, read[q]).ok());
        expect_invariants(t);
    }
    // Measurements of different qubits commute, so later ones must not disturb the outcomes read
    // earlier.
    for (std::uint32_t q = 0; q < n; ++q) EXPECT_EQ(prob(t, q), read[q] ? 1.0 : 0.0);
}

TEST(TableauMeasure, OutOfRangeQubits) {
    Tableau t = tableau_measure_run(2, {});
    EXPECT_EQ(tableau_flip_qubit(t, 4).error(), "qubit 4 of a 2-qubit tableau");
    EXPECT_EQ(tableau_prob_one(t, 5).error(), "qubit 5 of a 2-qubit tableau");
    EXPECT_EQ(tableau_measure(t, 2, 0).error(), "qubit 2 of a 2-qubit tableau");
    ASSERT_TRUE(tableau_flip_qubit(t, 1).ok());
    EXPECT_EQ(prob(t, 1), 1.0);
}

TEST(OutcomeOrder, ProbabilityThenText) {
    std::vector<OutcomeProbability> list = {{"10", 0.25}, {"01", 0.5}, {"00", 0.25}, {"0", 0.25},
                                            {"z", 0.0}, {"y", -0.0}, {"n", std::numeric_limits<double>::quiet_NaN()}};
    // Probabilities descend with NaN in front, and ties go by text, where the prefix "0" precedes
    // "00". "z" comes before "y" because 0.0 ranks above -0.0; they are not a tie.
    outcome_order(list);
    std::vector<std::string> texts;
    for (const auto& o : list) texts.push_back(o.outcome);
    EXPECT_EQ(texts, (std::vector<std::string>{"n", "01", "0", "00", "10", "z", "y"}));
}

// A collapse against the dense state projected on the same outcome and renormalised: every
// Pauli expectation afterwards agrees, signs included.
TEST(TableauMeasure, CollapseAgreesWithTheProjectedStateVector) {
    const std::uint32_t n = 5;
    std::uint64_t s = 31;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const auto gates = vop_test::random_clifford_gates(n, 30, seed + 100);
        Tableau t = tableau_measure_run(n, gates);
        StateVector state = vop_test::dense_state_of(n, gates);
        for (std::uint32_t q = 0; q < n; ++q) {
            const double p1 = prob(t, q);
            const std::uint8_t outcome = p1 == 0.5 ? static_cast<std::uint8_t>(splitmix64_next(s) & 1) : p1 == 1.0;
            ASSERT_TRUE(tableau_measure(t, q, outcome).ok());
            double norm = 0.0;
            for (std::uint64_t i = 0; i < state.re.size(); ++i) {
                // Qubit q is bit n - 1 - q of the index; amplitudes that disagree with the outcome
                // are projected away.
                if (((i >> (n - 1 - q)) & 1) != outcome) {
                    state.re[i] = 0.0;
                    state.im[i] = 0.0;
                }
                norm += state.re[i] * state.re[i] + state.im[i] * state.im[i];
            }
            // Needs the finished norm, hence a second pass. The norm is the probability of the
            // outcome, which is never zero because the tableau has just accepted it.
            for (std::uint64_t i = 0; i < state.re.size(); ++i) {
                state.re[i] /= std::sqrt(norm);
                state.im[i] /= std::sqrt(norm);
            }
            for (int k = 0; k < 20; ++k) {
                std::vector<PauliTerm> terms;
                for (std::uint32_t r = 0; r < n; ++r) terms.push_back({r, U"IXYZ"[splitmix64_next(s) % 4]});
                EXPECT_NEAR(static_cast<double>(tableau_expectation(t, terms).value()),
                            sv_pauli_expectation(state, terms).value(), 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace vop
