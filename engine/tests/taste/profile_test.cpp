/*
 * Checks that a taste profile survives the trip from JSON text to a Profile and back, and that
 * malformed input is refused with an exact message. Objects may also be given as arrays, with the
 * fields in a fixed order. The tests move from accepted forms through refused ones to a full round
 * trip, which ties read_taste_profile and write_profile together: a change to one usually needs a
 * matching change to the other.
 */
#include "taste/profile.hpp"

#include "json/json_text.hpp"
#include "taste_support.hpp"

namespace vop::taste {
namespace {

Json parse(const std::string& text) {
    auto v = read_json_text(text);
    EXPECT_TRUE(v) << text;
    // A failed read is recorded and a null value returned, so the caller goes on without
    // dereferencing an empty result.
    return v ? *v : Json();
}

const std::string side = R"({"digest":"d","source":"s","features":{"gates":3}})";

TEST(TasteProfile, ReadsObjectsAndArrays) {
    auto p = read_taste_profile(parse(R"([1, "mine", []])"));
    ASSERT_TRUE(p) << p.error();
    // A default Profile therefore has taste 1, the name mine and no choices.
    EXPECT_EQ(*p, Profile{});
    auto noted = read_taste_profile(parse(R"({"note": 5, "choices": [], "name": "x", "taste": 1})"));
    ASSERT_TRUE(noted);
    EXPECT_EQ(write_profile(*noted).dump(), R"({"taste":1,"name":"x","choices":[]})");
    // Five elements are enough: inputs and at take their defaults, and a null part means none. The
    // integer 3 is accepted for a feature and becomes 3.0.
    auto five = read_taste_profile(parse(R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + R"(,null,"equivalent","exact"]]})"));
    ASSERT_TRUE(five) << five.error();
    const Choice& c = five->choices[0];
    EXPECT_FALSE(c.part);
    EXPECT_TRUE(c.inputs.empty());
    EXPECT_EQ(c.at, 0u);
    EXPECT_EQ(c.chosen.features.at("gates"), 3.0);
}

TEST(TasteProfile, Refusals) {
    // A choice with all seven elements. One row below cuts off its closing bracket and appends an
    // eighth, and the end of the test reads it whole as the accepted case.
    const std::string choice7 = "[" + side + "," + side + R"(,"economy","equivalent","exact",{},4])";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {R"([1, "mine"])", "invalid length 2, expected struct Profile with 3 elements"},
        {R"({"taste": 1.0, "name": "x", "choices": []})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"taste": 4294967296, "name": "x", "choices": []})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"taste": -1, "name": "x", "choices": []})", "invalid value: integer `-1`, expected u32"},
        {R"({"taste": 1, "choices": []})", "missing field `name`"},
        {"null", "invalid type: null, expected struct Profile"},
        {R"({"taste": 1, "name": "x", "choices": {}})", "invalid type: map, expected a sequence"},
        {R"({"taste":1,"name":"x","choices":[)" + choice7.substr(0, choice7.size() - 1) + ",5]]}",
         "invalid length 8, expected struct Choice with 7 elements"},
        {R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + "]]}",
         "invalid length 3, expected struct Choice with 7 elements"},
        {R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + R"(,7,"e","h"]]})",
         "invalid type: integer `7`, expected a string"},
        {R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + R"(,null,"e","h",null]]})",
         "invalid type: null, expected a map"},
        {R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + R"(,null,"e","h",{"n":1.5}]]})",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"taste":1,"name":"x","choices":[[)" + side + "," + side + R"(,null,"e","h",{},-3]]})",
         "invalid value: integer `-3`, expected u64"},
        {R"({"taste":1,"name":"x","choices":[[{"digest":"d","source":"s","features":{"g":"1"}},)" + side +
             R"(,null,"e","h"]]})",
         "invalid type: string \"1\", expected f64"},
        {R"({"taste":1,"name":"x","choices":[[{"digest":"d","source":"s"},)" + side + R"(,null,"e","h"]]})",
         "missing field `features`"},
    };
    // The messages are compared word for word. Number types are strict for integer fields: 1.0 is
    // refused although it is whole, and 4294967296 is one more than a u32 holds.
    for (const Case& c : cases) {
        auto p = read_taste_profile(parse(c.text));
        ASSERT_FALSE(p) << c.text;
        EXPECT_EQ(p.error(), c.message) << c.text;
    }
    auto seven = read_taste_profile(parse(R"({"taste":1,"name":"x","choices":[)" + choice7 + "]}"));
    ASSERT_TRUE(seven) << seven.error();
    EXPECT_EQ(seven->choices[0].at, 4u);
    EXPECT_EQ(*seven->choices[0].part, "economy");
}

TEST(TasteProfile, WrittenBackTheSame) {
    Profile p;
    p.name = "über";
    Choice c;
    c.chosen = {"a", "OPENQASM 3.0;", {{"gates", 1.5}, {"error", -0.0}}};
    c.other = {"b", "x", {{"gates", 2.0}}};
    c.task = "prepares";
    c.how = "";
    c.inputs = {{"n", -3}, {"m", 2}};
    // The largest u64, 2^64 - 1. A double cannot hold it exactly, so the value has to stay an
    // integer all the way through.
    c.at = 18446744073709551615u;
    p.choices.push_back(c);
    c.part = "clarity";
    c.inputs.clear();
    c.at = 0;
    p.choices.push_back(c);
    const Json written = write_profile(p);
    EXPECT_EQ(written["choices"][0]["inputs"].dump(), R"({"m":2,"n":-3})");
    // An unset part and empty inputs are left out of the output, while an at of 0 is still
    // written.
    EXPECT_FALSE(written["choices"][0].contains("part"));
    EXPECT_FALSE(written["choices"][1].contains("inputs"));
    EXPECT_EQ(written["choices"][1]["at"], 0);
    EXPECT_EQ(written["choices"][0]["at"].dump(), "18446744073709551615");
    auto back = read_taste_profile(parse(written.dump()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
    // Comparing doubles with == takes -0.0 and 0.0 as equal, so the printed texts are compared as
    // well.
    EXPECT_EQ(write_profile(*back).dump(), written.dump());
}

}  // namespace
}  // namespace vop::taste
