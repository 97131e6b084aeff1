/*
 * Circuit pairs are compared in three ways here: on basis states, on random product states, and as
 * whole matrices for narrow gate lists. For the first two, sv turns gate text into state-vector
 * operations, a check takes two such lists, and its JSON answer is compared by verdict, reason,
 * global phase and distance. Many reasons are compared word for word, so a change of wording or
 * digits fails as a wrong verdict does. The gate-list cases compare a plain bool with a
 * dense-matrix oracle instead.
 */
#include "equiv/ladder/rungs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/double_text.hpp"
#include "dense_oracle.hpp"
#include "equiv/ladder/gate_lists.hpp"

namespace vop::equiv {
namespace {

using equiv_test::on_qubits;
using equiv_test::read;

std::vector<SvOp> sv(const std::string& body, std::uint32_t n) {
    auto ops = read(on_qubits(n, body)).sv_ops();
    EXPECT_TRUE(ops.ok());
    return std::move(ops).value();
}

// Comparing dump() text makes the order of the members part of the test. A phase left out gives no
// global_phase member, while NaN keeps the member and writes null.
TEST(EquivalenceOutcome, MembersInOrderAndPhaseAsNull) {
    EXPECT_EQ(equivalence_outcome("different", "shape", "why").dump(),
              R"({"verdict":"different","how":"shape","why":"why"})");
    EXPECT_EQ(equivalence_outcome("equivalent", "exact", "w", 0.25).dump(),
              R"({"verdict":"equivalent","how":"exact","why":"w","global_phase":0.25})");
    const Json nan = equivalence_outcome("equivalent", "random", "w", std::nan(""));
    ASSERT_TRUE(nan.contains("global_phase"));
    EXPECT_TRUE(nan["global_phase"].is_null());
    EXPECT_EQ(fixed_text(0.5, 6), "0.500000");
    EXPECT_EQ(fixed_text(-0.25, 4), "-0.2500");
}

TEST(EquivalenceRungs, BasisPreparationsAndLabels) {
    // 5 is 101 in binary, so the preparation has one entry for each set bit, on qubits 0 and 2.
    // Labels put qubit 0 rightmost: value 1 on two qubits reads 01.
    const auto prep = basis_preparation(3, 5);
    ASSERT_EQ(prep.size(), 2u);
    EXPECT_EQ(prep[0].qubits, std::vector<std::uint32_t>{0});
    EXPECT_EQ(prep[1].qubits, std::vector<std::uint32_t>{2});
    EXPECT_EQ(basis_label(3, 5), "101");
    EXPECT_EQ(basis_label(2, 1), "01");
    EXPECT_TRUE(basis_preparation(4, 0).empty());
}

TEST(EquivalenceRungs, BasisRungCases) {
    const double theta = 0.7;
    const std::string rz = "rz(" + std::to_string(theta) + ") q[0];";
    const std::string p = "p(" + std::to_string(theta) + ") q[0];";
    // x moves |0⟩ to |1⟩, so the overlap is 0. s keeps both basis states in place but turns |1⟩ by
    // π/2, shown as 0.5000π. rz and p differ by one phase common to both states, which does not
    // count as a difference.
    struct Case {
        std::string first, second;
        std::uint32_t n;
        std::string verdict, why;
    } cases[] = {
        {"x q[0];", "", 1, "different", "on |0⟩ the outputs differ: their overlap is 0.000000"},
        {"s q[0];", "", 1, "different",
         "on |1⟩ the outputs agree only up to a different phase (0.5000π against 0.0000π): a relative phase the "
         "circuits do not share"},
        {rz, p, 1, "equivalent", "every one of the 2 basis states gives the same output up to one global phase"},
        {"h q[0]; cx q[0], q[1];", "h q[0]; cx q[0], q[1];", 2, "equivalent",
         "every one of the 4 basis states gives the same output up to one global phase"},
    };
    for (const Case& c : cases) {
        const Json out = check_on_basis_states(c.n, sv(c.first, c.n), sv(c.second, c.n));
        EXPECT_EQ(out["verdict"], c.verdict) << c.first;
        EXPECT_EQ(out["how"], "exact");
        EXPECT_EQ(out["why"], c.why);
    }
    // to_string keeps six decimals, so the angle is read back from the text the gates were built
    // from. As rz(θ) is p(θ) times e^(-iθ/2), and the phase is reported in units of π, θ = 0.7
    // gives -0.35/π, about -0.1114; swapping the circuits flips the sign.
    const double rz_p = std::stod(std::to_string(theta));
    EXPECT_NEAR(check_on_basis_states(1, sv(rz, 1), sv(p, 1))["global_phase"].get<double>(),
                -rz_p / (2 * std::numbers::pi), 1e-12);
    EXPECT_NEAR(check_on_basis_states(1, sv(p, 1), sv(rz, 1))["global_phase"].get<double>(),
                rz_p / (2 * std::numbers::pi), 1e-12);
    // Zero qubits still have 2^0 = 1 basis state, so two empty lists get a full answer.
    const Json empty = check_on_basis_states(0, {}, {});
    EXPECT_EQ(empty.dump(),
              R"({"verdict":"equivalent","how":"exact","why":"every one of the 1 basis states gives the same output up to one global phase","global_phase":0.0,"distance":0.0})");
}

TEST(EquivalenceRungs, RefusedOperationIsUnchecked) {
    // Operand 1 lies outside a one-qubit state, whose only index is 0. The answer then claims
    // neither equality nor difference.
    const std::vector<SvOp> past = {SvOp{{1}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}}};
    EXPECT_EQ(check_on_basis_states(1, past, {}).dump(),
              R"({"verdict":"unchecked","how":"none","why":"a gate does not apply to the state vector"})");
    const std::vector<SvOp> twice = {SvOp{{0, 0}, std::vector<SvComplex>(16)}};
    EXPECT_EQ(check_on_basis_states(1, twice, {})["how"], "none");
}

TEST(EquivalenceRungs, RandomInputsRepeatAndFollowTheStream) {
    // The last two arguments are a half-open range of input numbers. Drawing 0 to 1 and then 1 to
    // 3 with s2 gives the same three inputs as 0 to 3 at once with s1, and both variables must end
    // equal, so inputs may be drawn in batches.
    std::uint64_t s1 = random_input_seed, s2 = random_input_seed;
    const auto a = random_product_inputs(2, s1, 0, 3);
    const auto b = random_product_inputs(2, s2, 0, 1);
    const auto c = random_product_inputs(2, s2, 1, 3);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], c[0]);
    EXPECT_EQ(a[2], c[1]);
    EXPECT_EQ(s1, s2);
    // Each one-qubit input is unitary: its columns are orthonormal.
    for (const auto& input : a) {
        for (const SvOp& op : input) {
            const auto& m = op.matrix;
            const double n0 = m[0].re * m[0].re + m[0].im * m[0].im + m[2].re * m[2].re + m[2].im * m[2].im;
            const double dot_re = m[0].re * m[1].re + m[0].im * m[1].im + m[2].re * m[3].re + m[2].im * m[3].im;
            EXPECT_NEAR(n0, 1, 1e-12);
            EXPECT_NEAR(dot_re, 0, 1e-12);
        }
    }
    const auto first = sv("h q[0]; t q[1]; cx q[0], q[1];", 2);
    const auto other = sv("h q[0]; t q[1]; cx q[1], q[0];", 2);
    EXPECT_EQ(check_on_random_inputs(2, first, other, a).dump(), check_on_random_inputs(2, first, other, a).dump());
    // The sentence says what was measured: identical lists are 0 apart, within the rounding of
    // their 2 × 3 operations.
    const Json same = check_on_random_inputs(2, first, first, a);
    EXPECT_EQ(same["distance"].get<double>(), 0.0);
    EXPECT_EQ(same["why"], "3 random product states give the same output up to one global phase, at most " +
                               double_exponent_text(0.0, 1) + " apart, within the " + double_exponent_text(rounding_tolerance(2 * first.size()), 1) +
                               " rounding allows: a check, not a proof, that cannot tell apart circuits closer than that");
    EXPECT_EQ(check_on_random_inputs(2, first, other, a)["verdict"], "different");
}

