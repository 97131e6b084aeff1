/*
 * Checks how circuit text becomes a tree of instructions and nested blocks, and the exact words
 * and line number of each refusal. The tests follow the reader's layers: read_circuit_lines cleans
 * and numbers the lines, read_detector_circuit parses them into names, tags, arguments, targets
 * and REPEAT bodies, and read_decimal reads the numbers. Only the form of the text is judged here,
 * so an unknown name such as H0 is still accepted.
 */
#include "sim/detector/circuit_text.hpp"

#include <gtest/gtest.h>

#include "sim/detector/detector_test_support.hpp"

namespace vop::detector {
namespace {

TEST(DetectorCircuitText, LinesDropCommentsBlanksAndCarriageReturns) {
    const auto lines = read_circuit_lines("H 0\r\n\n  # only a comment\nM 1 # read\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, 1u);
    EXPECT_EQ(lines[0].text, "H 0");
    // Numbers count the source lines from 1, including the blank and comment-only ones that were
    // dropped, so an error points at the place in the user's text.
    EXPECT_EQ(lines[1].line, 4u);
    EXPECT_EQ(lines[1].text, "M 1");
}

TEST(DetectorCircuitText, ReadsNamesTagsArgumentsAndTargets) {
    auto tree = read_detector_circuit("H0\nH 0\nX_ERROR[noise](0.25) x5 !5 rec[-2] sweep[3] X1*Y2\nH[t](0.1) 0\n");
    ASSERT_TRUE(tree) << fmt_circuit_error(tree.error());
    ASSERT_EQ(tree->size(), 4u);
    // Digits belong to the name, so H0 is one name without targets, whereas "H 0" is H acting on
    // qubit 0.
    EXPECT_EQ((*tree)[0].name, "H0");
    EXPECT_TRUE((*tree)[0].targets.empty());
    const CircuitInstruction& noise = (*tree)[2];
    EXPECT_EQ(noise.tag, std::optional<std::string>("noise"));
    ASSERT_EQ(noise.args.size(), 1u);
    // An argument keeps its source spelling beside its value. 0.25 is exact in binary, so the
    // value can be compared for equality.
    EXPECT_EQ(noise.args[0].text, "0.25");
    EXPECT_EQ(noise.args[0].value, 0.25);
    // The fields are kind, Pauli letter, index and inversion. Lower-case x5 is stored with 'X',
    // rec[-2] keeps the distance 2 without its sign, and the '*' between X1 and Y2 is a target of
    // its own.
    const std::vector<CircuitTarget> targets = {
        {TargetKind::Pauli, 'X', 5, false}, {TargetKind::Qubit, 0, 5, true},  {TargetKind::Record, 0, 2, false},
        {TargetKind::Sweep, 0, 3, false},   {TargetKind::Pauli, 'X', 1, false}, {TargetKind::Combiner, 0, 0, false},
        {TargetKind::Pauli, 'Y', 2, false}};
    EXPECT_EQ(noise.targets, targets);
    EXPECT_EQ((*tree)[3].tag, std::optional<std::string>("t"));
    EXPECT_EQ((*tree)[3].args.size(), 1u);
}

TEST(DetectorCircuitText, BlocksNestAndCount) {
    auto tree = read_detector_circuit("REPEAT 3 {\n  REPEAT +0 {\n    H 0\n  }\n} # end\nREPEAT 18446744073709551615 {\n}\n");
    ASSERT_TRUE(tree) << fmt_circuit_error(tree.error());
    ASSERT_EQ(tree->size(), 2u);
    EXPECT_TRUE((*tree)[0].is_block);
    EXPECT_EQ((*tree)[0].count, 3u);
    EXPECT_EQ((*tree)[0].line, 1u);
    ASSERT_EQ((*tree)[0].body.size(), 1u);
    // A count of zero, written here with a plus sign, is kept as it stands and the body is still
    // parsed.
    EXPECT_EQ((*tree)[0].body[0].count, 0u);
    // 2^64 - 1 is the largest count a 64-bit field can hold, and an empty body is accepted.
    EXPECT_EQ((*tree)[1].count, 18446744073709551615u);
}

TEST(DetectorCircuitText, RefusesWithLineAndWords) {
    // Several pairs differ by one detail that changes the message. Qubit 16777216 fits in 32 bits
    // but is one past the highest index, 16777215, while 4294967296 is 2^32 and does not fit, so
    // it is no target at all. Lower-case "repeat" does not open a block, which leaves its '{' as a
    // bad target. An unclosed block is reported at the line that opened it, not at the end of the
    // text. "}}" is not a lone closing brace, so it is read as an instruction.
    const std::pair<std::string, std::string> cases[] = {
        {"(0.1) 0", "line 1: expected an instruction name, found '(0.1) 0'"},
        {"\nH[t 0", "line 2: a tag's '[' is not closed"},
        {"H[a\\b] 0", "line 1: a tag holds a character this reader does not take (\\, [ or a newline)"},
        {"X_ERROR(0.1 0", "line 1: a '(' is not closed"},
        {"X_ERROR(0.1)junk 0", "line 1: unexpected 'junk 0' after 'X_ERROR'"},
        {"H(0.1)[t] 0", "line 1: unexpected '[t] 0' after 'H'"},
        {"X_ERROR(0.1,) 0", "line 1: '' is not a number"},
        {"X_ERROR(inf) 0", "line 1: 'inf' is not a finite number"},
        {"X_ERROR(1e999) 0", "line 1: '1e999' is not a finite number"},
        {"X_ERROR(0x1p-3) 0", "line 1: '0x1p-3' is not a number"},
        {"DETECTOR rec[-0]", "line 1: rec[-0] names no measurement"},
        {"DETECTOR rec[-1", "line 1: 'rec[-1' is not a qubit target"},
        {"DETECTOR rec[-]", "line 1: '' is not a record offset"},
        {"H !", "line 1: an empty target"},
        {"H Xa", "line 1: 'a' is not a qubit"},
        {"M 16777216", "line 1: qubit 16777216 is past the 16777216 a circuit here holds"},
        {"M 4294967296", "line 1: '4294967296' is not a qubit target"},
        {"REPEAT {\n}", "line 1: expected 'REPEAT <n> {'"},
        {"REPEAT 3\n}", "line 1: expected 'REPEAT <n> {'"},
        {"REPEAT(2) 3 {\n}", "line 1: REPEAT takes no arguments"},
        {"repeat 3 {", "line 1: '{' is not a qubit target"},
        {"H 0\n}", "line 2: unmatched '}'"},
        {"\nREPEAT 2 {\nH 0", "line 2: this REPEAT block is not closed"},
        {"REPEAT 1 {\n}}\n}", "line 2: expected an instruction name, found '}}'"},
    };
    for (const auto& [text, message] : cases) {
        auto tree = read_detector_circuit(text);
        ASSERT_FALSE(tree) << text;
        EXPECT_EQ(fmt_circuit_error(tree.error()), message) << text;
    }
}

TEST(DetectorCircuitText, NestsThirtyTwoBlocksAndRefusesTheThirtyThird) {
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "REPEAT 1 {\n";
        text += "H 0\n";
        for (int i = 0; i < levels; ++i) text += "}\n";
        return text;
    };
    EXPECT_TRUE(read_detector_circuit(nested(32)));
    auto deep = read_detector_circuit(nested(33));
    ASSERT_FALSE(deep);
    EXPECT_EQ(fmt_circuit_error(deep.error()),
              "line 33: blocks nested deeper than 32: write the inner ones out, or fold them into one with the product "
              "of their counts");
}

TEST(DetectorCircuitText, DecimalsAreReadWithoutTheLocale) {
    // A sign, a missing digit on one side of the point and either case of 'e' are all accepted.
    // 1e-400 is too small for a double and reads as 0 instead of being refused.
    const std::pair<std::string_view, double> good[] = {{"1", 1.0}, {"-2.5", -2.5}, {"+.5", 0.5}, {"5.", 5.0},
                                                        {"1e-3", 0.001}, {"1E+2", 100.0}, {"1e-400", 0.0}};
    for (const auto& [text, value] : good) {
        bool finite = false;
        EXPECT_EQ(read_decimal(text, finite), std::optional<double>(value)) << text;
    }
    // Several of these would pass a strtod-style reader, which skips leading blanks and takes
    // hexadecimal and nan. A comma is refused too, even where the locale uses it as the decimal
    // point.
    for (std::string_view text : {"", ".", "e5", "1e", "0x10", "1,5", " 1", "nan"}) {
        bool finite = true;
        EXPECT_FALSE(read_decimal(text, finite)) << text;
    }
}

}  // namespace
}  // namespace vop::detector
