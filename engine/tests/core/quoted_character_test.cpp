/*
 * Runs one table of code points through both quoting functions and compares each result with the
 * text its row expects. A failure prints the code point as a number, which names the row.
 */
#include "core/quoted_character.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The two rules side by side, where they agree and where they part.
struct QuotedCharacterCase {
    // Held as a number and not as text, so that a surrogate such as 0xd800 or a value past
    // 0x10FFFF can have a row.
    char32_t c;
    const char* debug;
    const char* escaped;
};

TEST(QuotedCharacter, TheTwoRulesQuoteAsTheirMessagesNeed) {
    const QuotedCharacterCase cases[] = {
        {U'?', "'?'", "'?'"},
        {U'\\', "'\\\\'", "'\\\\'"},
        {U'\0', "'\\0'", "'\\0'"},
        {0x7, "'\\u{7}'", "'\\u{7}'"},
        {0x9f, "'\\u{9f}'", "'\\u{9f}'"},
        {U'\'', "'''", "'\\''"},
        {U'\n', "'\\u{a}'", "'\\n'"},
        {U'\t', "'\\u{9}'", "'\\t'"},
        {0x200b, "'\\u{200b}'", "'\u200b'"},  // a format character
        {0x301, "'\\u{301}'", "'\u0301'"},    // a combining mark
        {0xe9, "'\u00e9'", "'\u00e9'"},
        {0xd800, "'\\u{d800}'", "'\\u{d800}'"},
        {0x110000, "'\\u{110000}'", "'\\u{110000}'"},
    };
    for (const QuotedCharacterCase& c : cases) {
        EXPECT_EQ(vop::quoted_debug_character(c.c), c.debug) << static_cast<unsigned>(c.c);
        EXPECT_EQ(vop::quoted_escaped_character(c.c), c.escaped) << static_cast<unsigned>(c.c);
    }
}

}  // namespace
