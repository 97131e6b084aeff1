// Weights quantised to signs, pins sized, and the program lints, read through whole programs.
#include <gtest/gtest.h>

#include <cmath>

#include "landscape_support.hpp"

namespace vop::landscape {
namespace {

using testing::must_read;

// Keeps the order and the repeats of the lints, so comparing the result with a list checks which
// lints were raised, how often and in what order.
std::vector<std::string> codes(const LandscapeProgram& p) {
    std::vector<std::string> out;
    for (const auto& lint : p.lints) out.push_back(lint.code);
    return out;
}

// Gives the first lint with this code, or null if there is none. The pointer leads into `p`, so
// the program must be a named value that outlives it, not a temporary.
const Lint* lint_of(const LandscapeProgram& p, const std::string& code) {
    for (const auto& lint : p.lints)
        if (lint.code == code) return &lint;
    return nullptr;
}

// The unit is the mean size of the weights, (2 + 2 + 0.5) / 3 = 1.5. Dividing by it gives 1.33,
// -1.33 and 0.33, which become +1, -1 and 0, so two weights are kept and one is dropped. The field
// and the cost are divided by the same unit to stay in proportion.
TEST(LandscapeFinish, QuantisesWeights) {
    const auto p = must_read("vars 3\nweight 0 1 2\nweight 1 2 -2\nweight 0 2 0.5\nfield 0 3\ncost 2\nsolve\n");
    ASSERT_TRUE(p.quantisation && p.declared);
    EXPECT_EQ(p.quantisation->unit, 1.5);
    EXPECT_EQ(p.quantisation->weights, 3u);
    EXPECT_EQ(p.quantisation->kept, 2u);
    EXPECT_EQ(p.quantisation->dropped, 1u);
    // The error compares each weight with its sign times the unit. Each differs by 0.5, giving 3 *
    // 0.25 = 0.75 over 4 + 4 + 0.25 = 8.25. The root is about 0.30, which does not raise
    // `sizes-lost`.
    EXPECT_NEAR(p.quantisation->relative_error, std::sqrt(0.75 / 8.25), 1e-15);
    EXPECT_EQ(lint_of(p, "sizes-lost"), nullptr);
    EXPECT_EQ(p.model.coupling(0, 1), 1);
    EXPECT_EQ(p.model.coupling(1, 2), -1);
    EXPECT_EQ(p.model.coupling(0, 2), 0);
    EXPECT_EQ(p.model.fields[0], 2);  // round(3 / 1.5)
    EXPECT_EQ(p.model.cost, 1);       // round(2 / 1.5) = round(1.33)
    // The declared weights keep their unrounded values in rows of 3. The program set the pair as 0
    // and 2, and this reads row 2, column 0, so both orders are filled.
    EXPECT_EQ(p.declared->weights[2 * 3 + 0], 0.5);
    EXPECT_EQ(p.declared->fields[0], 3);
    EXPECT_EQ(p.declared->cost, 2);
}

TEST(LandscapeFinish, SizesLostLint) {
    const auto p = must_read("vars 3\nweight 0 1 1\nweight 1 2 0.2\nsolve\n");
    // The mean is (1 + 0.2) / 2 = 0.6. The misses are 0.4 and 0.2, so the error is the root of 0.2
    // / 1.04, about 0.44, and here the lint is raised.
    EXPECT_NEAR(p.quantisation->unit, 0.6, 1e-15);
    const Lint* lint = lint_of(p, "sizes-lost");
    ASSERT_NE(lint, nullptr);
    // The lint is about the weights together, so it names no line.
    EXPECT_FALSE(lint->line);
    EXPECT_EQ(lint->message,
              "The sizes of these weights matter, and the couplings keep only their signs. Of 2 weights, 1 were kept "
              "as a sign and 1 were dropped, with a relative error of 0.44. Expect a poor answer on the weights you "
              "declared.");
}

TEST(LandscapeFinish, ZeroAndRepeatedWeights) {
    // With only a zero weight there is no mean size to divide by. The unit falls back to 1, which
    // leaves the field at 5, and the error is 0.
    const auto zero = must_read("vars 2\nweight 0 1 0\nfield 1 5\nsolve\n");
    EXPECT_EQ(zero.quantisation->unit, 1.0);
    EXPECT_EQ(zero.quantisation->weights, 0u);
    EXPECT_EQ(zero.quantisation->relative_error, 0.0);
    EXPECT_EQ(zero.model.fields[1], 5);
    // The pairs 0 1 and 1 0 are the same pair. Only the last value, -3, counts, so there is one
    // weight, and each of the two repeats raises its own lint on its own line.
    const auto repeated = must_read("vars 2\nweight 0 1 4\nweight 1 0 -2\nweight 0 1 -3\nsolve\n");
    EXPECT_EQ(repeated.quantisation->weights, 1u);
    EXPECT_EQ(repeated.quantisation->unit, 3.0);
    EXPECT_EQ(repeated.model.coupling(0, 1), -1);
    ASSERT_EQ(codes(repeated), (std::vector<std::string>{"pair-repeated", "pair-repeated"}));
    EXPECT_EQ(repeated.lints[0].message, "`weight` sets the pair 1 and 0 again. The last one wins.");
    EXPECT_EQ(repeated.lints[0].line, 3u);
}

TEST(LandscapeFinish, Refusals) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> line;
        const char* message;
    };
    // In the first two cases 2,000,000 / 0.000001 is 2 * 10^12, above the limit. These come from
    // several statements together and carry no line, while the pin case points at the first of its
    // two pins.
    const std::vector<Case> cases = {
        {"vars 2\nweight 0 1 0.000001\nfield 0 2000000\nsolve\n", std::nullopt,
         "Quantising the weights divides the field of variable 0 by their mean size, about 1e-6, and that gives a "
         "number above 1099511627776: the weights are too small beside the fields and the cost."},
        {"vars 2\nweight 0 1 0.000001\ncost 2000000\nsolve\n", std::nullopt,
         "Quantising the weights divides the cost by their mean size, about 1e-6, and that gives a number above "
         "1099511627776: the weights are too small beside the fields and the cost."},
        {"vars 3\nfield 1 1099511627776\npin 2 -\npin 0 +\nsolve\n", 3,
         "A `pin` here needs a field of 1,099,511,627,778, above 1099511627776: the other fields or the cost are too "
         "large beside it."},
    };
    for (const Case& c : cases) {
        const auto read = parse_landscape_program(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error().message, c.message);
        EXPECT_EQ(read.error().line, c.line);
    }
}

