/*
 * Checks which offered accuracy class meets a required one, as a table of pairs. The order is
 * partial: some classes meet neither way round.
 */
#include "targets/accuracy_class.hpp"

#include <gtest/gtest.h>

namespace vop::targets {
namespace {

TEST(AccuracyClass, ThePartialOrder) {
    struct Row {
        const char* required;
        const char* offered;
        bool met;
    };
    // "any" accepts even an empty offer, names are case-sensitive, and "unknown" does not even
    // satisfy itself. single and bounded fail in both directions.
    const Row rows[] = {
        {"estimate", "single", false}, {"heuristic", "single", true}, {"bounded", "estimate", false},
        {"estimate", "bounded", true}, {"any", "", true},             {"", "any", false},
        {"exact", "Exact", false},     {"simulated", "bit-exact", false}, {"measured", "measured", true},
        {"single", "bounded", false},  {"bounded", "single", false},  {"exact", "bit-exact", true},
        {"bit-exact", "exact", false}, {"any", "measured", true},     {"simulated", "simulated", true},
        {"heuristic", "measured", false}, {"unknown", "unknown", false},
    };
    for (const Row& r : rows) EXPECT_EQ(class_satisfies(r.required, r.offered), r.met) << r.required << " / " << r.offered;
}

}  // namespace
}  // namespace vop::targets
