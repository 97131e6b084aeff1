/*
 * Turns a program and a proposed rewrite into a list of line changes and pins which of them the
 * flagged line numbers allow. The tests run through two wrappers: one expects a list of changes
 * and returns it, the other expects a refusal and returns its message. Expected lists are built
 * with the three small constructors, so a test compares whole changes, line numbers included. The
 * last test covers how a list is written as JSON.
 */
#include "equiv/repair/held_lines.hpp"

#include <gtest/gtest.h>

namespace vop::equiv {
namespace {

LineChange replaced(std::uint64_t line, std::string before, std::string after) {
    return LineChange{std::move(before), std::move(after), line};
}
LineChange added(std::uint64_t line, std::string after) { return LineChange{std::nullopt, std::move(after), line}; }
LineChange removed(std::uint64_t line, std::string before) { return LineChange{std::move(before), std::nullopt, line}; }

std::vector<LineChange> held(std::string_view program, std::string_view proposal, std::set<std::uint64_t> flagged) {
    auto changes = held_to_flagged_lines(program, proposal, flagged);
    // EXPECT_TRUE evaluates what is streamed into it only when it fails, so error() is not read on
    // success. The check itself is needed because a failure returns an empty list, which some
    // tests expect.
    EXPECT_TRUE(changes) << changes.error();
    return changes ? *changes : std::vector<LineChange>{};
}

std::string refusal(std::string_view program, std::string_view proposal, std::set<std::uint64_t> flagged) {
    auto changes = held_to_flagged_lines(program, proposal, flagged);
    EXPECT_FALSE(changes);
    return changes ? std::string() : changes.error();
}

TEST(HeldLines, EqualTextsChangeNothing) {
    EXPECT_TRUE(held("a\nb\n", "a\nb\n", {}).empty());
    EXPECT_TRUE(held("", "", {}).empty());
}

TEST(HeldLines, ReplacedAndAddedBesideAFlaggedLine) {
    EXPECT_EQ(held("a\nb\nc\nd", "a\nX\nY\nc\nd", {2}), (std::vector{replaced(2, "b", "X"), added(3, "Y")}));
    EXPECT_EQ(held("a\nb\nc\nd", "a\nX\nY\nZ\nc\nd", {2}),
              (std::vector{replaced(2, "b", "X"), added(3, "Y"), added(3, "Z")}));
    EXPECT_EQ(held("a\nb", "X\na\nb", {1}), (std::vector{added(1, "X")}));
}

TEST(HeldLines, ChangesOutsideTheFlaggedLinesAreRefused) {
    EXPECT_EQ(refusal("a\nb\nc\nd", "a\nb\nc\nd\ne", {2}),
              "the proposal changes line 5 (or adds a line there), which no diagnostic flags; only line 2 may change, "
              "and a line may be added beside it; nothing was changed [J021]");
    EXPECT_EQ(refusal("a\nb", "X\na\nb", {2}),
              "the proposal changes line 1 (or adds a line there), which no diagnostic flags; only line 2 may change, "
              "and a line may be added beside it; nothing was changed [J021]");
    // A line added after line 3 carries 4, which is neither flagged nor beside a flagged line.
    EXPECT_EQ(refusal("a\nb\nc\nd", "a\nX\nc\nW\nd", {2}),
              "the proposal changes line 4 (or adds a line there), which no diagnostic flags; only line 2 may change, "
              "and a line may be added beside it; nothing was changed [J021]");
    EXPECT_EQ(refusal("a\nb\nc", "A\nb\nC", {}),
              "the proposal changes line 1, 3 (or adds a line there), which no diagnostic flags; only line none may "
              "change, and a line may be added beside it; nothing was changed [J021]");
    EXPECT_EQ(refusal("a\nb\nc\nd", "a\nB\nc\nD", {2, 3}),
              "the proposal changes line 4 (or adds a line there), which no diagnostic flags; only line 2, 3 may "
              "change, and a line may be added beside it; nothing was changed [J021]");
}

TEST(HeldLines, LinesAreCutAtLineFeedsOnly) {
    EXPECT_EQ(held("a\nb", "a\nb\n", {3}), (std::vector{added(3, "")}));
    EXPECT_EQ(held("a\nb\n", "a\nb\n", {}), std::vector<LineChange>{});
    // A carriage return stays part of its line, so changing the line endings replaces each line.
    EXPECT_EQ(held("a\nb", "a\r\nb\r", {1, 2}), (std::vector{replaced(1, "a", "a\r"), replaced(2, "b", "b\r")}));
}

TEST(HeldLines, TiesTakeTheAddedLineFirst) {
    EXPECT_EQ(held("x\ny", "y\nx", {1, 2}), (std::vector{added(1, "y"), removed(2, "y")}));
}

TEST(HeldLines, TheSizeBound) {
    auto lines = [](char prefix, int count) {
        std::string out;
        for (int k = 0; k < count; ++k) out += prefix + std::to_string(k) + "\n";
        return out;
    };
    std::set<std::uint64_t> all;
    // Flagging all 2002 lines, the final empty one included, leaves size as the only ground for
    // refusal: 2001 by 2000 is 4,002,000 cells and is refused, 2000 by 2000 is 4,000,000 and
    // passes.
    for (std::uint64_t k = 1; k <= 2002; ++k) all.insert(k);
    // Common ends are trimmed first: a final empty line is shared, so the middle runs are the lines.
    EXPECT_EQ(refusal(lines('p', 2001), lines('q', 2000), all),
              "the proposal rewrites the program rather than repairing lines of it; nothing was changed [J021]");
    EXPECT_EQ(held(lines('p', 2000), lines('q', 2000), all).size(), 2000u);
    // A long program with one line changed costs a table of one cell.
    EXPECT_EQ(held("head\n" + lines('p', 100000), "HEAD\n" + lines('p', 100000), {1}).size(), 1u);
}

TEST(HeldLines, ChangesAsJson) {
    EXPECT_EQ(changes_json({replaced(2, "b", "X"), added(3, "Y"), removed(4, "d")}).dump(),
              R"([{"line":2,"before":"b","after":"X"},{"line":3,"before":null,"after":"Y"},)"
              R"({"line":4,"before":"d","after":null}])");
    EXPECT_EQ(changes_json({}).dump(), "[]");
}

}  // namespace
}  // namespace vop::equiv
