// The sparse canonical form against the plain elimination it replaced (the benchmark's
// baseline), on random states of every density and on the word edges, and the growth of its work
// on GHZ states.
#include <gtest/gtest.h>

#include "baselines/canonical_before.hpp"
#include "sim/tableau/tableau.hpp"
#include "sim/tableau/tableau_test_support.hpp"

namespace vop {
namespace {

using bench_baseline::canonicalize_before;

TEST(TableauCanonical, MatchesThePlainElimination) {
    // Few gates leave sparse states, many dense ones; the sizes straddle word edges.
    for (std::uint32_t n : {2u, 3u, 7u, 63u, 64u, 65u, 100u, 128u, 129u}) {
        for (int gates : {1, static_cast<int>(n), static_cast<int>(4 * n), static_cast<int>(20 * n)}) {
            for (std::uint64_t seed = 1; seed <= 3; ++seed) {
                const Tableau t = tableau_of_gates(n, vop_test::random_clifford_gates(n, gates, seed * 1000 + n)).value();
                EXPECT_EQ(tableau_canonicalize(t), canonicalize_before(t)) << n << " qubits, " << gates << " gates, seed " << seed;
            }
        }
    }
    for (std::uint32_t n : {0u, 1u}) {
        const Tableau fresh = new_tableau(n).value();
        EXPECT_EQ(tableau_canonicalize(fresh), canonicalize_before(fresh));
    }
}

// Every qubit put through h, s and x in turn: every mix of free, fixed and flipped qubits.
TEST(TableauCanonical, MatchesThePlainEliminationOnProductAndGhzStates) {
    const std::uint32_t n = 150;
    std::vector<CliffordGate> product, ghz = {{CliffordOp::H, 0, 0}};
    for (std::uint32_t q = 0; q < n; ++q) {
        if (q % 3 == 0) product.push_back({CliffordOp::H, q, 0});
        if (q % 5 == 0) product.push_back({CliffordOp::X, q, 0});
        if (q % 7 == 0) product.push_back({CliffordOp::S, q, 0});
        if (q > 0) ghz.push_back({CliffordOp::Cx, q - 1, q});
    }
    ghz.push_back({CliffordOp::X, 5, 0});
    for (const auto& gates : {product, ghz}) {
        const Tableau t = tableau_of_gates(n, gates).value();
        EXPECT_EQ(tableau_canonicalize(t), canonicalize_before(t));
    }
}

std::uint64_t ghz_work(std::uint32_t n) {
    std::vector<CliffordGate> gates = {{CliffordOp::H, 0, 0}};
    for (std::uint32_t q = 1; q < n; ++q) gates.push_back({CliffordOp::Cx, q - 1, q});
    const Tableau t = tableau_of_gates(n, gates).value();
    std::uint64_t work = 0;
    const OutcomeSpace space = tableau_canonicalize(t, &work);
    EXPECT_EQ(space.basis.size(), 1u);
    EXPECT_EQ(space.z_rows.size(), n - 1);
    return work;
}

// The words the reduction reads and writes, not the time: doubling a GHZ state may cost at most
// five times the work (a dense elimination costs eight; the rows made and the answer's dense Z
// rows alone cost four, about 0.66, 2.6 and 10.2 million words here).
TEST(TableauCanonical, GhzWorkGrowsAtMostFiveFoldPerDoubling) {
    const std::uint64_t w2500 = ghz_work(2500), w5000 = ghz_work(5000), w10000 = ghz_work(10000);
    EXPECT_LE(static_cast<double>(w5000), 5.0 * static_cast<double>(w2500)) << w2500 << " " << w5000;
    EXPECT_LE(static_cast<double>(w10000), 5.0 * static_cast<double>(w5000)) << w5000 << " " << w10000;
}

}  // namespace
}  // namespace vop
