// Null members left out at any depth; array elements, null or not, kept.
#include "json/null_members.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace null_members_tests {

using Json = nlohmann::ordered_json;

TEST(NullMembers, LeftOutAtAnyDepth) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {R"({"a":null,"b":1})", R"({"b":1})"},
        {R"({"a":{"b":{"c":null,"d":[null,{"e":null,"f":2}]}},"g":null})", R"({"a":{"b":{"d":[null,{"f":2}]}}})"},
        {R"([null,{"x":null}])", R"([null,{}])"},
        {R"({"z":1,"y":null,"x":2})", R"({"z":1,"x":2})"},
        {"null", "null"},
        {"5", "5"},
    };
    for (const auto& c : cases) {
        const Json written = Json::parse(c.written);
        EXPECT_EQ(vop::without_null_members(written).dump(), Json::parse(c.read).dump()) << c.written;
        // The expected flag is derived from the table: the dumps differ just when a member was
        // dropped. A null that is the whole document or an array element is no member, so "null"
        // must give false.
        EXPECT_EQ(vop::has_null_member(written), written.dump() != Json::parse(c.read).dump()) << c.written;
    }
}

TEST(NullMembers, DeepNestingNeedsNoCallStack) {
    // A walk that called itself once a level could use up the call stack at this depth.
    Json deep = vop_test::deep_json(100000, Json{{"a", nullptr}, {"b", 1}});
    EXPECT_TRUE(vop::has_null_member(deep));
    // The document is moved from here, so the check that it holds a null member has to come first.
    Json read = vop::without_null_members(std::move(deep));
    EXPECT_FALSE(vop::has_null_member(read));
}

}  // namespace null_members_tests
