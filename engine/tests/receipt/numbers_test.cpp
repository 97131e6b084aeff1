/*
 * Checks the functions that find numbers which JSON readers or canonical writing would alter. They
 * draw the line differently: inexact_number_path reports integers outside the range where each
 * integer has its own double, changed_number_walk and json_numbers_canonical look for integers
 * whose value canonical form would change, and exact_number_text judges a number's text. The two
 * that report a place write it as member names joined by dots with array indexes in brackets.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "receipt/receipt.hpp"
#include "test_support.hpp"

namespace {

using vop::Json;

// From 2^53 on doubles are 2 apart, and from 2^60 on 256 apart, so small offsets from these
// constants fall between doubles.
constexpr std::uint64_t kTwo53 = std::uint64_t(1) << 53;
constexpr std::uint64_t kTwo60 = std::uint64_t(1) << 60;

TEST(InexactNumberPath, FirstIntegerBeyondTheSafeRange) {
    // 2^53 itself is reported although a double holds it, since 2^53 + 1 rounds to the same double
    // and the two can't be told apart. Values held as doubles and digits inside strings are
    // ignored. A number at the root has the empty path, which differs from nullopt, and of several
    // hits the first in document order is returned.
    const struct {
        Json value;
        std::optional<std::string> path;
    } cases[] = {
        {Json(kTwo53 - 1), std::nullopt},
        {Json(kTwo53), ""},
        {Json(-static_cast<std::int64_t>(kTwo53 - 1)), std::nullopt},
        {Json(-static_cast<std::int64_t>(kTwo53)), ""},
        {Json(static_cast<std::int64_t>(kTwo53)), ""},  // held as a signed integer
        {Json(1e300), std::nullopt},
        {Json::parse(R"({"a":[1,9007199254740992]})"), "a[1]"},
        {Json::parse(R"({".x":9007199254740992})"), "x"},
        {Json::parse(R"({"a":{"b":[0,{"c":9007199254740993}]},"z":9007199254740993})"), "a.b[1].c"},
        {Json::parse(R"([[1],[2,[3,-9007199254740992]]])"), "[1][1][1]"},
        {Json::parse(R"({"a":"9007199254740993","b":[true,null]})"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::inexact_number_path(c.value), c.path) << c.value.dump();
}

TEST(ChangedNumberWalk, IntegersCanonicalisationWouldChange) {
    // An integer counts as unchanged if its double equals it or if the canonical digits are its
    // own. 2^60 + 24 = 1152921504606847000 rounds to 2^60, but 2^60 is written with exactly those
    // digits, so it passes; 2^60 + 1 meets neither condition.
    const struct {
        Json value;
        bool changed;
    } cases[] = {
        {Json(kTwo60), false},                                  // a double holds it
        {Json(kTwo60 + 24), false},                             // its double is written with its digits
        {Json(kTwo60 + 1), true},
        {Json(-static_cast<std::int64_t>(kTwo60 + 1)), true},
        {Json(-static_cast<std::int64_t>(kTwo60)), false},
        {Json(std::numeric_limits<std::uint64_t>::max()), true},  // its double is 2^64
        {Json(std::numeric_limits<std::int64_t>::min()), false},
        {Json(static_cast<std::int64_t>(kTwo60 + 1)), true},     // held as a signed integer
        {Json(0.1), false},
        {Json::parse(R"([1,2,3])"), false},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(vop::changed_number_walk(c.value, path), c.changed) << c.value.dump();
    }
    Json doc = Json::object();
    doc["ok"] = kTwo60;
    doc["n"] = Json::array({1, kTwo60 + 1});
    // The path is appended to what the caller passes in, and "ok", visited first, leaves nothing
    // behind in it.
    std::string path = "prefix";
    EXPECT_TRUE(vop::changed_number_walk(doc, path));
    EXPECT_EQ(path, "prefix.n[1]");
}

TEST(ExactNumberText, IntegerTextsAReadingWouldChange) {
    // Only integer texts can fail: a fraction or an exponent passes even when it is as large as
    // 1e400, and so does the empty text. An integer of 400 nines fails because no finite double
    // comes near it.
    const struct {
        std::string text;
        bool exact;
    } cases[] = {
        {"9007199254740993", false},
        {"-9007199254740993", false},
        {"9007199254740992", true},
        {"12.5", true},
        {"1e400", true},
        {std::string(400, '9'), false},
        {"1152921504606846976", true},  // 2^60 exactly
        {"1152921504606847000", true},  // the canonical text of 2^60
        {"1152921504606846977", false},
        {"-0", true},
        {"0", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(vop::exact_number_text(c.text), c.exact) << c.text;
}

TEST(JsonNumbersCanonical, EveryNumberAtAnyDepth) {
    // 2^53 is accepted here because its value survives, unlike in inexact_number_path.
    EXPECT_TRUE(vop::json_numbers_canonical(Json::parse(R"({"a":[1,2.5,9007199254740992,-3],"b":{"c":1e300}})")));
    EXPECT_FALSE(vop::json_numbers_canonical(Json::parse(R"({"a":[1,{"b":9007199254740993}]})")));
    EXPECT_FALSE(vop::json_numbers_canonical(Json(-static_cast<std::int64_t>(kTwo53) - 1)));
    EXPECT_TRUE(vop::json_numbers_canonical(Json("9007199254740993")));
}

// The walks hold their own stack: a nesting far beyond any reader's bound neither overflows the
// call stack nor loses the path.
TEST(NumberWalks, DeepDocuments) {
    constexpr std::size_t depth = 200000;
    const Json bad = vop_test::deep_json(depth, Json(kTwo53 + 1));
    auto path = vop::inexact_number_path(bad);
    ASSERT_TRUE(path);
    // Each level adds the three characters "[0]", so the full path has 600000.
    EXPECT_EQ(path->size(), 3 * depth);
    EXPECT_EQ(path->substr(0, 6), "[0][0]");
    EXPECT_FALSE(vop::json_numbers_canonical(bad));
    std::string changed;
    EXPECT_TRUE(vop::changed_number_walk(bad, changed));
    EXPECT_EQ(changed.size(), 3 * depth);

    // An acceptable number at the bottom forces a walk through the whole depth without an early
    // stop.
    const Json good = vop_test::deep_json(depth, Json::object({{"n", 1}}));
    EXPECT_FALSE(vop::inexact_number_path(good));
    EXPECT_TRUE(vop::json_numbers_canonical(good));
}

}  // namespace
