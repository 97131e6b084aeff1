/*
 * These tests check who owns the nodes of a syntax tree: what a copy, a move and the end of an
 * arena do to them. Most parse a short source with `parse_text`, take a copy or a part, change or
 * destroy the original, and compare the two through the tree text. The later tests drive `Arena`,
 * `List`, `Text` and the integer literal directly, writing values first and reading them back only
 * after further allocations or copies. Statement indices into a parsed program count the
 * `OPENQASM` header as statement 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qasm/parse.hpp"
#include "qasm/parse/parser_over.hpp"
#include "qasm/parse/tree_text.hpp"

namespace {

using namespace vop::qasm;
using vop_test::expression_text;
using vop_test::parse_text;
using vop_test::statement_text;
using vop_test::statements_text;

TEST(SyntaxTree, CopiesAreDeepAndIndependent) {
    auto program = parse_text(
        "OPENQASM 3;\ngate g(t) a { rz(t / 2) a; }\nqubit[2] q;\nfor int i in [0:1] { g(durationof({ x q[0]; })) q[i]; }\n");
    ASSERT_TRUE(program) << diagnostic_text(program.diagnostic());
    // The text taken here is the reference for every later comparison, since it spells out the
    // whole tree.
    const std::string before = statements_text(program->statements);

    ParsedProgram copy = *program;
    EXPECT_EQ(statements_text(copy.statements), before);
    EXPECT_EQ(copy.version, QasmVersion::Three);

    // Change the copy deep inside: the original keeps its nodes.
    auto& gate = std::get<Statement::GateDefinition>(copy.statements.edit()[1].payload);
    // The path leads to the `t` of `rz(t / 2) a`: statement 1 is the gate, its first body
    // statement is the call, the call's first parameter is the division, and the left side of that
    // is the name. A copy that shared nodes at any of these levels would change the original too.
    auto& call = std::get<Statement::GateCall>(gate.body[0].payload);
    std::get<Expression::Name>(std::get<Expression::Binary>(call.parameters[0].payload).left().payload).text = "u";
    auto& loop = std::get<Statement::For>(copy.statements.edit()[3].payload);
    // Emptying a list is a second kind of edit: it removes nodes where the rename above only
    // rewrote one.
    loop.body.clear();
    EXPECT_NE(statements_text(copy.statements), before);
    EXPECT_EQ(statements_text(program->statements), before);

    // Assignment copies as deeply as construction.
    copy = *program;
    // The target holds the edited tree at this point, so equal text shows that assignment replaced
    // both the renamed parameter and the emptied loop body.
    EXPECT_EQ(statements_text(copy.statements), before);
}

TEST(SyntaxTree, OwnedBoxesCopyTheirValueOrStayEmpty) {
    Owned<Expression> empty;
    // Copying an empty box must not create or read an expression; the result tests false as the
    // source does.
    Owned<Expression> copy_of_empty = empty;
    EXPECT_FALSE(copy_of_empty);

    Owned<Expression> name(Expression(Expression::Name{"theta"}, Span{}));
    Owned<Expression> copy = name;
    // The write goes through the copy's pointer, so the two texts below differ only if each box
    // has its own expression.
    std::get<Expression::Name>(copy->payload).text = "phi";
    EXPECT_EQ(expression_text(*name), "theta");
    EXPECT_EQ(expression_text(*copy), "phi");

    // `copy` is not looked at again after the move; only the box that received the value is
    // checked.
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
    // No token follows the semicolon, so the missing brace is reported at the last token there is:
    // the `;` at offset 16, column 17.
    EXPECT_EQ(failed.diagnostic().position->column, 17u);
}

TEST(SyntaxTree, StatementsAndExpressionsShareOneNestingBound) {
    // Each durationof takes a level, each statement of its block another.
    std::string deep;
    // 20000 unclosed levels are far past the bound, so the read has to stop with Q006 on the way
    // down and not reach the end of the text, where the missing closers would give another error.
    for (int i = 0; i < 20000; ++i) deep += "x = durationof({ ";
    auto program = parse_text(deep);
    ASSERT_FALSE(program);
    EXPECT_EQ(program.diagnostic().code, "Q006");

    // Two `durationof` levels, the inner one with an empty block, stay within the bound; this
    // guards against a limit that refuses ordinary nesting.
    std::string fits = "x = durationof({ y = durationof({ }); });";
    EXPECT_TRUE(parse_text(fits));
}

// Nodes taken out of a program outlive it: copies are deep on the heap, a moved list takes
// its arena along, and a statement can leave the list only after `edit()` made it a heap copy.
// (Run under AddressSanitizer, a node left pointing into a freed arena fails here.)
TEST(SyntaxTree, NodesTakenOutOfAProgramOutliveIt) {
    const std::string source =
        "OPENQASM 3;\ngate g(t) a { rz(t / 2) a; }\nqubit[2] q;\n"
        "for int i in [0:1] { g(durationof({ x q[0]; })) q[i], q[1 + i * 2]; }\ncx q[0], q[1];\n";
    std::string whole;
    std::string gate_body;
    std::string for_text;
    // Everything that must survive is declared outside the inner scope. The programs and their
    // arenas end with that scope, and the checks after it read only these objects and the plain
    // strings.
    std::optional<Statement> copied;
    std::optional<Statement> moved;
    std::optional<List<Statement>> body;
    std::optional<Expression> operand;
    std::optional<StatementList> list;
    {
        auto program = parse_text(source);
        ASSERT_TRUE(program) << diagnostic_text(program.diagnostic());
        EXPECT_TRUE(program->statements.in_arena());
        whole = statements_text(program->statements);
        const auto& gate = std::get<Statement::GateDefinition>(program->statements[1].payload);
        gate_body = statements_text(gate.body);
        // A copy of a list that lies inside a node, not of the program's own statement list: it
        // must bring its statements along as well.
        body = gate.body;
        copied = program->statements[3];
        for_text = statement_text(program->statements[3]);
        // Statement 4 is `cx q[0], q[1]`, so operand 1 is `q[1]`, an index expression with
        // children of its own.
        operand = std::get<Statement::GateCall>(program->statements[4].payload).operands[1];

        ParsedProgram copy = *program;
        EXPECT_FALSE(copy.statements.in_arena());
        EXPECT_EQ(statements_text(copy.statements), whole);
        // The statement is moved out of the copy, whose list is on the heap, so what it points to
        // does not depend on the arena of `program`.
        moved = std::move(copy.statements.edit()[4]);

        auto again = parse_text(source);
        ASSERT_TRUE(again);
        // A second parse supplies the moved list, because `program` must stay whole for the copies
        // above. The moved list still reports being in an arena, so that arena has to live on when
        // `again` is destroyed.
        list = std::move(again->statements);
        EXPECT_TRUE(list->in_arena());
    }
    EXPECT_EQ(statements_text(*body), gate_body);
    EXPECT_EQ(statement_text(*copied), for_text);
    EXPECT_EQ(statements_text(*list), whole);
    EXPECT_EQ(statement_text(*moved), "cx q[0], q[1]");
    EXPECT_EQ(expression_text(*operand), "q[1]");
    // The two statements come from separate parses of one source, one as a heap copy and one in
    // its moved arena, and must still write the same text.
    EXPECT_EQ(statement_text(*copied), statement_text((*list)[3]));
}

// The streamed read gathers its windows into one arena; its result moves as one piece.
TEST(SyntaxTree, StreamedReadsOwnTheirNodes) {
    std::string source = "OPENQASM 3;\nqubit[4] q;\n";
    for (int i = 0; i < 200; ++i) source += "cx q[" + std::to_string(i % 4) + "], q[" + std::to_string((i + 1) % 4) + "];\n";
    std::optional<ReadProgram> kept;
    std::string text;
    {
        // The second argument is kept small against a source of 202 statements, so that nodes from
        // many windows have to end up in one result.
        auto read = qasm_read_program(source, 16);
        ASSERT_TRUE(read) << diagnostic_text(read.diagnostic());
        text = statements_text(read->parsed.statements);
        // After this move `read` is destroyed at the end of the scope, so the checks below see
        // only what `kept` owns.
        kept = std::move(read).value();
    }
    // The header, the qubit declaration and 200 gate calls make 202. The last call has i = 199,
    // and 199 % 4 = 3 and 200 % 4 = 0 give `cx q[3], q[0]`.
    EXPECT_EQ(kept->parsed.statements.size(), 202u);
    EXPECT_EQ(statements_text(kept->parsed.statements), text);
    EXPECT_EQ(statement_text(kept->parsed.statements.back()), "cx q[3], q[0]");
}

TEST(SyntaxTree, ArenaTextsAndNodesNeverOverlap) {
    // Texts come from each block's far end and nodes from its near end; across small blocks
    // and a mapped one larger than a huge page, every piece keeps what was written in it.
    Arena arena;
    std::vector<std::pair<char*, std::size_t>> texts;
    std::vector<std::uint64_t*> words;
    for (std::size_t i = 0; i < 20000; ++i) {
        // Lengths run from 1 to 13, so texts end at uneven addresses and the alignment check on
        // the words has something to catch.
        const std::size_t bytes = 1 + i % 13;
        char* text = arena.allocate_bytes(bytes);
        std::memset(text, static_cast<int>('a' + i % 26), bytes);
        texts.emplace_back(text, bytes);
        // Round 7000 asks for 393216 words, which is 3 MiB, in the middle of the small pieces; the
        // rounds after it show that small allocations carry on correctly. Only the first word of
        // an array is written and checked.
        auto* word = arena.allocate_array<std::uint64_t>(i == 7000 ? (std::size_t{3} << 20) / 8 : 1);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(word) % alignof(std::uint64_t), 0u);
        *word = i;
        words.push_back(word);
    }
    // Reading back waits until all pieces exist, because an overlap shows only once a later write
    // has landed on an earlier piece. Round 27, for example, must still hold `bb`: length 1 + 27 %
    // 13 = 2, letter 27 % 26 = 1.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(std::string(texts[i].first, texts[i].second), std::string(texts[i].second, static_cast<char>('a' + i % 26)));
        EXPECT_EQ(*words[i], i);
    }
    EXPECT_GT(arena_mapped_bytes(), std::size_t{3} << 20);
}

TEST(SyntaxTree, ARewoundArenaKeepsItsLargestBlockAndFillsItAgain) {
    Arena arena;
    arena.rewind();  // nothing taken yet
    EXPECT_EQ(arena.reserved_bytes(), 0u);
    // 40000 words of 8 bytes are 320000 bytes, enough to make the arena take more than one block.
    for (int i = 0; i < 40000; ++i) *arena.allocate_array<std::uint64_t>(1) = static_cast<std::uint64_t>(i);
    const std::size_t before = arena.reserved_bytes();
    // This address lies in the newest block, the one that the rewind keeps. It serves only for the
    // comparison of addresses below and is not read through again.
    auto* last = arena.allocate_array<std::uint64_t>(1);
    arena.rewind();
    // Only the newest block stays: the memory of the blocks before it is given back.
    EXPECT_LT(arena.reserved_bytes(), before);
    EXPECT_GT(arena.reserved_bytes(), 0u);
    const std::size_t kept = arena.reserved_bytes();
    // Filled again from the kept block's start, within it, and each piece keeps its value.
    std::vector<std::uint64_t*> words;
    // A round takes 8 bytes for the word and 3 for the text, 11 for every 16 bytes reserved, so
    // all rounds fit in the kept block and the reserved size must not move.
    for (std::size_t i = 0; i < kept / 16; ++i) {
        words.push_back(arena.allocate_array<std::uint64_t>(1));
        *words.back() = i * 3;
        char* text = arena.allocate_bytes(3);
        std::memcpy(text, "abc", 3);
        EXPECT_EQ(std::string(text, 3), "abc");
    }
    EXPECT_EQ(arena.reserved_bytes(), kept);
    // The first word after the rewind may not lie above the last one before it, which holds if the
    // block is filled from its start again.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(words.front()), reinterpret_cast<std::uintptr_t>(last));
    for (std::size_t i = 0; i < words.size(); ++i) ASSERT_EQ(*words[i], i * 3);
    (void)arena.allocate_array<std::uint64_t>(kept / 8);  // past the kept block: a new one
    EXPECT_GT(arena.reserved_bytes(), kept);
}

TEST(SyntaxTree, ListsHoldNothingWhileEmptyAndCopyDeeply) {
    List<Expression> empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.data(), nullptr);
    // A copy of an empty list also takes no storage.
    EXPECT_EQ(List<Expression>(empty).data(), nullptr);

    Arena arena;
    List<Expression> boxed;
    // The list itself is made without an arena; the arena is handed over with the element, and the
    // name's text lies in it.
    boxed.emplace_back(&arena, Expression::Name{Text(arena, "a")}, Span{1, 1, 0, 1});
    List<Expression> copy = boxed;
    std::get<Expression::Name>(copy[0].payload).text = "b";
    EXPECT_EQ(std::get<Expression::Name>(boxed[0].payload).text, "a");
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_NE(copy.data(), boxed.data());
}

TEST(SyntaxTree, TextsAndIntegersKeepEveryValueInAnArenaAndOnTheHeap) {
    // Sizes around the one-byte header's limit, and integers around the boxing threshold.
    Arena arena;
    for (const std::size_t size : {0, 1, 2, 126, 127, 128, 300, 70000}) {
        std::string written(size, 'x');
        for (std::size_t i = 0; i < size; ++i) written[i] = static_cast<char>('a' + i % 26);
        const Text in_arena(arena, written);
        const Text on_heap(written);
        Text copied = in_arena;
        const Text moved = std::move(copied);
        // `copied` is left out since it was moved from. `moved` has passed through a copy and a
        // move, so it covers both for a text that began in the arena.
        for (const Text* text : {&in_arena, &on_heap, &moved}) {
            EXPECT_EQ(text->view(), written) << size;
            EXPECT_EQ(text->size(), size);
            EXPECT_EQ(text->empty(), size == 0);
        }
    }
    const UInt128 top = ~UInt128{0};
    // The values sit on both sides of 2^63 and at 2^64, the first that needs more than 64 bits;
    // `top` has all 128 bits set.
    for (const UInt128 value : {UInt128{0}, UInt128{1}, (UInt128{1} << 63) - 1, UInt128{1} << 63, UInt128{1} << 64, top}) {
        const Expression::IntegerLiteral in_arena(value, &arena);
        const Expression::IntegerLiteral on_heap(value);
        Expression::IntegerLiteral copied = in_arena;
        // Assignment onto a default literal is a separate path from copy construction and is
        // checked for each value too.
        Expression::IntegerLiteral assigned;
        assigned = on_heap;
        EXPECT_TRUE(in_arena.value() == value && on_heap.value() == value && copied.value() == value &&
                    assigned.value() == value);
    }

    // A large literal read by the parser survives the program's copy and its arena.
    std::optional<ParsedProgram> copy;
    {
        // The literal is 2^64, one more than a 64-bit integer can hold, so cutting it to 64 bits
        // would give 0.
        auto program = parse_text("OPENQASM 3;\nqubit q;\nrz(18446744073709551616) q;\n");
        ASSERT_TRUE(program) << diagnostic_text(program.diagnostic());
        copy = *program;
    }
    const auto& call = std::get<Statement::GateCall>(copy->statements.at(2).payload);
    EXPECT_EQ(expression_text(call.parameters[0]), "18446744073709551616");
}

}  // namespace
