/*
 * Holds read_compile_options to exact results: a JSON value becomes either a CompileOptions or a
 * refusal whose full text is compared. One table lists refused inputs and another accepted ones,
 * and several limits have a row on either side. The last test feeds what compile_options_json
 * writes back into the reader, which ties the two functions to one spelling of the options.
 */
#include <gtest/gtest.h>

#include <string>

#include "job/compile_options.hpp"

namespace {

using nlohmann::ordered_json;
using vop::CompileBasis;
using vop::CompileOptions;
using vop::DecouplingSequence;
using vop::read_compile_options;

// A field has one text for a wrong type and a wrong range alike: level 3 and level 1.0 both give
// kR3. Only an epsilon above the Clifford+T cap gets a text built from its value.
const std::string kR1 = "compile options are an object: {\"epsilon\", \"level\", \"basis\"}";
const std::string kR2 = "\"epsilon\" is a positive number: the most the output may differ from the program";
const std::string kR3 = "\"level\" is 0 to 2";
const std::string kR4 =
    "\"target\" names a device; the gate set a compile writes is its \"basis\": \"clifford_t\" or \"standard\"";
const std::string kR5 =
    "\"basis\" is \"clifford_t\" (every rotation approximated within ε) or \"standard\" (nothing approximated)";
const std::string kR6 = "\"stages\" is true or false: whether to give the circuit after each pass";
const std::string kR7 = "\"twirl\" is true or {\"seed\": N}: the seed of the Paulis drawn";
const std::string kR8 = "\"dd\" is \"xx\" or \"xy4\" (or {\"sequence\": …}): the decoupling sequence";

TEST(CompileOptions, DefaultsFromNullAndEmptyObject) {
    for (const char* text : {"null", "{}"}) {
        const auto read = read_compile_options(ordered_json::parse(text));
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read->epsilon, 1e-6);
        EXPECT_EQ(read->level, 1);
        EXPECT_EQ(read->basis, CompileBasis::CliffordT);
        EXPECT_FALSE(read->stages);
        // An empty optional means no twirl. A seed of 0 is a set value and must stay distinct from
        // this.
        EXPECT_FALSE(read->twirl.has_value());
        EXPECT_EQ(read->dd, DecouplingSequence::None);
    }
}

TEST(CompileOptions, RefusalsInReadingOrder) {
    struct Case {
        const char* json;
        std::string message;
    };
    // Rows with two faults fix the order of the checks: epsilon 0 with level 7 names epsilon, but
    // epsilon 0.9 with an unknown basis names the basis. The 0.5 cap depends on the basis, so it
    // is judged after the basis has been read. A level of 1.0 is refused because it parses as a
    // floating-point number, not as an integer.
    const Case cases[] = {
        {"true", kR1},
        {"5", kR1},
        {"\"x\"", kR1},
        {"[]", kR1},
        {R"({"epsilon": 0.75})", "ε = 0.75: at most 0.5 for Clifford+T"},
        {R"({"epsilon": 2})", "ε = 2: at most 0.5 for Clifford+T"},
        {R"({"epsilon": 1e20, "basis": "clifford_t"})", "ε = 100000000000000000000: at most 0.5 for Clifford+T"},
        {R"({"epsilon": -1})", kR2},
        {R"({"epsilon": 0})", kR2},
        {R"({"epsilon": "1e-3"})", kR2},
        {R"({"epsilon": 0, "level": 7})", kR2},
        {R"({"level": 3})", kR3},
        {R"({"level": 1.0})", kR3},
        {R"({"level": -1})", kR3},
        {R"({"target": "x"})", kR4},
        {R"({"basis": "CLIFFORD_T"})", kR5},
        {R"({"basis": 1})", kR5},
        {R"({"epsilon": 0.9, "basis": "other"})", kR5},
        {R"({"stages": 1})", kR6},
        {R"({"twirl": {"seed": 9007199254740992}})", kR7},
        {R"({"twirl": {"seed": -1}})", kR7},
        {R"({"twirl": {}})", kR7},
        {R"({"twirl": 5})", kR7},
        {R"({"twirl": "1"})", kR7},
        {R"({"dd": "XY4"})", kR8},
        {R"({"dd": {}})", kR8},
        {R"({"dd": 2})", kR8},
        {R"({"dd": {"sequence": 1}})", kR8},
    };
    for (const Case& c : cases) {
        const auto read = read_compile_options(ordered_json::parse(c.json));
        // Ends the test at the first input that is accepted, since there is then no error to
        // compare.
        ASSERT_FALSE(read.ok()) << c.json;
        EXPECT_EQ(read.error(), c.message) << c.json;
    }
}

