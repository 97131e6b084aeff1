/*
 * Checks the search for a qubit order with narrow cuts, and the global phase factor worked out
 * from the order it finds. Program text goes through register_text and the reader into
 * search_cut_order, and the resulting record is inspected directly or handed to
 * cutrank_global_phase together with its program. Repeated searches must agree with each other and
 * with a separate annealing run, so answers kept between calls cannot change a result. The phase
 * tests cover a known factor, mismatched input, and programs too costly to track, which succeed
 * without a factor.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "sim/cutrank/cutrank_test_support.hpp"
#include "sim/cutrank/global_phase.hpp"
#include "sim/cutrank/search.hpp"
#include "sim/cutrank/anneal.hpp"
#include "forms/cutrank_split.hpp"

namespace vop {
namespace {

std::string register_text(std::uint32_t n, const std::string& body) {
    // For n = 0 the declaration is left out altogether instead of declaring a register of size
    // zero.
    const std::string reg = n == 0 ? "" : "qubit[" + std::to_string(n) + "] q;\n";
    return "OPENQASM 3.0; include \"stdgates.inc\"; " + reg + body;
}

TEST(CutOrderSearch, QubitLimit) {
    auto refused = search_cut_order(vop_test::read_program(register_text(4097, "")), false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "cutrank holds at most 4096 qubits");
}

TEST(CutOrderSearch, GhzCostAndSmallPrograms) {
    const qasm::Program ghz = vop_test::read_program(register_text(3, "h q[0]; cx q[0], q[1]; cx q[1], q[2];"));
    auto cut = search_cut_order(ghz, false);
    ASSERT_TRUE(cut) << cut.error();
    EXPECT_EQ(widest_cut(*cut), 1u);
    CutOrder base = *cut;
    base = set_qubit_order(base, std::vector<std::size_t>{0, 1, 2}).value();
    // Entry k is the cut after the k-th qubit in the order. The last is 0 because no qubit lies
    // beyond it.
    EXPECT_EQ(base.ranks, (std::vector<std::size_t>{1, 1, 0}));
    EXPECT_EQ(cut_order_cost(base), 9u);
    for (const std::uint32_t n : {1u}) {
        auto small = search_cut_order(vop_test::read_program(register_text(n, n == 1 ? "h q[0];" : "")), true);
        ASSERT_TRUE(small) << small.error();
        EXPECT_EQ(small->order.size(), n);
    }
}

TEST(CutOrderSearch, RefusesWhatIsNotCliffordThenOneLayer) {
    // The t gate alone would be allowed as part of the final layer; it is the cx after it on the
    // same qubit that makes the circuit unacceptable.
    auto refused = search_cut_order(vop_test::read_program(register_text(2, "t q[0]; cx q[0], q[1];")), false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Cx on qubits [0, 1] comes after a gate on qubit 0 that is not Clifford; cutrank takes a Clifford circuit, "
              "then one layer of one-qubit gates");
}

TEST(CutOrderSearch, SameAnswerEveryTimeAndThoroughNeverWider) {
    const qasm::Program p = vop_test::read_program(vop_test::random_cutrank_text(12, 60, 17, true));
    const CutOrder quick = search_cut_order(p, false).value();
    EXPECT_EQ(quick, search_cut_order(p, false).value());
    const CutOrder thorough = search_cut_order(p, true).value();
    EXPECT_EQ(thorough.order, search_cut_order(p, true).value().order);
    // The thorough search may tie with the quick one but must not return a wider cut.
    EXPECT_LE(widest_cut(thorough), widest_cut(quick));
}

// The quick search keeps its recent answers: searched again, in another order and past the
// number it keeps, each program still gets the order one annealing run of its own finds.
TEST(CutOrderSearch, KeptQuickAnswersAreTheAnnealersOwn) {
    std::vector<qasm::Program> programs;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // The sizes cycle through 6 to 12 qubits, and each program has its own seed.
        programs.push_back(vop_test::read_program(vop_test::random_cutrank_text(6 + seed % 7, 40, 100 + seed, true)));
    }
    // Repeats the quick search by hand with nothing kept between calls. Its step budget and the
    // last argument to the annealer have to match those of search_cut_order, or the comparison
    // below fails.
    auto annealed = [](const qasm::Program& program) {
        const auto split = qasm::cutrank_split(program).value();
        const CutOrder base = cut_order_new(tableau_of_gates(program.num_qubits, split.clifford).value(), split.layer);
        const std::uint64_t cost = std::max<std::uint64_t>(cut_order_cost(base), 1);
        // The budget shrinks as the starting order gets dearer: up to a cost of 80000 the cap of
        // 100000 steps applies, while a cost of 200000 leaves 40000. The floor of 1 on the cost
        // keeps the division defined.
        const std::uint64_t steps = std::min<std::uint64_t>(8000000000ull / cost, 100000);
        return set_qubit_order(base, anneal_qubit_order(base, steps, 1)).value();
    };
    std::vector<CutOrder> first;
    for (const qasm::Program& program : programs) first.push_back(search_cut_order(program, false).value());
    // Goes from the newest program to the oldest, so the repeat searches do not follow the order
    // of the first ones. The test comes before the decrement, so the unsigned index visits 19 down
    // to 0 and stops.
    for (std::size_t i = programs.size(); i-- > 0;) {
        EXPECT_EQ(search_cut_order(programs[i], false).value(), first[i]) << i;
        EXPECT_EQ(first[i], annealed(programs[i])) << i;
    }
    // The same graph under another final layer: the same order, each with its own factors.
    const qasm::Program plain = vop_test::read_program(register_text(3, "h q[0]; cx q[0], q[1]; cx q[1], q[2];"));
    const qasm::Program turned =
        vop_test::read_program(register_text(3, "h q[0]; cx q[0], q[1]; cx q[1], q[2]; t q[0]; t q[1]; t q[2];"));
    const CutOrder a = search_cut_order(plain, false).value();
    const CutOrder b = search_cut_order(turned, false).value();
    EXPECT_EQ(a.order, b.order);
    // The t gates change only the final layer. An answer kept for the plain graph may lend its
    // order to the second program, but not its factors.
    EXPECT_NE(a.factors, b.factors);
}

TEST(CutOrderSearch, AWiderCutNeverReplacesTheBest) {
    CutOrder best;
    best.ranks = {3, 3, 3, 0};  // widest 3, sum 25
    CutOrder wider;
    wider.ranks = {4, 1, 1, 0};  // sum 21, but one cut of 4
    // Width is compared before the sum, so 16 + 2 + 2 + 1 = 21 loses to 8 + 8 + 8 + 1 = 25 because
    // of its single cut of 4.
    EXPECT_FALSE(cut_order_replaces(wider, best));
    CutOrder same = best;
    EXPECT_FALSE(cut_order_replaces(same, best));  // ties keep the earlier
    CutOrder cheaper;
    cheaper.ranks = {3, 2, 1, 0};
    // With the widest cut equal at 3, the smaller sum decides: 8 + 4 + 2 + 1 = 15 against 25.
    EXPECT_TRUE(cut_order_replaces(cheaper, best));
}

TEST(GlobalPhase, BellPairFactor) {
    const qasm::Program bell = vop_test::read_program(register_text(2, "h q[0]; cx q[0], q[1];"));
    const CutOrder cut = search_cut_order(bell, false).value();
    auto phase = cutrank_global_phase(bell, cut, 1, false);
    ASSERT_TRUE(phase) << phase.error();
    ASSERT_TRUE(phase->has_value());
    EXPECT_NEAR((**phase).re, 1.0, 1e-15);
    EXPECT_NEAR((**phase).im, 0.0, 1e-15);
}

TEST(GlobalPhase, Refusals) {
    const qasm::Program three = vop_test::read_program(register_text(3, "h q[0]; cx q[0], q[1]; cx q[1], q[2];"));
    const qasm::Program four = vop_test::read_program(register_text(4, "h q[0];"));
    const CutOrder cut = search_cut_order(three, false).value();
    // The limit of 5 is roomy, so the refusal comes from pairing a four-qubit program with a
    // three-qubit record.
    EXPECT_EQ(cutrank_global_phase(four, cut, 5, false).error(), "4 final gates for 3 qubits");
    EXPECT_EQ(cutrank_global_phase(three, cut, 0, false).error(), "a cut of 1 bits along the order; at most 0");
    // A modulus off by 1e-6 passes the single-precision tolerance and not the double one.
    CutOrder off = cut;
    // Scaling every entry of one qubit's matrix by 1 + 1e-6 scales the summed amplitude by the
    // same factor, as that matrix enters each term once. The tracked amplitude comes from the
    // program and does not move.
    for (Complex& e : off.local[0]) e = Complex{e.re * (1 + 1e-6), e.im * (1 + 1e-6)};
    auto single = cutrank_global_phase(three, off, 1, true);
    ASSERT_TRUE(single) << single.error();
    auto twice = cutrank_global_phase(three, off, 1, false);
    ASSERT_FALSE(twice);
    // Only the leading digits are compared, because the later ones depend on rounding.
    EXPECT_TRUE(twice.error().starts_with("internal: the tracked and summed amplitudes differ in modulus by 9.99999"))
        << twice.error();
}

TEST(GlobalPhase, TrackingBudget) {
    // 47 h gates on 4096 qubits weigh 47 * 4096^2 * 64, past the budget: no factor, no tracking.
    std::string body;
    for (int i = 0; i < 47; ++i) body += "h q[" + std::to_string(i) + "];\n";
    const qasm::Program wide = vop_test::read_program(register_text(4096, body));
    // Only the qubit count is filled in, without rows, ranks or factors, so the budget has to be
    // settled before any of those are needed.
    CutOrder cut;
    cut.qubits = 4096;
    auto phase = cutrank_global_phase(wide, cut, 0, false);
    ASSERT_TRUE(phase) << phase.error();
    // Going past the budget is a success with an empty optional, not an error.
    EXPECT_FALSE(phase->has_value());
    std::string sx;
    // Only 24 gates this time, yet no factor is expected either. Counting an sx as two h gates
    // gives 23 * 2 + 1 = 47, the weight of the program above.
    for (int i = 0; i < 23; ++i) sx += "sx q[" + std::to_string(i) + "];\n";
    auto sx_phase = cutrank_global_phase(vop_test::read_program(register_text(4096, sx + "h q[100];")), cut, 0, false);
    ASSERT_TRUE(sx_phase);
    EXPECT_FALSE(sx_phase->has_value());
}

TEST(GlobalPhase, ExponentText) {
    EXPECT_EQ(exponent_text(3.2e-6), "3.2e-6");
    EXPECT_EQ(exponent_text(1e-4), "1e-4");
    // The mantissa has one digit before the point and no padding zeros, so 0.125 becomes 1.25e-1,
    // while 1e-4 above has no point at all.
    EXPECT_EQ(exponent_text(0.125), "1.25e-1");
}

}  // namespace
}  // namespace vop
