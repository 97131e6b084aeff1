// Reading a rule message's number and sorting messages by it.
#include "job/wasmq/rules.hpp"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;
// The key of a message without a readable number. It is the largest 32-bit value, so such messages
// sort last; a message that really says 4294967295 shares it.
constexpr std::uint32_t kNone = 4294967295u;

// The number runs from "rule " to the first colon, or to the end. A plus sign and leading zeros
// are accepted; a minus, a space, a trailing letter or an overflow gives kNone.
TEST(WasmqRuleNumber, ReadsOnlyAPlainDecimalBeforeTheColon) {
    const struct {
        const char* text;
        std::uint32_t key;
    } cases[] = {
        {"rule 12: x", 12},          {"rule 007: x", 7},          {"rule +3: x", 3},
        {"rule -3: x", kNone},       {"rule  3: x", kNone},       {"rule 3 : x", kNone},
        {"Rule 3: x", kNone},        {"rule 12", 12},             {"rule 5: a: b", 5},
        {"rule 4294967295: x", kNone}, {"rule 4294967294: x", 4294967294u}, {"rule 4294967296: x", kNone},
        {"rule : x", kNone},         {"rule +: x", kNone},        {"rule", kNone},
        {"and 5 more", kNone},       {"rule 99999999999999999999: x", kNone}, {"rule 1x: y", kNone},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::wasmq::rule_number(c.text), c.key) << c.text;
}

// Compared as text, 12 would come before 2. The last three share kNone and keep their input order,
// as the two messages of rule 2 do.
TEST(WasmqRuleNumber, SortIsNumericAndStable) {
    Texts texts{"rule 12: a", "no number", "rule 2: b", "rule 4294967295: c", "rule 2: d", "Rule 1: e", "rule 12: f"};
    vop::wasmq::sort_rule_messages(texts);
    EXPECT_EQ(texts, (Texts{"rule 2: b", "rule 2: d", "rule 12: a", "rule 12: f", "no number", "rule 4294967295: c",
                            "Rule 1: e"}));
    Texts ordered{"rule 1: a", "rule 1: b", "rule 3: c", "x"};
    const Texts before = ordered;
    vop::wasmq::sort_rule_messages(ordered);
    EXPECT_EQ(ordered, before);
    Texts empty;
    vop::wasmq::sort_rule_messages(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
