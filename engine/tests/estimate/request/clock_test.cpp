/*
 * Checks how the "clock" member of a request is read. A request either keeps the default step
 * clock or gives a reaction time in microseconds, which comes back in nanoseconds. Any form
 * refused here gives the same fixed message, kept in one constant.
 */
#include <gtest/gtest.h>

#include <string>

#include "estimate/request/clock.hpp"
#include "json/json_text.hpp"

namespace {

using vop::estimate::read_clock;
using Json = nlohmann::ordered_json;

const std::string clock_message =
    "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a tick of "
    "the reaction time, t \u00b5s, above 0 and below 1e9 [QE08]";

TEST(EstimateClock, TheStepClockAndTheReactionLimitedOne) {
    // The size counts bytes, so the µ takes two in UTF-8.
    EXPECT_EQ(clock_message.size(), 161u);
    // A missing or null clock means the default, and so does a request that is not an object,
    // which is left for another check to refuse.
    for (const char* text : {"{}", "{\"clock\": null}", "{\"clock\": \"steps\"}", "[1]"}) {
        const auto clock = read_clock(*vop::read_json_text(text));
        ASSERT_TRUE(clock.ok()) << text;
        EXPECT_FALSE(clock->reaction_limited) << text;
    }
    struct Case {
        const char* text;
        double ns;
    };
    // The largest case lies just under the limit of 1e9 µs; its 999999999000 ns is below 2^53, so
    // comparing doubles exactly is sound.
    for (const Case& c : {Case{"{\"clock\": {\"reaction_us\": 1}}", 1000}, Case{"{\"clock\": {\"reaction_us\": 0.5}}", 500},
                          Case{"{\"clock\": {\"reaction_us\": 999999999}}", 999999999000.0}}) {
        const auto clock = read_clock(*vop::read_json_text(c.text));
        ASSERT_TRUE(clock.ok()) << c.text;
        EXPECT_TRUE(clock->reaction_limited);
        EXPECT_EQ(clock->reaction_ns, c.ns);
    }
}

TEST(EstimateClock, EveryOtherFormIsTheOneMessage) {
    // Both ends of the range, 0 and 1e9, are excluded. Names are case-sensitive, an empty text is
    // not the default, and an object must hold reaction_us and nothing else.
    for (const char* text :
         {"{\"clock\": \"Steps\"}", "{\"clock\": \"\"}", "{\"clock\": {\"reaction_us\": 0}}", "{\"clock\": {\"reaction_us\": -2}}",
          "{\"clock\": {\"reaction_us\": 1e9}}", "{\"clock\": {\"reaction_us\": \"1\"}}",
          "{\"clock\": {\"reaction_us\": 1, \"more\": 2}}", "{\"clock\": {}}", "{\"clock\": {\"reaction\": 1}}",
          "{\"clock\": 3}", "{\"clock\": true}", "{\"clock\": false}", "{\"clock\": [1]}"}) {
        const auto clock = read_clock(*vop::read_json_text(text));
        ASSERT_FALSE(clock.ok()) << text;
        EXPECT_EQ(clock.error(), clock_message) << text;
    }
}

}  // namespace
