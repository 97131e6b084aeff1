// `#!` lines: the fields they set, each refusal with its line, and the fit of check lines.
#include <gtest/gtest.h>

#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::must_read;

// Every program built on this tail has 4 variables, so a check line put before it must fit 4:
// `permutation 2` covers 2 * 2 = 4, a balance needs four numbers and a matched state four signs.
const char* const kBody = "vars 4\nagree 0 1\nsolve\n";

struct DirectiveRefusal {
    std::string text;
    // Empty when no single line is blamed. The misfit cases below expect this, because whether a
    // check fits depends on the variable count of the whole program.
    std::optional<std::uint64_t> line;
    std::string message;
};

// Each text must be refused with exactly the expected message and line. Many cases hold nothing
// but directives, with no `vars` or `solve`, so they also show that a bad directive is reported
// before the reader asks for a complete program.
TEST(LandscapeDirectives, Refusals) {
    // The shared ending of the unknown-check messages. Each case puts the quoted directive in
    // front, so a new kind of check means changing this list once.
    const std::string unknown_check =
        "is not a check this reader knows. It knows different, permutation, balance and matches.";
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "#! check matches ++++\n";
    // Several cases sit just past a limit. A side of 257 passes as a side but holds 257 * 257 =
    // 66,049 items, over the 65,536 allowed, while 4097 is refused as a side and so gets the other
    // message. The balance number is one above its largest size.
    const std::vector<DirectiveRefusal> cases = {
        {"#! title\n", 1, "`#! title` needs some text after it."},
        {"\n#! zero \t\n", 2, "`#! zero` needs some text after it."},
        {"#! expect Works\n", 1, "`#! expect` takes `works` or `fails`."},
        {"#! expect works fails\n", 1, "`#! expect` takes `works` or `fails`."},
        {"#! expect\n", 1, "`#! expect` takes `works` or `fails`."},
        {"#! colour red\n", 1,
         "`#! colour` is not something this reader knows. It knows title, about, item, plus, minus, zero, expect and "
         "check."},
        {"#!\n", 1,
         "`#! ` is not something this reader knows. It knows title, about, item, plus, minus, zero, expect and check."},
        {sixteen + "#! check matches ++++\n", 17, "A program has at most 16 `#! check` lines."},
        {"#! check\n", 1, "`#! check ` " + unknown_check},
        {"#! check same 0-1\n", 1, "`#! check same` " + unknown_check},
        {"#! check permutation 257\n", 1,
         "The `#! check` lines hold more than 65,536 items between them, which is the most a program may."},
        {"#! check permutation 4097\n", 1, "`#! check permutation` takes the grid's side, like 3."},
        {"#! check permutation\n", 1, "`#! check permutation` takes the grid's side, like 3."},
        {"#! check permutation -2\n", 1, "`#! check permutation` takes the grid's side, like 3."},
        {"#! check different 1-2-3\n", 1, "`#! check different` takes pairs like 0-1."},
        {"#! check different 12\n", 1, "`#! check different` takes pairs like 0-1."},
        {"#! check different\n", 1, "`#! check different` needs at least one pair, like 0-1."},
        {"#! check balance 1 -1 1099511627777\n", 1,
         "`#! check balance` takes numbers of at most 1099511627776 in size."},
        {"#! check balance 1 +1\n", 1, "`#! check balance` takes one whole number per variable."},
        {"#! check balance\n", 1, "`#! check balance` takes one whole number per variable."},
        {"#! check matches +-x+\n", 1, "`#! check matches` takes a state like +-0+."},
        {"#! check matches " + std::string(4097, '+') + "\n", 1, "`#! check matches` takes a state like +-0+."},
        {"vars 5\n#! check matches +-0+\nsolve\n", std::nullopt,
         "A `#! check` line does not fit this program's 5 variables."},
        {"vars 5\n#! check different 0-5\nsolve\n", std::nullopt,
         "A `#! check` line does not fit this program's 5 variables."},
        {"vars 5\n#! check balance 1 2 3 4\nsolve\n", std::nullopt,
         "A `#! check` line does not fit this program's 5 variables."},
        {"vars 5\n#! check permutation 2\nsolve\n", std::nullopt,
         "A `#! check` line does not fit this program's 5 variables."},
        // a faulty directive is reported before a faulty statement on an earlier line
        {"vars 3\nagree 0 1\nfrobnicate\n\n\n\n\n\n#! expect maybe\nsolve\n", 9,
         "`#! expect` takes `works` or `fails`."},
    };
    for (const DirectiveRefusal& c : cases) {
        const auto read = parse_landscape_program(c.text);
        // An assertion, because the two lines after it read the error, which a successful read
        // does not have. The text is cut to 80 characters to keep the 4,097-sign case out of the
        // failure output.
        ASSERT_FALSE(read.ok()) << c.text.substr(0, 80);
        EXPECT_EQ(read.error().message, c.message) << c.text.substr(0, 80);
        EXPECT_EQ(read.error().line, c.line) << c.text.substr(0, 80);
    }
}

