/*
 * Pins how the rules of a lock are read: marker lines in a program become line ranges, a JSON
 * value becomes a Locks, gate names are brought to one form, and the base and inputs members of a
 * command are taken out. The readers are tested apart from each other and share no state. Refusals
 * come back as error texts, compared whole where the wording is fixed and by their start
 * elsewhere.
 */
#include "verdict/lock_request.hpp"

#include <gtest/gtest.h>

namespace vop::verdict {
namespace {

TEST(LockRegions, MarkersByPrefixAfterTrimming) {
    using Regions = std::vector<LockRegion>;
    // A lock left open runs to the last line, and a final line end starts one more, empty line, so
    // "// @lock\nx\n" gives {1, 3}. A second @lock inside an open region changes nothing, and a
    // stray @unlock is ignored. Markers match by prefix and by case, so "// @unlocked" closes a
    // region while "//@lock" opens none. A carriage return and line feed pair counts as one line
    // end.
    const std::pair<const char*, Regions> cases[] = {
        {"a\nb", {}},
        {"a\n// @unlock\nb", {}},
        {"a\n// @lock\nb\n// @unlock\nc", {{2, 4}}},
        {"// @lock\nx\n", {{1, 3}}},
        {"a\n// @lock\n// @unlock\nb\n// @lock\nc\n// @lock\nd\n// @unlock\n", {{2, 3}, {5, 9}}},
        {"   // @lock: the oracle\nx\n\t// @unlocked", {{1, 3}}},
        {"//@lock\n// @LOCK\nx", {}},
        {"\xC2\xA0// @lock\r\nx", {{1, 2}}},
        {"a\r// @lock\rb\r// @unlock\rc", {{2, 4}}},
        {"a\r\n// @lock\rb\n// @unlock\r\nc", {{2, 4}}},
        {"// @lock\rx\r", {{1, 3}}},
    };
    for (const auto& [text, regions] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(lock_regions(text), regions);
    }
}

TEST(ReadLocks, DefaultsAndMembers) {
    auto defaults = read_locks(Json::parse("{}"));
    ASSERT_TRUE(defaults);
    // No gates member means no limit on gates; an empty list, tested below, is a limit that allows
    // none. Callers must keep the two apart.
    EXPECT_FALSE(defaults->gates.has_value());
    EXPECT_TRUE(defaults->avoid_gates.empty() && defaults->avoid_text.empty());
    EXPECT_FALSE(defaults->qubits);
    EXPECT_FALSE(defaults->region.has_value());
    // A null gates reads as absent, and an unknown member is ignored rather than refused.
    EXPECT_FALSE(read_locks(Json::parse(R"({"gates": null, "colour": "red"})"))->gates.has_value());
    auto none = read_locks(Json::parse(R"({"gates": []})"));
    ASSERT_TRUE(none && none->gates.has_value());
    EXPECT_TRUE(none->gates->empty());
    // First and last may be equal, which is a region of one line.
    auto region = read_locks(Json::parse(R"({"region": [4, 4], "qubits": true, "avoid_text": ["measure"]})"));
    ASSERT_TRUE(region);
    EXPECT_EQ(*region->region, std::make_pair(std::uint64_t{4}, std::uint64_t{4}));
    EXPECT_TRUE(region->qubits);
    EXPECT_EQ(region->avoid_text, std::vector<std::string>{"measure"});
    // A plain list is read by position, starting with gates, qubits and avoid_gates; a short list
    // leaves the rest at their defaults. A list of six is refused below.
    auto positional = read_locks(Json::parse(R"([["h"], true, ["t"]])"));
    ASSERT_TRUE(positional);
    EXPECT_EQ(*positional->gates, std::vector<std::string>{"h"});
    EXPECT_TRUE(positional->qubits);
    EXPECT_EQ(positional->avoid_gates, std::vector<std::string>{"t"});
}

TEST(ReadLocks, Refusals) {
    // Null is accepted for gates but refused for avoid_gates and qubits. A region of two whole
    // numbers gets its own message when the range is wrong, while a wrong length or a negative
    // number fails earlier as a value of the wrong form.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"region": [0, 4]})", "region [0, 4]: lines count from 1, the first no later than the last"},
        {R"({"region": [5, 4]})", "region [5, 4]: lines count from 1, the first no later than the last"},
        {R"({"region": [1, 2, 3]})", "not the rules: "},
        {R"({"region": [-1, 2]})", "not the rules: "},
        {R"({"avoid_gates": null})", "not the rules: "},
        {R"({"qubits": null})", "not the rules: "},
        {R"({"qubits": "yes"})", "not the rules: qubits: found a text where true or false was expected"},
        {R"({"avoid_text": ["a", 1]})", "not the rules: "},
        {R"([null, false, [], [], null, 1])", "not the rules: "},
        {"7", "not the rules: "},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        auto locks = read_locks(Json::parse(value));
        ASSERT_FALSE(locks);
        EXPECT_EQ(locks.error().rfind(message, 0), 0u) << locks.error();
    }
}

TEST(GateNameSet, TrimsLowersSortsOnce) {
    EXPECT_EQ(gate_name_set({"CX", " h ", "cx", ""}), (std::vector<std::string>{"cx", "h"}));
    EXPECT_EQ(gate_name_set({" Rz", "rz", "H"}), (std::vector<std::string>{"h", "rz"}));
    // Lowering touches ASCII letters alone: the two bytes of the capital É come back unchanged.
    EXPECT_EQ(gate_name_set({"\xC3\x89t"}), (std::vector<std::string>{"\xC3\x89t"}));
}

TEST(CommandMembers, BaseAndInputs) {
    EXPECT_EQ(*read_base_member(Json::parse(R"({"base": "x"})"), "check"), "x");
    EXPECT_EQ(read_base_member(Json::parse(R"({"base": 1})"), "check").error(), "check: give \"base\"");
    // A value that is not an object gives the same message as a missing or mistyped base, led by
    // the name of the command passed in.
    EXPECT_EQ(read_base_member(Json::parse("[]"), "brief").error(), "brief: give \"base\"");

    EXPECT_TRUE(read_inputs_member(Json::parse(R"({"inputs": null})"), "check")->empty());
    EXPECT_TRUE(read_inputs_member(Json::parse(R"({})"), "check")->empty());
    EXPECT_EQ(read_inputs_member(Json::parse(R"({"inputs": {"n": 3}})"), "check")->at("n"), 3);
    EXPECT_EQ(read_inputs_member(Json::parse(R"({"inputs": {"n": -1}})"), "check")->at("n"), -1);
    // Nothing is converted: 1.5 is not cut to 1 and "3" is not read as a number. The last value is
    // 2^63, one more than a signed 64-bit integer holds, and is refused instead of wrapping to a
    // negative.
    for (const char* bad : {R"({"inputs": {"n": 1.5}})", R"({"inputs": {"n": "3"}})", R"({"inputs": [1]})",
                            R"({"inputs": {"n": 9223372036854775808}})"}) {
        SCOPED_TRACE(bad);
        auto inputs = read_inputs_member(Json::parse(bad), "check");
        ASSERT_FALSE(inputs);
        EXPECT_EQ(inputs.error().rfind("check: inputs: ", 0), 0u);
    }
}

}  // namespace
}  // namespace vop::verdict
