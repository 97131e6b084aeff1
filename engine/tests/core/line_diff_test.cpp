/*
 * Checks the line differ at two levels: diff_lines gives the index pairs of the lines kept, and
 * diff_texts cuts two texts into lines and gives hunks of removed and added ones. Tables pin the
 * choice where several diffs are equally short, and another test pins where the search gives up.
 * Random texts are compared with a brute-force table and rebuilt from their hunks. Pair indices
 * count from 0, hunk lines from 1.
 */
#include "core/line_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/splitmix.hpp"

namespace vop {
namespace {

using Lines = std::vector<std::string>;

struct Expected {
    std::uint64_t line;
    Lines removed;
    Lines added;
};

// Puts newlines between lines and none after the last, so a last empty line shows as a final
// newline.
std::string joined(const Lines& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

TEST(DiffTexts, EdgeCases) {
    const struct {
        std::string old_text;
        std::string new_text;
        std::vector<Expected> hunks;
    } cases[] = {
        {"", "", {}},
        {"a\nb", "a\nb", {}},
        {"", "x", {{1, {""}, {"x"}}}},
        {"x", "", {{1, {"x"}, {""}}}},
        {"a", "a\n", {{2, {}, {""}}}},
        {"a\r\nb", "a\nb", {{1, {"a\r"}, {"a"}}}},
        // Lines end where the program reader ends them: a carriage return alone ends one too.
        {"a\rb\rc", "a\rB\rc", {{2, {"b"}, {"B"}}}},
        {"a\rb", "a\nb", {}},
        {"a\r\rb", "a\r\nb", {{1, {"a", ""}, {"a\r"}}}},
        {"x\ny", "y\nx", {{1, {"x"}, {}}, {3, {}, {"x"}}}},
        {"a\nb\na\nb", "b\na\nb\na", {{1, {"a"}, {}}, {5, {}, {"a"}}}},
        {"a\na\na", "a\na", {{3, {"a"}, {}}}},
        {"a\nb\nc\nd", "a\nx\ny\nd", {{2, {"b", "c"}, {"x", "y"}}}},
        {"a\nb", "a\nb\nc", {{3, {}, {"c"}}}},
        {"a\nb\n", "a\nb\nc\n", {{3, {}, {"c"}}}},
        {"A\na", "a", {{1, {"A"}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_text + " | " + c.new_text);
        const std::vector<Hunk> hunks = diff_texts(c.old_text, c.new_text);
        // Stops the test on a mismatch, because the loop below indexes both lists by one count.
        ASSERT_EQ(hunks.size(), c.hunks.size());
        for (std::size_t i = 0; i < hunks.size(); ++i) {
            EXPECT_EQ(hunks[i].line, c.hunks[i].line);
            EXPECT_EQ(hunks[i].removed, c.hunks[i].removed);
            EXPECT_EQ(hunks[i].added, c.hunks[i].added);
        }
    }
}

TEST(DiffLines, KeepsTheHeadOnARepeatedLine) {
    // Keeping any two of the three lines would be equally long. The pairs must be the first two,
    // so the last line is the one deleted.
    const std::vector<std::string_view> three{"a", "a", "a"};
    const std::vector<std::string_view> two{"a", "a"};
    EXPECT_EQ(diff_lines(three, two), (std::vector<KeptPair>{{0, 0}, {1, 1}}));
    EXPECT_EQ(diff_lines({}, {}), std::vector<KeptPair>{});
}

// A middle of exactly 2000 inserted and deleted lines is still searched; one more gives up.
TEST(DiffLines, StepLimit) {
    for (const std::size_t width : {std::size_t{1000}, std::size_t{1001}}) {
        SCOPED_TRACE(width);
        Lines a;
        Lines b{"k"};
        for (std::size_t i = 0; i < width; ++i) a.push_back("a" + std::to_string(i));
        a.push_back("k");
        for (std::size_t i = 0; i < 1000; ++i) b.push_back("b" + std::to_string(i));
        const std::vector<Hunk> hunks = diff_texts(joined(a), joined(b));
        if (width == 1000) {
            ASSERT_EQ(hunks.size(), 2u);
            EXPECT_EQ(hunks[0].removed.size(), 1000u);
            EXPECT_TRUE(hunks[0].added.empty());
            EXPECT_EQ(hunks[1].line, 1002u);
            EXPECT_EQ(hunks[1].added.size(), 1000u);
        } else {
            ASSERT_EQ(hunks.size(), 1u);
            EXPECT_EQ(hunks[0].line, 1u);
            EXPECT_EQ(hunks[0].removed, a);
            EXPECT_EQ(hunks[0].added, b);
        }
    }
}

// t[i][j] is the answer for the first i lines of a and the first j of b. Equal last lines extend
// the diagonal entry; otherwise the better of dropping either one counts. Row and column 0 stay 0
// for empty prefixes.
std::size_t lcs_length(const Lines& a, const Lines& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
        }
    }
    return t[a.size()][b.size()];
}

// Random texts over a few lines: the hunks turn the old text into the new, and the kept pairs
// are a longest common subsequence (a brute-force table), strictly increasing over equal lines.
TEST(DiffTexts, RandomTextsAgainstALongestCommonSubsequence) {
    std::uint64_t state = 36110;
    const auto next = [&] { return splitmix64_next(state); };
    // A trial uses the first 2 to 5 of these, so repeated lines and ties are common.
    const char* alphabet[] = {"h q[0];", "x q[1];", "", "cx q[0], q[1];", "// c"};
    for (int trial = 0; trial < 400; ++trial) {
        Lines a;
        Lines b;
        const std::size_t n = next() % 14;
        const std::size_t m = next() % 14;
        const std::size_t letters = 2 + next() % 4;
        // Running to n inclusive gives at least one line; an empty list would join to the same
        // text as one empty line.
        for (std::size_t i = 0; i <= n; ++i) a.push_back(alphabet[next() % letters]);
        for (std::size_t j = 0; j <= m; ++j) b.push_back(alphabet[next() % letters]);
        SCOPED_TRACE(joined(a) + " | " + joined(b));

        std::vector<std::string_view> av(a.begin(), a.end());
        std::vector<std::string_view> bv(b.begin(), b.end());
        const std::vector<KeptPair> pairs = diff_lines(av, bv);
        EXPECT_EQ(pairs.size(), lcs_length(a, b));
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            EXPECT_EQ(a[pairs[k].first], b[pairs[k].second]);
            if (k > 0) {
                EXPECT_TRUE(pairs[k].first > pairs[k - 1].first && pairs[k].second > pairs[k - 1].second);
            }
        }

        // at is the next unread old line, counted from 0. Lines before a hunk are copied, removed
        // ones are compared and skipped, and added ones are put in.
        Lines rebuilt;
        std::size_t at = 0;
        const std::vector<Hunk> hunks = diff_texts(joined(a), joined(b));
        for (const Hunk& hunk : hunks) {
            EXPECT_FALSE(hunk.removed.empty() && hunk.added.empty());
            // Keeps the copy below inside the old text; a hunk that appends has line - 1 equal to
            // a.size().
            ASSERT_LE(hunk.line - 1, a.size());
            while (at < hunk.line - 1) rebuilt.push_back(a[at++]);
            for (const std::string& line : hunk.removed) EXPECT_EQ(a[at++], line);
            rebuilt.insert(rebuilt.end(), hunk.added.begin(), hunk.added.end());
        }
        while (at < a.size()) rebuilt.push_back(a[at++]);
        EXPECT_EQ(rebuilt, b);
    }
}

}  // namespace
}  // namespace vop
