/*
 * Checks the ranks of the cuts along a qubit order, the step records that describe how a basis
 * changes from one position to the next, and the annealing that looks for a cheaper order. Random
 * graphs and shuffled orders come from seeded generators, so each run sees the same cases. The
 * ranks are first compared with a plain dense elimination, and the step tests then use those ranks
 * as their reference. The annealing tests price orders through the same ranks.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/splitmix.hpp"
#include "sim/cutrank/anneal.hpp"
#include "sim/cutrank/cut_steps.hpp"

namespace vop {
namespace {

// A random symmetric adjacency without loops, edge probability 1 / `sparsity`.
CutOrder random_graph(std::size_t n, std::uint64_t seed, std::uint64_t sparsity) {
    // Only the graph and the identity order are filled in; ranks and bases stay empty, so a test
    // that needs them must compute them. A sparsity of 1 makes every remainder 0 and gives the
    // complete graph.
    CutOrder cut;
    cut.qubits = n;
    cut.rows.assign(n, std::vector<std::uint64_t>((n + 63) / 64, 0));
    std::uint64_t s = seed;
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
            if (splitmix64_next(s) % sparsity != 0) continue;
            // Both directions are set together, which keeps the adjacency symmetric; b starting at
            // a + 1 rules out loops.
            cut.rows[a][b / 64] |= std::uint64_t{1} << (b % 64);
            cut.rows[b][a / 64] |= std::uint64_t{1} << (a % 64);
        }
    }
    cut.order.resize(n);
    for (std::size_t q = 0; q < n; ++q) cut.order[q] = q;
    return cut;
}

// A Fisher-Yates shuffle: each step swaps the last open place with one at or before it, so the
// result is a permutation by construction.
std::vector<std::size_t> shuffled(std::size_t n, std::uint64_t seed) {
    std::vector<std::size_t> order(n);
    for (std::size_t q = 0; q < n; ++q) order[q] = q;
    std::uint64_t s = seed;
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[splitmix64_next(s) % i]);
    return order;
}

// The rank over GF(2) of the adjacency between positions 0 .. i and the rest, by plain
// elimination on a dense bit matrix.
std::size_t dense_cut_rank(const CutOrder& cut, const std::vector<std::size_t>& order, std::size_t i) {
    std::vector<std::vector<bool>> m;
    for (std::size_t a = 0; a <= i; ++a) {
        std::vector<bool> row;
        for (std::size_t b = i + 1; b < order.size(); ++b) {
            row.push_back((cut.rows[order[a]][order[b] / 64] >> (order[b] % 64)) & 1);
        }
        m.push_back(row);
    }
    std::size_t rank = 0;
    // At the last position no columns remain, so the loop does not run and the rank is 0.
    const std::size_t cols = order.size() - i - 1;
    for (std::size_t col = 0; col < cols && rank < m.size(); ++col) {
        std::size_t p = rank;
        while (p < m.size() && !m[p][col]) ++p;
        // No row from rank on has a one in this column, so it adds nothing to the rank.
        if (p == m.size()) continue;
        std::swap(m[p], m[rank]);
        for (std::size_t r = 0; r < m.size(); ++r) {
            if (r != rank && m[r][col]) {
                // Addition over GF(2) is exclusive or, written here as inequality. Every other row
                // is cleared in the pivot column, both above and below.
                for (std::size_t k = 0; k < cols; ++k) m[r][k] = m[r][k] != m[rank][k];
            }
        }
        ++rank;
    }
    return rank;
}

TEST(CutRanks, MatchDenseRanksOfEveryCut) {
    // 70 and 130 qubits need two and three words per row, so bits beyond the first word are
    // covered too.
    for (const std::size_t n : {5u, 17u, 70u, 130u}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const CutOrder cut = random_graph(n, seed * 977 + n, 1 + seed);
            const auto order = shuffled(n, seed);
            const auto ranks = order_cut_ranks(cut, order);
            ASSERT_EQ(ranks.size(), n);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(ranks[i], dense_cut_rank(cut, order, i)) << n << " " << i;
            // A window of cuts recomputed from either end agrees with the full list, and a sweep
            // reused after a reset answers as a fresh one.
            CutRankSweep sweep(cut.rows, n);
            for (const auto& [first, end] : {std::pair<std::size_t, std::size_t>{0, 2}, {n / 3, n / 2}, {n - 3, n}}) {
                // The window has one slot more than the cuts asked for. Its 999 must survive,
                // which shows that nothing is written past the end.
                std::vector<std::size_t> window(end - first + 1, 999);
                order_cut_ranks_between(sweep, order, first, end, window);
                for (std::size_t j = first; j < end; ++j) EXPECT_EQ(window[j - first], ranks[j]);
                EXPECT_EQ(window.back(), 999u);
            }
        }
    }
}

// The records replayed as the amplitude pass does: the basis grows by each appended row and
// shrinks by each drop, and its size is the rank after every position.
TEST(CutSteps, ReplayGivesTheRanks) {
    for (const std::size_t n : {6u, 40u, 100u}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            // At 100 qubits the graph is made sparser, one edge in 30, to hold the cut ranks below
            // 64; otherwise the records would be missing and the size check below would stop the
            // test.
            const CutOrder cut = random_graph(n, seed + 5 * n, n > 50 ? 30 : 3);
            const auto order = shuffled(n, seed + 11);
            const auto ranks = order_cut_ranks(cut, order);
            const auto steps = order_cut_bases(cut.rows, n, order);
            ASSERT_EQ(steps.size(), n);
            std::size_t size = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const CutStep& s = steps[i];
                EXPECT_EQ(s.qubit, order[i]);
                // The shifts below use size as their count, and shifting a 64-bit word by 64 or
                // more is undefined.
                ASSERT_LT(size, 64u);
                // One bit per row now in the basis, so nothing may be set at or above size.
                EXPECT_EQ(s.column_bits >> size, 0u);
                // A swap goes with a drop and moves a row that is not the last; last_index must
                // name the final row of the basis before it shrinks.
                if (s.swapped) {
                    EXPECT_EQ(s.dropped, 1u);
                    EXPECT_LT(s.swap_index, s.last_index);
                    EXPECT_EQ(s.last_index, size - 1);
                }
                // The drop comes before the new row. The dropped row's combination refers to the
                // size - 1 rows that stay, and the new row's combination to the basis after the
                // drop. Changing this order would make both bounds wrong.
                if (s.dropped) {
                    EXPECT_EQ(s.dropped_combination >> (size - 1), 0u);
                    --size;
                }
                EXPECT_EQ(s.row_combination >> size, 0u);
                if (!s.row_dependent) ++size;
                ASSERT_EQ(size, ranks[i]) << n << " " << i;
            }
        }
    }
}

TEST(CutSteps, SmallCases) {
    CutOrder none;
    EXPECT_TRUE(order_cut_ranks(none, {}).empty());
    EXPECT_TRUE(order_cut_bases(none.rows, 0, {}).empty());

    CutOrder pair = random_graph(2, 1, 1);  // one edge
    const std::vector<std::size_t> order = {0, 1};
    EXPECT_EQ(order_cut_ranks(pair, order), (std::vector<std::size_t>{1, 0}));
    // At position 0 the basis is empty, so there are no column bits, and the row of qubit 0
    // enters. At position 1 the column of qubit 1 hits that row, which is dropped as the last one
    // without a swap. Qubit 1 then has no columns left, so its row is dependent and the basis ends
    // empty.
    const auto steps = order_cut_bases(pair.rows, 2, order);
    EXPECT_EQ(steps[0].row_dependent, 0u);
    EXPECT_EQ(steps[0].column_bits, 0u);
    EXPECT_EQ(steps[1].column_bits, 1u);
    EXPECT_EQ(steps[1].dropped, 1u);
    EXPECT_EQ(steps[1].dropped_combination, 0u);
    EXPECT_EQ(steps[1].row_dependent, 1u);
    EXPECT_EQ(steps[1].swapped, 0u);

    // An isolated qubit adds nothing.
    CutOrder lone = random_graph(3, 1, 1000000);
    const auto lone_steps = order_cut_bases(lone.rows, 3, std::vector<std::size_t>{0, 1, 2});
    EXPECT_EQ(lone_steps[0].row_dependent, 1u);
    EXPECT_EQ(lone_steps[0].row_combination, 0u);

    // A path keeps every cut at rank 1.
    CutOrder path = random_graph(200, 1, 1000000000);
    for (std::size_t q = 0; q + 1 < 200; ++q) {
        path.rows[q][(q + 1) / 64] |= std::uint64_t{1} << ((q + 1) % 64);
        path.rows[q + 1][q / 64] |= std::uint64_t{1} << (q % 64);
    }
    const auto ranks = order_cut_ranks(path, path.order);
    for (std::size_t i = 0; i < 199; ++i) EXPECT_EQ(ranks[i], 1u);
    EXPECT_EQ(ranks[199], 0u);
}

// Orders whose widest cut passes 64 keep their ranks and carry no step records.
TEST(CutSteps, NoRecordsPastSixtyFourBits) {
    const CutOrder dense = random_graph(200, 3, 2);
    const auto ranks = order_cut_ranks(dense, dense.order);
    // Confirms that this graph really passes the limit; without that, the empty records below
    // would show nothing.
    ASSERT_GT(*std::max_element(ranks.begin(), ranks.end()), 64u);
    EXPECT_TRUE(order_cut_bases(dense.rows, 200, dense.order).empty());
    CutOrder installed = dense;
    auto set = set_qubit_order(installed, dense.order);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->ranks, ranks);
    EXPECT_TRUE(set->bases.empty());
}

TEST(QubitAnnealing, EdgeCasesAndDeterminism) {
    CutOrder one = random_graph(1, 1, 1);
    one.ranks = {0};
    EXPECT_EQ(anneal_qubit_order(one, 100, 5), (std::vector<std::size_t>{0}));
    CutOrder none;
    EXPECT_TRUE(anneal_qubit_order(none, 100, 5).empty());

    CutOrder cut = random_graph(24, 9, 6);
    cut.order = shuffled(24, 4);
    // The order was replaced by hand, so the ranks have to be recomputed to match it before
    // annealing starts and before the costs are compared.
    cut.ranks = order_cut_ranks(cut, cut.order);
    // Zero steps give back the starting order unchanged.
    EXPECT_EQ(anneal_qubit_order(cut, 0, 1), cut.order);
    const auto a = anneal_qubit_order(cut, 2000, 1);
    // The direct call and the AnnealRun form must agree exactly for the same steps and seed.
    EXPECT_EQ(a, anneal_qubit_order_run(AnnealRun{&cut, 2000, 1}));
    std::vector<std::size_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t q = 0; q < 24; ++q) EXPECT_EQ(sorted[q], q);
    // The result may not cost more than the order it started from.
    EXPECT_LE(order_cost(order_cut_ranks(cut, a)), order_cost(cut.ranks));
    EXPECT_NE(a, anneal_qubit_order(cut, 2000, 2));
}

// The cost is the sum of 2^rank over the positions: 2 + 2 + 1 = 5 for ranks 1, 1, 0. A rank of
// 1024 overflows a double and gives infinity.
TEST(QubitAnnealing, CostOfRanks) {
    EXPECT_EQ(order_cost(std::vector<std::size_t>{1, 1, 0}), 5.0);
    EXPECT_EQ(order_cost(std::vector<std::size_t>{1024, 0}), HUGE_VAL);
    EXPECT_EQ(order_cost(std::vector<std::size_t>{}), 0.0);
}

}  // namespace
}  // namespace vop
