#include "core/utf8.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Repaired, EachBadByteBecomesOneReplacementCharacter) {
    const struct {
        std::string text;
        std::string repaired;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"'\\\xC3'", "'\\\xEF\xBF\xBD'"},                // a character cut after its lead byte
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // cut short by the end
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},         // overlong
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vop::utf8_repaired(c.text), c.repaired) << c.text;
        EXPECT_TRUE(vop::utf8_valid(vop::utf8_repaired(c.text)));
    }
}

}  // namespace
