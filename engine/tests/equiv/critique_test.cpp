/*
 * Checks the critique of a circuit: the smells found in its text, the figures counted from its
 * ops, and the JSON documents built from both. Smell tests parse a text, run `find_smells` with
 * the line of each op, and apply the suggested line edits to see what they leave. Figure tests
 * compare `critique_figures` with the document and with a second count made in the test. The
 * document tests cover supplied inputs, failed reads and the line number taken from an error
 * message.
 */
#include "equiv/critique/document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "dense_oracle.hpp"
#include "equiv/critique/figures.hpp"
#include "equiv/critique/smells.hpp"
#include "forms/clifford_ops.hpp"
#include "qasm/elab.hpp"
#include "test_support.hpp"

namespace vop::equiv {
namespace {

using equiv_test::read;
using Json = nlohmann::ordered_json;

// The finder needs the source text as well as the parsed ops, since whether a fix can be offered
// depends on how the lines are written.
std::vector<Smell> smells_of(const std::string& text) {
    const auto program = read(text);
    return find_smells(text, program, program.op_lines);
}

std::string head(std::uint32_t n) { return "OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n"; }

// Cancelling depends on the gate: `cx` with its qubits exchanged is a different gate, while `cz`
// is symmetric and still cancels, its qubits named in the first op's order. Three `x` in a row
// give one smell, because an op used in a pair is not paired again. An `rz` by 2π is only a global
// phase, but under a control that phase becomes relative, so `crz` needs 4π. The 1e-13 and 1e-11
// rows bracket the angle tolerance.
TEST(CritiqueSmells, Table) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        std::vector<bool> fixable;
    } cases[] = {
        {head(3), {"qubits 0, 1, 2 declared, and no gate or measurement uses them"}, {false}},
        {head(1) + "h q[0];\nh q[0];\n", {"h on qubit 0 twice in a row (lines 3 and 4): together they do nothing"}, {true}},
        {head(1) + "h q[0]; h q[0];\n", {"h on qubit 0 twice in a row (lines 3 and 3): together they do nothing"}, {false}},
        {head(3) + "x q[2];\ns q[2];\nsdg q[2];\n",
         {"s then sdg on qubit 2 (lines 4 and 5): together they do nothing", "qubits 0, 1 declared, and no gate or measurement uses them"},
         {true, false}},
        {head(2) + "cx q[0], q[1];\ncx q[1], q[0];\n", {}, {}},
        {head(2) + "cx q[1], q[0];\ncx q[1], q[0];\n",
         {"cx on qubits 1, 0 twice in a row (lines 3 and 4): together they do nothing"}, {true}},
        {head(2) + "cz q[0], q[1];\ncz q[1], q[0];\n",
         {"cz on qubits 0, 1 twice in a row (lines 3 and 4): together they do nothing"}, {true}},
        {head(1) + "x q[0];\nx q[0];\nx q[0];\n", {"x on qubit 0 twice in a row (lines 3 and 4): together they do nothing"}, {true}},
        {head(1) + "h q[0];\nid q[0];\nh q[0];\n", {"id on qubit 0 (line 4) does nothing, up to a global phase"}, {true}},
        {head(2) + "rz(0.1) q[1];\nrz(0.2) q[1];\nh q[0];\n",
         {"rz on qubit 1 twice in a row (lines 3 and 4): one rz with the angles added"}, {true}},
        {head(1) + "rz(2*pi) q[0];\n", {"rz on qubit 0 (line 3) does nothing, up to a global phase"}, {true}},
        {head(2) + "crz(2*pi) q[0], q[1];\n", {}, {}},
        {head(2) + "crz(4*pi) q[0], q[1];\n", {"crz on qubits 0, 1 (line 3) does nothing, up to a global phase"}, {true}},
        {head(1) + "rz(6.283185307179586 - 1e-13) q[0];\n", {"rz on qubit 0 (line 3) does nothing, up to a global phase"}, {true}},
        {head(1) + "rz(6.283185307179586 - 1e-11) q[0];\n", {}, {}},
        {head(1) + "u(0, 0.7, -0.7) q[0];\n", {"u on qubit 0 (line 3) does nothing, up to a global phase"}, {true}},
        {head(1) + "u(0, 1, 1) q[0];\n", {}, {}},
        // "measure" in a comment turns on the stricter rules; a program that measures nothing reads
        // every qubit at its end, so none is idle or unmeasured.
        {head(3) + "h q[0];\n// measure later\n", {}, {}},
        {head(3) + "bit[1] c;\nh q[0];\nh q[1];\nc[0] = measure q[0];\n",
         {"qubit 2 declared, and no gate or measurement uses it",
          "qubit 1 acted on but never measured: its gates change the counts only through gates shared with measured qubits"},
         {false, false}},
        {head(2) + "bit[2] c;\nh q[0];\nh q[1];\nc[0] = measure q[0];\n",
         {"qubit 1 acted on but never measured: its gates change the counts only through gates shared with measured qubits"},
         {false}},
        // Names written differently: the smell, no fix.
        {head(1) + "p(0.1) q[0];\nphase(0.2) q[0];\n", {"p on qubit 0 twice in a row (lines 3 and 4): one p with the angles added"}, {false}},
        // A register-wide statement writes several ops on its line: no fix.
        {head(2) + "h q;\nh q;\n",
         {"h on qubit 0 twice in a row (lines 3 and 4): together they do nothing",
          "h on qubit 1 twice in a row (lines 3 and 4): together they do nothing"},
         {false, false}},
    };
    // Smells are compared by index, so their order counts too: smells about gates come before
    // those about unused qubits, and unused before unmeasured.
    for (const Case& c : cases) {
        const auto smells = smells_of(c.text);
        ASSERT_EQ(smells.size(), c.messages.size()) << c.text;
        for (std::size_t k = 0; k < smells.size(); ++k) {
            EXPECT_EQ(smells[k].message, c.messages[k]) << c.text;
            // A smell without a fix is still a valid result. Two gates sharing a line are
            // reported, but removing whole lines could not be offered as the edit.
            EXPECT_EQ(smells[k].fix.has_value(), c.fixable[k]) << c.text;
        }
    }
}

