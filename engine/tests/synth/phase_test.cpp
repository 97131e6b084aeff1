/*
 * Follows phase gates through circuits by tracking, for each qubit, which variables it is the XOR
 * of, and checks the phase terms that result. Variables 0 to n − 1 are the input bits, and gates
 * such as H or Ccx bring in new ones numbered from n. The listed walks pin the terms step by step,
 * parity_sums adds up the terms of equal parity, and without_phases keeps the steps that give no
 * term. A last test compares predicted phases with a state-vector run on random circuits.
 */
#include "synth/phase.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "core/splitmix.hpp"
#include "forms/gate_matrices.hpp"
#include "sim/statevector/apply.hpp"

namespace vop::synth {
namespace {

using G = qasm::GateKind;
using qasm::Op;
using Parity = std::vector<std::uint32_t>;

constexpr double phase_pi = 3.141592653589793;

// The sign is −1 when the qubit holds the complement of the parity p: a phase θ on 1 ⊕ p is θ −
// θ·p, which is the term −θ on p plus a global phase.
PhaseTerm term(Parity parity, std::uint64_t position, double sign, double angle) {
    return PhaseTerm{std::move(parity), position, sign, angle};
}

TEST(PhasePolynomial, ListedWalks) {
    EXPECT_TRUE(phase_polynomial(2, {}).empty());
    EXPECT_TRUE(without_phases({}).empty());
    // entries has one element per step, a term for a phase gate and nullopt for another step, so a
    // term's position equals its index in the list.
    struct Case {
        std::uint32_t n;
        std::vector<Op> ops;
        std::vector<PhaseEntry> entries;
    };
    // X and Y complement their qubit, and Cx XORs the control's parity and complement into the
    // target. In the X, Cx, S walk qubit 1 holds x1 ⊕ x0 ⊕ 1, hence parity {0, 1} with sign −1. H
    // gives its qubit the next free variable, so with n = 2 a second H gets 3. Ccx renews its
    // target and keeps both controls, while Cswap renews its control as well: with n = 3, qubit 0
    // gets 3 and qubit 2 gets 5.
    const Case cases[] = {
        {1, {Op{G::T, {0}, {}}}, {term({0}, 0, 1.0, phase_pi / 4)}},
        {1, {Op{G::X, {0}, {}}, Op{G::T, {0}, {}}}, {std::nullopt, term({0}, 1, -1.0, phase_pi / 4)}},
        {1, {Op{G::Y, {0}, {}}, Op{G::T, {0}, {}}}, {std::nullopt, term({0}, 1, -1.0, phase_pi / 4)}},
        {2, {Op{G::Cx, {0, 1}, {}}, Op{G::T, {1}, {}}}, {std::nullopt, term({0, 1}, 1, 1.0, phase_pi / 4)}},
        {2, {Op{G::Cx, {0, 1}, {}}, Op{G::Cx, {0, 1}, {}}, Op{G::T, {1}, {}}},
         {std::nullopt, std::nullopt, term({1}, 2, 1.0, phase_pi / 4)}},
        {2, {Op{G::X, {0}, {}}, Op{G::Cx, {0, 1}, {}}, Op{G::S, {1}, {}}},
         {std::nullopt, std::nullopt, term({0, 1}, 2, -1.0, phase_pi / 2)}},
        {2, {Op{G::H, {0}, {}}, Op{G::T, {0}, {}}}, {std::nullopt, term({2}, 1, 1.0, phase_pi / 4)}},
        {2, {Op{G::H, {0}, {}}, Op{G::H, {1}, {}}, Op{G::T, {1}, {}}},
         {std::nullopt, std::nullopt, term({3}, 2, 1.0, phase_pi / 4)}},
        {3, {Op{G::Ccx, {0, 1, 2}, {}}, Op{G::Z, {2}, {}}, Op{G::S, {0}, {}}, Op{G::S, {1}, {}}},
         {std::nullopt, term({3}, 1, 1.0, phase_pi), term({0}, 2, 1.0, phase_pi / 2), term({1}, 3, 1.0, phase_pi / 2)}},
        {2, {Op{G::Swap, {0, 1}, {}}, Op{G::S, {0}, {}}}, {std::nullopt, term({1}, 1, 1.0, phase_pi / 2)}},
        {2, {Op{G::Cz, {0, 1}, {}}, Op{G::T, {0}, {}}}, {std::nullopt, term({0}, 1, 1.0, phase_pi / 4)}},
        {1, {Op{G::Rz, {0}, {0.3}}, Op{G::P, {0}, {0.3}}}, {term({0}, 0, 1.0, 0.3), term({0}, 1, 1.0, 0.3)}},
        {3, {Op{G::Cswap, {0, 1, 2}, {}}, Op{G::T, {2}, {}}, Op{G::T, {0}, {}}},
         {std::nullopt, term({5}, 1, 1.0, phase_pi / 4), term({3}, 2, 1.0, phase_pi / 4)}},
        // A phase kind under a control is a controlled phase, not a phase on its first qubit.
        {2, {Op{G::T, {0, 1}, {}}, Op{G::T, {1}, {}}}, {std::nullopt, term({3}, 1, 1.0, phase_pi / 4)}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(phase_polynomial(cases[i].n, cases[i].ops), cases[i].entries) << i;
    }
}

// T, Rz and P drop out and the rest keep their order. Id stays because it has no phase angle, and
// Z on two qubits stays because it is a controlled phase.
TEST(PhasePolynomial, WithoutPhases) {
    const std::vector<Op> ops{Op{G::T, {0}, {}},       Op{G::H, {0}, {}},       Op{G::Rz, {0}, {0.3}},
                              Op{G::Cx, {0, 1}, {}},   Op{G::P, {1}, {1.0}},    Op{G::Id, {0}, {}},
                              Op{G::Z, {0, 1}, {}}};
    EXPECT_EQ(without_phases(ops),
              (std::vector<Op>{Op{G::H, {0}, {}}, Op{G::Cx, {0, 1}, {}}, Op{G::Id, {0}, {}}, Op{G::Z, {0, 1}, {}}}));
    EXPECT_EQ(phase_angle(Op{G::Sdg, {0}, {}}), -phase_pi / 2);
    EXPECT_EQ(phase_angle(Op{G::Tdg, {0}, {}}), -phase_pi / 4);
    EXPECT_FALSE(phase_angle(Op{G::Id, {0}, {}}));
    EXPECT_FALSE(phase_angle(Op{G::Crz, {0, 1}, {0.2}}));
}

// eighths counts multiples of π/4. The sign is applied after a term's count is cut to three bits,
// so S on a complemented qubit gives −2 and not 6. The sum is left as it is: three Z give 3 · 4 =
// 12.
TEST(ParitySums, EighthsAndRadians) {
    using Map = std::map<Parity, ParitySum>;
    EXPECT_EQ(parity_sums(1, {Op{G::T, {0}, {}}, Op{G::T, {0}, {}}}), (Map{{{0}, ParitySum{2, phase_pi / 2}}}));
    EXPECT_EQ(parity_sums(1, {Op{G::X, {0}, {}}, Op{G::S, {0}, {}}}), (Map{{{0}, ParitySum{-2, -phase_pi / 2}}}));
    const Map mixed = parity_sums(1, {Op{G::T, {0}, {}}, Op{G::Rz, {0}, {0.3}}, Op{G::T, {0}, {}}});
    ASSERT_EQ(mixed.size(), 1u);
    // One Rz(0.3) leaves eighths empty for the whole parity, while radians still adds up the three
    // angles.
    EXPECT_FALSE(mixed.at({0}).eighths);
    EXPECT_DOUBLE_EQ(mixed.at({0}).radians, phase_pi / 4 + 0.3 + phase_pi / 4);
    EXPECT_TRUE(parity_sums(2, {Op{G::H, {0}, {}}, Op{G::Cx, {0, 1}, {}}}).empty());
    // Not reduced modulo 8, and ordered as sequences.
    const Map many = parity_sums(2, {Op{G::Z, {0}, {}}, Op{G::Z, {0}, {}}, Op{G::Z, {0}, {}}, Op{G::Cx, {1, 0}, {}},
                                     Op{G::Tdg, {0}, {}}, Op{G::S, {1}, {}}});
    // Cx with control 1 makes qubit 0 hold {0, 1}, so the Tdg lands there and the S on qubit 1
    // stays under {1}. Vectors compare lexicographically, which puts {0, 1} between {0} and {1}.
    ASSERT_EQ(many.size(), 3u);
    auto it = many.begin();
    EXPECT_EQ(it->first, Parity{0});
    EXPECT_EQ(it->second.eighths, 12);
    ++it;
    EXPECT_EQ(it->first, (Parity{0, 1}));
    EXPECT_EQ(it->second.eighths, 7);  // tdg is 7 eighths: k keeps its three low bits
    ++it;
    EXPECT_EQ(it->first, Parity{1});
    EXPECT_EQ(it->second.eighths, 2);
    // An angle is not reduced modulo 4π first: 1e300 / (π/4) is a whole double, its count saturates
    // and keeps the three low bits of the largest 64-bit integer.
    const Map far = parity_sums(1, {Op{G::Rz, {0}, {1e300}}});
    EXPECT_EQ(far.at({0}).eighths, 7);
    EXPECT_EQ(far.at({0}).radians, 1e300);
}

TEST(PhasePolynomial, MalformedStepsAreBrokenPreconditions) {
    EXPECT_THROW(phase_polynomial(1, {Op{G::T, {1}, {}}}), std::logic_error);
    EXPECT_THROW(phase_polynomial(2, {Op{G::Cx, {0}, {}}}), std::logic_error);
    EXPECT_THROW(phase_polynomial(1, {Op{G::Rz, {0}, {}}}), std::logic_error);
}

// Random x, cx, swap and phase circuits: every basis state comes out as one basis state whose
// phase, up to one global phase, is the sum of sign·angle over the terms its input makes odd.
TEST(PhasePolynomial, PhasesOfBasisStatesOnTheStateVector) {
    std::uint64_t state = 112;
    // Together with x, cx and swap these kinds bring in no variable beyond the n inputs, so each
    // term can be evaluated from the input bits. An H in the mix would break that.
    const G phases[] = {G::Z, G::S, G::Sdg, G::T, G::Tdg, G::Rz, G::P};
    for (int round = 0; round < 60; ++round) {
        const std::uint32_t n = 1 + static_cast<std::uint32_t>(splitmix64_next(state) % 6);
        std::vector<Op> ops;
        const int length = 1 + static_cast<int>(splitmix64_next(state) % 30);
        for (int i = 0; i < length; ++i) {
            const std::uint32_t a = static_cast<std::uint32_t>(splitmix64_next(state) % n);
            std::uint32_t b = static_cast<std::uint32_t>(splitmix64_next(state) % n);
            const int pick = static_cast<int>(splitmix64_next(state) % 4);
            // A two-qubit gate needs distinct qubits: on a clash b moves to the next one modulo n.
            // With n = 1 there is no other, so such picks fall back to X.
            if (n > 1 && pick >= 2 && b == a) b = (a + 1) % n;
            if (pick == 0 || (n == 1 && pick >= 2)) {
                ops.push_back(Op{G::X, {a}, {}});
            } else if (pick == 1) {
                const G kind = phases[splitmix64_next(state) % 7];
                // Drawn in [−π, π) even for kinds that take no angle, so the random sequence does
                // not depend on the kind.
                const double angle = (static_cast<double>(splitmix64_next(state) >> 11) * 0x1p-53 - 0.5) * 2 * phase_pi;
                ops.push_back(Op{kind, {a}, kind == G::Rz || kind == G::P ? std::vector<double>{angle} : std::vector<double>{}});
            } else {
                ops.push_back(Op{pick == 2 ? G::Cx : G::Swap, {a, b}, {}});
            }
        }
        const std::vector<PhaseEntry> entries = phase_polynomial(n, ops);
        ASSERT_EQ(entries.size(), ops.size());
        double global = 0;
        for (std::uint64_t input = 0; input < (std::uint64_t{1} << n); ++input) {
            StateVector sv = *state_vector_new(n);
            // Clearing amplitude 0 has to come first: for input 0 the next line writes the same
            // element, and in the other order the state would be all zeros.
            sv.re[0] = 0;
            sv.re[input] = 1;
            for (const Op& op : ops) ASSERT_TRUE(sv_apply_op(sv, *qasm::gate_dense_matrix(op)));
            std::uint64_t out = 0;
            for (std::uint64_t i = 0; i < sv.re.size(); ++i) {
                // One amplitude carries practically the whole norm, so the threshold 0.5 finds it
                // despite rounding.
                if (sv.re[i] * sv.re[i] + sv.im[i] * sv.im[i] > 0.5) out = i;
            }
            const double observed = std::atan2(sv.im[out], sv.re[out]);
            double predicted = 0;
            for (const PhaseEntry& e : entries) {
                if (!e) continue;
                std::uint32_t odd = 0;
                // Variable v is bit n − 1 − v of the input, since qubit 0 is the highest bit: with
                // n = 3 and input 4, variable 0 is 1.
                for (std::uint32_t v : e->parity) odd ^= static_cast<std::uint32_t>((input >> (n - 1 - v)) & 1);
                if (odd) predicted += e->sign * e->angle;
            }
            const double gap = observed - predicted;
            // Input 0 fixes the circuit's global phase, so it must run first. For X then T on one
            // qubit, input 0 shows π/4 against a predicted 0, and input 1 shows 0 against −π/4:
            // the same gap. The remainder then removes whole turns.
            if (input == 0) global = gap;
            EXPECT_NEAR(std::remainder(gap - global, 2 * phase_pi), 0.0, 1e-9) << round << " input " << input;
        }
    }
}

}  // namespace
}  // namespace vop::synth
