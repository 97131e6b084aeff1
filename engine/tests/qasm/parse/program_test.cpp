// The parser entry: the declared version, top-level statements, and whole programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "qasm/parse.hpp"
#include "qasm/parse/tree_text.hpp"
#include "test_support.hpp"

namespace {

using namespace vop::qasm;
using vop_test::parse_text;

TEST(QasmParseProgram, VersionComesFromAHeaderStandingFirst) {
    const std::vector<std::pair<std::string, QasmVersion>> cases = {
        {"OPENQASM 2.0;\nqreg q[1];", QasmVersion::Two},
        {"OPENQASM 2;", QasmVersion::Two},
        {"OPENQASM 20;", QasmVersion::Two},
        {"OPENQASM 3;", QasmVersion::Three},
        {"OPENQASM 3.0;", QasmVersion::Three},
        {"OPENQASM 3.1;", QasmVersion::Three},
        {"OPENQASM 4;", QasmVersion::Three},
        {"OPENQASM;", QasmVersion::Three},
        {"OPENQASM two;", QasmVersion::Three},
        {"OPENQASM \"2\";", QasmVersion::Three},
        {"qubit q;", QasmVersion::Unstated},
        {"", QasmVersion::Unstated},
        {"// comment\nOPENQASM 2.0;", QasmVersion::Two},
        {"pragma first\nOPENQASM 2.0;", QasmVersion::Two},
        {"#pragma first\n@note\nOPENQASM 2.0;", QasmVersion::Two},
        {"qubit q;\nOPENQASM 2.0;", QasmVersion::Unstated},
        {"cal { }\nOPENQASM 2.0;", QasmVersion::Unstated},
    };
    // The parse must be asserted before the version is read, because a failed result holds no
    // program to look into.
    for (const auto& [text, version] : cases) {
        auto program = parse_text(text);
        ASSERT_TRUE(program.ok()) << text << ": " << diagnostic_text(program.diagnostic());
        EXPECT_EQ(program->version, version) << text;
    }
}

// The same expression is parsed under three headers, and only the grouping may differ. Under
// version 3 `b & c` is grouped first and `^` is the outer operator.
TEST(QasmParseProgram, TheVersionDecidesWhatCaretMeans) {
    // Exclusive or binds looser than `&` under OpenQASM 3; elsewhere `^` is a power.
    EXPECT_EQ(vop_test::program_text("OPENQASM 3;\nx = a ^ b & c;"), "OPENQASM 3; x = (^ a (& b c))");
    EXPECT_EQ(vop_test::program_text("OPENQASM 2.0;\nx = a ^ b & c;"), "OPENQASM 2.0; x = (& (^ a b) c)");
    // A text with no header groups as OpenQASM 2 does, not as 3: `a ^ b` first, then `& c`.
    // Changing how Unstated is handled in the operator precedence would show here.
    EXPECT_EQ(vop_test::program_text("x = a ^ b & c;"), "x = (& (^ a b) c)");
}

// The printed form joins statements with `; ` and keeps the header, so one comparison covers the
// version, the number of statements and their order.
TEST(QasmParseProgram, ReadsEveryStatementInOrder) {
    EXPECT_EQ(vop_test::program_text("OPENQASM 3;\ninclude \"stdgates.inc\";\nqubit[2] q;\nh q[0];\ncx q[0], q[1];"),
              "OPENQASM 3; include \"stdgates.inc\"; qubit[2] q; h q[0]; cx q[0], q[1]");
}

TEST(QasmParseProgram, TheFirstDiagnosticEndsTheRead) {
    // The lexer finishes before the parser starts: its Q001 hides the missing `;` before it.
    auto lexed = parse_text("x q\n?");
    ASSERT_FALSE(lexed.ok());
    EXPECT_EQ(lexed.diagnostic().code, "Q001");

    // Only the first parse error is reported, at the token where the parser stopped.
    auto parsed = parse_text("qubit q;\nh q\nx q;\nbit;");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(diagnostic_text(parsed.diagnostic()), "line 3: expected `;` [Q004]");
}

// The parser is called directly with an empty token list, bypassing the lexer. There is no first
// or last token to look at, and the result must still be a successful, empty program.
TEST(QasmParseProgram, NoTokensReadsAsNoStatements) {
    const std::vector<Token> none;
    auto program = qasm_parse_program("", none);
    ASSERT_TRUE(program.ok());
    EXPECT_TRUE(program->statements.empty());
    EXPECT_EQ(program->version, QasmVersion::Unstated);
}

// Looks only at the folder itself, not at folders below it, and keeps files ending in exactly
// `.qasm` or `.inc`.
std::vector<std::filesystem::path> programs_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (extension == ".qasm" || extension == ".inc") files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes failures appear in the same order
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Uses EXPECT rather than ASSERT so that one unreadable file does not hide the results of those
// after it. A file that parses to no statements also counts as a failure.
void expect_all_read(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) {
        const std::string text = vop_test::read_file(file);
        auto program = parse_text(text);
        EXPECT_TRUE(program.ok()) << file.filename() << ": "
                                  << (program.ok() ? "" : diagnostic_text(program.diagnostic()));
        if (program.ok()) {
            EXPECT_FALSE(program->statements.empty()) << file.filename();
        }
    }
}

