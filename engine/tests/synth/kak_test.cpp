/*
 * Checks the rewriting of a run of gates on two qubits into a short equivalent sequence. The main
 * tests decompose a run and then simulate both the run and the resulting steps, comparing the two
 * 4×4 matrices up to a global phase, so correctness does not rest on the distance the
 * decomposition reports about itself. The remaining tests take the building blocks one by one:
 * splitting a local matrix into two factors, turning a 2×2 matrix into steps, the small matrix
 * routines, and the fixed gate blocks.
 */
#include "synth/kak.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/splitmix.hpp"
#include "forms/gate_matrices.hpp"
#include "sim/statevector/apply.hpp"
#include "synth/mat.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
using qasm::Complex;
using qasm::Op;

constexpr double pi = 3.141592653589793;

// The run's 4×4 unitary from the state-vector simulator, one basis state at a time, qubit `a` as
// the high bit of the index and `b` as the low one.
qasm::DenseUnitary simulated(const std::vector<Op>& ops, std::uint32_t a, std::uint32_t b) {
    // The smallest register that contains both qubits. Those not named by the run stay in state 0.
    const std::uint32_t n = std::max(a, b) + 1;
    qasm::DenseUnitary out{std::vector<Complex>(16), 2};
    for (std::uint64_t column = 0; column < 4; ++column) {
        StateVector state = *state_vector_new(n);
        // Qubit 0 is the highest bit of the state index. With a = 3, b = 7 and n = 8, a sits at
        // bit 4 and b at bit 0, so column 2 starts at index 16.
        const std::uint64_t in = ((column >> 1) << (n - 1 - a)) | ((column & 1) << (n - 1 - b));
        // Clearing comes first, because for column 0 the input index is also 0 and the opposite
        // order would leave an empty state.
        state.re[0] = 0;
        state.re[in] = 1;
        for (const Op& op : ops) {
            auto dense = qasm::gate_dense_matrix(op);
            EXPECT_TRUE(dense);
            EXPECT_TRUE(sv_apply_op(state, *dense));
        }
        for (std::uint64_t row = 0; row < 4; ++row) {
            const std::uint64_t at = ((row >> 1) << (n - 1 - a)) | ((row & 1) << (n - 1 - b));
            // Running the gates on basis state number column yields that column of the unitary,
            // stored here row by row.
            out.entries[row * 4 + column] = Complex{state.re[at], state.im[at]};
        }
    }
    return out;
}

// Counts by the number of qubits and not by kind, so a two-qubit gate of an unexpected kind still
// counts against the limits.
std::uint64_t two_qubit_count(const std::vector<Op>& steps) {
    std::uint64_t count = 0;
    for (const Op& op : steps) count += op.qubits.size() == 2 ? 1 : 0;
    return count;
}

std::uint64_t count_of(const std::vector<Op>& steps, G kind) {
    std::uint64_t count = 0;
    for (const Op& op : steps) count += op.kind == kind ? 1 : 0;
    return count;
}

KakResult decomposed(const std::vector<Op>& ops, std::uint32_t a = 0, std::uint32_t b = 1) {
    auto r = kak_decompose(ops, a, b);
    EXPECT_TRUE(r);
    // A fatal gtest assertion cannot be used in a function that returns a value, so a failure is
    // recorded and an empty result handed back.
    return r ? *r : KakResult{};
}

TEST(Kak, BlocksOfTheKnownGates) {
    // Two equal cx gates cancel, so the block vanishes without leftover one-qubit steps.
    const KakResult twice = decomposed({Op{G::Cx, {0, 1}, {}}, Op{G::Cx, {0, 1}, {}}});
    EXPECT_TRUE(twice.steps.empty());
    EXPECT_NEAR(twice.distance, 0.0, 1e-12);

    // A product of one-qubit gates needs no two-qubit gate. T is diagonal and becomes a single rz,
    // H needs a general u, and the first qubit's step comes first.
    const KakResult local = decomposed({Op{G::H, {0}, {}}, Op{G::T, {1}, {}}});
    ASSERT_EQ(local.steps.size(), 2u);
    EXPECT_EQ(local.steps[0].kind, G::U);
    EXPECT_EQ(local.steps[0].qubits, std::vector<std::uint32_t>{0});
    EXPECT_EQ(local.steps[1].kind, G::Rz);
    EXPECT_EQ(local.steps[1].qubits, std::vector<std::uint32_t>{1});

    // An rzz by 2e-13 changes its diagonal entries by about half that angle, 1e-13. The block is
    // dropped as identity, but the reported distance must still show the difference.
    const KakResult faint = decomposed({Op{G::Rzz, {0, 1}, {2e-13}}});
    EXPECT_TRUE(faint.steps.empty());
    EXPECT_GT(faint.distance, 0.5e-13);
    EXPECT_LT(faint.distance, 2e-13);

    // Even a single cx or cz comes back as two cx, so the step count can exceed that of the input.
    for (G kind : {G::Cx, G::Cz}) {
        const KakResult one = decomposed({Op{kind, {0, 1}, {}}});
        EXPECT_EQ(two_qubit_count(one.steps), 2u);
        EXPECT_EQ(count_of(one.steps, G::Cx), 2u);
        EXPECT_LE(one.distance, 1e-9);
    }
    // Three two-qubit gates are needed for a swap, and the expected mix is two cx and one cz.
    const KakResult swap = decomposed({Op{G::Swap, {0, 1}, {}}});
    EXPECT_EQ(count_of(swap.steps, G::Cx), 2u);
    EXPECT_EQ(count_of(swap.steps, G::Cz), 1u);
    EXPECT_EQ(two_qubit_count(swap.steps), 3u);
    const KakResult iswap = decomposed({Op{G::Iswap, {0, 1}, {}}});
    EXPECT_EQ(count_of(iswap.steps, G::Cx), 2u);
    EXPECT_EQ(two_qubit_count(iswap.steps), 2u);
    EXPECT_EQ(count_of(iswap.steps, G::Sx), 2u);
}

