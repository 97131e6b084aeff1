/*
 * Runs small JSON documents in the instruction-properties form through import_text and compares
 * the target they give, or the refusal message. Gates and coupled pairs are compared as text from
 * gate_lines and coupling_text, so order, errors and durations are checked together. Documents use
 * seconds and hertz while the target holds ns, us and GHz, so several expected numbers are unit
 * conversions. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "import_support.hpp"

namespace vop::targets {
namespace {

using testing::coupling_text;
using testing::error_of;
using testing::gate_lines;
using testing::import_text;

// measure does not become a gate: its properties go to the qubit's readout and measure_ns, so
// gate_lines shows the cx alone.
TEST(InstructionTarget, ObjectFormWithMeasurements) {
    auto t = import_text(R"~({"num_qubits": 2, "instructions": {"cx": {"(0, 1)": {"duration": 3e-7, "error": 0.01}},
        "measure": {"(0,)": {"duration": 1e-6, "error": 0.02}, "(1,)": null}}})~");
    ASSERT_TRUE(t) << t.error();
    ASSERT_EQ(t->qubits.size(), 2u);
    // The single error of 0.02 fills both fields of the readout.
    EXPECT_EQ(t->qubits[0].readout, (TargetReadout{0.02, 0.02}));
    EXPECT_EQ(t->qubits[0].measure_ns, 1000.0);
    // Null properties add nothing, so qubit 1 must equal a default TargetQubit.
    EXPECT_EQ(t->qubits[1], TargetQubit{});
    // 3e-7 s is 300 ns.
    EXPECT_EQ(gate_lines(*t), std::vector<std::string>{"cx [0, 1] e=0.01 d=300.0"});
    EXPECT_EQ(coupling_text(*t), "[[0,1]]");
    EXPECT_EQ(t->name, "imported");
    EXPECT_EQ(t->source.format, "instruction-target");
    EXPECT_EQ(t->source.note, "an instruction-properties target; a measurement's error is taken as a symmetric readout error");
    // The document gives no calibration id, so one is derived. rfind from position 0 tests the
    // prefix only and leaves the rest of the id open.
    EXPECT_EQ(t->calibration.id->rfind("content:", 0), 0u);
}

// Without num_qubits the count comes from the highest index used plus one, here 3 + 1 = 4, or from
// the length of qubit_properties.
TEST(InstructionTarget, QubitCountAndProperties) {
    auto four = import_text(R"~({"instructions": {"x": {"(3,)": {}}}})~");
    ASSERT_TRUE(four) << four.error();
    EXPECT_EQ(four->qubits.size(), 4u);
    EXPECT_EQ(gate_lines(*four), std::vector<std::string>{"x [3]"});
    auto props = import_text(R"~({"qubit_properties": [{"t1": 0.0001, "frequency": 5e9}, null], "instructions": {}})~");
    ASSERT_TRUE(props) << props.error();
    // The null entry still counts as a qubit, although no instruction names it.
    ASSERT_EQ(props->qubits.size(), 2u);
    // 0.0001 s is 100 us, and below 5e9 Hz is 5 GHz.
    EXPECT_EQ(props->qubits[0].t1_us, 100.0);
    EXPECT_EQ(props->qubits[0].frequency_ghz, 5.0);
    EXPECT_FALSE(props->qubits[0].t2_us);
    EXPECT_EQ(props->qubits[1], TargetQubit{});
    // num_qubits wins over the properties' length; properties beyond the count are ignored.
    auto counted = import_text(R"~({"num_qubits": 1, "qubit_properties": [{"t2": 1e-5}, {"t2": 2e-5}]})~",
                               std::string_view("instruction-target"));
    // With no instructions member, the document is imported under a format given by the caller.
    ASSERT_TRUE(counted) << counted.error();
    EXPECT_EQ(counted->qubits.size(), 1u);
    EXPECT_EQ(counted->qubits[0].t2_us, 10.0);
    // Instructions that are not gates still raise the count.
    auto barrier = import_text(R"~({"instructions": [{"name": "barrier", "qargs": [0, 1, 2, 3, 4]}, {"name": "delay", "qargs": [6]},
        {"name": "if_else", "qargs": []}, {"name": "x", "qargs": [0]}]})~");
    ASSERT_TRUE(barrier) << barrier.error();
    // The delay on qubit 6 gives 6 + 1 = 7; if_else has no qubits and adds nothing.
    EXPECT_EQ(barrier->qubits.size(), 7u);
    EXPECT_EQ(gate_lines(*barrier), std::vector<std::string>{"x [0]"});
}

TEST(InstructionTarget, ListForm) {
    auto t = import_text(R"~({"instructions": [{"name": "CZ", "qargs": [1, 0], "error": 0.01},
        {"name": "reset", "qargs": [0, "a"], "duration": 1.6e-6}, {"name": "ccx", "qargs": [0, 1, 2]}, {"name": "x"}]})~");
    ASSERT_TRUE(t) << t.error();
    // Names are lowered and cz keeps its qubit order [1, 0], while its coupled pair below has the
    // lower index first. The qarg "a" is passed over, leaving the reset on 0. The x without qargs
    // gives no gate.
    EXPECT_EQ(gate_lines(*t), (std::vector<std::string>{"cz [1, 0] e=0.01", "reset [0] d=1600.0"}));
    EXPECT_EQ(coupling_text(*t), "[[0,1]]");
    // ccx is not kept as a gate, yet its qubit 2 raises the count to 3.
    EXPECT_EQ(t->qubits.size(), 3u);
}

// description is used only when name is absent: a name of 5 gives the fallback "imported", not
// "d".
TEST(InstructionTarget, Names) {
    struct Case {
        const char* members;
        const char* name;
    };
    const Case cases[] = {
        {R"~("name": "n", "description": "d")~", "n"},
        {R"~("description": "d")~", "d"},
        {R"~("name": 5, "description": "d")~", "imported"},
        {R"~("other": 1)~", "imported"},
    };
    for (const Case& c : cases) {
        auto t = import_text(std::string("{") + c.members + R"~(, "instructions": {"x": {"(0,)": null}}, "num_qubits": 1})~");
        ASSERT_TRUE(t) << c.members << ": " << t.error();
        EXPECT_EQ(t->name, c.name);
    }
}

// Brackets, spaces, nesting and a plus sign do not change the qubits read from a key. The number
// of qubits is not held against the gate's name, so cz on one qubit is kept.
TEST(InstructionTarget, Tuples) {
    struct Case {
        const char* key;
        const char* gates;
    };
    const Case cases[] = {
        {"(0, 1)", "cz [0, 1]"}, {"[0,1]", "cz [0, 1]"}, {" 0 1 ", "cz [0, 1]"}, {"((0, +1))", "cz [0, 1]"},
        {"(0,)", "cz [0]"},      {"()", ""},
    };
    for (const Case& c : cases) {
        // num_qubits matters for the () key, which names no qubit: a count of 0 would be refused.
        auto t = import_text(std::string(R"~({"num_qubits": 2, "instructions": {"cz": {")~") + c.key + R"~(": {}}}})~");
        ASSERT_TRUE(t) << c.key << ": " << t.error();
        // Joining the lines lets "" stand for no gate, and a surplus gate would show as extra
        // text.
        std::string lines;
        for (const auto& l : gate_lines(*t)) lines += l;
        EXPECT_EQ(lines, c.gates) << c.key;
    }
}

// The x on place 0 matters: the same move without it is refused below, as a pair of two
// resonators.
TEST(InstructionTarget, MovesMakeResonators) {
    auto u = import_text(R"~({"instructions": {"x": {"(0,)": {}}, "move": {"(0, 1)": {}}}})~");
    ASSERT_TRUE(u) << u.error();
    EXPECT_FALSE(u->qubits[0].resonator);
    EXPECT_TRUE(u->qubits[1].resonator);
}

TEST(InstructionTarget, Refusals) {
    struct Case {
        const char* doc;
        const char* message;
    };
    // Index 2^64 - 1 still parses, and its count must print as 2^64 instead of wrapping to 0; the
    // next index up is no longer a qubit at all. Messages about a key repeat the instruction's
    // name as written (X), while those about a finished gate use the lowered name (cz).
    const Case cases[] = {
        {R"~({"instructions": []})~", "0 qubits; a target has 1 to 2048"},
        {R"~({"instructions": {"x": {"(2048,)": {}}}})~", "2049 qubits; a target has 1 to 2048"},
        {R"~({"instructions": {"x": {"(18446744073709551615,)": {}}}})~", "18446744073709551616 qubits; a target has 1 to 2048"},
        {R"~({"instructions": {"x": {"(18446744073709551616,)": {}}}})~", "instructions.x: (18446744073709551616,) is not a tuple of qubits"},
        {R"~({"instructions": {"x": {"(a,)": {}}}})~", "instructions.x: (a,) is not a tuple of qubits"},
        {R"~({"instructions": {"X": {"(-1,)": {}}}})~", "instructions.X: (-1,) is not a tuple of qubits"},
        {R"~({"instructions": {"x": {"(+,)": {}}}})~", "instructions.x: (+,) is not a tuple of qubits"},
        {R"~({"instructions": "x"})~", "instructions is an object of instructions, or a list"},
        {R"~({"instructions": {"x": [1]}})~", "instructions.x maps tuples of qubits to their properties"},
        {R"~({"instructions": [{"qargs": [0]}]})~", "instructions[0] has a name"},
        {R"~({"instructions": [{"name": "CZ", "qargs": [1, 0], "error": 1.2}]})~",
         "an instruction's error is 1.2; it is a probability from 0 to 1"},
        {R"~({"instructions": [{"name": "cz", "qargs": [2, 2]}]})~", "cz on (2, 2): two different qubits"},
        {R"~({"instructions": [{"name": "measure", "qargs": [0], "error": -0.5}]})~",
         "measure error is -0.5; it is a probability from 0 to 1"},
        {R"~({"instructions": {"move": {"(0, 1)": {}}}})~", "the coupled pair (0, 1) is two resonators"},
        {R"~({"instructions": [{"name": "cz", "qargs": [0, 1]}, {"name": "cz", "qargs": [0, 1]}]})~",
         "the gate cz on [0, 1] is listed twice, or out of order"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(import_text(c.doc)), c.message) << c.doc;
}

}  // namespace
}  // namespace vop::targets
