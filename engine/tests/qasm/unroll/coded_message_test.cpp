/*
 * Pins how `with_code` adds a code in brackets: a message already ending in that same bracketed
 * code, with or without a space before it, stays unchanged, while a different code or a bare
 * `Q129]` does not count.
 */
#include <gtest/gtest.h>

#include "qasm/unroll/coded_message.hpp"

namespace {

using vop::qasm::with_code;

TEST(QasmUnrollCodedMessage, CodeAppendedOnce) {
    const struct {
        const char* code;
        const char* message;
        const char* expected;
    } cases[] = {
        {"Q129", "bad thing", "bad thing [Q129]"},
        {"Q129", "bad thing [Q129]", "bad thing [Q129]"},
        {"Q129", "bad thing[Q129]", "bad thing[Q129]"},
        {"J013", "x [Q129]", "x [Q129] [J013]"},
        {"Q129", "", " [Q129]"},
        {"QE08", "[QE08]", "[QE08]"},
        {"Q129", "Q129]", "Q129] [Q129]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_code(c.code, std::string_view(c.message)), c.expected) << c.message;
        EXPECT_EQ(with_code(c.code, std::string(c.message)), c.expected) << c.message;
    }
}

}  // namespace
