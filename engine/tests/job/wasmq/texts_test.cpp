// The wording services of the WebAssembly checks: counts, digests, the member check, the
// contract prefix and the search for a number a double cannot hold.
#include "job/wasmq/texts.hpp"

#include <gtest/gtest.h>

#include "wasmq_pairs.hpp"

namespace {

using wasmq_test::Json;
using wasmq_test::Texts;
namespace wq = vop::wasmq;

// What matters is the value, not how JSON stores it: 5, 5u and 5.0 are the same count, and -0.0 is
// 0. The range ends at 2^53 - 1, because from 2^53 on a double no longer tells neighbours apart:
// 2^53 + 1 rounds to 2^53. Integers above the end are refused too, though 64 bits would hold them.
TEST(WasmqTexts, ExactCount) {
    const struct {
        Json value;
        bool whole;
        std::uint64_t count;
    } cases[] = {
        {Json(5u), true, 5},
        {Json(5), true, 5},
        {Json(5.0), true, 5},
        {Json(-0.0), true, 0},
        {Json(9007199254740991u), true, 9007199254740991u},
        {Json(9007199254740992u), false, 0},
        {Json::parse("9007199254740993"), false, 0},
        {Json(9007199254740991.0), true, 9007199254740991u},
        {Json(9007199254740992.0), false, 0},
        {Json(-1), false, 0},
        {Json(1.5), false, 0},
        {Json("3"), false, 0},
        {Json(nullptr), false, 0},
        {Json(true), false, 0},
        {Json::parse("1e300"), false, 0},
    };
    for (const auto& c : cases) {
        const wq::Count got = wq::exact_count(c.value);
        EXPECT_EQ(got.whole, c.whole) << c.value.dump();
        // A refused value yields 0, so whole has to be read to tell it from a true 0.
        EXPECT_EQ(got.value, c.count) << c.value.dump();
    }
}

// Exactly 64 characters, digits or a to f in lower case.
TEST(WasmqTexts, Digest) {
    EXPECT_TRUE(wq::is_digest(Json(std::string(64, 'a'))));
    EXPECT_TRUE(wq::is_digest(Json("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")));
    EXPECT_FALSE(wq::is_digest(Json(std::string(64, 'A'))));
    EXPECT_FALSE(wq::is_digest(Json(std::string(63, 'a'))));
    EXPECT_FALSE(wq::is_digest(Json(std::string(65, 'a'))));
    EXPECT_FALSE(wq::is_digest(Json(std::string(64, 'g'))));
    EXPECT_FALSE(wq::is_digest(Json(nullptr)));
}

TEST(WasmqTexts, CheckMembers) {
    const struct {
        Json value;
        Texts want;
    } cases[] = {
        {Json(nullptr), {"rule 9: the thing is not an object"}},
        {Json::array(), {"rule 9: the thing is not an object"}},
        {Json("x"), {"rule 9: the thing is not an object"}},
        {Json::parse(R"({"a": 1, "b": 2})"), {}},
        {Json::parse(R"({"z": 1, "c": 2})"),
         {"rule 9: the thing has no `a`", "rule 9: the thing has no `b`",
          "rule 9: the thing holds `z`, which the text does not define"}},
    };
    for (const auto& c : cases) {
        Texts got;
        // `a` and `b` are required and `c` is allowed. A value that is no object gives one text
        // and ends the check; otherwise the missing members come first, in the order listed, then
        // the unknown ones.
        wq::check_members(9, c.value, "the thing", {"a", "b"}, {"c"}, got);
        EXPECT_EQ(got, c.want) << c.value.dump();
    }
}

// The prefix goes in after "rule N: " when the text opens with one, and before the whole text
// otherwise. Later colons are left alone, as in "rule 12: a: b".
TEST(WasmqTexts, ContractPrefix) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"rule 8: its seed is -1", "rule 8: the contract: its seed is -1"},
        {"rule 3: it has no `run`", "rule 3: the contract: it has no `run`"},
        {"no run", "the contract: no run"},
        {"rule: x", "the contract: rule: x"},
        {"Rule 8: x", "the contract: Rule 8: x"},
        {"rule 12: a: b", "rule 12: the contract: a: b"},
    };
    for (const auto& c : cases) {
        Texts got;
        wq::push_contract_problem(got, c.in);
        EXPECT_EQ(got, Texts{c.out}) << c.in;
    }
}

// The search goes depth first and stops at the first hit. An empty path means the root itself is
// the number, while nullopt means there is none. Digits inside a string do not count, and an empty
// key adds neither a name nor a dot.
TEST(WasmqTexts, OversizedNumberPath) {
    const struct {
        const char* json;
        std::optional<std::string> path;
    } cases[] = {
        {R"({"run": {"joules_micro": 9007199254740992}})", "run.joules_micro"},
        {R"({"a": [1, 2, 1e300]})", "a[2]"},
        {"9007199254740991", std::nullopt},
        {"-9007199254740992", ""},
        {R"({"a": 1e300, "b": 1e301})", "a"},
        {"9007199254740993", ""},
        {R"({"counts": {"0110": 9007199254740993}})", "counts.0110"},
        {R"([{"x": "99999999999999999999"}, true, null])", std::nullopt},
        {R"([[0, [-1e17]]])", "[0][1][0]"},
        {R"({"": {"a": 1e20}})", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(wq::oversized_number_path(Json::parse(c.json)), c.path) << c.json;
    const Json with_receipt = Json::parse(R"({"receipt": {"n": 1e300}, "b": {"receipt": 1e300}})");
    // Only the receipt at the top is passed over; a member of that name deeper down is still
    // searched.
    EXPECT_EQ(wq::oversized_number_path_without_receipt(with_receipt), std::optional<std::string>("b.receipt"));
    EXPECT_EQ(wq::oversized_number_path_without_receipt(Json::parse(R"({"receipt": 1e300})")), std::nullopt);
}

TEST(WasmqTexts, RenderingsAndSaturation) {
    EXPECT_EQ(wq::json_form(Json::parse(R"({"b": 1.5, "a": "x\"y"})")), R"({"b":1.5,"a":"x\"y"})");
    EXPECT_EQ(wq::quoted_form("rz"), "\"rz\"");
    EXPECT_EQ(wq::quoted_form("a\"b\\\n\t\r"), "\"a\\\"b\\\\\\n\\t\\r\"");
    EXPECT_EQ(wq::optional_sum(std::nullopt), "None");
    EXPECT_EQ(wq::optional_sum(0), "Some(0)");
    // All 128 bits set, the largest value. Wrapping would turn top + 1 into 0, so the saturating
    // forms must stay at top.
    const wq::u128 top = ~static_cast<wq::u128>(0);
    EXPECT_EQ(wq::decimal(top), "340282366920938463463374607431768211455");
    EXPECT_EQ(wq::decimal(0), "0");
    EXPECT_EQ(wq::sat_mul128(top, 2), top);
    EXPECT_EQ(wq::sat_add128(top, 1), top);
    // An operand past 64 bits must not saturate by itself: 2^64 times 2^63 still fits and has to
    // be exact.
    EXPECT_EQ(wq::sat_mul128(static_cast<wq::u128>(1) << 64, static_cast<wq::u128>(1) << 63),
              static_cast<wq::u128>(1) << 127);
}

}  // namespace
