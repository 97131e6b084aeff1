// Amplitudes by contraction against the state vector, and the same plan on any thread count.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/run_test_support.hpp"
#include "run/tensor_network.hpp"
#include "sim/mps/mps_test_support.hpp"
#include "sim/statevector/drivers.hpp"

namespace vop::tn {
namespace {

// Tests take these settings as a base and then override single fields, such as builder, size_limit
// or trials.
SearchSettings quick() {
    SearchSettings settings;
    settings.trials = 8;
    return settings;
}

// Compares amplitudes at pseudo-random basis states with the dense state vector. The draw is
// seeded with n, so a given width meets the same indices on every run. The dense state holds 2^n
// amplitudes, which keeps n small. A failed ASSERT leaves only this helper, and the calling test
// goes on.
void expect_matches(std::uint32_t n, const std::vector<SvOp>& ops, std::uint64_t restarts, const SearchSettings& settings,
                    std::uint64_t samples, const std::string& what) {
    const StateVector dense = mps_test::dense_state(n, ops);
    std::uint64_t pick = n;
    for (std::uint64_t k = 0; k < samples; ++k) {
        const std::uint64_t i = splitmix64_next(pick) % (std::uint64_t{1} << n);
        // The last argument is the job's memory in bytes, here 2^32.
        auto got = run::tn_amplitude(n, ops, mps_test::bits_of(i, n), restarts, settings, std::uint64_t{1} << 32);
        ASSERT_TRUE(got) << got.error();
        // The absolute value is taken of the complex difference, so a wrong phase fails as well as
        // a wrong magnitude.
        EXPECT_NEAR(std::abs(got->value - mps_test::dense_amplitude(dense, i)), 0.0, 1e-10) << what << " " << i;
    }
}

TEST(TnAmplitude, RandomCircuitsMatchTheStateVector) {
    expect_matches(12, mps_test::random_circuit(12, 5, true, 1), 2, quick(), 3, "1-D");
    expect_matches(14, mps_test::random_circuit(14, 3, false, 2), 2, quick(), 3, "any pairs");
}

// The amplitudes of one job share their network's shape: the order is searched once and serves
// them all, each still equal to the state vector's.
TEST(TnAmplitude, OneSearchServesTheJobsAmplitudes) {
    const std::uint32_t n = 10;
    const std::vector<SvOp> ops = mps_test::random_circuit(n, 6, true, 5);
    const StateVector dense = mps_test::dense_state(n, ops);
    // Starts empty; the first call fills it and the later ones reuse it.
    std::optional<run::TnOrder> order;
    // Only the output bits differ between these calls, from all zeros (0) to all ones (1023), so
    // the shape of the network stays the same.
    for (const std::uint64_t i : {0ull, 5ull, 1023ull, 512ull}) {
        auto got = run::tn_amplitude(n, ops, mps_test::bits_of(i, n), 2, quick(), std::uint64_t{1} << 32, &order);
        ASSERT_TRUE(got) << got.error();
        EXPECT_NEAR(std::abs(got->value - mps_test::dense_amplitude(dense, i)), 0.0, 1e-10) << i;
        ASSERT_TRUE(order);
        EXPECT_EQ(order->searches, 1u) << i;
    }
    // A network of another shape searches again.
    const std::vector<SvOp> other = mps_test::random_circuit(n, 3, false, 6);
    // The order found for the first circuit is passed in again on purpose: it must not be used for
    // this network, and the search count has to rise to 2.
    auto again = run::tn_amplitude(n, other, mps_test::bits_of(3, n), 2, quick(), std::uint64_t{1} << 32, &order);
    ASSERT_TRUE(again) << again.error();
    EXPECT_NEAR(std::abs(again->value - mps_test::dense_amplitude(mps_test::dense_state(n, other), 3)), 0.0, 1e-10);
    EXPECT_EQ(order->searches, 2u);
}

TEST(TnAmplitude, TwoDimensionalGrid) {
    // A 4 x 4 grid: layers of gates along rows, then along columns.
    std::uint64_t state = 9;
    std::vector<SvOp> ops;
    for (int layer = 0; layer < 4; ++layer) {
        for (std::uint32_t q = 0; q < 16; ++q) ops.push_back({{q}, mps_test::random_unitary(2, state)});
        // Even layers join columns 0-1 and 2-3 within each row, odd layers rows 0-1 and 2-3 within
        // each column. The parity tests also keep the partner on the grid: the last vertical pair
        // is 11 and 15.
        for (std::uint32_t q = 0; q < 16; ++q) {
            const std::uint32_t r = q / 4, c = q % 4;
            if (layer % 2 == 0 && c % 2 == 0) ops.push_back({{q, q + 1}, mps_test::random_unitary(4, state)});
            if (layer % 2 == 1 && r % 2 == 0) ops.push_back({{q, q + 4}, mps_test::random_unitary(4, state)});
        }
    }
    expect_matches(16, ops, 2, quick(), 2, "2-D");
}

TEST(TnAmplitude, BisectionPlansMatchTheStateVector) {
    SearchSettings bisection = quick();
    // Builder 2 is the bisection builder; the other settings stay as in quick().
    bisection.builder = 2;
    expect_matches(12, mps_test::random_circuit(12, 5, true, 11), 2, bisection, 2, "1-D");
    expect_matches(16, mps_test::random_circuit(16, 4, false, 12), 2, bisection, 2, "any pairs");
    bisection.reconfigure_leaves = 2;  // the builder's own trees, unrefined
    expect_matches(14, mps_test::random_circuit(14, 6, true, 13), 1, bisection, 2, "unrefined");
}

TEST(TnAmplitude, ControlledGates) {
    // The opening h on every qubit matters: from all zeros every control would read 0 and the
    // controlled gates would leave the state alone.
    const auto job = run_test::job_of(
        "OPENQASM 3.0; include \"stdgates.inc\"; qubit[8] q; for int i in [0:7] { h q[i]; } ccx q[0], q[3], q[5]; "
        "cp(0.7) q[1], q[6]; crx(1.1) q[7], q[2]; cz q[4], q[0]; ctrl @ ctrl @ x q[1], q[2], q[7]; cswap q[3], q[4], q[6]; "
        "rz(0.3) q[5]; cy q[5], q[1]; ccx q[6], q[7], q[0];");
    auto ops = job.program.sv_ops();
    ASSERT_TRUE(ops);
    expect_matches(8, *ops, 4, quick(), 6, "controlled");
}

TEST(TnAmplitude, SlicedPlanGivesTheUnslicedAmplitude) {
    const auto ops = mps_test::random_circuit(10, 6, true, 4);
    const std::vector<std::uint8_t> bits = mps_test::bits_of(77, 10);
    auto whole = run::tn_amplitude(10, ops, bits, 2, quick(), std::uint64_t{1} << 32);
    SearchSettings limited = quick();
    // No tensor may exceed eight entries, so the plan has to fix some indices and add up the
    // contractions for their values. The circuit, the bits and the restarts are the same as in the
    // whole run, so the two sums must agree.
    limited.size_limit = 8.0;
    auto sliced = run::tn_amplitude(10, ops, bits, 2, limited, std::uint64_t{1} << 32);
    ASSERT_TRUE(whole);
    ASSERT_TRUE(sliced);
    EXPECT_GT(sliced->plan.slices, 1.0);
    EXPECT_LE(sliced->plan.largest_tensor, 8.0);
    EXPECT_NEAR(std::abs(whole->value - sliced->value), 0.0, 1e-12);
}

TEST(TnAmplitude, SamePlanOnOneAndEightThreads) {
    const auto ops = mps_test::random_circuit(10, 4, false, 6);
    const std::vector<std::uint8_t> bits = mps_test::bits_of(5, 10);
    for (std::uint8_t builder : {0, 2}) {
        SearchSettings settings = quick();
        settings.builder = builder;
        settings.trials = 12;  // the default mode's choice draw starts at trial 8
        std::optional<run::TnAmplitude> one, eight;
        {
            // The override lives only inside this block, so the two runs do not overlap in their
            // processor counts.
            SvProcessorOverride single(1);
            one = run::tn_amplitude(10, ops, bits, 8, settings, std::uint64_t{1} << 32).value();
        }
        {
            SvProcessorOverride many(8);
            eight = run::tn_amplitude(10, ops, bits, 8, settings, std::uint64_t{1} << 32).value();
        }
        EXPECT_EQ(one->plan.steps, eight->plan.steps) << int(builder);
        EXPECT_EQ(one->plan.sliced, eight->plan.sliced) << int(builder);
        // Equality is exact here, not within a tolerance. Floating-point addition depends on its
        // order, so the slices must be summed in an order that does not vary with the number of
        // threads.
        EXPECT_EQ(one->value, eight->value) << int(builder);
    }
}

TEST(TnAmplitude, MemoryRefusalAndThreadCounts) {
    const auto ops = mps_test::random_circuit(10, 6, true, 4);
    // Sixteen bytes hold just one double-precision complex number, so the plan's largest tensor
    // cannot fit. The checks below leave the exponent open, as it depends on the plan found.
    auto refused = run::tn_amplitude(10, ops, mps_test::bits_of(0, 10), 1, quick(), 16);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("the contraction's largest tensor holds 2^")) << refused.error();
    EXPECT_TRUE(refused.error().ends_with(
        " entries, more than this job's memory of 16 bytes; ask for fewer qubits or a shallower circuit [J011]"))
        << refused.error();
    // A large tensor lowers the thread count: 2^20 entries allow 85 threads and 2^26 only one.
    // With a small tensor the smaller of the last two arguments decides, so 3 and 2 give 2, and
    // the result is at least 1 in each case.
    EXPECT_EQ(run::slice_thread_count(1048576.0, 1000, 1000), 85u);
    EXPECT_EQ(run::slice_thread_count(67108864.0, 1000, 1000), 1u);
    EXPECT_EQ(run::slice_thread_count(1e-300, 5, 16), 5u);  // a tiny tensor saturates the count
    EXPECT_EQ(run::slice_thread_count(0.0, 3, 2), 2u);
    EXPECT_EQ(run::slice_thread_count(4.0, 1, 8), 1u);
}

TEST(TnAmplitude, PathRestartsOption) {
    // Non-negative integers are clamped to the range 1 to 64, so 0 becomes 1 and 1000 becomes 64.
    // A negative number, a fraction or a string is not clamped but replaced by the default 8, the
    // value a missing key also gets.
    const std::pair<Json, std::uint64_t> cases[] = {{0, 1}, {1000, 64}, {-3, 8}, {2.5, 8}, {"8", 8}, {5, 5}};
    for (const auto& [given, applied] : cases) {
        EXPECT_EQ(run::path_restarts_option(Json{{"path_restarts", given}}), applied) << given;
    }
    EXPECT_EQ(run::path_restarts_option(Json::object()), 8u);
}

}  // namespace
}  // namespace vop::tn