TEST(CritiqueSmells, FixesAndRecords) {
    const std::string text = head(1) + "h q[0];\nh q[0];\n";
    const auto smells = smells_of(text);
    ASSERT_EQ(smells.size(), 1u);
    EXPECT_EQ(smells[0].kind, "cancels");
    EXPECT_EQ(smells[0].lines, (std::vector<std::uint64_t>{3, 4}));
    // Ops are numbered from 0 in program order, while the lines above are numbered from 1 in the
    // source.
    EXPECT_EQ(smells[0].ops, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(smells[0].qubits, (std::vector<std::uint32_t>{0}));
    // Both gate lines go, line breaks included, which leaves exactly the header.
    EXPECT_EQ(apply_line_edits(text, *smells[0].fix), head(1));
    // The merged line keeps the earlier line's indent and comment.
    const std::string merge = head(1) + "  rz(pi/4) q[0]; // tune\nrz(pi/8) q[0];\n";
    const auto merged = smells_of(merge);
    ASSERT_EQ(merged.size(), 1u);
    ASSERT_TRUE(merged[0].fix.has_value());
    // The angles are joined as source text, not evaluated, so the user's `pi/4 + pi/8` stays
    // readable.
    EXPECT_EQ(apply_line_edits(merge, *merged[0].fix), head(1) + "  rz(pi/4 + pi/8) q[0]; // tune\n");
    // The fixed text reads and the oracle finds the same unitary.
    const auto before = read(merge), after = read(apply_line_edits(merge, *merged[0].fix));
    // Compares matrices as well as text, so a merge that reads well but changes the rotation would
    // fail. Here both sides turn by 3π/8.
    EXPECT_TRUE(equiv_test::same_up_to_phase(equiv_test::dense_unitary(before.ops, 1), equiv_test::dense_unitary(after.ops, 1)));
}

TEST(CritiqueSmells, GateLineParts) {
    const std::vector<std::string_view> lines = {"  rz(pi/4) q[0]; // tune", "h q[0]; h q[1];", "cx q[0],q[1] ;"};
    const std::vector<std::uint64_t> op_lines = {1, 2, 2, 3};
    const std::vector<std::uint64_t> counts = {0, 1, 2, 1};
    const auto first = read_gate_line(0, op_lines, counts, lines);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->indent, "  ");
    EXPECT_EQ(first->name, "rz");
    EXPECT_EQ(first->params, "pi/4");
    EXPECT_EQ(first->operands, "q[0]");
    EXPECT_EQ(first->comment, "// tune");
    EXPECT_FALSE(read_gate_line(1, op_lines, counts, lines).has_value());
    const auto third = read_gate_line(3, op_lines, counts, lines);
    ASSERT_TRUE(third.has_value());
    // The space before the semicolon is trimmed from the operands, while the missing space after
    // the comma is kept as written.
    EXPECT_EQ(third->operands, "q[0],q[1]");
    // A gate with no parentheses has no parameter value at all, which differs from an empty one.
    EXPECT_FALSE(third->params.has_value());
}

