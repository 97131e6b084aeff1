/*
 * Checks how a stabilizer state is turned into a graph state with a one-qubit matrix on each
 * qubit, and how a qubit order is laid over that graph. The helpers build a tableau from a short
 * gate list and pass it to cut_order_new, whose adjacency rows, local matrices, cut ranks and step
 * records are then compared with small states worked out by hand. Later tests install another
 * order with set_qubit_order and check the per-qubit factors, which also carry the global phase.
 */
#include <gtest/gtest.h>

#include "forms/cutrank_split.hpp"
#include "sim/cutrank/cut_order.hpp"
#include "sim/cutrank/cutrank_test_support.hpp"

namespace vop {
namespace {

constexpr double c = 0.7071067811865476;
const Matrix2 identity{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{1, 0}};
const Matrix2 hadamard{Complex{c, 0}, Complex{c, 0}, Complex{c, 0}, Complex{-c, 0}};

// The final gates are all identities, so the result depends on the Clifford gates alone.
CutOrder order_of(std::uint32_t n, std::vector<CliffordGate> gates) {
    const std::vector<Matrix2> finals(n, identity);
    return cut_order_new(tableau_of_gates(n, gates).value(), finals);
}

// Rows are packed 64 qubits to a word: b / 64 picks the word and b % 64 the bit.
bool edge(const CutOrder& cut, std::size_t a, std::size_t b) { return (cut.rows[a][b / 64] >> (b % 64)) & 1; }

TEST(GraphForm, SmallStates) {
    // Without edges the graph state is a plus state on each qubit, and a Hadamard turns each plus
    // into the zero state.
    const CutOrder zero = order_of(2, {});
    EXPECT_EQ(zero.local[0], hadamard);
    EXPECT_EQ(zero.local[1], hadamard);
    EXPECT_FALSE(edge(zero, 0, 1));

    EXPECT_EQ(order_of(1, {{CliffordOp::H, 0, 0}}).local[0], identity);
    // X then H gives the minus state, which is Z on the plus state, so the local matrix is diag(1,
    // -1).
    EXPECT_EQ(order_of(1, {{CliffordOp::X, 0, 0}, {CliffordOp::H, 0, 0}}).local[0],
              (Matrix2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{-1, 0}}));
    // The one state is H times Z on the plus state; the sign therefore sits in the second column's
    // top entry.
    EXPECT_EQ(order_of(1, {{CliffordOp::X, 0, 0}}).local[0],
              (Matrix2{Complex{c, 0}, Complex{-c, 0}, Complex{c, 0}, Complex{c, 0}}));
    EXPECT_EQ(order_of(1, {{CliffordOp::H, 0, 0}, {CliffordOp::S, 0, 0}}).local[0],
              (Matrix2{Complex{1, 0}, Complex{0, 0}, Complex{0, 0}, Complex{0, 1}}));

    const CutOrder bell = order_of(2, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}});
    EXPECT_EQ(bell.local[0], hadamard);
    EXPECT_EQ(bell.local[1], identity);
    EXPECT_TRUE(edge(bell, 0, 1) && edge(bell, 1, 0));

    // The GHZ graph is a star centred on qubit 2. Qubit 0 against the rest has rank 1, qubits 0
    // and 1 against qubit 2 share the same single column and again have rank 1, and nothing is
    // left after the last position, so the rank is 0.
    const CutOrder ghz = order_of(3, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}, {CliffordOp::Cx, 1, 2}});
    EXPECT_EQ(ghz.local[0], hadamard);
    EXPECT_EQ(ghz.local[1], hadamard);
    EXPECT_EQ(ghz.local[2], identity);
    EXPECT_TRUE(edge(ghz, 0, 2) && edge(ghz, 1, 2));
    EXPECT_FALSE(edge(ghz, 0, 1));
    EXPECT_EQ(ghz.ranks, (std::vector<std::size_t>{1, 1, 0}));
    EXPECT_EQ(ghz.order, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(ghz.bases.size(), 3u);
}