TEST(Kak, StepsLandOnTheRunsQubits) {
    // The qubits are neither adjacent nor in order, and the first cx has its control on 7 while
    // the call names 3 first. Mixing up the pair anywhere would show in the matrices.
    const std::vector<Op> run{Op{G::H, {7}, {}}, Op{G::Cx, {7, 3}, {}}, Op{G::Ry, {3}, {0.4}}, Op{G::Cp, {3, 7}, {1.1}}};
    const KakResult r = decomposed(run, 3, 7);
    for (const Op& op : r.steps) {
        for (std::uint32_t q : op.qubits) EXPECT_TRUE(q == 3 || q == 7);
    }
    EXPECT_LE(distance_up_to_phase(simulated(r.steps, 3, 7), simulated(run, 3, 7)), 1e-9);
}

// Seeded random blocks: u on each qubit and three layers of cx and u, decomposed within 1e-9 into
// at most three two-qubit gates, the result checked on the state vector.
TEST(Kak, ThousandSeededBlocks) {
    std::uint64_t state = 110;
    // The top 53 bits scaled by 2^-53 give a value in [0, 1), so the angle lies from -2π up to but
    // not including 2π.
    auto angle = [&] { return (static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53 - 0.5) * 4 * pi; };
    // Braced initialisers are evaluated left to right, so the three draws reach the three
    // parameters in a fixed order.
    auto u_on = [&](std::uint32_t q) { return Op{G::U, {q}, {angle(), angle(), angle()}}; };
    for (int round = 0; round < 1000; ++round) {
        std::vector<Op> run{u_on(0), u_on(1)};
        for (int layer = 0; layer < 3; ++layer) {
            // The direction of each cx is random, so both orders of control and target occur.
            const bool down = (splitmix64_next(state) & 1) != 0;
            run.push_back(Op{G::Cx, down ? std::vector<std::uint32_t>{0, 1} : std::vector<std::uint32_t>{1, 0}, {}});
            run.push_back(u_on(0));
            run.push_back(u_on(1));
        }
        auto r = kak_decompose(run, 0, 1);
        // The assertion ends the test before the result is dereferenced.
        ASSERT_TRUE(r) << round;
        EXPECT_LE(r->distance, 1e-9) << round;
        EXPECT_LE(two_qubit_count(r->steps), 3u) << round;
        EXPECT_LE(distance_up_to_phase(simulated(r->steps, 0, 1), simulated(run, 0, 1)), 1e-9) << round;
    }
}