// The two `h` gates are on qubit 0 and the measurement and reset between them on qubit 1, yet the
// pair must not be called cancelling. The check on `steps` first makes sure that the program was
// read as a dynamic one.
TEST(CritiqueSmells, DynamicStepsKeepPairsApart) {
    const std::string text = head(2) + "bit[1] c;\nh q[0];\nc[0] = measure q[1];\nreset q[1];\nh q[0];\n";
    const auto program = read(text);
    ASSERT_TRUE(program.steps.has_value());
    for (const Smell& s : find_smells(text, program, program.op_lines)) EXPECT_NE(s.kind, "cancels") << s.message;
}

// A lone `x` raises no smell and adds nothing to the starting terms. In the second program the
// `cx` pair and the `id` are two smells, and each brings a bracketed term of its own.
TEST(CritiqueForJob, CountsOnlyFlaggedOps) {
    EXPECT_EQ(critique_for_job(read(head(1) + "x q[0];")), 512u + 24u);
    EXPECT_EQ(critique_for_job(read(head(2) + "cx q[0], q[1]; cx q[0], q[1]; id q[1];")), 512u + 48u + (256u + 24u) + (256u + 12u));
}

TEST(CritiqueFigures, Cases) {
    const Json bell = critique_analyse(read(head(2) + "bit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n"));
    EXPECT_EQ(bell["one_qubit"], 1);
    EXPECT_EQ(bell["two_qubit"], 1);
    // The `h` fills layer one and the `cx` waits for it in layer two. The measurements add no
    // layer.
    EXPECT_EQ(bell["depth"], 2);
    EXPECT_EQ(bell["two_qubit_depth"], 1);
    EXPECT_EQ(bell["measured"], 2);
    EXPECT_NEAR(bell["fidelity_model"]["estimate"].get<double>(), 0.974224, 1e-6);
    // Exact equality of doubles depends on multiplying in the same grouping, so the parentheses
    // here matter.
    EXPECT_EQ(bell["fidelity_model"]["estimate"].get<double>(), (std::pow(0.999, 1.0) * std::pow(0.995, 1.0)) * std::pow(0.99, 2.0));
    // Gate names keep the order of first use, which needs the ordered JSON type, since a sorted
    // object would put `cx` first.
    EXPECT_EQ(bell["by_gate"].dump(), R"({"h":1,"cx":1})");
    const std::string note = bell["fidelity_model"]["note"];
    EXPECT_EQ(note.size(), 175u);
    const Json mixed = critique_analyse(read(head(3) + "h q[0];\ncx q[0], q[1];\nh q[0];\nt q[1];\ntdg q[2];\nrz(0.3) q[2];\nccx q[0], q[1], q[2];\n"));
    EXPECT_EQ(mixed["by_gate"].dump(), R"({"h":2,"cx":1,"t":1,"tdg":1,"rz":1,"ccx":1})");
    EXPECT_EQ(mixed["t_count"], 2);
    // The four are `t`, `tdg`, `rz(0.3)` and `ccx`. The T count above covers just the first two,
    // since it goes by gate kind.
    EXPECT_EQ(mixed["non_clifford"], 4);
    EXPECT_EQ(mixed["clifford"], false);
    EXPECT_EQ(mixed["three_qubit"], 1);
    // A program that measures nothing reads every qubit into a bit of its own.
    EXPECT_EQ(mixed.dump().find("\"ok\":true,\"qubits\":3,\"bits\":3,\"gates\":7,"), 1u);
    // A program with no ops must not fail on empty data: depth is 0, the circuit counts as
    // Clifford because no op breaks it, and the estimate is an empty product, 1.
    qasm::Program empty;
    const Json none = critique_analyse(empty);
    EXPECT_EQ(none["gates"], 0);
    EXPECT_EQ(none["depth"], 0);
    EXPECT_EQ(none["clifford"], true);
    EXPECT_EQ(none["by_gate"].dump(), "{}");
    EXPECT_EQ(none["fidelity_model"]["estimate"], 1.0);
}

