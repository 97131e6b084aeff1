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
    EXPECT_NE(broken.error().front(), '[');
    EXPECT_FALSE(vop::read_json_text("{} x").ok());
}

}  // namespace