// A block for which the first weight's rotation leaves S with a nearly double eigenvalue: its
// off-diagonal entries pass 1e-10 but stay near 1e-11, which would put the result 2.5e-11 away;
// a later weight diagonalises both parts to rounding and the result lies within 1e-14.
TEST(Kak, NearlyDoubleEigenvalueTriesTheLaterWeights) {
    // The angles carry full double precision because the case depends on the near-coincidence they
    // produce. Shortening them could lose it.
    const std::vector<Op> run{
        Op{G::U, {0}, {1.6478730397954444, 2.4418360739850788, -2.8235603951749759}},
        Op{G::U, {1}, {-0.28744306778469247, 5.1977277745688326, -3.6853375089779812}},
        Op{G::Cx, {0, 1}, {}},
        Op{G::U, {0}, {0.67723371263249177, 5.1442525706253086, 4.14529483724092}},
        Op{G::U, {1}, {-6.1564869532874553, -3.7698422180354529, 5.4124859574941979}},
        Op{G::Cx, {0, 1}, {}},
        Op{G::U, {0}, {0.10635131936823235, 0.35815062597285802, -5.3628126991440537}},
        Op{G::U, {1}, {2.8831828948183875, -0.38907278134164369, 0.54856482396634254}},
        Op{G::Cx, {0, 1}, {}},
        Op{G::U, {0}, {3.8052722097226535, 5.4657212828507662, 1.0811703118513434}},
        Op{G::U, {1}, {4.4767401938010707, -0.4372177882351404, 4.7727942545560662}}};
    const KakResult r = decomposed(run, 0, 1);
    // The tight bound is the point of the test: a result 2.5e-11 away would still pass the 1e-9
    // used elsewhere.
    EXPECT_LE(r.distance, 1e-14);
    EXPECT_EQ(two_qubit_count(r.steps), 3u);
    // A little looser than the bound above, which leaves room for rounding in the simulated gates.
    EXPECT_LE(distance_up_to_phase(simulated(r.steps, 0, 1), simulated(run, 0, 1)), 1e-13);
}

Mat4 kron(const Mat2& a, const Mat2& b) {
    Mat4 out;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 2; ++l) {
                    const Complex x = a[2 * i + j], y = b[2 * k + l];
                    // The first factor supplies the high bit of row and column. With i = 1, j = 0,
                    // k = 0 and l = 1 the entry is row 2, column 1, at index 9.
                    out[4 * (2 * i + k) + 2 * j + l] = Complex{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
                }
    return out;
}

TEST(SplitLocal, FactorsAndTheirRefusal) {
    Mat4 cx{};
    // Row by row these entries are a cx with the high bit as control. It entangles, so no pair of
    // factors exists and the refusal reports how far off the best attempt is.
    cx[0] = cx[5] = cx[11] = cx[14] = Complex{1, 0};
    auto refused = split_local(cx);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the local part is not a tensor product (off by 1e0)");

    Mat4 i_identity{};
    // Index 5 * i walks the diagonal. The phase i could belong to either factor, and the checks
    // below fix it on the first, with the second a plain identity.
    for (int i = 0; i < 4; ++i) i_identity[5 * i] = Complex{0, 1};
    auto split = split_local(i_identity);
    ASSERT_TRUE(split);
    const auto& [a, b] = *split;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].re, 0.0, 1e-15);
        EXPECT_NEAR(a[i].im, i % 3 == 0 ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(b[i].re, i % 3 == 0 ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(b[i].im, 0.0, 1e-15);
    }
    const Mat2 h{Complex{0.6, 0}, {0, 0.8}, {0, 0.8}, {0.6, 0}};
    // The diagonal of t is zero, so the first entry of the product is zero too and the split
    // cannot rely on it.
    const Mat2 t{Complex{0, 0}, {0.28, 0.96}, {1, 0}, {0, 0}};
    auto back = split_local(kron(h, t));
    ASSERT_TRUE(back);
    // The product is compared and not the factors, since a phase may move from one to the other
    // without changing it.
    const Mat4 again = kron(back->first, back->second);
    const Mat4 want = kron(h, t);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(again[i].re, want[i].re, 1e-15);
        EXPECT_NEAR(again[i].im, want[i].im, 1e-15);
    }
}

