/*
 * Reads JSON texts with read_json_text and checks the value or the error that comes back. One test
 * fixes member order and the place an error names. The other runs a table of texts through this
 * reader and nlohmann's ordered parser and compares the two results.
 */
#include <gtest/gtest.h>

#include "json/json_text.hpp"

namespace {

TEST(ReadJsonText, KeepsMemberOrderAndNamesTheFaultsPlace) {
    const auto value = vop::read_json_text(" {\"b\": 1, \"a\": [true, null]} \n");
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(value->dump(), "{\"b\":1,\"a\":[true,null]}");
    const auto broken = vop::read_json_text("{\"op\":\n  }");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("line 2, column 3"), std::string::npos) << broken.error();
    // nlohmann's exception messages open with a bracketed tag, so a leading '[' would mean that
    // its text was passed on as it stands.
    EXPECT_NE(broken.error().front(), '[');
    EXPECT_FALSE(vop::read_json_text("{} x").ok());
}

// The value built from the strict reading must be the one the general reader builds from the
// same text: same types (unsigned, signed, double), same numbers, same strings, same order.
TEST(ReadJsonText, BuildsWhatTheGeneralReaderBuilds) {
    const char* const texts[] = {
        "0", "-0", "17", "-17", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "9223372036854775808", "0.0", "-0.0", "1e5", "1E+5", "2.5e-3", "1e308",
        "5e-324", "4.9406564584124654e-324", "0.1", "123456789012345678901234567890", "true", "false", "null",
        R"("")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u00e9\u4e2d\ud83d\ude00")", "\"caf\xc3\xa9\"",
        R"([])", R"({})", R"([1, -1, 1.0, "x", [[]], {"k": {}}])",
        R"({"b": 1, "a": [true, null], "": "empty name", "c": {"z": 0, "y": 1.5e-7}})",
        "\xEF\xBB\xBF{\"bom\": 1}", " \t\r\n[ 1 , 2 ]\n ",
    };
    for (const char* text : texts) {
        auto ours = vop::read_json_text(text);
        ASSERT_TRUE(ours) << text << ": " << ours.error();
        const auto general = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(*ours, general) << text;
        // nlohmann compares numbers across types, so 1 equals 1.0 and -0.0 equals 0.0: the dump
        // and the type tell such pairs apart.
        EXPECT_EQ(ours->dump(), general.dump()) << text;
        EXPECT_EQ(ours->type(), general.type()) << text;
    }
}

}  // namespace