TEST(CompileOptions, AcceptedValues) {
    struct Case {
        const char* json;
        CompileOptions expected;
    };
    // 0.75 passes only because the basis is "standard"; the refusal table has the same number
    // under the default basis.
    CompileOptions standard_wide;
    standard_wide.epsilon = 0.75;
    standard_wide.basis = CompileBasis::Standard;
    // The cap itself is allowed: 0.5 passes without naming a basis.
    CompileOptions half;
    half.epsilon = 0.5;
    CompileOptions level2;
    level2.level = 2;
    // A bare true stands for seed 1.
    CompileOptions seed1;
    seed1.twirl = 1;
    CompileOptions seed0;
    seed0.twirl = 0;
    // 2^53 - 1 is the largest seed taken; 2^53 is among the refusals.
    CompileOptions seed_max;
    seed_max.twirl = 9007199254740991ull;
    CompileOptions xx;
    xx.dd = DecouplingSequence::Xx;
    CompileOptions xy4;
    xy4.dd = DecouplingSequence::Xy4;
    CompileOptions staged;
    staged.stages = true;
    // 4.9e-324 is the smallest positive double, so "positive" has no higher floor. It must not be
    // rounded to zero on the way in, or it would be refused.
    CompileOptions level0_tiny;
    level0_tiny.level = 0;
    level0_tiny.epsilon = 4.9e-324;
    // A null member counts as absent, even for "target", which is refused when it holds a string.
    // False leaves twirl and dd at their defaults, and an unknown member is ignored.
    const Case cases[] = {
        {R"({"epsilon": 0.75, "basis": "standard"})", standard_wide},
        {R"({"epsilon": 0.5})", half},
        {R"({"level": 2})", level2},
        {R"({"target": null, "level": null, "epsilon": null})", CompileOptions{}},
        {R"({"twirl": true})", seed1},
        {R"({"twirl": false})", CompileOptions{}},
        {R"({"twirl": {"seed": 0}})", seed0},
        {R"({"twirl": {"seed": 9007199254740991}})", seed_max},
        {R"({"dd": true})", xx},
        {R"({"dd": "xx"})", xx},
        {R"({"dd": {"sequence": "xy4"}})", xy4},
        {R"({"dd": false})", CompileOptions{}},
        {R"({"stages": true})", staged},
        {R"({"level": 0, "epsilon": 4.9e-324})", level0_tiny},
        {R"({"unknown": 1})", CompileOptions{}},
    };
    for (const Case& c : cases) {
        const auto read = read_compile_options(ordered_json::parse(c.json));
        ASSERT_TRUE(read.ok()) << c.json << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.json;
    }
}

TEST(CompileOptions, JsonEchoesTheOptionsWithoutStages) {
    EXPECT_EQ(vop::compile_options_json(CompileOptions{}).dump(),
              R"({"epsilon":1e-06,"level":1,"basis":"clifford_t"})");
    CompileOptions full;
    // Seed 7 cannot be echoed as true, which reads back as 1, so the object form is needed.
    full.twirl = 7;
    full.dd = DecouplingSequence::Xy4;
    // Set so that its absence from the expected text shows that the echo leaves it out.
    full.stages = true;
    full.level = 2;
    full.basis = CompileBasis::Standard;
    EXPECT_EQ(vop::compile_options_json(full).dump(),
              R"({"epsilon":1e-06,"level":2,"basis":"standard","twirl":{"seed":7},"dd":"xy4"})");
    // Read back, the echo gives the same options (stages apart).
    full.stages = false;
    const auto again = read_compile_options(vop::compile_options_json(full));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, full);
}

}  // namespace
