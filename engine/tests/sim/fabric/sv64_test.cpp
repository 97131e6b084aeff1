/*
 * Follows a circuit through the two stages of a partitioned run: build_launches turns gates into
 * one-qubit, diagonal or dense launches on bits of the amplitude index, and run_partitioned
 * applies them to a state split over several runners. Qubit 0 is the top bit of the index, so the
 * lowest-numbered qubits are the ones that choose a partition. A launch on such a bit first needs
 * an exchange, and the order of the amplitudes is restored at the end. Further tests pin refusals,
 * the threads used and equality with the plain run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "sim/fabric/fabric_test_members.hpp"
#include "sim/statevector/sv_test_support.hpp"
#include "sim/fabric/sv64.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/runs.hpp"

namespace {

using vop::Launch;
using vop::SvComplex;
using vop::SvOp;

// Tests compare amplitudes with this very double and no tolerance, which works because the start
// amplitude 1 times h is exactly h.
const double h = 1.0 / std::sqrt(2.0);

SvOp hadamard(std::uint32_t q) { return vop::one_qubit_op(q, {h, 0}, {h, 0}, {h, 0}, {-h, 0}); }

// At the default fusion of 1 gates are not merged, so a test can match launches to operations by
// position. The launches are empty if a gate was refused, which the EXPECT reports without ending
// the caller.
std::vector<Launch> launches_of(std::uint32_t n, const std::vector<SvOp>& ops, std::uint32_t fusion = 1) {
    vop::LaunchList built = vop::build_launches(n, ops, fusion);
    EXPECT_FALSE(built.bad_gate.has_value());
    return built.launches;
}

// A null member is a processor partition.
std::vector<const vop::FabricMember*> cpus(std::size_t count) { return std::vector<const vop::FabricMember*>(count, nullptr); }

TEST(BuildLaunches, ChoosesTheFormOfEachOperation) {
    const auto launches = launches_of(3, {hadamard(0), vop::pauli_op(1, 3),
                                          SvOp{{2, 0}, std::vector<SvComplex>(16, SvComplex{0.25, 0.0})}});
    ASSERT_EQ(launches.size(), 3u);
    const auto& one = std::get<vop::OneLaunch>(launches[0]);
    EXPECT_EQ(one.mask, 4u);  // qubit 0 of 3 is bit 2
    EXPECT_EQ(one.matrix[3], (SvComplex{-h, 0}));
    // The second gate's matrix has nonzero entries on its diagonal alone, so two entries are
    // enough. Qubit 1 of 3 is the middle bit, number 1 from either end.
    const auto& diagonal = std::get<vop::DiagonalLaunch>(launches[1]);
    EXPECT_EQ(diagonal.bits, std::vector<std::uint32_t>{1});
    EXPECT_EQ(diagonal.entries, (std::vector<SvComplex>{{1, 0}, {-1, 0}}));
    // Qubits {2, 0} are bits 0 and 2, and the bits are listed in ascending order. The offsets keep
    // the gate's own order instead, with its first qubit as the high bit of the matrix index:
    // index 1 sets qubit 0 and lands on 4, index 2 sets qubit 2 and lands on 1, and index 3 gives
    // 5.
    const auto& dense = std::get<vop::DenseLaunch>(launches[2]);
    EXPECT_EQ(dense.bits, (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(dense.offsets, (std::vector<std::uint64_t>{0, 4, 1, 5}));
    EXPECT_EQ(vop::launch_bits(launches[0]), std::vector<std::uint32_t>{2});
    EXPECT_EQ(vop::launch_bits(launches[2]), (std::vector<std::uint32_t>{0, 2}));
}

TEST(BuildLaunches, RefusesOperationsAtTheirPositions) {
    // The second operation names qubit 1 twice. Its index is reported, and the launch for the good
    // first gate is dropped too, so a caller never gets half a circuit.
    const vop::LaunchList repeated = vop::build_launches(3, std::vector<SvOp>{hadamard(0), SvOp{{1, 1}, std::vector<SvComplex>(16)}}, 3);
    ASSERT_TRUE(repeated.bad_gate.has_value());
    EXPECT_EQ(repeated.bad_gate->index, 1u);
    EXPECT_TRUE(repeated.launches.empty());

    SvOp seven;
    for (std::uint32_t q = 0; q < 7; ++q) seven.qubits.push_back(q);
    // Seven qubits need a matrix of 128 x 128 = 2^14 entries. The size is right, so the refusal is
    // about the width.
    seven.matrix.assign(std::size_t{1} << 14, SvComplex{});
    const vop::LaunchList wide = vop::build_launches(8, std::vector<SvOp>{hadamard(7), seven}, 3);
    ASSERT_TRUE(wide.bad_gate.has_value());
    EXPECT_EQ(vop::bad_gate_text(*wide.bad_gate), "BadGate(0)");  // the fused list holds the 7-qubit op first
}

TEST(CpuApplyLaunches, ADiagonalEntryOfOneLeavesItsAmplitudesUntouched) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> re{inf, inf}, im{0.0, 0.0};
    // Multiplying by the first entry would compute inf * -0.0, a NaN, for the imaginary part. An
    // unchanged 0.0 in im[0] therefore shows that an entry equal to one is skipped, and that its
    // -0.0 still counts as zero.
    const std::vector<Launch> launches{vop::DiagonalLaunch{{0}, {{1.0, -0.0}, {2.0, 0.0}}}};
    vop::cpu_apply_launches(re, im, launches);
    EXPECT_EQ(re[0], inf);
    EXPECT_EQ(im[0], 0.0);
    EXPECT_EQ(re[1], inf);
    EXPECT_TRUE(std::isnan(im[1]));  // inf * 0 in the imaginary part
}

TEST(RunPartitioned, ExchangesAPartitionBitAndRestoresTheOrder) {
    // In a 4-qubit state over two partitions, bit 3 selects the partition and bits 0 to 2 are
    // local. Qubit 0 is bit 3, so its gate pairs amplitudes from different partitions and needs
    // one exchange.
    const auto run = vop::run_partitioned(4, launches_of(4, {hadamard(0)}), cpus(2));
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->partition_bits, 1u);
    EXPECT_EQ(run->local_bits, 3u);
    EXPECT_EQ(run->segments, 1u);
    EXPECT_EQ(run->exchanges, 1u);
    EXPECT_EQ(run->state.re[0], h);
    // Index 8 is bit 3 set. Had the exchanged bits stayed swapped, this amplitude would sit at
    // another index.
    EXPECT_EQ(run->state.re[8], h);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i != 0 && i != 8) {
            EXPECT_EQ(run->state.re[i], 0.0) << i;
        }
    }

    // Qubits 3 and 2 are bits 0 and 1, local to a partition, so both gates fit in one segment
    // without an exchange.
    const auto local = vop::run_partitioned(4, launches_of(4, {hadamard(3), hadamard(2)}), cpus(2));
    ASSERT_TRUE(local.ok());
    EXPECT_EQ(local->segments, 1u);
    EXPECT_EQ(local->exchanges, 0u);

    // No launches is valid input and returns the start state, with amplitude 1 at index 0.
    const auto empty = vop::run_partitioned(3, {}, cpus(2));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->segments, 0u);
    EXPECT_EQ(empty->exchanges, 0u);
    EXPECT_EQ(empty->state.re, (std::vector<double>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RunPartitioned, RefusesWithItsMessages) {
    SvOp three{{0, 1, 2}, std::vector<SvComplex>(64, SvComplex{0.1, 0.0})};
    struct Case {
        std::uint32_t n;
        std::vector<Launch> launches;
        std::size_t partitions;
        const char* message;
    };
    // The last five cases are launches that build_launches would not produce: mask 8 is bit 3 of a
    // 3-bit index, mask 3 sets two bits, one diagonal entry is too few for one bit, the bits {1,
    // 0} descend, and offset 4 should be 3 for bits 0 and 1.
    const Case cases[] = {
        {4, {}, 3, "3 partitions: a partitioned state takes a power of two of them, at least two"},
        {4, {}, 1, "1 partitions: a partitioned state takes a power of two of them, at least two"},
        {2, {}, 4, "4 partitions of a 2-qubit state leave no qubit in a partition"},
        {3, launches_of(3, {three}), 2, "a gate on 3 qubits is wider than a partition's 2"},
        {3, {vop::OneLaunch{8, {}}}, 2, "a launch acts outside the state"},
        {3, {vop::OneLaunch{3, {}}}, 2, "a launch acts outside the state"},
        {3, {vop::DiagonalLaunch{{0}, {{1, 0}}}}, 2, "a launch acts outside the state"},
        {3, {vop::DenseLaunch{{1, 0}, {0, 1, 2, 3}, std::vector<SvComplex>(16)}}, 2, "a launch acts outside the state"},
        {3, {vop::DenseLaunch{{0, 1}, {0, 1, 2, 4}, std::vector<SvComplex>(16)}}, 2, "a launch acts outside the state"},
    };
    for (const Case& c : cases) {
        const auto run = vop::run_partitioned(c.n, c.launches, cpus(c.partitions));
        ASSERT_FALSE(run.ok()) << c.message;
        EXPECT_EQ(run.error(), c.message);
    }
}

// Random circuits of one- to three-qubit gates, diagonal ones among them.
std::vector<SvOp> random_circuit(std::uint32_t n, std::size_t count, std::uint64_t seed) {
    // A fixed seed keeps the circuit the same from run to run.
    sv_test::Lcg g(seed);
    std::vector<SvOp> ops;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t k = 1 + g.below(3);
        ops.push_back(sv_test::random_op(n, k, g, g.below(4) == 0));
    }
    return ops;
}

TEST(RunPartitioned, GivesTheBitsOfThePlainRun) {
    const std::uint32_t n = 9;
    const std::vector<SvOp> ops = random_circuit(n, 60, 17);
    const vop::FabricMember a = fabric_test::member("local/gpu-a", "gpu-a", 20);
    const vop::FabricMember b = fabric_test::member("local/gpu-b", "gpu-b", 20);
    // Fusion 1 leaves gates as they are and 3 merges them, so both kinds of launch list cross the
    // partitions. The plain run has to use the same fusion for the bits to agree.
    for (std::uint32_t fusion : {1u, 3u}) {
        vop::StateVector plain = vop::state_vector_new(n).value();
        ASSERT_TRUE(vop::sv_run(plain, ops, fusion).ok());
        const std::vector<Launch> launches = launches_of(n, ops, fusion);
        // Eight partitions leave 9 - 3 = 6 local bits, still enough for three-qubit gates. The
        // last layout mixes two members with the processor and gives one member two partitions.
        const std::vector<std::vector<const vop::FabricMember*>> layouts = {
            cpus(2), cpus(4), cpus(8), {&a, nullptr}, {&a, &b, nullptr, &a}};
        for (const auto& layout : layouts) {
            const auto run = vop::run_partitioned(n, launches, layout);
            ASSERT_TRUE(run.ok()) << run.error();
            sv_test::expect_same_bits(run->state, plain);
            // Without an exchange the equality above would say nothing about moving amplitudes
            // between partitions.
            EXPECT_GT(run->exchanges, 0u);
        }
    }
}

TEST(RunPartitioned, RunsOneThreadPerDistinctRunner) {
    const std::vector<Launch> launches = launches_of(5, {hadamard(0), hadamard(4)});
    const vop::FabricMember a = fabric_test::member("local/gpu-a", "gpu-a", 20);
    // A second object with the same id as `a`. Runners are told apart by id and not by address, so
    // both partitions go to the first object's device and this one's is never called.
    const vop::FabricMember a_again = fabric_test::member("local/gpu-a", "gpu-a", 20);
    ASSERT_TRUE(vop::run_partitioned(5, launches, std::vector<const vop::FabricMember*>{&a, &a_again}).ok());
    // A single distinct runner does its work on the calling thread, without a new one.
    EXPECT_EQ(fabric_test::device_of(a).threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(fabric_test::device_of(a_again).calls(), 0);

    const vop::FabricMember b = fabric_test::member("local/gpu-b", "gpu-b", 20);
    const vop::FabricMember c = fabric_test::member("local/gpu-c", "gpu-c", 20);
    ASSERT_TRUE(vop::run_partitioned(5, launches, std::vector<const vop::FabricMember*>{&b, &c}).ok());
    const auto tb = fabric_test::device_of(b).threads();
    const auto tc = fabric_test::device_of(c).threads();
    // With two distinct runners neither works on the calling thread, and their sets of thread ids
    // differ.
    EXPECT_EQ(tb.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(tc.count(std::this_thread::get_id()), 0u);
    EXPECT_NE(tb, tc);
}

TEST(RunPartitioned, ARunnerMessageEndsTheRun) {
    // The failing member holds the second partition, so the processor's success on the first does
    // not save the run. The error names the member by its key and has no "fabric:" prefix or code,
    // which run_statevector_on_fabric adds.
    const vop::FabricMember failing = fabric_test::member("local/gpu-a", "gpu-a", 20, false, "out of device memory");
    const auto run = vop::run_partitioned(4, launches_of(4, {hadamard(3)}), std::vector<const vop::FabricMember*>{nullptr, &failing});
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), "gpu-a failed during the run: out of device memory");
}

}  // namespace
