/*
 * Checks the dense matrices that gate_dense_matrix and one_qubit_matrix build, entry by entry for
 * hand-written cases and by unitarity for each gate kind. Matrices are row-major, with the first
 * listed qubit as the most significant bit of an index. Expected entries are mostly compared with
 * == rather than a tolerance, so they are computed with portable_sincos on the same argument
 * expressions, and rewriting one of those expressions can break a test by one rounding. Bad qubit
 * or parameter lists show up in two ways: an error result for too many controls, an exception for
 * a malformed gate.
 */
#include "forms/gate_matrices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "core/portable_math.hpp"
#include "sim/statevector/state.hpp"

namespace vop::qasm {
namespace {

constexpr double gate_matrices_pi = 3.141592653589793;
// Written as a literal because dividing 1.0 by std::sqrt(2.0) rounds to a neighbouring double, as
// the constants test asserts.
constexpr double gate_matrices_s = 0.7071067811865476;

// Takes the first gate_param_count(kind) of four fixed angles, so a kind may have at most four
// parameters here.
std::vector<double> gate_matrices_sample_params(GateKind kind) {
    static const double values[] = {0.7, -1.3, 2.1, 0.4};
    return std::vector<double>(values, values + gate_param_count(kind));
}

std::vector<std::uint32_t> gate_matrices_first_qubits(std::uint32_t count) {
    std::vector<std::uint32_t> q;
    for (std::uint32_t i = 0; i < count; ++i) q.push_back(i);
    return q;
}

// On an error the test is marked failed but goes on with an empty SvOp, so a later comparison may
// fail as well.
SvOp dense(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    auto r = gate_dense_matrix(Op{kind, std::move(qubits), std::move(params)});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : SvOp{};
}

// Integer square root by counting up: 16 entries give 4, and 17 also give 4, which is why
// unitary() multiplies back before trusting the result.
std::uint64_t dim_of(const std::vector<SvComplex>& m) {
    std::uint64_t d = 0;
    while ((d + 1) * (d + 1) <= m.size()) ++d;
    return d;
}

// M^dagger M = I within 1e-12.
bool unitary(const std::vector<SvComplex>& m) {
    const std::uint64_t d = dim_of(m);
    if (d * d != m.size()) return false;
    for (std::uint64_t i = 0; i < d; ++i) {
        for (std::uint64_t j = 0; j < d; ++j) {
            double re = 0, im = 0;
            for (std::uint64_t k = 0; k < d; ++k) {
                // Entries k of columns i and j; conj(a) * b summed over k is entry (i, j) of
                // M^dagger M, which should be 1 on the diagonal and 0 elsewhere.
                const SvComplex a = m[k * d + i];
                const SvComplex b = m[k * d + j];
                re += a.re * b.re + a.im * b.im;
                im += a.re * b.im - a.im * b.re;
            }
            if (std::abs(re - (i == j ? 1.0 : 0.0)) > 1e-12 || std::abs(im) > 1e-12) return false;
        }
    }
    return true;
}

std::vector<SvComplex> identity(std::uint64_t d) {
    std::vector<SvComplex> m(d * d);
    for (std::uint64_t i = 0; i < d; ++i) m[i * d + i] = {1, 0};
    return m;
}

TEST(GateMatrices, EveryKindIsUnitaryOfItsSizeAndKeepsItsQubits) {
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        const auto arity = gate_arity(kind);
        std::vector<std::uint32_t> qubits;
        // Descending and with gaps, 7, 5, 3 for a three-qubit kind, so a matrix builder that
        // sorted or renumbered its qubits would fail the comparison below.
        for (std::uint32_t i = 0; i < arity; ++i) qubits.push_back(7 - 2 * i);
        const SvOp op = dense(kind, qubits, gate_matrices_sample_params(kind));
        EXPECT_EQ(op.qubits, qubits) << gate_kind_name(kind);
        // 2^arity rows and as many columns: 4 entries for one qubit, 16 for two, 64 for three.
        EXPECT_EQ(op.matrix.size(), std::size_t{1} << (2 * arity)) << gate_kind_name(kind);
        EXPECT_TRUE(unitary(op.matrix)) << gate_kind_name(kind);
    }
}

TEST(GateMatrices, ConstantsAreTheNearestDoubles) {
    EXPECT_NE(gate_matrices_s, 1.0 / std::sqrt(2.0));
    const Matrix2 t = one_qubit_matrix(GateKind::T, {});
    EXPECT_EQ(t[3].re, 0.7071067811865476);
    EXPECT_EQ(t[3].im, 0.7071067811865476);
    const Matrix2 tdg = one_qubit_matrix(GateKind::Tdg, {});
    EXPECT_EQ(tdg[3], (SvComplex{gate_matrices_s, -gate_matrices_s}));
    const Matrix2 h = one_qubit_matrix(GateKind::H, {});
    EXPECT_EQ(h, (Matrix2{{{gate_matrices_s, 0}, {gate_matrices_s, 0}, {gate_matrices_s, 0}, {-gate_matrices_s, 0}}}));
}

TEST(GateMatrices, OneQubitEntriesFollowTheirFormulas) {
    const double theta = 0.9, phi = -0.4, lambda = 2.3;
    // The pair comes back as sine first, cosine second.
    const auto [sh, ch] = portable_sincos(theta * 0.5);
    const auto [sl, cl] = portable_sincos(lambda);
    const auto [sp, cp] = portable_sincos(phi);
    const auto [ss, cs] = portable_sincos(phi + lambda);
    // Rz takes its upper entry from the negated half angle and its lower one from the positive
    // half angle, so the table uses cm, sm for one and ch, sh for the other.
    const auto [sm, cm] = portable_sincos(-0.5 * theta);
    struct Case {
        GateKind kind;
        std::vector<double> params;
        Matrix2 expected;
    };
    // U is cos(theta/2) and -e^{i lambda} sin(theta/2) in the top row, e^{i phi} sin(theta/2) and
    // e^{i(phi+lambda)} cos(theta/2) in the bottom row. The sum phi + lambda goes through one
    // sincos call instead of a product of two phases, which would round differently.
    const std::vector<Case> cases = {
        {GateKind::Y, {}, {{{0, 0}, {0, -1}, {0, 1}, {0, 0}}}},
        {GateKind::Sx, {}, {{{0.5, 0.5}, {0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}}}},
        {GateKind::Sxdg, {}, {{{0.5, -0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}}}},
        {GateKind::Rx, {theta}, {{{ch, 0}, {0, -sh}, {0, -sh}, {ch, 0}}}},
        {GateKind::Ry, {theta}, {{{ch, 0}, {-sh, 0}, {sh, 0}, {ch, 0}}}},
        {GateKind::Rz, {theta}, {{{cm, sm}, {0, 0}, {0, 0}, {ch, sh}}}},
        {GateKind::P, {lambda}, {{{1, 0}, {0, 0}, {0, 0}, {cl, sl}}}},
        {GateKind::U,
         {theta, phi, lambda},
         {{{ch, 0}, {(-cl) * sh, (-sl) * sh}, {cp * sh, sp * sh}, {cs * ch, ss * ch}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(one_qubit_matrix(c.kind, c.params), c.expected) << gate_kind_name(c.kind);
}

TEST(GateMatrices, UEdgeCases) {
    EXPECT_EQ(one_qubit_matrix(GateKind::U, std::vector<double>{0, 0, 0}),
              one_qubit_matrix(GateKind::Id, {}));
    // Entry 1 is -cos(pi) * sin(pi/2); both factors round to exactly 1 in doubles, so the X-like
    // corner must be 1.0 with no error left over.
    EXPECT_EQ(one_qubit_matrix(GateKind::U, std::vector<double>{gate_matrices_pi, 0, gate_matrices_pi})[1].re, 1.0);
}

TEST(GateMatrices, ControlledKindsPutTheirBlockBottomRight) {
    const std::vector<SvComplex> cx = {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0},
                                       {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}};
    EXPECT_EQ(dense(GateKind::Cx, {0, 1}).matrix, cx);
    // Swapping the operands leaves the matrix alone: the roles of control and target live in the
    // order of op.qubits.
    const SvOp reversed = dense(GateKind::Cx, {1, 0});
    EXPECT_EQ(reversed.matrix, cx);
    EXPECT_EQ(reversed.qubits, (std::vector<std::uint32_t>{1, 0}));

    // Ccx flips the target only where both controls are 1: rows 6 and 7 exchanged.
    std::vector<SvComplex> ccx = identity(8);
    ccx[6 * 8 + 6] = ccx[7 * 8 + 7] = {0, 0};
    ccx[6 * 8 + 7] = ccx[7 * 8 + 6] = {1, 0};
    EXPECT_EQ(dense(GateKind::Ccx, {0, 1, 2}).matrix, ccx);

    // Cswap exchanges |101> and |110>.
    std::vector<SvComplex> cswap = identity(8);
    // Index 5 is binary 101 and 6 is 110: the control is the leading bit and the two swapped
    // qubits follow it.
    cswap[5 * 8 + 5] = cswap[6 * 8 + 6] = {0, 0};
    cswap[5 * 8 + 6] = cswap[6 * 8 + 5] = {1, 0};
    EXPECT_EQ(dense(GateKind::Cswap, {0, 1, 2}).matrix, cswap);

    const std::vector<double> params = {0.7, -1.3, 2.1, 0.4};
    const SvOp cu = dense(GateKind::Cu, {0, 1}, params);
    // U reads the first three of these parameters; the fourth is the extra phase that Cu puts on
    // its controlled block.
    const Matrix2 u = one_qubit_matrix(GateKind::U, params);
    const auto [sg, cg] = portable_sincos(params[3]);
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(cu.matrix[r * 4 + c], (SvComplex{r == c ? 1.0 : 0.0, 0}));
            const SvComplex e = u[r * 2 + c];
            // The lower right block is e^{i params[3]} times U, multiplied out in real and
            // imaginary parts. The phase matters here because under a control it is relative to
            // the untouched upper block.
            EXPECT_EQ(cu.matrix[(r + 2) * 4 + c + 2], (SvComplex{e.re * cg - e.im * sg, e.im * cg + e.re * sg}));
        }
    }
    const auto [sh, ch] = portable_sincos(params[0] * 0.5);
    // U's first entry is the real number cos(theta/2), so after the phase it becomes cos(theta/2)
    // * (cg + i sg), an independent check of the block's corner.
    EXPECT_EQ(cu.matrix[2 * 4 + 2], (SvComplex{ch * cg, ch * sg}));
}

TEST(GateMatrices, WholeGatesUnderControls) {
    EXPECT_EQ(dense(GateKind::Id, {0}).matrix, identity(2));
    // Qubits listed before the last one act as controls of a one-qubit kind, and a controlled
    // identity is still the identity, here 8 by 8 for three qubits.
    EXPECT_EQ(dense(GateKind::Id, {4, 2, 9}).matrix, identity(8));

    const std::vector<double> theta = {1.1};
    // Rz acts on one qubit, so qubit 3 becomes a control and 5 the target, and the result must
    // match Crz bit for bit.
    const SvOp crz_whole = dense(GateKind::Rz, {3, 5}, theta);
    EXPECT_EQ(crz_whole.matrix, dense(GateKind::Crz, {3, 5}, theta).matrix);
    EXPECT_EQ(crz_whole.qubits, (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(dense(GateKind::X, {0, 1, 2}).matrix, dense(GateKind::Ccx, {0, 1, 2}).matrix);
    EXPECT_TRUE(unitary(dense(GateKind::U, {0, 1, 2, 3}, {0.3, 0.2, 0.1}).matrix));

    // The largest accepted whole gate (12 controls) takes 1 GiB; the shape is the same at 4.
    const SvOp four = dense(GateKind::X, gate_matrices_first_qubits(5));
    // Five qubits give 32 * 32 = 1024 = 2^10 entries.
    ASSERT_EQ(four.matrix.size(), std::size_t{1} << 10);
    std::vector<SvComplex> expected = identity(32);
    // With the four controls as leading bits, 30 (11110) and 31 (11111) are the two rows where the
    // target flips.
    expected[30 * 32 + 30] = expected[31 * 32 + 31] = {0, 0};
    expected[30 * 32 + 31] = expected[31 * 32 + 30] = {1, 0};
    EXPECT_EQ(four.matrix, expected);

    // Fourteen qubits are 13 controls and a target, one control past the limit, and this is
    // reported as an error result instead of an exception.
    const auto thirteen = gate_dense_matrix(Op{GateKind::X, gate_matrices_first_qubits(14), {}});
    ASSERT_FALSE(thirteen.ok());
    EXPECT_EQ(thirteen.error(),
              "13 controls: a whole gate's dense matrix has 4^14 entries; run it through Program::sv_ops, or "
              "write it in standard gates (Program::lowered)");
}

TEST(GateMatrices, FixedTwoQubitMatrices) {
    std::vector<SvComplex> swap(16), iswap(16);
    // Indices 1 and 2 are |01> and |10>, the two states a swap exchanges; |00> and |11> stay.
    swap[0] = swap[1 * 4 + 2] = swap[2 * 4 + 1] = swap[15] = {1, 0};
    iswap[0] = iswap[15] = {1, 0};
    iswap[1 * 4 + 2] = iswap[2 * 4 + 1] = {0, 1};
    EXPECT_EQ(dense(GateKind::Swap, {0, 1}).matrix, swap);
    EXPECT_EQ(dense(GateKind::Iswap, {0, 1}).matrix, iswap);
    EXPECT_EQ(dense(GateKind::Rzz, {0, 1}, {0.0}).matrix, identity(4));

    const double theta = 0.8;
    const auto [sm, cm] = portable_sincos(-0.5 * theta);
    const auto [sp, cp] = portable_sincos(theta * 0.5);
    std::vector<SvComplex> rzz(16);
    // Equal bits, |00> and |11>, get e^{-i theta/2}; the differing ones at diagonal positions 5
    // and 10 get e^{+i theta/2}.
    rzz[0] = rzz[15] = {cm, sm};
    rzz[5] = rzz[10] = {cp, sp};
    EXPECT_EQ(dense(GateKind::Rzz, {0, 1}, {theta}).matrix, rzz);
}

TEST(GateMatrices, PauliPairRotations) {
    const double theta = 0.8;
    const auto [sn, cs] = portable_sincos(theta * 0.5);
    const SvOp rxx = dense(GateKind::Rxx, {0, 1}, {theta});
    const SvOp ryy = dense(GateKind::Ryy, {0, 1}, {theta});
    for (std::size_t i = 0; i < 4; ++i) {
        // The rotation is cos(theta/2) I - i sin(theta/2) X (x) X. The product has zeros on its
        // diagonal and ones on its anti-diagonal, so the sine reaches just the entries at column 3
        // - i.
        EXPECT_EQ(rxx.matrix[i * 4 + i], (SvComplex{cs, -0.0 * sn}));
        EXPECT_EQ(rxx.matrix[i * 4 + 3 - i], (SvComplex{0, -sn}));
        EXPECT_EQ(ryy.matrix[i * 4 + i].re, cs);
    }
    // Y (x) Y has -1 on the corners of the anti-diagonal and +1 in its middle.
    EXPECT_EQ(ryy.matrix[0 * 4 + 3].im, sn);
    EXPECT_EQ(ryy.matrix[3 * 4 + 0].im, sn);
    EXPECT_EQ(ryy.matrix[1 * 4 + 2].im, -sn);
    EXPECT_EQ(ryy.matrix[2 * 4 + 1].im, -sn);
    // A rotation by zero is exactly the identity.
    EXPECT_EQ(pauli_pair_rotation(one_qubit_matrix(GateKind::X, {}), 0.0), identity(4));
}

TEST(GateMatrices, InternalErrors) {
    EXPECT_THROW(one_qubit_matrix(GateKind::Cx, {}), std::logic_error);
    // EXPECT_THROW with std::logic_error would also accept derived types such as
    // std::out_of_range, so this block pins the exact message.
    try {
        (void)one_qubit_matrix(GateKind::Cswap, {});
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "internal error: entered unreachable code: not a one-qubit gate");
    }
    // Extra leading controls are taken for one-qubit kinds such as X; Cx with three qubits is a
    // caller's mistake and throws.
    EXPECT_THROW((void)gate_dense_matrix(Op{GateKind::Cx, {0, 1, 2}, {}}), std::logic_error);
    // Cu needs four parameters; reading the absent fourth throws.
    EXPECT_THROW((void)gate_dense_matrix(Op{GateKind::Cu, {0, 1}, {0.1, 0.2, 0.3}}), std::out_of_range);
    EXPECT_THROW(one_qubit_matrix(GateKind::Rx, {}), std::out_of_range);
}

}  // namespace
}  // namespace vop::qasm