TEST(LandscapeFinish, PinsAndLints) {
    const auto cold = must_read("vars 3\nagree 0 1\nminimize\n");
    // Without a field or a pin `minimize` draws `cold-start`, and it is listed before
    // `unconnected`.
    ASSERT_EQ(codes(cold), (std::vector<std::string>{"cold-start", "unconnected"}));
    EXPECT_EQ(cold.lints[1].message, "Variable 2 has no coupling and no field, so nothing in the program decides it.");
    // Variable 2 is still unconnected here, but with `cost-dominates` raised that lint is not
    // expected.
    EXPECT_EQ(codes(must_read("vars 3\nagree 0 1\ncost 1\nminimize\n")),
              (std::vector<std::string>{"cost-dominates", "cold-start"}));
    const auto pinned = must_read("vars 3\nagree 0 1\npin 0 +\npin 1 -\nminimize\n");
    EXPECT_EQ(pinned.model.fields[0], 2);  // 0 + degree 1 + cost 0 + 1
    // The pin's sign sets the sign of the field, with the same size as for variable 0. The pins
    // also remove the `cold-start` lint.
    EXPECT_EQ(pinned.model.fields[1], -2);
    EXPECT_EQ(codes(pinned), (std::vector<std::string>{"unconnected"}));
    // Pinning a variable twice the same way does not add up: the field stays 2.
    EXPECT_EQ(must_read("vars 3\nagree 0 1\npin 0 +\npin 0 +\nminimize\n").model.fields[0], 2);

    // Variables 0 to 9 are unconnected. The message names the first eight and counts the other
    // two.
    std::string ten = "vars 12\nagree 10 11\n";
    EXPECT_EQ(must_read(ten + "solve\n").lints.back().message,
              "Variables 0, 1, 2, 3, 4, 5, 6, 7 and 2 more have no coupling and no field, so nothing in the program "
              "decides them.");
    EXPECT_EQ(must_read("vars 4\nagree 0 1\nsolve\n").lints.back().message,
              "Variables 2, 3 have no coupling and no field, so nothing in the program decides them.");
    EXPECT_TRUE(must_read("vars 3\nsolve\n").lints.empty());  // every variable unconnected: no lint
}

TEST(LandscapeFinish, CostBand) {
    // a star of degree d around variable 0 with fields on every leaf
    const auto star = [](int degree, int cost) {
        std::string text = "vars " + std::to_string(degree + 1) + "\n";
        for (int j = 1; j <= degree; ++j) text += "agree 0 " + std::to_string(j) + "\n";
        text += "cost " + std::to_string(cost) + "\nsolve\n";
        return codes(must_read(text));
    };
    // Twice the cost reaches the hub's degree in the first two stars (2 against 1, 2 against 2),
    // and the cost dominates. In the others it falls one short: 24 against 25 is close enough to
    // warn of a narrow band, 12 against 13 is not.
    EXPECT_EQ(star(1, 1), (std::vector<std::string>{"cost-dominates"}));
    EXPECT_EQ(star(2, 1), (std::vector<std::string>{"cost-dominates"}));
    EXPECT_EQ(star(25, 12), (std::vector<std::string>{"narrow-band"}));
    EXPECT_TRUE(star(13, 6).empty());
}

}  // namespace
}  // namespace vop::landscape