// The figures as numbers, the document written from them and the same figures counted plainly
// here from the ops agree for every example program that reads (and for a few of this file's).
TEST(CritiqueFigures, NumbersMatchTheDocumentForTheExamplePrograms) {
    std::vector<std::pair<std::string, std::string>> texts{
        {"bell", head(2) + "bit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n"},
        {"mixed", head(3) + "h q[0];\ncx q[0], q[1];\nt q[1];\nrz(0.5) q[2];\nrz(pi / 2) q[2];\nccx q[0], q[1], q[2];\nswap q[2], q[0];\n"},
    };
    // The example folder is optional. Without it the test still runs on the two texts above.
    if (const auto folder = vop_test::vectors_path("openqasm-examples")) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
            if (entry.path().extension() == ".qasm") files.push_back(entry.path());
        }
        // Directory iteration has no defined order, so sorting keeps failures in the same sequence
        // on different machines.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) texts.emplace_back(file.filename().string(), vop_test::read_file(file));
    }
    std::size_t read_count = 0;
    for (const auto& [name, text] : texts) {
        const auto program = qasm::qasm_read_with_inputs(text, {});
        // Examples that do not read with an empty input set are skipped, not counted as failures.
        if (!program) continue;
        ++read_count;
        const CritiqueFigures figures = critique_figures(*program);
        const Json doc = critique_analyse(*program);
        EXPECT_EQ(doc, critique_json(figures)) << name;
        EXPECT_EQ(doc["qubits"], figures.qubits) << name;
        EXPECT_EQ(doc["bits"], figures.bits) << name;
        EXPECT_EQ(doc["gates"], figures.gates) << name;
        EXPECT_EQ(doc["one_qubit"], figures.one_qubit) << name;
        EXPECT_EQ(doc["two_qubit"], figures.two_qubit) << name;
        EXPECT_EQ(doc["three_qubit"], figures.three_qubit) << name;
        EXPECT_EQ(doc["t_count"], figures.t_count) << name;
        EXPECT_EQ(doc["non_clifford"], figures.non_clifford) << name;
        EXPECT_EQ(doc["clifford"], figures.non_clifford == 0) << name;
        EXPECT_EQ(doc["depth"], figures.depth) << name;
        EXPECT_EQ(doc["two_qubit_depth"], figures.two_qubit_depth) << name;
        EXPECT_EQ(doc["measured"], figures.measured) << name;
        EXPECT_EQ(doc["dynamic"], figures.dynamic) << name;
        EXPECT_EQ(doc["fidelity_model"]["estimate"].get<double>(), figures.estimate) << name;
        // Equal sizes keep `at` within `figures.by_gate` in the loop below.
        ASSERT_EQ(doc["by_gate"].size(), figures.by_gate.size()) << name;
        std::size_t at = 0;
        for (const auto& [gate, count] : doc["by_gate"].items()) {
            EXPECT_EQ(gate, figures.by_gate[at].first) << name;
            EXPECT_EQ(count, figures.by_gate[at].second) << name;
            ++at;
        }

        // Counted here: sizes, T gates, each op alone through the Clifford lowering, names in
        // order of first use, and the layer depths.
        std::uint64_t sizes[4] = {0, 0, 0, 0};
        std::uint64_t t_gates = 0;
        std::uint64_t refused = 0;
        std::vector<std::pair<std::string, std::uint64_t>> names;
        std::vector<std::uint64_t> level(program->num_qubits, 0);
        std::vector<std::uint64_t> level_two(program->num_qubits, 0);
        std::uint64_t depth = 0;
        std::uint64_t depth_two = 0;
        for (const qasm::Op& op : program->ops) {
            // Slot 3 takes ops on three or more qubits, and slot 0 those on none.
            ++sizes[std::min<std::size_t>(op.qubits.size(), 3)];
            if (op.kind == qasm::GateKind::T || op.kind == qasm::GateKind::Tdg) ++t_gates;
            // Passing a span of one op judges it alone, so neighbouring gates cannot affect
            // whether it is accepted.
            if (!qasm::clifford_ops(std::span<const qasm::Op>(&op, 1))) ++refused;
            const std::string gate(qasm::gate_kind_qasm_name(op.kind));
            // A linear search over a vector keeps the names in order of first use, which a sorted
            // map would lose.
            auto it = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == gate; });
            if (it == names.end()) names.emplace_back(gate, 1); else ++it->second;
            // Puts an op one layer above the deepest of its qubits, then raises all of them to
            // that layer. For `h q[0]; cx q[0], q[1]` the levels go from 1, 0 to 2, 2. The maximum
            // has to be complete before any level is written, because the qubits share the result.
            const auto place = [&](std::vector<std::uint64_t>& levels, std::uint64_t& deepest) {
                std::uint64_t d = 0;
                for (std::uint32_t q : op.qubits) d = std::max(d, levels[q]);
                for (std::uint32_t q : op.qubits) levels[q] = d + 1;
                deepest = std::max(deepest, d + 1);
            };
            place(level, depth);
            // Two-qubit depth keeps its own levels and skips one-qubit gates, so a chain of `h`
            // gates never deepens it.
            if (op.qubits.size() >= 2) place(level_two, depth_two);
        }
        EXPECT_EQ(figures.gates, program->ops.size()) << name;
        EXPECT_EQ(figures.one_qubit, sizes[1]) << name;
        EXPECT_EQ(figures.two_qubit, sizes[2]) << name;
        // Ops on no qubits are counted with the three-qubit ones, and the estimate below groups
        // them the same way.
        EXPECT_EQ(figures.three_qubit, sizes[0] + sizes[3]) << name;
        EXPECT_EQ(figures.t_count, t_gates) << name;
        EXPECT_EQ(figures.non_clifford, refused) << name;
        EXPECT_EQ(figures.depth, depth) << name;
        EXPECT_EQ(figures.two_qubit_depth, depth_two) << name;
        EXPECT_EQ(figures.measured, program->measurements.size()) << name;
        ASSERT_EQ(figures.by_gate.size(), names.size()) << name;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(figures.by_gate[i].first, names[i].first) << name;
            EXPECT_EQ(figures.by_gate[i].second, names[i].second) << name;
        }
        // An op in the three-qubit group weighs as six two-qubit gates. The mixed text has four
        // one-qubit gates, two two-qubit gates and one `ccx`, so its exponents are 4 and 2 + 6 =
        // 8.
        EXPECT_EQ(figures.estimate, (std::pow(0.999, static_cast<double>(sizes[1])) *
                                     std::pow(0.995, static_cast<double>(sizes[2]) + 6.0 * static_cast<double>(sizes[0] + sizes[3]))) *
                                        std::pow(0.99, static_cast<double>(program->measurements.size())))
            << name;
    }
    // Because unreadable texts are skipped, this floor stops the test from passing when almost
    // nothing was compared.
    EXPECT_GE(read_count, 2u);
}

