/*
 * Checks how a command's arguments are read and how the command table is laid out. Payload reading
 * is compared with a reference built here on the general JSON reader, so those cases need no
 * expected values of their own. Refusals are compared word for word, and the table by its order,
 * its lookups and its tallies.
 */
#include <gtest/gtest.h>

#include "main/arguments.hpp"
#include "main/dispatcher.hpp"

namespace vop::desktop {
namespace {

// The payload as the general reader alone would have it.
Payload general(std::string_view text) {
    Payload p;
    // Blank text is a call without arguments: the payload stays as constructed, with bytes unset.
    // Other text that is unreadable or no object, such as [1], sets bytes.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return p;
    auto v = read_json_text(text);
    if (v && v->is_object()) {
        p.object = *v;
    } else {
        p.bytes = true;
    }
    return p;
}

TEST(Payload, QuickReadingAgreesWithTheGeneralReader) {
    // Flat objects of strings, booleans and nulls stand beside escapes, nesting, raw UTF-8 and
    // broken endings, since a quick reader must either get these right or leave them to the
    // general one. For the repeated "a" both have to keep the last value, y.
    const std::vector<std::string> cases = {
        R"({"qasm":"OPENQASM 3.0;\nqubit q;"})",
        R"( { "a" : "x" , "b":true,"c":false, "d" : null } )",
        R"({"a":"\"\\\/\b\f\n\r\t"})",
        R"({"a":"\u00e9\ud83d\ude00"})",
        R"({"a":"x","a":"y","b":"z"})",
        R"({"n":5,"s":"x"})",
        R"({"o":{"x":[1,2]}})",
        R"({})",
        "{\"a\":\"\xce\xbb\"}",
        "{\"a\":\"\xff\"}",
        "{\"a\":\"line\nbreak\"}",
        R"({"a":"x",})",
        R"({"a" "x"})",
        R"({"a":tru})",
        R"({"a":truex})",
        R"({"a":"x"} trailing)",
        R"({"a":"\q"})",
        R"({"a":"\ud800"})",
        R"([1])",
        R"("text")",
        "",
        "  \n",
        R"({"a":"x")",
        "{\"a\":\"x\"}\n",
    };
    for (const std::string& text : cases) {
        const Payload quick = read_payload(text);
        const Payload slow = general(text);
        EXPECT_EQ(quick.bytes, slow.bytes) << text;
        EXPECT_EQ(quick.object.dump(), slow.object.dump()) << text;
    }
}

TEST(Arguments, RefusalWording) {
    // The numbers sit on the edges: 4294967296 is one past the largest u32, so its value is
    // refused. 18446744073709551616 is one past the largest u64; the reader can hold it only as a
    // floating point number, so its type is refused, with rounded digits.
    const std::vector<std::pair<ArgumentSpec, std::pair<std::string, std::string>>> cases = {
        {{"qasm", ArgumentKind::Text}, {R"({"qasm":[1]})", "invalid type: sequence, expected a string"}},
        {{"qasm", ArgumentKind::Text}, {R"({"qasm":{}})", "invalid type: map, expected a string"}},
        {{"qasm", ArgumentKind::Text}, {R"({"qasm":true})", "invalid type: boolean `true`, expected a string"}},
        {{"inputs", ArgumentKind::OptionalText}, {R"({"inputs":2.5})", "invalid type: floating point `2.5`, expected a string"}},
        {{"cancel", ArgumentKind::Boolean}, {R"({"cancel":null})", "invalid type: null, expected a boolean"}},
        {{"cancel", ArgumentKind::Boolean}, {R"({"cancel":1})", "invalid type: integer `1`, expected a boolean"}},
        {{"width", ArgumentKind::U32}, {R"({"width":4294967296})", "invalid value: integer `4294967296`, expected u32"}},
        {{"seed", ArgumentKind::U64}, {R"({"seed":18446744073709551616})", "invalid type: floating point `18446744073709552000.0`, expected u64"}},
        {{"seed", ArgumentKind::U64}, {R"({"seed":-5})", "invalid value: integer `-5`, expected u64"}},
    };
    for (const auto& [spec, c] : cases) {
        Payload p = read_payload(c.first);
        auto read = read_argument("cmd", spec, p);
        ASSERT_FALSE(read) << c.first;
        EXPECT_EQ(read.error(), "invalid args `" + std::string(spec.key) + "` for command `cmd`: " + c.second);
    }
    // One below the refused values, both limits are accepted, and exactly: passing through a
    // double would turn 18446744073709551615 into 18446744073709551616.
    Payload accepted = read_payload(R"({"width":4294967295,"seed":18446744073709551615})");
    EXPECT_EQ(read_argument("cmd", {"width", ArgumentKind::U32}, accepted)->get<std::uint64_t>(), 4294967295u);
    EXPECT_EQ(read_argument("cmd", {"seed", ArgumentKind::U64}, accepted)->get<std::uint64_t>(), UINT64_MAX);
}

TEST(CommandTable, NamesAndPaths) {
    const auto table = command_table();
    ASSERT_EQ(table.size(), 58u);
    std::map<CommandPath, int> paths;
    std::map<std::size_t, int> lengths;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            // Strictly less, so a repeated name fails as well as one out of order.
            EXPECT_LT(table[i - 1].name, table[i].name);
        }
        ++paths[table[i].path];
        ++lengths[table[i].name.size()];
        // Compares addresses: the lookup has to give the table's own entry, not an equal copy.
        EXPECT_EQ(find_command(table[i].name), &table[i]);
        EXPECT_TRUE(table[i].body != nullptr || table[i].subsystem != nullptr) << table[i].name;
    }
    // The three tallies add up to the 58 entries, so a new command has to be entered here, in the
    // size above and in the lengths below.
    EXPECT_EQ(paths[CommandPath::Synchronous], 27);
    EXPECT_EQ(paths[CommandPath::Inline], 10);
    EXPECT_EQ(paths[CommandPath::Asynchronous], 21);
    const std::map<std::size_t, int> expected = {{3, 1},  {4, 3},  {5, 5},  {6, 9},  {7, 10}, {8, 6},
                                                 {9, 3},  {10, 1}, {11, 3}, {12, 5}, {13, 2}, {14, 3},
                                                 {15, 4}, {16, 1}, {17, 2}};
    EXPECT_EQ(lengths, expected);
    // Lookup is exact: neither case nor a trailing space is forgiven.
    EXPECT_EQ(find_command("Lint"), nullptr);
    EXPECT_EQ(find_command("lint "), nullptr);
}

}  // namespace
}  // namespace vop::desktop
