#include "core/unicode_props.hpp"

#include <gtest/gtest.h>

namespace vop {
namespace {

TEST(UnicodeProps, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space(" \t h q; \r"), "h q;");
    EXPECT_EQ(trim_white_space("\u00a0\u3000x\u2028"), "x");
    EXPECT_EQ(leading_white_space("  \u00a0a"), 4u);
    EXPECT_EQ(trailing_white_space("a \u200b"), 0u);  // U+200B is not white space
    EXPECT_EQ(trailing_white_space("a \u00a0"), 3u);
    EXPECT_EQ(trim_white_space("   "), "");
    EXPECT_EQ(trim_white_space("\xff "), "\xff");
    EXPECT_EQ(trim_start(" a "), "a ");
    EXPECT_EQ(trim_end(" a "), " a");
}

}  // namespace
}  // namespace vop
