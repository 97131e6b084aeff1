/*
 * Runs Clifford circuits into a tableau and checks what is read back from it: Pauli expectations,
 * which are -1, 0 or 1, and the set of possible measurement outcomes, held as an offset plus a
 * basis combined by XOR. Small states with answers worked by hand come first, then random circuits
 * checked against products of stabiliser rows and against a dense state vector. Bit q of a row or
 * outcome word belongs to qubit q, while the dense state keeps qubit 0 in the highest bit of its
 * index, so the last test converts between the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "sim/tableau/tableau.hpp"
#include "sim/tableau/tableau_test_support.hpp"
#include "core/splitmix.hpp"
#include "sim/statevector/state.hpp"

namespace vop {
namespace {

using Words = std::vector<std::uint64_t>;

Tableau tableau_readout_run(std::uint32_t n, const std::vector<CliffordGate>& gates) { return tableau_of_gates(n, gates).value(); }

// H turns the first stabiliser into X on qubit 0 and Cx spreads both, which leaves XX and ZZ as
// the stabilisers.
Tableau tableau_readout_bell() { return tableau_readout_run(2, {{CliffordOp::H, 0, 0}, {CliffordOp::Cx, 0, 1}}); }

// The fallback 99 is no possible expectation, so a refused query also fails the caller's own
// comparison. The message is only built when the check fails, so error() is not read on success.
int expect(const Tableau& t, std::vector<PauliTerm> terms) {
    auto r = tableau_expectation(t, terms);
    EXPECT_TRUE(r.ok()) << fmt_tableau_error(r.error());
    return r.ok() ? r.value() : 99;
}

TEST(TableauExpectation, FreshStateAndFlips) {
    Tableau t = tableau_readout_run(3, {});
    EXPECT_EQ(expect(t, {{1, U'Z'}}), 1);
    EXPECT_EQ(expect(t, {{1, U'X'}}), 0);
    EXPECT_EQ(expect(t, {{1, U'I'}}), 1);
    EXPECT_EQ(expect(t, {}), 1);
    // tableau_apply gives back an error or nothing, so false means the gate was accepted. X turns
    // the stabiliser Z of qubit 1 into -Z.
    ASSERT_FALSE(tableau_apply(t, {CliffordOp::X, 1, 0}));
    EXPECT_EQ(expect(t, {{1, U'Z'}}), -1);
    EXPECT_EQ(expect(t, {{0, U'Z'}, {1, U'Z'}}), -1);
    EXPECT_EQ(tableau_deterministic_outcome(t, 1), 1u);
    EXPECT_EQ(tableau_deterministic_outcome(t, 2), 0u);
}

TEST(TableauExpectation, BellPair) {
    const Tableau t = tableau_readout_bell();
    EXPECT_EQ(expect(t, {{0, U'Z'}, {1, U'Z'}}), 1);
    EXPECT_EQ(expect(t, {{0, U'X'}, {1, U'X'}}), 1);
    // (XX)(ZZ) = -YY, and XX and ZZ both have value 1, so YY has value -1.
    EXPECT_EQ(expect(t, {{0, U'Y'}, {1, U'Y'}}), -1);
    // Z on qubit 0 alone anticommutes with the stabiliser XX, so its expectation is 0.
    EXPECT_EQ(expect(t, {{0, U'Z'}}), 0);
    EXPECT_EQ(expect(t, {{0, U'y'}, {1, U'y'}}), -1);
    EXPECT_EQ(expect(t, {{1, U'x'}, {0, U'x'}}), 1);
}

TEST(TableauExpectation, RefusesTermsInOrder) {
    struct Case {
        std::vector<PauliTerm> terms;
        const char* message;
    };
    const Case cases[] = {
        {{{0, U'X'}, {0, U'I'}}, "qubit 0 named twice"},
        {{{0, U'q'}}, "'Q' is not a Pauli factor"},
        {{{7, U'X'}}, "qubit 7 of a 3-qubit tableau"},
        {{{0, U'q'}, {9, U'X'}}, "'Q' is not a Pauli factor"},
        {{{1, U'Z'}, {1, U'q'}}, "qubit 1 named twice"},
    };
    const Tableau t = tableau_readout_run(3, {});
    for (const Case& c : cases) {
        auto r = tableau_expectation(t, c.terms);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(fmt_tableau_error(r.error()), c.message);
    }
}

// Every expectation against a direct product of the stabilisers, read through PauliRows, on
// random states past one word of generators.
TEST(TableauExpectation, SignsAgreeWithRowProducts) {
    std::uint64_t s = 5;
    for (int trial = 0; trial < 4; ++trial) {
        // 40 qubits give 80 generators, which need two words, while a Pauli row over 40 qubits
        // still fits in one. That is why row j can be read below as x_bits[j].
        const std::uint32_t n = 40;
        const Tableau t = tableau_readout_run(n, vop_test::random_clifford_gates(n, 300, splitmix64_next(s)));
        PauliRows rows = tableau_generator_rows(t, n, 2 * n);
        // A product of a random subset of stabilisers has expectation exactly its sign.
        PauliRows product = pauli_rows_new(2, n);
        // Row 0 collects the product and row 1 is reloaded with the next chosen stabiliser,
        // because the multiplication works on two rows of the same PauliRows.
        for (std::uint32_t j = 0; j < n; ++j) {
            if (splitmix64_next(s) & 1) continue;
            product.x_bits[1] = rows.x_bits[j];
            product.z_bits[1] = rows.z_bits[j];
            product.signs[1] = rows.signs[j];
            pauli_rows_multiply(product, 0, 1);
        }
        std::vector<PauliTerm> terms;
        for (std::uint32_t q = 0; q < n; ++q) {
            const bool x = (product.x_bits[0] >> q) & 1;
            const bool z = (product.z_bits[0] >> q) & 1;
            // Both bits set stand for Y itself, not for the product XZ, so the row's sign can be
            // compared directly with the expectation.
            terms.push_back({q, x && z ? U'Y' : x ? U'X' : z ? U'Z' : U'I'});
        }
        EXPECT_EQ(expect(t, terms), product.signs[0] ? -1 : 1);
        // A destabiliser anticommutes with its stabiliser: 0.
        std::vector<PauliTerm> destab;
        // Generator 3 is the destabiliser paired with stabiliser n + 3, here 43.
        const PauliRows d = tableau_generator_rows(t, 3, 4);
        for (std::uint32_t q = 0; q < n; ++q) {
            const bool x = (d.x_bits[0] >> q) & 1;
            const bool z = (d.z_bits[0] >> q) & 1;
            if (x || z) destab.push_back({q, x && z ? U'Y' : x ? U'X' : U'Z'});
        }
        EXPECT_EQ(expect(t, destab), 0);
    }
}

TEST(TableauCanonicalize, FreshAllHadamardAndFlipped) {
    // Each stabiliser of the fresh state is a lone Z, so there is no free direction: the basis is
    // empty, and every row fixes one qubit's bit to 0.
    const OutcomeSpace fresh = tableau_canonicalize(tableau_readout_run(3, {}));
    EXPECT_EQ(fresh.offset, (Words{0}));
    EXPECT_TRUE(fresh.basis.empty());
    ASSERT_EQ(fresh.z_rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fresh.z_rows[i].z, (Words{std::uint64_t{1} << i}));
        EXPECT_EQ(fresh.z_rows[i].sign, 0u);
    }

    // After H on each qubit all stabilisers are X, so no parity is fixed and three basis words
    // span all eight outcomes.
    const OutcomeSpace spread = tableau_canonicalize(tableau_readout_run(3, {{CliffordOp::H, 0, 0}, {CliffordOp::H, 1, 0}, {CliffordOp::H, 2, 0}}));
    EXPECT_EQ(spread.offset, (Words{0}));
    EXPECT_EQ(spread.basis, (std::vector<Words>{{1}, {2}, {4}}));
    EXPECT_TRUE(spread.z_rows.empty());

    const OutcomeSpace one = tableau_canonicalize(tableau_readout_run(1, {{CliffordOp::X, 0, 0}}));
    EXPECT_EQ(one.offset, (Words{1}));
    EXPECT_TRUE(one.basis.empty());
}

TEST(TableauCanonicalize, BellPairAndItsSamplers) {
    const OutcomeSpace space = tableau_canonicalize(tableau_readout_bell());
    EXPECT_EQ(space.offset, (Words{0}));
    // The basis word 3 flips both qubits together, giving outcomes 00 and 11. The one Z row says
    // the same as a rule: the parity of the two bits is even.
    EXPECT_EQ(space.basis, (std::vector<Words>{{3}}));
    ASSERT_EQ(space.z_rows.size(), 1u);
    EXPECT_EQ(space.z_rows[0].z, (Words{3}));
    EXPECT_EQ(space.z_rows[0].sign, 0u);

    struct Case {
        std::vector<std::uint32_t> measured;
        Words offset;
        std::vector<Words> basis;
    };
    // Projection moves each measured qubit to its place in the list, so qubit 1 alone turns the
    // basis word 3 into 1. Qubit 5 lies beyond the pair and reads as 0, and a basis word that
    // projects to zero is dropped. Measuring nothing leaves an offset without words.
    const Case cases[] = {
        {{1}, {0}, {{1}}},
        {{0, 1}, {0}, {{3}}},
        {{5}, {0}, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        const OutcomeSampler sampler = tableau_sampler(space, c.measured);
        EXPECT_EQ(sampler.offset, c.offset);
        EXPECT_EQ(sampler.basis, c.basis);
        EXPECT_EQ(sampler.measured, c.measured.size());
    }
}

TEST(TableauCanonicalize, OffsetFollowsTheParities) {
    // x on 1 then cx 1 -> 2: the outcome 110 is certain; h 0 frees qubit 0.
    const OutcomeSpace space = tableau_canonicalize(tableau_readout_run(3, {{CliffordOp::X, 1, 0}, {CliffordOp::Cx, 1, 2}, {CliffordOp::H, 0, 0}}));
    EXPECT_EQ(space.offset, (Words{0b110}));
    EXPECT_EQ(space.basis, (std::vector<Words>{{1}}));
    // Repeats and any order are allowed: bit k of the result is qubit measured[k]. Qubits 2, 2 and
    // 0 of 110 read 1, 1 and 0, which packs to 0b011.
    const std::vector<std::uint32_t> measured = {2, 2, 0};
    EXPECT_EQ(project_outcome_bits(space.offset, 3, measured), (Words{0b011}));
}

// The tableau's readouts against the dense state of the same gates: the outcome support and its
// uniform weight, and Pauli expectation values.
TEST(TableauReadouts, AgreeWithTheStateVector) {
    const std::uint32_t n = 6;
    std::uint64_t s = 77;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        const auto gates = vop_test::random_clifford_gates(n, 40, seed);
        const Tableau t = tableau_readout_run(n, gates);
        StateVector state = vop_test::dense_state_of(n, gates);
        // Qubit q is bit n-1-q of a state index and bit q of an outcome word.
        std::set<std::uint64_t> support;
        double weight = 0.0;
        for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) {
            const double p = state.re[i] * state.re[i] + state.im[i] * state.im[i];
            // A stabiliser state on six qubits has no nonzero probability below 1/64, so this cut
            // drops only rounding residue.
            if (p < 1e-9) continue;
            std::uint64_t outcome = 0;
            // For example, index 0b100000 has only qubit 0 set and becomes outcome 1.
            for (std::uint32_t q = 0; q < n; ++q) outcome |= ((i >> (n - 1 - q)) & 1) << q;
            support.insert(outcome);
            weight = p;
        }
        const OutcomeSpace space = tableau_canonicalize(t);
        std::set<std::uint64_t> spanned;
        // Each value of pick selects one subset of the basis, so the loop visits every outcome of
        // the space. Word 0 is enough, as six qubits fit in it.
        for (std::uint64_t pick = 0; pick < (std::uint64_t{1} << space.basis.size()); ++pick) {
            std::uint64_t outcome = space.offset[0];
            for (std::size_t b = 0; b < space.basis.size(); ++b) {
                if ((pick >> b) & 1) outcome ^= space.basis[b][0];
            }
            spanned.insert(outcome);
        }
        EXPECT_EQ(spanned, support) << seed;
        // The support is uniform, so one nonzero probability stands for all: two basis words mean
        // four outcomes of weight 1/4 each.
        EXPECT_NEAR(weight, std::ldexp(1.0, -static_cast<int>(space.basis.size())), 1e-9);

        for (int k = 0; k < 30; ++k) {
            std::vector<PauliTerm> terms;
            for (std::uint32_t q = 0; q < n; ++q) terms.push_back({q, U"IXYZ"[splitmix64_next(s) % 4]});
            const double dense = sv_pauli_expectation(state, terms).value();
            EXPECT_NEAR(static_cast<double>(expect(t, terms)), dense, 1e-9) << seed << " " << k;
        }
    }
}

}  // namespace
}  // namespace vop