TEST(EquivalenceRungs, DifferenceOnlyTheSecondInputShows) {
    // The first input is a product state where z on qubit 0 only changes a phase; the second
    // shows the relative phase.
    const std::vector<std::vector<SvOp>> inputs = {{}, basis_preparation(1, 0)};
    // The empty list leaves |0⟩, which z does not change. The second input is a Hadamard matrix
    // that makes |+⟩, and z turns that into the orthogonal |−⟩, hence overlap 0. The sentence
    // counts states from 1, so index 1 is reported as state 2.
    std::vector<std::vector<SvOp>> with_plus = {{}, {SvOp{{0}, {{M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {M_SQRT1_2, 0}, {-M_SQRT1_2, 0}}}}};
    const Json out = check_on_random_inputs(1, sv("z q[0];", 1), {}, with_plus);
    EXPECT_EQ(out["verdict"], "different");
    EXPECT_EQ(out["why"], "on random product state 2 the outputs differ: their overlap is 0.000000");
}

// The basis rung's operator-norm distance is taken at the best global phase: a phase δ on one
// basis state is 2·sin(δ/4) from nothing, at any width.
TEST(EquivalenceRungs, BasisRungDistanceAtTheBestPhase) {
    const double delta = 5e-7;  // within the phase test, past the rounding
    // The gate's eigenvalues are 1 and e^(iδ). The best global phase sits halfway, leaving both
    // δ/2 away, and a chord over the angle δ/2 has length 2·sin(δ/4), here about 2.5e-7.
    const double truth = 2 * std::sin(delta / 4);
    for (std::uint32_t n : {2u, 3u, 4u, 6u, 8u}) {
        SCOPED_TRACE(n);
        // With n - 1 controls the phase lands on the all-ones state alone, and the distance must
        // not shrink as that state becomes one of 2^n.
        std::string gate = "ctrl(" + std::to_string(n - 1) + ") @ p(5e-7) q[0]";
        for (std::uint32_t q = 1; q < n; ++q) gate += ", q[" + std::to_string(q) + "]";
        const Json out = check_on_basis_states(n, sv(gate + ";", n), {});
        EXPECT_EQ(out["verdict"], "approximately equivalent");
        EXPECT_NEAR(out["distance"].get<double>(), truth, truth * 1e-6);
        EXPECT_NE(out["why"].get<std::string>().find(double_exponent_text(out["distance"].get<double>(), 1) +
                                                     " apart in the operator norm"),
                  std::string::npos);
    }
}

// A "different" answer shows as many digits as tell the two figures apart, and carries the
// operator-norm distance at the best global phase: for ry(θ) just below the floor √(2 − 2m), for
// x √2, for a phase δ on one basis state 2·sin(δ/4); a phase within the distance the floor allows
// is "approximately equivalent", as an rx as far apart is, its witness named.
TEST(EquivalenceRungs, DifferentAnswersShowTheirFiguresAndDistance) {
    // ry(θ) against nothing: the overlap on |0⟩ is cos(θ/2), just below the floor.
    const double theta = 2 * std::acos(0.9999999899);
    // The overlap is 1e-10 under the floor 0.99999999, so ten decimals are needed to show it as
    // lower. The distance is √(2 - 2 · 0.9999999899), about 1.42e-4.
    const double overlap = std::cos(theta / 2);
    char angle[64];
    // Seventeen significant digits bring the double back unchanged; to_string would print 0.000284
    // and shift the distance by more than the 1e-12 allowed below.
    std::snprintf(angle, sizeof angle, "%.17g", theta);
    const Json below = check_on_basis_states(1, sv("ry(" + std::string(angle) + ") q[0];", 1), {});
    EXPECT_EQ(below["verdict"], "different");
    EXPECT_EQ(below["why"], "on |0⟩ the outputs differ: their overlap is 0.9999999899");
    EXPECT_NEAR(below["distance"].get<double>(), std::sqrt(2 - 2 * overlap), 1e-12);
    // x has eigenvalues 1 and -1; the best phase lies a quarter turn from both, and that chord is
    // √2.
    EXPECT_NEAR(check_on_basis_states(1, sv("x q[0];", 1), {})["distance"].get<double>(), std::sqrt(2.0), 1e-12);

    const struct {
        const char* gate;
        double delta;
        std::string shown;
    } phases[] = {
        {"p(3e-6) q[0];", 3e-6, "(0.000001π against 0.000000π)"},
        {"p(-3e-6) q[0];", -3e-6, "(-0.000001π against 0.000000π)"},
        {"p(0.25) q[0];", 0.25, "(0.0796π against 0.0000π)"},
    };
    // For δ = 3e-6 the phase is 9.5e-7 π, which four decimals would print as 0.0000, so six are
    // shown. Its distance 1.5e-6 is under the allowed 1.4e-4, which is √(2 · 1e-8). For δ = 0.25
    // four decimals suffice, and the distance 0.125 is far over that limit.
    for (const auto& c : phases) {
        SCOPED_TRACE(c.gate);
        const Json out = check_on_basis_states(1, sv(c.gate, 1), {});
        const double truth = 2 * std::sin(std::abs(c.delta) / 4);
        const std::string witness =
            "on |1⟩ the outputs agree only up to a different phase " + c.shown + ": a relative phase the circuits do not share";
        EXPECT_NEAR(out["distance"].get<double>(), truth, 1e-9 * truth);
        if (std::abs(c.delta) < 1e-3) {
            EXPECT_EQ(out["verdict"], "approximately equivalent");
            EXPECT_EQ(out["why"], witness + "; yet the two are " + double_exponent_text(truth, 1) +
                                      " apart in the operator norm at the best global phase, within the 1.4e-4 the "
                                      "overlap floor 0.99999999 allows and more than the 1.0e-12 rounding allows");
        } else {
            EXPECT_EQ(out["verdict"], "different");
            EXPECT_EQ(out["why"], witness);
        }
    }
}

TEST(GateListEquivalence, Cases) {
    // The equal pairs are identities up to a global phase: x then z is y times i, two t make s,
    // and h on the target turns cz into cx. The unequal ones differ in a relative phase or in the
    // direction of the cx, which shows on an input with just the control set.
    struct Case {
        std::uint32_t n;
        std::string first, second;
        bool equal;
    } cases[] = {
        {1, "x q[0]; z q[0];", "y q[0];", true},
        {1, "s q[0];", "t q[0]; t q[0];", true},
        {1, "rz(0.3) q[0];", "p(0.3) q[0];", true},
        {1, "z q[0];", "", false},
        {1, "t q[0];", "", false},
        {2, "cx q[0], q[1];", "h q[1]; cz q[0], q[1]; h q[1];", true},
        {2, "cx q[0], q[1];", "cx q[1], q[0];", false},
        {3, "ccx q[0], q[1], q[2];", "h q[2]; ccz q[0], q[1], q[2]; h q[2];", true},
    };
    for (const Case& c : cases) {
        const auto a = read(on_qubits(c.n, c.first));
        const auto b = read(on_qubits(c.n, c.second));
        EXPECT_EQ(check_ops_equivalence(a, b), c.equal) << c.first << " | " << c.second;
        // The oracle agrees.
        EXPECT_EQ(equiv_test::same_up_to_phase(equiv_test::dense_unitary(a.ops, c.n),
                                               equiv_test::dense_unitary(b.ops, c.n)),
                  c.equal)
            << c.first;
    }
    EXPECT_TRUE(check_ops_equivalence(program_of_ops({}, 0), program_of_ops({}, 0)));
    // Nine qubits are never compared, even identical lists; nor unequal widths.
    const auto nine = read(on_qubits(9, "h q[8];"));
    EXPECT_FALSE(check_ops_equivalence(nine, nine));
    EXPECT_FALSE(check_ops_equivalence(program_of_ops({}, 1), program_of_ops({}, 2)));
    // A gate on a qubit outside the list's width.
    EXPECT_FALSE(check_ops_equivalence(program_of_ops({qasm::Op{qasm::GateKind::T, {3}, {}}}, 1),
                                       program_of_ops({qasm::Op{qasm::GateKind::T, {3}, {}}}, 1)));
}

}  // namespace
}  // namespace vop::equiv
