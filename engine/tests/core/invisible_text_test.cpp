// Invisible characters named in a quoted text, checked against the names Unicode gives them.
#include "core/invisible_text.hpp"

#include <gtest/gtest.h>

namespace vop {
namespace {

TEST(InvisiblesNamed, EachIsNamedByItsNameAndCode) {
    // Rows with two equal texts hold nothing to name: plain letters, visible symbols beyond ASCII,
    // and the byte 0xff, which is not valid UTF-8 and passes through unchanged.
    const struct {
        std::string text;
        std::string named;
    } cases[] = {
        {"exact", "exact"},
        {"\u202e" "exact", "<right-to-left override U+202E>exact"},
        {"a\u2800b", "a<braille pattern blank U+2800>b"},
        {"\ufeffx\u200b", "<byte-order mark U+FEFF>x<zero-width space U+200B>"},
        {"\u2066rtl\u2069", "<left-to-right isolate U+2066>rtl<pop directional isolate U+2069>"},
        {"x\ufe0f", "x<variation selector-16 U+FE0F>"},
        {"a\u00a0b\u3000c", "a<no-break space U+00A0>b<ideographic space U+3000>c"},
        {"a\tb\nc\x07", "a<tab U+0009>b<line feed U+000A>c<control character U+0007>"},
        {"line\u2028", "line<line separator U+2028>"},
        {"π and ⟨Z⟩", "π and ⟨Z⟩"},
        {std::string("bad \xff byte"), std::string("bad \xff byte")},
        {"\U000E0041", "<tag latin capital letter a U+E0041>"},
    };
    for (const auto& c : cases) EXPECT_EQ(invisibles_named(c.text), c.named) << c.named;
    EXPECT_FALSE(invisible_character(U' '));
    // invisibles_named does name a tab inside a text, yet this predicate says no, so the two do
    // not cover the same characters.
    EXPECT_FALSE(invisible_character(U'\t'));
    // Codes are padded to four hex digits and grow when they need more: 0x10FFFF keeps its six.
    EXPECT_EQ(code_point_text(0x7), "U+0007");
    EXPECT_EQ(code_point_text(0x10FFFF), "U+10FFFF");
}

}  // namespace
}  // namespace vop
