// Building, simplifying and measuring networks, and the pair contraction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "sim/statevector/drivers.hpp"
#include "sim/tn/contract.hpp"
#include "sim/tn/network.hpp"
#include "sim/tn/plan.hpp"
#include "sim/tn/reconfigure.hpp"
#include "sim/tn/search.hpp"
#include "sim/tn/simplify.hpp"
#include "sim/tn/slices.hpp"
#include "sim/tn/trials.hpp"

namespace vop::tn {
namespace {

// Wraps real matrix entries, listed row by row, as complex numbers with zero imaginary part. The
// entry count is not checked against the qubit count, which the refusal cases rely on to hand
// tn_build a matrix of the wrong size.
SvOp op(std::vector<std::uint32_t> qubits, std::vector<double> real) {
    SvOp out;
    out.qubits = std::move(qubits);
    for (double x : real) out.matrix.push_back({x, 0.0});
    return out;
}

const std::vector<double> cz{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1};
// The first listed qubit is the high bit of a row or column number. The matrix exchanges 01 and
// 11, so the second listed qubit is the control and the first one flips.
const std::vector<double> cx_target_first{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
const std::vector<double> swap{1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};

// The braces select the vector's iterator-range constructor, because two iterators cannot be read
// as a list of Cd values. Each double becomes a complex number with zero imaginary part.
std::vector<Cd> complex_of(std::vector<double> real) { return {real.begin(), real.end()}; }

TEST(TnBuild, Refusals) {
    const std::vector<std::uint8_t> two{0, 0};
    // Qubit 0 is listed twice, so this gate is refused whenever it is reached. Paired with one or
    // three output bits it still has to give BadOutput, which fixes that the bits are checked
    // before the gates.
    const std::vector<SvOp> bad{op({0, 0}, cz)};
    struct Case {
        std::vector<SvOp> gates;
        std::vector<std::uint8_t> bits;
        std::string text;
    };
    // The number in BadGate is the position of the first refused gate: in the fifth case gate 0 is
    // fine and gate 1 names qubit 2 of a two-qubit circuit. The last two cases are a gate on no
    // qubits and a 2 x 2 matrix given for two qubits.
    const Case cases[] = {
        {bad, {0}, "BadOutput"},
        {bad, {0, 0, 0}, "BadOutput"},
        {{}, {0, 2}, "BadOutput"},
        {bad, two, "BadGate(0)"},
        {{op({0}, {1, 0, 0, 1}), op({2}, {1, 0, 0, 1})}, two, "BadGate(1)"},
        {{op({}, {1})}, two, "BadGate(0)"},
        {{op({0, 1}, {1, 0, 0, 1})}, two, "BadGate(0)"},
    };
    for (const Case& c : cases) {
        auto built = tn_build(2, c.gates, c.bits);
        ASSERT_FALSE(built);
        EXPECT_EQ(tn_error_text(built.error()), c.text);
    }
    EXPECT_EQ(tn_error_text(PlanMismatch{}), "PlanMismatch");
    // Zero qubits with zero output bits is a valid request. It gives a network without tensors or
    // indices, not an error.
    auto empty = tn_build(0, {}, {});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->tensors.empty());
    EXPECT_TRUE(empty->dims.empty());
}

TEST(TnBuild, DiagonalQubitsSplitOffAsCopies) {
    const std::vector<std::uint8_t> bits{0, 1};
    auto z = tn_build(2, std::vector<SvOp>{op({0, 1}, cz)}, bits).value();
    // inputs 0, 1; link 2, output 3 of qubit 0; core output 4 of qubit 1.
    ASSERT_EQ(z.tensors.size(), 6u);
    // The six tensors are two inputs, this copy tensor, the gate's core and two output
    // projections. The copy tensor is 1 where its three indices agree, so of its eight entries
    // just the first (000) and the last (111) are set.
    EXPECT_EQ(z.tensors[2].indices, (std::vector<std::uint32_t>{3, 0, 2}));
    EXPECT_EQ(z.tensors[2].data, complex_of({1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(z.tensors[3].indices, (std::vector<std::uint32_t>{2, 4, 1}));
    // The link comes first in the core, so the first four entries are the block for qubit 0 at 0,
    // the identity, and the last four the block for qubit 0 at 1, which is Z with its -1 at the
    // end.
    EXPECT_EQ(z.tensors[3].data, complex_of({1, 0, 0, 1, 1, 0, 0, -1}));
    EXPECT_EQ(z.coords[2], (std::pair<double, double>{0.5, 0.0}));
    EXPECT_EQ(z.tensors[5].data, complex_of({0, 1}));
    // The gate lists qubit 1 and then qubit 0, so qubit 0 is the control. It gets the same copy
    // tensor as in the CZ case, which shows that the split follows the diagonal qubit and not the
    // first listed one.
    auto x = tn_build(2, std::vector<SvOp>{op({1, 0}, cx_target_first)}, bits).value();
    // Target listed first: the control at position 1 splits off; the core holds I then X.
    EXPECT_EQ(x.tensors[2].indices, (std::vector<std::uint32_t>{3, 0, 2}));
    EXPECT_EQ(x.tensors[3].data, complex_of({1, 0, 0, 1, 0, 1, 1, 0}));
    // Swap is diagonal in neither qubit, so nothing splits off: two inputs, one gate tensor and
    // two outputs make five. The gate keeps its matrix unchanged, with the output indices before
    // the input indices.
    auto s = tn_build(2, std::vector<SvOp>{op({0, 1}, swap)}, bits).value();
    ASSERT_EQ(s.tensors.size(), 5u);
    EXPECT_EQ(s.tensors[2].indices, (std::vector<std::uint32_t>{2, 3, 0, 1}));
    EXPECT_EQ(s.tensors[2].data, complex_of(swap));
}

// Without gates the input state 0 meets the output projection directly, so the network shrinks to
// one scalar: 1 for bit 0 and 0 for bit 1. A zero amplitude still leaves a tensor behind, while an
// empty network stays empty.
TEST(TnSimplify, OneQubitNetworks) {
    for (std::uint8_t bit : {0, 1}) {
        const std::vector<std::uint8_t> bits{bit};
        auto net = tn_build(1, {}, bits).value();
        ASSERT_TRUE(tn_simplify(net));
        ASSERT_EQ(net.tensors.size(), 1u);
        EXPECT_TRUE(net.tensors[0].indices.empty());
        EXPECT_EQ(net.tensors[0].data, (std::vector<Cd>{bit == 0 ? Cd(1, 0) : Cd(0, 0)}));
    }
    TensorNetwork empty;
    ASSERT_TRUE(tn_simplify(empty));
    EXPECT_TRUE(empty.tensors.empty());
}

// The projections alone, then the rest: the simplification of the whole network. Amplitudes
// whose projected networks have the same index lists end with the same index lists; a last
// layer that mixes only 01 and 10 projects further for some output bits than for others.
TEST(TnSimplify, ProjectionsFirstAndTheShapesTheyFix) {
    const double h = 1.0 / std::sqrt(2.0);
    // Rows 00 and 11 have a single nonzero entry, while rows 01 and 10 have two each. A pair with
    // equal output bits therefore fixes both inputs of this gate, and a pair with different bits
    // does not.
    const std::vector<double> mix{1, 0, 0, 0, 0, 0.6, 0.8, 0, 0, -0.8, 0.6, 0, 0, 0, 0, 1};
    const std::uint32_t n = 8;
    std::vector<SvOp> ops;
    for (std::uint32_t q = 0; q < n; ++q) ops.push_back(op({q}, {h, h, h, -h}));
    for (std::uint32_t layer = 0; layer < 4; ++layer) {
        for (std::uint32_t q = layer % 2; q + 1 < n; q += 2) ops.push_back(op({q, q + 1}, cz));
        for (std::uint32_t q = 0; q < n; ++q) ops.push_back(op({q}, {0.6, 0.8, 0.8, -0.6}));
    }
    for (std::uint32_t q = 0; q + 1 < n; q += 2) ops.push_back(op({q, q + 1}, mix));
    std::vector<std::pair<std::vector<IndexList>, std::vector<IndexList>>> shapes;  // projected, simplified
    // Runs through all 256 outputs of the eight qubits, with bit q of the value as the output of
    // qubit q.
    for (std::uint32_t value = 0; value < (1u << n); ++value) {
        std::vector<std::uint8_t> bits(n);
        for (std::uint32_t q = 0; q < n; ++q) bits[q] = static_cast<std::uint8_t>((value >> q) & 1);
        auto whole = tn_build(n, ops, bits).value();
        // The copy has to be taken before tn_simplify, which changes its argument in place.
        auto stepped = whole;
        ASSERT_TRUE(tn_simplify(whole));
        tn_project_single_values(stepped);
        const std::vector<IndexList> projected = tn_index_lists(stepped);
        ASSERT_TRUE(tn_simplify(stepped));
        const std::vector<IndexList> simplified = tn_index_lists(whole);
        // This must stop the test on a difference, because the loop below uses the tensor
        // positions of one network to index the other.
        ASSERT_EQ(tn_index_lists(stepped), simplified) << value;
        for (std::size_t t = 0; t < whole.tensors.size(); ++t) EXPECT_EQ(stepped.tensors[t].data, whole.tensors[t].data) << value;
        EXPECT_GT(simplified.size(), 1u) << value;
        // The first output with a given projected shape records its simplified shape. Each later
        // output with that projected shape is compared with the record.
        const auto seen = std::find_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.first == projected; });
        if (seen == shapes.end()) {
            shapes.emplace_back(projected, simplified);
        } else {
            EXPECT_EQ(seen->second, simplified) << value;
        }
    }
    // The last layer has four gates, on the pairs 0-1, 2-3, 4-5 and 6-7. Each pair has either
    // equal or different output bits, which gives 2^4 = 16 shapes over the 256 outputs.
    EXPECT_EQ(shapes.size(), 16u);
}

TEST(TnContract, OuterScalarAndPermute) {
    const std::vector<std::uint64_t> dims{2, 2, 3};
    const Tensor a{{0}, {1, 2}}, b{{1}, {3, 4}}, s{{}, {Cd(0, 1)}};
    // With no shared index the result is the outer product, the left index varying slowest: 1*3,
    // 1*4, 2*3, 2*4.
    const Tensor outer = tn_contract_pair(a, b, dims, {}).value();
    EXPECT_EQ(outer.indices, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(outer.data, (std::vector<Cd>{3, 4, 6, 8}));
    const Tensor scaled = tn_contract_pair(s, a, dims, {}).value();
    EXPECT_EQ(scaled.indices, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(scaled.data, (std::vector<Cd>{Cd(0, 1), Cd(0, 2)}));
    // Index 0 has size 2 and index 2 has size 3, so this is a 2 x 3 matrix stored by rows.
    // Exchanging the indices reads it by columns: 1, 4, then 2, 5, then 3, 6.
    const Tensor m{{0, 2}, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(tn_permute(m, std::vector<std::uint32_t>{0, 2}, dims), m.data);
    EXPECT_EQ(tn_permute(m, std::vector<std::uint32_t>{2, 0}, dims), (std::vector<Cd>{1, 4, 2, 5, 3, 6}));
    // A zero on the left hides a NaN on the right.
    const Tensor zero{{0}, {0, 1}}, nan{{0}, {std::nan(""), 2}};
    // Index 0 is shared and summed. Plain arithmetic would make 0 * NaN a NaN and spoil the sum,
    // so the zero term has to be skipped, leaving 1 * 2 = 2.
    EXPECT_EQ(tn_contract_pair(zero, nan, dims, {}).value().data, (std::vector<Cd>{2}));
}

TEST(TnContract, LargeProductSameOnEveryThreadCount) {
    // 2^22 multiply-adds with 64 rows: split over threads unless serial.
    std::vector<std::uint64_t> dims(3);
    dims = {64, 256, 256};
    Tensor a{{0, 1}, std::vector<Cd>(64 * 256)}, b{{1, 2}, std::vector<Cd>(256 * 256)};
    // Uneven values make rounding depend on the order of the additions. As the results are
    // compared exactly below, the split must add the terms of an entry in the same order as the
    // serial product.
    for (std::size_t i = 0; i < a.data.size(); ++i) a.data[i] = Cd(std::sin(double(i)), std::cos(0.5 * double(i)));
    for (std::size_t i = 0; i < b.data.size(); ++i) b.data[i] = Cd(std::cos(double(i)), std::sin(0.3 * double(i)));
    // Four processors whatever the machine has, and the threads counted: a split that never
    // happened would compare the serial product with itself.
    const std::uint64_t before = sv_threads_started_here();
    Tensor parallel;
    {
        const SvProcessorOverride four(4);
        parallel = tn_contract_pair(a, b, dims, {}).value();
    }
    EXPECT_EQ(sv_threads_started_here() - before, 4u);
    Tensor serial;
    std::uint64_t serial_threads = 1;
    // The worker's thread count is read without a starting value, so it has to begin at zero in a
    // new thread. Presetting serial_threads to 1 keeps the check from passing when the worker has
    // not written it.
    std::thread worker([&] {
        const SvProcessorOverride four(4);
        set_serial_contraction();
        serial = tn_contract_pair(a, b, dims, {}).value();
        serial_threads = sv_threads_started_here();
    });
    // The worker writes serial and serial_threads by reference, so both may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(serial_threads, 0u);
    EXPECT_EQ(parallel.data, serial.data);
}

TEST(TnPlan, EvaluationAndSlicing) {
    // A chain 0 - 1 - 2 of tensors over indices 0..3.
    const std::vector<IndexList> tensors{{0, 1}, {1, 2}, {2, 3}};
    const std::vector<std::uint64_t> dims{2, 2, 2, 2};
    // A step's result takes the next free number after the inputs: with three tensors, the result
    // of step 0 is tensor 3, which step 1 joins with tensor 2.
    const std::vector<Step> steps{{0, 1}, {3, 2}};
    PlanContext context{SearchSettings{}, tensors, dims, {}};
    const ContractionPlan plain = tn_evaluate_plan(context, steps);
    // A step costs the product of the sizes of the indices it touches. The first touches 0, 1 and
    // 2, the second 0, 2 and 3, so each costs 2^3 = 8.
    EXPECT_EQ(plain.multiply_adds, 8.0 + 8.0);
    EXPECT_EQ(plain.largest_tensor, 4.0);
    EXPECT_EQ(plain.slices, 1.0);
    EXPECT_TRUE(plain.sliced.empty());
    // With no steps the largest tensor is the largest input, here two indices of size 2.
    const ContractionPlan none = tn_evaluate_plan(context, {});
    EXPECT_EQ(none.multiply_adds, 0.0);
    EXPECT_EQ(none.largest_tensor, 4.0);
    context.settings.size_limit = 2.0;
    const ContractionPlan sliced = tn_evaluate_plan(context, steps);
    EXPECT_LE(sliced.largest_tensor, 2.0);
    EXPECT_GE(sliced.slices, 2.0);
    // Even a scalar has size 1, so this limit cannot be met. Slicing has to end once the four
    // indices are used up instead of looping on.
    context.settings.size_limit = 0.5;
    EXPECT_EQ(tn_evaluate_plan(context, steps).sliced.size(), 4u);  // every index, one per round
}

TEST(TnPlan, TenThousandTensorSweep) {
    std::vector<IndexList> tensors;
    const std::uint32_t n = 10000;
    for (std::uint32_t i = 0; i < n; ++i) {
        IndexList legs;
        if (i > 0) legs.push_back(i - 1);
        if (i + 1 < n) legs.push_back(i);
        tensors.push_back(legs);
    }
    const std::vector<std::uint64_t> dims(n, 2);
    std::vector<std::uint64_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    const std::vector<Step> steps = tn_plan_from_order(order);
    ASSERT_EQ(steps.size(), n - 1u);
    const ContractionPlan plan = tn_evaluate_plan({SearchSettings{}, tensors, dims, {}}, steps);
    EXPECT_EQ(plan.largest_tensor, 4.0);
    // The running tensor has one leg and each inner tensor two, so a step touches two indices and
    // costs 4. Of the 9999 steps all but the last are like that: 4 * 9998 + 2 = 39994.
    EXPECT_EQ(plan.multiply_adds, 4.0 * (n - 2) + 2.0);  // the last step touches one index
}

TEST(TnSlices, DigitsMismatchAndSaturation) {
    TensorNetwork net;
    net.dims = {2, 3};
    net.tensors = {{{0, 1}, {1, 2, 3, 4, 5, 6}}};
    ContractionPlan plan;
    plan.sliced = {0, 1};
    const std::vector<std::uint64_t> sliced_dims{2, 3};
    std::vector<SliceSlot> slots(3);
    // The three slots take slices 4, 5 and 6. There are just 2 * 3 = 6 slices, so the digits of
    // slice 6 wrap round to those of slice 0. The last sliced index varies fastest.
    ASSERT_TRUE(tn_run_slices(slots, {&net, &plan, sliced_dims}, 4, false));
    // Slice 4: digits (1, 1) -> entry 5; slice 5: (1, 2) -> 6; slice 6: (0, 0) -> 1.
    EXPECT_EQ(std::get<Tensor>(slots[0]).data, (std::vector<Cd>{5}));
    EXPECT_EQ(std::get<Tensor>(slots[1]).data, (std::vector<Cd>{6}));
    EXPECT_EQ(std::get<Tensor>(slots[2]).data, (std::vector<Cd>{1}));
    // Contracting a tensor with itself is not a valid step. The run itself still succeeds and the
    // error goes into the slot, so callers have to look at each slot as well as at the return
    // value.
    plan.steps = {{0, 0}};
    std::vector<SliceSlot> one(1);
    ASSERT_TRUE(tn_run_slices(one, {&net, &plan, sliced_dims}, 0, false));
    EXPECT_TRUE(std::holds_alternative<TnError>(one[0]));
    TensorNetwork empty;
    ContractionPlan no_steps;
    ASSERT_TRUE(tn_run_slices(one, {&empty, &no_steps, {}}, 0, false));
    EXPECT_TRUE(std::holds_alternative<TnError>(one[0]));
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so these
    // values have to be caught before the cast. In range, the fraction is cut off.
    EXPECT_EQ(saturating_u64(std::nan("")), 0u);
    EXPECT_EQ(saturating_u64(-4.0), 0u);
    EXPECT_EQ(saturating_u64(1e300), ~std::uint64_t{0});
    EXPECT_EQ(saturating_u64(85.3), 85u);
}

}  // namespace
}  // namespace vop::tn

namespace vop::tn {
namespace {

TEST(TnReconfigure, FindsTheCheapOrderOfABadSweep) {
    // A star of three tensors on one wide hub: the sweep joins the two big outer tensors first.
    const std::vector<IndexList> tensors{{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4}, {1, 5}};
    const std::vector<std::uint64_t> dims(8, 2);
    PlanContext context{SearchSettings{}, tensors, dims, {}};
    // Joining tensors 0 and 1 first touches all eight indices, and so do the two later steps: 3 *
    // 256 = 768 multiply-adds. Joining tensor 0 with 2, then 3, then 1 takes 32 + 32 + 64 = 128.
    const ContractionPlan sweep = tn_evaluate_plan(context, std::vector<Step>{{0, 1}, {4, 2}, {5, 3}});
    const ContractionPlan better = tn_reconfigure(context, sweep);
    EXPECT_LT(better.total(), sweep.total());
    EXPECT_EQ(better.steps.size(), 3u);
    // Already optimal: unchanged.
    EXPECT_EQ(tn_reconfigure(context, better).steps, better.steps);
    const ContractionPlan none = tn_evaluate_plan({SearchSettings{}, std::vector<IndexList>{{}}, dims, {}}, {});
    EXPECT_TRUE(tn_reconfigure({SearchSettings{}, std::vector<IndexList>{{}}, dims, {}}, none).steps.empty());
}

TEST(TnReconfigure, DeepSweepIsWalkedWithoutRecursion) {
    const std::uint32_t n = 10000;
    std::vector<IndexList> tensors;
    for (std::uint32_t i = 0; i < n; ++i) {
        IndexList legs;
        if (i > 0) legs.push_back(i - 1);
        if (i + 1 < n) legs.push_back(i);
        tensors.push_back(legs);
    }
    const std::vector<std::uint64_t> dims(n, 2);
    std::vector<std::uint64_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
    // Three-leaf subtrees keep the programme small; the walks still cover the whole tree.
    SearchSettings settings;
    // The sweep is a tree 9999 steps deep, so a walk that called itself per level would need about
    // as many stack frames.
    settings.reconfigure_leaves = 3;
    PlanContext context{settings, tensors, dims, {}};
    const ContractionPlan sweep = tn_evaluate_plan(context, tn_plan_from_order(order));
    const ContractionPlan after = tn_reconfigure(context, sweep);
    EXPECT_LE(after.total(), sweep.total());
    EXPECT_EQ(after.steps.size(), n - 1u);
}

TEST(TnKeepBest, FourCheapestInOrder) {
    std::vector<ContractionPlan> pool;
    for (double cost : {5.0, 3.0, 3.0, 9.0, 1.0, 9.0}) {
        ContractionPlan p;
        p.multiply_adds = cost;
        // The second number of the step is the pool size at insertion and serves as a tag. The two
        // plans of cost 3 get 1 and 2, which tells them apart after sorting.
        p.steps = {{static_cast<std::uint64_t>(cost), static_cast<std::uint64_t>(pool.size())}};
        // After four plans the pool holds 3, 3, 5, 9. Cost 1 then pushes out the 9, and the last 9
        // finds no place.
        tn_keep_best(pool, p);
    }
    ASSERT_EQ(pool.size(), 4u);
    EXPECT_EQ(pool[0].multiply_adds, 1.0);
    EXPECT_EQ(pool[1].multiply_adds, 3.0);
    EXPECT_EQ(pool[1].steps[0].second, 1u);  // the older of two equal totals first
    EXPECT_EQ(pool[3].multiply_adds, 5.0);
}

}  // namespace
}  // namespace vop::tn

namespace vop::tn {
namespace {

TEST(TnTrials, SeedsReproduceAndNeverWorsenTheSeedPlan) {
    const std::vector<IndexList> tensors{{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const std::vector<std::uint64_t> dims(8, 2);
    SearchSettings settings;
    settings.trials = 6;
    const PlanContext context{settings, tensors, dims, {}};
    // The seed plan joins the two four-leg tensors first, although they share no index, which
    // builds a tensor of 2^8 = 256 entries. That leaves the search plenty to improve.
    const std::vector<std::vector<Step>> seeds{{{0, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}}};
    const ContractionPlan a = tn_search_trials(context, seeds), b = tn_search_trials(context, seeds);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_LE(a.total(), tn_evaluate_plan(context, seeds[0]).total());
    const std::vector<Step> annealed = tn_anneal_tree(context, dims, seeds[0], 7);
    EXPECT_EQ(annealed.size(), 5u);
    EXPECT_LE(tn_evaluate_plan(context, annealed).total(), tn_evaluate_plan(context, seeds[0]).total());
    // With no trials and no seed plans the search still has to return a complete plan, five steps
    // for six tensors.
    settings.trials = 0;
    settings.reconfigure_leaves = 2;
    EXPECT_EQ(tn_search_trials({settings, tensors, dims, {}}, {}).steps.size(), 5u);
}

}  // namespace
}  // namespace vop::tn
