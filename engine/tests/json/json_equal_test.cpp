// JSON equality with numbers compared by value as doubles.
#include "json/json_equal.hpp"

#include <gtest/gtest.h>

namespace json_equal_tests {

using Json = nlohmann::ordered_json;

TEST(JsonValuesEqual, Table) {
    // Member order does not matter in objects but element order does in arrays, and value
    // comparison of numbers reaches into nested arrays, as 2 and 2.0 show. Different kinds are
    // never equal in these rows, even true and 1.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {{"1000", "1000.0", true},         {"-3", "-3.0", true},          {"1", "2", false},
                 {R"({"a":1,"b":[2]})", R"({"b":[2.0],"a":1})", true},
                 {R"({"a":1})", R"({"a":1,"b":2})", false}, {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
                 {"[1,2]", "[2,1]", false},        {"[1,2]", "[1,2,3]", false},   {"null", "null", true},
                 {"true", "true", true},           {"true", "1", false},          {"\"1\"", "1", false},
                 {"\"a\"", "\"a\"", true},         {"\"a\"", "\"A\"", false},     {"[]", "{}", false},
                 {"null", "false", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(vop::json_values_equal(Json::parse(c.a), Json::parse(c.b)), c.equal) << c.a << " " << c.b;
        // Runs each pair the other way round too: a check that walked only the first object's
        // members would miss a surplus one in the second.
        EXPECT_EQ(vop::json_values_equal(Json::parse(c.b), Json::parse(c.a)), c.equal) << c.b << " " << c.a;
    }
}

}  // namespace json_equal_tests
