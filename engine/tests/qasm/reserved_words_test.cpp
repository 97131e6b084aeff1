/*
 * Puts one table of words to both the editor's and the elaborator's reserved-word checks and pins
 * the six they disagree on: four that only the editor reserves, and `U` and `CX`, which only the
 * elaborator does.
 */
#include "qasm/reserved_words.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReservedWords, TheTwoListsPartOnSixWords) {
    const struct {
        const char* word;
        bool editor;
        bool elaborator;
    } cases[] = {
        {"defcalgrammar", true, false}, {"void", true, false}, {"#dim", true, false},
        {"pragma", true, false},        {"U", false, true},    {"CX", false, true},
        {"OPENQASM", true, true},       {"π", true, true},     {"popcount", true, true},
        {"sizeof", true, true},         {"cx", false, false},  {"Pi", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vop::editor::is_reserved_word(c.word), c.editor) << c.word;
        EXPECT_EQ(vop::qasm::qasm_is_reserved_name(c.word), c.elaborator) << c.word;
    }
}

}  // namespace
