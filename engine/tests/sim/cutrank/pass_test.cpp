/*
 * Checks the sums and samples taken along a qubit order, first on graphs small enough to work out
 * by hand, then on random circuits against a dense state vector. A record comes from graph_of, or
 * from search_cut_order when there is a program, and goes to cutrank_amplitude for a given bit
 * string or to cutrank_pass_f64 and cutrank_pass_f32, which draw a string when none is given. The
 * random stream belongs to the caller and moves on with the draws. The other tests pin the refusal
 * texts, equal results on any thread count, and the message for a table too large to allocate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "sim/cutrank/cutrank_test_support.hpp"
#include "sim/cutrank/global_phase.hpp"
#include "sim/cutrank/pass.hpp"
#include "sim/cutrank/search.hpp"
#include "sim/statevector/drivers.hpp"
#include "test_support.hpp"

namespace vop {
namespace {

Complex mul(Complex a, Complex b) { return Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex add(Complex a, Complex b) { return Complex{a.re + b.re, a.im + b.im}; }

// A record with the given rows and factors and the identity order installed.
CutOrder graph_of(std::size_t n, std::vector<std::pair<std::size_t, std::size_t>> edges, std::vector<Matrix2> factors) {
    CutOrder cut;
    cut.qubits = n;
    // One bit row per qubit, rounded up to whole 64-bit words: 64 qubits take one word, 65 take
    // two, and 0 qubits leave no rows at all.
    cut.rows.assign(n, std::vector<std::uint64_t>((n + 63) / 64, 0));
    for (const auto& [a, b] : edges) {
        // Each edge is set in both rows, so the adjacency stays symmetric. Edge {3, 70} sets bit 6
        // of word 1 in row 3 and bit 3 of word 0 in row 70.
        cut.rows[a][b / 64] |= std::uint64_t{1} << (b % 64);
        cut.rows[b][a / 64] |= std::uint64_t{1} << (a % 64);
    }
    cut.factors = std::move(factors);
    std::vector<std::size_t> order(n);
    for (std::size_t q = 0; q < n; ++q) order[q] = q;
    // The ranks belong to an order, so the record goes through set_qubit_order even for the
    // identity. An error there surfaces at value().
    return set_qubit_order(cut, order).value();
}

// Neither matrix is unitary and the eight entries all differ, so a swapped row, column or factor
// changes the expected sums. Entries are read as m[2 * outcome + summed bit].
const Matrix2 m0{Complex{0.3, 0.1}, Complex{-0.2, 0.5}, Complex{0.7, -0.4}, Complex{0.05, 0.9}};
const Matrix2 m1{Complex{-0.6, 0.2}, Complex{0.4, 0.4}, Complex{0.1, -0.8}, Complex{0.25, 0.3}};

TEST(CutrankPass, SmallGraphs) {
    std::uint64_t random = 0;
    auto empty = cutrank_pass_f64(graph_of(0, {}, {}), std::nullopt, random);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->bits.empty());
    // With no qubits there is nothing to sum, and the amplitude is the empty product, 1.
    EXPECT_EQ(empty->amplitude, (Complex{1, 0}));

    const CutOrder one = graph_of(1, {}, {m0});
    for (const std::uint8_t x : {0, 1}) {
        const std::vector<std::uint8_t> bits = {x};
        const Complex a = cutrank_amplitude(one, bits, 0, false).value();
        // One qubit without edges sums its factor's row over the hidden bit, with no 1/sqrt(2)
        // scaling. For x = 0 that is (0.3 - 0.2, 0.1 + 0.5) = (0.1, 0.6).
        const Complex want = add(m0[x * 2], m0[x * 2 + 1]);
        EXPECT_NEAR(a.re, want.re, 1e-15);
        EXPECT_NEAR(a.im, want.im, 1e-15);
    }

    const CutOrder two = graph_of(2, {{0, 1}}, {m0, m1});
    for (std::uint8_t x0 = 0; x0 < 2; ++x0) {
        for (std::uint8_t x1 = 0; x1 < 2; ++x1) {
            const std::vector<std::uint8_t> bits = {x0, x1};
            const Complex b0 = m1[x1 * 2];
            const Complex b1 = m1[x1 * 2 + 1];
            // The edge multiplies the term where both hidden bits are 1 by -1. So qubit 0's first
            // entry meets b0 + b1 and its second meets b0 - b1, which is the four-term sum grouped
            // by qubit 0's hidden bit.
            const Complex want = add(mul(m0[x0 * 2], add(b0, b1)), mul(m0[x0 * 2 + 1], Complex{b0.re - b1.re, b0.im - b1.im}));
            for (const bool single : {false, true}) {
                const Complex a = cutrank_amplitude(two, bits, 1, single).value();
                EXPECT_NEAR(a.re, want.re, single ? 1e-6 : 1e-15);
                EXPECT_NEAR(a.im, want.im, single ? 1e-6 : 1e-15);
            }
        }
    }
}

TEST(CutrankPass, Refusals) {
    const CutOrder two = graph_of(2, {{0, 1}}, {m0, m1});
    const std::vector<std::uint8_t> three = {0, 0, 0};
    // The limit of 5 is well above this graph's cut of 1, so only the length of the string can be
    // refused.
    EXPECT_EQ(cutrank_amplitude(two, three, 5, false).error(), "a bit string is not one bit per qubit");
    const std::vector<std::uint8_t> bits = {0, 1};
    EXPECT_EQ(cutrank_amplitude(two, bits, 0, false).error(), "a cut of 1 bits along the order; at most 0");
    // The pass's own capacity: 59 bits in double precision, 60 in single.
    CutOrder wide = two;
    // The rank is written straight into the record, so a two-qubit graph claims a cut of 61. The
    // refusal has to come from the ranks, before a table of that size is asked for.
    wide.ranks = {61, 0};
    std::uint64_t random = 0;
    EXPECT_EQ(cutrank_pass_f64(wide, bits, random).error(), "a cut of 61 bits along the order; at most 59");
    EXPECT_EQ(cutrank_pass_f32(wide, bits, random).error(), "a cut of 61 bits along the order; at most 60");
    // 60 is within the single-precision limit, so only the double pass is asked. At 16 bytes an
    // entry, 2^60 entries would be 2^64 bytes, one more than a 64-bit count can hold.
    wide.ranks = {60, 0};
    EXPECT_EQ(cutrank_pass_f64(wide, bits, random).error(), "a cut of 60 bits along the order; at most 59");
}

// With an all-zero factor both outcomes weigh nothing and no ratio between them exists. The pass
// must still succeed, and the bit it settles on is fixed as 1.
TEST(CutrankPass, ZeroWeightsDrawOne) {
    const Matrix2 zero{};
    std::uint64_t random = 7;
    auto drawn = cutrank_pass_f64(graph_of(1, {}, {zero}), std::nullopt, random);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->bits[0], 1);
}

struct Case {
    std::uint32_t n;
    int gates;
    std::uint64_t seed;
    bool thorough;
};

// Amplitudes with the global phase, against the dense state, in both precisions.
TEST(CutrankPass, AmplitudesMatchTheStateVector) {
    const Case cases[] = {{2, 6, 1, false}, {5, 30, 2, false}, {8, 60, 3, false}, {10, 80, 4, true}, {12, 90, 5, false},
                          {12, 200, 6, false}};
    for (const Case& k : cases) {
        const qasm::Program program = vop_test::read_program(vop_test::random_cutrank_text(k.n, k.gates, k.seed, true));
        const StateVector dense = vop_test::dense_program_state(program);
        auto cut = search_cut_order(program, k.thorough);
        ASSERT_TRUE(cut) << cut.error();
        // Passing the order's own widest cut as the limit keeps the phase and amplitude calls from
        // refusing it.
        const std::uint64_t widest = widest_cut(*cut);
        for (const bool single : {false, true}) {
            auto phase = cutrank_global_phase(program, *cut, widest, single);
            ASSERT_TRUE(phase) << phase.error();
            // A successful result may still hold no factor, as happens when tracking costs too
            // much, so both layers are checked before the double dereference.
            ASSERT_TRUE(phase->has_value());
            // The phase goes into a copy. Applied to cut itself, the double-precision factor would
            // still be there when the single-precision round works out its own.
            CutOrder with = *cut;
            cut_order_apply_global_phase(with, **phase);
            const double tolerance = single ? 2e-6 : 1e-12;
            for (std::uint64_t i = 0; i < (std::uint64_t{1} << k.n); ++i) {
                std::vector<std::uint8_t> bits(k.n);
                // Qubit 0 is the highest bit of the dense index: with 5 qubits, i = 6 (00110)
                // gives bits {0, 0, 1, 1, 0}.
                for (std::uint32_t q = 0; q < k.n; ++q) bits[q] = (i >> (k.n - 1 - q)) & 1;
                const Complex a = cutrank_amplitude(with, bits, widest, single).value();
                ASSERT_NEAR(a.re, dense.re[i], tolerance) << k.n << " " << k.seed << " " << i;
                ASSERT_NEAR(a.im, dense.im[i], tolerance) << k.n << " " << k.seed << " " << i;
            }
        }
    }
}

// Sampled outcomes against the exact probabilities by a chi-square statistic, and the amplitude
// answered with each drawn string squared is that string's probability.
TEST(CutrankPass, SamplesFollowTheProbabilities) {
    for (const std::uint64_t seed : {7u, 8u}) {
        const std::uint32_t n = 6;
        const qasm::Program program = vop_test::read_program(vop_test::random_cutrank_text(n, 40, seed, true));
        const StateVector dense = vop_test::dense_program_state(program);
        // No global phase is applied here, since only squared moduli are compared.
        const CutOrder cut = search_cut_order(program, false).value();
        for (const bool single : {false, true}) {
            std::map<std::uint64_t, double> counts;
            // The stream is set once per precision and carried through all shots. Set inside the
            // loop, it would draw the same string 10000 times.
            std::uint64_t random = seed;
            const int shots = 10000;
            for (int s = 0; s < shots; ++s) {
                auto pass = single ? cutrank_pass_f32(cut, std::nullopt, random) : cutrank_pass_f64(cut, std::nullopt, random);
                ASSERT_TRUE(pass);
                std::uint64_t index = 0;
                // Packs the bits back with qubit 0 highest, so {1, 0, 0, 0, 0, 1} becomes 32 + 1 =
                // 33.
                for (std::uint32_t q = 0; q < n; ++q) index |= std::uint64_t{pass->bits[q]} << (n - 1 - q);
                const double p = dense.re[index] * dense.re[index] + dense.im[index] * dense.im[index];
                const double got = pass->amplitude.re * pass->amplitude.re + pass->amplitude.im * pass->amplitude.im;
                ASSERT_NEAR(got, p, single ? 1e-6 : 1e-12);
                counts[index] += 1;
            }
            double chi = 0;
            int cells = 0;
            for (std::uint64_t i = 0; i < (std::uint64_t{1} << n); ++i) {
                const double p = dense.re[i] * dense.re[i] + dense.im[i] * dense.im[i];
                // The statistic is unreliable where few hits are expected, so strings with p below
                // 5 / 10000 = 0.0005 are left out of the sum. If drawn, their probability was
                // still compared above.
                if (p * shots < 5) continue;
                // A string that was never drawn reads as 0 from the map and so adds its full
                // expected count. With p = 0.02 and 230 hits, the term is 30 * 30 / 200 = 4.5.
                const double d = counts[i] - p * shots;
                chi += d * d / (p * shots);
                ++cells;
            }
            // Far above the 99.9th percentile for 64 degrees of freedom (about 112).
            EXPECT_LT(chi, 140.0) << seed << " " << cells;
        }
    }
}

TEST(CutrankPass, SameSamplesOnAnyProcessorCount) {
    // A widest cut of 16 makes tables of 65536 entries, which the chunk sums fan out.
    std::string text = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[32] q;\n";
    // Sixteen pairs, each joining qubit i to qubit i + 16; the ry gates that follow form the final
    // one-qubit layer.
    for (int i = 0; i < 16; ++i) text += "h q[" + std::to_string(i) + "]; cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 16) + "];\n";
    for (int i = 0; i < 32; ++i) text += "ry(0.3) q[" + std::to_string(i) + "];\n";
    const qasm::Program program = vop_test::read_program(text);
    CutOrder cut = search_cut_order(program, false).value();
    std::vector<std::size_t> blocks(32);
    // Replaces the searched order with the identity, which separates every pair at the middle: the
    // cut after qubit 15 crosses all 16. An order with partners side by side would need a cut of
    // only 1 and small tables.
    for (std::size_t i = 0; i < 32; ++i) blocks[i] = i;
    cut = set_qubit_order(cut, blocks).value();
    ASSERT_EQ(widest_cut(cut), 16u);
    for (const bool single : {false, true}) {
        std::optional<CutPass> serial;
        std::uint64_t serial_stream = 0;
        for (const std::uint64_t processors : {1u, 2u, 3u, 8u}) {
            const SvProcessorOverride count(processors);
            const std::uint64_t before = sv_threads_started_here();
            // Every run starts from the same stream value, so any difference in the result comes
            // from the processor count.
            std::uint64_t random = 3;
            const CutPass pass = (single ? cutrank_pass_f32(cut, std::nullopt, random)
                                         : cutrank_pass_f64(cut, std::nullopt, random))
                                     .value();
            // The tables are split over as many threads as there are processors, or none.
            const std::uint64_t started = sv_threads_started_here() - before;
            if (processors == 1) EXPECT_EQ(started, 0u);
            else EXPECT_GT(started, 0u) << processors;
            // The first count in the list is 1, so the run without extra threads becomes the
            // reference for the others.
            if (!serial) {
                serial = pass;
                serial_stream = random;
                continue;
            }
            EXPECT_EQ(pass.bits, serial->bits) << processors << " processors, single " << single;
            // Compared exactly, not within a tolerance. Floating-point addition depends on
            // grouping, so this holds only if the partial sums are split the same way whatever the
            // thread count.
            EXPECT_EQ(pass.amplitude, serial->amplitude) << processors << " processors, single " << single;
            EXPECT_EQ(random, serial_stream) << processors;
        }
    }
}

// In a child that may hold only 1 GiB more, a table of 2^30 double entries (16 GiB) cannot be
// had, and the message names that table.
void pass_under_a_cap() {
    vop_test::cap_address_space(std::uint64_t{1} << 30);
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    // In the identity order the cut after qubit 29 crosses all 30 edges, which is what calls for
    // 2^30 entries.
    for (std::size_t i = 0; i < 30; ++i) edges.emplace_back(i, i + 30);
    const CutOrder wide = graph_of(60, edges, std::vector<Matrix2>(60, m0));
    // Exit code 2 keeps a wrong setup apart from the code 0 that the parent test expects.
    if (widest_cut(wide) != 30) std::exit(2);
    std::uint64_t random = 1;
    vop_test::exit_with_failure_text(cutrank_pass_f64(wide, std::nullopt, random));
}

TEST(CutrankPass, ATableThatCannotBeAllocatedIsNamedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory cannot live under the memory cap this test sets";
#endif
    // The death test runs the function in a child process, so the memory cap does not reach the
    // other tests. The text is a regular expression, hence the escaped caret and parentheses.
    EXPECT_EXIT(pass_under_a_cap(), ::testing::ExitedWithCode(0),
                "a cut-rank table of 2\\^30 entries \\(17179869184 bytes\\) does not fit in this machine's memory");
}

}  // namespace
}  // namespace vop
