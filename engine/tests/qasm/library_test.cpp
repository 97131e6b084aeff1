/*
 * Tests the qasm gate library: the kind table and its names, the matrix of each kind, the unitary
 * built from a list of steps, and the comparisons between unitaries. Matrices are reached by two
 * routes: one gate applied to an identity, or a step list turned into a whole matrix, and many
 * tests check one route against the other. Entries are stored row by row, and the first qubit is
 * the most significant bit of a row or column index. Entries known in closed form are compared
 * exactly, while products with rounding go through the tolerant comparisons. Each test builds its
 * own matrices, so the tests can run in any order.
 */
#include "qasm/library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vop::qasm {
namespace {

constexpr double library_pi = 3.141592653589793;

// Takes the first gate_param_count(kind) values, so a kind without parameters gets an empty vector
// and Cu gets all four. A kind with more parameters needs a longer array first, since the pointer
// range would otherwise run past its end.
std::vector<double> library_sample_params(GateKind kind) {
    static const double values[] = {0.7, -1.3, 2.1, 0.4};
    return std::vector<double>(values, values + gate_param_count(kind));
}

// The kind on positions 0 .. arity-1 of an identity of its own size.
DenseUnitary kind_unitary(GateKind kind, const std::vector<double>& params) {
    // The matrix is sized by the arity and gate operand i sits on position i, so a two-qubit kind
    // gives 4 x 4 = 16 entries with its first operand as the high bit. The empty last argument
    // means no extra controls.
    DenseUnitary u = identity_unitary(gate_arity(kind));
    std::vector<std::uint64_t> positions;
    for (std::uint64_t i = 0; i < gate_arity(kind); ++i) positions.push_back(i);
    apply_gate_to_unitary(u, kind, params, positions, {});
    return u;
}

// Builds a step with an empty control list; a test that wants a controlled gate assigns controls
// on the result. The order of qubits matters: for Cx, {0, 1} has qubit 0 as control and {1, 0} has
// qubit 1.
BodyStep library_gate(GateKind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
    return BodyStep{{}, std::nullopt, Op{kind, std::move(qubits), std::move(params)}};
}

// The phase names no target qubit. Without controls it turns the whole matrix; with them it turns
// just the rows where the controls hold, which makes it a relative phase.
BodyStep library_phase(double angle, std::vector<ControlPair> controls = {}) {
    return BodyStep{std::move(controls), std::nullopt, GlobalPhase{angle}};
}

// The order of qubits fixes the bit each one gets, the first being the highest. EXPECT is used
// because gtest's ASSERT macros need a function returning void; on failure the test is marked
// failed and goes on with a default matrix instead of dereferencing an empty optional.
DenseUnitary body(const std::vector<BodyStep>& steps, std::vector<std::uint32_t> qubits) {
    auto u = body_unitary(steps, qubits);
    EXPECT_TRUE(u.has_value());
    return u ? *u : DenseUnitary{};
}

// A unitary from its rows of (re, im) pairs.
DenseUnitary from_rows(std::uint64_t qubits, std::vector<Complex> entries) {
    // The entry list comes first and the qubit count second in DenseUnitary. The list must hold
    // 4^qubits values, 16 for two qubits, and nothing here checks that.
    return DenseUnitary{std::move(entries), qubits};
}

// [[I, 0], [0, M]]: the one-qubit matrix under one control, first qubit the control.
DenseUnitary controlled(const Matrix2& m) {
    DenseUnitary u = identity_unitary(2);
    // Rows and columns 2 and 3 are the states 10 and 11, where the control is set. Entry (row,
    // column) lies at row * 4 + column, so m[0] goes to index 10 and m[3] to 15; the upper left
    // block keeps the identity.
    u.entries[2 * 4 + 2] = m[0];
    u.entries[2 * 4 + 3] = m[1];
    u.entries[3 * 4 + 2] = m[2];
    u.entries[3 * 4 + 3] = m[3];
    return u;
}

// Returns the largest absolute difference, over real and imaginary parts, between U†U and the
// identity. Entry (i, j) of that product is column i, conjugated, times column j: 1 on the
// diagonal and 0 elsewhere for a unitary matrix.
double max_deviation_from_unitary(const DenseUnitary& u) {
    const std::size_t dim = std::size_t{1} << u.qubit_count;
    double worst = 0.0;
    for (std::size_t i = 0; i < dim; ++i) {
        for (std::size_t j = 0; j < dim; ++j) {
            double re = 0.0, im = 0.0;
            for (std::size_t k = 0; k < dim; ++k) {
                // Stepping k by whole rows with i fixed walks down a column. The conjugation is
                // not done on a itself but lies in the signs below: conj(a) * b has real part a.re
                // * b.re + a.im * b.im.
                const Complex a = u.entries[k * dim + i];  // conjugated below
                const Complex b = u.entries[k * dim + j];
                re += a.re * b.re + a.im * b.im;
                im += a.re * b.im - a.im * b.re;
            }
            worst = std::max(worst, std::fabs(re - (i == j ? 1.0 : 0.0)));
            worst = std::max(worst, std::fabs(im));
        }
    }
    return worst;
}

TEST(GateKinds, ArityParametersAndNamesFollowTheTable) {
    EXPECT_EQ(gate_kind_count, 33u);
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        // The numeric codes are grouped by arity: 0 to 15 act on one qubit, 16 to 29 on two and 30
        // to 32 on three. A new kind has to go into its group, and these bounds and the count of
        // 33 move with it.
        EXPECT_EQ(gate_arity(kind), code < 16 ? 1u : code < 30 ? 2u : 3u) << code;
        // The OpenQASM name reads back as the kind itself.
        const auto named = gate_kind_from_name(gate_kind_qasm_name(kind));
        // ASSERT leaves the test here, so the lines after it never read an empty optional.
        ASSERT_TRUE(named.has_value()) << gate_kind_qasm_name(kind);
        EXPECT_EQ(named->kind, kind);
        EXPECT_EQ(named->params, gate_param_count(kind));
    }
    EXPECT_EQ(gate_kind_name(GateKind::Cswap), "Cswap");
    EXPECT_EQ(gate_kind_name(GateKind::Sxdg), "Sxdg");
    EXPECT_EQ(gate_param_count(GateKind::U), 3u);
    EXPECT_EQ(gate_param_count(GateKind::Cu), 4u);
    EXPECT_EQ(gate_param_count(GateKind::Rzz), 1u);
    EXPECT_EQ(gate_param_count(GateKind::Iswap), 0u);
    // Pins the enum to a one-byte underlying type; widening it would change the size of whatever
    // stores a kind.
    EXPECT_EQ(sizeof(GateKind), 1u);
}

