// The streamed read of a long text, lexed and parsed ahead on a thread of its own, hands over
// the statements of the read in one piece, in order, and ends as it would: at the first
// diagnostic, or where the taker stops it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qasm/lex.hpp"
#include "qasm/parse.hpp"
#include "qasm/parse/diagnostic.hpp"
#include "tree_text.hpp"

namespace vop::qasm {
namespace {

// About 2 MiB of gate calls, past the length from which the read goes ahead.
std::string long_program(const std::string& tail = "") {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[50] q;\nbit[50] c;\n";
    for (int i = 0; text.size() < (std::size_t{2} << 20); ++i) {
        text += (i % 3 == 0 ? "cx q[" + std::to_string(i % 50) + "], q[" + std::to_string((i + 7) % 50) + "];\n"
                            : "rz(" + std::to_string(i) + ") q[" + std::to_string(i % 50) + "];\n");
    }
    return text + tail + "c = measure q;\n";
}

struct Taken {
    std::vector<std::string> statements;
    std::vector<QasmVersion> versions;
    int stretches = 0;
};

QasmResult<bool> read(const std::string& text, Taken& taken, int stop_after = -1) {
    return qasm_read_stretches(text, [&](QasmVersion version, std::span<const Statement> statements) {
        ++taken.stretches;
        taken.versions.push_back(version);
        for (const Statement& statement : statements) taken.statements.push_back(vop_test::statement_text(statement));
        return taken.stretches != stop_after;
    });
}

TEST(QasmReadStretches, ALongTextGivesTheWholeReadsStatementsInOrder) {
    const std::string text = long_program();
    auto whole = vop_test::parse_text(text);
    ASSERT_TRUE(whole.ok()) << diagnostic_text(whole.diagnostic());
    Taken taken;
    auto answer = read(text, taken);
    ASSERT_TRUE(answer.ok()) << diagnostic_text(answer.diagnostic());
    EXPECT_TRUE(*answer);
    ASSERT_EQ(taken.statements.size(), whole->statements.size());
    for (std::size_t i = 0; i < taken.statements.size(); ++i) {
        ASSERT_EQ(taken.statements[i], vop_test::statement_text(whole->statements[i])) << "statement " << i;
    }
    EXPECT_GT(taken.stretches, 100);
    for (const QasmVersion version : taken.versions) EXPECT_EQ(version, QasmVersion::Three);
}

// The first diagnostic of lexing `text` whole and then parsing it.
std::string lex_then_parse_diagnostic(const std::string& text) {
    auto lexed = qasm_lex(text);
    if (!lexed.ok()) return diagnostic_text(lexed.diagnostic());
    auto parsed = qasm_parse_program(text, *lexed);
    return parsed.ok() ? "no diagnostic" : diagnostic_text(parsed.diagnostic());
}

TEST(QasmReadStretches, ALongTextEndsAtTheFirstDiagnosticMet) {
    struct Case {
        std::string text;
        int least_stretches;  // taken before the diagnostic
    };
    const std::string half = long_program();
    const std::vector<Case> cases = {
        {long_program("h q[1]\nx q[2];\n"), 100},  // the parser's, near the end
        {long_program("x q[3];\n\"open\n"), 100},   // the lexer's
        // The parser's half way, with a megabyte of statements after it.
        {half.substr(0, half.size() / 2) + "\nh q[1]\n x q[2];\n" + half.substr(half.size() / 2), 50},
    };
    for (const Case& c : cases) {
        const std::string expected = lex_then_parse_diagnostic(c.text);
        ASSERT_NE(expected, "no diagnostic");
        Taken taken;
        auto answer = read(c.text, taken);
        ASSERT_FALSE(answer.ok()) << expected;
        EXPECT_EQ(diagnostic_text(answer.diagnostic()), expected);
        EXPECT_GT(taken.stretches, c.least_stretches) << expected;
    }
}

TEST(QasmReadStretches, TheTakerStopsALongReadWhereItAsks) {
    const std::string text = long_program("h q[1]\n");
    for (const int stop : {1, 3, 40}) {
        Taken taken;
        auto answer = read(text, taken, stop);
        ASSERT_TRUE(answer.ok()) << diagnostic_text(answer.diagnostic());
        EXPECT_FALSE(*answer);
        EXPECT_EQ(taken.stretches, stop);
    }
}

// Runs of statements without braces, which the windows pass over at once, between blocks and
// comments or strings holding braces and `;`s: in windows of any length the statements are
// the whole read's, in order.
TEST(QasmReadStretches, WindowsEndWhereTheScanByTokensWouldLetThem) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[8] q;\nbit[8] c;\n"
                       "gate g a, b { h a; cx a, b; }\n";
    for (int i = 0; text.size() < (std::size_t{3} << 19); ++i) {
        text += "cx q[" + std::to_string(i % 8) + "], q[" + std::to_string((i + 3) % 8) + "];\n";
        if (i % 997 == 0) text += "if (c[0]) { x q[1]; } else { y q[2]; }\n";
        if (i % 1499 == 0) text += "// a comment with { and ; in it\n";
        if (i % 2003 == 0) text += "/* { ; } */ h q[3];\n";
        if (i % 2999 == 0) text += "g q[0], q[1];\nbox { h q[4]; }\nc[2] = measure q[2];\n";
        if (i % 3001 == 0) text += "#pragma note { ;\n";
        if (i % 4001 == 0) text += "for uint k in [0:2] { s q[k]; }\n";
    }
    text += "c = measure q;\n";
    auto whole = vop_test::parse_text(text);
    ASSERT_TRUE(whole.ok()) << diagnostic_text(whole.diagnostic());
    for (const std::size_t window : {std::size_t{1}, std::size_t{64}, std::size_t{100}, std::size_t{1} << 11}) {
        std::vector<std::string> statements;
        auto answer = qasm_read_stretches(
            text,
            [&](QasmVersion, std::span<const Statement> stretch) {
                for (const Statement& statement : stretch) statements.push_back(vop_test::statement_text(statement));
                return true;
            },
            window);
        ASSERT_TRUE(answer.ok()) << diagnostic_text(answer.diagnostic());
        ASSERT_EQ(statements.size(), whole->statements.size()) << window;
        for (std::size_t i = 0; i < statements.size(); ++i) {
            ASSERT_EQ(statements[i], vop_test::statement_text(whole->statements[i])) << "window " << window << ", " << i;
        }
    }
}

}  // namespace
}  // namespace vop::qasm
