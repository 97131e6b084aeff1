/*
 * Checks automatic placement from measured timings: the table of rows, the spans of qubits derived
 * from it where a member beat the host's CPU, and the choice made for a job. A job is matched by
 * host, fusion and qubit count, and its number of launches must reach the number measured. Looking
 * for members costs time, so it happens only when the expected saving is larger. The fixture's
 * TestSource fakes the host and its members and counts those looks, which lets the tests show when
 * none took place.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/fabric/measured.hpp"
#include "sim/fabric/placement.hpp"
#include "sim/fabric/fabric_test_members.hpp"
#include "sim/statevector/state.hpp"
#include "sim/statevector/drivers.hpp"

namespace {

using vop::FabricOption;
using vop::FabricPlacement;
using vop::MeasuredSpan;

const char* const gfx_host = "cpu-x86_64-c812bc66ca6b";
const char* const hip_id = "local/gpu-hip-61a15b9fb9ac";
const char* const ocl_id = "local/opencl-gpu-bd32c87ff874";

TEST(MeasuredTable, HoldsItsGridAndDerivesFourSpans) {
    ASSERT_EQ(vop::measured_rows().size(), 98u);
    for (const vop::MeasuredRow& row : vop::measured_rows()) {
        const std::uint32_t q = row.qubits;
        // The launch count follows from the qubits and the fusion width. At 28 qubits that is 5 ·
        // 28 - 4 = 136 for fusion 3, 5 · 28 + 5 = 145 for fusion 2, and 30 · 28 = 840 otherwise.
        const std::uint32_t expected = row.fusion == 3 ? 5 * q - 4 : row.fusion == 2 ? 5 * q + 5 : 30 * q;
        EXPECT_EQ(row.launches, expected) << row.host << " " << row.key << " " << q;
        EXPECT_EQ(row.runs, 5u);
    }
    const std::vector<MeasuredSpan> expected{
        {gfx_host, hip_id, "gpu-hip-gfx1151", 3, 18, 28},
        {gfx_host, ocl_id, "opencl-gpu-1002", 3, 18, 28},
        {gfx_host, hip_id, "gpu-hip-gfx1151", 2, 18, 28},
        {gfx_host, ocl_id, "opencl-gpu-1002", 2, 18, 28},
    };
    // No span appears for rows of any other fusion, so a job without fusion has nothing to be
    // placed by. The comparison also fixes the order, with fusion 3 ahead of 2.
    EXPECT_EQ(vop::measured_spans(vop::measured_rows()), expected);
}

TEST(MeasuredTable, FindsTheNearestRowBelow) {
    const MeasuredSpan span{gfx_host, ocl_id, "opencl-gpu-1002", 3, 18, 28};
    // No row was measured at 27 qubits, so the one at 26 answers for it. Below the span's start
    // there is no row to fall back on, and the result is null.
    EXPECT_EQ(vop::find_measured_row(span, 27)->qubits, 26u);
    EXPECT_EQ(vop::find_measured_row(span, 28)->launches, 136u);
    EXPECT_EQ(vop::find_measured_row(span, 17), nullptr);
}

TEST(HostIdentity, DigestsTheArchitectureAndTheThreadCount) {
    // The tagged parts hashed by b3sum.
    EXPECT_EQ(vop::host_identity_of("x86_64", 16), "cpu-x86_64-0da289c56e88");
    // A count of 0 means that the number of threads is unknown and is treated as 1.
    EXPECT_EQ(vop::host_identity_of("x86_64", 0), vop::host_identity_of("x86_64", 1));
    EXPECT_NE(vop::host_identity_of("x86_64", 16), vop::host_identity_of("x86_64", 32));
    EXPECT_EQ(vop::host_identity(), vop::host_identity_of(vop::fabric_architecture(), vop::logical_processor_count()));
}

TEST(WriteMeasuredPlacement, GivesTheRuleTheHostAndTheBasis) {
    const MeasuredSpan span{gfx_host, ocl_id, "opencl-gpu-1002", 3, 18, 28};
    const auto record = vop::write_measured_placement(span, 27);
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"rule", "host", "fusion", "from_qubits", "to_qubits", "measured", "about",
                                              "load", "discovery_ms", "min_launches", "basis"}));
    // Pins the length of the rule's text, so any edit to its wording has to be made here as well.
    EXPECT_EQ(record["rule"].get<std::string>().size(), 480u);
    EXPECT_EQ(record["discovery_ms"], 1174);
    // 27 qubits use the row at 26, whose count is 5 · 26 - 4 = 126. The basis below shows that
    // same row.
    EXPECT_EQ(record["min_launches"], 126);
    EXPECT_EQ(record["basis"].dump(),
              R"({"qubits":26,"launches":126,"runs":5,"cpu_ms":{"min":2330.1,"median":2358.2,"max":2776.2},)"
              R"("member_ms":{"min":1926.7,"median":1947.8,"max":2029.0}})");

    // A host with no rows in the table gets a shorter record, with 5 members in place of 11.
    const auto unknown = vop::write_measured_placement({"cpu-x86_64-000000000000", "m", "k", 3, 18, 20}, 19);
    EXPECT_EQ(unknown.size(), 5u);
}

// Two-qubit gates on alternating pairs, which fusion keeps apart: one launch each.
vop::SvOpsProducer gates(std::size_t count) {
    // Returns a function and not a list, so the ops are built only when the placement code calls
    // it. The count is captured by value and outlives this call.
    return [count]() -> vop::Result<std::vector<vop::SvOp>> {
        std::vector<vop::SvOp> ops;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t q = (i % 2) * 2;
            vop::SvOp op{{q, q + 1}, std::vector<vop::SvComplex>(16)};
            // In a 4 by 4 matrix stored flat, the diagonal sits at 0, 5, 10 and 15. Setting the
            // last entry to -1 makes the gate a controlled Z.
            for (int d = 0; d < 4; ++d) op.matrix[d * 5] = {1.0, 0.0};
            op.matrix[15] = {-1.0, 0.0};
            ops.push_back(op);
        }
        return ops;
    };
}

// Gives each test the measured host and both of its accelerators, with room for 30 qubits and no
// wide kernel. Discovery has not happened yet, so a test that isn't about its cost sets looked
// itself.
class AutoPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        source.host_text = gfx_host;
        source.sv.members.push_back(fabric_test::member(hip_id, "gpu-hip-gfx1151", 30));
        source.sv.members.push_back(fabric_test::member(ocl_id, "opencl-gpu-1002", 30));
    }
    // Takes the fusion before the width, while place_from_measurements takes the width first. The
    // default of 3 for both matches the spans at fusion 3.
    FabricPlacement place(std::uint32_t qubits, std::size_t launches, std::uint32_t fusion = 3, std::uint32_t width = 3) {
        auto placed = vop::place_from_measurements(FabricOption::automatic(), qubits, width, fusion, gates(launches), source);
        EXPECT_TRUE(placed.ok());
        return placed.ok() ? *placed : FabricPlacement{};
    }

    fabric_test::TestSource source;
};

TEST_F(AutoPlacement, LooksForMembersOnlyWhereTheSavingPaysForIt) {
    EXPECT_EQ(place(26, 200).kind, FabricPlacement::Kind::Cpu);  // 301.1 ms saved, below 1174 ms
    EXPECT_EQ(source.discoveries, 0);

    const FabricPlacement large = place(28, 136);  // 1485.3 ms saved
    EXPECT_EQ(source.discoveries, 1);
    ASSERT_EQ(large.kind, FabricPlacement::Kind::Measured);
    // The placement points into the source's list and holds no copy, so the list must not change
    // while the placement is in use.
    EXPECT_EQ(large.member, &source.sv.members[1]);
    EXPECT_EQ(large.span.member, ocl_id);
    EXPECT_EQ(large.qubits, 28u);
}

TEST_F(AutoPlacement, OnceDiscoveredTheSmallerMedianWinsWithinTheSpans) {
    source.looked = true;
    // 27 qubits fall back on the row at 26, and 126 launches are exactly its minimum, which is
    // enough.
    const FabricPlacement at26 = place(27, 126);
    ASSERT_EQ(at26.kind, FabricPlacement::Kind::Measured);
    EXPECT_EQ(at26.member->id, ocl_id);
    EXPECT_EQ(at26.span.fusion, 3u);
    EXPECT_EQ(place(26, 120).kind, FabricPlacement::Kind::Cpu);  // fewer launches than the 126 measured
    // 17 and 29 lie just outside the span of 18 to 28, and the case after them has no span for
    // fusion 1. With 500 launches, too few launches can't be the reason.
    EXPECT_EQ(place(17, 500).kind, FabricPlacement::Kind::Cpu);
    EXPECT_EQ(place(29, 500).kind, FabricPlacement::Kind::Cpu);
    EXPECT_EQ(place(20, 500, 1, 1).kind, FabricPlacement::Kind::Cpu);
    EXPECT_EQ(place(20, 500, 2, 2).kind, FabricPlacement::Kind::Measured);

    // Only the hip member left: it is chosen; too small a capacity, or a width it has no wide kernel for: the CPU.
    source.sv.members.erase(source.sv.members.begin() + 1);
    EXPECT_EQ(place(20, 500).member->id, hip_id);
    EXPECT_EQ(place(20, 500, 3, 4).kind, FabricPlacement::Kind::Cpu);
    // 19 is one less than the 20 qubits asked for, so the fusion and the launches fit and only the
    // capacity rules the member out.
    source.sv.members[0] = fabric_test::member(hip_id, "gpu-hip-gfx1151", 19);
    EXPECT_EQ(place(20, 500).kind, FabricPlacement::Kind::Cpu);
}

TEST_F(AutoPlacement, AnotherHostStaysOnTheCpuAndNeverLooks) {
    // The same architecture under another identity, the one host_identity_of gives for 16 threads.
    // Timings from one host say nothing about another, so even 500 launches at 28 qubits don't
    // start a look.
    source.host_text = "cpu-x86_64-0da289c56e88";
    EXPECT_EQ(place(28, 500).kind, FabricPlacement::Kind::Cpu);
    EXPECT_EQ(source.discoveries, 0);
    // This process finds no accelerator: auto always ends on the processor.
    auto placed = vop::place_from_measurements(FabricOption::automatic(), 28, 3, 3, gates(500));
    ASSERT_TRUE(placed.ok());
    EXPECT_EQ(placed->kind, FabricPlacement::Kind::Cpu);
}

}  // namespace