// The layout varies on purpose: no space after `#!`, spaces or a tab before it, and a trailing
// space after `works` must all be accepted.
TEST(LandscapeDirectives, Accepted) {
    const auto program = must_read(std::string("#!title A #1 puzzle\n  #! about x\n\t#! title Later one\n") +
                                   "#! item talk\n#! plus room A\n#! minus room B\n#! zero left out\n" +
                                   "#! expect works \n#! check different 0-0 1-3\n#! check permutation 2\n" +
                                   "#! check balance 1 -2 3 -4\n#! check matches +-0+\n" + kBody);
    const auto& d = program.directives;
    // A repeated title replaces the earlier one without an error, so "A #1 puzzle" is gone.
    EXPECT_EQ(d.title, "Later one");
    EXPECT_EQ(d.about, "x");
    EXPECT_EQ(d.item, "talk");
    EXPECT_EQ(d.plus, "room A");
    EXPECT_EQ(d.minus, "room B");
    EXPECT_EQ(d.zero, "left out");
    EXPECT_EQ(d.expect, Expectation::works);
    // Guards the indexing below. Checks stay in the order they were written, and std::get throws
    // if an entry holds another kind of check.
    ASSERT_EQ(d.checks.size(), 4u);
    // Both pairs are kept, including 0-0, which names one variable twice.
    EXPECT_EQ(std::get<DifferentCheck>(d.checks[0]).pairs.size(), 2u);
    EXPECT_EQ(std::get<PermutationCheck>(d.checks[1]).side, 2u);
    EXPECT_EQ(std::get<BalanceCheck>(d.checks[2]).numbers[3], -4);
    EXPECT_EQ(std::get<MatchesCheck>(d.checks[3]).planted, testing::state_of("+-0+"));

    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "#! check matches ++++\n";
    // The accepted side of the limit: 16 checks pass here, and 17 are refused in the test above.
    EXPECT_EQ(must_read(sixteen + kBody).directives.checks.size(), 16u);
    auto grid = parse_landscape_program("#! check permutation 256\nvars 4\nsolve\n");
    ASSERT_FALSE(grid.ok());  // 65,536 items are allowed; then it does not fit 4 variables
    EXPECT_EQ(grid.error().message, "A `#! check` line does not fit this program's 4 variables.");
    // A directive still counts when it comes after `solve`.
    EXPECT_EQ(must_read("vars 2\nsolve\n#! expect fails\n").directives.expect, Expectation::fails);
    // "x #! title y" is a statement line
    const auto statement = parse_landscape_program("x #! title y\n");
    // Only blanks may come before `#!`. After any other word the line is read as a statement, and
    // its first word is what gets refused.
    ASSERT_FALSE(statement.ok());
    EXPECT_EQ(statement.error().message, "`x` is not a statement lumML knows.");
}

}  // namespace
}  // namespace vop::landscape