TEST(GraphForm, AdjacencyIsSymmetricWithoutLoops) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const qasm::Program p = vop_test::read_program(vop_test::random_cutrank_text(9, 60, seed, false));
        auto split = qasm::cutrank_split(p);
        ASSERT_TRUE(split) << split.error();
        const CutOrder cut = cut_order_new(tableau_of_gates(9, split->clifford).value(), split->layer);
        for (std::size_t a = 0; a < 9; ++a) {
            EXPECT_FALSE(edge(cut, a, a));
            for (std::size_t b = 0; b < 9; ++b) EXPECT_EQ(edge(cut, a, b), edge(cut, b, a));
        }
    }
}

TEST(QubitOrder, InstallAndRefuse) {
    const CutOrder ghz = order_of(3, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}, {CliffordOp::Cx, 1, 2}});
    auto swapped = set_qubit_order(ghz, std::vector<std::size_t>{1, 0, 2});
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->order, (std::vector<std::size_t>{1, 0, 2}));
    // The graph does not depend on the order, so the rows stay as they were while the step records
    // are rebuilt to start at qubit 1.
    EXPECT_EQ(swapped->rows, ghz.rows);
    EXPECT_EQ(swapped->bases.size(), 3u);
    EXPECT_EQ(swapped->bases[0].qubit, 1u);
    // A repeated qubit, a qubit out of range and a list that is too short.
    for (const std::vector<std::size_t>& bad : {std::vector<std::size_t>{0, 0, 1}, {0, 1, 3}, {0, 1}}) {
        auto refused = set_qubit_order(ghz, bad);
        ASSERT_FALSE(refused);
        EXPECT_EQ(fmt_cutrank_error(refused.error()), "the order is not a permutation of the qubits");
    }
}

TEST(CutrankErrors, Texts) {
    EXPECT_EQ(fmt_cutrank_error(cutrank_final_gate_count(4, 3)), "3 final gates for 4 qubits");
    EXPECT_EQ(fmt_cutrank_error(cutrank_cut_too_wide(31, 30)), "a cut of 31 bits along the order; at most 30");
    EXPECT_EQ(fmt_cutrank_error(cutrank_bit_string_length()), "a bit string is not one bit per qubit");
}

// The number of factors is that of the shorter list. Each factor carries an extra 1/sqrt(2), the
// qubit's share of the graph state's norm, so a Hadamard entry of 0.7071 becomes 0.5.
TEST(QubitFactors, ShorterListAndScale) {
    const std::vector<Matrix2> three(3, identity);
    const std::vector<Matrix2> five(5, hadamard);
    const auto factors = qubit_factors(three, five);
    ASSERT_EQ(factors.size(), 3u);
    EXPECT_NEAR(factors[0][0].re, 0.5, 1e-15);
    EXPECT_NEAR(factors[0][3].re, -0.5, 1e-15);
}

// Factors are indexed by qubit, not by position, so with the order 1, 0 the phase lands in
// factors[1]. It must enter exactly one factor, since putting i on both would multiply the state
// by i squared. An empty order has no first qubit and is left alone.
TEST(QubitFactors, GlobalPhaseGoesToTheFirstQubitOfTheOrder) {
    CutOrder cut = set_qubit_order(order_of(2, {}), std::vector<std::size_t>{1, 0}).value();
    const Matrix2 before0 = cut.factors[0];
    cut_order_apply_global_phase(cut, Complex{0, 1});
    EXPECT_EQ(cut.factors[0], before0);
    EXPECT_EQ(cut.factors[1][0].re, 0.0);
    EXPECT_NEAR(cut.factors[1][0].im, 0.5, 1e-15);
    CutOrder empty;
    cut_order_apply_global_phase(empty, Complex{0, 1});
    EXPECT_TRUE(empty.factors.empty());
}

}  // namespace
}  // namespace vop