TEST(OneQubitSteps, PhasesRotationsAndGeneralSteps) {
    const double r = std::sqrt(0.5);
    // These are 1, -1 and i times the identity. A global phase has no effect, so no step is
    // produced.
    const Mat2 none[] = {Mat2{Complex{1, 0}, {0, 0}, {0, 0}, {1, 0}}, Mat2{Complex{-1, 0}, {0, 0}, {0, 0}, {-1, 0}},
                         Mat2{Complex{0, 1}, {0, 0}, {0, 0}, {0, 1}}};
    for (const Mat2& m : none) EXPECT_TRUE(one_qubit_steps(m, 4).empty());
    const auto z = one_qubit_steps(Mat2{Complex{1, 0}, {0, 0}, {0, 0}, {-1, 0}}, 4);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_EQ(z[0].kind, G::Rz);
    EXPECT_EQ(z[0].qubits, std::vector<std::uint32_t>{4});
    // Rotations by π and -π differ only in global phase, so the sign is left open.
    EXPECT_NEAR(std::fabs(z[0].params[0]), pi, 1e-15);
    const auto sgate = one_qubit_steps(Mat2{Complex{1, 0}, {0, 0}, {0, 0}, {0, 1}}, 0);
    ASSERT_EQ(sgate.size(), 1u);
    EXPECT_EQ(sgate[0].kind, G::Rz);
    EXPECT_NEAR(sgate[0].params[0], pi / 2, 1e-15);
    const auto x = one_qubit_steps(Mat2{Complex{0, 0}, {1, 0}, {1, 0}, {0, 0}}, 0);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].kind, G::U);
    // For X the diagonal vanishes and the two phases only have to fit the off-diagonal entries:
    // u(π, -π/2, π/2) is X up to a global phase.
    EXPECT_NEAR(x[0].params[0], pi, 1e-15);
    EXPECT_NEAR(x[0].params[1], -pi / 2, 1e-15);
    EXPECT_NEAR(x[0].params[2], pi / 2, 1e-15);
    const auto h = one_qubit_steps(Mat2{Complex{r, 0}, {r, 0}, {r, 0}, {-r, 0}}, 0);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].kind, G::U);
    EXPECT_NEAR(h[0].params[0], pi / 2, 1e-15);
    EXPECT_NEAR(h[0].params[1], 0.0, 1e-15);
    EXPECT_NEAR(h[0].params[2], pi, 1e-15);
    // A rotation past a half turn keeps its sum unreduced.
    const auto [sn, cs] = std::pair{std::sin(2.9), std::cos(2.9)};
    // An rz by θ has phases -θ/2 and θ/2 on its diagonal, so 2.9 stands for a rotation by 5.8.
    const auto big = one_qubit_steps(Mat2{Complex{cs, -sn}, {0, 0}, {0, 0}, {cs, sn}}, 0);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].kind, G::Rz);
    EXPECT_GT(std::fabs(big[0].params[0]), -2 * pi);
    EXPECT_LT(std::fabs(big[0].params[0]), 2 * pi);
    // Whole turns are ignored in the comparison, so 5.8 and 5.8 - 2π both pass.
    EXPECT_NEAR(std::fabs(std::remainder(big[0].params[0] - 5.8, 2 * pi)), 0.0, 1e-14);
}

TEST(KakMatrices, DeterminantJacobiAndCongruence) {
    Mat4 perm{};
    // The matrix swaps the first two basis vectors and keeps the rest. One exchange makes the
    // determinant -1.
    perm[1] = perm[4] = perm[10] = perm[15] = Complex{1, 0};
    EXPECT_NEAR(det4(perm).re, -1.0, 1e-15);
    Mat4 zero{};
    EXPECT_EQ(det4(zero).re, 0.0);
    Mat4 diag{};
    diag[0] = Complex{0, 1};
    diag[5] = Complex{2, 0};
    diag[10] = Complex{0, -1};
    diag[15] = Complex{0.5, 0.5};
    // The product of the diagonal is i * 2 * -i = 2, times 0.5 + 0.5i, which gives 1 + i.
    const Complex d = det4(diag);
    EXPECT_NEAR(d.re, 1.0, 1e-15);
    EXPECT_NEAR(d.im, 1.0, 1e-15);

    const RealMat4 sym{4, 1, 0.5, 0, 1, 3, 0.2, 0.1, 0.5, 0.2, 2, 0.3, 0, 0.1, 0.3, 1};
    const RealMat4 v = jacobi_diagonalise(sym);
    const RealMat4 diagonal = congruence4(sym, v);
    EXPECT_LT(max_off_diagonal(diagonal), 1e-14);
    // Applied to the identity, the congruence leaves v multiplied with its own transpose, so an
    // identity here shows that v is orthogonal.
    const RealMat4 vtv = congruence4(RealMat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, v);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(vtv[i], i % 5 == 0 ? 1.0 : 0.0, 1e-14);
    // The NaN entry is passed over and the result is a magnitude, so -0.25 counts as 0.25.
    RealMat4 with_nan{};
    with_nan[1] = std::nan("");
    with_nan[2] = -0.25;
    EXPECT_EQ(max_off_diagonal(with_nan), 0.25);
}

TEST(KakBlocks, PairBlockAndBoth) {
    // Each angle is the argument times -2: 0.25 becomes an rx of -0.5 and -0.5 an rz of 1.0.
    // Doubling is exact in binary, so the steps can be compared for equality.
    const auto pair = cnot_pair_block(2, 5, 0.25, -0.5);
    ASSERT_EQ(pair.size(), 4u);
    EXPECT_EQ(pair[0], (Op{G::Cx, {2, 5}, {}}));
    EXPECT_EQ(pair[1], (Op{G::Rx, {2}, {-0.5}}));
    EXPECT_EQ(pair[2], (Op{G::Rz, {5}, {1.0}}));
    EXPECT_EQ(pair[3], (Op{G::Cx, {2, 5}, {}}));
    // The gates follow the order of the arguments, 1 before 0, and are not sorted by qubit.
    EXPECT_EQ(gate_on_both(1, 0, G::Sx), (std::vector<Op>{Op{G::Sx, {1}, {}}, Op{G::Sx, {0}, {}}}));
}

}  // namespace
}  // namespace vop::synth