// The parameter count belongs to the name, not to the kind. u2 maps to U but takes 2 parameters
// where U has 3, and cu3 maps to Cu with 3 where Cu has 4, so code that reads a call must use
// named->params and not gate_param_count.
TEST(GateKindFromName, AliasesAndParameterCountsOfTheName) {
    struct Case {
        const char* name;
        GateKind kind;
        std::uint32_t params;
    };
    const Case cases[] = {
        {"i", GateKind::Id, 0},     {"id", GateKind::Id, 0},      {"u2", GateKind::U, 2},
        {"u3", GateKind::U, 3},     {"u", GateKind::U, 3},        {"U", GateKind::U, 3},
        {"cu", GateKind::Cu, 4},    {"cu3", GateKind::Cu, 3},     {"cu1", GateKind::Cp, 1},
        {"cp", GateKind::Cp, 1},    {"cphase", GateKind::Cp, 1},  {"phase", GateKind::P, 1},
        {"u1", GateKind::P, 1},     {"CX", GateKind::Cx, 0},      {"cnot", GateKind::Cx, 0},
        {"toffoli", GateKind::Ccx, 0}, {"fredkin", GateKind::Cswap, 0}, {"ccz", GateKind::Ccz, 0},
    };
    for (const auto& c : cases) {
        const auto named = gate_kind_from_name(c.name);
        ASSERT_TRUE(named.has_value()) << c.name;
        EXPECT_EQ(named->kind, c.kind) << c.name;
        EXPECT_EQ(named->params, c.params) << c.name;
    }
    // The lookup is exact and case-sensitive: CX and U are accepted, but Cx, cX and H are not.
    // Names with extra letters, such as toffolix, guard against matching by prefix, and the empty
    // name must also give nothing.
    for (const char* unknown : {"", "Cx", "cX", "CNOT", "H", "Id", "X", "gphase", "csx", "ecr", "c3x", "c4x",
                                "sqrtx", "toffolix", "fredkins"}) {
        EXPECT_FALSE(gate_kind_from_name(unknown).has_value()) << unknown;
    }
}

