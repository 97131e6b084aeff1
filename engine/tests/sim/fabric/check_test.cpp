/*
 * Pins how a job's fabric option is accepted or refused for a given program and method, and what
 * an accepted option adds to the text that explains the plan. Small program builders supply a
 * placeable program and two that can't be placed, and the check helper wraps the option in a
 * request and returns both the status and the text. Tests that need an accelerator pass a
 * TestSource with made-up members. The others use the default source, for which the expected
 * messages list cpu as the only member.
 */
#include <gtest/gtest.h>

#include "sim/fabric/check.hpp"
#include "sim/fabric/fabric_test_members.hpp"

namespace {

using Json = nlohmann::ordered_json;

// H and then a controlled X, with no steps given, so nothing is measured or reset: the plainest
// program that can be placed.
vop::qasm::Program straight(std::uint32_t n = 4) {
    vop::qasm::Program p;
    p.num_qubits = n;
    p.ops.push_back({vop::qasm::GateKind::H, {0}, {}});
    p.ops.push_back({vop::qasm::GateKind::Cx, {0, 1}, {}});
    return p;
}

// Steps refer to gates by their index in ops. Gate 1 acts on qubit 0 after that qubit has been
// measured, so the rest of the run depends on an outcome.
vop::qasm::Program measured_in_the_middle() {
    vop::qasm::Program p = straight();
    p.steps = std::vector<vop::qasm::Step>{{vop::qasm::Step::Gate{0}}, {vop::qasm::Step::Measure{0, 0}},
                                          {vop::qasm::Step::Gate{1}}};
    return p;
}

// The X has three operands, so it is a gate with its controls still attached and not one that has
// been broken down into smaller gates.
vop::qasm::Program controlled_whole() {
    vop::qasm::Program p = straight();
    p.ops.push_back({vop::qasm::GateKind::X, {0, 1, 2}, {}});
    return p;
}

struct Checked {
    vop::Status status;
    std::string why;
};

Checked check(const Json& fabric, const vop::qasm::Program& program, std::string_view method) {
    Json request = Json::object();
    // A null fabric leaves the key out of the request, which is how a job asks for automatic
    // placement.
    if (!fabric.is_null()) request["fabric"] = fabric;
    // Starts from a known text, so a test can tell an appended sentence from no change at all.
    std::string why = "the plan";
    vop::Status s = vop::check_fabric_option(request, program, method, why);
    return {std::move(s), why};
}

const char* const mid_message =
    "fabric: a program that measures in the middle, resets or acts on measured bits runs on the CPU; give fabric cpu, "
    "or leave it out [J013]";

TEST(FabricCheck, StatevectorPlacesThePlaceableProgramAhead) {
    const Checked accelerator = check("accelerator", straight(), "statevector");
    ASSERT_FALSE(accelerator.status.ok());
    EXPECT_EQ(accelerator.status.error(),
              "fabric accelerator: no certified accelerator member here; the members are cpu; this build reaches no "
              "accelerator (the engine's rodavar_fabric_cuda, rodavar_fabric_hip and rodavar_fabric_opencl features) "
              "[J013]");
    // A refused option must leave the explanation untouched, as no plan was made.
    EXPECT_EQ(accelerator.why, "the plan");

    const Checked cpu = check("cpu", straight(), "statevector");
    ASSERT_TRUE(cpu.status.ok());
    EXPECT_EQ(cpu.why, "the plan; on the CPU, as the job asked");

    const Checked automatic = check(nullptr, straight(), "statevector");
    ASSERT_TRUE(automatic.status.ok());
    EXPECT_EQ(automatic.why, "the plan");

    // The number of partitions sets how many top qubits pick the partition: 2 partitions take 1
    // qubit. A member may be named twice, and it then holds two partitions.
    const Checked split = check(Json::array({"cpu", "cpu"}), straight(), "statevector");
    ASSERT_TRUE(split.status.ok()) << split.status.error();
    EXPECT_EQ(split.why,
              "the plan; its state split by its top 1 qubits into 2 partitions, on cpu, cpu, each certified bit-exact "
              "against the CPU");

    const Checked bad = check("", straight(), "statevector");
    ASSERT_FALSE(bad.status.ok());
    // The message ends in its code, which is six characters with the brackets. Only the code is
    // pinned here, not the wording.
    EXPECT_EQ(bad.status.error().substr(bad.status.error().size() - 6), "[J003]");
}

TEST(FabricCheck, AutoAddsTheMeasuredNoteWhereTheTableChoosesAMember) {
    fabric_test::TestSource source;
    source.host_text = "cpu-x86_64-c812bc66ca6b";
    // Marks discovery as done, so its cost isn't weighed against the time saved. Otherwise a job
    // this small could stay on the CPU for that reason alone.
    source.looked = true;
    source.sv.members.push_back(fabric_test::member("local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", 30));
    vop::qasm::Program program;
    program.num_qubits = 20;
    // The gates alternate between qubits 0,1 and 2,3. Two neighbours span four qubits, more than a
    // fusion width of 3 can join, so 100 gates stay 100 launches, above the 96 needed at 20
    // qubits.
    for (std::uint32_t i = 0; i < 100; ++i) program.ops.push_back({vop::qasm::GateKind::Cx, {(i % 2) * 2, (i % 2) * 2 + 1}, {}});
    std::string why = "the plan";
    ASSERT_TRUE(vop::check_fabric_option(Json::object(), program, "statevector", why, source).ok());
    EXPECT_EQ(why.rfind("the plan; auto: its state on opencl-gpu-1002 (local/opencl-gpu-bd32c87ff874), measured faster "
                        "than this host's CPU from 18 to 28 qubits at fusion 3 (at 20 qubits, 96 launches",
                        0),
              0u);

    program.ops.resize(90);  // fewer launches than the 96 measured at 20 qubits
    // The text is appended to, so it has to be reset before the second check.
    why = "the plan";
    ASSERT_TRUE(vop::check_fabric_option(Json::object(), program, "statevector", why, source).ok());
    EXPECT_EQ(why, "the plan");
}

TEST(FabricCheck, ProgramsThatBranchOrHoldControlsStayOnTheCpu) {
    for (const vop::qasm::Program& program : {measured_in_the_middle(), controlled_whole()}) {
        EXPECT_FALSE(vop::fabric_placeable(program));
        EXPECT_TRUE(check(nullptr, program, "statevector").status.ok());
        // Asking for the CPU is accepted but adds no sentence, unlike for a placeable program:
        // these programs run there in any case.
        const Checked cpu = check("cpu", program, "statevector");
        EXPECT_TRUE(cpu.status.ok());
        EXPECT_EQ(cpu.why, "the plan");
        // A class, a key and a list are refused with the same message. The program is what rules
        // them out, so whether gpu-x exists never comes up.
        for (const Json& fabric : {Json("accelerator"), Json("gpu-x"), Json::array({"cpu", "cpu"})}) {
            const Checked refused = check(fabric, program, "statevector");
            ASSERT_FALSE(refused.status.ok()) << fabric.dump();
            EXPECT_EQ(refused.status.error(), mid_message);
        }
    }
    // A reset before the first gate and a measurement after the last one don't interrupt the
    // gates, so the program can still be placed.
    vop::qasm::Program measured_at_the_end = straight();
    measured_at_the_end.steps = std::vector<vop::qasm::Step>{
        {vop::qasm::Step::Reset{0}}, {vop::qasm::Step::Gate{0}}, {vop::qasm::Step::Gate{1}}, {vop::qasm::Step::Measure{0, 0}}};
    EXPECT_TRUE(vop::fabric_placeable(measured_at_the_end));
}

TEST(FabricCheck, OtherMethods) {
    EXPECT_TRUE(check("cpu", straight(), "exact").status.ok());
    EXPECT_TRUE(check(nullptr, straight(), "mps").status.ok());
    // Here cpu is the refused choice, because this method runs on the GPU.
    const Checked single = check("cpu", straight(), "statevector_single");
    ASSERT_FALSE(single.status.ok());
    EXPECT_EQ(single.status.error(),
              "fabric cpu: statevector_single runs on the GPU in single precision; give another method, or leave fabric "
              "out [J013]");
    const Checked other = check("accelerator", straight(), "mps");
    ASSERT_FALSE(other.status.ok());
    EXPECT_EQ(other.status.error(),
              "fabric: only the statevector and pauli methods are placed on the fabric's members; this job runs mps. "
              "Give method statevector or pauli, or leave fabric out [J013]");
}

TEST(FabricCheck, PauliRunsOnTheCpuOrOneMember) {
    const Checked cpu = check("cpu", straight(), "pauli");
    ASSERT_TRUE(cpu.status.ok());
    EXPECT_EQ(cpu.why, "the plan");
    // The name cpu leaves the text alone, while the CPU member's own id adds a sentence. Both run
    // the sum on the CPU.
    const Checked by_id = check(vop::cpu_member_id(), straight(), "pauli");
    ASSERT_TRUE(by_id.status.ok());
    EXPECT_EQ(by_id.why, "the plan; its sum of terms on the CPU, as the job asked");
    const Checked list = check(Json::array({"cpu", "cpu"}), straight(), "pauli");
    ASSERT_FALSE(list.status.ok());
    EXPECT_EQ(list.status.error(),
              "fabric: a list of members splits the statevector method's state; the pauli method's sum of terms runs on "
              "one member: give accelerator, or a member's id or key [J013]");

    // The pauli method has its own member list in the source, so the statevector list can stay
    // empty.
    fabric_test::TestSource source;
    vop::PauliMember m;
    m.id = "local/gpu-a";
    m.key = "gpu-a";
    source.pauli.members.push_back(m);
    std::string why = "the plan";
    ASSERT_TRUE(vop::check_fabric_option(Json{{"fabric", "accelerator"}}, straight(), "pauli", why, source).ok());
    EXPECT_EQ(why, "the plan; its sum of terms on gpu-a (local/gpu-a), certified bit-exact against the CPU");
}

}  // namespace
