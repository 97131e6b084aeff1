/*
 * Pins down the QIR writer at three levels: the calls a single gate turns into, the text of whole
 * modules, and the refusals and notes that come with them. Programs are either read from OpenQASM
 * or, for control flow, built by hand with stepped(), which pairs a list of steps with matching
 * gates. They pass through written() to get the module text and often through body_of() to get the
 * lines of main alone. Expected values are exact text, so a change of label, spacing or
 * declaration order fails here.
 */
#include "formats/qir/write.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "qasm/elab.hpp"

namespace vop::formats {
namespace {

using qasm::GateKind;
using qasm::Step;

constexpr double pi = 3.141592653589793;

// A program that does not read marks the test as failed and comes back as an empty Program, so the
// caller goes on without touching the value of a failed result.
Program qir_write_program_of(std::string_view text) {
    auto read = qasm::qasm_front_end(text, qasm::ProgramInputs{});
    EXPECT_TRUE(read) << (read ? "" : read.diagnostic().message);
    return read ? std::move(read).value() : Program{};
}

// With no profile given the writer picks one: the empty program comes out as base_profile, while
// programs with jumps, which Base refuses, are still written.
std::string written(const Program& p, std::optional<QirProfile> profile = std::nullopt) {
    auto w = write_qir(p, profile);
    EXPECT_TRUE(w) << (w ? "" : w.diagnostic().message);
    return w ? w.value().text : std::string();
}

// The lines between "define" and its closing brace.
std::vector<std::string> body_of(const std::string& module) {
    // The module must contain this exact define line and, after it, a line that is just a closing
    // brace, because the loop stops at nothing else. Lines are returned without their newline but
    // with their indent.
    std::vector<std::string> out;
    const std::size_t start = module.find("define i64 @main() #0 {\n");
    // 24 is the length of the define line with its newline, so the first line returned is
    // "entry:".
    std::size_t at = start + 24;
    while (true) {
        const std::size_t end = module.find('\n', at);
        const std::string line = module.substr(at, end - at);
        if (line == "}") break;
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

// Short form of one call: each angle followed by a semicolon, then the qubits separated by commas,
// as in "rz(0.250000;1)" or "cx(0,1)". std::to_string prints six decimals, so angles are compared
// only to that precision.
std::string call_text(const QirCall& c) {
    std::string out = c.name + "(";
    for (double p : c.params) out += std::to_string(p) + ";";
    for (std::size_t i = 0; i < c.qubits.size(); ++i) out += (i ? "," : "") + std::to_string(c.qubits[i]);
    return out + ")";
}

// Calls are joined by single spaces in the order they are applied; an empty string means the gate
// needs no call at all.
std::string calls_text(GateKind kind, std::vector<std::uint32_t> q, std::vector<double> p) {
    std::string out;
    for (const QirCall& c : qir_gate_calls(kind, q, p)) out += (out.empty() ? "" : " ") + call_text(c);
    return out;
}

TEST(QirGateCalls, PhaseRule) {
    // The expected calls follow the angle as a count of eighth turns (pi/4) modulo 8, whose bits
    // 4, 2 and 1 stand for z, s and t. So 3*pi/4 counts 3 and gives s t, -pi/4 counts -1, which is
    // 7, and gives z s t, and 2*pi counts 8, which is 0, and gives nothing. An angle that is no
    // such multiple, like 0.1, becomes one rz.
    const std::pair<double, std::string> cases[] = {
        {pi / 2, "s(0)"},          {pi, "z(0)"},  {3 * pi / 4, "s(0) t(0)"}, {-pi / 4, "z(0) s(0) t(0)"},
        {0.0, ""},                 {2 * pi, ""},  {0.1, "rz(0.100000;0)"},   {-0.0, ""},
    };
    for (const auto& [theta, calls] : cases) EXPECT_EQ(calls_text(GateKind::P, {0}, {theta}), calls) << theta;
    // NaN reads as the multiple 0 and a huge multiple saturates: no undefined conversion either way.
    EXPECT_EQ(qir_gate_calls(GateKind::P, {0}, {std::nan("")}).size(), 0u);
    // A count held at the largest 64-bit integer has its low three bits set, hence all three
    // gates.
    EXPECT_EQ(calls_text(GateKind::P, {0}, {1e300}), "z(0) s(0) t(0)");
    // Five eighth turns: 5 is 4 + 1, so z and t without s.
    EXPECT_EQ(calls_text(GateKind::P, {0}, {0.7853981633974483 * 5}), "z(0) t(0)");
}

TEST(QirGateCalls, Decompositions) {
    // Cp halves its angle and applies the phase rule to each part: pi/2 is s, and the middle -pi/2
    // counts -2, which is 6 modulo 8, hence z s.
    EXPECT_EQ(calls_text(GateKind::Cp, {0, 1}, {pi}), "s(0) cx(0,1) z(1) s(1) cx(0,1) s(1)");
    EXPECT_EQ(calls_text(GateKind::Crx, {0, 1}, {0.5}),
              "h(1) rz(0.250000;1) cx(0,1) rz(-0.250000;1) cx(0,1) h(1)");
    EXPECT_EQ(calls_text(GateKind::Sx, {0}, {}), "h(0) s(0) h(0)");
    EXPECT_EQ(calls_text(GateKind::Sxdg, {0}, {}), "h(0) s__adj(0) h(0)");
    EXPECT_EQ(calls_text(GateKind::Id, {0}, {}), "");
    EXPECT_EQ(qir_gate_calls(GateKind::Ch, {0, 1}, {}).size(), 11u);
    // U takes its angles as theta, phi, lambda but applies lambda first, so 0.3 comes before 0.1
    // and 0.2.
    EXPECT_EQ(calls_text(GateKind::U, {0}, {0.1, 0.2, 0.3}), "rz(0.300000;0) ry(0.100000;0) rz(0.200000;0)");
    // With theta 0.1, phi 0.2, lambda 0.3 and gamma 0.4, the control gets gamma and (lambda +
    // phi)/2 = 0.25, and the target starts with (lambda - phi)/2 = 0.05. Two half rotations of
    // -0.05 and 0.05 around the second cx cancel when the control is 0. The zero rz calls stay,
    // unlike a zero phase, which gives no call.
    EXPECT_EQ(calls_text(GateKind::Cu, {0, 1}, {0.1, 0.2, 0.3, 0.4}),
              "rz(0.400000;0) rz(0.250000;0) rz(0.050000;1) cx(0,1) rz(-0.250000;1) ry(-0.050000;1) rz(0.000000;1) "
              "cx(0,1) rz(0.000000;1) ry(0.050000;1) rz(0.200000;1)");
    EXPECT_EQ(calls_text(GateKind::Cswap, {0, 1, 2}, {}), "cx(2,1) ccx(0,1,2) cx(2,1)");
    EXPECT_EQ(calls_text(GateKind::Ccz, {0, 1, 2}, {}), "h(2) ccx(0,1,2) h(2)");
    EXPECT_EQ(calls_text(GateKind::Iswap, {0, 1}, {}), "s(0) s(1) h(0) cx(0,1) cx(1,0) h(1)");
    EXPECT_EQ(calls_text(GateKind::Cy, {0, 1}, {}), "s__adj(1) cx(0,1) s(1)");
}

// A program with no qubits, bits or gates still gets its four blocks in order, each ended by a
// branch or the return, and an output record of length 0.
TEST(QirWriter, EmptyProgramLayout) {
    Program empty;
    const std::string module = written(empty);
    EXPECT_EQ(body_of(module),
              (std::vector<std::string>{"entry:", "  call void @__quantum__rt__initialize(ptr null)", "  br label %body",
                                        "body:", "  br label %measurements", "measurements:", "  br label %output",
                                        "output:", "  call void @__quantum__rt__array_record_output(i64 0, ptr @0)",
                                        "  ret i64 0"}));
    // The full text is compared, so the header, declarations, attributes and flags are fixed along
    // with the body. The declaration of result_record_output is there even though no bit is
    // recorded.
    EXPECT_EQ(module,
              "; QIR 2.0 written by vop-quantum: the same bytes on every platform.\n"
              "source_filename = \"vop_rodavar\"\n\n%Qubit = type opaque\n%Result = type opaque\n\n"
              "@0 = internal constant [2 x i8] c\"c\\00\"\n\ndefine i64 @main() #0 {\nentry:\n"
              "  call void @__quantum__rt__initialize(ptr null)\n  br label %body\nbody:\n  br label %measurements\n"
              "measurements:\n  br label %output\noutput:\n"
              "  call void @__quantum__rt__array_record_output(i64 0, ptr @0)\n  ret i64 0\n}\n\n"
              "declare void @__quantum__rt__initialize(ptr)\n"
              "declare void @__quantum__rt__array_record_output(i64, ptr)\n"
              "declare void @__quantum__rt__result_record_output(ptr, ptr)\n\n"
              "attributes #0 = { \"entry_point\" \"output_labeling_schema\"=\"vop_rodavar\" \"qir_profiles\"=\"base_profile\" "
              "\"required_num_qubits\"=\"0\" \"required_num_results\"=\"0\" }\n"
              "attributes #1 = { \"irreversible\" }\n\n!llvm.module.flags = !{!0, !1, !2, !3}\n\n"
              "!0 = !{i32 1, !\"qir_major_version\", i32 2}\n!1 = !{i32 7, !\"qir_minor_version\", i32 0}\n"
              "!2 = !{i32 1, !\"dynamic_qubit_management\", i1 false}\n"
              "!3 = !{i32 1, !\"dynamic_result_management\", i1 false}\n");
    // Asking for the adaptive profile changes nothing in main here; the difference is in the
    // profile attribute and the module flags, which grow from four to eight.
    const std::string adaptive = written(empty, QirProfile::Adaptive);
    EXPECT_EQ(body_of(adaptive), body_of(module));
    EXPECT_NE(adaptive.find("\"qir_profiles\"=\"adaptive_profile\""), std::string::npos);
    EXPECT_NE(adaptive.find("!llvm.module.flags = !{!0, !1, !2, !3, !4, !5, !6, !7}\n"), std::string::npos);
    EXPECT_NE(adaptive.find("!7 = !{i32 1, !\"multiple_return_points\", i1 false}\n"), std::string::npos);
}

// Qubit and result 0 are written as null and a higher index n as inttoptr (i64 n to ptr). Angles
// are written as the bits of the double, so -0.0 keeps its sign. Label @0 names the register and
// @k+1 names bit k, which puts bit 10 at @11. Rz by pi/2 stays an rz call, where P by the same
// angle would become s.
TEST(QirWriter, OperandsAnglesGlobalsAndDeclarations) {
    Program p;
    p.num_qubits = 3;
    p.num_bits = 11;
    // Two H gates check that a function is declared once; the expected declarations follow the
    // order of first use.
    p.ops = {{GateKind::H, {0}, {}}, {GateKind::H, {1}, {}}, {GateKind::Rz, {2}, {pi / 2}}, {GateKind::Rx, {0}, {-0.0}}};
    // Qubit 1 is measured into bit 0, and yet all eleven bits must be recorded in the output.
    p.measurements = {{1, 0}};
    const std::string m = written(p);
    for (const char* line :
         {"  call void @__quantum__qis__rz__body(double 0x3FF921FB54442D18, ptr inttoptr (i64 2 to ptr))\n",
          "  call void @__quantum__qis__rx__body(double 0x8000000000000000, ptr null)\n",
          "  call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly null)\n",
          "@0 = internal constant [2 x i8] c\"c\\00\"\n@1 = internal constant [3 x i8] c\"c0\\00\"\n"
          "@2 = internal constant [3 x i8] c\"c1\\00\"\n",
          "@11 = internal constant [4 x i8] c\"c10\\00\"\n",
          "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 10 to ptr), ptr @11)\n",
          "declare void @__quantum__rt__initialize(ptr)\ndeclare void @__quantum__qis__h__body(ptr)\n"
          "declare void @__quantum__qis__rz__body(double, ptr)\ndeclare void @__quantum__qis__rx__body(double, ptr)\n"
          "declare void @__quantum__qis__mz__body(ptr, ptr writeonly) #1\n"
          "declare void @__quantum__rt__array_record_output(i64, ptr)\n"
          "declare void @__quantum__rt__result_record_output(ptr, ptr)\n",
          "\"required_num_qubits\"=\"3\" \"required_num_results\"=\"11\""}) {
        EXPECT_NE(m.find(line), std::string::npos) << line;
    }
}

// Builds a program from its steps, adding one X on qubit 1 for each Gate step. Step::Gate holds an
// index into ops, so callers number their gates from 0 in order.
Program stepped(std::vector<Step> steps, std::uint32_t qubits = 2, std::uint32_t bits = 2) {
    Program p;
    p.num_qubits = qubits;
    p.num_bits = bits;
    for (const Step& s : steps) {
        if (s.kind() == Step::Kind::Gate) p.ops.push_back({GateKind::X, {1}, {}});
    }
    p.steps = std::move(steps);
    return p;
}

TEST(QirWriter, ConditionalJumps) {
    // JumpIf at step 2 over bits 0 and 1, value 2, to step 4; step 3 a gate.
    const std::vector<Step> steps = {Step{Step::Measure{0, 0}}, Step{Step::Measure{1, 1}},
                                     Step{Step::JumpIf{{0, 1}, 2, false, 4}}, Step{Step::Gate{0}},
                                     Step{Step::Measure{0, 0}}};
    const auto body = body_of(written(stepped(steps)));
    // Value 2 wants bit 0 clear and bit 1 set, and the bits are tested one by one from the lowest.
    // A set bit 0 already differs and goes on to s3; otherwise c0_1, named for jump 0 and bit 1,
    // tests the next bit, and only a set one reaches the target s4. Steps 0 to 2 share the block
    // s0, since a label is needed only where a branch can land.
    const std::vector<std::string> expected = {
        "entry:",
        "  call void @__quantum__rt__initialize(ptr null)",
        "  br label %s0",
        "s0:",
        "  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)",
        "  call void @__quantum__qis__mz__body(ptr inttoptr (i64 1 to ptr), ptr writeonly inttoptr (i64 1 to ptr))",
        "  %r0 = call i1 @__quantum__rt__read_result(ptr readonly null)",
        "  br i1 %r0, label %s3, label %c0_1",
        "c0_1:",
        "  %r1 = call i1 @__quantum__rt__read_result(ptr readonly inttoptr (i64 1 to ptr))",
        "  br i1 %r1, label %s4, label %s3",
        "s3:",
        "  call void @__quantum__qis__x__body(ptr inttoptr (i64 1 to ptr))",
        "  br label %s4",
        "s4:",
        "  call void @__quantum__qis__mz__body(ptr null, ptr writeonly null)",
        "  br label %output",
        "output:",
        "  call void @__quantum__rt__array_record_output(i64 2, ptr @0)",
        "  call void @__quantum__rt__result_record_output(ptr null, ptr @1)",
        "  call void @__quantum__rt__result_record_output(ptr inttoptr (i64 1 to ptr), ptr @2)",
        "  ret i64 0"};
    EXPECT_EQ(body, expected);

    std::vector<Step> negated = steps;
    // Negation swaps the two exits: the first differing bit now goes to the target s4, and a full
    // match goes on to s3.
    std::get<Step::JumpIf>(negated[2].payload).negate = true;
    const auto nbody = body_of(written(stepped(negated)));
    EXPECT_NE(std::find(nbody.begin(), nbody.end(), "  br i1 %r0, label %s4, label %c0_1"), nbody.end());
    EXPECT_NE(std::find(nbody.begin(), nbody.end(), "  br i1 %r1, label %s3, label %s4"), nbody.end());
}

TEST(QirWriter, JumpsWithoutBitsOrBeyondThemAndPastTheEnd) {
    struct Case {
        std::vector<std::uint32_t> bits;
        std::uint64_t value;
        std::string branch;
    };
    // These comparisons are settled while writing, without reading a result, so a plain branch is
    // expected. No bits count as the value 0, and one listed bit can hold at most 1, so 2 cannot
    // match.
    const Case cases[] = {
        {{}, 0, "  br label %s2"},      // equal: to the target
        {{}, 1, "  br label %s1"},      // differs: on
        {{0}, 2, "  br label %s1"},     // a bit above the listed ones never equals
        {{0, 1}, 4, "  br label %s1"},
    };
    for (const Case& c : cases) {
        const auto body = body_of(
            written(stepped({Step{Step::JumpIf{c.bits, c.value, false, 2}}, Step{Step::Gate{0}}, Step{Step::Gate{1}}})));
        EXPECT_NE(std::find(body.begin(), body.end(), c.branch), body.end()) << c.branch;
    }
    // Every jump takes its number, so the next one's labels are c1_...
    const auto two = body_of(written(stepped({Step{Step::JumpIf{{}, 0, false, 1}}, Step{Step::JumpIf{{0, 1}, 1, false, 2}}})));
    EXPECT_NE(std::find(two.begin(), two.end(), "c1_1:"), two.end());
    // Past the last step is the output block; a last Goto leaves no extra branch.
    const auto past = body_of(written(stepped({Step{Step::Gate{0}}, Step{Step::Goto{7}}})));
    const auto out = std::find(past.begin(), past.end(), "output:");
    ASSERT_NE(out, past.end());
    EXPECT_EQ(*(out - 1), "  br label %output");
    EXPECT_NE(*(out - 2), "  br label %output");
    // A block of nothing but its label still ends with its branch.
    const auto id = stepped({Step{Step::JumpIf{{0}, 1, false, 2}}, Step{Step::Gate{0}}});
    Program idp = id;
    // Id produces no call, which leaves the block s1 with a label only; LLVM requires a terminator
    // in each block.
    idp.ops[0] = {GateKind::Id, {1}, {}};
    const auto ibody = body_of(written(idp));
    const auto s1 = std::find(ibody.begin(), ibody.end(), "s1:");
    ASSERT_NE(s1, ibody.end());
    EXPECT_EQ(*(s1 + 1), "  br label %output");
}

TEST(QirWriter, Refusals) {
    const std::string base =
        "this program measures in the middle, resets a qubit after a gate, or branches on measured bits: the base "
        "profile cannot hold it; write the adaptive profile";
    const std::string loop =
        "this program's steps jump backwards (a loop): QIR's adaptive profile is written here with forward branches only";
    const Program branching = stepped({Step{Step::Measure{0, 0}}, Step{Step::JumpIf{{0}, 1, false, 2}}});
    struct Case {
        Program p;
        std::optional<QirProfile> profile;
        std::string message;
    };
    // The second and third cases hold the same self-jump: Base reports that it cannot hold the
    // program, and only without that profile does the loop message appear. A jump to its own step
    // counts as backwards, as 0 to 0 does here.
    const Case cases[] = {
        {branching, QirProfile::Base, base},
        {stepped({Step{Step::Goto{0}}}), QirProfile::Base, base},
        {stepped({Step{Step::Goto{0}}}), std::nullopt, loop},
        {stepped({Step{Step::Gate{0}}, Step{Step::JumpIf{{0}, 1, false, 0}}}), QirProfile::Adaptive, loop},
    };
    for (const Case& c : cases) {
        auto w = write_qir(c.p, c.profile);
        ASSERT_FALSE(w);
        EXPECT_EQ(w.diagnostic().message, c.message);
        EXPECT_EQ(w.diagnostic().code, "Q720");
        EXPECT_FALSE(w.diagnostic().position);
    }
    Program short_op;
    short_op.num_qubits = 2;
    // A Cx with a single qubit must be refused with the same code as the others; its message is
    // left open.
    short_op.ops = {{GateKind::Cx, {0}, {}}};
    auto refused = write_qir(short_op, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.diagnostic().code, "Q720");
}

// Dropped statements do not stop the writing; they come back as notes. The barrier and the delay
// are counted together as 2, and the output declaration gets a note of its own.
TEST(QirWriter, DroppedStatementNotes) {
    const Program p = qir_write_program_of(
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\noutput bit[2] c;\nh q[0];\nbarrier q;\n"
        "delay[10ns] q[0];\nc = measure q;\n");
    auto w = write_qir(p, std::nullopt);
    ASSERT_TRUE(w);
    std::vector<std::string> messages;
    for (const Diagnostic& d : w.value().notes) {
        EXPECT_EQ(d.code, "Q721");
        messages.push_back(d.message);
    }
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "2 timing statements (delays, boxes, barriers, gate durations) left out: the format has no place for "
                  "them, and they change nothing a method computes",
                  "1 `output` declaration left out: the bits are written as the program's results"}));
}

TEST(QirWriter, SameBytesEveryTime) {
    const Program p = qir_write_program_of(
        "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nrx(0.1) q[0];\ncp(0.3) q[0], q[1];\n"
        "c = measure q;\n");
    // The same Program is written twice in one process, so a counter or cache carried over between
    // calls would show up as a difference.
    EXPECT_EQ(written(p), written(p));
}

}  // namespace
}  // namespace vop::formats
