// The plain read keeps the plain gate calls apart as records: merged back between the other
// statements, they give the statements of the read that parses every one, and the same end.
#include "qasm/parse/plain_calls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "qasm/parse/diagnostic.hpp"
#include "test_support.hpp"
#include "tree_text.hpp"

namespace vop::qasm {
namespace {

// The form both reads give a plain call: the gate's kind, its line and its operands.
std::string plain_record(GateKind kind, std::uint32_t line, const std::vector<std::string>& operands) {
    std::string out = "plain call " + std::to_string(static_cast<int>(kind)) + " @" + std::to_string(line);
    for (const std::string& operand : operands) out += " " + operand;
    return out;
}

// A statement of the parsing read in that form when it is a plain call, judged apart from
// the reader: a gate call of a standard name that takes no parameters, with no modifier,
// parameter or duration, every operand a name and one integer below 2^32 in brackets.
std::string parsed_record(const Statement& statement) {
    const std::string written = vop_test::statement_text(statement) + " @" + std::to_string(statement.span.line);
    const auto* call = std::get_if<Statement::GateCall>(&statement.payload);
    if (call == nullptr || !call->modifiers().empty() || !call->parameters.empty() || call->designator() ||
        call->operands.empty() || !statement.annotations.empty()) {
        return written;
    }
    const std::optional<GateName> gate = gate_kind_from_name(call->name.text.view());
    if (!gate || gate->params != 0) return written;
    std::vector<std::string> operands;
    for (const Expression& operand : call->operands) {
        const auto* index = std::get_if<Expression::Index>(&operand.payload);
        if (index == nullptr || index->items().size() != 1) return written;
        const auto* name = std::get_if<Expression::Name>(&index->base().payload);
        const auto* position = std::get_if<Expression::IntegerLiteral>(&index->items()[0].payload);
        if (name == nullptr || position == nullptr || position->value() >= (UInt128{1} << 32)) return written;
        operands.push_back(name->text.str() + "[" + std::to_string(static_cast<std::uint64_t>(position->value())) + "]");
    }
    return plain_record(gate->kind, statement.span.line, operands);
}

struct PlainTaken {
    std::vector<std::string> records;
    std::size_t calls = 0;
    std::size_t plain_statements = 0;  // statements of a plain call's shape
    std::string end;
};

std::string read_end(const QasmResult<bool>& read) {
    if (!read) return "! " + diagnostic_text(read.diagnostic());
    return *read ? "whole" : "stopped";
}

PlainTaken parsing_read(const std::string& text) {
    PlainTaken taken;
    auto read = qasm_read_stretches(text, [&](QasmVersion, std::span<const Statement> statements) {
        for (const Statement& statement : statements) taken.records.push_back(parsed_record(statement));
        return true;
    });
    taken.end = read_end(read);
    return taken;
}

// The plain read in stretches of `window` tokens: those of the parsing read by default, so that
// a read that ends at a diagnostic has taken the same stretches before it.
PlainTaken plain_read(const std::string& text, std::size_t window = 1 << 11) {
    PlainTaken taken;
    std::vector<std::string> names;
    auto read = qasm_read_plain_stretches(
        text, [&](QasmVersion, std::span<const Statement> statements, const PlainCallStretch& plain) {
            EXPECT_EQ(plain.first_new_name, plain.new_names.empty() ? 0u : names.size());
            names.insert(names.end(), plain.new_names.begin(), plain.new_names.end());
            std::size_t next = 0;
            for (std::size_t i = 0; i <= statements.size(); ++i) {
                for (; next < plain.calls.size() && plain.calls[next].statements_before == i; ++next) {
                    const PlainCall& call = plain.calls[next];
                    std::vector<std::string> operands;
                    for (const PlainCallOperand& operand : plain.operands_of(call)) {
                        EXPECT_LT(operand.name_number, names.size());
                        if (operand.name_number >= names.size()) return false;
                        operands.push_back(names[operand.name_number] + "[" + std::to_string(operand.position) + "]");
                    }
                    taken.records.push_back(plain_record(call.gate, call.line, operands));
                    ++taken.calls;
                }
                if (i < statements.size()) {
                    taken.records.push_back(parsed_record(statements[i]));
                    taken.plain_statements += taken.records.back().starts_with("plain call ");
                }
            }
            EXPECT_EQ(next, plain.calls.size());
            return true;
        },
        window);
    taken.end = read_end(read);
    return taken;
}

// The two reads of `text` agree, the plain one with at least `least_calls` records and, unless
// `names_past_kept`, no plain call left as a statement.
void expect_same_reads(const std::string& text, std::size_t least_calls, bool names_past_kept = false) {
    const PlainTaken parsed = parsing_read(text);
    const PlainTaken plain = plain_read(text);
    EXPECT_EQ(plain.end, parsed.end) << text.substr(0, 300);
    EXPECT_EQ(plain.records, parsed.records) << text.substr(0, 300);
    EXPECT_GE(plain.calls, least_calls) << text.substr(0, 300);
    if (!names_past_kept) { EXPECT_EQ(plain.plain_statements, 0u) << text.substr(0, 300); }
}

TEST(QasmPlainStretches, PlainCallsAreRecordsAndTheRestStatements) {
    const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nqubit[3] r;\nbit[4] c;\n";
    struct Case {
        std::string body;
        std::size_t calls;  // plain calls in it
    };
    const std::vector<Case> cases = {
        {"cx q[0], q[1];\nh r[2];\nccx q[0], r[1], q[3];\nswap r[0], r[2];\n", 4},
        // Other names of the same gates, and spacing that the tokens do not keep.
        {"CX q[0],q[1];\ncnot  q[2] ,  q[3] ;\ntoffoli q[0], q[1], q[2];\nid q[0];\ni q[1];\n", 5},
        // A call over lines keeps the line of its name; numbers of other forms keep their value.
        {"cx q[0],\n   q[1];\nx q[0x3];\ny q[0b10];\nz q[1_0];\n", 4},
        // Not plain: registers whole, ranges, expressions, parameters, modifiers, a duration,
        // a name that takes parameters, names outside the library, positions past 2^32.
        {"h q;\nh q[0:2];\nh q[1 + 1];\nh q[0][0];\nrz(0.5) q[0];\nctrl @ x q[0], q[1];\nx[100ns] q[0];\n"
         "p q[0];\nu3 q[0];\nfrob q[0];\ngphase(0.1);\nx q[4294967296];\nx q[4294967295];\n",
         1},
        // Statements of other kinds among the calls, and calls that read as other statements.
        {"h q[0];\nc[0] = measure q[0];\nmeasure q[1] -> c[1];\nreset q[2];\nbarrier q[0], q[1];\n"
         "let a = q[0:1];\nh q[3];\n@note\nh q[2];\n#pragma x\nx q[1];\n",
         3},
        // Calls whose checks fail later still read as a parser reads them.
        {"cx q[0], q[0];\ncx q[0];\nh q[9];\nh c[0];\nh nothing[0];\n", 5},
    };
    for (const Case& c : cases) expect_same_reads(head + c.body, c.calls);
    // OpenQASM 2.
    expect_same_reads("OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[2];\ncreg c[2];\nCX q[0],q[1];\nh q[1];\n"
                      "measure q -> c;\n",
                      2);
}

TEST(QasmPlainStretches, ReadsEndAsTheParsingReadEnds) {
    std::string calls;
    for (int i = 0; i < 3000; ++i) calls += "cx q[" + std::to_string(i % 4) + "], q[" + std::to_string((i + 1) % 4) + "];\n";
    const std::string head = "OPENQASM 3.0;\nqubit[4] q;\n";
    // The parser's diagnostic after many plain calls, one inside a call's shape, and the lexer's.
    for (const std::string& tail : {std::string("h q[1]\nx q[2];\n"), std::string("cx q[0], q[1] q[2];\n"),
                                    std::string("cx q[0], q[1\n"), std::string("x q[3];\n\"open\n")}) {
        const std::string text = head + calls + tail + calls;
        const PlainTaken parsed = parsing_read(text);
        ASSERT_EQ(parsed.end.substr(0, 1), "!") << tail;
        expect_same_reads(text, 1000);
    }
}

// A text long enough to be read ahead on a thread of its own, with more register names than
// the reader numbers (64): calls on the names past them are read as statements.
TEST(QasmPlainStretches, ALongTextWithManyRegistersReadsAsTheParsingRead) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
    for (int r = 0; r < 80; ++r) text += "qubit[3] r" + std::to_string(r) + ";\n";
    for (int i = 0; text.size() < (std::size_t{3} << 20); ++i) {
        const std::string reg = "r" + std::to_string(i % 80);
        text += (i % 2 == 0 ? "cz " + reg + "[0], " + reg + "[2];\n" : "sdg " + reg + "[1];\n");
        if (i % 1000 == 999) text += "qubit[2] late" + std::to_string(i) + ";\nh late" + std::to_string(i) + "[1];\n";
    }
    expect_same_reads(text, 100000, true);
    // In the plain read's own, longer stretches.
    const PlainTaken plain = plain_read(text, 1 << 12);
    EXPECT_EQ(plain.records, parsing_read(text).records);
    EXPECT_GT(plain.plain_statements, 10000u);
}

TEST(QasmPlainStretches, TheExampleProgramsReadAsTheParsingRead) {
    const auto folder = vop_test::vectors_path("openqasm-examples");
    if (!folder) GTEST_SKIP() << "the OpenQASM example programs are absent (openqasm-examples under VOP_VECTORS_DIR)";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
        if (entry.path().extension() == ".qasm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) expect_same_reads(vop_test::read_file(file), 0);
}

}  // namespace
}  // namespace vop::qasm
