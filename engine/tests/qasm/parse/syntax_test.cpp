#include <gtest/gtest.h>

#include <string>

#include "qasm/parse.hpp"
#include "qasm/parse/parser_over.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expression_text;
using vop_test::parse_text;
using vop_test::statements_text;

TEST(SyntaxTree, CopiesAreDeepAndIndependent) {
    auto program = parse_text(
        "OPENQASM 3;\ngate g(t) a { rz(t / 2) a; }\nqubit[2] q;\nfor int i in [0:1] { g(durationof({ x q[0]; })) q[i]; }\n");
    ASSERT_TRUE(program) << diagnostic_text(program.diagnostic());
    const std::string before = statements_text(program->statements);

    ParsedProgram copy = *program;
    EXPECT_EQ(statements_text(copy.statements), before);
    EXPECT_EQ(copy.version, QasmVersion::Three);

    // Change the copy deep inside: the original keeps its nodes.
    auto& gate = std::get<Statement::GateDefinition>(copy.statements[1].payload);
    auto& call = std::get<Statement::GateCall>(gate.body[0].payload);
    std::get<Expression::Name>(std::get<Expression::Binary>(call.parameters[0].payload).left->payload).text = "u";
    auto& loop = std::get<Statement::For>(copy.statements[3].payload);
    loop.body.clear();
    EXPECT_NE(statements_text(copy.statements), before);
    EXPECT_EQ(statements_text(program->statements), before);

    // Assignment copies as deeply as construction.
    copy = *program;
    EXPECT_EQ(statements_text(copy.statements), before);
}

TEST(SyntaxTree, OwnedBoxesCopyTheirValueOrStayEmpty) {
    Owned<Expression> empty;
    Owned<Expression> copy_of_empty = empty;
    EXPECT_FALSE(copy_of_empty);

    Owned<Expression> name(Expression(Expression::Name{"theta"}, Span{}));
    Owned<Expression> copy = name;
    std::get<Expression::Name>(copy->payload).text = "phi";
    EXPECT_EQ(expression_text(*name), "theta");
    EXPECT_EQ(expression_text(*copy), "phi");

    Owned<Expression> moved = std::move(copy);
    EXPECT_TRUE(moved);
    EXPECT_EQ(expression_text(*moved), "phi");
}

TEST(SyntaxTree, DurationOfHoldsTheStatementsOfItsBlock) {
    vop_test::ParserOver over("durationof({ x q; box { y q; } })");
    auto read = qasm_parse_binary(over.parser, 0);
    ASSERT_TRUE(read) << diagnostic_text(read.diagnostic());
    const auto& body = std::get<Expression::DurationOf>(read->expression.payload).body;
    EXPECT_EQ(statements_text(body), "x q; box { y q; }");
    EXPECT_EQ(body[0].span, (Span{1, 14, 13, 17}));

    vop_test::ParserOver open("durationof({ x q;");
    auto failed = qasm_parse_binary(open.parser, 0);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.diagnostic().code, "Q003");
    EXPECT_EQ(failed.diagnostic().message, "expected `}`");
    EXPECT_EQ(failed.diagnostic().position->column, 17u);
}

TEST(SyntaxTree, StatementsAndExpressionsShareOneNestingBound) {
    // Each durationof takes a level, each statement of its block another.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "x = durationof({ ";
    auto program = parse_text(deep);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.diagnostic().code, "Q006");

    std::string fits = "x = durationof({ y = durationof({ }); });";
    EXPECT_TRUE(parse_text(fits));
}

}  // namespace
