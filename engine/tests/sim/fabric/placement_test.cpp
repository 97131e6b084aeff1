/*
 * Checks which runners a job is given: the processor, a list of candidate members to try, or one
 * runner for each partition of a split state. A local helper passes the option, the state's qubits
 * and the gate width to place_from_measurements, and the tests compare the chosen kind and member
 * pointers or the full error text. Early tests use the process's own members and expect it to have
 * no accelerator; the fixture supplies three members that differ in capacity and in wide kernels.
 * Nothing is executed, so a refusal here comes from the request and the members' properties alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/fabric/placement.hpp"
#include "sim/fabric/fabric_test_members.hpp"

namespace {

using vop::FabricOption;
using vop::FabricPlacement;

// The tail shared by the two refusals in a process without accelerators; the test puts the
// differing beginning in front.
const std::string no_accelerator_report =
    "the members are cpu; this build reaches no accelerator (the engine's rodavar_fabric_cuda, rodavar_fabric_hip "
    "and rodavar_fabric_opencl features)";

// Holds the fourth and fifth arguments of the call at 3 and empty, so the tests vary just the
// option, the qubits, the width and the source. The width is passed as given and not derived from
// any gates.
vop::Result<FabricPlacement> place(const FabricOption& option, std::uint32_t qubits, std::uint32_t width,
                                   vop::MemberSource& source = vop::process_members()) {
    return vop::place_from_measurements(option, qubits, width, 3, {}, source);
}

TEST(FabricPlacement, WithoutAcceleratorsEveryPlacementEndsOnTheProcessor) {
    // Asking outright for an accelerator is an error when there is none, whereas the automatic
    // option in the loop below settles for the processor.
    const auto accelerator = place(FabricOption::accelerator(), 4, 3);
    ASSERT_FALSE(accelerator.ok());
    EXPECT_EQ(accelerator.error(),
              "fabric accelerator: no certified accelerator member here; " + no_accelerator_report + " [J013]");

    for (const FabricOption& option :
         {FabricOption::cpu(), FabricOption::automatic(), FabricOption::named(vop::cpu_member_id()),
          FabricOption::named("cpu")}) {
        const auto placed = place(option, 4, 3);
        ASSERT_TRUE(placed.ok()) << placed.error();
        EXPECT_EQ(placed->kind, FabricPlacement::Kind::Cpu);
    }

    const auto unknown = place(FabricOption::named("gpu-cuda-sm89"), 4, 3);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error(), "fabric: no member gpu-cuda-sm89 here; " + no_accelerator_report + " [J013]");
}

TEST(FabricPlacement, ListsOfProcessorPartitions) {
    const FabricOption four = FabricOption::partitions({"cpu", "cpu", "cpu", "cpu"});
    // Four partitions use up two qubits to number themselves, and a 2-qubit state has none left
    // over for the inside of a partition.
    const auto too_small = place(four, 2, 3);
    ASSERT_FALSE(too_small.ok());
    EXPECT_EQ(too_small.error(), "fabric: 4 partitions of a 2-qubit state leave no qubit in a partition [J013]");

    // Of three qubits, two number the partitions and one is left, which is less than the width of
    // 3.
    const auto too_narrow = place(four, 3, 3);
    ASSERT_FALSE(too_narrow.ok());
    EXPECT_EQ(too_narrow.error(),
              "fabric: 4 partitions leave 1 qubits in each, fewer than the 3 a gate of this job acts on at once; give "
              "fewer partitions or a smaller fusion [J013]");

    // Five qubits leave 5 - 2 = 3 in each partition, exactly the width, so this is the smallest
    // state that four partitions accept at width 3.
    const auto placed = place(four, 5, 3);
    ASSERT_TRUE(placed.ok()) << placed.error();
    EXPECT_EQ(placed->kind, FabricPlacement::Kind::Partitions);
    // A null pointer stands for the processor, so this means four processor partitions and not
    // four empty places.
    EXPECT_EQ(placed->members, std::vector<const vop::FabricMember*>(4, nullptr));
}

class FabricPlacementWithMembers : public ::testing::Test {
protected:
    // The last two arguments are the most qubits a member holds and whether it has the kernels for
    // gates on more than three qubits. The capacities 20, 26 and 24 all differ, so each size used
    // below separates the members in a known way. The declined and not-placed entries serve the
    // report that a missing name gets.
    void SetUp() override {
        source.sv.members.push_back(fabric_test::member("local/gpu-a-1", "gpu-a", 20, false));
        source.sv.members.push_back(fabric_test::member("local/gpu-b-1", "gpu-b", 26, true));
        source.sv.members.push_back(fabric_test::member("local/gpu-b-2", "gpu-b", 24, true));
        source.sv.declined.push_back({{"backend", "opencl"}, {"why", "no platform"}});
        source.sv.not_placed.push_back({{"backend", "cuda"}, {"key", "gpu-c"}, {"why", "too little memory"}});
    }
    // Tests compare members by address, so this points into the source's own vector. Adding a
    // member after taking such a pointer could move the elements and leave it dangling.
    const vop::FabricMember* at(std::size_t i) const { return &source.sv.members[i]; }

    fabric_test::TestSource source;
};

TEST_F(FabricPlacementWithMembers, AcceleratorKeepsTheMembersThatHoldTheStateAndItsWidth) {
    // 20 qubits is exactly what gpu-a holds, so the limit itself still counts as fitting.
    const auto all = place(FabricOption::accelerator(), 20, 3, source);
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(all->kind, FabricPlacement::Kind::Members);
    EXPECT_EQ(all->members, (std::vector<const vop::FabricMember*>{at(0), at(1), at(2)}));

    // At the same size but width 4, at(0) drops out because it has no wide kernels.
    const auto wide = place(FabricOption::accelerator(), 20, 4, source);
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(wide->members, (std::vector<const vop::FabricMember*>{at(1), at(2)}));

    // 26 qubits rule out the members that hold 20 and 24.
    const auto large = place(FabricOption::accelerator(), 26, 3, source);
    ASSERT_TRUE(large.ok());
    EXPECT_EQ(large->members, (std::vector<const vop::FabricMember*>{at(1)}));

    // One qubit more than the largest capacity turns an empty choice into an error, which quotes
    // that capacity.
    const auto huge = place(FabricOption::accelerator(), 27, 3, source);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(),
              "fabric accelerator: a state of 27 qubits; the largest member here holds 26 (give a list of members "
              "to split it) [J013]");
}

TEST_F(FabricPlacementWithMembers, WidthBeyondTheWideKernelsIsRefusedWithTheWidthSentence) {
    // The fixture's gpu-b members have wide kernels and would accept this job, so a source with
    // gpu-a alone is needed to reach the refusal.
    fabric_test::TestSource narrow;
    narrow.sv.members.push_back(fabric_test::member("local/gpu-a-1", "gpu-a", 20, false));
    const std::string width_sentence =
        "this job's gates act on up to 5 qubits at once (its fusion or its widest gate), and a member runs gates on "
        "more than 3 at once only where its kernels for them (vop.rodavar.sv/run-wide) certified bit-exact here; give "
        "fusion 3 or less, or another member (vop-quantum fabric lists each member's)";
    const auto refused = place(FabricOption::accelerator(), 20, 5, narrow);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "fabric accelerator: " + width_sentence + " [J013]");

    // With the full source the refusal still comes, since a named member is not exchanged for a
    // wider one. The message starts with the name that was asked for.
    const auto named = place(FabricOption::named("gpu-a"), 20, 5, source);
    ASSERT_FALSE(named.ok());
    EXPECT_EQ(named.error(), "fabric gpu-a: " + width_sentence + " [J013]");
}

TEST_F(FabricPlacementWithMembers, NamesFindMembersByIdOrByAKeyOfOne) {
    const auto by_id = place(FabricOption::named("local/gpu-b-2"), 20, 3, source);
    ASSERT_TRUE(by_id.ok());
    EXPECT_EQ(by_id->members, (std::vector<const vop::FabricMember*>{at(2)}));

    const auto by_key = place(FabricOption::named("gpu-a"), 20, 3, source);
    ASSERT_TRUE(by_key.ok());
    EXPECT_EQ(by_key->members, (std::vector<const vop::FabricMember*>{at(0)}));

    // Both members with this key could hold the state, yet neither is picked; the error lists
    // their ids instead.
    const auto ambiguous = place(FabricOption::named("gpu-b"), 20, 3, source);
    ASSERT_FALSE(ambiguous.ok());
    EXPECT_EQ(ambiguous.error(),
              "fabric: 2 members have the key gpu-b; name one by its id (local/gpu-b-1, local/gpu-b-2) [J013]");

    // local/gpu-b-1 has the same key and would hold 25 qubits, but an id settles on one member.
    // The message opens with the name as asked and then gives the member's key beside its limit.
    const auto small = place(FabricOption::named("local/gpu-b-2"), 25, 3, source);
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(),
              "fabric local/gpu-b-2: a state of 25 qubits; gpu-b holds at most 24 (give a list of members to split "
              "it) [J013]");

    const auto missing = place(FabricOption::named("gpu-z"), 20, 3, source);
    ASSERT_FALSE(missing.ok());
    // After the members come the declined backend and the member that was not placed, each with
    // its reason, in the order in which SetUp filled them.
    EXPECT_EQ(missing.error(),
              "fabric: no member gpu-z here; the members are cpu, gpu-a (local/gpu-a-1), gpu-b (local/gpu-b-1), gpu-b "
              "(local/gpu-b-2); opencl: no platform; cuda gpu-c not placed: too little memory; this build reaches no "
              "accelerator (the engine's rodavar_fabric_cuda, rodavar_fabric_hip and rodavar_fabric_opencl features) "
              "[J013]");
}

TEST_F(FabricPlacementWithMembers, ListEntriesAreCheckedAgainstAPartition) {
    // Four partitions of a 22-qubit state hold 22 - 2 = 20 qubits each, just what gpu-a can take.
    // Keys, ids and "cpu" may be mixed in one list, and the result keeps their positions.
    const auto mixed = place(FabricOption::partitions({"cpu", "gpu-a", "local/gpu-b-1", "cpu"}), 22, 3, source);
    ASSERT_TRUE(mixed.ok()) << mixed.error();
    EXPECT_EQ(mixed->kind, FabricPlacement::Kind::Partitions);
    EXPECT_EQ(mixed->members, (std::vector<const vop::FabricMember*>{nullptr, at(0), at(1), nullptr}));

    // With two partitions the same state leaves 21 qubits in each, one more than gpu-a holds.
    const auto small = place(FabricOption::partitions({"cpu", "gpu-a"}), 22, 3, source);
    ASSERT_FALSE(small.ok());
    EXPECT_EQ(small.error(), "fabric: a partition of 21 qubits; gpu-a holds at most 20 [J013]");

    // A partition of 9 qubits is wide enough for a 4-qubit gate, so what fails here is gpu-a's
    // lack of wide kernels.
    const auto wide = place(FabricOption::partitions({"gpu-a", "cpu"}), 10, 4, source);
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error().rfind("fabric gpu-a: this job's gates act on up to 4 qubits at once", 0), 0u);

    // A list of processors alone never looks for members.
    fabric_test::TestSource fresh;
    ASSERT_TRUE(place(FabricOption::partitions({"cpu", "cpu"}), 4, 3, fresh).ok());
    EXPECT_EQ(fresh.discoveries, 0);
}

}  // namespace
