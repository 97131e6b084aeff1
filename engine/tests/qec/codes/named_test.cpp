/*
 * Feeds parse_code with names and JSON objects and looks at what comes back: a canonical name, a
 * family, a nominal distance, the built code, extras that depend on the family, and a drawing
 * layout. Refusals are compared word for word, so the tables also fix which complaint wins when an
 * input has several faults. The layout tests work out single coordinates from qubit and check
 * indices.
 */
#include <gtest/gtest.h>

#include "qec/codes/named.hpp"

namespace vop::qec {
namespace {

// Parses the text as JSON, so J("5") is a number. A bare C string in the tables below becomes a
// JSON string instead, which is how the two input forms are told apart.
Json J(const char* text) { return Json::parse(text); }

TEST(ParseCode, NamesAndTheirCodes) {
    struct Case {
        Json value;
        const char* name;
        const char* family;
        std::uint64_t distance;
        const char* label;
    };
    // Name strings are trimmed, including the wide space U+3000, and lower-cased; a plus sign and
    // leading zeros in the size vanish, so "surface:+05" becomes "surface:5". For "steane" a valid
    // size is read but has no effect: "steane:9" still has distance 3. In an object, "distance"
    // wins over "size", here 5 over 7.
    const Case cases[] = {
        {"  Surface:5 ", "surface:5", "surface", 5, "surface:d5"},
        {"surface:+05", "surface:5", "surface", 5, "surface:d5"},
        {"gross", "bb:144", "bb", 12, "bb:[[144,12]]"},
        {"GROSS", "bb:144", "bb", 12, "bb:[[144,12]]"},
        {"\u3000gross\n", "bb:144", "bb", 12, "bb:[[144,12]]"},
        {"colour:7", "color:7", "color", 7, "color:666:d7"},
        {"steane", "steane", "steane", 3, "color:666:d3"},
        {"steane:9", "steane", "steane", 3, "color:666:d3"},
        {"toric:4", "toric:4", "toric", 4, "toric:L4"},
        {"bb:72", "bb:72", "bb", 6, "bb:[[72,12]]"},
        {"bb:90", "bb:90", "bb", 10, "bb:[[90,8]]"},
        {"bb:108", "bb:108", "bb", 10, "bb:[[108,8]]"},
        {"bb:288", "bb:288", "bb", 18, "bb:[[288,12]]"},
        {J(R"({"family": "surface", "distance": 5, "size": 7})"), "surface:5", "surface", 5, "surface:d5"},
        {J(R"({"family": "Toric", "n": 3})"), "toric:3", "toric", 3, "toric:L3"},
        {J(R"({"family": "steane"})"), "steane", "steane", 3, "color:666:d3"},
    };
    for (const Case& c : cases) {
        const auto named = parse_code(c.value);
        // This has to stop the test on a refusal, because the lines below dereference the result.
        // The error text is evaluated only in that case.
        ASSERT_TRUE(named.ok()) << c.value.dump() << ": " << named.error();
        EXPECT_EQ(named->name, c.name);
        EXPECT_EQ(named->family, c.family);
        EXPECT_EQ(named->nominal_distance, c.distance);
        EXPECT_EQ(named->code.name, c.label);
    }
}

TEST(ParseCode, RefusalsWithTheirMessages) {
    struct Case {
        Json value;
        const char* message;
    };
    // The size is parsed before the family is looked up: "hex:x" is refused for its size, "hex:5"
    // for its family. "gross" is a whole name, not a family, so neither "gross:144" nor the object
    // form finds it. Trimming touches only the ends of a name string, hence "surface: 5" fails,
    // and an object's family is not trimmed. 18446744073709551616 is 2^64, one more than 64 bits
    // can hold, and 4.0 is refused because it is not an integer in JSON.
    const Case cases[] = {
        {J(R"({"family": "gross"})"), "code family gross: the families are surface, toric, steane, color, bb [J009]"},
        {"gross:144", "code family gross: the families are surface, toric, steane, color, bb [J009]"},
        {"colour:8", "color:8: the triangular colour code takes an odd distance from 3 to 15 [J009]"},
        {"color:17", "color:17: the triangular colour code takes an odd distance from 3 to 15 [J009]"},
        {"steane:x", "code steane:x: the size after ':' is a whole number [J009]"},
        {"surface", "surface needs its distance, as \"surface:N\" [J009]"},
        {"colour", "colour needs its distance, as \"colour:N\" [J009]"},
        {"bb", "bb needs its size (72, 90, 108, 144 or 288), as \"bb:N\" [J009]"},
        {"toric", "toric needs its size, as \"toric:N\" [J009]"},
        {"surface:17", "surface:17: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
        {"surface:4", "surface:4: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
        {"surface:1", "surface:1: the rotated surface code takes an odd distance from 3 to 15 [J009]"},
        {"toric:1", "toric:1: the toric code takes a size from 2 to 12 [J009]"},
        {"toric:13", "toric:13: the toric code takes a size from 2 to 12 [J009]"},
        {"bb:100", "bb:100: the bivariate-bicycle presets are 72, 90, 108, 144 and 288 [J009]"},
        {"surface:", "code surface:: the size after ':' is a whole number [J009]"},
        {"surface:-5", "code surface:-5: the size after ':' is a whole number [J009]"},
        {"surface:+", "code surface:+: the size after ':' is a whole number [J009]"},
        {"surface: 5", "code surface: 5: the size after ':' is a whole number [J009]"},
        {"surface:18446744073709551616", "code surface:18446744073709551616: the size after ':' is a whole number [J009]"},
        {"hex:x", "code hex:x: the size after ':' is a whole number [J009]"},
        {"hex:5", "code family hex: the families are surface, toric, steane, color, bb [J009]"},
        {"", "code family : the families are surface, toric, steane, color, bb [J009]"},
        {J(R"({"family": "toric", "size": 4.0})"), "a code's size is a whole number [J009]"},
        {J(R"({"family": "toric", "size": -4})"), "a code's size is a whole number [J009]"},
        {J(R"({"family": "toric", "size": "4"})"), "a code's size is a whole number [J009]"},
        {J(R"({"family": " surface", "size": 5})"), "code family  surface: the families are surface, toric, steane, color, bb [J009]"},
        {J(R"({"distance": 5})"),
         "a code is a name like \"surface:5\" or {\"family\", \"distance\" | \"size\" | \"n\"} [J009]"},
        {J(R"({"family": 5})"),
         "a code is a name like \"surface:5\" or {\"family\", \"distance\" | \"size\" | \"n\"} [J009]"},
        {J("5"), "give \"code\": a name like \"surface:5\", \"toric:4\", \"steane\", \"color:7\", \"bb:144\" or \"gross\" [J009]"},
        {J("null"), "give \"code\": a name like \"surface:5\", \"toric:4\", \"steane\", \"color:7\", \"bb:144\" or \"gross\" [J009]"},
    };
    for (const Case& c : cases) {
        const auto named = parse_code(c.value);
        ASSERT_FALSE(named.ok()) << c.value.dump();
        EXPECT_EQ(named.error(), c.message) << c.value.dump();
    }
}

TEST(ParseCode, ExtrasByFamily) {
    const auto bb = parse_code("bb:144");
    ASSERT_TRUE(bb.ok());
    ASSERT_EQ(bb->symmetries.size(), 2u);
    // A symmetry has one entry for each of the 144 qubits.
    EXPECT_EQ(bb->symmetries[0].size(), 144u);
    EXPECT_FALSE(bb->colour.has_value());
    const auto surface = parse_code("surface:5");
    ASSERT_TRUE(surface.ok());
    EXPECT_TRUE(surface->symmetries.empty());
    EXPECT_FALSE(surface->colour.has_value());
    const auto steane = parse_code("steane");
    ASSERT_TRUE(steane.ok());
    ASSERT_TRUE(steane->colour.has_value());
    EXPECT_EQ(steane->colour->code.checks, steane->code.checks);
}

TEST(CodeLayout, SurfaceGrid) {
    const auto named = parse_code("surface:3");
    ASSERT_TRUE(named.ok());
    const Json& layout = named->layout;
    EXPECT_EQ(layout["kind"], "grid");
    // Qubit 5 of a 3-wide grid is at column 5 % 3 = 2, row 5 / 3 = 1. A check sits at the mean of
    // its qubits: {3, 6} are at (0, 1) and (0, 2), which gives (0, 1.5).
    EXPECT_EQ(layout["qubits"][5], J("[2.0, 1.0]"));
    EXPECT_EQ(layout["checks"][0], J("[0.5, 0.5]"));
    EXPECT_EQ(layout["checks"][2], J("[0.0, 1.5]"));
    EXPECT_EQ(layout["stabs"][2], J("[0.5, 0.0]"));
    EXPECT_EQ(layout.dump(), named->layout.dump());
    std::vector<std::string> keys;
    for (const auto& [key, value] : layout.items()) keys.push_back(key);
    // This order is not alphabetical, so the JSON type must keep keys as they were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "qubits", "checks", "stabs"}));
}

TEST(CodeLayout, TorusTriangleAndBicycle) {
    const auto toric = parse_code("toric:2");
    ASSERT_TRUE(toric.ok());
    EXPECT_EQ(toric->layout["size"], 2);
    EXPECT_EQ(toric->layout["qubits"][1], J("[1.5, 0.0]"));
    EXPECT_EQ(toric->layout["qubits"][5], J("[1.0, 0.5]"));
    // Check 3 is {1, 3, 6, 7} and wraps round the torus. Averaging its qubits' drawn positions
    // would give x = 1, so the expected centre comes from the cell at column 1, row 1, plus a half
    // each way.
    EXPECT_EQ(toric->layout["checks"][3], J("[1.5, 1.5]"));
    EXPECT_EQ(toric->layout["stabs"][3], J("[1.0, 1.0]"));

    const auto steane = parse_code("steane");
    ASSERT_TRUE(steane.ok());
    EXPECT_EQ(steane->layout["kind"], "triangle");
    // Qubit 5 sits at (1, 2): (1 + 1, 2 * sqrt(3) / 2) rounded.
    EXPECT_EQ(steane->layout["qubits"][5], J("[2.0, 1.732051]"));
    // Plaquette 1 has site (2, 1), drawn by the same rule as a qubit: x = 2 + 1 / 2, y = sqrt(3) /
    // 2. It is not the mean of its qubits.
    EXPECT_EQ(steane->layout["checks"][1], J("[2.5, 0.866025]"));
    EXPECT_EQ(steane->layout["stabs"], steane->layout["checks"]);
    EXPECT_EQ(steane->layout["colors"], J("[1, 2, 0]"));

    const auto bb = parse_code("bb:72");
    ASSERT_TRUE(bb.ok());
    EXPECT_EQ(bb->layout["kind"], "bicycle");
    EXPECT_EQ(bb->layout["l"], 6);
    EXPECT_EQ(bb->layout["m"], 6);
    // Qubit 43 is 36 + 7, entry 7 of the second half. With m = 6 that is x = 1, y = 1, and the
    // half is drawn 7 further right. Entry 7 of the checks and stabilisers is shifted by 14 and
    // 21, and half a step in y.
    EXPECT_EQ(bb->layout["qubits"][43], J("[8.0, 1.0]"));
    EXPECT_EQ(bb->layout["checks"][7], J("[15.0, 1.5]"));
    EXPECT_EQ(bb->layout["stabs"][7], J("[22.0, 1.5]"));
}

}  // namespace
}  // namespace vop::qec