TEST(CritiqueDocument, TextsAndInputs) {
    const std::string text = head(1) + "h q[0];\nh q[0];\n";
    const Json doc = critique_text(text);
    ASSERT_TRUE(doc.contains("smells"));
    EXPECT_EQ(doc["smells"].dump(),
              R"([{"kind":"cancels","message":"h on qubit 0 twice in a row (lines 3 and 4): together they do nothing","lines":[3,4],"ops":[0,1],"qubits":[0],"fixable":true}])");
    // An empty input set must give the same document as the call without inputs, with no extra
    // `inputs` key.
    EXPECT_EQ(critique_with_inputs(text, {}).dump(), doc.dump());
    const std::string inputs = "OPENQASM 3.0;\ninput int n;\ninput int b;\nqubit[1] q;\nh q[0];\nh q[0];\n";
    const Json with = critique_with_inputs(inputs, {{"n", 2}, {"b", -1}});
    // The same repeated `h` is fixable in the text above, but once inputs are supplied the smell
    // is reported without a fix.
    EXPECT_EQ(with["smells"][0]["fixable"], false);
    // Inputs come back sorted by name, although `n` was passed first.
    EXPECT_EQ(with["inputs"].dump(), R"({"b":-1,"n":2})");
    EXPECT_EQ(critique_text("OPENQASM 3.0;\nqubit q\nh q;\n").dump(),
              R"({"ok":false,"error":"line 3: expected `;` [Q004]","line":3})");
    // The shorter form leaves out `ops`, `qubits` and `fixable`. Text that cannot be read gives an
    // empty list here, not an error object.
    EXPECT_EQ(write_smells(text).dump(),
              R"([{"kind":"cancels","message":"h on qubit 0 twice in a row (lines 3 and 4): together they do nothing","lines":[3,4]}])");
    EXPECT_EQ(write_smells("nonsense").dump(), "[]");
}

// The number must follow `line ` directly and run up to a colon, a space or the end of the text,
// so `1a` is refused while a leading plus is accepted. Twenty nines do not fit in 64 bits and give
// no value instead of a wrapped one.
TEST(CritiqueDocument, LineOfAMessage) {
    EXPECT_EQ(message_line("line 7: x [Q001]"), 7u);
    EXPECT_EQ(message_line("line 12"), 12u);
    EXPECT_EQ(message_line("line +3: x"), 3u);
    EXPECT_FALSE(message_line("line 1a: x"));
    EXPECT_FALSE(message_line("no position [Q100]"));
    EXPECT_FALSE(message_line("line 99999999999999999999: x"));
    EXPECT_FALSE(message_line("line "));
}

}  // namespace
}  // namespace vop::equiv