TEST(QasmParseProgram, ReadsTheProjectsOwnPrograms) {
    const auto files = programs_in(VOP_TEST_PROGRAMS_DIR);
    // With an empty list the loops below would check nothing and the test would pass, so an empty
    // folder has to fail here.
    ASSERT_FALSE(files.empty());
    expect_all_read(files);

    // The corpus states its dialects in its headers (the OpenQASM 2 files say so first).
    for (const auto& file : files) {
        auto program = parse_text(vop_test::read_file(file));
        // Such a file was already reported by expect_all_read; skipping it avoids a second report
        // and reading a version from a failed result.
        if (!program.ok()) continue;
        const std::string name = file.filename().string();
        if (name.starts_with("qasm2_")) {
            EXPECT_EQ(program->version, QasmVersion::Two) << name;
        }
    }
}

// An absent folder skips the test, but a folder that is present and holds no programs fails it.
TEST(QasmParseProgram, ReadsTheOpenQasmExamplePrograms) {
    const auto folder = vop_test::vectors_path("openqasm-examples");
    if (!folder) GTEST_SKIP() << "the OpenQASM example programs are absent (openqasm-examples under VOP_VECTORS_DIR)";
    const auto files = programs_in(*folder);
    ASSERT_FALSE(files.empty());
    expect_all_read(files);
}

// The cases put pressure on places where a cut could change the answer: an `else` after a finished
// `if` body, a closing brace inside an expression, nested blocks, an annotation before its
// statement or at the end of the text, and a last statement without `;`.
TEST(QasmReadProgram, StretchesOfTokensGiveTheWholeReadsAnswer) {
    // parse_text compares the streamed read, cut wherever it may cut, with lex-then-parse.
    const std::vector<std::string> cases = {
        "qubit q;\nx q;\nh q;\n",
        "if (c) x q;\nelse y q;\nz q;\nif (c) { x q; } else if (d) y q; else { z q; }\nh q;",
        "let a = {1, 2} ++ b;\nx q;",
        "gate g a { h a; x a; }\ng q;\nbox { x q; }\nh q;",
        // A parse error early and a lexer error later: the lexer's comes first.
        "qubit q;\nx q;\nh q\ny q;\nz q;\n\"open",
        "qubit q;\nx q;\nh q\ny q;\nz q;\n",
        "qubit q;\nx q;\nelse y q;",
        "x q;\n@tag note\nh q;\npragma p\ny q;",
        "x q;\n@tag note",
        "x q;\nh q",
        "x $3;\ny $1;\n",
    };
    // The result is dropped on purpose: some of these texts are meant to fail, and what matters is
    // the comparison made inside parse_text.
    for (const std::string& text : cases) (void)parse_text(text);
}

// The tokens are kept in source order with repeats, so `$3` appears twice. Index 1 is the `$1` of
// the third line, because `h q;` on the second names no physical qubit.
TEST(QasmReadProgram, KeepsTheTokensNamingPhysicalQubits) {
    auto read = qasm_read_program("x $3;\nh q;\ncx $1, $3;\n", 1);
    ASSERT_TRUE(read.ok()) << diagnostic_text(read.diagnostic());
    std::vector<std::string> names;
    for (const Token& token : read->physical_qubit_tokens) names.emplace_back(token.text);
    EXPECT_EQ(names, (std::vector<std::string>{"$3", "$1", "$3"}));
    EXPECT_EQ(read->physical_qubit_tokens[1].line, 3u);
}

}  // namespace
