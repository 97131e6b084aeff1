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

// ASCII is answered without the property tables; every code point below 0x80 checked against the
// properties' lists (PropList.txt, DerivedCoreProperties.txt, UnicodeData.txt), and the first
// ones past ASCII still classified by the tables.
TEST(UnicodeProps, AsciiAnswersMatchThePropertyLists) {
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool white = c == 0x20 || (c >= 0x09 && c <= 0x0D);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        EXPECT_EQ(unicode_white_space(c), white) << static_cast<unsigned>(c);
        EXPECT_EQ(unicode_alphabetic(c), letter) << static_cast<unsigned>(c);
        EXPECT_EQ(unicode_numeric(c), digit) << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(unicode_white_space(0x85));   // NEXT LINE
    EXPECT_TRUE(unicode_white_space(0xA0));   // NO-BREAK SPACE
    EXPECT_FALSE(unicode_white_space(0x80));
    EXPECT_TRUE(unicode_alphabetic(0xAA));    // FEMININE ORDINAL INDICATOR, Lo
    EXPECT_FALSE(unicode_alphabetic(0xD7));   // MULTIPLICATION SIGN
    EXPECT_TRUE(unicode_numeric(0xB2));       // SUPERSCRIPT TWO, No
    EXPECT_TRUE(unicode_numeric(0x0663));     // ARABIC-INDIC DIGIT THREE, Nd
    EXPECT_FALSE(unicode_numeric(0xB7));      // MIDDLE DOT
}

}  // namespace
}  // namespace vop
