/*
 * Runs whole state-vector jobs through run_statevector_on_fabric and compares the final state bit
 * for bit with a plain sv_run of the same operations. Most placements are built by hand, so a test
 * can choose which members run, in which order and with which failures, without going through
 * placement's checks. The other half of the tests is about the record: which fields it has and in
 * what order, who ran the job, who failed before and the sentence that explains it. A requested
 * accelerator that fails gives way to the next candidate, while a member chosen by measurement
 * gives way to the CPU.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/statevector/sv_test_support.hpp"
#include "sim/fabric/run.hpp"
#include "sim/fabric/fabric_test_members.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/runs.hpp"

namespace {

using Json = nlohmann::ordered_json;
using vop::FabricOption;
using vop::FabricPlacement;

// The generator starts from a fixed seed, so equal arguments give the same 24 operations and a
// failure can be repeated. Gates act on one up to `widest` qubits; the default of 3 stays within
// what members without wide kernels can run.
std::vector<vop::SvOp> circuit(std::uint32_t n, std::uint32_t widest = 3) {
    sv_test::Lcg g(5);
    std::vector<vop::SvOp> ops;
    for (int i = 0; i < 24; ++i) ops.push_back(sv_test::random_op(n, 1 + g.below(widest), g));
    return ops;
}

// The reference that fabric runs must match. Fusion has to equal that of the run under test,
// because grouping gates differently can round differently. EXPECT is used since ASSERT does not
// compile in a function that returns a value.
vop::StateVector plain_run(std::uint32_t n, const std::vector<vop::SvOp>& ops, std::uint32_t fusion) {
    vop::StateVector s = vop::state_vector_new(n).value();
    EXPECT_TRUE(vop::sv_run(s, ops, fusion).ok());
    return s;
}

// Nothing here checks capacity or width, and the members are held by pointer, so they have to
// outlive the placement.
FabricPlacement members_placement(std::vector<const vop::FabricMember*> members) {
    FabricPlacement p;
    p.kind = FabricPlacement::Kind::Members;
    p.members = std::move(members);
    return p;
}

// ordered_json keeps the order of insertion, so comparing these keys pins the order of the fields
// as well as their names.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

TEST(FabricRun, OnTheCpuARecordOnlyWhenTheJobAsked) {
    const auto ops = circuit(5);
    // The default placement means the CPU. The job named no runner, so there is a state but no
    // record.
    const auto automatic = vop::run_statevector_on_fabric(FabricOption::automatic(), {}, 5, ops, 3);
    ASSERT_TRUE(automatic.ok());
    EXPECT_FALSE(automatic->record.has_value());
    sv_test::expect_same_bits(automatic->state, plain_run(5, ops, 3));

    const auto cpu = vop::run_statevector_on_fabric(FabricOption::cpu(), {}, 5, ops, 3);
    ASSERT_TRUE(cpu.ok());
    ASSERT_TRUE(cpu->record.has_value());
    const Json& record = *cpu->record;
    EXPECT_EQ(keys_of(record), (std::vector<std::string>{"member", "key", "class", "implementation", "parity",
                                                         "certificate", "generator", "cases", "kernel", "asked",
                                                         "energy", "why"}));
    EXPECT_EQ(record["kernel"], "vop.rodavar.sv/run");
    EXPECT_EQ(record["asked"], "cpu");
    EXPECT_EQ(record["energy"], vop::energy_note());
    EXPECT_EQ(record["why"], "on the CPU, as the job asked");
    EXPECT_EQ(record["member"], vop::cpu_member_id());

    // Qubit 7 lies outside a 5-qubit state, and that operation is the second, hence index 1. The
    // error of the plain run comes through as it is, without the "fabric:" prefix or a code.
    const std::vector<vop::SvOp> bad{vop::pauli_op(0, 1), vop::pauli_op(7, 1)};
    const auto refused = vop::run_statevector_on_fabric(FabricOption::cpu(), {}, 5, bad, 1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "BadGate(1)");
}

TEST(FabricRun, TwoProcessorPartitionsGiveThePlainRunsBits) {
    const std::uint32_t n = 8;
    const auto ops = circuit(n);
    const FabricOption option = FabricOption::partitions({"cpu", "cpu"});
    auto placement = vop::place_from_measurements(option, n, 3, 3, {});
    ASSERT_TRUE(placement.ok()) << placement.error();
    const auto run = vop::run_statevector_on_fabric(option, *placement, n, ops, 3);
    ASSERT_TRUE(run.ok()) << run.error();
    // Compares bits without a tolerance, which is what the bit-exact tier in the record claims.
    sv_test::expect_same_bits(run->state, plain_run(n, ops, 3));
    const Json& record = *run->record;
    EXPECT_EQ(keys_of(record), (std::vector<std::string>{"partitions", "partition_qubits", "local_qubits", "segments",
                                                         "exchanges", "parity", "kernel", "asked", "energy", "why"}));
    EXPECT_EQ(record["partitions"], Json::array({vop::cpu_member_record(), vop::cpu_member_record()}));
    // Two partitions need one qubit to number them, which leaves 7 of the 8 local to each.
    EXPECT_EQ(record["partition_qubits"], 1);
    EXPECT_EQ(record["local_qubits"], n - 1);
    EXPECT_EQ(record["parity"], Json({{"tier", "bit-exact"}}));
    EXPECT_EQ(record["asked"], Json::array({"cpu", "cpu"}));
    EXPECT_EQ(record["why"],
              "its state split by its top 1 qubits into 2 partitions, on cpu, cpu, each certified bit-exact against the CPU");
}

TEST(FabricRun, APartitionTooNarrowForAGateFailsTheJob) {
    // Placement would refuse this layout for its width, so it is built by hand to reach the check
    // in the run itself. Two partitions of a 3-qubit state hold 2 qubits each, and the gate needs
    // 3. The run's text arrives wrapped in "fabric:" and the code.
    FabricPlacement p;
    p.kind = FabricPlacement::Kind::Partitions;
    p.members = {nullptr, nullptr};
    const std::vector<vop::SvOp> ops{vop::SvOp{{0, 1, 2}, std::vector<vop::SvComplex>(64, vop::SvComplex{0.1, 0})}};
    const auto run = vop::run_statevector_on_fabric(FabricOption::partitions({"cpu", "cpu"}), p, 3, ops, 1);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error(), "fabric: a gate on 3 qubits is wider than a partition's 2 [J013]");
}

TEST(FabricRun, MembersAreTriedInTurn) {
    const auto ops = circuit(6);
    // The last argument is the message with which a member's device fails; gpu-c is given none and
    // works.
    const vop::FabricMember a = fabric_test::member("local/gpu-a", "gpu-a", 20, false, "x");
    const vop::FabricMember b = fabric_test::member("local/gpu-b", "gpu-b", 20, false, "y");
    const vop::FabricMember c = fabric_test::member("local/gpu-c", "gpu-c", 20);
    const FabricOption option = FabricOption::accelerator();

    const auto fell_back = vop::run_statevector_on_fabric(option, members_placement({&a, &c}), 6, ops, 3);
    ASSERT_TRUE(fell_back.ok()) << fell_back.error();
    // gpu-a's failure must leave no trace: the state has to equal a run that started fresh.
    sv_test::expect_same_bits(fell_back->state, plain_run(6, ops, 3));
    const Json& record = *fell_back->record;
    EXPECT_EQ(record["member"], "local/gpu-c");
    // Builds the expected value, "ab" repeated to 64 characters.
    std::string corpus;
    for (int i = 0; i < 32; ++i) corpus += "ab";
    EXPECT_EQ(record["corpus"], corpus);
    // The circuit's gates act on three qubits at most, so the wide kernel took no part and is left
    // out of the record.
    EXPECT_FALSE(record.contains("wide"));
    EXPECT_EQ(record["why"],
              "its state on gpu-c (local/gpu-c), certified bit-exact against the CPU; gpu-a failed during the run first");
    ASSERT_EQ(record["fell_back_from"].size(), 1u);
    EXPECT_EQ(record["fell_back_from"][0]["member"], "local/gpu-a");
    // The reason is added after the fields that describe the failed member.
    EXPECT_EQ(keys_of(record["fell_back_from"][0]).back(), "why");
    EXPECT_EQ(record["fell_back_from"][0]["why"], "x");

    // With both members failing, the job fails and is not moved to the CPU, since it asked for an
    // accelerator. The error keeps the order of the attempts.
    const auto all_failed = vop::run_statevector_on_fabric(option, members_placement({&a, &b}), 6, ops, 3);
    ASSERT_FALSE(all_failed.ok());
    EXPECT_EQ(all_failed.error(), "fabric: gpu-a failed during the run: x; gpu-b failed during the run: y [J013]");
}

TEST(FabricRun, WideLaunchesAddTheWideKernelToEveryMemberRecord) {
    // Whether a member has wide kernels and whether the job launched wide gates are separate
    // facts. The second argument of member_record carries the latter, so even a member without
    // such kernels gets a "wide" entry, marked uncertified and with a reason.
    const vop::FabricMember with = fabric_test::member("local/gpu-w", "gpu-w", 20, true);
    const vop::FabricMember without = fabric_test::member("local/gpu-n", "gpu-n", 20, false);
    EXPECT_FALSE(vop::member_record(with, false).contains("wide"));
    const Json wide = vop::member_record(with, true)["wide"];
    EXPECT_EQ(keys_of(wide), (std::vector<std::string>{"kernel", "parity", "certificate", "corpus", "generator", "cases"}));
    EXPECT_EQ(vop::member_record(without, true)["wide"].dump(),
              R"({"kernel":"vop.rodavar.sv/run-wide","parity":{"tier":"uncertified"},)"
              R"("why":"no wide kernel on this device: placed only for gates on up to 3 qubits at once"})");

    // A gate on four qubits is wide even at fusion 1. Its matrix needs 16 x 16 = 256 entries;
    // their values do not matter, because the state is not compared.
    const std::vector<vop::SvOp> four{vop::SvOp{{0, 1, 2, 3}, std::vector<vop::SvComplex>(256, vop::SvComplex{0.0625, 0})}};
    const auto run = vop::run_statevector_on_fabric(FabricOption::named("gpu-w"), members_placement({&with}), 5, four, 1);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->record->contains("wide"));
}

TEST(FabricRun, AFailingMeasuredMemberFallsBackToTheCpu) {
    const vop::FabricMember failing = fabric_test::member("local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", 30, false, "lost");
    // A measured placement carries one member, the qubits and the span that justified the choice,
    // instead of the list of candidates used above.
    FabricPlacement p;
    p.kind = FabricPlacement::Kind::Measured;
    p.qubits = 5;
    p.member = &failing;
    // The expected sentence below shows how the numbers are read: fusion 3, then 18 to 28 qubits.
    // The job's 5 qubits lie under that range, so the sentence quotes no timing.
    p.span = {"cpu-x86_64-c812bc66ca6b", failing.id, failing.key, 3, 18, 28};
    const auto ops = circuit(5);
    const auto run = vop::run_statevector_on_fabric(FabricOption::automatic(), p, 5, ops, 3);
    ASSERT_TRUE(run.ok()) << run.error();
    sv_test::expect_same_bits(run->state, plain_run(5, ops, 3));
    const Json& record = *run->record;
    EXPECT_EQ(record["member"], vop::cpu_member_id());
    // An automatic job that ends on the CPU normally has no record, but here a member was tried
    // and lost, and the record is what reports it.
    EXPECT_EQ(record["asked"], "auto");
    EXPECT_TRUE(record.contains("auto"));
    EXPECT_EQ(record["fell_back_from"][0]["why"], "lost");
    EXPECT_EQ(record["why"],
              "auto: its state on opencl-gpu-1002 (local/opencl-gpu-bd32c87ff874), measured faster than this host's "
              "CPU from 18 to 28 qubits at fusion 3, measured 2026-10-30; certified bit-exact against the CPU; "
              "opencl-gpu-1002 failed during the run, and the CPU ran it");
}

TEST(MeasuredWhy, QuotesTheNearestRowBelow) {
    const vop::FabricMember m = fabric_test::member("local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", 30);
    const vop::MeasuredSpan span{"cpu-x86_64-c812bc66ca6b", m.id, m.key, 3, 18, 28};
    // 27 qubits is inside the span, and the sentence quotes the figures for 26. Compare the test
    // above, where 5 qubits lies below the whole span and the parenthesis is left out.
    EXPECT_EQ(vop::measured_why(m, span, 27),
              "auto: its state on opencl-gpu-1002 (local/opencl-gpu-bd32c87ff874), measured faster than this host's "
              "CPU from 18 to 28 qubits at fusion 3 (at 26 qubits, 126 launches: 1947.8 ms against the CPU's 2358.2 "
              "ms, medians of 5 runs each), measured 2026-10-30; certified bit-exact against the CPU");
}

}  // namespace
