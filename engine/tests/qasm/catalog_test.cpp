/*
 * Checks the diagnostic catalog from both ends: by looking up single codes and by walking the
 * whole table. The walk fixes the table's shape, its strict order and how many rows carry each
 * outcome, so adding, removing or reclassifying a row means updating the totals here.
 */
#include "qasm/catalog.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vop::qasm::code_catalog;
using vop::qasm::find_code;
using vop::qasm::Outcome;
using vop::qasm::outcome_word;

TEST(QasmCatalog, LookupByExactCode) {
    const std::vector<std::pair<std::string, std::string>> found = {
        {"Q004", "refused"}, {"Q012", "lowered"}, {"Q450", "preserved"},
        {"Q401", "carried"}, {"Q010", "warned"},  {"Q721", "warned"},
    };
    for (const auto& [code, word] : found) {
        const auto* entry = find_code(code);
        ASSERT_NE(entry, nullptr) << code;
        EXPECT_EQ(entry->code, code);
        EXPECT_EQ(outcome_word(entry->outcome), word) << code;
    }
    EXPECT_EQ(find_code("Q004")->text,
              "Something else was expected here: a `;`, a name, an expression or a statement (the message "
              "says which).");
    // Lookup is exact: a lower-case letter, a missing or extra digit, the empty string and a
    // trailing space each give null.
    for (const char* missing : {"Q999", "q004", "Q04", "Q0040", "", "Q004 "}) {
        EXPECT_EQ(find_code(missing), nullptr) << missing;
    }
}

TEST(QasmCatalog, RowsAreUniqueInCodeOrderWithTheirOutcomeCounts) {
    const auto rows = code_catalog();
    ASSERT_EQ(rows.size(), 126u);
    std::map<std::string, int> per_outcome;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        ASSERT_EQ(row.code.size(), 4u);
        EXPECT_EQ(row.code[0], 'Q');
        if (i > 0) {
            EXPECT_LT(rows[i - 1].code, row.code);
        }
        ASSERT_FALSE(row.text.empty()) << row.code;
        EXPECT_EQ(row.text.back(), '.') << row.code;
        // Comparing addresses shows that lookup returns the table's own row, not a copy.
        EXPECT_EQ(find_code(row.code), &row);
        ++per_outcome[std::string(outcome_word(row.outcome))];
    }
    // The five counts add up to the 126 rows required above: 85 + 18 + 6 + 3 + 14.
    EXPECT_EQ(per_outcome, (std::map<std::string, int>{
                               {"refused", 85}, {"lowered", 18}, {"carried", 6}, {"preserved", 3}, {"warned", 14}}));
}

TEST(QasmCatalog, OutcomeValuesAndWords) {
    EXPECT_EQ(static_cast<int>(Outcome::Refused), 0);
    EXPECT_EQ(static_cast<int>(Outcome::Warned), 4);
    EXPECT_EQ(outcome_word(Outcome::Carried), "carried");
}

}  // namespace