TEST(LibraryMatrices, EveryKindIsUnitary) {
    for (std::uint32_t code = 0; code < gate_kind_count; ++code) {
        const GateKind kind = gate_kind_at(code);
        // Sample angles away from multiples of pi/2 keep sines and cosines from collapsing to 0 or
        // 1, where a wrong sign or a swapped term could go unseen.
        const auto u = kind_unitary(kind, library_sample_params(kind));
        EXPECT_LT(max_deviation_from_unitary(u), 1e-14) << gate_kind_name(kind);
    }
}

TEST(LibraryMatrices, FixedGatesHaveTheirTableEntries) {
    // The double nearest to 1/sqrt(2). The entries are compared with ==, so the library has to
    // hold these values themselves: deriving Z from sin(pi) would give about 1.2e-16 in place of 0
    // and fail.
    const double h = 0.7071067811865476;
    struct Case {
        GateKind kind;
        Matrix2 m;
    };
    const Case cases[] = {
        {GateKind::Id, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
        {GateKind::X, {{{0, 0}, {1, 0}, {1, 0}, {0, 0}}}},
        {GateKind::Y, {{{0, 0}, {0, -1}, {0, 1}, {0, 0}}}},
        {GateKind::Z, {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}}}},
        {GateKind::H, {{{h, 0}, {h, 0}, {h, 0}, {-h, 0}}}},
        {GateKind::S, {{{1, 0}, {0, 0}, {0, 0}, {0, 1}}}},
        {GateKind::Sdg, {{{1, 0}, {0, 0}, {0, 0}, {0, -1}}}},
        {GateKind::T, {{{1, 0}, {0, 0}, {0, 0}, {h, h}}}},
        {GateKind::Tdg, {{{1, 0}, {0, 0}, {0, 0}, {h, -h}}}},
        {GateKind::Sx, {{{0.5, 0.5}, {0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}}}},
        {GateKind::Sxdg, {{{0.5, -0.5}, {0.5, 0.5}, {0.5, 0.5}, {0.5, -0.5}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(library_gate_matrix(c.kind, {}), c.m) << gate_kind_name(c.kind);
}

// Each kind against its definition composed from other gates (exact up to rounding; where the
// definition holds only up to a global phase the phase is written as a step).
TEST(LibraryMatrices, KindsAgreeWithTheirDefinitions) {
    const double t = 0.7, f = -1.3, l = 2.1;
    // Both sides are step lists over the same qubits 0 .. qubits-1, so a kind and its definition
    // pass through the same body_unitary code and differ just in their steps.
    struct Case {
        const char* what;
        std::vector<BodyStep> kind;
        std::vector<BodyStep> definition;
        std::uint32_t qubits;
    };
    // Steps run from left to right, while the matrix products in the labels read from right to
    // left. For U = Rz(f) Ry(t) Rz(l) the list therefore starts with Rz(l). Reversing a list
    // changes the result wherever the gates do not commute.
    const std::vector<Case> cases = {
        {"S is P(pi/2)", {library_gate(GateKind::S, {0})}, {library_gate(GateKind::P, {0}, {library_pi / 2})}, 1},
        {"T is P(pi/4)", {library_gate(GateKind::T, {0})}, {library_gate(GateKind::P, {0}, {library_pi / 4})}, 1},
        {"Sdg is P(-pi/2)", {library_gate(GateKind::Sdg, {0})}, {library_gate(GateKind::P, {0}, {-library_pi / 2})}, 1},
        {"Tdg is P(-pi/4)", {library_gate(GateKind::Tdg, {0})}, {library_gate(GateKind::P, {0}, {-library_pi / 4})}, 1},
        {"Z is P(pi)", {library_gate(GateKind::Z, {0})}, {library_gate(GateKind::P, {0}, {library_pi})}, 1},
        {"Y is i X Z", {library_gate(GateKind::Y, {0})}, {library_gate(GateKind::Z, {0}), library_gate(GateKind::X, {0}), library_phase(library_pi / 2)}, 1},
        {"H Z H is X", {library_gate(GateKind::X, {0})}, {library_gate(GateKind::H, {0}), library_gate(GateKind::Z, {0}), library_gate(GateKind::H, {0})}, 1},
        {"Sx squared is X", {library_gate(GateKind::X, {0})}, {library_gate(GateKind::Sx, {0}), library_gate(GateKind::Sx, {0})}, 1},
        {"Sx is e^{i pi/4} Rx(pi/2)", {library_gate(GateKind::Sx, {0})}, {library_gate(GateKind::Rx, {0}, {library_pi / 2}), library_phase(library_pi / 4)}, 1},
        {"Sxdg is e^{-i pi/4} Rx(-pi/2)", {library_gate(GateKind::Sxdg, {0})}, {library_gate(GateKind::Rx, {0}, {-library_pi / 2}), library_phase(-library_pi / 4)}, 1},
        {"Rx is H Rz H", {library_gate(GateKind::Rx, {0}, {t})}, {library_gate(GateKind::H, {0}), library_gate(GateKind::Rz, {0}, {t}), library_gate(GateKind::H, {0})}, 1},
        {"Ry is S Rx Sdg", {library_gate(GateKind::Ry, {0}, {t})}, {library_gate(GateKind::Sdg, {0}), library_gate(GateKind::Rx, {0}, {t}), library_gate(GateKind::S, {0})}, 1},
        {"Rz is e^{-i t/2} P", {library_gate(GateKind::Rz, {0}, {t})}, {library_gate(GateKind::P, {0}, {t}), library_phase(-t / 2)}, 1},
        {"U is e^{i(f+l)/2} Rz(f) Ry(t) Rz(l)", {library_gate(GateKind::U, {0}, {t, f, l})},
         {library_gate(GateKind::Rz, {0}, {l}), library_gate(GateKind::Ry, {0}, {t}), library_gate(GateKind::Rz, {0}, {f}), library_phase((f + l) / 2)}, 1},
        {"Cz is H Cx H", {library_gate(GateKind::Cz, {0, 1})}, {library_gate(GateKind::H, {1}), library_gate(GateKind::Cx, {0, 1}), library_gate(GateKind::H, {1})}, 2},
        {"Cy is S Cx Sdg", {library_gate(GateKind::Cy, {0, 1})}, {library_gate(GateKind::Sdg, {1}), library_gate(GateKind::Cx, {0, 1}), library_gate(GateKind::S, {1})}, 2},
        {"Swap is three Cx", {library_gate(GateKind::Swap, {0, 1})},
         {library_gate(GateKind::Cx, {0, 1}), library_gate(GateKind::Cx, {1, 0}), library_gate(GateKind::Cx, {0, 1})}, 2},
        {"Rzz is Cx Rz Cx", {library_gate(GateKind::Rzz, {0, 1}, {t})},
         {library_gate(GateKind::Cx, {0, 1}), library_gate(GateKind::Rz, {1}, {t}), library_gate(GateKind::Cx, {0, 1})}, 2},
        {"Rxx is H H Rzz H H", {library_gate(GateKind::Rxx, {0, 1}, {t})},
         {library_gate(GateKind::H, {0}), library_gate(GateKind::H, {1}), library_gate(GateKind::Rzz, {0, 1}, {t}), library_gate(GateKind::H, {0}),
          library_gate(GateKind::H, {1})}, 2},
        {"Ryy is S S Rxx Sdg Sdg", {library_gate(GateKind::Ryy, {0, 1}, {t})},
         {library_gate(GateKind::Sdg, {0}), library_gate(GateKind::Sdg, {1}), library_gate(GateKind::Rxx, {0, 1}, {t}), library_gate(GateKind::S, {0}),
          library_gate(GateKind::S, {1})}, 2},
        {"Iswap is Rxx(-pi/2) Ryy(-pi/2)", {library_gate(GateKind::Iswap, {0, 1})},
         {library_gate(GateKind::Rxx, {0, 1}, {-library_pi / 2}), library_gate(GateKind::Ryy, {0, 1}, {-library_pi / 2})}, 2},
        {"Ccx is H Ccz H", {library_gate(GateKind::Ccx, {0, 1, 2})},
         {library_gate(GateKind::H, {2}), library_gate(GateKind::Ccz, {0, 1, 2}), library_gate(GateKind::H, {2})}, 3},
        {"Cswap is Cx Ccx Cx", {library_gate(GateKind::Cswap, {0, 1, 2})},
         {library_gate(GateKind::Cx, {2, 1}), library_gate(GateKind::Ccx, {0, 1, 2}), library_gate(GateKind::Cx, {2, 1})}, 3},
        {"the first qubit is the most significant", {library_gate(GateKind::Cx, {1, 0})},
         {library_gate(GateKind::H, {0}), library_gate(GateKind::H, {1}), library_gate(GateKind::Cx, {0, 1}), library_gate(GateKind::H, {0}),
          library_gate(GateKind::H, {1})}, 2},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> qubits;
        for (std::uint32_t q = 0; q < c.qubits; ++q) qubits.push_back(q);
        // The comparison does not forgive a global phase, which is why the definitions carry
        // explicit phase steps. Without its pi/2 step, Z then X would give -i Y and fail.
        EXPECT_TRUE(unitaries_equal(body(c.kind, qubits), body(c.definition, qubits))) << c.what;
    }
}

TEST(LibraryMatrices, ControlledKindsHoldTheirGateUnderTheFirstQubit) {
    const double t = 0.7, f = -1.3, l = 2.1, g = 0.4;
    struct Case {
        GateKind kind;
        std::vector<double> params;
        Matrix2 inner;
    };
    Matrix2 cu = library_gate_matrix(GateKind::U, std::vector<double>{t, f, l});
    // Multiplies each entry by e^{ig}, the fourth parameter of Cu. On a plain gate this would be
    // an unobservable global phase, but under a control it acts on half of the states and must be
    // in the matrix. The new Complex is complete before it is assigned, so the imaginary part
    // still uses the old e.re.
    for (auto& e : cu) e = Complex{e.re * std::cos(g) - e.im * std::sin(g), e.re * std::sin(g) + e.im * std::cos(g)};
    const Case cases[] = {
        {GateKind::Cx, {}, library_gate_matrix(GateKind::X, {})},
        {GateKind::Cy, {}, library_gate_matrix(GateKind::Y, {})},
        {GateKind::Cz, {}, library_gate_matrix(GateKind::Z, {})},
        {GateKind::Ch, {}, library_gate_matrix(GateKind::H, {})},
        {GateKind::Cp, {t}, library_gate_matrix(GateKind::P, std::vector<double>{t})},
        {GateKind::Crx, {t}, library_gate_matrix(GateKind::Rx, std::vector<double>{t})},
        {GateKind::Cry, {t}, library_gate_matrix(GateKind::Ry, std::vector<double>{t})},
        {GateKind::Crz, {t}, library_gate_matrix(GateKind::Rz, std::vector<double>{t})},
        {GateKind::Cu, {t, f, l, g}, cu},
    };
    for (const auto& c : cases) {
        // The left side applies the library's own controlled kind; the right side places the
        // one-qubit matrix by hand. Agreement shows that the first operand is the control and that
        // it acts when set.
        EXPECT_TRUE(unitaries_equal(kind_unitary(c.kind, c.params), controlled(c.inner))) << gate_kind_name(c.kind);
    }
}

TEST(LibraryMatrices, ExactEntriesOfTheTwoQubitTable) {
    // Iswap: |01> <-> i|10>.
    const DenseUnitary iswap = from_rows(2, {{1, 0}, {0, 0}, {0, 0}, {0, 0},  //
                                             {0, 0}, {0, 0}, {0, 1}, {0, 0},  //
                                             {0, 0}, {0, 1}, {0, 0}, {0, 0},  //
                                             {0, 0}, {0, 0}, {0, 0}, {1, 0}});
    EXPECT_EQ(kind_unitary(GateKind::Iswap, {}).entries, iswap.entries);
    // Twice: diag(1, -1, -1, 1), exactly.
    DenseUnitary twice = kind_unitary(GateKind::Iswap, {});
    const std::uint64_t both[] = {0, 1};
    // Entry 5, row 1 and column 1, becomes i * i = -1 through row 2, and entry 10 does the same
    // through row 1. Exact equality requires the factor i to be applied without rounding; a cosine
    // of pi/2 would leave about 6e-17 behind.
    apply_gate_to_unitary(twice, GateKind::Iswap, {}, both, {});
    for (std::size_t i = 0; i < 16; ++i) {
        const double expected = (i == 0 || i == 15) ? 1.0 : (i == 5 || i == 10) ? -1.0 : 0.0;
        EXPECT_EQ(twice.entries[i].re, expected) << i;
        EXPECT_EQ(twice.entries[i].im, 0.0) << i;
    }
    // Swap twice restores the unitary exactly.
    DenseUnitary u = identity_unitary(2);
    // The rotation puts cos(0.15) and sin(0.15) into the matrix. On entries of 0 and 1 alone, a
    // Swap that did arithmetic instead of moving rows might not show its rounding.
    apply_gate_to_unitary(u, GateKind::Ry, std::vector<double>{0.3}, std::vector<std::uint64_t>{0}, {});
    const auto before = u.entries;
    apply_gate_to_unitary(u, GateKind::Swap, {}, both, {});
    // Shows that the first Swap did something; if it were a no-op, the check after the second one
    // would pass without proving anything.
    EXPECT_NE(u.entries, before);
    apply_gate_to_unitary(u, GateKind::Swap, {}, both, {});
    EXPECT_EQ(u.entries, before);
}

// Fixes the phase convention of U. Rz(0) Ry(pi) Rz(pi) alone is -i X, and the factor e^{i(0+pi)/2}
// = i turns it into X. The tolerance is needed because cos(pi/2) in doubles is about 6e-17, not 0.
TEST(LibraryMatrices, UOfPiZeroPiIsXWithoutExtraPhase) {
    const Matrix2 m = library_gate_matrix(GateKind::U, std::vector<double>{library_pi, 0.0, library_pi});
    const Matrix2 x = library_gate_matrix(GateKind::X, {});
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(m[i].re, x[i].re, 1e-12);
        EXPECT_NEAR(m[i].im, x[i].im, 1e-12);
    }
}

// Rz(theta) = e^{-i theta/2} P(theta), so the two match entry by entry just when theta is a
// multiple of 4 pi. For 0.3 the factor is e^{-0.15i}, which the proportional check accepts and the
// equal check rejects.
TEST(LibraryMatrices, RzAndPDifferByAGlobalPhaseOnly) {
    for (const double theta : {0.3, -2.0, 5.0}) {
        const auto rz = kind_unitary(GateKind::Rz, {theta});
        const auto p = kind_unitary(GateKind::P, {theta});
        EXPECT_TRUE(unitaries_proportional(rz, p)) << theta;
        EXPECT_FALSE(unitaries_equal(rz, p)) << theta;
    }
    // At 4 pi the factor is e^{-2 pi i} = 1. A single turn of 2 pi would not do: there Rz is -I
    // while P is I.
    const auto rz = kind_unitary(GateKind::Rz, {4 * library_pi});
    const auto p = kind_unitary(GateKind::P, {4 * library_pi});
    EXPECT_TRUE(unitaries_equal(rz, p));
}

TEST(LibraryMatrices, CswapExchangesRowsFiveAndSix) {
    const auto u = kind_unitary(GateKind::Cswap, {});
    const auto id = identity_unitary(3);
    for (std::size_t row = 0; row < 8; ++row) {
        // With the control as the high bit, rows 5 and 6 are 101 and 110, the states with the
        // control set and differing targets. Row 5 must equal row 6 of the identity and the
        // reverse; the other rows stay put.
        const std::size_t source = row == 5 ? 6 : row == 6 ? 5 : row;
        for (std::size_t column = 0; column < 8; ++column) {
            EXPECT_EQ(u.entries[row * 8 + column], id.entries[source * 8 + column]) << row << "," << column;
        }
    }
}

// Past 2^20 an angle is reduced modulo 4π before its sine and cosine are taken: the matrix is
// that of the reduced angle (4e6 - 4π·318310 = -1.43025666834294, by mpmath), never NaN.
TEST(LibraryMatrices, LargeAnglesGiveTheMatrixOfTheirReduction) {
    // Rx uses half its angle, so it repeats after 4 pi and changes sign after 2 pi. Reducing
    // modulo 2 pi could therefore return the negated matrix.
    const auto rx = kind_unitary(GateKind::Rx, {4.0e6});
    EXPECT_FALSE(std::isnan(rx.entries[0].re));
    EXPECT_TRUE(unitaries_equal(rx, kind_unitary(GateKind::Rx, {-1.43025666834294})));
    DenseUnitary u = identity_unitary(1);
    // Half of the angle above: 2e6 - 4 pi * 159155 = -0.71512833417147. A plain phase repeats
    // after 2 pi already, so reducing by 4 pi leaves it unchanged too.
    apply_phase_to_unitary(u, 2.0e6, {});
    DenseUnitary reduced = identity_unitary(1);
    apply_phase_to_unitary(reduced, -0.71512833417147, {});
    EXPECT_TRUE(unitaries_equal(u, reduced));
    EXPECT_FALSE(std::isnan(u.entries[0].re));
}

TEST(BodyUnitary, BellPreparerColumnZero) {
    // Qubit numbers are labels, not indices: 7 becomes position 0 and 9 position 1 by their place
    // in the list. In column 0, H puts h into rows 0 and 2, then Cx moves row 2 to row 3, leaving
    // h in rows 0 and 3.
    const auto u = body({library_gate(GateKind::H, {7}), library_gate(GateKind::Cx, {7, 9})}, {7, 9});
    const double h = 0.7071067811865476;
    EXPECT_EQ(u.qubit_count, 2u);
    EXPECT_EQ(u.entries[0 * 4], (Complex{h, 0}));
    EXPECT_EQ(u.entries[1 * 4], (Complex{0, 0}));
    EXPECT_EQ(u.entries[2 * 4], (Complex{0, 0}));
    EXPECT_EQ(u.entries[3 * 4], (Complex{h, 0}));
}

TEST(BodyUnitary, GlobalPhaseWithAndWithoutControls) {
    const double x = 0.5;
    const auto all = body({library_phase(x)}, {0, 1});
    const auto some = body({library_phase(x, {ControlPair{0, true}})}, {0, 1});
    const auto [s, c] = std::pair{std::sin(x), std::cos(x)};
    for (std::size_t row = 0; row < 4; ++row) {
        EXPECT_NEAR(all.entries[row * 4 + row].re, c, 1e-15);
        EXPECT_NEAR(all.entries[row * 4 + row].im, s, 1e-15);
        // Qubit 0 is the high bit of the row, so it is set in rows 2 and 3, and the controlled
        // phase must leave rows 0 and 1 as in the identity.
        const bool changed = row >= 2;
        EXPECT_NEAR(some.entries[row * 4 + row].re, changed ? c : 1.0, 1e-15) << row;
        EXPECT_NEAR(some.entries[row * 4 + row].im, changed ? s : 0.0, 1e-15) << row;
    }
    // A control on 0 acts on the rows whose bit is clear.
    const auto negative = body({library_gate(GateKind::X, {1})}, {0, 1});
    BodyStep under_zero = library_gate(GateKind::X, {1});
    under_zero.controls = {ControlPair{0, false}};
    const auto controlled_on_zero = body({under_zero}, {0, 1});
    for (std::size_t column = 0; column < 4; ++column) {
        EXPECT_EQ(controlled_on_zero.entries[0 * 4 + column], negative.entries[0 * 4 + column]);
        EXPECT_EQ(controlled_on_zero.entries[2 * 4 + column], identity_unitary(2).entries[2 * 4 + column]);
    }
}

TEST(BodyUnitary, BarriersChangeNothingAndUnknownQubitsGiveNothing) {
    // The barrier names qubit 5, which is missing from the list {0}, and the body still has a
    // unitary: qubits of a barrier are not looked up. The same gap in a gate or a control gives an
    // empty result, as the checks below show.
    const std::vector<BodyStep> with_barrier = {library_gate(GateKind::H, {0}), BodyStep{{}, std::nullopt, BarrierStep{{0, 5}}}};
    EXPECT_TRUE(unitaries_equal(body(with_barrier, {0}), kind_unitary(GateKind::H, {})));
    const std::vector<std::uint32_t> one = {0};
    EXPECT_FALSE(body_unitary(std::vector<BodyStep>{library_gate(GateKind::Cx, {0, 1})}, one).has_value());
    BodyStep controlled_elsewhere = library_gate(GateKind::X, {0});
    // Controls are checked like operands: the target 0 is in the list, but the control 3 is not.
    controlled_elsewhere.controls = {ControlPair{3, true}};
    EXPECT_FALSE(body_unitary(std::vector<BodyStep>{controlled_elsewhere}, one).has_value());
    EXPECT_FALSE(body_unitary(std::vector<BodyStep>{library_gate(GateKind::X, {0})}, {}).has_value());
    // No steps on no qubits is a valid body and not a failure: the result is the 1 x 1 matrix,
    // since 2^0 = 1.
    const auto empty = body_unitary({}, {});
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->entries.size(), 1u);
}

TEST(UnitaryComparisons, ToleranceSizesAndZeroPivot) {
    DenseUnitary a = identity_unitary(1);
    DenseUnitary b = a;
    // The two additions bracket the tolerance of unitaries_equal: a difference of 1e-13 passes,
    // and the accumulated 1.01e-11 fails. Changing the tolerance beyond that range breaks this
    // test.
    b.entries[0].re += 1e-13;
    EXPECT_TRUE(unitaries_equal(a, b));
    b.entries[0].re += 1e-11;
    EXPECT_FALSE(unitaries_equal(a, b));
    // Matrices of different sizes compare as false, with 4 entries against 16 here, so callers
    // need not check the sizes first.
    EXPECT_FALSE(unitaries_equal(identity_unitary(1), identity_unitary(2)));
    EXPECT_FALSE(unitaries_proportional(identity_unitary(1), identity_unitary(2)));

    // An all-zero matrix has no largest entry from which to take the phase. Two zero matrices
    // still count as proportional, but a zero matrix is not proportional to the identity, which
    // rules out a factor of 0.
    const DenseUnitary zero{std::vector<Complex>(4), 1};
    EXPECT_TRUE(unitaries_proportional(zero, zero));
    EXPECT_FALSE(unitaries_proportional(identity_unitary(1), zero));
    // Any phase factor, fixed by the largest entry.
    DenseUnitary turned = identity_unitary(1);
    apply_phase_to_unitary(turned, 2.5, {});
    EXPECT_TRUE(unitaries_proportional(turned, identity_unitary(1)));
    EXPECT_FALSE(unitaries_proportional(kind_unitary(GateKind::X, {}), identity_unitary(1)));
    // NaN must make matrices unequal. A test of the form difference > tolerance is false for NaN
    // and would let it through, so the comparison has to require the difference to be within the
    // tolerance.
    DenseUnitary nan = identity_unitary(1);
    nan.entries[1].re = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(unitaries_equal(nan, identity_unitary(1)));
}

}  // namespace
}  // namespace vop::qasm
